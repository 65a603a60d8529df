// The file browser's words and its reader: location, default selection, sorts, column layout, the three
// text fields, grids, highlight, background and filters, applied before the browser's Init, and the
// settings that Init resets applied again after it.
#include <iterator>
#include <string>
#include <string_view>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/internal/VXScriptFileBrowserWords.h"
#include "ui/scripts/internal/VXScriptKindKeys.h"
#include "ui/scripts/internal/VXScriptKindValues.h"
#include "ui/scripts/internal/VXScriptViewTables.h"
#include "ui/views/VXWinFileBrowser.h"

using namespace nsVXScriptFileBrowserWords;

namespace {

using nsVXScriptKindValues::GetScriptPropertyNative;

// The code of a value word within its row: words [first, first + count) give 0..count-1.
bool CodeInRow(const cVXScriptPropertyArray& properties, uint32_t id, uint32_t first, uint32_t count,
               uint32_t& code) {
    uint32_t word = 0;
    if (!GetScriptPropertyUint32(properties, id, word) || word < first || word - first >= count) {
        return false;
    }
    code = word - first;
    return true;
}

bool ColumnCode(const cVXScriptPropertyArray& properties, uint32_t id, uint32_t& code) {
    uint32_t word = 0;
    if (!GetScriptPropertyUint32(properties, id, word)) {
        return false;
    }
    for (uint32_t column = 0; column < std::size(kColumnWords); ++column) {
        if (word == kColumnWords[column].id) {
            code = kColumnWords[column].code;
            return true;
        }
    }
    return false;
}

bool AlignmentCode(const cVXScriptPropertyArray& properties, uint32_t id, uint32_t& code) {
    uint32_t word = 0;
    if (!GetScriptPropertyUint32(properties, id, word)) {
        return false;
    }
    for (uint32_t alignment = 0; alignment < std::size(kAlignmentWords); ++alignment) {
        if (word == kAlignmentWords[alignment]) {
            code = alignment;
            return true;
        }
    }
    return false;
}

// A script names the browser's start folder: a ".." component would lead it out of the folder the script
// meant, and a control character (NUL included) is no part of a name. A component that merely begins
// with "." is an ordinary name.
bool IsAcceptablePath(std::string_view path) {
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (path.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

void ReadLocation(cIVXWinFileBrowser* browser, const cVXScriptPropertyArray& properties) {
    for (const auto& [id, value] : properties) {
        if (id != kDefaultPath || value == nullptr || value->GetType() != tagKJVariant::kText) {
            continue;
        }
        const std::string_view path(value->RefKJChar(), value->GetCount());
        if (IsAcceptablePath(path)) {
            browser->SetDefaultDirectoryLocation(cKJString(path.data(), uint32_t(path.size())));
        }
        return;
    }
}

void ReadSelectionAndSorts(cIVXWinFileBrowser* browser, const cVXScriptPropertyArray& properties) {
    cKJString name;
    cKJString extension;
    GetScriptPropertyString(properties, kDefaultSelectionName, name);
    GetScriptPropertyString(properties, kDefaultSelectionExtension, extension);
    uint32_t code = 0;
    if (CodeInRow(properties, kDefaultSelectionType, kBackDir, 3, code)) {
        browser->SetDefaultSelection(code, name, extension);
    }

    uint32_t primary = 0;
    uint32_t secondary = 0;
    browser->GetFileSort(primary, secondary);
    CodeInRow(properties, kFileSortPrimary, kByNameAscending, 4, primary);
    CodeInRow(properties, kFileSortSecondary, kByNameAscending, 4, secondary);
    browser->SetFileSort(primary, secondary);
    if (CodeInRow(properties, kDirectorySort, kTopAscending, 4, code)) {
        browser->SetDirectorySort(code);
    }
}

void ReadLayout(cIVXWinFileBrowser* browser, const cVXScriptPropertyArray& properties) {
    uint32_t columns[3] = {};
    browser->GetFileListLayout(columns[0], columns[1], columns[2]);
    for (uint32_t column = 0; column < 3; ++column) {
        ColumnCode(properties, kColumn1Data + column, columns[column]);
    }
    browser->SetFileListLayout(columns[0], columns[1], columns[2]);
}

// The setters of one text field.
struct tFieldSetters {
    bool (cIVXWinFileBrowser::*font)(cIVXFont*);
    bool (cIVXWinFileBrowser::*color)(int32_t, uint32_t);
    bool (cIVXWinFileBrowser::*alignment)(uint32_t);
};
constexpr tFieldSetters kFieldSetters[kFieldCount] = {
    {&cIVXWinFileBrowser::SetNameFieldFont, &cIVXWinFileBrowser::SetNameFieldColors,
     &cIVXWinFileBrowser::SetNameFieldAlignment},
    {&cIVXWinFileBrowser::SetTypeFieldFont, &cIVXWinFileBrowser::SetTypeFieldColors,
     &cIVXWinFileBrowser::SetTypeFieldAlignment},
    {&cIVXWinFileBrowser::SetDriveFieldFont, &cIVXWinFileBrowser::SetDriveFieldColors,
     &cIVXWinFileBrowser::SetDriveFieldAlignment},
};

void ReadFieldColors(cIVXWinFileBrowser* browser, const cVXScriptPropertyArray& properties) {
    for (uint32_t field = 0; field < kFieldCount; ++field) {
        uint32_t native = 0;
        for (int32_t color = 0; color < kFieldColorCount; ++color) {
            if (GetScriptPropertyNative(properties, kFieldFirstWord[field] + 1 + uint32_t(color), native)) {
                (browser->*kFieldSetters[field].color)(color, native);
            }
        }
    }
}

// Fonts and alignments; the colours are read apart, as they are applied again after Init.
void ReadFields(cIVXWinFileBrowser* browser, const cVXScriptPropertyArray& properties) {
    cIVXWin* window = browser->AsIVXWin();
    for (uint32_t field = 0; field < kFieldCount; ++field) {
        const uint32_t first = kFieldFirstWord[field];
        const tFieldSetters& setters = kFieldSetters[field];
        cIVXFont* font = nullptr;
        if (nsVXScriptKindValues::ReadScriptFont(window, properties, first, field, font) ==
            nsVXScriptKindValues::tScriptFontForm::kId) {
            (browser->*setters.font)(font);
        }
        uint32_t code = 0;
        if (AlignmentCode(properties, first + 1 + kFieldColorCount, code)) {
            (browser->*setters.alignment)(code);
        }
    }
}

// Column widths, row height, grids and highlight.
void ReadMetricsAndGrids(cIVXWinFileBrowser* browser, const cVXScriptPropertyArray& properties) {
    uint32_t value = 0;
    if (GetScriptPropertyUint32(properties, kIconColumnWidth, value)) {
        browser->SetIconColumnWidth(value);
    }
    if (GetScriptPropertyUint32(properties, kExtensionColumnWidth, value)) {
        browser->SetTypeColumnWidth(value);
    }
    if (GetScriptPropertyUint32(properties, kRowHeight, value)) {
        browser->SetRowHeight(int32_t(value));
    }
    bool enabled = false;
    uint32_t native = 0;
    browser->GetLineGrid(enabled, native);
    if (GetScriptPropertyUint32(properties, kLineGridEnabled, value)) {
        enabled = value != 0;
    }
    GetScriptPropertyNative(properties, kLineGridColor, native);
    browser->SetLineGrid(enabled, native);
    browser->GetColumnGrid(enabled, native);
    if (GetScriptPropertyUint32(properties, kColumnGridEnabled, value)) {
        enabled = value != 0;
    }
    GetScriptPropertyNative(properties, kColumnGridColor, native);
    browser->SetColumnGrid(enabled, native);

    uint32_t foreground = 0;
    uint32_t background = 0;
    browser->GetHighlightColor(foreground, background);
    GetScriptPropertyNative(properties, kHighlightColorForeground, foreground);
    GetScriptPropertyNative(properties, kHighlightColorBackground, background);
    browser->SetHighlightColor(foreground, background);
}

void ReadBackground(cIVXWinFileBrowser* browser, const cVXScriptPropertyArray& properties) {
    uint32_t value = 0;
    uint32_t native = 0;
    cKJString text;
    if (GetScriptPropertyString(properties, kBackDirText, text)) {
        browser->SetParentDirectoryText(text);
    }
    if (GetScriptPropertyUint32(properties, kDriveListSize, value)) {
        browser->SetDriveListSize(value);
    }
    if (GetScriptPropertyNative(properties, kBackgroundColor, native)) {
        browser->SetBackgroundColor(native);
    }
    if (GetScriptPropertyUint32(properties, kBackgroundTransparent, value)) {
        browser->SetBackgroundTransparent(value != 0);
    }
    if (GetScriptPropertyUint32(properties, nsVXScriptKindValues::kOutline, value)) {
        browser->SetOutlineUse(value != 0);
    }
    uint32_t group = 0;
    uint32_t instance = 0;
    if (nsVXScriptKindValues::GetScriptKeyPair(properties, kBackgroundImage, group, instance)) {
        cKJAutoRefCount<cIVXBuffer> image;
        *image.AsPPTypeParam() = LoadScriptImageByID(group, instance);
        if (image != nullptr) {
            browser->SetBackgroundImage(image);
        }
        // Kept also when the image did not load, so the writer gives back what the script said.
        nsVXScriptKindValues::StoreScriptImageKey(browser->AsIVXWin(), kBackgroundImageKeyParam, group,
                                                  instance);
    }
}

// Each filter entry k records key k of the list, the zero key when it names no image, so that the writer,
// which pairs filter i with key i, gives every filter back its own image.
void ReadFilters(cIVXWinFileBrowser* browser, const cVXScriptPropertyArray& properties) {
    cIVXWin* window = browser->AsIVXWin();
    uint32_t k = 0;
    nsVXScriptViewTables::ForEachScriptText(properties, kFilter, [&](std::string_view text) {
        nsVXScriptViewTables::FieldCutter entry(text);
        const std::string name(entry.Next());
        const std::string number(entry.Next());
        const std::string image(entry.Rest());
        int32_t ids[2] = {};
        cVXPersistResourceKey key(nsVXScriptKindValues::kImageType, 0, 0, 0);
        cKJAutoRefCount<cIVXBuffer> bitmap;
        if (ScanScriptText(image.c_str(), "{%x,%x}", ids, 2) == 2) {
            key.group = uint32_t(ids[0]);
            key.instance = uint32_t(ids[1]);
            *bitmap.AsPPTypeParam() = LoadScriptImageByID(key.group, key.instance);
            SetWinScriptKeyParam(window, key.group, key.instance, 1 + k);
        }
        nsVXUIScriptUtils::InsertResourceKeyParamIndex(window, kFilterKeysParam, int32_t(k), key);
        browser->AddFilter(cKJString(name.c_str()), bitmap,
                           nsVXScriptKindValues::ScanScriptDecimal(number.c_str()), 0);
        ++k;
    });
}

// The browser's Init sets its column layout, column widths, row height, grids, highlight colours,
// outline and background colour to its defaults, which would lose what the first pass read from the
// script; those settings are applied again once it has run, the "always" steps with the values Init left.
// The background's painted state is kept as the first pass left it.
void ReadAgainAfterInit(cIVXWinFileBrowser* browser, const cVXScriptPropertyArray& properties) {
    ReadLayout(browser, properties);
    ReadFieldColors(browser, properties);
    ReadMetricsAndGrids(browser, properties);
    uint32_t value = 0;
    uint32_t native = 0;
    if (GetScriptPropertyNative(properties, kBackgroundColor, native)) {
        const bool transparent = browser->GetBackgroundTransparent();
        browser->SetBackgroundColor(native);
        if (transparent) {
            browser->SetBackgroundTransparent(true);
        }
    }
    if (GetScriptPropertyUint32(properties, nsVXScriptKindValues::kOutline, value)) {
        browser->SetOutlineUse(value != 0);
    }
}

} // namespace

void cVXLegacyControl::ControlVocabularyVXWinFileBrowser(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinFileBrowser", kFileBrowserCLSID);
    vocabulary->AddTranslation("IVXWinFileBrowser", cIVXWinFileBrowser::kIID);
    RegisterKind(kFileBrowserCLSID, cIVXWinFileBrowser::kIID,
                 &cVXLegacyControl::InterpretPropertiesVXWinFileBrowser);
    uint32_t id = kDefaultPath;
    for (const char* word : kWords) {
        vocabulary->AddTranslation(word, id++);
    }
}

bool cVXLegacyControl::InterpretPropertiesVXWinFileBrowser(cIVXWin* window,
                                                           const cVXScriptPropertyArray& properties,
                                                           bool first) {
    cKJAutoRefCount<cIVXWinFileBrowser> browser;
    if (window == nullptr || !window->QueryInterface(cIVXWinFileBrowser::kIID, browser.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        ReadLocation(browser, properties);
        ReadSelectionAndSorts(browser, properties);
        ReadLayout(browser, properties);
        ReadFields(browser, properties);
        ReadFieldColors(browser, properties);
        ReadMetricsAndGrids(browser, properties);
        ReadBackground(browser, properties);
        ReadFilters(browser, properties);
    } else {
        ReadAgainAfterInit(browser, properties);
    }
    return true;
}
