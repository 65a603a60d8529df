/*
 * Turns 8-bit palette indices, or 32-bit pixels stored as alpha, red, green, blue bytes, into a
 * BMP file on the instance's stream. BmpWrite checks its arguments, has ChooseLayout settle depth,
 * compression, header size and channel widths once, then lets EncodeRow append the rows to one
 * memory buffer, bottom row first. The headers are built after that, because two of their fields
 * depend on the size of the encoded data. Nothing reaches the stream until every row is encoded.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "files/KJByteOrder.h"
#include "imagelib/internal/PixovBMP.h"
#include "imagelib/internal/PixovCodecs.h"

namespace nPixov {

namespace {

// Bit counts of one packed 16- or 32-bit pixel layout, blue in the lowest bits.
struct sBmpLayout {
    uint32_t depth = 0;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    uint32_t extraMaskBytes = 0;
    uint32_t alpha = 0, red = 0, green = 0, blue = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha
};

// Largest value that fits in the given number of bits: 5 gives 31 and 0 gives 0. A shift by 32
// would be undefined, hence the separate case.
uint32_t Levels(uint32_t bits) {
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// Maps 0-255 onto a narrower channel, adding 128 so that the division rounds instead of
// truncating: 128 at 5 bits is (128 * 31 + 128) / 255 = 16. A width of 0 gives 0.
uint32_t Scale(uint8_t channel, uint32_t bits) {
    return static_cast<uint32_t>((uint64_t{channel} * Levels(bits) + 128) / 255);
}

void SetChannels(sBmpLayout& layout, uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
    layout.alpha = alpha;
    layout.red = red;
    layout.green = green;
    layout.blue = blue;
}

// Takes the smallest listed depth that holds the source's bits, then lets the kind in formatFlags
// adjust it. The channel widths set here drive both the pixel words and the header masks.
sBmpLayout ChooseLayout(const GINFO& info) {
    sBmpLayout layout;
    const uint32_t bits = info.bitsPerPixel == 8
                              ? std::min<uint32_t>(info.sourceDepth, 8)
                              : info.alphaBits + info.redBits + info.greenBits + info.blueBits;
    // Depths are tried in rising order, so 2 bits become 4 and 5 + 5 + 5 become 16; more than 24
    // bits leave the depth at 0 and end up as 32.
    for (uint32_t depth : {1u, 4u, 8u, 16u, 24u}) {
        if (depth >= bits) {
            layout.depth = depth;
            break;
        }
    }
    if (layout.depth == 0) {
        layout.depth = 32;
    }
    const uint32_t kind = info.formatFlags;
    if (layout.depth <= 8) {
        if (kind == kBmpKindV4) {
            layout.headerSize = 108;
        } else if (kind != kBmpKindBitFields && layout.depth == 8 && info.compression != 0) {
            // Compression 1 is BMP's RLE8, which exists for 8-bit pixels only.
            layout.compression = 1;
        }
        return layout;
    }
    if (kind == kBmpKindV4) {
        layout.headerSize = 108;
        if (info.alphaBits == 0) {
            if (layout.depth == 16 && info.redBits <= 5 && info.blueBits <= 5 && info.greenBits <= 6) {
                layout.compression = 3;
                if (info.greenBits == 6) {
                    SetChannels(layout, 0, 5, 6, 5);
                } else {
                    // Green keeps 5 bits and the top bit carries alpha.
                    SetChannels(layout, 1, 5, 5, 5);
                }
            } else {
                // Without alpha, whatever does not fit 5-6-5 becomes plain 24-bit, even 4-8-4,
                // whose bits add up to 16.
                layout.depth = 24;
                SetChannels(layout, 0, 8, 8, 8);
            }
        } else {
            layout.depth = 32;
            layout.compression = 3;
            SetChannels(layout, 8, 8, 8, 8);
        }
    } else if (kind == kBmpKindBitFields) {
        layout.compression = 3;
        layout.extraMaskBytes = 12;
        const uint32_t red = std::min<uint32_t>(info.redBits, 8);
        const uint32_t green = std::min<uint32_t>(info.greenBits, 8);
        const uint32_t blue = std::min<uint32_t>(info.blueBits, 8);
        // The depth is worked out anew from the capped channels: 5 + 6 + 5 without alpha stays at
        // 16, and one alpha bit more moves it to 32. Alpha then gets no more than the bits left
        // over.
        layout.depth = red + green + blue + info.alphaBits > 16 ? 32 : 16;
        const uint32_t room = layout.depth - (red + green + blue);
        SetChannels(layout, std::min(info.alphaBits, room), red, green, blue);
    } else if (layout.depth == 16) {
        if (kind == kBmpKind565) {
            SetChannels(layout, 0, 5, 6, 5);
        } else {
            SetChannels(layout, 1, 5, 5, 5);
        }
    } else if (layout.depth == 32) {
        SetChannels(layout, 8, 8, 8, 8);
    } else {
        SetChannels(layout, 0, 8, 8, 8);
    }
    if (layout.depth != 24) {
        // Channels are stacked from the lowest bit as blue, green, red, alpha, and must match the
        // shifts in EncodeRow. For 5-6-5 the masks are 0x1F, 0x7E0 and 0xF800.
        layout.masks[2] = Levels(layout.blue);
        layout.masks[1] = Levels(layout.green) << layout.blue;
        layout.masks[0] = Levels(layout.red) << (layout.green + layout.blue);
        if (layout.alpha != 0 && layout.headerSize == 108) {
            layout.masks[3] = Levels(layout.alpha) << (layout.red + layout.green + layout.blue);
        }
    } else if (layout.headerSize == 108) {
        layout.masks[0] = 0xFF0000;
        layout.masks[1] = 0xFF00;
        layout.masks[2] = 0xFF;
    }
    return layout;
}

void EncodeRow(const GINFO& info, const sBmpLayout& layout, const uint8_t* source,
               std::vector<uint8_t>& out) {
    const size_t start = out.size();
    const int32_t width = info.width;
    if (layout.compression == 1) {
        // A compressed row ends with its own marker, so it returns before the four-byte padding
        // below.
        BmpEncodeRle8Row(source, width, out);
        return;
    }
    switch (layout.depth) {
    case 1:
    case 4: {
        const uint32_t perByte = 8 / layout.depth;
        for (int32_t x = 0; x < width; x += static_cast<int32_t>(perByte)) {
            uint8_t packed = 0;
            for (uint32_t i = 0; i < perByte; ++i) {
                const int32_t at = x + static_cast<int32_t>(i);
                const uint8_t value =
                    at < width ? static_cast<uint8_t>(source[at] & Levels(layout.depth)) : 0;
                // The leftmost pixel takes the highest bits, and places past the width are filled
                // with 0. At depth 4 the indices 3, 10, 7 become 0x3A 0x70, then two padding
                // bytes.
                packed = static_cast<uint8_t>(packed | (value << (8 - layout.depth * (i + 1))));
            }
            out.push_back(packed);
        }
        break;
    }
    case 8:
        out.insert(out.end(), source, source + width);
        break;
    case 24: {
        // The row's bytes are stored in place: the buffer holds every row already (BmpWrite reserves it).
        out.resize(start + static_cast<size_t>(width) * 3);
        // Fetched after the resize, which may move the buffer and leave an earlier pointer
        // dangling.
        uint8_t* to = out.data() + start;
        for (int32_t x = 0; x < width; ++x, to += 3) {
            const uint8_t* p = source + x * 4;
            to[0] = p[3];
            to[1] = p[2];
            to[2] = p[1];
        }
        break;
    }
    default: {
        const uint32_t greenShift = layout.blue;
        const uint32_t redShift = greenShift + layout.green;
        const uint32_t alphaShift = redShift + layout.red;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = source + x * 4;
            uint32_t word = Scale(p[3], layout.blue) | (Scale(p[2], layout.green) << greenShift) |
                            (Scale(p[1], layout.red) << redShift);
            if (layout.alpha != 0) {
                word |= Scale(p[0], layout.alpha) << alphaShift;
            }
            uint8_t bytes[4];
            nKJByteOrder::StoreLittleEndian<uint32_t>(word, bytes);
            out.insert(out.end(), bytes, bytes + layout.depth / 8);
        }
        break;
    }
    }
    while ((out.size() - start) % 4 != 0) {
        out.push_back(0);
    }
}

// Length of the run of equal bytes at `at`, at most 255; 0 at the end.
int32_t RunAt(const uint8_t* row, int32_t width, int32_t at) {
    if (at >= width) {
        return 0;
    }
    int32_t run = 1;
    while (at + run < width && run < 255 && row[at + run] == row[at]) {
        ++run;
    }
    return run;
}

} // namespace

// Writes a row as run pairs (count, value) and literal blocks (0, length, bytes), closed by the
// end-of-line pair 0 0. The row 7 7 7 7 gives 4 7, while 1 2 3 gives 0 3 1 2 3 and a padding 0.
void BmpEncodeRle8Row(const uint8_t* row, int32_t width, std::vector<uint8_t>& out) {
    int32_t at = 0;
    while (at < width) {
        const int32_t remaining = width - at;
        const int32_t run = RunAt(row, width, at);
        const int32_t next = RunAt(row, width, at + run);
        // The last one or two pixels must go out as runs, because a literal length of 1 or 2 would
        // be read as an escape code.
        if (remaining < 3 || run + next >= 4) {
            int32_t count = run;
            if (remaining < 3) {
                count = remaining == 2 && row[at] == row[at + 1] ? 2 : 1;
            }
            out.push_back(static_cast<uint8_t>(count));
            out.push_back(row[at]);
            at += count;
            continue;
        }
        int32_t length = 4;
        // Steps of two keep the length even unless the literal takes the rest of the row. It stops
        // where a run worth its own pair begins: five equal bytes, or at least three followed by
        // another run of two or more.
        while (length < remaining && length < 254) {
            const int32_t here = RunAt(row, width, at + length);
            if (here >= 5 || (here >= 3 && RunAt(row, width, at + length + here) >= 2)) {
                break;
            }
            length += 2;
        }
        // Takes in a short tail rather than leaving it to separate pairs. This can raise the
        // length to 256, which would not fit its byte, so the clamp must follow.
        if (length >= remaining - 2) {
            length = remaining;
        }
        length = std::min(length, 254);
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), row + at, row + at + length);
        if ((length & 1) != 0) {
            out.push_back(0);
        }
        at += length;
    }
    out.push_back(0);
    out.push_back(0);
}

int32_t BmpWrite(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch) {
    if (instance == nullptr || info == nullptr || pixels == nullptr || info->width <= 0 ||
        info->height <= 0 || (info->bitsPerPixel != 8 && info->bitsPerPixel != 32) ||
        uint64_t{static_cast<uint32_t>(info->width)} * static_cast<uint32_t>(info->height) >
            kPixovMaxPixels) {
        return 0;
    }
    const sBmpLayout layout = ChooseLayout(*info);
    const uint32_t paletteCount = layout.depth <= 8 ? std::min<uint32_t>(info->colorCount, 256) : 0;

    std::vector<uint8_t> data;
    try {
        // Rows are rounded up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, hence 12
        // bytes. Compressed rows can need more, and then the vector grows.
        data.reserve(
            static_cast<size_t>(((uint64_t{static_cast<uint32_t>(info->width)} * layout.depth + 31) / 32) *
                                4 * static_cast<uint32_t>(info->height)));
        // A positive BMP height means the bottom row comes first. The row offset is computed in 64
        // bits because pitch times y can exceed 32.
        for (int32_t y = info->height - 1; y >= 0; --y) {
            EncodeRow(*info, layout, pixels + static_cast<int64_t>(pitch) * y, data);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (data.size() > 0x7FFFFFFF - 1024) {
        return 0;
    }

    const uint32_t headerBytes = 14 + layout.headerSize + layout.extraMaskBytes;
    const uint32_t paletteBytes = paletteCount * 4;
    std::vector<uint8_t> head(headerBytes + paletteBytes, 0);
    auto put16 = [&](size_t at, uint32_t value) {
        nKJByteOrder::StoreLittleEndian<uint16_t>(static_cast<uint16_t>(value), head.data() + at);
    };
    auto put32 = [&](size_t at, uint32_t value) {
        nKJByteOrder::StoreLittleEndian<uint32_t>(value, head.data() + at);
    };
    // Converts dots per inch to pixels per metre, rounded: 96 gives 3780.
    const uint32_t pixelsPerMetre = static_cast<uint32_t>(info->dotsPerInch * 39.37008 + 0.5);
    head[0] = 'B';
    head[1] = 'M';
    put32(2, headerBytes + paletteBytes + static_cast<uint32_t>(data.size()));
    put32(10, headerBytes + paletteBytes);
    put32(14, layout.headerSize);
    put32(18, static_cast<uint32_t>(info->width));
    put32(22, static_cast<uint32_t>(info->height));
    put16(26, 1);
    put16(28, layout.depth);
    put32(30, layout.compression);
    put32(34, static_cast<uint32_t>(data.size()));
    put32(38, pixelsPerMetre);
    put32(42, pixelsPerMetre);
    put32(46, paletteCount);
    // The 108-byte header holds its masks at the same place, 14 + 40 = 54, where the extra mask
    // bytes follow a 40-byte header, so the same offsets serve both.
    if (layout.headerSize == 108 || layout.extraMaskBytes != 0) {
        put32(54, layout.masks[0]);
        put32(58, layout.masks[1]);
        put32(62, layout.masks[2]);
    }
    if (layout.headerSize == 108) {
        put32(66, layout.masks[3]);
        put32(70, 1);
    }
    for (uint32_t i = 0; i < paletteCount; ++i) {
        uint8_t* entry = head.data() + headerBytes + i * 4;
        // The palette in info is alpha first, while the file wants blue, green, red and then the
        // fourth byte.
        entry[0] = info->palette[i][3];
        entry[1] = info->palette[i][2];
        entry[2] = info->palette[i][1];
        entry[3] = info->alphaBits != 0 ? info->palette[i][0] : 255;
    }
    GSTREAM* stream = instance->stream;
    if (!WriteExact(stream, head.data(), static_cast<int32_t>(head.size()))) {
        return 0;
    }
    // The headers are already written by now, so a return of 0 does not mean that the stream is
    // untouched.
    return WriteExact(stream, data.data(), static_cast<int32_t>(data.size())) ? 1 : 0;
}

} // namespace nPixov
