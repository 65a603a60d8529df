#pragma once

#include <cstdint>

#include "event/VXSharedAttributes.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "scenegraph/core/VXSGRenderableNode.h"

namespace nVXSceneGraph {

class cIShape;

// Places shapes in a scene: a renderable node that holds one reference to each of its shapes, in the order
// added, and keeps what differs from one placed instance to the next (morph weights, material values, a
// shape colour, bone transforms).
class cIShapeRefNode : public cIRenderableNode {
public:
    static constexpr uint32_t kIID = 0xA516CD10;

    // Bit of the geometry display-list flags: the node has an infinite spatial extent and is never
    // frustum-culled.
    static constexpr uint16_t kInfiniteSpatialExtentFlag = 0x0100;

    // The transform node's attributes, the notifications and the request the node receives from its
    // shapes, and the per-instance values. The counts of MorphWeight and MaterialFloat1 to MaterialFloat4
    // are the node's own.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cIRenderableNode> {
    public:
        VX_EVENT_ATTRIBUTE(BoundsUpdated, nVXEvent::WithFlags(nVXEvent::nAttributes::kBoundsUpdated,
                                                              nVXEvent::cAttributeInfo::kFlowIn));
        VX_EVENT_ATTRIBUTE(HandleGeometryNodeUpdated,
                           nVXEvent::WithFlags(nVXEvent::nAttributes::kHandleGeometryNodeUpdated,
                                               nVXEvent::cAttributeInfo::kFlowIn));
        VX_EVENT_ATTRIBUTE(MaterialBindingsUpdated,
                           nVXEvent::WithFlags(nVXEvent::nAttributes::kMaterialBindingsUpdated,
                                               nVXEvent::cAttributeInfo::kFlowIn));
        VX_EVENT_ATTRIBUTE(PartCountUpdated, nVXEvent::WithFlags(nVXEvent::nAttributes::kPartCountUpdated,
                                                                 nVXEvent::cAttributeInfo::kFlowIn));
        VX_EVENT_ATTRIBUTE(MorphWeight, nVXEvent::nAttributes::kMorphWeight);
        VX_EVENT_ATTRIBUTE(MaterialFloat1, nVXEvent::nAttributes::kMaterialFloat1);
        VX_EVENT_ATTRIBUTE(MaterialFloat2, nVXEvent::nAttributes::kMaterialFloat2);
        VX_EVENT_ATTRIBUTE(MaterialFloat3, nVXEvent::nAttributes::kMaterialFloat3);
        VX_EVENT_ATTRIBUTE(MaterialFloat4, nVXEvent::nAttributes::kMaterialFloat4);
        VX_EVENT_ATTRIBUTE(ShapeColor, nVXEvent::nAttributes::kShapeColor);
    };

    // The shapes, first to last; with no shape the positions are null. Valid until the shapes change.
    using tShapeSequence = cVXSequence<cVXPointerIteratorTraits<cIShape*>>;
    using tConstShapeSequence = cVXSequence<cVXPointerIteratorTraits<const cIShape*>>;

    // Stores the low 16 bits as the geometry display-list flags, which are handed to the shapes when
    // their geometry is added to the display list; nothing else happens.
    virtual void SetGeomDisplayListFlags(uint32_t flags) = 0;
    virtual tShapeSequence Shapes() = 0;
    // Takes a reference to the shape and becomes one of its referent-node managers.
    virtual void AddShape(cIShape* shape) = 0;
    // Leaves the shape's managers, drops the shape's display-list parts and its reference.
    virtual void RemoveShape(cIShape* shape) = 0;
    virtual uint16_t GeomDisplayListFlags() const = 0;
    // Whether any shape has geometry to draw.
    virtual bool HasGeometries() const = 0;
    virtual tConstShapeSequence Shapes() const = 0;
    virtual uint32_t NumShapes() const = 0;
    // Whether the pointer stands among the shapes; false for null.
    virtual bool HasShape(const cIShape* shape) const = 0;

protected:
    ~cIShapeRefNode() = default;
};

} // namespace nVXSceneGraph
