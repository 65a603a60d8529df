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
#include "ui/controls/VXWinCtrlInterfaces.h"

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

void cJQUISelectEyeColorPrjItem::GetEntries() {
    mChosen = nullptr;
    mChosenKey = cVXPersistResourceKey();
    mEntries.clear();
    mKeys.clear();
    mIcons.clear();
    RewindPage();
    const auto catalog = nSupport::Service<nQVMKRCore::cIQVBinCatalog>(nQVMKRCore::cQVBinCatalog::kServiceID);
    if (catalog == nullptr) {
        return;
    }
    {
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
                if (overlay == nullptr || overlay->SubType() != kEyeColorSubType ||
                    overlay->SkinTone() != cQVLID::EmptyId || !listed.insert(key).second) {
                    continue;
                }
                mFragments.insert_or_assign(key, fragment);
                mEntries.push_back(overlay);
                mKeys.push_back(key);
                mIcons.insert_or_assign(key, fragment->IconKey());
            }
        }
    }
    RewindPage();
}

void cJQUISelectEyeColorPrjItem::ResetCell(cIVXWin* button) {
    cKJAutoRefCount<cIVXWinBtn> toggle;
    if (button->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam()) && toggle != nullptr) {
        toggle->ToggleOff();
    }
    ClearSwatch(button->GetParentWin());
}

void cJQUISelectEyeColorPrjItem::ShowEntry(std::size_t position, cIVXWin* button) {
    const cVXPersistResourceKey& key = mKeys[position];
    cKJAutoRefCount<cIVXWinBtn> toggle;
    if (mChosen != nullptr && mChosenKey == key &&
        button->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam()) && toggle != nullptr) {
        toggle->ToggleOn();
    }
    auto fragment = mFragments.find(key);
    MarkUserMade(button, key, fragment != mFragments.end() ? fragment->second.operator->() : nullptr);
    auto icon = mIcons.find(key);
    DrawSwatch(button->GetParentWin(), icon != mIcons.end() ? icon->second : cVXPersistResourceKey());
}

void cJQUISelectEyeColorPrjItem::OnSelect(uint32_t id) {
    mChosen = nullptr;
    mChosenKey = cVXPersistResourceKey();
    std::size_t position = 0;
    if (FindCell(id, position)) {
        mChosen = mEntries[position];
        mChosenKey = mKeys[position];
    }
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    // Without a preview only the choice and the toggles change.
    if (mChosen != nullptr && preview != nullptr) {
        const cQVLID mannequin = controller->GetMannequinTone();
        const auto face = FaceSystem();
        if (face != nullptr) {
            face->SetSkinTone(mannequin);
        }
        const bool resetSkin = preview->SkinColor() != mannequin;
        if (face != nullptr) {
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
