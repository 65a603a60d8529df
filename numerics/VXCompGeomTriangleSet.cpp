/*
 * Stores an indexed mesh and turns it into a compact box tree. A build checks the indices, makes a
 * temporary tree of pooled nodes linked by pointers, then copies its inner nodes into an array
 * where triangles appear only as child codes. The setters do not touch the tree, so the hierarchy
 * has to be built again after the last change to the mesh.
 */
#include "numerics/VXCompGeomTriangleSet.h"

#include <vector>

namespace nVXCompGeom {

namespace {

// BuildBranch repeats this centre arithmetic in its partition test, so the two must change
// together.
void SetBox(tVector3& halfExtents, tVector3& centre, const cBoundingBox& box) {
    const tVector3 extent = box.Maximum() - box.Minimum();
    halfExtents = extent * 0.5f;
    centre = static_cast<const tVector3&>(box.Minimum()) + extent / 2.0f;
}

} // namespace

bool cTriangleSetBase::IndicesValid() const {
    const size_t count = mVertices.size();
    for (const uint16_t index : mIndices) {
        if (index >= count) {
            return false;
        }
    }
    return true;
}

// ---- cBVTree ----

void cBVTree::Init(uint32_t n) {
    Shutdown();
    // The build keeps raw node pointers in its records and on the recursion stack while it creates
    // more nodes. Reserving the full number up front keeps those pointers valid.
    mNodes.reserve(n);
    mNodes.emplace_back();
    mCount = 1;
}

// Returns a node with null links. If the storage moves, only the links inside the pool are
// corrected; a node pointer held by a caller is not.
cBVTreeNode* cBVTree::CreateNode() {
    ++mCount;
    if (mFree != nullptr) {
        cBVTreeNode* node = mFree;
        mFree = node->mLeft;
        node->mLeft = nullptr;
        return node;
    }
    cBVTreeNode* const before = mNodes.data();
    mNodes.emplace_back();
    cBVTreeNode* const after = mNodes.data();
    if (before != nullptr && before != after) {
        // The storage moved: shift every link by the same distance so that the tree stays intact.
        auto shift = [&](cBVTreeNode*& p) {
            if (p != nullptr) {
                p = after + (p - before);
            }
        };
        // Stops before the last element, the node just added, whose links are still null.
        for (size_t i = 0; i + 1 < mNodes.size(); ++i) {
            shift(mNodes[i].mLeft);
            shift(mNodes[i].mRight);
        }
        shift(mFree);
    }
    return &mNodes.back();
}

void cBVTree::Shutdown() {
    mCount = 0;
    mFree = nullptr;
    mNodes.clear();
}

// ---- cAABBTree ----

void cAABBTree::Build(const cTriangleSetBase* set) {
    const uint32_t count = set->TriangleCount();
    if (count == 0) {
        mPool.Shutdown();
        return;
    }
    // A binary tree with T leaves has T - 1 inner nodes: 5 triangles need 5 + 4 = 9 nodes, root
    // included.
    mPool.Init(2 * count - 1);
    std::vector<cAABBSortNode> records(count);
    for (uint32_t j = 0; j < count; ++j) {
        // Leaves are created straight after the root, so triangle j sits at pool position j + 1.
        // The single-triangle case of the compact build relies on this.
        cBVTreeNode* leaf = mPool.CreateNode();
        const cBoundingBox box = set->Triangle(j).BoundingBox();
        records[j].mBox = box;
        records[j].mLeaf = leaf;
        SetBox(leaf->mHalfExtents, leaf->mCentre, box);
        leaf->mTriangle = j;
    }
    if (count > 1) {
        BuildBranch(mPool.Root(), count, records.data());
    }
}

// Fits the node's box round its records, reorders them in place and gives each child one
// contiguous part. Needs at least two records, which both the first call and the recursion ensure.
void cAABBTree::BuildBranch(cBVTreeNode* node, uint32_t count, cAABBSortNode* records) {
    cBoundingBox box{cEmptyBBoxTag()};
    for (uint32_t i = 0; i < count; ++i) {
        box.Grow(records[i].mBox);
    }
    SetBox(node->mHalfExtents, node->mCentre, box);

    const tVector3 extent = box.Maximum() - box.Minimum();
    int axis;
    if (extent[0] > extent[1]) {
        axis = extent[0] > extent[2] ? 0 : 2;
    } else {
        // Ties go to the later axis, so a cube is split on axis 2.
        axis = extent[1] > extent[2] ? 1 : 2;
    }
    const float split = node->mCentre[axis];

    // The two-ended partition: records whose leaf centre lies strictly below the split come first. The
    // centre is recomputed from the record's box with the leaf's own operations (the same bits), which
    // keeps the partition on the records instead of chasing the leaf pointers.
    auto below = [axis, split](const cAABBSortNode& record) {
        const float minimum = record.mBox.Minimum()[axis];
        return minimum + (record.mBox.Maximum()[axis] - minimum) / 2.0f < split;
    };
    uint32_t front = 0;
    uint32_t back = count;
    while (true) {
        while (front < back && below(records[front])) {
            ++front;
        }
        while (front < back && !below(records[back - 1])) {
            --back;
        }
        if (front >= back) {
            break;
        }
        // Both records are on the wrong side here, so one swap settles both. With centres 1, 5, 2
        // and split 3, the 5 and the 2 change places and front ends at 2.
        const cAABBSortNode swap = records[front];
        records[front] = records[back - 1];
        records[back - 1] = swap;
        ++front;
        --back;
    }
    uint32_t n = front;
    if (n == 0 || n == count) {
        // All centres fell on one side, as happens when they coincide. Halving by count keeps both
        // parts non-empty, so the recursion ends.
        n = count / 2;
    }

    if (n == 1) {
        // A part of one record links its existing leaf directly instead of spending an inner node,
        // which keeps the total at 2T - 1.
        node->mLeft = records[0].mLeaf;
    } else {
        node->mLeft = mPool.CreateNode();
        BuildBranch(node->mLeft, n, records);
    }
    if (count - n == 1) {
        node->mRight = records[n].mLeaf;
    } else {
        node->mRight = mPool.CreateNode();
        BuildBranch(node->mRight, count - n, records + n);
    }
}

// ---- cAABBNoLeafTree ----

void cBVNoLeafTree::Init(uint32_t n) {
    Shutdown();
    mNodes.resize(n);
}

// Fills the slot at index, which the caller has already claimed, and then its subtrees. The
// counter next is shared by the whole recursion and holds the first unclaimed slot; the array must
// already have its full size.
void cAABBNoLeafTree::BuildNoLeafTree(ivector<cBVTreeNoLeafNode>& nodes, uint32_t index, uint32_t& next,
                                      const cBVTreeNode* node) {
    nodes[index].mHalfExtents = node->mHalfExtents;
    nodes[index].mCentre = node->mCentre;
    if (node->mLeft->mTriangle == cBVTreeNode::kInnerNode) {
        // The slot is claimed before descending, and the left subtree is numbered completely
        // before the right. Four triangles split two and two give the root slot 0 and children 1
        // and 2, coded 2 and 4.
        const uint32_t c = next++;
        nodes[index].mLeft = 2 * c;
        BuildNoLeafTree(nodes, c, next, node->mLeft);
    } else {
        nodes[index].mLeft = 2 * node->mLeft->mTriangle + 1;
    }
    if (node->mRight->mTriangle == cBVTreeNode::kInnerNode) {
        const uint32_t c = next++;
        nodes[index].mRight = 2 * c;
        BuildNoLeafTree(nodes, c, next, node->mRight);
    } else {
        nodes[index].mRight = 2 * node->mRight->mTriangle + 1;
    }
}

void cAABBNoLeafTree::Build(const cTriangleSetBase* set) {
    const uint32_t count = set->TriangleCount();
    if (count == 0) {
        // No tree can be made; an empty array makes every query answer false.
        Shutdown();
        return;
    }
    cAABBTree tree;
    tree.Build(set);
    const uint32_t handedOut = tree.Pool().Count();
    // Checks that the pool handed out exactly 2T - 1 nodes, for example 7 for 4 triangles, so that
    // T - 1 slots fit the inner nodes.
    if (2 * count == handedOut + 1 && count >= 2) {
        // An array that already has the right size is reused, since the copy overwrites all four
        // fields of each slot.
        if (mNodes.size() != count - 1) {
            Init(count - 1);
        }
        uint32_t next = 1;
        BuildNoLeafTree(mNodes, 0, next, tree.Pool().Root());
    } else if (count == 1 && handedOut == 2) {
        Init(1);
        const cBVTreeNode& leaf = tree.Pool().Nodes()[1];
        mNodes[0].mHalfExtents = leaf.mHalfExtents;
        mNodes[0].mCentre = leaf.mCentre;
        // Code 1 is 2 x 0 + 1, triangle 0.
        mNodes[0].mLeft = 1;
        mNodes[0].mRight = 1;
    }
    tree.Pool().Shutdown();
}

// ---- cTriangleSet ----

bool cTriangleSet::AllocateMemory(uint32_t vertexCount, uint32_t triangleCount) {
    // The second limit keeps three indices per triangle within 32 bits. Both checks come before
    // either resize, so a refusal leaves the two arrays as they were.
    if (vertexCount > kMaxVertices || triangleCount > UINT32_MAX / 3) {
        return false;
    }
    mVertices.resize(vertexCount, cPoint(0.0f, 0.0f, 0.0f));
    mIndices.resize(static_cast<size_t>(triangleCount) * 3, 0);
    return true;
}

bool cTriangleSet::SetVertex(uint16_t i, const cPoint& p) {
    if (i >= mVertices.size()) {
        return false;
    }
    mVertices[i] = p;
    return true;
}

bool cTriangleSet::SetTriangle(uint32_t i, uint16_t a, uint16_t b, uint16_t c) {
    const size_t vertexCount = mVertices.size();
    if (i >= TriangleCount() || a >= vertexCount || b >= vertexCount || c >= vertexCount) {
        return false;
    }
    // Widening i before the multiplication keeps the product from wrapping at 32 bits where size_t
    // is larger.
    mIndices[3 * static_cast<size_t>(i)] = a;
    mIndices[3 * static_cast<size_t>(i) + 1] = b;
    mIndices[3 * static_cast<size_t>(i) + 2] = c;
    return true;
}

bool cTriangleSet::BuildHierarchy() {
    // The vertex array may have shrunk since the triangles were set.
    if (!IndicesValid()) {
        // Dropping the old tree keeps queries from using boxes and triangle numbers that may no
        // longer match the mesh.
        mHierarchy.Shutdown();
        return false;
    }
    mHierarchy.Build(this);
    return true;
}

// Reflects the last build, not later vertex changes. The corners are recomputed from centre and
// half extents, so rounding may shift them slightly from the exact minimum and maximum.
cBoundingBox cTriangleSet::RootBox() const {
    const cBVTreeNoLeafNode* root = mHierarchy.Root();
    if (root == nullptr) {
        return cBoundingBox(cEmptyBBoxTag());
    }
    return cBoundingBox(cPoint(root->mCentre - root->mHalfExtents),
                        cPoint(root->mCentre + root->mHalfExtents));
}

} // namespace nVXCompGeom
