/*
 * Builds, poses and takes apart the animated character that a thumbnail scene shows.
 * EnsureAnimManager gives the scene node a manager with a timer, EnsureChoreoQueue gives the
 * character's node a queue, FitSkeleton maps the bones, and RequestPose then puts the pose on that
 * queue, timed by the manager's timer. TearDownCharacter takes the queue, the node and the manager
 * out again. The functions keep no state of their own: what they create is found again through the
 * scene graph nodes.
 */
#include "app/core/shared/internal/JQFragmentAnimation.h"

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXAnimServices.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoRequestAnim.h"
#include "app/core/JQScene.h"
#include "app/core/shared/JQFragmentNames.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "numerics/VXCompGeomTransform.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/anim/KJSceneDBAnimHelpers.h"

namespace nPendra::nFragmentAnimation {
namespace {

using namespace nVXSceneDBAnim;

using tAnimSystem =
    cKJSysServPtr<cISceneDBAnimSystem, cISceneDBAnimSystem::kIID, cISceneDBAnimSystem::kServiceID>;

constexpr uint32_t kAnimManagerCLSID = 0x5AFEEF66;
constexpr uint32_t kAnimTimerCLSID = 0xFAFEF2F2;
constexpr uint32_t kAnimHandlerCLSID = 0xA9DE6C9C;
constexpr uint32_t kIKHandlerCLSID = 0x68ECE76A;
constexpr uint32_t kAnimResourceType = 0xFB00791E;
constexpr uint32_t kClearTargetAndDepth = 3;

// Without the COM framework the result stays null. Callers test the returned pointer, as no
// separate status is reported.
template <class I> cKJAutoRefCount<I> Make(uint32_t clsid, uint32_t iid = I::kIID) {
    cKJAutoRefCount<I> object;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, iid, object.AsPPVoidParam());
    }
    return object;
}

// Turns the age into an animation name, the name into a resource key and the key into a loaded
// resource. The chain of tests stops at the first step that fails, and each failure gives the same
// null result.
cKJAutoRefCount<cIAnimResource> LoadPose(uint32_t age) {
    cKJAutoRefCount<cIAnimResource> pose;
    cIQVPersistSystem* persist = QV::PersistSystem();
    cIVXPersistResourceManager* manager =
        persist != nullptr ? persist->AsIVXPersistResourceManager() : nullptr;
    cVXPersistResourceKey key;
    if (manager == nullptr ||
        !nKJSceneGraph::CreateKeyFromName(&key, PoseAnimationName(age), kAnimResourceType, nullptr) ||
        !manager->GetResource(key, cIAnimResource::kIID, pose.AsPPVoidParam(), 0, nullptr)) {
        return {};
    }
    return pose;
}

} // namespace

void SetClearValues(cIScene* scene, const nVXGraphic4::cColorARGB& color) {
    nVXSceneGraph::cIViewerRefNode* viewer = scene != nullptr ? scene->GetViewerRef() : nullptr;
    if (viewer == nullptr) {
        return;
    }
    nVXSceneGraph::cIViewerRefNodeBase::cClearValues clear;
    clear.flags = kClearTargetAndDepth;
    // The array is filled alpha first: with a and r at 1 and the others at 0 it reads 1, 1, 0, 0.
    clear.color[0] = color.a;
    clear.color[1] = color.r;
    clear.color[2] = color.g;
    clear.color[3] = color.b;
    clear.z = 1.0f;
    clear.stencil = 0;
    viewer->SetClearValues(clear);
}

// Looks the manager up among the scene node's extensions and returns a borrowed pointer, because
// the local reference ends with this function. A caller that goes on to break the extension chain
// has to take a reference first, as TearDownCharacter does.
cIAnimManagerFull* AnimManager(nVXSceneGraph::cISceneNode* sceneNode) {
    cKJAutoRefCount<cIAnimManagerFull> manager;
    if (sceneNode == nullptr ||
        !sceneNode->QIExtension(cIAnimManagerFull::kIID, manager.AsPPVoidParam(), nullptr)) {
        return nullptr;
    }
    // The scene node's extension chain keeps it.
    return manager;
}

// Finds or creates, so a scene that is set up again keeps its one manager. A new manager goes both
// to the scene node, where AnimManager looks for it, and to the animation system. The timer is
// tested apart from the manager, so a manager found without one gets one too. The result is null
// without a scene node, or when a manager is needed and it or the system is missing; a timer that
// can't be made does not fail the call.
cIAnimManagerFull* EnsureAnimManager(nVXSceneGraph::cISceneNode* sceneNode) {
    if (sceneNode == nullptr) {
        return nullptr;
    }
    tAnimSystem system;
    cIAnimManagerFull* found = AnimManager(sceneNode);
    if (found == nullptr) {
        cKJAutoRefCount<cIAnimManagerFull> manager = Make<cIAnimManagerFull>(kAnimManagerCLSID);
        if (manager == nullptr || system == nullptr) {
            return nullptr;
        }
        sceneNode->AddExtension(manager);
        system->AddAnimManager(manager);
        // The raw pointer may outlive this block's reference because the node's extension chain
        // now keeps the manager.
        found = manager;
    }
    if (found->AnimTimer() == nullptr && system != nullptr) {
        cKJAutoRefCount<cIAnimTimerFull> timer = Make<cIAnimTimerFull>(kAnimTimerCLSID);
        if (timer != nullptr) {
            found->SetAnimTimer(timer);
            system->AddAnimTimer(timer);
            timer->Start();
        }
    }
    return found;
}

// A queue already on the node comes back as it is, which keeps the handlers from being added
// twice. With a null manager the queue is still made and given its handlers, but it is registered
// nowhere.
cIChoreoQueue* EnsureChoreoQueue(nVXSceneGraph::cITransformNode* node, cIAnimManagerFull* manager) {
    if (node == nullptr) {
        return nullptr;
    }
    if (cIChoreoQueue* queue = nKJSceneDBAnim::ChoreoQueue(node)) {
        return queue;
    }
    cIChoreoQueue* queue = nKJSceneDBAnim::CreateChoreoQueue(node);
    if (queue == nullptr) {
        return nullptr;
    }
    if (manager != nullptr) {
        manager->AddChoreoQueue(queue);
    }
    // A handler that can't be created is skipped, and the other one is still added.
    for (uint32_t clsid : {kAnimHandlerCLSID, kIKHandlerCLSID}) {
        if (cKJAutoRefCount<cIChoreoHandler> handler = Make<cIChoreoHandler>(clsid); handler != nullptr) {
            queue->AddChoreoHandler(handler);
        }
    }
    queue->SetStretchFactor(1.0f);
    return queue;
}

// Readies the queue for the skeleton now under its node. The bone map is cleared before it is
// built because the queue outlives a change of outfit, and the old map describes bones that may be
// gone. The object transform is taken last, from the skeleton as already stretched.
void FitSkeleton(cIChoreoQueue* queue, float stretch, bool resetStretchFactor) {
    if (queue == nullptr) {
        return;
    }
    queue->ClearBoneMap();
    queue->InitBoneMap(false);
    // Back to 1 before the new stretch is applied, so that the factor of an earlier outfit does
    // not carry over.
    if (resetStretchFactor) {
        queue->SetStretchFactor(1.0f);
    }
    nKJSceneDBAnim::StretchConnectedSkeleton(queue, stretch, true);
    queue->InitObjectTransformFromSkeleton();
}

// Asks the queue to play the age's pose once, from its start to its end, at full weight and normal
// speed. Without a queue or a pose resource nothing is requested and the caller is not told. A
// null target leaves the object transform of the request unset.
void RequestPose(cIChoreoQueue* queue, uint32_t age, nVXSceneGraph::cITransformNode* target) {
    if (queue == nullptr) {
        return;
    }
    cKJAutoRefCount<cIAnimResource> pose = LoadPose(age);
    if (pose == nullptr) {
        return;
    }
    nKJSceneDBAnim::cAnimRequestParams params;
    params.anim = pose;
    params.currentTicks = nKJSceneDBAnim::kUnknownTicks;
    cIAnimManager* manager = queue->AnimManager();
    cKJAutoRefCount<cIAnimTimerFull> timer;
    if (manager != nullptr && manager->AnimTimer() != nullptr) {
        manager->AnimTimer()->QueryInterface(cIAnimTimerFull::kIID, timer.AsPPVoidParam());
    }
    // The start is the timer's current frame time, or tick 0 when the queue has no manager or no
    // full timer.
    params.startTicks = timer != nullptr ? timer->FrameTime() : 0;
    params.startPortion = 0.0f;
    params.endPortion = 1.0f;
    params.expirationRule = static_cast<cIChoreoRequest::tExpirationRule>(3);
    params.priority = 1;
    params.weight = 1.0f;
    params.weightBlendFunction = nullptr;
    params.mirrored = false;
    params.loops = 1;
    params.speed = 1.0f;
    params.headingOffset = 0.0f;
    // Declared outside the branch below because the parameters store its address: it must still
    // exist when the request is created at the end.
    nVXCompGeom::cOrthogonalTransform transform;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> parent;
    if (target != nullptr) {
        transform = target->Transform();
        params.objectTransform = &transform;
        if (nVXSceneGraph::cICompositionTreeNode* above = target->Parent()) {
            above->QueryInterface(nVXSceneGraph::cITransformNode::kIID, parent.AsPPVoidParam());
        }
        params.objectTransformParent = parent;
    }
    params.externalRequest = true;
    cKJAutoRefCount<cIChoreoRequestAnim> request;
    nKJSceneDBAnim::CreateChoreoAnimRequest(request.AsPPTypeParam(), queue, params);
}

// Takes the first child again and again, since each removal changes the list being walked. A null
// node is accepted, which callers use before their node exists.
void RemoveChildren(nVXSceneGraph::cICompositionTreeNode* node) {
    if (node == nullptr) {
        return;
    }
    while (nVXSceneGraph::cICompositionTreeNode* child = node->FirstChild()) {
        node->RemoveChild(child);
    }
}

// Removes the character and then the animation manager from the scene. The queue has to be on the
// removal list before the lists are processed, and the manager is shut down last because the steps
// before it still call it. A null node skips the character's part, but the manager goes all the
// same.
void TearDownCharacter(nVXSceneGraph::cISceneNode* sceneNode, nVXSceneGraph::cITransformNode* node) {
    cIAnimManagerFull* manager = AnimManager(sceneNode);
    if (manager == nullptr) {
        // The scene goes back to the factory and is lent again: it must not keep this character.
        if (node != nullptr && node->Parent() != nullptr) {
            node->Parent()->RemoveChild(node);
        }
        return;
    }
    // Held across the steps: the manager leaves the node's extension chain on Shutdown.
    cKJAutoRefCount<cIAnimManagerFull> held(manager);
    if (node != nullptr) {
        RemoveChildren(node);
        if (cIChoreoQueue* queue = nKJSceneDBAnim::ChoreoQueue(node)) {
            queue->Shutdown(true);
            manager->AddToRemovalList(queue);
        }
        if (nVXSceneGraph::cICompositionTreeNode* parent = node->Parent()) {
            parent->RemoveChild(node);
        }
    }
    manager->ProcessRemovalLists();
    tAnimSystem system;
    if (system != nullptr) {
        // A negative index means that the system does not know this manager, so there is nothing
        // to remove.
        const int32_t index = system->IndexOfAnimManager(manager);
        if (index >= 0) {
            system->RemoveAnimManager(index, true);
        }
    }
    manager->Shutdown();
}

// Moves the outfit's cached skeleton under the root, wherever it hung before. A skeleton that is
// already there is left alone, so repeated calls change nothing.
void AttachCachedSkeleton(nQVMKRCore::cIQVKivoOutfitData* outfit, nVXSceneGraph::cITransformNode* root) {
    nVXSceneGraph::cICompositionTreeNode* skeleton = outfit != nullptr ? outfit->CacheSkeleton() : nullptr;
    if (skeleton == nullptr || root == nullptr ||
        skeleton->Parent() == static_cast<nVXSceneGraph::cICompositionTreeNode*>(root)) {
        return;
    }
    // Removing the skeleton from its old parent gives up that parent's hold on it; this reference
    // keeps it alive until the root has it.
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> held(skeleton);
    if (nVXSceneGraph::cICompositionTreeNode* parent = skeleton->Parent()) {
        parent->RemoveChild(skeleton);
    }
    root->AddChild(skeleton);
}

} // namespace nPendra::nFragmentAnimation
