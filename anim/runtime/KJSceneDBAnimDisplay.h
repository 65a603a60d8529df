#pragma once

namespace nVXSceneGraph {
class cICompositionTreeNode;
} // namespace nVXSceneGraph

namespace nKJSceneDBAnim {

// Rewrites the lines of the node's text billboard `name` (see nKJSceneGraph::AddTextOutputBillboard): the
// node's tag, then the resource name of every animation request of its choreography queue that has
// started and not expired, all in magenta. A node without a queue, or without that billboard, is left as it
// is. Main thread.
void DisplayActiveAnims(nVXSceneGraph::cICompositionTreeNode* node, const char* name);

} // namespace nKJSceneDBAnim
