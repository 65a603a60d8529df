/*
 * Resizes pictures with a cubic filter in two passes, across and then down, and also multiplies a
 * picture by a mask's alpha and cuts a centred part out of a resized square. sResampleAxis turns a
 * pair of sizes into a tap count, a start and a step in 16.16 fixed point; GenerateKernelArray
 * makes the matching weights for 16 sub-pixel phases. The memory form of Resample converts source
 * rows to 32-bit ARGB, filters each across into a ring of rows, and blends the ring down into each
 * destination row. The buffer forms add locking, colour converters and new buffers around it.
 */
#include "app/projects/support/JQImageResample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nPendra {

namespace {

// A phase is the top four fraction bits of a 16.16 position, so 0.75 is phase 12. The shifts by
// 12, the masks with 15 and the division by 16 in GenerateKernelArray depend on this number.
constexpr uint32_t kPhases = 16;
// 1.0 in the weights' fixed point with 14 fraction bits. The rounding term 8192 and the shift by
// 14 in both pack functions belong to it.
constexpr int32_t kUnity = 16384;
// Work memory of one call beyond which Resample refuses (the ring of taps(y) filtered rows).
constexpr uint64_t kMaxRingBytes = uint64_t{1} << 28;

// Four channels of one pixel as 32-bit lanes, in the pixel's memory order; every lane is filtered alike,
// so the order does not matter as long as packing uses the same one.
using tLanes = int32_t __attribute__((vector_size(16)));
using tBytes4 = uint8_t __attribute__((vector_size(4)));

// Widens each byte to 32 bits, leaving room for products with negative weights and for their sum.
inline tLanes Unpack(uint32_t pixel) {
    tBytes4 bytes;
    std::memcpy(&bytes, &pixel, 4);
    return __builtin_convertvector(bytes, tLanes);
}

// (sum + 8192) >> 14 per lane (arithmetic), clamped to 0 ... 255.
inline uint32_t Pack(tLanes sum) {
    const tLanes zero = {0, 0, 0, 0};
    const tLanes top = {255, 255, 255, 255};
    // Adding half a unit rounds to nearest: a sum of 8191 gives 0 and 8192 gives 1. The clamps are
    // needed because the negative weights can overshoot at sharp edges: -20000 gives -1 here and
    // then 0.
    tLanes value = (sum + 8192) >> 14;
    value = value < zero ? zero : value;
    value = value > top ? top : value;
    const tBytes4 bytes = __builtin_convertvector(value, tBytes4);
    uint32_t pixel = 0;
    std::memcpy(&pixel, &bytes, 4);
    return pixel;
}

// The plain path, for any tap count and any weight size. Weights summing to 16384 keep a flat area
// unchanged: a channel at 200 throughout sums to 3,276,800, which Pack turns back into 200.
inline tLanes Weighted(const uint32_t* pixels, const int32_t* weights, uint32_t taps) {
    tLanes sum = {0, 0, 0, 0};
    for (uint32_t j = 0; j < taps; ++j) {
        sum += Unpack(pixels[j]) * weights[j];
    }
    return sum;
}

#if defined(__SSE2__)
// Pairs of 2.14 weights as 16-bit lanes (low: the even tap), for pmaddwd over two pixels interleaved byte by
// byte; false when a weight does not fit 16 bits (the plain path takes those).
bool PairWeights(const int32_t* weights, uint32_t count, int32_t* pairs) {
    // Weights are taken two by two, so count must be even for the last one to be included; both
    // callers test that first. The weights -1024 and 9216 become 0x2400FC00, with the even tap in
    // the low half.
    for (uint32_t j = 0; j + 1 < count; j += 2) {
        if (weights[j] < -32768 || weights[j] > 32767 || weights[j + 1] < -32768 || weights[j + 1] > 32767) {
            return false;
        }
        pairs[j / 2] = static_cast<int32_t>((static_cast<uint32_t>(weights[j]) & 0xFFFF) |
                                            (static_cast<uint32_t>(weights[j + 1]) << 16));
    }
    return true;
}

// (sum + 8192) >> 14 per lane, clamped to 0 ... 255 by the saturating packs, as one pixel.
inline uint32_t PackLanes(__m128i sum) {
    const __m128i rounded = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(8192)), 14);
    // The first pack saturates to signed 16 bits and the second to 0 ... 255, so the result equals
    // that of Pack for the same sums.
    const __m128i words = _mm_packs_epi32(rounded, rounded);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// The weighted sum of `taps` (even) consecutive pixels per channel.
inline __m128i WeightedPairs(const uint32_t* pixels, const int32_t* pairs, uint32_t taps) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = zero;
    uint32_t j = 0;
    // Pair j / 2 covers taps j and j + 1. With 6 taps this loop takes pixels 0 to 3 with pairs 0
    // and 1, and the tail takes pixels 4 and 5 with pair 2.
    for (; j + 4 <= taps; j += 4) {
        // Pixels 0 1 2 3 as dwords 0 2 1 3, then bytes of 0 and 1 (and of 2 and 3) interleaved.
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + j));
        const __m128i spread = _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 1, 2, 0));
        // Each channel of pixel 0 now lies beside the same channel of pixel 1. Once widened to 16
        // bits, one multiply-add gives p0 * w0 + p1 * w1 for all four channels.
        const __m128i mixed = _mm_unpacklo_epi8(spread, _mm_srli_si128(spread, 8));
        sum =
            _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(mixed, zero), _mm_set1_epi32(pairs[j / 2])));
        sum = _mm_add_epi32(sum,
                            _mm_madd_epi16(_mm_unpackhi_epi8(mixed, zero), _mm_set1_epi32(pairs[j / 2 + 1])));
    }
    if (j < taps) {
        // Loads just the 8 bytes of the last two pixels, so nothing past the window is read.
        const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + j));
        const __m128i mixed = _mm_unpacklo_epi8(two, _mm_srli_si128(two, 4));
        sum =
            _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(mixed, zero), _mm_set1_epi32(pairs[j / 2])));
    }
    return sum;
}
#endif

// Repeats the border pixel outwards: with size 10, index -2 gives 0 and index 12 gives 9. The size
// must not be 0, as size - 1 would wrap around.
uint32_t Clamp(int64_t index, uint32_t size) {
    if (index < 0) {
        return 0;
    }
    return index >= int64_t{size} ? size - 1 : static_cast<uint32_t>(index);
}

// A new buffer through the component registry, else the drawing library's own; null when neither.
cKJAutoRefCount<cIVXBuffer> NewBuffer() {
    cKJAutoRefCount<cIVXBuffer> buffer;
    cIVXCOM* com = VXCOM();
    // A missing registry, a failed call and a null result all lead to the direct construction. The
    // buffer still needs Init before use.
    if (com == nullptr || !com->GetClassObject(cVXBuffer::kCLSID, cIVXBuffer::kIID, buffer.AsPPVoidParam()) ||
        buffer == nullptr) {
        buffer = new cVXBuffer();
    }
    return buffer;
}

// Zero must be refused because sResampleAxis divides by the destination size and Clamp subtracts 1
// from the source size.
bool SideAccepted(uint32_t side) {
    return side != 0 && side <= kMaxResampleSide;
}

// Both the type and the depth must match before Row's 32-bit pointers may be used on the pixels.
bool IsARGB8888(cIVXBuffer* buffer) {
    const cVXBufferColorType type = buffer->GetColorType();
    return type.colorType == cVXBufferColorType::kColorTypeARGB8888 && type.bitsPerPixel == 32;
}

// A row of 32-bit pixels, from top to bottom.
uint32_t* Row(cIVXBuffer* buffer, uint32_t y) {
    // The product is formed in signed 64 bits, so a negative stride steps backwards as it should
    // and large offsets do not overflow. The buffer has to be locked while the pointer is in use.
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(buffer->GetColorSurfaceBits()) +
                                       int64_t{buffer->GetColorSurfaceStride()} * y);
}

// At equal sizes the filter's only tap is the pixel itself, so the result is a copy (with fully transparent
// pixels cleared when asked); between two ARGB buffers it is made as one.
void CopyARGB(cIVXBuffer* dest, cIVXBuffer* source, bool clearTransparent) {
    // Both buffers must have equal sides, which the caller checks. Copying goes row by row because
    // their strides may differ.
    const uint32_t width = source->Width();
    for (uint32_t y = 0; y < source->Height(); ++y) {
        const uint32_t* from = Row(source, y);
        uint32_t* to = Row(dest, y);
        if (!clearTransparent) {
            std::memcpy(to, from, size_t{width} * 4);
            continue;
        }
        for (uint32_t x = 0; x < width; ++x) {
            // Only alpha 0 is cleared: 0x00FF00FF becomes 0, while 0x01FF00FF stays.
            to[x] = (from[x] & 0xFF000000u) == 0 ? 0 : from[x];
        }
    }
}

} // namespace

// Alpha sits in the top byte, which the transparency tests with 0xFF000000 in this code rely on.
cKJRGBColorConverter::Format WorkingFormat() {
    return cKJRGBColorConverter::Format(32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
}

// The cubic convolution kernel with a = -0.5 (Catmull-Rom). It is 1 at 0, 0.5625 at 0.5, 0 at 1,
// -0.0625 at 1.5 and 0 from 2 on, so at whole distances only the centre pixel counts. Each fused
// step rounds once; rewriting the formula may change the last bits of the weights.
double BicubicFilter(double distance) {
    const double x = std::fabs(distance);
    if (x < 1.0) {
        return std::fma(x, x * std::fma(1.5, x, -2.5), 1.0);
    }
    if (x < 2.0) {
        return std::fma(x, std::fma(x, std::fma(-0.5, x, 2.5), -4.0), 2.0);
    }
    return 0.0;
}

// Samples the filter at position, position + step and so on, then scales the samples so that they
// add up to total, within float rounding. The samples must not add up to zero, because the factor
// divides by their sum.
void GenerateKernel(float position, float step, float* begin, float* end, tKernelFilter filter, float total) {
    float sum = 0.0f;
    for (float* entry = begin; entry != end; ++entry) {
        const float value = static_cast<float>(filter(static_cast<double>(position)));
        position = position + step;
        sum = sum + value;
        *entry = value;
    }
    const float factor = total / sum;
    for (float* entry = begin; entry != end; ++entry) {
        *entry = *entry * factor;
    }
}

void ConvertKernelToInteger(const float* begin, const float* end, int32_t* out, int32_t total) {
    const auto count = static_cast<int32_t>(end - begin);
    int32_t sum = 0;
    for (int32_t k = 0; k < count; ++k) {
        // The cast drops the fraction towards zero, so the integers may miss the total; the second
        // loop hands out the difference.
        out[k] = static_cast<int32_t>(begin[k]);
        sum += out[k];
    }
    int32_t error = total - sum;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t left = count - k;
        // The share is rounded away from zero, so early entries get the correction first. Values
        // 3.7, 3.7, 2.6 with total 10 are cut to 3, 3, 2; the error of 2 is given as 1, 1, 0,
        // which makes 4, 4, 2. For the last entry left is 1, so it takes all that remains and the
        // sum is exact.
        const int32_t share = error >= 0 ? (error + left - 1) / left : (error - left + 1) / left;
        out[k] += share;
        error -= share;
    }
}

// Fills phases * taps weights, one phase after the other. With 4 taps and scale 1, phase 0 samples
// the filter at -1, 0, 1, 2 and gives 0, 16384, 0, 0; phase 8 samples at -1.5, -0.5, 0.5, 1.5 and
// gives -1024, 9216, 9216, -1024.
void GenerateKernelArray(uint32_t phases, uint32_t taps, float scale, int32_t* weights,
                         tKernelFilter filter) {
    // taps / 2 - 1 taps lie left of the centre pixel. Distances are multiplied by scale, so when
    // shrinking, more source pixels fall under the same curve.
    float start = -scale * static_cast<float>(static_cast<int32_t>(taps / 2) - 1);
    const float delta = -scale / 16.0f;
    std::vector<float> kernel(taps);
    for (uint32_t phase = 0; phase < phases; ++phase) {
        GenerateKernel(start, scale, kernel.data(), kernel.data() + taps, filter, static_cast<float>(kUnity));
        ConvertKernelToInteger(kernel.data(), kernel.data() + taps, weights + phase * taps, kUnity);
        start = start + delta;
    }
}

// From 400 to 100 the ratio is 4: 16 taps, a step of 262144 (4.0), a scale of 0.25 and a start of
// -360448, which is -5.5. From 100 to 200: 4 taps, a step of 32768 (0.5), a scale of 1 and a start
// of -81920, which is -1.25.
sResampleAxis::sResampleAxis(uint32_t sourceSize, uint32_t destSize) {
    const float ratio = static_cast<float>(sourceSize) / static_cast<float>(destSize);
    // Never below 1, so enlarging keeps the filter at its natural width of 4 source pixels; only
    // shrinking widens it.
    const float s = std::max(ratio, 1.0f);
    taps = static_cast<uint32_t>(std::ceil(4.0f * s));
    // Rounded up to even, as the paired weights need: a ratio of 1.1 gives 5 and then 6.
    taps += taps & 1;
    step = static_cast<int32_t>(ratio * 65536.0f);
    // Half a step less half a pixel lines up the centres of the first destination and source
    // pixels; taken off that are the taps to the left of the centre.
    const int64_t first = (int64_t{step} >> 1) - 32768 - (int64_t{static_cast<int32_t>(taps / 2) - 1} << 16);
    // The 32-bit minimum doubles as the mark for a start out of reach, which Resample refuses.
    start = first < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                        : static_cast<int32_t>(first);
    scale = static_cast<float>(1.0 / static_cast<double>(s));
}

// Writes count pixels; edge must have room for taps pixels. A position holds the index of the
// window's first source pixel in its upper 16 bits and the fraction below.
void ResampleHorizontal(uint32_t* out, const uint32_t* source, uint32_t count, uint32_t sourceWidth,
                        const int32_t* table, uint32_t taps, int32_t start, int32_t step, uint32_t* edge) {
    // The last index at which a whole window fits in the row. It is negative when the row is
    // shorter than the window, and then every window goes through edge.
    const int64_t lastInside = int64_t{sourceWidth} - taps;
#if defined(__SSE2__)
    std::vector<int32_t> pairs(kPhases * (taps / 2));
    // The whole table is paired at once. As taps is even, no pair spans two phases, and each phase
    // starts at phase * (taps / 2).
    const bool paired = taps % 2 == 0 && PairWeights(table, kPhases * taps, pairs.data());
#endif
    int32_t position = start;
    for (uint32_t i = 0; i < count; ++i, position += step) {
        // The shift rounds down for negative positions too, which matches the phase: -81920
        // (-1.25) gives index -2 and phase 12, that is -2 + 0.75.
        const int32_t first = position >> 16;
        const auto phase = static_cast<uint32_t>((position >> 12) & 15);
        const uint32_t* window = edge;
        if (position < 0 || first > lastInside) {
            for (uint32_t j = 0; j < taps; ++j) {
                // Gathers the window with the border pixel repeated: index -2 with 4 taps takes
                // source pixels 0, 0, 0, 1. Windows inside the row are read in place without a
                // copy.
                edge[j] = source[Clamp(int64_t{first} + j, sourceWidth)];
            }
        } else {
            window = source + first;
        }
#if defined(__SSE2__)
        if (paired) {
            out[i] = PackLanes(WeightedPairs(window, pairs.data() + phase * (taps / 2), taps));
            continue;
        }
#endif
        out[i] = Pack(Weighted(window, table + taps * phase, taps));
    }
}

// Takes one phase of weights and taps row pointers in order from top to bottom, each row at least
// count pixels long.
void ResampleVertical(uint32_t* out, const uint32_t* const* rows, uint32_t count, const int32_t* weights,
                      uint32_t taps) {
    // Shared by both loops: of 10 pixels the vector loop does 8 and the plain loop the last 2, or
    // all 10 when the weights could not be paired. Both round and clamp alike, so there is no
    // seam.
    uint32_t i = 0;
#if defined(__SSE2__)
    std::vector<int32_t> pairs(taps / 2);
    if (taps % 2 == 0 && PairWeights(weights, taps, pairs.data())) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi32(8192);
        // Four pixels at a time; rows j and j + 1 interleaved byte by byte meet one pair of weights.
        for (; i + 4 <= count; i += 4) {
            __m128i sums[4] = {zero, zero, zero, zero};
            for (uint32_t j = 0; j < taps; j += 2) {
                const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + i));
                const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j + 1] + i));
                const __m128i pair = _mm_set1_epi32(pairs[j / 2]);
                const __m128i low = _mm_unpacklo_epi8(upper, lower);
                const __m128i high = _mm_unpackhi_epi8(upper, lower);
                // Each sums entry gathers the four channels of one of the four pixels, in pixel
                // order, which the packs below preserve.
                sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), pair));
                sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), pair));
                sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), pair));
                sums[3] = _mm_add_epi32(sums[3], _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), pair));
            }
            for (__m128i& sum : sums) {
                sum = _mm_srai_epi32(_mm_add_epi32(sum, half), 14);
            }
            const __m128i bytes =
                _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        }
    }
#endif
    for (; i < count; ++i) {
        tLanes sum = {0, 0, 0, 0};
        for (uint32_t j = 0; j < taps; ++j) {
            sum += Unpack(rows[j][i]) * weights[j];
        }
        out[i] = Pack(sum);
    }
}

bool Resample(void* dest, int32_t destPitch, const void* source, int32_t sourcePitch, uint32_t destWidth,
              uint32_t destHeight, uint32_t sourceWidth, uint32_t sourceHeight,
              const cKJRGBColorConverter& destConverter, const cKJRGBColorConverter& sourceConverter,
              bool clearTransparent) {
    if (dest == nullptr || source == nullptr || !SideAccepted(destWidth) || !SideAccepted(destHeight) ||
        !SideAccepted(sourceWidth) || !SideAccepted(sourceHeight)) {
        return false;
    }
    // Built only after the sides are checked, because the constructor divides by the destination
    // size.
    const sResampleAxis x(sourceWidth, destWidth);
    const sResampleAxis y(sourceHeight, destHeight);
    // The first window of the widest shrink begins further left than 16.16 positions reach.
    const int64_t minimumStart = std::numeric_limits<int32_t>::min();
    if (int64_t{x.start} <= minimumStart || int64_t{y.start} <= minimumStart ||
        uint64_t{y.taps} * destWidth * 4 > kMaxRingBytes) {
        return false;
    }
    std::vector<int32_t> tableX(kPhases * x.taps);
    std::vector<int32_t> tableY(kPhases * y.taps);
    GenerateKernelArray(kPhases, x.taps, x.scale, tableX.data(), BicubicFilter);
    GenerateKernelArray(kPhases, y.taps, y.scale, tableY.data(), BicubicFilter);

    // Serves twice, for a converted source row and for a finished destination row, hence the
    // larger of the two widths.
    std::vector<uint32_t> row(std::max(sourceWidth, destWidth));
    std::vector<uint32_t> edge(x.taps);
    std::vector<uint32_t> ring(size_t{y.taps} * destWidth);
    // The source row (before clamping) each ring slot holds; consecutive destination rows share rows, and
    // a shared row is filtered once.
    std::vector<int64_t> held(y.taps, std::numeric_limits<int64_t>::min());
    std::vector<const uint32_t*> window(y.taps);

    const auto* sourceBytes = static_cast<const uint8_t*>(source);
    auto* destBytes = static_cast<uint8_t*>(dest);
    int32_t position = y.start;
    for (uint32_t r = 0; r < destHeight; ++r, position += y.step) {
        const int64_t first = position >> 16;
        for (uint32_t j = 0; j < y.taps; ++j) {
            const int64_t index = first + j;
            // Any run of taps consecutive rows falls into distinct slots, so a new row overwrites
            // only one that has left the window. The second modulo handles rows above the picture:
            // row -2 with 4 taps goes to slot 2.
            const auto slot = static_cast<uint32_t>(((index % y.taps) + y.taps) % y.taps);
            uint32_t* filtered = ring.data() + size_t{slot} * destWidth;
            // Slots are matched by the unclamped index, so rows -2, -1 and 0 each have their own
            // slot although all three hold source row 0. When enlarging, many destination rows
            // find every slot already filled.
            if (held[slot] != index) {
                const uint32_t sourceRow = Clamp(index, sourceHeight);
                sourceConverter.Convert(row.data(), static_cast<int32_t>(sourceWidth * 4),
                                        sourceBytes + int64_t{sourcePitch} * sourceRow, sourcePitch,
                                        sourceWidth, 1);
                // Cleared before filtering, since the channels are filtered independently and the
                // colour of a fully transparent pixel would otherwise bleed into its neighbours.
                if (clearTransparent) {
                    for (uint32_t i = 0; i < sourceWidth; ++i) {
                        if ((row[i] & 0xFF000000u) == 0) {
                            row[i] = 0;
                        }
                    }
                }
                ResampleHorizontal(filtered, row.data(), destWidth, sourceWidth, tableX.data(), x.taps,
                                   x.start, x.step, edge.data());
                held[slot] = index;
            }
            // Puts the ring's slots back into top-to-bottom order, so that row j meets weight j.
            window[j] = filtered;
        }
        const int32_t* weights = tableY.data() + y.taps * static_cast<uint32_t>((position >> 12) & 15);
        // The output may overwrite row here because the source rows it held are already filtered
        // into the ring.
        ResampleVertical(row.data(), window.data(), destWidth, weights, y.taps);
        destConverter.Convert(destBytes + int64_t{destPitch} * r, destPitch, row.data(),
                              static_cast<int32_t>(destWidth * 4), destWidth, 1);
    }
    return true;
}

// Both buffers stay locked while their pixel pointers are in use, and each path after a successful
// lock releases what it locked.
bool Resample(cIVXBuffer* dest, cIVXBuffer* source, bool clearTransparent) {
    if (dest == nullptr || source == nullptr) {
        return false;
    }
    constexpr uint32_t kFlags = cIVXBuffer::kLockWrite | cIVXBuffer::kLockBltSource;
    if (!source->Lock(kFlags)) {
        return false;
    }
    if (!dest->Lock(kFlags)) {
        source->Unlock(kFlags);
        return false;
    }
    // The side checks keep this short cut from accepting sizes that the general path refuses.
    if (dest->Width() == source->Width() && dest->Height() == source->Height() && IsARGB8888(dest) &&
        IsARGB8888(source) && SideAccepted(dest->Width()) && SideAccepted(dest->Height())) {
        CopyARGB(dest, source, clearTransparent);
        dest->Unlock(kFlags);
        source->Unlock(kFlags);
        return true;
    }
    // The target format comes first: this one turns working pixels into the destination's type,
    // the next turns source pixels into working ones.
    const cKJRGBColorConverter destConverter(cKJRGBColorConverter::Format(dest->GetColorType()),
                                             WorkingFormat());
    const cKJRGBColorConverter sourceConverter(WorkingFormat(),
                                               cKJRGBColorConverter::Format(source->GetColorType()));
    const bool done =
        Resample(dest->GetColorSurfaceBits(), dest->GetColorSurfaceStride(), source->GetColorSurfaceBits(),
                 source->GetColorSurfaceStride(), dest->Width(), dest->Height(), source->Width(),
                 source->Height(), destConverter, sourceConverter, clearTransparent);
    dest->Unlock(kFlags);
    source->Unlock(kFlags);
    return done;
}

bool Resample(cIVXBuffer* source, uint32_t width, uint32_t height, uint32_t iid, void** out,
              bool clearTransparent) {
    if (source == nullptr || out == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXBuffer> made = NewBuffer();
    // The new buffer takes the source's colour type. Sides that Resample refuses, such as 0, end
    // here with false.
    if (made == nullptr || !made->Init(width, height, source->GetColorType()) ||
        !Resample(made, source, clearTransparent)) {
        return false;
    }
    // The caller's pointer comes from this query; the local reference is dropped on return.
    return made->QueryInterface(iid, out);
}

// Scales all four channels of the target by the mask's alpha, colour included. Alpha 0 clears a
// pixel and 255 leaves it as it is; the mask's own colours play no part.
bool ApplyAlphaMask(cIVXBuffer* mask, cIVXBuffer* target) {
    if (mask == nullptr || target == nullptr || mask->Width() != target->Width() ||
        mask->Height() != target->Height()) {
        return false;
    }
    constexpr uint32_t kMaskFlags = cIVXBuffer::kLockReadPixels;
    constexpr uint32_t kTargetFlags = cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels;
    if (!mask->Lock(kMaskFlags)) {
        return false;
    }
    if (!target->Lock(kTargetFlags)) {
        mask->Unlock(kMaskFlags);
        return false;
    }
    const auto width = static_cast<int32_t>(target->Width());
    const auto height = static_cast<int32_t>(target->Height());
    if (IsARGB8888(mask) && IsARGB8888(target)) {
        // The same rule on the pixel words themselves.
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* alphas = Row(mask, uint32_t(y));
            uint32_t* pixels = Row(target, uint32_t(y));
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t a = alphas[x] >> 24;
                if (a == 0) {
                    pixels[x] = 0;
                } else if (a != 255) {
                    uint32_t scaled = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        // The division truncates: a channel of 200 under alpha 128 gives 25600 /
                        // 255 = 100. Each result fits its byte, so the channels never spill into
                        // one another.
                        scaled |= (((pixels[x] >> shift) & 0xFF) * a / 255) << shift;
                    }
                    pixels[x] = scaled;
                }
            }
        }
        target->Unlock(kTargetFlags);
        mask->Unlock(kMaskFlags);
        return true;
    }
    // For all other colour types each pixel is converted through the buffers' own methods, so mask
    // and target may differ in format.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t red = 0;
            uint8_t green = 0;
            uint8_t blue = 0;
            uint8_t alpha = 0;
            mask->ConvertNativeValueToRGBA(mask->GetPixel(x, y), red, green, blue, alpha);
            if (alpha == 0) {
                target->SetPixel(x, y, 0);
            } else if (alpha != 255) {
                // The mask's alpha is saved first because the next call reuses the same four
                // variables for the target's pixel.
                const uint32_t a = alpha;
                target->ConvertNativeValueToRGBA(target->GetPixel(x, y), red, green, blue, alpha);
                target->SetPixel(x, y,
                                 target->ConvertRGBAValueToNative(static_cast<uint8_t>(red * a / 255),
                                                                  static_cast<uint8_t>(green * a / 255),
                                                                  static_cast<uint8_t>(blue * a / 255),
                                                                  static_cast<uint8_t>(alpha * a / 255)));
            }
        }
    }
    target->Unlock(kTargetFlags);
    mask->Unlock(kMaskFlags);
    return true;
}

bool CenterBlt(cIVXBuffer* source, uint32_t width, uint32_t height, uint32_t iid, void** out) {
    if (source == nullptr || out == nullptr) {
        return false;
    }
    // The source is resized to a square of the longer side, whatever its proportions, and the
    // middle of that square is cut out along the shorter side.
    const uint32_t side = std::max(width, height);
    cKJAutoRefCount<cIVXBuffer> result = NewBuffer();
    cKJAutoRefCount<cIVXBuffer> square = NewBuffer();
    if (result == nullptr || square == nullptr || !result->Init(width, height, source->GetColorType()) ||
        !square->Init(side, side, source->GetColorType())) {
        return false;
    }
    // A square that could not be filled is copied as it is.
    Resample(square, source, true);
    cKJRect copy{0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side)};
    if (width < side) {
        const auto d = static_cast<int32_t>(side - width);
        copy.left = d / 2;
        copy.right = static_cast<int32_t>(side) - d / 2 - d % 2;
    }
    if (height < side) {
        const auto d = static_cast<int32_t>(side - height);
        // The odd row comes off the bottom, just as an odd column comes off the right: for 100 x
        // 61 the side is 100 and d is 39, so top is 19 and bottom 80, which leaves exactly 61
        // rows.
        copy.top = d / 2;
        copy.bottom = static_cast<int32_t>(side) - d / 2 - d % 2;
    }
    constexpr uint32_t kFlags = cIVXBuffer::kLockWrite | cIVXBuffer::kLockBlt;
    if (result->Lock(kFlags)) {
        result->Blt(square, copy, cKJRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});
        result->Unlock(kFlags);
    }
    return result->QueryInterface(iid, out);
}

} // namespace nPendra
