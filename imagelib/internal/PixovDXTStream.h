#pragma once

#include <cstdint>

#include "files/KJByteOrder.h"
#include "imagelib/PixovDXT.h"

// The stream header shared by the two DXT encoders.
namespace nPixovDxt {

// Writes the 8-byte header: the small form up to kDxtLargestSmallSize bytes, the large form above.
inline void WriteHeader(uint8_t* stream, uint8_t kind, uint32_t size, uint8_t flagsByte) {
    const bool large = size > kDxtLargestSmallSize;
    stream[0] = static_cast<uint8_t>(kind | (large ? kDxtLargeForm : 0));
    stream[1] = kDxtMarker;
    if (large) {
        nKJByteOrder::StoreBigEndian<uint32_t>(size, stream + 2);
        stream[6] = flagsByte;
        stream[7] = 0;
    } else {
        stream[2] = static_cast<uint8_t>(size >> 16);
        stream[3] = static_cast<uint8_t>(size >> 8);
        stream[4] = static_cast<uint8_t>(size);
        stream[5] = flagsByte;
        stream[6] = 0;
        stream[7] = 0;
    }
}

// The header's flags byte for an encoder's flags word: nothing for DXT1B, else the DXT3 request and,
// when the blocks carry them, 1:5:5:5 colours.
inline uint8_t StreamFlags(uint32_t flags, bool colours1555) {
    if ((flags & kDxtFlagBigEndian) != 0) {
        return 0;
    }
    return static_cast<uint8_t>(((flags & kDxtFlagDxt3) != 0 ? kDxtStreamAskedDxt3 : 0) |
                                (colours1555 ? kDxtStream1555 : 0));
}

} // namespace nPixovDxt
