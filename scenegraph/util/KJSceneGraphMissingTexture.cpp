/*
 * Locks the surface as a pixel buffer, fills it with white, draws the cross directly into its
 * memory and then has the font system write the name over it in repeated rows. Each stage needs
 * more than the one before: without a lock nothing is painted, and without a usable pixel format,
 * a name or a font the later stages drop out while what is already painted stays.
 */
#include "scenegraph/util/KJSceneGraphMissingTexture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSysServPtr.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"
#include "graphics/resources/VXGraphic4Surface.h"
#include "text/KJString.h"

namespace nKJSceneGraph {

namespace {

using tFontSystem = cKJSysServPtr<cIVXFontSys, cIVXFontSys::kIID, cIVXFontSys::kServiceID>;

constexpr uint32_t kFontSize = 14;
constexpr uint32_t kRowShift = 2;

void PaintBackgroundAndCross(nKJGraphic4::cSurfaceLockAsVXBuffer& buffer,
                             const nVXGraphic4::cIPixelFormat* format) {
    auto* rows = static_cast<uint8_t*>(buffer.GetColorSurfaceBits());
    const int32_t stride = buffer.GetColorSurfaceStride();
    const int32_t width = static_cast<int32_t>(buffer.Width());
    const int32_t height = static_cast<int32_t>(buffer.Height());
    // Only the bytes that hold pixels are filled; whatever the stride adds beyond them is left
    // alone. All bits set is white with full alpha in an ARGB format, so no colour conversion is
    // needed.
    const size_t rowBytes = format->ComputeBytesPerRow(static_cast<uint32_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        std::memset(rows + static_cast<ptrdiff_t>(y) * stride, 0xFF, rowBytes);
    }

    // The cross is written as whole 16- or 32-bit pixels; any other size would write past the rows.
    const auto* argb = nVXGraphic4::PixelFormatAs<nVXGraphic4::cIPixelFormatARGB>(format);
    const int32_t bitsPerPixel = format->BitsPerPixel();
    // Leaves only this function: the white fill stays, and the caller goes on to the name.
    if (argb == nullptr || (bitsPerPixel != 16 && bitsPerPixel != 32)) {
        return;
    }
    const uint32_t blue = argb->ConvertARGBToPixel(nVXGraphic4::kPackedBlue255);
    const bool sixteenBits = bitsPerPixel == 16;
    // The pixel is copied bytewise, so the row address needs no particular alignment. For 16 bits
    // the low half of the converted value is the pixel.
    auto put = [&](int32_t x, int32_t y) {
        uint8_t* pixel = rows + static_cast<ptrdiff_t>(y) * stride;
        if (sixteenBits) {
            const auto word = static_cast<uint16_t>(blue);
            std::memcpy(pixel + static_cast<ptrdiff_t>(x) * 2, &word, sizeof word);
        } else {
            std::memcpy(pixel + static_cast<ptrdiff_t>(x) * 4, &blue, sizeof blue);
        }
    };
    // Stopping at the shorter side keeps both strokes inside the surface. At 8 by 4 pixels they
    // run from (0, 0) to (3, 3) and from (7, 0) to (4, 3).
    for (int32_t j = 0; j < std::min(width, height); ++j) {
        put(j, j);
        put(width - 1 - j, j);
    }
}

// The name must not be empty, since the offset is taken modulo its length; the caller checks this.
void PaintName(cIVXFont* font, nKJGraphic4::cSurfaceLockAsVXBuffer& buffer, const cKJString& name) {
    const char* text = name.Data();
    const uint32_t length = name.Strlen();
    const int32_t width = static_cast<int32_t>(buffer.Width());
    const int32_t height = static_cast<int32_t>(buffer.Height());
    const int32_t fullWidth = font->GetStringWidth(text, length);
    const int32_t lineHeight = font->GetLineHeight();
    const uint32_t black = buffer.ConvertRGBValueToNative(0, 0, 0);
    const uint32_t blue = buffer.ConvertRGBValueToNative(0, 0, 255);
    uint32_t color = black;
    uint32_t offset = 0;
    // A font that gives the name no width, or its lines no height, would never reach the edge: the row,
    // or the rows, stop after one.
    for (int32_t y = 0; y < height; y += lineHeight) {
        font->DrawTextLine(&buffer, 0, y, text + offset, length - offset, color, kDefaultFontColor, nullptr,
                           nullptr);
        // The first copy in a row lacks its first offset characters, so the next starts after the
        // width of that remainder. If the full name is 50 wide, the remainder 30 and the surface
        // 128, copies start at 0, 30 and 80.
        int32_t x = font->GetStringWidth(text + offset, length - offset);
        while (fullWidth > 0 && x < width) {
            color = color == black ? blue : black;
            font->DrawTextLine(&buffer, x, y, text, length, color, kDefaultFontColor, nullptr, nullptr);
            x += fullWidth;
        }
        // The start wraps round within the name: for 5 characters the rows begin at 0, 2, 4, 1, 3.
        // The colour is not reset, so a row opens in the colour its predecessor ended with.
        offset = (offset + kRowShift) % length;
        if (lineHeight <= 0) {
            break;
        }
    }
}

} // namespace

void CopyMissingTextureNameToSurface(nVXGraphic4::cILockableSurface* surface, const cKJString& name) {
    if (surface == nullptr) {
        return;
    }
    // The font renderer may take references on the buffer, so it lives on the heap.
    cKJAutoRefCount<nKJGraphic4::cSurfaceLockAsVXBuffer> buffer(
        new nKJGraphic4::cSurfaceLockAsVXBuffer(surface));
    const nVXGraphic4::cIPixelFormat* format = surface->Format();
    if (!buffer->IsLocked() || buffer->GetColorSurfaceBits() == nullptr || format == nullptr) {
        return;
    }
    PaintBackgroundAndCross(*buffer, format);
    if (name.Strlen() == 0) {
        return;
    }
    tFontSystem fonts;
    if (fonts == nullptr) {
        return;
    }
    cIVXFont* font = fonts->FontAcquire(cKJString("Lucida Console"), 0, kFontSize, 0, true);
    if (font == nullptr) {
        return;
    }
    PaintName(font, *buffer, name);
    // Pairs with FontAcquire; no return lies between the two once a font has been obtained.
    fonts->FontRelease(font);
}

} // namespace nKJSceneGraph
