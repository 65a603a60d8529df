#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "scenegraph/core/VXSGClassTable.h"

namespace nVXSceneDBAnim {

// The animation module's director: it registers the module's class table, the rows of the runtime and of
// the animation resources, in row order, and makes every persisted class readable from records. OnStart
// adds the animation system service to the framework.
class cDllCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xFB50AF8F;

    cDllCOMDirector();

    uint32_t GetDirectorID() override;
    // Makes the system service through `com` and hands it to the framework. False, with nothing added,
    // when there is no COM object or framework or the service cannot be made.
    bool OnStart(cIVXCOM* com) override;
};

// The runtime's rows of the module's class table, in row order.
std::span<const nVXSceneGraph::tClassEntry> AnimRuntimeClasses();

// The module's class table: the runtime's and the resources' rows, in row order.
std::vector<nVXSceneGraph::tClassEntry> AnimModuleClassTable();

} // namespace nVXSceneDBAnim

// One instance, made on the first call and destroyed at program exit; later calls register nothing again.
cKJCOMDllDirector* GetVXSceneDBAnimCOMDllDirector();
