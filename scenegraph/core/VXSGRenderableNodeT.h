#pragma once

#include <cstdint>

#include "framework/KJUnknownImplT.h"
#include "scenegraph/core/VXSGBoundedNodeT.h"
#include "scenegraph/core/VXSGRenderableNode.h"

namespace nVXSceneGraph {

// The names of the render groups whose bits are set, in ascending index from a start index, skipping
// groups the render group manager cannot name; index 32 is the end. QueryInterface answers id 1 only.
class cRenderGroupNameIterator : public cKJUnknownImplT<cIVXForwardIterator<const char*>> {
public:
    using tBase = cIVXIterator<const char*>;
    static constexpr uint32_t kEnd = 32;

    cRenderGroupNameIterator(uint32_t groupBits, uint32_t start);

    cRenderGroupNameIterator* Clone() const override;
    bool Equal(const tBase* other) const override;
    const char* Current() const override;
    void Next() override;

private:
    // Moves to the first named set bit at or after the current index.
    void Skip();

    uint32_t mBits;
    uint32_t mIndex;
};

// The renderable state on top of the bounded level: the render group bits (1: group 0 only), the render
// group id (0) and the last-modified frame (0 until the first change).
//
// The block is the type information ("cRenderableNode", 0, 5), the bounded block, the all-groups flag, the
// count and names of the groups (as RenderGroupNames yields them), the render group id and mask bit 10.
class cRenderableNodeImpl : public cBoundedNodeImpl {
public:
    static constexpr uint32_t kVersion = 5;
    static constexpr uint32_t kAllGroups = 0xFFFFFFFF;

    cVXPersistTypeInfo ImplTypeInfo() const;
    // Names are joined through the manager, registering new ones; false when the stored name count is
    // larger than the bytes left in the record.
    bool ImplReadFrom(cIRenderableNode* node, cIVXPersistReader* reader);
    bool ImplWriteTo(const cIRenderableNode* node, cIVXPersistWriter* writer) const;
    bool ImplSupports(uint32_t iid) const;

    // Each stores the new mask and stamps the frame only when the mask changes. Without a render group
    // manager the names change nothing.
    void ImplAddToRenderGroup(const char* groupName);
    void ImplRemoveFromRenderGroup(const char* groupName);
    void ImplAddToRenderGroups(uint32_t groupBits);
    void ImplRemoveFromRenderGroups(uint32_t groupBits);
    uint32_t ImplNumRenderGroups() const;
    cIRenderableNode::tRenderGroupNameSequence ImplRenderGroupNames() const;
    // Stores the cached global transform, clears bit 12 and stamps the frame.
    void ImplUpdateCachedSpatialData(const nVXCompGeom::cOrthogonalTransform& global);
    void ResetLastModifiedFrame();

    // After the bounded copy: the clone leaves every group, joins the source's and takes its id, through
    // its own operations.
    void InitClone(const cICompositionTreeNode* source, cIRenderableNode* clone, cRenderableNodeImpl* cloneImpl,
                   uint32_t mode, cINodeCloneContext* context) const;

    uint32_t mRenderGroupBits = 1;
    uint32_t mRenderGroupID = 0;
    uint32_t mLastModifiedFrame = 0;

private:
    void StoreBits(uint32_t bits);
};

// The renderable level of a node class, over Interface (cIRenderableNode or an interface derived from it)
// and Impl (cRenderableNodeImpl or a mix-in derived from it). Its constructor sets mask bits 5 and 10;
// AddSelfToDisplayList and AddElementsToDisplayList are the class's.
template <class Interface, class Impl> class cRenderableNodeT : public cBoundedNodeT<Interface, Impl> {
public:
    using tBoundedBase = cBoundedNodeT<Interface, Impl>;
    using tBoneTransform = cICompositionTreeNode::tBoneTransform;

    cRenderableNodeT() {
        this->SetMaskBit(cICompositionTreeNode::kRenderableNodeMaskBit, true);
        this->SetMaskBit(cICompositionTreeNode::kAddToDisplayListMaskBit, true);
    }
    ~cRenderableNodeT() override = default;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIRenderableNode::kIID) {
            *out = static_cast<cIRenderableNode*>(this);
            this->AddRef();
            return true;
        }
        return tBoundedBase::QueryInterface(iid, out);
    }
    bool Supports(uint32_t iid) const override { return this->mImpl.cRenderableNodeImpl::ImplSupports(iid); }
    void TraverseNode(cICompositionTreeTraversal* traversal) override { traversal->TraverseRenderable(this); }
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override {
        traversal->TraverseRenderable(this);
    }
    void UpdateCachedSpatialData(const nVXCompGeom::cOrthogonalTransform& global, const tBoneTransform*,
                                 uint32_t) const override {
        const_cast<Impl&>(this->mImpl).cRenderableNodeImpl::ImplUpdateCachedSpatialData(global);
    }

    void AddToRenderGroup(const char* groupName) override {
        this->mImpl.cRenderableNodeImpl::ImplAddToRenderGroup(groupName);
    }
    void AddToRenderGroups(uint32_t groupBits) override {
        this->mImpl.cRenderableNodeImpl::ImplAddToRenderGroups(groupBits);
    }
    void RemoveFromRenderGroup(const char* groupName) override {
        this->mImpl.cRenderableNodeImpl::ImplRemoveFromRenderGroup(groupName);
    }
    void RemoveFromRenderGroups(uint32_t groupBits) override {
        this->mImpl.cRenderableNodeImpl::ImplRemoveFromRenderGroups(groupBits);
    }
    void SetRenderGroupID(uint32_t id) override { this->mImpl.mRenderGroupID = id; }
    uint32_t NumRenderGroups() const override { return this->mImpl.cRenderableNodeImpl::ImplNumRenderGroups(); }
    cIRenderableNode::tRenderGroupNameSequence RenderGroupNames() const override {
        return this->mImpl.cRenderableNodeImpl::ImplRenderGroupNames();
    }
    cIRenderableNode::tRenderGroupInfo RenderGroupInfo() const override {
        return {this->mImpl.mRenderGroupBits, this->mImpl.mRenderGroupID};
    }
    uint8_t RenderGroupIDCompareMode() const override { return cIRenderableNode::kCompareNoIDs; }
    uint32_t LastModifiedFrame() const override { return this->mImpl.mLastModifiedFrame; }

    bool ReadFrom(cIVXPersistReader* reader) override {
        return this->mImpl.cRenderableNodeImpl::ImplReadFrom(this, reader);
    }
    cVXPersistTypeInfo TypeInfo() const override { return this->mImpl.cRenderableNodeImpl::ImplTypeInfo(); }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return this->mImpl.cRenderableNodeImpl::ImplWriteTo(this, writer);
    }
};

} // namespace nVXSceneGraph
