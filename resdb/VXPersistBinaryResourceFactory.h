#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceFactory.h"

// Makes binary resources and moves their bytes to and from records as they are, through the plain
// record interface: Read reads as many bytes as the record holds from its position (so a record is read
// from its start), Write writes the bytes at the record's position. The serial forms are not used and
// return false.
class cVXPersistBinaryResourceFactory : public cVXPersistResourceFactory {
public:
    static constexpr uint32_t kCLSID = 0x0A63DF8C;

    using cVXPersistResourceFactory::CreateInstance;

    // A new cVXPersistBinaryResource answering `iid`, whatever the type; a refused id leaves no resource.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out) override;
    // False when the resource is not a binary resource (the record is then not read), when the record's
    // bytes cannot be read or when no buffer can be allocated. A record of 0 bytes empties the resource.
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    // False when the resource is not a binary resource or the record refuses the bytes. An empty
    // resource writes nothing and succeeds.
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    bool SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    bool SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
};
