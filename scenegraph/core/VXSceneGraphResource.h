#pragma once

#include <cstdint>

#include "resdb/VXPersistSerializable.h"

class cIVXPersistDBSegment;

namespace nVXSceneGraph {

// The interface of every named scene-graph resource: a persisted object graph with a name and the
// database segment it belongs to. The scene graph's resource classes implement it; the scene-graph factory
// writes a resource into the segment it reports, and code below the scene graph asks a loaded resource for
// its name.
class cISGResource : public cIVXPersistResource2 {
public:
    static constexpr uint32_t kIID = 0x9B4BBCA3;

    // The resource's name; borrowed, valid while the resource lives.
    virtual const char* Name() = 0;
    // The segment the resource belongs to, borrowed; null when it has none.
    virtual cIVXPersistDBSegment* Segment() = 0;

protected:
    ~cISGResource() = default;
};

} // namespace nVXSceneGraph
