#pragma once

#include <cstdint>
#include <vector>

#include "scenegraph/core/VXSGPartitionNodeT.h"
#include "scenegraph/core/VXSGQueries.h"
#include "scenegraph/geometry/VXSGLooseOctreePartitionNode.h"

namespace nVXSceneGraph {

class cLooseOctreePartitionedNodeInfo;

// One cell of a loose octree, in the partition's local space. Its loose cube has the cell's centre and a
// half extent equal to the cell's edge length: twice as wide as the cell. Children are indexed
// x + 2y + 4z, a bit set on the positive side of the centre.
class cLooseOctreeNode {
public:
    cLooseOctreeNode(cLooseOctreeNode* parent, const nVXCompGeom::tVector3& centre, int16_t depth)
        : parent(parent), depth(depth), centre(centre) {}

    cLooseOctreeNode* parent;
    cLooseOctreeNode* children[8] = {};
    // The first of this cell's run in the partition's list, null when it holds no node.
    cLooseOctreePartitionedNodeInfo* firstNode = nullptr;
    uint32_t nodeCount = 0;
    int16_t depth;
    nVXCompGeom::tVector3 centre;
};

// Files one bounded node in one cell; a link of the partition's list of all filed nodes.
class cLooseOctreePartitionedNodeInfo {
public:
    cIBoundedNode* node = nullptr;
    cLooseOctreeNode* cell = nullptr;
    cLooseOctreePartitionedNodeInfo* next = nullptr;
    cLooseOctreePartitionedNodeInfo* previous = nullptr;
};

// The loose octree partition (class and type id 0xEBFDA967). Its cube is centred at its own origin with
// the edge length given by Setup (0 until then: only a point at the origin fits). A node is filed in the
// deepest cell (depth at most 8) whose loose cube holds its bounding sphere; partitions that fit become
// sub-partitions in slots that are reused last-freed first. A filed node's handle is its record, a
// sub-partition's its slot. Nothing but the type information and the partition block is stored; clones
// are not made. Scene-graph thread only.
class cLooseOctreePartitionNode : public cPartitionNodeT<cILooseOctreePartitionNode, cPartitionNodeImpl> {
public:
    static constexpr uint32_t kCLSID = 0xEBFDA967;
    static constexpr uint32_t kVersion = 1;
    static constexpr int16_t kMaxDepth = 8;

    using tNodeBase = cPartitionNodeT<cILooseOctreePartitionNode, cPartitionNodeImpl>;

    // The fixed data of one nearest-hit descent.
    struct cSubQueryNearerInTreeParam {
        float twiceRootSize = 0.0f;
        nVXCompGeom::cPoint source;
        nVXCompGeom::cDirection direction;
        float minimumParameter = 0.0f;
        cINearerIntersectionQueryStrategy* strategy = nullptr;
        const nVXCompGeom::cILinear3* linear = nullptr;
    };

    cLooseOctreePartitionNode();
    ~cLooseOctreePartitionNode() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    bool Supports(uint32_t iid) const override;
    void UpdateCachedSpatialData(const tTransform& global, const tBoneTransform* bones,
                                 uint32_t count) const override;
    bool InfiniteSpatialExtent() const override { return false; }
    nVXCompGeom::cBoundingBox NodeBoundingBox() const override;
    nVXCompGeom::cBoundingBox NodeBoundingBox(const nVXCompGeom::cAffineTransform& transform) const override;
    bool Intersect(const nVXCompGeom::cILinear3& linear) const override;
    bool Intersect(const nVXCompGeom::cIBound& bound, const nVXCompGeom::cAffineTransform& transform) const override;
    bool NearerIntersection(float* t, const nVXCompGeom::cILinear3& linear) const override;

    void FlushPartition() override;
    // Both act, and answer true, only for an item this partition holds.
    void RemovePartition(cIPartitionNode* partition) override;
    void RemoveNode(cIBoundedNode* node) override;
    bool PartitioningUpdateForSubpartition(cIPartitionNode* partition) override;
    bool PartitioningUpdateAddPartition(cIPartitionNode* partition) override;
    // False, leaving the node alone, when the node is not filed here.
    bool PartitioningUpdateForNode(cIBoundedNode* node) override;
    bool PartitioningUpdateAddNode(cIBoundedNode* node) override;
    uint32_t SubQuery(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cILinear3& linear) override;
    uint32_t SubQuery(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cIBound& bound,
                      const nVXCompGeom::cAffineTransform& transform) override;
    void SubQueryNearer(float* distance, cIBoundedNode** nearest, cINearerIntersectionQueryStrategy* strategy,
                        const nVXCompGeom::cILinear3& linear) override;
    void SubQueryPotentiallyVisible(const cRenderQueryContext& context) override;
    // A size that is not a positive finite number leaves the cube a point at the origin.
    void Setup(float size) override;

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    // For inspection.
    const cLooseOctreeNode* RootCell() const { return mRoot; }
    float RootSize() const { return mRootSize; }
    const std::vector<cIPartitionNode*>& Subpartitions() const { return mSubpartitions; }
    // The cell a node is filed in, or null when it is not filed here.
    const cLooseOctreeNode* CellOf(const cIBoundedNode* node) const;

    // The cell geometry: the edge length of a cell of that depth.
    float CellEdge(int depth) const;

private:
    bool FitsRoot(const nVXCompGeom::cBoundingBox& box) const;
    bool Holds(const cIBoundedNode* node) const;
    bool HoldsPartition(const cIPartitionNode* partition) const;
    bool OfferToSubpartitions(cIBoundedNode* node);
    void Insert(cLooseOctreeNode* cell, cIBoundedNode* node, const nVXCompGeom::tVector3& centre, float radius);
    void RemoveNodeFromTree(cIBoundedNode* node);
    const nVXCompGeom::cAffineTransform& GlobalAffine() const;
    nVXCompGeom::cAffineTransform WorldToPartition() const;
    uint32_t SubQueryInTree(const cLooseOctreeNode* cell, const nVXCompGeom::cAffineTransform& placement,
                            cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cILinear3& linear) const;
    uint32_t SubQueryInTree(const cLooseOctreeNode* cell, const nVXCompGeom::cAffineTransform& placement,
                            cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cIBound& bound,
                            const nVXCompGeom::cAffineTransform& transform) const;
    void SubQueryNearerInTree(const cLooseOctreeNode* cell, const cSubQueryNearerInTreeParam& param, float* best,
                              cIBoundedNode** nearest) const;
    void FrustumQuery(const cLooseOctreeNode* cell, const cRenderQueryContext& context,
                      const nVXCompGeom::cFrustum& frustum, uint8_t clipMask) const;

    mutable nVXCompGeom::cAffineTransform mWorldToPartition;
    nVXCompGeom::tVector3 mRootHalfExtents;
    std::vector<uint32_t> mFreeSlots;
    // A node's handle is the index of its record here (handles are 32 bits wide, records are not).
    std::vector<cLooseOctreePartitionedNodeInfo*> mRecords;
    std::vector<uint32_t> mFreeRecords;
    std::vector<cIPartitionNode*> mSubpartitions;
    cLooseOctreeNode* mRoot;
    float mRootSize = 0.0f;
    cLooseOctreePartitionedNodeInfo mHead;
    cLooseOctreePartitionedNodeInfo mTail;
};

// The strategy that stops a query at the first node hit (class id 0x2A5FE3E7); its status tells whether
// one was hit. Starts with count 0 and a false status; deletes itself when its count returns to 0.
class cQueryAnyStrategy final : public cIIntersectionQueryStrategy {
public:
    static constexpr uint32_t kCLSID = 0x2A5FE3E7;
    static constexpr uint32_t kIID = 0x2A5FE3E2;
    static constexpr uint32_t kStrategyIID = 0xEA5F7522;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    uint32_t DoQueryNode(cIBoundedNode* node, const nVXCompGeom::cILinear3& linear) override;
    uint32_t DoQueryNode(cIBoundedNode* node, const nVXCompGeom::cIBound& bound,
                         const nVXCompGeom::cAffineTransform& transform) override;
    void Reset() override { mStatus = false; }
    bool StatusAndReset() override;
    bool Status() const override { return mStatus; }

private:
    ~cQueryAnyStrategy() = default;

    uint32_t mCount = 0;
    bool mStatus = false;
};

} // namespace nVXSceneGraph

// A new loose octree partition or query-any strategy with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLooseOctreePartitionNode();
uint32_t VXCOM_nVXSceneGraph_cLooseOctreePartitionNodeCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecQueryAnyStrategy();
uint32_t VXCOM_nVXSceneGraph_cQueryAnyStrategyCLSID();
