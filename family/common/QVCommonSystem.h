#pragma once

#include <cstdint>

#include "family/common/QVDependentResourceKeys.h"

class cIQVCameraControllerManager;
class cIQVEffectsManager;

// The game family's common system service (service 0x8AF76DC8), as its users reach it through interface
// 0x4AF76D8C: the dependent keys it answers the speculative loader, the camera controller manager it
// made at start-up, and the effects manager it asked the component registry for. No module of this
// program registers an effects manager, so that accessor answers null there.
class cIQVCommonSystem : public cIQVDependentResourceKeys {
public:
    // Borrowed (no reference added); null when there is none.
    virtual cIQVCameraControllerManager* CameraControllerManager() = 0;
    virtual cIQVEffectsManager* EffectsManager() = 0;

protected:
    ~cIQVCommonSystem() = default;
};
