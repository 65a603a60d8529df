#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistSerializable.h"

namespace nVXSceneDBAnim {

class cIChannelStrategy;

// The kind of an animated value: how many floats it has, how many components keyed data stores for it and
// which strategy knows its arithmetic. Every type exists once, so two values have the same type exactly
// when their type pointers are equal.
class cIChannelType : public cIVXPersistSerializable2 {
public:
    static constexpr uint32_t kIID = 0x5B016A10;

    virtual uint32_t NumComponents() = 0;
    // Always NumComponents.
    virtual uint32_t NumFloats() = 0;
    // NumFloats times 4.
    virtual uint32_t NumBytes() = 0;
    // The number of key lists of keyed data: NumComponents, except 3 (Euler angles) for rotations.
    virtual uint32_t NumSourceComponents() = 0;
    // Borrowed.
    virtual cIChannelStrategy* ChannelStrategy() = 0;

protected:
    ~cIChannelType() = default;
};

// Interfaces by which a caller asks for one particular type.
class cIChannelTypeF1 : public cIChannelType {
public:
    static constexpr uint32_t kIID = 0xFC16343D;

protected:
    ~cIChannelTypeF1() = default;
};
class cIChannelTypeF2 : public cIChannelType {
public:
    static constexpr uint32_t kIID = 0x6D41B6F4;

protected:
    ~cIChannelTypeF2() = default;
};
class cIChannelTypeF3 : public cIChannelType {
public:
    static constexpr uint32_t kIID = 0xFB071A39;

protected:
    ~cIChannelTypeF3() = default;
};
class cIChannelTypeF4 : public cIChannelType {
public:
    static constexpr uint32_t kIID = 0xFB115A99;

protected:
    ~cIChannelTypeF4() = default;
};
// A rotation: keyed by Euler angles X, Y, Z in degrees, valued by a quaternion x, y, z, w.
class cIChannelTypeQ : public cIChannelTypeF4 {
public:
    static constexpr uint32_t kIID = 0x1B115B28;

protected:
    ~cIChannelTypeQ() = default;
};
// A translation x, y, z.
class cIChannelTypeXYZ : public cIChannelTypeF3 {
public:
    static constexpr uint32_t kIID = 0xBB0AFF2F;

protected:
    ~cIChannelTypeXYZ() = default;
};

namespace nVXChannelTypeDetail {

// The identity of one type and, for the rotation and translation types, of the scalar type whose block
// follows their own.
struct tTypeDescription {
    const char* name;
    uint32_t clsid;
    uint32_t ownIID;
    // The interface id of the scalar type a derived type answers as well; 0 for none.
    uint32_t baseIID;
    const char* baseName;
    uint32_t baseCLSID;
    uint32_t strategyCLSID;
};

// What every type shares: the counts, the held strategy, the count of references and the block.
template <class Interface, uint32_t N, uint32_t Sources, const tTypeDescription& Description>
class cChannelTypeBase final : public Interface {
public:
    static constexpr uint32_t kCLSID = Description.clsid;

    // The shared instance, made on the first call and held until program exit; no reference added.
    static cChannelTypeBase* GetChannelType();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    uint32_t NumComponents() override { return N; }
    uint32_t NumFloats() override { return N; }
    uint32_t NumBytes() override { return N * 4; }
    uint32_t NumSourceComponents() override { return Sources; }
    cIChannelStrategy* ChannelStrategy() override { return mChannelStrategy; }
    virtual ~cChannelTypeBase() = default;
    // Holds `strategy` (may be null) in place of the one held.
    void SetChannelStrategy(cIChannelStrategy* strategy) { mChannelStrategy = strategy; }

private:
    cChannelTypeBase();

    uint32_t mCount = 0;
    cKJAutoRefCount<cIChannelStrategy> mChannelStrategy;
};

extern const tTypeDescription kF1;
extern const tTypeDescription kF2;
extern const tTypeDescription kF3;
extern const tTypeDescription kF4;
extern const tTypeDescription kQ;
extern const tTypeDescription kXYZ;

} // namespace nVXChannelTypeDetail

using cChannelTypeF1 = nVXChannelTypeDetail::cChannelTypeBase<cIChannelTypeF1, 1, 1, nVXChannelTypeDetail::kF1>;
using cChannelTypeF2 = nVXChannelTypeDetail::cChannelTypeBase<cIChannelTypeF2, 2, 2, nVXChannelTypeDetail::kF2>;
using cChannelTypeF3 = nVXChannelTypeDetail::cChannelTypeBase<cIChannelTypeF3, 3, 3, nVXChannelTypeDetail::kF3>;
using cChannelTypeF4 = nVXChannelTypeDetail::cChannelTypeBase<cIChannelTypeF4, 4, 4, nVXChannelTypeDetail::kF4>;
using cChannelTypeQ = nVXChannelTypeDetail::cChannelTypeBase<cIChannelTypeQ, 4, 3, nVXChannelTypeDetail::kQ>;
using cChannelTypeXYZ = nVXChannelTypeDetail::cChannelTypeBase<cIChannelTypeXYZ, 3, 3, nVXChannelTypeDetail::kXYZ>;

} // namespace nVXSceneDBAnim

// Factories: each returns the shared instance of its type.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeF1();
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeF1CLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeF2();
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeF2CLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeF3();
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeF3CLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeF4();
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeF4CLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeQ();
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeQCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeXYZ();
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeXYZCLSID();
