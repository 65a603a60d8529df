// The clothing panel's life, button states, page and refresh.
#include "app/editor/JQUICreateKivoTaskClothing.h"

#include "app/core/JQUIController.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/QVStringSet.h"
#include "text/KJString.h"

namespace nPendra {

namespace {

constexpr uint32_t kCellScript = 0xEECA001A;
constexpr uint32_t kUserMadeMarker = 5;
constexpr uint32_t kFrameWindow = 0x4300;
constexpr uint32_t kClothingArea = 0x4B00;
constexpr uint32_t kTopButton = 0x4B07;
constexpr uint32_t kBottomButton = 0x4B08;
constexpr uint32_t kFullBodyButton = 0x4B09;
constexpr uint8_t kSkinOnCharacter = 1;

// The cameras of the thumbnails by outfit part.
constexpr uint8_t kTopCamera = 0;
constexpr uint8_t kBottomCamera = 1;
constexpr uint8_t kFullBodyCamera = 2;
constexpr uint8_t kOtherCamera = 3;

// A state of the category and part choice: the pressed category button, the pressed part button, and
// whether top and bottom are offered.
struct tChoiceState {
    uint32_t category;
    uint32_t part;
    bool separates;
};

constexpr tChoiceState kStates[9] = {
    {0x4241, kFullBodyButton, true},  {0x4241, kFullBodyButton, true},  {0x4241, kTopButton, true},
    {0x4241, kBottomButton, true},    {0x4242, kFullBodyButton, false}, {0x4243, kFullBodyButton, false},
    {0x4244, kFullBodyButton, false}, {0x4245, kFullBodyButton, false}, {0x4246, kFullBodyButton, false},
};

// The state a category button selects (its command), and the full-body state of the pressed category in
// the order the part button reads them.
struct tCategoryState {
    uint32_t button;
    uint32_t state;
    uint32_t fullBodyState;
};
constexpr tCategoryState kCategoryStates[6] = {{0x4241, 1, 2}, {0x4242, 5, 5}, {0x4244, 7, 7},
                                               {0x4243, 6, 6}, {0x4245, 8, 8}, {0x4246, 9, 9}};

uint8_t CameraFor(uint32_t outfit) {
    switch (outfit) {
    case cJQClothingListing::kTop:
        return kTopCamera;
    case cJQClothingListing::kFullBody:
        return kFullBodyCamera;
    case cJQClothingListing::kBottom:
        return kBottomCamera;
    default:
        return kOtherCamera;
    }
}

} // namespace

cJQUICreateKivoTaskClothing::cJQUICreateKivoTaskClothing()
    : cJQTaskPanel(
          tTaskPanelLayout{kGrid, 0x4B02, 0x4B03, 0x4B04, kDeleteButton, kCellScript, 0, true, false}) {}

cJQUICreateKivoTaskClothing::~cJQUICreateKivoTaskClothing() = default;

void cJQUICreateKivoTaskClothing::Prepare() {
    mListing.Attach(Parts(), GetUIController());
    SetUIState(0);
}

std::size_t cJQUICreateKivoTaskClothing::EntryCount() const {
    if (mListing.Category() == 0 || mListing.Outfit() == 0) {
        return 0;
    }
    return mListing.CurrentEntryList().size();
}

void cJQUICreateKivoTaskClothing::ResetCache() {
    mListing.ResetCache();
    Relist();
}

void cJQUICreateKivoTaskClothing::Relist() {
    GetEntries();
    UpdateThumbnails();
}

void cJQUICreateKivoTaskClothing::SetUIState(uint32_t state) {
    const cJQUISelectParts* parts = Parts();
    if (state < 1 || state > 9 || parts == nullptr) {
        return;
    }
    for (uint32_t id : {kFrameWindow, kClothingArea}) {
        if (cIVXWin* window = parts->Window(id)) {
            window->ShowWindow();
        }
    }
    const tChoiceState& chosen = kStates[state - 1];
    for (uint32_t id : {kTopButton, kBottomButton, kFullBodyButton}) {
        if (cIVXWin* window = parts->Window(id)) {
            window->SetFlag(cIVXWin::kWinFlagEnabled, chosen.separates || id == kFullBodyButton);
        }
        if (cIVXWinBtn* button = parts->Button(id)) {
            id == chosen.part ? button->ToggleOn() : button->ToggleOff();
        }
    }
    for (const cJQClothingListing::tChoice& category : cJQClothingListing::kCategories) {
        if (cIVXWinBtn* button = parts->Button(category.button)) {
            category.button == chosen.category ? button->ToggleOn() : button->ToggleOff();
        }
    }
}

bool cJQUICreateKivoTaskClothing::OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) {
    bool handled = false;
    if (OnPagingCommand(type, data, handled)) {
        return handled;
    }
    if (type != kButtonCommand) {
        return false;
    }
    if ((data & kCellIdBits) == kCellIdBits) {
        OnCell(editor, data);
        return true;
    }
    const cJQUISelectParts* parts = Parts();
    switch (data) {
    case kStepButton:
        if (cIVXWinBtn* step = parts != nullptr ? parts->Button(kStepButton) : nullptr) {
            step->ToggleOn();
        }
        return true;
    case kDeleteButton:
        OnDelete(editor);
        return true;
    case kTopButton:
        SetUIState(3);
        Relist();
        return true;
    case kBottomButton:
        SetUIState(4);
        Relist();
        return true;
    case kFullBodyButton:
        for (const tCategoryState& category : kCategoryStates) {
            if (parts != nullptr && parts->IsOn(category.button)) {
                SetUIState(category.fullBodyState);
                break;
            }
        }
        Relist();
        return true;
    default:
        break;
    }
    for (const tCategoryState& category : kCategoryStates) {
        if (category.button == data) {
            SetUIState(category.state);
            Relist();
            return true;
        }
    }
    return false;
}

nQVMKRCore::cIQVSkinEntry* cJQUICreateKivoTaskClothing::CellEntry(uint32_t id) const {
    std::size_t position = 0;
    if (!FindCell(id, position)) {
        return nullptr;
    }
    auto found = mCells.find(id);
    return found != mCells.end() ? static_cast<nQVMKRCore::cIQVSkinEntry*>(found->second) : nullptr;
}

bool cJQUICreateKivoTaskClothing::IsOutfitOn(uint32_t id) const {
    return mListing.IsOutfitOn(CellEntry(id));
}

void cJQUICreateKivoTaskClothing::ShowEntry(std::size_t position, cIVXWin* button) {
    const cJQClothingListing::tEntry& entry = mListing.CurrentEntryList()[position];
    const uint32_t id = button->GetID();
    mCells[id] = entry;
    const cVXPersistResourceKey key = entry->AsIQVSkinEntryBase()->GetKey();
    const bool pressed = IsOutfitOn(id);
    SetToggle(Control(kGrid), id, pressed);
    const bool userMade = IsKeyUserContent(key);
    if (cIVXWin* remove = Control(kDeleteButton); remove != nullptr && pressed) {
        remove->SetFlag(cIVXWin::kWinFlagEnabled, userMade);
    }
    cIVXWin* cell = button->GetParentWin();
    if (cIVXWin* marker = cell != nullptr ? cell->GetChildWindowFromIDRecursive(kUserMadeMarker) : nullptr) {
        marker->SetFlag(cIVXWin::kWinFlagVisible, userMade);
    }
    if (cKJAutoRefCount<cIVXWinBtn> tipped;
        button->QueryInterface(cIVXWinBtn::kIID, tipped.AsPPVoidParam()) && tipped != nullptr) {
        tipped->SetTipText(cKJString(""));
        auto fragment = mListing.Fragments().find(key);
        cIQVPersistSystem* persist = QV::PersistSystem();
        cKJAutoRefCount<cIQVStringSet> strings;
        cKJString caption;
        if (userMade && fragment != mListing.Fragments().end() && fragment->second != nullptr &&
            persist != nullptr &&
            persist->GetResource(fragment->second->StringSetKey(), cIQVStringSet::kIID,
                                 strings.AsPPVoidParam(), 0, nullptr) &&
            strings != nullptr && strings->GetString(caption, fragment->second->StringIndex(), -1)) {
            tipped->SetTipText(caption);
        }
    }
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    cJQImageGenData request;
    const uint32_t outfit = Outfit();
    request.cameraSetting = CameraFor(outfit);
    request.imageKind = kSkinOnCharacter;
    request.itemKey = key;
    request.age = preview != nullptr ? uint8_t(preview->Age()) : 0;
    request.gender = preview != nullptr ? uint8_t(preview->Gender()) : 0;
    request.categoryFlags = entry->Category();
    request.outfitPart = uint8_t(outfit);
    QueueRequest(button, request);
}

void cJQUICreateKivoTaskClothing::RefreshPressed() {
    cIVXWin* remove = Control(kDeleteButton);
    if (remove != nullptr) {
        remove->SetFlag(cIVXWin::kWinFlagEnabled, false);
    }
    for (const cKJAutoRefCount<cIVXWin>& button : CellButtons()) {
        const uint32_t id = button->GetID();
        const bool pressed = IsOutfitOn(id);
        SetToggle(Control(kGrid), id, pressed);
        nQVMKRCore::cIQVSkinEntry* entry = CellEntry(id);
        if (pressed && entry != nullptr && remove != nullptr) {
            remove->SetFlag(cIVXWin::kWinFlagEnabled,
                            IsKeyUserContent(entry->AsIQVSkinEntryBase()->GetKey()));
        }
    }
}

void cJQUICreateKivoTaskClothing::OnChange(cIJQUICreateKivo*) {
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    if (preview != nullptr &&
        mListing.Parameters() == cJQClothingListing::tParameters{preview->Age(), preview->Gender(),
                                                                 preview->ActiveCategory(), Outfit()}) {
        RefreshPressed();
        return;
    }
    Relist();
}

} // namespace nPendra
