/*
 * Sorts a scene's bounded nodes into spatial partitions and answers intersection and visibility
 * queries over them. Changed nodes wait in two update lists; UpdatePartitioning, which the public
 * queries call first, works through both and places, moves or withdraws the nodes. The SubQuery
 * methods then walk the top-level partitions and after them the nodes the scene holds directly. A
 * table slot doubles as the handle stored in its item, so table, free list and handle have to
 * change together.
 */
#include <algorithm>
#include <limits>
#include <new>

#include "framework/KJSysServPtr.h"
#include "scenegraph/core/VXSGRenderableNode.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

// A table is compacted when more than 15 % of its slots are free.
constexpr float kCompactionFactor = 6.6666665f;

// Without a spatial update service the request is dropped, and the node is not queued from here.
void SetNodePartitioningUpdateReq(cIBoundedNode* node) {
    if (cISpatialUpdate* update = SpatialUpdate()) {
        update->SetNodePartitioningUpdateReq(node);
    }
}

void UpdateBranchCachedSpatialData(const cIBoundedNode* node) {
    if (cISpatialUpdate* update = SpatialUpdate()) {
        update->UpdateBranchCachedSpatialData(node);
    }
}

// Reuses the slot freed last and grows the table only when none is free. With free slots {1, 3}
// the item goes into slot 3. The caller must not pass an item the table already holds, since
// nothing here looks for it.
template <class T> void StoreInTable(std::vector<T*>& table, std::vector<uint32_t>& free, T* item, cIPartitionNode* owner) {
    uint32_t slot = 0;
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
        table[slot] = item;
    } else {
        slot = static_cast<uint32_t>(table.size());
        table.push_back(item);
    }
    item->SetPartitionInfo(owner, slot);
}

// Takes the item out of the slot it reports, when that slot holds it.
template <class T> bool TakeFromTable(std::vector<T*>& table, std::vector<uint32_t>& free, T* item) {
    if (item == nullptr) {
        return false;
    }
    const uint32_t slot = item->PartitionInfoHandle();
    // The handle may belong to another holder's table, so the slot must contain this very item. A
    // second removal fails here too: the handle was reset to 0, and slot 0 then holds something
    // else or nothing.
    if (slot >= table.size() || table[slot] != item) {
        return false;
    }
    table[slot] = nullptr;
    free.push_back(slot);
    item->SetPartitionInfo(nullptr, 0);
    return true;
}

// Closes the gaps while keeping the order of the items. It changes handles, so no slot number read
// earlier may be used afterwards.
template <class T> void Compact(std::vector<T*>& table, std::vector<uint32_t>& free, cIPartitionNode* owner) {
    // With 10 slots, one free slot gives 6.7, which is not above 10, and the table stays; two give
    // 13.3 and it is compacted. An empty table stops here as well, as 0 is not above 0.
    if (!(kCompactionFactor * static_cast<float>(free.size()) > static_cast<float>(table.size()))) {
        return;
    }
    free.clear();
    const auto first = std::find(table.begin(), table.end(), nullptr);
    const size_t lowest = static_cast<size_t>(first - table.begin());
    table.erase(std::remove(first, table.end(), nullptr), table.end());
    // Items before the first gap have not moved and keep their handles. [A, null, B, null, C]
    // becomes [A, B, C], so only B and C are renumbered, to 1 and 2.
    for (size_t i = lowest; i < table.size(); ++i) {
        table[i]->SetPartitionInfo(owner, static_cast<uint32_t>(i));
    }
}

} // namespace

cSceneNode::cSceneNode() {
    SetMaskBit(cICompositionTreeNode::kSceneNodeMaskBit, true);
    SetMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit, false);
    SetBoneID(0);
    // Comes last, so the service learns of the node only after its mask bits and bone are set.
    RegisterWithService(true);
}

cSceneNode::~cSceneNode() {
    // Empties both tables first, so that no item keeps a handle into them. The requests this makes
    // can fill the update lists, which is why the lists are withdrawn afterwards.
    FlushPartition();
    // Each node is withdrawn in list order as if it left the tree. The lists are taken over first, so
    // that the withdrawal's search of them is short and the teardown of a large scene stays linear.
    for (std::vector<cIBoundedNode*>* list : {&mPartitionUpdates, &mNodeUpdates}) {
        std::vector<cIBoundedNode*> pending;
        pending.swap(*list);
        for (cIBoundedNode* node : pending) {
            if (cISpatialUpdate* update = SpatialUpdate()) {
                update->PreRemoveBranchFromParent(node);
            }
            node->SetMaskBit(cICompositionTreeNode::kPartitioningUpdateReqMaskBit, false);
        }
        // Drops whatever was filed in the list during the withdrawal.
        list->clear();
    }
    // The service's set holds no reference, so without this call it would keep a pointer to a
    // destroyed node.
    RegisterWithService(false);
}

void cSceneNode::RegisterWithService(bool add) {
    cKJSysServPtr<cISceneGraphSystemPrivate, cISceneGraphSystemPrivate::kIID, cISceneGraphSystem::kServiceID>
        system;
    cISceneGraphSystemPrivate* service = system;
    if (service == nullptr) {
        return;
    }
    if (add) {
        service->AddSceneNode(this);
    } else {
        service->RemoveSceneNode(this);
    }
}

// Asks the node side before the resource side, so an interface both sides know is answered by the
// node side.
bool cSceneNode::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cISceneNode::kIID) {
        *out = static_cast<cISceneNode*>(this);
        AddRef();
        return true;
    }
    if (tNodeBase::QueryInterface(iid, out)) {
        return true;
    }
    return cSGResource::QueryInterface(iid, out);
}

// Both base classes take part in reference counting; sending the three count methods to the node
// base gives the object a single count, whichever interface a caller holds.
uint32_t cSceneNode::AddRef() {
    return tNodeBase::AddRef();
}

uint32_t cSceneNode::Release() {
    return tNodeBase::Release();
}

uint32_t cSceneNode::GetRefCount() {
    return tNodeBase::tBehaviorBase::GetRefCount();
}

// Leaves the output pointer unwritten, so a caller that wants to detect the missing clone must set
// it to null beforehand.
void cSceneNode::Clone(uint32_t, uint32_t, void**, cINodeCloneContext*) const {}

bool cSceneNode::Supports(uint32_t iid) const {
    return iid == cISceneNode::kIID || tNodeBase::Supports(iid);
}

void cSceneNode::TraverseNode(cICompositionTreeTraversal* traversal) {
    traversal->TraverseScene(this);
}

void cSceneNode::TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const {
    traversal->TraverseScene(this);
}

// The corners are the largest finite floats, not infinities.
nVXCompGeom::cBoundingBox cSceneNode::NodeBoundingBox() const {
    const float most = std::numeric_limits<float>::max();
    return nVXCompGeom::cBoundingBox(nVXCompGeom::cPoint(-most, -most, -most), nVXCompGeom::cPoint(most, most, most));
}

// The transform is ignored: scaling the largest float by 2, for example, would overflow to
// infinity.
nVXCompGeom::cBoundingBox cSceneNode::NodeBoundingBox(const nVXCompGeom::cAffineTransform&) const {
    return NodeBoundingBox();
}

// Reports a hit at distance 0 for every line; t may be null when only the answer matters.
bool cSceneNode::NearerIntersection(float* t, const nVXCompGeom::cILinear3&) const {
    if (t != nullptr) {
        *t = 0.0f;
    }
    return true;
}

void cSceneNode::AddToPartitionTable(cIPartitionNode* partition) {
    StoreInTable(mPartitions, mFreePartitions, partition, this);
}

void cSceneNode::AddToNodeTable(cIBoundedNode* node) {
    StoreInTable(mNodes, mFreeNodes, node, this);
}

void cSceneNode::FlushPartition() {
    // Walks a copy, so the loop stays valid whatever the removal and the update request do to the
    // table. The item is removed before the request, so the next update does not find this scene
    // as its old holder.
    for (cIPartitionNode* partition : std::vector<cIPartitionNode*>(mPartitions)) {
        if (partition != nullptr) {
            RemovePartition(partition);
            SetNodePartitioningUpdateReq(partition);
        }
    }
    for (cIBoundedNode* node : std::vector<cIBoundedNode*>(mNodes)) {
        if (node != nullptr) {
            RemoveNode(node);
            SetNodePartitioningUpdateReq(node);
        }
    }
}

void cSceneNode::RemovePartition(cIPartitionNode* partition) {
    TakeFromTable(mPartitions, mFreePartitions, partition);
}

void cSceneNode::RemoveNode(cIBoundedNode* node) {
    TakeFromTable(mNodes, mFreeNodes, node);
}

// Returning false makes UpdatePartitioning place the partition afresh from the root, and the
// removal frees its old slot for that.
bool cSceneNode::PartitioningUpdateForSubpartition(cIPartitionNode* partition) {
    RemovePartition(partition);
    return false;
}

// Tries to put the partition inside an existing top-level one; failing that, it becomes top-level
// itself and may swallow others. With tops [A, B] and a new P that accepts only A, slot 0 is freed
// and P reuses it, giving [P, B].
bool cSceneNode::PartitioningUpdateAddPartition(cIPartitionNode* partition) {
    for (cIPartitionNode* top : mPartitions) {
        if (top != nullptr && top->PartitioningUpdateAddPartition(partition)) {
            return true;
        }
    }
    for (uint32_t i = 0; i < mPartitions.size(); ++i) {
        cIPartitionNode* top = mPartitions[i];
        if (top == nullptr) {
            continue;
        }
        // The old holder is cleared before the offer. If P refuses, the same slot is written back
        // below; if it accepts, the handle is no longer the scene's, so the slot is emptied
        // directly instead of through RemovePartition.
        top->SetPartitionInfo(nullptr, 0);
        if (partition->PartitioningUpdateAddPartition(top)) {
            mPartitions[i] = nullptr;
            mFreePartitions.push_back(i);
        } else {
            top->SetPartitionInfo(this, i);
        }
    }
    AddToPartitionTable(partition);
    // The new partition may contain nodes the scene holds itself.
    for (cIBoundedNode* node : std::vector<cIBoundedNode*>(mNodes)) {
        if (node != nullptr) {
            SetNodePartitioningUpdateReq(node);
        }
    }
    return true;
}

// The first partition in slot order that accepts the node gets it; later ones are not asked.
bool cSceneNode::OfferToPartitions(cIBoundedNode* node) {
    for (cIPartitionNode* top : mPartitions) {
        if (top != nullptr && top->PartitioningUpdateAddNode(node)) {
            return true;
        }
    }
    return false;
}

// Cannot refuse: a node no partition accepts lands in the scene's own table.
bool cSceneNode::PartitioningUpdateAddNode(cIBoundedNode* node) {
    if (!OfferToPartitions(node)) {
        AddToNodeTable(node);
    }
    return true;
}

bool cSceneNode::PartitioningUpdateForNode(cIBoundedNode* node) {
    // Without partitions the node stays in its slot.
    if (mPartitions.size() == mFreePartitions.size()) {
        return true;
    }
    // Read before the handle is reset on the next line, because the slot is needed both to free it
    // and to restore it.
    const uint32_t slot = node->PartitionInfoHandle();
    node->SetPartitionInfo(nullptr, 0);
    if (OfferToPartitions(node)) {
        if (slot < mNodes.size() && mNodes[slot] == node) {
            mNodes[slot] = nullptr;
            mFreeNodes.push_back(slot);
        }
        return true;
    }
    node->SetPartitionInfo(this, slot);
    return true;
}

// An answer of 1 from a partition or the strategy ends the search. The result is 1 on every path,
// so it does not tell an early stop from a full walk.
uint32_t cSceneNode::SubQuery(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cILinear3& linear) {
    for (cIPartitionNode* top : mPartitions) {
        if (top != nullptr && top->Intersect(linear) && top->SubQuery(strategy, linear) == 1) {
            return 1;
        }
    }
    for (cIBoundedNode* node : mNodes) {
        if (node != nullptr && strategy->DoQueryNode(node, linear) == 1) {
            break;
        }
    }
    return 1;
}

uint32_t cSceneNode::SubQuery(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cIBound& bound,
                              const nVXCompGeom::cAffineTransform& transform) {
    for (cIPartitionNode* top : mPartitions) {
        if (top != nullptr && top->Intersect(bound, transform) && top->SubQuery(strategy, bound, transform) == 1) {
            return 1;
        }
    }
    for (cIBoundedNode* node : mNodes) {
        if (node != nullptr && strategy->DoQueryNode(node, bound, transform) == 1) {
            break;
        }
    }
    return 1;
}

// Has no early end, since a later partition or node may hold a nearer hit. Distance and nearest
// are passed along, so each candidate is measured against the best so far.
void cSceneNode::SubQueryNearer(float* distance, cIBoundedNode** nearest, cINearerIntersectionQueryStrategy* strategy,
                                const nVXCompGeom::cILinear3& linear) {
    for (cIPartitionNode* top : mPartitions) {
        if (top != nullptr && top->Intersect(linear)) {
            top->SubQueryNearer(distance, nearest, strategy, linear);
        }
    }
    for (cIBoundedNode* node : mNodes) {
        if (node != nullptr) {
            strategy->DoQueryNode(nearest, distance, node, linear);
        }
    }
}

// Partitions receive the context untested. The scene's own nodes need both mask bits and must pass
// the filter, if there is one; a null filter lets them through.
void cSceneNode::SubQueryPotentiallyVisible(const cRenderQueryContext& context) {
    for (cIPartitionNode* top : mPartitions) {
        if (top != nullptr) {
            top->SubQueryPotentiallyVisible(context);
        }
    }
    for (cIBoundedNode* node : mNodes) {
        if (node == nullptr || !node->TestMaskBit(cICompositionTreeNode::kRenderableNodeMaskBit) ||
            !node->TestMaskBit(cICompositionTreeNode::kAddToDisplayListMaskBit)) {
            continue;
        }
        if (context.visibilityQueryFilter != nullptr && !context.visibilityQueryFilter->Test(node, context)) {
            continue;
        }
        if (auto* renderable = dynamic_cast<cIRenderableNode*>(node)) {
            renderable->AddSelfToDisplayList(context, 0);
        }
    }
}

void cSceneNode::Query(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cILinear3& linear) {
    UpdatePartitioning();
    SubQuery(strategy, linear);
}

void cSceneNode::Query(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cIBound& bound,
                       const nVXCompGeom::cAffineTransform& transform) {
    UpdatePartitioning();
    SubQuery(strategy, bound, transform);
}

cIBoundedNode* cSceneNode::QueryNearer(float* distance, cINearerIntersectionQueryStrategy* strategy,
                                       const nVXCompGeom::cILinear3& linear) {
    UpdatePartitioning();
    // Stays null when nothing is hit. No reference is added to the returned node here.
    cIBoundedNode* nearest = nullptr;
    SubQueryNearer(distance, &nearest, strategy, linear);
    return nearest;
}

void cSceneNode::QueryPotentiallyVisible(const cRenderQueryContext& context) {
    UpdatePartitioning();
    SubQueryPotentiallyVisible(context);
}

// Partitions are settled before nodes, so that nodes are offered to partitions already in place.
// With both lists empty it returns at once, which keeps repeated queries cheap.
void cSceneNode::UpdatePartitioning() {
    if (mPartitionUpdates.empty() && mNodeUpdates.empty()) {
        return;
    }
    constexpr uint32_t kStale = cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit;
    constexpr uint32_t kQueued = cICompositionTreeNode::kPartitioningUpdateReqMaskBit;
    // Entries queued while a list is worked through are handled in the same pass.
    for (size_t i = 0; i < mPartitionUpdates.size(); ++i) {
        auto* partition = dynamic_cast<cIPartitionNode*>(mPartitionUpdates[i]);
        if (partition == nullptr) {
            continue;
        }
        // Refreshed before the partition is placed, so that placement works with current data.
        if (partition->TestMaskBit(kStale)) {
            UpdateBranchCachedSpatialData(partition);
        }
        cIPartitionNode* holder = partition->Partition();
        // A holder that returns false has given the partition up, and the search restarts at the
        // root; a true answer means it is already placed.
        if (holder == nullptr || !holder->PartitioningUpdateForSubpartition(partition)) {
            PartitioningUpdateAddPartition(partition);
        }
        partition->SetMaskBit(kQueued, false);
    }
    // A partition filed during the node loop below is not lost but waits for the next update.
    mPartitionUpdates.clear();
    // Indexed, with the size read again each round, because placing a node may append to the list
    // and reallocate it.
    for (size_t i = 0; i < mNodeUpdates.size(); ++i) {
        cIBoundedNode* node = mNodeUpdates[i];
        cIPartitionNode* holder = node->Partition();
        if (node->TestMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit)) {
            // Infinite nodes are not offered to partitions: one without a holder goes into the
            // scene's table, one with a holder stays where it is.
            if (node->InfiniteSpatialExtent()) {
                if (holder == nullptr) {
                    AddToNodeTable(node);
                }
            } else if (holder == nullptr || !holder->PartitioningUpdateForNode(node)) {
                PartitioningUpdateAddNode(node);
            }
        } else if (holder != nullptr) {
            // The node no longer takes part in partitioning, so its holder lets it go and queries
            // stop finding it there.
            holder->RemoveNode(node);
        }
        if (node->TestMaskBit(kStale)) {
            UpdateBranchCachedSpatialData(node);
        }
        node->SetMaskBit(kQueued, false);
    }
    mNodeUpdates.clear();
    // Compaction waits until both lists are done, because the steps above rely on slot numbers
    // staying fixed.
    Compact(mPartitions, mFreePartitions, this);
    Compact(mNodes, mFreeNodes, this);
}

void cSceneNode::AddNodeToPartitioningUpdateList(cIBoundedNode* node) {
    if (node == nullptr) {
        return;
    }
    (node->TestMaskBit(cICompositionTreeNode::kPartitionNodeMaskBit) ? mPartitionUpdates : mNodeUpdates)
        .push_back(node);
}

// The mask bit picks the list, so it must be the same as when the node was filed. A node that is
// not listed changes nothing.
void cSceneNode::RemoveNodeFromPartitioningUpdateList(cIBoundedNode* node) {
    if (node == nullptr) {
        return;
    }
    std::vector<cIBoundedNode*>& list =
        node->TestMaskBit(cICompositionTreeNode::kPartitionNodeMaskBit) ? mPartitionUpdates : mNodeUpdates;
    const auto found = std::find(list.begin(), list.end(), node);
    if (found != list.end()) {
        list.erase(found);
    }
}

// Reads the blocks in the order WriteTo stores them. The type information is consumed without
// being checked here, and a failed resource block leaves the partition block unread.
bool cSceneNode::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    return cSGResource::ReadFrom(reader) && tNodeBase::ReadFrom(reader);
}

cVXPersistTypeInfo cSceneNode::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cSceneNode")), kCLSID, kVersion};
}

bool cSceneNode::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && cSGResource::WriteTo(writer) && tNodeBase::WriteTo(writer);
}

// The cast selects the resource side of the object, which is a different base from the node side.
cIVXPersistResource2* cSceneNode::Resource() {
    return static_cast<cISGResource*>(this);
}

} // namespace nVXSceneGraph

// Returns null when the allocation fails. The caller must take a reference before anything
// releases the node.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecSceneNode() {
    return static_cast<nVXSceneGraph::cISceneNode*>(new (std::nothrow) nVXSceneGraph::cSceneNode());
}

uint32_t VXCOM_nVXSceneGraph_cSceneNodeCLSID() {
    return nVXSceneGraph::cSceneNode::kCLSID;
}
