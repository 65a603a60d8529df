#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceFactory.h"

// Makes string resources and reads and writes them as exactly one string field of a serial record.
// Failures (a resource that is not a string, a field that cannot be read or written) return false and
// log nothing.
class cKJStringResourceFactory : public cVXPersistResourceFactory {
public:
    static constexpr uint32_t kCLSID = 0x00436EB4;

    using cVXPersistResourceFactory::CreateInstance;

    // A new cKJStringResource answering `iid`, whatever the type; a refused id leaves no resource.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out) override;
    // On false the resource's text is left as it was.
    bool SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    bool SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
};
