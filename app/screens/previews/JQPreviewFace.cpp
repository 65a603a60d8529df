/*
 * Renders a figure's face into a picture buffer and, separately, rebuilds the preview character.
 * Render gets a bare figure from MakeFigure, gives it the overlay from OverlayList, and steps slot
 * 0 of a brush until it reaches a final state or the update limit. The figure is a separate outfit
 * that only copies values from the preview character. RebuildPreview works on the face system
 * obtained as a service, and sets it to the preview character's own skin tone before the material
 * is updated.
 */
#include "app/screens/previews/JQPreviewFace.h"

#include <string>
#include <vector>

#include "app/core/JQUIController.h"
#include "app/core/shared/JQFaceOperationBrush.h"
#include "app/projects/JQProject.h"
#include "app/projects/JQProjectMeshOverlay.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "text/KJNumberText.h"

namespace nPendra::nPreviewFace {
namespace {

using nQVMKRCore::cIQVKivoOutfitData;

constexpr uint32_t kOutfitCLSID = 0xAC598EAC;
constexpr uint32_t kTransformNodeCLSID = 0x65246462;
constexpr const char* kFigureSkinTone = "b9a94827-7544-450c-a8f4-6f643ae89a71";
constexpr uint32_t kAllParts = 0xFFFFFFFF;
// All bits but 0x20; the mask below is all bits but 0x08.
constexpr uint32_t kPartsWithoutExtra = 0xFFFFFFDF;
constexpr uint32_t kPartsWithoutBody = 0xFFFFFFF7;
constexpr uint32_t kShapeParts[] = {1, 4, 16, 8, 32};
constexpr int32_t kFaceCamera = 17;

// The identifier's hexadecimal digits read eight at a time, the separators and braces skipped.
cQVLID IdFromText(const char* text) {
    // Four groups of eight digits fill the four words, and a dash may fall inside a group:
    // "7544-450c" becomes 0x7544450C. Text that ends early leaves the remaining words 0, and an
    // incomplete last group is dropped.
    uint32_t words[4] = {0, 0, 0, 0};
    // The ninth character is never written and stays 0, which ends the string handed to the number
    // parser.
    char digits[9] = {};
    size_t count = 0;
    int word = 0;
    for (const char* c = text; *c != '\0' && word < 4; ++c) {
        if (*c == '-' || *c == '{' || *c == '}') {
            continue;
        }
        digits[count++] = *c;
        if (count == 8) {
            words[word++] = KJAtoUint32HexA(digits);
            count = 0;
        }
    }
    return cQVLID(words);
}

} // namespace

uint32_t RenderSize(int32_t maskWidth, int32_t maskHeight) {
    // Either side is enough: 40 x 100 gives 256, while 99 x 99 gives 128.
    return std::max(maskWidth, maskHeight) >= 100 ? 256 : 128;
}

const char* SkeletonName(uint32_t ageFlag) {
    // The whole value is compared, not single bits, so a combination of age flags falls to the
    // default, as do 4, 8 and 16.
    switch (ageFlag) {
    case 1:
        return "puskel";
    case 2:
        return "cuskel";
    case 32:
        return "buskel";
    default:
        return "auskel";
    }
}

float SkeletonStretch(uint32_t ageFlag) {
    // Age 4 shares the default skeleton with the older ages, so this factor is what makes its
    // figure smaller.
    return ageFlag == 4 ? 0.94f : 1.0f;
}

cKJAutoRefCount<cIQVKivoOutfitData> MakeFigure(cIQVKivoOutfitData& preview) {
    cKJAutoRefCount<cIQVKivoOutfitData> outfit;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(kOutfitCLSID, cIQVKivoOutfitData::kIID, outfit.AsPPVoidParam()) ||
        outfit == nullptr) {
        return {};
    }
    outfit->SetSpecies(1);
    // Part 0x20 is left out while the naked entries are set up; the full mask is put back right
    // after that call.
    outfit->SetValidParts(kPartsWithoutExtra);
    outfit->SetAge(preview.Age());
    outfit->SetSkinColor(IdFromText(kFigureSkinTone));
    const uint32_t age = outfit->Age();
    outfit->SetStretch(SkeletonStretch(age));
    cVXPersistResourceKey key;
    // The resource name is the base name plus a suffix, such as "cuskel_cres" for age flag 2.
    nKJSceneGraph::CreateKeyFromName(&key, (std::string(SkeletonName(age)) + "_cres").c_str(), 0, nullptr);
    outfit->SetSkeletonKey(key);
    outfit->SetGender(preview.Gender());
    outfit->SetupNakedEntries();
    outfit->SetValidParts(kAllParts);
    outfit->SetActiveCategory(preview.ActiveCategory());
    return outfit;
}

std::vector<cQVLID> OverlayList(cIJQProject* project) {
    std::vector<cQVLID> overlays;
    cKJAutoRefCount<cIJQProjectTextureOverlay> texture;
    cKJAutoRefCount<cIJQProjectMeshOverlay> mesh;
    // The texture interface is asked for first, so a project that offers both contributes only its
    // texture family. The list therefore holds one entry at most.
    if (project != nullptr &&
        project->QueryInterface(cIJQProjectTextureOverlay::kIID, texture.AsPPVoidParam()) &&
        texture != nullptr) {
        overlays.push_back(*texture->ImportFamilyId());
    } else if (project != nullptr &&
               project->QueryInterface(cIJQProjectMeshOverlay::kIID, mesh.AsPPVoidParam()) &&
               mesh != nullptr) {
        overlays.push_back(*mesh->ImportFamilyId());
    }
    return overlays;
}

cKJAutoRefCount<cIVXBuffer> Render(cIQVKivoOutfitData& preview, cIJQProject* project, uint32_t size) {
    cKJAutoRefCount<cIVXBuffer> picture;
    cKJAutoRefCount<cIQVKivoOutfitData> outfit = MakeFigure(preview);
    if (outfit == nullptr) {
        return picture;
    }
    const float side = static_cast<float>(size);
    cKJAutoRefCount<cFaceOperationBrush> brush(new cFaceOperationBrush(side, side, 1, 1, 0, 0));
    brush->Init();

    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> skeleton;
    outfit->CreateEmptySkeleton(skeleton.AsPPTypeParam());
    // The skeleton is stored in the outfit before the node is built, because the code below
    // fetches it from there to attach it to the root.
    outfit->SetCacheSkeleton(skeleton);
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> node;
    cIVXCOM* com = VXCOM();
    // If the node cannot be created, the brush gets no root and no shapes are set up, but the
    // rendering still goes on.
    if (com != nullptr &&
        com->GetClassObject(kTransformNodeCLSID, nVXSceneGraph::cITransformNode::kIID,
                            node.AsPPVoidParam()) &&
        node != nullptr) {
        nKJSceneGraph::SetTag(node, "objectnode");
        brush->SetGlobalRoot(node);
        if (outfit->CacheSkeleton() != nullptr) {
            node->AddChild(outfit->CacheSkeleton());
        }
        for (uint32_t part : kShapeParts) {
            outfit->SetupShapes(node, 1, part, true, false);
        }
    }
    // Part 0x08 is removed only after the loop above, which sets up shapes for that part as well.
    outfit->SetValidParts(kPartsWithoutBody);

    const std::vector<cQVLID> overlays = OverlayList(project);
    brush->SetSlotOverlays(0, outfit, overlays, kFaceCamera);
    brush->SetSlotRect(0, cKJRect{0, 0, int32_t(size), int32_t(size)});
    bool finished = false;
    // The state is tested before each update, so a slot that is already final costs no update. The
    // limit keeps a slot that never settles from blocking the caller forever.
    for (int step = 0; step < kMaxSlotUpdates; ++step) {
        const int32_t state = brush->GetSlotState(0);
        if (state == cIJQBrush::kSlotEmpty || state == cIJQBrush::kSlotReady) {
            finished = true;
            break;
        }
        brush->UpdateSlot(0);
    }
    if (!finished) {
        // The loop does not test the state after its last update, so this check catches a slot
        // that became final on exactly that one.
        const int32_t state = brush->GetSlotState(0);
        finished = state == cIJQBrush::kSlotEmpty || state == cIJQBrush::kSlotReady;
    }
    if (finished) {
        brush->GetSlotBuffer(0, picture.AsPPTypeParam());
    }
    // Reached by finished and unfinished renderings alike; the only earlier return comes before
    // the brush exists, so each Init is paired with a Shutdown.
    brush->Shutdown();
    return picture;
}

void RebuildPreview(cIJQUIController& controller, cIQVKivoOutfitData& preview, const char* pushedOverlay) {
    cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>
        faces;
    if (faces != nullptr) {
        faces->SetSkinTone(preview.SkinColor());
        if (pushedOverlay != nullptr) {
            faces->PushOverlayOperation(pushedOverlay, true);
        }
    }
    // Comes after the skin tone and overlay are set, so the material is updated with both in
    // place. It also runs when there is no face system.
    UpdateMaterial(FACEAGE(uint16_t(preview.Age())), FACEGENDER(uint16_t(preview.Gender())), false);
    controller.UpdatePreviewKivo(preview.ActiveCategory(), false, false);
}

} // namespace nPendra::nPreviewFace
