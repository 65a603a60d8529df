// The grid's writer: defaults and flags from the grid, cells, column widths and row heights from the
// matrices its reader kept.
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptFragmentViews.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptTextKinds.h"
#include "ui/scripts/internal/VXScriptViewTables.h"
#include "ui/views/VXWinGridInterface.h"

using namespace nsVXScriptViewTables;

namespace {

// Formats into `out` (replacing it); the entries are short, a long text only costs a second print.
template <typename... Arguments> void Format(std::string& out, const char* format, Arguments... arguments) {
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof(buffer), format, arguments...);
    if (length < 0) {
        out.clear();
    } else if (static_cast<size_t>(length) < sizeof(buffer)) {
        out.assign(buffer, static_cast<size_t>(length));
    } else {
        out.assign(static_cast<size_t>(length) + 1, '\0');
        std::snprintf(out.data(), out.size(), format, arguments...);
        out.resize(static_cast<size_t>(length));
    }
}

const char* FontMappingName(uint32_t fontId) {
    cIVXWinCtrlMgr* manager = KJ::WCM();
    const cIVXString* name = manager != nullptr ? manager->GetFontMapping(fontId) : nullptr;
    return name != nullptr ? name->ToChar() : "NONAME";
}

// Appends one field of a cell entry so that the entry's reader gives it back whole: a text with a comma or
// a double quote, or one that a bare field would lose (empty, or with blanks at an end), goes between double
// quotes with each double quote inside doubled; any other text as it is.
void AppendCellField(std::string& entry, const char* field) {
    const std::string_view text(field);
    const bool bare = !text.empty() && text.find_first_of(",\"") == std::string_view::npos &&
                      text.front() != ' ' && text.front() != '\t' && text.back() != ' ' &&
                      text.back() != '\t';
    if (bare) {
        entry.append(text);
        return;
    }
    entry.push_back('"');
    for (const char c : text) {
        if (c == '"') {
            entry.push_back('"');
        }
        entry.push_back(c);
    }
    entry.push_back('"');
}

void WriteCells(cIVXWin* window, cIVXString& text) {
    cKJAutoRefCount<cIVXUnknown> holder;
    const auto* matrix = FindMatrix<WinGridCellData>(window, kGridCellsParam, holder);
    if (matrix == nullptr) {
        return;
    }
    using tIterator = cKJSparseMatrixIterator<WinGridCellData>;
    std::string part;
    std::string entry;
    for (tIterator at = tIterator::Begin(*matrix); at != tIterator::End(*matrix); ++at) {
        const WinGridCellData& cell = at.Value();
        Format(entry, "%d,%d,%08x,", at.Column(), at.Row(), cell.mFlags);
        if ((cell.mFlags & kGridCellText) != 0) {
            AppendCellField(entry, cell.mText.ToChar());
        } else {
            Format(part, "%08x,%08x", cell.mGroup, cell.mInstance);
            entry += part;
        }
        // The format values carry "0x" so that they read back as written; the reader takes decimal too.
        if ((cell.mFlags & kGridCellHasFormat) != 0) {
            entry.push_back(',');
            AppendCellField(entry, FontMappingName(cell.mFontId));
            Format(part, ",0x%08x,0x%08x,0x%08x,0x%08x,0x%08x", cell.mFormatValues[0], cell.mFormatValues[1],
                   cell.mFormatValues[2], cell.mFormatValues[3], cell.mFormatValues[4]);
            entry += part;
        }
        AppendScriptQuoted(text, "wingridcell", entry.c_str());
    }
}

// Column and row entries: the matrix position gives the first index, the record the last and the size.
template <typename Record, bool ByColumn>
void WriteSizes(cIVXWin* window, uint32_t id, const char* name, cIVXString& text) {
    cKJAutoRefCount<cIVXUnknown> holder;
    const auto* matrix = FindMatrix<Record>(window, id, holder);
    if (matrix == nullptr) {
        return;
    }
    using tIterator = cKJSparseMatrixIterator<Record>;
    std::string entry;
    for (tIterator at = tIterator::Begin(*matrix); at != tIterator::End(*matrix); ++at) {
        const Record& record = at.Value();
        if constexpr (ByColumn) {
            Format(entry, "%d,%d,%d ", at.Column(), record.mLast, record.mWidth);
        } else {
            Format(entry, "%d,%d,%d ", at.Row(), record.mLast, record.mHeight);
        }
        AppendScriptQuoted(text, name, entry.c_str());
    }
}

} // namespace

bool ScriptFragmentVXWinGrid(cIVXWinGrid* grid, cIVXString& text) {
    using nsVXScriptTextKinds::AppendScriptNative;
    cIVXWin* window = grid->AsIVXWin();
    cKJString font;
    if (GetWinScriptFontText(window, font, 0)) {
        AppendScriptWord(text, "font", font.ToChar());
    }
    uint32_t color = 0;
    grid->GetDefaultFontColor(color, 0);
    AppendScriptNative(text, "fontcolor", color);
    AppendScriptInt(text, "textalign", grid->GetDefaultTextAlignment());
    AppendScriptInt(text, "textwrapping", grid->GetDefaultTextWrapping() ? 1 : 0);
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    grid->GetGutters(left, top, right, bottom);
    AppendScriptRect(text, "gutters", left, top, right, bottom);
    int32_t rule = 0;
    int32_t maximum = 0;
    grid->GetSelectionRules(rule, maximum);
    AppendScriptInt(text, "selrule", rule);
    AppendScriptInt(text, "maxselcount", maximum);
    AppendScriptNative(text, "olinecolor", grid->GetOutlineColor());
    AppendScriptInt(text, "dcolwidth", grid->GetDefaultColumnWidth());
    AppendScriptInt(text, "drowheight", grid->GetDefaultRowHeight());
    int32_t columnHeader = 0;
    int32_t rowHeader = 0;
    grid->GetHeaderSizes(columnHeader, rowHeader);
    AppendScriptInt(text, "colhdrsz", columnHeader);
    AppendScriptInt(text, "rowhdrsz", rowHeader);
    // The header state travels in "fcolheading" and "frowheading"; no "enablehdr" is written.
    for (const tGridFlagWord& flag : kGridFlagWords) {
        AppendScriptWord(text, flag.word, flag.bits != 0 && grid->IsFlagSet(flag.bits) ? "yes" : "no");
    }
    uint32_t columnColor = 0;
    uint32_t rowColor = 0;
    grid->GetGridColors(columnColor, rowColor);
    AppendScriptNative(text, "colgridclr", columnColor);
    AppendScriptNative(text, "rowgridclr", rowColor);
    WriteCells(window, text);
    WriteSizes<WinGridColData, true>(window, kGridColumnsParam, "wingridcol", text);
    WriteSizes<WinGridRowData, false>(window, kGridRowsParam, "wingridrow", text);
    return true;
}
