// The grid's words and its reader: defaults, style flags, and the cell, column and row entries, which are
// kept on the window as sparse matrices for the writer.
#include <iterator>
#include <string>
#include <string_view>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/internal/VXScriptTextKinds.h"
#include "ui/scripts/internal/VXScriptViewTables.h"
#include "ui/views/VXWinGridInterface.h"

using namespace nsVXScriptViewTables;

namespace {

constexpr uint32_t kGridCLSID = 0xDAA6B9BF;
// The system font asked for when the script names no font at all.
constexpr uint32_t kDefaultFontID = 0x68963C4C;

// The ids from kFontColor to kRowHeaderSize must run without a gap in the order of kSettingWords,
// because the vocabulary numbers those words by counting. kDrawOutline lies in the range of the
// flag words that follows, at position 0x1616 - 0x160C = 10.
enum : uint32_t {
    kGutters = 0xF004,
    kFontColor = 0x1601,
    kTextAlign = 0x1602,
    kTextWrapping = 0x1603,
    kOutlineColor = 0x1604,
    kSelectionRule = 0x1605,
    kMaximumSelectionCount = 0x1606,
    kDefaultColumnWidth = 0x1607,
    kDefaultRowHeight = 0x1608,
    kEnableHeaders = 0x1609,
    kColumnHeaderSize = 0x160A,
    kRowHeaderSize = 0x160B,
    kDrawOutline = 0x1616,
    kColumnGridColor = 0x1623,
    kRowGridColor = 0x1624,
    kCell = 0x1625,
    kColumn = 0x1626,
    kRow = 0x1627,
};

// Cell flags of an entry.
constexpr uint32_t kCellImage = 0x2000;
constexpr uint32_t kCellString = 0x10000;
constexpr uint32_t kCellEditable = 0x80000;
constexpr uint32_t kCellWrapping = 0x100000;

// A row entry may name at most this many rows; wider ones are taken for damaged input.
constexpr int64_t kMostRowsOfAnEntry = 65536;

// The id after the last setting word: eleven words counted from 0x1601 end at 0x160B. The flag
// words take the ids from here on, and kColumnGridColor leaves room for 0x1623 - 0x160C = 23 of
// them before the ids would collide.
constexpr uint32_t kFirstFlagWord = 0x160C;
constexpr uint32_t kVerticalScrollBits = 0x4;

// Relies on the getter leaving the value alone when the property is absent, so that the given
// default comes back.
int32_t Sint32Or(const cVXScriptPropertyArray& properties, uint32_t id, int32_t absent) {
    int32_t value = absent;
    GetScriptPropertySint32(properties, id, value);
    return value;
}

// The colour of `id` as the window makes it (black when absent); true when the script gave it.
bool ReadColor(cIVXWin* window, const cVXScriptPropertyArray& properties, uint32_t id, uint32_t& color) {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    const bool found = GetScriptPropertyRGB(properties, id, red, green, blue);
    // The conversion is done also when nothing was found, so the colour is always set and callers
    // may use it without testing the result.
    color = window->MakeFillColor(red, green, blue);
    return found;
}

// The matrix of the parameter, made and stored on the first entry of its kind.
template <typename Record>
cKJSparseMatrix<Record>* MatrixOf(cIVXWin* window, uint32_t id, cKJSparseMatrix<Record>*& matrix) {
    // The caller's pointer starts as null and is filled on the first accepted entry, so a window
    // without accepted entries gets no table. The holder stored on the window takes the matrix;
    // callers go on filling it through their pointer and must not delete it.
    if (matrix == nullptr) {
        matrix = new cKJSparseMatrix<Record>();
        StoreTable(window, id, new tGridMatrixHolder<Record>(matrix));
    }
    return matrix;
}

// Most settings absent from the script get a fixed value here, not the one the grid had: selection
// rule 2 with a maximum of 1, columns of 100, rows of 20, header sizes and gutters of 0. The
// default font colour, the text alignment and the header state are set only when given.
void ReadDefaults(cIVXWinGrid* grid, cIVXWin* window, const cVXScriptPropertyArray& properties) {
    uint32_t color = 0;
    if (ReadColor(window, properties, kFontColor, color)) {
        grid->SetDefaultFontColor(color, 0);
    }
    // May be null, in which case the grid is handed a null font instead of a system font.
    cIVXWinCtrlMgr* manager = KJ::WCM();
    uint32_t fontId = 0;
    cKJString fontName;
    bool isNumber = false;
    if (!nsVXScriptTextKinds::GetScriptPropertyFont(properties, fontId, fontName, isNumber)) {
        grid->SetDefaultFont(manager != nullptr ? manager->SystemFont(kDefaultFontID) : nullptr);
    } else if (isNumber) {
        grid->SetDefaultFont(manager != nullptr ? manager->SystemFont(fontId) : nullptr);
        SetWinScriptUint32Param(window, fontId, 0);
    } else {
        // A font named in the script is kept for the writer only; the grid takes font objects.
        SetWinScriptStringParam(window, fontName, 0);
    }
    int32_t alignment = 0;
    if (GetScriptPropertySint32(properties, kTextAlign, alignment)) {
        grid->SetDefaultTextAlignment(alignment);
    }
    uint32_t wrapping = 0;
    // Wrapping is switched on only by a given value other than 0; an absent word switches it off.
    grid->SetDefaultTextWrapping(GetScriptPropertyUint32(properties, kTextWrapping, wrapping) &&
                                 wrapping != 0);
    cKJRect gutters;
    // Cleared again on failure, so the gutters are 0 whatever the failed read left in the
    // rectangle.
    if (!GetScriptPropertyRect(properties, kGutters, gutters)) {
        gutters = cKJRect{};
    }
    grid->SetGutters(gutters.left, gutters.top, gutters.right, gutters.bottom);
    grid->SetSelectionRules(Sint32Or(properties, kSelectionRule, 2),
                            Sint32Or(properties, kMaximumSelectionCount, 1));
    uint32_t outline = 0;
    // Stays 0 when the word is absent, and only the value 1 draws the outline. The colour is
    // handed over in either case, black when the script has none.
    GetScriptPropertyUint32(properties, kDrawOutline, outline);
    ReadColor(window, properties, kOutlineColor, color);
    grid->SetOutlineUse(outline == 1, color);
    grid->SetDefaultColumnWidth(Sint32Or(properties, kDefaultColumnWidth, 100));
    grid->SetDefaultRowHeight(Sint32Or(properties, kDefaultRowHeight, 20));
    // Without "enablehdr" the grid keeps its own header state; the flag words may still change it.
    uint32_t headers = 0;
    if (GetScriptPropertyUint32(properties, kEnableHeaders, headers)) {
        // 0 turns both headers on, 1 only the first argument's, 2 only the second's, and other
        // values turn both off.
        grid->EnableHeaders(headers == 0 || headers == 1, headers == 0 || headers == 2);
    }
    grid->SetHeaderSizes(Sint32Or(properties, kColumnHeaderSize, 0), Sint32Or(properties, kRowHeaderSize, 0));
    // After the settings above, which drive some of the same bits, so that a flag word decides.
    // One walk finds the first number of every flag word, as GetScriptPropertySint32 would for each.
    constexpr uint32_t kFlagWordCount = std::size(kGridFlagWords);
    int32_t values[kFlagWordCount] = {};
    bool given[kFlagWordCount] = {};
    for (const auto& [id, value] : properties) {
        // The subtraction is unsigned, so one comparison rejects ids on both sides of the range:
        // 0x160E gives index 2, while 0x1601 wraps round to 0xFFFFFFF5 and fails the test.
        const uint32_t index = id - kFirstFlagWord;
        // The first number given for a word counts; later duplicates are ignored.
        if (index < kFlagWordCount && !given[index] && value != nullptr &&
            value->GetType() == tagKJVariant::kUint32) {
            values[index] = static_cast<int32_t>(value->AsUint32());
            given[index] = true;
        }
    }
    // Flags are applied in table order, not script order, so where two rows share a bit the later
    // row decides.
    for (uint32_t index = 0; index < kFlagWordCount; ++index) {
        if (!given[index]) {
            continue;
        }
        const int32_t value = values[index];
        const uint32_t bits = kGridFlagWords[index].bits;
        if (value != 0) {
            grid->SetFlag(bits);
        } else {
            grid->ClearFlag(bits);
            // Clearing the vertical scroll bits also redraws the window and its parents; setting
            // them, or clearing others, asks for no redraw here.
            if (bits == kVerticalScrollBits) {
                window->InvalidateSelfAndParents();
            }
        }
    }
}

// Gives the grid at most one kind of content, tried in the order text, image, string resource, and
// then the format, which does not depend on the content. An image or string that cannot be loaded
// leaves the content unset, yet the format is still applied.
void ApplyCell(cIVXWinGrid* grid, int32_t column, int32_t row, const WinGridCellData& cell) {
    const bool editable = (cell.mFlags & kCellEditable) != 0;
    if ((cell.mFlags & kGridCellText) != 0) {
        grid->SetCellTextValue(column, row, cell.mText.ToChar(), cell.mText.Strlen(), 1, editable);
    } else if ((cell.mFlags & kCellImage) != 0) {
        cKJAutoRefCount<cIVXBuffer> bitmap;
        *bitmap.AsPPTypeParam() = LoadScriptImageByID(cell.mGroup, cell.mInstance);
        if (bitmap != nullptr) {
            grid->SetCellBitmap(column, row, bitmap, 1);
        }
    } else if ((cell.mFlags & kCellString) != 0) {
        cKJString text;
        if (LoadScriptString(cell.mGroup, cell.mInstance, text)) {
            grid->SetCellTextValue(column, row, text.ToChar(), text.Strlen(), 1, editable);
        }
    }
    if ((cell.mFlags & kGridCellHasFormat) != 0) {
        cIVXWinGrid::CellFormat format;
        cIVXWinCtrlMgr* manager = KJ::WCM();
        // With font id 0 or no manager, the format keeps the font it was constructed with.
        if (cell.mFontId != 0 && manager != nullptr) {
            format.mFont = manager->SystemFont(cell.mFontId);
        }
        // The five numbers are, in order, the first colour, the horizontal and vertical alignment,
        // the border style and the border colour. The three cast to a byte keep only their low 8
        // bits, so 300 would arrive as 44.
        format.mColors[0] = cell.mFormatValues[0];
        format.mHorizontalAlignment = static_cast<uint8_t>(cell.mFormatValues[1]);
        format.mVerticalAlignment = static_cast<uint8_t>(cell.mFormatValues[2]);
        format.mBorderStyle = static_cast<uint8_t>(cell.mFormatValues[3]);
        format.mBorderColor = cell.mFormatValues[4];
        // Without the wrapping flag the value is 255, not 0.
        format.mWrapping = (cell.mFlags & kCellWrapping) != 0 ? 1 : 255;
        grid->SetCellFormat(column, row, format);
    }
}

// Each "wingridcell" text is parsed, applied to the grid and kept in the matrix. A text that does
// not parse is skipped and the following ones are still read.
void ReadCells(cIVXWinGrid* grid, cIVXWin* window, const cVXScriptPropertyArray& properties) {
    cKJSparseMatrix<WinGridCellData>* matrix = nullptr;
    cKJString text;
    // One entry serves all the cells, and its text may be moved out below, so the parser has to
    // fill it anew for each cell.
    tGridCellFormat entry;
    ForEachScriptText(properties, kCell, [&](std::string_view view) {
        text.FromChar(view.data(), uint32_t(view.size()));
        if (!ParseGridCellFormat(text, entry)) {
            return;
        }
        WinGridCellData cell;
        cell.mFlags = entry.flags;
        if ((entry.flags & kGridCellText) != 0) {
            cell.mText = std::move(entry.text);
        } else {
            // In a cell without the text flag the text is a resource key, two hexadecimal numbers:
            // "1a2b,10" gives group 0x1A2B and instance 16. The scan's count is not tested, so the
            // numbers start as 0.
            int32_t key[2] = {};
            ScanScriptText(entry.text.ToChar(), "%x,%x", key, 2);
            cell.mGroup = static_cast<uint32_t>(key[0]);
            cell.mInstance = static_cast<uint32_t>(key[1]);
        }
        if (entry.hasFont) {
            cell.mFontId = entry.fontId;
            for (int index = 0; index < 5; ++index) {
                cell.mFormatValues[index] = entry.numbers[index];
            }
        }
        const int32_t column = static_cast<int32_t>(entry.column);
        const int32_t row = static_cast<int32_t>(entry.row);
        // Must come before the cell is stored, because storing moves the cell and its text away.
        // The argument order differs too: the grid takes column then row, the matrix row then
        // column.
        ApplyCell(grid, column, row, cell);
        MatrixOf(window, kGridCellsParam, matrix)->Set(row, column, std::move(cell));
    });
}

// Three numbers "first,last,size", or false.
bool ReadSizeEntry(const std::string& text, int32_t (&numbers)[3]) {
    // All three numbers are needed; "2,5" is refused as a whole.
    return ScanScriptText(text.c_str(), "%d,%d,%d", numbers, 3) == 3;
}

// Column entries lie in row 0 of their matrix under the first column, row entries in column 0 of
// theirs under the first row. The full range stays inside the record.
void ReadColumnsAndRows(cIVXWinGrid* grid, cIVXWin* window, const cVXScriptPropertyArray& properties) {
    cKJSparseMatrix<WinGridColData>* columns = nullptr;
    ForEachScriptText(properties, kColumn, [&](std::string_view view) {
        // Copied because the scan takes a terminated text, which a view does not promise.
        const std::string text(view);
        int32_t numbers[3] = {};
        if (!ReadSizeEntry(text, numbers)) {
            return;
        }
        MatrixOf(window, kGridColumnsParam, columns)
            ->Set(0, numbers[0], {numbers[0], numbers[1], numbers[2]});
        // The width goes to the first column alone; the last one is only kept for the writer.
        grid->SetColumnWidth(numbers[0], 1, numbers[2]);
    });
    cKJSparseMatrix<WinGridRowData>* rows = nullptr;
    ForEachScriptText(properties, kRow, [&](std::string_view view) {
        const std::string text(view);
        int32_t numbers[3] = {};
        if (!ReadSizeEntry(text, numbers)) {
            return;
        }
        // Counted in 64 bits: last - first + 1 overflows 32 bits for wide ranges.
        const int64_t count = int64_t(numbers[1]) - int64_t(numbers[0]) + 1;
        // The entry "3,7,20" counts 7 - 3 + 1 = 5 rows and sets rows 3 to 7 to height 20. "5,4,20"
        // counts 0 and is dropped; "0,65535,20" is just within the limit. The test precedes the
        // matrix, so a refused entry is not kept either.
        if (count < 1 || count > kMostRowsOfAnEntry) {
            return;
        }
        MatrixOf(window, kGridRowsParam, rows)->Set(numbers[0], 0, {numbers[0], numbers[1], numbers[2]});
        grid->SetRowHeight(numbers[0], static_cast<int32_t>(count), numbers[2]);
    });
}

} // namespace

void cVXLegacyControl::ControlVocabularyVXWinGrid(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinGrid", kGridCLSID);
    vocabulary->AddTranslation("IVXWinGrid", cIVXWinGrid::kIID);
    RegisterKind(kGridCLSID, cIVXWinGrid::kIID, &cVXLegacyControl::InterpretPropertiesVXWinGrid);
    static const char* const kSettingWords[] = {"fontcolor", "textalign",   "textwrapping", "olinecolor",
                                                "selrule",   "maxselcount", "dcolwidth",    "drowheight",
                                                "enablehdr", "colhdrsz",    "rowhdrsz"};
    // Numbers the setting words from 0x1601 and runs on through the flag words, so the first flag
    // word gets kFirstFlagWord. A word added to or taken from kSettingWords shifts all flag ids,
    // and the enum and kFirstFlagWord have to move with it.
    uint32_t id = kFontColor;
    for (const char* word : kSettingWords) {
        vocabulary->AddTranslation(word, id++);
    }
    for (const tGridFlagWord& flag : kGridFlagWords) {
        vocabulary->AddTranslation(flag.word, id++);
    }
    vocabulary->AddTranslation("colgridclr", kColumnGridColor);
    vocabulary->AddTranslation("rowgridclr", kRowGridColor);
    vocabulary->AddTranslation("wingridcell", kCell);
    vocabulary->AddTranslation("wingridrow", kRow);
    vocabulary->AddTranslation("wingridcol", kColumn);
}

// The first pass reads everything but the grid line colours, defaults before the single entries.
// The second sets those colours and renews the outline colour. Returns false only without a window
// or without the grid interface.
bool cVXLegacyControl::InterpretPropertiesVXWinGrid(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                    bool first) {
    cKJAutoRefCount<cIVXWinGrid> grid;
    if (window == nullptr || !window->QueryInterface(cIVXWinGrid::kIID, grid.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        ReadDefaults(grid, window, properties);
        ReadCells(grid, window, properties);
        ReadColumnsAndRows(grid, window, properties);
        return true;
    }
    uint32_t columnColor = 0;
    uint32_t rowColor = 0;
    // The results are not tested: a grid colour missing from the script is set to black rather
    // than left alone.
    ReadColor(window, properties, kColumnGridColor, columnColor);
    ReadColor(window, properties, kRowGridColor, rowColor);
    grid->SetGridColors(columnColor, rowColor);
    // The grid's Init sets the outline colour back to black, which would lose the script's "olinecolor";
    // it is applied again here, leaving the outline flag as the first pass and the flag words left it.
    uint32_t outlineColor = 0;
    if (ReadColor(window, properties, kOutlineColor, outlineColor)) {
        grid->SetOutlineUse((grid->GetFlags() & cIVXWinGrid::kGridFlagDrawOutline) != 0, outlineColor);
    }
    return true;
}
