/*
 * Carries out blits by cutting packed spans, stretch records, tile records or a rectangle into
 * pixels and applying one rule to them. A span function is picked from the tables by source
 * format, keying and operation, and passes its arguments straight to a walk. The plain and tiled
 * walks and the rectangle copy find addresses and hand runs to Row, while the stretched walk
 * handles its pixels itself because its source columns are not consecutive. Rules are compile-time
 * types, so a no-op rule empties a walk and an unkeyed identity rule becomes a memory move. The
 * span walks check the caller's coordinates with asserts, which release builds drop.
 */
#pragma once

// The span walks (plain, stretched, tiled), the rectangle walk and the definitions of cBlitter's
// members and tables. Included by the sources that instantiate the blitters of one destination.

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "draw/blitters/VXBlitter.h"
#include "draw/blitters/internal/VXBlitterPixels.h"
#include "draw/blitters/internal/VXBlitterSimd.h"

namespace nVXDrawSoftRender::nBlitterDetail {

template <class F> using tPixelOf = typename F::tPixel;

// True when address is pixel (x, row) of the buffer with x + count within the width (x == 0 for a
// row start). Used only by the debug checks of the caller's promises.
inline bool InsideBuffer(const cVXBufferSurfaceDesc& desc, const void* address, uint64_t count,
                         uint32_t bytesPerPixel, bool rowStart) {
    // The difference is taken on integers because subtracting pointers that may not belong to one
    // buffer is undefined, and this check exists for just such addresses.
    const int64_t offset = int64_t(reinterpret_cast<uintptr_t>(address)) - int64_t(reinterpret_cast<uintptr_t>(desc.pixels));
    const int64_t stride = desc.stride;
    int64_t row = 0;
    if (stride > 0) {
        // This test is needed because the row is later compared with the height alone: with stride
        // 16, offset -16 would give row -1, column 0 and pass.
        if (offset < 0)
            return false;
        row = offset / stride;
    } else if (stride < 0) {
        // With a negative stride later rows lie lower in memory, so the division rounds up to
        // reach the row start at or below the address. With stride -16 and offset -12 the row is
        // (12 + 15) / 16 = 1, and the column bytes are -12 + 16 = 4.
        row = offset > 0 ? 0 : (-offset + (-stride) - 1) / (-stride);
    }
    const int64_t columnBytes = offset - row * stride;
    // The remainder test rejects an address that falls inside a pixel rather than on its first
    // byte.
    if (row >= int64_t(desc.height) || columnBytes < 0 || columnBytes % bytesPerPixel != 0)
        return false;
    const uint64_t column = uint64_t(columnBytes) / bytesPerPixel;
    // An address in the padding after a row passes the earlier tests and fails here, since its
    // column is already at or beyond the width. The sum is 64-bit, so a huge count cannot wrap
    // back into range.
    return (!rowStart || column == 0) && column + count <= desc.width;
}

// The stride counts bytes and x counts pixels, so the row is stepped on a byte pointer before the
// cast. Widening y to a signed 64-bit value lets a negative stride walk upwards: for a two-byte
// pixel, stride -16, y 2 and x 3 give -32 + 6 = -26 bytes.
template <class F> inline tPixelOf<F>* PixelAt(void* pixels, int32_t stride, uint32_t x, uint32_t y) {
    return reinterpret_cast<tPixelOf<F>*>(static_cast<uint8_t*>(pixels) + int64_t(y) * stride) + x;
}
template <class F> inline const tPixelOf<F>* PixelAt(const void* pixels, int32_t stride, uint32_t x, uint32_t y) {
    return reinterpret_cast<const tPixelOf<F>*>(static_cast<const uint8_t*>(pixels) + int64_t(y) * stride) + x;
}

// One run of n source pixels in a row onto n destination pixels.
template <class D, class S, bool K, class Rule>
inline void Row(tPixelOf<D>* d, const tPixelOf<S>* s, uint32_t n, const Rule& rule, uint32_t key,
                [[maybe_unused]] uint32_t color) {
    // Without a key and with a rule that changes nothing, the bits can move as they are. The byte
    // count comes from the destination pixel, so an identity rule requires both formats to have
    // the same pixel size; memmove also allows the two runs to overlap.
    if constexpr (!K && Rule::kIdentity) {
        std::memmove(d, s, size_t(n) * sizeof(tPixelOf<D>));
        return;
    } else {
        if constexpr (cSimdRow<D, S, K, Rule>::kAvailable) {
            // Run returns how many leading pixels it finished, and the scalar loop below takes the
            // rest. It expects color before key, the reverse of Row's own order, and both are
            // plain integers, so a swap would compile unnoticed.
            const uint32_t done = cSimdRow<D, S, K, Rule>::Run(d, s, n, color, key);
            d += done;
            s += done;
            n -= done;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t p = s[i];
            if constexpr (K) {
                // A keyed pixel keeps its value; the select form lets the loop vectorise.
                const uint32_t old = d[i];
                // The rule runs for keyed pixels too and its result is then dropped, so a keyed
                // row reads and rewrites each destination pixel this loop covers, even where the
                // value stays the same.
                const uint32_t out = rule.Apply(p, old);
                // The source is masked but the key is not, so a key with bits outside
                // kColorKeyMask matches no pixel.
                d[i] = tPixelOf<D>((p & S::kColorKeyMask) == key ? old : out);
            } else if constexpr (Rule::kReadsDest) {
                d[i] = tPixelOf<D>(rule.Apply(p, d[i]));
            } else {
                d[i] = tPixelOf<D>(rule.Apply(p, 0));
            }
        }
    }
}

// Each span is two words, a start and an exclusive end, with y in the upper and x in the lower 16
// bits. The source is read at the same x and y as the destination, so src.pixels must be placed by
// the caller to make the two line up.
template <class D, class S, bool K, class Rule>
void WalkPlain([[maybe_unused]] const void* spans, [[maybe_unused]] uint32_t count,
               [[maybe_unused]] const cVXBufferSurfaceDesc& dst, [[maybe_unused]] const cVXBufferSurfaceDesc& src,
               [[maybe_unused]] const cBltInfo& info) {
    if constexpr (Rule::kNoop) {
        return;
    } else {
        const Rule rule(info);
        const uint32_t key = info.colorKey;
        const uint32_t* words = static_cast<const uint32_t*>(spans);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t start = words[2 * i];
            // Both words carry the same y, which cancels in the subtraction: 0x00020005 to
            // 0x00020009 is 4 pixels from x 5 on row 2. An end below its start would wrap to a
            // huge count.
            const uint32_t n = words[2 * i + 1] - start;
            if (n == 0)
                continue;
            const uint32_t x = start & 0xFFFF, y = start >> 16;
            assert(uint64_t(x) + n <= dst.width && y < dst.height && "span outside the destination");
            // The cast to const void* selects the read-only PixelAt overload for the source.
            Row<D, S, K, Rule>(PixelAt<D>(dst.pixels, dst.stride, x, y),
                               PixelAt<S>(static_cast<const void*>(src.pixels), src.stride, x, y), n, rule, key,
                               info.color);
        }
    }
}

// Each record already holds its destination address and the start of its source row, so only the
// horizontal position is stepped here. The vertical scaling is settled by whoever fills in the
// records.
template <class D, class S, bool K, class Rule>
void WalkStretched([[maybe_unused]] const void* spans, [[maybe_unused]] uint32_t count,
                   [[maybe_unused]] const cVXBufferSurfaceDesc& dst, [[maybe_unused]] const cVXBufferSurfaceDesc& src,
                   [[maybe_unused]] const cBltInfo& info) {
    if constexpr (Rule::kNoop) {
        return;
    } else {
        const Rule rule(info);
        const uint32_t key = info.colorKey;
        const uint32_t step = info.stepX;
        const cStretchSpan* records = static_cast<const cStretchSpan*>(spans);
        for (uint32_t i = 0; i < count; ++i) {
            const cStretchSpan& record = records[i];
            tPixelOf<D>* d = static_cast<tPixelOf<D>*>(record.dst);
            const tPixelOf<S>* s = static_cast<const tPixelOf<S>*>(record.srcRow);
            const uint32_t n = record.count;
            if (n == 0)
                continue;
            assert(InsideBuffer(dst, d, n, sizeof(tPixelOf<D>), false) && "stretch span outside the destination");
            assert(InsideBuffer(src, s, 1, sizeof(tPixelOf<S>), true) && "stretch row outside the source");
            // The position is 16.16 fixed point: the upper half is the source column and the lower
            // half the fraction. A srcX of 0 with a step of 0x8000 reads columns 0, 0, 1, 1 and so
            // doubles the width.
            uint32_t fx = record.srcX;
            for (uint32_t j = 0; j < n; ++j, fx += step) {
                assert((fx >> 16) < src.width && "stretch position outside the source row");
                const uint32_t p = s[fx >> 16];
                if constexpr (K) {
                    // A keyed pixel is skipped without touching the destination, but the loop
                    // header still advances fx, so the following pixels keep their source columns.
                    if ((p & S::kColorKeyMask) == key)
                        continue;
                }
                if constexpr (Rule::kReadsDest)
                    d[j] = tPixelOf<D>(rule.Apply(p, d[j]));
                else
                    d[j] = tPixelOf<D>(rule.Apply(p, 0));
            }
        }
    }
}

// Repeats one source row across the destination by giving Row unbroken runs, so tiling gets the
// same memory move or SIMD path as a plain span.
template <class D, class S, bool K, class Rule>
void WalkTiled([[maybe_unused]] const void* spans, [[maybe_unused]] uint32_t count,
               [[maybe_unused]] const cVXBufferSurfaceDesc& dst, const cVXBufferSurfaceDesc& src,
               [[maybe_unused]] const cBltInfo& info) {
    if constexpr (Rule::kNoop) {
        return;
    } else {
        const uint32_t width = src.width;
        // A source without columns has nothing to tile; reading it would leave the buffer.
        if (width == 0)
            return;
        const Rule rule(info);
        const uint32_t key = info.colorKey;
        const cTileSpan* records = static_cast<const cTileSpan*>(spans);
        for (uint32_t i = 0; i < count; ++i) {
            const cTileSpan& record = records[i];
            tPixelOf<D>* d = static_cast<tPixelOf<D>*>(record.dst);
            const tPixelOf<S>* s = static_cast<const tPixelOf<S>*>(record.srcRow);
            uint32_t n = record.count;
            if (n == 0)
                continue;
            assert(InsideBuffer(dst, d, n, sizeof(tPixelOf<D>), false) && "tile span outside the destination");
            assert(InsideBuffer(src, s, width, sizeof(tPixelOf<S>), true) && "tile row outside the source");
            assert(record.srcIndex < width && "tile index outside the source row");
            uint32_t j = record.srcIndex;
            while (n != 0) {
                // The source row in runs: from j to the end of the row, then from column 0.
                uint32_t run = j < width ? width - j : 1;
                // Clipping to n ends the last tile early. With width 8, srcIndex 5 and 12 pixels
                // to fill, the runs are 3, 8 and 1. A run is at least 1, so the loop ends.
                if (run > n)
                    run = n;
                Row<D, S, K, Rule>(d, s + j, run, rule, key, info.color);
                d += run;
                n -= run;
                j = 0;
            }
        }
    }
}

} // namespace nVXDrawSoftRender::nBlitterDetail

namespace nVXDrawSoftRender {

// Each member only forwards to its walk with the rule built for this format pair. The descriptors
// arrive by value, which keeps the signature that the function tables store, and go on by
// reference.
#define VX_DEFINE_BLITTER_OPERATION(name, walk, rule)                                                           \
    template <class D, class S, bool K>                                                                          \
    void cBlitter<D, S, K>::name(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,                   \
                                 cVXBufferSurfaceDesc src, cBltInfo info) {                                      \
        nBlitterDetail::walk<D, S, K, nBlitterDetail::rule<D, S>>(spans, count, dst, src, info);                 \
    }

VX_DEFINE_BLITTER_OPERATION(Blt, WalkPlain, cCopyRule)
VX_DEFINE_BLITTER_OPERATION(BltConstantAlpha, WalkPlain, cConstantAlphaRule)
VX_DEFINE_BLITTER_OPERATION(BltModulate, WalkPlain, cModulateRule)
VX_DEFINE_BLITTER_OPERATION(BltModulateAlpha, WalkPlain, cModulateAlphaRule)
VX_DEFINE_BLITTER_OPERATION(BltModulatePreMulAlpha, WalkPlain, cPreMulRule)
VX_DEFINE_BLITTER_OPERATION(BltStretch, WalkStretched, cCopyRule)
VX_DEFINE_BLITTER_OPERATION(BltStretchConstantAlpha, WalkStretched, cConstantAlphaRule)
VX_DEFINE_BLITTER_OPERATION(BltStretchModulate, WalkStretched, cModulateRule)
VX_DEFINE_BLITTER_OPERATION(BltStretchModulateAlpha, WalkStretched, cModulateAlphaRule)
VX_DEFINE_BLITTER_OPERATION(BltStretchModulatePreMulAlpha, WalkStretched, cPreMulRule)
VX_DEFINE_BLITTER_OPERATION(BltTiled, WalkTiled, cCopyRule)
VX_DEFINE_BLITTER_OPERATION(BltTiledConstantAlpha, WalkTiled, cConstantAlphaRule)
VX_DEFINE_BLITTER_OPERATION(BltTiledModulate, WalkTiled, cModulateRule)
VX_DEFINE_BLITTER_OPERATION(BltTiledModulateAlpha, WalkTiled, cModulateAlphaRule)
VX_DEFINE_BLITTER_OPERATION(BltTiledModulatePreMulAlpha, WalkTiled, cPreMulRule)

#undef VX_DEFINE_BLITTER_OPERATION

template <class D, class S, bool K>
void cBlitter<D, S, K>::BltRect(uint32_t width, uint32_t height, cVXBufferSurfaceDesc dst, cVXBufferSurfaceDesc src,
                                cBltInfo info) {
    // The rectangle path is fixed to the copy rule. Both surfaces start at their own pixel (0, 0),
    // and a zero width or height writes nothing.
    const nBlitterDetail::cCopyRule<D, S> rule(info);
    for (uint32_t y = 0; y < height; ++y) {
        nBlitterDetail::Row<D, S, K>(nBlitterDetail::PixelAt<D>(dst.pixels, dst.stride, 0, y),
                                     nBlitterDetail::PixelAt<S>(static_cast<const void*>(src.pixels), src.stride, 0, y),
                                     width, rule, info.colorKey, info.color);
    }
}

namespace nBlitterDetail {

// The alpha-less view whose copy and modulate operations an RGB565 table takes for a source.
template <class S> struct cViewOf;
// The primary template has no body, so a source format without an entry here fails to compile.
// Formats that differ only in their top bits share a view: ARGB1555 with RGB555, and ARGB8888 with
// XRGB8888.
template <> struct cViewOf<ARGB4444> { using type = tView444; };
template <> struct cViewOf<ARGB1555> { using type = tView555; };
template <> struct cViewOf<RGB555> { using type = tView555; };
template <> struct cViewOf<RGB565> { using type = tView565; };
template <> struct cViewOf<ARGB8888> { using type = tView888; };
template <> struct cViewOf<XRGB8888> { using type = tView888; };
template <> struct cViewOf<A8> { using type = tViewA8; };

// Into RGB565 the operations that need no source alpha come from the view's instance.
template <class D, class S, bool K> struct cOpaqueSource { using type = cBlitter<D, S, K>; };
// Sources that share a view also share one instantiation of these functions, so their RGB565
// tables hold the same pointers. For other destinations the primary template leaves the blitter as
// it is.
template <class S, bool K> struct cOpaqueSource<RGB565, S, K> {
    using type = cBlitter<RGB565, typename cViewOf<S>::type, K>;
};

} // namespace nBlitterDetail

// The position is the operation number: five rules for the plain walk, then the same five
// stretched, then tiled. BltTiledModulate is 2 * 5 + 2 = 12. Only copy and modulate go through
// cOpaqueSource, because the remaining rules may need the source's alpha.
template <class D, class S, bool K>
const tSpanBlitFunction cBlitter<D, S, K>::sRenderVtbl[kBltOperationCount] = {
    &nBlitterDetail::cOpaqueSource<D, S, K>::type::Blt,
    &cBlitter::BltConstantAlpha,
    &nBlitterDetail::cOpaqueSource<D, S, K>::type::BltModulate,
    &cBlitter::BltModulateAlpha,
    &cBlitter::BltModulatePreMulAlpha,
    &nBlitterDetail::cOpaqueSource<D, S, K>::type::BltStretch,
    &cBlitter::BltStretchConstantAlpha,
    &nBlitterDetail::cOpaqueSource<D, S, K>::type::BltStretchModulate,
    &cBlitter::BltStretchModulateAlpha,
    &cBlitter::BltStretchModulatePreMulAlpha,
    &nBlitterDetail::cOpaqueSource<D, S, K>::type::BltTiled,
    &cBlitter::BltTiledConstantAlpha,
    &nBlitterDetail::cOpaqueSource<D, S, K>::type::BltTiledModulate,
    &cBlitter::BltTiledModulateAlpha,
    &cBlitter::BltTiledModulatePreMulAlpha,
};

// The index is source format * 2 + keyed, so keyed RGB565 is 3 * 2 + 1 = 7. Both A8 slots hold the
// unkeyed table, so asking for a key with an A8 source has no effect.
template <class D>
const tSpanBlitFunction* const cBlitterSet<D>::sRenderVtbl[2 * kSourceFormatCount] = {
    cBlitter<D, ARGB4444, false>::sRenderVtbl, cBlitter<D, ARGB4444, true>::sRenderVtbl,
    cBlitter<D, ARGB1555, false>::sRenderVtbl, cBlitter<D, ARGB1555, true>::sRenderVtbl,
    cBlitter<D, RGB555, false>::sRenderVtbl,   cBlitter<D, RGB555, true>::sRenderVtbl,
    cBlitter<D, RGB565, false>::sRenderVtbl,   cBlitter<D, RGB565, true>::sRenderVtbl,
    cBlitter<D, ARGB8888, false>::sRenderVtbl, cBlitter<D, ARGB8888, true>::sRenderVtbl,
    cBlitter<D, XRGB8888, false>::sRenderVtbl, cBlitter<D, XRGB8888, true>::sRenderVtbl,
    cBlitter<D, A8, false>::sRenderVtbl,       cBlitter<D, A8, false>::sRenderVtbl,
};

} // namespace nVXDrawSoftRender
