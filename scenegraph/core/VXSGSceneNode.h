#pragma once

#include <cstdint>

#include "numerics/VXCompGeomShape.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGPartitionNode.h"
#include "scenegraph/core/VXSceneGraphResource.h"

namespace nVXSceneGraph {

// The root of every scene: a named resource and the top partition node of its tree. It keeps the
// top-level partitions of its branch and the bounded nodes no partition holds, and two lists of nodes
// whose place in the partitioning must be recomputed; every query first brings the partitioning up to
// date. Scene nodes answer the transform node's attributes.
class cISceneNode : public cIPartitionNode {
public:
    static constexpr uint32_t kIID = 0x0516C708;

    // The node's resource part, no reference added.
    virtual cISGResource* AsISGResource() = 0;
    // Offer every node of the scene that the shape or the placed bound may meet to the strategy, which
    // collects the results.
    virtual void Query(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cILinear3& linear) = 0;
    virtual void Query(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cIBound& bound,
                       const nVXCompGeom::cAffineTransform& transform) = 0;
    // The nearest node the line meets before *distance, which is lowered to the hit; null (and *distance
    // unchanged) when there is none.
    virtual cIBoundedNode* QueryNearer(float* distance, cINearerIntersectionQueryStrategy* strategy,
                                       const nVXCompGeom::cILinear3& linear) = 0;
    // Hands the nodes that may be visible in the context's view to the display list.
    virtual void QueryPotentiallyVisible(const cRenderQueryContext& context) = 0;
    // Moves the nodes of the two update lists to their places in the partitioning.
    virtual void UpdatePartitioning() = 0;
    // Files a node for the next partitioning update (partition nodes apart from the others), or takes the
    // first occurrence out again; neither checks for duplicates.
    virtual void AddNodeToPartitioningUpdateList(cIBoundedNode* node) = 0;
    virtual void RemoveNodeFromPartitioningUpdateList(cIBoundedNode* node) = 0;
    virtual const cISGResource* AsISGResource() const = 0;

protected:
    ~cISceneNode() = default;
};

} // namespace nVXSceneGraph
