#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXPersistResource;

// The common system's answer to "which further resources does this one need": the speculative loader
// asks it for every resource it made for a request that follows references, and preloads the keys. The
// common system (service 0x8AF76DC8) answers it as interface 0x4AF76D8C; without that service the loader
// skips the step.
class cIQVDependentResourceKeys : public cIVXUnknown {
public:
    static constexpr uint32_t kServiceID = 0x8AF76DC8;
    static constexpr uint32_t kIID = 0x4AF76D8C;

    // Appends the keys the resource depends on; false when it knows of none.
    virtual bool GetDependentResourceKeyList(cIVXPersistResource* resource, cVXPersistResourceKeyList& keys) = 0;

protected:
    ~cIQVDependentResourceKeys() = default;
};
