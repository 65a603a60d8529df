/*
 * Keeps cached spatial data and partition membership in step with changes to the scene tree. The
 * handlers choose a start node, walk its branch, mark each node's cached data stale, and register
 * bounded nodes with the scene or withdraw them. UpdateBranchCachedSpatialData does the
 * recomputing: it works in passes, one for each subtree headed by a node with bone id 0, and hands
 * each pass's bone transforms to its shape-reference nodes at the end. All updates share one
 * context, so they cannot nest. The tree reaches these functions through the cISpatialUpdate
 * object, which InstallPartitioningSupport has to set first.
 */
#include "scenegraph/geometry/VXSGPartitioningSupport.h"

#include "event/VXEventHeader.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGBoundedNode.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGPartitionNode.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "system/KJStd.h"

namespace nVXSceneGraph {

namespace {

// A node with this id heads a pass of its own, and its global transform is the first bone pair of
// that pass.
constexpr uint32_t kNoBone = 0;
// A node with this id is updated within the pass around it but contributes no bone pair.
constexpr uint32_t kUnrecordedBone = 0x7FFFFFFF;
constexpr int32_t kLogDebug = 4;

using tNode = cICompositionTreeNode;

// `bit` must be below 32; a larger shift of a 32-bit value is undefined.
bool HasBit(uint32_t mask, uint32_t bit) {
    return (mask & (uint32_t{1} << bit)) != 0;
}

// Called after the mask bit has been changed, so a listener that reads the mask sees the new
// state.
void AnnouncePartitioningState(tNode* node) {
    node->SendNotification(tNode::kPartitioningUpdateReqStateChangedID, 0, nVXEvent::cNullEvent());
}

// The next node of `root`'s branch in pre-order after `node`, into its children when `descend`; null past
// the branch.
tNode* NextInBranch(tNode* root, tNode* node, bool descend) {
    if (descend && node->FirstChild() != nullptr) {
        return node->FirstChild();
    }
    // Climbs until an ancestor has a next sibling. The test against `root` comes first, so the
    // siblings of `root` itself are never entered and the walk stays in the branch.
    while (node != root) {
        if (node->NextSibling() != nullptr) {
            return node->NextSibling();
        }
        node = node->Parent();
    }
    return nullptr;
}

// Registers a bounded node without bit 13 with the scene; flushes a partition node.
void RegisterForUpdate(tNode* node, cISceneNode* scene) {
    // Both tests below use this one reading of the mask, taken before the update bit is set.
    const uint32_t mask = node->Mask();
    if (scene != nullptr && HasBit(mask, tNode::kBoundedNodeMaskBit) &&
        !HasBit(mask, tNode::kPartitioningUpdateReqMaskBit)) {
        cKJAutoRefCount<cIBoundedNode> bounded;
        if (node->QueryInterface(cIBoundedNode::kIID, bounded.AsPPVoidParam()) && bounded != nullptr) {
            // The mask bit records that the node is on the scene's list. Setting it together with
            // the insertion keeps a later call from adding the node twice.
            scene->AddNodeToPartitioningUpdateList(bounded);
            node->SetMaskBit(tNode::kPartitioningUpdateReqMaskBit, true);
            AnnouncePartitioningState(node);
        }
    }
    // Done with or without a scene, as the partition's contents were filed under spatial data that
    // is now stale.
    if (HasBit(mask, tNode::kPartitionNodeMaskBit)) {
        cKJAutoRefCount<cIPartitionNode> partition;
        if (node->QueryInterface(cIPartitionNode::kIID, partition.AsPPVoidParam()) && partition != nullptr) {
            partition->FlushPartition();
        }
    }
}

// Undoes both ways a bounded node can be known to partitioning: waiting on the scene's update
// list, and being filed in a partition. Nodes without the bounded-node bit are ignored.
void WithdrawFromPartitioning(tNode* node, cISceneNode* scene) {
    const uint32_t mask = node->Mask();
    if (!HasBit(mask, tNode::kBoundedNodeMaskBit)) {
        return;
    }
    cKJAutoRefCount<cIBoundedNode> bounded;
    if (!node->QueryInterface(cIBoundedNode::kIID, bounded.AsPPVoidParam()) || bounded == nullptr) {
        return;
    }
    if (scene != nullptr && HasBit(mask, tNode::kPartitioningUpdateReqMaskBit)) {
        scene->RemoveNodeFromPartitioningUpdateList(bounded);
        node->SetMaskBit(tNode::kPartitioningUpdateReqMaskBit, false);
        AnnouncePartitioningState(node);
    }
    if (cIPartitionNode* holder = bounded->Partition()) {
        cKJAutoRefCount<cIPartitionNode> asPartition;
        // A partition nested in another is held as a sub-partition rather than as a filed node, so
        // it has to be removed through the matching call.
        if (HasBit(mask, tNode::kPartitionNodeMaskBit) &&
            node->QueryInterface(cIPartitionNode::kIID, asPartition.AsPPVoidParam()) && asPartition != nullptr) {
            holder->RemovePartition(asPartition);
        } else {
            holder->RemoveNode(bounded);
        }
    }
}

void MarkBranchSpatialExtentModified(tNode* root, cISceneNode* scene) {
    tNode* node = root;
    while (node != nullptr) {
        // A stale node's branch was marked when it became stale.
        const bool stale = node->TestMaskBit(tNode::kCachedSpatialDataUpdateReqMaskBit);
        if (!stale) {
            node->SetMaskBit(tNode::kCachedSpatialDataUpdateReqMaskBit, true);
            RegisterForUpdate(node, scene);
        }
        // Below a stale node the walk goes on with the next sibling. This relies on the rule that
        // marking a node also marks everything below it, and it keeps repeated changes to one
        // branch cheap.
        node = NextInBranch(root, node, !stale);
    }
}

// Visits the whole branch, even below stale nodes. A branch that was removed earlier is stale
// throughout but no longer registered, so stopping at stale nodes would leave it out of
// partitioning.
void MarkBranchAddedToParent(tNode* root, cISceneNode* scene) {
    for (tNode* node = root; node != nullptr; node = NextInBranch(root, node, true)) {
        node->SetMaskBit(tNode::kCachedSpatialDataUpdateReqMaskBit, true);
        RegisterForUpdate(node, scene);
    }
}

// Also visits stale nodes, since those are the ones likely to be on the scene's update list. The
// data becomes stale because global transforms depend on the ancestors being left.
void MarkBranchRemovedFromParent(tNode* root, cISceneNode* scene) {
    for (tNode* node = root; node != nullptr; node = NextInBranch(root, node, true)) {
        node->SetMaskBit(tNode::kCachedSpatialDataUpdateReqMaskBit, true);
        WithdrawFromPartitioning(node, scene);
    }
}

// One node of a pass: shape-reference nodes wait for the pass's bone pairs, the others are updated now.
void UpdateOrDefer(cUpdateCachedSpatialDataContext& context, const tNode* node,
                   const cUpdateCachedSpatialDataContext::tTransform& global) {
    // A shape-reference node may come before some of its bones in the walk, so it can only be
    // updated once the whole pass has been gathered.
    if (node->TestMaskBit(tNode::kShapeRefNodeMaskBit)) {
        cUpdateCachedSpatialDataContext::Append(context.deferred, context.deferredCount, context.deferredRoom,
                                                {node, global});
    } else {
        node->UpdateCachedSpatialData(global, nullptr, 0);
    }
}

// The nodes of one pass: the branch below `root` down to the nodes with bone id 0, which start passes of
// their own.
void GatherBranchSpatialData(cUpdateCachedSpatialDataContext& context, const tNode* root,
                             const cUpdateCachedSpatialDataContext::tTransform& global) {
    // Walks in pre-order without recursion. If the root has a child with id 3, which has a child
    // with id 0x7FFFFFFF, and a second child with id 0, the first two are updated or deferred, one
    // pair (3, its transform) is recorded, and the last child is queued as a new pass.
    UpdateOrDefer(context, root, global);
    context.parents.clear();
    // The top of this stack is always the global transform of `parent`; it is pushed on descending
    // and popped on climbing.
    context.parents.push_back(global);
    const tNode* parent = root;
    const tNode* child = root->FirstChild();
    while (true) {
        if (child == nullptr) {
            if (parent == root) {
                return;
            }
            // The sibling has to be read before `parent` moves up, as it is the sibling of the
            // node whose children are finished.
            child = parent->NextSibling();
            parent = parent->Parent();
            context.parents.pop_back();
            continue;
        }
        cUpdateCachedSpatialDataContext::tTransform childGlobal;
        child->PreMultNodeTransform(&childGlobal, context.parents.back());
        const uint32_t bone = child->BoneID();
        // Queued with its global transform already computed, and its branch is skipped here. This
        // keeps the bone pairs of a nested skeleton out of the present pass, where equal ids could
        // clash.
        if (bone == kNoBone) {
            cUpdateCachedSpatialDataContext::Append(context.pending, context.pendingCount, context.pendingRoom,
                                                    {child, childGlobal});
            child = child->NextSibling();
            continue;
        }
        if (bone != kUnrecordedBone) {
            cUpdateCachedSpatialDataContext::Append(context.bonePairs, context.bonePairCount, context.bonePairRoom,
                                                    {bone, childGlobal});
        }
        UpdateOrDefer(context, child, childGlobal);
        context.parents.push_back(childGlobal);
        parent = child;
        child = child->FirstChild();
    }
}

// Holds no state; it passes the calls of the cISpatialUpdate interface on to the free functions.
class cPartitioningSupport : public cISpatialUpdate {
public:
    void UpdateBranchCachedSpatialData(const cICompositionTreeNode* node) override {
        // The qualification is needed: the plain name would find this member function, which would
        // then call itself without end.
        nVXSceneGraph::UpdateBranchCachedSpatialData(node);
    }
    void NodeSpatialExtentModified(cICompositionTreeNode* node) override {
        HandleNodeSpatialExtentModified(node);
    }
    void BranchSpatialExtentModified(cICompositionTreeNode* node) override {
        HandleBranchSpatialExtentModified(node);
    }
    void SetNodePartitioningUpdateReq(cIBoundedNode* node) override {
        nVXSceneGraph::SetNodePartitioningUpdateReq(node);
    }
    void NodeAddedToParent(cICompositionTreeNode* node) override { HandleNodeAddedToParent(node); }
    void PreRemoveBranchFromParent(cICompositionTreeNode* node) override {
        HandlePreRemoveBranchFromParent(node);
    }
};

} // namespace

// The pairs made here are only filler. bonePairCount, not the size of the vector, tells how many
// are in use.
cUpdateCachedSpatialDataContext::cUpdateCachedSpatialDataContext()
    : bonePairs(kInitialBonePairs, tBonePair(kUnrecordedBone, tTransform())) {}

cUpdateCachedSpatialDataContext& cUpdateCachedSpatialDataContext::Shared() {
    static cUpdateCachedSpatialDataContext sContext;
    return sContext;
}

// Finds the node from which a change has to be marked. A bone affects shape-reference nodes
// outside its own branch, so the start is the nearest ancestor with id 0, which heads the pass.
// For a knee (2) below a hip (1) below a skeleton (0), the start is the skeleton, which also
// covers a skin beside the hip. Without such an ancestor, or if it is the scene node, the node
// itself is the start.
cICompositionTreeNode* BranchUpdateStartNode(cICompositionTreeNode* node) {
    const uint32_t bone = node->BoneID();
    if (bone == kNoBone || bone == kUnrecordedBone) {
        return node;
    }
    cICompositionTreeNode* up = node->Parent();
    while (up != nullptr && up->BoneID() != kNoBone) {
        up = up->Parent();
    }
    if (up == nullptr || up->TestMaskBit(tNode::kSceneNodeMaskBit)) {
        return node;
    }
    return up;
}

void HandleBranchSpatialExtentModified(cICompositionTreeNode* node) {
    if (node == nullptr) {
        return;
    }
    if (node->TestMaskBit(tNode::kCachedSpatialDataUpdateReqMaskBit)) {
        // A stale node's branch is marked, but not always the skeleton it belongs to: a bone id given to a
        // node marked a moment before (a bone joining a skeleton) selects a start above it that may still
        // be current. Without that, the skeleton's pass would never run again.
        cICompositionTreeNode* start = BranchUpdateStartNode(node);
        if (start == node || start->TestMaskBit(tNode::kCachedSpatialDataUpdateReqMaskBit)) {
            return;
        }
        MarkBranchSpatialExtentModified(start, start->SceneNode());
        return;
    }
    cICompositionTreeNode* start = BranchUpdateStartNode(node);
    MarkBranchSpatialExtentModified(start, start->SceneNode());
}

void HandleNodeSpatialExtentModified(cICompositionTreeNode* node) {
    // A change to a single node is treated as a change to its branch.
    HandleBranchSpatialExtentModified(node);
}

void SetNodePartitioningUpdateReq(cIBoundedNode* node) {
    if (node == nullptr || node->TestMaskBit(tNode::kPartitioningUpdateReqMaskBit)) {
        return;
    }
    cISceneNode* scene = node->SceneNode();
    // Without a scene there is no list to join. The bit stays clear, so the node is still
    // registered when its branch is added to a scene.
    if (scene == nullptr) {
        return;
    }
    scene->AddNodeToPartitioningUpdateList(node);
    node->SetMaskBit(tNode::kPartitioningUpdateReqMaskBit, true);
    AnnouncePartitioningState(node);
}

void HandleNodeAddedToParent(cICompositionTreeNode* node) {
    if (node == nullptr) {
        return;
    }
    // For a bone this may lie above the added node, so the rest of its skeleton is marked as well.
    cICompositionTreeNode* start = BranchUpdateStartNode(node);
    MarkBranchAddedToParent(start, start->SceneNode());
}

void HandlePreRemoveBranchFromParent(cICompositionTreeNode* node) {
    if (node == nullptr) {
        return;
    }
    // Has to run while the node still has its parent, because the start node is found by following
    // parent links.
    cICompositionTreeNode* start = BranchUpdateStartNode(node);
    MarkBranchRemovedFromParent(start, start->SceneNode());
}

void UpdateBranchCachedSpatialData(const cICompositionTreeNode* node) {
    if (node == nullptr) {
        return;
    }
    cUpdateCachedSpatialDataContext& context = cUpdateCachedSpatialDataContext::Shared();
    // A node's update can lead back here while the shared lists are in use; a nested run would
    // append to them and reset their counts, so it is refused.
    if (context.running) {
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .LogSprintf("SceneGraph", kLogDebug, "The cached spatial data update was entered again; skipped\n");
        return;
    }
    context.running = true;
    const tNode* root = node;
    // Climbs to the topmost node of the unbroken stale run, because a global transform can only be
    // built on one that is current. If the parent and grandparent are stale but the node above
    // them is not, the update starts at the grandparent.
    while (root->Parent() != nullptr &&
           root->Parent()->TestMaskBit(tNode::kCachedSpatialDataUpdateReqMaskBit)) {
        root = root->Parent();
    }
    cUpdateCachedSpatialDataContext::tTransform above;
    if (root->Parent() != nullptr) {
        above = root->Parent()->GlobalTransform();
    }
    cUpdateCachedSpatialDataContext::tTransform global;
    root->PreMultNodeTransform(&global, above);
    cUpdateCachedSpatialDataContext::Append(context.pending, context.pendingCount, context.pendingRoom,
                                            {root, global});
    // Passes found while a pass runs are appended and run in turn.
    for (uint32_t pass = 0; pass < context.pendingCount; ++pass) {
        // A copy, because the pass may append to `pending`, and a reference into the list might
        // not survive its growth.
        const cUpdateCachedSpatialDataContext::tNodeTransform start = context.pending[pass];
        if (start.first->BoneID() == kNoBone) {
            cUpdateCachedSpatialDataContext::Append(context.bonePairs, context.bonePairCount, context.bonePairRoom,
                                                    {kNoBone, start.second});
        }
        GatherBranchSpatialData(context, start.first, start.second);
        // Runs after the gathering, when every bone pair of the pass is known.
        for (uint32_t i = 0; i < context.deferredCount; ++i) {
            context.deferred[i].first->UpdateCachedSpatialData(context.deferred[i].second, context.bonePairs.data(),
                                                               context.bonePairCount);
        }
        // Each pass starts with no pairs and no deferred nodes, so the bones of one skeleton never
        // reach the shapes of another.
        context.bonePairCount = 0;
        context.deferredCount = 0;
    }
    context.pendingCount = 0;
    context.running = false;
}

void InstallPartitioningSupport() {
    // Static because its address is handed over and has to stay valid after this function returns.
    // Calling again installs the same object.
    static cPartitioningSupport sSupport;
    SetSpatialUpdate(&sSupport);
}

} // namespace nVXSceneGraph
