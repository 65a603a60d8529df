/*
 * Converts a 128-bit checksum between its 16 bytes, four 32-bit words and hexadecimal text. Word
 * and SetWord pack the bytes with shifts, so the result does not depend on the machine's byte
 * order, and the constructor, FormatCrc128 and ParseCrc128 all go through them.
 */
#include "family/common/QVCrc128.h"

#include <cctype>

cQVCrc128::cQVCrc128(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3) {
    SetWord(0, word0);
    SetWord(1, word1);
    SetWord(2, word2);
    SetWord(3, word3);
}

uint32_t cQVCrc128::Word(uint32_t index) const {
    const uint8_t* p = &bytes[index * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void cQVCrc128::SetWord(uint32_t index, uint32_t value) {
    // With the most significant byte first, the byte-wise comparison orders checksums as their
    // words would, word 0 first.
    uint8_t* p = &bytes[index * 4];
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

cIVXString& FormatCrc128(const cQVCrc128& checksum, cIVXString& out) {
    return out.Sprintf("%08x%08x%08x%08x", checksum.Word(0), checksum.Word(1), checksum.Word(2),
                       checksum.Word(3));
}

namespace {

// Leading white space and an optional "0x" prefix, then up to 8 hexadecimal digits of either case;
// reading stops at the first other character.
uint32_t ReadHexPiece(const char* text, uint32_t length) {
    uint32_t position = 0;
    // isspace needs a value in the unsigned char range; a plain char may be negative.
    while (position < length && std::isspace(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    // Each piece may lose a prefix: "0x12345678" fills word 3 from its last eight characters, and
    // the remaining "0x" reads as 0 for word 2.
    if (position + 1 < length && text[position] == '0' &&
        (text[position + 1] == 'x' || text[position + 1] == 'X')) {
        position += 2;
    }
    uint32_t value = 0;
    for (uint32_t digits = 0; position < length && digits < 8; ++position, ++digits) {
        const char c = text[position];
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = uint32_t(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = uint32_t(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = uint32_t(c - 'A' + 10);
        } else {
            break;
        }
        value = (value << 4) | digit;
    }
    return value;
}

} // namespace

void ParseCrc128(const cIVXString& text, cQVCrc128& out) {
    out = cQVCrc128();
    const char* data = text.Data();
    uint32_t end = text.Strlen();
    for (int word = 3; word >= 0 && end > 0; --word) {
        // "123456789abc" gives word 3 0x56789abc, then word 2 0x1234 from the four characters
        // left.
        const uint32_t start = end > 8 ? end - 8 : 0;
        out.SetWord(uint32_t(word), ReadHexPiece(data + start, end - start));
        end = start;
    }
}
