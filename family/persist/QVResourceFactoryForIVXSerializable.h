#pragma once

#include <cstdint>

#include "framework/VXCOMFactory.h"
#include "resdb/VXPersistResource.h"

// The resource factory of every type whose resource class is a serialisable object made by class id =
// resource type: it creates the object through the component registry and lets it read or write itself
// through the record's streams. The count is plain, starts at 0, and Release destroys the factory when it
// finds the count below 2.
class cQVResourceFactoryForIVXSerializable : public cIVXPersistResourceFactory {
public:
    static constexpr uint32_t kCLSID = 0xABA91D51;

    cQVResourceFactoryForIVXSerializable() = default;
    virtual ~cQVResourceFactoryForIVXSerializable() = default;
    cQVResourceFactoryForIVXSerializable(const cQVResourceFactoryForIVXSerializable&) = delete;
    cQVResourceFactoryForIVXSerializable& operator=(const cQVResourceFactoryForIVXSerializable&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool CreateInstance(uint32_t type, uint32_t iid, void** out) {
        return CreateInstance(type, iid, out, 0, nullptr);
    }
    // The object of class id `type`, asked for `iid`.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out) {
        return CreateInstance(record, iid, out, 0, nullptr);
    }
    // The object of class id = the record's type, read from the record; false when any step fails.
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // False when the resource is not serialisable or the record has no input (output) stream.
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;

private:
    uint32_t mRefCount = 0;
};

VXCOM_DECLARE_FACTORY_PAIR(cQVResourceFactoryForIVXSerializable);
