#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/Pixov.h"

namespace nPixov {

constexpr uint32_t kTgaSignature = PixovFourCC('.', 'T', 'G', 'A');

// Run-length packets of one row of file pixels, `bytes` bytes each (1 for 8-bit images). `source` holds
// the row's source pixels (ARGB words, or index bytes at depth 8), which decide where runs are; `file`
// holds the same pixels as they go into the file.
void TgaEncodeRow(const uint8_t* source, const uint8_t* file, int32_t width, uint32_t bytes,
                  std::vector<uint8_t>& out);

} // namespace nPixov
