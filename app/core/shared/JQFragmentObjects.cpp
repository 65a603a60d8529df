/*
 * Fills one thumbnail slot with a dressed, posed character. SetupFragment prepares a copy of the
 * outfit, chooses the camera and borrows a scene; the next Tick builds the character, and the one
 * after that only marks the slot as ready. SetupScene has to come first, because ShutdownScene
 * hands the borrowed scene back only when the set-up flag is on. The face system is a service used
 * by others as well, so Tick saves its operations and restores them when it builds a face.
 */
#include "app/core/shared/JQFragmentObjects.h"

#include "anim/resources/VXChoreoQueue.h"
#include "anim/runtime/VXAnimManager.h"
#include "app/core/JQBrush.h"
#include "app/core/JQSceneFactoryService.h"
#include "app/core/shared/internal/JQFragmentAnimation.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/util/anim/KJSceneDBAnimHelpers.h"

namespace nPendra {
namespace {

using nQVMKRCore::cIQVKivoOutfitData;
namespace nAnim = nFragmentAnimation;

using tSceneFactory = cKJSysServPtr<cIJQSceneFactoryService, cIJQSceneFactoryService::kIID,
                                    cIJQSceneFactoryService::kServiceID>;
using tCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                               nQVMKRCore::cQVSkinCatalog::kServiceID>;
using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

constexpr uint32_t kOutfitCLSID = 0xAC598EAC;
constexpr uint32_t kTransformNodeCLSID = 0x65246462;
constexpr const char* kThumbnailSkinTone = "b9a94827-7544-450c-a8f4-6f643ae89a71";
constexpr const char* kFaceOverlay = "e43f3360-3a08-4755-8b83-a0d37a6c424b";
constexpr uint32_t kFaceSkinType = 9;
constexpr int32_t kFaceOperationsSlot = 9999;
constexpr uint32_t kFacePart = 8;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
constexpr uint32_t kDressingParts[] = {1, 4, 16, 8, 32};

} // namespace

cFragmentObjects::~cFragmentObjects() {
    // Named with its class because virtual dispatch no longer reaches a derived override in a
    // destructor. This version is the one that returns the borrowed scene.
    cFragmentObjects::ShutdownScene();
}

// Shutting down first makes a repeated call start afresh, with the earlier scene returned rather
// than lost.
void cFragmentObjects::SetupScene() {
    ShutdownScene();
    mSetUp = true;
}

void cFragmentObjects::ShutdownScene() {
    if (!mSetUp) {
        return;
    }
    if (mScene != nullptr) {
        // Has to come before ReturnScene, while the scene is still ours to change. The node may be
        // null here if no outfit was ever set.
        nAnim::TearDownCharacter(mScene->GetSceneNode(), mObjectNode);
        tSceneFactory factory;
        if (factory != nullptr) {
            factory->ReturnScene(mScene);
        }
    }
    mScene = nullptr;
    mObjectNode = nullptr;
    mOutfit = nullptr;
    mOutfitCopy = nullptr;
    mState = 0;
    mSetUp = false;
}

// Without a catalog the category stays 0xFFFFFFFF, which in SkinFace matches every locked shape
// whose category is not 0.
void cFragmentObjects::BeginSetup(cIQVKivoOutfitData* outfit, uint32_t category) {
    if (category == 0xFFFFFFFF) {
        tCatalog catalog;
        if (catalog != nullptr) {
            category = catalog->GetClothingDefaultCategory();
        }
    }
    mCategory = category;
    mState = 0;
    mOutfit = outfit;
}

// Swaps the held outfit for the fragment's copy, so that the later steps dress and change the copy
// and leave the caller's outfit as it was. The copy object is made on the first call and refilled
// on later ones.
bool cFragmentObjects::PrepareOutfit(bool shared) {
    if (mOutfit == nullptr) {
        return false;
    }
    if (mOutfitCopy == nullptr) {
        if (cIVXCOM* com = VXCOM()) {
            com->GetClassObject(kOutfitCLSID, cIQVKivoOutfitData::kIID, mOutfitCopy.AsPPVoidParam());
        }
    }
    if (mOutfitCopy == nullptr) {
        // Without a copy the slot would dress and pose the caller's own outfit.
        mOutfit = nullptr;
        mState = 0;
        return false;
    }
    // The copy may be the held outfit from an earlier set-up: read from a reference of our own.
    cKJAutoRefCount<cIQVKivoOutfitData> given(mOutfit);
    cIQVKivoOutfitData* copy = mOutfitCopy;
    // When the caller passes the copy back in, source and target are the same object: clearing it
    // would erase the entries about to be merged, so the refill is skipped.
    if (copy != static_cast<cIQVKivoOutfitData*>(given)) {
        copy->ClearAllEntries();
        copy->SetSpecies(given->Species());
        copy->SetAge(given->Age());
        copy->SetGender(given->Gender());
        copy->SetFitnessLevel(given->FitnessLevel());
        copy->SetHairColor(given->HairColor());
        cQVLID skin;
        skin.FromString(kThumbnailSkinTone);
        copy->SetSkinColor(skin);
        copy->SetValidParts(0);
        copy->MergeOutfits(given);
        // Only the shared form takes over the given outfit's skeleton; for the plain one, Tick
        // creates a skeleton if the copy has none.
        if (shared) {
            copy->SetCacheSkeleton(given->CacheSkeleton());
            copy->CopyCacheData(given);
        }
    }
    copy->SetupNakedEntries();
    if (shared) {
        // Only the low 16 bits of the category are passed: 0x00012004 becomes 0x2004.
        copy->ClearEntries(2, static_cast<uint16_t>(mCategory & 0xFFFF));
    }
    // Leaving out part 8 gives the mask 0xFFFFFFF7.
    copy->SetValidParts(shared ? kAllParts & ~kFacePart : kAllParts);
    mOutfit = copy;
    return true;
}

// Works from the held outfit, so it belongs after BeginSetup. With none held the age is 0, which
// AgeWord turns into "adult".
void cFragmentObjects::ChooseCamera(int32_t cameraSetting, tFragmentKind kind) {
    mCameraName = ThumbnailCameraName(cameraSetting, mOutfit != nullptr ? mOutfit->Age() : 0, kind);
}

// Can be called again for another outfit: the node is reused, and a scene already borrowed only
// gets its camera changed. A null outfit ends with an empty slot in state 0. Failing to get a
// scene is not reported; the state stays 1 and Tick still runs.
void cFragmentObjects::SetupFragment(cIQVKivoOutfitData* outfit, int32_t cameraSetting, uint32_t category) {
    BeginSetup(outfit, category);
    // Done before the test for an outfit, so that setting null also clears away the previous
    // character.
    nAnim::RemoveChildren(mObjectNode);
    if (mOutfit == nullptr) {
        return;
    }
    // PrepareOutfit puts this back to 0 if it can't make the copy.
    mState = 1;
    if (mObjectNode == nullptr) {
        if (cIVXCOM* com = VXCOM()) {
            com->GetClassObject(kTransformNodeCLSID, nVXSceneGraph::cITransformNode::kIID,
                                mObjectNode.AsPPVoidParam());
        }
        if (mObjectNode != nullptr) {
            mObjectNode->SetTag("objectnode");
        }
    }
    if (!PrepareOutfit(false)) {
        return;
    }
    ChooseCamera(cameraSetting, tFragmentKind::kPlain);
    if (mScene != nullptr) {
        mScene->InitCamera(mCameraName.c_str());
    } else {
        tSceneFactory factory;
        if (factory != nullptr) {
            factory->GetScene(kThumbnailCameraScene, mCameraName.c_str(), mScene.AsPPTypeParam());
        }
    }
    // The parent test keeps the node from being added a second time when the scene is reused.
    if (mScene != nullptr && mObjectNode != nullptr && mScene->GetSceneNode() != nullptr &&
        mObjectNode->Parent() != static_cast<nVXSceneGraph::cICompositionTreeNode*>(mScene->GetSceneNode())) {
        mScene->GetSceneNode()->AddChild(mObjectNode);
    }
    if (mScene != nullptr && mParent != nullptr) {
        nAnim::SetClearValues(mScene, mParent->ClearColor());
    }
}

// Skins the face shapes to the outfit's cached skeleton, which Tick sets up before it calls this.
// Without a face system or an outfit nothing happens, and a missing neutral shape does not stop
// the locked ones.
void cFragmentObjects::SkinFace(nVXSceneGraph::cITransformNode* root, bool lockedShapes) {
    tFaceSystem face;
    if (face == nullptr || mOutfit == nullptr) {
        return;
    }
    const uint32_t age = FACEAGE(mOutfit->Age());
    const uint32_t gender = FACEGENDER(mOutfit->Gender());
    nVXSceneGraph::cICompositionTreeNode* skeleton = mOutfit->CacheSkeleton();
    if (nVXSceneGraph::cIShape* neutral = face->NeutralShape(age, gender)) {
        mOutfit->SkinShape(root, skeleton, neutral, kFaceSkinType, "face", true);
    }
    if (!lockedShapes) {
        return;
    }
    ivector<cKJAutoRefCount<nVXSceneGraph::cIShape>> shapes;
    ivector<uint32_t> categories;
    face->LockedShapes(age, gender, &shapes, &categories);
    for (size_t i = 0; i < shapes.size(); ++i) {
        // The two lists run in parallel, and a shape without a category entry is skipped. With
        // category 6, a shape of category 4 is used (6 & 4 is 4), while one of category 8 is not.
        if (i < categories.size() && (categories[i] & mCategory) != 0) {
            mOutfit->SkinShape(root, skeleton, shapes[i], kFaceSkinType, "face", false);
        }
    }
}

// Does the whole build in the call that finds state 1. States 0 and 4 do nothing, so ticks may go
// on arriving at an empty or finished slot.
void cFragmentObjects::Tick(uint32_t) {
    if (mState == 2) {
        mState = 4;
        return;
    }
    if (mState != 1 || mOutfit == nullptr || mObjectNode == nullptr) {
        return;
    }
    // Set before the work, so the slot moves on to 4 at the next tick even if a queue, a scene or
    // a face system was missing.
    mState = 2;
    if (mOutfit->CacheSkeleton() == nullptr) {
        cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> skeleton;
        mOutfit->CreateEmptySkeleton(skeleton.AsPPTypeParam());
        mOutfit->SetCacheSkeleton(skeleton);
    }
    nVXSceneGraph::cICompositionTreeNode* skeleton = mOutfit->CacheSkeleton();
    if (skeleton != nullptr) {
        mObjectNode->AddChild(skeleton);
    }
    // A queue from an earlier outfit is used again; FitSkeleton then rebuilds its bone map for the
    // skeleton just added.
    nVXSceneDBAnim::cIChoreoQueue* queue = nKJSceneDBAnim::ChoreoQueue(mObjectNode);
    if (queue == nullptr) {
        nVXSceneDBAnim::cIAnimManagerFull* manager =
            nAnim::EnsureAnimManager(mScene != nullptr ? mScene->GetSceneNode() : nullptr);
        queue = nAnim::EnsureChoreoQueue(mObjectNode, manager);
    }
    nAnim::FitSkeleton(queue, mOutfit->Stretch(), true);
    const bool mkrFace = mParent != nullptr && mParent->GetUseMKRFace();
    const bool forceComposite = mParent != nullptr && mParent->GetForceComposite();
    if (!mkrFace) {
        mOutfit->SetupShapes(mObjectNode, mCategory, 0, true, forceComposite);
    } else {
        for (uint32_t part : kDressingParts) {
            mOutfit->SetupShapes(mObjectNode, mCategory, part, true, forceComposite);
        }
        mOutfit->CacheSkinByType(mObjectNode, kFaceSkinType);
        tFaceSystem face;
        if (face != nullptr) {
            const uint32_t age = FACEAGE(mOutfit->Age());
            const uint32_t gender = FACEGENDER(mOutfit->Gender());
            // The current operations are stored so that this face can start from an empty list.
            // UpdateMaterial and SkinFace must stay between the save and the restore, and an early
            // exit in between would leave the thumbnail's overlay in the shared service.
            face->SaveOperations(kFaceOperationsSlot);
            face->RemoveAllOperations();
            face->SetSkinTone(mOutfit->SkinColor());
            face->PushOverlayOperation(kFaceOverlay, true);
            UpdateMaterial(age, gender, forceComposite);
            SkinFace(mObjectNode, false);
            face->RestoreOperations(kFaceOperationsSlot);
        }
    }
    nAnim::RequestPose(queue, mOutfit->Age(), nullptr);
    mOutfit->SetupMorphs(mObjectNode);
    if (queue != nullptr && queue->AnimManager() != nullptr) {
        cKJAutoRefCount<nVXSceneDBAnim::cIAnimManagerFull> manager;
        // Runs an update at once, after the pose request and the morphs, so the character need not
        // wait for the next regular one.
        if (queue->AnimManager()->QueryInterface(nVXSceneDBAnim::cIAnimManagerFull::kIID,
                                                 manager.AsPPVoidParam())) {
            manager->AnimUpdate(true, true);
        }
    }
}

// Passes false for the last argument, whereas Tick passes the brush's force-composite setting.
void cFragmentObjects::PostUpdate() {
    if (mParent != nullptr && mParent->GetUseMKRFace() && mOutfit != nullptr) {
        UpdateMaterial(FACEAGE(mOutfit->Age()), FACEGENDER(mOutfit->Gender()), false);
    }
}

} // namespace nPendra
