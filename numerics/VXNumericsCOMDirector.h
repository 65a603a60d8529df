#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

namespace nVXNumerics {

// The numerics library's director: it registers the Perlin-noise component (cPerlinNoise::kCLSID). The
// application's director adopts it as a child, which makes the component creatable through VXCOM.
class cDllCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xFD21F3F0;

    cDllCOMDirector();

    uint32_t GetDirectorID() override;
};

} // namespace nVXNumerics

// The library's director: one instance, made on the first call (any thread) and destroyed at program exit.
nVXNumerics::cDllCOMDirector* GetKJNumericsCOMDllDirector();
