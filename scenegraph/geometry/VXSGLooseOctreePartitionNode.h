#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGPartitionNode.h"

namespace nVXSceneGraph {

// A partition node that files the bounded nodes below it in a loose octree over a cube centred at its own
// origin, so that ray, bound, nearest-hit and visibility queries visit only the cells they touch. Nested
// partitions that fit inside its cube become its sub-partitions. Declares no attributes of its own.
class cILooseOctreePartitionNode : public cIPartitionNode {
public:
    static constexpr uint32_t kIID = 0xEBFDA963;

    // Empties the partition, flagging everything it held for a new partitioning update, and gives its cube
    // the edge length `size`. Called before nodes are filed; the size is not stored.
    virtual void Setup(float size) = 0;

protected:
    ~cILooseOctreePartitionNode() = default;
};

} // namespace nVXSceneGraph
