#pragma once

#include <cstdint>

class cKJString;

// Reading and writing numbers in 8-bit text, splitting delimited text and hexadecimal byte text.
//
// Every function here works in the C locale whatever the process locale is: '.' is the decimal point
// and white space is the C set (space, tab, line feed, vertical tab, form feed, carriage return).
// The functions may be called from any thread. Texts are zero-terminated unless a length is given.
//
// The parsers never fail: text that holds no number gives 0. The formatters return false when the
// buffer is too small and leave a cut, zero-terminated text in it.

// A double in the syntax of the C library's strtod (white space, sign, decimal or hexadecimal digits,
// exponent, "inf", "nan").
double KJAtofA(const char* text);

// A double from decimal text: white space, an optional sign, digits, an optional '.' and digits, an
// optional 'e' or 'E' with an optional sign and digits. There is no infinity, NaN or hexadecimal form.
// The value is the text's number correctly rounded; a magnitude beyond the double range gives an
// infinity, one below it zero.
// `end`, when not null, receives the first character not taken: white space and a sign are taken even
// when no digit follows them, and so is an 'e' without digits ("1e" is read whole as 1.0).
double KJStrtodEnglishA(const char* text, char** end);
double KJAtofEnglishA(const char* text);

// Writes `value` as fixed-point text without exponent into `buffer` of `size` bytes: a '-' for a
// negative value, the integer digits ("0" below 1), then '.' and at most `maxDecimals` decimals. The
// zeros between the point and the first nonzero decimal of a value below 1 are not counted against
// `maxDecimals`. The digits are those of the exact binary value rounded at the 64th decimal, then cut
// (not rounded) after `maxDecimals`, so 0.1 with 24 decimals gives "0.100000000000000005551115" and 2/3
// with 4 gives "0.6666". The text never ends in a zero decimal or a bare point. Infinities and NaN
// give "inf", "-inf" and "nan".
// False when `size` is 0 or less (nothing written) or when the text does not fit: the buffer then
// holds the text cut to at most `size` - 1 characters.
bool KJFtoaEnglishA(double value, char* buffer, int size, int maxDecimals);

// Writes `value` in the manner of "%g" with '.' as the point: fixed-point text by KJFtoaEnglishA with
// `precision` decimals when the decimal exponent lies in [-4, precision), else the value scaled by a
// power of ten into [1, 10) with `precision` - 1 decimals, followed by 'e', the exponent's sign and its
// digits ("1.23456e+6"). Digits are cut, not rounded. False when the text does not fit in `size` bytes.
bool KJFtoaGeneralEnglishA(double value, char* buffer, int size, int precision);

// A signed 64-bit integer: white space, an optional sign, then hexadecimal after "0x" or "0X", octal
// after a leading '0', else decimal, up to the first character that is not a digit of the base. The
// value wraps modulo 2^64 ("08" gives 0, "017" gives 15).
int64_t KJAtoi64A(const char* text);

// Unsigned integers from hexadecimal digits after white space and an optional "0x" or "0X"; at most
// 8 (16) digits are read, further ones are ignored.
uint32_t KJAtoUint32HexA(const char* text);
uint64_t KJAtoUint64HexA(const char* text);

// An unsigned 32-bit integer: hexadecimal when the text begins with "0x" or "0X", else decimal (white
// space and a sign allowed, "-1" gives 0xFFFFFFFF). A value beyond 32 bits gives 0xFFFFFFFF.
uint32_t KJConvertToUint32A(const char* text);

// Splits `length` bytes of `text` into fields at `delimiter` into `fields`, an array of `count`
// strings; on return `count` holds the number of fields stored.
// Spaces and tabs around the whole text and after each delimiter are skipped; with a delimiter other
// than a space, a field's trailing spaces and tabs go too; with a space delimiter, tabs delimit as well.
// A delimiter between an odd number of double quotes belongs to the field, and a field that begins and
// ends with a double quote loses both. A delimiter at the end adds no empty field; one at the start
// gives an empty first field. Text of blanks only gives no field.
// False when the text holds more fields than `count` on entry; the fields that fit are stored.
bool KJParseDelimitedText(const char* text, unsigned int length, char delimiter, cKJString* fields,
                          unsigned int& count);

// Writes two upper-case hexadecimal digits per byte and a terminating zero: `text` must hold
// 2 * `byteCount` + 1 bytes.
void ConvertBinaryDataToASCIIArray(const unsigned char* bytes, uint32_t byteCount, char* text);

// Reads one byte per pair of hexadecimal digits (either case, high digit first) from `length`
// characters of `text` into `bytes`, which must hold (`length` + 1) / 2 bytes. With an odd length the
// last character is the high digit of a last byte whose low digit is 0. A character that is not a
// hexadecimal digit counts as 0 and makes the result false; every byte is written either way.
bool ConvertASCIIArrayToBinaryData(const char* text, uint32_t length, unsigned char* bytes);
