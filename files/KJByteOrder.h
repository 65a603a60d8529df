#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// Explicit byte orders for everything that is stored or sent. Each helper writes or reads exactly
// sizeof(T) bytes, whatever the host's own order; floats travel as their IEEE 754 bit patterns.

namespace nKJByteOrder {

template <typename T>
using UnsignedOf = std::conditional_t<
    sizeof(T) == 1, uint8_t,
    std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

// Least significant byte first.
template <typename T> void StoreLittleEndian(T value, uint8_t* bytes) {
    static_assert(std::is_arithmetic_v<T> &&
                  (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    auto bits = std::bit_cast<UnsignedOf<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

// Most significant byte first.
template <typename T> void StoreBigEndian(T value, uint8_t* bytes) {
    static_assert(std::is_arithmetic_v<T> &&
                  (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    auto bits = std::bit_cast<UnsignedOf<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[sizeof(T) - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

// One expression over all bytes, which compilers turn into a single load where the host's order allows.
template <typename U, size_t... I> U GatherLittleEndian(const uint8_t* bytes, std::index_sequence<I...>) {
    return static_cast<U>(((static_cast<U>(bytes[I]) << (8 * I)) | ...));
}

template <typename T> T LoadLittleEndian(const uint8_t* bytes) {
    static_assert(std::is_arithmetic_v<T> &&
                  (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    return std::bit_cast<T>(GatherLittleEndian<UnsignedOf<T>>(bytes, std::make_index_sequence<sizeof(T)>()));
}

template <typename T> T LoadBigEndian(const uint8_t* bytes) {
    UnsignedOf<T> bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        bits |= static_cast<UnsignedOf<T>>(static_cast<UnsignedOf<T>>(bytes[sizeof(T) - 1 - i]) << (8 * i));
    }
    return std::bit_cast<T>(bits);
}

// The same with the order chosen at run time: little-endian when `littleEndian` is true.
template <typename T> void Store(T value, uint8_t* bytes, bool littleEndian) {
    littleEndian ? StoreLittleEndian(value, bytes) : StoreBigEndian(value, bytes);
}

template <typename T> T Load(const uint8_t* bytes, bool littleEndian) {
    return littleEndian ? LoadLittleEndian<T>(bytes) : LoadBigEndian<T>(bytes);
}

} // namespace nKJByteOrder
