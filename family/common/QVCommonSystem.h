#pragma once

#include "family/common/QVDependentResourceKeys.h"

class cIQVCameraControllerManager;
class cIQVEffectsManager;

// The game family's common system service (service 0x8AF76DC8), as its users reach it through interface
// 0x4AF76D8C: the dependent resource keys of the loader, its camera controller manager and its effects
// manager. Both accessors hand out borrowed pointers (no reference added); either may be null, and the
// effects manager is null whenever no module provides one.
class cIQVCommonSystem : public cIQVDependentResourceKeys {
public:
    virtual cIQVCameraControllerManager* CameraControllerManager() = 0;
    virtual cIQVEffectsManager* EffectsManager() = 0;

protected:
    ~cIQVCommonSystem() = default;
};
