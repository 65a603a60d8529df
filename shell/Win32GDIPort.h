#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shell/KRNConvertGeometry.h"
#include "shell/Win32Types.h"

// The pixel buffers under the emulated GDI: what a device context draws into. A port is a plain
// top-down buffer of pixels of 1, 2, 4, 8, 16 or 32 bits, rows `rowBytes` apart, with a colour
// table for the indexed depths, the text settings and pen state the device contexts read, and a
// clipping region. 32-bit pixels are 0xAARRGGBB words in host order; 16-bit ones x1r5g5b5;
// indexed pixels fill each byte from its most significant bits. Main thread only.

// A set of pixels as non-overlapping rectangles (right and bottom exclusive).
class KRNRegion {
public:
    bool IsEmpty() const { return mRects.empty(); }
    // The smallest rectangle holding every pixel of the region; all zero when it is empty.
    RECT Bounds() const;
    void Add(const RECT& rect);
    void Subtract(const RECT& rect);
    void Clear() { mRects.clear(); }
    bool Contains(int32_t x, int32_t y) const;
    const std::vector<RECT>& Rects() const { return mRects; }

private:
    std::vector<RECT> mRects;
};

struct KRNPixelPort {
    // A cleared port of the given size and depth with the system colour table of the depth;
    // null for a depth it does not know, a negative size, more than 32767 pixels a side, or more
    // than 256 MB of pixels.
    static std::shared_ptr<KRNPixelPort> Make(int32_t width, int32_t height, int16_t depth);
    // The colour table a port of an indexed depth starts with (empty for 16 and 32 bits).
    static std::vector<MacRGBColor> SystemColorTable(int16_t depth);

    // Gives the port a new size with cleared pixels; false (port unchanged) where Make would fail.
    bool Resize(int32_t newWidth, int32_t newHeight);
    uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes); }
    const uint8_t* Row(int32_t y) const {
        return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
    }
    // The colour of a pixel inside the port.
    MacRGBColor PixelColor(int32_t x, int32_t y) const;
    // The pixel value that shows a colour best: the colour itself for 16 and 32 bits, the nearest
    // entry of the colour table for the indexed depths.
    uint32_t PixelValue(const MacRGBColor& color) const;

    int32_t width = 0;
    int32_t height = 0;
    int16_t depth = 32;
    int32_t rowBytes = 0;
    std::vector<uint8_t> pixels;
    std::vector<MacRGBColor> colorTable;
    int32_t horizontalResolution = 72; // dots per inch
    int32_t verticalResolution = 72;

    // Text settings: family number (0 the system font), style bits (bold 1, italic 2, underline 4)
    // and size in points (0 the default size).
    int16_t textFont = 0;
    uint8_t textFace = 0;
    int16_t textSize = 0;
    // Pen state and colours.
    int16_t penWidth = 1;
    uint8_t penPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    MacRGBColor foreColor{0, 0, 0};
    MacRGBColor backColor{0xFFFF, 0xFFFF, 0xFFFF};

    // Clipping: when `clipped` is false, the whole coordinate space.
    bool clipped = false;
    KRNRegion clip;
};
