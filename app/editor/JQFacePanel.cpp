/*
 * Runs the part that face panels share: region buttons, a grid of cells with buttons and a slider,
 * and the routing of their commands. Prepare gives each cell's windows one common number plus a
 * bit for the kind of window. ShowEntry files the shown entry in mSlots under that number, so a
 * command's id leads back to its entry through SlotEntry. Prepare must therefore run before
 * entries are shown or cell commands arrive. A change of region or character lists the entries
 * again and then redraws the page.
 */
#include "app/editor/JQFacePanel.h"

#include "app/core/JQUIController.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "framework/VXFrameWork.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {

namespace {

constexpr uint32_t kSliderChild = 4;
constexpr uint32_t kFaceParts = 2;

// Button ids and uiState values must each be unique in this table: SetUIState presses every row
// that matches the state, while OnCommand stops at the first row with the button.
constexpr tFaceRegion kRegions[6] = {
    {0x4221, 0, "", 3, 17},                // whole face: full-face camera
    {0x4222, 1, "brow;", 1, 11},           // brow camera
    {0x4223, 2, "eyes;cheekbones;", 2, 9}, // eyes camera
    {0x4224, 3, "nose;", 6, 8},            // nose camera
    {0x4225, 4, "mouth;", 5, 12},          // lips camera
    {0x4226, 5, "cheek;jaw;", 4, 13},      // chin camera
};
// The order in which the region buttons are asked which one is pressed.
constexpr uint32_t kSelectionOrder[6] = {0x4222, 0x4223, 0x4221, 0x4226, 0x4225, 0x4224};

} // namespace

// The span views a constant table that lives as long as the program, so callers may keep it and
// pointers into it.
std::span<const tFaceRegion> FaceRegions() {
    return kRegions;
}

// Each pair names a child id inside a cell and the bit that Prepare combines with the cell's
// number to form that child's new id.
cJQFacePanel::cJQFacePanel(const tTaskPanelLayout& layout, uint32_t tab,
                           std::initializer_list<std::pair<uint32_t, uint32_t>> buttons)
    : cJQTaskPanel(layout), mTab(tab), mButtons(buttons) {}

// Children are looked up inside their own cell by the ids they have before this runs. Renumbering
// replaces those ids, so this is a step to do once, on fresh cells. For cell number 5 the cell
// becomes 5 | kCellBit and its slider 5 | kSliderBit.
void cJQFacePanel::Prepare() {
    for (const cKJAutoRefCount<cIVXWin>& button : CellButtons()) {
        cIVXWin* cell = button->GetParentWin();
        if (cell == nullptr) {
            continue;
        }
        const uint32_t number = button->GetID() & ~kCellIdBits;
        cell->SetID(number | kCellBit);
        // Child 2 is the mechanics' cell button, already renumbered; the others are found by their ids.
        for (const auto& [child, bit] : mButtons) {
            cIVXWin* window = child == 2 ? button.operator->() : cell->GetChildWindowFromIDRecursive(child);
            if (window != nullptr) {
                window->SetID(number | bit);
            }
        }
        if (cIVXWin* slider = cell->GetChildWindowFromIDRecursive(kSliderChild)) {
            slider->SetID(number | kSliderBit);
        }
    }
    // State 0 lies outside the region states, so this presses the tab and leaves the region
    // buttons alone.
    SetUIState(0);
}

// Changes button states only. A caller that switches region must also call GetEntries and
// UpdateDisplay, as OnCommand does. The tab is pressed for every state, even one outside 1 to 6.
void cJQFacePanel::SetUIState(uint32_t state) {
    const cJQUISelectParts* parts = Parts();
    if (parts == nullptr) {
        return;
    }
    if (cIVXWinBtn* tab = parts->Button(mTab)) {
        tab->ToggleOn();
    }
    if (state < 1 || state > 6) {
        return;
    }
    for (const tFaceRegion& region : kRegions) {
        if (cIVXWinBtn* button = parts->Button(region.button)) {
            if (region.uiState == state) {
                button->ToggleOn();
            } else {
                button->ToggleOff();
            }
        }
    }
}

// Null when no region button is pressed or the controls are not there, so callers must test it. If
// 0x4221 and 0x4223 were both pressed, the row of 0x4223 would win, being asked first.
const tFaceRegion* cJQFacePanel::SelectedRegion() const {
    const cJQUISelectParts* parts = Parts();
    if (parts == nullptr) {
        return nullptr;
    }
    for (uint32_t id : kSelectionOrder) {
        if (parts->IsOn(id)) {
            for (const tFaceRegion& region : kRegions) {
                if (region.button == id) {
                    return &region;
                }
            }
        }
    }
    return nullptr;
}

void cJQFacePanel::UpdateCamera() {
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    // A preview implies a controller, so the controller needs no test of its own here.
    if (preview != nullptr) {
        controller->SetLookatTarget(preview->Age(), preview->Gender(), kFaceParts);
    }
}

// Visits bin by bin in the order GetSortedBins gives. Nothing filters repeats: a fragment listed
// in two of the bins is visited twice. Without a controller, framework or catalog, visit is not
// called at all.
void cJQFacePanel::ForEachFragment(uint32_t types,
                                   const std::function<void(nQVMKRCore::cIQVKivoFragment&)>& visit) const {
    cIJQUIController* controller = GetUIController();
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> catalog;
    cIVXFrameWork* framework = KJGetFramework();
    if (controller == nullptr || framework == nullptr ||
        !framework->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID, nQVMKRCore::cIQVBinCatalog::kIID,
                                     catalog.AsPPVoidParam()) ||
        catalog == nullptr) {
        return;
    }
    nQVMKRCore::tBinList bins;
    catalog->GetSortedBins(bins, types);
    for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : bins) {
        for (const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>& fragment :
             controller->GetBinFragments(bin->GetKey())) {
            if (fragment != nullptr) {
                visit(*fragment);
            }
        }
    }
}

// On false, age and gender keep what the caller put in them, so the result has to be checked
// before they are used.
bool cJQFacePanel::PreviewFlags(uint32_t& age, uint32_t& gender) const {
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    if (preview == nullptr) {
        return false;
    }
    age = preview->Age();
    gender = preview->Gender();
    return true;
}

// The list is made before the redraw because ShowEntry fetches entries by their position in it.
void cJQFacePanel::OnChange(cIJQUICreateKivo*) {
    GetEntries();
    UpdateDisplay();
    UpdateCamera();
}

void cJQFacePanel::ClearPage() {
    mSlots.clear();
    ResetPage();
}

// Clears here as well as in ShowEntry: with an empty list no entry is shown, and the previous
// page's entries would otherwise stay in the slots.
void cJQFacePanel::UpdateDisplay() {
    ClearPage();
    UpdateThumbnails();
}

void cJQFacePanel::ShowEntry(std::size_t position, cIVXWin* button) {
    // The mechanics page from the page start: its first entry begins a fresh page, also when the page
    // came from the mechanics' own paging.
    if (position == PageStart()) {
        ClearPage();
    }
    cIVXWin* cell = button->GetParentWin();
    if (cell == nullptr) {
        return;
    }
    // Prepare gave the cell the id number | kCellBit, so dropping the bit leaves the number that
    // its buttons and slider carry too.
    const uint32_t number = cell->GetID() & ~kCellBit;
    // Filled before ShowCell, so that SlotEntry already answers for this cell while it is being
    // drawn.
    mSlots[number] = cKJAutoRefCount<cIVXUnknown>(EntryAt(position));
    ShowCell(position, number, cell);
}

// The entry is held by its slot only until the next ClearPage; a caller that redraws the page and
// still needs it must take its own reference.
cIVXUnknown* cJQFacePanel::SlotEntry(uint32_t number) const {
    auto found = mSlots.find(number);
    return found != mSlots.end() ? found->second.operator->() : nullptr;
}

// Takes the bare cell number, without a kind bit. The result is null when there is no grid or no
// matching scroll bar in it.
cKJAutoRefCount<cIVXWinScrollbar2> cJQFacePanel::Slider(uint32_t number) const {
    cKJAutoRefCount<cIVXWinScrollbar2> slider;
    if (cIVXWin* grid = Control(Layout().grid)) {
        grid->GetChildAsRecursive(number | kSliderBit, cIVXWinScrollbar2::kIID, slider.AsPPVoidParam());
    }
    return slider;
}

bool cJQFacePanel::OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) {
    if (type == kScrollBarMessage) {
        if ((data & kSliderBit) != 0) {
            // Slider messages under the guard count as handled but do not reach OnSlider, so a
            // slider set while mPaintGuard is on makes no edit.
            if (!mPaintGuard) {
                OnSlider(editor, data);
            }
        } else {
            OnScrollBar();
        }
        return true;
    }
    if (type != kButtonCommand) {
        return false;
    }
    // Cell buttons are offered first; the fixed ids of the tab, regions and arrows are compared
    // only when no cell button took the command.
    if (OnCellButton(editor, data)) {
        return true;
    }
    // A click on the panel's own tab just presses it again, so it cannot be switched off this way,
    // and the list stays as it is.
    if (data == mTab) {
        if (const cJQUISelectParts* parts = Parts(); parts != nullptr && parts->Button(mTab) != nullptr) {
            parts->Button(mTab)->ToggleOn();
        }
        return true;
    }
    for (const tFaceRegion& region : kRegions) {
        if (data == region.button) {
            // The buttons change first, so SelectedRegion already answers with the new region when
            // the entries are listed.
            SetUIState(region.uiState);
            GetEntries();
            UpdateDisplay();
            return true;
        }
    }
    // Paging moves within the list already made, so the entries are not listed again, only
    // redrawn.
    if (data == Layout().left) {
        ScrollLeft();
        UpdateDisplay();
        return true;
    }
    if (data == Layout().right) {
        ScrollRight();
        UpdateDisplay();
        return true;
    }
    return false;
}

} // namespace nPendra
