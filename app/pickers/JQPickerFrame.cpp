/*
 * Drives a picker screen that shows a long list of entries as pages of a fixed grid of cells. Init
 * loads the screen and its controls, builds the cells once and fills the first page; after that
 * UpdateThumbnails reassigns the same cells to list positions, starting at mPageStart, and records
 * the assignment in mCellMap. In a queued layout the cells stay hidden until VXPaint takes their
 * requests from mQueue, one at a time, and renders them through the controller. Button and scroll
 * bar input arrives in VXOnCommand, which turns pages, selects cells or changes the mode.
 */
#include "app/pickers/JQPickerFrame.h"

#include <algorithm>

#include "app/core/JQUIController.h"
#include "app/projects/support/JQApplication.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQImageResample.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/projects/support/JQSupportObjects.h"
#include "draw/VXBuffer.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinUtils.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace nPendra {

namespace {

constexpr uint32_t kScreenScript = 0xEECA0005;
constexpr uint32_t kControlsScript = 0xEECA001B;
constexpr uint32_t kControlsWindow = 0x100;
constexpr uint32_t kCellScriptGroup = 0xA99D8A11;
// The cell's top window, as the script loader numbers it.
constexpr uint32_t kCellWindowID = 1;
constexpr uint32_t kCellButtonChild = 2;
constexpr uint32_t kMaskChild = 3;
constexpr uint32_t kImageChild = 4;
// Paints to wait before the first thumbnail of a newly filled page; the gaps after that come from
// mLayout.paintsPerThumbnail.
constexpr int32_t kPaintsPerThumbnail = 2;
constexpr uint32_t kBuildKivoButton = 0x502;
constexpr uint32_t kPartsButton = 0x503;
constexpr uint32_t kBackButton = 0x4D00;
constexpr bool kUseResolution = true;

// Returns a null reference when the window is null or has no such child with that interface, so
// callers test the result and not a return code.
template <typename Interface> cKJAutoRefCount<Interface> ChildAs(cIVXWin* window, uint32_t id) {
    cKJAutoRefCount<Interface> out;
    if (window != nullptr) {
        window->GetChildAsRecursive(id, Interface::kIID, out.AsPPVoidParam());
    }
    return out;
}

} // namespace

cJQPickerFrame::cJQPickerFrame(const tPickerLayout& layout) : mLayout(layout) {}

cJQPickerFrame::~cJQPickerFrame() {
    if (mControls != nullptr) {
        mControls->Clear();
    }
    mControls.reset();
    mQueue.clear();
    mCellMap.clear();
    mThumbnailButtons.clear();
}

// A non-null result also proves that mController is set, which is why UpdateCamera and RestoreFace
// use the controller after testing the preview alone.
nQVMKRCore::cIQVKivoOutfitData* cJQPickerFrame::Preview() const {
    return mController != nullptr ? mController->GetPreviewKivo() : nullptr;
}

// An id of 0 means the layout has no such control. Show and Enable then do nothing, so callers can
// pass layout ids without testing them.
cIVXWin* cJQPickerFrame::Control(uint32_t id) const {
    return mControls != nullptr && id != 0 ? mControls->Window(id) : nullptr;
}

void cJQPickerFrame::Show(uint32_t id, bool visible) {
    if (cIVXWin* window = Control(id)) {
        window->SetFlag(cIVXWin::kWinFlagVisible, visible);
    }
}

void cJQPickerFrame::Enable(uint32_t id, bool enabled) {
    if (cIVXWin* window = Control(id)) {
        window->SetFlag(cIVXWin::kWinFlagEnabled, enabled);
    }
}

void cJQPickerFrame::Press(uint32_t id, bool on) {
    cIVXWinBtn* button = mControls != nullptr ? mControls->Button(id) : nullptr;
    if (button != nullptr) {
        on ? button->ToggleOn() : button->ToggleOff();
    }
}

// Switches the cell with this id on and all the others off; an id that matches no cell releases
// the whole grid.
void cJQPickerFrame::PressCellAlone(uint32_t id) {
    cIVXWin* container = Control(mLayout.container);
    for (const cKJAutoRefCount<cIVXWin>& button : mThumbnailButtons) {
        SetToggle(container, button->GetID(), button->GetID() == id);
    }
}

bool cJQPickerFrame::Init() {
    if (mInitialised) {
        return true;
    }
    mInitialised = cVXWin::Init();
    // The outcome is kept in mNotified, so an Init that is repeated after a failure does not
    // register a second time, and Shutdown knows whether there is a registration to remove.
    if (cIVXMessageServer* server = KJ::MS(); server != nullptr && !mNotified) {
        mNotified = server->AddNotification(this, kCatalogsChangedMessage);
    }
    if (mController == nullptr) {
        mController = UIControllerOfApplication();
    }
    OnControllerFound();
    // The load stands to the left of the || so that it runs even when the base Init has already
    // succeeded; the other way round, short-circuiting would skip it. The same holds for the
    // controls script below, and one success among the three makes Init succeed.
    mInitialised = nQVUI::LoadUIScript(kScreenScript, this, nullptr, nullptr, kUseResolution) || mInitialised;
    // This window can be looked up once the screen script has been loaded, so the two loads must
    // keep their order.
    cIVXWin* controlsWindow = GetChildWindowFromIDRecursive(kControlsWindow);
    mInitialised = (controlsWindow != nullptr &&
                    nQVUI::LoadUIScript(kControlsScript, controlsWindow, nullptr, nullptr, kUseResolution)) ||
                   mInitialised;
    PrepareKivo();
    // The grid's container is found through mControls, which GetUIItems fills; BuildGrid would
    // return without making a cell if it ran first.
    GetUIItems();
    BuildGrid();
    if (mController != nullptr) {
        mController->EnableAgeButtons(true);
        mController->EnableGenderButtons(true);
        mController->EnableFitnessButtons(false);
    }
    StartListing();
    UpdateThumbnails();
    return mInitialised;
}

void cJQPickerFrame::GetUIItems() {
    mControls = std::make_unique<cJQUISelectParts>();
    mControls->Fill(this);
    SetupControls();
}

// Makes the cells once, since a grid that already has buttons is left alone. The first cell is
// measured to settle columns, rows and page size, and the loop then runs up to that size. For a
// 400 x 300 container and 90 x 100 cells this gives 4 columns, 3 rows and a page of 12 if
// kMaxCells allows it; cell 6 lands in column 2, row 1, at (180, 100).
void cJQPickerFrame::BuildGrid() {
    cIVXWin* container = Control(mLayout.container);
    cKJAutoRefCount<cIVXUIScriptService> service =
        nSupport::Service<cIVXUIScriptService>(cIVXUIScriptService::kServiceID);
    if (container == nullptr || service == nullptr || !mThumbnailButtons.empty()) {
        return;
    }
    const cVXPersistResourceKey key(0, kCellScriptGroup, mLayout.cellScript, 0);
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    uint32_t made = 0;
    // A page size of 0 (a cell larger than the container, or of no size) keeps the one cell made.
    while (made < kMaxCells && (made == 0 || made < mPageSize)) {
        cKJAutoRefCount<cIVXWin> cell;
        *cell.AsPPTypeParam() = service->CreateWindowFromScript(key, container, kCellWindowID);
        if (cell == nullptr) {
            break;
        }
        if (made == 0) {
            cellWidth = cell->GetW();
            cellHeight = cell->GetH();
            mColumns = cellWidth > 0 ? uint32_t(std::max(container->GetW(), 0) / cellWidth) : 0;
            mRows = cellHeight > 0 ? uint32_t(std::max(container->GetH(), 0) / cellHeight) : 0;
            // Multiplied in 64 bits so that the product cannot wrap before it is capped at
            // kMaxCells.
            mPageSize = uint32_t(std::min<uint64_t>(uint64_t(mColumns) * mRows, kMaxCells));
        }
        const uint32_t column = mColumns != 0 ? made % mColumns : 0;
        const uint32_t row = mColumns != 0 ? made / mColumns : 0;
        container->ChildAdd(cell);
        cell->VXWinMoveTo(int32_t(column) * cellWidth, int32_t(row) * cellHeight);
        if (mLayout.queued || mPageSize == 0) {
            cell->HideWindow();
        }
        if (cIVXWin* button = cell->GetChildWindowFromIDRecursive(kCellButtonChild)) {
            // The id carries the cell's index under the kCellIdBits marker, which is how
            // VXOnCommand tells a cell from the other buttons. It is also the key of mCellMap, so
            // it must stay unique within the grid.
            button->SetID(kCellIdBits | (row * mColumns + column));
            mThumbnailButtons.emplace_back(button);
        }
        ++made;
    }
}

bool cJQPickerFrame::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    if (cIVXMessageServer* server = KJ::MS(); server != nullptr && mNotified) {
        server->RemoveNotification(this, kCatalogsChangedMessage);
    }
    mNotified = false;
    mController = nullptr;
    mInitialised = false;
    return cVXWin::Shutdown();
}

// Puts the start at the end of the list, which the next UpdateThumbnails treats as out of range
// and turns into 0, the first page.
void cJQPickerFrame::RewindPage() {
    mPageStart = EntryCount();
    mLastShown = EntryCount();
}

void cJQPickerFrame::UpdateThumbnails() {
    const std::size_t end = EntryCount();
    if (mPageStart >= end) {
        mPageStart = 0;
    }
    mCellMap.clear();
    if (mLayout.queued) {
        // Requests still waiting belong to the previous page and name buttons that are about to
        // show other entries, so they are dropped before ShowEntry can queue new ones.
        mQueue.clear();
        mCountdown = kPaintsPerThumbnail;
    }
    // The whole grid is reset, not just the cells about to be filled, because a short last page
    // would otherwise leave entries of the previous page on view.
    for (const cKJAutoRefCount<cIVXWin>& button : mThumbnailButtons) {
        ResetCell(button);
        if (cIVXWin* cell = button->GetParentWin()) {
            cell->HideWindow();
        }
    }
    // The list's end stands for nothing shown yet; the loop replaces it with the last position it
    // fills, and SetPageControls reads it.
    mLastShown = end;
    // A cell whose script has no button child adds nothing to mThumbnailButtons, and a failed cell
    // ends the grid early, so there can be fewer buttons than the page size.
    const std::size_t cells = std::min<std::size_t>(mPageSize, mThumbnailButtons.size());
    std::size_t position = mPageStart;
    for (std::size_t cell = 0; cell < cells && position < end; ++cell, ++position) {
        cIVXWin* button = mThumbnailButtons[cell];
        button->ShowWindow();
        // In a queued layout the cell stays hidden here, and ServeThumbnail shows it when its turn
        // comes.
        if (!mLayout.queued) {
            if (cIVXWin* window = button->GetParentWin()) {
                window->ShowWindow();
            }
        }
        mCellMap[button->GetID()] = position;
        ShowEntry(position, button);
        mLastShown = position;
    }
    SetPageControls();
}

void cJQPickerFrame::SetPageControls() {
    const std::size_t end = EntryCount();
    const bool paged = mPageSize != 0 && end != 0;
    const bool left = paged && mPageStart != 0;
    // With 25 entries and pages of 12, the second page ends at position 23, and 24 is not 25, so
    // there is more to the right; the last page ends at 24 and the button goes off.
    const bool right = paged && mLastShown < end && mLastShown + 1 != end;
    Enable(mLayout.left, left);
    Enable(mLayout.right, right);
    cIVXWin* window = Control(mLayout.pageControl);
    if (window == nullptr) {
        return;
    }
    // Neither direction is open when the list fits on one page or is empty, and then the page
    // control disappears altogether.
    if (!left && !right) {
        window->HideWindow();
        return;
    }
    window->ShowWindow();
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    if (!window->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()) || bar == nullptr) {
        return;
    }
    // Rounded up for a partial last page: 25 entries in pages of 12 make 3. The division is sound
    // because left or right being true requires a page size other than 0.
    const std::size_t pages = end / mPageSize + (end % mPageSize != 0 ? 1 : 0);
    bar->SetPageOverlapRange(0);
    bar->SetIncrementDelta(1);
    bar->SetVisibleRange(1, true);
    bar->SetMinimumValue(0, true);
    bar->SetMaximumValue(int32_t(pages), true);
    bar->SetValue(int32_t(mPageStart / mPageSize), false);
}

void cJQPickerFrame::ScrollLeft() {
    {
        const nSupport::cJQBusyCursor busy;
        // The step is capped at the current start because the value is unsigned; on the first page
        // it is 0 and the page stays.
        mPageStart -= std::min<std::size_t>(mPageSize, mPageStart);
    }
    UpdateThumbnails();
}

void cJQPickerFrame::ScrollRight() {
    {
        const nSupport::cJQBusyCursor busy;
        // One entry at a time, at most a page, stopping at the end of the list: from the last page the
        // update that follows wraps to the first.
        const std::size_t end = EntryCount();
        for (uint32_t step = 0; step < mPageSize && mPageStart < end; ++step) {
            ++mPageStart;
        }
    }
    UpdateThumbnails();
}

// The bar's value is a page number, so value 2 with pages of 12 starts at entry 24. False is
// returned when the control or its scroll bar interface is missing; a value that needs no change
// still counts as handled.
bool cJQPickerFrame::OnPageControl() {
    cIVXWin* window = Control(mLayout.pageControl);
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    if (window == nullptr || !window->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()) ||
        bar == nullptr) {
        return false;
    }
    const int32_t value = bar->GetValue();
    // The zero test must come first, since the last condition divides by the page size. A value
    // equal to the current page returns early and spares a refill of the grid.
    if (mPageSize == 0 || value < 0 || std::size_t(value) == mPageStart / mPageSize) {
        return true;
    }
    // A value past the list's pages shows nothing new.
    const std::size_t start = std::size_t(value) * mPageSize;
    if (start >= EntryCount()) {
        return true;
    }
    mPageStart = start;
    const nSupport::cJQBusyCursor busy;
    UpdateThumbnails();
    return true;
}

bool cJQPickerFrame::FindCell(uint32_t buttonId, std::size_t& position) const {
    auto found = mCellMap.find(buttonId);
    // The position is checked against the list again because the list may have shrunk since the
    // page was filled. On failure the caller's position is left untouched.
    if (found == mCellMap.end() || found->second >= EntryCount()) {
        return false;
    }
    position = found->second;
    return true;
}

void cJQPickerFrame::QueueThumbnail(cIVXWin* button, const cJQImageGenData& request) {
    mQueue.emplace_back(button, request);
}

void cJQPickerFrame::UpdateCamera() {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview != nullptr) {
        mController->SetLookatTarget(preview->Age(), preview->Gender(), mLayout.cameraParts);
    }
}

bool cJQPickerFrame::DoMessage(cVXMessage& message) {
    // Scroll messages are handled as commands, so paging by bar and by button meets in
    // VXOnCommand.
    if (message.mType == kScrollBarMessage) {
        return VXOnCommand(kScrollBarMessage, message.mData2);
    }
    if (message.mType == kCatalogsChangedMessage && mInitialised) {
        OnCatalogsChanged();
    }
    return cVXWin::DoMessage(message);
}

bool cJQPickerFrame::VXPaint() {
    if (mInitialised) {
        // Refreshed at each paint, so code that changes the choice need not update the button
        // itself.
        Enable(kCreateButton, HasChosenEntry());
    }
    if (mLayout.queued) {
        // The countdown drops before it is tested: set to 2 by UpdateThumbnails, it lets the first
        // picture render on the second paint. Spreading the renders over paints keeps a full page
        // from being drawn in one go.
        if (mCountdown > 0) {
            --mCountdown;
        }
        if (mCountdown == 0 && !mQueue.empty()) {
            ServeThumbnail();
            // Removed after serving, because ServeThumbnail works on references into the front
            // element. It is removed even when no picture came out, so a cell that cannot be drawn
            // does not hold up the rest.
            mQueue.erase(mQueue.begin());
            mCountdown = mLayout.paintsPerThumbnail;
        }
    }
    return cVXWin::VXPaint();
}

// Renders the request at the front of the queue, fits the picture to the size of the cell's mask,
// applies the mask and puts the result in the cell's image.
void cJQPickerFrame::ServeThumbnail() {
    auto& [button, request] = mQueue.front();
    cIVXWin* cell = button != nullptr ? button->GetParentWin() : nullptr;
    cKJAutoRefCount<cIVXWinBMP> mask = ChildAs<cIVXWinBMP>(cell, kMaskChild);
    cKJAutoRefCount<cIVXWinBMP> image = ChildAs<cIVXWinBMP>(cell, kImageChild);
    // With this option the cell appears even when it lacks a mask or an image; without it such a
    // cell stays hidden.
    if (mLayout.showCellFirst && cell != nullptr) {
        button->ShowWindow();
        cell->ShowWindow();
    }
    if (mask == nullptr || image == nullptr) {
        return;
    }
    button->ShowWindow();
    cell->ShowWindow();
    cKJAutoRefCount<cIVXBuffer> maskBuffer;
    if (!mask->GetBMP(cIVXBuffer::kIID, maskBuffer.AsPPVoidParam()) || maskBuffer == nullptr ||
        mController == nullptr) {
        return;
    }
    const uint32_t width = maskBuffer->Width();
    const uint32_t height = maskBuffer->Height();
    // The square to render is chosen by the mask's longer side: a 90 x 120 mask asks for 256, a 64
    // x 64 one for 128. CenterBlt then brings the result to the mask's own size.
    const uint16_t side = std::max(width, height) >= 100 ? 256 : 128;
    request.width = side;
    request.height = side;
    cKJAutoRefCount<cIVXBuffer> rendered;
    const bool renderedNow = mController->GetImage(request, false, rendered.AsPPTypeParam(), 0);
    cKJAutoRefCount<cIVXBuffer> fitted;
    if (rendered != nullptr && CenterBlt(rendered, width, height, cIVXBuffer::kIID, fitted.AsPPVoidParam()) &&
        fitted != nullptr && ApplyAlphaMask(maskBuffer, fitted)) {
        image->SetBMP(fitted);
    }
    // A picture rendered now drew on the shared face; a cached one left it alone.
    if (renderedNow) {
        RestoreFace();
    }
}

// Puts the preview character back on the shared face after a thumbnail was drawn there: skin tone,
// then material, then the parts of the active category. Without a preview there is nothing to
// restore.
void cJQPickerFrame::RestoreFace() {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    const auto face =
        nSupport::Service<nQVMKRCore::cIQVMKRFaceSystem>(nQVMKRCore::cQVMKRFaceSystem::kServiceID);
    if (face != nullptr) {
        face->SetSkinTone(preview->SkinColor());
    }
    UpdateMaterial(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), false);
    mController->UpdatePreviewKivo(preview->ActiveCategory(), false, false);
}

bool cJQPickerFrame::VXOnKeyDown(uint32_t key, uint32_t flags) {
    return cVXWin::VXOnKeyDown(key, flags);
}

bool cJQPickerFrame::VXOnCommand(uintptr_t type, uintptr_t data) {
    if (type == kScrollBarMessage) {
        return OnPageControl();
    }
    if (type != kButtonCommand) {
        return false;
    }
    const uint32_t id = uint32_t(data);
    // The picker's own handler goes first, so it can claim any button id, including those handled
    // below.
    if (OnPickerCommand(id)) {
        return true;
    }
    // All the marker bits must be present, not just one of them, to match the ids given out in
    // BuildGrid.
    if ((id & kCellIdBits) == kCellIdBits) {
        OnSelect(id);
        return true;
    }
    if (id == kBuildKivoButton || id == kBackButton) {
        if (mController != nullptr) {
            mController->SetUIMode(id == kBuildKivoButton ? cIJQUIController::kUIModeBuildKivo
                                                          : cIJQUIController::kUIModePartsSubMode);
        }
        return true;
    }
    if (id == kPartsButton) {
        // The click changes no mode; the button is just held pressed, as is the layout's section
        // button below.
        nsVXWinUtils::SetButtonToggleState(this, kPartsButton, true);
        return true;
    }
    if (id == mLayout.sectionButton) {
        Press(id, true);
        return true;
    }
    if (id == mLayout.left || id == mLayout.right) {
        id == mLayout.left ? ScrollLeft() : ScrollRight();
        UpdateThumbnails();
        return true;
    }
    if (id == kCreateButton) {
        // Tested again here because the button's enabled state is only as fresh as the last paint.
        if (HasChosenEntry()) {
            OnCreateProject();
        }
        return true;
    }
    return false;
}

} // namespace nPendra
