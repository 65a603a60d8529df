#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Version-2 pictures (the extended header, 72 dpi) holding one copy of 32-bit pixels: the
// picture data of a ".pict" file, without the file's 512-byte header. Any thread.

namespace KRN {

// The largest width a picture row can record (its byte count has 14 bits) and the largest height.
constexpr int32_t kMaxPictWidth = 0x3FFF / 4;
constexpr int32_t kMaxPictHeight = 0x7FFF;

// A picture of `width` x `height` pixels read top row first, rows `rowBytes` apart, each pixel a
// 0xAARRGGBB word in host order. The pixels are recorded with alpha, rows packed per component.
// Empty for a size outside 1 .. the limits above or rows shorter than width x 4 bytes.
std::vector<uint8_t> WritePict(const uint8_t* pixels, int32_t width, int32_t height, size_t rowBytes);

// PackBits of `size` bytes, appended to `out`. Any run of three or more equal bytes becomes a run.
void PackBits(const uint8_t* data, size_t size, std::vector<uint8_t>* out);

} // namespace KRN
