/*
 * Poses one global root, shared through the parent brush, for slots that show an outfit or a set
 * of face operations. Setup borrows or reuses the brush's global scene, attaches the root to it
 * and sets the state to 1; the work itself is spread over later Tick calls that advance the state.
 * The face system is shared as well, so its tones and operations are saved before a build and put
 * back afterwards. Parent, root and outfit are checked at the start of each Tick, and the helpers
 * it calls rely on that.
 */
#include "anim/resources/VXChoreoQueue.h"
#include "app/core/JQBrush.h"
#include "app/core/JQSceneFactoryService.h"
#include "app/core/shared/JQFragmentObjects.h"
#include "app/core/shared/internal/JQFragmentAnimation.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "framework/KJSysServPtr.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/util/anim/KJSceneDBAnimHelpers.h"

namespace nPendra {
namespace {

namespace nAnim = nFragmentAnimation;

using tSceneFactory = cKJSysServPtr<cIJQSceneFactoryService, cIJQSceneFactoryService::kIID,
                                    cIJQSceneFactoryService::kServiceID>;
using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

constexpr uint32_t kFaceSkinType = 9;
constexpr uint32_t kFacePart = 8;
constexpr int32_t kFaceOperationsSlot = 999;
constexpr uint32_t kDressingParts[] = {1, 4, 16, 8, 32};
const cQVLID kNoTone{};

// The face system's skin and hair tones, put back when the build is done.
class cKeptTones {
public:
    // The face pointer is only borrowed. Callers declare their service pointer before this object,
    // so it is destroyed later and is still valid when the destructor restores the tones.
    explicit cKeptTones(nQVMKRCore::cIQVMKRFaceSystem* face)
        : mFace(face), mSkin(face->GetSkinTone()), mHair(face->GetHairTone()) {}
    // A copy would write the tones back a second time, at the end of its own lifetime.
    cKeptTones(const cKeptTones&) = delete;
    cKeptTones& operator=(const cKeptTones&) = delete;
    ~cKeptTones() {
        mFace->SetSkinTone(mSkin);
        mFace->SetHairTone(mHair);
    }

private:
    nQVMKRCore::cIQVMKRFaceSystem* mFace;
    cQVLID mSkin;
    cQVLID mHair;
};

} // namespace

// Common setup for both fragment kinds. A face operation skips PrepareOutfit and asks for its own
// camera kind. False means that the root or the outfit is absent or that the outfit could not be
// prepared.
bool cSharedResourcesFragment::SetupOnGlobalRoot(int32_t cameraSetting, bool faceOperation) {
    nVXSceneGraph::cITransformNode* root = mParent != nullptr ? mParent->GlobalRoot() : nullptr;
    if (root == nullptr || mOutfit == nullptr) {
        return false;
    }
    mState = 1;
    if (!faceOperation && !PrepareOutfit(true)) {
        return false;
    }
    ChooseCamera(cameraSetting, faceOperation ? tFragmentKind::kFaceOperation : tFragmentKind::kShared);
    cIScene* scene = mParent->GlobalScene();
    // The first slot borrows the scene and stores it in the brush; later slots find it there and
    // only switch the camera.
    if (scene == nullptr) {
        cKJAutoRefCount<cIScene> lent;
        tSceneFactory factory;
        if (factory != nullptr &&
            factory->GetScene(kThumbnailCameraScene, mCameraName.c_str(), lent.AsPPTypeParam())) {
            mParent->SetGlobalScene(lent);
        }
        scene = mParent->GlobalScene();
    } else {
        // The answer is not used, because cScene::InitCamera also gives false when this camera is
        // already the current one.
        scene->InitCamera(mCameraName.c_str());
    }
    nVXSceneGraph::cISceneNode* sceneNode = scene != nullptr ? scene->GetSceneNode() : nullptr;
    if (sceneNode == nullptr) {
        return true;
    }
    // The root stays attached from slot to slot, so it is added only when it hangs under another
    // parent or none.
    if (root->Parent() != static_cast<nVXSceneGraph::cICompositionTreeNode*>(sceneNode)) {
        sceneNode->AddChild(root);
    }
    nAnim::SetClearValues(scene, mParent->ClearColor());
    nVXSceneDBAnim::cIAnimManagerFull* manager = nAnim::EnsureAnimManager(sceneNode);
    // The order is fixed by the arguments: the queue needs the manager, and fitting the skeleton
    // needs the queue.
    nAnim::FitSkeleton(nAnim::EnsureChoreoQueue(root, manager), mOutfit->Stretch(), false);
    return true;
}

void cSharedResourcesFragment::SetupFragment(nQVMKRCore::cIQVKivoOutfitData* outfit, int32_t cameraSetting,
                                             uint32_t category) {
    BeginSetup(outfit, category);
    SetupOnGlobalRoot(cameraSetting, false);
}

// Sets up the shapes part by part in the order of kDressingParts: 1, 4, 16, 8, 32. The parent and
// the outfit must not be null, which Tick has checked.
void cSharedResourcesFragment::Dress() {
    nVXSceneGraph::cITransformNode* root = mParent->GlobalRoot();
    const bool forceComposite = mParent->GetForceComposite();
    for (uint32_t part : kDressingParts) {
        mOutfit->SetupShapes(root, mCategory, part, true, forceComposite);
    }
}

// Advances one state per call. After setup the first tick handles the face and leaves state 2
// without dressing; the second dresses and leaves 3, the third dresses and leaves 4. Later ticks
// stay at 4 and dress again.
void cSharedResourcesFragment::Tick(uint32_t) {
    nVXSceneGraph::cITransformNode* root = mParent != nullptr ? mParent->GlobalRoot() : nullptr;
    if (root == nullptr || mOutfit == nullptr || mState == 0) {
        return;
    }
    nAnim::AttachCachedSkeleton(mOutfit, root);
    switch (mState) {
    case 1: {
        mState = 2;
        tFaceSystem face;
        // An outfit that has the face part itself needs no built face. The state has already moved
        // on, so the next tick goes straight to dressing.
        if ((mOutfit->ValidParts() & kFacePart) != 0 || face == nullptr) {
            return;
        }
        // The shared character is a thumbnail: the face system's tones go back to what the preview
        // character wears once its face is built.
        cKeptTones kept(face);
        // An outfit without a tone of its own keeps the one the face system currently has.
        if (mOutfit->SkinColor() != kNoTone) {
            face->SetSkinTone(mOutfit->SkinColor());
        }
        if (mOutfit->HairColor() != kNoTone) {
            face->SetHairTone(mOutfit->HairColor());
        }
        mOutfit->CacheSkinByType(root, kFaceSkinType);
        SkinFace(root, true);
        return;
    }
    case 2:
        mState = 3;
        break;
    case 3:
        mState = 4;
        break;
    default:
        break;
    }
    Dress();
}

bool cSharedResourcesFragment::UpdateAnim() {
    nVXSceneGraph::cITransformNode* root = mParent != nullptr ? mParent->GlobalRoot() : nullptr;
    if (mState != 4 || root == nullptr || mOutfit == nullptr) {
        return true;
    }
    nVXSceneDBAnim::cIChoreoQueue* queue = nKJSceneDBAnim::ChoreoQueue(root);
    // A new pose is requested only once the queue is empty, so polling this method does not
    // restart a pose that is still running.
    if (queue != nullptr && queue->NumChoreoRequests() == 0) {
        nAnim::RequestPose(queue, mOutfit->Age(), root);
    }
    return true;
}

void cFaceOpFragment::SetupFragment(nQVMKRCore::cIQVKivoOutfitData* outfit, int32_t cameraSetting,
                                    uint32_t category) {
    BeginSetup(outfit, category);
    SetupOnGlobalRoot(cameraSetting, true);
}

// The first tick after setup only requests the pose and leaves state 2. The next goes from 2
// directly to 4 and applies the face, and each later tick applies it again.
void cFaceOpFragment::Tick(uint32_t) {
    nVXSceneGraph::cITransformNode* root = mParent != nullptr ? mParent->GlobalRoot() : nullptr;
    if (root == nullptr || mOutfit == nullptr || mState == 0) {
        return;
    }
    nAnim::AttachCachedSkeleton(mOutfit, root);
    if (mState == 1) {
        mState = 2;
        nAnim::RequestPose(nKJSceneDBAnim::ChoreoQueue(root), mOutfit->Age(), root);
        return;
    }
    if (mState == 2) {
        mState = 4;
    }
    ApplyFace();
}

// Builds the face from this fragment's operations alone: the current ones are saved and removed,
// the fragment's are pushed, material and skin are made, and the saved ones return. Without a face
// system only the skin is cached.
void cFaceOpFragment::ApplyFace() {
    nVXSceneGraph::cITransformNode* root = mParent->GlobalRoot();
    mOutfit->CacheSkinByType(root, kFaceSkinType);
    tFaceSystem face;
    if (face == nullptr) {
        return;
    }
    cKeptTones kept(face);
    // Saving has to come before the removal, or there would be nothing to restore at the end.
    face->SaveOperations(kFaceOperationsSlot);
    face->RemoveAllOperations();
    face->SetSkinTone(mOutfit->SkinColor());
    face->SetHairTone(mOutfit->HairColor());
    for (const cQVLID& op : mOps) {
        // The string is held in a local so that the pointer from c_str stays valid through the
        // pushes below.
        const std::string text = op.ToString();
        if (mOpType == kOverlays) {
            face->PushOverlayOperation(text.c_str(), true);
        } else if (mOpType == kArchetype) {
            // The region mask is pushed again ahead of each archetype operation, so two ids give
            // mask, archetype, mask, archetype.
            face->PushRegionMaskOperation(mMask.ToChar());
            face->PushArchetypeOperation(text.c_str(), 1.0f);
        }
    }
    const uint32_t age = FACEAGE(mOutfit->Age());
    const uint32_t gender = FACEGENDER(mOutfit->Gender());
    // This and SkinFace run while the fragment's tones and operations are in force, so neither may
    // move below the restore.
    UpdateMaterial(age, gender, mParent->GetForceComposite());
    SkinFace(root, true);
    // The operations come back here; the tones follow when `kept` goes out of scope.
    face->RestoreOperations(kFaceOperationsSlot);
}

} // namespace nPendra
