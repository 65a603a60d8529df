#pragma once

#include <cstdint>

class cIVXFont;
class cKJString;

// Makes a font from a font-style line: up to four comma-separated fields, split as delimited text
// (blanks around fields dropped, double quotes keep commas in a field):
//   0 face name, given to the font system as it is;
//   1 size (decimal, or hexadecimal after "0x");
//   2 up to 12 attributes separated by "|", each "key" or "key=value": bold, italic, under(line),
//     strike(through), shadow, aa=none|color|bg|background, color=R,G,B, bgcolor=R,G,B, gamma, sharpness,
//     xscale, yscale, linespacing, charspacing, private. Keys are compared in lower case, values as
//     written; later values replace earlier ones and unknown keys are ignored;
//   3 the style's id in hexadecimal ("0x" optional), written to `styleId`.
// The font is acquired shared unless "private" is given. Its antialiasing, colours, gamma, sharpness,
// scaling and spacing are set only when the control factory service exists, the controls being the
// fonts' users.
//
// Returns the font with one reference for the caller, or null: without the font system (`styleId` is then
// left alone) or when it finds no font (`styleId` is written). `styleId` may be null. Main thread.
cIVXFont* CreateFontStyleFromSpecification(const cKJString& styleLine, uint32_t* styleId);
