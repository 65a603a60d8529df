/*
 * Hashes NUL-terminated texts byte by byte from a fixed start value, except that CRC32 without
 * folding measures the text and hands it to the form that takes a length.
 */
#include "files/KJHash.h"

#include "files/internal/KJHashTables.h"

namespace nKJHash {

using namespace internal;

uint32_t CRC24(const char* text, bool foldCase) {
    uint32_t crc = kCRC24Start;
    if (text != nullptr) {
        for (const uint8_t* byte = reinterpret_cast<const uint8_t*>(text); *byte != 0; ++byte) {
            const uint8_t c = foldCase ? FoldASCII(*byte) : *byte;
            // The register's top byte picks the table entry. Bits shifted above the low 24 are
            // masked out of the index and removed on return.
            crc = kCRC24Table[(c ^ (crc >> 16)) & 0xFF] ^ (crc << 8);
        }
    }
    return crc & 0xFFFFFF;
}

uint32_t CRC32(const char* text, bool foldCase) {
    if (text == nullptr)
        return kCRC32Start;
    const uint8_t* byte = reinterpret_cast<const uint8_t*>(text);
    if (!foldCase) {
        uint32_t length = 0;
        while (byte[length] != 0)
            ++length;
        return CRC32(byte, length);
    }
    uint32_t crc = kCRC32Start;
    for (; *byte != 0; ++byte)
        crc = kCRC32Tables[0][(crc >> 24) ^ FoldASCII(*byte)] ^ (crc << 8);
    return crc;
}

uint32_t Times33(const char* text) {
    uint32_t hash = 0;
    if (text != nullptr) {
        // "ab" gives 97 * 33 + 98 = 3299; a byte of 0xE9 adds -23.
        for (const char* c = text; *c != 0; ++c)
            hash = hash * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c)));
    }
    return hash;
}

} // namespace nKJHash
