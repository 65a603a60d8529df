#pragma once

#include <cstdint>

#include "text/KJChar.h"

class cIVXString;

// Text encodings are named by signed 32-bit ids. Lengths are always counted in units of the encoding
// concerned: bytes, 16-bit units or 32-bit units. UTF-16 and UTF-32 are in host byte order, and their
// buffers must be aligned to their unit.
//
// Any id other than those below names a host code page (932, 936, 949, 950, 1252, 10000 Mac Roman …),
// converted through the emulated MultiByteToWideChar and WideCharToMultiByte.
constexpr int32_t kEncodingASCII = 0; // Text whose bytes are all below 0x80.
constexpr int32_t kEncodingUTF8 = 8;
constexpr int32_t kEncodingUTF16 = 16;
constexpr int32_t kEncodingUTF32 = 32;
constexpr int32_t kEncodingSystem = -1;    // GetCurrentSystemCodePage().
constexpr int32_t kEncodingFramework = -2; // GetCurrentFrameworkCodePage(), always UTF-8.

// The encoding of framework strings: always kEncodingUTF8.
int32_t GetCurrentFrameworkCodePage();
// The host's code page. It is computed once and cached (KJSetlocaleA drops the cache); on this host it
// is always kEncodingUTF8. Safe on any thread.
int32_t GetCurrentSystemCodePage();

// Converts `sourceLength` units in `sourceEncoding` into `destination`. `destinationLength` is in-out: the
// capacity in destination units on entry, the units written on return. Returns the source units consumed,
// which is less than `sourceLength` when the destination was full or the text was malformed (the text
// converted before that point stays in the destination), and 0 for a pair of encodings that cannot be
// converted, a failing code-page conversion, or a conversion between different encodings in place.
//
// Text that is plain ASCII is copied. Malformed UTF-8 stops the conversion at the first bad sequence.
// Code points above U+FFFF become surrogate pairs in UTF-16 and one unit in UTF-32; one that no longer
// fits the destination stops the conversion before it. Code points beyond U+10FFFF (5- and 6-byte
// sequences, UTF-32 units above 0x10FFFF) become U+FFFD. Lone surrogates pass through as they are.
// Source and destination must not overlap unless they are the same buffer.
uint32_t ConvertStringEncoding(const void* source, uint32_t sourceLength, int32_t sourceEncoding,
                               void* destination, uint32_t& destinationLength, int32_t destinationEncoding);
// A buffer in the given encoding into a framework string, which is replaced by the converted text (also
// when only a part converted). Returns the source units consumed.
uint32_t ConvertStringEncoding(const void* source, uint32_t sourceLength, int32_t sourceEncoding,
                               cIVXString& result);
// A framework string into a buffer; `destinationLength` is in-out as above. Returns the bytes consumed.
uint32_t ConvertStringEncoding(const cIVXString& source, void* destination, uint32_t& destinationLength,
                               int32_t destinationEncoding);
// A string holding bytes of `sourceEncoding` into a framework string. True when the whole text was
// converted; `result` then holds it. False for UTF-16 and UTF-32, which a byte string cannot hold; on
// false `result` holds what was converted before the failure.
bool ConvertStringEncoding(const cIVXString& source, int32_t sourceEncoding, cIVXString& result);
// A framework string into a string holding bytes of `resultEncoding`; true and false as above.
bool ConvertStringEncoding(const cIVXString& source, cIVXString& result, int32_t resultEncoding);

// Measuring. Each takes a pointer, a length in units and an encoding, and answers in units; a length of
// 0 always answers 0. A surrogate pair in UTF-16 counts as one character of two units.

// Units of the character that starts at `text`. In UTF-8, a lead byte followed by one trail byte gives
// the full length of its sequence, capped at `length`; anything else is one byte.
uint32_t GetCharLength(const void* text, uint32_t length, int32_t encoding);
// Units of the character that ends at `end`; `length` is the number of units available before it.
uint32_t GetPreviousCharLength(const void* end, uint32_t length, int32_t encoding);
// Units of the composed character (a Thai cluster: a base and its marks) that starts at `text`.
uint32_t GetComposedCharLength(const void* text, uint32_t length, int32_t encoding);
// Units of the composed character that ends at `end`; `length` is the number of units before it.
uint32_t GetPreviousComposedCharLength(const void* end, uint32_t length, int32_t encoding);
// The character at `text` as one UTF-16 unit. `length` is in-out: the units available on entry, the units
// of the character on return. A character that one unit cannot hold answers U+FFFD with its full length;
// malformed text answers 0 with a length of 0.
KJUnicodeChar GetUTF16Character(const void* text, uint32_t& length, int32_t encoding);
// The character that ends at `end`, as above; `length` is the number of units available before it.
KJUnicodeChar GetPreviousUTF16Character(const void* end, uint32_t& length, int32_t encoding);
// Number of characters in the text.
uint32_t GetGlyphCountFromString(const void* text, uint32_t length, int32_t encoding);
// Units taken by the first `glyphCount` characters of `text`. Reading never goes beyond `availableUnits`;
// callers that leave it out must know that the text holds that many characters.
constexpr uint32_t kUnknownTextLength = 0xFFFFFFFF;
uint32_t LengthFromGlyphCount(const void* text, uint32_t glyphCount, int32_t encoding,
                              uint32_t availableUnits = kUnknownTextLength);

// Whether the byte starts a multi-byte character: UTF-8 bytes 0xC0-0xFD, double-byte lead bytes of code
// pages 100 and above.
bool IsLeadByte(char byte, int32_t encoding);
// Bytes that follow the lead byte.
uint32_t GetFollowByteCount(char byte, int32_t encoding);
// Bytes that follow a UTF-8 lead byte: 1 for 0xC2-0xDF up to 5 for 0xFC-0xFD, 0 for everything else.
uint32_t UTF8GetFollowByteCount(unsigned char byte);
// True when the whole buffer is well-formed UTF-8: sequences of up to 6 bytes, no overlong forms, none cut
// short. Encoded surrogates are accepted.
bool UTF8IsStringValid(const unsigned char* bytes, uint32_t length);
// Lead bytes of the double-byte code pages 932, 936, 949 and 950; false for every other code page.
bool MBCSIsLeadByte(char byte, int32_t codePage);
// 1 for a lead byte of a double-byte code page, else 0.
uint32_t MBCSGetFollowByteCount(char byte, int32_t codePage);
