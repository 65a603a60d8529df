/*
 * Puts a fresh face mannequin in the preview, lists the face overlays that fit it and lays a
 * chosen one on its face. OnControllerFound merges the mannequin, whose age, gender and tones the
 * later methods read back from the preview. GetEntries takes the category from the pressed button
 * and fills the entry list from the cosmetics bins; ShowEntry and OnSelect then work on that list.
 * HasEntriesForBin walks the same bins with a stricter test, so a category button has to be
 * enabled and pressed before the listing is made.
 */
#include <unordered_set>

#include "app/core/JQUIController.h"
#include "app/pickers/JQUISelectMakeupPrjItem.h"
#include "app/pickers/internal/JQPickerSupport.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "framework/VXCOM.h"

// The make-up picker's mannequin, categories, listing, swatches and choosing.
namespace nPendra {

namespace {

using namespace nPickers;
using nQVMKRCore::cIQVSkinEntryBase;
using nQVMKRCore::cIQVTextureOverlayEntry;

constexpr uint32_t kOutfitRecordClass = 0xAC598EAC;
constexpr uint32_t kCosmeticsBins = 16;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
// Every part bit but 0x20: 0xFFFFFFFF less 0x20 is 0xFFFFFFDF.
constexpr uint32_t kPartsButHair = 0xFFFFFFDF;
constexpr uint16_t kFaceCategory = 0x40;

// Whether the overlay belongs to the category (1 to 4).
bool InCategory(const cIQVTextureOverlayEntry& overlay, int32_t category) {
    // Categories 2 and 4 share sub-type 7 and are told apart by the bin index: 7 gives category 2,
    // 6 gives category 4, and sub-type 7 in another bin belongs to neither.
    switch (category) {
    case 1:
        return overlay.SubType() == 6;
    case 2:
        return overlay.SubType() == 7 && overlay.BinIndex() == 7;
    case 3:
        return overlay.SubType() == 2;
    case 4:
        return overlay.SubType() == 7 && overlay.BinIndex() == 6;
    default:
        return false;
    }
}

// Age and gender are read through the overlay's skin entry interface, and an overlay that does not
// give it counts as not fitting.
bool FitsAgeGender(cIQVTextureOverlayEntry& overlay, uint8_t age, uint8_t gender) {
    cKJAutoRefCount<cIQVSkinEntryBase> entry;
    if (!overlay.QueryInterface(cIQVSkinEntryBase::kIID, entry.AsPPVoidParam()) || entry == nullptr) {
        return false;
    }
    const uint8_t ages = entry->Age();
    const uint8_t genders = entry->Gender();
    // A zero mask on the entry sets no limit; otherwise it must hold all the bits asked for. For
    // age 0x08, a mask of 0x18 fits (0x18 & 0x08 is 0x08), while 0x10 leaves 0 and is refused.
    return (ages == 0 || (ages & age) == age) && (genders == 0 || (genders & gender) == gender);
}

// An item without a tone of its own goes with every preview tone; one with a tone needs an exact
// match.
bool ToneFits(const cQVLID& tone, const cQVLID& own) {
    return tone == cQVLID::EmptyId || tone == own;
}

} // namespace

// The new outfit takes its age and gender from the current preview, and its skin tone from the
// controller. If the outfit record can't be made, the old preview stays, and the lighting and
// camera steps still run.
void cJQUISelectMakeupPrjItem::OnControllerFound() {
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
        cQVLID eyes;
        eyes.FromString(kDefaultEyeColour);
        outfit->SetSpecies(1);
        outfit->SetAge(age);
        SetSkeletonForAge(*outfit, age);
        outfit->SetGender(preview != nullptr ? preview->Gender() : 0x01);
        outfit->SetHairColor(cQVLID(1, 0, 0, 0));
        outfit->SetSkinColor(controller->GetMannequinTone());
        outfit->SetEyeColor(eyes);
        // The mask without bit 0x20 is set again before each Randomize and widened to all parts
        // after the second, so neither pass starts with that part allowed.
        outfit->SetValidParts(kPartsButHair);
        outfit->Randomize(kAllParts, 9);
        outfit->SetValidParts(kPartsButHair);
        outfit->Randomize(4, 0);
        outfit->SetValidParts(kAllParts);
        outfit->SetActiveCategory(kFaceCategory);
        controller->MergeWithPreviewKivo(outfit);
    }
    if (controller != nullptr) {
        controller->SetLightingState(true);
    }
    UpdateCamera();
}

// Returns at the first item that fits. Unlike GetEntries it also compares skin and hair tones, so
// the list of a category can hold items that did not count towards enabling its button.
bool cJQUISelectMakeupPrjItem::HasEntriesForBin(int32_t category) const {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    cIJQUIController* controller = GetUIController();
    const auto catalog = nSupport::Service<nQVMKRCore::cIQVBinCatalog>(nQVMKRCore::cQVBinCatalog::kServiceID);
    if (preview == nullptr || controller == nullptr || catalog == nullptr) {
        return false;
    }
    const cQVLID skin = preview->SkinColor();
    const cQVLID hair = preview->HairColor();
    nQVMKRCore::tBinList bins;
    catalog->GetSortedBins(bins, kCosmeticsBins);
    for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : bins) {
        for (const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>& fragment :
             controller->GetBinFragments(bin->GetKey())) {
            cKJAutoRefCount<cIQVTextureOverlayEntry> overlay =
                fragment != nullptr ? Load<cIQVTextureOverlayEntry>(fragment->ObjectKey()) : nullptr;
            if (overlay != nullptr && FitsAgeGender(*overlay, preview->Age(), preview->Gender()) &&
                InCategory(*overlay, category) && ToneFits(overlay->SkinTone(), skin) &&
                ToneFits(overlay->HairTone(), hair)) {
                return true;
            }
        }
    }
    return false;
}

// The old entries go before the early return, so without a pressed category, a preview or the bin
// catalog the list ends up empty rather than stale.
void cJQUISelectMakeupPrjItem::GetEntries() {
    ClearEntries();
    int32_t category = 0;
    const cJQUISelectParts* controls = GetControls();
    // Stops at the first pressed button in kCategories order and turns its index into a category:
    // 0x4A06 stands at index 2 and gives category 3. Zero means that no button is pressed.
    for (int32_t index = 0; index < 4 && category == 0; ++index) {
        if (controls != nullptr && controls->IsOn(kCategories[index])) {
            category = index + 1;
        }
    }
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    const auto catalog = nSupport::Service<nQVMKRCore::cIQVBinCatalog>(nQVMKRCore::cQVBinCatalog::kServiceID);
    if (category == 0 || preview == nullptr || catalog == nullptr) {
        return;
    }
    {
        const nSupport::cJQBusyCursor busy;
        const uint8_t age = preview->Age();
        const uint8_t gender = preview->Gender();
        nQVMKRCore::tBinList bins;
        catalog->GetSortedBins(bins, kCosmeticsBins);
        std::unordered_set<cVXPersistResourceKey, cVXPersistResourceKeyHash> listed;
        for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : bins) {
            nQVMKRCore::tFragmentList fragments;
            catalog->GetSortedFragments(bin, fragments);
            for (const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>& fragment : fragments) {
                if (fragment == nullptr) {
                    continue;
                }
                const cVXPersistResourceKey key = fragment->ObjectKey();
                cKJAutoRefCount<cIQVTextureOverlayEntry> overlay = Load<cIQVTextureOverlayEntry>(key);
                // The key is recorded last, after the fitting tests, so a rejected item takes no
                // place in the set. When another fragment leads to the same key, the first one
                // found keeps the cell and its icon.
                if (overlay == nullptr || !FitsAgeGender(*overlay, age, gender) ||
                    !InCategory(*overlay, category) || !listed.insert(key).second) {
                    continue;
                }
                // Replaces the fragment an earlier listing may have stored under this key, so the
                // map follows the latest listing.
                mFragments.insert_or_assign(key, fragment);
                Append(overlay, key, fragment->IconKey());
            }
        }
    }
    RewindPage();
}

// A cell is pressed when the face wears its item.
void cJQUISelectMakeupPrjItem::ShowEntry(std::size_t position, cIVXWin* button) {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    const auto face = FaceSystem();
    // The pressed state comes from the face's overlay operations, looked up by family id, and not
    // from mChosen. The position must be below the entry count.
    DrawCell(position, button,
             preview != nullptr && face != nullptr &&
                 face->OverlayOperation(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()),
                                        mEntries[position]->FamilyId().ToString().c_str()));
}

// The face is reset before the new overlay is pushed, so that items clicked one after another
// don't pile up.
void cJQUISelectMakeupPrjItem::OnSelect(uint32_t id) {
    ResetFace();
    ChooseCell(id);
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (mChosen != nullptr && preview != nullptr) {
        // Settles the skin tone in two steps: the mannequin tone replaces the preview's, then the
        // item's own tone, if it has one, overrides both. With preview tone A, mannequin tone B
        // and an item of tone A, the first step sets changed, and the second returns to A and
        // clears it.
        cQVLID skin = preview->SkinColor();
        bool changed = false;
        if (skin != controller->GetMannequinTone()) {
            skin = controller->GetMannequinTone();
            changed = true;
        }
        if (mChosen->SkinTone() != cQVLID::EmptyId && mChosen->SkinTone() != skin) {
            skin = mChosen->SkinTone();
            changed = skin != preview->SkinColor();
        }
        // Tone and overlay are both handed to the face before UpdateMaterial is called.
        if (const auto face = FaceSystem()) {
            face->SetSkinTone(skin);
            face->PushOverlayOperation(mChosen->FamilyId().ToString().c_str(), true);
        }
        const nSupport::cJQBusyCursor busy;
        UpdateMaterial(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), false);
        // The naked entries and the preview are renewed when the tone differs from the preview's;
        // otherwise a fade is enough.
        if (changed) {
            preview->SetSkinColor(skin);
            preview->SetupNakedEntries();
            controller->UpdatePreviewKivo(int32_t(0xFFFFFFFF), false, true);
        } else {
            controller->Fade();
        }
    }
    PressCellAlone(id);
}

} // namespace nPendra
