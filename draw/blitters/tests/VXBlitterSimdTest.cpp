// The two vector forms of the weighted blend into ARGB8888 against the per-channel formula for
// every destination value, target value and weight. The tables pick one form by the processor, so
// the other is reached only here.

#include <gtest/gtest.h>

#include <cstdint>

#include "draw/blitters/internal/VXBlitterPixels.h"
#include "draw/blitters/internal/VXBlitterSimd.h"

#if defined(__SSE2__)

namespace {

namespace soft = nVXDrawSoftRender;
using tRow = soft::nBlitterDetail::cSimdRow<soft::ARGB8888, soft::ARGB8888, false,
                                            soft::nBlitterDetail::cModulateAlphaRule<soft::ARGB8888, soft::ARGB8888>>;

template <class Blender> uint32_t CountMismatches() {
    uint32_t mismatches = 0;
    for (uint32_t w = 0; w <= 256; ++w)
        for (uint32_t t = 0; t < 256; ++t)
            for (uint32_t d0 = 0; d0 < 256; d0 += 8) {
                alignas(16) uint16_t lanes[8];
                const __m128i d16 = _mm_setr_epi16(int16_t(d0), int16_t(d0 + 1), int16_t(d0 + 2), int16_t(d0 + 3),
                                                   int16_t(d0 + 4), int16_t(d0 + 5), int16_t(d0 + 6), int16_t(d0 + 7));
                _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                                Blender::Blend(_mm_set1_epi16(int16_t(t)), d16, _mm_set1_epi16(int16_t(w))));
                for (uint32_t i = 0; i < 8; ++i) {
                    const int32_t d = int32_t(d0 + i);
                    const int32_t expected = (256 * d + int32_t(w) * (int32_t(t) - d) + 128) >> 8;
                    mismatches += lanes[i] != uint16_t(expected);
                }
            }
    return mismatches;
}

TEST(VXBlitterVectors, BothBlendFormsGiveTheFormulaForEveryValue) {
    EXPECT_EQ(CountMismatches<tRow::cBlendSse2>(), 0u);
    if (__builtin_cpu_supports("ssse3")) {
        EXPECT_EQ(CountMismatches<tRow::cBlendSsse3>(), 0u);
    }
}

} // namespace

#endif
