/*
 * Classifies Thai code units through a type table and derives from it how each one is placed.
 * Drawing levels come from the types of a character and the one before it, with the next one
 * consulted just for tone marks before sara am. Cluster lengths skip the table and compare code
 * units directly. Nothing is kept between calls.
 */
#include "text/KJUTF16.h"

#include <array>

// Thai character types, drawing levels and clusters.

namespace {

constexpr uint32_t kThaiFirst = 0x0E00;
constexpr uint32_t kThaiLast = 0x0E7F;
constexpr uint32_t kSaraAm = 0x0E33;

struct TypeRange {
    uint16_t first;
    uint16_t last;
    int8_t type;
};

// Both ends of a range are included, and no two ranges overlap, so their order does not affect the
// table.
constexpr TypeRange kTypeRanges[] = {
    {0x0E01, 0x0E23, 1},  {0x0E25, 0x0E25, 1},  {0x0E27, 0x0E2E, 1},  {0x0E40, 0x0E44, 2},
    {0x0E30, 0x0E30, 3},  {0x0E32, 0x0E33, 3},  {0x0E45, 0x0E45, 4},  {0x0E24, 0x0E24, 5},
    {0x0E26, 0x0E26, 5},  {0x0E38, 0x0E38, 6},  {0x0E39, 0x0E39, 7},  {0x0E3A, 0x0E3A, 8},
    {0x0E48, 0x0E4B, 9},  {0x0E4C, 0x0E4D, 10}, {0x0E47, 0x0E47, 11}, {0x0E4E, 0x0E4E, 12},
    {0x0E34, 0x0E34, 13}, {0x0E31, 0x0E31, 14}, {0x0E36, 0x0E36, 14}, {0x0E35, 0x0E35, 15},
    {0x0E37, 0x0E37, 15}, {0x0E50, 0x0E59, 16}, {0x0E2F, 0x0E2F, 17}, {0x0E3F, 0x0E3F, 17},
    {0x0E46, 0x0E46, 17}, {0x0E4F, 0x0E4F, 17}, {0x0E5A, 0x0E5B, 17},
};

using TypeTable = std::array<int8_t, kThaiLast - kThaiFirst + 1>;

constexpr TypeTable BuildTypeTable() {
    // Starting from zeroes gives code points outside the ranges, such as U+0E3B to U+0E3E, the
    // type kThaiTypeNone.
    TypeTable table{};
    for (const TypeRange& range : kTypeRanges) {
        for (uint32_t character = range.first; character <= range.last; ++character) {
            table[character - kThaiFirst] = range.type;
        }
    }
    return table;
}

// Built at compile time, so no thread ever sees it half filled.
constexpr TypeTable kTypeTable = BuildTypeTable();

bool IsUpperVowel(int32_t type) {
    return type >= 13 && type <= 15;
}

// A consonant, or a consonant carrying a below mark (sara u, sara uu), under which an upper mark can sit.
bool CarriesUpperMark(int32_t type) {
    // Type 8 is left out, so a tone mark right after U+0E3A gets kThaiLevelNoBase.
    return type == kThaiTypeConsonant || type == 6 || type == 7;
}

} // namespace

bool UTF16IsThaiChar(uint32_t character) {
    return character >= kThaiFirst && character <= kThaiLast;
}

int32_t UTF16GetThaiCharType(uint32_t character) {
    return UTF16IsThaiChar(character) ? kTypeTable[character - kThaiFirst] : kThaiTypeNone;
}

int32_t UTF16GetThaiCharLevel(uint32_t character, uint32_t previous, uint32_t next) {
    const int32_t type = UTF16GetThaiCharType(character);
    // One character back is enough for stacked marks: in U+0E01 U+0E34 U+0E48 the tone mark sees
    // type 13 and goes above the vowel, while after U+0E38 it sees type 6 and sits above the base.
    const int32_t before = UTF16GetThaiCharType(previous);
    switch (type) {
    case 6:
    case 7:
    case 8:
        return before == kThaiTypeConsonant ? kThaiLevelBelowBase : kThaiLevelNoBase;
    case kThaiTypeToneMark:
        // Before sara am, whose circle takes the place above the consonant, the tone mark goes higher.
        if (IsUpperVowel(before) || (before == kThaiTypeConsonant && next == kSaraAm)) {
            return kThaiLevelAboveVowel;
        }
        return CarriesUpperMark(before) ? kThaiLevelAboveBase : kThaiLevelNoBase;
    case 10:
    case 11:
        if (CarriesUpperMark(before)) {
            return kThaiLevelAboveBase;
        }
        return IsUpperVowel(before) ? kThaiLevelAboveVowel : kThaiLevelNoBase;
    case 12:
    case 13:
    case 14:
    case 15:
        return before == kThaiTypeConsonant ? kThaiLevelAboveBase : kThaiLevelNoBase;
    default:
        // Sara am shares type 3 with U+0E30 and U+0E32, so it has to be recognised by its code. A
        // tone mark may stand between it and the consonant.
        if (character == kSaraAm) {
            return before == kThaiTypeConsonant || before == kThaiTypeToneMark ? kThaiLevelBaseLine
                                                                               : kThaiLevelNoBase;
        }
        // Characters without a Thai type end here too, so a Latin letter is on the base line.
        return kThaiLevelBaseLine;
    }
}

bool UTF16IsThaiDecorationChar(uint32_t character) {
    // These ranges cover exactly the types 6 to 15 of the table; a change to one needs the same
    // change in the other.
    return character == 0x0E31 || (character >= 0x0E34 && character <= 0x0E3A) ||
           (character >= 0x0E47 && character <= 0x0E4E);
}

// The first unit is accepted whatever it is, even a stray mark, so a caller stepping through
// non-empty text always advances. U+0E01 U+0E34 U+0E48 U+0E33 gives 4; a third mark in a row would
// start the next cluster.
uint32_t UTF16ThaiCharGroupLength(const KJUnicodeChar* text, uint32_t length) {
    if (text == nullptr || length <= 1) {
        return text == nullptr ? 0 : length;
    }
    if (text[1] == kSaraAm) {
        return 2;
    }
    if (!UTF16IsThaiDecorationChar(text[1])) {
        return 1;
    }
    if (length == 2) {
        return 2;
    }
    if (text[2] == kSaraAm) {
        return 3;
    }
    if (!UTF16IsThaiDecorationChar(text[2])) {
        return 2;
    }
    // The length test comes first because text[3] exists only from four units on.
    return length >= 4 && text[3] == kSaraAm ? 4 : 3;
}
