// The list box's words, reader and writer.
#include "draw/VXGraphicSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptKindValues.h"
#include "ui/scripts/internal/VXScriptTextKinds.h"

using namespace nsVXScriptTextKinds;

namespace {

// Reads and writes the list box's script properties. The vocabulary method adds the words and
// registers the interpreter, whose first pass sets scroll bars, font, colours and drawing, and
// whose second fills in the lines and then sorts, selects, scrolls and resizes. The writer asks
// the control for its settings and appends them with one item per line of the list. Reader and
// writer share the font colour table, and the autofit choice travels between them as a parameter
// of the window.
constexpr uint32_t kListBoxCLSID = 0x598;
// Appends at the end of the list.
constexpr int32_t kAppend = -2;

// Only the ids that are not already declared by the included headers stand here; kInitSelection
// and kListElement are used and registered below without a definition in this list.
enum : uint32_t {
    kScrollbarGutters = 1280,
    kSort = 1283,
    kDrop = 1284,
    kSetLineVisible = 1285,
    kSetLineOnTop = 1286,
};

// One row ties together the property id for the reader, the word for the writer and the control's
// colour index, so a new colour needs only a new row for both directions.
constexpr struct {
    uint32_t id;
    const char* word;
    cIVXWinListBox::tFontColorIdx index;
} kFontColors[] = {{kColorFontNormal, "colorfontnormal", cIVXWinListBox::kListBoxColorText},
                   {kColorFontDisabled, "colorfontdisabled", cIVXWinListBox::kListBoxColorTextDisabled},
                   {kColorFontHilited, "colorfonthilited", cIVXWinListBox::kListBoxColorTextSelected}};

// "(r,g,b)(r,g,b)" with all six numbers, each part cut to 8 bits, as native colours.
bool GetScriptPropertyTwoNatives(const cVXScriptPropertyArray& properties, uint32_t id, uint32_t& first,
                                 uint32_t& second) {
    cKJString text;
    int32_t values[6] = {};
    // The scan runs only when the property has text. With fewer than six numbers the function
    // returns before it assigns `first` or `second`.
    if (!GetScriptPropertyString(properties, id, text) ||
        ScanScriptText(text.ToChar(), "(%d,%d,%d)(%d,%d,%d)", values, 6) != 6) {
        return false;
    }
    // The narrowing keeps the low 8 bits, so 255 stays 255 while 300 becomes 44.
    first = nsVXScriptKindValues::NativeFromRGB(uint8_t(values[0]), uint8_t(values[1]), uint8_t(values[2]));
    second = nsVXScriptKindValues::NativeFromRGB(uint8_t(values[3]), uint8_t(values[4]), uint8_t(values[5]));
    return true;
}

// Sets what does not depend on the lines. Apart from the scroll bars, which get defaults, an
// absent colour, gutter or drawing property leaves the control as it is.
void FirstPass(cIVXWin* window, cIVXWinListBox* listBox, const cVXScriptPropertyArray& properties) {
    uint32_t value = 0;
    // The defaults differ: without a property the vertical bar is on and the horizontal one is
    // off. When a number is given, only 1 turns a bar on, so 0 and 2 both turn it off.
    const bool vertical = !GetScriptPropertyUint32(properties, kVScrollBar, value) || value == 1;
    const bool horizontal = GetScriptPropertyUint32(properties, kHScrollBar, value) && value == 1;
    listBox->EnableScrollBar(vertical, horizontal);
    ReadScriptFont(window, properties, [listBox](uint32_t fontId) { listBox->SetFontStyle(fontId); });
    uint32_t native = 0;
    for (const auto& colour : kFontColors) {
        if (GetScriptPropertyNative(properties, colour.id, native)) {
            listBox->SetFontColor(colour.index, native);
        }
    }
    if (GetScriptPropertyNative(properties, kHighlightColor, native)) {
        listBox->SetHighlightColor(native);
    }
    if (GetScriptPropertyUint32(properties, kOutline, value)) {
        // Here, as for "sunken" and "drop", only 1 means on; any other number that is given
        // switches the setting off.
        listBox->SetOutlineDrawing(value == 1);
    }
    uint32_t second = 0;
    if (GetScriptPropertyTwoNatives(properties, kOutlineColor, native, second)) {
        listBox->SetOutlineColors(native, second);
    }
    // Each of the two setters turns the other drawing off, so a given "sunken" always ends outline drawing.
    if (GetScriptPropertyUint32(properties, kSunken, value)) {
        listBox->SetDrawSunkenRect(value == 1);
    }
    int32_t a = 0;
    int32_t b = 0;
    if (GetScriptPropertyPair(properties, kScrollbarGutters, a, b)) {
        listBox->SetScrollbarGutters(Signed8(a), Signed8(b));
    }
    a = 0;
    b = 0;
    if (GetScriptPropertyPair(properties, kGutters, a, b)) {
        listBox->SetTextGutters(Signed8(a), Signed8(b));
    }
    if (GetScriptPropertyUint32(properties, kDrop, value)) {
        listBox->SetDrop(value == 1);
    }
}

// The lines go in after Init, so that sorting, selecting and scrolling see the whole list.
void SecondPass(cIVXWin* window, cIVXWinListBox* listBox, const cVXScriptPropertyArray& properties) {
    // "listelement" may occur many times, so the array is walked instead of asking for one id.
    // Appending keeps the order of the properties, and entries that are null or not text are
    // skipped.
    for (const auto& [id, value] : properties) {
        if (id == kListElement && value != nullptr && value->GetType() == tagKJVariant::kText) {
            // The length comes from the variant's count, not from a search for a terminator.
            const cKJString line(value->RefKJChar(), value->GetCount());
            listBox->InsertString(line, kAppend, 0);
        }
    }
    uint32_t value = 0;
    // Sorting comes after the last insertion and before the selection, so the line numbers below
    // count in the sorted list: 0 is then its first line, not the first "listelement". Without a 1
    // here the control's sort setting is not touched.
    if (GetScriptPropertyUint32(properties, kSort, value) && value == 1) {
        listBox->SetShouldSort();
        listBox->Sort();
    }
    if (GetScriptPropertyUint32(properties, kInitSelection, value)) {
        // The number is passed on as signed, so a stored 0xFFFFFFFF reaches the control as -1.
        listBox->SetSelection(static_cast<int32_t>(value), true);
    }
    if (GetScriptPropertyUint32(properties, kSetLineVisible, value)) {
        listBox->PutIndexInView(static_cast<int32_t>(value));
    }
    // Runs after PutIndexInView, so when both properties are given this is the last scroll
    // request.
    if (GetScriptPropertyUint32(properties, kSetLineOnTop, value)) {
        listBox->SetIndexOfTopLine(static_cast<int32_t>(value));
    }
    // The mere presence of the property counts, whatever its value. The result is stored on the
    // window in both cases, because the writer looks there to decide whether to write "autofit".
    const bool autofit = HasScriptProperty(properties, kAutofit);
    SetAutofitParam(window, autofit);
    if (autofit) {
        // The resizing stands at the end because the contents it fits to are only complete once
        // the lines are in.
        listBox->ResizeWindowForExactLineHeights();
        listBox->ResizeBoxToFitContents();
        listBox->ResizeBoxToFitContentsHorizontal();
    }
}

} // namespace

// Adds the names, the interpreter and the words listed here. Other words the reader depends on,
// such as "gutters", "outlinecolor" and the font colours, are not added by this method.
void cVXLegacyControl::ControlVocabularyVXWinListBox(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinListBox", kListBoxCLSID);
    vocabulary->AddTranslation("IVXWinListBox", cIVXWinListBox::kIID);
    RegisterKind(kListBoxCLSID, cIVXWinListBox::kIID, &InterpretPropertiesVXWinListBox);
    vocabulary->AddTranslation("scrollbargutters", kScrollbarGutters);
    vocabulary->AddTranslation("initselection", kInitSelection);
    vocabulary->AddTranslation("sort", kSort);
    vocabulary->AddTranslation("drop", kDrop);
    vocabulary->AddTranslation("setlinevisible", kSetLineVisible);
    vocabulary->AddTranslation("setlineontop", kSetLineOnTop);
    vocabulary->AddTranslation("listelement", kListElement);
}

// Chooses the pass by `first`. A null window or one without the list box interface gives false,
// and nothing is changed.
bool cVXLegacyControl::InterpretPropertiesVXWinListBox(cIVXWin* window,
                                                       const cVXScriptPropertyArray& properties, bool first) {
    cKJAutoRefCount<cIVXWinListBox> listBox;
    if (window == nullptr || !window->QueryInterface(cIVXWinListBox::kIID, listBox.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        FirstPass(window, listBox, properties);
    } else {
        SecondPass(window, listBox, properties);
    }
    return true;
}

// `kind` has to be a cIVXWinListBox pointer, as the cast is unchecked. The words "setlinevisible"
// and "setlineontop" are not written, so the scroll position is not part of the text.
bool ScriptFragmentVXWinListBox(void* kind, cIVXString& text) {
    auto* listBox = static_cast<cIVXWinListBox*>(kind);
    bool vertical = false;
    bool horizontal = false;
    listBox->AreScrollBarsEnabled(vertical, horizontal);
    AppendScriptYesNo(text, "vscrollbar", vertical);
    AppendScriptYesNo(text, "hscrollbar", horizontal);
    uint32_t fontId = 0;
    const bool hasFontId = listBox->GetFontStyle(fontId);
    AppendScriptFontStyle(text, hasFontId, fontId);
    uint32_t native = 0;
    for (const auto& colour : kFontColors) {
        if (listBox->GetFontColor(colour.index, native)) {
            AppendScriptNative(text, colour.word, native);
        }
    }
    if (listBox->GetHighlightColor(native)) {
        AppendScriptNative(text, "highlightcolor", native);
    }
    uint32_t second = 0;
    if (listBox->GetOutlineColors(native, second)) {
        AppendScriptRGB2(text, "outlinecolor", nsVXScriptKindValues::RGBFromNative(native),
                         nsVXScriptKindValues::RGBFromNative(second));
    }
    // "sunken" only when on: read back, any "sunken" would end the outline drawing written after it.
    if (listBox->GetDrawSunkenRect()) {
        AppendScriptYesNo(text, "sunken", true);
    }
    AppendScriptYesNo(text, "outline", listBox->GetOutlineDrawing());
    int8_t a = 0;
    int8_t b = 0;
    listBox->GetScrollbarGutters(a, b);
    AppendScriptPair(text, "scrollbargutters", a, b);
    listBox->GetTextGutters(a, b);
    AppendScriptPair(text, "gutters", a, b);
    AppendScriptYesNo(text, "sort", listBox->GetShouldSort());
    AppendScriptYesNo(text, "drop", listBox->GetDrop());
    // The selection may stand before the lines in the text, since SecondPass inserts the lines
    // before it looks at this property.
    AppendScriptInt(text, "initselection", listBox->GetSelection());
    const int32_t count = listBox->GetLineCount();
    // The lines are written in their present order, already sorted if the list was. A line whose
    // text cannot be fetched is left out.
    for (int32_t line = 0; line < count; ++line) {
        cKJString element;
        if (listBox->GetStringFromIndex(line, element, nullptr)) {
            AppendScriptQuoted(text, "listelement", element.ToChar());
        }
    }
    // Written as a bare word without a value, which is enough because the reader only tests for
    // its presence.
    if (GetAutofitParam(listBox->AsIVXWin())) {
        AppendScriptRaw(text, "autofit");
    }
    return true;
}
