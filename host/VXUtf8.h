#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::host {

// The code point of the strict UTF-8 sequence at `text`, of at most `available` bytes, and its
// length; 0 for a byte that begins no such sequence (overlong forms, surrogates and values past
// U+10FFFF included). Bytes are read in order and reading stops at the first that does not continue
// the sequence, so a NUL-terminated text may pass any `available`: its terminator ends every sequence.
inline size_t DecodeUtf8(const char* text, size_t available, uint32_t& codePoint) {
    if (available == 0)
        return 0;
    const auto lead = static_cast<uint8_t>(text[0]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length;
    uint32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (available < length)
        return 0;
    for (size_t index = 1; index < length; ++index) {
        const auto next = static_cast<uint8_t>(text[index]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace vx::host
