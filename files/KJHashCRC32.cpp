#include "files/KJHash.h"

#include <cstring>

#include "files/internal/KJHashTables.h"

namespace nKJHash {

using namespace internal;

namespace {

constexpr uint32_t kBlockSize = 16;

uint32_t LoadBigEndian32(const uint8_t* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof(word));
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap32(word);
    return word;
}

// What the last twelve bytes of a block add to the register at the block's end. They do not depend on
// the register, so this can be worked out before the register is known.
[[gnu::always_inline]] inline uint32_t BlockTail(const uint8_t* block) {
    const CRC32Tables& t = kCRC32Tables;
    const uint32_t b = LoadBigEndian32(block + 4);
    const uint32_t c = LoadBigEndian32(block + 8);
    const uint32_t d = LoadBigEndian32(block + 12);
    return t[11][b >> 24] ^ t[10][(b >> 16) & 0xFF] ^ t[9][(b >> 8) & 0xFF] ^ t[8][b & 0xFF] ^ t[7][c >> 24] ^
           t[6][(c >> 16) & 0xFF] ^ t[5][(c >> 8) & 0xFF] ^ t[4][c & 0xFF] ^ t[3][d >> 24] ^
           t[2][(d >> 16) & 0xFF] ^ t[1][(d >> 8) & 0xFF] ^ t[0][d & 0xFF];
}

// The register at the block's end from the register and the first four bytes of the block.
[[gnu::always_inline]] inline uint32_t BlockHead(uint32_t crc, const uint8_t* block) {
    const CRC32Tables& t = kCRC32Tables;
    const uint32_t a = crc ^ LoadBigEndian32(block);
    return t[15][a >> 24] ^ t[14][(a >> 16) & 0xFF] ^ t[13][(a >> 8) & 0xFF] ^ t[12][a & 0xFF];
}

} // namespace

uint32_t CRC32(const void* bytes, uint32_t length) {
    const uint8_t* byte = static_cast<const uint8_t*>(bytes);
    uint32_t crc = kCRC32Start;
    // Sixteen bytes per round, one table per byte position. The tail of the next block is worked out in
    // the same round as the head of this one, so the register waits on only four look-ups per block.
    if (length >= kBlockSize) {
        uint32_t tail = BlockTail(byte);
        while (length >= 2 * kBlockSize) {
            const uint32_t nextTail = BlockTail(byte + kBlockSize);
            crc = tail ^ BlockHead(crc, byte);
            tail = nextTail;
            byte += kBlockSize;
            length -= kBlockSize;
        }
        crc = tail ^ BlockHead(crc, byte);
        byte += kBlockSize;
        length -= kBlockSize;
    }
    for (; length != 0; --length, ++byte)
        crc = kCRC32Tables[0][(crc >> 24) ^ *byte] ^ (crc << 8);
    return crc;
}

} // namespace nKJHash
