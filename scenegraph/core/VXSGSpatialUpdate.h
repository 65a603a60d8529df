#pragma once

namespace nVXSceneGraph {

class cIBoundedNode;
class cICompositionTreeNode;

// The spatial-update operations the node mix-ins call when a tree changes: they mark branches whose
// cached spatial data is stale (mask bit 12), keep the scene's partitioning update list in step (bit 13)
// and bring stale branches up to date. The library that keeps the spatial partitions implements them and
// installs its implementation with SetSpatialUpdate; this library only calls them, so it does not depend
// on that library.
//
// Where the mix-ins call them: the composition tree calls NodeAddedToParent after a child was connected
// and PreRemoveBranchFromParent before one is disconnected (both from its GraphConnChanged handling); a
// node whose transform, bone id or extent changes calls NodeSpatialExtentModified or
// BranchSpatialExtentModified; a bounded node whose include-in-partition state changes calls
// SetNodePartitioningUpdateReq; every query that needs a stale node's cached data first calls
// UpdateBranchCachedSpatialData. Main thread only.
class cISpatialUpdate {
public:
    virtual void UpdateBranchCachedSpatialData(const cICompositionTreeNode* node) = 0;
    virtual void NodeSpatialExtentModified(cICompositionTreeNode* node) = 0;
    virtual void BranchSpatialExtentModified(cICompositionTreeNode* node) = 0;
    virtual void SetNodePartitioningUpdateReq(cIBoundedNode* node) = 0;
    virtual void NodeAddedToParent(cICompositionTreeNode* node) = 0;
    virtual void PreRemoveBranchFromParent(cICompositionTreeNode* node) = 0;

protected:
    ~cISpatialUpdate() = default;
};

// Installs the implementation the mix-ins call (null removes it); the object must outlive every node.
void SetSpatialUpdate(cISpatialUpdate* update);
// The installed implementation; null while none is, when the mix-ins skip the calls.
cISpatialUpdate* SpatialUpdate();

} // namespace nVXSceneGraph
