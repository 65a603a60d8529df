#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nVXSceneGraph {

// The interface of every named scene-graph resource. The scene graph's resource classes implement it;
// code below the scene graph only asks a loaded resource for its name.
class cISGResource : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x9B4BBCA3;

    // The resource's name; borrowed, valid while the resource lives.
    virtual const char* Name() = 0;

protected:
    ~cISGResource() = default;
};

} // namespace nVXSceneGraph
