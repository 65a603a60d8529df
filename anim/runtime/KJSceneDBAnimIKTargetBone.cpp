/*
 * Resolves an inverse kinematics target to a scene node and its bone data. The target type first
 * selects a base node, then the bone hash decides whether that node itself is the answer or a bone
 * has to be searched for, through the node's choreography queue or else by tag in its branch.
 */
#include "anim/runtime/KJSceneDBAnimIKTargetBone.h"

#include "anim/resources/VXAnimRuntime.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/util/KJSceneGraphSkins.h"

namespace nKJSceneDBAnim {

namespace {

// The node's bone data, borrowed: the node holds its extensions.
nVXSceneGraph::cIBoneDataExtension* BoneDataOf(nVXSceneGraph::cITransformNode* node) {
    // This reference is released on return, so the pointer handed back lasts only as long as the
    // node keeps the extension.
    cKJAutoRefCount<nVXSceneGraph::cIBoneDataExtension> data;
    if (node == nullptr ||
        !node->QIExtension(nVXSceneGraph::cIBoneDataExtension::kIID, data.AsPPVoidParam(), nullptr)) {
        return nullptr;
    }
    return data;
}

} // namespace

bool FindIKTargetBone(nVXSceneGraph::cITransformNode* object,
                      const nVXSceneDBAnim::cIChoreoRequestAnim* request,
                      const nVXSceneDBAnim::cIIKTarget* target, uint32_t* hash,
                      nVXSceneGraph::cITransformNode** bone, nVXSceneGraph::cIBoneDataExtension** boneData) {
    if (bone == nullptr || boneData == nullptr || target == nullptr || request == nullptr) {
        return false;
    }
    *bone = nullptr;
    *boneData = nullptr;
    nVXSceneGraph::cITransformNode* node = nullptr;
    switch (target->TargetType()) {
    case nVXSceneDBAnim::cIIKTarget::kOtherObject:
        if (request->NumOtherObjects() == 0) {
            return false;
        }
        node = request->OtherObject(0);
        break;
    case nVXSceneDBAnim::cIIKTarget::kObjectNode:
        node = object;
        break;
    // Success with a null bone, so callers must test `bone` as well as the result.
    default:
        return true;
    }
    if (node == nullptr) {
        return false;
    }
    const uint32_t h = request->IsMirrored() ? target->MirrorBoneHashID() : target->BoneHashID();
    if (h == 0 || h == kObjectIKTargetBoneHashID) {
        if (h != 0 && hash != nullptr) {
            *hash = h;
        }
        *bone = node;
        *boneData = BoneDataOf(node);
        return true;
    }
    // Written before the search, so a lookup that finds nothing returns false with `hash` already
    // set.
    if (hash != nullptr) {
        *hash = h;
    }
    cKJAutoRefCount<nVXSceneDBAnim::cIChoreoQueue> queue;
    // A node with a queue relies on it alone: a bone missing there is not searched for in the
    // branch.
    if (node->QIExtension(nVXSceneDBAnim::cIChoreoQueue::kIID, queue.AsPPVoidParam(), nullptr) &&
        queue != nullptr) {
        *bone = queue->BoneByHashID(h, boneData);
    } else {
        // This is the request's queue, not the node's, and it only supplies the mask bit for the
        // tag search; -1 is passed when the request has none.
        const nVXSceneDBAnim::cIChoreoQueue* own = request->ChoreoQueue();
        *bone = nKJSceneGraph::FindBoneTagInBranch_DEPRECATED(h, node,
                                                              own != nullptr ? own->MaskBitPosition() : -1);
        *boneData = BoneDataOf(*bone);
    }
    return *bone != nullptr;
}

} // namespace nKJSceneDBAnim
