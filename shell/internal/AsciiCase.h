#pragma once

namespace KRN::internal {

// The run-time library's case tables change only characters 0-127; bytes compare as signed values,
// so 0x80-0xFF order before every ASCII character.
inline int FoldedByte(char byte) {
    const signed char value = static_cast<signed char>(byte);
    return value >= 'A' && value <= 'Z' ? value + ('a' - 'A') : value;
}

inline char LowerAscii(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : byte;
}

inline char UpperAscii(char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - ('a' - 'A')) : byte;
}

} // namespace KRN::internal
