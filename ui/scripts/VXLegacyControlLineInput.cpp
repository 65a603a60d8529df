// The line input's words, its reader of both passes and its writer.
#include <algorithm>
#include <cstring>

#include "draw/VXFont.h"
#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptKindValues.h"

using namespace nsVXScriptKindValues;

namespace {

// Reads and writes the line input's script properties. The vocabulary method ties the script words
// to numeric ids and registers the interpreter, which is called once per pass: the first pass sets
// look and colours, the second sets text, caret and selection. The writer asks the control for the
// same settings and appends them as words that the reader understands. Both directions rely on the
// order of the word tables matching the ids and the control's colour indexes.
constexpr uint32_t kLineInputCLSID = 0x21335C5A;

// The ids from kFilled up are positions in kWords, so "caretpos", the tenth word, is 0x0E00 + 9.
// The values 0x0E04 to 0x0E06 have no name here because they are reached as kColorLT + index.
enum : uint32_t {
    kFilled = 0x0E00,
    kOutline3D = 0x0E01,
    kOutline3DEx = 0x0E02,
    kColorLT = 0x0E03,
    kFillColorHilite = 0x0E07,
    kFillAlphaHilite = 0x0E08,
    kCaretPos = 0x0E09,
    kCharLimit = 0x0E0A,
    kSelection = 0x0E0B,
    // Words of the common vocabulary and of the text editor's.
    kFont = 0xF000,
    kGutters = 0xF004,
    kStyle = 0xF005,
    kNormal = 0xF00A,
    kColorFontNormal = 0xF00F,
    kEditable = 0x0400,
};

// The order is fixed: word i is registered as kFilled + i, so a word put in the middle would shift
// the ids of those behind it away from the enum.
const char* const kWords[] = {"filled",          "outline3d",     "outline3dex",   "colorlt",
                              "colorrb",         "colorltinside", "colorrbinside", "fillcolorhilite",
                              "fillalphahilite", "caretpos",      "charlimit",     "selection"};
// The writer's spelling of the outline colours; the reader's words compare without case.
const char* const kOutlineColorWords[] = {"colorLT", "colorRB", "colorLTinside", "colorRBinside"};
// Indexed by tFontColorIdx, in the same order in which FirstPass counts up from kColorFontNormal.
const char* const kFontColorWords[] = {"colorfontnormal", "colorfontdisabled", "colorfonthilited"};

// Returns false and leaves `on` alone when the property has no number, so the caller can tell
// "absent" from "off". Any nonzero number counts as on.
bool ReadFlag(const cVXScriptPropertyArray& properties, uint32_t id, bool& on) {
    uint32_t value = 0;
    if (!GetScriptPropertyUint32(properties, id, value)) {
        return false;
    }
    on = value != 0;
    return true;
}

// Takes "(a,b)" or "(a,b,c,d)"; the short form uses its two values twice, so "(3,2)" sets 3,2,3,2.
// The commas are counted first to choose the format, and text with another count, such as
// "(1,2,3)", leaves the gutters unchanged. Each value is narrowed to int8_t, so it has to lie
// within -128 to 127 to arrive as written.
void ReadGutters(cIVXWinLineInput* input, const cVXScriptPropertyArray& properties) {
    cKJString text;
    if (!GetScriptPropertyString(properties, kGutters, text)) {
        return;
    }
    const char* bytes = text.ToChar();
    const auto commas = std::count(bytes, bytes + text.Strlen(), ',');
    int32_t values[4] = {};
    if (commas == 1 && ScanScriptText(bytes, "(%d,%d)", values, 2) == 2) {
        input->SetGutters(int8_t(values[0]), int8_t(values[1]), int8_t(values[0]), int8_t(values[1]));
    } else if (commas == 3 && ScanScriptText(bytes, "(%d,%d,%d,%d)", values, 4) == 4) {
        input->SetGutters(int8_t(values[0]), int8_t(values[1]), int8_t(values[2]), int8_t(values[3]));
    }
}

// Sets what does not depend on the text. Apart from the font, a property that is absent leaves the
// control's own setting in place.
void FirstPass(cIVXWin* window, cIVXWinLineInput* input, const cVXScriptPropertyArray& properties) {
    cIVXFont* font = nullptr;
    const tScriptFontForm form = ReadScriptFont(window, properties, kFont, 0, font);
    if (form == tScriptFontForm::kId) {
        // Main9Font is the default only when no font is given at all; for any form other than kId
        // and kAbsent nothing is set here.
        input->SetFont(font);
    } else if (form == tScriptFontForm::kAbsent) {
        input->SetFont(Main9Font());
    }
    uint32_t native = 0;
    for (uint32_t index = 0; index < 3; ++index) {
        if (GetScriptPropertyNative(properties, kColorFontNormal + index, native)) {
            input->SetFontColor(cIVXWinLineInput::tFontColorIdx(index), native);
        }
    }
    // The four outline colours have consecutive ids, so the index serves both for the property id
    // and for the control's colour.
    for (uint32_t index = 0; index < 4; ++index) {
        if (GetScriptPropertyNative(properties, kColorLT + index, native)) {
            input->SetOutlineColor(cIVXWinLineInput::tOutlineColorIdx(index), native);
        }
    }
    if (GetScriptPropertyNative(properties, kFillColorHilite, native)) {
        input->SetHighlightFillColor(native);
    }
    uint32_t alpha = 0;
    if (GetScriptPropertyUint32(properties, kFillAlphaHilite, alpha)) {
        // The script gives 0 to 255 and the control takes 0.0 to 1.0: 51 becomes 0.2. The limit to
        // 255 comes before the division, so that 300 gives 1.0 and not more.
        input->SetHighlightFillAlpha(float(std::min(alpha, 255u)) / 255.0f);
    }
    bool on = false;
    if (ReadFlag(properties, kFilled, on)) {
        input->SetFilled(on);
    }
    uint32_t style = 0;
    if (GetScriptPropertyUint32(properties, kStyle, style)) {
        // The value of "style" is itself a vocabulary word, so it arrives as that word's id and is
        // compared with ids. Any other value keeps the outline type as it is.
        if (style == kNormal) {
            input->SetOutlineType(cIVXWinLineInput::kLineInputOutlineFlat);
        } else if (style == kOutline3D) {
            input->SetOutlineType(cIVXWinLineInput::kLineInputOutline3D);
        } else if (style == kOutline3DEx) {
            input->SetOutlineType(cIVXWinLineInput::kLineInputOutline3DEx);
        }
    }
    ReadGutters(input, properties);
}

// Sets what refers to the text, so the text goes in first; an empty caption leaves the control's
// text alone.
void SecondPass(cIVXWin* window, cIVXWinLineInput* input, const cVXScriptPropertyArray& properties) {
    // The field's text is the window's caption; the line input keeps its text apart from the caption, so
    // the caption the common reader set is handed over before the caret and the selection are placed in it.
    if (window->GetCaption().Strlen() != 0) {
        input->SetText(window->GetCaption());
    }
    uint32_t value = 0;
    if (GetScriptPropertyUint32(properties, kCaretPos, value)) {
        input->SetCursorLoc(value);
    }
    bool on = false;
    if (ReadFlag(properties, kEditable, on)) {
        input->SetEditable(on);
    }
    if (GetScriptPropertyUint32(properties, kCharLimit, value)) {
        input->SetCharacterLimit(value);
    }
    int32_t first = 0;
    int32_t end = 0;
    if (GetScriptPropertyPair(properties, kSelection, first, end)) {
        // The script holds the start and the end, the control takes a start and a count: (2,5)
        // becomes start 2, count 3. The writer does the reverse.
        input->SetSelection(uint32_t(first), uint32_t(end) - uint32_t(first));
    }
}

} // namespace

// Adds the class and interface names, registers the interpreter for this kind and adds the words
// of kWords. Words such as "font", "gutters", "style" and "editable" are not added here, although
// the reader uses their ids.
void cVXLegacyControl::ControlVocabularyVXWinLineInput(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinLineInput", kLineInputCLSID);
    vocabulary->AddTranslation("IVXWinLineInput", cIVXWinLineInput::kIID);
    RegisterKind(kLineInputCLSID, cIVXWinLineInput::kIID, &InterpretPropertiesVXWinLineInput);
    for (uint32_t i = 0; i < std::size(kWords); ++i) {
        vocabulary->AddTranslation(kWords[i], kFilled + i);
    }
}

// Called once for each pass, with `first` choosing which. It returns false without touching
// anything when the window is null or does not offer the line input's interface.
bool cVXLegacyControl::InterpretPropertiesVXWinLineInput(cIVXWin* window,
                                                         const cVXScriptPropertyArray& properties,
                                                         bool first) {
    cKJAutoRefCount<cIVXWinLineInput> input;
    if (window == nullptr || !window->QueryInterface(cIVXWinLineInput::kIID, input.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        FirstPass(window, input, properties);
    } else {
        SecondPass(window, input, properties);
    }
    return true;
}

// `kind` must point to a cIVXWinLineInput, since the cast from void* is not checked. Values whose
// getter reports failure are left out of the text.
bool cVXLegacyControl::ScriptFragmentVXWinLineInput(void* kind, cIVXString& text) {
    auto* input = static_cast<cIVXWinLineInput*>(kind);
    cIVXWin* window = input->AsIVXWin();
    AppendScriptFontItem(text, "font", window, 0);
    uint32_t native = 0;
    for (uint32_t index = 0; index < 3; ++index) {
        if (input->GetFontColor(cIVXWinLineInput::tFontColorIdx(index), native)) {
            AppendScriptNative(text, kFontColorWords[index], native);
        }
    }
    for (uint32_t index = 0; index < 4; ++index) {
        if (input->GetOutlineColor(cIVXWinLineInput::tOutlineColorIdx(index), native)) {
            AppendScriptNative(text, kOutlineColorWords[index], native);
        }
    }
    if (input->GetHighlightFillColor(native)) {
        AppendScriptNative(text, "fillcolorhilite", native);
    }
    int8_t gutters[4] = {};
    input->GetGutters(gutters[0], gutters[1], gutters[2], gutters[3]);
    // Four numbers are written even when opposite sides are equal, so reading back takes the
    // three-comma form in ReadGutters.
    AppendScriptRect(text, "gutters", gutters[0], gutters[1], gutters[2], gutters[3]);
    AppendScriptYesNo(text, "filled", input->IsFilled());
    AppendScriptYesNo(text, "editable", input->IsEditable());
    // A control without an outline, or one with a type not tested below, gets no "style" word.
    cIVXWinLineInput::tOutlineType type = cIVXWinLineInput::kLineInputOutlineNone;
    if (input->GetOutlineType(type)) {
        if (type == cIVXWinLineInput::kLineInputOutlineFlat) {
            AppendScriptWord(text, "style", "normal");
        } else if (type == cIVXWinLineInput::kLineInputOutline3D) {
            AppendScriptWord(text, "style", "outline3d");
        } else if (type == cIVXWinLineInput::kLineInputOutline3DEx) {
            AppendScriptWord(text, "style", "outline3dEx");
        }
    }
    float alpha = 0.0f;
    input->GetHighlightFillAlpha(alpha);
    // The fraction is cut, not rounded: an alpha of 0.5 gives 127.5 and is written as 127. The
    // getter's result is not checked, so the preset 0.0 stands in if it sets nothing, and a
    // negative alpha is written as 0.
    const float scaled = 255.0f * alpha;
    AppendScriptInt(text, "fillalphahilite", scaled > 0.0f ? int32_t(scaled) : 0);
    uint32_t value = 0;
    if (input->GetCursorLoc(value)) {
        AppendScriptInt(text, "caretpos", int32_t(value));
    }
    if (input->GetCharacterLimit(value)) {
        AppendScriptInt(text, "charlimit", int32_t(value));
    }
    uint32_t start = 0;
    uint32_t count = 0;
    if (input->GetSelection(start, count)) {
        // Written as start and end, the form that SecondPass turns back into a count: start 2 with
        // count 3 is written as 2 and 5.
        AppendScriptPair(text, "selection", int32_t(start), int32_t(start + count));
    }
    return true;
}
