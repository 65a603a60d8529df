// Clipping, blits between buffers and raw surfaces, and lines of the pixel buffer.

#include <algorithm>
#include <cstdlib>

#include "draw/VXBuffer.h"
#include "draw/blitters/VXBlitter.h"

namespace {

// Outcodes of a point against an inclusive rectangle.
constexpr int kAbove = 1;
constexpr int kBelow = 2;
constexpr int kLeftOf = 4;
constexpr int kRightOf = 8;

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

// The first and last byte a surface touches.
void SurfaceExtent(uintptr_t pointer, int64_t stride, uint32_t height, uint32_t rowBytes, uintptr_t& first,
                   uintptr_t& last) {
    const int64_t span = stride * (int64_t{height} - 1);
    if (stride >= 0) {
        first = pointer;
        last = pointer + static_cast<uintptr_t>(span) + rowBytes - 1;
    } else {
        first = pointer + static_cast<uintptr_t>(span);
        last = pointer + rowBytes - 1;
    }
}

} // namespace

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
    if (GetBPPFixed(destType) == 0 || GetBPPFixed(sourceType) == 0) {
        return nullptr;
    }
    return nVXDrawSoftRender::FindRectBlitter(GetPixelCopyIndex(destType), GetPixelCopyIndex(sourceType), 0);
}

nVXDrawSoftRender::tRectBlitFunction cVXBuffer::GetPixelBlitterColorKey(int32_t destType, int32_t sourceType) {
    if (GetBPPFixed(destType) == 0 || GetBPPFixed(sourceType) == 0) {
        return nullptr;
    }
    return nVXDrawSoftRender::FindRectBlitter(GetPixelCopyIndex(destType), GetPixelCopyIndex(sourceType), 1);
}

bool cVXBuffer::GenericBufferClip(cIVXBuffer* buffer, cKJRect& source, cKJRect& dest, const cKJRect* clip) {
    const cKJRect& area = buffer->GetBufferArea();
    int32_t cut = dest.right - area.right;
    if (cut > 0) {
        dest.right -= cut;
        source.right -= cut;
        if (dest.right <= dest.left) {
            return false;
        }
    }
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
    return dest.left < dest.right && dest.top < dest.bottom;
}

bool cVXBuffer::Blt(cIVXBuffer* source, const cKJRect& sourceRect, const cKJRect& destRect, const cKJRect* clip) {
    if (source == nullptr) {
        return false;
    }
    cKJRect from = sourceRect;
    cKJRect to{destRect.left, destRect.top, destRect.left + sourceRect.Width(), destRect.top + sourceRect.Height()};
    if (!GenericBufferClip(this, from, to, clip)) {
        return false;
    }
    return BltNoClip(source, from, to);
}

bool cVXBuffer::BltNoClip(cIVXBuffer* source, const cKJRect& sourceRect, const cKJRect& destRect) {
    if (!source->Lock(kLockBltSource)) {
        return true;
    }
    const uint32_t width = static_cast<uint32_t>(std::max(destRect.Width(), 0));
    const uint32_t height = static_cast<uint32_t>(std::max(destRect.Height(), 0));
    auto* sourceBits = static_cast<uint8_t*>(source->GetColorSurfaceBits());
    uint8_t* bits = mColorSurfaceBits.get();
    // A source rectangle reaching beyond the source buffer would read outside its memory, so such a
    // copy is dropped.
    const bool sourceInside = sourceRect.left >= 0 && sourceRect.top >= 0 &&
                              int64_t{sourceRect.left} + width <= source->Width() &&
                              int64_t{sourceRect.top} + height <= source->Height();
    if (width != 0 && height != 0 && bits != nullptr && sourceBits != nullptr && sourceInside) {
        const cVXBufferColorType sourceType = source->GetColorType();
        uint8_t* to = bits + int64_t{destRect.top} * mColorSurfaceStride + int64_t{destRect.left} * GetBPPFixed(mColorType);
        const uint8_t* from = sourceBits + int64_t{sourceRect.top} * source->GetColorSurfaceStride() +
                              int64_t{sourceRect.left} * GetBPPFixed(sourceType.colorType);
        SetDirty();
        uint32_t key = 0;
        const bool keyed = source->GetTransparentColor(key);
        StaticBlt(to, mColorSurfaceStride, mColorType, from, source->GetColorSurfaceStride(), sourceType.colorType,
                  width, height, keyed ? &key : nullptr);
    }
    source->Unlock(kLockBltSource);
    return true;
}

bool cVXBuffer::StaticBlt(void* dest, int32_t destStride, int32_t destType, const void* source, int32_t sourceStride,
                          int32_t sourceType, uint32_t width, uint32_t height, const uint32_t* colorKey) {
    const uint32_t destSize = GetBPPFixed(destType);
    const uint32_t sourceSize = GetBPPFixed(sourceType);
    if (destSize == 0 || sourceSize == 0) {
        return false;
    }
    if (width == 0 || height == 0) {
        return true;
    }
    auto* to = static_cast<uint8_t*>(dest);
    auto* from = static_cast<const uint8_t*>(source);
    int64_t toStride = destStride;
    int64_t fromStride = sourceStride;
    uintptr_t destFirst = 0;
    uintptr_t destLast = 0;
    uintptr_t sourceFirst = 0;
    uintptr_t sourceLast = 0;
    SurfaceExtent(reinterpret_cast<uintptr_t>(to), toStride, height, width * destSize, destFirst, destLast);
    SurfaceExtent(reinterpret_cast<uintptr_t>(from), fromStride, height, width * sourceSize, sourceFirst, sourceLast);
    // A copy onto a later part of the same memory runs bottom-up so that no row is overwritten before
    // it is read.
    if (destFirst <= sourceLast && sourceFirst <= destLast &&
        reinterpret_cast<uintptr_t>(to) > reinterpret_cast<uintptr_t>(from)) {
        to += toStride * (int64_t{height} - 1);
        from += fromStride * (int64_t{height} - 1);
        toStride = -toStride;
        fromStride = -fromStride;
    }
    const cVXBufferSurfaceDesc destDesc{to, static_cast<int32_t>(toStride), width, height, destType, destSize};
    const cVXBufferSurfaceDesc sourceDesc{const_cast<uint8_t*>(from), static_cast<int32_t>(fromStride), width, height,
                                          sourceType, sourceSize};
    nVXDrawSoftRender::cBltInfo info;
    nVXDrawSoftRender::tRectBlitFunction blit = nullptr;
    if (colorKey != nullptr) {
        info.colorKey = *colorKey & GetColorKeyMask(sourceType);
        info.useColorKey = 1;
        blit = GetPixelBlitterColorKey(destType, sourceType);
    } else {
        blit = GetPixelBlitter(destType, sourceType);
    }
    blit(width, height, destDesc, sourceDesc, info);
    return true;
}

bool cVXBuffer::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, int32_t thickness) {
    const int64_t maxX = int64_t{Width()} - thickness;
    const int64_t maxY = int64_t{Height()} - thickness;
    int64_t ax = x1;
    int64_t ay = y1;
    int64_t bx = x2;
    int64_t by = y2;
    int codeA = OutCode(ax, ay, maxX, maxY);
    int codeB = OutCode(bx, by, maxX, maxY);
    while ((codeA | codeB) != 0) {
        if ((codeA & codeB) != 0) {
            return true;
        }
        const int code = codeA != 0 ? codeA : codeB;
        int64_t x = 0;
        int64_t y = 0;
        if ((code & kAbove) != 0) {
            x = ax + (bx - ax) * (0 - ay) / (by - ay);
            y = 0;
        } else if ((code & kBelow) != 0) {
            x = ax + (bx - ax) * (maxY - ay) / (by - ay);
            y = maxY;
        } else if ((code & kRightOf) != 0) {
            y = ay + (by - ay) * (maxX - ax) / (bx - ax);
            x = maxX;
        } else {
            y = ay + (by - ay) * (0 - ax) / (bx - ax);
            x = 0;
        }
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
    const auto left = static_cast<int32_t>(std::min(ax, bx));
    const auto right = static_cast<int32_t>(std::max(ax, bx));
    const auto top = static_cast<int32_t>(std::min(ay, by));
    const auto bottom = static_cast<int32_t>(std::max(ay, by));
    if (ay == by) {
        Fill(color, left, static_cast<int32_t>(ay), right + 1, static_cast<int32_t>(ay) + thickness, nullptr);
        return true;
    }
    if (ax == bx) {
        Fill(color, static_cast<int32_t>(ax), top, static_cast<int32_t>(ax) + thickness, bottom + 1, nullptr);
        return true;
    }
    if (!mColorSurfaceBits) {
        return true;
    }
    const int64_t dx = std::llabs(bx - ax);
    const int64_t dy = std::llabs(by - ay);
    int64_t count = 0;
    int64_t decision = 0;
    int64_t incA = 0;
    int64_t incB = 0;
    int64_t stepAX = 0;
    int64_t stepAY = 0;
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
    int64_t stepBX = 1;
    int64_t stepBY = 1;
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
    int64_t x = ax;
    int64_t y = ay;
    for (int64_t point = 0; point < count; ++point) {
        if (thickness <= 1) {
            SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), color);
        } else {
            PlotThickBlock(static_cast<int32_t>(x), static_cast<int32_t>(y), thickness, leftward, upward, color);
        }
        if (decision < 0) {
            decision += incA;
            x += stepAX;
            y += stepAY;
        } else {
            decision += incB;
            x += stepBX;
            y += stepBY;
        }
    }
    return true;
}

// One t x t block of a thick line, cut to the buffer, in pixels of the buffer's own depth so that no
// write leaves a row.
void cVXBuffer::PlotThickBlock(int32_t x, int32_t y, int32_t thickness, bool leftward, bool upward,
                               uint32_t color) {
    const int32_t left = leftward ? x - thickness + 1 : x;
    const int32_t top = upward ? y - thickness + 1 : y;
    for (int32_t row = std::max(top, 0); row < std::min(top + thickness, mBufferArea.bottom); ++row) {
        for (int32_t column = std::max(left, 0); column < std::min(left + thickness, mBufferArea.right); ++column) {
            SetPixel(column, row, color);
        }
    }
}
