#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

namespace nVXSceneDBAnim {

// The animation module's director: it adopts the animation resources' director as its child and
// registers the runtime's classes in the module's table order, so that adopting it makes every animation
// class creatable through VXCOM.
class cModuleCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xFB50AF8F;

    cModuleCOMDirector();

    uint32_t GetDirectorID() override;
};

} // namespace nVXSceneDBAnim

// One instance, made on the first call and destroyed at program exit; later calls register nothing again.
nVXSceneDBAnim::cModuleCOMDirector* GetVXSceneDBAnimModuleCOMDllDirector();
