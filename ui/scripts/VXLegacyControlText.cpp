// The static text's words, reader and writer.
#include <iterator>

#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptTextKinds.h"

using namespace nsVXScriptTextKinds;

namespace {

// Adds the static text's words to the vocabulary, applies script properties to a text control and
// writes its state back as script text. The interpreting method checks the window's interface and
// then runs FirstPass for flags, font, colours and spacing, or sets the alignment in the second
// pass. Autofit is handled after both passes, since either may change the room the text needs. The
// alignment table serves registration and writer alike, and its order carries the numeric codes.
constexpr uint32_t kTextCLSID = 0x592;
constexpr uint32_t kDefColor = 770;
constexpr uint32_t kDbgDrawArea = 771;
constexpr uint32_t kTextOffsets = 773;
// The common word "center" stands for the centred alignment.
constexpr uint32_t kCentredAlignment = 4;

// The alignment words by code; "center" (4) loses to the common word in the vocabulary.
const char* const kAlignmentWords[] = {"lefttop",      "leftcenter", "leftbottom",  "centertop",  "center",
                                       "centerbottom", "righttop",   "rightcenter", "rightbottom"};

// The word counts by its presence alone; it has no value. The result is stored on the window
// either way, so a script without the word clears an earlier setting, and the writer later reads
// the same parameter.
void ReadAutofit(cIVXWin* window, cIVXWinText* staticText, const cVXScriptPropertyArray& properties) {
    const bool autofit = HasScriptProperty(properties, kAutofit);
    SetAutofitParam(window, autofit);
    if (autofit) {
        staticText->FitWindowToText(false, false);
    }
}

// Flags, colours and offsets that the script does not name stay as they are. Gutters differ:
// without the word they are set to zero.
void FirstPass(cIVXWin* window, cIVXWinText* staticText, const cVXScriptPropertyArray& properties) {
    uint32_t value = 0;
    if (GetScriptPropertyUint32(properties, kNotify, value)) {
        staticText->SetWinTextFlag(cIVXWinText::kWinTextFlagNotify, value != 0);
    }
    if (GetScriptPropertyUint32(properties, kWrapped, value)) {
        staticText->SetWinTextFlag(cIVXWinText::kWinTextFlagWrapped, value != 0);
    }
    if (GetScriptPropertyUint32(properties, kOpaque, value)) {
        staticText->SetWinTextFlag(cIVXWinText::kWinTextFlagOpaque, value != 0);
        // Text that is not opaque also makes its window PBuffTrans. The reverse does not happen:
        // turning "opaque" on leaves that window flag as it stands.
        if (value == 0) {
            window->SetFlag(cIVXWin::kWinFlagPBuffTrans, true);
        }
    }
    // The callback receives the font id once it is known, which lets the same font reader serve
    // other kinds of control.
    ReadScriptFont(window, properties, [staticText](uint32_t fontId) { staticText->SetFontStyle(fontId); });
    uint32_t native = 0;
    if (GetScriptPropertyNative(properties, kForeColor, native)) {
        staticText->SetTextColor(cIVXWinText::kFontColorText, native);
    }
    if (GetScriptPropertyNative(properties, kBkgColor, native)) {
        staticText->SetTextColor(cIVXWinText::kFontColorBackground, native);
    }
    int32_t x = 0;
    int32_t y = 0;
    if (GetScriptPropertyPair(properties, kGutters, x, y)) {
        // Signed8 narrows the numbers to the control's signed 8-bit gutters.
        staticText->SetGutters(Signed8(x), Signed8(y));
    } else {
        staticText->SetGutters(0, 0);
    }
    // The pair is cleared so that the gutters just read cannot carry over into the offsets.
    x = 0;
    y = 0;
    if (GetScriptPropertyPair(properties, kTextOffsets, x, y)) {
        staticText->SetTextOffsets(Signed8(x), Signed8(y));
    }
}

} // namespace

void cVXLegacyControl::ControlVocabularyVXWinText(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinText", kTextCLSID);
    vocabulary->AddTranslation("IVXWinText", cIVXWinText::kIID);
    RegisterKind(kTextCLSID, cIVXWinText::kIID, &InterpretPropertiesVXWinText);
    vocabulary->AddTranslation("wrapped", kWrapped);
    vocabulary->AddTranslation("opaque", kOpaque);
    vocabulary->AddTranslation("defcolor", kDefColor);
    vocabulary->AddTranslation("dbgdrawarea", kDbgDrawArea);
    vocabulary->AddTranslation("autofit", kAutofit);
    // The index itself is registered as the value, so "righttop" becomes 6 and can go to
    // SetAlignment unchanged. Reordering the table would change what existing scripts mean.
    for (uint32_t code = 0; code < std::size(kAlignmentWords); ++code) {
        vocabulary->AddTranslation(kAlignmentWords[code], code);
    }
    vocabulary->AddTranslation("textoffsets", kTextOffsets);
}

// Returns false, with nothing changed, when the window is null or is not a static text.
bool cVXLegacyControl::InterpretPropertiesVXWinText(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                    bool first) {
    cKJAutoRefCount<cIVXWinText> staticText;
    if (window == nullptr || !window->QueryInterface(cIVXWinText::kIID, staticText.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        FirstPass(window, staticText, properties);
    } else {
        // The alignment lays the text out, which needs the initialised control.
        uint32_t alignment = 0;
        if (GetScriptPropertyUint32(properties, kAlign, alignment)) {
            // Only the common centre word needs converting. The other words of the table already
            // arrive as their codes, for example "rightbottom" as 8.
            staticText->SetAlignment(alignment == kCenter ? kCentredAlignment : alignment);
        }
    }
    // Runs last so that the window is fitted to the settings just applied, and runs again in the
    // second pass once the alignment is known.
    ReadAutofit(window, staticText, properties);
    return true;
}

// The void pointer must have come from a cIVXWinText pointer, as the cast does no check.
bool ScriptFragmentVXWinText(void* kind, cIVXString& text) {
    auto* staticText = static_cast<cIVXWinText*>(kind);
    uint32_t fontId = 0;
    // fontId has a meaning only when this call succeeds, so both are handed on together.
    const bool hasFontId = staticText->GetFontStyle(fontId);
    AppendScriptFontStyle(text, hasFontId, fontId);
    uint32_t alignment = 0;
    if (staticText->GetAlignment(alignment)) {
        // Codes 0 to 8 have words. A higher code is written as a hexadecimal number, which keeps
        // the value and avoids reading past the table.
        if (alignment < std::size(kAlignmentWords)) {
            AppendScriptWord(text, "align", kAlignmentWords[alignment]);
        } else {
            AppendScriptHex(text, "align", alignment);
        }
    }
    AppendScriptYesNo(text, "notify", staticText->GetWinTextFlag(cIVXWinText::kWinTextFlagNotify));
    AppendScriptYesNo(text, "wrapped", staticText->GetWinTextFlag(cIVXWinText::kWinTextFlagWrapped));
    AppendScriptYesNo(text, "opaque", staticText->GetWinTextFlag(cIVXWinText::kWinTextFlagOpaque));
    uint32_t native = 0;
    if (staticText->GetTextColor(cIVXWinText::kFontColorText, native)) {
        AppendScriptNative(text, "forecolor", native);
    }
    if (staticText->GetTextColor(cIVXWinText::kFontColorBackground, native)) {
        AppendScriptNative(text, "bkgcolor", native);
    }
    // The variables are signed 8-bit like the control's own values, so a negative gutter or offset
    // is written with its sign.
    int8_t x = 0;
    int8_t y = 0;
    staticText->GetGutters(x, y);
    AppendScriptPair(text, "gutters", x, y);
    x = 0;
    y = 0;
    staticText->GetTextOffsets(x, y);
    AppendScriptPair(text, "textoffsets", x, y);
    // The control is not asked about autofit; the answer comes from the window parameter that
    // ReadAutofit stored.
    if (GetAutofitParam(staticText->AsIVXWin())) {
        AppendScriptRaw(text, "autofit");
    }
    return true;
}
