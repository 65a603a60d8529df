#pragma once

#include <cstdint>

#include "framework/VXCOMFactory.h"
#include "resdb/VXPersistResourceBase.h"

// A resource that holds a record's bytes as they are. The buffer belongs to the resource; it grows to
// exactly the length asked for and never shrinks while data is set, so a shorter SetData reuses it.
// The bytes are not locked: one thread at a time changes them.
class cVXPersistBinaryResource : public cVXPersistResource, public cIVXPersistBinaryResource {
public:
    static constexpr uint32_t kCLSID = 0x4C56F767;

    cVXPersistBinaryResource() = default;
    ~cVXPersistBinaryResource() override;

    // cIVXPersistBinaryResource::kIID gives the binary part; every other id is the base resource's.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Copies the bytes. Null bytes or a length of 0 free the buffer. False only when a larger buffer
    // cannot be allocated; the data are then unchanged.
    bool SetData(const void* bytes, uint32_t length) override;
    const uint8_t* GetData() override;
    uint32_t GetDataLength() override;
    // The size of the buffer, at least the length.
    uint32_t GetDataCapacity() const { return mCapacity; }

private:
    uint8_t* mData = nullptr;
    uint32_t mCapacity = 0;
    uint32_t mLength = 0;
};

// The component registry's pair: a new binary resource (count 0) handed out through its
// cIVXPersistBinaryResource interface, and its class id.
VXCOM_DECLARE_FACTORY_PAIR(cVXPersistBinaryResource);
