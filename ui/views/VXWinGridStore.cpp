// The grid's cell store: reading and writing values, formats and extra data, and disposing of records.
#include <cstring>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "ui/views/VXWinGrid.h"

namespace {

// Null stands for "no font" in this store, so Hold and Drop accept it and callers need no test of
// their own. A setter that replaces a font holds the new one before it drops the old: if both are
// the same object and the store had the last reference, the other order would destroy the font
// while it is being set.
void Hold(cIVXFont* font) {
    if (font != nullptr) {
        font->AddRef();
    }
}

// Releases the font; true when there was one.
bool Drop(cIVXFont*& font) {
    if (font == nullptr) {
        return false;
    }
    font->Release();
    font = nullptr;
    return true;
}

// Lays one format over another, field by field. Each field has a value that means "not set" (null,
// kNoColor, 255 for wrapping, 0 for alignments and border style) and then lets the layer below
// show through. With `result` at horizontal alignment 1 and `over` at 0 the outcome stays 1. The
// font pointer is copied without a reference.
void Overlay(cIVXWinGrid::CellFormat& result, const cIVXWinGrid::CellFormat& over) {
    if (over.mFont != nullptr) {
        result.mFont = over.mFont;
    }
    for (int index = 0; index < 6; ++index) {
        if (over.mColors[index] != cIVXWinGrid::kNoColor) {
            result.mColors[index] = over.mColors[index];
        }
    }
    if (over.mWrapping != 255) {
        result.mWrapping = over.mWrapping;
    }
    if (over.mHorizontalAlignment != 0) {
        result.mHorizontalAlignment = over.mHorizontalAlignment;
    }
    if (over.mVerticalAlignment != 0) {
        result.mVerticalAlignment = over.mVerticalAlignment;
    }
    if (over.mBorderStyle != 0) {
        result.mBorderStyle = over.mBorderStyle;
    }
    if (over.mBorderColor != cIVXWinGrid::kNoColor) {
        result.mBorderColor = over.mBorderColor;
    }
}

bool ValidValueMode(int32_t mode) {
    return mode >= 0 && mode <= 5;
}

} // namespace

// The matrix is keyed row first, while the grid's methods take the column first. The swap is made
// here, in store_cell and in erase_cell_entry, so code that works on single records goes through
// these three.
cIVXWinGrid::CellData* cVXWinGrid::find_cell(int32_t column, int32_t row) {
    CellData** found = mCells.Find(row, column);
    return found != nullptr ? *found : nullptr;
}

// On false the record was not stored and still belongs to the caller, who must delete it with
// whatever it carries. An entry already at that position is not looked at, so its record has to be
// dealt with beforehand.
bool cVXWinGrid::store_cell(int32_t column, int32_t row, CellData* record) {
    ++mCellsVersion;
    if (!mCells.Set(row, column, record)) {
        return false;
    }
    note_pending(kRows, row);
    note_pending(kColumns, column);
    return true;
}

void cVXWinGrid::erase_cell_entry(int32_t column, int32_t row) {
    ++mCellsVersion;
    mCells.EraseCell(row, column);
}

// Turns kAutoPlace into a real index. With both automatic, the column becomes the highest used one
// and the row the one after that column's last: if column 3 is the highest and its last row is 7,
// the result is column 3, row 8. With only the column automatic, a row whose last column is 4
// gives 5. An empty grid, row or column gives 0.
void cVXWinGrid::place_automatically(int32_t& column, int32_t& row) {
    // One past the last index, or the matrices' refused index when that would leave 32 bits.
    auto past = [](int32_t last) { return last == INT32_MAX ? INT32_MIN : last + 1; };
    int32_t last = 0;
    if (column == kAutoPlace && row == kAutoPlace) {
        column = mCells.HighestUsedColumn(last) ? last : 0;
    } else if (column == kAutoPlace) {
        column = mCells.LastColumnOfRow(row, last) ? past(last) : 0;
    }
    if (row == kAutoPlace) {
        row = mCells.LastRowOfColumn(column, last) ? past(last) : 0;
    }
}

// ---- values ----

bool cVXWinGrid::GetCellType(int32_t column, int32_t row, int32_t& type) {
    const CellData* cell = find_cell(column, row);
    if (cell == nullptr) {
        return false;
    }
    type = cell->mType;
    return true;
}

bool cVXWinGrid::GetCellTextValue(int32_t column, int32_t row, cIVXString& text) {
    const CellData* cell = find_cell(column, row);
    if (cell != nullptr && cell->mType == kCellTypeWindow && cell->mValue != nullptr) {
        return editor_text(static_cast<cIVXWin*>(cell->mValue), text);
    }
    if (cell == nullptr || cell->mType != kCellTypeText || cell->mValue == nullptr) {
        return false;
    }
    const auto* value = static_cast<const cKJString*>(cell->mValue);
    text.FromChar(value->Data(), value->Strlen());
    return true;
}

bool cVXWinGrid::GetCellBitmap(int32_t column, int32_t row, cIVXBuffer*& bitmap) {
    const CellData* cell = find_cell(column, row);
    if (cell == nullptr || cell->mType != kCellTypeBitmap || cell->mValue == nullptr) {
        return false;
    }
    // The pointer is handed out without an added reference, so a caller who wants to keep the
    // bitmap beyond the cell's use of it must call AddRef.
    bitmap = static_cast<cIVXBuffer*>(cell->mValue);
    return true;
}

bool cVXWinGrid::GetCellWindow(int32_t column, int32_t row, cIVXWin*& window) {
    const CellData* cell = find_cell(column, row);
    if (cell == nullptr || cell->mType != kCellTypeWindow || cell->mValue == nullptr) {
        return false;
    }
    window = static_cast<cIVXWin*>(cell->mValue);
    return true;
}

// With `edit` the text goes to edit_cell_text, along with the cell's window if there is one.
// Otherwise the order is: clear a window cell, settle automatic positions, check the bounds, then
// store. Mode 0 is treated as 1, and a null text clears the cell instead of storing.
bool cVXWinGrid::SetCellTextValue(int32_t column, int32_t row, const char* text, uint32_t length,
                                  int32_t mode, bool edit) {
    // An unknown mode would leave the old record to be overwritten unreleased.
    if (!ValidValueMode(mode)) {
        return false;
    }
    if (mode == 0) {
        mode = 1;
    }
    cIVXWin* window = nullptr;
    const bool hasWindow = column != kAutoPlace && row != kAutoPlace && GetCellWindow(column, row, window);
    if (edit) {
        return edit_cell_text(column, row, text, length, hasWindow ? window : nullptr);
    }
    if (hasWindow) {
        ClearCell(column, row);
    }
    place_automatically(column, row);
    if (!IsCellWithinBounds(column, row)) {
        ClearCell(column, row);
        return true;
    }
    if (text == nullptr) {
        ClearCell(column, row);
    } else {
        // Both 0 and 0xFFFFFFFF ask for the length to be measured, so `text` must then end in a
        // null character; another length is used as given.
        if (length == 0 || length == 0xFFFFFFFF) {
            length = uint32_t(std::strlen(text));
        }
        auto* value = new cKJString(text, length);
        MakeRoom(column, row, 1, mode);
        auto* record = new CellData(kCellTypeText, column, row, value, nullptr, nullptr);
        if (!store_cell(column, row, record)) {
            delete value;
            delete record;
        }
        mNeedsRecalculation = true;
        Invalidate();
    }
    // These keep the settled position, not kAutoPlace, since place_automatically has changed the
    // parameters.
    mRecentColumn = column;
    mRecentRow = row;
    return true;
}

bool cVXWinGrid::SetCellBitmap(int32_t column, int32_t row, cIVXBuffer* bitmap, int32_t mode) {
    if (!ValidValueMode(mode)) {
        return false;
    }
    place_automatically(column, row);
    if (!IsCellWithinBounds(column, row)) {
        ClearCell(column, row);
        return false;
    }
    if (bitmap == nullptr) {
        ClearCell(column, row);
    } else {
        // This reference is the cell's own, given back by DisposeOfCellData. It is taken before
        // MakeRoom, so that setting the bitmap the cell already shows cannot destroy it midway.
        bitmap->AddRef();
        MakeRoom(column, row, 1, mode == 0 ? 1 : mode);
        auto* record = new CellData(kCellTypeBitmap, column, row, bitmap, nullptr, nullptr);
        if (!store_cell(column, row, record)) {
            bitmap->Release();
            delete record;
        }
        mNeedsRecalculation = true;
        Invalidate();
    }
    mRecentColumn = column;
    mRecentRow = row;
    return true;
}

// ---- formats ----

bool cVXWinGrid::GetCellFormat(int32_t column, int32_t row, CellFormat& format) {
    // Four layers are laid in rising priority: the grid default, the row, the column and the cell
    // itself. If the row sets one font and the column another, the column's wins. The fonts in the
    // result carry no added reference, and a position without a record still gets a format and
    // true.
    CellFormat result = mDefaultFormat;
    CellFormatExtra* record = nullptr;
    if (GetRowCellFormatExtra(row, record)) {
        Overlay(result, record->mFormat);
    }
    if (GetColCellFormatExtra(column, record)) {
        Overlay(result, record->mFormat);
    }
    const CellData* cell = find_cell(column, row);
    if (cell != nullptr && cell->mFormat != nullptr) {
        Overlay(result, *cell->mFormat);
    }
    format = result;
    return true;
}

bool cVXWinGrid::GetColCellFormatExtra(int32_t column, CellFormatExtra*& record) {
    CellFormatExtra* found = find_record(kColumns, column);
    if (found == nullptr) {
        return false;
    }
    record = found;
    return true;
}

bool cVXWinGrid::GetRowCellFormatExtra(int32_t row, CellFormatExtra*& record) {
    CellFormatExtra* found = find_record(kRows, row);
    if (found == nullptr) {
        return false;
    }
    record = found;
    return true;
}

bool cVXWinGrid::GetColRowCellFormatExtra(int32_t column, int32_t row, CellFormatExtra*& record) {
    // The column's record is preferred, in line with GetCellFormat; the row is asked only when the
    // column has none.
    return GetColCellFormatExtra(column, record) || GetRowCellFormatExtra(row, record);
}

// An index of -1 widens the target: -1 for both sets the grid's default, -1 for the row formats a
// whole column, and -1 for the column formats a whole row. So (4, -1) reaches the record of column
// 4. Only a call with two real indices is checked against the bounds and touches a cell. The
// format replaces the earlier one whole, "not set" fields included.
bool cVXWinGrid::SetCellFormat(int32_t column, int32_t row, const CellFormat& format) {
    if (column == -1 && row == -1) {
        cIVXFont* old = mDefaultFormat.mFont;
        Hold(format.mFont);
        mDefaultFormat = format;
        Drop(old);
        return true;
    }
    if (column == -1 || row == -1) {
        const tAxis axis = row == -1 ? kColumns : kRows;
        const int32_t index = row == -1 ? column : row;
        CellFormatExtra* record = find_record(axis, index);
        if (record == nullptr) {
            // The empty callback changes nothing; the call is made so that a record for the index
            // comes into being, and the lookup is then repeated.
            update_records(axis, index, 1, [](CellFormatExtra&) {});
            record = find_record(axis, index);
        }
        if (record != nullptr) {
            cIVXFont* old = record->mFormat.mFont;
            Hold(format.mFont);
            // The whole record is made anew from the format: an explicit size set before is lost.
            *record = CellFormatExtra(format);
            Drop(old);
            sync_size(axis, index, *record);
        }
        return true;
    }
    if (!IsCellWithinBounds(column, row)) {
        return false;
    }
    bool recalculate = format.mFont != nullptr;
    CellData* cell = find_cell(column, row);
    if (cell != nullptr) {
        // The new font is held before the old one goes, since they may be the same.
        Hold(format.mFont);
        if (cell->mFormat != nullptr) {
            // Drop stands first so that `||` cannot skip it when `recalculate` is already true;
            // the old font's reference would leak otherwise.
            recalculate = Drop(cell->mFormat->mFont) || recalculate;
        } else {
            cell->mFormat = new CellFormat();
            recalculate = true;
        }
        *cell->mFormat = format;
    } else {
        auto* own = new CellFormat(format);
        auto* record = new CellData(kCellTypeNone, column, row, nullptr, own, nullptr);
        if (!store_cell(column, row, record)) {
            delete own;
            delete record;
            return true;
        }
        // Held only once the record is stored, so the failure path above has no font reference to
        // undo.
        Hold(format.mFont);
        recalculate = true;
    }
    if (recalculate) {
        mNeedsRecalculation = true;
    }
    Invalidate();
    return true;
}

bool cVXWinGrid::ClearCellFormat(int32_t column, int32_t row) {
    bool recalculate = false;
    CellData* cell = find_cell(column, row);
    if (cell != nullptr && cell->mFormat != nullptr) {
        recalculate = Drop(cell->mFormat->mFont);
        delete cell->mFormat;
        cell->mFormat = nullptr;
        // With the format gone and no value left, the record is removed. It is unlinked first and
        // then passed by pointer, since find_cell could no longer find it.
        if (cell->mValue == nullptr) {
            erase_cell_entry(column, row);
            DisposeOfCellData(column, row, cell, true);
            recalculate = true;
        }
    }
    if (recalculate) {
        mNeedsRecalculation = true;
    }
    Invalidate();
    return true;
}

// Gives the single-field setters a format to write into, making it, and the record around it, when
// missing. Null comes back only when a new record could not be stored. The bounds are not checked
// here, so callers do that first.
cIVXWinGrid::CellFormat* cVXWinGrid::own_format(int32_t column, int32_t row, bool& created) {
    created = false;
    CellData* cell = find_cell(column, row);
    if (cell != nullptr) {
        if (cell->mFormat == nullptr) {
            cell->mFormat = new CellFormat();
            created = true;
        }
        return cell->mFormat;
    }
    auto* own = new CellFormat();
    auto* record = new CellData(kCellTypeNone, column, row, nullptr, own, nullptr);
    if (!store_cell(column, row, record)) {
        delete own;
        delete record;
        return nullptr;
    }
    created = true;
    return own;
}

bool cVXWinGrid::SetCellFont(int32_t column, int32_t row, cIVXFont* font) {
    if (!IsCellWithinBounds(column, row)) {
        return false;
    }
    bool created = false;
    CellFormat* format = own_format(column, row, created);
    if (format == nullptr) {
        return true;
    }
    Hold(font);
    const bool released = Drop(format->mFont);
    format->mFont = font;
    if (font != nullptr || released) {
        mNeedsRecalculation = true;
        Invalidate();
    }
    return true;
}

bool cVXWinGrid::SetCellColors(int32_t column, int32_t row, int32_t index, uint32_t native) {
    // The cast folds negative indices into the same test: -1 becomes 4294967295 and is refused
    // like the others above 5.
    if (uint32_t(index) > 5 || !IsCellWithinBounds(column, row)) {
        return false;
    }
    bool created = false;
    if (CellFormat* format = own_format(column, row, created)) {
        format->mColors[index] = native;
        Invalidate();
    }
    return true;
}

bool cVXWinGrid::SetCellWrapping(int32_t column, int32_t row, uint32_t wrapping) {
    if (!IsCellWithinBounds(column, row)) {
        return false;
    }
    bool created = false;
    if (CellFormat* format = own_format(column, row, created)) {
        // Only the low 8 bits are kept. 255 is the value Overlay takes as "not set", so it hands
        // wrapping back to the column, row or default.
        format->mWrapping = uint8_t(wrapping);
        Invalidate();
    }
    return true;
}

bool cVXWinGrid::SetCellAlignment(int32_t column, int32_t row, uint32_t horizontal, uint32_t vertical) {
    if (!IsCellWithinBounds(column, row)) {
        return false;
    }
    bool created = false;
    if (CellFormat* format = own_format(column, row, created)) {
        format->mHorizontalAlignment = uint8_t(horizontal);
        format->mVerticalAlignment = uint8_t(vertical);
        Invalidate();
    }
    return true;
}

bool cVXWinGrid::SetCellBorder(int32_t column, int32_t row, uint32_t style, uint32_t native) {
    if (!IsCellWithinBounds(column, row)) {
        return false;
    }
    bool created = false;
    if (CellFormat* format = own_format(column, row, created)) {
        // Overlay looks at style and colour separately: style 0 keeps the inherited style even
        // when `native` replaces the colour.
        format->mBorderStyle = uint8_t(style);
        format->mBorderColor = native;
        Invalidate();
    }
    return true;
}

// ---- extra data ----

void cVXWinGrid::release_extra_data(CellData* record) {
    // Only what an object setter stored carries a reference; a plain pointer is the caller's.
    if (record->mExtraDataIsObject && record->mExtraData != nullptr) {
        static_cast<cIVXUnknown*>(record->mExtraData)->Release();
    }
    // Both fields are reset together, so a plain pointer stored next is not taken for an object
    // and released.
    record->mExtraData = nullptr;
    record->mExtraDataIsObject = false;
}

bool cVXWinGrid::SetCellExtraData(int32_t column, int32_t row, void* data) {
    mExtraDataMode = 1;
    if (!IsCellWithinBounds(column, row)) {
        return false;
    }
    if (CellData* cell = find_cell(column, row)) {
        release_extra_data(cell);
        cell->mExtraData = data;
    } else if (data != nullptr) {
        // Reached only for non-null data, so clearing a position that has no record does not
        // create one.
        auto* record = new CellData(kCellTypeNone, column, row, nullptr, nullptr, data);
        if (!store_cell(column, row, record)) {
            delete record;
        }
    }
    return true;
}

void* cVXWinGrid::GetCellExtraData(int32_t column, int32_t row) {
    const CellData* cell = find_cell(column, row);
    return cell != nullptr ? cell->mExtraData : nullptr;
}

// Column data is a plain pointer: nothing is released when it is replaced, and its lifetime is the
// caller's concern. SetRowExtraData works the same way.
bool cVXWinGrid::SetColumnExtraData(int32_t column, void* data) {
    mExtraDataMode = 1;
    if (!IsColumnWithinBounds(column)) {
        return false;
    }
    mColumnExtraData[uint32_t(column)] = data;
    return true;
}

void* cVXWinGrid::GetColumnExtraData(int32_t column) {
    return mColumnExtraData[uint32_t(column)];
}

bool cVXWinGrid::SetRowExtraData(int32_t row, void* data) {
    mExtraDataMode = 1;
    if (!IsRowWithinBounds(row)) {
        return false;
    }
    mRowExtraData[uint32_t(row)] = data;
    return true;
}

void* cVXWinGrid::GetRowExtraData(int32_t row) {
    return mRowExtraData[uint32_t(row)];
}

bool cVXWinGrid::SetExtraData(void* data) {
    mExtraDataMode = 1;
    if (mExtraDataIsObject && mExtraData != nullptr) {
        static_cast<cIVXUnknown*>(mExtraData)->Release();
    }
    mExtraData = data;
    mExtraDataIsObject = false;
    return true;
}

bool cVXWinGrid::SetCellExtraDataObject(int32_t column, int32_t row, cIVXUnknown* object) {
    mExtraDataMode = 2;
    if (!IsCellWithinBounds(column, row)) {
        return false;
    }
    if (object != nullptr) {
        // Taken before release_extra_data runs, so storing the object already in the cell does not
        // drop its last reference. It then belongs to the record until release_extra_data gives it
        // back.
        object->AddRef();
    }
    if (CellData* cell = find_cell(column, row)) {
        release_extra_data(cell);
        cell->mExtraData = object;
        cell->mExtraDataIsObject = object != nullptr;
    } else if (object != nullptr) {
        auto* record = new CellData(kCellTypeNone, column, row, nullptr, nullptr, object);
        record->mExtraDataIsObject = true;
        if (!store_cell(column, row, record)) {
            object->Release();
            delete record;
        }
    }
    return true;
}

bool cVXWinGrid::GetCellExtraDataObject(int32_t column, int32_t row, uint32_t iid, void** out) {
    mExtraDataMode = 2;
    const CellData* cell = find_cell(column, row);
    // A plain pointer stored by SetCellExtraData is refused here, since QueryInterface can only be
    // called on a real object.
    if (cell == nullptr || cell->mExtraData == nullptr || !cell->mExtraDataIsObject) {
        return false;
    }
    return static_cast<cIVXUnknown*>(cell->mExtraData)->QueryInterface(iid, out);
}

bool cVXWinGrid::SetExtraDataObject(cIVXUnknown* object) {
    mExtraDataMode = 2;
    if (object != nullptr) {
        object->AddRef();
    }
    if (mExtraDataIsObject && mExtraData != nullptr) {
        static_cast<cIVXUnknown*>(mExtraData)->Release();
    }
    mExtraData = object;
    mExtraDataIsObject = object != nullptr;
    return true;
}

bool cVXWinGrid::GetExtraDataObject(uint32_t iid, void** out) {
    if (mExtraData == nullptr || !mExtraDataIsObject) {
        return false;
    }
    return static_cast<cIVXUnknown*>(mExtraData)->QueryInterface(iid, out);
}

// ---- disposal ----

bool cVXWinGrid::DisposeOfCellData(int32_t column, int32_t row, CellData* record, bool deleteRecord) {
    // Frees what a record holds and, with `deleteRecord`, the record too. mCells is not touched,
    // so a caller who deletes a stored record must also remove its entry: ClearCellFormat does so
    // before the call, DisposeOfAllCellData after it. With a null `record` the position is looked
    // up, and false means nothing was there.
    ++mCellsVersion;
    if (record == nullptr) {
        record = find_cell(column, row);
        if (record == nullptr) {
            return false;
        }
    }
    if (record->mValue != nullptr) {
        // The type decides how mValue is given up: strings are owned outright and deleted, bitmaps
        // lose one reference, and windows go through DoWindowRemoval.
        switch (record->mType) {
        case kCellTypeText:
            delete static_cast<cKJString*>(record->mValue);
            break;
        case kCellTypeBitmap:
            static_cast<cIVXBuffer*>(record->mValue)->Release();
            break;
        case kCellTypeWindow:
            DoWindowRemoval(column, row, static_cast<cIVXWin*>(record->mValue));
            break;
        default:
            break;
        }
    }
    record->mValue = nullptr;
    if (record->mFormat != nullptr) {
        Drop(record->mFormat->mFont);
        delete record->mFormat;
        record->mFormat = nullptr;
    }
    release_extra_data(record);
    if (deleteRecord) {
        delete record;
    }
    return true;
}

bool cVXWinGrid::DisposeOfAllCellData() {
    struct tEntry {
        int32_t column;
        int32_t row;
        CellData* record;
    };
    // Positions and records are copied out first, so the loop below holds no iterator into mCells
    // while DisposeOfCellData, and through it DoWindowRemoval, is running.
    std::vector<tEntry> entries;
    entries.reserve(size_t(mCells.CellCount()));
    for (const auto& [rowIndex, row] : mCells.Rows()) {
        for (const auto& [columnIndex, cell] : row.mCells) {
            entries.push_back({columnIndex, rowIndex, cell.mValue});
        }
    }
    for (const tEntry& entry : entries) {
        if (entry.record != nullptr) {
            DisposeOfCellData(entry.column, entry.row, entry.record, true);
        }
    }
    ++mCellsVersion;
    mCells.Clear();
    return true;
}
