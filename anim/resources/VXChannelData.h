#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistSerializable.h"

namespace nVXSceneDBAnim {

class cIChannelType;

// One value of one channel type with its base-data flag. Value operations require a prior Init; indices
// and sources are not checked.
class cIChannelData : public cIVXPersistSerializable2 {
public:
    static constexpr uint32_t kIID = 0xBB017251;

    // Holds `type` and gives the object NumFloats values of it, all 0.0.
    virtual void Init(cIChannelType* type) = 0;
    virtual float* DataBlock() = 0;
    // Copies NumBytes of the held type from `values`.
    virtual void SetData(const float* values) = 0;
    virtual void SetData(float value, uint32_t index) = 0;
    virtual void SetBaseDataEnabled(bool enabled) = 0;
    // Borrowed; null before Init.
    virtual cIChannelType* ChannelType() const = 0;
    virtual const float* Data() const = 0;
    virtual float Data(uint32_t index) const = 0;
    virtual bool IsBaseDataEnabled() const = 0;

protected:
    ~cIChannelData() = default;
};

// Created empty: no type, no values, base data enabled. Storage comes from a class-level allocator.
class cChannelData final : public cIChannelData {
public:
    static constexpr uint32_t kCLSID = 0x3B071A5B;
    static constexpr uint32_t kVersion = 3;

    cChannelData() = default;
    cChannelData(const cChannelData&) = delete;
    cChannelData& operator=(const cChannelData&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    // Keeps at most NumFloats of the stored values (the rest are read and dropped) and stops at the first
    // failed read; a block without a type leaves the object without type or values.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    void Init(cIChannelType* type) override;
    float* DataBlock() override { return mValues; }
    void SetData(const float* values) override;
    void SetData(float value, uint32_t index) override { mValues[index] = value; }
    void SetBaseDataEnabled(bool enabled) override { mBaseDataEnabled = enabled; }
    cIChannelType* ChannelType() const override { return mChannelType; }
    const float* Data() const override { return mValues; }
    float Data(uint32_t index) const override { return mValues[index]; }
    bool IsBaseDataEnabled() const override { return mBaseDataEnabled; }
    virtual ~cChannelData();

private:
    uint32_t mCount = 0;
    cKJAutoRefCount<cIChannelType> mChannelType;
    float* mValues = nullptr;
    bool mBaseDataEnabled = true;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelData();
uint32_t VXCOM_nVXSceneDBAnim_cChannelDataCLSID();
