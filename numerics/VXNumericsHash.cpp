/*
 * Turns integers, word triples and byte ranges into 32-bit hashes. The integer versions scramble
 * one word by shifts, adds and xors, while the triple and byte versions share one three-word
 * mixing step. Byte input passes through that step block by block, then once more with the length
 * and tail.
 */
#include "numerics/VXNumericsHash.h"

namespace nVXNumerics {

namespace {

constexpr uint32_t kGoldenRatio = 0x9E3779B9;
constexpr uint32_t kBlockBytes = 12;

// clang-format off
inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    // Each statement group uses the words just changed before it, so neither the order nor the
    // shift counts can change without changing the hashes.
    a -= b; a -= c; a ^= c >> 13;
    b -= c; b -= a; b ^= a << 8;
    c -= a; c -= b; c ^= b >> 13;
    a -= b; a -= c; a ^= c >> 12;
    b -= c; b -= a; b ^= a << 16;
    c -= a; c -= b; c ^= b >> 5;
    a -= b; a -= c; a ^= c >> 3;
    b -= c; b -= a; b ^= a << 10;
    c -= a; c -= b; c ^= b >> 15;
}
// clang-format on

inline uint32_t LoadLittleEndian32(const uint8_t* p) {
    // Assembling single bytes gives the same word on any host byte order and needs no alignment.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

uint32_t Hash32(uint32_t key) {
    // The complement moves key 0 off zero: the first step makes it 0xFFFFFFFF.
    key += ~(key << 15);
    key ^= key >> 10;
    key += key << 3;
    key ^= key >> 6;
    key += ~(key << 11);
    key ^= key >> 16;
    return key;
}

uint32_t Hash32(uint64_t key) {
    key += ~(key << 32);
    key ^= key >> 22;
    key += ~(key << 13);
    key ^= key >> 8;
    key += key << 3;
    key ^= key >> 15;
    key += ~(key << 27);
    key ^= key >> 31;
    return static_cast<uint32_t>(key);
}

uint32_t Hash32(uint32_t a, uint32_t b, uint32_t c) {
    Mix(a, b, c);
    return c;
}

uint32_t Hash32(const void* bytes, uint32_t length, uint32_t seed) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t a = kGoldenRatio;
    uint32_t b = kGoldenRatio;
    uint32_t c = seed;
    uint32_t remaining = length;
    while (remaining >= kBlockBytes) {
        a += LoadLittleEndian32(p);
        b += LoadLittleEndian32(p + 4);
        c += LoadLittleEndian32(p + 8);
        Mix(a, b, c);
        p += kBlockBytes;
        remaining -= kBlockBytes;
    }
    // A zero byte in the tail adds nothing, so only the length separates a one-byte tail from the
    // same tail with a zero appended.
    c += length;
    // The low byte of c holds the length, so the tail's bytes 8 to 10 enter c from bit 8 up.
    switch (remaining) {
    // Entry is at the last byte and falls through to the first: with 5 left, p[4] goes into b and
    // p[3] to p[0] into a.
    case 11:
        c += static_cast<uint32_t>(p[10]) << 24;
        [[fallthrough]];
    case 10:
        c += static_cast<uint32_t>(p[9]) << 16;
        [[fallthrough]];
    case 9:
        c += static_cast<uint32_t>(p[8]) << 8;
        [[fallthrough]];
    case 8:
        b += static_cast<uint32_t>(p[7]) << 24;
        [[fallthrough]];
    case 7:
        b += static_cast<uint32_t>(p[6]) << 16;
        [[fallthrough]];
    case 6:
        b += static_cast<uint32_t>(p[5]) << 8;
        [[fallthrough]];
    case 5:
        b += p[4];
        [[fallthrough]];
    case 4:
        a += static_cast<uint32_t>(p[3]) << 24;
        [[fallthrough]];
    case 3:
        a += static_cast<uint32_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        a += static_cast<uint32_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        a += p[0];
        [[fallthrough]];
    default:
        break;
    }
    // This runs even with no tail, so empty input still mixes the seed.
    Mix(a, b, c);
    return c;
}

} // namespace nVXNumerics
