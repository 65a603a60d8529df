/*
 * Runs a paged grid of thumbnail cells whose entries a derived panel supplies. Init finds the
 * controls, builds the cells and lists the entries; UpdateThumbnails then fills the cells from the
 * page start, and the paging commands move that start and fill them again. Pictures are not made
 * while a page is filled: requests wait in a queue, and Paint serves them one at a time over later
 * frames. The page start, the last position shown and the map from button id to list position must
 * agree with the cells on display, so page changes go through UpdateThumbnails.
 */
#include "app/editor/JQTaskPanel.h"

#include <algorithm>

#include "app/core/JQUIController.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/projects/support/JQApplication.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQImageResample.h"
#include "draw/VXBuffer.h"
#include "framework/VXFrameWork.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace nPendra {

namespace {

constexpr uint32_t kCellScriptGroup = 0xA99D8A11;
constexpr uint32_t kCellWindowID = 1;
constexpr uint32_t kCellButtonChild = 2;
constexpr uint32_t kMaskChild = 3;
constexpr uint32_t kImageChild = 4;
// The swatch cells have their picture and mask the other way round.
constexpr uint32_t kSwatchImageChild = 3;
// The number of Paint calls from one served request to the next, which spreads the cost of
// rendering a page over many frames.
constexpr int32_t kFramesPerThumbnail = 2;

cKJAutoRefCount<cIVXUIScriptService> ScriptService() {
    cKJAutoRefCount<cIVXUIScriptService> service;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(cIVXUIScriptService::kServiceID, cIVXUIScriptService::kIID,
                                    service.AsPPVoidParam());
    }
    return service;
}

// The holder stays null when there is no window or the child lookup yields nothing, so callers
// test the result and not a return code.
template <typename Interface> cKJAutoRefCount<Interface> Child(cIVXWin* window, uint32_t id) {
    cKJAutoRefCount<Interface> out;
    if (window != nullptr) {
        window->GetChildAsRecursive(id, Interface::kIID, out.AsPPVoidParam());
    }
    return out;
}

} // namespace

cJQTaskPanel::cJQTaskPanel(const tTaskPanelLayout& layout) : mLayout(layout) {}

cJQTaskPanel::~cJQTaskPanel() {
    if (mParts != nullptr) {
        mParts->Clear();
    }
    mParts.reset();
    mQueue.clear();
    mIdMap.clear();
    mCellButtons.clear();
}

// The number of list entries one page advances. With 12 cells of which 1 is not paged the step is
// 11. It is 0 before the grid is built or when no cell is left for entries; callers must check
// that before dividing by it.
uint32_t cJQTaskPanel::PageStep() const {
    return mPageSize > mLayout.cellsNotPaged ? mPageSize - mLayout.cellsNotPaged : 0;
}

// An id of 0 in the layout means the panel lacks that control. Callers get null for it and skip
// the control.
cIVXWin* cJQTaskPanel::Control(uint32_t id) const {
    return mParts != nullptr && id != 0 ? mParts->Window(id) : nullptr;
}

// The order matters: the parts must be filled before BuildGrid can find the grid, Prepare runs
// once the cells exist, and the entries must be listed before a page can show them. A second call
// before Shutdown changes nothing.
bool cJQTaskPanel::Init(cIJQUICreateKivo* editor) {
    if (mInitialised) {
        return true;
    }
    mInitialised = true;
    mEditor = editor;
    mController = UIControllerOfApplication();
    mParts = std::make_unique<cJQUISelectParts>();
    if (editor != nullptr) {
        mParts->Fill(editor->AsIVXWin());
    }
    BuildGrid();
    Prepare();
    GetEntries();
    UpdateThumbnails();
    return true;
}

void cJQTaskPanel::BuildGrid() {
    cIVXWin* grid = Control(mLayout.grid);
    cKJAutoRefCount<cIVXUIScriptService> service = ScriptService();
    if (grid == nullptr || service == nullptr) {
        return;
    }
    const cVXPersistResourceKey key(0, kCellScriptGroup, mLayout.cellScript, 0);
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    uint32_t made = 0;
    // The page size is unknown until the first cell has been measured, so the loop has to be
    // entered with 0 and gets its real bound inside. If the script yields no further window, the
    // grid keeps the cells made so far.
    while (mPageSize == 0 || made < mPageSize) {
        cKJAutoRefCount<cIVXWin> cell;
        *cell.AsPPTypeParam() = service->CreateWindowFromScript(key, grid, kCellWindowID);
        if (cell == nullptr) {
            break;
        }
        if (made == 0) {
            cellWidth = cell->GetW();
            cellHeight = cell->GetH();
            // A cell of no size, or one larger than the grid, would divide by zero or never fill it.
            if (cellWidth <= 0 || cellHeight <= 0 || cellWidth > grid->GetW() || cellHeight > grid->GetH()) {
                grid->ChildRemove(cell);
                return;
            }
            // Only whole cells count: a grid of 300 by 200 with cells of 64 by 64 gives 4 columns
            // and 3 rows, so 12 cells unless kMaxCells is lower.
            mColumns = uint32_t(grid->GetW() / cellWidth);
            mRows = uint32_t(grid->GetH() / cellHeight);
            mPageSize = std::min<uint32_t>(mColumns * mRows, kMaxCells);
        }
        // Cells fill row by row. With 4 columns and cells of 64 by 64, the cell made as number 5
        // lands in column 1, row 1, at 64, 64.
        const uint32_t column = made % mColumns;
        const uint32_t row = made / mColumns;
        grid->ChildAdd(cell);
        cell->VXWinMoveTo(int32_t(column) * cellWidth, int32_t(row) * cellHeight);
        if (mLayout.hideNewCells) {
            cell->HideWindow();
        }
        cIVXWin* button = cell->GetChildWindowFromIDRecursive(kCellButtonChild);
        if (button != nullptr) {
            // The cells come from one script, so their buttons start with the same id. Each gets
            // its grid index in the low bits, which lets a click be traced to its cell.
            button->SetID(kCellIdBits | (row * mColumns + column));
            mCellButtons.emplace_back(button);
        }
        ++made;
    }
}

bool cJQTaskPanel::Shutdown(cIJQUICreateKivo*) {
    if (!mInitialised) {
        return true;
    }
    // The button list can be shorter than the page size, since a cell without a button child is
    // not recorded and creation may stop early.
    const std::size_t count = std::min<std::size_t>(mPageSize, mCellButtons.size());
    for (std::size_t index = 0; index < count; ++index) {
        cIVXWin* cell = mCellButtons[index]->GetParentWin();
        cIVXWin* grid = cell != nullptr ? cell->GetParentWin() : nullptr;
        if (grid != nullptr) {
            grid->ChildRemove(cell);
        }
    }
    // Queue and button list hold references to windows of the removed cells, so both are emptied
    // here. With the flag cleared, a later Init builds the grid again.
    mQueue.clear();
    mCellButtons.clear();
    mController = nullptr;
    mEditor = nullptr;
    mInitialised = false;
    return true;
}

void cJQTaskPanel::GetEntries() {
    ClearEntries();
    {
        const nSupport::cJQBusyCursor busy;
        ListEntries();
    }
    // A start at the end of the list makes the next UpdateThumbnails wrap to 0, so a fresh list
    // opens on its first page. The equal last position keeps the right arrow disabled until a page
    // is shown.
    mPageStart = EntryCount();
    mLastShown = EntryCount();
}

void cJQTaskPanel::ScrollLeft() {
    {
        const nSupport::cJQBusyCursor busy;
        // The start is unsigned, so the step is cut to what is left: from position 5 with step 10
        // it goes to 0.
        const std::size_t step = std::min<std::size_t>(PageStep(), mPageStart);
        mPageStart -= step;
    }
    UpdateThumbnails();
}

void cJQTaskPanel::ScrollRight() {
    {
        const nSupport::cJQBusyCursor busy;
        const std::size_t end = EntryCount();
        // The start is clamped to the end, and UpdateThumbnails turns that into 0. With 25 entries
        // and step 10 the starts run 0, 10, 20, and one more call returns to the first page.
        mPageStart = std::min(end, std::min(mPageStart, end) + PageStep());
    }
    UpdateThumbnails();
}

// Brings the grid to a blank state before a page is filled; cells beyond the last entry simply
// stay hidden.
void cJQTaskPanel::ResetCells() {
    for (const cKJAutoRefCount<cIVXWin>& button : mCellButtons) {
        cIVXWin* cell = button->GetParentWin();
        if (cell == nullptr) {
            continue;
        }
        cell->HideWindow();
        if (mLayout.swatchReset) {
            cKJAutoRefCount<cIVXWinBtn> toggle;
            if (button->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam())) {
                toggle->ToggleOff();
            }
            if (cKJAutoRefCount<cIVXWinBMP> image = Child<cIVXWinBMP>(cell, kSwatchImageChild);
                image != nullptr) {
                image->SetBMP(nullptr);
            }
        }
    }
    // Requests of the previous page name buttons that are about to show other entries, so they
    // must go before new ones are queued. The countdown restarts with them.
    mQueue.clear();
    mCountdown = kFramesPerThumbnail;
    if (cIVXWin* remove = Control(mLayout.remove)) {
        remove->SetFlag(cIVXWin::kWinFlagEnabled, false);
    }
}

// Rebuilds the page from the page start. The id map and cells are emptied first, so no button
// still leads to an entry of the previous page.
void cJQTaskPanel::UpdateThumbnails() {
    const std::size_t end = EntryCount();
    if (mPageStart >= end) {
        mPageStart = 0;
    }
    mIdMap.clear();
    ResetCells();
    // Stands for nothing shown; the loop below replaces it with each position it presents.
    mLastShown = end;
    const uint32_t step = PageStep();
    if (step != 0) {
        std::size_t position = mPageStart;
        const std::size_t cells = std::min<std::size_t>(mPageSize, mCellButtons.size());
        for (std::size_t cell = 0;
             cell < std::min<std::size_t>(mLayout.cellsNotPaged, cells) && position < end; ++cell) {
            // The cells at the front that are not paged belong to the panel itself and use up no
            // list position. They too stay hidden when the list is empty.
            ShowOwnCell(mCellButtons[cell]);
        }
        for (std::size_t cell = mLayout.cellsNotPaged; cell < cells && position < end; ++cell, ++position) {
            cIVXWin* button = mCellButtons[cell];
            // Keyed by the id the button has at this moment, which FindCell later receives to get
            // back to the entry.
            mIdMap[button->GetID()] = position;
            ShowEntry(position, button);
            mLastShown = position;
        }
    }
    SetPageButtons();
}

void cJQTaskPanel::SetPageButtons() {
    const std::size_t end = EntryCount();
    const uint32_t step = PageStep();
    const bool left = step != 0 && mPageStart != 0 && end != 0;
    // More entries follow when the last shown position is not the final one. With 25 entries, a
    // page ending at 19 enables the arrow and one ending at 24 does not. A last position equal to
    // the count means nothing was shown.
    const bool right = step != 0 && mLastShown < end && mLastShown + 1 != end;
    if (cIVXWin* window = Control(mLayout.left)) {
        window->SetFlag(cIVXWin::kWinFlagEnabled, left);
    }
    if (cIVXWin* window = Control(mLayout.right)) {
        window->SetFlag(cIVXWin::kWinFlagEnabled, right);
    }
    cIVXWin* barWindow = Control(mLayout.scrollBar);
    if (barWindow == nullptr) {
        return;
    }
    if (!left && !right) {
        barWindow->HideWindow();
        return;
    }
    barWindow->ShowWindow();
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    if (!barWindow->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam())) {
        return;
    }
    // The step is not 0 here, as either arrow requires that. A partly filled page counts as a
    // page: 25 entries with step 10 make 3, and a start of 10 sets the bar to 1.
    const std::size_t pages = end / step + (end % step != 0 ? 1 : 0);
    bar->SetPageOverlapRange(0);
    bar->SetIncrementDelta(1);
    bar->SetVisibleRange(1, true);
    bar->SetMinimumValue(0, true);
    bar->SetMaximumValue(int32_t(pages), true);
    bar->SetValue(int32_t(mPageStart / step), false);
}

// False for a button outside the current page, and also when the list has become shorter than the
// stored position. `position` is written only on success.
bool cJQTaskPanel::FindCell(uint32_t buttonId, std::size_t& position) const {
    auto found = mIdMap.find(buttonId);
    if (found == mIdMap.end() || found->second >= EntryCount()) {
        return false;
    }
    position = found->second;
    return true;
}

// The return value tells whether the message was one of paging at all, while `handled` carries the
// answer to it. A scroll bar message without a bar returns true with `handled` false.
bool cJQTaskPanel::OnPagingCommand(uint32_t type, uint32_t data, bool& handled) {
    if (type == kButtonCommand && data == mLayout.left) {
        ScrollLeft();
        UpdateThumbnails();
        handled = true;
        return true;
    }
    if (type == kButtonCommand && data == mLayout.right) {
        ScrollRight();
        UpdateThumbnails();
        handled = true;
        return true;
    }
    if (type == kScrollBarMessage) {
        handled = OnScrollBar();
        return true;
    }
    return false;
}

bool cJQTaskPanel::OnScrollBar() {
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    cIVXWin* barWindow = Control(mLayout.scrollBar);
    if (barWindow == nullptr || !barWindow->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam())) {
        return false;
    }
    const int32_t value = bar->GetValue();
    const uint32_t step = PageStep();
    // A value that already matches the page shown is accepted without a rebuild, so a notification
    // about the value SetPageButtons has just set would not fill the page again.
    if (step == 0 || value < 0 || std::size_t(value) == mPageStart / step) {
        return true;
    }
    // The bar counts pages, the start counts entries: value 2 with step 10 gives 20. A value past
    // the last page is clamped to the end, from where UpdateThumbnails goes back to the first
    // page.
    mPageStart = std::min(EntryCount(), std::size_t(value) * step);
    const nSupport::cJQBusyCursor busy;
    UpdateThumbnails();
    return true;
}

void cJQTaskPanel::QueueRequest(cIVXWin* button, const cJQImageGenData& request) {
    mQueue.emplace_back(button, request);
}

// After a reset the first call lowers the countdown from 2 to 1, and the second reaches 0 and
// serves a request. Serving sets it to 2 again, which ends the loop, so one request is served on
// every second call while the queue lasts.
bool cJQTaskPanel::Paint(cIJQUICreateKivo*) {
    if (mCountdown > 0) {
        --mCountdown;
    }
    while (mCountdown == 0 && !mQueue.empty()) {
        ServeRequest();
        mCountdown = kFramesPerThumbnail;
        // Removed only after ServeRequest has returned, because that works on references into the
        // front element. A request that produced no picture is dropped as well and not tried
        // again.
        mQueue.erase(mQueue.begin());
    }
    return true;
}

// Shows the cell of the front request, has its picture rendered and puts it into the image child.
// The mask's bitmap sets the final size and outline. When a step fails, the image child keeps what
// it had.
void cJQTaskPanel::ServeRequest() {
    auto& [button, request] = mQueue.front();
    cIVXWin* cell = button != nullptr ? button->GetParentWin() : nullptr;
    if (cell == nullptr) {
        return;
    }
    // Depending on the layout, a cell appears at once, even if its picture fails, or only when it
    // has both bitmap children.
    if (!mLayout.showWithBitmapsOnly) {
        cell->ShowWindow();
    }
    cKJAutoRefCount<cIVXWinBMP> mask = Child<cIVXWinBMP>(cell, kMaskChild);
    cKJAutoRefCount<cIVXWinBMP> image = Child<cIVXWinBMP>(cell, kImageChild);
    if (mLayout.showWithBitmapsOnly && mask != nullptr && image != nullptr) {
        button->ShowWindow();
        cell->ShowWindow();
    }
    cKJAutoRefCount<cIVXBuffer> maskBuffer;
    if (mask == nullptr || image == nullptr || !mask->GetBMP(cIVXBuffer::kIID, maskBuffer.AsPPVoidParam()) ||
        maskBuffer == nullptr || mController == nullptr) {
        return;
    }
    const uint32_t width = maskBuffer->Width();
    const uint32_t height = maskBuffer->Height();
    // The picture is rendered as a square of one of two sizes, chosen by the longer side of the
    // mask: 100 by 80 asks for 256, 99 by 80 for 128.
    const uint16_t side = std::max(width, height) > 99 ? 256 : 128;
    request.width = side;
    request.height = side;
    cKJAutoRefCount<cIVXBuffer> rendered;
    // A kept image comes back with the answer false: it is shown as well.
    const bool renderedAnew = mController->GetImage(request, false, rendered.AsPPTypeParam(), 0);
    if (renderedAnew && rendered != nullptr) {
        ThumbnailRendered();
    }
    if (rendered == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXBuffer> fitted;
    // The square is first brought to the mask's own width and height, so that the mask can then be
    // applied to a buffer of the same size.
    if (CenterBlt(rendered, width, height, cIVXBuffer::kIID, fitted.AsPPVoidParam()) && fitted != nullptr &&
        ApplyAlphaMask(maskBuffer, fitted)) {
        image->SetBMP(fitted);
    }
}

} // namespace nPendra
