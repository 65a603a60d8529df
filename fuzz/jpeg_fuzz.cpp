// JPEG files through the JPEG codec (libjpeg-turbo over the codec's stream managers and error manager):
// every fatal libjpeg error must come back as a failed call.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/PixovFuzzSupport.h"

namespace {

// The largest frame a start-of-frame marker of the input asks for.
uint64_t LargestFrame(const uint8_t* data, size_t size) {
    uint64_t largest = 0;
    for (size_t i = 0; i + 9 <= size; ++i) {
        if (data[i] == 0xFF && data[i + 1] >= 0xC0 && data[i + 1] <= 0xCF && data[i + 1] != 0xC4 &&
            data[i + 1] != 0xC8 && data[i + 1] != 0xCC) {
            const uint64_t height = data[i + 5] << 8 | data[i + 6];
            const uint64_t width = data[i + 7] << 8 | data[i + 8];
            largest = std::max(largest, width * height);
        }
    }
    return largest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 18) || LargestFrame(data, size) > pixovfuzz::kMaxFuzzPixels) {
        return 0;
    }
    pixovfuzz::DecodeOnce(2, data, size);
    return 0;
}
