#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/Win32Types.h"

namespace KRN::internal {

// The text encodings behind the Win32 code pages. The single-byte ones convert exactly as glibc's
// iconv converts "CP1252", "ISO-8859-1", "MACINTOSH" and the other Windows code pages ("CP874",
// "CP1250" to "CP1258"); the double-byte Windows code pages ("CP932", "CP936", "CP949", "CP950") go
// through iconv itself. UTF-8 is read strictly (no overlong forms, no encoded surrogates, nothing above
// U+10FFFF).
enum class Encoding {
    kUtf8,
    kWindowsLatin1,
    kIsoLatin1,
    kMacRoman,
    kWindows874,
    kWindows1250,
    kWindows1251,
    kWindows1253,
    kWindows1254,
    kWindows1255,
    kWindows1256,
    kWindows1257,
    kWindows1258,
    kWindows932,
    kWindows936,
    kWindows949,
    kWindows950,
};

Encoding EncodingOfCodePage(UINT codePage);

// Decodes `length` bytes into UTF-16 (characters above U+FFFF as surrogate pairs). Writes the first
// `capacity` units to `out` and stores in *units how many the whole text takes. False at a byte
// sequence the encoding does not define (*units is then not written; `out` may hold a prefix).
bool DecodeText(Encoding encoding, const uint8_t* bytes, size_t length, char16_t* out, size_t capacity,
                size_t* units);

// Encodes `length` UTF-16 units. Characters the encoding cannot hold, unpaired surrogates among them,
// become the byte `replacement` (one per character) and set *replaced when it is given. Writes the
// first `capacity` bytes to `out` and returns how many the whole text takes.
size_t EncodeText(Encoding encoding, const char16_t* units, size_t length, char replacement, char* out,
                  size_t capacity, bool* replaced);

// UTF-8 and UTF-16 strings of the emulation's A and W forms; what cannot be converted becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

} // namespace KRN::internal
