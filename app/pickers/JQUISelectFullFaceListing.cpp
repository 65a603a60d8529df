/*
 * Prepares the full-face preview, lists the overlays of the pressed tab and tries a clicked one on
 * the face. GetEntries filters the catalog's fragments by tab, age, gender, skin and hair, and
 * fills mEntries and mKeys, which ShowEntry and OnSelect then read by position. The face system
 * holds the overlay being tried: OnSelect pushes it, RefreshPreview carries it to the preview, and
 * ShowEntry asks for it to set the toggles. Listing again resets the face and drops the choice.
 */
#include "app/core/JQUIController.h"
#include "app/pickers/JQUISelectFullFacePrjItem.h"
#include "app/pickers/internal/JQPickerSupport.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/persist/QVStringSet.h"
#include "framework/VXCOM.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

// The full-face picker's preview character, listing, cells and selection.
namespace nPendra {

namespace {

using namespace nPickers;
using nQVMKRCore::cIQVMeshOverlayEntry;
using nQVMKRCore::cIQVSkinEntryBase;
using nQVMKRCore::cIQVTextureOverlayEntry;

constexpr uint32_t kOutfitRecordClass = 0xAC598EAC;
constexpr uint32_t kCosmeticsBins = 16;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
constexpr uint32_t kPartsButHair = 0xFFFFFFDF;
constexpr uint16_t kFaceCategory = 0x40;
constexpr uint8_t kFaceOverlayImage = 2;
constexpr uint8_t kFaceCamera = 17;
constexpr uint8_t kMakeupCamera = 11;
constexpr uint32_t kBadgeChild = 5;

// What a tab lists: the overlays of the sub-type (and bin, when not -1).
struct tTabListing {
    uint32_t tab;
    uint32_t subType;
    int32_t bin;
};
// Two tabs share sub-type 0 and are told apart by bin: 0x4236 takes bin 1 and 0x4235 takes bin 2.
// The other three accept their sub-type from any bin.
constexpr tTabListing kListings[] = {
    {0x4233, 5, -1}, {0x4236, 0, 1}, {0x4232, 4, -1}, {0x4235, 0, 2}, {0x4234, 1, -1},
};

// The overlay fields the picker reads, from either kind.
struct tOverlay {
    uint32_t subType = 0;
    uint32_t bin = 0;
    cQVLID family;
    cQVLID skinTone;
    cQVLID hairTone;
    uint16_t category = 0;
    bool mesh = false;
};

// Tries the texture interface first and the mesh one next, copying the same fields from whichever
// answers; the mesh flag records which it was. For null or an entry of neither kind it returns
// false and leaves out untouched, so the result must be tested before the fields are used.
bool ReadOverlay(cIQVSkinEntryBase* entry, tOverlay& out) {
    cKJAutoRefCount<cIQVTextureOverlayEntry> texture;
    cKJAutoRefCount<cIQVMeshOverlayEntry> mesh;
    if (entry == nullptr) {
        return false;
    }
    if (entry->QueryInterface(cIQVTextureOverlayEntry::kIID, texture.AsPPVoidParam()) && texture != nullptr) {
        out = tOverlay{texture->SubType(),
                       texture->BinIndex(),
                       texture->FamilyId(),
                       texture->SkinTone(),
                       texture->HairTone(),
                       texture->Category(),
                       false};
        return true;
    }
    if (entry->QueryInterface(cIQVMeshOverlayEntry::kIID, mesh.AsPPVoidParam()) && mesh != nullptr) {
        out = tOverlay{mesh->SubType(),
                       mesh->BinIndex(),
                       mesh->FamilyId(),
                       mesh->SkinTone(),
                       mesh->HairTone(),
                       mesh->Category(),
                       true};
        return true;
    }
    return false;
}

// Zero flags fit anyone. Otherwise the bits of own must all be set: flags 0x18 fit age 8, since
// 0x18 & 8 is 8, while 0x10 does not, since 0x10 & 8 is 0.
bool FlagsFit(uint8_t entryFlags, uint8_t own) {
    return entryFlags == 0 || (entryFlags & own) == own;
}

// An entry without a tone suits any character; one with a tone must match exactly.
bool ToneFits(const cQVLID& entryTone, const cQVLID& own) {
    return entryTone == cQVLID::EmptyId || entryTone == own;
}

} // namespace

void cJQUISelectFullFacePrjItem::PrepareKivo() {
    ResetKivo();
}

// Makes a new outfit but keeps the preview's age and gender, falling back to age 8 and gender 1
// when there is no preview. If the controller, VXCOM or the class object is missing, the outfit,
// lighting and indicators are skipped, but the camera is still updated.
void cJQUISelectFullFacePrjItem::ResetKivo() {
    ResetFace();
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    cIVXCOM* com = VXCOM();
    if (controller != nullptr && com != nullptr &&
        com->GetClassObject(kOutfitRecordClass, nQVMKRCore::cIQVKivoOutfitData::kIID,
                            outfit.AsPPVoidParam()) &&
        outfit != nullptr) {
        const uint32_t age = preview != nullptr ? preview->Age() : 0x08;
        outfit->SetSpecies(1);
        outfit->SetAge(age);
        SetSkeletonForAge(*outfit, age);
        outfit->SetGender(preview != nullptr ? preview->Gender() : 0x01);
        cQVLID eyes;
        eyes.FromString(kDefaultEyeColour);
        outfit->SetEyeColor(eyes);
        outfit->SetHairColor(HairToneFor(age));
        outfit->SetSkinColor(controller->GetMannequinTone());
        outfit->SetValidParts(kPartsButHair);
        outfit->Randomize(kAllParts, 9);
        // Set again so that both Randomize calls start from the same mask, which is opened fully
        // before the merge.
        outfit->SetValidParts(kPartsButHair);
        outfit->Randomize(4, 0);
        outfit->SetValidParts(kAllParts);
        outfit->SetActiveCategory(kFaceCategory);
        controller->MergeWithPreviewKivo(outfit);
        controller->SetLightingState(true);
        controller->UpdateIndicators();
    }
    UpdateCamera();
}

// The material is remade before the preview is updated, so the update works with the present
// overlays. The preview's own active category is passed on, so a caller that wants another must
// set it first, as OnSelect does.
void cJQUISelectFullFacePrjItem::RefreshPreview() {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    UpdateMaterial(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), false);
    GetUIController()->UpdatePreviewKivo(preview->ActiveCategory(), false, false);
    GetUIController()->Fade();
}

// The list is emptied and the face reset before the checks, so a call with no tab, preview or
// catalog ends with an empty list and no overlay on trial. The same position in mEntries and mKeys
// must belong to one overlay, so both are cleared and filled together.
void cJQUISelectFullFacePrjItem::GetEntries() {
    mEntries.clear();
    mKeys.clear();
    RewindPage();
    ResetFace();
    mChosen = nullptr;
    RefreshPreview();
    const uint32_t tab = PressedTab();
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    const auto catalog = nSupport::Service<nQVMKRCore::cIQVBinCatalog>(nQVMKRCore::cQVBinCatalog::kServiceID);
    if (tab == 0 || preview == nullptr || catalog == nullptr) {
        return;
    }
    const tTabListing* listing = nullptr;
    for (const tTabListing& candidate : kListings) {
        if (candidate.tab == tab) {
            listing = &candidate;
        }
    }
    {
        const nSupport::cJQBusyCursor busy;
        const cQVLID skin = preview->SkinColor();
        const cQVLID hair = preview->HairColor();
        const uint8_t age = preview->Age();
        const uint8_t gender = preview->Gender();
        nQVMKRCore::tBinList bins;
        catalog->GetSortedBins(bins, kCosmeticsBins);
        std::map<cVXPersistResourceKey, bool> listed;
        for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : bins) {
            nQVMKRCore::tFragmentList fragments;
            catalog->GetSortedFragments(bin, fragments);
            for (const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>& fragment : fragments) {
                if (fragment == nullptr) {
                    continue;
                }
                const cVXPersistResourceKey key = fragment->ObjectKey();
                cKJAutoRefCount<cIQVSkinEntryBase> entry;
                // A key may lead to either kind, so the mesh load is tried when the texture load
                // gives nothing. Both end as the base interface, which supplies the age and gender
                // flags and is what the list stores.
                if (cKJAutoRefCount<cIQVTextureOverlayEntry> texture = Load<cIQVTextureOverlayEntry>(key)) {
                    texture->QueryInterface(cIQVSkinEntryBase::kIID, entry.AsPPVoidParam());
                } else if (cKJAutoRefCount<cIQVMeshOverlayEntry> mesh = Load<cIQVMeshOverlayEntry>(key)) {
                    mesh->QueryInterface(cIQVSkinEntryBase::kIID, entry.AsPPVoidParam());
                }
                tOverlay overlay;
                if (entry == nullptr || !ReadOverlay(entry, overlay)) {
                    continue;
                }
                // At age 8 and gender 1 under tab 0x4236, an overlay of sub-type 0 in bin 1 with
                // age flags 0x18, gender flags 0 and no tones fits. The same overlay in bin 2
                // fails here and fits under tab 0x4235.
                const bool fits = FlagsFit(entry->Age(), age) && FlagsFit(entry->Gender(), gender) &&
                                  overlay.subType == listing->subType &&
                                  (listing->bin < 0 || overlay.bin == uint32_t(listing->bin)) &&
                                  ToneFits(overlay.skinTone, skin) && ToneFits(overlay.hairTone, hair);
                // The test stops at an overlay that does not fit, so its key is not recorded. A
                // second fragment with an already listed key is passed over.
                if (!fits || !listed.emplace(key, true).second) {
                    continue;
                }
                mFragments.insert_or_assign(key, fragment);
                mEntries.push_back(entry);
                mKeys.push_back(key);
            }
        }
    }
    RewindPage();
}

// Needs a position below the size of mEntries and mKeys. An unreadable entry or a missing preview
// returns before the cell is touched, and no thumbnail is queued.
void cJQUISelectFullFacePrjItem::ShowEntry(std::size_t position, cIVXWin* button) {
    tOverlay overlay;
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (!ReadOverlay(mEntries[position], overlay) || preview == nullptr) {
        return;
    }
    const cVXPersistResourceKey& key = mKeys[position];
    const auto face = FaceSystem();
    // Asks the face system instead of comparing with mChosen, using the same family id string that
    // OnSelect pushes, so the toggle follows what is on the face.
    const bool worn =
        face != nullptr && face->OverlayOperation(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()),
                                                  overlay.family.ToString().c_str());
    SetToggle(Control(Layout().container), button->GetID(), worn);
    const bool userMade = IsKeyUserContent(key);
    // The badge is looked for under the button's parent. It is hidden as well as shown here, so a
    // cell used for another entry does not keep the old mark.
    cIVXWin* cell = button->GetParentWin();
    if (cIVXWin* badge = cell != nullptr ? cell->GetChildWindowFromIDRecursive(kBadgeChild) : nullptr) {
        badge->SetFlag(cIVXWin::kWinFlagVisible, userMade);
    }
    cKJAutoRefCount<cIVXWinBtn> tipped;
    if (button->QueryInterface(cIVXWinBtn::kIID, tipped.AsPPVoidParam()) && tipped != nullptr) {
        // Cleared first, since the button could otherwise keep a former entry's tip when the new
        // one is not user content or its string is missing or empty.
        tipped->SetTipText(cKJString(""));
        auto found = mFragments.find(key);
        if (userMade && found != mFragments.end()) {
            cKJAutoRefCount<cIQVStringSet> strings = Load<cIQVStringSet>(found->second->StringSetKey());
            cKJString text;
            if (strings != nullptr && strings->GetString(text, found->second->StringIndex(), -1) &&
                text.Strlen() > 0) {
                tipped->SetTipText(text);
            }
        }
    }
    cJQImageGenData request;
    request.cameraSetting = PressedTab() == kTabs[4] ? kMakeupCamera : kFaceCamera;
    request.imageKind = kFaceOverlayImage;
    request.itemKey = key;
    request.age = preview->Age();
    request.gender = preview->Gender();
    request.skinToneId = ThumbnailSkinTone();
    request.hairToneId = overlay.hairTone;
    QueueThumbnail(button, request);
}

void cJQUISelectFullFacePrjItem::OnSelect(uint32_t id) {
    // The former overlay comes off before a new one is pushed, so successive clicks do not pile up
    // on the face.
    ResetFace();
    mChosen = nullptr;
    std::size_t position = 0;
    if (FindCell(id, position)) {
        mChosen = mEntries[position];
    }
    tOverlay overlay;
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (mChosen != nullptr && ReadOverlay(mChosen, overlay)) {
        if (const auto face = FaceSystem()) {
            face->PushOverlayOperation(overlay.family.ToString().c_str(), true);
        }
        if (preview != nullptr) {
            const nSupport::cJQBusyCursor busy;
            // A mesh that lacks a bit of the active category switches the preview to category 1.
            // With 0x40 active, a mesh of category 0x41 changes nothing, since 0x41 & 0x40 is
            // 0x40, while one of category 1 gives 0 and switches. This must come before
            // RefreshPreview, which reads the active category.
            if (overlay.mesh && (overlay.category & preview->ActiveCategory()) != preview->ActiveCategory()) {
                preview->SetActiveCategory(1);
            }
            RefreshPreview();
        }
    }
    PressCellAlone(id);
}

} // namespace nPendra
