#pragma once

#include <cstdint>

#include "draw/KJRGBColorConverter.h"
#include "draw/VXBuffer.h"

// Bicubic resampling and image fitting of the projects: a separable cubic-convolution
// filter (a = -0.5) in 2.14 fixed point over 16 sub-pixel phases, an alpha mask and the centred fit of an
// image into a thumbnail. Free functions without state; the arithmetic is exact, so results are the same
// bit for bit everywhere. Main thread or any thread: nothing is shared.
namespace nPendra {

using tKernelFilter = double (*)(double distance);

// The largest side Resample takes: 16.16 positions of larger sides would overflow.
constexpr uint32_t kMaxResampleSide = 32767;

// The cubic convolution kernel with a = -0.5 of |distance|, through the two fused multiply-add forms.
double BicubicFilter(double distance);

// `phases` x `taps` weights, phase-major; every phase sums to exactly 16384.
void GenerateKernelArray(uint32_t phases, uint32_t taps, float scale, int32_t* weights, tKernelFilter filter);
// Fills [begin, end) with filter values from `position` on, `step` apart, scaled to sum to `total`.
void GenerateKernel(float position, float step, float* begin, float* end, tKernelFilter filter, float total);
// Truncates the range into `out` and spreads the missing total over the leading entries, each share
// rounded away from zero.
void ConvertKernelToInteger(const float* begin, const float* end, int32_t* out, int32_t total);

// One axis of a resampling: the taps, the 16.16 step and first position, and the 16-phase weight table.
struct sResampleAxis {
    uint32_t taps = 0;
    int32_t step = 0;
    int32_t start = 0;
    float scale = 1.0f; // the kernel's x: 1 / max(ratio, 1)

    sResampleAxis(uint32_t sourceSize, uint32_t destSize);
};

// `count` destination pixels of one row of working pixels (0xAARRGGBB words); `edge` holds `taps`
// words for windows that cross the row's ends.
void ResampleHorizontal(uint32_t* out, const uint32_t* source, uint32_t count, uint32_t sourceWidth,
                        const int32_t* table, uint32_t taps, int32_t start, int32_t step, uint32_t* edge);
// out[i] = sum of weights[j] x rows[j][i] per channel, rounded and clamped as the horizontal pass.
void ResampleVertical(uint32_t* out, const uint32_t* const* rows, uint32_t count, const int32_t* weights,
                      uint32_t taps);

// Resamples the source pixels into the destination pixels through the working layout (colour type 9).
// Pitches in bytes. False, writing nothing, for a side of 0 or above kMaxResampleSide.
bool Resample(void* dest, int32_t destPitch, const void* source, int32_t sourcePitch, uint32_t destWidth,
              uint32_t destHeight, uint32_t sourceWidth, uint32_t sourceHeight,
              const cKJRGBColorConverter& destConverter, const cKJRGBColorConverter& sourceConverter,
              bool clearTransparent);
// The whole source into the whole destination; false when a buffer cannot be locked or a size is refused.
bool Resample(cIVXBuffer* dest, cIVXBuffer* source, bool clearTransparent);
// A new buffer of the source's colour type, `width` x `height`, answering `iid` in `*out` (one reference).
bool Resample(cIVXBuffer* source, uint32_t width, uint32_t height, uint32_t iid, void** out,
              bool clearTransparent);

// Scales every target pixel's channels by the mask pixel's alpha / 255 (0 clears, 255 keeps). False for
// null buffers, different sizes or failed locks.
bool ApplyAlphaMask(cIVXBuffer* mask, cIVXBuffer* target);
// The source stretched to a max(width, height) square, of which the centred width x height window is
// handed out as a new buffer answering `iid`.
bool CenterBlt(cIVXBuffer* source, uint32_t width, uint32_t height, uint32_t iid, void** out);

// The working layout: 32 bits, alpha 0xFF000000, red 0x00FF0000, green 0x0000FF00, blue 0x000000FF.
cKJRGBColorConverter::Format WorkingFormat();

} // namespace nPendra
