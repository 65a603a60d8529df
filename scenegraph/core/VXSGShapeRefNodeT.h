#pragma once

#include <algorithm>
#include <cstdint>

#include "scenegraph/core/VXSGRenderableNodeT.h"

namespace nVXSceneGraph {

class cIShape;

// The shape-reference level of a node class, over Interface (cIShapeRefNode) and Impl, the shape-reference
// mix-in. Its constructor sets mask bit 4 after the renderable level's bits. Everything beyond the few
// fields read here is the mix-in's; the mix-in provides:
// - the fields mShapes (a std::vector of cIShape pointers, in the order added) and mGeomDisplayListFlags
//   (16 bits);
// - ImplAddShape, ImplRemoveShape (with the node), ImplHasGeometries, ImplHandleNotification,
//   ImplHandleRequest, ImplWriteAttribute, ImplReadAttribute, ImplAttributeInfo, ImplSupports,
//   ImplUpdateCachedSpatialData, ImplNodeBoundingBox (both forms), ImplIntersect (both forms),
//   ImplNearerIntersection, ImplAddSelfToDisplayList, ImplAddElementsToDisplayList and the block
//   operations ImplReadFrom, ImplTypeInfo and ImplWriteTo;
// - InitClone (source, clone, the clone's mix-in, mode, context) and tNode, the concrete class that Clone
//   makes without a context.
// Destroying the node removes its shapes one at a time, front first, through ImplRemoveShape.
template <class Interface, class Impl> class cShapeRefNodeT : public cRenderableNodeT<Interface, Impl> {
public:
    using tRenderableBase = cRenderableNodeT<Interface, Impl>;
    using tBehaviorBase = typename tRenderableBase::tBehaviorBase;
    using tTransform = nVXCompGeom::cOrthogonalTransform;
    using tBoneTransform = cICompositionTreeNode::tBoneTransform;
    using tShapeSequence = typename Interface::tShapeSequence;
    using tConstShapeSequence = typename Interface::tConstShapeSequence;

    static constexpr uint32_t kInfiniteExtentFlag = 0x0100;

    cShapeRefNodeT() { this->SetMaskBit(cICompositionTreeNode::kShapeRefNodeMaskBit, true); }
    ~cShapeRefNodeT() override {
        while (!this->mImpl.mShapes.empty()) {
            this->mImpl.ImplRemoveShape(this, this->mImpl.mShapes.front());
        }
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == Interface::kIID) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return true;
        }
        return tRenderableBase::QueryInterface(iid, out);
    }
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override {
        tBehaviorBase::HandleNotification(attribute, index, body, sender);
        this->mImpl.ImplHandleNotification(this, attribute, index, body, sender);
    }
    // The mix-in comes first; what it does not handle goes on as from any behaviour object.
    bool HandleRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        return this->mImpl.ImplHandleRequest(this, attribute, index, body) ||
               tBehaviorBase::HandleRequest(attribute, index, body);
    }
    void WriteAttribute(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        this->mImpl.ImplWriteAttribute(this, attribute, index, body);
    }
    void ReadAttribute(nVXEvent::cIEventHeader* body, uint32_t attribute, uint32_t index) const override {
        this->mImpl.ImplReadAttribute(this, body, attribute, index);
    }
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override {
        return this->mImpl.ImplAttributeInfo(this, attribute);
    }
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override {
        using tNode = typename Impl::tNode;
        cKJAutoRefCount<tNode> copy = CloneTarget<tNode, Interface>(this, context);
        if (copy == nullptr) {
            return;
        }
        if (mode != kCloneBlank) {
            this->mImpl.InitClone(this, copy.operator->(), &copy->ImplPart(), mode, context);
        }
        HandOutClone(copy.operator->(), iid, out);
    }
    bool Supports(uint32_t iid) const override { return this->mImpl.ImplSupports(iid); }
    void TraverseNode(cICompositionTreeTraversal* traversal) override { traversal->TraverseShapeRef(this); }
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override {
        traversal->TraverseShapeRef(this);
    }
    void UpdateCachedSpatialData(const tTransform& global, const tBoneTransform* bones,
                                 uint32_t count) const override {
        const_cast<Impl&>(this->mImpl).ImplUpdateCachedSpatialData(this, global, bones, count);
    }

    bool InfiniteSpatialExtent() const override {
        return (this->mImpl.mGeomDisplayListFlags & kInfiniteExtentFlag) != 0;
    }
    nVXCompGeom::cBoundingBox NodeBoundingBox() const override { return this->mImpl.ImplNodeBoundingBox(this); }
    nVXCompGeom::cBoundingBox NodeBoundingBox(const nVXCompGeom::cAffineTransform& m) const override {
        return this->mImpl.ImplNodeBoundingBox(this, m);
    }
    bool Intersect(const nVXCompGeom::cILinear3& linear) const override {
        return this->mImpl.ImplIntersect(this, linear);
    }
    bool Intersect(const nVXCompGeom::cIBound& bound, const nVXCompGeom::cAffineTransform& m) const override {
        return this->mImpl.ImplIntersect(this, bound, m);
    }
    bool NearerIntersection(float* t, const nVXCompGeom::cILinear3& linear) const override {
        return this->mImpl.ImplNearerIntersection(this, t, linear);
    }
    void AddSelfToDisplayList(const cRenderQueryContext& context, uint8_t clipMask) override {
        this->mImpl.ImplAddSelfToDisplayList(this, context, clipMask);
    }
    void AddElementsToDisplayList(const cRenderQueryContext& context, uint8_t clipMask) override {
        this->mImpl.ImplAddElementsToDisplayList(this, context, clipMask);
    }

    void SetGeomDisplayListFlags(uint32_t flags) override {
        this->mImpl.mGeomDisplayListFlags = static_cast<uint16_t>(flags & 0xFFFF);
    }
    tShapeSequence Shapes() override {
        auto& shapes = this->mImpl.mShapes;
        cIShape* const* begin = shapes.empty() ? nullptr : shapes.data();
        return tShapeSequence(begin, begin == nullptr ? nullptr : begin + shapes.size());
    }
    tConstShapeSequence Shapes() const override {
        const auto& shapes = this->mImpl.mShapes;
        const cIShape* const* begin = shapes.empty() ? nullptr : shapes.data();
        return tConstShapeSequence(begin, begin == nullptr ? nullptr : begin + shapes.size());
    }
    void AddShape(cIShape* shape) override { this->mImpl.ImplAddShape(this, shape); }
    void RemoveShape(cIShape* shape) override { this->mImpl.ImplRemoveShape(this, shape); }
    uint16_t GeomDisplayListFlags() const override { return this->mImpl.mGeomDisplayListFlags; }
    bool HasGeometries() const override { return this->mImpl.ImplHasGeometries(this); }
    uint32_t NumShapes() const override { return static_cast<uint32_t>(this->mImpl.mShapes.size()); }
    bool HasShape(const cIShape* shape) const override {
        const auto& shapes = this->mImpl.mShapes;
        return shape != nullptr && std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
    }

    bool ReadFrom(cIVXPersistReader* reader) override { return this->mImpl.ImplReadFrom(this, reader); }
    cVXPersistTypeInfo TypeInfo() const override { return this->mImpl.ImplTypeInfo(); }
    bool WriteTo(cIVXPersistWriter* writer) const override { return this->mImpl.ImplWriteTo(this, writer); }
};

} // namespace nVXSceneGraph
