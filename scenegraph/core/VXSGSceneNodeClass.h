#pragma once

#include <cstdint>
#include <vector>

#include "scenegraph/core/VXSGPartitionNodeT.h"
#include "scenegraph/core/VXSGQueries.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/core/VXSceneGraphResource.h"

namespace nVXSceneGraph {

// The scene node (class and type id 0x25232B11; names end in "_scen", extension "5sc"): the root of a
// scene, a named resource and its top partition. It keeps the top-level partitions and the bounded nodes
// no partition holds in two tables whose free slots are reused last-freed first, and the nodes waiting
// for a partitioning update in two lists, partitions apart; a node's slot is its partition handle. The
// tables are compacted by an update when more than 15 % of their slots are free. None of the tables or
// lists holds a reference or is stored: the block is the type information ("cSceneNode", 0x25232B11, 4),
// the resource block and the partition block.
//
// From construction to destruction the node is listed by the scene-graph system service (skipped when
// the framework holds none). It answers an infinite extent, every intersection and the largest box, and
// cannot be cloned. A new node has count 0 and mask bits 0, 1, 6, 7 and 11. Main thread only.
class cSceneNode : public cPartitionNodeT<cISceneNode, cPartitionNodeImpl>, public cSGResource {
public:
    static constexpr uint32_t kCLSID = 0x25232B11;
    static constexpr uint32_t kVersion = 4;

    using tNodeBase = cPartitionNodeT<cISceneNode, cPartitionNodeImpl>;

    cSceneNode();
    ~cSceneNode() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t GetRefCount() override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    bool Supports(uint32_t iid) const override;
    void TraverseNode(cICompositionTreeTraversal* traversal) override;
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override;
    cISceneNode* SceneNode() override { return this; }
    const cISceneNode* SceneNode() const override { return this; }

    void SetPartitionInfo(cIPartitionNode*, uint32_t) override {}
    bool InfiniteSpatialExtent() const override { return true; }
    nVXCompGeom::cBoundingBox NodeBoundingBox() const override;
    nVXCompGeom::cBoundingBox NodeBoundingBox(const nVXCompGeom::cAffineTransform& transform) const override;
    bool Intersect(const nVXCompGeom::cILinear3&) const override { return true; }
    bool Intersect(const nVXCompGeom::cIBound&, const nVXCompGeom::cAffineTransform&) const override {
        return true;
    }
    bool NearerIntersection(float* t, const nVXCompGeom::cILinear3& linear) const override;

    void FlushPartition() override;
    // Both act only when the slot the item reports holds that very item.
    void RemovePartition(cIPartitionNode* partition) override;
    void RemoveNode(cIBoundedNode* node) override;
    bool PartitioningUpdateForSubpartition(cIPartitionNode* partition) override;
    bool PartitioningUpdateAddPartition(cIPartitionNode* partition) override;
    bool PartitioningUpdateForNode(cIBoundedNode* node) override;
    bool PartitioningUpdateAddNode(cIBoundedNode* node) override;
    uint32_t SubQuery(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cILinear3& linear) override;
    uint32_t SubQuery(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cIBound& bound,
                      const nVXCompGeom::cAffineTransform& transform) override;
    void SubQueryNearer(float* distance, cIBoundedNode** nearest, cINearerIntersectionQueryStrategy* strategy,
                        const nVXCompGeom::cILinear3& linear) override;
    void SubQueryPotentiallyVisible(const cRenderQueryContext& context) override;

    cISGResource* AsISGResource() override { return this; }
    const cISGResource* AsISGResource() const override { return this; }
    void Query(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cILinear3& linear) override;
    void Query(cIIntersectionQueryStrategy* strategy, const nVXCompGeom::cIBound& bound,
               const nVXCompGeom::cAffineTransform& transform) override;
    cIBoundedNode* QueryNearer(float* distance, cINearerIntersectionQueryStrategy* strategy,
                               const nVXCompGeom::cILinear3& linear) override;
    void QueryPotentiallyVisible(const cRenderQueryContext& context) override;
    void UpdatePartitioning() override;
    void AddNodeToPartitioningUpdateList(cIBoundedNode* node) override;
    void RemoveNodeFromPartitioningUpdateList(cIBoundedNode* node) override;

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIVXPersistResource2* Resource() override;
    const char* NameSuffix() const override { return "_scen"; }
    const char* NameExtension() const override { return "5sc"; }

    // The tables and lists, for inspection: null entries are free slots.
    const std::vector<cIPartitionNode*>& PartitionTable() const { return mPartitions; }
    const std::vector<cIBoundedNode*>& NodeTable() const { return mNodes; }
    const std::vector<cIBoundedNode*>& PartitionUpdateList() const { return mPartitionUpdates; }
    const std::vector<cIBoundedNode*>& NodeUpdateList() const { return mNodeUpdates; }

private:
    void AddToPartitionTable(cIPartitionNode* partition);
    void AddToNodeTable(cIBoundedNode* node);
    bool OfferToPartitions(cIBoundedNode* node);
    void RegisterWithService(bool add);

    std::vector<cIPartitionNode*> mPartitions;
    std::vector<uint32_t> mFreePartitions;
    std::vector<cIBoundedNode*> mNodes;
    std::vector<uint32_t> mFreeNodes;
    std::vector<cIBoundedNode*> mPartitionUpdates;
    std::vector<cIBoundedNode*> mNodeUpdates;
};

} // namespace nVXSceneGraph

// A new scene node with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecSceneNode();
uint32_t VXCOM_nVXSceneGraph_cSceneNodeCLSID();
