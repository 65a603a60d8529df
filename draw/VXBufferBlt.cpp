// Clipping, blits between buffers and raw surfaces, and lines of the pixel buffer.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "draw/VXBuffer.h"
#include "draw/blitters/VXBlitter.h"

namespace {

// Outcodes of a point against an inclusive rectangle.
constexpr int kAbove = 1;
// Each side has its own bit, so a corner region carries two: a point above and to the left reads 1
// | 4 = 5. DrawLine relies on this when it ANDs the codes of two endpoints; a shared bit means the
// whole segment lies beyond that side.
constexpr int kBelow = 2;
constexpr int kLeftOf = 4;
constexpr int kRightOf = 8;

// Measures against columns 0 to maxX and rows 0 to maxY, both ends included, so 0 means inside.
// DrawLine passes limits already reduced by the thickness, which makes "inside" mean that a block
// starting at the point and growing right and down fits the buffer.
int OutCode(int64_t x, int64_t y, int64_t maxX, int64_t maxY) {
    int code = 0;
    if (y < 0) {
        code |= kAbove;
    } else if (y > maxY) {
        code |= kBelow;
    }
    if (x < 0) {
        code |= kLeftOf;
    } else if (x > maxX) {
        code |= kRightOf;
    }
    return code;
}

// base + span x part / whole with truncating division; the product is taken in 128 bits so that lines
// between far-apart 32-bit coordinates cannot overflow it.
int64_t Crossing(int64_t base, int64_t span, int64_t part, int64_t whole) {
    // `whole` must not be 0; DrawLine guarantees this by asking for a crossing with a side that
    // just one endpoint lies beyond. For a line from (-10, 0) to (10, 5) meeting column 0, the
    // call is (0, 5, 10, 20), giving 50 / 20 = 2, so the new endpoint is (0, 2).
    return base + static_cast<int64_t>(static_cast<__int128>(span) * part / whole);
}

// The first and last byte a surface touches.
void SurfaceExtent(uintptr_t pointer, int64_t stride, uint32_t height, uint32_t rowBytes, uintptr_t& first,
                   uintptr_t& last) {
    // Needs a height of at least 1. The distance from the first row to the last is negative for a
    // bottom-up surface.
    const int64_t span = stride * (int64_t{height} - 1);
    if (stride >= 0) {
        first = pointer;
        last = pointer + static_cast<uintptr_t>(span) + rowBytes - 1;
    } else {
        // With a negative stride the pointer names the row at the highest address. Stride -8,
        // height 3 and 6-byte rows give a span of -16, so the extent runs from pointer - 16 to
        // pointer + 5. The unsigned addition wraps to the right address.
        first = pointer + static_cast<uintptr_t>(span);
        last = pointer + rowBytes - 1;
    }
}

} // namespace

// The result alone cannot tell RGB555 from a type that has no blitter, since both give 0. Callers
// must first check that GetBPPFixed is not 0, as both blitter getters do.
uint32_t cVXBuffer::GetPixelCopyIndex(int32_t colorType) {
    switch (colorType) {
    case cVXBufferColorType::kColorTypeRGB565:
        return 1;
    case cVXBufferColorType::kColorTypeARGB1555:
        return 2;
    case cVXBufferColorType::kColorTypeARGB4444:
        return 3;
    case cVXBufferColorType::kColorTypeXRGB8888:
        return 4;
    case cVXBufferColorType::kColorTypeARGB8888:
        return 5;
    default:
        return 0;
    }
}

// Doubles as the test for whether a type can be blitted at all: A8, the open types and unknown
// values give 0, and StaticBlt and the blitter getters refuse them on that basis.
uint32_t cVXBuffer::GetBPPFixed(int32_t colorType) {
    switch (colorType) {
    case cVXBufferColorType::kColorTypeRGB555:
    case cVXBufferColorType::kColorTypeRGB565:
    case cVXBufferColorType::kColorTypeARGB1555:
    case cVXBufferColorType::kColorTypeARGB4444:
        return 2;
    case cVXBufferColorType::kColorTypeXRGB8888:
    case cVXBufferColorType::kColorTypeARGB8888:
        return 4;
    default:
        return 0;
    }
}

// StaticBlt applies this to the key so that alpha bits in it do not matter: an ARGB4444 key of
// 0xF123 becomes 0x0123. RGB565 has no spare bits and keeps all 16.
uint32_t cVXBuffer::GetColorKeyMask(int32_t colorType) {
    switch (colorType) {
    case cVXBufferColorType::kColorTypeRGB555:
    case cVXBufferColorType::kColorTypeARGB1555:
        return 0x7FFF;
    case cVXBufferColorType::kColorTypeRGB565:
        return 0xFFFF;
    case cVXBufferColorType::kColorTypeARGB4444:
        return 0x0FFF;
    case cVXBufferColorType::kColorTypeXRGB8888:
    case cVXBufferColorType::kColorTypeARGB8888:
        return 0x00FFFFFF;
    default:
        return 0xFFFFFFFF;
    }
}

nVXDrawSoftRender::tRectBlitFunction cVXBuffer::GetPixelBlitter(int32_t destType, int32_t sourceType) {
    // Without this test an unsupported type would get index 0 and be handled as RGB555.
    if (GetBPPFixed(destType) == 0 || GetBPPFixed(sourceType) == 0) {
        return nullptr;
    }
    // The last argument picks the table of plain copies; GetPixelBlitterColorKey passes 1 for the
    // keyed ones.
    return nVXDrawSoftRender::FindRectBlitter(GetPixelCopyIndex(destType), GetPixelCopyIndex(sourceType), 0);
}

nVXDrawSoftRender::tRectBlitFunction cVXBuffer::GetPixelBlitterColorKey(int32_t destType,
                                                                        int32_t sourceType) {
    if (GetBPPFixed(destType) == 0 || GetBPPFixed(sourceType) == 0) {
        return nullptr;
    }
    return nVXDrawSoftRender::FindRectBlitter(GetPixelCopyIndex(destType), GetPixelCopyIndex(sourceType), 1);
}

// Works by shifting matching edges of both rectangles by the same amount, so each remaining
// destination pixel keeps its source pixel. On false the rectangles may be left partly cut, so a
// caller must not go on using them.
bool cVXBuffer::GenericBufferClip(cIVXBuffer* buffer, cKJRect& source, cKJRect& dest, const cKJRect* clip) {
    const cKJRect& area = buffer->GetBufferArea();
    // For a destination spanning columns 90 to 110 in a buffer 100 wide, the cut is 10: the right
    // edge drops to 100 and the source loses its last 10 columns too.
    int32_t cut = dest.right - area.right;
    if (cut > 0) {
        dest.right -= cut;
        source.right -= cut;
        if (dest.right <= dest.left) {
            return false;
        }
    }
    // A left edge at -5 gives a cut of 5: the destination starts at 0 and the source skips its
    // first 5 columns.
    cut = -dest.left;
    if (cut > 0) {
        dest.left += cut;
        source.left += cut;
        if (dest.left >= dest.right) {
            return false;
        }
    }
    cut = dest.bottom - area.bottom;
    if (cut > 0) {
        dest.bottom -= cut;
        source.bottom -= cut;
        if (dest.bottom <= dest.top) {
            return false;
        }
    }
    cut = -dest.top;
    if (cut > 0) {
        dest.top += cut;
        source.top += cut;
        if (dest.top >= dest.bottom) {
            return false;
        }
    }
    // The clip is in destination coordinates and can only shrink what the buffer cut left; a clip
    // larger than the buffer changes nothing.
    if (clip != nullptr) {
        if ((cut = dest.right - clip->right) > 0) {
            dest.right -= cut;
            source.right -= cut;
        }
        if ((cut = clip->left - dest.left) > 0) {
            dest.left += cut;
            source.left += cut;
        }
        if ((cut = dest.bottom - clip->bottom) > 0) {
            dest.bottom -= cut;
            source.bottom -= cut;
        }
        if ((cut = clip->top - dest.top) > 0) {
            dest.top += cut;
            source.top += cut;
        }
    }
    // The clip steps above have no early exit, so an edge may have crossed its opposite. A
    // destination from 50 to 60 under a clip from 0 to 40 ends with right 40 and left 50, and is
    // rejected here.
    return dest.left < dest.right && dest.top < dest.bottom;
}

// Cuts in two stages, first against the source buffer and then against this buffer and the clip,
// before handing over to BltNoClip. True means that something remained after clipping, not that
// pixels were written.
bool cVXBuffer::Blt(cIVXBuffer* source, const cKJRect& sourceRect, const cKJRect& destRect,
                    const cKJRect* clip) {
    if (source == nullptr) {
        return false;
    }
    cKJRect from = sourceRect;
    // The size comes from the source rectangle; the right and bottom of `destRect` are ignored, so
    // there is no scaling. A 16-pixel-wide source placed at left 100 covers 100 to 116.
    cKJRect to{destRect.left, destRect.top, destRect.left + sourceRect.Width(),
               destRect.top + sourceRect.Height()};
    // The source rectangle is cut to the source buffer first, the destination edges moving alike, so
    // that nothing outside either buffer is read or written.
    const cKJRect& sourceArea = source->GetBufferArea();
    int32_t cut = from.right - sourceArea.right;
    if (cut > 0) {
        from.right -= cut;
        to.right -= cut;
    }
    // A source left of -4 with a destination left of 10 becomes 0 and 14: the pixels that exist
    // still land where they would have without the cut.
    if ((cut = -from.left) > 0) {
        from.left += cut;
        to.left += cut;
    }
    if ((cut = from.bottom - sourceArea.bottom) > 0) {
        from.bottom -= cut;
        to.bottom -= cut;
    }
    if ((cut = -from.top) > 0) {
        from.top += cut;
        to.top += cut;
    }
    // This also turns away source rectangles that were empty or inverted on entry.
    if (from.left >= from.right || from.top >= from.bottom) {
        return false;
    }
    if (!GenericBufferClip(this, from, to, clip)) {
        return false;
    }
    return BltNoClip(source, from, to);
}

bool cVXBuffer::BltNoClip(cIVXBuffer* source, const cKJRect& sourceRect, const cKJRect& destRect) {
    // A source without pixel memory refuses the lock. Nothing is copied and there is no lock to
    // undo, so the early return skips Unlock.
    if (!source->Lock(kLockBltSource)) {
        return true;
    }
    // The size is taken from the destination rectangle; of `sourceRect` just the left and top
    // matter. An inverted rectangle is clamped to 0 here, since a negative width turned unsigned
    // would become huge.
    const uint32_t width = static_cast<uint32_t>(std::max(destRect.Width(), 0));
    const uint32_t height = static_cast<uint32_t>(std::max(destRect.Height(), 0));
    auto* sourceBits = static_cast<uint8_t*>(source->GetColorSurfaceBits());
    uint8_t* bits = mColorSurfaceBits;
    // A rectangle reaching beyond either buffer would touch memory outside it, so such a copy is
    // dropped.
    const bool sourceInside = sourceRect.left >= 0 && sourceRect.top >= 0 &&
                              int64_t{sourceRect.left} + width <= source->Width() &&
                              int64_t{sourceRect.top} + height <= source->Height();
    // The sums are made in 64 bits, so a left edge near the 32-bit limit cannot wrap round and
    // pass the test.
    const bool destInside = destRect.left >= 0 && destRect.top >= 0 &&
                            int64_t{destRect.left} + width <= Width() &&
                            int64_t{destRect.top} + height <= Height();
    if (width != 0 && height != 0 && bits != nullptr && sourceBits != nullptr && sourceInside && destInside) {
        const cVXBufferColorType sourceType = source->GetColorType();
        // Row offset plus column offset, in bytes: pixel (3, 2) of an RGB565 buffer with a stride
        // of 16 lies at 2 * 16 + 3 * 2 = 38.
        uint8_t* to = bits + int64_t{destRect.top} * mColorSurfaceStride +
                      int64_t{destRect.left} * GetBPPFixed(mColorType);
        const uint8_t* from = sourceBits + int64_t{sourceRect.top} * source->GetColorSurfaceStride() +
                              int64_t{sourceRect.left} * GetBPPFixed(sourceType.colorType);
        // Counted once per copy and after the checks, so a dropped copy does not raise the change
        // counter.
        SetDirty();
        uint32_t key = 0;
        // The key belongs to the source buffer and is in the source's native format; a transparent
        // colour set on this buffer plays no part.
        const bool keyed = source->GetTransparentColor(key);
        StaticBlt(to, mColorSurfaceStride, mColorType, from, source->GetColorSurfaceStride(),
                  sourceType.colorType, width, height, keyed ? &key : nullptr);
    }
    // Reached on the dropped path as well, so each successful Lock above has its Unlock.
    source->Unlock(kLockBltSource);
    return true;
}

bool cVXBuffer::StaticBlt(void* dest, int32_t destStride, int32_t destType, const void* source,
                          int32_t sourceStride, int32_t sourceType, uint32_t width, uint32_t height,
                          const uint32_t* colorKey) {
    const uint32_t destSize = GetBPPFixed(destType);
    const uint32_t sourceSize = GetBPPFixed(sourceType);
    if (destSize == 0 || sourceSize == 0) {
        return false;
    }
    // Must come before the extents are computed, which assume at least one row and one byte per
    // row.
    if (width == 0 || height == 0) {
        return true;
    }
    auto* to = static_cast<uint8_t*>(dest);
    auto* from = static_cast<const uint8_t*>(source);
    int64_t toStride = destStride;
    int64_t fromStride = sourceStride;
    const uint64_t destRowBytes = uint64_t{width} * destSize;
    const uint64_t sourceRowBytes = uint64_t{width} * sourceSize;
    uintptr_t destFirst = 0;
    uintptr_t destLast = 0;
    uintptr_t sourceFirst = 0;
    uintptr_t sourceLast = 0;
    SurfaceExtent(reinterpret_cast<uintptr_t>(to), toStride, height, static_cast<uint32_t>(destRowBytes),
                  destFirst, destLast);
    SurfaceExtent(reinterpret_cast<uintptr_t>(from), fromStride, height,
                  static_cast<uint32_t>(sourceRowBytes), sourceFirst, sourceLast);
    std::unique_ptr<uint8_t[]> staging;
    // Two inclusive ranges meet when each starts no later than the other ends. The ranges include
    // the padding between rows, so two side-by-side rectangles of one buffer also count as
    // overlapping although they share no pixel.
    if (destFirst <= sourceLast && sourceFirst <= destLast) {
        // Signed distance in bytes from the source start to the destination start. Moving a
        // 10-pixel RGB565 rectangle 3 pixels to the right gives 6, which lies inside the 20-byte
        // row, so that move takes the staging path.
        const auto offset =
            static_cast<int64_t>(reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from));
        // Choosing the row order is enough when both sides step alike and no row lands later within
        // itself; any other overlap (a move to the right within rows, pixels of different sizes,
        // different strides) goes through a copy of the source.
        const bool rowOrderSuffices = destSize == sourceSize && toStride == fromStride &&
                                      !(offset > 0 && static_cast<uint64_t>(offset) < destRowBytes);
        if (rowOrderSuffices) {
            if (reinterpret_cast<uintptr_t>(to) > reinterpret_cast<uintptr_t>(from)) {
                to += toStride * (int64_t{height} - 1);
                from += fromStride * (int64_t{height} - 1);
                toStride = -toStride;
                fromStride = -fromStride;
            }
        } else {
            // Allocation failure is reported before the destination has been touched. The block
            // holds tightly packed rows without the padding of the source.
            staging.reset(new (std::nothrow) uint8_t[sourceRowBytes * height]);
            if (!staging) {
                return false;
            }
            // The whole source is saved before the blit writes its first pixel. A negative source
            // stride works too, as the row offset is signed.
            for (uint32_t row = 0; row < height; ++row) {
                std::memcpy(staging.get() + sourceRowBytes * row, from + fromStride * row, sourceRowBytes);
            }
            // From here the blit reads the copy. `staging` is declared outside this block so that
            // the copy lives until the blit has finished.
            from = staging.get();
            fromStride = static_cast<int64_t>(sourceRowBytes);
        }
    }
    const cVXBufferSurfaceDesc destDesc{to,      static_cast<int32_t>(toStride), width, height, destType,
                                        destSize};
    const cVXBufferSurfaceDesc sourceDesc{
        const_cast<uint8_t*>(from), static_cast<int32_t>(fromStride), width, height, sourceType, sourceSize};
    nVXDrawSoftRender::cBltInfo info;
    nVXDrawSoftRender::tRectBlitFunction blit = nullptr;
    if (colorKey != nullptr) {
        // An ARGB1555 key of 0xFFE0 is reduced to 0x7FE0, dropping the alpha bit. The mask follows
        // the source type because the key is compared with source pixels.
        info.colorKey = *colorKey & GetColorKeyMask(sourceType);
        info.useColorKey = 1;
        blit = GetPixelBlitterColorKey(destType, sourceType);
    } else {
        blit = GetPixelBlitter(destType, sourceType);
    }
    // Both sizes were found to be nonzero at the top, so the blitter getters do not take their
    // null branch here.
    blit(width, height, destDesc, sourceDesc, info);
    return true;
}

namespace {

// A pixel of `Bytes` bytes holding the low bytes of the colour, lowest first for three bytes.
template <int Bytes> inline void StorePixel(uint8_t* at, uint32_t color) {
    if constexpr (Bytes == 1) {
        *at = static_cast<uint8_t>(color);
    } else if constexpr (Bytes == 2) {
        // memcpy puts no alignment demand on the address, and the value is stored in host byte
        // order.
        const auto value = static_cast<uint16_t>(color);
        std::memcpy(at, &value, 2);
    } else if constexpr (Bytes == 3) {
        // Written byte by byte, so the layout does not depend on the host: 0x123456 is stored as
        // 56, 34, 12.
        at[0] = static_cast<uint8_t>(color);
        at[1] = static_cast<uint8_t>(color >> 8);
        at[2] = static_cast<uint8_t>(color >> 16);
    } else {
        std::memcpy(at, &color, 4);
    }
}

template <int Bytes>
void WalkThin(uint8_t* pixels, int32_t stride, int64_t decision, int64_t incA, int64_t incB, int32_t x,
              int32_t xStepA, int32_t xStepB, int32_t y, int32_t yStepA, int32_t yStepB, int32_t count,
              uint32_t color) {
    // `row` points at the start of the current row and the column is kept apart in `x`, so a
    // vertical step is one addition of a signed stride.
    uint8_t* row = pixels + int64_t{stride} * y;
    const int64_t rowStepA = int64_t{stride} * yStepA;
    const int64_t rowStepB = int64_t{stride} * yStepB;
    while (count > 0) {
        StorePixel<Bytes>(row + int64_t{x} * Bytes, color);
        // Leaves before stepping, so `count` points take count - 1 steps and the row pointer is
        // not moved beyond the last point.
        if (--count == 0) {
            break;
        }
        if (decision < 0) {
            decision += incA;
            x += xStepA;
            row += rowStepA;
        } else {
            decision += incB;
            x += xStepB;
            row += rowStepB;
        }
    }
}

// A thick diagonal: every point of the walk becomes a t x t block of the buffer's own pixels, spanning
// right and down from the point, or left and up when the line runs that way, cut to the buffer. One step
// moves the block by at most one column and one row, so after the first block only the column and the
// row it gains are written; the union, and so the picture, is that of writing every block whole.
template <int Bytes>
void WalkThick(uint8_t* pixels, int64_t stride, int32_t width, int32_t height, int64_t decision, int64_t incA,
               int64_t incB, int32_t x, int32_t xStepA, int32_t xStepB, int32_t y, int32_t yStepA,
               int32_t yStepB, int32_t count, int32_t thickness, bool leftward, bool upward, uint32_t color) {
    // Rows [top, bottom) of one column, and columns [left, right) of one row, cut to the buffer.
    auto column = [&](int32_t at, int32_t top, int32_t bottom) {
        if (at < 0 || at >= width) {
            return;
        }
        // Starting at the clamped row keeps the pointer in step with the loop when the block
        // begins above the buffer.
        uint8_t* pixel = pixels + stride * std::max(top, 0) + int64_t{at} * Bytes;
        for (int32_t row = std::max(top, 0); row < std::min(bottom, height); ++row, pixel += stride) {
            StorePixel<Bytes>(pixel, color);
        }
    };
    auto run = [&](int32_t at, int32_t left, int32_t right) {
        if (at < 0 || at >= height) {
            return;
        }
        const int32_t first = std::max(left, 0);
        uint8_t* pixel = pixels + stride * at + int64_t{first} * Bytes;
        for (int32_t col = first; col < std::min(right, width); ++col, pixel += Bytes) {
            StorePixel<Bytes>(pixel, color);
        }
    };
    // The point is one corner of the block. With thickness 3 and x = 1, a leftward line starts its
    // block at -1 and covers columns -1 to 1. DrawLine's clipping leaves room on the right and
    // bottom only, so the cuts in `run` and `column` are needed here.
    int32_t left = leftward ? x - thickness + 1 : x;
    int32_t top = upward ? y - thickness + 1 : y;
    for (int32_t row = top; row < top + thickness; ++row) {
        run(row, left, left + thickness);
    }
    // The first block used up one point, hence the decrement before the test.
    while (--count > 0) {
        int32_t dx = 0;
        int32_t dy = 0;
        if (decision < 0) {
            decision += incA;
            dx = xStepA;
            dy = yStepA;
        } else {
            decision += incB;
            dx = xStepB;
            dy = yStepB;
        }
        // The block moves before the strips are drawn, so both strips use its new position.
        left += dx;
        top += dy;
        // Moving down gains the row at the new bottom, moving up the one at the new top. On a
        // diagonal step this row and the column below share a corner pixel, which is simply
        // written twice with the same colour.
        if (dy != 0) {
            run(dy > 0 ? top + thickness - 1 : top, left, left + thickness);
        }
        if (dx != 0) {
            column(dx > 0 ? left + thickness - 1 : left, top, top + thickness);
        }
    }
}

} // namespace

// The four public walkers differ just in the pixel size given to WalkThin; this one keeps the low
// 8 bits of the colour.
void cVXBuffer::DrawLinePixels8(uint8_t* pixels, int32_t stride, int64_t decision, int64_t incA, int64_t incB,
                                int32_t x, int32_t xStepA, int32_t xStepB, int32_t y, int32_t yStepA,
                                int32_t yStepB, int32_t count, uint32_t color) {
    WalkThin<1>(pixels, stride, decision, incA, incB, x, xStepA, xStepB, y, yStepA, yStepB, count, color);
}

void cVXBuffer::DrawLinePixels16(uint8_t* pixels, int32_t stride, int64_t decision, int64_t incA,
                                 int64_t incB, int32_t x, int32_t xStepA, int32_t xStepB, int32_t y,
                                 int32_t yStepA, int32_t yStepB, int32_t count, uint32_t color) {
    WalkThin<2>(pixels, stride, decision, incA, incB, x, xStepA, xStepB, y, yStepA, yStepB, count, color);
}

void cVXBuffer::DrawLinePixels24(uint8_t* pixels, int32_t stride, int64_t decision, int64_t incA,
                                 int64_t incB, int32_t x, int32_t xStepA, int32_t xStepB, int32_t y,
                                 int32_t yStepA, int32_t yStepB, int32_t count, uint32_t color) {
    WalkThin<3>(pixels, stride, decision, incA, incB, x, xStepA, xStepB, y, yStepA, yStepB, count, color);
}

void cVXBuffer::DrawLinePixels32(uint8_t* pixels, int32_t stride, int64_t decision, int64_t incA,
                                 int64_t incB, int32_t x, int32_t xStepA, int32_t xStepB, int32_t y,
                                 int32_t yStepA, int32_t yStepB, int32_t count, uint32_t color) {
    WalkThin<4>(pixels, stride, decision, incA, incB, x, xStepA, xStepB, y, yStepA, yStepB, count, color);
}

bool cVXBuffer::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, int32_t thickness) {
    // The last column at which a block of this thickness still fits: 97 for a width of 100 and a
    // thickness of 3, covering columns 97 to 99. In 64 bits an oversized thickness gives a
    // negative limit instead of wrapping.
    const int64_t maxX = int64_t{Width()} - thickness;
    const int64_t maxY = int64_t{Height()} - thickness;
    // Nothing of a line fits when the thickness is below 1 or exceeds a side (the clip rectangle would
    // be empty and the clipping would never settle).
    if (thickness < 1 || maxX < 0 || maxY < 0) {
        return true;
    }
    // Widened so that the differences between far-apart coordinates cannot overflow.
    int64_t ax = x1;
    int64_t ay = y1;
    int64_t bx = x2;
    int64_t by = y2;
    int codeA = OutCode(ax, ay, maxX, maxY);
    int codeB = OutCode(bx, by, maxX, maxY);
    // Each round moves one outside endpoint onto one side of the rectangle, until both are inside
    // or the segment proves to miss it.
    for (int round = 0; (codeA | codeB) != 0; ++round) {
        // A shared bit means that nothing is visible. The round limit guarantees an end to the
        // loop; a line still unsettled then is not drawn.
        if ((codeA & codeB) != 0 || round == 16) {
            return true;
        }
        // The first endpoint is brought inside before the second is touched.
        const int code = codeA != 0 ? codeA : codeB;
        int64_t x = 0;
        int64_t y = 0;
        // The other endpoint is not above too, or the shared-bit test would have returned, so by -
        // ay is not 0. A line from (0, -10) to (20, 10) gives x = 20 * 10 / 20 = 10 and continues
        // from (10, 0).
        if ((code & kAbove) != 0) {
            x = Crossing(ax, bx - ax, 0 - ay, by - ay);
            y = 0;
        } else if ((code & kBelow) != 0) {
            x = Crossing(ax, bx - ax, maxY - ay, by - ay);
            y = maxY;
        } else if ((code & kRightOf) != 0) {
            y = Crossing(ay, by - ay, maxX - ax, bx - ax);
            x = maxX;
        } else {
            y = Crossing(ay, by - ay, 0 - ax, bx - ax);
            x = 0;
        }
        // The comparison identifies the endpoint being moved: two equal nonzero codes would have
        // been rejected at the top of the loop, and if the first code is 0 the chosen one is not.
        if (code == codeA) {
            ax = x;
            ay = y;
            codeA = OutCode(ax, ay, maxX, maxY);
        } else {
            bx = x;
            by = y;
            codeB = OutCode(bx, by, maxX, maxY);
        }
    }
    // Fill excludes its right and bottom edges, hence the + 1 on the far end. From x = 2 to 6 at y
    // = 5 with thickness 3, it covers columns 2 to 6 and rows 5 to 7. A line of a single point
    // also ends here.
    if (ay == by) {
        Fill(color, static_cast<int32_t>(std::min(ax, bx)), static_cast<int32_t>(ay),
             static_cast<int32_t>(std::max(ax, bx)) + 1, static_cast<int32_t>(ay) + thickness, nullptr);
        return true;
    }
    if (ax == bx) {
        Fill(color, static_cast<int32_t>(ax), static_cast<int32_t>(std::min(ay, by)),
             static_cast<int32_t>(ax) + thickness, static_cast<int32_t>(std::max(ay, by)) + 1, nullptr);
        return true;
    }
    // The diagonal walkers below write through this pointer directly.
    if (mColorSurfaceBits == nullptr) {
        return true;
    }
    // Taken from the clipped endpoints, so the walk follows the slope between those rather than
    // the one first asked for.
    const int64_t dx = std::llabs(bx - ax);
    const int64_t dy = std::llabs(by - ay);
    int64_t count = 0;
    int64_t decision = 0;
    int64_t incA = 0;
    int64_t incB = 0;
    int32_t stepAX = 0;
    int32_t stepAY = 0;
    // The longer axis advances at each step; step A moves along it alone and step B moves on both.
    // From (0, 0) to (4, 2): decision 0, incA 4, incB -4, five points. The decision runs 0, -4, 0,
    // -4, and the walk visits (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
    if (dx >= dy) {
        count = dx + 1;
        decision = 2 * dy - dx;
        incA = 2 * dy;
        incB = 2 * (dy - dx);
        stepAX = 1;
    } else {
        count = dy + 1;
        decision = 2 * dx - dy;
        incA = 2 * dx;
        incB = 2 * (dx - dy);
        stepAY = 1;
    }
    int32_t stepBX = 1;
    int32_t stepBY = 1;
    // The endpoints are not swapped, so the line is walked in the direction given. These flags
    // also tell WalkThick to which side of each point the block extends.
    const bool leftward = ax > bx;
    const bool upward = ay > by;
    if (leftward) {
        stepAX = -stepAX;
        stepBX = -stepBX;
    }
    if (upward) {
        stepAY = -stepAY;
        stepBY = -stepBY;
    }
    const auto x = static_cast<int32_t>(ax);
    const auto y = static_cast<int32_t>(ay);
    const auto points = static_cast<int32_t>(count);
    // The unchecked walkers can be used because both ends were clipped into the buffer and each
    // point of the walk lies between them.
    if (thickness == 1) {
        // Chosen by depth and not by colour type, so 24-bit buffers can be drawn on although
        // StaticBlt has no size for them.
        switch (mBitsPerPixel) {
        case 8:
            DrawLinePixels8(mColorSurfaceBits, mColorSurfaceStride, decision, incA, incB, x, stepAX, stepBX,
                            y, stepAY, stepBY, points, color);
            break;
        case 16:
            DrawLinePixels16(mColorSurfaceBits, mColorSurfaceStride, decision, incA, incB, x, stepAX, stepBX,
                             y, stepAY, stepBY, points, color);
            break;
        case 24:
            DrawLinePixels24(mColorSurfaceBits, mColorSurfaceStride, decision, incA, incB, x, stepAX, stepBX,
                             y, stepAY, stepBY, points, color);
            break;
        case 32:
            DrawLinePixels32(mColorSurfaceBits, mColorSurfaceStride, decision, incA, incB, x, stepAX, stepBX,
                             y, stepAY, stepBY, points, color);
            break;
        default:
            break;
        }
        return true;
    }
    // The thick walk needs the real buffer size, not the reduced limits, because its blocks can
    // reach past the left and top edges.
    const auto width = static_cast<int32_t>(Width());
    const auto height = static_cast<int32_t>(Height());
    switch (mBitsPerPixel) {
    case 8:
        WalkThick<1>(mColorSurfaceBits, mColorSurfaceStride, width, height, decision, incA, incB, x, stepAX,
                     stepBX, y, stepAY, stepBY, points, thickness, leftward, upward, color);
        break;
    case 16:
        WalkThick<2>(mColorSurfaceBits, mColorSurfaceStride, width, height, decision, incA, incB, x, stepAX,
                     stepBX, y, stepAY, stepBY, points, thickness, leftward, upward, color);
        break;
    case 24:
        WalkThick<3>(mColorSurfaceBits, mColorSurfaceStride, width, height, decision, incA, incB, x, stepAX,
                     stepBX, y, stepAY, stepBY, points, thickness, leftward, upward, color);
        break;
    case 32:
        WalkThick<4>(mColorSurfaceBits, mColorSurfaceStride, width, height, decision, incA, incB, x, stepAX,
                     stepBX, y, stepAY, stepBY, points, thickness, leftward, upward, color);
        break;
    default:
        break;
    }
    return true;
}
