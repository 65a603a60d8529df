#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "draw/KJRect.h"
#include "framework/KJSparseMatrix.h"
#include "system/KJTimer.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"
#include "ui/views/VXWinGridInterface.h"
#include "ui/views/internal/VXWinGridSizeIndex.h"

class cIVXWinScrollbar;

// The grid view (see cIVXWinGrid). Cells live in a sparse matrix of records, rows outer; row and column
// records (formats and sizes) in two more matrices, the column records on row 0 and the row records on
// column 0. Layout changes only set the recalculation-needed flag; the next paint, MakeCellVisible or
// Refresh recalculates. Costs follow the cells and records that exist, never the span of indexes: the
// known sizes of columns and rows are summed through size indexes, and columns and rows that gained cells
// or lost their cached size wait in a list until a size of theirs is asked for.
//
// The selection is a list of entries, oldest first, with a count of the entries per selected column, row
// or cell (by the selection rule) beside it, so whether a cell is selected is found without a walk.
// Notifications go to the notification target with SendMsg; the grid holds a reference to itself while it
// sends and reads its state afresh afterwards, so a target may destroy it or change its cells.
class cVXWinGrid : public cIVXWinGrid, public cVXWin {
public:
    static constexpr uint32_t kCLSID = 0xDAA6B9BF;
    static constexpr uint32_t kDefaultFontStyle = 0x68963C4C;
    static constexpr uint32_t kVerticalBarID = 0x1A7C4511;
    static constexpr uint32_t kHorizontalBarID = 0x1A7C4510;
    // Data word 1 of the scroll bars' value-changed command.
    static constexpr uint32_t kBarValueChanged = 0x887113A3;
    // A call that would make more row or column records than this makes none and answers false.
    static constexpr int64_t kMaxNewRecords = 1048576;
    // The style of the text editor the edit path puts into a cell.
    static constexpr int32_t kCellEditorStyle = 0x11FF;

    using tCellMatrix = cKJSparseMatrix<CellData*>;
    using tFormatMatrix = cKJSparseMatrix<CellFormatExtra>;

    explicit cVXWinGrid(uint32_t flags = kGridFlagsDefault);
    cVXWinGrid(cIVXWinMgr* manager, cIVXKeyboard* keyboard, uint32_t flags = kGridFlagsDefault);
    ~cVXWinGrid() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }

    bool Init() override;
    bool Shutdown() override;
    cIVXWin* AsIVXWin() override { return this; }
    bool Refresh() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    bool SetArea(const cKJRect& area) override {
        return SetArea(area.left, area.top, area.right, area.bottom);
    }
    bool GetGridArea(cKJRect& area) override;
    bool GetCellArea(cKJRect& area) override;
    bool SetFlag(uint32_t bits) override;
    bool SetFlags(uint32_t flags) override;
    bool ClearFlag(uint32_t bits) override;
    bool IsFlagSet(uint32_t bits) override { return (mStyleFlags & bits) != 0; }
    uint32_t GetFlags() override { return mStyleFlags; }
    bool SetDefaultFont(cIVXFont* font) override;
    cIVXFont* GetDefaultFont() override { return mDefaultFormat.mFont; }
    bool SetDefaultFontStyle(uint32_t style) override;
    bool GetDefaultFontStyle(uint32_t& style) override;
    bool SetDefaultFontColor(uint32_t native, int32_t index) override;
    bool GetDefaultFontColor(uint32_t& native, int32_t index) override;
    bool SetDefaultFontColor(int32_t index, cKJColor color) override;
    bool GetDefaultFontColor(int32_t index, cKJColor& color) override;
    bool SetDefaultFontColorByColumns(uint32_t native, int32_t index, int32_t first, int32_t count) override;
    bool SetDefaultFontColorByRows(uint32_t native, int32_t index, int32_t first, int32_t count) override;
    bool SetDefaultTextWrapping(bool wrap) override;
    bool GetDefaultTextWrapping() override { return IsFlagSet(kGridFlagCellWrap); }
    bool GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) override;
    bool SetGutters(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    bool GetCellGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) override;
    bool SetCellGutters(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    bool SetOutlineUse(bool use, uint32_t native) override;
    uint32_t GetOutlineColor() override { return mOutlineColor; }
    bool SetOutlineColor(cKJColor color) override;
    bool GetOutlineColor(cKJColor& color) override;
    int32_t PauseRecalculations(bool pause) override;
    bool ActLikeAListbox(int32_t columns, int32_t maximumSelection, bool allowNoSelection) override;
    bool ScrollCellsVertically(int32_t rows) override;
    bool ScrollCellsHorizontally(int32_t columns) override;
    bool ScrollPagesVertically(int32_t pages) override;
    bool ScrollPagesHorizontally(int32_t pages) override;
    bool ScrollToColumn(int32_t column) override;
    bool ScrollToRow(int32_t row) override;
    bool ScrollToCell(int32_t column, int32_t row) override;
    bool GetSelectionRules(int32_t& rule, int32_t& maximum) override;
    bool SetSelectionRules(int32_t rule, int32_t maximum) override;
    int32_t GetSelectionCount() override { return int32_t(mSelection.size()); }
    bool GetSelection(int32_t& column, int32_t& row) override;
    bool GetSelection(CellCoordinates* cells, int32_t& count) override;
    bool SetSelection(int32_t column, int32_t row) override;
    bool AddCellToSelection(int32_t column, int32_t row, bool select) override;
    bool GetCellIsSelected(int32_t column, int32_t row) override;
    bool ClearSelection() override;
    bool EnableFixedRanges(bool columns, bool rows) override;
    bool SetCellLimits(int32_t columns, int32_t rows) override;
    bool GetCellLimits(int32_t& columns, int32_t& rows) override;
    bool GetCellUsedRange(cKJRect& range) override;
    bool GetCellVisibleRange(cKJRect& range) override;
    bool IsColumnWithinBounds(int32_t column) override;
    bool IsRowWithinBounds(int32_t row) override;
    bool IsCellWithinBounds(int32_t column, int32_t row) override;
    bool GetMostRecentlyAddedCell(int32_t& column, int32_t& row) override;
    bool SetBackgroundColor(uint32_t native) override;
    bool SetBackgroundBitmap(cIVXBuffer* bitmap) override;
    bool SetGridColors(uint32_t column, uint32_t row) override;
    bool GetGridColors(uint32_t& column, uint32_t& row) override;
    bool SetDefaultTextAlignment(int32_t alignment) override;
    bool SetDefaultTextAlignmentByColumns(int32_t first, int32_t count, int32_t alignment) override;
    bool SetDefaultTextAlignmentByRows(int32_t first, int32_t count, int32_t alignment) override;
    int32_t GetDefaultTextAlignment() override { return mDefaultTextAlignment; }
    bool SetDefaultColumnWidth(int32_t width) override;
    bool SetColumnWidth(int32_t first, int32_t count, int32_t width) override;
    bool SetDefaultRowHeight(int32_t height) override;
    bool SetRowHeight(int32_t first, int32_t count, int32_t height) override;
    int32_t GetDefaultColumnWidth() override { return mDefaultColumnWidth; }
    int32_t GetDefaultRowHeight() override { return mDefaultRowHeight; }
    int32_t GetColumnWidth(int32_t first, int32_t count) override;
    int32_t GetRowHeight(int32_t first, int32_t count) override;
    bool GetColumnHeaderArea(int32_t column, cKJRect& area) override;
    bool GetRowHeaderArea(int32_t row, cKJRect& area) override;
    bool EnableHeaders(bool columns, bool rows) override;
    bool GetHeaderSizes(int32_t& columnHeaderHeight, int32_t& rowHeaderWidth) override;
    bool SetHeaderSizes(int32_t columnHeaderHeight, int32_t rowHeaderWidth) override;
    bool SetHeadingFormat(const CellFormat& format) override;
    bool GetColumnHeading(int32_t column, cIVXString& heading) override;
    bool SetColumnHeading(int32_t column, const cIVXString& heading) override;
    bool GetRowHeading(int32_t row, cIVXString& heading) override;
    bool SetRowHeading(int32_t row, const cIVXString& heading) override;
    bool ClearAllRowHeadings() override;
    bool ClearAllColumnHeadings() override;
    bool GetCellFormat(int32_t column, int32_t row, CellFormat& format) override;
    bool SetCellFormat(int32_t column, int32_t row, const CellFormat& format) override;
    bool ClearCellFormat(int32_t column, int32_t row) override;
    bool GetColCellFormatExtra(int32_t column, CellFormatExtra*& record) override;
    bool GetRowCellFormatExtra(int32_t row, CellFormatExtra*& record) override;
    bool GetColRowCellFormatExtra(int32_t column, int32_t row, CellFormatExtra*& record) override;
    bool SetCellFont(int32_t column, int32_t row, cIVXFont* font) override;
    bool SetCellColors(int32_t column, int32_t row, int32_t index, uint32_t native) override;
    bool SetCellWrapping(int32_t column, int32_t row, uint32_t wrapping) override;
    bool SetCellAlignment(int32_t column, int32_t row, uint32_t horizontal, uint32_t vertical) override;
    bool SetCellBorder(int32_t column, int32_t row, uint32_t style, uint32_t native) override;
    bool GetCellType(int32_t column, int32_t row, int32_t& type) override;
    bool ClearCell(int32_t column, int32_t row) override;
    bool ClearCellRect(int32_t column, int32_t row, int32_t width, int32_t height) override;
    bool ClearAllCells() override;
    bool DeleteCell(int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool DeleteColumns(int32_t first, int32_t count, int32_t mode) override;
    bool DeleteRows(int32_t first, int32_t count, int32_t mode) override;
    bool CopyColumns(int32_t source, int32_t destination, int32_t count, bool move) override;
    bool CopyRows(int32_t source, int32_t destination, int32_t count, bool move) override;
    bool IsCellVisible(int32_t column, int32_t row) override;
    bool MakeCellVisible(int32_t column, int32_t row) override;
    bool GetCellRect(int32_t column, int32_t row, cKJRect& rect) override;
    bool GetFirstVisibleCell(int32_t& column, int32_t& row) override;
    bool SetFirstVisibleCell(int32_t column, int32_t row) override;
    bool GetVisibleColumnAndRowCount(float& columns, float& rows) override;
    bool DoCursorHitTest(int32_t x, int32_t y, CursorHitTestResult& result, CellCoordinates& cell) override;
    bool GetCellTextValue(int32_t column, int32_t row, cIVXString& text) override;
    bool SetCellTextValue(int32_t column, int32_t row, const char* text, uint32_t length, int32_t mode,
                          bool edit) override;
    bool GetCellBitmap(int32_t column, int32_t row, cIVXBuffer*& bitmap) override;
    bool SetCellBitmap(int32_t column, int32_t row, cIVXBuffer* bitmap, int32_t mode) override;
    bool GetCellWindow(int32_t column, int32_t row, cIVXWin*& window) override;
    bool SetCellWindow(int32_t column, int32_t row, cIVXWin* window, bool fitWidth, bool fitHeight,
                       int32_t mode) override;
    bool IsWindowACellWindow(cIVXWin* window, uint32_t id, int32_t* column, int32_t* row) override;
    bool ResizeColumnToFitCellWindows(int32_t first, int32_t count) override;
    bool SetCellExtraData(int32_t column, int32_t row, void* data) override;
    void* GetCellExtraData(int32_t column, int32_t row) override;
    bool SetColumnExtraData(int32_t column, void* data) override;
    void* GetColumnExtraData(int32_t column) override;
    bool SetRowExtraData(int32_t row, void* data) override;
    void* GetRowExtraData(int32_t row) override;
    bool SetExtraData(void* data) override;
    void* GetExtraData() override { return mExtraData; }
    bool GetCellExtraDataObject(int32_t column, int32_t row, uint32_t iid, void** out) override;
    bool SetCellExtraDataObject(int32_t column, int32_t row, cIVXUnknown* object) override;
    bool GetExtraDataObject(uint32_t iid, void** out) override;
    bool SetExtraDataObject(cIVXUnknown* object) override;
    // Stable for any comparison: a merge sort that compares only elements of the range and always ends.
    // A comparison that changes the grid's cells ends the sort with nothing moved.
    void SortColumn(int32_t keyColumn, int32_t descending, bool allColumns, tSortFunction compare) override;
    void SortRow(int32_t keyRow, int32_t descending, bool allRows, tSortFunction compare) override;
    bool FindCellText(const char* text, uint32_t length, int32_t firstColumn, int32_t columnCount,
                      int32_t firstRow, int32_t rowCount, int32_t& column, int32_t& row,
                      bool wholeText) override;
    bool SetOwnerDrawNotification(cIVXMessageTarget* target) override;
    bool GetBufferToDrawTo(cIVXBuffer*& buffer, cKJRect& area) override;
    bool SetScrollBarImageVertical(cIVXBuffer* image, const cKJRect& rect) override;
    bool SetScrollBarImageHorizontal(cIVXBuffer* image, const cKJRect& rect) override;
    bool SetSoundID(int32_t slot, uint32_t soundId) override;
    bool MakeDropDown() override;

    // The window side.
    bool VXPaint() override;
    bool DoMessage(cVXMessage& message) override;
    bool SetFillColor(uint32_t native) override;
    // The enabled flag goes to both scroll bars as well.
    uint32_t SetFlag(uint32_t flags, bool on) override;
    virtual bool GetMatrixData(tCellMatrix*& matrix);
    // Slots 0 to 2; false without a sound id in the slot or without the sound service.
    virtual bool VXPlaySound(int32_t slot);
    // Text cells by their texts (stricmp); any other pair is equal.
    static int32_t DefaultSortFunction(const CellData* first, const CellData* second);

    // Input (window coordinates; modifiers 1 Shift, 2 Control, 4 Option).
    bool VXOnCharacter(char character) override { return cVXWin::VXOnCharacter(character); }
    bool VXOnKeyDown(uint32_t key, uint32_t modifiers) override;
    bool VXOnKeyUp(uint32_t key, uint32_t modifiers) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t modifiers) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t modifiers) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t modifiers) override;
    bool VXOnMouseWheel(int32_t x, int32_t y, uint32_t modifiers, int32_t delta) override;
    bool VXOnSetFocus(cIVXWin* previous) override;
    bool VXOnKillFocus(cIVXWin* next) override;
    bool DoPageUp() { return DoPageUpDown(true); }
    bool DoPageDown() { return DoPageUpDown(false); }
    bool DoPageUpDown(bool up);
    bool DoPageLeft() { return DoPageLeftRight(true); }
    bool DoPageRight() { return DoPageLeftRight(false); }
    bool DoPageLeftRight(bool left);
    bool DoArrowKey(uint32_t key, uint32_t modifiers);
    using cVXWin::GetBufferToDrawTo;
    using cVXWin::SetFillColor;

    // Members the other grid aspects share.
    bool MakeRoom(int32_t column, int32_t row, int32_t amount, int32_t mode);
    bool MakeRoomForColumn(int32_t column, int32_t amount, int32_t mode);
    bool MakeRoomForRow(int32_t row, int32_t amount, int32_t mode);
    bool CopyCellData(int32_t sourceColumn, int32_t sourceRow, int32_t column, int32_t row, bool copy);
    bool CopyCellData(int32_t sourceColumn, int32_t sourceRow, CellData* source, int32_t column, int32_t row,
                      CellData* destination);
    bool DisposeOfCellData(int32_t column, int32_t row, CellData* record, bool deleteRecord);
    bool DisposeOfAllCellData();
    int32_t GetColumnWidthInternal(int32_t column);
    int32_t GetRowHeightInternal(int32_t row);
    int32_t CalculateCellHeight(int32_t column, int32_t row, CellData* cell);
    bool SetSizeCachedActualForColumn(int32_t first, int32_t count, int32_t size);
    bool SetSizeCachedActualForRow(int32_t first, int32_t count, int32_t size);
    bool RecalculateAll();
    bool TestForPossibleScrollBarAdditionOrRemoval();
    bool AddScrollBar(bool vertical, bool horizontal);
    bool RemoveScrollBar(bool vertical, bool horizontal);
    bool SetScrollBarValues();
    bool SetScrollBarPositions();
    void Invalidate();

    // Painting helpers (absolute coordinates); the owner-draw target gets the same records.
    void DrawCellBackground(OwnerDrawInfo& info);
    void DrawCell(OwnerDrawInfo& info);
    // Aligns the text rectangle to the text, picks the style (0 left, 1 centred, 2 right) and the colour pair
    // of the record's state; answers the text's height.
    int32_t CalcCellDrawingParams(const cIVXString& text, OwnerDrawInfo& info, cKJRect& rect, int32_t& style,
                                  uint32_t& textColour, uint32_t& backgroundColour);

    // Cell windows: the registry holds one reference per window, keyed by the window pointer.
    bool DoWindowAddition(int32_t column, int32_t row, cIVXWin* window, bool fitWidth, bool fitHeight);
    bool DoWindowRemoval(int32_t column, int32_t row, cIVXWin* window);
    bool PlaceCellWindow(int32_t column, int32_t row, cIVXWin* window, bool fitWidth, bool fitHeight);
    bool PlaceAllCellWindows();
    bool DoCellWindowMove(const CellData& cell);
    size_t CellWindowCount() const { return mCellWindows.size(); }

    // State read by tests and benchmarks.
    bool NeedsRecalculation() const { return mNeedsRecalculation; }
    int32_t ExtraDataMode() const { return mExtraDataMode; }
    cIVXWinScrollbar* VerticalBar() const { return mVerticalBar; }
    cIVXWinScrollbar* HorizontalBar() const { return mHorizontalBar; }
    const tFormatMatrix& ColumnRecords() const { return mColumnFormats; }
    const tFormatMatrix& RowRecords() const { return mRowFormats; }
    const tCellMatrix& Cells() const { return mCells; }
    const CursorHitTestResultData& LastClick() const { return mLastClick; }
    const CursorHitTestResultData& LastHover() const { return mLastHover; }

private:
    enum tAxis : int { kColumns = 0, kRows = 1 };

    // Record update: gives every record from `first` on (count of them) `change`, creating missing ones.
    // False, changing nothing, when too many would be made.
    bool update_records(tAxis axis, int32_t first, int32_t count,
                        const std::function<void(CellFormatExtra&)>& change);
    tFormatMatrix& records(tAxis axis) { return axis == kColumns ? mColumnFormats : mRowFormats; }
    CellFormatExtra* find_record(tAxis axis, int32_t index);
    // Keeps the size index and the list of sizes to resolve in step with a record's sizes.
    void sync_size(tAxis axis, int32_t index, const CellFormatExtra& record);
    void note_pending(tAxis axis, int32_t index);
    int32_t size_internal(tAxis axis, int32_t index);
    int32_t summed_size(tAxis axis, int64_t first, int64_t count);
    bool set_size_cached(tAxis axis, int32_t first, int32_t count, int32_t size);
    bool scroll_cells(tAxis axis, int32_t delta);
    bool scroll_to(tAxis axis, int32_t index);
    // The number of columns (rows) one can scroll through; false when unbounded.
    bool extent(tAxis axis, const cKJRect& used, int64_t& count);
    float visible_count(tAxis axis, const cKJRect& used);

    // The cell store.
    CellData* find_cell(int32_t column, int32_t row);
    // Stores a new record; false, keeping nothing, outside the matrix's bounds.
    bool store_cell(int32_t column, int32_t row, CellData* record);
    void place_automatically(int32_t& column, int32_t& row);
    // The edit path of SetCellTextValue: the text goes into the cell's text editor, made when missing.
    bool edit_cell_text(int32_t column, int32_t row, const char* text, uint32_t length, cIVXWin* window);
    // The text of a cell window that is a text editor; false for any other window.
    bool editor_text(cIVXWin* window, cIVXString& text);
    // The cell's own format, made when it has none; the cell is made as type 0 when missing. Null outside
    // the matrix's bounds.
    CellFormat* own_format(int32_t column, int32_t row, bool& created);
    void release_extra_data(CellData* record);
    void erase_cell_entry(int32_t column, int32_t row);
    bool copy_runs(tAxis axis, int32_t source, int32_t destination, int32_t count, bool move);
    bool delete_runs(tAxis axis, int32_t first, int32_t count, int32_t mode);
    // The positions of the cells of a row (axis kColumns: their columns) or a column (kRows: their rows).
    std::vector<int32_t> line_positions(tAxis axis, int32_t line) const;
    // Moves or copies the cell at `source` of the line to `destination`; indexes past 32 bits lie outside.
    void move_cell(tAxis axis, int32_t line, int64_t source, int64_t destination, bool copy);
    // The shift loop: every step from `low` to `high` (inclusive; from `high` down when descending) resets
    // its size cache and moves the cell at step + sourceOffset to step + destinationOffset.
    void move_along(tAxis axis, int32_t line, int64_t low, int64_t high, bool descending,
                    int64_t sourceOffset, int64_t destinationOffset);
    // The indexes of the records from `first` up to, not including, `end`.
    std::vector<int32_t> record_indexes(tAxis axis, int64_t first, int64_t end);
    void default_formatting();
    // Painting steps.
    bool owner_draws(uint32_t type, OwnerDrawInfo& info);
    cKJRect background_rect(const OwnerDrawInfo& info) const;
    void highlight_lines(OwnerDrawInfo& info, const cKJString& text, const cKJRect& rect, const cKJRect& clip,
                         uint32_t native);
    int32_t line_end(tAxis axis, const cKJRect& cellArea, const cKJRect& used);
    void paint_lines(OwnerDrawInfo& base, const cKJRect& cellArea, const cKJRect& used, int32_t columnEnd,
                     int32_t rowEnd);
    void paint_headings(OwnerDrawInfo& base, const cKJRect& window);
    // Shows and places the window over its cell when the cell lies in the range, else hides it.
    // `rectInView`, when given, is the cell's rectangle already known.
    void place_in_range(const cKJRect& range, int32_t column, int32_t row, cIVXWin* window, bool fitWidth,
                        bool fitHeight, const cKJRect* rectInView = nullptr);
    void release_bars_and_images();

    // Selection helpers: the index key of a cell under the rule, appending without the maximum test, and
    // emptying without a redraw.
    int64_t selection_key(int32_t column, int32_t row) const;
    void append_to_selection(int32_t column, int32_t row);
    void empty_selection();
    void rebuild_selection_index();
    // AddCellToSelection (c, r, true) over the block (inclusive), column by column and top to bottom.
    void select_block(int64_t left, int64_t top, int64_t right, int64_t bottom);
    // Takes out every entry that selects a position of the rectangle (inclusive).
    void deselect_rect(int64_t left, int64_t top, int64_t right, int64_t bottom);
    // Sends a notification (data word 1 the grid, 3 zero) to the notification target.
    void notify(uint32_t type, uintptr_t data);
    // A reference to the grid for the length of a handler that calls out.
    cKJAutoRefCount<cIVXWin> hold_self();
    // Drop-down mode: the grid holds the capture with the drop-down flag set.
    bool in_drop_down();
    bool drop_down_input(uint32_t type, int32_t x, int32_t y, uint32_t modifiers);
    // A press, release or move handed to a scroll bar under the point, if any; false when none is there.
    bool forward_to_bar(uint32_t type, int32_t x, int32_t y, uint32_t modifiers, bool& answer);
    // The arrow step along one axis; false when the key cannot move (slot 2 has played).
    bool arrow_step(tAxis axis, bool forward, int32_t& index);
    void sort_lines(tAxis axis, int32_t keyLine, bool descending, bool allLines, tSortFunction compare);
    // Moves whole rows to the sorted positions of their key cells; false, changing nothing, unless every
    // row holds a key cell and every entry a record.
    bool renumber_whole_rows(const std::vector<int32_t>& sortedPosition, size_t keyCount);

    uint32_t mStyleFlags;
    bool mNeedsRecalculation = true;
    int32_t mPauseCount = 0;
    bool mInvalidationPending = false;
    int32_t mGutters[4] = {5, 5, 5, 5};
    int32_t mCellGutters[4] = {1, 1, 1, 1};
    int32_t mColumnHeaderHeight = 20;
    int32_t mRowHeaderWidth = 80;
    int32_t mGridAreaWidth = 1;
    int32_t mGridAreaHeight = 1;
    int32_t mCellAreaWidth = 1;
    int32_t mCellAreaHeight = 1;
    int32_t mFirstVisible[2] = {0, 0};
    float mVisibleCount[2] = {1.0f, 1.0f};
    int32_t mLimit[2] = {-1, -1};
    int32_t mDefaultColumnWidth = 100;
    int32_t mDefaultRowHeight = 20;
    uint32_t mOutlineColor = 0;
    uint32_t mColumnGridColor = 0;
    uint32_t mRowGridColor = 0;
    int32_t mColumnGridWidth = 1;
    int32_t mRowGridWidth = 1;
    int32_t mRecentColumn = -1;
    int32_t mRecentRow = -1;
    cIVXBuffer* mBackgroundBitmap = nullptr;
    cIVXMessageTarget* mOwnerDrawTarget = nullptr;
    int32_t mDefaultTextAlignment = 2;
    tFormatMatrix mColumnFormats;
    tFormatMatrix mRowFormats;
    tCellMatrix mCells;
    CellFormat mDefaultFormat;
    CellFormat mHeadingFormat;
    uint32_t mDefaultFontStyle = 0;
    std::map<uint32_t, void*> mColumnExtraData;
    std::map<uint32_t, void*> mRowExtraData;
    void* mExtraData = nullptr;
    bool mExtraDataIsObject = false;
    int32_t mExtraDataMode = 0;
    // Set while the grid gives its bars their values, whose echoes it does not take as scrolling.
    bool mUpdatingBars = false;
    cIVXWinScrollbar* mVerticalBar = nullptr;
    cIVXWinScrollbar* mHorizontalBar = nullptr;
    cIVXBuffer* mBarImage[2] = {nullptr, nullptr};
    cKJRect mBarImageRect[2];
    std::map<uint32_t, cKJString> mColumnHeadings;
    std::map<uint32_t, cKJString> mRowHeadings;
    // Known sizes of column and row records, and the columns and rows whose size waits to be resolved.
    cVXWinGridSizeIndex mSizes[2];
    std::set<int32_t> mPending[2];
    struct tCellWindowEntry {
        int32_t column;
        int32_t row;
        // An editor the grid made itself, shut down when its cell lets it go.
        bool made;
    };
    // Sorted by window pointer: placement walks every entry on each recalculation, and a contiguous list
    // keeps that walk cheap.
    using tCellWindows = std::vector<std::pair<cIVXWin*, tCellWindowEntry>>;
    tCellWindows mCellWindows;
    tCellWindows::iterator find_window(cIVXWin* window);

    // Raised by every change of the cell matrix or of a cell record's life, so that code calling out (a
    // sort's comparison) sees whether the records it holds may be gone.
    uint32_t mCellsVersion = 0;
    int32_t mSelectionRule = 1;
    int32_t mSelectionMaximum = 0x7FFFFFFF;
    std::vector<CellCoordinates> mSelection;
    // Entries per key of the rule (column, row or cell).
    std::unordered_map<int64_t, int32_t> mSelectedKeys;
    cKJTimer mClickTimer;
    CursorHitTestResultData mLastClick;
    CursorHitTestResultData mLastHover;
    uint32_t mSoundIds[3] = {0, 0, 0};
};

// The class table's factory: a grid with the default style flags.
cIVXUnknown* CreateVXWinGrid();
