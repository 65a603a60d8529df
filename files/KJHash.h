#pragma once

#include <concepts>
#include <cstdint>

// The hashes behind name-derived resource keys, persisted names and property keys. Stored keys depend on
// these values bit for bit. Every function is pure, allocates nothing and may be called from any thread,
// also before static initialisation has run (the tables are built at compile time).
namespace nKJHash {

constexpr bool kFoldCase = true;
constexpr bool kKeepCase = false;

// The CRC-24 of OpenPGP (polynomial 0x864CFB, register starting at 0xB704CE, most significant bit first,
// no final XOR) over the bytes of a NUL-terminated text, in the low 24 bits. With `foldCase` each byte
// below 0x80 enters as its ASCII lower-case form; other bytes enter unchanged. A null text counts as empty.
uint32_t CRC24(const char* text, bool foldCase);

// CRC-32/MPEG-2 (polynomial 0x04C11DB7, register starting at 0xFFFFFFFF, most significant bit first, no
// reflection, no final XOR) over a NUL-terminated text, folded as CRC24 does. A null text counts as empty.
uint32_t CRC32(const char* text, bool foldCase);
// The same CRC over exactly `length` bytes, NUL bytes included.
uint32_t CRC32(const void* bytes, uint32_t length);
// Keeps `CRC32(chars, n)` from choosing the text form with `n` taken as the fold flag.
template <std::integral Length>
requires(!std::same_as<Length, bool>) uint32_t CRC32(const char* bytes, Length length) {
    return CRC32(static_cast<const void*>(bytes), static_cast<uint32_t>(length));
}

// h = h * 33 + c over the bytes of a NUL-terminated text, each byte taken as a signed 8-bit number,
// wrapping at 32 bits. A null text gives 0.
uint32_t Times33(const char* text);

} // namespace nKJHash
