#include <atomic>
#include <new>
#include <type_traits>

#include "framework/KJUnknownImplT.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/core/internal/VXSGReferenceRead.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

constexpr uint32_t kMaskBits = 32;

std::atomic<cISpatialUpdate*> gSpatialUpdate{nullptr};

// A position of a branch enumeration over node pointers of type tNode (plain or const): the branch's
// root, the filter and the current node, null at the end. Filtered-out nodes are passed over when the
// position moves, so the current node is always one the filter takes.
template <typename tNode>
class cBranchIterator : public cKJUnknownImplT<cIVXForwardIterator<tNode>> {
public:
    using tBase = cIVXIterator<tNode>;

    // The first node of the branch in the order, or the end position.
    cBranchIterator(tNode root, bool preorder, const cIBranchNodesStrategy* strategy, bool atEnd)
        : mRoot(root), mStrategy(strategy), mPreorder(preorder) {
        if (!atEnd && root != nullptr) {
            mCurrent = Seek(preorder ? root : Leftmost(root));
        }
    }

    cBranchIterator* Clone() const override { return new cBranchIterator(*this); }
    bool Equal(const tBase* other) const override {
        const auto* same = dynamic_cast<const cBranchIterator*>(other);
        return same != nullptr && same->mCurrent == mCurrent;
    }
    tNode Current() const override { return mCurrent; }
    void Next() override {
        if (mCurrent != nullptr) {
            mCurrent = Seek(mPreorder ? PreorderStep(mCurrent, true) : PostorderStep(mCurrent));
        }
    }

private:
    cBranchIterator(const cBranchIterator& other)
        : cKJUnknownImplT<cIVXForwardIterator<tNode>>(), mRoot(other.mRoot), mStrategy(other.mStrategy),
          mCurrent(other.mCurrent), mPreorder(other.mPreorder) {}

    uint32_t Test(tNode node) const { return mStrategy->Test(node); }

    // The node after `node` in pre-order, into its children when `descend`; null past the branch.
    tNode PreorderStep(tNode node, bool descend) const {
        if (descend && node->FirstChild() != nullptr) {
            return node->FirstChild();
        }
        while (node != mRoot) {
            if (node->NextSibling() != nullptr) {
                return node->NextSibling();
            }
            node = node->Parent();
        }
        return nullptr;
    }
    // The first node in post-order of the branch below `node`, not entering pruned branches.
    tNode Leftmost(tNode node) const {
        while (Test(node) != cIBranchNodesStrategy::kSkipBranch && node->FirstChild() != nullptr) {
            node = node->FirstChild();
        }
        return node;
    }
    tNode PostorderStep(tNode node) const {
        if (node == mRoot) {
            return nullptr;
        }
        if (node->NextSibling() != nullptr) {
            return Leftmost(node->NextSibling());
        }
        return node->Parent();
    }
    // From `node` onwards, the first node the filter takes.
    tNode Seek(tNode node) const {
        while (node != nullptr) {
            const uint32_t answer = Test(node);
            if (answer == cIBranchNodesStrategy::kTake) {
                return node;
            }
            node = mPreorder ? PreorderStep(node, answer != cIBranchNodesStrategy::kSkipBranch)
                             : PostorderStep(node);
        }
        return nullptr;
    }

    tNode mRoot;
    const cIBranchNodesStrategy* mStrategy;
    tNode mCurrent = nullptr;
    bool mPreorder;
};

template <typename tSequence, typename tNode>
tSequence MakeBranchSequence(tNode node, cICompositionTreeNode::tTravStyle style,
                             const cIBranchNodesStrategy* strategy) {
    const cIBranchNodesStrategy* filter = strategy != nullptr ? strategy : &cBranchNodesNoFilter::Instance();
    const bool preorder = style == cICompositionTreeNode::kPreorder;
    return tSequence(new cBranchIterator<tNode>(node, preorder, filter, false),
                     new cBranchIterator<tNode>(node, preorder, filter, true));
}

bool IsSelfOrAncestor(const cICompositionTreeNode* candidate, const cICompositionTreeNode* node) {
    for (const cICompositionTreeNode* up = node; up != nullptr; up = up->Parent()) {
        if (up == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

void SetSpatialUpdate(cISpatialUpdate* update) {
    gSpatialUpdate.store(update, std::memory_order_release);
}

cISpatialUpdate* SpatialUpdate() {
    return gSpatialUpdate.load(std::memory_order_acquire);
}

const cBranchNodesNoFilter& cBranchNodesNoFilter::Instance() {
    static const cBranchNodesNoFilter sInstance;
    return sInstance;
}

cCompositionTreeNodeImpl::~cCompositionTreeNodeImpl() {
    if (mFirstChild != nullptr) {
        mFirstChild->Release();
    }
    if (mNextSibling != nullptr) {
        mNextSibling->Release();
    }
}

cVXPersistTypeInfo cCompositionTreeNodeImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cCompositionTreeNode")), 0, kVersion};
}

bool cCompositionTreeNodeImpl::ImplReadFrom(cICompositionTreeNode* node, cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    if (!cObjectGraphNodeImpl::ImplReadFrom(node, reader)) {
        return false;
    }
    const uint32_t count = reader->SReadUint32();
    if (!nReferenceRead::CountFits(reader, count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        cICompositionTreeNode* child = nullptr;
        const nReferenceRead::tResult read =
            nReferenceRead::Read(reader, cICompositionTreeNode::kIID, reinterpret_cast<void**>(&child));
        if (read == nReferenceRead::tResult::kFailed) {
            return false;
        }
        if (read == nReferenceRead::tResult::kObject) {
            node->AddChild(child);
            child->Release();
        }
    }
    ImplSetMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit, true);
    return true;
}

bool cCompositionTreeNodeImpl::ImplWriteTo(const cICompositionTreeNode* node, cIVXPersistWriter* writer) const {
    uint32_t count = 0;
    const cICompositionTreeNode* last = nullptr;
    for (const cICompositionTreeNode* child = mFirstChild; child != nullptr; child = child->NextSibling()) {
        ++count;
        last = child;
    }
    if (!writer->WriteTypeInfo(ImplTypeInfo()) || !cObjectGraphNodeImpl::ImplWriteTo(node, writer) ||
        !writer->SWriteUint32(count)) {
        return false;
    }
    for (const cICompositionTreeNode* child = last; child != nullptr; child = child->PrevSibling()) {
        // The writer takes the object as it is; it changes nothing of it.
        if (!writer->SWriteObjectRef(static_cast<cIVXUnknown*>(const_cast<cICompositionTreeNode*>(child)))) {
            return false;
        }
    }
    return true;
}

void cCompositionTreeNodeImpl::ImplHandleNotification(cICompositionTreeNode* node, uint32_t attribute, uint32_t,
                                                      const nVXEvent::cIEventHeader& body,
                                                      nVXEvent::cIAbstractBehaviorType*) {
    if (attribute == cIObjectGraphNode::kGraphConnChangedID && body.TypeID() == cGraphConnChanged::kTypeID) {
        HandleGraphConnChanged(node, static_cast<const cGraphConnChanged&>(body));
    }
}

void cCompositionTreeNodeImpl::HandleGraphConnChanged(cICompositionTreeNode*, const cGraphConnChanged& body) {
    if (body.listID != kChildListID || body.subordinate == nullptr) {
        return;
    }
    cKJAutoRefCount<cICompositionTreeNode> child;
    if (!body.subordinate->QueryInterface(cICompositionTreeNode::kIID, child.AsPPVoidParam()) || child == nullptr) {
        return;
    }
    cISpatialUpdate* update = SpatialUpdate();
    if (update == nullptr) {
        return;
    }
    if (body.phase == cGraphConnChanged::kDisconnecting) {
        update->PreRemoveBranchFromParent(child);
    } else if (body.phase == cGraphConnChanged::kConnected) {
        update->NodeAddedToParent(child);
    }
}

bool cCompositionTreeNodeImpl::ImplSupports(uint32_t iid) const {
    return iid == cICompositionTreeNode::kIID || cObjectGraphNodeImpl::ImplSupports(iid);
}

void cCompositionTreeNodeImpl::ImplSetMaskBit(uint32_t bit, bool on) {
    if (bit >= kMaskBits) {
        return;
    }
    const uint32_t flag = uint32_t{1} << bit;
    mMask = on ? mMask | flag : mMask & ~flag;
}

bool cCompositionTreeNodeImpl::ImplTestMaskBit(uint32_t bit) const {
    return bit < kMaskBits && (mMask & (uint32_t{1} << bit)) != 0;
}

cICompositionTreeNode::tChildSequence cCompositionTreeNodeImpl::ImplChildren() {
    return {mFirstChild, nullptr};
}

cICompositionTreeNode::tConstChildSequence cCompositionTreeNodeImpl::ImplChildren() const {
    return {mFirstChild, nullptr};
}

cICompositionTreeNode::tBranchSequence
cCompositionTreeNodeImpl::ImplBranchNodes(cICompositionTreeNode* node, cICompositionTreeNode::tTravStyle style,
                                          const cIBranchNodesStrategy* strategy) {
    return MakeBranchSequence<cICompositionTreeNode::tBranchSequence>(node, style, strategy);
}

cICompositionTreeNode::tConstBranchSequence
cCompositionTreeNodeImpl::ImplBranchNodes(const cICompositionTreeNode* node,
                                          cICompositionTreeNode::tTravStyle style,
                                          const cIBranchNodesStrategy* strategy) {
    return MakeBranchSequence<cICompositionTreeNode::tConstBranchSequence>(node, style, strategy);
}

void cCompositionTreeNodeImpl::ImplAddChild(cICompositionTreeNode* node, cICompositionTreeNode* child) {
    // Each of these would make a node its own ancestor or put it in two places.
    if (child == nullptr || child->Parent() != nullptr || IsSelfOrAncestor(child, node)) {
        return;
    }
    BeginAddSubordinate(node, kChildListID);
    child->SetTreeLink(cICompositionTreeNode::kParentLink, node);
    child->SetTreeLink(cICompositionTreeNode::kNextSiblingLink, mFirstChild);
    if (mFirstChild != nullptr) {
        mFirstChild->SetTreeLink(cICompositionTreeNode::kPrevSiblingLink, child);
    }
    child->AddRef();
    cICompositionTreeNode* former = mFirstChild;
    mFirstChild = child;
    if (former != nullptr) {
        former->Release();
    }
    FinalizeAddSubordinate(node, kChildListID, child);
}

void cCompositionTreeNodeImpl::ImplRemoveChild(cICompositionTreeNode* node, cICompositionTreeNode* child) {
    if (child == nullptr || child->Parent() != node) {
        return;
    }
    BeginRemoveSubordinate(node, kChildListID, child);
    child->AddRef();
    cICompositionTreeNode* prev = child->PrevSibling();
    cICompositionTreeNode* next = child->NextSibling();
    if (child == mFirstChild) {
        if (next != nullptr) {
            next->AddRef();
        }
        mFirstChild = next;
        child->Release();
    } else if (prev != nullptr) {
        prev->SetTreeLink(cICompositionTreeNode::kNextSiblingLink, next);
    }
    if (next != nullptr) {
        next->SetTreeLink(cICompositionTreeNode::kPrevSiblingLink, prev);
    }
    child->SetTreeLink(cICompositionTreeNode::kParentLink, nullptr);
    child->SetTreeLink(cICompositionTreeNode::kPrevSiblingLink, nullptr);
    child->SetTreeLink(cICompositionTreeNode::kNextSiblingLink, nullptr);
    child->Release();
    FinalizeRemoveSubordinate(node, kChildListID);
}

void cCompositionTreeNodeImpl::ImplSetTreeLink(cICompositionTreeNode::tLinkType type, cICompositionTreeNode* other) {
    switch (type) {
    case cICompositionTreeNode::kParentLink:
        mParent = other;
        break;
    case cICompositionTreeNode::kPrevSiblingLink:
        mPrevSibling = other;
        break;
    case cICompositionTreeNode::kNextSiblingLink: {
        if (other == mNextSibling) {
            break;
        }
        if (other != nullptr) {
            other->AddRef();
        }
        cICompositionTreeNode* former = mNextSibling;
        mNextSibling = other;
        if (former != nullptr) {
            former->Release();
        }
        break;
    }
    default:
        break;
    }
}

cICompositionTreeNode::tArrayAttributeNameSequence cCompositionTreeNodeImpl::ImplArrayAttributeNames(uint32_t) {
    return {new cKJNullRandomAccessIterator<cArrayAttributeEntryName>(),
            new cKJNullRandomAccessIterator<cArrayAttributeEntryName>()};
}

void cCompositionTreeNodeImpl::InitClone(const cICompositionTreeNode* source, cICompositionTreeNode* clone,
                                         cCompositionTreeNodeImpl* cloneImpl, uint32_t mode) const {
    cObjectGraphNodeImpl::InitClone(source, clone, cloneImpl, mode);
    cloneImpl->mMask = mMask;
    cloneImpl->ImplSetMaskBit(cICompositionTreeNode::kPartitioningUpdateReqMaskBit, false);
    cloneImpl->ImplSetMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit, true);
    constexpr uint32_t kCloneDeep = 1;
    if (mode != kCloneDeep) {
        return;
    }
    for (const cICompositionTreeNode* child = mFirstChild; child != nullptr; child = child->NextSibling()) {
        cICompositionTreeNode* copy = nullptr;
        child->Clone(kCloneDeep, cICompositionTreeNode::kIID, reinterpret_cast<void**>(&copy), nullptr);
        if (copy != nullptr) {
            clone->AddChild(copy);
            copy->Release();
        }
    }
}

uint32_t cCompositionTreeNode::AddRef() {
    return cCompositionTreeNodeT::AddRef();
}

uint32_t cCompositionTreeNode::Release() {
    return cCompositionTreeNodeT::Release();
}

void cCompositionTreeNode::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext*) const {
    constexpr uint32_t kCloneBlank = 2;
    cKJAutoRefCount<cCompositionTreeNode> copy(new cCompositionTreeNode());
    if (mode != kCloneBlank) {
        mImpl.InitClone(this, copy.operator->(), &copy->mImpl, mode);
    }
    void* asked = nullptr;
    if (out != nullptr && copy->QueryInterface(iid, &asked)) {
        *out = asked;
    }
}

cVXPersistTypeInfo cCompositionTreeNode::TypeInfo() const {
    cVXPersistTypeInfo info = cCompositionTreeNodeT::TypeInfo();
    info.typeId = kCLSID;
    return info;
}

void cCompositionTreeNode::TraverseNode(cICompositionTreeTraversal*) {}

void cCompositionTreeNode::TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal*) const {}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecCompositionTreeNode() {
    return static_cast<nVXSceneGraph::cICompositionTreeNode*>(new (std::nothrow) nVXSceneGraph::cCompositionTreeNode());
}

uint32_t VXCOM_nVXSceneGraph_cCompositionTreeNodeCLSID() {
    return nVXSceneGraph::cCompositionTreeNode::kCLSID;
}
