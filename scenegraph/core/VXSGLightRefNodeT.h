#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGLight.h"
#include "scenegraph/core/VXSGRenderableNodeT.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"

namespace nVXSceneGraph {

// The light-reference level of a node class, over Interface (cILightRefNode) and Impl, the light-reference
// mix-in. Its constructor sets mask bit 2 after the renderable level's bits. The mix-in provides:
// - the fields mLight and mLightAttributes (counted references to cILight: the shared light and the
//   node's private copy of it), mLightRenderIndex (0xFFFFFFFF at first) and mRenderGroupIDCompareMode
//   (0 at first);
// - ImplSetLight (with the node), ImplHandleNotification, ImplWriteAttribute, ImplReadAttribute,
//   ImplAttributeInfo, ImplSupports, ImplUpdateCachedSpatialData, ImplNodeBoundingBox (both forms),
//   ImplIntersect (both forms), ImplNearerIntersection, ImplAddSelfToDisplayList,
//   ImplAddElementsToDisplayList and the block operations ImplReadFrom, ImplTypeInfo and ImplWriteTo;
// - InitClone (source, clone, the clone's mix-in, mode, context) and tNode, the concrete class that Clone
//   makes without a context.
// A node with a light detaches it through ImplSetLight (null) when it is destroyed.
template <class Interface, class Impl> class cLightRefNodeT : public cRenderableNodeT<Interface, Impl> {
public:
    using tRenderableBase = cRenderableNodeT<Interface, Impl>;
    using tBehaviorBase = typename tRenderableBase::tBehaviorBase;
    using tTransform = nVXCompGeom::cOrthogonalTransform;
    using tBoneTransform = cICompositionTreeNode::tBoneTransform;

    cLightRefNodeT() { this->SetMaskBit(cICompositionTreeNode::kLightRefNodeMaskBit, true); }
    ~cLightRefNodeT() override {
        if (this->mImpl.mLight != nullptr) {
            this->mImpl.ImplSetLight(this, nullptr);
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
    void TraverseNode(cICompositionTreeTraversal* traversal) override { traversal->TraverseLightRef(this); }
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override {
        traversal->TraverseLightRef(this);
    }
    void UpdateCachedSpatialData(const tTransform& global, const tBoneTransform* bones,
                                 uint32_t count) const override {
        const_cast<Impl&>(this->mImpl).ImplUpdateCachedSpatialData(this, global, bones, count);
    }

    // A light without a bound reaches everywhere; no light, no extent.
    bool InfiniteSpatialExtent() const override {
        return this->mImpl.mLight != nullptr && this->mImpl.mLight->IntersectionBound() == nullptr;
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
    uint8_t RenderGroupIDCompareMode() const override { return this->mImpl.mRenderGroupIDCompareMode; }

    void SetRenderGroupIDCompareMode(uint8_t mode) override { this->mImpl.mRenderGroupIDCompareMode = mode; }
    // The field is cleared before the copy is released, so that nothing the copy's destruction reaches
    // finds it still in place.
    void ResetLightAttributes() override {
        if (this->mImpl.mLightAttributes != nullptr) {
            cKJAutoRefCount<cILight> copy = this->mImpl.mLightAttributes;
            this->mImpl.mLightAttributes = nullptr;
            copy = nullptr;
        }
        if (cISpatialUpdate* update = SpatialUpdate()) {
            update->NodeSpatialExtentModified(this);
        }
    }
    void SetLight(cILight* light) override { this->mImpl.ImplSetLight(this, light); }
    cILight* Light() override { return this->mImpl.mLight.operator->(); }
    const cILight* Light() const override { return this->mImpl.mLight.operator->(); }
    void SetLightRenderIndex(uint32_t index) override { this->mImpl.mLightRenderIndex = index; }
    uint32_t LightRenderIndex() const override { return this->mImpl.mLightRenderIndex; }

    bool ReadFrom(cIVXPersistReader* reader) override { return this->mImpl.ImplReadFrom(this, reader); }
    cVXPersistTypeInfo TypeInfo() const override { return this->mImpl.ImplTypeInfo(); }
    bool WriteTo(cIVXPersistWriter* writer) const override { return this->mImpl.ImplWriteTo(this, writer); }
};

} // namespace nVXSceneGraph
