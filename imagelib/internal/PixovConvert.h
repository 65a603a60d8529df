#pragma once

#include <cstdint>

namespace nPixov {

// Row conversions into the codecs' alpha, red, green, blue pixels. They are plain byte moves that the
// compiler vectorises; on x86-64 an SSSE3 clone is chosen at load time where the processor has it.
void ConvertBgrToArgb(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t count);
void ConvertRgbToArgb(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t count);
void ConvertRgbaToArgb(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t count);

} // namespace nPixov
