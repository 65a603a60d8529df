#include "family/common/QVContentChecksum.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include <cstring>
#include <immintrin.h>

#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceKey.h"

namespace {

using tRegister = unsigned __int128;

constexpr tRegister kGenerator = (tRegister(0xA000002800000000ull) << 64) | tRegister(0x0000000000000001ull);

// Eight tables: table[k][b] is the register change of byte b followed by k zero bytes, so that eight
// input bytes are folded in with one lookup each instead of eight dependent steps.
struct tTables {
    std::array<std::array<tRegister, 256>, 8> table;
};

const tTables& Tables() {
    static const tTables sTables = [] {
        tTables tables{};
        for (uint32_t i = 0; i < 256; ++i) {
            tRegister value = tRegister(i) << 120;
            for (int bit = 0; bit < 8; ++bit) {
                const bool carry = (value >> 127) != 0;
                value <<= 1;
                if (carry) {
                    value ^= kGenerator;
                }
            }
            tables.table[0][i] = value;
        }
        for (uint32_t k = 1; k < 8; ++k) {
            for (uint32_t i = 0; i < 256; ++i) {
                const tRegister previous = tables.table[k - 1][i];
                tables.table[k][i] = (previous << 8) ^ tables.table[0][uint32_t(previous >> 120)];
            }
        }
        return tables;
    }();
    return sTables;
}

tRegister Load(const cQVCrc128& crc) {
    tRegister value = 0;
    for (uint8_t byte : crc.bytes) {
        value = (value << 8) | byte;
    }
    return value;
}

void Store(tRegister value, cQVCrc128& crc) {
    for (int i = 15; i >= 0; --i) {
        crc.bytes[size_t(i)] = uint8_t(value);
        value >>= 8;
    }
}


// Folding with carry-less multiplication, for long runs on processors that have it. The register and the
// data are polynomials over GF(2) (bit i of a word the coefficient of x^i, byte 0 of the data the most
// significant): whole 16-byte blocks are accumulated as a 192-bit value congruent to the register so far,
// folded forward by x^128 with three precomputed residues, and reduced to 128 bits once at the end
// (Barrett reduction).
struct tFoldConstants {
    tRegister k128;  // x^128 mod P (the generator)
    tRegister k192;  // x^192 mod P
    tRegister k256;  // x^256 mod P
    uint64_t mu;     // floor(x^192 / P) without its x^64 term
};

tRegister PowerModP(uint32_t power) {
    tRegister value = 1;
    for (uint32_t i = 0; i < power; ++i) {
        const bool carry = (value >> 127) != 0;
        value <<= 1;
        value ^= carry ? kGenerator : 0;
    }
    return value;
}

const tFoldConstants& FoldConstants() {
    static const tFoldConstants sConstants = [] {
        tFoldConstants constants{};
        constants.k128 = PowerModP(128);
        constants.k192 = PowerModP(192);
        constants.k256 = PowerModP(256);
        // Long division of x^192 by P = x^128 + G, one quotient bit at a time from the top.
        std::vector<uint8_t> remainder(193, 0);
        remainder[192] = 1;
        uint64_t quotient = 0;
        for (int degree = 192; degree >= 128; --degree) {
            if (remainder[size_t(degree)] == 0) {
                continue;
            }
            const int shift = degree - 128;
            if (shift < 64) {
                quotient |= uint64_t(1) << shift;
            }
            remainder[size_t(degree)] = 0;
            for (int bit = 0; bit < 128; ++bit) {
                if (((kGenerator >> bit) & 1) != 0) {
                    remainder[size_t(bit + shift)] ^= 1;
                }
            }
        }
        constants.mu = quotient;
        return constants;
    }();
    return sConstants;
}

bool HasCarrylessMultiply() {
    static const bool sHas = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1") &&
                             __builtin_cpu_supports("ssse3");
    return sHas;
}

// The register after `blocks` whole 16-byte blocks (at least one); the first block meets the register.
// The 192-bit value is kept in two vectors, its words 0 and 1 in `low` and word 2 in `top`.
__attribute__((target("pclmul,sse4.1,ssse3"))) tRegister FoldBlocks(tRegister reg, const uint8_t* bytes,
                                                                    uint32_t blocks) {
    const tFoldConstants& k = FoldConstants();
    const __m128i k128 = _mm_set_epi64x(int64_t(k.k128 >> 64), int64_t(k.k128));
    const __m128i k192 = _mm_set_epi64x(int64_t(k.k192 >> 64), int64_t(k.k192));
    const __m128i k256 = _mm_set_epi64x(int64_t(k.k256 >> 64), int64_t(k.k256));
    // Byte 0 of a block is the most significant: the 16 bytes reversed make the 128-bit number.
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
#define VX_LOAD_BLOCK(p) _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse)
    __m128i low = _mm_xor_si128(VX_LOAD_BLOCK(bytes), _mm_set_epi64x(int64_t(reg >> 64), int64_t(reg)));
    __m128i top = _mm_setzero_si128();
    // value * x^128: word 0 by x^128 mod P, word 1 by x^192 mod P, word 2 by x^256 mod P.
#define VX_FOLD(outLow, outTop)                                                                              \
    do {                                                                                                     \
        const __m128i productLow = _mm_xor_si128(                                                            \
            _mm_xor_si128(_mm_clmulepi64_si128(low, k128, 0x00), _mm_clmulepi64_si128(low, k192, 0x01)),     \
            _mm_clmulepi64_si128(top, k256, 0x00));                                                          \
        const __m128i productHigh = _mm_xor_si128(                                                           \
            _mm_xor_si128(_mm_clmulepi64_si128(low, k128, 0x10), _mm_clmulepi64_si128(low, k192, 0x11)),     \
            _mm_clmulepi64_si128(top, k256, 0x10));                                                          \
        outLow = _mm_xor_si128(productLow, _mm_slli_si128(productHigh, 8));                                  \
        outTop = _mm_srli_si128(productHigh, 8);                                                             \
    } while (false)
    for (uint32_t block = 1; block < blocks; ++block) {
        __m128i nextLow, nextTop;
        VX_FOLD(nextLow, nextTop);
        low = _mm_xor_si128(nextLow, VX_LOAD_BLOCK(bytes + 16 * block));
        top = nextTop;
    }
    __m128i vLow, vTop;
    VX_FOLD(vLow, vTop);
#undef VX_FOLD
#undef VX_LOAD_BLOCK
    // Barrett: q = floor(V / P) from the top word, then V - q * P keeps the low 128 bits.
    const __m128i mu = _mm_set_epi64x(0, int64_t(k.mu));
    const __m128i q = _mm_xor_si128(_mm_srli_si128(_mm_clmulepi64_si128(vTop, mu, 0x00), 8), vTop);
    const __m128i qLow = _mm_clmulepi64_si128(q, k128, 0x00);
    const __m128i qHigh = _mm_clmulepi64_si128(q, k128, 0x10);
    const __m128i r = _mm_xor_si128(_mm_xor_si128(vLow, qLow), _mm_slli_si128(qHigh, 8));
    const uint64_t r0 = uint64_t(_mm_cvtsi128_si64(r));
    const uint64_t r1 = uint64_t(_mm_extract_epi64(r, 1));
    return (tRegister(r1) << 64) | r0;
}

} // namespace

namespace nQVContentChecksum {

void AddData(cQVCrc128& crc, const void* data, uint32_t length, bool continuing) {
    const auto& table = Tables().table;
    tRegister reg = continuing ? Load(crc) : ~tRegister(0);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (length >= 256 && HasCarrylessMultiply()) {
        const uint32_t blocks = length / 16;
        reg = FoldBlocks(reg, bytes, blocks);
        bytes += 16 * blocks;
        length -= 16 * blocks;
    }
    // Eight bytes at a time: the top eight register bytes meet the input bytes, the rest shifts on.
    while (length >= 8) {
        const uint64_t top = uint64_t(reg >> 64);
        uint64_t in = 0;
        for (int i = 0; i < 8; ++i) {
            in = (in << 8) | bytes[i];
        }
        const uint64_t mixed = top ^ in;
        reg = (reg << 64) ^ table[7][(mixed >> 56) & 0xFF] ^ table[6][(mixed >> 48) & 0xFF] ^
              table[5][(mixed >> 40) & 0xFF] ^ table[4][(mixed >> 32) & 0xFF] ^
              table[3][(mixed >> 24) & 0xFF] ^ table[2][(mixed >> 16) & 0xFF] ^
              table[1][(mixed >> 8) & 0xFF] ^ table[0][mixed & 0xFF];
        bytes += 8;
        length -= 8;
    }
    while (length-- > 0) {
        reg = (reg << 8) ^ table[0][uint32_t(reg >> 120) ^ *bytes++];
    }
    Store(reg, crc);
}

bool ComputeForSegment(cIVXPersistDBSegment* segment, cQVCrc128& out) {
    if (segment == nullptr) {
        return false;
    }
    cVXPersistResourceKeyList keys;
    segment->GetResourceKeyList(&keys, nullptr);
    std::vector<cVXPersistResourceKey> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const cVXPersistResourceKey& a, const cVXPersistResourceKey& b) {
                  return std::tie(a.type, a.group, a.instance, a.resource) <
                         std::tie(b.type, b.group, b.instance, b.resource);
              });
    cQVCrc128 crc;
    AddData(crc, nullptr, 0, false);
    std::vector<uint8_t> buffer(2048);
    for (const cVXPersistResourceKey& key : sorted) {
        const uint32_t size = segment->GetRecordSize(key);
        if (size > buffer.size()) {
            buffer.resize(size);
        }
        uint32_t read = size;
        segment->ReadRecord(key, buffer.data(), read);
        if (read != size) {
            return false;
        }
        AddData(crc, buffer.data(), read, true);
    }
    out = crc;
    return true;
}

} // namespace nQVContentChecksum
