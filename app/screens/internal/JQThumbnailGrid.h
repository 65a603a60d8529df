#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/core/JQImageGenData.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"

namespace nPendra {

class cIJQUIController;

// What the character screens share: a grid of thumbnail cells made from a cell script, the queue that draws
// their thumbnails one at a time, and the page arithmetic with the page buttons and the scroll bar. Main
// thread only.
namespace nProjectScreens {

// The character cells: the script (type 0, group 0xA99D8A11) and its top window.
inline constexpr uint32_t kCharacterCellScript = 0xEECA0001;
inline constexpr uint32_t kCellScriptGroup = 0xA99D8A11;
inline constexpr uint32_t kCellTopWindowID = 1;
// The children of a cell: the button, the thumbnail, the mask whose picture sizes and shapes it, and the
// badge shown for user-made content.
inline constexpr uint32_t kCellButtonChild = 2;
inline constexpr uint32_t kCellImageChild = 3;
inline constexpr uint32_t kCellMaskChild = 4;
inline constexpr uint32_t kCellBadgeChild = 5;

// The cells of one grid window. The grid holds the cells; this holds their buttons (child 2, renumbered).
class cJQThumbnailGrid {
public:
    cJQThumbnailGrid() = default;
    cJQThumbnailGrid(const cJQThumbnailGrid&) = delete;
    cJQThumbnailGrid& operator=(const cJQThumbnailGrid&) = delete;

    // Creates cells from the script under `owner` one after another and moves each into `grid` at its place,
    // hidden, until the grid is full or the script gives no more. The first cell fixes the size: columns =
    // grid width / cell width, rows = grid height / cell height. The button of the cell at row i, column j
    // gets the id firstButtonId + j + columns × i. A cell of no width or height, or a grid smaller than one
    // cell, gives no cells. False when there is no grid or UI-script service, or no cell was made.
    // With `reservedCells` the first positions stay empty: their entries of Buttons() are null and the
    // window made for them goes to the next position.
    bool Build(cIVXWin* owner, cIVXWin* grid, uint32_t firstButtonId,
               uint32_t cellScript = kCharacterCellScript, uint32_t reservedCells = 0);
    // Takes every cell out of the grid and shuts it down; the grid is empty afterwards.
    void Clear();

    uint32_t Columns() const { return mColumns; }
    uint32_t Rows() const { return mRows; }
    // Columns × rows (reserved positions included), or 0 without cells.
    uint32_t CellsPerPage() const { return mColumns * mRows; }
    size_t CellCount() const { return mButtons.size(); }
    const std::vector<cKJAutoRefCount<cIVXWin>>& Buttons() const { return mButtons; }
    // The cell window of the index (the button's parent), or null (also for a reserved position).
    cIVXWin* Cell(size_t index) const;

    void HideCells();
    // The cell button's pressed state.
    static void SetToggle(cIVXWin* button, bool on);
    static bool IsToggledOn(cIVXWin* button);
    // Shows or hides the badge of the cell whose button is given.
    static void SetBadge(cIVXWin* button, bool visible);

private:
    std::vector<cKJAutoRefCount<cIVXWin>> mButtons;
    uint32_t mColumns = 0;
    uint32_t mRows = 0;
};

// Thumbnails drawn one per second paint: after Reset the first is drawn on the second Paint, then one
// every second Paint. Each entry shows its cell, renders the request at 256 × 256 (128 × 128 when the
// larger side of the cell's mask picture is 99 or less) through the UI controller, fits it to the mask,
// shapes it with the mask's alpha and shows it in the cell's thumbnail. A cell without a mask picture, or a
// request the controller draws nothing for, is shown without a thumbnail.
class cJQThumbnailQueue {
public:
    static constexpr int32_t kPaintsPerThumbnail = 2;

    // Empties the queue and sets the countdown to 2.
    void Reset();
    void Add(cIVXWin* button, const cJQImageGenData& request);
    // One paint's share of the work; `afterPicture`, when given, runs after each cell the controller drew a
    // picture for.
    void Paint(cIJQUIController* controller, const std::function<void()>& afterPicture = nullptr);
    size_t Size() const { return mQueue.size(); }
    bool Empty() const { return mQueue.empty(); }

    // The thumbnail side for a mask of that size: 256 when its larger side is above 99, else 128.
    static uint16_t ThumbnailSide(uint32_t maskWidth, uint32_t maskHeight);
    // The cell of the button drawn now: shown, and its thumbnail set when the controller draws one; true
    // when it drew one.
    static bool DrawCell(cIVXWin* button, cJQImageGenData request, cIJQUIController* controller);

private:
    std::vector<std::pair<cKJAutoRefCount<cIVXWin>, cJQImageGenData>> mQueue;
    int32_t mCountdown = kPaintsPerThumbnail;
};

// Page arithmetic over a list of `count` entries shown `perPage` at a time from `first` (positions; count
// is the end). A page size of 0 shows nothing and pages nowhere.
size_t PageBack(size_t first, uint32_t perPage);
size_t PageOn(size_t first, size_t count, uint32_t perPage);
size_t PageIndex(size_t first, uint32_t perPage);

// The ids of a screen's page buttons and scroll bar.
struct tPagerIds {
    uint32_t back;
    uint32_t on;
    uint32_t scrollBar;
};
// Enables the page buttons, and shows the scroll bar when either is enabled, set with, in this order,
// SetPageOverlapRange (0), SetIncrementDelta (1), SetVisibleRange (1, notify), SetMinimumValue (0,
// notify), SetMaximumValue (pages, notify) and SetValue (page of `first`, silent); otherwise hides it.
void SetPager(cIVXWin* screen, const tPagerIds& ids, bool back, bool on, size_t count, uint32_t perPage,
              size_t first);
// The scroll bar's value; false without the bar.
bool ReadScrollBar(cIVXWin* screen, uint32_t scrollBarId, int32_t& value);

} // namespace nProjectScreens
} // namespace nPendra
