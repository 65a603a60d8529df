#pragma once

// Values the kinds' readers and writers share: colours in the screen's native format, fonts given by id or
// by name, and decimal fields of option strings. Main thread only.

#include <cstdint>

#include "text/KJString.h"
#include "ui/scripts/VXScriptInterfaces.h"
#include "ui/scripts/VXUIScriptWriter.h"

class cIVXFont;
class cIVXWin;

namespace nsVXScriptKindValues {

// The graphic system's native value of a colour, 0 without a graphic system.
uint32_t NativeFromRGB(uint8_t red, uint8_t green, uint8_t blue);
// A colour property "(r,g,b)" as a native value; false (native untouched) when absent or no colour.
bool GetScriptPropertyNative(const cVXScriptPropertyArray& properties, uint32_t id, uint32_t& native);
// "(r,g,b)" read from a text as a native value; false when it is no colour.
bool NativeFromText(const char* text, uint32_t& native);
// The colour of a native value for the writers; black when the graphic system cannot convert it.
tScriptRGB RGBFromNative(uint32_t native);
// "name=(r,g,b) " of a native value; (0,0,0) when the graphic system cannot convert it.
void AppendScriptNative(cIVXString& text, const char* name, uint32_t native);

// How a font property was given.
enum class tScriptFontForm { kAbsent, kId, kName };
// Reads the font property `id`: a number is a font id, recorded under the value parameter n and looked up
// in the control factory (`font` is then that font, or null when the factory has none); a text is a font
// name, recorded only (`font` null). Anything else records nothing.
tScriptFontForm ReadScriptFont(cIVXWin* window, const cVXScriptPropertyArray& properties, uint32_t id,
                               uint32_t n, cIVXFont*& font);
// The control factory's font mapped to "main9" (borrowed), or null.
cIVXFont* Main9Font();
// "name=font " with the font text of the value parameter n, nothing without that parameter. A text that a
// bare word cannot carry (a blank, a quote, "<", ">" or "=" in it, or empty) is written quoted, so that a
// family name such as "DejaVu Sans" reads back whole.
void AppendScriptFontItem(cIVXString& text, const char* name, cIVXWin* window, uint32_t n);
// "name=font " of a font text, quoted by the same rule.
void AppendScriptFontText(cIVXString& text, const char* name, const char* font);

// The leading decimal number of a field (white space, a sign and digits that fit in 32 bits), as a
// 32-bit value; 0 when the field does not start with one.
uint32_t ScanScriptDecimal(const char* text);

} // namespace nsVXScriptKindValues
