#pragma once

#include <cstdint>

// The fixed tables of the IDEC codec: the intra-coded macroblock syntax of ISO/IEC 11172-2 (the
// coefficient, DC size and address increment codes, the zigzag scan and the default intra quantiser
// matrix), and the alternative intra coefficient table of ISO/IEC 13818-2 that row-order streams may use.
namespace nPixovIdec {

// Scan position -> natural position in an 8 x 8 block.
extern const uint8_t kZigzag[64];
// The default intra quantiser matrix, natural order.
extern const uint8_t kIntraMatrix[64];

// A variable-length code: `length` bits, right-aligned in `bits`.
struct sCode {
    uint16_t bits;
    uint8_t length;
};

// DC size codes, sizes 0 to 8.
extern const sCode kLumaDcSizes[9];
extern const sCode kChromaDcSizes[9];

constexpr int32_t kEscapeLength = 6;  // 000001
constexpr uint16_t kEscapeBits = 0x01;
constexpr int32_t kEndOfBlockLength = 2;  // 10
constexpr uint16_t kEndOfBlockBits = 0x2;

// Coefficient codes without their sign bit, for runs below 32 and levels up to 40; length 0 where the
// table has no code for the pair.
const sCode& CoefficientCode(int32_t run, int32_t level);

// What the next 16 bits of a block's coefficient data start with.
struct sCoefficientEntry {
    uint8_t run;
    uint8_t level;   // 0 for the two special codes
    uint8_t length;  // bits of the code without the sign; 0 when the bits start no code
    uint8_t kind;    // kCoefficient, kEndOfBlock or kEscape
};
constexpr uint8_t kCoefficient = 0;
constexpr uint8_t kEndOfBlock = 1;
constexpr uint8_t kEscape = 2;

// Looks up 16 peeked bits (the first bit in bit 15) in the coefficient table in its form after the
// first coefficient (10 ends the block, 11 is run 0 level 1).
const sCoefficientEntry& CoefficientEntry(uint32_t peeked16);

// The same look-up in the alternative intra table of MPEG-2 video (0110 ends the block, 10 is run 0 level
// 1): its own codes for patterns of 512 and more, the standard table's below.
const sCoefficientEntry& AlternativeCoefficientEntry(uint32_t peeked16);

// Macroblock address increment codes looked up by 11 peeked bits: the increment (1 to 33), or
// kAddressStuffing, kAddressEscape, or 0 when the bits start no code.
struct sAddressEntry {
    uint8_t increment;
    uint8_t length;
};
constexpr uint8_t kAddressStuffing = 34;
constexpr uint8_t kAddressEscape = 35;
const sAddressEntry& AddressEntry(uint32_t peeked11);

} // namespace nPixovIdec
