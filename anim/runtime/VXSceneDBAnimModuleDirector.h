#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

namespace nVXSceneDBAnim {

// The animation module's director: it registers the runtime's classes in the module's table order, so
// that adopting it makes them creatable through VXCOM. The animation resources' classes are registered by
// their own director (`GetVXSceneDBAnimCOMDllDirector`), which the application adopts beside this one.
class cModuleCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xFB50AF8F;

    cModuleCOMDirector();

    uint32_t GetDirectorID() override;
};

} // namespace nVXSceneDBAnim

// One instance, made on the first call and destroyed at program exit; later calls register nothing again.
nVXSceneDBAnim::cModuleCOMDirector* GetVXSceneDBAnimModuleCOMDllDirector();
