#pragma once

#include <cstdint>

#include "numerics/VXCompGeomShape.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGBoundedNode.h"

namespace nVXSceneGraph {

class cIIntersectionQueryStrategy;
class cINearerIntersectionQueryStrategy;
class cRenderQueryContext;

// A bounded node that holds the bounded nodes of its branch in a spatial structure, so that intersection
// and visibility queries need not walk the whole tree: the scene node and the loose octree. A partition
// records itself and its handle in every node it holds (SetPartitionInfo). Partition nodes answer the
// transform node's attributes.
class cIPartitionNode : public cIBoundedNode {
public:
    static constexpr uint32_t kIID = 0x1C8E36AA;

    // Takes every node and sub-partition out and flags each for a new partitioning update.
    virtual void FlushPartition() = 0;
    // Take a held sub-partition or node out.
    virtual void RemovePartition(cIPartitionNode* partition) = 0;
    virtual void RemoveNode(cIBoundedNode* node) = 0;
    // Refile a sub-partition or node this partition holds, or file a new one: true when this partition or
    // one of its sub-partitions took it, false when the caller must file it higher up.
    virtual bool PartitioningUpdateForSubpartition(cIPartitionNode* partition) = 0;
    virtual bool PartitioningUpdateAddPartition(cIPartitionNode* partition) = 0;
    virtual bool PartitioningUpdateForNode(cIBoundedNode* node) = 0;
    virtual bool PartitioningUpdateAddNode(cIBoundedNode* node) = 0;
    // Offer the held nodes that the shape or the placed bound may meet to the strategy; 1 when the strategy
    // stopped the query, else 0.
    virtual uint32_t SubQuery(cIIntersectionQueryStrategy* strategy,
                              const nVXCompGeom::cILinear3& linear) = 0;
    virtual uint32_t SubQuery(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cIBound& bound,
                              const nVXCompGeom::cAffineTransform& transform) = 0;
    // Lets the strategy lower *distance and store the nearer node in *nearest for each held node the line
    // meets.
    virtual void SubQueryNearer(float* distance, cIBoundedNode** nearest,
                                cINearerIntersectionQueryStrategy* strategy,
                                const nVXCompGeom::cILinear3& linear) = 0;
    // Hands the held nodes that may be visible in the context's view to the display list.
    virtual void SubQueryPotentiallyVisible(const cRenderQueryContext& context) = 0;

protected:
    ~cIPartitionNode() = default;
};

} // namespace nVXSceneGraph
