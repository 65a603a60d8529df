#pragma once

#include <cstdint>

namespace nVXEvent {
class cIEventHeader;
}
namespace nVXSceneGraph {
class cICompositionTreeNode;
class cIFindAttributeNodesTraversal;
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

} // namespace nKJSceneGraph
