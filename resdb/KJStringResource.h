#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceBase.h"
#include "text/KJString.h"

// A resource whose whole content is one text: at once a framework string and a persistent resource, so
// a caller that loads it can use it as a cIVXString directly.
//
// Both parts share the resource's thread-aware count: references taken through either interface are
// released through either, and the last one destroys the object once. The text itself is not locked:
// one thread at a time changes it.
class cKJStringResource : public cKJString, public cVXPersistResource {
public:
    cKJStringResource() = default;
    explicit cKJStringResource(const char* text) : cKJString(text) {}
    ~cKJStringResource() override = default;

    using cKJString::operator=;

    // cIVXPersistResource::kIID gives the resource part; every other id is the string's (1 and
    // cIVXString::kIID give the string part).
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
};
