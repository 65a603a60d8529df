/*
 * Turns the colours and fonts of script tags into the values windows use, and writes such values
 * back as script text. Colours pass through the graphic system in both directions; without one,
 * reading gives 0 and writing gives black. ReadScriptFont notes a tag's font on the window under
 * the caller's number, and AppendScriptFontItem uses the same number to write it out again.
 */
#include "ui/scripts/internal/VXScriptKindValues.h"

#include <cstring>

#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptWriter.h"

namespace nsVXScriptKindValues {

uint32_t NativeFromRGB(uint8_t red, uint8_t green, uint8_t blue) {
    cIVXGraphicSystem* graphics = KJ::GS();
    return graphics != nullptr ? graphics->ConvertRGBValueToNative(red, green, blue) : 0;
}

bool GetScriptPropertyNative(const cVXScriptPropertyArray& properties, uint32_t id, uint32_t& native) {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    if (!GetScriptPropertyRGB(properties, id, red, green, blue)) {
        return false;
    }
    native = NativeFromRGB(red, green, blue);
    return true;
}

// Leaves the output alone unless three numbers were read; each is cut to its low 8 bits, so 256
// becomes 0.
bool NativeFromText(const char* text, uint32_t& native) {
    int32_t values[3] = {};
    if (ScanScriptText(text, "(%d,%d,%d)", values, 3) != 3) {
        return false;
    }
    native = NativeFromRGB(uint8_t(values[0]), uint8_t(values[1]), uint8_t(values[2]));
    return true;
}

tScriptRGB RGBFromNative(uint32_t native) {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    if (cIVXGraphicSystem* graphics = KJ::GS()) {
        graphics->ConvertNativeValueToRGB(native, red, green, blue);
    }
    return tScriptRGB{red, green, blue};
}

void AppendScriptNative(cIVXString& text, const char* name, uint32_t native) {
    const tScriptRGB colour = RGBFromNative(native);
    AppendScriptRGB(text, name, colour.red, colour.green, colour.blue);
}

// Numbers are looked up before texts, so a numeric font wins even when a name stands earlier in
// the tag. Only the numeric form fetches a font here; for a name the pointer stays null and the
// caller has to resolve it. The pointer can also be null for kId, so the returned form, not the
// pointer, tells what the tag held.
tScriptFontForm ReadScriptFont(cIVXWin* window, const cVXScriptPropertyArray& properties, uint32_t id,
                               uint32_t n, cIVXFont*& font) {
    font = nullptr;
    uint32_t fontId = 0;
    if (GetScriptPropertyUint32(properties, id, fontId)) {
        SetWinScriptUint32Param(window, fontId, n);
        cIVXWinCtrlMgr* factory = KJ::WCM();
        font = factory != nullptr ? factory->SystemFont(fontId) : nullptr;
        return tScriptFontForm::kId;
    }
    cKJString name;
    if (GetScriptPropertyString(properties, id, name)) {
        SetWinScriptStringParam(window, name, n);
        return tScriptFontForm::kName;
    }
    return tScriptFontForm::kAbsent;
}

cIVXFont* Main9Font() {
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (factory == nullptr) {
        return nullptr;
    }
    const cKJString name("main9");
    return factory->SystemFont(static_cast<uint32_t>(factory->GetFontMappingID(&name)));
}

void AppendScriptFontText(cIVXString& text, const char* name, const char* font) {
    // An empty name or one with white space, quotes, "=" or angle brackets would not read back as
    // a single word, so it is written quoted.
    if (*font == 0 || std::strpbrk(font, " \t\r\n\"'<>=") != nullptr) {
        AppendScriptQuoted(text, name, font);
    } else {
        AppendScriptWord(text, name, font);
    }
}

void AppendScriptFontItem(cIVXString& text, const char* name, cIVXWin* window, uint32_t n) {
    cKJString font;
    if (GetWinScriptFontText(window, font, n)) {
        AppendScriptFontText(text, name, font.ToChar());
    }
}

// Gives 0 when no number can be read, which looks the same as a written 0; "-1" becomes
// 0xFFFFFFFF.
uint32_t ScanScriptDecimal(const char* text) {
    int32_t value = 0;
    return ScanScriptText(text, "%d", &value, 1) == 1 ? static_cast<uint32_t>(value) : 0;
}

} // namespace nsVXScriptKindValues
