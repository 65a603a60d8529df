/*
 * Turns device-independent bitmaps into pixel ports and copies rows between those ports and the
 * caller's memory. CreateDIBitmap constructs an HBITMAP_Mac, which picks a depth, makes the port
 * and loads its colours, then hands the new handle to SetDIBits to fill in the pixels. SetDIBits
 * and GetDIBits find the bitmap again through its handle and work directly on the port's rows.
 * Each entry point checks the caller's header with UsableHeader before HeaderOf copies it out.
 */
#include <algorithm>
#include <cstring>

#include "shell/Win32GDI.h"

namespace {

// Spreads 8 bits over 16 so that both ends of the range are exact: 0 stays 0, 128 gives 0x8080 and
// 255 gives 65535.
uint16_t Wide(uint8_t value) {
    return static_cast<uint16_t>(value * 257);
}

// Rows of a device-independent bitmap are padded to 4 bytes.
size_t PaddedRowBytes(int64_t width, int bitCount) {
    // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16
    // bytes, the last byte being padding.
    return static_cast<size_t>(((width * bitCount + 31) / 32) * 4);
}

size_t UnpaddedRowBytes(int64_t width, int bitCount) {
    // Rounds up to whole bytes only: 5 pixels of 4 bits are 20 bits, so 3 bytes.
    return static_cast<size_t>((width * bitCount + 7) / 8);
}

// Callers pass any structure that starts with the header (a header with a colour table of their own, as
// Win32 code does), so the header is copied out as bytes rather than read through BITMAPINFO: reads
// through a type the object does not have may be reordered before the caller's own stores.
BITMAPINFOHEADER HeaderOf(const BITMAPINFO* info) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, info, sizeof header);
    return header;
}

// Rejects INT32_MIN as a height because it has no positive counterpart, so the std::abs in the
// constructor would overflow. Other negative heights pass.
bool UsableHeader(const BITMAPINFO* info) {
    if (!info)
        return false;
    const BITMAPINFOHEADER header = HeaderOf(info);
    return header.biSize >= sizeof(BITMAPINFOHEADER) && header.biWidth > 0 && header.biHeight != 0 &&
           header.biHeight != INT32_MIN;
}

} // namespace

HBITMAP_Mac::HBITMAP_Mac(HDC hdc, const BITMAPINFO* info, UINT usage) {
    if (!UsableHeader(info))
        return;
    const BITMAPINFOHEADER header = HeaderOf(info);
    const int bitCount = header.biBitCount;
    int16_t depth;
    switch (bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
        depth = static_cast<int16_t>(bitCount);
        break;
    case 24:
        depth = 32; // no pixel buffer of three bytes: 24-bit pictures live in 32 bits
        break;
    default:
        return;
    }
    std::shared_ptr<KRNPixelPort> world = KRNPixelPort::Make(header.biWidth, std::abs(header.biHeight), depth);
    if (!world)
        return;
    if (bitCount >= 2 && bitCount <= 8) {
        // The colour count is cut to what the depth can index.
        size_t colors = header.biClrUsed != 0 ? header.biClrUsed : (bitCount == 8 ? 256 : 0);
        colors = std::min(colors, world->colorTable.size());
        // The colour table starts where biSize says the header ends, so headers longer than
        // BITMAPINFOHEADER work too.
        const auto* table = reinterpret_cast<const uint8_t*>(info) + header.biSize;
        if (usage == DIB_RGB_COLORS) {
            for (size_t i = 0; i < colors; ++i) {
                const uint8_t* quad = table + i * 4;
                world->colorTable[i] = MacRGBColor{Wide(quad[2]), Wide(quad[1]), Wide(quad[0])};
            }
        } else if (usage == DIB_PAL_COLORS) {
            const KRNPixelPort* source = HDCToGrafPtr(hdc);
            if (!source)
                return;
            for (size_t i = 0; i < colors; ++i) {
                uint16_t index;
                // Copied bytewise because the table follows a caller's structure and need not be
                // aligned for 16-bit reads.
                std::memcpy(&index, table + i * 2, sizeof index);
                // An index beyond the source context's table leaves that entry as the new port had
                // it.
                if (index < source->colorTable.size())
                    world->colorTable[i] = source->colorTable[index];
            }
        }
    }
    // Set last, so every early return above leaves the bitmap without pixels.
    mWorld = std::move(world);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    if (init != CBM_INIT || !header)
        return nullptr;
    // The handle is returned even if the constructor made no pixels; the object's first reference
    // passes to the caller.
    auto* bitmap = new HBITMAP_Mac(hdc, info, usage);
    const LONG height = header->biHeight == INT32_MIN ? 0 : std::abs(header->biHeight);
    SetDIBits(hdc, bitmap->BitmapHandle(), 0, static_cast<UINT>(height), bits, info, usage);
    return bitmap->BitmapHandle();
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
    const HBITMAP_Mac* object = HGDIOBJ_Mac::As<HBITMAP_Mac>(bitmap);
    if (!object || !bits || !UsableHeader(info))
        return 0;
    KRNPixelPort* world = object->World().get();
    // Without pixels the call still reports all lines, so the result does not prove that anything
    // was copied.
    if (!world)
        return static_cast<int>(lines);
    const BITMAPINFOHEADER header = HeaderOf(info);
    const int bitCount = header.biBitCount;
    const bool sameIndexed = (bitCount == 1 || bitCount == 4 || bitCount == 8) && world->depth == bitCount;
    const bool widen24 = bitCount == 24 && world->depth == 32;
    if (!sameIndexed && !widen24)
        return static_cast<int>(lines);
    const int64_t sourceWidth = header.biWidth;
    // The narrower of the two widths bounds each copy, so neither the source row nor the port's
    // row is overrun.
    const int64_t width = std::min<int64_t>(sourceWidth, world->width);
    const size_t sourceStride = PaddedRowBytes(sourceWidth, bitCount);
    const auto* source = static_cast<const uint8_t*>(bits);
    const int64_t height = world->height;
    // Counted in 64 bits, since start + lines can exceed the range of UINT.
    for (int64_t r = start; r < static_cast<int64_t>(start) + lines; ++r) {
        // With a height of 10, source row 0 lands on row 9 and source row 9 on row 0. Row 10 gives
        // -1 and ends the loop, as later rows only go lower.
        const int64_t y = height - 1 - r;
        if (y < 0)
            break;
        if (y >= height)
            continue;
        const uint8_t* from = source + static_cast<size_t>(r - start) * sourceStride;
        uint8_t* to = world->Row(static_cast<int32_t>(y));
        if (sameIndexed) {
            std::memcpy(to, from, UnpaddedRowBytes(width, bitCount));
        } else {
            for (int64_t x = 0; x < width; ++x) {
                const uint8_t* pixel = from + x * 3;
                // Source bytes are blue, green, red: 0x10, 0x20, 0x30 become 0xFF302010, with the
                // top byte always set.
                const uint32_t value = 0xFF000000u | (static_cast<uint32_t>(pixel[2]) << 16) |
                                       (static_cast<uint32_t>(pixel[1]) << 8) | pixel[0];
                std::memcpy(to + x * 4, &value, 4);
            }
        }
    }
    return static_cast<int>(lines);
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    const HBITMAP_Mac* object = HGDIOBJ_Mac::As<HBITMAP_Mac>(bitmap);
    if (!HDC_Mac::FromHandle(hdc) || !object || !bits || !object->World() || !UsableHeader(info))
        return 0;
    const KRNPixelPort* world = object->World().get();
    const BITMAPINFOHEADER header = HeaderOf(info);
    const int bitCount = header.biBitCount;
    const int64_t requestWidth = header.biWidth;
    const int64_t width = std::min<int64_t>(requestWidth, world->width);
    // Cut to the bitmap's height; a start at or past it copies nothing, yet the call returns 1.
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(start) + lines, world->height);
    auto* out = static_cast<uint8_t*>(bits);
    if (world->depth == bitCount) {
        // Output rows are spaced by the requested width without the 4-byte padding SetDIBits
        // expects. An 8-bit request 10 wide on a bitmap 8 wide writes 8 bytes every 10 and leaves
        // the other 2 untouched.
        const size_t rowLength = UnpaddedRowBytes(requestWidth, bitCount);
        const size_t copied = UnpaddedRowBytes(width, bitCount);
        for (int64_t y = start; y < end; ++y)
            std::memcpy(out + static_cast<size_t>(y - start) * rowLength, world->Row(static_cast<int32_t>(y)), copied);
    } else if (bitCount == 32) {
        for (int64_t y = start; y < end; ++y) {
            for (int64_t x = 0; x < width; ++x) {
                const MacRGBColor color = world->PixelColor(static_cast<int32_t>(x), static_cast<int32_t>(y));
                // Keeps the high byte of each 16-bit component, red lowest: red 0xFFFF, green
                // 0x8080 and blue 0 give 0x000080FF.
                const uint32_t value = static_cast<uint32_t>(color.red >> 8) |
                                       (static_cast<uint32_t>(color.green >> 8) << 8) |
                                       (static_cast<uint32_t>(color.blue >> 8) << 16);
                std::memcpy(out + (static_cast<size_t>(y - start) * static_cast<size_t>(requestWidth) +
                                   static_cast<size_t>(x)) * 4,
                            &value, 4);
            }
        }
    }
    return 1;
}
