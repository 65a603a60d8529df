/*
 * Keeps the variable-length codes as readable bit strings and expands them, on first use, into
 * direct look-up tables. A decoder peeks a fixed number of bits, uses them as an index and gets
 * the value together with the code's true length, so it knows how many bits to consume. This works
 * because each code is copied to every index that begins with it. The same coefficient list also
 * fills a table by run and level, which gives the code for a pair. Entries that no code reaches
 * keep length 0.
 */
#include "imagelib/internal/PixovIDECTables.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace nPixovIdec {

// Natural positions count along rows of eight: scan position 2 maps to 8, the first column of the
// second row.
const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Stored by natural position, so data in scan order needs kZigzag first: scan position 2 is
// natural position 8, whose divisor is 16.
const uint8_t kIntraMatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                  19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                  22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                  26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// The index is the size, and the length is needed because leading zeros count: size 0 is 100 and
// size 1 is 00, two bits even though the value is 0.
const sCode kLumaDcSizes[9] = {{0x4, 3}, {0x0, 2}, {0x1, 2}, {0x5, 3}, {0x6, 3},
                               {0xE, 4}, {0x1E, 5}, {0x3E, 6}, {0x7E, 7}};
const sCode kChromaDcSizes[9] = {{0x0, 2}, {0x1, 2}, {0x2, 2}, {0x6, 3}, {0xE, 4},
                                 {0x1E, 5}, {0x3E, 6}, {0x7E, 7}, {0xFE, 8}};

namespace {

// One listed code, written as text so that its leading zeros and length stay visible. The address
// list reuses the type with the increment in run and 0 in level.
struct sListedCode {
    const char* bits;
    uint8_t run;
    uint8_t level;
};

// The coefficient codes of the standard, without the sign bit (the run 0, level 1 code in the form used
// after the first coefficient).
constexpr sListedCode kCoefficientCodes[] = {
    {"11", 0, 1},
    {"011", 1, 1},
    {"0100", 0, 2},
    {"0101", 2, 1},
    {"00101", 0, 3},
    {"00111", 3, 1},
    {"00110", 4, 1},
    {"000110", 1, 2},
    {"000111", 5, 1},
    {"000101", 6, 1},
    {"000100", 7, 1},
    {"0000110", 0, 4},
    {"0000100", 2, 2},
    {"0000111", 8, 1},
    {"0000101", 9, 1},
    {"00100110", 0, 5},
    {"00100001", 0, 6},
    {"00100101", 1, 3},
    {"00100100", 3, 2},
    {"00100111", 10, 1},
    {"00100011", 11, 1},
    {"00100010", 12, 1},
    {"00100000", 13, 1},
    {"0000001010", 0, 7},
    {"0000001100", 1, 4},
    {"0000001011", 2, 3},
    {"0000001111", 4, 2},
    {"0000001001", 5, 2},
    {"0000001110", 14, 1},
    {"0000001101", 15, 1},
    {"0000001000", 16, 1},
    {"000000011101", 0, 8},
    {"000000011000", 0, 9},
    {"000000010011", 0, 10},
    {"000000010000", 0, 11},
    {"000000011011", 1, 5},
    {"000000010100", 2, 4},
    {"000000011100", 3, 3},
    {"000000010010", 4, 3},
    {"000000011110", 6, 2},
    {"000000010101", 7, 2},
    {"000000010001", 8, 2},
    {"000000011111", 17, 1},
    {"000000011010", 18, 1},
    {"000000011001", 19, 1},
    {"000000010111", 20, 1},
    {"000000010110", 21, 1},
    {"0000000011010", 0, 12},
    {"0000000011001", 0, 13},
    {"0000000011000", 0, 14},
    {"0000000010111", 0, 15},
    {"0000000010110", 1, 6},
    {"0000000010101", 1, 7},
    {"0000000010100", 2, 5},
    {"0000000010011", 3, 4},
    {"0000000010010", 5, 3},
    {"0000000010001", 9, 2},
    {"0000000010000", 10, 2},
    {"0000000011111", 22, 1},
    {"0000000011110", 23, 1},
    {"0000000011101", 24, 1},
    {"0000000011100", 25, 1},
    {"0000000011011", 26, 1},
    {"00000000011111", 0, 16},
    {"00000000011110", 0, 17},
    {"00000000011101", 0, 18},
    {"00000000011100", 0, 19},
    {"00000000011011", 0, 20},
    {"00000000011010", 0, 21},
    {"00000000011001", 0, 22},
    {"00000000011000", 0, 23},
    {"00000000010111", 0, 24},
    {"00000000010110", 0, 25},
    {"00000000010101", 0, 26},
    {"00000000010100", 0, 27},
    {"00000000010011", 0, 28},
    {"00000000010010", 0, 29},
    {"00000000010001", 0, 30},
    {"00000000010000", 0, 31},
    {"000000000011000", 0, 32},
    {"000000000010111", 0, 33},
    {"000000000010110", 0, 34},
    {"000000000010101", 0, 35},
    {"000000000010100", 0, 36},
    {"000000000010011", 0, 37},
    {"000000000010010", 0, 38},
    {"000000000010001", 0, 39},
    {"000000000010000", 0, 40},
    {"000000000011111", 1, 8},
    {"000000000011110", 1, 9},
    {"000000000011101", 1, 10},
    {"000000000011100", 1, 11},
    {"000000000011011", 1, 12},
    {"000000000011010", 1, 13},
    {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15},
    {"0000000000010010", 1, 16},
    {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18},
    {"0000000000010100", 6, 3},
    {"0000000000011010", 11, 2},
    {"0000000000011001", 12, 2},
    {"0000000000011000", 13, 2},
    {"0000000000010111", 14, 2},
    {"0000000000010110", 15, 2},
    {"0000000000010101", 16, 2},
    {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1},
    {"0000000000011101", 29, 1},
    {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1},
};

// The alternative intra coefficient codes of ISO/IEC 13818-2 (its table one) that differ from the codes
// above: every code whose 16-bit pattern is 512 or more, end of block (0110) and escape included. Patterns
// below 512 (codes that start with eight zeros) are the same in both tables.
constexpr uint16_t kAlternativeEndOfBlockBits = 0x6;  // 0110
constexpr uint8_t kAlternativeEndOfBlockLength = 4;
// Here 10 is a coefficient, run 0 level 1, and 11 is no code by itself but begins longer ones such
// as 110 and 11100.
constexpr sListedCode kAlternativeCodes[] = {
    {"10", 0, 1},         {"010", 1, 1},        {"110", 0, 2},        {"00101", 2, 1},      {"0111", 0, 3},
    {"00111", 3, 1},      {"000110", 4, 1},     {"00110", 1, 2},      {"000111", 5, 1},     {"0000110", 6, 1},
    {"0000100", 7, 1},    {"11100", 0, 4},      {"0000111", 2, 2},    {"0000101", 8, 1},    {"1111000", 9, 1},
    {"11101", 0, 5},      {"000101", 0, 6},     {"1111001", 1, 3},    {"00100110", 3, 2},   {"1111010", 10, 1},
    {"00100001", 11, 1},  {"00100101", 12, 1},  {"00100100", 13, 1},  {"000100", 0, 7},     {"00100111", 1, 4},
    {"11111100", 2, 3},   {"11111101", 4, 2},   {"000000100", 5, 2},  {"000000101", 14, 1}, {"000000111", 15, 1},
    {"0000001101", 16, 1}, {"1111011", 0, 8},   {"1111100", 0, 9},    {"00100011", 0, 10},  {"00100010", 0, 11},
    {"00100000", 1, 5},   {"0000001100", 2, 4}, {"11111010", 0, 12},  {"11111011", 0, 13},  {"11111110", 0, 14},
    {"11111111", 0, 15},
};

// The stuffing and escape marks, 34 and 35, lie just above the largest real increment, 33, so one
// field can carry all three meanings.
constexpr sListedCode kAddressCodes[] = {
    {"1", 1, 0},           {"011", 2, 0},         {"010", 3, 0},         {"0011", 4, 0},
    {"0010", 5, 0},        {"00011", 6, 0},       {"00010", 7, 0},       {"0000111", 8, 0},
    {"0000110", 9, 0},     {"00001011", 10, 0},   {"00001010", 11, 0},   {"00001001", 12, 0},
    {"00001000", 13, 0},   {"00000111", 14, 0},   {"00000110", 15, 0},   {"0000010111", 16, 0},
    {"0000010110", 17, 0}, {"0000010101", 18, 0}, {"0000010100", 19, 0}, {"0000010011", 20, 0},
    {"0000010010", 21, 0}, {"00000100011", 22, 0}, {"00000100010", 23, 0}, {"00000100001", 24, 0},
    {"00000100000", 25, 0}, {"00000011111", 26, 0}, {"00000011110", 27, 0}, {"00000011101", 28, 0},
    {"00000011100", 29, 0}, {"00000011011", 30, 0}, {"00000011010", 31, 0}, {"00000011001", 32, 0},
    {"00000011000", 33, 0}, {"00000001111", kAddressStuffing, 0}, {"00000001000", kAddressEscape, 0},
};

// Turns a string of binary digits into a right-aligned value and sets length to the digit count:
// "0101" gives 5 and 4. The value has 16 bits, so longer strings would lose their first digits.
uint16_t Bits(const char* text, uint8_t& length) {
    uint16_t value = 0;
    length = 0;
    for (; text[length] != '\0'; ++length) {
        value = static_cast<uint16_t>(value << 1 | (text[length] == '1' ? 1 : 0));
    }
    return value;
}

// Two views of the same list: codes is indexed by run and level, entries by the next 16 bits of
// the stream. Both start zeroed before the constructor body runs, so pairs and patterns without a
// code report length 0.
struct sCoefficientTables {
    sCode codes[32][41] = {};
    std::vector<sCoefficientEntry> entries = std::vector<sCoefficientEntry>(65536, sCoefficientEntry{0, 0, 0, 0});

    // Fills every 16-bit pattern that starts with a code.
    void Fill(uint16_t bits, uint8_t length, const sCoefficientEntry& entry) {
        // The code is shifted to the top of 16 bits and the free low bits take every value. The
        // code 0100 has length 4, so it fills 4096 entries, 0x4000 to 0x4FFF.
        const uint32_t first = uint32_t{bits} << (16 - length);
        const uint32_t count = 1u << (16 - length);
        for (uint32_t i = 0; i < count; ++i) {
            entries[first + i] = entry;
        }
    }

    sCoefficientTables() {
        for (const sListedCode& listed : kCoefficientCodes) {
            uint8_t length = 0;
            const uint16_t bits = Bits(listed.bits, length);
            codes[listed.run][listed.level] = {bits, length};
            Fill(bits, length, {listed.run, listed.level, length, kCoefficient});
        }
        // The two special codes go into entries only, since they have no run and level. End of
        // block, 10, takes 0x8000 to 0xBFFF, just below the range of 11, which is run 0 level 1.
        Fill(kEndOfBlockBits, kEndOfBlockLength, {0, 0, kEndOfBlockLength, kEndOfBlock});
        Fill(kEscapeBits, kEscapeLength, {0, 0, kEscapeLength, kEscape});
    }
};

// Built on the first call, and the language makes that initialisation happen once even with
// several threads. It also lets the alternative table use this one without depending on the order
// of static objects.
const sCoefficientTables& CoefficientTables() {
    static const sCoefficientTables tables;
    return tables;
}

// The alternative table: patterns below 512 as in the standard table, the others from the list above.
struct sAlternativeTables {
    std::vector<sCoefficientEntry> entries;

    void Fill(uint16_t bits, uint8_t length, const sCoefficientEntry& entry) {
        const uint32_t first = uint32_t{bits} << (16 - length);
        std::fill_n(entries.begin() + first, size_t{1} << (16 - length), entry);
    }

    sAlternativeTables() : entries(65536, sCoefficientEntry{0, 0, 0, 0}) {
        const std::vector<sCoefficientEntry>& standard = CoefficientTables().entries;
        // A pattern below 512 has its first seven bits zero. The code 00000000011111, run 0 level
        // 16, covers 124 to 127 and is taken over this way. The codes filled in afterwards all
        // begin at 512 or above, so they leave the copied part alone.
        std::copy(standard.begin(), standard.begin() + 512, entries.begin());
        for (const sListedCode& listed : kAlternativeCodes) {
            uint8_t length = 0;
            const uint16_t bits = Bits(listed.bits, length);
            Fill(bits, length, {listed.run, listed.level, length, kCoefficient});
        }
        // End of block is 0110 in this table and fills 0x6000 to 0x6FFF; the escape code keeps the
        // pattern it has in the standard table.
        Fill(kAlternativeEndOfBlockBits, kAlternativeEndOfBlockLength,
             {0, 0, kAlternativeEndOfBlockLength, kEndOfBlock});
        Fill(kEscapeBits, kEscapeLength, {0, 0, kEscapeLength, kEscape});
    }
};

struct sAddressTables {
    sAddressEntry entries[2048] = {};
    sAddressTables() {
        for (const sListedCode& listed : kAddressCodes) {
            uint8_t length = 0;
            const uint16_t bits = Bits(listed.bits, length);
            // Same expansion as for coefficients, but over 11 bits, the longest address code. The
            // code 011 has length 3, so it fills 768 to 1023 with increment 2. Stuffing and escape
            // use all 11 bits and take one entry each.
            const uint32_t first = uint32_t{bits} << (11 - length);
            for (uint32_t i = 0; i < (1u << (11 - length)); ++i) {
                entries[first + i] = {listed.run, length};
            }
        }
    }
};

} // namespace

// Gives a zero-length code both for pairs outside the table and for pairs inside it that have no
// code, such as run 2 level 6. Callers must test the length before using the bits. The reference
// stays valid because it points to static storage.
const sCode& CoefficientCode(int32_t run, int32_t level) {
    static const sCode none = {0, 0};
    if (run < 0 || run >= 32 || level < 1 || level > 40) {
        return none;
    }
    return CoefficientTables().codes[run][level];
}

// The mask keeps the index in range and ignores higher bits, so a wider word may be passed. 0x4ABC
// starts with 0100 and gives run 0, level 2, length 4; the sign bit is not part of that length.
const sCoefficientEntry& CoefficientEntry(uint32_t peeked16) { return CoefficientTables().entries[peeked16 & 0xFFFF]; }

const sCoefficientEntry& AlternativeCoefficientEntry(uint32_t peeked16) {
    static const sAlternativeTables tables;
    return tables.entries[peeked16 & 0xFFFF];
}

// The low 11 bits select the entry, so the peeked bits must be right-aligned. An increment of 0
// means that they start no code.
const sAddressEntry& AddressEntry(uint32_t peeked11) {
    static const sAddressTables tables;
    return tables.entries[peeked11 & 0x7FF];
}

} // namespace nPixovIdec
