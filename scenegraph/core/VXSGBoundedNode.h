#pragma once

#include <cstdint>

#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXCompGeomShape.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGTransformNode.h"

namespace nVXSceneGraph {

class cIPartitionNode;

// A transform node that occupies space: it can be held by a spatial partition, caches its global
// transform, reports a bounding box and answers intersection queries. Bounded nodes answer the transform
// node's attributes.
class cIBoundedNode : public cITransformNode {
public:
    static constexpr uint32_t kIID = 0x7D14EB66;

    // Whether the node wants to be held by its scene's partitions (kIncludeInPartitionMaskBit); a change
    // queues the node for a partitioning update and sends IncludeInPartitionStateChanged.
    virtual void SetIncludeInPartition(bool include) = 0;
    // Called only by partitions: the partition that holds the node and its key for it, null and 0 when
    // it drops the node.
    virtual void SetPartitionInfo(cIPartitionNode* partition, uint32_t handle) = 0;
    virtual cIPartitionNode* Partition() = 0;
    // True for a node that no box bounds; such a node is never offered to a partition.
    virtual bool InfiniteSpatialExtent() const = 0;
    // The node's box in world space, or under its global transform followed by `transform`.
    virtual nVXCompGeom::cBoundingBox NodeBoundingBox() const = 0;
    virtual nVXCompGeom::cBoundingBox
    NodeBoundingBox(const nVXCompGeom::cAffineTransform& transform) const = 0;
    // Whether the node meets the linear shape, or the bound placed by its transform.
    virtual bool Intersect(const nVXCompGeom::cILinear3& linear) const = 0;
    virtual bool Intersect(const nVXCompGeom::cIBound& bound,
                           const nVXCompGeom::cAffineTransform& transform) const = 0;
    // For a hit on the node's surface strictly before the line parameter *t: stores its parameter in *t and
    // answers true; otherwise false and *t is unchanged.
    virtual bool NearerIntersection(float* t, const nVXCompGeom::cILinear3& linear) const = 0;
    virtual const cIPartitionNode* Partition() const = 0;
    virtual uint32_t PartitionInfoHandle() const = 0;

protected:
    ~cIBoundedNode() = default;
};

// A bounded node whose extent is a geometric bound handed to it at run time.
class cIExplicitBoundNode : public cIBoundedNode {
public:
    static constexpr uint32_t kIID = 0x7D3A2385;

    // The node keeps its own copy of the bound (null: none), so later changes to the caller's object do not
    // reach it.
    virtual void SetBound(const nVXCompGeom::cIBound* bound) = 0;
    // The held bound, or null; no reference added.
    virtual const nVXCompGeom::cIBound* Bound() const = 0;

protected:
    ~cIExplicitBoundNode() = default;
};

} // namespace nVXSceneGraph
