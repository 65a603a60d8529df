#include "app/projects/support/JQImageHash.h"

#include <array>
#include <cstring>

#include "files/KJHash.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define JQ_HAS_FOLDING 1
#endif

namespace nPendra {

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;

// x^n mod P, most significant coefficient first as in the CRC register.
constexpr uint32_t PowerOfX(uint32_t n) {
    uint32_t value = 1; // x^0
    for (uint32_t i = 0; i < n; ++i) {
        value = (value & 0x80000000u) != 0 ? (value << 1) ^ kPolynomial : value << 1;
    }
    return value;
}

// The byte-wise table of the register algorithm (MSB first), for the tail and the last reduction.
constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ kPolynomial : crc << 1;
        }
        table[byte] = crc;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();

uint32_t Bytes(uint32_t crc, const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        crc = kTable[(crc >> 24) ^ bytes[i]] ^ (crc << 8);
    }
    return crc;
}

#if JQ_HAS_FOLDING
// Folding 128-bit blocks with carry-less products (the message taken as one polynomial, the first byte
// holding the highest powers): a block A = H x^64 + L moved d bits forward is H (x^(d+64) mod P) +
// L (x^d mod P), below 96 bits, and XORed into the block found there. Four lanes of 64 bytes are folded
// side by side, then into one another; the 128 bits left are reduced through the byte-wise table, which
// gives (A x^32) mod P, the CRC with the register's start already XORed into the first 32 bits.
#define JQ_FOLD_TARGET __attribute__((target("pclmul,ssse3,sse4.1")))

JQ_FOLD_TARGET inline __m128i Reversed() {
    return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// 16 bytes as a 128-bit polynomial, the first byte in the top bits.
JQ_FOLD_TARGET inline __m128i Load(const uint8_t* at) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), Reversed());
}

// `constants` holds x^(d + 64) mod P in the high quadword and x^d mod P in the low one.
JQ_FOLD_TARGET inline __m128i Fold(__m128i block, __m128i constants, __m128i next) {
    const __m128i high = _mm_clmulepi64_si128(block, constants, 0x11);
    const __m128i low = _mm_clmulepi64_si128(block, constants, 0x00);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

JQ_FOLD_TARGET uint32_t Folded(const uint8_t* bytes, size_t length, uint32_t start) {
    static const uint32_t kPowers[4] = {PowerOfX(512 + 64), PowerOfX(512), PowerOfX(128 + 64), PowerOfX(128)};
    const __m128i fold512 = _mm_set_epi64x(kPowers[0], kPowers[1]);
    const __m128i fold128 = _mm_set_epi64x(kPowers[2], kPowers[3]);
    __m128i lanes[4] = {Load(bytes), Load(bytes + 16), Load(bytes + 32), Load(bytes + 48)};
    // The register's start goes into the message's first 32 bits (the top of the first block).
    lanes[0] = _mm_xor_si128(lanes[0], _mm_set_epi32(static_cast<int32_t>(start), 0, 0, 0));
    size_t at = 64;
    for (; at + 64 <= length; at += 64) {
        for (int lane = 0; lane < 4; ++lane) {
            lanes[lane] = Fold(lanes[lane], fold512, Load(bytes + at + 16 * lane));
        }
    }
    __m128i block = Fold(Fold(Fold(lanes[0], fold128, lanes[1]), fold128, lanes[2]), fold128, lanes[3]);
    for (; at + 16 <= length; at += 16) {
        block = Fold(block, fold128, Load(bytes + at));
    }
    uint8_t folded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(block, Reversed()));
    return Bytes(Bytes(0, folded, 16), bytes + at, length - at);
}

bool CanFold() {
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") &&
                                  __builtin_cpu_supports("sse4.1");
    return supported;
}
#endif

} // namespace

uint32_t ImageCRC32(const void* bytes, size_t length) {
#if JQ_HAS_FOLDING
    if (length >= 64 && CanFold()) {
        return Folded(static_cast<const uint8_t*>(bytes), length, 0xFFFFFFFFu);
    }
#endif
    return nKJHash::CRC32(bytes, static_cast<uint32_t>(length));
}

} // namespace nPendra
