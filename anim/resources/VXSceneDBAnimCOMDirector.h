#pragma once

#include <cstdint>
#include <span>

#include "framework/KJCOMDllDirector.h"
#include "scenegraph/core/VXSGClassTable.h"

namespace nVXSceneDBAnim {

// The creatable classes of the animation resources (channel types and strategies, channel data, event
// keys and channels, shared channels, uber channels and outlets, the hair functions, targets, resources
// and scenes), each with its row in the animation module's class table, in row order. The module's
// director in the runtime registers them with the runtime's rows.
std::span<const nVXSceneGraph::tClassEntry> AnimResourceClasses();

// A director of these classes alone, for programs that use the animation resources without the runtime
// (the library's own tests, benchmarks and fuzz target). It registers nothing with the persist reader.
class cResourcesCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x5B0A7E10;

    cResourcesCOMDirector();

    uint32_t GetDirectorID() override;
};

} // namespace nVXSceneDBAnim

// One instance, made on the first call and destroyed at program exit.
nVXSceneDBAnim::cResourcesCOMDirector* GetVXSceneDBAnimResourcesCOMDllDirector();
