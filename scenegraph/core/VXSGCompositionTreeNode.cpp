/*
 * Keeps the child lists of composition-tree nodes and builds branch walks, records and clones on
 * them. A node holds a reference to its first child and its next sibling, while the parent and
 * previous-sibling links are plain pointers, so a parent keeps its whole list alive through a
 * chain without reference cycles. Adding puts a child at the front, which is why writing and deep
 * cloning go through the children from last to first. Connection changes are passed on to one
 * process-wide spatial update object, if one is set. A deep clone shares one context over the
 * whole branch, so that a source node is paired with a single copy.
 */
#include <atomic>
#include <new>
#include <unordered_map>

#include "framework/KJUnknown.h"
#include "scenegraph/core/VXSGCompositionTreeIterators.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/core/internal/VXSGReferenceRead.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

// The width of the mask word; shifting a 32-bit value by this much or more is undefined, so both
// mask methods test against it first.
constexpr uint32_t kMaskBits = 32;

// Not owned: whoever sets the object must keep it alive while nodes can still be connected or
// disconnected.
std::atomic<cISpatialUpdate*> gSpatialUpdate{nullptr};

// Pairs the nodes of the branch below one root with their copies. The map is keyed by the source node's
// address and holds a reference to each counterpart; an empty entry remembers a node outside the branch.
class cNodeCloneContext final : public cKJUnknown, public cINodeCloneContext {
public:
    // Entering the root's pair at once makes references to the root resolve to the copy the caller
    // already has, instead of a second blank one.
    cNodeCloneContext(const cICompositionTreeNode* root, cICompositionTreeNode* rootCopy) : mRoot(root) {
        mMap.emplace(root, rootCopy);
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cINodeCloneContext::kIID) {
            *out = static_cast<cINodeCloneContext*>(this);
            AddRef();
            return true;
        }
        return cKJUnknown::QueryInterface(iid, out);
    }
    // Both bases declare the counting methods; these overrides join them in the single count of
    // cKJUnknown.
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    // Answers the counterpart of a source node, making a blank one on the first request. A node
    // may therefore be referred to before the deep clone reaches it; its own Clone call later gets
    // the same object from the context and fills it. Null, a node outside the branch or a failed
    // blank clone gives false.
    bool GetClonedPointerReference(const cICompositionTreeNode* source, uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        *out = nullptr;
        // The entry goes in before the branch test, so that test and the blank clone run once per
        // source node; an entry left empty makes later requests fail without another walk.
        auto [entry, added] = mMap.try_emplace(source);
        if (added && InBranch(source)) {
            cICompositionTreeNode* blank = nullptr;
            // No context is passed: with one, the clone would ask this map for the very
            // counterpart that is being made and find the empty entry.
            source->Clone(kCloneBlank, cICompositionTreeNode::kIID, reinterpret_cast<void**>(&blank), nullptr);
            if (blank != nullptr) {
                entry->second = blank;
                // The map entry has taken its own reference, so the one handed out by Clone is
                // dropped.
                blank->Release();
            }
        }
        if (entry->second == nullptr) {
            return false;
        }
        return entry->second->QueryInterface(iid, out);
    }

private:
    // A node is inside when the root lies on its parent chain. Only nodes inside get counterparts, so an
    // ancestor that has one ends the walk early: a deep clone then checks each node in constant time.
    bool InBranch(const cICompositionTreeNode* node) const {
        for (const cICompositionTreeNode* up = node; up != nullptr; up = up->Parent()) {
            if (up == mRoot) {
                return true;
            }
            // The node's own entry was added empty just before the call and says nothing, so the
            // lookup starts with its parent.
            if (up != node) {
                auto found = mMap.find(up);
                if (found != mMap.end() && found->second != nullptr) {
                    return true;
                }
            }
        }
        return false;
    }

    std::unordered_map<const cICompositionTreeNode*, cKJAutoRefCount<cICompositionTreeNode>> mMap;
    const cICompositionTreeNode* mRoot;
};

// The walk of the branch below `node` from iterators of class tIterator; an empty sequence when the
// iterators cannot be allocated.
template <typename tSequence, typename tIterator, typename tNode>
tSequence MakeBranchSequence(tNode node, const cIBranchNodesStrategy* strategy) {
    // The const enumeration walks the same nodes; it only hands them out as const.
    auto* root = const_cast<cICompositionTreeNode*>(static_cast<const cICompositionTreeNode*>(node));
    // The iterator classes have a non-throwing operator new, so a failed allocation shows up as
    // null here. The holders free the one that succeeded when the other fails, and keep both alive
    // until the sequence has been built.
    cKJAutoRefCount<tIterator> begin(new tIterator(root, strategy));
    cKJAutoRefCount<tIterator> end(new tIterator());
    if (begin == nullptr || end == nullptr) {
        using tElement = typename tIterator::tNode;
        return tSequence(new cKJNullRandomAccessIterator<tElement>(), new cKJNullRandomAccessIterator<tElement>());
    }
    return tSequence(begin.operator->(), end.operator->());
}

// The walk starts at the node itself, so a node counts as its own ancestor here. A null candidate
// gives false.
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
    // Release here pairs with acquire in SpatialUpdate: a thread that sees the pointer also sees
    // what was written to the object before it was set. Null switches the forwarding off.
    gSpatialUpdate.store(update, std::memory_order_release);
}

cISpatialUpdate* SpatialUpdate() {
    return gSpatialUpdate.load(std::memory_order_acquire);
}

const cBranchNodesNoFilter& cBranchNodesNoFilter::Instance() {
    // Iterators borrow this address when they get no strategy, so the object has static storage
    // instead of belonging to a walk.
    static const cBranchNodesNoFilter sInstance;
    return sInstance;
}

// Gives back the two counted links. Dropping the first child can free it, which in turn drops its
// next sibling, and so on down the list.
cCompositionTreeNodeImpl::~cCompositionTreeNodeImpl() {
    if (mFirstChild != nullptr) {
        mFirstChild->Release();
    }
    if (mNextSibling != nullptr) {
        mNextSibling->Release();
    }
}

cVXPersistTypeInfo cCompositionTreeNodeImpl::ImplTypeInfo() const {
    // Type id 0 marks this as the block of a level inside a node's record;
    // cCompositionTreeNode::TypeInfo puts in the class id for the node as a whole.
    return {cKJAutoRefCount<cIVXString>(new cKJString("cCompositionTreeNode")), 0, kVersion};
}

// Reads the blocks in the order ImplWriteTo stores them. On a failure part way through, the
// children already added stay on the node.
bool cCompositionTreeNodeImpl::ImplReadFrom(cICompositionTreeNode* node, cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    if (!cObjectGraphNodeImpl::ImplReadFrom(node, reader)) {
        return false;
    }
    const uint32_t count = reader->SReadUint32();
    // The count comes from the record, so it is checked against the reader before it drives the
    // loop.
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
        // A result that is neither a failure nor an object is passed over, so the node can end up
        // with fewer children than the count. AddChild takes its own reference, and the one from
        // the read is released.
        if (read == nReferenceRead::tResult::kObject) {
            node->AddChild(child);
            child->Release();
        }
    }
    // The cached spatial data does not come from this record, so it is marked stale.
    ImplSetMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit, true);
    return true;
}

bool cCompositionTreeNodeImpl::ImplWriteTo(const cICompositionTreeNode* node, cIVXPersistWriter* writer) const {
    // The count precedes the children in the record, so one pass counts them and finds the last.
    // With no children, a count of 0 is written and the second loop does not run.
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
    // Back to front, because reading adds each child at the front: A, B, C is stored as C, B, A,
    // and adding C, then B, then A gives A, B, C again.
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
    // Both tests are needed: the type id is what makes the downcast of the body valid.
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
    // Disconnecting is reported with the child still to be removed and connected once it is in
    // place; other phases pass without a call.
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
    // For bit 3 the flag is 8: switching on ors it in, switching off clears that bit and leaves
    // the rest.
    const uint32_t flag = uint32_t{1} << bit;
    mMask = on ? mMask | flag : mMask & ~flag;
}

bool cCompositionTreeNodeImpl::ImplTestMaskBit(uint32_t bit) const {
    return bit < kMaskBits && (mMask & (uint32_t{1} << bit)) != 0;
}

cICompositionTreeNode::tChildSequence cCompositionTreeNodeImpl::ImplChildren() {
    // The sequence runs from the first child to null, the next link of the last child; with no
    // children both ends are null.
    return {mFirstChild, nullptr};
}

cICompositionTreeNode::tConstChildSequence cCompositionTreeNodeImpl::ImplChildren() const {
    return {mFirstChild, nullptr};
}

cICompositionTreeNode::tBranchSequence
cCompositionTreeNodeImpl::ImplBranchNodes(cICompositionTreeNode* node, cICompositionTreeNode::tTravStyle style,
                                          const cIBranchNodesStrategy* strategy) {
    using tSequence = cICompositionTreeNode::tBranchSequence;
    // Any style other than kPreorder gets the post-order walk.
    if (style == cICompositionTreeNode::kPreorder) {
        return MakeBranchSequence<tSequence, cCompositionTreePreorderIterator>(node, strategy);
    }
    return MakeBranchSequence<tSequence, cCompositionTreePostorderIterator>(node, strategy);
}

cICompositionTreeNode::tConstBranchSequence
cCompositionTreeNodeImpl::ImplBranchNodes(const cICompositionTreeNode* node,
                                          cICompositionTreeNode::tTravStyle style,
                                          const cIBranchNodesStrategy* strategy) {
    using tSequence = cICompositionTreeNode::tConstBranchSequence;
    if (style == cICompositionTreeNode::kPreorder) {
        return MakeBranchSequence<tSequence, cConstCompositionTreePreorderIterator>(node, strategy);
    }
    return MakeBranchSequence<tSequence, cConstCompositionTreePostorderIterator>(node, strategy);
}

// Puts the child at the front of the list, which needs no walk to the end. A refused child leaves
// the list as it was and no error is reported.
void cCompositionTreeNodeImpl::ImplAddChild(cICompositionTreeNode* node, cICompositionTreeNode* child) {
    // Each of these would make a node its own ancestor or put it in two places.
    if (child == nullptr || child->Parent() != nullptr || IsSelfOrAncestor(child, node)) {
        return;
    }
    BeginAddSubordinate(node, kChildListID);
    child->SetTreeLink(cICompositionTreeNode::kParentLink, node);
    // This link takes its own reference to the former first child, so the release further down
    // cannot free it: its list count goes from 1 to 2 and back to 1.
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
    // Comes after the links and references are settled, so that whoever is told of the new child
    // finds a complete list.
    FinalizeAddSubordinate(node, kChildListID, child);
}

void cCompositionTreeNodeImpl::ImplRemoveChild(cICompositionTreeNode* node, cICompositionTreeNode* child) {
    if (child == nullptr || child->Parent() != node) {
        return;
    }
    // Runs before any link changes, while the child's parent and siblings can still be read.
    BeginRemoveSubordinate(node, kChildListID, child);
    // Keeps the child alive while it is unlinked, since the list's reference may be the last one.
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
        // Setting the link takes a reference to the next sibling and drops the one held on the
        // child.
        prev->SetTreeLink(cICompositionTreeNode::kNextSiblingLink, next);
    }
    if (next != nullptr) {
        next->SetTreeLink(cICompositionTreeNode::kPrevSiblingLink, prev);
    }
    child->SetTreeLink(cICompositionTreeNode::kParentLink, nullptr);
    child->SetTreeLink(cICompositionTreeNode::kPrevSiblingLink, nullptr);
    // Clearing the link drops the child's reference to its next sibling. By now the list holds its
    // own, so the rest of the chain survives; doing this first could free it.
    child->SetTreeLink(cICompositionTreeNode::kNextSiblingLink, nullptr);
    // May destroy the child, which is why the closing call is not given it.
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
        // The new sibling is taken before the former one is released. On removal the former
        // sibling is the removed child, which may itself hold the reference that keeps the new one
        // alive.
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
    // Two null iterators make an empty sequence, whatever attribute is asked for.
    return {new cKJNullRandomAccessIterator<cArrayAttributeEntryName>(),
            new cKJNullRandomAccessIterator<cArrayAttributeEntryName>()};
}

void cCompositionTreeNodeImpl::InitClone(const cICompositionTreeNode* source, cICompositionTreeNode* clone,
                                         cCompositionTreeNodeImpl* cloneImpl, uint32_t mode,
                                         cINodeCloneContext* context) const {
    cObjectGraphNodeImpl::InitClone(source, clone, cloneImpl, mode);
    cloneImpl->mMask = mMask;
    // These must follow the copy of the mask. A pending partitioning update belongs to the source,
    // and the clone has to compute its own cached spatial data.
    cloneImpl->ImplSetMaskBit(cICompositionTreeNode::kPartitioningUpdateReqMaskBit, false);
    cloneImpl->ImplSetMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit, true);
    if (mode != kCloneDeep || mFirstChild == nullptr) {
        return;
    }
    cKJAutoRefCount<cINodeCloneContext> branch(context);
    // Only a call without a context makes one; the calls for the children pass it on, so
    // references across the branch meet the same copies.
    if (context == nullptr) {
        branch = new cNodeCloneContext(source, clone);
    }
    // AddChild puts each child first, so the children are copied from the last one back to keep the order.
    const cICompositionTreeNode* last = mFirstChild;
    while (last->NextSibling() != nullptr) {
        last = last->NextSibling();
    }
    for (const cICompositionTreeNode* child = last; child != nullptr; child = child->PrevSibling()) {
        cICompositionTreeNode* copy = nullptr;
        // Recurses down the tree, one level of calls for each level of nodes. A child that yields
        // no copy is left out and the rest are still cloned.
        child->Clone(kCloneDeep, cICompositionTreeNode::kIID, reinterpret_cast<void**>(&copy), branch);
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

// Without a target, returns before writing to out, so callers preset their pointer to null as the
// ones above do. A blank clone stays as constructed.
void cCompositionTreeNode::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const {
    cKJAutoRefCount<cCompositionTreeNode> copy = CloneTarget<cCompositionTreeNode, cICompositionTreeNode>(this, context);
    if (copy == nullptr) {
        return;
    }
    if (mode != kCloneBlank) {
        mImpl.InitClone(this, copy, &copy->mImpl, mode, context);
    }
    HandOutClone(copy.operator->(), iid, out);
}

cVXPersistTypeInfo cCompositionTreeNode::TypeInfo() const {
    cVXPersistTypeInfo info = cCompositionTreeNodeT::TypeInfo();
    info.typeId = kCLSID;
    return info;
}

namespace {

// One allocator per iterator class, each cut to the size of that class.
cKJFastFixedAllocator2<sizeof(cCompositionTreePreorderIterator)> sPreorderBlocks;
cKJFastFixedAllocator2<sizeof(cConstCompositionTreePreorderIterator)> sConstPreorderBlocks;
cKJFastFixedAllocator2<sizeof(cCompositionTreePostorderIterator)> sPostorderBlocks;
cKJFastFixedAllocator2<sizeof(cConstCompositionTreePostorderIterator)> sConstPostorderBlocks;

} // namespace

// The noexcept matters: it makes a new expression test for null and skip the constructor, which
// MakeBranchSequence relies on.
#define VX_SG_ITERATOR_BLOCKS(tName, sBlocks)                                                                \
    void* tName::operator new(std::size_t) noexcept { return sBlocks.New(); }                                \
    void tName::operator delete(void* block) noexcept { sBlocks.Delete(block); }

VX_SG_ITERATOR_BLOCKS(cCompositionTreePreorderIterator, sPreorderBlocks)
VX_SG_ITERATOR_BLOCKS(cConstCompositionTreePreorderIterator, sConstPreorderBlocks)
VX_SG_ITERATOR_BLOCKS(cCompositionTreePostorderIterator, sPostorderBlocks)
VX_SG_ITERATOR_BLOCKS(cConstCompositionTreePostorderIterator, sConstPostorderBlocks)

#undef VX_SG_ITERATOR_BLOCKS

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecCompositionTreeNode() {
    // Null when memory runs out. The object starts with count 0, so the caller takes the first
    // reference.
    return static_cast<nVXSceneGraph::cICompositionTreeNode*>(new (std::nothrow) nVXSceneGraph::cCompositionTreeNode());
}

uint32_t VXCOM_nVXSceneGraph_cCompositionTreeNodeCLSID() {
    return nVXSceneGraph::cCompositionTreeNode::kCLSID;
}
