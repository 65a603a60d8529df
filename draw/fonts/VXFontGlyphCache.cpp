/*
 * Renders characters on demand into coverage strips and remembers where each one landed.
 * GetCharData looks a character up in the strip of the current antialiasing mode; on a miss
 * AddCharData picks a glyph, works out its metrics and lets CopyGlyphToSourceData store the
 * pixels, which in turn grows the strip through ReallocateSourceData. Cells are appended from left
 * to right at nextFreeX and are not moved afterwards. The lookup key is the character alone, so a
 * cached cell keeps the size, style and antialiasing table it was made with until the cache is
 * cleared.
 */
#include "draw/fonts/VXFont.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kZeroWidthSpace = 0x200B;
constexpr uint32_t kByteOrderMark = 0xFEFF;
constexpr uint32_t kSpare = 2; // zero rows above row 0 and below the last row
constexpr uint32_t kLevelsMonochrome = 2;
constexpr uint32_t kLevelsCoverage = 256;
// Bounds of a strip; a strip is about 32 cells wide and one line high, far below them for real fonts.
constexpr uint64_t kMaximumStripWidth = 1u << 24;
constexpr uint64_t kMaximumStripBytes = uint64_t(512) << 20;

// These two characters never move the pen, and without a glyph they get an empty cell instead of
// the hollow square.
bool IsZeroWidth(uint32_t character) {
    return character == kZeroWidthSpace || character == kByteOrderMark;
}

// Each bound belongs to the thicker step: size 15 gives 1 row, 16 gives 2, 35 gives 3 and 36 gives
// 4.
uint32_t UnderlineThickness(uint32_t size) {
    return size < 16 ? 1 : size < 26 ? 2 : size < 36 ? 3 : 4;
}

uint32_t StrikeoutThickness(uint32_t size) {
    return size < 24 ? 1 : size < 48 ? 2 : size < 72 ? 3 : 4;
}

} // namespace

// Strip and details must go together, because the rectangles are positions in the strip. With
// width back at 0, the next glyph allocates a new strip.
void cVXFont::CachedBitmapData::Clear() {
    memory.reset();
    row0 = nullptr;
    width = height = stride = nextFreeX = 0;
    details.clear();
}

cVXFont::CachedBitmapData& cVXFont::GetAppropriateCachedBitmapData() {
    return mAntialiasing == kAntialiasNone ? mMonochromeCache : mAntialiasedCache;
}

// Does not return null: AddCharData stores a detail for each character it is given, even one that
// has no glyph or whose pixels found no room.
const cVXFont::CachedBitmapDataDetail* cVXFont::GetCharData(uint32_t character) {
    CachedBitmapData& cache = GetAppropriateCachedBitmapData();
    const auto found = cache.details.find(character);
    return found != cache.details.end() ? &found->second : AddCharData(character, cache);
}

const cVXFont::CachedBitmapDataDetail* cVXFont::AddCharData(uint32_t character, CachedBitmapData& cache) {
    const auto kind = mFontData->Kind();
    const bool postscript = kind == FontFusionFontData::kKindType1 || kind == FontFusionFontData::kKindCFF;
    uint32_t glyph = 0;
    // Type 1 and CFF fonts use the plain index lookup for ASCII only. From 32 up, a character
    // still without a glyph is then looked up by its Unicode value among the PostScript glyphs.
    if (character < 128 || !postscript) {
        glyph = mFontData->GetGlyphIndex(static_cast<uint16_t>(character));
    }
    if (glyph == 0 && character >= 32 && postscript) {
        glyph = mFontData->GetPostscriptGlyphIndexFromUnicode(character);
    }
    // The default glyph stands in for an unknown character; if that is 0 as well, the hollow
    // square below is used.
    if (glyph == 0) {
        glyph = mDefaultGlyph;
    }

    const bool monochrome = mAntialiasing == kAntialiasNone;
    FontFusionFontData::sGlyphBitmap bitmap;
    CachedBitmapDataDetail detail;
    if (glyph != 0 && mFontData->RenderGlyph(glyph,
                                             monochrome ? FontFusionFontData::kGreyLevelMonochrome
                                                        : FontFusionFontData::kGreyLevelCoverage,
                                             bitmap)) {
        const bool hasImage = bitmap.bits != nullptr;
        detail.left = static_cast<int32_t>(cache.nextFreeX);
        detail.right = detail.left + (hasImage ? bitmap.width : 0);
        detail.top = 0;
        detail.bottom = hasImage ? bitmap.height : 0;
        // The division drops the fraction towards zero: 130 gives 2 and -70 gives -1.
        detail.xOffset = static_cast<int16_t>(bitmap.left / 64);
        const auto& metrics = mFontData->Metrics();
        // Line gap plus ascender is the distance from line top to baseline, added in 64 bits so
        // that the sum cannot overflow. With 13 pixels of it and a bitmap top of 640, the glyph
        // starts 13 - 10 = 3 rows below the line top.
        detail.yOffset =
            static_cast<int16_t>((int64_t(metrics.lineGap) + metrics.ascender) / 65536 - bitmap.top / 64);
        // A fixed pitch font moves the pen by its widest advance for each glyph, so columns line
        // up.
        const int32_t source = mType == kTypeFixedPitch ? metrics.maxAdvance : bitmap.advance;
        const int32_t truncated = source / 65536;
        int32_t advance = truncated;
        if (mAdvanceScale == 1.0f) {
            advance = truncated;
        } else if (mAdvanceScale > 0.98f && mAdvanceScale < 1.0f) {
            // In this narrow range letters keep their width and the space alone gives way, by at
            // least one pixel. At scale 0.99 a space of 5.5 pixels scales to 5, no less than the
            // unscaled 5, and so becomes 4; one of 5.0 pixels scales to 4 and stays there.
            if (character == 32) {
                advance = static_cast<int32_t>(static_cast<float>(source) * mAdvanceScale / 65536.0f);
                if (advance + 1 > truncated) {
                    advance -= 1;
                }
            }
        } else {
            advance = static_cast<int32_t>(static_cast<float>(source) * mAdvanceScale / 65536.0f);
        }
        detail.advance = static_cast<int16_t>(IsZeroWidth(character) ? 0 : advance);
        if (hasImage) {
            CopyGlyphToSourceData(cache, detail, cache.nextFreeX, 0, bitmap.bits,
                                  static_cast<uint32_t>(bitmap.width), static_cast<uint32_t>(bitmap.height),
                                  static_cast<uint32_t>(bitmap.rowBytes),
                                  monochrome ? kLevelsMonochrome : kLevelsCoverage);
        } else {
            // A glyph without an image, such as a space, still needs this call: with underline or
            // strikeout on, it gets a cell as wide as its advance to carry the line.
            CopyGlyphToSourceData(cache, detail, cache.nextFreeX, 0, nullptr, 0, 0, 0,
                                  monochrome ? kLevelsMonochrome : kLevelsCoverage);
        }
        // The copy's result is not needed here. A glyph that found no room is stored with an empty
        // rectangle and its advance, so it moves the pen and is not rendered again.
        return &(cache.details[character] = detail);
    }

    // No glyph: a hollow square of half the line height.
    const uint32_t side = mLineHeight / 2;
    detail.left = static_cast<int32_t>(cache.nextFreeX);
    if (IsZeroWidth(character)) {
        // Nothing is drawn: the cell is empty, so it shows no other glyph's pixels.
        detail.right = detail.left;
        detail.advance = 0;
        return &(cache.details[character] = detail);
    }
    detail.right = detail.left + static_cast<int32_t>(side);
    detail.bottom = static_cast<int32_t>(side);
    detail.advance = static_cast<int16_t>(mAdvanceScale * static_cast<float>(side));
    std::vector<uint8_t> box(size_t(side) * side, 0);
    for (uint32_t k = 0; k < side; ++k) {
        box[k] = box[size_t(side - 1) * side + k] = 255;
        box[size_t(k) * side] = box[size_t(k) * side + side - 1] = 255;
    }
    // The box is already one byte per pixel, so it is passed as coverage even when the strip is
    // monochrome; the monochrome path would read it as packed bits.
    CopyGlyphToSourceData(cache, detail, cache.nextFreeX, 0, box.data(), side, side, side, kLevelsCoverage);
    return &(cache.details[character] = detail);
}

bool cVXFont::CopyGlyphToSourceData(CachedBitmapData& cache, CachedBitmapDataDetail& detail, uint32_t x,
                                    uint32_t y, const uint8_t* source, uint32_t width, uint32_t height,
                                    uint32_t sourceRowBytes, uint32_t levels) {
    const bool lined = (mStyle & (kStyleUnderline | kStyleStrikeout)) != 0;
    uint32_t cellWidth = width;
    if (lined) {
        // The cell covers the whole advance so that the line runs past the ink. With width 7,
        // advance 9 and x offset 1 the cell is 10 wide, and the pixels start one column into it.
        if (detail.advance > 0) {
            cellWidth = std::max(width, static_cast<uint32_t>(detail.advance));
        }
        if (detail.xOffset > 0) {
            // The glyph moves right inside a cell that starts at the pen.
            cellWidth += static_cast<uint32_t>(detail.xOffset);
            detail.left += detail.xOffset;
            detail.right += detail.xOffset;
            detail.xOffset = 0;
        }
    }

    // A strip the glyph cannot fit in (a hostile font's giant bitmap) leaves the glyph without pixels.
    const uint64_t grown = uint64_t(x) + 32 * uint64_t(cellWidth);
    // Width grows by room for 32 such cells at once, which keeps reallocations rare, and brings
    // the height up to at least one line. A glyph taller than that then grows the height alone.
    const bool fits =
        grown <= kMaximumStripWidth && uint64_t(y) + height <= kMaximumStripWidth &&
        (uint64_t(x) + cellWidth < cache.width ||
         ReallocateSourceData(cache, static_cast<uint32_t>(grown), std::max(cache.height, mLineHeight))) &&
        (y + height <= cache.height || ReallocateSourceData(cache, cache.width, y + height));
    // nextFreeX has not moved yet, so the next glyph takes this place.
    if (!fits) {
        detail.right = detail.left;
        detail.bottom = detail.top;
        return false;
    }
    cache.nextFreeX = x + cellWidth;

    if (source != nullptr && height > 0 && width > 0) {
        std::vector<uint8_t> expanded;
        const uint8_t* rows = source;
        uint32_t rowBytes = sourceRowBytes;
        // Packed pixels run from the high bit down: column 10 is bit 0x20 of the row's second
        // byte. They are spread to 0 or 255 so that both kinds of strip hold bytes.
        if (levels == kLevelsMonochrome) {
            expanded.resize(size_t(width) * height);
            for (uint32_t row = 0; row < height; ++row) {
                const uint8_t* bits = source + size_t(row) * sourceRowBytes;
                for (uint32_t column = 0; column < width; ++column) {
                    expanded[size_t(row) * width + column] =
                        (bits[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
                }
            }
            rows = expanded.data();
            rowBytes = width;
        }
        const bool mapped = mAntialiasing != kAntialiasNone && !mAntialiasingTable.empty();
        for (uint32_t row = 0; row < height; ++row) {
            uint8_t* out = cache.row0 + size_t(y + row) * cache.stride + uint32_t(detail.left);
            const uint8_t* in = rows + size_t(row) * rowBytes;
            if (mapped) {
                for (uint32_t column = 0; column < width; ++column) {
                    out[column] = mAntialiasingTable[in[column]];
                }
            } else {
                std::memcpy(out, in, width);
            }
        }
    }

    // Underline and strikeout rows are relative to the glyph's top, which sits y offset below the line top.
    auto fillRows = [&](int32_t first, uint32_t thickness) {
        // A line whose first row is outside the text line is left out whole; one that starts
        // inside is cut at the line height or the strip's end. The cell's bottom moves down with
        // it, or rows below the glyph would not be drawn.
        if (first < 0 || first >= static_cast<int32_t>(mLineHeight)) {
            return;
        }
        int32_t last = first;
        for (uint32_t k = 0; k < thickness; ++k) {
            const uint32_t row = uint32_t(first) + k;
            if (row >= mLineHeight || y + row >= cache.height) {
                break;
            }
            std::memset(cache.row0 + size_t(y + row) * cache.stride + x, 255, cellWidth);
            last = static_cast<int32_t>(row);
        }
        detail.bottom = std::max(detail.bottom, last + 1);
    };
    if (mStyle & kStyleUnderline) {
        const uint32_t thickness = UnderlineThickness(mSize);
        // With thickness 2, 13 rows above the baseline and y offset 3, the underline fills rows 12
        // and 13 of the cell.
        fillRows(static_cast<int32_t>(thickness) + mSizeAboveBaseline - detail.yOffset, thickness);
    }
    if (mStyle & kStyleStrikeout) {
        fillRows(mSizeAboveBaseline - detail.yOffset - static_cast<int32_t>(mLineHeight / 4),
                 StrikeoutThickness(mSize));
    }
    if (lined) {
        // The cell spans its full width, the first one at x 0 included.
        detail.left = static_cast<int32_t>(x);
        detail.right = static_cast<int32_t>(x + cellWidth);
    }
    return true;
}

// Neither dimension shrinks. The cache is changed only after the new block is filled, so a failure
// leaves the old strip usable.
bool cVXFont::ReallocateSourceData(CachedBitmapData& cache, uint32_t width, uint32_t height) {
    width = std::max(width, cache.width);
    height = std::max(height, cache.height);
    if (width <= cache.width && height <= cache.height) {
        return true;
    }
    const uint64_t bytes = uint64_t(width) * (uint64_t(height) + 2 * kSpare);
    if (bytes > kMaximumStripBytes) {
        return false;
    }
    // The memory starts zeroed, which keeps the spare rows and the unused columns blank.
    std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[bytes]());
    if (!memory) {
        return false;
    }
    uint8_t* row0 = memory.get() + size_t(kSpare) * width;
    // The stride changes with the width, so rows are copied one at a time. Details stay correct
    // because they count from row0, while raw coverage pointers do not survive.
    for (uint32_t row = 0; row < cache.height; ++row) {
        std::memcpy(row0 + size_t(row) * width, cache.row0 + size_t(row) * cache.stride, cache.width);
    }
    cache.memory = std::move(memory);
    cache.row0 = row0;
    cache.width = cache.stride = width;
    cache.height = height;
    return true;
}
