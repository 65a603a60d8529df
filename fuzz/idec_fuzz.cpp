// Reads the fuzz input as an IDEC stream: the header's picture size (when small) decoded into a buffer
// of exactly that many pixels, in column order and in the row-order variants (plain, 12-bit escapes, and
// 12-bit escapes with the alternative coefficient table). Buffers are sized exactly, so
// AddressSanitizer reports any read or write outside them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagelib/PixovIDEC.h"

namespace {

constexpr size_t kMaxInput = 1 << 17;
constexpr int32_t kMaxSide = 256;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const std::vector<uint8_t> stream(data, data + size);
    int32_t width = 0, height = 0, alphaBits = 0, quantiser = 0, length = 0;
    if (IDEC_decodeinfo(stream.data(), stream.size(), &width, &height, &alphaBits, &quantiser, &length) == 0) {
        return 0;
    }
    Check(alphaBits == 0 || alphaBits == 4 || alphaBits == 8);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        return 0;
    }
    // An odd size inside the last macroblocks checks that only the asked pixels are written.
    const int32_t askedWidth = width - (size % 7);
    const int32_t askedHeight = height - (size % 5);
    std::vector<uint8_t> pixels(static_cast<size_t>(askedWidth) * askedHeight * 4);
    for (const int32_t flags : {0, 1, 3, 7}) {
        const int32_t result = IDEC_decode(pixels.data(), askedWidth * 4, stream.data(), stream.size(), askedWidth,
                                           askedHeight, flags);
        Check(result == 0 || result == 1);
    }
    return 0;
}
