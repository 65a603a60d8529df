/*
 * Presents locked surface pixels through the 2D buffer interface, translates between pixel formats
 * and 2D colour codes, counts image handles and clips scaled copies. The stub supplies reference
 * counting and inert defaults, and the surface-lock buffer overrides the parts it can answer from
 * its lock record. Pixel reads and writes both go through PixelAddress, which does the bounds
 * check, and then branch on the bytes per pixel. Image handles and format look-ups depend on the
 * getters of the current-device code, which may return null.
 */
#include "graphics/device/KJGraphic4BufferViews.h"

#include <algorithm>
#include <cstring>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4Interfaces.h"

namespace nKJGraphic4 {

// Tells formats of equal depth apart by their channel widths. A 32-bit format needs either 8 alpha
// bits (9) or 8 unused bits (8); other 32-bit layouts and other depths give 0.
int32_t ColorTypeFromPixelFormat(const nVXGraphic4::cIPixelFormat* format) {
    const auto* argb = nVXGraphic4::PixelFormatAs<nVXGraphic4::cIPixelFormatARGB>(format);
    if (argb == nullptr) {
        return 0;
    }
    switch (argb->BitsPerPixel()) {
    case 8: return 2;
    case 16:
        // Alpha is tested before green because a 1-5-5-5 format also has 5 green bits and would
        // otherwise come out as 4 instead of 6.
        if (argb->NumAlphaBits() == 1) return 6;
        if (argb->NumAlphaBits() == 4) return 7;
        if (argb->NumGreenBits() == 6) return 5;
        if (argb->NumGreenBits() == 5) return 4;
        return 3;
    case 32:
        if (argb->NumAlphaBits() == 8) return 9;
        if (argb->UnusedBitsPerPixel() == 8) return 8;
        return 0;
    default: return 0;
    }
}

// Goes the other way from ColorTypeFromPixelFormat, except that code 3, its catch-all for 16-bit
// formats, has no row and gives null. The result is also null while no formats manager can be
// found.
nVXGraphic4::cIPixelFormatARGB* PixelFormatFromColorType(int32_t colorType) {
    struct cRow {
        int32_t bits, alpha, red, green, blue;
    };
    cRow row;
    switch (colorType) {
    case 2: row = {8, 8, 0, 0, 0}; break;
    case 4: row = {16, 0, 5, 5, 5}; break;
    case 5: row = {16, 0, 5, 6, 5}; break;
    case 6: row = {16, 1, 5, 5, 5}; break;
    case 7: row = {16, 4, 4, 4, 4}; break;
    case 8: row = {32, 0, 8, 8, 8}; break;
    case 9: row = {32, 8, 8, 8, 8}; break;
    default: return nullptr;
    }
    nVXGraphic4::cIPixelFormatsManager* manager = PixelFormatsManager();
    return manager == nullptr ? nullptr : manager->PixelFormatARGB(row.bits, row.alpha, row.red, row.green, row.blue);
}

// --- stub -----------------------------------------------------------------------------------------------

bool cVXBufferStub::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXBuffer::kIID)) {
        return false;
    }
    *out = static_cast<cIVXBuffer*>(this);
    // The caller receives a counted reference and must release it. A refused request returns
    // earlier and leaves the output pointer as it was.
    AddRef();
    return true;
}

uint32_t cVXBufferStub::Release() {
    // The count starts at 0, so releasing an object that nobody has referenced deletes it too,
    // instead of wrapping the unsigned count.
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

const cKJRect& cVXBufferStub::GetBufferArea() {
    // The interface returns a reference, so the empty rectangle needs static storage to outlive
    // the call.
    static const cKJRect kEmpty;
    return kEmpty;
}

// --- surface-lock buffer --------------------------------------------------------------------------------

cSurfaceLockAsVXBuffer::cSurfaceLockAsVXBuffer(nVXGraphic4::cILockableSurface* surface) {
    if (surface != nullptr) {
        surface->Lock(mLock, false);
    }
}

cSurfaceLockAsVXBuffer::~cSurfaceLockAsVXBuffer() = default; // the lock record unlocks and releases

const cKJRect& cSurfaceLockAsVXBuffer::GetBufferArea() {
    // The returned reference points at this member, which each call refreshes from the lock
    // record, so it must not be kept beyond the life of the buffer.
    mArea = mLock.rect;
    return mArea;
}

const nVXGraphic4::cIPixelFormat* cSurfaceLockAsVXBuffer::Format() const {
    return mLock.surface != nullptr ? mLock.surface->Format() : nullptr;
}

// The depth follows from the colour code, not from the format. A 24-bit ARGB format therefore
// gives code 0 with 0 bits here, while GetBitsPerPixel still reports 24.
cVXBufferColorType cSurfaceLockAsVXBuffer::GetColorType() {
    const int32_t code = ColorTypeFromPixelFormat(Format());
    uint32_t bits = 0;
    if (code == 2) {
        bits = 8;
    } else if (code >= 3 && code <= 7) {
        bits = 16;
    } else if (code == 8 || code == 9) {
        bits = 32;
    }
    return {static_cast<cVXBufferColorType::eColorType>(code), bits};
}

uint32_t cSurfaceLockAsVXBuffer::GetBitsPerPixel() {
    const nVXGraphic4::cIPixelFormat* format = Format();
    return format != nullptr ? static_cast<uint32_t>(format->BitsPerPixel()) : 0;
}

// Coordinates count from the corner of the locked rectangle, not of the surface. With a pitch of
// 256 and 4 bytes per pixel, (3, 2) lies 2 * 256 + 3 * 4 = 524 bytes in. The casts come before the
// products so that these are computed at pointer width.
uint8_t* cSurfaceLockAsVXBuffer::PixelAddress(int32_t x, int32_t y) {
    if (mLock.pixels == nullptr || x < 0 || y < 0 || x >= mLock.rect.Width() || y >= mLock.rect.Height()) {
        return nullptr;
    }
    return mLock.pixels + static_cast<ptrdiff_t>(y) * mLock.pitch + static_cast<ptrdiff_t>(x) * GetBytesPerPixel();
}

uint32_t cSurfaceLockAsVXBuffer::GetPixel(int32_t x, int32_t y) {
    const uint8_t* pixel = PixelAddress(x, y);
    if (pixel == nullptr) {
        return 0;
    }
    switch (GetBytesPerPixel()) {
    case 1: return pixel[0];
    case 2: {
        uint16_t value;
        // Copying the bytes avoids an unaligned or wrongly typed read through the byte pointer.
        std::memcpy(&value, pixel, 2);
        return value;
    }
    // Three-byte pixels are put together lowest byte first: 11 22 33 in memory reads as 0x332211.
    // SetPixel writes them in the same order.
    case 3: return uint32_t{pixel[0]} | uint32_t{pixel[1]} << 8 | uint32_t{pixel[2]} << 16;
    case 4: {
        uint32_t value;
        std::memcpy(&value, pixel, 4);
        return value;
    }
    default: return 0;
    }
}

// Mirrors GetPixel depth by depth; bits of the value above the pixel's width are dropped.
void cSurfaceLockAsVXBuffer::SetPixel(int32_t x, int32_t y, uint32_t value) {
    uint8_t* pixel = PixelAddress(x, y);
    if (pixel == nullptr) {
        return;
    }
    switch (GetBytesPerPixel()) {
    case 1: pixel[0] = static_cast<uint8_t>(value); break;
    case 2: {
        const uint16_t word = static_cast<uint16_t>(value);
        std::memcpy(pixel, &word, 2);
        break;
    }
    case 3:
        pixel[0] = static_cast<uint8_t>(value);
        pixel[1] = static_cast<uint8_t>(value >> 8);
        pixel[2] = static_cast<uint8_t>(value >> 16);
        break;
    case 4: std::memcpy(pixel, &value, 4); break;
    default: break;
    }
}

uint32_t cSurfaceLockAsVXBuffer::ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) {
    // The fourth component is fixed at 255, since the caller passes only three. A format that is
    // not ARGB gives 0, which cannot be told from a real pixel value of 0.
    const auto* argb = nVXGraphic4::PixelFormatAs<nVXGraphic4::cIPixelFormatARGB>(Format());
    return argb != nullptr ? argb->ConvertARGBToPixel({red, green, blue, 255}) : 0;
}

bool cSurfaceLockAsVXBuffer::ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) {
    const auto* argb = nVXGraphic4::PixelFormatAs<nVXGraphic4::cIPixelFormatARGB>(Format());
    // The three outputs stay untouched on this path, so callers must test the result before using
    // them.
    if (argb == nullptr) {
        return false;
    }
    const nVXGraphic4::cColorARGBPacked color = argb->ConvertPixelToARGB(value);
    red = color.r;
    green = color.g;
    blue = color.b;
    return true;
}

// --- image handles --------------------------------------------------------------------------------------

cDraw2DImageHandle::cDraw2DImageHandle(uint32_t imageID) : mID(imageID) {
    if (mID != kNullHandle) {
        if (nVXGraphic4::cIDraw2D* draw = Draw2D()) {
            draw->DuplicateImageHandle(mID);
        }
    }
}

cDraw2DImageHandle& cDraw2DImageHandle::operator=(const cDraw2DImageHandle& other) {
    nVXGraphic4::cIDraw2D* draw = Draw2D();
    if (draw != nullptr) {
        // The new image is counted before the old one is released. On self-assignment, or when
        // both hold the same image, the count thus never drops to zero in between.
        if (other.mID != kNullHandle) {
            draw->DuplicateImageHandle(other.mID);
        }
        if (mID != kNullHandle) {
            draw->ReleaseImageHandle(mID);
        }
    }
    mID = other.mID;
    return *this;
}

void cDraw2DImageHandle::Release() {
    if (mID != kNullHandle) {
        if (nVXGraphic4::cIDraw2D* draw = Draw2D()) {
            draw->ReleaseImageHandle(mID);
        }
        // Going back to the null handle makes a second call harmless, so an explicit Release
        // followed by the destructor gives the image back once.
        mID = kNullHandle;
    }
}

// --- copy clipping --------------------------------------------------------------------------------------

bool ClipSourceDestCopyRects(cKJRect& source, const cKJRect& sourceBounds, cKJRect& dest, const cKJRect& destBounds) {
    const float sw = static_cast<float>(source.Width());
    const float sh = static_cast<float>(source.Height());
    const float dw = static_cast<float>(dest.Width());
    const float dh = static_cast<float>(dest.Height());
    // Both sizes serve as divisors below, so empty or inverted rectangles are refused first.
    if (sw <= 0.0f || sh <= 0.0f || dw <= 0.0f || dh <= 0.0f) {
        return false;
    }
    // Rectangles that merely share an edge pass this test; their empty overlap is rejected by the
    // width and height check at the end.
    if (sourceBounds.right < source.left || source.right < sourceBounds.left || sourceBounds.bottom < source.top ||
        source.bottom < sourceBounds.top) {
        return false;
    }
    cKJRect c{std::max(source.left, sourceBounds.left), std::max(source.top, sourceBounds.top),
              std::min(source.right, sourceBounds.right), std::min(source.bottom, sourceBounds.bottom)};
    // The part cut from the source is scaled into destination units. If 10 of 100 source columns
    // go on the left and the destination spans 50 to 250, its left edge becomes 50 + 10 * 200 /
    // 100 = 70.
    const float l = static_cast<float>(dest.left) + static_cast<float>(c.left - source.left) * dw / sw;
    const float t = static_cast<float>(dest.top) + static_cast<float>(c.top - source.top) * dh / sh;
    const float r = static_cast<float>(dest.right) - static_cast<float>(source.right - c.right) * dw / sw;
    const float b = static_cast<float>(dest.bottom) - static_cast<float>(source.bottom - c.bottom) * dh / sh;
    const float boundsLeft = static_cast<float>(destBounds.left);
    const float boundsTop = static_cast<float>(destBounds.top);
    const float boundsRight = static_cast<float>(destBounds.right);
    const float boundsBottom = static_cast<float>(destBounds.bottom);
    if (!(l < boundsRight && boundsLeft < r && t < boundsBottom && boundsTop < b)) {
        return false;
    }
    const float l2 = std::max(l, boundsLeft);
    const float t2 = std::max(t, boundsTop);
    const float r2 = std::min(r, boundsRight);
    const float b2 = std::min(b, boundsBottom);
    // What the destination bounds cut off is scaled back into source units, which needs both the
    // old and the new edges. For a source of 0 to 100 drawn to 0 to 200 with a bound at 150, the
    // right edge moves by 50 * 100 / 200 = 25 to 75. The cast truncates, so a partly cut source
    // pixel is kept.
    c.top += static_cast<int32_t>((t2 - t) * sh / dh);
    c.left += static_cast<int32_t>((l2 - l) * sw / dw);
    c.right -= static_cast<int32_t>((r - r2) * sw / dw);
    c.bottom -= static_cast<int32_t>((b - b2) * sh / dh);
    // At least one source pixel and one full destination pixel must remain each way. The caller's
    // rectangles are written only here, so a false result leaves both unchanged.
    if (c.Width() > 0 && c.Height() > 0 && r2 - l2 >= 1.0f && b2 - t2 >= 1.0f) {
        source = c;
        dest = {static_cast<int32_t>(l2), static_cast<int32_t>(t2), static_cast<int32_t>(r2), static_cast<int32_t>(b2)};
        return true;
    }
    return false;
}

} // namespace nKJGraphic4
