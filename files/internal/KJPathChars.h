#pragma once

#include <cstdint>

// Byte tests shared by the path sources.
namespace nKJPathChars {

constexpr char kBackslash = '\\';

constexpr bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// ASCII letters only, so UTF-8 sequences never change.
constexpr char FoldASCII(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Order of two byte ranges: the first differing byte (as unsigned, ASCII folded unless
// `caseSensitive`), then the length difference.
inline int32_t CompareBytes(const char* a, uint32_t aLength, const char* b, uint32_t bLength,
                            bool caseSensitive) {
    const uint32_t common = aLength < bLength ? aLength : bLength;
    for (uint32_t i = 0; i < common; ++i) {
        const char x = caseSensitive ? a[i] : FoldASCII(a[i]);
        const char y = caseSensitive ? b[i] : FoldASCII(b[i]);
        if (x != y)
            return static_cast<int32_t>(static_cast<unsigned char>(x)) - static_cast<unsigned char>(y);
    }
    return static_cast<int32_t>(aLength) - static_cast<int32_t>(bLength);
}

} // namespace nKJPathChars
