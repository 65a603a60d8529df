/*
 * Fills the eye-colour strip and puts a clicked colour on the preview. GetEntries walks the
 * catalog's bins and their fragments, loads the texture overlay behind a fragment and keeps the
 * fitting ones in the lists of the swatch picker base. ShowEntry draws a cell from the key at its
 * position. OnSelect lets the base settle mChosen, from which the face system and the preview then
 * take the colour.
 */
#include <unordered_set>

#include "app/core/JQUIController.h"
#include "app/pickers/JQUISelectEyeColorPrjItem.h"
#include "app/pickers/internal/JQPickerSupport.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQImageResample.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/persist/QVStringSet.h"
#include "framework/VXCOM.h"
#include "restypes/VXPersistBufferResource.h"
#include "text/KJString.h"

// The eye-colour picker's mannequin, listing, swatches and selection.
namespace nPendra {

namespace {

using namespace nPickers;
using nQVMKRCore::cIQVTextureOverlayEntry;

constexpr uint32_t kCosmeticsBins = 16;
constexpr uint32_t kEyeColorSubType = 3;

} // namespace

void cJQUISelectEyeColorPrjItem::OnControllerFound() {
    MakeMannequin();
}

void cJQUISelectEyeColorPrjItem::MakeMannequin() {
    MakeSwatchMannequin(GetUIController());
    UpdateCamera();
}

// The old choice and list go before the catalog is looked up, so a missing catalog does not leave
// old entries behind.
void cJQUISelectEyeColorPrjItem::GetEntries() {
    Unchoose();
    ClearEntries();
    const auto catalog = nSupport::Service<nQVMKRCore::cIQVBinCatalog>(nQVMKRCore::cQVBinCatalog::kServiceID);
    if (catalog == nullptr) {
        return;
    }
    {
        // The block ends the busy cursor before the page is rewound.
        const nSupport::cJQBusyCursor busy;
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
                // The insert stands last so that a key is recorded only once its overlay has
                // passed the other tests. An overlay of sub-type 3 with an empty skin tone that
                // turns up in two bins is inserted at the first and refused at the second, giving
                // one swatch.
                if (overlay == nullptr || overlay->SubType() != kEyeColorSubType ||
                    overlay->SkinTone() != cQVLID::EmptyId || !listed.insert(key).second) {
                    continue;
                }
                mFragments.insert_or_assign(key, fragment);
                Append(overlay, key, fragment->IconKey());
            }
        }
    }
    RewindPage();
}

void cJQUISelectEyeColorPrjItem::ShowEntry(std::size_t position, cIVXWin* button) {
    DrawCell(position, button, IsChosen(mKeys[position]));
}

void cJQUISelectEyeColorPrjItem::OnSelect(uint32_t id) {
    ChooseCell(id);
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    // Without a preview only the choice and the toggles change.
    if (mChosen != nullptr && preview != nullptr) {
        const cQVLID mannequin = controller->GetMannequinTone();
        const auto face = FaceSystem();
        if (face != nullptr) {
            face->SetSkinTone(mannequin);
        }
        // Taken before SetSkinColor below, which would make the two equal. A preview with another
        // skin gets its naked entries set up again and a full update; one that already has the
        // mannequin's skin needs just the new material and a fade.
        const bool resetSkin = preview->SkinColor() != mannequin;
        if (face != nullptr) {
            // Pushed before UpdateMaterial, so that the material is made with the new overlay in
            // place.
            face->PushOverlayOperation(mChosen->FamilyId().ToString().c_str(), true);
        }
        const nSupport::cJQBusyCursor busy;
        UpdateMaterial(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), false);
        preview->SetEyeColor(mChosen->FamilyId());
        if (resetSkin) {
            preview->SetSkinColor(mannequin);
            preview->SetupNakedEntries();
            controller->UpdatePreviewKivo(int32_t(0xFFFFFFFF), false, true);
        } else {
            controller->Fade();
        }
    }
    PressCellAlone(id);
}

} // namespace nPendra
