#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIQVVisualEffect;

// The effects manager of the visual effects (class 0x49822F75), which the common system asks the component
// registry for and holds when a module provides one. No module of this program does, so callers find none
// and skip their calls. Only the operations this program calls are declared.
class cIQVEffectsManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC97CF5CD;
    static constexpr uint32_t kCLSID = 0x49822F75;

    // A new effect of that name in `effect`, with a reference the caller releases; false, `effect`
    // untouched, when the manager knows no such effect.
    virtual bool CreateEffect(const char* name, cIQVVisualEffect** effect) = 0;
    // Where the main camera sits on its zoom curve: 1 + the lower zoom level + the blend toward the next.
    virtual void SetCameraZoomPosition(float zoomPosition) = 0;

protected:
    ~cIQVEffectsManager() = default;
};
