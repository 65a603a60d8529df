#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "scenegraph/core/VXSGClassTable.h"

namespace nVXSceneGraph {

// The scene-graph module's director. It adopts the command parser's director as its child, then registers
// the module's classes in row order (SceneGraphClassTable) and makes every persisted one readable from
// records. OnStart adds the scene-graph system service to the framework; it does not start the child.
class cDllCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xDB4CE149;

    cDllCOMDirector();

    uint32_t GetDirectorID() override;
    // Makes the system service through `com` and hands it to the framework, which refuses a null one or a
    // second one; true in every case.
    bool OnStart(cIVXCOM* com) override;
};

// The module's class table: the rows of every scene-graph library, in row order.
std::vector<tClassEntry> SceneGraphClassTable();

} // namespace nVXSceneGraph

// One instance, made on the first call and destroyed at program exit.
nVXSceneGraph::cDllCOMDirector* GetVXSceneGraphCOMDllDirector();
