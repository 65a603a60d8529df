#pragma once

// The software blitters. cBlitter<Dst, Src, colorKey> holds, as static functions, the fifteen span
// operations into Dst from Src and, for the six 16- and 32-bit formats, the rectangle copy BltRect.
// Callers reach them only through the constant tables below: cBlitterSet<Dst>::sRenderVtbl (one
// operation table per source format and keying) and kPixelBlitterTable (the rectangle copies).
//
// The operations trust their callers: every span inside both buffers, every stretch position and
// tile index inside the source row. Debug builds assert this. A tiled operation over a source of
// width 0 writes nothing. The operations keep no state and may run on any thread that holds both
// buffers locked.

#include <cstdint>

#include "draw/blitters/VXBlitterFormats.h"
#include "draw/blitters/VXBlitterRecords.h"

namespace nVXDrawSoftRender {

template <class Dst, class Src, bool colorKey> struct cBlitter {
    static void Blt(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst, cVXBufferSurfaceDesc src,
                    cBltInfo info);
    static void BltConstantAlpha(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                 cVXBufferSurfaceDesc src, cBltInfo info);
    static void BltModulate(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst, cVXBufferSurfaceDesc src,
                            cBltInfo info);
    static void BltModulateAlpha(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                 cVXBufferSurfaceDesc src, cBltInfo info);
    static void BltModulatePreMulAlpha(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                       cVXBufferSurfaceDesc src, cBltInfo info);
    static void BltStretch(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst, cVXBufferSurfaceDesc src,
                           cBltInfo info);
    static void BltStretchConstantAlpha(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                        cVXBufferSurfaceDesc src, cBltInfo info);
    static void BltStretchModulate(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                   cVXBufferSurfaceDesc src, cBltInfo info);
    static void BltStretchModulateAlpha(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                        cVXBufferSurfaceDesc src, cBltInfo info);
    static void BltStretchModulatePreMulAlpha(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                              cVXBufferSurfaceDesc src, cBltInfo info);
    static void BltTiled(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst, cVXBufferSurfaceDesc src,
                         cBltInfo info);
    static void BltTiledConstantAlpha(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                      cVXBufferSurfaceDesc src, cBltInfo info);
    static void BltTiledModulate(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                 cVXBufferSurfaceDesc src, cBltInfo info);
    static void BltTiledModulateAlpha(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                      cVXBufferSurfaceDesc src, cBltInfo info);
    static void BltTiledModulatePreMulAlpha(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                            cVXBufferSurfaceDesc src, cBltInfo info);

    // Copies width x height pixels row by row; after each row both addresses advance by their
    // descriptor's stride. Keyed instances leave the destination pixel alone where the source
    // pixel's colour bits equal info.colorKey.
    static void BltRect(uint32_t width, uint32_t height, cVXBufferSurfaceDesc dst, cVXBufferSurfaceDesc src,
                        cBltInfo info);

    // The fifteen operations in eBltOperation order. Into RGB565 the six that need no source alpha
    // (copy and modulate in their three forms) are those of the alpha-less view of the source.
    static const tSpanBlitFunction sRenderVtbl[kBltOperationCount];
};

// For each destination with span operations (ARGB1555, ARGB4444, RGB565, A8, ARGB8888): entry
// srcFormat x 2 + useColorKey is the operation table of that source and keying; both A8 entries
// hold the unkeyed table.
template <class Dst> struct cBlitterSet {
    static const tSpanBlitFunction* const sRenderVtbl[2 * kSourceFormatCount];
};

extern template struct cBlitterSet<ARGB1555>;
extern template struct cBlitterSet<ARGB4444>;
extern template struct cBlitterSet<RGB565>;
extern template struct cBlitterSet<A8>;
extern template struct cBlitterSet<ARGB8888>;

// Rectangle-copy format index: the order of kPixelBlitterTable.
enum eRectFormat : uint32_t {
    kRectRGB555 = 0,
    kRectRGB565 = 1,
    kRectARGB1555 = 2,
    kRectARGB4444 = 3,
    kRectXRGB8888 = 4,
    kRectARGB8888 = 5,
    kRectFormatCount = 6,
};

// Entry d x 12 + s x 2 + k: the copy into rectangle format d from s, keyed when k is 1.
extern const tRectBlitFunction kPixelBlitterTable[kRectFormatCount * kRectFormatCount * 2];

// Checked look-ups: an operation index above 14, a source format above 6 or a key flag other than 0
// and 1 selects nothing (null) instead of reading beyond a table.
template <class Dst>
tSpanBlitFunction FindSpanBlitter(uint32_t srcFormat, uint32_t useColorKey, uint32_t operation) {
    if (srcFormat >= kSourceFormatCount || useColorKey > 1 || operation >= kBltOperationCount)
        return nullptr;
    return cBlitterSet<Dst>::sRenderVtbl[srcFormat * 2 + useColorKey][operation];
}

// Null when either index is not a rectangle format or the key flag is not 0 or 1.
tRectBlitFunction FindRectBlitter(uint32_t dstFormat, uint32_t srcFormat, uint32_t useColorKey);

} // namespace nVXDrawSoftRender
