/*
 * Reads, writes and clears pixels of an image whose levels are held as raw byte buffers. The
 * accessors choose by mFormat, ask PixelAddress for a bounds-checked pointer and convert between
 * float channels and packed values through the small load, store and pack helpers. Clearing takes
 * its levels from ClearedLevels and runs over whole buffers instead. Where the format does not fit
 * or the pixel has no address, a write does nothing and a read gives a fixed default, so callers
 * get no failure signal.
 */
#include <cstring>

#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/internal/VXSGImageDataPixels.h"

// Pixel access of the formats with addressable pixels. A code-1 pixel is a host-order 32-bit value
// 0xAARRGGBB, a code-2 pixel the 24-bit value 0xRRGGBB least significant byte first, as the graphics
// layer's 24-bit format reads it.
namespace nVXSceneGraph {

namespace {

using nVXGraphic4::cColorARGB;
using nVXGraphic4::cColorRGB;

// What PixelARGB answers when it has no pixel to read; a caller cannot tell this from a stored
// opaque white.
constexpr cColorARGB kWhite{1.0f, 1.0f, 1.0f, 1.0f};

uint32_t Load32(const uint8_t* pixel) {
    // Copied with memcpy because a byte pointer into the buffer need not be aligned for a 32-bit
    // access.
    uint32_t value;
    std::memcpy(&value, pixel, sizeof value);
    return value;
}

void Store32(uint8_t* pixel, uint32_t value) {
    std::memcpy(pixel, &value, sizeof value);
}

// Touches exactly three bytes, so the last pixel of a buffer is not overrun. The bytes 56 34 12
// (hex) give 0x123456.
uint32_t Load24(const uint8_t* pixel) {
    return uint32_t{pixel[0]} | uint32_t{pixel[1]} << 8 | uint32_t{pixel[2]} << 16;
}

// Bits 24 to 31 of the value are dropped.
void Store24(uint8_t* pixel, uint32_t value) {
    pixel[0] = static_cast<uint8_t>(value);
    pixel[1] = static_cast<uint8_t>(value >> 8);
    pixel[2] = static_cast<uint8_t>(value >> 16);
}

// Channel bytes 0x12, 0x34 and 0x56 give 0x123456; the top byte stays zero, so the caller can put
// an alpha there.
uint32_t PackRGB(const cColorRGB& color) {
    return ChannelToByte(color.r) << 16 | ChannelToByte(color.g) << 8 | ChannelToByte(color.b);
}

// Fills every whole pixel of the level with the value.
void Fill(cLevelInfo* level, uint32_t bytesPerPixel, uint32_t value) {
    uint8_t* pixel = level->Buffer();
    // Rounded down: 10 bytes at 3 per pixel make 3 pixels, and the tenth byte keeps its old value.
    const uint32_t count = level->BufferSize() / bytesPerPixel;
    for (uint32_t i = 0; i < count; ++i, pixel += bytesPerPixel) {
        if (bytesPerPixel == 4) {
            Store32(pixel, value);
        } else {
            Store24(pixel, value);
        }
    }
}

} // namespace

uint8_t* cImageData::PixelAddress(uint32_t x, uint32_t y, uint32_t level, uint32_t bytesPerPixel) const {
    cLevelInfo* info = Level(level);
    if (info == nullptr || info->Buffer() == nullptr) {
        return nullptr;
    }
    // Widened to size_t before multiplying. With a pitch of 16 and 4 bytes per pixel, x 1 and y 2
    // give offset 36, so the buffer must hold at least 40 bytes for the pixel to count as present.
    const size_t offset = size_t{y} * info->Pitch() + size_t{x} * bytesPerPixel;
    return offset + bytesPerPixel <= info->BufferSize() ? info->Buffer() + offset : nullptr;
}

std::vector<cLevelInfo*> cImageData::ClearedLevels(int32_t level) const {
    std::vector<cLevelInfo*> levels;
    const cSubImage* subImage = Selected();
    if (subImage == nullptr) {
        return levels;
    }
    for (size_t i = 0; i < subImage->levels.size(); ++i) {
        // A number past the last level, or a negative one other than kAllLevels, becomes an index
        // that matches nothing, and the clear then does nothing.
        if (level == kAllLevels || static_cast<size_t>(level) == i) {
            levels.push_back(subImage->levels[i]);
        }
    }
    return levels;
}

void cImageData::ClearRGB(const cColorRGB& color, int32_t level) {
    ClearARGB(cColorARGB{1.0f, color.r, color.g, color.b}, level);
}

void cImageData::ClearARGB(const cColorARGB& color, int32_t level) {
    if (mFormat != kFormatARGB8888 && mFormat != kFormatRGB888) {
        return;
    }
    const uint32_t bytesPerPixel = mFormat == kFormatARGB8888 ? 4 : 3;
    // A 24-bit pixel has no room for alpha, so those bits are masked off.
    const uint32_t value = mFormat == kFormatARGB8888 ? PackARGB(color) : PackARGB(color) & 0xFFFFFF;
    for (cLevelInfo* info : ClearedLevels(level)) {
        Fill(info, bytesPerPixel, value);
    }
}

void cImageData::SetPixelRGB(uint32_t x, uint32_t y, const cColorRGB& color, uint32_t level) {
    if (mFormat == kFormatARGB8888) {
        if (uint8_t* pixel = PixelAddress(x, y, level, 4)) {
            // Setting only the colour also makes the pixel opaque, whatever alpha it had.
            Store32(pixel, 0xFF000000 | PackRGB(color));
        }
    } else if (mFormat == kFormatRGB888) {
        if (uint8_t* pixel = PixelAddress(x, y, level, 3)) {
            Store24(pixel, PackRGB(color));
        }
    }
}

void cImageData::SetPixelARGB(uint32_t x, uint32_t y, const cColorARGB& color, uint32_t level) {
    if (mFormat != kFormatARGB8888) {
        return;
    }
    if (uint8_t* pixel = PixelAddress(x, y, level, 4)) {
        Store32(pixel, PackARGB(color));
    }
}

void cImageData::SetPixelAlpha(uint32_t x, uint32_t y, float alpha, uint32_t level) {
    if (mFormat == kFormatARGB8888) {
        if (uint8_t* pixel = PixelAddress(x, y, level, 4)) {
            // Only the top byte is replaced: 0x40112233 with an alpha byte of 0x80 becomes
            // 0x80112233.
            Store32(pixel, (Load32(pixel) & 0x00FFFFFF) | ChannelToByte(alpha) << 24);
        }
    } else if (mFormat == kFormatA8) {
        if (uint8_t* pixel = PixelAddress(x, y, level, 1)) {
            *pixel = static_cast<uint8_t>(ChannelToByte(alpha));
        }
    }
}

cColorARGB cImageData::PixelARGB(uint32_t x, uint32_t y, uint32_t level) const {
    if (mFormat == kFormatARGB8888) {
        if (const uint8_t* pixel = PixelAddress(x, y, level, 4)) {
            return UnpackARGB(Load32(pixel));
        }
    } else if (mFormat == kFormatRGB888) {
        if (const uint8_t* pixel = PixelAddress(x, y, level, 3)) {
            return UnpackARGB(0xFF000000 | Load24(pixel));
        }
    }
    return kWhite;
}

cColorRGB cImageData::PixelRGB(uint32_t x, uint32_t y, uint32_t level) const {
    const cColorARGB color = PixelARGB(x, y, level);
    return {color.r, color.g, color.b};
}

float cImageData::PixelAlpha(uint32_t x, uint32_t y, uint32_t level) const {
    if (mFormat == kFormatARGB8888) {
        if (const uint8_t* pixel = PixelAddress(x, y, level, 4)) {
            return ByteToChannel(Load32(pixel) >> 24);
        }
    } else if (mFormat == kFormatA8) {
        if (const uint8_t* pixel = PixelAddress(x, y, level, 1)) {
            return ByteToChannel(*pixel);
        }
    }
    // Formats without a readable alpha, the 24-bit one included, count as opaque, and so does a
    // pixel outside the buffer.
    return 1.0f;
}

} // namespace nVXSceneGraph
