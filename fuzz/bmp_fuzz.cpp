// BMP files of every header kind, depth and compression through the BMP codec's reader; a file that
// reads is written back and must read again.

#include <cstddef>
#include <cstdint>

#include "fuzz/PixovFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) {
        return 0;
    }
    // Headers that ask for huge frames are skipped before the codec sees them (see kMaxFuzzPixels).
    if (size >= 26) {
        const bool core = data[14] == 12 && data[15] == 0 && data[16] == 0 && data[17] == 0;
        const uint64_t width =
            core ? (data[18] | data[19] << 8)
                 : static_cast<uint32_t>(data[18] | data[19] << 8 | data[20] << 16 | data[21] << 24);
        int64_t height =
            core ? (data[20] | data[21] << 8)
                 : static_cast<int32_t>(data[22] | data[23] << 8 | data[24] << 16 | uint32_t{data[25]} << 24);
        height = height < 0 ? -height : height;
        if (width * static_cast<uint64_t>(height) > pixovfuzz::kMaxFuzzPixels) {
            return 0;
        }
    }
    pixovfuzz::DecodeOnce(5, data, size);
    return 0;
}
