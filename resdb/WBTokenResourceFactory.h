#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceFactory.h"

// Reads and writes resources that answer cIVXPersistTokenResource through a token record: the form is
// the one the resource asks for (IsTextFormat) when writing, and the record's cookie when reading.
class cWBTokenResourceFactory : public cVXPersistResourceFactory {
public:
    static constexpr uint32_t kCLSID = 0x02AE197F;
    static const uint32_t kTokenTextV1;
    static const uint32_t kTokenBinaryV1;
    // Declared for record kinds of other factories; token records accept neither.
    static const uint32_t kSerialText;
    static const uint32_t kSerialBinary;

    using cVXPersistResourceFactory::CreateInstance;

    // Through the component registry with the type as the class id; false without one.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out) override;
    // A record whose cookie reads as 0 (empty or unreadable) leaves the resource as it is and succeeds.
    bool SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    // True only when the resource wrote its fields and the record was then written in full; a failure
    // of the latter is logged.
    bool SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    // The first Uint32 field, or 0.
    uint32_t ReadCookie(cIVXPersistDBSerialRecord* record);
};
