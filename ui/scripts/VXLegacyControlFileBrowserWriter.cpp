// The file browser's writer: the browser's present settings, the fonts and image keys its reader kept.
#include <cstdio>
#include <iterator>
#include <string>

#include "draw/VXBuffer.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptFragmentViews.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptFileBrowserWords.h"
#include "ui/scripts/internal/VXScriptKindValues.h"
#include "ui/views/VXWinFileBrowser.h"

using namespace nsVXScriptFileBrowserWords;

namespace {

using nsVXScriptKindValues::AppendScriptNative;

const char* YesNo(bool flag) {
    return flag ? "yes" : "no";
}

// The word of a code in a row, nothing for a code beyond it.
template <size_t Count>
void AppendCodeWord(cIVXString& text, const char* name, const char* const (&words)[Count], uint32_t code) {
    if (code < Count) {
        AppendScriptWord(text, name, words[code]);
    }
}

// Searches the table by code rather than indexing it, so a row's position has no meaning. A code
// that matches no row writes nothing, which the placeholder column codes in the writer below rely
// on.
void AppendColumnWord(cIVXString& text, const char* name, uint32_t code) {
    for (const tColumnWord& column : kColumnWords) {
        if (column.code == code) {
            AppendScriptWord(text, name, column.word);
            return;
        }
    }
}

// The getters of one text field.
struct tFieldGetters {
    // Called once for each colour index from 0 up to kFieldColorCount - 1.
    uint32_t (cIVXWinFileBrowser::*color)(int32_t);
    uint32_t (cIVXWinFileBrowser::*alignment)();
};
// Indexed by the same field number as kFieldFirstWord and the font item, so the rows must keep the
// order name, type, drive. A swapped row would write one field's colours under another field's
// words.
constexpr tFieldGetters kFieldGetters[kFieldCount] = {
    {&cIVXWinFileBrowser::GetNameFieldColors, &cIVXWinFileBrowser::GetNameFieldAlignment},
    {&cIVXWinFileBrowser::GetTypeFieldColors, &cIVXWinFileBrowser::GetTypeFieldAlignment},
    {&cIVXWinFileBrowser::GetDriveFieldColors, &cIVXWinFileBrowser::GetDriveFieldAlignment},
};

// Writes the font, the colours and the alignment of each text field. The words of one field must
// lie side by side in kWords, in exactly that order, because they are found by counting on from
// the field's first word.
void WriteFields(cIVXWinFileBrowser* browser, cIVXString& text) {
    for (uint32_t field = 0; field < kFieldCount; ++field) {
        // kFieldFirstWord holds word ids, and subtracting the id of the first word turns one into
        // an index of kWords. A field whose first word is kDefaultPath + 12 has its font word at
        // index 12 and its first colour word at 13.
        const uint32_t first = kFieldFirstWord[field] - kDefaultPath;
        nsVXScriptKindValues::AppendScriptFontItem(text, kWords[first], browser->AsIVXWin(), field);
        for (int32_t color = 0; color < kFieldColorCount; ++color) {
            AppendScriptNative(text, kWords[first + 1 + uint32_t(color)],
                               (browser->*kFieldGetters[field].color)(color));
        }
        // The alignment word follows the last colour word, hence the step of 1 for the font plus
        // kFieldColorCount for the colours.
        AppendCodeWord(text, kWords[first + 1 + kFieldColorCount], kAlignmentWordNames,
                       (browser->*kFieldGetters[field].alignment)());
    }
}

// Writes one quoted "filter" entry for each filter, in index order, until GetFilter returns false.
// The image GetFilter hands back is not written; what goes out is the resource key held under the
// same index in the window's parameter.
void WriteFilters(cIVXWinFileBrowser* browser, cIVXString& text) {
    cIVXWin* window = browser->AsIVXWin();
    cKJString name;
    cIVXBuffer* image = nullptr;
    uint32_t number = 0;
    // Holds only the part after the name. The longest tail is 32 characters (an 11 character
    // number, two keys of 8 digits and 5 separators) plus the terminator, so 48 is enough.
    char tail[48];
    for (uint32_t index = 0; browser->GetFilter(index, name, image, number, 0); ++index) {
        cVXPersistResourceKey key;
        if (!nsVXUIScriptUtils::GetResourceKeyParamIndex(window, kFilterKeysParam, int32_t(index), key)) {
            // A filter without a kept key is still written, with zeros in its place, so that the
            // entry keeps its three parts. A filter "Text" with number 2 then gives
            // Text:2:{00000000,00000000}.
            key.group = 0;
            key.instance = 0;
        }
        std::snprintf(tail, sizeof(tail), ":%d:{%08x,%08x}", int32_t(number), key.group, key.instance);
        // The name is joined as a string, outside the fixed buffer, so its length is not limited
        // by the size of the tail.
        const std::string entry = std::string(name.ToChar()) + tail;
        AppendScriptQuoted(text, "filter", entry.c_str());
    }
}

} // namespace

// Appends to the text without clearing it and returns true whatever the getters answer. A setting
// the browser cannot give is either left out or written with the value its variable started from.
bool ScriptFragmentVXWinFileBrowser(cIVXWinFileBrowser* browser, cIVXString& text) {
    cKJString path;
    browser->GetDefaultDirectoryLocation(path);
    AppendScriptQuoted(text, "defaultpath", path.ToChar());

    uint32_t code = 0;
    cKJString name;
    cKJString extension;
    browser->GetDefaultSelection(code, name, extension);
    AppendCodeWord(text, "defaultselectiontype", kSelectionTypeWords, code);
    // The browser keeps name and extension joined and gives both back as the name.
    AppendScriptQuoted(text, "defaultselectionname", name.ToChar());
    AppendScriptQuoted(text, "defaultselectionextension", "");

    uint32_t primary = 0;
    uint32_t secondary = 0;
    // Both sort words depend on this one call, but each code is looked up by itself, so a code
    // beyond the table drops only its own word.
    if (browser->GetFileSort(primary, secondary)) {
        AppendCodeWord(text, "filesortprimary", kSortWords, primary);
        AppendCodeWord(text, "filesortsecondary", kSortWords, secondary);
    }
    if (browser->GetDirectorySort(code)) {
        AppendCodeWord(text, "directorysort", kDirectorySortWords, code);
    }
    // A code without a word, kept when the browser cannot give its layout.
    uint32_t columns[3] = {cIVXWinFileBrowser::kColumnReserved1, cIVXWinFileBrowser::kColumnReserved1,
                           cIVXWinFileBrowser::kColumnReserved1};
    // The result is not tested: columns the call leaves alone still hold the reserved code, and
    // AppendColumnWord writes nothing for it.
    browser->GetFileListLayout(columns[0], columns[1], columns[2]);
    const char* const columnNames[] = {"column1data", "column2data", "column3data"};
    for (uint32_t column = 0; column < 3; ++column) {
        AppendColumnWord(text, columnNames[column], columns[column]);
    }

    WriteFields(browser, text);

    AppendScriptInt(text, "iconcolumnwidth", int32_t(browser->GetIconColumnWidth()));
    AppendScriptInt(text, "extensioncolumnwidth", int32_t(browser->GetTypeColumnWidth()));
    AppendScriptInt(text, "rowheight", browser->GetRowHeight());
    // These two variables serve the line grid and then the column grid, so the words of the first
    // must be written before the second getter overwrites them. The colour is written for a
    // disabled grid too.
    bool enabled = false;
    uint32_t native = 0;
    browser->GetLineGrid(enabled, native);
    AppendScriptWord(text, "linegridenabled", YesNo(enabled));
    AppendScriptNative(text, "linegridcolor", native);
    browser->GetColumnGrid(enabled, native);
    AppendScriptWord(text, "columngridenabled", YesNo(enabled));
    AppendScriptNative(text, "columngridcolor", native);
    uint32_t foreground = 0;
    uint32_t background = 0;
    browser->GetHighlightColor(foreground, background);
    AppendScriptNative(text, "highlightcolorforeground", foreground);
    AppendScriptNative(text, "highlightcolorbackground", background);

    cKJString label;
    browser->GetParentDirectoryText(label);
    AppendScriptQuoted(text, "backdirtext", label.ToChar());
    AppendScriptInt(text, "drivelistsize", int32_t(browser->GetDriveListSize()));
    AppendScriptNative(text, "backgroundcolor", browser->GetBackgroundColor());
    AppendScriptWord(text, "backgroundtransparent", YesNo(browser->GetBackgroundTransparent()));
    AppendScriptWord(text, "outline", YesNo(browser->GetOutlineUse()));
    cVXPersistResourceKey key;
    // The word appears only when the window holds a key for the background image. The key comes
    // from that parameter, not from the image the browser draws.
    if (nsVXUIScriptUtils::GetResourceKeyParam(browser->AsIVXWin(), kBackgroundImageKeyParam, key)) {
        AppendScriptIDPair(text, "backgroundimage", key.group, key.instance);
    }
    WriteFilters(browser, text);
    return true;
}
