#pragma once

#include <cstdint>

#include "text/KJString.h"

class cIVXAny;

// The value texts of the XML form, shared by both key kinds.
namespace nVXPropertySetValueText {

// The element text of a number, string or boolean value. False for a string set (its members are
// elements of their own) and for a kind the form does not know.
bool ToText(const cIVXAny& value, cKJString& text);

// True for the kinds the XML form can hold.
bool IsKnownKind(const cIVXAny& value);

// A float in the English form, read back by ParseFloat32 as the same value: at most ten decimals after
// the leading zeros, which is more than single precision needs; "inf", "-inf" and "nan" for the values
// without digits.
void FormatFloat32(float value, cKJString& text);
float ParseFloat32(const char* text);

// A signed number as "%d" scans it (white space, sign, decimal digits up to the first other character).
// False when the text holds no number or one outside the 32-bit range.
bool ParseSint32(const char* text, int32_t& value);

// Whether two names are equal with the ASCII letters folded.
bool NamesEqual(const char* left, const char* right);

} // namespace nVXPropertySetValueText
