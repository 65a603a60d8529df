/*
 * Files bounded scene nodes in a loose octree, so that line, volume, nearest-hit and frustum
 * queries can skip whole groups of them. Setup sizes the root cube; a node whose box fits goes to
 * a subpartition that accepts it, or else into the deepest cell that holds its bounding sphere.
 * Every record sits in one list shared by the whole tree, with the records of a cell kept
 * adjacent, and the node stores its record's index as a handle. Queries try the subpartitions
 * first and then walk down the cells; the intersection queries hand nodes to a strategy object
 * such as cQueryAnyStrategy.
 */
#include <cmath>
#include <limits>
#include <new>

#include "framework/KJAutoRefCount.h"
#include "numerics/VXCompGeomSolidIntersect.h"
#include "scenegraph/core/VXSGRenderableNode.h"
#include "scenegraph/geometry/VXSGLooseOctreePartitionNodeClass.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using nVXCompGeom::cAffineTransform;
using nVXCompGeom::cBoundingBox;
using nVXCompGeom::cCuboid;
using nVXCompGeom::tVector3;

constexpr uint32_t kLineIID = 0x3CE57CC0;
constexpr uint32_t kSegmentIID = 0x3CE57F31;
// FrustumQuery needs both bits set on a node; one alone is not enough.
constexpr uint32_t kVisibleMask = (1u << cICompositionTreeNode::kRenderableNodeMaskBit) |
                                  (1u << cICompositionTreeNode::kAddToDisplayListMaskBit);

// Puts a cell's centre offset ahead of the partition's own placement, so a cell described in
// partition space can be tested against a world-space query.
cAffineTransform Placed(const tVector3& centre, const cAffineTransform& after) {
    return nVXCompGeom::PlaceAfter(nVXCompGeom::cTranslation(centre), after);
}

// Frees the children before their parent. The parent's child slot is not cleared, so this suits
// tearing down a whole tree, while RemoveNodeFromTree handles single cells.
void DeleteCells(cLooseOctreeNode* cell) {
    for (cLooseOctreeNode* child : cell->children) {
        if (child != nullptr) {
            DeleteCells(child);
        }
    }
    delete cell;
}

} // namespace

cLooseOctreePartitionNode::cLooseOctreePartitionNode()
    : mRootHalfExtents(0.0f), mRoot(new cLooseOctreeNode(nullptr, tVector3(0.0f), 0)) {
    // The two sentinels bracket the record list, so linking and unlinking never meet a null
    // neighbour, and an empty list is simply mHead.next == &mTail.
    mHead.next = &mTail;
    mTail.previous = &mHead;
}

cLooseOctreePartitionNode::~cLooseOctreePartitionNode() {
    FlushPartition();
    // Pruning has left only the root; anything else would be a filing fault, so free the whole tree.
    DeleteCells(mRoot);
}

bool cLooseOctreePartitionNode::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cILooseOctreePartitionNode::kIID) {
        *out = static_cast<cILooseOctreePartitionNode*>(this);
        // A successful query hands out a counted reference, which the caller must release.
        AddRef();
        return true;
    }
    return tNodeBase::QueryInterface(iid, out);
}

uint32_t cLooseOctreePartitionNode::AddRef() {
    return tNodeBase::AddRef();
}

uint32_t cLooseOctreePartitionNode::Release() {
    return tNodeBase::Release();
}

void cLooseOctreePartitionNode::Clone(uint32_t, uint32_t, void**, cINodeCloneContext*) const {}

bool cLooseOctreePartitionNode::Supports(uint32_t iid) const {
    return iid == cILooseOctreePartitionNode::kIID || tNodeBase::Supports(iid);
}

void cLooseOctreePartitionNode::UpdateCachedSpatialData(const tTransform& global, const tBoneTransform* bones,
                                                        uint32_t count) const {
    mWorldToPartition = nVXCompGeom::AffineFrom(tTransform::Inverse(global));
    tNodeBase::UpdateCachedSpatialData(global, bones, count);
}

// Refreshes the cached data before returning a reference into it, so callers never have to order
// the update themselves.
const cAffineTransform& cLooseOctreePartitionNode::GlobalAffine() const {
    mImpl.cBoundedNodeImpl::BringUpToDate(this);
    return mImpl.cBoundedNodeImpl::CachedAffine();
}

cBoundingBox cLooseOctreePartitionNode::NodeBoundingBox() const {
    return cCuboid(mRootHalfExtents).BoundingBox(GlobalAffine());
}

cBoundingBox cLooseOctreePartitionNode::NodeBoundingBox(const cAffineTransform& transform) const {
    // The partition's own placement comes first in the product and the caller's transform second,
    // the same order in which SubQueryPotentiallyVisible builds its clip matrix.
    return cCuboid(mRootHalfExtents).BoundingBox(GlobalAffine() * transform);
}

bool cLooseOctreePartitionNode::Intersect(const nVXCompGeom::cILinear3& linear) const {
    return linear.IntersectsWith(cCuboid(mRootHalfExtents), GlobalAffine());
}

bool cLooseOctreePartitionNode::Intersect(const nVXCompGeom::cIBound& bound, const cAffineTransform& transform) const {
    return bound.IntersectsWith(transform, cCuboid(mRootHalfExtents), GlobalAffine());
}

// Treats *t as the best hit so far: it is replaced only by a strictly smaller parameter and is
// left alone on a miss or a tie. Writing the test as !(hit < *t) also rejects a NaN hit.
bool cLooseOctreePartitionNode::NearerIntersection(float* t, const nVXCompGeom::cILinear3& linear) const {
    float hit = 0.0f;
    if (t == nullptr || !linear.SurfaceIntersection(&hit, cCuboid(mRootHalfExtents), GlobalAffine()) || !(hit < *t)) {
        return false;
    }
    *t = hit;
    return true;
}

// Halves the root size once per level, so a root of 16 gives 2 at depth 3. Insert uses this as the
// spacing of the cells, while the queries pass it as a half extent, which makes each tested cube
// twice the cell's edge. That overlap is what makes the octree loose.
float cLooseOctreePartitionNode::CellEdge(int depth) const {
    return std::ldexp(mRootSize, -depth);
}

// Expects a box in partition space. Passing this test puts the box's centre inside the root cube,
// which Insert relies on when it picks octants.
bool cLooseOctreePartitionNode::FitsRoot(const cBoundingBox& box) const {
    const tVector3 minimum(-mRootHalfExtents[0], -mRootHalfExtents[1], -mRootHalfExtents[2]);
    return cBoundingBox(nVXCompGeom::cPoint(minimum), nVXCompGeom::cPoint(mRootHalfExtents)).Contains(box);
}

// The owner is checked first because an unfiled node also carries handle 0. The final comparison
// with the record's node matters because subpartitions store a slot of mSubpartitions through the
// same partition info, so a matching owner does not prove that the handle indexes mRecords.
bool cLooseOctreePartitionNode::Holds(const cIBoundedNode* node) const {
    if (node == nullptr || node->Partition() != this) {
        return false;
    }
    const uint32_t handle = node->PartitionInfoHandle();
    return handle < mRecords.size() && mRecords[handle] != nullptr && mRecords[handle]->node == node;
}

// Counterpart of Holds for mSubpartitions: the slot must be in range and must lead back to this
// very partition, since filed nodes share the same owner and handle fields.
bool cLooseOctreePartitionNode::HoldsPartition(const cIPartitionNode* partition) const {
    if (partition == nullptr || partition->Partition() != this) {
        return false;
    }
    const uint32_t slot = partition->PartitionInfoHandle();
    return slot < mSubpartitions.size() && mSubpartitions[slot] == partition;
}

const cLooseOctreeNode* cLooseOctreePartitionNode::CellOf(const cIBoundedNode* node) const {
    return Holds(node) ? mRecords[node->PartitionInfoHandle()]->cell : nullptr;
}

// The first subpartition to accept wins, in slot order. Null entries are slots left free by
// removed partitions.
bool cLooseOctreePartitionNode::OfferToSubpartitions(cIBoundedNode* node) {
    for (cIPartitionNode* sub : mSubpartitions) {
        if (sub != nullptr && sub->PartitioningUpdateAddNode(node)) {
            return true;
        }
    }
    return false;
}

// Expects a node that is not yet filed, because Insert overwrites the node's partition info
// without looking at it. False means the box does not fit the root cube and nothing was changed
// here.
bool cLooseOctreePartitionNode::PartitioningUpdateAddNode(cIBoundedNode* node) {
    if (node == nullptr) {
        return false;
    }
    const cBoundingBox box = node->NodeBoundingBox(WorldToPartition());
    if (!FitsRoot(box)) {
        return false;
    }
    if (OfferToSubpartitions(node)) {
        return true;
    }
    const tVector3 extent = box.Maximum() - box.Minimum();
    // The box is reduced to its enclosing sphere, with half the diagonal as radius: extents of 3,
    // 4 and 12 have a diagonal of 13 and give 6.5.
    const tVector3 centre = box.Minimum() + extent / 2.0f;
    Insert(mRoot, node, centre, 0.5f * nVXNumerics::Magnitude(extent));
    return true;
}

// Refiles a node after a change by taking it out and starting again from the root. When it was
// held but no longer fits, it ends up unfiled and the result is false, so the caller has to find
// it another place.
bool cLooseOctreePartitionNode::PartitioningUpdateForNode(cIBoundedNode* node) {
    // A node filed elsewhere is not this partition's to take out.
    if (!Holds(node)) {
        return false;
    }
    const cBoundingBox box = node->NodeBoundingBox(WorldToPartition());
    // Removal has to come before the offer below. An accepting partition writes its own owner and
    // handle to the node, and removing afterwards would look up the wrong record and wipe that new
    // info.
    RemoveNodeFromTree(node);
    if (!FitsRoot(box)) {
        return false;
    }
    if (OfferToSubpartitions(node)) {
        return true;
    }
    const tVector3 extent = box.Maximum() - box.Minimum();
    const tVector3 centre = box.Minimum() + extent / 2.0f;
    Insert(mRoot, node, centre, 0.5f * nVXNumerics::Magnitude(extent));
    return true;
}

// Descends while the child octant chosen by the sphere's centre can hold the sphere within its
// doubled cube. With a root of 16, centre (5, 5, 5) and radius 1, the child centres per axis are
// 4, 6 and 5 at depths 1 to 3, and all fit. At depth 4 the centre is 4.5 and the cube ends at 5.5,
// short of 6, so the node stays at depth 3 if kMaxDepth allows that many levels.
void cLooseOctreePartitionNode::Insert(cLooseOctreeNode* cell, cIBoundedNode* node, const tVector3& centre,
                                       float radius) {
    while (cell->depth + 1 <= kMaxDepth) {
        const float e = CellEdge(cell->depth + 1);
        tVector3 childCentre;
        uint32_t index = 0;
        for (int k = 0; k < 3; ++k) {
            // Bit k of the index is set when the centre lies above the cell's centre on axis k. A
            // centre exactly on the dividing plane goes to the negative side.
            const bool positive = centre[k] > cell->centre[k];
            childCentre[k] = cell->centre[k] + (positive ? e / 2.0f : -e / 2.0f);
            index |= positive ? (1u << k) : 0u;
        }
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            // The child's tight cube reaches e / 2 from its centre, but a sphere may reach e. A
            // radius up to e / 2 therefore always fits once the centre is in the octant, and one
            // above e never does.
            inside = inside && centre[k] - radius >= childCentre[k] - e && centre[k] + radius <= childCentre[k] + e;
        }
        if (!inside) {
            break;
        }
        if (cell->children[index] == nullptr) {
            cell->children[index] = new cLooseOctreeNode(cell, childCentre, static_cast<int16_t>(cell->depth + 1));
        }
        cell = cell->children[index];
    }
    auto* record = new cLooseOctreePartitionedNodeInfo;
    record->node = node;
    record->cell = cell;
    // An occupied cell gets the record right behind its first one, and an empty cell starts a new
    // run at the front of the list. Neither splits another cell's run, so firstNode plus nodeCount
    // is enough to find a cell's records.
    cLooseOctreePartitionedNodeInfo* after = cell->firstNode != nullptr ? cell->firstNode : &mHead;
    record->previous = after;
    record->next = after->next;
    after->next->previous = record;
    after->next = record;
    if (cell->firstNode == nullptr) {
        cell->firstNode = record;
    }
    ++cell->nodeCount;
    uint32_t handle = 0;
    // Freed handles are reused and mRecords never shrinks, so the handles stored in other nodes
    // stay valid.
    if (!mFreeRecords.empty()) {
        handle = mFreeRecords.back();
        mFreeRecords.pop_back();
        mRecords[handle] = record;
    } else {
        handle = static_cast<uint32_t>(mRecords.size());
        mRecords.push_back(record);
    }
    node->SetPartitionInfo(this, handle);
}

// Requires a node that Holds has confirmed or that came from the record list, because the handle
// is used unchecked. It unlinks and frees the record, then prunes the cells this has emptied.
void cLooseOctreePartitionNode::RemoveNodeFromTree(cIBoundedNode* node) {
    const uint32_t handle = node->PartitionInfoHandle();
    cLooseOctreePartitionedNodeInfo* record = mRecords[handle];
    cLooseOctreeNode* cell = record->cell;
    record->previous->next = record->next;
    record->next->previous = record->previous;
    if (--cell->nodeCount == 0) {
        cell->firstNode = nullptr;
    } else if (cell->firstNode == record) {
        // Records of one cell are adjacent and at least one remains, so the next record belongs to
        // the same cell.
        cell->firstNode = record->next;
    }
    delete record;
    mRecords[handle] = nullptr;
    mFreeRecords.push_back(handle);
    node->SetPartitionInfo(nullptr, 0);
    // Climbs towards the root, deleting cells that have neither nodes nor children, and stops at
    // the first one still in use. The root has no parent and so survives even when empty.
    while (cell->parent != nullptr && cell->nodeCount == 0) {
        bool hasChildren = false;
        for (const cLooseOctreeNode* child : cell->children) {
            hasChildren = hasChildren || child != nullptr;
        }
        if (hasChildren) {
            break;
        }
        cLooseOctreeNode* parent = cell->parent;
        for (cLooseOctreeNode*& child : parent->children) {
            if (child == cell) {
                child = nullptr;
            }
        }
        delete cell;
        cell = parent;
    }
}

void cLooseOctreePartitionNode::RemoveNode(cIBoundedNode* node) {
    if (Holds(node)) {
        RemoveNodeFromTree(node);
    }
}

// Files a partition as deep as possible: an existing subpartition that accepts it takes it whole.
// Otherwise it becomes a direct child here, after first being offered the present children, so
// nesting does not depend on the order of insertion.
bool cLooseOctreePartitionNode::PartitioningUpdateAddPartition(cIPartitionNode* partition) {
    if (partition == nullptr || partition == this) {
        return false;
    }
    if (!FitsRoot(partition->NodeBoundingBox(WorldToPartition()))) {
        return false;
    }
    for (cIPartitionNode* sub : mSubpartitions) {
        if (sub != nullptr && sub->PartitioningUpdateAddPartition(partition)) {
            return true;
        }
    }
    for (uint32_t i = 0; i < mSubpartitions.size(); ++i) {
        cIPartitionNode* sub = mSubpartitions[i];
        if (sub == nullptr) {
            continue;
        }
        // The old link is cleared before the offer because acceptance writes a new owner and
        // handle, which clearing later would destroy. If the offer is refused, the same slot is
        // put back.
        sub->SetPartitionInfo(nullptr, 0);
        if (partition->PartitioningUpdateAddPartition(sub)) {
            mSubpartitions[i] = nullptr;
            mFreeSlots.push_back(i);
        } else {
            sub->SetPartitionInfo(this, i);
        }
    }
    uint32_t slot = 0;
    // Slots freed in the loop above can be used at once. If the free list was empty and slots 0
    // and 2 moved into the new partition, it takes slot 2, the last one freed.
    if (!mFreeSlots.empty()) {
        slot = mFreeSlots.back();
        mFreeSlots.pop_back();
        mSubpartitions[slot] = partition;
    } else {
        slot = static_cast<uint32_t>(mSubpartitions.size());
        mSubpartitions.push_back(partition);
    }
    partition->SetPartitionInfo(this, slot);
    // Nodes filed directly in this tree are only flagged here, not moved.
    // PartitioningUpdateForNode is what later offers them to the new subpartition.
    for (cLooseOctreePartitionedNodeInfo* record = mHead.next; record != &mTail; record = record->next) {
        SetNodePartitioningUpdateReq(record->node);
    }
    return true;
}

void cLooseOctreePartitionNode::RemovePartition(cIPartitionNode* partition) {
    // A partition filed elsewhere keeps its place there.
    if (!HoldsPartition(partition)) {
        return;
    }
    const uint32_t slot = partition->PartitionInfoHandle();
    mFreeSlots.push_back(slot);
    mSubpartitions[slot] = nullptr;
    partition->SetPartitionInfo(nullptr, 0);
}

// Unlike PartitioningUpdateForNode, this does not try to file the partition again. It is left
// without an owner, and the false result tells the caller so.
bool cLooseOctreePartitionNode::PartitioningUpdateForSubpartition(cIPartitionNode* partition) {
    RemovePartition(partition);
    return false;
}

// Empties the partition and flags all its direct contents for refiling. Removing the last node
// also prunes the last cell below the root, so only the root is left.
void cLooseOctreePartitionNode::FlushPartition() {
    // Loops over a copy, because RemovePartition writes to mSubpartitions during the loop.
    for (cIPartitionNode* sub : std::vector<cIPartitionNode*>(mSubpartitions)) {
        if (sub != nullptr) {
            RemovePartition(sub);
            SetNodePartitioningUpdateReq(sub);
        }
    }
    // Each pass unlinks the front record, which both advances and ends the loop. The node is read
    // first because its record is deleted.
    while (mHead.next != &mTail) {
        cIBoundedNode* node = mHead.next->node;
        SetNodePartitioningUpdateReq(node);
        RemoveNodeFromTree(node);
    }
}

// Flushing must come before the resize: the centres of existing cells were computed from the old
// size, and the flush leaves only the root, whose centre is zero at any size. All former contents
// have to be filed again.
void cLooseOctreePartitionNode::Setup(float size) {
    FlushPartition();
    // Anything but a positive finite size would make cells of no or endless extent.
    if (!(std::isfinite(size) && size > 0.0f)) {
        size = 0.0f;
    }
    mRootHalfExtents = tVector3(size * 0.5f);
    mRootSize = size;
    // The node's bounds come from mRootHalfExtents, so the change is announced only once the new
    // size is in place.
    HandleNodeSpatialExtentModified(this);
}

cAffineTransform cLooseOctreePartitionNode::WorldToPartition() const {
    return cAffineTransform::Inverse(GlobalAffine());
}

// Returns 1 as soon as the strategy asks to stop, in a subpartition or in this tree, and 0 when
// everything reached has been visited.
uint32_t cLooseOctreePartitionNode::SubQuery(cIIntersectionQueryStrategy* strategy,
                                             const nVXCompGeom::cILinear3& linear) {
    if (strategy == nullptr) {
        return 0;
    }
    for (cIPartitionNode* sub : mSubpartitions) {
        if (sub != nullptr && sub->Intersect(linear) && sub->SubQuery(strategy, linear) == 1) {
            return 1;
        }
    }
    // Taking a copy keeps one placement for the whole walk, even if a strategy call leads to a
    // refresh of the cached affine.
    const cAffineTransform placement = GlobalAffine();
    return SubQueryInTree(mRoot, placement, strategy, linear);
}

uint32_t cLooseOctreePartitionNode::SubQuery(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cIBound& bound,
                                             const cAffineTransform& transform) {
    if (strategy == nullptr) {
        return 0;
    }
    for (cIPartitionNode* sub : mSubpartitions) {
        if (sub != nullptr && sub->Intersect(bound, transform) && sub->SubQuery(strategy, bound, transform) == 1) {
            return 1;
        }
    }
    const cAffineTransform placement = GlobalAffine();
    return SubQueryInTree(mRoot, placement, strategy, bound, transform);
}

uint32_t cLooseOctreePartitionNode::SubQueryInTree(const cLooseOctreeNode* cell, const cAffineTransform& placement,
                                                   cIIntersectionQueryStrategy* strategy,
                                                   const nVXCompGeom::cILinear3& linear) const {
    // A miss rules out the whole subtree, because a child's doubled cube lies within its parent's.
    // With a root of 16 the root cube spans -16 to 16, and a positive child at 4 spans -4 to 12.
    if (!linear.IntersectsWith(cCuboid(tVector3(CellEdge(cell->depth))), Placed(cell->centre, placement))) {
        return 0;
    }
    cLooseOctreePartitionedNodeInfo* record = cell->firstNode;
    // The count has to bound the loop, since the list runs on into the records of other cells.
    for (uint32_t i = 0; i < cell->nodeCount; ++i, record = record->next) {
        if (strategy->DoQueryNode(record->node, linear) == 1) {
            return 1;
        }
    }
    for (const cLooseOctreeNode* child : cell->children) {
        if (child != nullptr && SubQueryInTree(child, placement, strategy, linear) == 1) {
            return 1;
        }
    }
    return 0;
}

uint32_t cLooseOctreePartitionNode::SubQueryInTree(const cLooseOctreeNode* cell, const cAffineTransform& placement,
                                                   cIIntersectionQueryStrategy* strategy,
                                                   const nVXCompGeom::cIBound& bound,
                                                   const cAffineTransform& transform) const {
    // The same subtree rejection as for a linear query, with the bound placed by its own
    // transform.
    if (!bound.IntersectsWith(transform, cCuboid(tVector3(CellEdge(cell->depth))), Placed(cell->centre, placement))) {
        return 0;
    }
    cLooseOctreePartitionedNodeInfo* record = cell->firstNode;
    for (uint32_t i = 0; i < cell->nodeCount; ++i, record = record->next) {
        if (strategy->DoQueryNode(record->node, bound, transform) == 1) {
            return 1;
        }
    }
    for (const cLooseOctreeNode* child : cell->children) {
        if (child != nullptr && SubQueryInTree(child, placement, strategy, bound, transform) == 1) {
            return 1;
        }
    }
    return 0;
}

// *distance is both input and output: it limits the search on entry and shrinks as nearer nodes
// are found. Subpartitions go first, so their hits already narrow the walk through this tree.
void cLooseOctreePartitionNode::SubQueryNearer(float* distance, cIBoundedNode** nearest,
                                               cINearerIntersectionQueryStrategy* strategy,
                                               const nVXCompGeom::cILinear3& linear) {
    if (distance == nullptr || nearest == nullptr || strategy == nullptr) {
        return;
    }
    for (cIPartitionNode* sub : mSubpartitions) {
        if (sub != nullptr && sub->Intersect(linear)) {
            sub->SubQueryNearer(distance, nearest, strategy, linear);
        }
    }
    const cAffineTransform& global = GlobalAffine();
    if (!linear.IntersectsWith(cCuboid(tVector3(mRootSize)), Placed(mRoot->centre, global))) {
        return;
    }
    const cAffineTransform toLocal = cAffineTransform::Inverse(global);
    cSubQueryNearerInTreeParam param;
    param.twiceRootSize = 2.0f * mRootSize;
    // The query is moved into partition space once, so the cells below need only a translation
    // each. The source is transformed as a point and the direction as a vector, which the
    // partition's translation must not affect.
    tVector3 source(linear.Source());
    toLocal.ImplTransformH1(source);
    param.source = nVXCompGeom::cPoint(source);
    tVector3 direction(linear.Direction());
    toLocal.ImplTransformH0(direction);
    param.direction = nVXCompGeom::cDirection(direction);
    const uint32_t kind = linear.IID();
    if (kind == kLineIID) {
        // A line extends behind its source too, so cells with negative parameters must not be
        // dropped.
        param.minimumParameter = -std::numeric_limits<float>::max();
    } else if (kind == kSegmentIID && *distance > 1.0f) {
        *distance = 1.0f;
    }
    param.strategy = strategy;
    param.linear = &linear;
    SubQueryNearerInTree(mRoot, param, distance, nearest);
}

// Tests the cell's own nodes first, as any hit lowers *best and lets more children be skipped. The
// children are then visited in order of entry. The cell itself is not tested here, because the
// caller has already done so.
void cLooseOctreePartitionNode::SubQueryNearerInTree(const cLooseOctreeNode* cell,
                                                     const cSubQueryNearerInTreeParam& param, float* best,
                                                     cIBoundedNode** nearest) const {
    cLooseOctreePartitionedNodeInfo* record = cell->firstNode;
    for (uint32_t i = 0; i < cell->nodeCount; ++i, record = record->next) {
        param.strategy->DoQueryNode(nearest, best, record->node, *param.linear);
    }
    const cLooseOctreeNode* kept[8];
    float entries[8];
    uint32_t count = 0;
    const nVXCompGeom::cLine local(param.source, param.direction);
    for (const cLooseOctreeNode* child : cell->children) {
        if (child == nullptr) {
            continue;
        }
        float entry = 0.0f;
        float exit = 0.0f;
        // The entry and exit values are read only when the line does meet the cube. A child is
        // dropped if it starts beyond the best hit or ends before the lowest allowed parameter.
        if (nVXCompGeom::SurfaceIntersections(&entry, &exit, cCuboid(tVector3(CellEdge(child->depth))),
                                              nVXCompGeom::cTranslation(child->centre), local) == 0 ||
            entry > *best || exit < param.minimumParameter) {
            continue;
        }
        // Insertion sort by entry: values arriving as 3, 1, 2 end up as 1, 2, 3. At most eight
        // children exist, so the fixed arrays suffice.
        uint32_t at = 0;
        while (at < count && entries[at] < entry) {
            ++at;
        }
        for (uint32_t k = count; k > at; --k) {
            kept[k] = kept[k - 1];
            entries[k] = entries[k - 1];
        }
        kept[at] = child;
        entries[at] = entry;
        ++count;
    }
    for (uint32_t k = 0; k < count; ++k) {
        SubQueryNearerInTree(kept[k], param, best, nearest);
        // Entries ascend, so once this one exceeds *best all later ones do too. With entries 1, 2,
        // 3 and a best of 1.5 found in the first cell, the second is still visited and the third
        // is not.
        if (entries[k] > *best) {
            break;
        }
    }
}

void cLooseOctreePartitionNode::SubQueryPotentiallyVisible(const cRenderQueryContext& context) {
    for (cIPartitionNode* sub : mSubpartitions) {
        if (sub != nullptr) {
            sub->SubQueryPotentiallyVisible(context);
        }
    }
    nVXCompGeom::cFrustum frustum;
    // Taking the planes from the combined partition-to-clip matrix puts the frustum in partition
    // space, so cells are culled with just their centre offset.
    frustum.ExtractPlanesFromMatrix(GlobalAffine().AsMatrix() * context.globalToClip);
    FrustumQuery(mRoot, context, frustum, 0);
}

// clipMask is passed by value: what Cull records for a cell carries over to its descendants but
// not to its siblings. Once it equals kAllPlanesInside, the whole subtree skips the plane tests.
void cLooseOctreePartitionNode::FrustumQuery(const cLooseOctreeNode* cell, const cRenderQueryContext& context,
                                             const nVXCompGeom::cFrustum& frustum, uint8_t clipMask) const {
    if (clipMask != nVXCompGeom::cFrustum::kAllPlanesInside &&
        frustum.Cull(&clipMask, cCuboid(tVector3(CellEdge(cell->depth))), nVXCompGeom::cTranslation(cell->centre)) >
            0) {
        return;
    }
    cLooseOctreePartitionedNodeInfo* record = cell->firstNode;
    for (uint32_t i = 0; i < cell->nodeCount; ++i, record = record->next) {
        cIBoundedNode* node = record->node;
        if ((node->Mask() & kVisibleMask) != kVisibleMask) {
            continue;
        }
        // A missing filter lets every node through. Nodes that pass but are not renderable are
        // skipped by the cast below.
        if (context.visibilityQueryFilter != nullptr && !context.visibilityQueryFilter->Test(node, context)) {
            continue;
        }
        if (auto* renderable = dynamic_cast<cIRenderableNode*>(node)) {
            renderable->AddSelfToDisplayList(context, clipMask);
        }
    }
    for (const cLooseOctreeNode* child : cell->children) {
        if (child != nullptr) {
            FrustumQuery(child, context, frustum, clipMask);
        }
    }
}

// Consumes the type info that WriteTo puts ahead of the base class data, so the two must keep the
// same order.
bool cLooseOctreePartitionNode::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    return tNodeBase::ReadFrom(reader);
}

cVXPersistTypeInfo cLooseOctreePartitionNode::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cLooseOctreePartitionNode")), kCLSID, kVersion};
}

bool cLooseOctreePartitionNode::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && tNodeBase::WriteTo(writer);
}

bool cQueryAnyStrategy::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == 1 || iid == kIID || iid == kStrategyIID) {
        *out = static_cast<cIIntersectionQueryStrategy*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cQueryAnyStrategy::Release() {
    // The count is kept in a local because the member no longer exists after the delete.
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// Returning 1 ends the walk at the first hit, as one is enough to answer whether anything
// intersects. The answer stays in mStatus until StatusAndReset fetches it.
uint32_t cQueryAnyStrategy::DoQueryNode(cIBoundedNode* node, const nVXCompGeom::cILinear3& linear) {
    if (node == nullptr || !node->Intersect(linear)) {
        return 0;
    }
    mStatus = true;
    return 1;
}

uint32_t cQueryAnyStrategy::DoQueryNode(cIBoundedNode* node, const nVXCompGeom::cIBound& bound,
                                        const cAffineTransform& transform) {
    if (node == nullptr || !node->Intersect(bound, transform)) {
        return 0;
    }
    mStatus = true;
    return 1;
}

// Reading also clears the flag, so the same object can serve another query without carrying over
// an earlier hit. A second call without a query in between returns false.
bool cQueryAnyStrategy::StatusAndReset() {
    const bool status = mStatus;
    mStatus = false;
    return status;
}

} // namespace nVXSceneGraph

// Gives null when the node's memory cannot be allocated, and otherwise the same interface pointer
// that QueryInterface returns for cILooseOctreePartitionNode.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLooseOctreePartitionNode() {
    return static_cast<nVXSceneGraph::cILooseOctreePartitionNode*>(new (std::nothrow)
                                                                        nVXSceneGraph::cLooseOctreePartitionNode());
}

uint32_t VXCOM_nVXSceneGraph_cLooseOctreePartitionNodeCLSID() {
    return nVXSceneGraph::cLooseOctreePartitionNode::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecQueryAnyStrategy() {
    return new (std::nothrow) nVXSceneGraph::cQueryAnyStrategy();
}

uint32_t VXCOM_nVXSceneGraph_cQueryAnyStrategyCLSID() {
    return nVXSceneGraph::cQueryAnyStrategy::kCLSID;
}
