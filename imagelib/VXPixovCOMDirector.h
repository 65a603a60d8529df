#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"
#include "framework/VXUnknown.h"

// The image library's director: registers the image factory (0xA2FFB5D3), reader (0x2A316C02) and
// writer (0xCA316C55). The persistence director adopts it as a child.
class cPVCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x43CAC0B9;

    cPVCOMDirector();
    uint32_t GetDirectorID() override;

    // A new object with no reference yet, or null; the class registry takes it over.
    static cIVXUnknown* CreatePixovFactory();
    static cIVXUnknown* CreatePixovReader();
    static cIVXUnknown* CreatePixovWriter();
};

// The one director, made on the first call and never destroyed (its parent keeps a pointer to it).
cKJCOMDllDirector* GetPixovCOMDllDirector();
