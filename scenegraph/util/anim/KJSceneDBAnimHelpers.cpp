/*
 * Attaches choreography queues to scene nodes as extensions, finds them again, and uses a queue to
 * restretch the skeleton below its owner or to reach its running look-at animation. The pointers
 * handed out are borrowed: the local smart pointers give up their references on return, so a queue
 * lives through its node and an animation through its handler. Stretching is relative. The factor
 * stored in the queue describes how the bone translations stand now, so it is read before the
 * bones are touched and replaced once they are written.
 */
#include "scenegraph/util/anim/KJSceneDBAnimHelpers.h"

#include <cmath>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXActiveAnim.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGCompositionTreeTraversal.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"

namespace nKJSceneDBAnim {

using nVXSceneDBAnim::cIBlendFunction2;
using nVXSceneDBAnim::cIChoreoQueue;
using nVXSceneDBAnim::cIChoreoRequestAnim;
using nVXSceneDBAnim::tBlendType;

namespace {

constexpr uint32_t kChoreoQueueCLSID = 0xDAFF3BDA;
constexpr uint32_t kBoneFinderCLSID = 0x5CA10CA7;

} // namespace

// Builds a new queue on each call; ChoreoQueue is the lookup for one that is already attached.
cIChoreoQueue* CreateChoreoQueue(nVXSceneGraph::cIObjectGraphNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cIChoreoQueue> queue;
    if (!VXCOM()->GetClassObject(kChoreoQueueCLSID, cIChoreoQueue::kIID, queue.AsPPVoidParam())) {
        return nullptr;
    }
    // Attaching has to come before the return, because the local reference ends there and the
    // node's is the one that keeps the queue alive.
    node->AddExtension(queue);
    // The node holds the queue now.
    return queue;
}

cIChoreoQueue* ChoreoQueue(const nVXSceneGraph::cIObjectGraphNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cIChoreoQueue> queue;
    // Looking up an extension changes nothing of the node.
    if (!const_cast<nVXSceneGraph::cIObjectGraphNode*>(node)->QIExtension(cIChoreoQueue::kIID,
                                                                          queue.AsPPVoidParam(), nullptr)) {
        return nullptr;
    }
    return queue;
}

// The lookups that can fail all run before the first bone is written, which is why a false result
// leaves both skeleton and queue as they were.
bool StretchConnectedSkeleton(cIChoreoQueue* queue, float factor, bool skipObject) {
    nVXSceneGraph::cIObjectGraphNode* ownerNode = queue != nullptr ? queue->ExtensionOwner() : nullptr;
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> owner;
    if (ownerNode == nullptr ||
        !ownerNode->QueryInterface(nVXSceneGraph::cICompositionTreeNode::kIID, owner.AsPPVoidParam())) {
        return false;
    }
    cKJAutoRefCount<nVXSceneGraph::cIFindBonesTraversal> finder;
    if (!VXCOM()->GetClassObject(kBoneFinderCLSID, nVXSceneGraph::cIFindBonesTraversal::kIID,
                                 finder.AsPPVoidParam())) {
        return false;
    }
    // Both settings have to be in place before TraverseOver, since that walk is what collects the
    // bones.
    finder->SetMaskBitPosition(queue->MaskBitPosition());
    finder->SetUntaggedBonesEnabled(false);
    finder->TraverseOver(owner);
    if (finder->NumBones() == 0) {
        return false;
    }
    const float current = queue->StretchFactor();
    for (int32_t i = 0; i < finder->NumBones(); ++i) {
        nVXSceneGraph::cITransformNode* bone = finder->Bone(i);
        if (bone == nullptr ||
            (skipObject && static_cast<nVXSceneGraph::cICompositionTreeNode*>(bone) == owner.operator->())) {
            continue;
        }
        cKJAutoRefCount<nVXSceneGraph::cIBoneDataExtension> data;
        bone->QIExtension(nVXSceneGraph::cIBoneDataExtension::kIID, data.AsPPVoidParam(), nullptr);
        // Without bone data the stretch runs along y, index 1. The scale of 0 is a placeholder
        // that both branches below replace.
        int32_t axis = 1;
        float scale = 0.0f;
        if (data != nullptr) {
            axis = data->StretchAxis();
            const float weight = data->StretchFactor();
            const float divisor = (current - 1.0f) * weight + 1.0f;
            // A bone that the current stretch collapsed cannot be scaled back.
            if (divisor == 0.0f) {
                continue;
            }
            // Undoes the current stretch and applies the new one in a single factor. With weight
            // 0.5, going from 1 to 2 gives 1.5 / 1 = 1.5, and going on from 2 to 3 gives 2 / 1.5,
            // so the bone ends at twice its unstretched length.
            scale = ((factor - 1.0f) * weight + 1.0f) / divisor;
        } else {
            if (current == 0.0f) {
                continue;
            }
            scale = factor / current;
        }
        // Also keeps the index into the three-component translation in range.
        if (axis < 0 || axis > 2) {
            continue;
        }
        nVXNumerics::cVector3f translation = bone->Transform().Translation();
        translation[axis] *= scale;
        bone->SetTranslation(translation);
    }
    // The next call divides by this value. Were it left at 1 after a stretch to 2, a following
    // stretch to 3 would bring a bone without data to 6 times its length.
    queue->SetStretchFactor(factor);
    return true;
}

nVXSceneDBAnim::cIActiveAnimLookAt* ActiveAnimLookAt(const cIChoreoQueue* queue) {
    if (queue == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<nVXSceneDBAnim::cIChoreoHandlerIK> handler;
    if (!queue->QIChoreoHandler(nVXSceneDBAnim::cIChoreoHandlerIK::kIID, handler.AsPPVoidParam(), 0)) {
        return nullptr;
    }
    cKJAutoRefCount<nVXSceneDBAnim::cIActiveAnimLookAt> lookAt;
    if (!handler->QIActiveAnim(nVXSceneDBAnim::cIActiveAnimLookAt::kIID, lookAt.AsPPVoidParam(), 0)) {
        return nullptr;
    }
    // The handler holds its running animations.
    return lookAt;
}

} // namespace nKJSceneDBAnim
