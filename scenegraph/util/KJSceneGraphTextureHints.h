#pragma once

#include <vector>

#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nVXSceneGraph {
class cICompositionTreeNode;
} // namespace nVXSceneGraph

// Which textures a branch will want, so that a loader can ask for them early.
namespace nKJSceneGraph {

// Appends to `names` the names (folded to lower case) of the textures that the material definitions bound
// to the shapes of the branch depend on: the shape-reference nodes in preorder from `node`, each node's
// shapes in order, each shape's bindings in its order, each definition's dependent textures in order.
// Duplicates are kept. A binding without a material, a material without a definition and a branch walked
// without the material manager add nothing. Main thread.
void TextureResourceNamesHintForShapesInBranch(std::vector<cStringHandleRef>* names,
                                               const nVXSceneGraph::cICompositionTreeNode* node);

} // namespace nKJSceneGraph
