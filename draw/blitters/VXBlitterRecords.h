#pragma once

// The records that cross the border of the software blitters: the view of a locked buffer, the
// parameters of one blit, the prepared span records of stretched and tiled blits, and the
// signatures of the span operations and of the rectangle copies.

#include <cstdint>

// The raw view of a locked buffer's pixels, filled by the buffer when it is locked. The blitters
// take it by value and never change the buffer's bookkeeping.
struct cVXBufferSurfaceDesc {
    void* pixels = nullptr;     // pixel (0, 0) of the locked area
    int32_t stride = 0;         // bytes from one row to the next; negative walks the rows bottom-up
    uint32_t width = 0;         // in pixels
    uint32_t height = 0;        // in pixels
    int32_t colorType = 0;      // the buffer's colour type (cVXBufferColorType::eColorType)
    uint32_t bytesPerPixel = 0; // 1, 2 or 4; the blitters step by their formats' own sizes instead
};

namespace nVXDrawSoftRender {

// Source format index carried by cBltInfo::srcFormat: the order of every set table.
enum eSourceFormat : uint32_t {
    kSourceARGB4444 = 0,
    kSourceARGB1555 = 1,
    kSourceRGB555 = 2,
    kSourceRGB565 = 3,
    kSourceARGB8888 = 4,
    kSourceXRGB8888 = 5,
    kSourceA8 = 6,
    kSourceFormatCount = 7,
};

// Operation index: variant + 5 x form (form 0 plain spans, 1 stretched records, 2 tiled records).
enum eBltOperation : uint32_t {
    kBlt = 0,
    kBltConstantAlpha = 1,
    kBltModulate = 2,
    kBltModulateAlpha = 3,
    kBltModulatePreMulAlpha = 4,
    kBltStretch = 5,
    kBltStretchConstantAlpha = 6,
    kBltStretchModulate = 7,
    kBltStretchModulateAlpha = 8,
    kBltStretchModulatePreMulAlpha = 9,
    kBltTiled = 10,
    kBltTiledConstantAlpha = 11,
    kBltTiledModulate = 12,
    kBltTiledModulateAlpha = 13,
    kBltTiledModulatePreMulAlpha = 14,
    kBltOperationCount = 15,
};

// The parameters of one blit. Fields an operation does not read may hold anything.
struct cBltInfo {
    uint32_t srcX = 0;       // stretched: 16.16 source x of destination column 0; tiled: column offset
    uint32_t srcY = 0;       // stretched: 16.16 source y of destination row 0; tiled: row offset
    uint32_t stepX = 0;      // stretched: 16.16 source advance per destination pixel
    uint32_t stepY = 0;      // stretched: 16.16 source advance per destination row
    uint32_t srcFormat = 0;  // eSourceFormat
    uint32_t color = 0;      // ARGB: alpha byte = constant alpha; all four bytes = modulation colour
    uint32_t colorKey = 0;   // already masked with the source format's colour-key mask
    uint8_t useColorKey = 0; // 1 when pixels equal to colorKey are skipped
};

// One span of a stretched blit: the source row is fixed, the source column advances by stepX.
struct cStretchSpan {
    void* dst = nullptr;          // first destination pixel
    const void* srcRow = nullptr; // source pixel 0 of the row to read
    uint32_t count = 0;           // pixels
    uint32_t srcX = 0;            // 16.16 source x of the first pixel
};

// One span of a tiled blit: the source column wraps to 0 at the source width.
struct cTileSpan {
    void* dst = nullptr;          // first destination pixel
    const void* srcRow = nullptr; // source pixel 0 of the row to read
    uint32_t srcIndex = 0;        // source column of the first pixel, below the source width
    uint32_t count = 0;           // pixels
};

// A span operation. spans points at pairs of 32-bit words (start, end; x in the low 16 bits and y in
// the high 16 bits) for the plain operations, at cStretchSpan records for the stretched ones and at
// cTileSpan records for the tiled ones; count is the number of pairs or records.
using tSpanBlitFunction = void (*)(const void* spans, uint32_t count, cVXBufferSurfaceDesc dst,
                                   cVXBufferSurfaceDesc src, cBltInfo info);

// A rectangle copy of width x height pixels from the top-left pixels of src into those of dst.
using tRectBlitFunction = void (*)(uint32_t width, uint32_t height, cVXBufferSurfaceDesc dst,
                                   cVXBufferSurfaceDesc src, cBltInfo info);

} // namespace nVXDrawSoftRender
