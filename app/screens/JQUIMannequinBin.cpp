#include "app/screens/JQUIMannequinBin.h"

#include <algorithm>
#include <string>

#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJContainers.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {
namespace {

using namespace nProjectScreens;

using tBinCatalog = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                                  nQVMKRCore::cQVBinCatalog::kServiceID>;
using tSkinCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                                   nQVMKRCore::cQVSkinCatalog::kServiceID>;
using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

constexpr uint32_t kOutfitClass = 0xAC598EAC;
// The mannequin: an adult woman in category 64.
constexpr uint8_t kMannequinAge = 8;
constexpr uint8_t kMannequinGender = 1;
constexpr uint16_t kMannequinCategory = 64;
constexpr const char* kMannequinEyes = "e43f3360-3a08-4755-8b83-a0d37a6c424b";
constexpr uint8_t kToneCamera = 18;
constexpr uint8_t kToneImageKind = 4;
constexpr uint32_t kAllButMorph = ~uint32_t(0x20);

// The standard tones, in list order.
const cQVLID& StandardTone(size_t index) {
    static const cQVLID sTones[] = {cQVLID(0xB9A94827, 0x7544450C, 0xA8F46F64, 0x3AE89A71),
                                    cQVLID(1, 0, 0, 0), cQVLID(2, 0, 0, 0), cQVLID(3, 0, 0, 0),
                                    cQVLID(4, 0, 0, 0)};
    return sTones[index];
}
constexpr size_t kStandardTones = 5;

cVXPersistResourceKey KeyOf(nQVMKRCore::cIQVSkinToneEntry* tone) {
    nQVMKRCore::cIQVSkinEntryBase* base = tone != nullptr ? tone->AsIQVSkinEntryBase() : nullptr;
    return base != nullptr ? base->GetKey() : cVXPersistResourceKey();
}

} // namespace

cJQUIMannequinBin::~cJQUIMannequinBin() = default;

bool cJQUIMannequinBin::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIJQUIMannequinBin::kIID || out == nullptr) {
        return cVXWin::QueryInterface(iid, out);
    }
    *out = static_cast<cIJQUIMannequinBin*>(this);
    AddRef();
    return true;
}

uint32_t cJQUIMannequinBin::AddRef() {
    return cVXWin::AddRef();
}

uint32_t cJQUIMannequinBin::Release() {
    return cVXWin::Release();
}

bool cJQUIMannequinBin::Init() {
    if (mInitialised) {
        return true;
    }
    mInitialised = cVXWin::Init();
    if (mUIController == nullptr) {
        mUIController = FindUIController();
    }
    mInitialised = LoadScreenScripts(this, kPanelScript) || mInitialised;
    cIVXWin* area = GetChildWindowFromIDRecursive(kScreenAreaID);
    cIVXWin* grid = area != nullptr ? area->GetChildWindowFromIDRecursive(kGridID) : nullptr;
    mGrid.Build(grid, grid, kFirstCellID);
    if (mUIController != nullptr) {
        mHeldPreview = mUIController->GetPreviewKivo();
        mUIController->EnableAgeButtons(false);
        mUIController->EnableGenderButtons(false);
        mUIController->EnableFitnessButtons(false);
        mUIController->SetLookatTarget(8, 2, 8);
    }
    GetEntries();
    UpdateThumbnails();
    SetupPreview();
    return mInitialised;
}

bool cJQUIMannequinBin::Shutdown() {
    mThumbnails.Reset();
    mGrid.Clear();
    mUIController = nullptr;
    mInitialised = false;
    return cVXWin::Shutdown();
}

void cJQUIMannequinBin::GetEntries() {
    nProjectScreens::SetCursor(kBusyCursor);
    mSelected = nullptr;
    mTones.clear();
    std::vector<cVXPersistResourceKey> seen;
    const cQVLID wanted = mUIController != nullptr ? mUIController->GetMannequinTone() : cQVLID();
    const auto take = [&](nQVMKRCore::cIQVSkinToneEntry* tone) {
        const cVXPersistResourceKey key = KeyOf(tone);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            return;
        }
        seen.push_back(key);
        mTones.emplace_back(tone);
        if (tone->FamilyId() == wanted) {
            mSelected = tone;
        }
    };
    const tSkinCatalog skins;
    if (skins != nullptr) {
        ivector<const nQVMKRCore::cIQVSkinToneEntry*> tones;
        skins->QuerySkinTones(&tones, 0xFF, 0xFF, 0xFF, 0xFFFFFFFF, nullptr);
        for (size_t index = 0; index < kStandardTones; ++index) {
            const auto found = std::find_if(tones.begin(), tones.end(), [index](const auto* tone) {
                return tone != nullptr && tone->FamilyId() == StandardTone(index);
            });
            if (found != tones.end()) {
                take(const_cast<nQVMKRCore::cIQVSkinToneEntry*>(*found));
            }
        }
    }
    const tBinCatalog bins;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (bins != nullptr && persist != nullptr && mUIController != nullptr) {
        nQVMKRCore::tBinList toneBins;
        bins->GetSortedBins(toneBins, kToneBinType);
        for (const auto& bin : toneBins) {
            if (bin == nullptr || bin->BinType() != kToneBinType) {
                continue;
            }
            for (const auto& fragment : mUIController->GetBinFragments(bin->GetKey())) {
                cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry> tone;
                if (fragment != nullptr &&
                    persist->GetResource(fragment->ObjectKey(), nQVMKRCore::cIQVSkinToneEntry::kIID,
                                         tone.AsPPVoidParam(), 0, nullptr) &&
                    tone != nullptr) {
                    take(tone);
                }
            }
        }
    }
    mPageStart = mLastShown = mTones.size();
    nProjectScreens::SetCursor(kArrowCursor);
}

void cJQUIMannequinBin::UpdateThumbnails() {
    if (mPageStart == mTones.size()) {
        mPageStart = 0;
    }
    mButtonMap.clear();
    mThumbnails.Reset();
    for (const cKJAutoRefCount<cIVXWin>& button : mGrid.Buttons()) {
        cJQThumbnailGrid::SetToggle(button, false);
    }
    mGrid.HideCells();
    size_t position = mPageStart;
    for (const cKJAutoRefCount<cIVXWin>& button : mGrid.Buttons()) {
        if (position >= mTones.size()) {
            break;
        }
        nQVMKRCore::cIQVSkinToneEntry* tone = mTones[position];
        mButtonMap[button->GetID()] = tone;
        if (mSelected != nullptr && KeyOf(mSelected) == KeyOf(tone)) {
            cJQThumbnailGrid::SetToggle(button, true);
        }
        cJQThumbnailGrid::SetBadge(button, IsKeyUserContent(KeyOf(tone)));
        cJQImageGenData request;
        request.cameraSetting = kToneCamera;
        request.imageKind = kToneImageKind;
        request.itemKey = KeyOf(tone);
        request.age = kMannequinAge;
        request.gender = kMannequinGender;
        request.categoryFlags = kMannequinCategory;
        request.skinToneId = tone->FamilyId();
        mThumbnails.Add(button, request);
        mLastShown = position;
        ++position;
    }
    const bool back = mPageStart != 0;
    const bool on = !mTones.empty() && mLastShown + 1 < mTones.size();
    SetPager(this, tPagerIds{kPreviousPageID, kNextPageID, kScrollBarID}, back, on, mTones.size(),
             mGrid.CellsPerPage(), mPageStart);
}

void cJQUIMannequinBin::RestorePreviewFace() {
    nQVMKRCore::cIQVKivoOutfitData* preview =
        mUIController != nullptr ? mUIController->GetPreviewKivo() : nullptr;
    const tFaceSystem faces;
    if (preview == nullptr || faces == nullptr) {
        return;
    }
    faces->SetSkinTone(preview->SkinColor());
    UpdateMaterial(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), false);
    mUIController->UpdatePreviewKivo(int32_t(preview->ActiveCategory()), false, false);
}

bool cJQUIMannequinBin::VXPaint() {
    mThumbnails.Paint(mUIController, [this] { RestorePreviewFace(); });
    return cVXWin::VXPaint();
}

void cJQUIMannequinBin::SetupPreview() {
    if (mUIController == nullptr) {
        return;
    }
    if (mSelected == nullptr) {
        mUIController->MergeWithPreviewKivo(nullptr);
        return;
    }
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(kOutfitClass, nQVMKRCore::cIQVKivoOutfitData::kIID, outfit.AsPPVoidParam()) ||
        outfit == nullptr) {
        return;
    }
    cQVLID eyes;
    eyes.FromString(kMannequinEyes);
    outfit->SetSpecies(1);
    outfit->SetValidParts(kAllButMorph);
    outfit->SetAge(kMannequinAge);
    outfit->SetSkinColor(mSelected->FamilyId());
    outfit->SetEyeColor(eyes);
    const tFaceSystem faces;
    if (faces != nullptr) {
        faces->RemoveAllOperations();
        faces->PushOverlayOperation(eyes.ToString().c_str(), true);
        faces->SetSkinTone(mSelected->FamilyId());
        UpdateMaterial(FACEAGE(kMannequinAge), FACEGENDER(kMannequinGender), false);
        BuildAllGeometry(FACEAGE(kMannequinAge), FACEGENDER(kMannequinGender));
    }
    outfit->SetStretch(1.0F);
    cVXPersistResourceKey skeleton;
    nKJSceneGraph::CreateKeyFromName(&skeleton, (std::string("auskel") + "_cres").c_str(), 0, nullptr);
    outfit->SetSkeletonKey(skeleton);
    outfit->SetGender(kMannequinGender);
    outfit->SetValidParts(kAllButMorph);
    outfit->Randomize(0xFFFFFFFF, 9);
    outfit->Randomize(4, 0);
    outfit->SetValidParts(0xFFFFFFFF);
    outfit->SetActiveCategory(kMannequinCategory);
    mUIController->MergeWithPreviewKivo(outfit);
}

void cJQUIMannequinBin::ScrollTo(size_t start) {
    nProjectScreens::SetCursor(kBusyCursor);
    mPageStart = start;
    UpdateThumbnails();
    nProjectScreens::SetCursor(kArrowCursor);
}

void cJQUIMannequinBin::ScrollLeft() {
    ScrollTo(PageBack(mPageStart, mGrid.CellsPerPage()));
}

void cJQUIMannequinBin::ScrollRight() {
    ScrollTo(PageOn(mPageStart, mTones.size(), mGrid.CellsPerPage()));
}

bool cJQUIMannequinBin::DoMessage(cVXMessage& message) {
    if (message.mType == kMsgScrollChanged) {
        return VXOnCommand(kMsgScrollChanged, 0);
    }
    return cVXWin::DoMessage(message);
}

bool cJQUIMannequinBin::VXOnCommand(uintptr_t command, uintptr_t value) {
    if (command == kMsgScrollChanged) {
        int32_t page = 0;
        const uint32_t perPage = mGrid.CellsPerPage();
        if (ReadScrollBar(this, kScrollBarID, page) && perPage > 0 && page >= 0 &&
            size_t(page) != PageIndex(mPageStart, perPage)) {
            ScrollTo(std::min(mTones.size(), size_t(page) * perPage));
        }
        return true;
    }
    if (command != kCmdButtonPressed) {
        return false;
    }
    const uint32_t id = uint32_t(value);
    if (id >= kFirstCellID) {
        const auto found = mButtonMap.find(id);
        mSelected =
            found != mButtonMap.end() ? found->second : cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry>();
        SetupPreview();
        for (const cKJAutoRefCount<cIVXWin>& button : mGrid.Buttons()) {
            cJQThumbnailGrid::SetToggle(button, button->GetID() == id);
        }
        return true;
    }
    switch (id) {
    case kPreviousPageID:
        ScrollLeft();
        return true;
    case kNextPageID:
        ScrollRight();
        return true;
    case kOKID:
    case kCancelID:
        if (mUIController != nullptr) {
            if (id == kOKID && mSelected != nullptr) {
                mUIController->SetMannequinTone(mSelected->FamilyId());
            }
            mUIController->MergeWithPreviewKivo(mHeldPreview);
            mUIController->SetUIMode(mReturnMode);
        }
        return true;
    case kBuildButtonID:
        if (mUIController != nullptr) {
            mUIController->SetUIMode(cIJQUIController::kUIModeBuildKivo);
        }
        return true;
    case kPartsButtonID:
        nsVXWinUtils::SetButtonToggleState(this, kPartsButtonID, true);
        return true;
    default:
        return false;
    }
}

} // namespace nPendra
