#include "net/HTTPMessage.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A line feed follows the group that brings a line to 73 characters or more: every 19 groups.
constexpr size_t kGroupsPerLine = 19;
constexpr size_t kBytesPerLine = kGroupsPerLine * 3;

// Both characters of every 12-bit value, first character first in memory, so that a group of three bytes
// takes two look-ups.
constexpr std::array<uint16_t, 4096> MakePairTable() {
    std::array<uint16_t, 4096> table{};
    for (uint32_t value = 0; value < 4096; ++value) {
        const auto first = static_cast<uint8_t>(kAlphabet[value >> 6]);
        const auto second = static_cast<uint8_t>(kAlphabet[value & 0x3F]);
        // Stored with memcpy: the byte order of the host decides which half comes first.
        if constexpr (std::endian::native == std::endian::little)
            table[value] = static_cast<uint16_t>(first | (second << 8));
        else
            table[value] = static_cast<uint16_t>((first << 8) | second);
    }
    return table;
}

constexpr std::array<uint16_t, 4096> kPairs = MakePairTable();

inline void EncodeGroup(const uint8_t* in, char* out) {
    const uint32_t value = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    const uint16_t high = kPairs[value >> 12];
    const uint16_t low = kPairs[value & 0xFFF];
    std::memcpy(out, &high, 2);
    std::memcpy(out + 2, &low, 2);
}

} // namespace

size_t HTTPMessage::EncodedBase64Size(size_t count) {
    return (count + 2) / 3 * 4 + count / kBytesPerLine;
}

bool HTTPMessage::EncodeBase64(const void* bytes, size_t count, char* output, size_t& outputCount) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    char* out = output;
    for (size_t line = count / kBytesPerLine; line > 0; --line) {
        for (size_t group = 0; group < kGroupsPerLine; ++group)
            EncodeGroup(in + group * 3, out + group * 4);
        in += kBytesPerLine;
        out += kGroupsPerLine * 4;
        *out++ = '\n';
    }
    size_t left = count % kBytesPerLine;
    for (; left >= 3; left -= 3) {
        EncodeGroup(in, out);
        in += 3;
        out += 4;
    }
    if (left > 0) {
        const uint32_t value = (uint32_t{in[0]} << 16) | (left == 2 ? uint32_t{in[1]} << 8 : 0);
        out[0] = kAlphabet[value >> 18];
        out[1] = kAlphabet[(value >> 12) & 0x3F];
        out[2] = left == 2 ? kAlphabet[(value >> 6) & 0x3F] : '=';
        out[3] = '=';
        out += 4;
    }
    outputCount = static_cast<size_t>(out - output);
    return true;
}
