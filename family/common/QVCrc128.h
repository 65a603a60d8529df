#pragma once

#include <array>
#include <cstdint>

#include "text/KJString.h"

// The 128-bit checksum of a package: 16 bytes compared byte by byte. Seen as four 32-bit words, word k
// holds bytes 4k to 4k+3 with byte 4k the most significant.
struct cQVCrc128 {
    std::array<uint8_t, 16> bytes{};

    cQVCrc128() = default;
    // From four words, word 0 first.
    cQVCrc128(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3);

    uint32_t Word(uint32_t index) const;
    void SetWord(uint32_t index, uint32_t value);

    bool operator==(const cQVCrc128& other) const = default;
    auto operator<=>(const cQVCrc128& other) const = default;
};

// The checksum as 32 lower-case hexadecimal digits, word 0 first ("%08x%08x%08x%08x"). Gives `out`.
cIVXString& FormatCrc128(const cQVCrc128& checksum, cIVXString& out);

// Reads the checksum back from text: from the end backwards, pieces of up to 8 characters are read as
// hexadecimal into word 3, then 2, 1 and 0 until the text is used up; characters before the last 32 are
// ignored. Words that receive no piece stay 0.
void ParseCrc128(const cIVXString& text, cQVCrc128& out);
