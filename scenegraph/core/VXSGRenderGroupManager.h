#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nVXSceneGraph {

// The scene graph's registry of render groups: named sets of renderables, each with a fixed bit index
// from 0 to 31 ("Practical" is 0). The scene-graph system service makes and holds it. Main thread only.
class cIRenderGroupManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC9737F2C;

    // The bit of the group of that name (compared without ASCII case), registering the name under the next
    // index when it is new; 0 for every name once 32 groups exist.
    virtual uint32_t RenderGroupBit(const char* groupName) = 0;
    virtual uint32_t NumRenderGroups() = 0;
    // The group's name, borrowed; null for an index not below the count or an empty name.
    virtual const char* GroupName(uint32_t bit) = 0;

protected:
    ~cIRenderGroupManager() = default;
};

} // namespace nVXSceneGraph
