/*
 * Lists a node's running animations as lines of on-screen text. It finds the node's choreography
 * queue, clears the named text output, writes the node's tag as a heading and then walks the queue
 * in index order, adding a line for each request that is running and has an animation resource.
 */
#include "anim/runtime/KJSceneDBAnimDisplay.h"

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "scenegraph/util/KJSceneGraphTextOutput.h"

namespace nKJSceneDBAnim {

namespace {

// 0xFFFF00FF: opaque magenta.
constexpr nVXGraphic4::cColorARGBPacked kLineColor{255, 0, 255, 255};

} // namespace

void DisplayActiveAnims(nVXSceneGraph::cICompositionTreeNode* node, const char* name) {
    if (node == nullptr) {
        return;
    }
    cKJAutoRefCount<nVXSceneDBAnim::cIChoreoQueue> queue;
    // The queue is looked up before anything is cleared, so a node without one keeps its existing
    // text.
    if (!node->QIExtension(nVXSceneDBAnim::cIChoreoQueue::kIID, queue.AsPPVoidParam(), nullptr)) {
        return;
    }
    nKJSceneGraph::TextOutputMaterialClearTextLines(node, name);
    nKJSceneGraph::TextOutputMaterialAddTextLine(node, name, kLineColor, nKJSceneGraph::Tag(node));
    for (uint32_t i = 0; i < queue->NumChoreoRequests(); ++i) {
        nVXSceneDBAnim::cIChoreoRequest* request = queue->ChoreoRequest(i);
        if (request == nullptr || !request->HasStartTicksPassed() || request->IsExpired()) {
            continue;
        }
        cKJAutoRefCount<nVXSceneDBAnim::cIChoreoRequestAnim> anim;
        // Requests that are not animation requests fail this query and are skipped, as are those
        // with no resource to take a name from.
        if (!request->QueryInterface(nVXSceneDBAnim::cIChoreoRequestAnim::kIID, anim.AsPPVoidParam()) ||
            anim->AnimResource() == nullptr) {
            continue;
        }
        nKJSceneGraph::TextOutputMaterialAddTextLine(node, name, kLineColor, anim->AnimResource()->Name());
    }
}

} // namespace nKJSceneDBAnim
