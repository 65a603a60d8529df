#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/Pixov.h"

namespace nPixov {

constexpr uint32_t kBmpSignature = PixovFourCC('.', 'B', 'M', 'P');

// Header kinds kept in the frame record's format flags.
enum eBmpKind : uint32_t {
    kBmpKindOther = 0,
    kBmpKindCore = 1,      // 12-byte header
    kBmpKindV4 = 2,        // 108-byte header (or longer)
    kBmpKindBitFields = 3, // 40-byte header with compression 3
    kBmpKind565 = 4,       // writing only: 16-bit 5:6:5 without masks
};

// RLE8 encoding of one row of indices, ending with the end-of-row command.
void BmpEncodeRle8Row(const uint8_t* row, int32_t width, std::vector<uint8_t>& out);

int32_t BmpWrite(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch);

} // namespace nPixov
