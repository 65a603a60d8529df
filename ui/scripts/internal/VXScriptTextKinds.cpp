/*
 * Moves the font and autofit settings of the text controls between script properties and window
 * parameters. The font is kept in the form it was given, number or name, under value parameter 0,
 * and autofit is kept as a boolean variant.
 */
#include "ui/scripts/internal/VXScriptTextKinds.h"

#include "draw/VXGraphicSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptWriter.h"

namespace nsVXScriptTextKinds {

// The number is tried first and the text only when no number reads. When neither does, isNumber
// keeps the caller's value.
bool GetScriptPropertyFont(const cVXScriptPropertyArray& properties, uint32_t& fontId, cKJString& fontName,
                           bool& isNumber) {
    if (GetScriptPropertyUint32(properties, kFont, fontId)) {
        isNumber = true;
        return true;
    }
    if (GetScriptPropertyString(properties, kFont, fontName)) {
        isNumber = false;
        return true;
    }
    return false;
}

void SetFontParam(cIVXWin* window, uint32_t fontId) {
    SetWinScriptUint32Param(window, fontId, 0);
}

void SetFontParam(cIVXWin* window, const cIVXString& fontName) {
    SetWinScriptStringParam(window, fontName, 0);
}

void AppendScriptFontStyle(cIVXString& text, bool hasFontId, uint32_t fontId) {
    cKJString word;
    if (hasFontId && GetScriptFontStyleText(fontId, word)) {
        nsVXScriptKindValues::AppendScriptFontText(text, "font", word.ToChar());
    }
}

void SetAutofitParam(cIVXWin* window, bool autofit) {
    cKJAutoRefCount<cIVXVariant> value(new cKJVariant(autofit));
    window->SetParam(kAutofitParam, value);
}

bool GetAutofitParam(cIVXWin* window) {
    // The type test must come before AsBool, so that a parameter of another type counts as false
    // instead of being converted.
    cKJAutoRefCount<cIVXVariant> value;
    return window->GetParam(kAutofitParam, value.AsPPTypeParam()) && value != nullptr &&
           value->GetType() == tagKJVariant::kBool && value->AsBool();
}

} // namespace nsVXScriptTextKinds
