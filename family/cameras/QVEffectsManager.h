#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// The effects manager of the visual effects (class 0x49822F75), which the common system asks for and holds
// when a module provides one. No module of this program does, so callers hold none and skip the calls.
// Declared here with what the cameras call.
class cIQVEffectsManager : public cIVXUnknown {
public:
    static constexpr uint32_t kCLSID = 0x49822F75;
    static constexpr uint32_t kIID = 0xC97CF5CD;

    // Where the main camera sits on its zoom curve: 1 + the lower zoom level + the blend toward the next.
    virtual void SetCameraZoomPosition(float zoomPosition) = 0;

protected:
    ~cIQVEffectsManager() = default;
};
