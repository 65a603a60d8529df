/*
 * Implements the region arithmetic and the pixel buffers that drawing works on. A region stays a
 * list of non-overlapping rectangles because Add first subtracts what it is about to append. Make
 * sets the depth and colour table and then lets Resize allocate, while PixelValue and PixelColor
 * convert between 16-bit-per-channel colours and stored pixels in opposite directions.
 */
#include "shell/Win32GDIPort.h"

#include <algorithm>

namespace {

constexpr int32_t kMaxSide = 32767;
// The limit itself is allowed: 8192 by 8192 pixels at 32 bits take exactly this many bytes.
constexpr size_t kMaxPixelBytes = static_cast<size_t>(256) << 20;

bool IsEmptyRect(const RECT& rect) {
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

// Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 0xFF becomes the full 0xFFFF.
// The high byte is the original value, which PixelValue takes back out for 32-bit pixels.
uint16_t Wide(uint8_t value) {
    return static_cast<uint16_t>(value * 257);
}

MacRGBColor Color8(uint8_t red, uint8_t green, uint8_t blue) {
    return MacRGBColor{Wide(red), Wide(green), Wide(blue)};
}

// Rounds each row up to whole 32-bit words: 33 pixels at depth 1 need 33 bits and get 8 bytes. At
// depth 32 there is no padding.
int32_t RowBytesFor(int32_t width, int16_t depth) {
    return static_cast<int32_t>(((static_cast<int64_t>(width) * depth + 31) / 32) * 4);
}

// Depths below 8 all divide 8, so a pixel never straddles two bytes; the shift and mask arithmetic
// for indexed pixels depends on that.
bool KnownDepth(int16_t depth) {
    return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 32;
}

} // namespace

RECT KRNRegion::Bounds() const {
    if (mRects.empty())
        return RECT{0, 0, 0, 0};
    // Starting from a real rectangle rather than zeros keeps the origin out of the bounds.
    RECT bounds = mRects.front();
    for (const RECT& rect : mRects) {
        bounds.left = std::min(bounds.left, rect.left);
        bounds.top = std::min(bounds.top, rect.top);
        bounds.right = std::max(bounds.right, rect.right);
        bounds.bottom = std::max(bounds.bottom, rect.bottom);
    }
    return bounds;
}

void KRNRegion::Subtract(const RECT& cut) {
    if (IsEmptyRect(cut))
        return;
    std::vector<RECT> kept;
    kept.reserve(mRects.size() + 4);
    for (const RECT& rect : mRects) {
        if (cut.left >= rect.right || cut.right <= rect.left || cut.top >= rect.bottom || cut.bottom <= rect.top) {
            kept.push_back(rect);
            continue;
        }
        // The parts of `rect` above, below, left of and right of the cut.
        const LONG top = std::max(rect.top, cut.top);
        const LONG bottom = std::min(rect.bottom, cut.bottom);
        if (rect.top < cut.top)
            kept.push_back(RECT{rect.left, rect.top, rect.right, cut.top});
        if (cut.bottom < rect.bottom)
            kept.push_back(RECT{rect.left, cut.bottom, rect.right, rect.bottom});
        if (rect.left < cut.left)
            kept.push_back(RECT{rect.left, top, cut.left, bottom});
        if (cut.right < rect.right)
            kept.push_back(RECT{cut.right, top, rect.right, bottom});
    }
    mRects.swap(kept);
}

void KRNRegion::Add(const RECT& rect) {
    if (IsEmptyRect(rect))
        return;
    // Removing the area first keeps the list free of overlaps, also when the same rectangle is
    // added twice. With {0,0,10,10} present, adding {5,0,15,10} leaves {0,0,5,10} and the new
    // rectangle.
    Subtract(rect);
    mRects.push_back(rect);
}

bool KRNRegion::Contains(int32_t x, int32_t y) const {
    for (const RECT& rect : mRects) {
        if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
            return true;
    }
    return false;
}

std::vector<MacRGBColor> KRNPixelPort::SystemColorTable(int16_t depth) {
    std::vector<MacRGBColor> table;
    switch (depth) {
    case 1:
        table = {Color8(0xFF, 0xFF, 0xFF), Color8(0, 0, 0)};
        break;
    case 2:
        table = {Color8(0xFF, 0xFF, 0xFF), Color8(0xAC, 0xAC, 0xAC), Color8(0x55, 0x55, 0x55), Color8(0, 0, 0)};
        break;
    case 4:
        table = {Color8(0xFF, 0xFF, 0xFF), Color8(0xFC, 0xF3, 0x05), Color8(0xFF, 0x64, 0x02),
                 Color8(0xDD, 0x08, 0x06), Color8(0xF2, 0x08, 0x84), Color8(0x46, 0x00, 0xA5),
                 Color8(0x00, 0x00, 0xD4), Color8(0x02, 0xAB, 0xEA), Color8(0x1F, 0xB7, 0x14),
                 Color8(0x00, 0x64, 0x11), Color8(0x56, 0x2C, 0x05), Color8(0x90, 0x71, 0x3A),
                 Color8(0xC0, 0xC0, 0xC0), Color8(0x80, 0x80, 0x80), Color8(0x40, 0x40, 0x40), Color8(0, 0, 0)};
        break;
    case 8: {
        // The colour cube from white down (black left for the end), then ramps of red, green,
        // blue and grey in the levels the cube lacks, then black.
        static const uint8_t kCube[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
        // A cube entry sits at 36r + 6g + b, so levels CC, 99, 00 (r 1, g 2, b 5) are index 53.
        // The cube gives 215 entries, the four ramps start at 215, 225, 235 and 245, and black is
        // 255.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    if (r != 5 || g != 5 || b != 5)
                        table.push_back(Color8(kCube[r], kCube[g], kCube[b]));
        static const uint8_t kRamp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
        for (uint8_t level : kRamp)
            table.push_back(Color8(level, 0, 0));
        for (uint8_t level : kRamp)
            table.push_back(Color8(0, level, 0));
        for (uint8_t level : kRamp)
            table.push_back(Color8(0, 0, level));
        for (uint8_t level : kRamp)
            table.push_back(Color8(level, level, level));
        table.push_back(Color8(0, 0, 0));
        break;
    }
    default:
        break;
    }
    return table;
}

std::shared_ptr<KRNPixelPort> KRNPixelPort::Make(int32_t width, int32_t height, int16_t depth) {
    if (!KnownDepth(depth))
        return nullptr;
    auto port = std::make_shared<KRNPixelPort>();
    // The depth must be set before Resize, which computes the row size from it.
    port->depth = depth;
    port->colorTable = SystemColorTable(depth);
    if (!port->Resize(width, height))
        return nullptr;
    return port;
}

bool KRNPixelPort::Resize(int32_t newWidth, int32_t newHeight) {
    if (newWidth < 0 || newHeight < 0 || newWidth > kMaxSide || newHeight > kMaxSide)
        return false;
    const int32_t newRowBytes = RowBytesFor(newWidth, depth);
    const size_t bytes = static_cast<size_t>(newRowBytes) * static_cast<size_t>(newHeight);
    if (bytes > kMaxPixelBytes)
        return false;
    // All checks come before this point, so a refused size leaves the port as it was. The buffer
    // may move, so pointers from Row must be fetched again. Zero pixels show as white with the
    // system colour tables, but as black at 16 and 32 bits.
    pixels.assign(bytes, 0);
    width = newWidth;
    height = newHeight;
    rowBytes = newRowBytes;
    return true;
}

MacRGBColor KRNPixelPort::PixelColor(int32_t x, int32_t y) const {
    const uint8_t* row = Row(y);
    switch (depth) {
    case 32: {
        uint32_t value;
        std::copy_n(row + static_cast<size_t>(x) * 4, 4, reinterpret_cast<uint8_t*>(&value));
        return Color8(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
    }
    case 16: {
        uint16_t value;
        std::copy_n(row + static_cast<size_t>(x) * 2, 2, reinterpret_cast<uint8_t*>(&value));
        // Repeating the top bits in the low ones makes the range complete: 31 becomes 255 and 0
        // stays 0, while 16 becomes 132.
        auto widen = [](uint32_t five) { return static_cast<uint8_t>((five << 3) | (five >> 2)); };
        return Color8(widen((value >> 10) & 31), widen((value >> 5) & 31), widen(value & 31));
    }
    default: {
        const int perByte = 8 / depth;
        // The leftmost pixel is in the highest bits: at depth 2, x = 5 is in byte 1 with shift 8 -
        // 2 * (1 + 1) = 4. An index beyond the colour table reads as black.
        const int shift = 8 - depth * (1 + x % perByte);
        const uint32_t index = (row[x / perByte] >> shift) & ((1u << depth) - 1);
        return index < colorTable.size() ? colorTable[index] : MacRGBColor{0, 0, 0};
    }
    }
}

uint32_t KRNPixelPort::PixelValue(const MacRGBColor& color) const {
    if (depth == 32)
        return 0xFF000000u | (static_cast<uint32_t>(color.red >> 8) << 16) |
               (static_cast<uint32_t>(color.green >> 8) << 8) | static_cast<uint32_t>(color.blue >> 8);
    if (depth == 16)
        return (static_cast<uint32_t>(color.red >> 11) << 10) | (static_cast<uint32_t>(color.green >> 11) << 5) |
               static_cast<uint32_t>(color.blue >> 11);
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    // Limited to the values a pixel of this depth can hold, even if the table is longer. With an
    // empty table the answer is 0.
    const size_t count = std::min(colorTable.size(), static_cast<size_t>(1) << depth);
    for (size_t i = 0; i < count; ++i) {
        const int64_t dr = static_cast<int64_t>(colorTable[i].red) - color.red;
        const int64_t dg = static_cast<int64_t>(colorTable[i].green) - color.green;
        const int64_t db = static_cast<int64_t>(colorTable[i].blue) - color.blue;
        // Three squared 16-bit differences can exceed 32 bits, hence the 64-bit sum. The strict
        // comparison below lets the lowest index win a tie.
        const int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<uint32_t>(i);
        }
    }
    return best;
}
