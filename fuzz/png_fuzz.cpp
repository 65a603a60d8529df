// PNG files through the PNG codec's reader (libpng with the codec's stream functions and limits).

#include <cstddef>
#include <cstdint>

#include "fuzz/PixovFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) {
        return 0;
    }
    // Headers that ask for huge frames are skipped before the codec sees them (see kMaxFuzzPixels).
    if (size >= 24) {
        const uint64_t width = uint32_t{data[16]} << 24 | data[17] << 16 | data[18] << 8 | data[19];
        const uint64_t height = uint32_t{data[20]} << 24 | data[21] << 16 | data[22] << 8 | data[23];
        if (width * height > pixovfuzz::kMaxFuzzPixels) {
            return 0;
        }
    }
    pixovfuzz::DecodeOnce(4, data, size);
    return 0;
}
