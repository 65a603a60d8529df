#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KRN::ime {

// The characters of a NUL-terminated UTF-8 text; a malformed sequence counts as one U+FFFD, and a
// character cut off by the end of the text is dropped.
inline std::vector<char32_t> DecodeUTF8(const char* text) {
    std::vector<char32_t> characters;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; bytes[i] != 0;) {
        const unsigned char lead = bytes[i];
        const size_t size = lead < 0x80                   ? 1
                            : lead >= 0xF0 && lead < 0xF8 ? 4
                            : lead >= 0xE0                ? 3
                            : lead >= 0xC0                ? 2
                                                          : 0;
        char32_t value = size == 1 ? lead : size == 0 ? 0 : char32_t(lead & (0x7F >> size));
        bool whole = size != 0;
        for (size_t k = 1; whole && k < size; ++k) {
            if (bytes[i + k] == 0)
                return characters;
            whole = (bytes[i + k] & 0xC0) == 0x80;
            value = (value << 6) | (bytes[i + k] & 0x3F);
        }
        characters.push_back(whole && value <= 0x10FFFF ? value : 0xFFFD);
        i += whole ? size : 1;
    }
    return characters;
}

// Appends the UTF-16 code units of a character.
inline void AppendUTF16(char32_t character, std::vector<uint16_t>& units) {
    if (character >= 0x10000) {
        character -= 0x10000;
        units.push_back(static_cast<uint16_t>(0xD800 + (character >> 10)));
        units.push_back(static_cast<uint16_t>(0xDC00 + (character & 0x3FF)));
    } else {
        units.push_back(static_cast<uint16_t>(character));
    }
}

// Appends the UTF-8 bytes of a character.
inline void AppendUTF8(char32_t c, std::string& bytes) {
    if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += static_cast<char>(0xE0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (c >> 18));
        bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The UTF-8 form of UTF-16 code units; a surrogate without its partner becomes U+FFFD.
inline std::string EncodeUTF8(const uint16_t* units, size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUTF8(c, bytes);
    }
    return bytes;
}

} // namespace KRN::ime
