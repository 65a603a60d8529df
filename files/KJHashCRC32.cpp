#include "files/KJHash.h"

#include <bit>
#include <cstring>

#include "files/internal/KJHashTables.h"

namespace nKJHash {

using namespace internal;

namespace {

constexpr uint32_t kBlockSize = 16;

// A word whose lowest byte is the first byte in memory, whatever the host's order.
template <typename Word> Word LoadMemoryOrder(const uint8_t* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof(word));
    if constexpr (std::endian::native == std::endian::big)
        word = sizeof(Word) == 8 ? __builtin_bswap64(word) : __builtin_bswap32(word);
    return word;
}

// Byte k of a block reaches the register at the block's end through table 15 - k. The bytes are taken
// off each word from its low end, one shift at a time, which keeps the instructions per byte few.

// What bytes 4 to 15 of a block add to the register at the block's end. They do not depend on the
// register, so they can be worked out a block ahead.
[[gnu::always_inline]] inline uint32_t BlockTail(const uint8_t* block) {
    const CRC32Tables& t = kCRC32Tables;
    uint32_t second = LoadMemoryOrder<uint32_t>(block + 4);
    uint64_t rest = LoadMemoryOrder<uint64_t>(block + 8);
    uint32_t sum = t[11][second & 0xFF];
    second >>= 8;
    sum ^= t[10][second & 0xFF];
    second >>= 8;
    sum ^= t[9][second & 0xFF];
    second >>= 8;
    sum ^= t[8][second];
    sum ^= t[7][rest & 0xFF];
    rest >>= 8;
    sum ^= t[6][rest & 0xFF];
    rest >>= 8;
    sum ^= t[5][rest & 0xFF];
    rest >>= 8;
    sum ^= t[4][rest & 0xFF];
    rest >>= 8;
    sum ^= t[3][rest & 0xFF];
    rest >>= 8;
    sum ^= t[2][rest & 0xFF];
    rest >>= 8;
    sum ^= t[1][rest & 0xFF];
    rest >>= 8;
    return sum ^ t[0][rest];
}

// The register at the block's end from the register at its start and bytes 0 to 3. The register runs
// most significant byte first, so it is byte-swapped to line up with the bytes in memory order.
[[gnu::always_inline]] inline uint32_t BlockHead(uint32_t crc, const uint8_t* block) {
    const CRC32Tables& t = kCRC32Tables;
    uint32_t first = __builtin_bswap32(crc) ^ LoadMemoryOrder<uint32_t>(block);
    uint32_t sum = t[15][first & 0xFF];
    first >>= 8;
    sum ^= t[14][first & 0xFF];
    first >>= 8;
    sum ^= t[13][first & 0xFF];
    first >>= 8;
    return sum ^ t[12][first];
}

} // namespace

uint32_t CRC32(const void* bytes, uint32_t length) {
    const uint8_t* byte = static_cast<const uint8_t*>(bytes);
    uint32_t crc = kCRC32Start;
    // Sixteen bytes per round. The tail of the next block is worked out in the same round as the head of
    // this one, so the register's own chain is only four look-ups long per block.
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
