#pragma once

#include <array>
#include <cstdint>

// CRC tables shared by the hash sources. Both CRCs run most significant bit first, so entry i is the
// register after feeding byte i into a zero register.
namespace nKJHash::internal {

constexpr uint32_t kCRC24Polynomial = 0x1864CFB; // 0x864CFB with its x^24 term.
constexpr uint32_t kCRC32Polynomial = 0x04C11DB7;
constexpr uint32_t kCRC24Start = 0xB704CE;
constexpr uint32_t kCRC32Start = 0xFFFFFFFF;

// The slicing tables of CRC-32: table k, entry i is the register after byte i followed by k zero bytes.
// Sixteen bytes per round take sixteen independent look-ups instead of sixteen dependent ones.
constexpr int kCRC32Slices = 16;
using CRC32Tables = std::array<std::array<uint32_t, 256>, kCRC32Slices>;

constexpr std::array<uint32_t, 256> MakeCRC24Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 16;
        for (int step = 0; step < 8; ++step) {
            value <<= 1;
            if (value & 0x1000000)
                value ^= kCRC24Polynomial;
        }
        table[i] = value;
    }
    return table;
}

constexpr CRC32Tables MakeCRC32Tables() {
    CRC32Tables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 24;
        for (int step = 0; step < 8; ++step)
            value = (value & 0x80000000u) ? (value << 1) ^ kCRC32Polynomial : value << 1;
        tables[0][i] = value;
    }
    for (int slice = 1; slice < kCRC32Slices; ++slice) {
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t previous = tables[slice - 1][i];
            tables[slice][i] = (previous << 8) ^ tables[0][previous >> 24];
        }
    }
    return tables;
}

inline constexpr std::array<uint32_t, 256> kCRC24Table = MakeCRC24Table();
inline constexpr CRC32Tables kCRC32Tables = MakeCRC32Tables();

// The C library's "C" locale folding, which is the only locale this program runs in.
constexpr uint8_t FoldASCII(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte + ('a' - 'A')) : byte;
}

} // namespace nKJHash::internal
