/*
 * Decodes and encodes streams made of a short header and DXT blocks, where each block stands for
 * 16 consecutive pixels, or 64 bytes of alpha, red, green, blue. DXT_decode checks the header
 * against both buffers before writing, picks a block decoder by kind, and undoes premultiplied
 * alpha last, once all pixels are in place. DXT_encode treats the pixels as an image four wide, so
 * that CompressData hands CompressBlock 16 consecutive pixels at a time, and rewrites the finished
 * blocks afterwards if the big-endian kind is wanted.
 */
#include "imagelib/PixovDXT.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "files/KJByteOrder.h"
#include "imagelib/internal/PixovDXTStream.h"

namespace {

constexpr size_t kBlockPixelsBytes = 64;

struct sExpandTables {
    std::array<uint8_t, 32> five{};
    std::array<uint8_t, 64> six{};
    constexpr sExpandTables() {
        for (uint32_t x = 0; x < 32; ++x) {
            // Half the divisor is added to round, and both ends stay exact: 0 gives 0, 16 gives
            // 132 and 31 gives 255.
            five[x] = static_cast<uint8_t>((x * 255 + 16) / 31);
        }
        for (uint32_t x = 0; x < 64; ++x) {
            six[x] = static_cast<uint8_t>((x * 255 + 32) / 63);
        }
    }
};
constexpr sExpandTables kExpand;

// The first two bytes as one number, kind in the high byte and marker in the low one; 0 if the
// stream is null or too short to have them.
uint16_t StreamId(const void* stream, size_t streamLength) {
    if (stream == nullptr || streamLength < 2) {
        return 0;
    }
    return nKJByteOrder::LoadBigEndian<uint16_t>(static_cast<const uint8_t*>(stream));
}

// A kind matches with or without the kDxtLargeForm bit, since that bit only changes how the size
// is stored.
int32_t IsKind(const void* stream, size_t streamLength, uint8_t kind) {
    const uint16_t id = StreamId(stream, streamLength);
    const uint16_t small = static_cast<uint16_t>(kind << 8 | kDxtMarker);
    const uint16_t large = static_cast<uint16_t>((kind | kDxtLargeForm) << 8 | kDxtMarker);
    return (id == small || id == large) ? 100 : 0;
}

// Pixels are built as words whose least significant byte is pixel byte 0 (alpha) and stored
// little-endian, so the bytes land in pixel order on any host.
struct sChannels {
    uint32_t red, green, blue;
};

// The two layouts hold red at opposite ends: 1555 has it in the lowest five bits and ignores the
// top bit, 565 has it in the highest five.
sChannels Expand(uint16_t value, bool colours1555) {
    if (colours1555) {
        return {kExpand.five[value & 0x1F], kExpand.five[(value >> 5) & 0x1F], kExpand.five[(value >> 10) & 0x1F]};
    }
    return {kExpand.five[value >> 11], kExpand.six[(value >> 5) & 0x3F], kExpand.five[value & 0x1F]};
}

uint32_t PixelWord(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
    return alpha | red << 8 | green << 16 | blue << 24;
}

// The four pixels an 8-byte colour block's indices name.
void ColourPalette(const uint8_t* block, bool bigEndian, bool colours1555, uint32_t (&palette)[4]) {
    const uint16_t colour0 = nKJByteOrder::Load<uint16_t>(block, !bigEndian);
    const uint16_t colour1 = nKJByteOrder::Load<uint16_t>(block + 2, !bigEndian);
    const sChannels c0 = Expand(colour0, colours1555);
    const sChannels c1 = Expand(colour1, colours1555);
    palette[0] = PixelWord(255, c0.red, c0.green, c0.blue);
    palette[1] = PixelWord(255, c1.red, c1.green, c1.blue);
    // The order of the two raw 16-bit values, not of the expanded colours, selects the mode. With
    // reds of 255 and 0 the four-colour mode gives 159 and 95 in between; the other mode has one
    // midpoint.
    if (colour0 > colour1) {
        // The interpolated colours weigh the endpoints by five and three eighths.
        palette[2] = PixelWord(255, (5 * c0.red + 3 * c1.red) >> 3, (5 * c0.green + 3 * c1.green) >> 3,
                               (5 * c0.blue + 3 * c1.blue) >> 3);
        palette[3] = PixelWord(255, (3 * c0.red + 5 * c1.red) >> 3, (3 * c0.green + 5 * c1.green) >> 3,
                               (3 * c0.blue + 5 * c1.blue) >> 3);
    } else {
        palette[2] = PixelWord(255, (c0.red + c1.red) >> 1, (c0.green + c1.green) >> 1, (c0.blue + c1.blue) >> 1);
        // In three-colour mode index 3 means a fully transparent black pixel, alpha included.
        palette[3] = 0;
    }
}

// Decodes one 8-byte colour block into 16 block-order pixels.
template <bool bigEndian> void DecodeColourBlock(const uint8_t* block, uint8_t* pixels, bool colours1555) {
    uint32_t palette[4];
    ColourPalette(block, bigEndian, colours1555, palette);
    // Each row of indices is a single byte, so the load is the same for both byte orders; only the
    // bit order within the byte differs.
    uint32_t indices = nKJByteOrder::LoadLittleEndian<uint32_t>(block + 4);
    if (bigEndian) {
        // Each row's leftmost pixel sits in the top bits of its byte: reverse the 2-bit groups.
        indices = ((indices >> 6) & 0x03030303) | ((indices >> 2) & 0x0C0C0C0C) | ((indices << 2) & 0x30303030) |
                  ((indices << 6) & 0xC0C0C0C0);
    }
    for (int i = 0; i < 16; ++i) {
        nKJByteOrder::StoreLittleEndian<uint32_t>(palette[(indices >> (2 * i)) & 3], pixels + i * 4);
    }
}

// Decodes a 16-byte block (alpha block, then colour block) into 16 pixels.
void DecodeAlphaBlock(const uint8_t* block, uint8_t* pixels, bool interpolated, bool colours1555) {
    uint32_t colours[4];
    ColourPalette(block + 8, false, colours1555, colours);
    for (uint32_t& colour : colours) {
        // ColourPalette sets an alpha byte of its own, which must be cleared before the value from
        // the alpha block is ORed in.
        colour &= ~uint32_t{0xFF};
    }
    const uint32_t indices = nKJByteOrder::LoadLittleEndian<uint32_t>(block + 12);
    if (interpolated) {
        const uint32_t alpha0 = block[0];
        const uint32_t alpha1 = block[1];
        uint32_t values[8];
        values[0] = alpha0;
        values[1] = alpha1;
        // The order of the endpoints selects the mode here too. With 255 and 0, code 2 is (6 * 255
        // + 3) / 7 = 219. With 0 and 255 there are only four steps between, code 2 being 257 / 5 =
        // 51, and codes 6 and 7 are fixed at 0 and 255.
        if (alpha0 > alpha1) {
            for (uint32_t code = 2; code < 8; ++code) {
                values[code] = ((8 - code) * alpha0 + (code - 1) * alpha1 + 3) / 7;
            }
        } else {
            for (uint32_t code = 2; code < 6; ++code) {
                values[code] = ((6 - code) * alpha0 + (code - 1) * alpha1 + 2) / 5;
            }
            values[6] = 0;
            values[7] = 255;
        }
        // The 48 bits of codes are bytes 2-7: the block's first 8 bytes as one little-endian number.
        const uint64_t codes = nKJByteOrder::LoadLittleEndian<uint64_t>(block) >> 16;
        for (int i = 0; i < 16; ++i) {
            nKJByteOrder::StoreLittleEndian<uint32_t>(colours[(indices >> (2 * i)) & 3] | values[(codes >> (3 * i)) & 7],
                                                      pixels + i * 4);
        }
    } else {
        const uint64_t nibbles = nKJByteOrder::LoadLittleEndian<uint64_t>(block);
        for (int i = 0; i < 16; ++i) {
            // Multiplying by 17 repeats the nibble in both halves of the byte, so 8 gives 136 and
            // 15 gives 255.
            const auto alpha = static_cast<uint32_t>((nibbles >> (4 * i)) & 0x0F) * 17;
            nKJByteOrder::StoreLittleEndian<uint32_t>(colours[(indices >> (2 * i)) & 3] | alpha, pixels + i * 4);
        }
    }
}

} // namespace

int32_t DXT_is(const void* stream, size_t streamLength) {
    const uint16_t id = StreamId(stream, streamLength);
    if ((id & 0xFF) != kDxtMarker) {
        return 0;
    }
    const uint8_t kind = static_cast<uint8_t>((id >> 8) & ~kDxtLargeForm);
    return (kind == kDxtKind1 || kind == kDxtKind3 || kind == kDxtKind5 || kind == kDxtKind1B) ? 1 : 0;
}

int32_t DXT3_is(const void* stream, size_t streamLength) { return IsKind(stream, streamLength, kDxtKind3); }
int32_t DXT5_is(const void* stream, size_t streamLength) { return IsKind(stream, streamLength, kDxtKind5); }
int32_t DXT1B_is(const void* stream, size_t streamLength) { return IsKind(stream, streamLength, kDxtKind1B); }

// Returns the number of pixel bytes written, or kDxtDamaged if the header is incomplete, the
// blocks are too few or the output is too small. An empty stream of size 0 may come with null
// pixels.
int64_t DXT_decode(void* pixels, size_t pixelsSize, const void* stream, size_t streamLength, uint32_t* consumed) {
    if (stream == nullptr || streamLength < kDxtHeaderSize) {
        return kDxtDamaged;
    }
    const auto* const header = static_cast<const uint8_t*>(stream);
    const bool large = (header[0] & kDxtLargeForm) != 0;
    // The large form has a four-byte size and the flags at byte 6; the small form has a three-byte
    // size and the flags at byte 5. Blocks start at kDxtHeaderSize in both.
    const uint32_t size = large ? nKJByteOrder::LoadBigEndian<uint32_t>(header + 2)
                                : (uint32_t{header[2]} << 16 | uint32_t{header[3]} << 8 | header[4]);
    const uint8_t streamFlags = large ? header[6] : header[5];
    const bool dxt3 = DXT3_is(stream, streamLength) != 0;
    const bool dxt5 = DXT5_is(stream, streamLength) != 0;
    const bool bigEndian = DXT1B_is(stream, streamLength) != 0;
    const bool colours1555 = (streamFlags & kDxtStream1555) != 0;
    const size_t blockBytes = (dxt3 || dxt5) ? 16 : 8;
    // Rounds up, so a size of 100 needs two blocks, the second giving only 36 bytes.
    const size_t blockCount = (size_t{size} + kBlockPixelsBytes - 1) / kBlockPixelsBytes;
    // These checks must come before the loop, which tests no bounds itself. Dividing the available
    // bytes, rather than multiplying the block count, keeps the comparison free of overflow.
    if (size > pixelsSize || (size > 0 && pixels == nullptr) ||
        (streamLength - kDxtHeaderSize) / blockBytes < blockCount) {
        return kDxtDamaged;
    }

    auto* const out = static_cast<uint8_t*>(pixels);
    const uint8_t* block = header + kDxtHeaderSize;
    for (size_t index = 0; index < blockCount; ++index, block += blockBytes) {
        const size_t offset = index * kBlockPixelsBytes;
        // The last block may be cut by the size: decode it aside and keep what fits.
        uint8_t partial[kBlockPixelsBytes];
        const bool whole = size - offset >= kBlockPixelsBytes;
        uint8_t* const target = whole ? out + offset : partial;
        if (blockBytes == 16) {
            DecodeAlphaBlock(block, target, !dxt3, colours1555);
        } else {
            if (bigEndian) {
                DecodeColourBlock<true>(block, target, colours1555);
            } else {
                DecodeColourBlock<false>(block, target, colours1555);
            }
        }
        if (!whole) {
            std::memcpy(out + offset, partial, size - offset);
        }
    }

    if ((streamFlags & kDxtStreamPremultiplied) != 0) {
        for (size_t at = 0; at < size; at += 4) {
            const uint32_t alpha = out[at];
            // Skipped because the division below needs a nonzero alpha.
            if (alpha == 0) {
                continue;
            }
            for (size_t c = at + 1; c < std::min<size_t>(at + 4, size); ++c) {
                // Scales the colour back up with rounding: 64 at alpha 128 is (16320 + 64) / 128 =
                // 128. A colour larger than its alpha would pass 255, hence the cap.
                out[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (out[c] * 255u + alpha / 2) / alpha));
            }
        }
    }
    if (consumed != nullptr) {
        *consumed = static_cast<uint32_t>(blockCount * blockBytes);
    }
    return size;
}

namespace {

// A colour in 565 units, so red and blue run to 31 and green to 63. The members are signed because
// they get subtracted.
struct sReduced {
    int32_t red;
    int32_t green;
    int32_t blue;
};

sReduced Unpack565(uint16_t value) { return {value >> 11, (value >> 5) & 0x3F, value & 0x1F}; }

// Sum of differences in 565 units; it picks the palette entry for a colour, while Error scores the
// result.
int32_t Distance(const sReduced& a, const sReduced& b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

// Squared error on a roughly 8-bit scale: one 5-bit step counts as 8 and one 6-bit step as 4. It
// stays below 186513, so the sum over 16 pixels fits easily in 32 bits.
uint32_t Error(const sReduced& a, const sReduced& b) {
    const int32_t red = 8 * (a.red - b.red);
    const int32_t green = 4 * (a.green - b.green);
    const int32_t blue = 8 * (a.blue - b.blue);
    return static_cast<uint32_t>(red * red + green * green + blue * blue);
}

// Computes (2 * near + far) / 3, rounded down, without a division: 21845 / 2^17 is just under one
// sixth, and the added 1 keeps exact multiples of three from falling short. Third(31, 0) is 125 *
// 21845 >> 17 = 20.
int32_t Third(int32_t near, int32_t far) { return ((2 * (2 * near + far) + 1) * 21845) >> 17; }

} // namespace

// Packs up to 4 x 4 pixels into an 8-byte colour block. The pixels are first reduced to a list of
// distinct 565 colours with counts, so the search works per colour rather than per pixel. stride
// is in pixels. With a width or height of 0 the block is all zeros.
void CompressBlock(const void* pixels, void* block, int32_t stride, int32_t width, int32_t height) {
    const auto* const source = static_cast<const uint8_t*>(pixels);
    auto* const out = static_cast<uint8_t*>(block);
    width = std::clamp(width, 0, 4);
    height = std::clamp(height, 0, 4);

    uint16_t distinct[16];
    uint32_t counts[16];
    int32_t distinctCount = 0;
    int32_t colourOf[16] = {};
    bool transparent = false;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = source + (static_cast<size_t>(y) * stride + x) * 4;
            // One pixel with alpha below 64 sets this for the whole block, which keeps the
            // searches below from choosing the four-colour order.
            transparent = transparent || pixel[0] < 64;
            const auto reduced =
                static_cast<uint16_t>((pixel[1] >> 3) << 11 | (pixel[2] >> 2) << 5 | (pixel[3] >> 3));
            int32_t found = 0;
            while (found < distinctCount && distinct[found] != reduced) {
                ++found;
            }
            if (found == distinctCount) {
                distinct[distinctCount] = reduced;
                counts[distinctCount++] = 0;
            }
            ++counts[found];
            colourOf[y * 4 + x] = found;
        }
    }

    uint16_t colour0 = 0;
    uint16_t colour1 = 0;
    uint8_t indexOf[16] = {};
    if (distinctCount == 1) {
        // Index 0 means colour0 in both modes, so the value left in colour1 does not matter.
        colour0 = distinct[0];
    } else if (distinctCount == 2) {
        // Four-colour mode needs colour0 above colour1, three-colour mode the other order.
        const bool firstLarger = distinct[0] > distinct[1];
        const int32_t first = (firstLarger != transparent) ? 0 : 1;
        colour0 = distinct[first];
        colour1 = distinct[1 - first];
        indexOf[first] = 0;
        indexOf[1 - first] = 1;
    } else if (distinctCount > 2) {
        // With three or more colours, each pair is tried as endpoints, up to 120 pairs for 16
        // colours, in both modes where allowed. Any real error is below the starting value, so the
        // first trial is always taken; on a tie the earlier one stays.
        uint32_t bestError = UINT32_MAX;
        uint8_t trial[16];
        for (int32_t i = 0; i < distinctCount; ++i) {
            for (int32_t j = i + 1; j < distinctCount; ++j) {
                const uint16_t larger = std::max(distinct[i], distinct[j]);
                const uint16_t smaller = std::min(distinct[i], distinct[j]);
                const sReduced p = Unpack565(larger);
                const sReduced q = Unpack565(smaller);
                if (!transparent) {
                    const sReduced c2 = {Third(p.red, q.red), Third(p.green, q.green), Third(p.blue, q.blue)};
                    const sReduced c3 = {Third(q.red, p.red), Third(q.green, p.green), Third(q.blue, p.blue)};
                    const sReduced palette[4] = {p, q, c2, c3};
                    uint32_t error = 0;
                    for (int32_t k = 0; k < distinctCount; ++k) {
                        const sReduced x = Unpack565(distinct[k]);
                        // Walk from P along the line towards Q while the next palette colour is nearer.
                        uint8_t index;
                        // Along the line the entries lie in the order 0, 2, 3, 1, because the
                        // endpoints hold the first two indices.
                        if (Distance(p, x) <= Distance(c2, x)) {
                            index = 0;
                        } else if (Distance(c3, x) > Distance(c2, x)) {
                            index = 2;
                        } else if (Distance(q, x) > Distance(c3, x)) {
                            index = 3;
                        } else {
                            index = 1;
                        }
                        trial[k] = index;
                        error += counts[k] * Error(x, palette[index]);
                    }
                    if (error < bestError) {
                        bestError = error;
                        colour0 = larger;
                        colour1 = smaller;
                        std::copy_n(trial, distinctCount, indexOf);
                    }
                }
                const sReduced m = {(p.red + q.red) >> 1, (p.green + q.green) >> 1, (p.blue + q.blue) >> 1};
                // The smaller value becomes colour0 here, so q has index 0 and p index 1. Index 3
                // is left out because it decodes to transparent black in this mode.
                const sReduced palette[3] = {q, p, m};
                uint32_t error = 0;
                for (int32_t k = 0; k < distinctCount; ++k) {
                    const sReduced x = Unpack565(distinct[k]);
                    uint8_t index = 0;
                    int32_t nearest = Distance(q, x);
                    for (uint8_t candidate = 1; candidate < 3; ++candidate) {
                        if (Distance(palette[candidate], x) < nearest) {
                            nearest = Distance(palette[candidate], x);
                            index = candidate;
                        }
                    }
                    trial[k] = index;
                    error += counts[k] * Error(x, palette[index]);
                }
                if (error < bestError) {
                    bestError = error;
                    colour0 = smaller;
                    colour1 = larger;
                    std::copy_n(trial, distinctCount, indexOf);
                }
            }
        }
    }

    nKJByteOrder::StoreLittleEndian(colour0, out);
    nKJByteOrder::StoreLittleEndian(colour1, out + 2);
    // One byte per row, leftmost pixel in the lowest bits. Rows and columns outside the given size
    // keep index 0.
    for (int32_t y = 0; y < 4; ++y) {
        uint8_t indices = 0;
        for (int32_t x = 0; y < height && x < width; ++x) {
            indices = static_cast<uint8_t>(indices | indexOf[colourOf[y * 4 + x]] << (2 * x));
        }
        out[4 + y] = indices;
    }
}

// Expects tightly packed rows, as width doubles as the stride. Blocks are written left to right,
// then down, 8 bytes each, and those at the right and bottom edges may be partial.
void CompressData(const void* pixels, void* blocks, int32_t width, int32_t height) {
    const auto* const source = static_cast<const uint8_t*>(pixels);
    auto* out = static_cast<uint8_t*>(blocks);
    for (int32_t y = 0; y < height; y += 4) {
        for (int32_t x = 0; x < width; x += 4) {
            CompressBlock(source + (static_cast<size_t>(y) * width + x) * 4, out, width, std::min(4, width - x),
                          std::min(4, height - y));
            out += 8;
        }
    }
}

// Writes header and blocks and returns their total length, which stream must have room for. Null
// flags count as 0.
uint32_t DXT_encode(void* stream, const void* pixels, uint32_t size, const uint32_t* flags) {
    const uint32_t word = flags != nullptr ? *flags : 0;
    const bool bigEndian = (word & kDxtFlagBigEndian) != 0 && (word & (kDxtFlagDxt3 | kDxtFlagDxt5)) == 0;
    auto* const out = static_cast<uint8_t*>(stream);
    nPixovDxt::WriteHeader(out, bigEndian ? kDxtKind1B : kDxtKind1, size, nPixovDxt::StreamFlags(word, false));
    // A row of four pixels is 16 bytes, so a size of 80 gives 5 rows: one full block and one with
    // a single row.
    const uint32_t rows = size / 16;
    CompressData(pixels, out + kDxtHeaderSize, 4, static_cast<int32_t>(rows));
    const uint32_t blockCount = DXT_blockCount(size);
    if (bigEndian) {
        for (uint32_t index = 0; index < blockCount; ++index) {
            uint8_t* block = out + kDxtHeaderSize + index * 8;
            // CompressBlock writes little-endian, so both colours are swapped and the four 2-bit
            // indices of each row reversed, 0xE4 becoming 0x1B. DecodeColourBlock undoes exactly
            // this, so the two must change together.
            std::swap(block[0], block[1]);
            std::swap(block[2], block[3]);
            for (int row = 0; row < 4; ++row) {
                const uint8_t v = block[4 + row];
                block[4 + row] = static_cast<uint8_t>((v & 3) << 6 | ((v >> 2) & 3) << 4 | ((v >> 4) & 3) << 2 | v >> 6);
            }
        }
    }
    return kDxtHeaderSize + 8 * blockCount;
}
