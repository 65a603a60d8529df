// The combo box's words, reader and writer.
#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinCombo.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptKindKeys.h"
#include "ui/scripts/internal/VXScriptTextKinds.h"

using namespace nsVXScriptTextKinds;

namespace {

// Gives the combo box its script words, applies parsed script properties to a live combo box, and
// writes one back as script text. The vocabulary method maps each word to a numeric id and
// registers the interpreter under the class id; the readers then look properties up by those ids.
// The interpreter runs in two passes over the same property array, the first for font, arrow image
// and gutters, the second for colours, editing, lines and selection. The writer emits the same
// words, taking the arrow's image key from a window parameter that the first pass stored.
constexpr uint32_t kComboCLSID = 0x59B;
constexpr int32_t kAppend = -2;

enum : uint32_t {
    kComboDownArrowImage = 2048,
    kComboDownArrowRect = 2049,
    kComboDownColor = 2050,
    kButtonGutter = 2051,
};

// Shared by the second pass, which uses the id, and the writer, which uses the word. The words
// themselves are registered with the common window words, so a row's word and id must agree with
// that vocabulary.
constexpr struct {
    uint32_t id;
    const char* word;
    cIVXWinCombo::tColorIndex index;
} kFontColors[] = {{kColorFontNormal, "colorfontnormal", cIVXWinCombo::kComboColorText},
                   {kColorFontDisabled, "colorfontdisabled", cIVXWinCombo::kComboColorTextDisabled},
                   {kColorFontHilited, "colorfonthilited", cIVXWinCombo::kComboColorTextHilited}};

void FirstPass(cIVXWin* window, cIVXWinCombo* combo, const cVXScriptPropertyArray& properties) {
    ReadScriptFont(window, properties, [combo](uint32_t fontId) { combo->SetFontStyle(fontId); });
    uint32_t group = 0;
    uint32_t instance = 0;
    if (GetScriptPropertyKeyPair(properties, kComboDownArrowImage, group, instance)) {
        cKJAutoRefCount<cIVXBuffer> image;
        *image.AsPPTypeParam() = LoadScriptImageByID(group, instance);
        if (image != nullptr) {
            cKJRect area;
            // The rectangle is looked up only beside an image key; a script that gives the
            // rectangle alone changes nothing. Without one, a null pointer is passed instead of an
            // empty rectangle.
            const bool hasArea = GetScriptPropertyRect(properties, kComboDownArrowRect, area);
            combo->SetComboDownArrow(image, hasArea ? &area : nullptr);
        }
        // Kept whether or not the image loaded, so that the writer gives the key back.
        SetWinScriptKeyParam(window, group, instance, 0);
    }
    // The writer gives a negative gutter as "-56", which the interpreter keeps as a text: the signed reader
    // takes that too, or the gutter would be lost when a written combo box is read back.
    int32_t gutter = 0;
    if (nsVXScriptKindValues::GetScriptSignedNumber(properties, kButtonGutter, gutter)) {
        combo->SetBtnGutter(Signed8(gutter));
    }
    int32_t x = 0;
    int32_t y = 0;
    if (GetScriptPropertyPair(properties, kGutters, x, y)) {
        combo->SetTextGutters(Signed8(x), Signed8(y));
    }
}

void SecondPass(cIVXWinCombo* combo, const cVXScriptPropertyArray& properties) {
    uint32_t native = 0;
    for (const auto& colour : kFontColors) {
        // The variable is reused for every colour, so each setter must stay behind its own
        // successful read, or it would apply the previous colour.
        if (GetScriptPropertyNative(properties, colour.id, native)) {
            combo->SetFontColor(colour.index, native);
        }
    }
    if (GetScriptPropertyNative(properties, kHighlightColor, native)) {
        combo->SetHighlightColor(native);
    }
    if (GetScriptPropertyNative(properties, kOutlineColor, native)) {
        combo->SetDropDownOutlineColor(native);
    }
    if (GetScriptPropertyNative(properties, kComboDownColor, native)) {
        combo->SetComboDownColor(native);
    }
    uint32_t value = 0;
    if (GetScriptPropertyUint32(properties, kEditable, value)) {
        // Only the value 1, which yes, true and on translate to, makes the box editable; any other
        // number, such as 2, turns editing off.
        combo->SetEditable(value == 1);
    }
    // The list key may occur many times, so the whole array is walked instead of asking for a
    // single value. Entries that are not text are skipped.
    for (const auto& [id, entry] : properties) {
        if (id == kListElement && entry != nullptr && entry->GetType() == tagKJVariant::kText) {
            const cKJString line(entry->RefKJChar(), entry->GetCount());
            combo->InsertString(line, kAppend, 0);
        }
    }
    // The combo box refuses a line it does not have.
    if (GetScriptPropertyUint32(properties, kInitSelection, value)) {
        combo->SetSelection(static_cast<int32_t>(value), true);
    }
}

} // namespace

void cVXLegacyControl::ControlVocabularyVXWinCombo(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinCombo", kComboCLSID);
    vocabulary->AddTranslation("IVXWinCombo", cIVXWinCombo::kIID);
    RegisterKind(kComboCLSID, cIVXWinCombo::kIID, &InterpretPropertiesVXWinCombo);
    vocabulary->AddTranslation("combodownarrowimage", kComboDownArrowImage);
    vocabulary->AddTranslation("combodownarrowrect", kComboDownArrowRect);
    vocabulary->AddTranslation("combodowncolor", kComboDownColor);
    vocabulary->AddTranslation("buttongutter", kButtonGutter);
}

// Returns false for a null window or one that does not offer the combo interface, and touches
// nothing in that case.
bool cVXLegacyControl::InterpretPropertiesVXWinCombo(cIVXWin* window,
                                                     const cVXScriptPropertyArray& properties, bool first) {
    cKJAutoRefCount<cIVXWinCombo> combo;
    if (window == nullptr || !window->QueryInterface(cIVXWinCombo::kIID, combo.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        FirstPass(window, combo, properties);
    } else {
        SecondPass(combo, properties);
    }
    return true;
}

// The untyped pointer is cast without a check, so the caller must pass a pointer to the combo
// interface itself, not to another interface of the same object.
bool ScriptFragmentVXWinCombo(void* kind, cIVXString& text) {
    auto* combo = static_cast<cIVXWinCombo*>(kind);
    uint32_t fontId = 0;
    const bool hasFontId = combo->GetFontStyle(fontId);
    AppendScriptFontStyle(text, hasFontId, fontId);
    uint32_t native = 0;
    for (const auto& colour : kFontColors) {
        if (combo->GetFontColor(colour.index, native)) {
            AppendScriptNative(text, colour.word, native);
        }
    }
    if (combo->GetHighlightColor(native)) {
        AppendScriptNative(text, "highlightcolor", native);
    }
    AppendScriptYesNo(text, "editable", combo->GetEditable());
    if (combo->GetDropDownOutlineColor(native)) {
        AppendScriptNative(text, "outlinecolor", native);
    }
    // Written ahead of the list lines, which does no harm: the reader looks the selection up by id
    // after it has inserted the lines.
    AppendScriptInt(text, "initselection", combo->GetSelection());
    uint32_t group = 0;
    uint32_t instance = 0;
    // Index 0 must match the one the first pass stores under. The key comes from the window
    // parameter, as the image buffer is not asked for its origin.
    if (GetWinScriptKeyParam(combo->AsIVXWin(), group, instance, 0)) {
        AppendScriptIDPair(text, "combodownarrowimage", group, instance);
    }
    cIVXBuffer* image = nullptr;
    cKJRect area;
    if (combo->GetComboDownArrow(image, area) && image != nullptr) {
        AppendScriptRect(text, "combodownarrowrect", area.left, area.top, area.right, area.bottom);
    }
    if (combo->GetComboDownColor(native)) {
        AppendScriptNative(text, "combodowncolor", native);
    }
    int8_t gutter = 0;
    if (combo->GetBtnGutter(gutter)) {
        AppendScriptInt(text, "buttongutter", gutter);
    }
    int8_t x = 0;
    int8_t y = 0;
    if (combo->GetTextGutters(x, y)) {
        AppendScriptPair(text, "gutters", x, y);
    }
    cKJString element;
    // There is no count to ask for; the loop ends at the first index the combo box refuses. An
    // empty line is written too, so later lines keep their positions.
    for (int32_t index = 0; combo->GetStringFromIndex(index, element); ++index) {
        AppendScriptQuoted(text, "listelement", element.ToChar());
    }
    return true;
}
