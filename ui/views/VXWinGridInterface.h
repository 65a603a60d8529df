#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/KJColor.h"
#include "draw/KJRect.h"
#include "framework/VXUnknown.h"

class cIVXBuffer;
class cIVXDrawContext;
class cIVXFont;
class cIVXMessageTarget;
class cIVXString;
class cIVXWin;

// The grid (table) view: a sparse table of cells addressed by (column, row), each holding a text, a bitmap
// or a child window, with formats per cell, row and column, header strips, scroll bars and a selection.
// Operations answer true when done unless stated; setters refuse a bad index or value with false and change
// nothing. Colours of formats are native values of the window's drawing buffer. Main thread only.
class cIVXWinGrid : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xDAA6B9BE;

    // Style flags (UI-script words in the comments).
    static constexpr uint32_t kGridFlagEdit = 0x00000001;               // "fedit"
    static constexpr uint32_t kGridFlagHScroll = 0x00000002;            // "fhscroll"
    static constexpr uint32_t kGridFlagVScroll = 0x00000004;            // "fvscroll"
    static constexpr uint32_t kGridFlagColHeading = 0x00000008;         // "fcolheading"
    static constexpr uint32_t kGridFlagRowHeading = 0x00000010;         // "frowheading"
    static constexpr uint32_t kGridFlagColGrid = 0x00000020;            // "fcolgrid"
    static constexpr uint32_t kGridFlagRowGrid = 0x00000040;            // "frowgrid"
    static constexpr uint32_t kGridFlagInsMode = 0x00000080;            // "finsmode"
    static constexpr uint32_t kGridFlagOpaqueBackground = 0x00000100;   // "fopqbkgnd"
    static constexpr uint32_t kGridFlagDrawOutline = 0x00000200;        // "fdoutline"
    static constexpr uint32_t kGridFlagDrawGridOutline = 0x00000400;    // "fdgridoutline"
    static constexpr uint32_t kGridFlagCellWrap = 0x00000800;           // "fcellwrap"
    static constexpr uint32_t kGridFlagAllowNoSelection = 0x00001000;   // "fallownosel"
    static constexpr uint32_t kGridFlagFixedColumnCount = 0x00002000;   // "ffixcolcnt"
    static constexpr uint32_t kGridFlagFixedRowCount = 0x00004000;      // "ffixrowcnt"
    static constexpr uint32_t kGridFlagDrawPastLastColumn = 0x00008000; // "fdpastlastcol"
    static constexpr uint32_t kGridFlagDrawPastLastRow = 0x00010000;    // "fdpastlastrow"
    static constexpr uint32_t kGridFlagCellOverlap = 0x00020000;        // "fcelloverlap"
    static constexpr uint32_t kGridFlagDropDownMenu = 0x00040000;       // "fdrpdnmenu"
    static constexpr uint32_t kGridFlagHighlightCellData = 0x00080000;  // "fhlcelldata"
    static constexpr uint32_t kGridFlagAutoHeadings = 0x00100000;
    static constexpr uint32_t kGridFlagsDefault = 0x00019BFF; // "fdefault"
    static constexpr uint32_t kGridFlagsAll = 0xFFFFFFFF;     // "fall"

    // A colour of a format that is not set, and a grid line colour that draws no line.
    static constexpr uint32_t kNoColor = 0x40000000;
    // Either coordinate of a value setter: let the grid place the cell.
    static constexpr int32_t kAutoPlace = 0x7FFFFFFF;

    enum tCellType : int32_t {
        kCellTypeNone = 0,
        kCellTypeWindow = 1,
        kCellTypeText = 2,
        kCellTypeBitmap = 4
    };

    struct CellCoordinates {
        int32_t column = 0;
        int32_t row = 0;
    };

    enum CursorHitTestResult : int32_t {
        kHitTestNone = 0,
        kHitTestOutside = 1,
        kHitTestRowHeading = 2,
        kHitTestColumnHeading = 3,
        kHitTestCorner = 4,
        kHitTestCell = 5,
    };

    struct CursorHitTestResultData {
        CursorHitTestResult result = kHitTestNone;
        CellCoordinates cell{-1, -1};
    };

    // A format that may carry only some settings: every field has an unset value (null, kNoColor, 255, 0).
    struct CellFormat {
        cIVXFont* mFont = nullptr;
        // 0 text, 1 background, 2 and 3 the same while disabled, 4 and 5 the same when selected.
        uint32_t mColors[6] = {kNoColor, kNoColor, kNoColor, kNoColor, kNoColor, kNoColor};
        uint8_t mWrapping = 255;
        // 2 left, 3 centre, 4 right.
        uint8_t mHorizontalAlignment = 0;
        // 5 top, 6 centre, 7 bottom.
        uint8_t mVerticalAlignment = 0;
        uint8_t mBorderStyle = 0;
        uint32_t mBorderColor = kNoColor;

        // Storage of one record's size from the general heap; no pooling.
        static void* operator new(std::size_t size) noexcept;
        static void operator delete(void* block) noexcept;
    };

    // The record of one row or column: its format and two sizes in pixels, -1 when unset.
    struct CellFormatExtra {
        CellFormatExtra() = default;
        explicit CellFormatExtra(const CellFormat& format) : mFormat(format) {}

        CellFormat mFormat;
        // The width or height set by the caller.
        int16_t mExplicitSize = -1;
        // The width or height the grid measured.
        int16_t mCachedActualSize = -1;
    };

    // The record of one cell. The value is a cIVXWin (type 1), a cKJString the grid owns (type 2) or a
    // cIVXBuffer holding one reference (type 4); type 0 carries only a format or extra data.
    struct CellData {
        CellData(int32_t type, int32_t column, int32_t row, void* value, CellFormat* format, void* extraData)
            : mType(type), mColumn(column), mRow(row), mValue(value), mFormat(format), mExtraData(extraData) {
        }

        int32_t mType;
        int32_t mColumn;
        int32_t mRow;
        void* mValue;
        // Owned by the record; holds one reference on its font.
        CellFormat* mFormat;
        void* mExtraData;
        // Window cells: bit 0 sizes the window to the cell's width, bit 1 to its height.
        uint32_t mFlags = 0;
        // The extra data came from an object setter: the cell holds one reference on it.
        bool mExtraDataIsObject = false;

        static void* operator new(std::size_t size) noexcept;
        static void operator delete(void* block) noexcept;
    };

    // What one selection entry (column, row) selects.
    enum tSelectionRule : int32_t {
        kSelectByColumn = 0,
        kSelectByRow = 1,
        // This and any other value.
        kSelectByCell = 2,
    };

    // The sound slot the grid plays itself, when an arrow key cannot move.
    static constexpr int32_t kGridSoundCannotMove = 2;

    // Notifications to the notification target: data word 1 the grid (cIVXWinGrid*), 3 zero; word 2 the
    // address of a CellCoordinates (selection changed), of the last-click CursorHitTestResultData (click,
    // double click) or of a hover record, each valid during the call, or the key code (key down).
    static constexpr uint32_t kGridMsgSelectionChanged = 0x9A1552D2;
    static constexpr uint32_t kGridMsgClick = 0x9A1552D3;
    static constexpr uint32_t kGridMsgDoubleClick = 0x9A1552D4;
    static constexpr uint32_t kGridMsgKeyDown = 0x9A1552D5;
    static constexpr uint32_t kGridMsgHover = 0x9A1552D6;
    static constexpr uint32_t kGridMsgDropDownDismiss = 0x9A1552D7;

    // Messages to the owner-draw target (data word 1 the grid, 2 the OwnerDrawInfo, 3 zero): true lets the
    // grid draw the item, false means the owner drew it or wants it left out.
    static constexpr uint32_t kGridMsgOwnerDrawColumnLine = 0xFA785CB0;
    static constexpr uint32_t kGridMsgOwnerDrawRowLine = 0xFA785CB1;
    static constexpr uint32_t kGridMsgOwnerDrawCell = 0xFA785CB2;

    // One item to draw, in absolute (buffer) coordinates. Column -1 marks a row heading, row -1 a column
    // heading; lines and headings carry no cell record, lines no format.
    struct OwnerDrawInfo {
        cIVXWinGrid* grid = nullptr;
        int32_t column = 0;
        int32_t row = 0;
        cKJRect* cellRect = nullptr;
        cKJRect* clipRect = nullptr;
        cKJRect* gridRect = nullptr;
        cIVXBuffer* buffer = nullptr;
        cIVXDrawContext* drawContext = nullptr;
        CellFormat* format = nullptr;
        CellData* cellData = nullptr;
        bool selected = false;
        bool enabled = false;
    };

    // Orders two cells for sorting: -1, 0 or 1.
    using tSortFunction = int32_t (*)(const CellData*, const CellData*);

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual cIVXWin* AsIVXWin() = 0;
    // Recalculates now and again at the next paint.
    virtual bool Refresh() = 0;
    virtual bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual bool GetGridArea(cKJRect& area) = 0;
    virtual bool GetCellArea(cKJRect& area) = 0;
    // Sets the bits when none of them is set yet.
    virtual bool SetFlag(uint32_t bits) = 0;
    virtual bool SetFlags(uint32_t flags) = 0;
    // Clears the bits when any of them is set.
    virtual bool ClearFlag(uint32_t bits) = 0;
    virtual bool IsFlagSet(uint32_t bits) = 0;
    virtual uint32_t GetFlags() = 0;
    // The grid holds a reference on its default font.
    virtual bool SetDefaultFont(cIVXFont* font) = 0;
    // Borrowed.
    virtual cIVXFont* GetDefaultFont() = 0;
    virtual bool SetDefaultFontStyle(uint32_t style) = 0;
    virtual bool GetDefaultFontStyle(uint32_t& style) = 0;
    // Colour indexes 0 to 5 of the default format.
    virtual bool SetDefaultFontColor(uint32_t native, int32_t index) = 0;
    virtual bool GetDefaultFontColor(uint32_t& native, int32_t index) = 0;
    virtual bool SetDefaultFontColor(int32_t index, cKJColor color) = 0;
    virtual bool GetDefaultFontColor(int32_t index, cKJColor& color) = 0;
    virtual bool SetDefaultFontColorByColumns(uint32_t native, int32_t index, int32_t first,
                                              int32_t count) = 0;
    virtual bool SetDefaultFontColorByRows(uint32_t native, int32_t index, int32_t first, int32_t count) = 0;
    virtual bool SetDefaultTextWrapping(bool wrap) = 0;
    virtual bool GetDefaultTextWrapping() = 0;
    virtual bool GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) = 0;
    virtual bool SetGutters(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual bool GetCellGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) = 0;
    virtual bool SetCellGutters(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual bool SetOutlineUse(bool use, uint32_t native) = 0;
    virtual uint32_t GetOutlineColor() = 0;
    virtual bool SetOutlineColor(cKJColor color) = 0;
    virtual bool GetOutlineColor(cKJColor& color) = 0;
    // The new pause count.
    virtual int32_t PauseRecalculations(bool pause) = 0;
    virtual bool ActLikeAListbox(int32_t columns, int32_t maximumSelection, bool allowNoSelection) = 0;
    virtual bool ScrollCellsVertically(int32_t rows) = 0;
    virtual bool ScrollCellsHorizontally(int32_t columns) = 0;
    // A page is four rows or columns.
    virtual bool ScrollPagesVertically(int32_t pages) = 0;
    virtual bool ScrollPagesHorizontally(int32_t pages) = 0;
    virtual bool ScrollToColumn(int32_t column) = 0;
    virtual bool ScrollToRow(int32_t row) = 0;
    virtual bool ScrollToCell(int32_t column, int32_t row) = 0;
    virtual bool GetSelectionRules(int32_t& rule, int32_t& maximum) = 0;
    virtual bool SetSelectionRules(int32_t rule, int32_t maximum) = 0;
    virtual int32_t GetSelectionCount() = 0;
    virtual bool GetSelection(int32_t& column, int32_t& row) = 0;
    virtual bool GetSelection(CellCoordinates* cells, int32_t& count) = 0;
    virtual bool SetSelection(int32_t column, int32_t row) = 0;
    // True when the selection changed.
    virtual bool AddCellToSelection(int32_t column, int32_t row, bool select) = 0;
    virtual bool GetCellIsSelected(int32_t column, int32_t row) = 0;
    virtual bool ClearSelection() = 0;
    virtual bool EnableFixedRanges(bool columns, bool rows) = 0;
    // -1 and 0 mean no limit.
    virtual bool SetCellLimits(int32_t columns, int32_t rows) = 0;
    virtual bool GetCellLimits(int32_t& columns, int32_t& rows) = 0;
    // Inclusive column and row indexes of the cells; false with all zero when there is none.
    virtual bool GetCellUsedRange(cKJRect& range) = 0;
    virtual bool GetCellVisibleRange(cKJRect& range) = 0;
    virtual bool IsColumnWithinBounds(int32_t column) = 0;
    virtual bool IsRowWithinBounds(int32_t row) = 0;
    virtual bool IsCellWithinBounds(int32_t column, int32_t row) = 0;
    // False while no cell was added.
    virtual bool GetMostRecentlyAddedCell(int32_t& column, int32_t& row) = 0;
    virtual bool SetBackgroundColor(uint32_t native) = 0;
    // The grid holds a reference (null allowed).
    virtual bool SetBackgroundBitmap(cIVXBuffer* bitmap) = 0;
    // Native colours, kept packed; kNoColor switches that kind of line off.
    virtual bool SetGridColors(uint32_t column, uint32_t row) = 0;
    virtual bool GetGridColors(uint32_t& column, uint32_t& row) = 0;
    virtual bool SetDefaultTextAlignment(int32_t alignment) = 0;
    virtual bool SetDefaultTextAlignmentByColumns(int32_t first, int32_t count, int32_t alignment) = 0;
    virtual bool SetDefaultTextAlignmentByRows(int32_t first, int32_t count, int32_t alignment) = 0;
    virtual int32_t GetDefaultTextAlignment() = 0;
    // Values below 1 are stored as 1.
    virtual bool SetDefaultColumnWidth(int32_t width) = 0;
    // Explicit sizes, clamped to 0 to 32,767. False, changing nothing, when more than 1,048,576 records
    // would be made.
    virtual bool SetColumnWidth(int32_t first, int32_t count, int32_t width) = 0;
    virtual bool SetDefaultRowHeight(int32_t height) = 0;
    virtual bool SetRowHeight(int32_t first, int32_t count, int32_t height) = 0;
    virtual int32_t GetDefaultColumnWidth() = 0;
    virtual int32_t GetDefaultRowHeight() = 0;
    // The summed sizes of count columns (rows) from the first; 0 for a count of 0 or less.
    virtual int32_t GetColumnWidth(int32_t first, int32_t count) = 0;
    virtual int32_t GetRowHeight(int32_t first, int32_t count) = 0;
    virtual bool GetColumnHeaderArea(int32_t column, cKJRect& area) = 0;
    virtual bool GetRowHeaderArea(int32_t row, cKJRect& area) = 0;
    virtual bool EnableHeaders(bool columns, bool rows) = 0;
    virtual bool GetHeaderSizes(int32_t& columnHeaderHeight, int32_t& rowHeaderWidth) = 0;
    virtual bool SetHeaderSizes(int32_t columnHeaderHeight, int32_t rowHeaderWidth) = 0;
    virtual bool SetHeadingFormat(const CellFormat& format) = 0;
    virtual bool GetColumnHeading(int32_t column, cIVXString& heading) = 0;
    virtual bool SetColumnHeading(int32_t column, const cIVXString& heading) = 0;
    virtual bool GetRowHeading(int32_t row, cIVXString& heading) = 0;
    virtual bool SetRowHeading(int32_t row, const cIVXString& heading) = 0;
    virtual bool ClearAllRowHeadings() = 0;
    virtual bool ClearAllColumnHeadings() = 0;
    // The effective format: default, row, column and cell laid over each other; the font is borrowed.
    virtual bool GetCellFormat(int32_t column, int32_t row, CellFormat& format) = 0;
    // Column -1 with row -1 is the default format, column -1 a row's record, row -1 a column's record.
    virtual bool SetCellFormat(int32_t column, int32_t row, const CellFormat& format) = 0;
    virtual bool ClearCellFormat(int32_t column, int32_t row) = 0;
    // Records owned by the grid, valid until its matrices change; false when there is none.
    virtual bool GetColCellFormatExtra(int32_t column, CellFormatExtra*& record) = 0;
    virtual bool GetRowCellFormatExtra(int32_t row, CellFormatExtra*& record) = 0;
    virtual bool GetColRowCellFormatExtra(int32_t column, int32_t row, CellFormatExtra*& record) = 0;
    virtual bool SetCellFont(int32_t column, int32_t row, cIVXFont* font) = 0;
    // False for an index outside 0 to 5.
    virtual bool SetCellColors(int32_t column, int32_t row, int32_t index, uint32_t native) = 0;
    virtual bool SetCellWrapping(int32_t column, int32_t row, uint32_t wrapping) = 0;
    virtual bool SetCellAlignment(int32_t column, int32_t row, uint32_t horizontal, uint32_t vertical) = 0;
    virtual bool SetCellBorder(int32_t column, int32_t row, uint32_t style, uint32_t native) = 0;
    // False when there is no cell.
    virtual bool GetCellType(int32_t column, int32_t row, int32_t& type) = 0;
    virtual bool ClearCell(int32_t column, int32_t row) = 0;
    virtual bool ClearCellRect(int32_t column, int32_t row, int32_t width, int32_t height) = 0;
    virtual bool ClearAllCells() = 0;
    // Not provided: false.
    virtual bool DeleteCell(int32_t column, int32_t row, int32_t count, int32_t mode) = 0;
    // Modes 1 (leave the gap), 2 (close it from the right) and 4 (from the left); false for a count below 0.
    virtual bool DeleteColumns(int32_t first, int32_t count, int32_t mode) = 0;
    // Modes 1, 3 (close from below) and 5 (from above).
    virtual bool DeleteRows(int32_t first, int32_t count, int32_t mode) = 0;
    // With move the source columns are emptied; cells, extra data and headings travel, formats do not.
    virtual bool CopyColumns(int32_t source, int32_t destination, int32_t count, bool move) = 0;
    virtual bool CopyRows(int32_t source, int32_t destination, int32_t count, bool move) = 0;
    virtual bool IsCellVisible(int32_t column, int32_t row) = 0;
    virtual bool MakeCellVisible(int32_t column, int32_t row) = 0;
    // In window coordinates, without the cell gutters.
    virtual bool GetCellRect(int32_t column, int32_t row, cKJRect& rect) = 0;
    virtual bool GetFirstVisibleCell(int32_t& column, int32_t& row) = 0;
    virtual bool SetFirstVisibleCell(int32_t column, int32_t row) = 0;
    virtual bool GetVisibleColumnAndRowCount(float& columns, float& rows) = 0;
    virtual bool DoCursorHitTest(int32_t x, int32_t y, CursorHitTestResult& result,
                                 CellCoordinates& cell) = 0;
    virtual bool GetCellTextValue(int32_t column, int32_t row, cIVXString& text) = 0;
    // Length 0 or 0xFFFFFFFF: up to the terminating zero. A null text clears the cell. Mode: how MakeRoom
    // shifts the row or column first (0 or 1 replaces the cell); false for a mode outside 0 to 5.
    virtual bool SetCellTextValue(int32_t column, int32_t row, const char* text, uint32_t length,
                                  int32_t mode, bool edit) = 0;
    // Borrowed.
    virtual bool GetCellBitmap(int32_t column, int32_t row, cIVXBuffer*& bitmap) = 0;
    // The cell holds one reference on the bitmap.
    virtual bool SetCellBitmap(int32_t column, int32_t row, cIVXBuffer* bitmap, int32_t mode) = 0;
    virtual bool GetCellWindow(int32_t column, int32_t row, cIVXWin*& window) = 0;
    virtual bool SetCellWindow(int32_t column, int32_t row, cIVXWin* window, bool fitWidth, bool fitHeight,
                               int32_t mode) = 0;
    virtual bool IsWindowACellWindow(cIVXWin* window, uint32_t id, int32_t* column, int32_t* row) = 0;
    virtual bool ResizeColumnToFitCellWindows(int32_t first, int32_t count) = 0;
    // Plain pointers the grid neither owns nor frees.
    virtual bool SetCellExtraData(int32_t column, int32_t row, void* data) = 0;
    virtual void* GetCellExtraData(int32_t column, int32_t row) = 0;
    virtual bool SetColumnExtraData(int32_t column, void* data) = 0;
    virtual void* GetColumnExtraData(int32_t column) = 0;
    virtual bool SetRowExtraData(int32_t row, void* data) = 0;
    virtual void* GetRowExtraData(int32_t row) = 0;
    virtual bool SetExtraData(void* data) = 0;
    virtual void* GetExtraData() = 0;
    // Only data set through the object setters is asked for an interface (with a reference for the caller).
    virtual bool GetCellExtraDataObject(int32_t column, int32_t row, uint32_t iid, void** out) = 0;
    // The cell (the grid) holds one reference on the object until it is replaced or disposed of.
    virtual bool SetCellExtraDataObject(int32_t column, int32_t row, cIVXUnknown* object) = 0;
    virtual bool GetExtraDataObject(uint32_t iid, void** out) = 0;
    virtual bool SetExtraDataObject(cIVXUnknown* object) = 0;
    virtual void SortColumn(int32_t keyColumn, int32_t descending, bool allColumns,
                            tSortFunction compare) = 0;
    virtual void SortRow(int32_t keyRow, int32_t descending, bool allRows, tSortFunction compare) = 0;
    virtual bool FindCellText(const char* text, uint32_t length, int32_t firstColumn, int32_t columnCount,
                              int32_t firstRow, int32_t rowCount, int32_t& column, int32_t& row,
                              bool wholeText) = 0;
    virtual bool SetOwnerDrawNotification(cIVXMessageTarget* target) = 0;
    virtual bool GetBufferToDrawTo(cIVXBuffer*& buffer, cKJRect& area) = 0;
    // The grid holds a reference on the image; an empty rectangle uses the whole image.
    virtual bool SetScrollBarImageVertical(cIVXBuffer* image, const cKJRect& rect) = 0;
    virtual bool SetScrollBarImageHorizontal(cIVXBuffer* image, const cKJRect& rect) = 0;
    virtual bool SetSoundID(int32_t slot, uint32_t soundId) = 0;
    virtual bool MakeDropDown() = 0;

protected:
    ~cIVXWinGrid() = default;
};
