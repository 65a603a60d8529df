#pragma once

#include <cstdint>
#include <utility>

#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJContainers.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "scenegraph/core/VXSGReferentNode.h"
#include "scenegraph/core/VXSceneGraphResource.h"

namespace nKJSceneGraph {
class cMaterialHandleRef;
} // namespace nKJSceneGraph

namespace nVXCompGeom {
class cBoundingBox;
class cIBound;
class cOrthogonalTransform;
} // namespace nVXCompGeom

namespace nVXSceneGraph {

class cIGeometryNode;
class cRenderQueryContext;

// What a shape tells of itself: the counts and pose transforms of its first level of detail, its material
// per part and its per-bone intersection bounds. Without levels of detail the materials, the level count
// and the bounds are null or 0. The arrays are owned by the shape and its geometry.
struct cShapeInfo {
    uint32_t numParts = 0;
    const nKJSceneGraph::cMaterialHandleRef* partMaterials = nullptr;
    uint32_t numMorphTargets = 0;
    uint32_t numPoseTransforms = 0;
    uint32_t numLODs = 0;
    const nVXCompGeom::cOrthogonalTransform* poseTransforms = nullptr;
    const nVXCompGeom::cOrthogonalTransform* inversePoseTransforms = nullptr;
    const cKJAutoRefCount<nVXCompGeom::cIBound>* intersectionBounds = nullptr;
};

// The binding of one subset: its material (0xFFFFFFFF for none) and the render groups it joins (mask bit n
// for the group of bit n, 0xFFFFFFFF for all; id 0 for none).
struct cSubsetBinding {
    const char* subsetName = nullptr;
    uint32_t materialHandle = 0xFFFFFFFF;
    uint32_t renderGroupMask = 0;
    uint32_t renderGroupID = 0;
};

// A named scene-graph resource that bundles the geometry nodes of one object at several levels of detail
// with the materials bound to its subsets and the render groups the subsets join. Shape-reference nodes
// place shapes in scenes and ask them, each frame, to add the geometry of the level to render to the
// display list. Subset names are pooled without case; a null or empty name is a valid subset of its own.
//
// A shape tells its users of changes: "BoundsUpdated", "MaterialBindingsUpdated" and "PartCountUpdated"
// when its geometry list changes, "MaterialBindingsUpdated" when one binding is set.
class cIShape : public cIReferentNode {
public:
    static constexpr uint32_t kIID = 0x3C6EB1F0;

    // The referent node's attributes, plus what a shape hears from its geometry nodes and sends to its
    // users.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cIReferentNode> {
    public:
        VX_EVENT_ATTRIBUTE(GeometryNodeUpdated,
                           nVXEvent::WithFlags(nVXEvent::nAttributes::kGeometryNodeUpdated,
                                               nVXEvent::cAttributeInfo::kFlowIn));
        // Received from the geometry nodes and passed on to the shape's users.
        VX_EVENT_ATTRIBUTE(HandleGeometryNodeUpdated,
                           nVXEvent::WithFlags(nVXEvent::nAttributes::kHandleGeometryNodeUpdated,
                                               nVXEvent::cAttributeInfo::kFlowInOut));
        VX_EVENT_ATTRIBUTE(MaterialBindingsUpdated, nVXEvent::nAttributes::kMaterialBindingsUpdated);
        VX_EVENT_ATTRIBUTE(PartCountUpdated, nVXEvent::nAttributes::kPartCountUpdated);
    };

    using tSubsetBindingSequence = cVXSequence<cIVXIteratorTraits<cIVXBidirectionalIterator<cSubsetBinding>>>;
    // A morph target's group name and channel name.
    using tMorphTargetName = std::pair<const char*, const char*>;

    // The resource face; borrowed.
    virtual cISGResource* AsISGResource() = 0;
    // Binds the material (null or empty: none) to the subset and tells the users.
    virtual void SetMaterialBinding(const char* material, const char* subset) = 0;
    // Binds the material to every subset of every level's geometry, one notification per subset.
    virtual void SetMaterialBindingForAllSubsets(const char* material) = 0;
    // Render groups by name or by mask bits; a group whose bit is 32 or more adds no bit.
    virtual void AddToRenderGroup(const char* group, const char* subset) = 0;
    virtual void AddToRenderGroups(uint32_t mask, const char* subset) = 0;
    virtual void RemoveFromRenderGroup(const char* group, const char* subset) = 0;
    virtual void RemoveFromRenderGroups(uint32_t mask, const char* subset) = 0;
    virtual void SetRenderGroupID(uint32_t id, const char* subset) = 0;
    // Holds the geometry as the level (0 is the most detailed), replacing another at that level; nothing
    // when the level already holds this very geometry.
    virtual void AddGeometry(cIGeometryNode* geometry, int32_t level) = 0;
    // Nothing when no entry has the level.
    virtual void RemoveGeometry(int32_t level) = 0;
    // Loads every level geometry the shape knows by name.
    virtual void LoadAllGeometries() = 0;
    // Swaps the held level for the other end of the range after the level-of-detail setting changed.
    virtual void RefreshLODGeometries() = 0;
    // Prepares the device resources of the parts bound to the subset's material (every part for null).
    virtual void InitializeDeviceDependentResources(const char* subset) = 0;
    // Hands the parts of the level to render to the context's display list and advances the two cursors
    // (when not null) past this shape's per-part data and morph weights.
    virtual void AddGeometryToDisplayList(uint32_t flags, const void* const** partDataCursor,
                                          const float** morphWeightCursor,
                                          const nVXCompGeom::cOrthogonalTransform* boneTransforms,
                                          const cRenderQueryContext& context, uint32_t partHandle) = 0;
    // The geometry of the level, or of the first level; null when there is none. Borrowed.
    virtual cIGeometryNode* GeometryRepresentationForLOD(int32_t level) = 0;
    virtual cIGeometryNode* GeometryRepresentationForHighestLOD() = 0;
    // The levels to try, in order, when the geometry is loaded.
    virtual void SetLODsToLoadHint(int32_t count, const int32_t* levels) = 0;
    virtual const cISGResource* AsISGResource() const = 0;
    virtual cShapeInfo Info() const = 0;
    // The name of the material bound to the subset, or null when the subset has no binding.
    virtual const char* BoundMaterialName(const char* subset) const = 0;
    // The bindings of the subset (zero or one), or all of them for a null subset.
    virtual tSubsetBindingSequence SubsetBindings(const char* subset) const = 0;
    virtual const cIGeometryNode* GeometryRepresentationForLOD(int32_t level) const = 0;
    virtual const cIGeometryNode* GeometryRepresentationForHighestLOD() const = 0;
    // The levels of all entries, in order.
    virtual void LODsInUse(ivector<int32_t>& levels) const = 0;
    // The level to draw: empty without entries.
    virtual void LODToRender(ivector<int32_t>& levels) const = 0;
    // Of the first level's geometry; the shape has at least one level.
    virtual tMorphTargetName MorphTargetChannelName(uint32_t index) const = 0;
    // Grows the box by the first level's valid bone boxes (by the origin without levels), as they are or
    // each carried by its transform followed by `transform`.
    virtual void GrowShapeBoundingBox(nVXCompGeom::cBoundingBox* box) const = 0;
    virtual void GrowShapeBoundingBox(nVXCompGeom::cBoundingBox* box,
                                      const nVXCompGeom::cOrthogonalTransform& transform, int32_t count,
                                      const nVXCompGeom::cOrthogonalTransform* transforms) const = 0;

protected:
    ~cIShape() = default;
};

} // namespace nVXSceneGraph
