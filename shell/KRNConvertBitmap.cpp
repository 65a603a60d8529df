#include "shell/KRNConvertBitmap.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// The value whose bytes in memory are `value` written little-endian. Composed from bytes, so it
// holds on any host; it is its own inverse, and on a little-endian host it changes nothing.
template <typename T> T LittleEndian(T value) {
    using Unsigned = std::make_unsigned_t<T>;
    const auto bits = static_cast<Unsigned>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    T result;
    std::memcpy(&result, bytes, sizeof(T));
    return result;
}

// Packed members cannot be bound to references, so each field is read, converted and written back.
#define VX_SWAP_FIELD(header, field) (header)->field = LittleEndian((header)->field)

} // namespace

BITMAPFILEHEADER* SwapBMPFileHeader(BITMAPFILEHEADER* header) {
    if (!header)
        return header;
    VX_SWAP_FIELD(header, bfType);
    VX_SWAP_FIELD(header, bfSize);
    VX_SWAP_FIELD(header, bfReserved1);
    VX_SWAP_FIELD(header, bfReserved2);
    VX_SWAP_FIELD(header, bfOffBits);
    return header;
}

BITMAPINFOHEADER* SwapBMPInfoHeader(BITMAPINFOHEADER* header) {
    if (!header)
        return header;
    VX_SWAP_FIELD(header, biSize);
    VX_SWAP_FIELD(header, biWidth);
    VX_SWAP_FIELD(header, biHeight);
    VX_SWAP_FIELD(header, biPlanes);
    VX_SWAP_FIELD(header, biBitCount);
    VX_SWAP_FIELD(header, biCompression);
    VX_SWAP_FIELD(header, biSizeImage);
    VX_SWAP_FIELD(header, biXPelsPerMeter);
    VX_SWAP_FIELD(header, biYPelsPerMeter);
    VX_SWAP_FIELD(header, biClrUsed);
    VX_SWAP_FIELD(header, biClrImportant);
    return header;
}
