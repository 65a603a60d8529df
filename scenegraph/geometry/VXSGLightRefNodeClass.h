#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXIterator.h"
#include "scenegraph/core/VXSGLightRefNodeT.h"
#include "scenegraph/core/VXSGRenderableNodeT.h"
#include "scenegraph/geometry/VXSGLightRefNode.h"

// The light reference node: its mix-in, the concrete node and the iterator of its light
// attributes' entry names.
namespace nVXSceneGraph {

class cLightRefNode;

// The light reference node's state and behaviour: the shared light, the private copy that holds this
// node's light-attribute overrides (made on the first such write), the light render index the display
// list sets, the render-group id compare mode and the bounds inflation ("lightBoundsInflate", read when
// the node is made). Everywhere the node shows a light, it shows the copy when there is one.
//
// The block: type information ("cLightRefNode", 0x253D2018, 10), the renderable block, the light (an
// object reference, null without one), the compare mode (uint8), a bool that is true without a copy, and
// the copy as an embedded object when there is one. Version 9 and earlier start with a word (1: a light
// follows) and their bool means a copy follows.
//
// A light-attribute write whose body is not the attribute's body type (one float, or
// three for "LightColor") is ignored.
class cLightRefNodeImpl : public cRenderableNodeImpl {
public:
    static constexpr uint32_t kTypeID = 0x253D2018;
    static constexpr uint32_t kVersion = 10;
    static constexpr uint32_t kNoRenderIndex = 0xFFFFFFFF;
    // The group name of a light without a name, and of a light that is not a standard light.
    static constexpr const char* kDefaultGroupName = "lightsGroup";

    using tNode = cLightRefNode;

    cLightRefNodeImpl();

    void ImplSetLight(cILightRefNode* node, cILight* light);
    void ImplHandleNotification(cILightRefNode* node, uint32_t attribute, uint32_t index,
                                const nVXEvent::cIEventHeader& body, nVXEvent::cIAbstractBehaviorType* sender);
    void ImplWriteAttribute(cILightRefNode* node, uint32_t attribute, uint32_t index,
                            const nVXEvent::cIEventHeader& body);
    void ImplReadAttribute(const cILightRefNode* node, nVXEvent::cIEventHeader* body, uint32_t attribute,
                           uint32_t index) const;
    nVXEvent::cAttributeInfo ImplAttributeInfo(const cILightRefNode* node, uint32_t attribute) const;
    cICompositionTreeNode::tArrayAttributeNameSequence ImplArrayAttributeNames(uint32_t attribute) const;
    bool ImplSupports(uint32_t iid) const;
    void ImplUpdateCachedSpatialData(const cILightRefNode* node, const nVXCompGeom::cOrthogonalTransform& global,
                                     const cICompositionTreeNode::tBoneTransform* bones, uint32_t count);
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(const cILightRefNode* node) const;
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(const cILightRefNode* node,
                                                  const nVXCompGeom::cAffineTransform& m) const;
    bool ImplIntersect(const cILightRefNode* node, const nVXCompGeom::cILinear3& linear) const;
    bool ImplIntersect(const cILightRefNode* node, const nVXCompGeom::cIBound& bound,
                       const nVXCompGeom::cAffineTransform& m) const;
    bool ImplNearerIntersection(const cILightRefNode* node, float* t, const nVXCompGeom::cILinear3& linear) const;
    void ImplAddSelfToDisplayList(cILightRefNode* node, const cRenderQueryContext& context, uint8_t clipMask);
    void ImplAddElementsToDisplayList(cILightRefNode* node, const cRenderQueryContext& context, uint8_t clipMask);

    bool ImplReadFrom(cILightRefNode* node, cIVXPersistReader* reader);
    cVXPersistTypeInfo ImplTypeInfo() const;
    bool ImplWriteTo(const cILightRefNode* node, cIVXPersistWriter* writer) const;

    // The renderable copy, the compare mode, the shared light and a clone of the copy; not the render index.
    void InitClone(const cILightRefNode* source, cILightRefNode* clone, cLightRefNodeImpl* cloneImpl, uint32_t mode,
                   cINodeCloneContext* context) const;

    // The light the node shows: the copy when there is one, else the light.
    const cILight* ShownLight() const {
        return mLightAttributes != nullptr ? mLightAttributes.operator->() : mLight.operator->();
    }
    cILight* ShownLight() {
        return mLightAttributes != nullptr ? mLightAttributes.operator->() : mLight.operator->();
    }
    float BoundsInflation() const { return mBoundsInflation; }

    cKJAutoRefCount<cILight> mLight;
    cKJAutoRefCount<cILight> mLightAttributes;
    uint32_t mLightRenderIndex = kNoRenderIndex;
    uint8_t mRenderGroupIDCompareMode = 0;

private:
    // The copy becomes a fresh clone of the light.
    void RenewCopy();
    static void ExtentModified(cILightRefNode* node);
    static void SendAttributeInfosUpdated(cILightRefNode* node);

    float mBoundsInflation = 0.0f;
};

// The concrete light reference node (class id 0x253D2018).
class cLightRefNode final : public cLightRefNodeT<cILightRefNode, cLightRefNodeImpl> {
public:
    static constexpr uint32_t kCLSID = 0x253D2018;

    uint32_t AddRef() override { return cLightRefNodeT::AddRef(); }
    uint32_t Release() override { return cLightRefNodeT::Release(); }
    // The seven light attributes have one entry (the light's name or "lightsGroup", the attribute's entry
    // name) while a light is set, and none without.
    tArrayAttributeNameSequence ArrayAttributeNames(uint32_t attribute) const override;

    const cLightRefNodeImpl& Impl() const { return mImpl; }
};

// Walks the one entry (or none) of a light attribute's names; every position yields the same pair.
class cLightRefAttributeNameIterator final : public cIVXRandomAccessIterator<cArrayAttributeEntryName> {
public:
    cLightRefAttributeNameIterator(int32_t index, const char* groupName, const char* attributeName)
        : mIndex(index), mGroupName(groupName), mAttributeName(attributeName) {}

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return static_cast<uint32_t>(++mRefCount); }
    uint32_t Release() override;
    cLightRefAttributeNameIterator* Clone() const override;
    // Compares the indices of two such iterators; the null iterator equals anything.
    bool Equal(const cIVXIterator<cArrayAttributeEntryName>* other) const override;
    cArrayAttributeEntryName Current() const override { return {mGroupName, mAttributeName}; }
    void Next() override { ++mIndex; }
    void Prev() override { --mIndex; }
    void Advance(int32_t count) override { mIndex += count; }
    cArrayAttributeEntryName Element(int32_t) const override { return Current(); }

    int32_t Index() const { return mIndex; }

private:
    ~cLightRefAttributeNameIterator() = default;

    int32_t mRefCount = 0;
    int32_t mIndex;
    const char* mGroupName;
    const char* mAttributeName;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLightRefNode();
uint32_t VXCOM_nVXSceneGraph_cLightRefNodeCLSID();
