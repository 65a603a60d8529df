#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXPersistDBRecord;

// A loaded resource object with its key. Reference counts are atomic.
class cIVXPersistResource : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x456B8F1D;

    virtual cVXPersistResourceKey GetKey() = 0;
    virtual bool SetKey(const cVXPersistResourceKey& key) = 0;
    virtual uint32_t GetType() = 0;
    virtual uint32_t GetGroup() = 0;
    virtual uint32_t GetInstance() = 0;
    virtual bool SetType(uint32_t type) = 0;
    virtual bool SetGroup(uint32_t group) = 0;
    virtual bool SetInstance(uint32_t instance) = 0;
    virtual uint32_t GetRefCount() = 0;

protected:
    ~cIVXPersistResource() = default;
};

// Creates the resources of one kind and reads them from, and writes them to, records. On success an
// out pointer holds a new reference for the caller.
class cIVXPersistResourceFactory : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA56B8F17;

    virtual bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                                cIVXUnknown* outer) = 0;
    virtual bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                                cIVXUnknown* outer) = 0;
    virtual bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) = 0;
    // The resource is not changed.
    virtual bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) = 0;

protected:
    ~cIVXPersistResourceFactory() = default;
};

// A resource that holds a record's bytes as they are.
class cIVXPersistBinaryResource : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCA63D8E9;

    virtual bool SetData(const void* bytes, uint32_t length) = 0;
    // Null when empty.
    virtual const uint8_t* GetData() = 0;
    virtual uint32_t GetDataLength() = 0;

protected:
    ~cIVXPersistBinaryResource() = default;
};
