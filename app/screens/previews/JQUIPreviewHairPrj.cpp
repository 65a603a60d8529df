// The hair preview's grid, list, pages and selection.
#include "app/screens/previews/JQUIPreviewHairPrj.h"

#include <algorithm>

#include "app/core/JQImageGenData.h"
#include "app/core/JQUIController.h"
#include "app/projects/JQProjectHair.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "draw/VXBuffer.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXMessage.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace nPendra {
namespace {

// Static storage keeps the span returned by OwnGroups valid after the call.
constexpr uint32_t kOwnGroups[] = {cJQUIPreviewHairPrj::kGroupID};
constexpr uint32_t kCellScriptGroup = 0xA99D8A11;
constexpr uint32_t kCellWindowID = 1;
constexpr uint32_t kCellButtonChild = 2;
constexpr uint32_t kCellMaskChild = 3;
constexpr uint32_t kCellPictureChild = 4;
constexpr uint32_t kWindowEnabled = 2;
constexpr uint32_t kListedAges[] = {32, 1, 2, 4, 8, 16};
// The order is a priority: EntryFlags takes the first of these bits that the entry has, so moving
// a value changes the category an entry is worn in.
constexpr uint32_t kCategoryOrder[] = {1, 32, 16, 8, 64, 512};
constexpr uint8_t kHairCamera = 15;
constexpr uint8_t kSkinEntryImage = 1;
constexpr uint8_t kFacePart = 1;
constexpr uint16_t kFacePartList = 1;
constexpr int32_t kLargeMaskSide = 99;
constexpr uint16_t kLargePicture = 256;
constexpr uint16_t kSmallPicture = 128;
constexpr uint32_t kLookAtHead = 1;
constexpr bool kForce = true;
constexpr bool kNotify = true;
constexpr bool kNoNotify = false;

// Does nothing for a button the control table did not find, so callers can pass table entries
// unchecked.
void Enable(cIVXWinBtn* button, bool enabled) {
    if (button != nullptr && button->AsIVXWin() != nullptr) {
        button->AsIVXWin()->SetFlag(kWindowEnabled, enabled);
    }
}

} // namespace

// Defined here because the header only forward-declares cIQVSkinEntry, while the list and the map
// hold counted references that need its full type to be released.
cJQUIPreviewHairPrj::~cJQUIPreviewHairPrj() = default;

std::span<const uint32_t> cJQUIPreviewHairPrj::OwnGroups() const {
    return kOwnGroups;
}

// Reduces an entry's bit masks to one value each, because the picture request and the preview
// character take a single age, gender and category. An entry without a base reads as masks of 0
// and keeps the default age 8 and gender 1.
cJQUIPreviewHairPrj::tEntryFlags cJQUIPreviewHairPrj::EntryFlags(nQVMKRCore::cIQVSkinEntry& entry) {
    const nQVMKRCore::cIQVSkinEntryBase* base = entry.AsIQVSkinEntryBase();
    const uint32_t ages = base != nullptr ? base->Age() : 0;
    const uint32_t genders = base != nullptr ? base->Gender() : 0;
    tEntryFlags flags{8, 1, 1};
    if ((ages & 32) != 0) {
        flags.age = 32;
    }
    // Each match overwrites the one before, so the highest of these bits wins and 32 survives only
    // alone: ages 38 (32, 4 and 2) give 32, then 2, then 4.
    for (const uint32_t age : {1u, 2u, 4u, 8u, 16u}) {
        if ((ages & age) != 0) {
            flags.age = age;
        }
    }
    if ((genders & 2) != 0) {
        flags.gender = 2;
    }
    // Tested after 2 so that it overrides it: a mask of 3 ends as gender 1.
    if ((genders & 1) != 0) {
        flags.gender = 1;
    }
    // Categories 24 (16 and 8) give 16, since 16 comes before 8 in kCategoryOrder.
    const uint32_t categories = entry.Category();
    const auto first = std::find_if(std::begin(kCategoryOrder), std::end(kCategoryOrder),
                                    [categories](uint32_t bit) { return (categories & bit) != 0; });
    if (first != std::end(kCategoryOrder)) {
        flags.category = *first;
    }
    return flags;
}

// The button list serves as the built flag: later state changes find it filled and keep the
// existing cells. The base call comes first and decides which groups are visible.
void cJQUIPreviewHairPrj::SetUIState(int32_t state) {
    cJQUIPreviewPrj::SetUIState(state);
    if (mThumbnailButtons.empty()) {
        BuildGrid();
    }
}

// Fills the grid window with as many cells as fit and records their buttons. The cells start
// hidden and empty; UpdateThumbnails later shows them and gives them entries. Without a grid or
// the script service nothing is built and the page size stays 0.
void cJQUIPreviewHairPrj::BuildGrid() {
    cJQUIPreviewPrjScript* table = GetControlTable();
    cIVXWin* grid = table != nullptr ? static_cast<cIVXWin*>(table->mHairGrid) : nullptr;
    cKJSysServPtr<cIVXUIScriptService, cIVXUIScriptService::kIID, cIVXUIScriptService::kServiceID> scripts;
    if (grid == nullptr || scripts == nullptr) {
        return;
    }
    const cVXPersistResourceKey key(0, kCellScriptGroup, kCellScript, 0);
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    uint32_t columns = 0;
    uint32_t cells = 0;
    // The number of cells is unknown until the first one has been created and measured, so the
    // first pass runs unconditionally. A cell that cannot be created ends the loop, and the page
    // size then covers just the cells made so far.
    for (uint32_t made = 0; made == 0 || made < cells; ++made) {
        cKJAutoRefCount<cIVXWin> cell;
        *cell.AsPPTypeParam() = scripts->CreateWindowFromScript(key, grid, kCellWindowID);
        if (cell == nullptr) {
            break;
        }
        // A grid of 400 by 300 with cells of 100 by 90 gives 4 columns and 3 rows, so 12 cells.
        // Partial cells are dropped by the integer division.
        if (made == 0) {
            cellWidth = cell->GetW();
            cellHeight = cell->GetH();
            // A grid narrower or lower than one cell holds none: page size 0, nothing ever shown.
            columns = cellWidth > 0 ? uint32_t(std::max(grid->GetW(), 0) / cellWidth) : 0;
            const uint32_t rows = cellHeight > 0 ? uint32_t(std::max(grid->GetH(), 0) / cellHeight) : 0;
            cells = columns * rows;
            if (cells == 0) {
                grid->ChildRemove(cell);
                break;
            }
        }
        // The division is safe from zero because a grid with no columns has already left the loop.
        // With 4 columns, cell 6 lands in column 2, row 1.
        const uint32_t column = made % columns;
        const uint32_t row = made / columns;
        grid->ChildAdd(cell);
        cell->VXWinMoveTo(cellWidth * int32_t(column), cellHeight * int32_t(row));
        cell->HideWindow();
        if (cIVXWin* button = cell->GetChildWindowFromIDRecursive(kCellButtonChild)) {
            // The id is the base plus the cell index, so cell 6 gets 0xF0000006. OnScreenButton
            // recognises thumbnails by those top bits, and the map is keyed by the whole id.
            const uint32_t id = kFirstThumbnailID + (row * columns + column);
            button->SetID(id);
            mThumbnailButtons.emplace_back(button);
            SetToggle(this, id, false);
        }
        mPageSize = made + 1;
    }
}

void cJQUIPreviewHairPrj::UpdatePreview() {
    if (GetUIController() != nullptr) {
        UpdatePreviewList();
        UpdateThumbnails();
    }
}

// Unlike UpdatePreview this does not ask for a controller first; UpdateThumbnails checks for one
// itself where it needs it.
void cJQUIPreviewHairPrj::RedrawAfterImport() {
    UpdatePreviewList();
    UpdateThumbnails();
}

// Makes one pass over the project's entries for each listed age, which groups them by age and
// keeps their order within it. Entries that are null or have no base are dropped here, so code
// that reads the list may use the base without testing it.
void cJQUIPreviewHairPrj::UpdatePreviewList() {
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>> entries;
    if (const cKJAutoRefCount<cIJQProjectHair> hair = CurrentProjectAs<cIJQProjectHair>()) {
        hair->GetPreviewList(entries);
    }
    mPreviewList.clear();
    for (const uint32_t age : kListedAges) {
        for (const auto& entry : entries) {
            const nQVMKRCore::cIQVSkinEntryBase* base =
                entry != nullptr ? entry->AsIQVSkinEntryBase() : nullptr;
            // This is an equality test, not a bit test: an entry with ages 3 (1 and 2) matches no
            // listed age and is left out.
            if (base != nullptr && uint32_t(base->Age() & 0xFF) == age) {
                mPreviewList.push_back(entry);
            }
        }
    }
    // The old indexes refer to the list just replaced. The thumbnails and their map still show the
    // old entries until UpdateThumbnails runs, so the two calls belong together.
    mFirstShown = 0;
    mLastShown = 0;
}

// The first index is a multiple of the page size once a redraw has settled it, so the division is
// exact: index 12 with 12 cells is page 1.
uint32_t cJQUIPreviewHairPrj::CurrentPage() const {
    return mPageSize != 0 ? uint32_t(mFirstShown / mPageSize) : 0;
}

// Redraws everything that depends on the current page, in order: the cells and their map, the
// preview character, then the page buttons and scroll bar. The last part relies on mLastShown as
// set by the cell loop.
void cJQUIPreviewHairPrj::UpdateThumbnails() {
    cJQUIPreviewPrjScript* table = GetControlTable();
    cIJQUIController* controller = GetUIController();
    // This is where paging past the end wraps to the first page. It also covers an empty list, for
    // which index 0 is kept and no cell is filled.
    if (mFirstShown >= mPreviewList.size()) {
        mFirstShown = 0;
    }
    mThumbnailMap.clear();
    // The page size counts cells and the vector counts buttons, so the smaller of the two bounds
    // the index. All of them are hidden first because a short last page fills only some.
    const size_t cells = std::min<size_t>(mPageSize, mThumbnailButtons.size());
    for (size_t index = 0; index < cells; ++index) {
        if (cIVXWin* cell = mThumbnailButtons[index]->GetParentWin()) {
            cell->HideWindow();
        }
    }
    cIVXWin* grid = table != nullptr ? static_cast<cIVXWin*>(table->mHairGrid) : nullptr;
    for (size_t index = 0; index < cells && mFirstShown + index < mPreviewList.size(); ++index) {
        nQVMKRCore::cIQVSkinEntry* entry = mPreviewList[mFirstShown + index];
        if (entry == nullptr) {
            continue;
        }
        const tEntryFlags flags = EntryFlags(*entry);
        const uint32_t id = mThumbnailButtons[index]->GetID();
        // The map must hold the entry before IsOutfitOn is called below, since that looks the
        // button up in it. Buttons without an entry on this page stay out of the map, and pressing
        // them selects nothing.
        mThumbnailMap[id] = entry;
        cIVXWin* cell = mThumbnailButtons[index]->GetParentWin();
        if (cell != nullptr) {
            cell->ShowWindow();
        }
        SetToggle(grid, id, IsOutfitOn(id));
        ShowThumbnail(cell, *entry, flags);
        // Ends as the index of the last entry drawn, from which the forward button's state is
        // worked out.
        mLastShown = mFirstShown + index;
    }
    nQVMKRCore::cIQVKivoOutfitData* preview = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    if (preview != nullptr) {
        cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                      nQVMKRCore::cQVMKRFaceSystem::kServiceID>
            faces;
        if (faces != nullptr) {
            faces->SetSkinTone(preview->SkinColor());
        }
        UpdateMaterial(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), false);
        controller->UpdatePreviewKivo(int32_t(preview->ActiveCategory()), false, false);
    }
    if (table == nullptr) {
        return;
    }
    // Without a cell nothing is shown, and there are no pages to move between.
    const bool paged = mPageSize != 0 && !mPreviewList.empty();
    // With 20 entries and 12 cells, the first page shows 0 to 11 and forward is on because 12 is
    // below 20. The second page shows 12 to 19, where 20 is not below 20, so only back is on.
    const bool back = paged && mFirstShown != 0;
    const bool forward = paged && mLastShown + 1 < mPreviewList.size();
    Enable(table->mHairBackButton, back);
    Enable(table->mHairForwardButton, forward);
    cIVXWin* bar = table->mHairScrollBar;
    if (bar == nullptr) {
        return;
    }
    // Neither direction being open means that everything fits on one page, so the bar has nothing
    // to scroll.
    if (!back && !forward) {
        bar->HideWindow();
        return;
    }
    bar->ShowWindow();
    cKJAutoRefCount<cIVXWinScrollbar2> scroll;
    if (bar->QueryInterface(cIVXWinScrollbar2::kIID, scroll.AsPPVoidParam()) && scroll != nullptr) {
        // Rounds up so that a partly filled last page counts: 20 entries with 12 cells give 31 /
        // 12 = 2 pages. The page size cannot be 0 here, because both directions are off in that
        // case.
        const auto pages = int32_t((mPreviewList.size() + mPageSize - 1) / mPageSize);
        scroll->SetPageOverlapRange(0);
        scroll->SetIncrementDelta(1);
        scroll->SetVisibleRange(1, kNotify);
        scroll->SetMinimumValue(0, kNotify);
        scroll->SetMaximumValue(pages, kNotify);
        // Set last, once the range fits the current list, and without notification, so that
        // showing the page does not come back as a scroll command.
        scroll->SetValue(int32_t(CurrentPage()), kNoNotify);
    }
}

// Requests a picture of the entry and fits it into the cell's mask. The cell is left as it is when
// the controller, either bitmap child or the mask's image is missing.
void cJQUIPreviewHairPrj::ShowThumbnail(cIVXWin* cell, nQVMKRCore::cIQVSkinEntry& entry,
                                        const tEntryFlags& flags) {
    cIJQUIController* controller = GetUIController();
    cKJAutoRefCount<cIVXWinBMP> mask;
    cKJAutoRefCount<cIVXWinBMP> picture;
    cKJAutoRefCount<cIVXBuffer> maskImage;
    if (cell == nullptr || controller == nullptr ||
        !cell->GetChildAsRecursive(kCellMaskChild, cIVXWinBMP::kIID, mask.AsPPVoidParam()) ||
        !cell->GetChildAsRecursive(kCellPictureChild, cIVXWinBMP::kIID, picture.AsPPVoidParam()) ||
        !mask->GetBMP(cIVXBuffer::kIID, maskImage.AsPPVoidParam()) || maskImage == nullptr) {
        return;
    }
    // The longer side picks the picture size: a mask of 100 by 80 asks for 256 by 256, one of 99
    // by 99 for 128 by 128.
    const int32_t side = std::max(maskImage->Width(), maskImage->Height());
    const uint16_t size = side > kLargeMaskSide ? kLargePicture : kSmallPicture;
    cJQImageGenData request;
    request.cameraSetting = kHairCamera;
    request.imageKind = kSkinEntryImage;
    request.itemKey = entry.AsIQVSkinEntryBase()->GetKey();
    request.width = size;
    request.height = size;
    request.age = uint8_t(flags.age);
    request.gender = uint8_t(flags.gender);
    request.categoryFlags = flags.category;
    request.outfitPart = kFacePart;
    constexpr bool kRefresh = true;
    cKJAutoRefCount<cIVXBuffer> image;
    controller->GetImage(request, kRefresh, image.AsPPTypeParam(), 0);
    // A picture that cannot be centred leaves the thumbnail without one.
    constexpr bool kClearOnFailedFit = true;
    ShowMaskedPicture(mask, picture, image, eFit::kCenter, kClearOnFailedFit);
}

// Works through the map, so it can only be true for a button that has an entry on the current
// page. A preview character without an entry list for its active category counts as not wearing
// it.
bool cJQUIPreviewHairPrj::IsOutfitOn(uint32_t buttonId) {
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    const auto found = mThumbnailMap.find(buttonId);
    if (preview == nullptr || found == mThumbnailMap.end() || found->second == nullptr) {
        return false;
    }
    const auto* keys = preview->GetEntryList(kFacePartList, preview->ActiveCategory());
    if (keys == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = found->second->AsIQVSkinEntryBase()->GetKey();
    return std::find(keys->begin(), keys->end(), key) != keys->end();
}

void cJQUIPreviewHairPrj::ScrollLeft() {
    nProjectScreens::SetCursor(nProjectScreens::kBusyCursor);
    // The index is unsigned, so the step is limited to what is left before 0 and cannot wrap
    // around to a huge value.
    mFirstShown -= std::min<size_t>(mFirstShown, mPageSize);
    UpdateThumbnails();
    nProjectScreens::SetCursor(nProjectScreens::kArrowCursor);
}

void cJQUIPreviewHairPrj::ScrollRight() {
    nProjectScreens::SetCursor(nProjectScreens::kBusyCursor);
    // With 20 entries, 12 cells and index 12, the step to 24 is capped at 20. UpdateThumbnails
    // finds that this is not below the list size and goes back to 0.
    mFirstShown = std::min(mFirstShown + mPageSize, mPreviewList.size());
    UpdateThumbnails();
    nProjectScreens::SetCursor(nProjectScreens::kArrowCursor);
}

// Dresses the preview character in the entry and turns the view to its head. The order matters:
// age and gender are switched before the preview character is fetched, so the changes go to the
// one the controller holds after the switch.
void cJQUIPreviewHairPrj::Select(nQVMKRCore::cIQVSkinEntry& entry) {
    cIJQUIController* controller = GetUIController();
    if (controller == nullptr) {
        return;
    }
    const tEntryFlags flags = EntryFlags(entry);
    controller->SetAgeGender(flags.age, flags.gender, kForce);
    if (cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> preview(controller->GetPreviewKivo());
        preview != nullptr) {
        // Set before the calls below, which read the active category back to decide which entries
        // to replace.
        preview->SetActiveCategory(uint16_t(flags.category));
        preview->SetHairColor(entry.HairTone());
        // Clearing first leaves this entry as the only one in the face part's list for the
        // category, so IsOutfitOn then matches this key alone.
        preview->ClearEntries(kFacePartList, preview->ActiveCategory());
        preview->AddEntry(kFacePartList, preview->ActiveCategory(), entry.AsIQVSkinEntryBase()->GetKey());
    }
    controller->UpdatePreviewKivo(-1, false, true);
    controller->SetLookatTarget(flags.age, flags.gender, kLookAtHead);
}

bool cJQUIPreviewHairPrj::OnScreenButton(uint32_t buttonId) {
    if (buttonId == kBackButtonID) {
        ScrollLeft();
        UpdateThumbnails();
        return true;
    }
    if (buttonId == kForwardButtonID) {
        ScrollRight();
        UpdateThumbnails();
        return true;
    }
    // Only ids whose top four bits are all set are thumbnails; anything else is reported as not
    // handled.
    if ((buttonId & 0xF0000000) != kFirstThumbnailID) {
        return false;
    }
    if (buttonId - kFirstThumbnailID < mThumbnailButtons.size()) {
        if (const auto found = mThumbnailMap.find(buttonId);
            found != mThumbnailMap.end() && found->second != nullptr) {
            // Held: the redraws of the selection must not drop the entry under it.
            const cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry = found->second;
            Select(*entry);
        }
    }
    // Makes the thumbnails act as a radio group: the pressed one is on and the others are off,
    // whichever state the press itself left them in.
    for (const auto& button : mThumbnailButtons) {
        SetToggle(this, button->GetID(), button->GetID() == buttonId);
    }
    return true;
}

// Button presses go to the base class, which returns the ones it does not know to OnScreenButton.
// For the scroll bar, the position is read from the control itself and the passed value is not
// used.
bool cJQUIPreviewHairPrj::VXOnCommand(uintptr_t command, uintptr_t value) {
    if (command != kCmdScrollValueChanged) {
        return cJQUIPreviewPrj::VXOnCommand(command, value);
    }
    cJQUIPreviewPrjScript* table = GetControlTable();
    cKJAutoRefCount<cIVXWinScrollbar2> scroll;
    if (table == nullptr || table->mHairScrollBar == nullptr ||
        !table->mHairScrollBar->QueryInterface(cIVXWinScrollbar2::kIID, scroll.AsPPVoidParam()) ||
        scroll == nullptr) {
        return false;
    }
    // A value outside the list's pages is brought back to them: the page would start past its end.
    const uint32_t pages = mPageSize != 0 ? uint32_t((mPreviewList.size() + mPageSize - 1) / mPageSize) : 0;
    const int32_t asked = scroll->GetValue();
    // With 2 pages the bar's maximum is 2, but the last page is 1, so a value of 2 is brought down
    // to 1. The test for 0 pages keeps the clamp's upper bound from falling below its lower one.
    const uint32_t page = pages == 0 ? 0 : uint32_t(std::clamp<int32_t>(asked, 0, int32_t(pages) - 1));
    // A notification for the page already shown ends here, which avoids rendering the same
    // thumbnails again.
    if (page == CurrentPage()) {
        return true;
    }
    mFirstShown = size_t(page) * mPageSize;
    nProjectScreens::SetCursor(nProjectScreens::kBusyCursor);
    UpdateThumbnails();
    nProjectScreens::SetCursor(nProjectScreens::kArrowCursor);
    return true;
}

// Turns the scroll bar's message into a command, with the message type as the command id.
bool cJQUIPreviewHairPrj::DoMessage(cVXMessage& message) {
    if (message.mType == kCmdScrollValueChanged) {
        return VXOnCommand(message.mType, message.mData2);
    }
    return cVXWin::DoMessage(message);
}

} // namespace nPendra
