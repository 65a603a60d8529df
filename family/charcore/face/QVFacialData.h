#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "family/charcore/skins/QVRecordResource.h"
#include "framework/VXUnknown.h"
#include "numerics/VXVector.h"
#include "resdb/VXPersistResource.h"

namespace nQVMKRCore {

// The vectors of one age, gender and level of detail of a face, in mesh order. In memory a face normally
// holds positions (position and normal per vertex); records hold deltas (offset and (u, v, 0) per vertex)
// or, in their oldest table form, offsets (one per vertex).
using tFacialVector = std::vector<nVXNumerics::cVector3f>;

// The shape of one face: a vector per data key (age in bits 0-7, gender in bits 8-15, level of detail in
// bits 16-31), with the keys in the order of their latest SetFacialData.
class cIQVFacialData : public cIVXPersistResource {
public:
    static constexpr uint32_t kIID = 0xACCEF84C;

    // Replaces what `key` holds with a copy of `data` and moves the key to the end of the key list; a null
    // `data` only removes the key.
    virtual void SetFacialData(uint32_t key, const tFacialVector* data) = 0;
    // The key's vector (borrowed, valid until the key is next set or cleared), or null.
    virtual const tFacialVector* GetFacialData(uint32_t key) = 0;
    // The key list (borrowed).
    virtual const std::vector<uint32_t>* GetDataKeys() = 0;
    virtual uint32_t BuildDataKey(uint32_t age, uint32_t gender, uint32_t lod) = 0;
    virtual void SplitDataKey(uint32_t key, uint32_t& age, uint32_t& gender, uint32_t& lod) = 0;
    // Removes the key's vector and its first entry in the key list; nothing when the key holds none.
    virtual void ClearFacialData(uint32_t key) = 0;
    virtual void ClearAllData() = 0;
    // Becomes a copy of `source`: its non-null vectors in the order of its key list.
    virtual void CopyData(cIQVFacialData* source) = 0;

protected:
    ~cIQVFacialData() = default;
};

// The key rule of cIQVFacialData, for callers that hold no facial data.
constexpr uint32_t BuildFacialDataKey(uint32_t age, uint32_t gender, uint32_t lod) {
    return (age & 0xFF) | ((gender & 0xFF) << 8) | (lod << 16);
}
constexpr void SplitFacialDataKey(uint32_t key, uint32_t& age, uint32_t& gender, uint32_t& lod) {
    age = key & 0xFF;
    gender = (key >> 8) & 0xFF;
    lod = key >> 16;
}

// Facial data as a resource. Class id and resource type 0xCCCEF852; the count is plain and starts at 0.
class cQVFacialData : public cQVRecordResource<cIQVFacialData> {
public:
    static constexpr uint32_t kCLSID = 0xCCCEF852;
    static constexpr uint32_t kType = 0xCCCEF852;

    cQVFacialData() = default;
    ~cQVFacialData() override = default;

    void SetFacialData(uint32_t key, const tFacialVector* data) override;
    const tFacialVector* GetFacialData(uint32_t key) override;
    const std::vector<uint32_t>* GetDataKeys() override { return &mKeys; }
    uint32_t BuildDataKey(uint32_t age, uint32_t gender, uint32_t lod) override {
        return BuildFacialDataKey(age, gender, lod);
    }
    void SplitDataKey(uint32_t key, uint32_t& age, uint32_t& gender, uint32_t& lod) override {
        SplitFacialDataKey(key, age, gender, lod);
    }
    void ClearFacialData(uint32_t key) override;
    void ClearAllData() override;
    void CopyData(cIQVFacialData* source) override;

private:
    std::vector<uint32_t> mKeys;
    std::map<uint32_t, tFacialVector> mData;
};

} // namespace nQVMKRCore

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVFacialData();
uint32_t VXCOM_nQVMKRCore_cQVFacialDataCLSID();
