// The 72 rectangle copies between the six 16- and 32-bit formats and their table.

#include "draw/blitters/internal/VXBlitterWalk.h"

namespace nVXDrawSoftRender {

namespace {

template <class D, class S> constexpr tRectBlitFunction kUnkeyed = &cBlitter<D, S, false>::BltRect;
template <class D, class S> constexpr tRectBlitFunction kKeyed = &cBlitter<D, S, true>::BltRect;

} // namespace

// Formats in table order: RGB555, RGB565, ARGB1555, ARGB4444, XRGB8888, ARGB8888.
#define VX_RECT_ROW(D)                                                                                           \
    kUnkeyed<D, RGB555>, kKeyed<D, RGB555>, kUnkeyed<D, RGB565>, kKeyed<D, RGB565>, kUnkeyed<D, ARGB1555>,     \
        kKeyed<D, ARGB1555>, kUnkeyed<D, ARGB4444>, kKeyed<D, ARGB4444>, kUnkeyed<D, XRGB8888>,                \
        kKeyed<D, XRGB8888>, kUnkeyed<D, ARGB8888>, kKeyed<D, ARGB8888>

// Rows are destinations, and each row holds an unkeyed and a keyed copy per source. Rows and
// columns must both follow eRectFormat: the entries share one type, so a swapped pair would
// compile and select the wrong copy.
const tRectBlitFunction kPixelBlitterTable[kRectFormatCount * kRectFormatCount * 2] = {
    VX_RECT_ROW(RGB555),   VX_RECT_ROW(RGB565),   VX_RECT_ROW(ARGB1555),
    VX_RECT_ROW(ARGB4444), VX_RECT_ROW(XRGB8888), VX_RECT_ROW(ARGB8888),
};

#undef VX_RECT_ROW

tRectBlitFunction FindRectBlitter(uint32_t dstFormat, uint32_t srcFormat, uint32_t useColorKey) {
    if (dstFormat >= kRectFormatCount || srcFormat >= kRectFormatCount || useColorKey > 1)
        return nullptr;
    // A row is 6 sources x 2 keyings = 12 entries. RGB565 (1) from XRGB8888 (4), keyed, gives 12 +
    // 8 + 1 = 21; the largest accepted indices give 60 + 10 + 1 = 71, the last entry.
    return kPixelBlitterTable[dstFormat * 12 + srcFormat * 2 + useColorKey];
}

} // namespace nVXDrawSoftRender
