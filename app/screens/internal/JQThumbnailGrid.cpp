/*
 * Lays out pages of thumbnail cells, draws their pictures bit by bit during paints, and keeps page
 * buttons and a scroll bar in step with the list. Build makes hidden cells from a script and keeps
 * their buttons; a cell is reached later as its button's parent. A button queued with an image
 * request is taken up by Paint, which has DrawCell show the cell and fill in its picture. The
 * paging functions are separate from both classes and work on positions in a list, with the list's
 * count as the end.
 */
#include "app/screens/internal/JQThumbnailGrid.h"

#include <algorithm>

#include "app/core/JQUIController.h"
#include "app/projects/support/JQImageResample.h"
#include "draw/VXBuffer.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistResourceKey.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinUtils.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace nPendra::nProjectScreens {
namespace {

// The call's result is dropped on purpose: the holder stays null when the window or the child is
// missing, and callers test that.
template <typename Interface> cKJAutoRefCount<Interface> Child(cIVXWin* window, uint32_t id) {
    cKJAutoRefCount<Interface> out;
    if (window != nullptr) {
        window->GetChildAsRecursive(id, Interface::kIID, out.AsPPVoidParam());
    }
    return out;
}

} // namespace

// Entries are appended and the page size is taken from the members, so the grid has to be empty
// beforehand: new, or after Clear. If the script stops giving cells early, the ones made are kept,
// and CellCount is then less than CellsPerPage.
bool cJQThumbnailGrid::Build(cIVXWin* owner, cIVXWin* grid, uint32_t firstButtonId, uint32_t cellScript,
                             uint32_t reservedCells) {
    cKJAutoRefCount<cIVXUIScriptService> service;
    cIVXFrameWork* framework = KJGetFramework();
    if (grid == nullptr || framework == nullptr ||
        !framework->GetSystemService(cIVXUIScriptService::kServiceID, cIVXUIScriptService::kIID,
                                     service.AsPPVoidParam()) ||
        service == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key(0, kCellScriptGroup, cellScript, 0);
    int32_t width = 0;
    int32_t height = 0;
    uint32_t position = 0;
    // CellsPerPage is 0 until the first cell has been measured; without the test for position 0
    // the loop would never start.
    while (position == 0 || position < CellsPerPage()) {
        cKJAutoRefCount<cIVXWin> cell;
        *cell.AsPPTypeParam() = service->CreateWindowFromScript(key, owner, kCellTopWindowID);
        if (cell == nullptr) {
            break;
        }
        // The script made the window under `owner`; it leaves that parent before it is added to
        // the grid below.
        if (cIVXWin* parent = cell->GetParentWin()) {
            parent->ChildRemove(cell);
        }
        if (position == 0) {
            width = cell->GetW();
            height = cell->GetH();
            // A cell of no size, or a grid smaller than one cell, would divide by zero or hold nothing.
            if (width <= 0 || height <= 0 || grid->GetW() < width || grid->GetH() < height) {
                cell->Shutdown();
                break;
            }
            // Division rounds down, so a partly fitting column or row is left out: a 300 × 200
            // grid with 64 × 64 cells gets 4 columns and 3 rows. The test above keeps both at 1 or
            // more, which the division by mColumns below relies on.
            mColumns = uint32_t(grid->GetW() / width);
            mRows = uint32_t(grid->GetH() / height);
        }
        // Does its work on the first pass, once the page size is known. With one reserved cell,
        // entry 0 becomes null and the window just made moves on to position 1.
        for (; position < reservedCells && position < CellsPerPage(); ++position) {
            mButtons.emplace_back();
        }
        // Reached when the reserved positions fill the whole page, which leaves no place for this
        // window.
        if (position >= CellsPerPage()) {
            cell->Shutdown();
            break;
        }
        // With 4 columns of 64 × 64 cells, position 6 is row 1, column 2, placed at (128, 64).
        const uint32_t row = position / mColumns;
        const uint32_t column = position % mColumns;
        grid->ChildAdd(cell);
        cell->VXWinMoveTo(width * int32_t(column), height * int32_t(row));
        cell->HideWindow();
        cIVXWin* button = cell->GetChildWindowFromIDRecursive(kCellButtonChild);
        if (button == nullptr) {
            // A cell without its button cannot be chosen; the grid keeps what it has.
            grid->ChildRemove(cell);
            cell->Shutdown();
            break;
        }
        // The sum equals the position, so an id minus firstButtonId is the index into mButtons,
        // reserved entries included.
        button->SetID(firstButtonId + column + mColumns * row);
        mButtons.emplace_back(button);
        ++position;
    }
    // Null placeholders alone do not count as a grid. The size goes back to 0 as well, because it
    // may have been set before the loop stopped.
    if (mButtons.size() <= reservedCells) {
        mButtons.clear();
        mColumns = 0;
        mRows = 0;
    }
    return !mButtons.empty();
}

void cJQThumbnailGrid::Clear() {
    for (const cKJAutoRefCount<cIVXWin>& button : mButtons) {
        // The holder keeps the cell alive after the grid lets go of it, so that Shutdown can still
        // be called.
        const cKJAutoRefCount<cIVXWin> cell(button != nullptr ? button->GetParentWin() : nullptr);
        if (cell == nullptr) {
            continue;
        }
        if (cIVXWin* grid = cell->GetParentWin()) {
            grid->ChildRemove(cell);
        }
        cell->Shutdown();
    }
    mButtons.clear();
    mColumns = 0;
    mRows = 0;
}

// Relies on the script placing the button directly in the cell's top window; a window in between
// would be returned as the cell.
cIVXWin* cJQThumbnailGrid::Cell(size_t index) const {
    return index < mButtons.size() && mButtons[index] != nullptr ? mButtons[index]->GetParentWin() : nullptr;
}

// Puts the cells back in the hidden state Build leaves them in; DrawCell shows them again one by
// one.
void cJQThumbnailGrid::HideCells() {
    for (const cKJAutoRefCount<cIVXWin>& button : mButtons) {
        if (cIVXWin* cell = button != nullptr ? button->GetParentWin() : nullptr) {
            cell->HideWindow();
        }
    }
}

void cJQThumbnailGrid::SetToggle(cIVXWin* button, bool on) {
    cKJAutoRefCount<cIVXWinBtn> control;
    if (button != nullptr && button->QueryInterface(cIVXWinBtn::kIID, control.AsPPVoidParam()) &&
        control != nullptr) {
        if (on) {
            control->ToggleOn();
        } else {
            control->ToggleOff();
        }
    }
}

// A window that does not answer the button interface counts as off.
bool cJQThumbnailGrid::IsToggledOn(cIVXWin* button) {
    cKJAutoRefCount<cIVXWinBtn> control;
    return button != nullptr && button->QueryInterface(cIVXWinBtn::kIID, control.AsPPVoidParam()) &&
           control != nullptr && control->IsOn();
}

void cJQThumbnailGrid::SetBadge(cIVXWin* button, bool visible) {
    cIVXWin* cell = button != nullptr ? button->GetParentWin() : nullptr;
    if (cIVXWin* badge = cell != nullptr ? cell->GetChildWindowFromIDRecursive(kCellBadgeChild) : nullptr) {
        badge->SetFlag(cIVXWin::kWinFlagVisible, visible);
    }
}

void cJQThumbnailQueue::Reset() {
    mQueue.clear();
    mCountdown = kPaintsPerThumbnail;
}

// The entry has its own reference to the button and its own copy of the request, so the caller may
// reuse or drop both.
void cJQThumbnailQueue::Add(cIVXWin* button, const cJQImageGenData& request) {
    mQueue.emplace_back(cKJAutoRefCount<cIVXWin>(button), request);
}

// The countdown goes 2, 1, 0 and a cell is drawn at 0. While the queue is empty it rests at 0, so
// an entry added then without a Reset is drawn on the very next paint.
void cJQThumbnailQueue::Paint(cIJQUIController* controller, const std::function<void()>& afterPicture) {
    if (mCountdown > 0) {
        --mCountdown;
    }
    if (mCountdown == 0 && !mQueue.empty()) {
        // The entry leaves the queue first: drawing runs the controller, which may paint again.
        const auto [button, request] = mQueue.front();
        // The names above are bound to a copy of the entry; bound by reference they would dangle
        // after this erase.
        mQueue.erase(mQueue.begin());
        // Set before drawing, so a paint that comes in during DrawCell counts down from 2 and does
        // not draw the next cell at once.
        mCountdown = kPaintsPerThumbnail;
        if (DrawCell(button, request, controller) && afterPicture) {
            afterPicture();
        }
    }
}

uint16_t cJQThumbnailQueue::ThumbnailSide(uint32_t maskWidth, uint32_t maskHeight) {
    return std::max(maskWidth, maskHeight) > 99 ? 256 : 128;
}

// The request is taken by value because its size is overwritten here. True means the controller
// gave a picture, even if fitting or masking it then failed.
bool cJQThumbnailQueue::DrawCell(cIVXWin* button, cJQImageGenData request, cIJQUIController* controller) {
    cIVXWin* cell = button != nullptr ? button->GetParentWin() : nullptr;
    if (cell == nullptr) {
        return false;
    }
    // Shown before the checks below, so a cell that gets no picture still appears and can be
    // chosen.
    cell->ShowWindow();
    const cKJAutoRefCount<cIVXWinBMP> mask = Child<cIVXWinBMP>(cell, kCellMaskChild);
    const cKJAutoRefCount<cIVXWinBMP> image = Child<cIVXWinBMP>(cell, kCellImageChild);
    cKJAutoRefCount<cIVXBuffer> maskPicture;
    if (mask == nullptr || image == nullptr || controller == nullptr ||
        !mask->GetBMP(cIVXBuffer::kIID, maskPicture.AsPPVoidParam()) || maskPicture == nullptr) {
        return false;
    }
    const uint32_t width = maskPicture->Width();
    const uint32_t height = maskPicture->Height();
    // The request is square whatever the mask's shape: a 100 × 60 mask asks for 256 × 256, a 99 ×
    // 60 one for 128 × 128. CenterBlt then brings the picture to the mask's size.
    request.width = request.height = ThumbnailSide(width, height);
    cKJAutoRefCount<cIVXBuffer> rendered;
    // A picture from the controller's cache comes back with a result of false: the picture decides.
    controller->GetImage(request, false, rendered.AsPPTypeParam(), 0);
    if (rendered == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXBuffer> fitted;
    // If either step fails, the thumbnail child keeps the picture it had.
    if (CenterBlt(rendered, width, height, cIVXBuffer::kIID, fitted.AsPPVoidParam()) && fitted != nullptr &&
        ApplyAlphaMask(maskPicture, fitted)) {
        image->SetBMP(fitted);
    }
    return true;
}

// The positions are unsigned, so the step is capped at `first` to keep it from wrapping: 24 goes
// back by 12 to 12, and 5 goes back to 0.
size_t PageBack(size_t first, uint32_t perPage) {
    return first - std::min<size_t>(first, perPage);
}

// Stops at the end: from 12 with 20 entries and 12 a page the result is 20, a position with
// nothing left to show.
size_t PageOn(size_t first, size_t count, uint32_t perPage) {
    return std::min(count, first + perPage);
}

size_t PageIndex(size_t first, uint32_t perPage) {
    return perPage > 0 ? first / perPage : 0;
}

void SetPager(cIVXWin* screen, const tPagerIds& ids, bool back, bool on, size_t count, uint32_t perPage,
              size_t first) {
    nsVXWinUtils::SetWindowEnabled(screen, ids.back, back);
    nsVXWinUtils::SetWindowEnabled(screen, ids.on, on);
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    if (screen == nullptr ||
        !screen->GetChildAsRecursive(ids.scrollBar, cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()) ||
        bar == nullptr) {
        return;
    }
    if (!back && !on) {
        bar->AsIVXWin()->HideWindow();
        return;
    }
    constexpr bool kNotify = true;
    constexpr bool kSilent = false;
    // Rounds up so that a part-filled last page counts: 25 entries at 12 a page give (25 + 11) /
    // 12 = 3.
    const size_t pages = perPage > 0 ? (count + perPage - 1) / perPage : 0;
    bar->AsIVXWin()->ShowWindow();
    bar->SetPageOverlapRange(0);
    bar->SetIncrementDelta(1);
    bar->SetVisibleRange(1, kNotify);
    bar->SetMinimumValue(0, kNotify);
    bar->SetMaximumValue(int32_t(pages), kNotify);
    // Comes last, once the range is in place, and silently, so that showing the current page is
    // not reported as a scroll.
    bar->SetValue(int32_t(PageIndex(first, perPage)), kSilent);
}

// The value counts pages, as SetPager sets it, not list entries. It is left untouched when the
// result is false.
bool ReadScrollBar(cIVXWin* screen, uint32_t scrollBarId, int32_t& value) {
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    if (screen == nullptr ||
        !screen->GetChildAsRecursive(scrollBarId, cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()) ||
        bar == nullptr) {
        return false;
    }
    value = int32_t(bar->GetValue());
    return true;
}

} // namespace nPendra::nProjectScreens
