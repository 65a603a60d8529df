/*
 * Draws UTF-8 text into a buffer of 32-bit pixels, one FreeType glyph at a time, and returns how
 * far the pen moved. DrawHostText decodes a character, renders it to a gray coverage bitmap, mixes
 * that into the buffer through Blend and advances the pen. A call opens and closes its own library
 * and face while holding TextLock, so no face is kept between calls.
 */
#include "host/VXHostPixels.h"

#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "host/VXUtf8.h"

namespace vx::host {

namespace {

std::mutex& TextLock() {
    static std::mutex lock;
    return lock;
}

// Mixes the three low bytes separately and forces the top byte to 0xFF. Adding 127 rounds the
// division: 255 over 0 at coverage 128 gives 32767 / 255 = 128, and coverage 255 gives the color
// exactly.
uint32_t Blend(uint32_t under, uint32_t color, uint32_t coverage) {
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (under >> shift) & 0xFF;
        const uint32_t b = (color >> shift) & 0xFF;
        result |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return result;
}

} // namespace

int32_t DrawHostText(const FontFace& face, int32_t points, const std::string& text, uint32_t color,
                     uint32_t* pixels, int32_t width, int32_t height, size_t rowPixels, int32_t x,
                     int32_t y) {
    if (points <= 0 || face.file.empty())
        return 0;
    std::lock_guard<std::mutex> guard(TextLock());
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return 0;
    FT_Face ftFace = nullptr;
    int32_t pen = x;
    if (FT_New_Face(library, face.file.c_str(), face.faceIndex, &ftFace) == 0 &&
        FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(points)) == 0) {
        for (size_t at = 0; at < text.size();) {
            uint32_t character = 0xFFFD;
            const size_t length = DecodeUtf8(text.data() + at, text.size() - at, character);
            // A byte that begins no sequence shows as the replacement character.
            at += length == 0 ? 1 : length;
            if (length == 0)
                character = 0xFFFD;
            if (FT_Load_Char(ftFace, character, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot glyph = ftFace->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            // With null pixels nothing is drawn but the pen still advances, so the call measures
            // the text.
            if (pixels && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                for (unsigned row = 0; row < bitmap.rows; ++row) {
                    // y is the baseline and bitmap_top the height of the top row above it: y 20
                    // and bitmap_top 9 put row 0 at 11.
                    const int32_t py = y - glyph->bitmap_top + static_cast<int32_t>(row);
                    if (py < 0 || py >= height)
                        continue;
                    for (unsigned column = 0; column < bitmap.width; ++column) {
                        const int32_t px = pen + glyph->bitmap_left + static_cast<int32_t>(column);
                        if (px < 0 || px >= width)
                            continue;
                        const uint32_t coverage =
                            bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
                        if (coverage == 0)
                            continue;
                        uint32_t& pixel =
                            pixels[static_cast<size_t>(py) * rowPixels + static_cast<size_t>(px)];
                        pixel = Blend(pixel, color, coverage);
                    }
                }
            }
            // The advance is in 64ths of a pixel: 704 moves the pen by 11.
            pen += static_cast<int32_t>(glyph->advance.x >> 6);
        }
    }
    // This also closes a face that opened but could not be given its size.
    if (ftFace)
        FT_Done_Face(ftFace);
    FT_Done_FreeType(library);
    return pen - x;
}

} // namespace vx::host
