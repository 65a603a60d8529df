#pragma once

#include <cstdint>

#include "framework/KJContainers.h"
#include "numerics/VXCompGeomTriangle.h"

// The indexed triangle mesh of the geometry library with its compact tree of axis-aligned boxes.
//
// The tree is built top-down by splitting every box at its centre on its longest axis, into a temporary
// building tree with explicit leaves, and then copied into the compact array the set keeps: T - 1 nodes
// for T triangles, numbered in pre-order, each naming its two children by a code (2 x node index for an
// inner node, 2 x triangle index + 1 for a triangle). One triangle gives one node whose two codes both
// name it; an empty set gives an empty array, which every query answers with false.
//
// A set is not locked: building must not overlap any other use; built sets may be queried from any
// number of threads.
namespace nVXCompGeom {

// Node of the compact tree: eight 32-bit words, copied as plain data.
struct cBVTreeNoLeafNode {
    tVector3 mHalfExtents;
    tVector3 mCentre;
    uint32_t mLeft = 0;
    uint32_t mRight = 0;

    static bool IsTriangle(uint32_t code) { return (code & 1u) != 0; }
    static uint32_t Index(uint32_t code) { return code >> 1; }
};

// The mesh data: vertices and three 16-bit vertex indices per triangle.
class cTriangleSetBase {
public:
    // 16-bit indices address at most this many vertices.
    static constexpr uint32_t kMaxVertices = 65536;

    uint32_t VertexCount() const { return static_cast<uint32_t>(mVertices.size()); }
    uint32_t TriangleCount() const { return static_cast<uint32_t>(mIndices.size() / 3); }
    const cPoint& Vertex(uint16_t i) const { return mVertices[i]; }
    const ivector<cPoint>& Vertices() const { return mVertices; }
    const ivector<uint16_t>& Indices() const { return mIndices; }
    cTriangle3 Triangle(uint32_t i) const {
        return cTriangle3(mVertices[mIndices[3 * i]], mVertices[mIndices[3 * i + 1]],
                          mVertices[mIndices[3 * i + 2]]);
    }
    // True when every stored index is below the vertex count.
    bool IndicesValid() const;

protected:
    ivector<cPoint> mVertices;
    ivector<uint16_t> mIndices;
};

// Node of the building tree.
struct cBVTreeNode {
    static constexpr uint32_t kInnerNode = 0xFFFFFFFFu;

    tVector3 mHalfExtents;
    tVector3 mCentre;
    cBVTreeNode* mLeft = nullptr;
    cBVTreeNode* mRight = nullptr;
    uint32_t mTriangle = kInnerNode;
};

// Pool of building nodes; free nodes are chained through their left pointer.
class cBVTree {
public:
    // Shutdown, room for at least n nodes, then exactly one node (the root).
    void Init(uint32_t n);
    cBVTreeNode* CreateNode();
    void Shutdown();
    cBVTreeNode* Root() { return mNodes.empty() ? nullptr : &mNodes[0]; }
    uint32_t Count() const { return mCount; }
    const ivector<cBVTreeNode>& Nodes() const { return mNodes; }

private:
    uint32_t mCount = 0;
    ivector<cBVTreeNode> mNodes;
    cBVTreeNode* mFree = nullptr;
};

// The working record of one triangle during the build.
struct cAABBSortNode {
    cBoundingBox mBox;
    cBVTreeNode* mLeaf;
};

// The building tree.
class cAABBTree {
public:
    void Build(const cTriangleSetBase* set);
    void BuildBranch(cBVTreeNode* node, uint32_t count, cAABBSortNode* records);
    cBVTree& Pool() { return mPool; }

private:
    cBVTree mPool;
};

class cBVNoLeafTree {
public:
    using tNode = cBVTreeNoLeafNode;
    using tConstNodePtr = const cBVTreeNoLeafNode*;

    cBVNoLeafTree() = default;
    cBVNoLeafTree(const cBVNoLeafTree&) = default;
    cBVNoLeafTree& operator=(const cBVNoLeafTree&) = default;
    virtual ~cBVNoLeafTree() = default;

    // Shutdown, then n default nodes.
    void Init(uint32_t n);
    void Shutdown() { mNodes.clear(); }
    const ivector<cBVTreeNoLeafNode>& Nodes() const { return mNodes; }
    bool Empty() const { return mNodes.empty(); }
    tConstNodePtr Root() const { return mNodes.empty() ? nullptr : &mNodes[0]; }

protected:
    ivector<cBVTreeNoLeafNode> mNodes;
};

class cAABBNoLeafTree : public cBVNoLeafTree {
public:
    void Build(const cTriangleSetBase* set);
    static void BuildNoLeafTree(ivector<cBVTreeNoLeafNode>& nodes, uint32_t index, uint32_t& next,
                                const cBVTreeNode* node);
};

class cTriangleSet : public cTriangleSetBase {
public:
    using tBVHierarchy = cAABBNoLeafTree;

    // Sizes the vertex and index arrays, keeping existing entries (new ones are zero). False, changing
    // nothing, for more than 65,536 vertices.
    bool AllocateMemory(uint32_t vertexCount, uint32_t triangleCount);
    // False, changing nothing, when i is not below the vertex count.
    bool SetVertex(uint16_t i, const cPoint& p);
    // False, changing nothing, when i is not below the triangle count or a vertex index not below the
    // vertex count.
    bool SetTriangle(uint32_t i, uint16_t a, uint16_t b, uint16_t c);
    // Builds the tree from the current data. False, leaving an empty tree, when an index is out of range;
    // a set without triangles gets an empty tree and true.
    bool BuildHierarchy();

    const tBVHierarchy& Hierarchy() const { return mHierarchy; }
    // The root box as minimum and maximum; the empty box for an empty tree.
    cBoundingBox RootBox() const;

private:
    tBVHierarchy mHierarchy;
};

} // namespace nVXCompGeom
