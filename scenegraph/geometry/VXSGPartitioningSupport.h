#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "numerics/VXCompGeomTransform.h"

namespace nVXSceneGraph {

class cIBoundedNode;
class cICompositionTreeNode;

// The lazy upkeep of the composition tree's cached spatial data and of the scene's partitioning. Mask
// bit 12 marks a node whose cached data is stale, bit 13 one that waits on its scene's partitioning
// update list; every change of bit 13 made here is announced by the node with
// PartitioningUpdateReqStateChanged (empty body). Bone ids: 0 is a node that is no bone and roots a
// skeleton's pass, 0x7FFFFFFF a skeleton node that is no recorded bone, any other value a bone.
//
// The walks follow the tree's links and allocate nothing; the recomputation reuses one shared context.
// Scene-graph thread only.

// The node the walks start from: the node itself, or for a bone its nearest ancestor with bone id 0
// when that ancestor exists and is no scene node.
cICompositionTreeNode* BranchUpdateStartNode(cICompositionTreeNode* node);

// Marks the branch of the node's start node stale, stopping at nodes already stale: each newly marked
// bounded node of a scene is put on the scene's update list, each partition node flushed. Nothing when
// the node itself is already stale.
void HandleBranchSpatialExtentModified(cICompositionTreeNode* node);
void HandleNodeSpatialExtentModified(cICompositionTreeNode* node);

// Puts the node on its scene's update list; nothing when it is on it already or has no scene.
void SetNodePartitioningUpdateReq(cIBoundedNode* node);

// After the node joined a parent: marks every node of its start node's branch stale, registering the
// bounded nodes with the scene and flushing the partitions, without stopping at stale nodes.
void HandleNodeAddedToParent(cICompositionTreeNode* node);

// Before the node leaves its parent: marks every node of its start node's branch stale, takes the
// bounded nodes off the scene's update list and out of the partitions that hold them.
void HandlePreRemoveBranchFromParent(cICompositionTreeNode* node);

// Recomputes the stale branch that holds the node: from its highest stale ancestor down, every node gets
// its global transform through UpdateCachedSpatialData, and the shape-reference nodes of each skeleton's
// pass also get the pass's bone transforms, the first one the pass root's own. A call made while one
// runs returns at once (with a debug log line): the shared lists are in use.
void UpdateBranchCachedSpatialData(const cICompositionTreeNode* node);

// Makes these the operations the core's node mix-ins call. Idempotent.
void InstallPartitioningSupport();

// The lists every recomputation shares, kept with their capacity between calls. Each list grows by one
// entry when its count reaches its room.
struct cUpdateCachedSpatialDataContext {
    using tTransform = nVXCompGeom::cOrthogonalTransform;
    using tBonePair = std::pair<uint32_t, tTransform>;
    using tNodeTransform = std::pair<const cICompositionTreeNode*, tTransform>;

    static constexpr uint32_t kInitialBonePairs = 50;

    cUpdateCachedSpatialDataContext();

    // The context of the process, made on first use.
    static cUpdateCachedSpatialDataContext& Shared();

    template <typename T> static void Append(std::vector<T>& list, uint32_t& count, uint32_t& room, T entry) {
        if (count == room) {
            ++room;
            list.resize(room);
        }
        list[count++] = std::move(entry);
    }

    uint32_t bonePairCount = 0;
    std::vector<tBonePair> bonePairs;
    uint32_t bonePairRoom = kInitialBonePairs;
    uint32_t deferredCount = 0;
    std::vector<tNodeTransform> deferred;
    uint32_t deferredRoom = 0;
    uint32_t pendingCount = 0;
    std::vector<tNodeTransform> pending;
    uint32_t pendingRoom = 0;
    // The transforms of the parents above the node a walk stands at.
    std::vector<tTransform> parents;
    bool running = false;
};

} // namespace nVXSceneGraph
