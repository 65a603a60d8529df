/*
 * Builds the preview character and keeps its outfit current. MergeWithPreviewKivo folds a screen's
 * outfit into mPreviewKivo, sets up the face system from that outfit's face and ends in
 * UpdatePreviewKivo, which picks the category and calls BuildPreviewKivo. That method empties the
 * object root and refills it in a fixed order: skeleton, scene parent, choreography queue, shapes,
 * face, pose, morphs. The steps share mPreviewKivo, mPreviewSkeleton and mObjectRoot, so a changed
 * outfit needs a rebuild before the scene nodes follow it.
 */
#include "app/core/application/JQUIController.h"

#include <cstdio>
#include <strings.h>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimServices.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/runtime/KJSceneDBAnimRequestHelpers.h"
#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoRequestAnim.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "scenegraph/util/anim/KJSceneDBAnimHelpers.h"

// The preview character of the UI controller: its scene nodes rebuilt below the object root, and the merge
// of a screen's outfit into it.
namespace nPendra {
namespace {

using namespace nVXSceneDBAnim;
using nQVMKRCore::cIQVKivoOutfitData;

using tResourceManager = cKJSysServPtr<cIVXPersistResourceManager, 0x656B8EFC, 0x056B906E>;
using tPersistSystem = cKJSysServPtr<cIQVPersistSystem, cIQVPersistSystem::kIID, 0x056B906E>;
using tAnimSystem = cKJSysServPtr<cISceneDBAnimSystem, 0xFAFEED6C, 0xBAFEED76>;
using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, 0xCB7D64F8, 0xEB7D6513>;
using tCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                               nQVMKRCore::cQVSkinCatalog::kServiceID>;

// The -1 that MergeWithPreviewKivo passes as a category becomes this value once cast to uint32_t.
constexpr uint32_t kAllCategories = 0xFFFFFFFF;
constexpr uint32_t kAnimManagerCLSID = 0x5AFEEF66;
constexpr uint32_t kAnimManagerIID = 0x3AFEEF61;
constexpr uint32_t kAnimTimerCLSID = 0xFAFEF2F2;
constexpr uint32_t kAnimTimerIID = 0x3AFEF2ED;
constexpr uint32_t kChoreoHandlerIID = 0xDAFF38C3;
constexpr uint32_t kChoreoHandlers[] = {0xA9DE6C9C, 0x68ECE76A};
constexpr uint32_t kOutfitCLSID = 0xAC598EAC;
constexpr uint32_t kCompactAnimType = 0xFB00791E;
constexpr uint32_t kCompactAnimIID = 0x7B007916;
constexpr uint32_t kSkinEntryIID = 0xEBCF3E20;
constexpr uint32_t kResourceNodeIID = 0xE519C92C;
constexpr uint32_t kFacialDataType = 0xCCCEF852;
constexpr uint32_t kFaceSkinType = 9;
// Part 2, the face, is left out because BuildPreviewKivo skins it from the face system in its own
// step.
constexpr uint32_t kShapeParts[] = {1, 4, 8, 32};
constexpr uint16_t kClothingParts[] = {4, 16, 8};
constexpr uint16_t kFacePart = 2;
// Every bit except the one of value 8.
constexpr uint32_t kAllValidParts = 0xFFFFFFF7;
// Together 0x180, the bits MergeWithPreviewKivo clears when age or gender changes.
constexpr uint16_t kFaceValidParts = 0x80 | 0x100;
constexpr const char* kSlotTag = "slot_vantu_0";
constexpr uint32_t kTagStopBit = 14;

// Gives a null reference when there is no COM object or the class object cannot be had, so callers
// test the result before using it.
template <class I> cKJAutoRefCount<I> Make(uint32_t clsid, uint32_t iid = I::kIID) {
    cKJAutoRefCount<I> object;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, iid, object.AsPPVoidParam());
    }
    return object;
}

// The pose of an age: none for age 32.
const char* PoseName(uint32_t age) {
    switch (age) {
    case 1:
        return "p-mkr-clothingpose_anim";
    case 2:
        return "c-idle-neutral-armsHips-wtC-breatheLoop_anim";
    case 4:
        return "t-idle-neutral-vantu_anim";
    case 32:
        return nullptr;
    // Ages 8 and 16 share this pose, and so does any age not listed above.
    default:
        return "a-idle-neutral-armsHips-wtC-breatheLoop_anim";
    }
}

uint32_t DefaultCategory() {
    tCatalog catalog;
    return catalog != nullptr ? catalog->GetClothingDefaultCategory() : 0;
}

// Adds up the entries of the clothing parts in one category; a part without a list adds nothing.
// Zero makes BuildPreviewKivo fall back to the default category.
size_t ClothingEntries(const cIQVKivoOutfitData* outfit, uint32_t category) {
    size_t count = 0;
    for (uint16_t part : kClothingParts) {
        if (const nQVMKRCore::tResourceKeyList* list =
                outfit->GetEntryList(part, static_cast<uint16_t>(category))) {
            count += list->size();
        }
    }
    return count;
}

// The scene's animation manager, made with its timer when the scene has none; null without the system.
cIAnimManagerFull* EnsureAnimManager(nVXSceneGraph::cISceneNode* scene) {
    if (scene == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cIAnimManagerFull> manager;
    // A manager already attached to the scene is reused, so repeated calls do not stack up
    // managers or timers.
    if (scene->QIExtension(kAnimManagerIID, manager.AsPPVoidParam(), nullptr) && manager != nullptr) {
        return manager;
    }
    tAnimSystem animation;
    manager = Make<cIAnimManagerFull>(kAnimManagerCLSID, kAnimManagerIID);
    if (manager == nullptr) {
        return nullptr;
    }
    scene->AddExtension(manager);
    if (animation != nullptr) {
        animation->AddAnimManager(manager);
    }
    // A manager that already brings a timer keeps it. A new timer is attached and registered
    // before it is started.
    if (manager->AnimTimer() == nullptr) {
        cKJAutoRefCount<cIAnimTimerFull> timer = Make<cIAnimTimerFull>(kAnimTimerCLSID, kAnimTimerIID);
        if (timer != nullptr) {
            manager->SetAnimTimer(timer);
            if (animation != nullptr) {
                animation->AddAnimTimer(timer);
            }
            timer->Start();
        }
    }
    // The scene's extension chain keeps it.
    return manager;
}

// The face shape of the outfit's first face entry that has one, with the archetype name of its resource node.
struct tFoundFace {
    cKJAutoRefCount<nVXSceneGraph::cIShape> shape;
    std::string archetype;
};

// Follows each face entry of the active category to its skin entry, then to the resource node,
// then to the shape with a "face" subset. An entry that fails at one of these steps is passed
// over; when none succeeds the result has a null shape and an empty name.
tFoundFace FindFace(const cIQVKivoOutfitData* outfit) {
    tFoundFace found;
    tResourceManager resources;
    const nQVMKRCore::tResourceKeyList* entries = outfit->GetEntryList(kFacePart, outfit->ActiveCategory());
    if (resources == nullptr || entries == nullptr) {
        return found;
    }
    for (const cVXPersistResourceKey& entryKey : *entries) {
        cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry;
        if (!resources->GetResource(entryKey, kSkinEntryIID, entry.AsPPVoidParam(), 0, nullptr) ||
            entry == nullptr) {
            continue;
        }
        cVXPersistResourceKey nodeKey = entry->ResourceKey();
        cKJAutoRefCount<nVXSceneGraph::cIResourceNode> node;
        if (!resources->GetResource(nodeKey, kResourceNodeIID, node.AsPPVoidParam(), 0, nullptr) ||
            node == nullptr) {
            // The node is tried first under the key the skin entry gives, then under the group of
            // the outfit's own entry. The changed group stays in nodeKey and so ends up in the
            // archetype name.
            nodeKey.group = entryKey.group;
            node = nullptr;
            resources->GetResource(nodeKey, kResourceNodeIID, node.AsPPVoidParam(), 0, nullptr);
        }
        if (node == nullptr || node->FirstChild() == nullptr) {
            continue;
        }
        cKJAutoRefCount<nVXSceneGraph::cIShape> shape;
        cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> geometry;
        FindFirstShapeWithSubset(nKJSceneGraph::FindFirstShapeRef(node), "face", shape.AsPPTypeParam(),
                                 geometry.AsPPTypeParam());
        if (geometry == nullptr) {
            continue;
        }
        // Type 2, group 5 and instance 7 give "2:5:7:". Three ints of up to 11 characters, three
        // colons and the terminator need at most 37 bytes, so 40 are enough.
        char name[40];
        std::snprintf(name, sizeof(name), "%d:%d:%d:", static_cast<int>(nodeKey.type),
                      static_cast<int>(nodeKey.group), static_cast<int>(nodeKey.instance));
        found.shape = shape;
        found.archetype = name;
        return found;
    }
    return found;
}

// The material bound to the shape's "face" subset (the subset compared without case); empty when none.
std::string FaceMaterial(nVXSceneGraph::cIShape* shape) {
    nVXSceneGraph::cIMaterialManager* materials = nKJSceneGraph::MaterialManager();
    if (shape == nullptr || materials == nullptr) {
        return {};
    }
    for (auto bindings = shape->SubsetBindings(nullptr); !bindings.AtEnd(); bindings.Next()) {
        const nVXSceneGraph::cSubsetBinding& binding = bindings.Current();
        if (binding.subsetName != nullptr && strcasecmp(binding.subsetName, "face") == 0) {
            const char* name = materials->MaterialInfoFromHandle(binding.materialHandle).name;
            // A std::string must not be built from a null pointer, so a material without a name
            // counts as empty.
            return name != nullptr ? name : "";
        }
    }
    return {};
}

} // namespace

const cQVLID& cJQUIController::GetMannequinTone() {
    return mMannequinTone;
}

void cJQUIController::SetMannequinTone(const cQVLID& tone) {
    mMannequinTone = tone;
}

nQVMKRCore::cIQVKivoOutfitData* cJQUIController::GetPreviewKivo() {
    return mPreviewKivo;
}

// Lets go of the outfit but leaves the scene nodes as they are; the old character is cleared by
// the next UpdatePreviewKivo, which is why SwitchMode and RunQuitSequence call it straight after.
void cJQUIController::ReleasePreviewKivo() {
    mPreviewKivo = nullptr;
}

// The fade comes first and runs even when there is no object root to build under. A category other
// than -1 is passed on unchanged.
void cJQUIController::UpdatePreviewKivo(int32_t category, bool rebuildShapes, bool fade) {
    if (fade) {
        Fade();
    }
    if (mObjectRoot == nullptr) {
        return;
    }
    uint32_t chosen = static_cast<uint32_t>(category);
    if (chosen == kAllCategories) {
        // The active category is cut to its low 16 bits: 0x00010002 would give 2.
        chosen = mPreviewKivo != nullptr ? mPreviewKivo->ActiveCategory() & 0xFFFFu : DefaultCategory();
    }
    BuildPreviewKivo(chosen, rebuildShapes, true);
}

void cJQUIController::BuildPreviewKivo(uint32_t category, bool shapeFlag, bool pose) {
    // 4, 5. An empty object root, out of the scene.
    ClearObjectRoot();
    // Detaching the root leaves it without a parent, which the check after the slot step relies on
    // to tell whether the root still needs a place.
    if (nVXSceneGraph::cICompositionTreeNode* parent = mObjectRoot->Parent()) {
        parent->RemoveChild(mObjectRoot);
    }
    cIQVKivoOutfitData* outfit = mPreviewKivo;
    // Without an outfit the root stays empty and out of the scene, and that is how a released
    // preview disappears.
    if (outfit == nullptr) {
        return;
    }
    // 7. Without tops, bottoms and full bodies in the category the default one is shown.
    if (ClothingEntries(outfit, category) == 0) {
        // This replaces the local value, used below for the shapes and the locked face shapes;
        // nothing here writes it back to the outfit.
        category = DefaultCategory();
    }
    // 8. The skeleton.
    outfit->SetupNakedEntries();
    outfit->CreateEmptySkeleton(mPreviewSkeleton.AsPPTypeParam());
    outfit->SetCacheSkeleton(mPreviewSkeleton);
    if (mPreviewSkeleton != nullptr) {
        mObjectRoot->AddChild(mPreviewSkeleton);
    }
    // 9. On the stage's slot, or below the scene root.
    if (nVXSceneGraph::cITransformNode* slot = SlotTag()) {
        if (mCapturePending) {
            // The slot's global transform is saved once per pending capture, before the character
            // hangs below it. Later rebuilds leave the saved value alone until mCapturePending is
            // set again.
            mSavedSlotTransform = slot->GlobalTransform();
            mCapturePending = false;
        }
        slot->AddChild(mObjectRoot);
    }
    // Reached without a parent when there is no slot; the scene root then takes the character.
    if (mObjectRoot->Parent() == nullptr && mSceneRoot != nullptr) {
        mSceneRoot->AddChild(mObjectRoot);
    }
    // 10. The choreography queue, made once with its handlers and the scene's animation manager.
    cIChoreoQueue* queue = nKJSceneDBAnim::ChoreoQueue(mObjectRoot);
    // The queue is looked up on the object root, so later rebuilds find the one made here and do
    // not add the handlers again.
    if (queue == nullptr) {
        queue = nKJSceneDBAnim::CreateChoreoQueue(mObjectRoot);
        if (queue != nullptr) {
            if (cIAnimManagerFull* manager = EnsureAnimManager(mSceneRoot)) {
                manager->AddChoreoQueue(queue);
            }
            for (uint32_t clsid : kChoreoHandlers) {
                if (cKJAutoRefCount<cIChoreoHandler> handler =
                        Make<cIChoreoHandler>(clsid, kChoreoHandlerIID)) {
                    queue->AddChoreoHandler(handler);
                }
            }
        }
    }
    if (queue != nullptr) {
        // Requests and outlets of the old skeleton go before the bone map is cleared and made
        // again, so nothing from the last pose is left pointing at bones that have been replaced.
        queue->RemoveAllChoreoRequests();
        // The last pose's outlets drove the bones of the skeleton released above; left in the queue they
        // would pile up, one set per rebuild, and be updated every frame. The new pose makes its own.
        queue->RemoveAllChannelOutlets(true);
        queue->ClearBoneMap();
        queue->InitBoneMap(false);
        // The factor returns to 1 before the outfit's own stretch is applied, so each rebuild
        // starts from the same base.
        queue->SetStretchFactor(1.0F);
        nKJSceneDBAnim::StretchConnectedSkeleton(queue, outfit->Stretch(), true);
        queue->InitObjectTransformFromSkeleton();
    }
    // 11. The shapes.
    for (uint32_t part : kShapeParts) {
        outfit->SetupShapes(mObjectRoot, category, part, true, shapeFlag);
    }
    // 12. The face.
    tFaceSystem face;
    if (face != nullptr) {
        face->SetSkinTone(outfit->SkinColor());
        face->SetHairTone(outfit->HairColor());
        // The face system is asked with its own age and gender values, converted from the
        // outfit's, and the same pair serves the material, the neutral shape and the locked
        // shapes.
        const uint32_t age = FACEAGE(outfit->Age());
        const uint32_t gender = FACEGENDER(outfit->Gender());
        UpdateMaterial(age, gender, false);
        if (nVXSceneGraph::cIShape* neutral = face->NeutralShape(age, gender)) {
            outfit->SkinShape(mObjectRoot, mPreviewSkeleton, neutral, kFaceSkinType, "face", true);
        }
        ivector<cKJAutoRefCount<nVXSceneGraph::cIShape>> shapes;
        ivector<uint32_t> masks;
        face->LockedShapes(age, gender, &shapes, &masks);
        // Shapes and masks are paired by index, and the loop stops at the shorter list so that
        // neither is read past its end.
        for (size_t i = 0; i < shapes.size() && i < masks.size(); ++i) {
            // A mask of 6 shares a bit with category 2, so that shape is skinned; with category 1
            // it is skipped. Names keep the list index, so skipping the second of three leaves
            // "shape0" and "shape2".
            if ((masks[i] & category) != 0) {
                char name[24];
                std::snprintf(name, sizeof(name), "shape%d", static_cast<int>(i));
                outfit->SkinShape(mObjectRoot, mPreviewSkeleton, shapes[i], kFaceSkinType, name, false);
            }
        }
    }
    // 13. The pose.
    if (pose) {
        // Comes after the queue has its new bone map, since the request is made against that
        // queue. A null queue is accepted and gives no pose.
        RequestPreviewPose(queue);
    }
    // 14.
    outfit->SetupMorphs(mObjectRoot);
}

// Needs mPreviewKivo and mObjectRoot set, as both are used without a check; BuildPreviewKivo
// returns early when there is no outfit. The object root should already have its parent, because
// the request takes its transform from there.
void cJQUIController::RequestPreviewPose(cIChoreoQueue* queue) {
    const char* name = PoseName(mPreviewKivo->Age());
    tPersistSystem system;
    cIVXPersistResourceManager* persist = system != nullptr ? system->AsIVXPersistResourceManager() : nullptr;
    cVXPersistResourceKey key;
    // A missing queue, pose name, resource manager or key leaves the character without a pose. Age
    // 32 ends here, because PoseName gives null for it.
    if (queue == nullptr || name == nullptr || persist == nullptr ||
        !nKJSceneGraph::CreateKeyFromName(&key, name, kCompactAnimType, nullptr)) {
        return;
    }
    cKJAutoRefCount<cIAnimResource> anim;
    if (!persist->GetResource(key, kCompactAnimIID, anim.AsPPVoidParam(), 0, nullptr) || anim == nullptr) {
        return;
    }
    nKJSceneDBAnim::cAnimRequestParams params;
    params.anim = anim;
    params.currentTicks = nKJSceneDBAnim::kUnknownTicks;
    params.startTicks = 0;
    if (cIAnimManager* manager = queue->AnimManager()) {
        cKJAutoRefCount<cIAnimTimerFull> timer;
        if (manager->AnimTimer() != nullptr &&
            manager->AnimTimer()->QueryInterface(cIAnimTimerFull::kIID, timer.AsPPVoidParam()) &&
            timer != nullptr) {
            // Starting at the timer's current frame time makes the pose begin now; without a timer
            // the start stays at 0.
            params.startTicks = timer->FrameTime();
        }
    }
    params.startPortion = 0.0F;
    params.endPortion = 1.0F;
    params.expirationRule = static_cast<cIChoreoRequest::tExpirationRule>(3);
    params.priority = 1;
    params.weight = 1.0F;
    params.weightBlendFunction = nullptr;
    params.mirrored = false;
    params.loops = nKJSceneDBAnim::kEndlessLoops;
    params.speed = 0.0F;
    params.headingOffset = 0.0F;
    nVXCompGeom::cOrthogonalTransform transform = mObjectRoot->Transform();
    // Points at a local, so the request has to be created before this method returns.
    params.objectTransform = &transform;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> parent;
    if (nVXSceneGraph::cICompositionTreeNode* above = mObjectRoot->Parent()) {
        // The parent is the slot or the scene root. If it is not a transform node, the reference
        // stays null and the request gets no transform parent.
        above->QueryInterface(nVXSceneGraph::cITransformNode::kIID, parent.AsPPVoidParam());
    }
    params.objectTransformParent = parent;
    params.externalRequest = true;
    cKJAutoRefCount<cIChoreoRequestAnim> request;
    nKJSceneDBAnim::CreateChoreoAnimRequest(request.AsPPTypeParam(), queue, params);
}

// Three cases end in a rebuild: the preview's own outfit is just shown again, null removes the
// character, and another outfit is merged in. If no preview outfit can be made, the method returns
// and leaves the scene alone.
void cJQUIController::MergeWithPreviewKivo(cIQVKivoOutfitData* outfit) {
    if (outfit != nullptr && outfit == mPreviewKivo) {
        UpdatePreviewKivo(-1, false, true);
        return;
    }
    if (outfit == nullptr) {
        mPreviewKivo = nullptr;
        UpdatePreviewKivo(-1, false, true);
        return;
    }
    if (mPreviewKivo == nullptr) {
        mPreviewKivo = Make<cIQVKivoOutfitData>(kOutfitCLSID);
        if (mPreviewKivo == nullptr) {
            return;
        }
        // A new outfit starts with no valid parts; they are turned on after the merge, together
        // with those of an outfit that existed before.
        mPreviewKivo->SetValidParts(0);
    }
    cIQVKivoOutfitData* preview = mPreviewKivo;
    // Entries of another age or gender must not mix with the new ones, so they go before the
    // merge. Valid parts of 0xFFFFFFF7 become 0xFFFFFE77, while the 0 of a new outfit stays 0.
    if (preview->Age() != outfit->Age() || preview->Gender() != outfit->Gender()) {
        preview->ClearAllEntries();
        preview->SetValidParts(preview->ValidParts() & ~static_cast<uint32_t>(kFaceValidParts));
    }
    preview->MergeOutfits(outfit);
    preview->SetupNakedEntries();
    tFaceSystem face;
    // The colour is read from the preview after the merge, and an unset one adds no overlay.
    if (face != nullptr && preview->EyeColor() != cQVLID::EmptyId) {
        face->PushOverlayOperation(preview->EyeColor().ToString().c_str(), true);
    }
    preview->SetValidParts(kAllValidParts);
    // The face is looked up in the incoming outfit, since the preview's own face entries are
    // cleared further down.
    const tFoundFace found = FindFace(outfit);
    const std::string material = found.shape != nullptr ? FaceMaterial(found.shape) : std::string();
    tResourceManager resources;
    cKJAutoRefCount<nQVMKRCore::cIQVFacialData> facial;
    // The facial data is sought in the same resource group as the outfit.
    const cVXPersistResourceKey facialKey(kFacialDataType, outfit->GetKey().group, 1, 0);
    if (face != nullptr && resources != nullptr &&
        resources->GetResource(facialKey, nQVMKRCore::cIQVFacialData::kIID, facial.AsPPVoidParam(), 0,
                               nullptr) &&
        facial != nullptr) {
        // Registers the facial data under the name that PushArchetypeOperation uses below, so both
        // calls must take the same string.
        face->AddArchetype(facial, found.archetype.c_str());
    }
    tCatalog catalog;
    if (catalog != nullptr) {
        for (uint32_t value : catalog->GetCategoryValues()) {
            // Face entries stay in the naked category and are removed from the other categories in
            // the catalog, which leaves the visible face to the shapes skinned from the face
            // system.
            if (value != catalog->GetNakedCategory()) {
                preview->ClearEntries(kFacePart, static_cast<uint16_t>(value));
            }
        }
    }
    // The stack is rebuilt from the face's material first, and the archetype is pushed onto it
    // afterwards. Without a face shape or a material name the face system keeps its present stack.
    if (face != nullptr && found.shape != nullptr && !material.empty()) {
        face->SetupStackFromMaterial(material.c_str(), true);
        face->PushArchetypeOperation(found.archetype.c_str(), 1.0F);
    }
    // Comes last because the rebuild takes its shapes from the merged outfit and its face from the
    // face system set up above.
    UpdatePreviewKivo(-1, false, true);
}

} // namespace nPendra
