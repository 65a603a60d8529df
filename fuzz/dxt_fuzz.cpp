// Reads the fuzz input as a DXT stream into an output of exactly the header's size (when that is small),
// and runs the input's bytes through both encoders as block-order pixels and back through the decoder.
// Buffers are sized exactly, so AddressSanitizer reports any read or write outside them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imagelib/PixovDXT.h"
#include "imagelib/PixovS3TC.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;
constexpr uint32_t kMaxDecoded = 1 << 20;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void ReadAsStream(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> stream(data, data + size);
    std::vector<uint8_t> probe(0);
    if (size < 8) {
        Check(DXT_decode(probe.data(), 0, stream.data(), stream.size()) == kDxtDamaged);
        return;
    }
    const bool large = (data[0] & 0x80) != 0;
    const uint32_t declared = large ? (uint32_t{data[2]} << 24 | uint32_t{data[3]} << 16 | uint32_t{data[4]} << 8 | data[5])
                                    : (uint32_t{data[2]} << 16 | uint32_t{data[3]} << 8 | data[4]);
    if (declared > kMaxDecoded) {
        Check(DXT_decode(probe.data(), 0, stream.data(), stream.size()) == kDxtDamaged);
        return;
    }
    std::vector<uint8_t> pixels(declared);
    uint32_t consumed = 0xFFFFFFFF;
    const int64_t result = DXT_decode(pixels.data(), pixels.size(), stream.data(), stream.size(), &consumed);
    Check(result == kDxtDamaged || (result == declared && consumed <= size - 8));
}

void Encode(const uint8_t* data, size_t size) {
    const uint32_t pixelsSize = static_cast<uint32_t>(size & ~size_t{15});
    const uint32_t flags = size > 0 ? uint32_t{data[0]} << 8 | data[size - 1] : 0;
    std::vector<uint8_t> pixels(data, data + pixelsSize);
    std::vector<uint8_t> stream(8 + 8 * DXT_blockCount(pixelsSize));
    Check(DXT_encode(stream.data(), pixels.data(), pixelsSize, &flags) == stream.size());
    std::vector<uint8_t> decoded(pixelsSize);
    Check(DXT_decode(decoded.data(), decoded.size(), stream.data(), stream.size()) == pixelsSize);

    std::vector<uint8_t> best(S3TC_streamSize(pixelsSize, flags));
    Check(S3TC_encode(best.data(), pixels.data(), pixelsSize, &flags) == best.size());
    Check(DXT_decode(decoded.data(), decoded.size(), best.data(), best.size()) == pixelsSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    ReadAsStream(data, size);
    Encode(data, size);
    return 0;
}
