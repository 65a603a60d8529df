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
constexpr uint8_t kSkinOnCharacter = 1;

} // namespace

cJQUICreateKivoTaskClothing::cJQUICreateKivoTaskClothing()
    : cJQTaskPanel(
          tTaskPanelLayout{kGrid, 0x4B02, 0x4B03, 0x4B04, kDeleteButton, kCellScript, 0, true, false}) {}

cJQUICreateKivoTaskClothing::~cJQUICreateKivoTaskClothing() = default;

void cJQUICreateKivoTaskClothing::Prepare() {
    // Attached first, because SetUIState hands its state straight to mListing.
    mListing.Attach(Parts(), GetUIController());
    SetUIState(0);
}

std::size_t cJQUICreateKivoTaskClothing::EntryCount() const {
    // A category or outfit of 0 means that nothing has been chosen yet, so the count is 0 and the
    // entry list is not asked for.
    if (mListing.Category() == 0 || mListing.Outfit() == 0) {
        return 0;
    }
    return mListing.CurrentEntryList().size();
}

void cJQUICreateKivoTaskClothing::ResetCache() {
    // The cache goes before the new listing, which could otherwise be served from the old one.
    mListing.ResetCache();
    Relist();
}

void cJQUICreateKivoTaskClothing::Relist() {
    GetEntries();
    UpdateThumbnails();
}

void cJQUICreateKivoTaskClothing::SetUIState(uint32_t state) {
    mListing.SetChoiceState(state);
}

bool cJQUICreateKivoTaskClothing::OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) {
    bool handled = false;
    if (OnPagingCommand(type, data, handled)) {
        return handled;
    }
    if (type != kButtonCommand) {
        return false;
    }
    // The full bit pattern is compared, since an id that shares just some of these bits is not a
    // cell. Cells are handled before the fixed button ids below.
    if ((data & kCellIdBits) == kCellIdBits) {
        OnCell(editor, data);
        return true;
    }
    const cJQUISelectParts* parts = Parts();
    switch (data) {
    case kStepButton:
        if (cIVXWinBtn* step = parts != nullptr ? parts->Button(kStepButton) : nullptr) {
            // Switched back on after a click, so this button stays pressed; the listing is left
            // alone.
            step->ToggleOn();
        }
        return true;
    case kDeleteButton:
        OnDelete(editor);
        return true;
    default:
        break;
    }
    // A choice button changes the state first and lists afterwards, since the listing depends on
    // the state.
    if (cJQClothingListing::IsChoiceButton(data)) {
        SetUIState(mListing.StateOfButton(data));
        Relist();
        return true;
    }
    return false;
}

nQVMKRCore::cIQVSkinEntry* cJQUICreateKivoTaskClothing::CellEntry(uint32_t id) const {
    std::size_t position = 0;
    // mCells keeps whatever was last stored under an id, so FindCell is asked first whether the id
    // stands for a position at present. Null means that the cell has no entry.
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
    // Stored before IsOutfitOn is called, because that finds the entry through mCells; in the
    // other order the pressed state would be that of the cell's previous entry.
    mCells[id] = entry;
    const cVXPersistResourceKey key = entry->AsIQVSkinEntryBase()->GetKey();
    const bool pressed = IsOutfitOn(id);
    SetToggle(Control(kGrid), id, pressed);
    const bool userMade = IsKeyUserContent(key);
    // A cell that is not pressed leaves the delete button alone. When several are pressed, the
    // last one shown decides, and a user-made entry enables the button.
    if (cIVXWin* remove = Control(kDeleteButton); remove != nullptr && pressed) {
        remove->SetFlag(cIVXWin::kWinFlagEnabled, userMade);
    }
    cIVXWin* cell = button->GetParentWin();
    if (cIVXWin* marker = cell != nullptr ? cell->GetChildWindowFromIDRecursive(kUserMadeMarker) : nullptr) {
        marker->SetFlag(cIVXWin::kWinFlagVisible, userMade);
    }
    if (cKJAutoRefCount<cIVXWinBtn> tipped;
        button->QueryInterface(cIVXWinBtn::kIID, tipped.AsPPVoidParam()) && tipped != nullptr) {
        // Set before the lookup, so that a failed lookup does not leave the caption of the entry
        // this cell showed earlier.
        tipped->SetTipText(cKJString(""));
        auto fragment = mListing.Fragments().find(key);
        cIQVPersistSystem* persist = QV::PersistSystem();
        cKJAutoRefCount<cIQVStringSet> strings;
        cKJString caption;
        // The order matters: the fragment is tested before its string set key is read, and the
        // string set before a caption is taken from it. Entries that are not user-made skip the
        // lookup altogether.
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
    request.cameraSetting = cJQClothingListing::ThumbnailCamera(outfit);
    request.imageKind = kSkinOnCharacter;
    request.itemKey = key;
    // Age and gender go into the request as 0 when there is no preview character, so the cell is
    // still queued.
    request.age = preview != nullptr ? uint8_t(preview->Age()) : 0;
    request.gender = preview != nullptr ? uint8_t(preview->Gender()) : 0;
    request.categoryFlags = entry->Category();
    request.outfitPart = uint8_t(outfit);
    QueueRequest(button, request);
}

void cJQUICreateKivoTaskClothing::RefreshPressed() {
    cIVXWin* remove = Control(kDeleteButton);
    if (remove != nullptr) {
        // Disabled up front, so the button does not stay enabled from an entry that is no longer
        // worn. The loop then sets it from each pressed cell, and the last one counts.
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
    // When age, gender, active category and outfit all match the listing's parameters, the same
    // entries still apply, so updating the pressed states is enough and no thumbnail is queued
    // again. A difference in one of the four, or no preview at all, leads to a new listing.
    if (preview != nullptr &&
        mListing.Parameters() == cJQClothingListing::tParameters{preview->Age(), preview->Gender(),
                                                                 preview->ActiveCategory(), Outfit()}) {
        RefreshPressed();
        return;
    }
    Relist();
}

} // namespace nPendra
