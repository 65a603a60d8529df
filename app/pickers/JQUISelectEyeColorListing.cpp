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

constexpr uint32_t kOutfitRecordClass = 0xAC598EAC;
constexpr uint32_t kCosmeticsBins = 16;
constexpr uint32_t kEyeColorSubType = 3;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
constexpr uint32_t kPartsButHair = 0xFFFFFFDF;
constexpr uint16_t kFaceCategory = 0x40;
// The swatch cells: the picture is child 3 and the mask child 4; a cell script that has them the other
// way round (its child 3 holding the mask's image) is read that way.
constexpr uint32_t kPictureChild = 3;
constexpr uint32_t kMaskChild = 4;
constexpr uint32_t kBadgeChild = 5;

template <typename Interface> cKJAutoRefCount<Interface> ChildAs(cIVXWin* window, uint32_t id) {
    cKJAutoRefCount<Interface> out;
    if (window != nullptr) {
        window->GetChildAsRecursive(id, Interface::kIID, out.AsPPVoidParam());
    }
    return out;
}

cQVLID DefaultEyes() {
    cQVLID eyes;
    eyes.FromString(kDefaultEyeColour);
    return eyes;
}

// The picture and the mask of the cell, and the mask's image; false when one is missing.
bool SwatchChildren(cIVXWin* cell, cKJAutoRefCount<cIVXWinBMP>& picture, cKJAutoRefCount<cIVXBuffer>& mask) {
    cKJAutoRefCount<cIVXWinBMP> first = ChildAs<cIVXWinBMP>(cell, kPictureChild);
    cKJAutoRefCount<cIVXWinBMP> second = ChildAs<cIVXWinBMP>(cell, kMaskChild);
    if (first == nullptr || second == nullptr) {
        return false;
    }
    if (second->GetBMP(cIVXBuffer::kIID, mask.AsPPVoidParam()) && mask != nullptr) {
        picture = first;
        return true;
    }
    if (first->GetBMP(cIVXBuffer::kIID, mask.AsPPVoidParam()) && mask != nullptr) {
        picture = second;
        return true;
    }
    return false;
}

} // namespace

void cJQUISelectEyeColorPrjItem::OnControllerFound() {
    MakeMannequin();
}

void cJQUISelectEyeColorPrjItem::MakeMannequin() {
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    const uint32_t age = preview != nullptr ? preview->Age() : 0x08;
    const uint32_t gender = preview != nullptr ? preview->Gender() : 0x01;
    ResetFace();
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    cIVXCOM* com = VXCOM();
    if (controller != nullptr && com != nullptr &&
        com->GetClassObject(kOutfitRecordClass, nQVMKRCore::cIQVKivoOutfitData::kIID,
                            outfit.AsPPVoidParam()) &&
        outfit != nullptr) {
        outfit->SetSpecies(1);
        outfit->SetValidParts(kPartsButHair);
        outfit->SetAge(age);
        outfit->SetSkinColor(controller->GetMannequinTone());
        outfit->SetEyeColor(DefaultEyes());
        SetSkeletonForAge(*outfit, age);
        outfit->SetGender(gender);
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
    cKJAutoRefCount<cIVXWinBMP> picture;
    cKJAutoRefCount<cIVXBuffer> mask;
    if (SwatchChildren(button->GetParentWin(), picture, mask)) {
        picture->SetBMP(nullptr);
    }
}

void cJQUISelectEyeColorPrjItem::ShowEntry(std::size_t position, cIVXWin* button) {
    const cVXPersistResourceKey& key = mKeys[position];
    cIVXWin* cell = button->GetParentWin();
    cKJAutoRefCount<cIVXWinBtn> toggle;
    button->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam());
    if (toggle != nullptr && mChosen != nullptr && mChosenKey == key) {
        toggle->ToggleOn();
    }
    const bool userMade = IsKeyUserContent(key);
    if (cIVXWin* badge = cell != nullptr ? cell->GetChildWindowFromIDRecursive(kBadgeChild) : nullptr) {
        badge->SetFlag(cIVXWin::kWinFlagVisible, userMade);
    }
    if (toggle != nullptr) {
        toggle->SetTipText(cKJString(""));
        auto found = mFragments.find(key);
        if (userMade && found != mFragments.end()) {
            cKJAutoRefCount<cIQVStringSet> strings = Load<cIQVStringSet>(found->second->StringSetKey());
            cKJString text;
            if (strings != nullptr && strings->GetString(text, found->second->StringIndex(), -1) &&
                text.Strlen() > 0) {
                toggle->SetTipText(text);
            }
        }
    }
    cKJAutoRefCount<cIVXWinBMP> picture;
    cKJAutoRefCount<cIVXBuffer> maskBuffer;
    auto icon = mIcons.find(key);
    if (!SwatchChildren(cell, picture, maskBuffer) || icon == mIcons.end() || icon->second.instance == 0) {
        return;
    }
    cKJAutoRefCount<cIVXPersistBufferResource> image = Load<cIVXPersistBufferResource>(icon->second);
    cKJAutoRefCount<cIVXBuffer> source;
    if (image != nullptr) {
        *source.AsPPTypeParam() = image->GetBuffer();
    }
    cKJAutoRefCount<cIVXBuffer> fitted;
    if (source != nullptr &&
        Resample(source, maskBuffer->Width(), maskBuffer->Height(), cIVXBuffer::kIID, fitted.AsPPVoidParam(),
                 true) &&
        fitted != nullptr && ApplyAlphaMask(maskBuffer, fitted)) {
        picture->SetBMP(fitted);
    }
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
