#pragma once

#include <cstdint>

namespace nVXEvent {
class cIEventHeader;
}
#include "scenegraph/core/VXSGCompositionTreeNode.h"

namespace nVXSceneGraph {
class cIDataListExtension;
class cIDisplayList;
class cIFindAttributeNodesTraversal;
class cIObjectGraphNode;
} // namespace nVXSceneGraph

// Queries and attribute helpers over composition trees.
namespace nKJSceneGraph {

// True when `ancestor` is on the parent chain above `node`; a node is not its own ancestor. A null
// ancestor answers true for every node, as the chain of any node ends in the null parent of its root.
bool IsAncestorOf(const nVXSceneGraph::cICompositionTreeNode* ancestor,
                  const nVXSceneGraph::cICompositionTreeNode* node);

// The name of a node-type mask bit 0 to 9 ("TransformNode", "BoundedNode", "LightRefNode", "ResourceNode",
// "ShapeRefNode", "RenderableNode", "PartitionNode", "SceneNode", "ViewerRefNodeBase",
// "ExplicitBoundNode"), or "UNKNOWN" for any other bit.
const char* NodeTypeMaskBitDisplayName(uint32_t bit);

// The index of the first entry of the node's array attribute whose second and first names equal the given
// ones without regard to ASCII case; -1 when none does, when the node lacks the attribute, or when a name
// (given or stored) is null.
int32_t AttributeIndexByName(const nVXSceneGraph::cICompositionTreeNode& node, uint32_t attribute,
                             const char* firstName, const char* secondName);

// Writes `value` into the named entry of the attribute in every node of the branch under `root` that
// carries the attribute and has such an entry; true when at least one node was written.
//
// `*finder` is the caller's cache of the nodes that carry one attribute. When it is null, a finder is made
// (with one reference for the caller, who releases it) and given `maskBitPosition`, children with that
// mask bit set being left out with their branches. The branch is walked only when the finder's attribute
// differs from `attribute`; a later call with the same attribute writes the nodes found before, whatever
// its root. False, with nothing written, when no finder can be made.
bool SetAttributesInBranch(nVXSceneGraph::cICompositionTreeNode* root, uint32_t maskBitPosition,
                           uint32_t attribute, const char* firstName, const char* secondName,
                           const nVXEvent::cIEventHeader& value,
                           nVXSceneGraph::cIFindAttributeNodesTraversal** finder);

// A branch filter that takes the nodes offering an interface and walks past the others into their children.
class cBranchNodesIIDFilter : public nVXSceneGraph::cIBranchNodesStrategy {
public:
    explicit cBranchNodesIIDFilter(uint32_t iid) : mIID(iid) {}
    // kTake when the node Supports the interface, else kSkipNode.
    uint32_t Test(const nVXSceneGraph::cICompositionTreeNode* node) const override;

private:
    uint32_t mIID;
};

// As cBranchNodesIIDFilter, but a node with the mask bit set is left out with its whole branch (kSkipBranch),
// even descendants that offer the interface.
class cBranchNodesMaskBitAndIIDFilter : public nVXSceneGraph::cIBranchNodesStrategy {
public:
    cBranchNodesMaskBitAndIIDFilter(uint32_t maskBit, uint32_t iid) : mMaskBit(maskBit), mIID(iid) {}
    uint32_t Test(const nVXSceneGraph::cICompositionTreeNode* node) const override;

private:
    uint32_t mMaskBit;
    uint32_t mIID;
};

// The first data-list extension of the node after `after` (from the first extension when null) whose name
// equals `name` without regard to ASCII case; null when there is none, when `after` is the last extension,
// or when a name (given or stored) is null. Borrowed: the node keeps the only reference.
nVXSceneGraph::cIDataListExtension* NextDataList(const nVXSceneGraph::cIObjectGraphNode* node,
                                                 const char* name,
                                                 const nVXSceneGraph::cIDataListExtension* after);

// Removes every data list of the node whose name equals `name` without regard to case (each successor is
// found before the current one is removed).
void RemoveDataListsByName(nVXSceneGraph::cIObjectGraphNode* node, const char* name);

// The scene-graph system service's display list, found at the first call that finds the service and kept
// for the life of the process (without a reference); null while there is no service.
nVXSceneGraph::cIDisplayList* DisplayList();

// Removes from the node every extension that Supports the interface.
void RemoveExtensionsByIID(uint32_t iid, nVXSceneGraph::cIObjectGraphNode* node);

// RemoveExtensionsByIID on every node of the branch, the root included.
void RemoveExtensionsFromBranch(uint32_t iid, nVXSceneGraph::cICompositionTreeNode* root);

} // namespace nKJSceneGraph
