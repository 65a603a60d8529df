// TGA files of every type, depth and origin through the TGA codec's reader.

#include <cstddef>
#include <cstdint>

#include "fuzz/PixovFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) {
        return 0;
    }
    pixovfuzz::DecodeOnce(6, data, size);
    return 0;
}
