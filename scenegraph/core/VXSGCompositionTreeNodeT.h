#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGCompositionTreeTraversal.h"
#include "scenegraph/core/VXSGNodeCloneContext.h"
#include "scenegraph/core/VXSGObjectGraphNodeT.h"

namespace nVXSceneGraph {

// The state of a composition-tree node on top of the object-graph level: the parent and previous-sibling
// links (no reference held), the next-sibling and first-child links (one reference each) and the mask
// word. Every richer tree mix-in derives from it.
//
// The block is the type information ("cCompositionTreeNode", 0, 11), the object-graph block, the child
// count and one object reference per child. Children are written from the last to the first, so that
// reading, which adds each one at the front, gives back the order the node had; reading sets mask bit 12.
class cCompositionTreeNodeImpl : public cObjectGraphNodeImpl {
public:
    static constexpr uint32_t kVersion = 11;
    static constexpr uint32_t kChildListID = cICompositionTreeNode::kIID;

    cCompositionTreeNodeImpl() = default;
    // Releases the first-child and next-sibling links.
    ~cCompositionTreeNodeImpl();

    cVXPersistTypeInfo ImplTypeInfo() const;
    // False when the object-graph block fails, when a child reference fails or when the child count is
    // larger than the bytes left; references that resolve to nothing are skipped.
    bool ImplReadFrom(cICompositionTreeNode* node, cIVXPersistReader* reader);
    bool ImplWriteTo(const cICompositionTreeNode* node, cIVXPersistWriter* writer) const;

    // Acts on GraphConnChanged of the child list alone.
    void ImplHandleNotification(cICompositionTreeNode* node, uint32_t attribute, uint32_t index,
                                const nVXEvent::cIEventHeader& body, nVXEvent::cIAbstractBehaviorType* sender);
    // A child that was connected has its branch marked for the spatial update; one about to be
    // disconnected has its branch withdrawn from the partitioning first.
    void HandleGraphConnChanged(cICompositionTreeNode* node, const cGraphConnChanged& body);
    bool ImplSupports(uint32_t iid) const;

    void ImplSetMaskBit(uint32_t bit, bool on);
    bool ImplTestMaskBit(uint32_t bit) const;

    cICompositionTreeNode::tChildSequence ImplChildren();
    cICompositionTreeNode::tConstChildSequence ImplChildren() const;
    static cICompositionTreeNode::tBranchSequence ImplBranchNodes(cICompositionTreeNode* node,
                                                                  cICompositionTreeNode::tTravStyle style,
                                                                  const cIBranchNodesStrategy* strategy);
    static cICompositionTreeNode::tConstBranchSequence
    ImplBranchNodes(const cICompositionTreeNode* node, cICompositionTreeNode::tTravStyle style,
                    const cIBranchNodesStrategy* strategy);

    // Refuses null, a child that has a parent, the node itself and its ancestors.
    void ImplAddChild(cICompositionTreeNode* node, cICompositionTreeNode* child);
    // Nothing for a node that is not a child of this one.
    void ImplRemoveChild(cICompositionTreeNode* node, cICompositionTreeNode* child);
    void ImplSetTreeLink(cICompositionTreeNode::tLinkType type, cICompositionTreeNode* other);
    static cICompositionTreeNode::tArrayAttributeNameSequence ImplArrayAttributeNames(uint32_t attribute);

    // Copies the object-graph state and the mask (bit 13 cleared, bit 12 set) onto the clone; in mode 1
    // also clones every child (mode 1) under it, in the source's order, with one clone context for the
    // branch: the one given, or a new one rooted at the source when none is (null).
    void InitClone(const cICompositionTreeNode* source, cICompositionTreeNode* clone,
                   cCompositionTreeNodeImpl* cloneImpl, uint32_t mode, cINodeCloneContext* context) const;

    cICompositionTreeNode* mParent = nullptr;
    cICompositionTreeNode* mPrevSibling = nullptr;
    cICompositionTreeNode* mNextSibling = nullptr;
    cICompositionTreeNode* mFirstChild = nullptr;
    uint32_t mMask = 0;
};

// The composition-tree level of a node class, over Interface (cICompositionTreeNode or an interface
// derived from it) and Impl (cCompositionTreeNodeImpl or a mix-in derived from it): tree links, mask
// bits, notifications that reach the parent first, requests that climb to the root, the spatial defaults
// of a node without a transform, and the composition-tree block. This level always calls the
// composition-tree operations of the mix-in; richer templates replace what their kind changes.
template <class Interface, class Impl> class cCompositionTreeNodeT : public cObjectGraphNodeT<Interface, Impl> {
public:
    using tObjectGraphBase = cObjectGraphNodeT<Interface, Impl>;
    using tBehaviorBase = typename tObjectGraphBase::tBehaviorBase;
    using tTravStyle = cICompositionTreeNode::tTravStyle;
    using tLinkType = cICompositionTreeNode::tLinkType;
    using tBoneTransform = cICompositionTreeNode::tBoneTransform;

    cCompositionTreeNodeT() = default;
    // Removes the children front first, each with the notifications of a removal; those referenced
    // elsewhere survive as roots.
    ~cCompositionTreeNodeT() override {
        while (cICompositionTreeNode* first = this->mImpl.mFirstChild) {
            this->mImpl.cCompositionTreeNodeImpl::ImplRemoveChild(this, first);
        }
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cICompositionTreeNode::kIID) {
            *out = static_cast<cICompositionTreeNode*>(this);
            this->AddRef();
            return true;
        }
        return tObjectGraphBase::QueryInterface(iid, out);
    }
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override {
        tBehaviorBase::HandleNotification(attribute, index, body, sender);
        this->mImpl.cCompositionTreeNodeImpl::ImplHandleNotification(this, attribute, index, body, sender);
    }
    // The parent hears every notification first (one level up only), then the connected targets.
    void SendNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        if (cICompositionTreeNode* parent = this->mImpl.mParent) {
            parent->HandleNotification(attribute, index, body, static_cast<cICompositionTreeNode*>(this));
        }
        tObjectGraphBase::SendNotification(attribute, index, body);
    }
    // The parent is offered the request first, so that it climbs to the root; then the node's targets.
    bool ForwardRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        if (cICompositionTreeNode* parent = this->mImpl.mParent) {
            if (parent->HandleRequest(attribute, index, body)) {
                return true;
            }
        }
        return tBehaviorBase::ForwardRequest(attribute, index, body);
    }
    bool Supports(uint32_t iid) const override { return this->mImpl.cCompositionTreeNodeImpl::ImplSupports(iid); }

    void SetMaskBit(uint32_t bit, bool on) override { this->mImpl.cCompositionTreeNodeImpl::ImplSetMaskBit(bit, on); }
    cISceneNode* SceneNode() override {
        cICompositionTreeNode* parent = this->mImpl.mParent;
        return parent != nullptr ? parent->SceneNode() : nullptr;
    }
    const cISceneNode* SceneNode() const override {
        const cICompositionTreeNode* parent = this->mImpl.mParent;
        return parent != nullptr ? parent->SceneNode() : nullptr;
    }
    cICompositionTreeNode* Parent() override { return this->mImpl.mParent; }
    cICompositionTreeNode* PrevSibling() override { return this->mImpl.mPrevSibling; }
    cICompositionTreeNode* NextSibling() override { return this->mImpl.mNextSibling; }
    cICompositionTreeNode* FirstChild() override { return this->mImpl.mFirstChild; }
    const cICompositionTreeNode* Parent() const override { return this->mImpl.mParent; }
    const cICompositionTreeNode* PrevSibling() const override { return this->mImpl.mPrevSibling; }
    const cICompositionTreeNode* NextSibling() const override { return this->mImpl.mNextSibling; }
    const cICompositionTreeNode* FirstChild() const override { return this->mImpl.mFirstChild; }
    cICompositionTreeNode::tChildSequence Children() override {
        return this->mImpl.cCompositionTreeNodeImpl::ImplChildren();
    }
    cICompositionTreeNode::tConstChildSequence Children() const override {
        return this->mImpl.cCompositionTreeNodeImpl::ImplChildren();
    }
    cICompositionTreeNode::tBranchSequence BranchNodes(tTravStyle style,
                                                       const cIBranchNodesStrategy* strategy) override {
        return cCompositionTreeNodeImpl::ImplBranchNodes(static_cast<cICompositionTreeNode*>(this), style,
                                                         strategy);
    }
    cICompositionTreeNode::tConstBranchSequence BranchNodes(tTravStyle style,
                                                            const cIBranchNodesStrategy* strategy) const override {
        return cCompositionTreeNodeImpl::ImplBranchNodes(static_cast<const cICompositionTreeNode*>(this), style,
                                                         strategy);
    }
    void AddChild(cICompositionTreeNode* child) override {
        this->mImpl.cCompositionTreeNodeImpl::ImplAddChild(this, child);
    }
    void RemoveChild(cICompositionTreeNode* child) override {
        this->mImpl.cCompositionTreeNodeImpl::ImplRemoveChild(this, child);
    }
    void SetTreeLink(tLinkType type, cICompositionTreeNode* other) override {
        this->mImpl.cCompositionTreeNodeImpl::ImplSetTreeLink(type, other);
    }
    bool TestMaskBit(uint32_t bit) const override {
        return this->mImpl.cCompositionTreeNodeImpl::ImplTestMaskBit(bit);
    }
    uint32_t Mask() const override { return this->mImpl.mMask; }
    // A node of this level is visited as a plain composition-tree node.
    void TraverseNode(cICompositionTreeTraversal* traversal) override { traversal->TraverseComposition(this); }
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override {
        traversal->TraverseComposition(this);
    }
    cICompositionTreeNode::tArrayAttributeNameSequence ArrayAttributeNames(uint32_t attribute) const override {
        return cCompositionTreeNodeImpl::ImplArrayAttributeNames(attribute);
    }
    bool HasChildren() const override { return this->mImpl.mFirstChild != nullptr; }
    nVXCompGeom::cOrthogonalTransform Transform() const override { return nVXCompGeom::cOrthogonalTransform(); }
    nVXCompGeom::cOrthogonalTransform GlobalTransform() const override {
        const cICompositionTreeNode* parent = this->mImpl.mParent;
        return parent != nullptr ? parent->GlobalTransform() : nVXCompGeom::cOrthogonalTransform();
    }
    uint32_t BoneID() const override { return kNoBoneID; }
    void PreMultNodeTransform(nVXCompGeom::cOrthogonalTransform* out,
                              const nVXCompGeom::cOrthogonalTransform& in) const override {
        *out = in;
    }
    void PreMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                              const nVXCompGeom::cAffineTransform& in) const override {
        *out = in;
    }
    void PostMultNodeTransform(nVXCompGeom::cOrthogonalTransform* out,
                               const nVXCompGeom::cOrthogonalTransform& in) const override {
        *out = in;
    }
    void PostMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                               const nVXCompGeom::cAffineTransform& in) const override {
        *out = in;
    }
    void UpdateCachedSpatialData(const nVXCompGeom::cOrthogonalTransform&, const tBoneTransform*,
                                 uint32_t) const override {
        // The mask is the one cached datum of a node without a transform; bit 12 says it is stale.
        const_cast<Impl&>(this->mImpl)
            .cCompositionTreeNodeImpl::ImplSetMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit,
                                                      false);
    }

    bool ReadFrom(cIVXPersistReader* reader) override {
        return this->mImpl.cCompositionTreeNodeImpl::ImplReadFrom(this, reader);
    }
    cVXPersistTypeInfo TypeInfo() const override { return this->mImpl.cCompositionTreeNodeImpl::ImplTypeInfo(); }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return this->mImpl.cCompositionTreeNodeImpl::ImplWriteTo(this, writer);
    }
    // What the nearest resource node up the parent chain answers; null at a root.
    cIVXPersistResource2* Resource() override {
        cICompositionTreeNode* parent = this->mImpl.mParent;
        if (parent == nullptr) {
            return nullptr;
        }
        cIVXPersistSerializableReferent* part = parent->AsIVXPersistSerializableReferent();
        return part != nullptr ? part->Resource() : nullptr;
    }

    static constexpr uint32_t kNoBoneID = 0x7FFFFFFF;
};

// The plain group node (class and type id 0xFC700D40): a composition-tree node with nothing of its own;
// its record is the composition-tree block. Its TypeInfo carries the class id, which the record's object
// table names so that the node can be made again when it is read. A new node has count 0 and mask 0. Clone
// makes a plain node in the three clone modes; given a context, the context supplies the node to fill, and
// a node outside the context's branch makes nothing and leaves `out` untouched.
class cCompositionTreeNode : public cCompositionTreeNodeT<cICompositionTreeNode, cCompositionTreeNodeImpl> {
public:
    static constexpr uint32_t kCLSID = 0xFC700D40;

    cCompositionTreeNode() = default;
    ~cCompositionTreeNode() override = default;

    uint32_t AddRef() override;
    uint32_t Release() override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    cVXPersistTypeInfo TypeInfo() const override;
};

// The node a Clone of class tNode fills: a new one without a context, else the context's counterpart of
// `source` asked for as the interface tInterface; empty when the context has none (a source outside its
// branch) or its counterpart is of another class.
template <class tNode, class tInterface>
cKJAutoRefCount<tNode> CloneTarget(const cICompositionTreeNode* source, cINodeCloneContext* context) {
    if (context == nullptr) {
        return cKJAutoRefCount<tNode>(new tNode());
    }
    cKJAutoRefCount<tInterface> counterpart;
    if (!context->GetClonedPointerReference(source, tInterface::kIID, counterpart.AsPPVoidParam())) {
        return cKJAutoRefCount<tNode>();
    }
    return cKJAutoRefCount<tNode>(dynamic_cast<tNode*>(counterpart.operator->()));
}

// Stores the clone in `out` as the interface `iid`; `out` stays untouched when the clone lacks it.
template <class tNode> void HandOutClone(tNode* clone, uint32_t iid, void** out) {
    void* asked = nullptr;
    if (out != nullptr && clone->QueryInterface(iid, &asked)) {
        *out = asked;
    }
}

} // namespace nVXSceneGraph

// A new plain node with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecCompositionTreeNode();
uint32_t VXCOM_nVXSceneGraph_cCompositionTreeNodeCLSID();
