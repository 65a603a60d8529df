#pragma once

#include <cstdint>

#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "framework/VXUnknown.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"

namespace nKJSceneGraph {
class cStringHandleRef;
} // namespace nKJSceneGraph

namespace nVXCompGeom {
class cIBound;
class cOrthogonalTransform;
} // namespace nVXCompGeom

namespace nVXGraphic4 {
class cIVertexDeclaration;
class cIVertexFormat;
} // namespace nVXGraphic4

namespace nVXSceneGraph {

class cIGeometryBuilder;
class cIGeometryDataContainer;
class cRenderContext;

// What a geometry tells of itself as a whole.
struct cGeomInfo {
    uint32_t numParts = 0;
    uint32_t numMorphTargets = 0;
    uint32_t numPoseTransforms = 0;
    // The pose transforms and their inverses, null when there are none; owned by the geometry.
    const nVXCompGeom::cOrthogonalTransform* poseTransforms = nullptr;
    const nVXCompGeom::cOrthogonalTransform* inversePoseTransforms = nullptr;
    // Of all drawn vertices, in model space.
    nVXCompGeom::cBoundingBox bounds;
};

// What a geometry tells of one drawable part.
struct cGeomPartInfo {
    // The vertices the part's indices span (largest index - smallest index + 1).
    uint32_t numVertices = 0;
    // Triangles or lines.
    uint32_t numPrimitives = 0;
    // The alpha sort hint; -1 for none.
    int32_t alphaSortHint = -1;
    // The part's vertex layout over both streams; borrowed.
    nVXGraphic4::cIVertexFormat* vertexFormat = nullptr;
    // Maps the bone numbers stored in the part's vertices to pose transform indices; null when none.
    uint32_t numBoneIndices = 0;
    const uint32_t* boneIndices = nullptr;
    uint32_t numMorphTargets = 0;
    nVXCompGeom::cBoundingBox bounds;
    // The part's vertex format could be made hardware compatible.
    bool hardwareCompatible = false;
    // The display list marks the part modified this frame.
    bool modifiedThisFrame = false;
};

// The face through which the display list draws a geometry part by part. The render context provides the
// device, its state and the two dynamic vertex buffers.
class cIGeometryRender : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x89D39F12;

    // Prepares the data for hardware vertex processing when `wanted`; true when it can be used (always
    // true when not wanted).
    virtual bool CreateVertexDataForHWVP(bool wanted) = 0;
    virtual const cGeomInfo* Info() const = 0;
    // The caller passes a valid part index.
    virtual const cGeomPartInfo* PartInfo(uint32_t part) const = 0;
    // Processes the part's vertices in software into the context's first dynamic buffer (`firstBuffer`)
    // or its second; returns the first processed vertex in the buffer, or -1 when the buffer has no room.
    virtual int32_t ProcessPartVertices(uint32_t part, const cRenderContext& context,
                                        nVXGraphic4::cIVertexDeclaration* output, bool firstBuffer) = 0;
    // Draws the part from the vertices set up for it, starting at `baseVertex`.
    virtual void DrawPart(uint32_t part, const cRenderContext& context, uint32_t baseVertex) = 0;
    // Sets the part's vertex data for hardware or software processing, with or without stream 1, and
    // draws it; returns the base vertex used.
    virtual uint32_t SetVertexDataStateAndDrawPart(uint32_t part, const cRenderContext& context,
                                                   bool hardware, bool withStream1) = 0;

protected:
    ~cIGeometryRender() = default;
};

// The bone bounds of a geometry node: one box per pose transform (at least one) and the intersection
// bounds, each count with its array (null when empty); owned by the node.
struct cGeometryNodeBoundInfo {
    uint32_t numBoneBoxes = 0;
    const nVXCompGeom::cBoundingBox* boneBoxes = nullptr;
    uint32_t numBoneIntersectionBounds = 0;
    const cKJAutoRefCount<nVXCompGeom::cIBound>* boneIntersectionBounds = nullptr;
};

// The scene-graph node that owns one piece of renderable geometry, drawn part by part through its
// cIGeometryRender face. Its geometry comes from a data container that it holds, loads by key, or makes by
// running its geometry builders in order. After every build it sends "GeometryNodeUpdated" and forwards
// "HandleGeometryNodeUpdated" to its managers (the shapes that use it) and along its connections.
class cIGeometryNode : public cIObjectGraphNode {
public:
    static constexpr uint32_t kIID = 0x5BA38381;

    // The object-graph node's attributes, plus the node's build events.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cIObjectGraphNode> {
    public:
        VX_EVENT_ATTRIBUTE(GeometryNodeUpdated, nVXEvent::nAttributes::kGeometryNodeUpdated);
        VX_EVENT_ATTRIBUTE(HandleGeometryNodeUpdated, nVXEvent::nAttributes::kHandleGeometryNodeUpdated);
        VX_EVENT_ATTRIBUTE(BuildGeometry, nVXEvent::WithFlags(nVXEvent::nAttributes::kBuildGeometry,
                                                              nVXEvent::cAttributeInfo::kFlowIn));
        VX_EVENT_ATTRIBUTE(CurrentDeviceEvent, nVXEvent::WithFlags(nVXEvent::nAttributes::kCurrentDeviceEvent,
                                                                   nVXEvent::cAttributeInfo::kFlowIn));
    };

    using tSubsetNameSequence = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<const char*>>>;
    using tPartIndexSequence = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<int32_t>>>;

    // The render face; borrowed.
    virtual cIGeometryRender* AsIGeometryRender() = 0;
    // Rebuilds when the flags change. Bit 1 (value 2) asks for the normal, tangent and binormal
    // visualisation parts.
    virtual void SetFlags(uint32_t flags) = 0;
    // Holds the builder, appends it to the list and makes this node its owner.
    virtual void AddGeometryBuilder(cIGeometryBuilder* builder) = 0;
    // Detaches and drops every builder.
    virtual void RemoveGeometryBuilders() = 0;
    // Builds the parts and device data from the container; false, with nothing changed, without one.
    virtual bool BuildGeometry() = 0;
    // The first builder, in list order, that answers the interface id.
    virtual bool QueryGeometryBuilder(uint32_t iid, void** out) = 0;
    // Managers hear the node's notifications and requests first; no reference is held.
    virtual void AddGeometryNodeManager(cIObjectGraphNode* manager) = 0;
    virtual void RemoveGeometryNodeManager(cIObjectGraphNode* manager) = 0;
    // Holds the container (or none) and clears the container key; does not rebuild.
    virtual void SetGeometryDataContainer(cIGeometryDataContainer* container) = 0;
    // The container, made first when needed, with a reference (null when there is none); false only for a
    // null `out`.
    virtual bool GeometryDataContainer(cIGeometryDataContainer** out) = 0;
    // Stores deep copies of the non-null bounds; nothing for a count 0 or a null array.
    virtual void SetBoneIntersectionBounds(uint32_t count, nVXCompGeom::cIBound* const* bounds) = 0;
    virtual const cIGeometryRender* AsIGeometryRender() const = 0;
    virtual uint32_t Flags() const = 0;
    // The distinct subset names of the parts, each once.
    virtual tSubsetNameSequence SubsetNames() const = 0;
    virtual int32_t NumPartsInSubset(const char* subset) const = 0;
    // The indices of the subset's parts, ascending.
    virtual tPartIndexSequence SubsetPartIndices(const char* subset) const = 0;
    virtual const char* PartSubsetName(int32_t part) const = 0;
    virtual nKJSceneGraph::cStringHandleRef PartSubsetNameHandle(int32_t part) const = 0;
    virtual const char* MorphTargetGroupName(uint32_t index) const = 0;
    virtual const char* MorphTargetChannelName(uint32_t index) const = 0;
    virtual const cGeometryNodeBoundInfo& BoundInfo() const = 0;

protected:
    ~cIGeometryNode() = default;
};

} // namespace nVXSceneGraph
