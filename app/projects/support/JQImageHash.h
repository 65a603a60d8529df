#pragma once

#include <cstddef>
#include <cstdint>

namespace nPendra {

// nKJHash::CRC32 (CRC-32/MPEG-2) of the bytes, bit for bit, by carry-less folding where the processor has
// it (PCLMULQDQ), else by nKJHash::CRC32 itself.
uint32_t ImageCRC32(const void* bytes, size_t length);

} // namespace nPendra
