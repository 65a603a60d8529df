#pragma once

// What the readers and writers of the flat rectangle, the static text, the text editor, the list box and the
// combo box share: the common words they read, native colours, the "font" rule, the "autofit" parameter
// and image key pairs.

#include <cstdint>

#include "text/KJString.h"
#include "ui/scripts/VXScriptInterfaces.h"
#include "ui/scripts/internal/VXScriptKindKeys.h"
#include "ui/scripts/internal/VXScriptKindValues.h"

class cIVXWin;

namespace nsVXScriptTextKinds {

// Words of the common vocabulary.
constexpr uint32_t kFont = 0xF000;
constexpr uint32_t kBkgColor = 0xF001;
constexpr uint32_t kForeColor = 0xF002;
constexpr uint32_t kNotify = 0xF003;
constexpr uint32_t kGutters = 0xF004;
constexpr uint32_t kStyle = 0xF005;
constexpr uint32_t kLeft = 0xF006;
constexpr uint32_t kRight = 0xF007;
constexpr uint32_t kCenter = 0xF008;
constexpr uint32_t kSunken = 0xF00B;
constexpr uint32_t kRaised = 0xF00C;
constexpr uint32_t kNoFill = 0xF00E;
constexpr uint32_t kColorFontNormal = 0xF00F;
constexpr uint32_t kColorFontDisabled = 0xF010;
constexpr uint32_t kColorFontHilited = 0xF011;
constexpr uint32_t kColorFontNormalBkg = 0xF012;
constexpr uint32_t kColorFontDisabledBkg = 0xF013;
constexpr uint32_t kColorFontHilitedBkg = 0xF014;
constexpr uint32_t kAlign = 0xF015;
constexpr uint32_t kOutline = 0xF019;

// Words of the static text that the text editor and the list box read too.
constexpr uint32_t kWrapped = 768;
constexpr uint32_t kOpaque = 769;
constexpr uint32_t kAutofit = 772;
// Words of the text editor that the list box and the combo box read too.
constexpr uint32_t kEditable = 1024;
constexpr uint32_t kHScrollBar = 1025;
constexpr uint32_t kVScrollBar = 1026;
constexpr uint32_t kHighlightColor = 1032;
constexpr uint32_t kInitValue = 1035;
constexpr uint32_t kOutlineColor = 1036;
// Words of the list box that the combo box reads too.
constexpr uint32_t kInitSelection = 1281;
constexpr uint32_t kListElement = 1282;

// Whether "autofit" was given (a boolean window parameter).
constexpr uint32_t kAutofitParam = 0xDACF8F9C;

// Native colours as every kind reads and writes them.
using nsVXScriptKindValues::AppendScriptNative;
using nsVXScriptKindValues::GetScriptPropertyNative;

// The "font" rule: a number is handed to `setFontStyle` and kept in window parameter 0xFAA3BE85, a text is
// only kept there.
template <typename SetFontStyle>
void ReadScriptFont(cIVXWin* window, const cVXScriptPropertyArray& properties, SetFontStyle setFontStyle);
// "font" as a word when the control has a font id with a text (see GetScriptFontStyleText).
void AppendScriptFontStyle(cIVXString& text, bool hasFontId, uint32_t fontId);

void SetAutofitParam(cIVXWin* window, bool autofit);
// True when the parameter exists and is true.
bool GetAutofitParam(cIVXWin* window);

// Key pairs "{%x,%x}" as every kind reads them.
inline bool GetScriptPropertyKeyPair(const cVXScriptPropertyArray& properties, uint32_t id, uint32_t& group,
                                     uint32_t& instance) {
    return nsVXScriptKindValues::GetScriptKeyPair(properties, id, group, instance);
}

// The low 8 bits as a signed number, as the controls keep gutters.
inline int8_t Signed8(int32_t value) {
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

// Both implementations of the font rule's parameter.
void SetFontParam(cIVXWin* window, uint32_t fontId);
void SetFontParam(cIVXWin* window, const cIVXString& fontName);
bool GetScriptPropertyFont(const cVXScriptPropertyArray& properties, uint32_t& fontId, cKJString& fontName,
                           bool& isNumber);

template <typename SetFontStyle>
void ReadScriptFont(cIVXWin* window, const cVXScriptPropertyArray& properties, SetFontStyle setFontStyle) {
    uint32_t fontId = 0;
    cKJString fontName;
    bool isNumber = false;
    if (!GetScriptPropertyFont(properties, fontId, fontName, isNumber)) {
        return;
    }
    if (isNumber) {
        setFontStyle(fontId);
        SetFontParam(window, fontId);
    } else {
        SetFontParam(window, fontName);
    }
}

} // namespace nsVXScriptTextKinds
