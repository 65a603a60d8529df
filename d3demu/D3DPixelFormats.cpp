/*
 * Converts texture images between Direct3D pixel formats and resamples them on the CPU. A tightly
 * packed image of 32-bit A8R8G8B8 words is the common intermediate: ConvertTo8888 unpacks a source
 * format into it and ConvertFrom8888 packs it again, with DXT output going through
 * Compress8888ToDXTn. The DXT decoders share one block walk and fill in colour before alpha,
 * because the alpha step edits pixels already written. Converters that return an image hand
 * ownership to the caller, and a null result means an unsupported format, a missing palette or a
 * failed allocation. The filters at the end write into memory the caller provides.
 */
#include "d3demu/D3DPixelFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "imagelib/PixovS3TC.h"

namespace d3demu {

namespace {

// The arguments are not masked, so a value above 255 would spill into the channel above it.
constexpr uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// Built byte by byte, low byte first, so the address may be unaligned and the result does not
// depend on the host's byte order.
uint16_t Load16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}
// The copy makes unaligned addresses valid; the word comes out in host byte order, which matches
// the stored pixels on a little-endian machine.
uint32_t Load32(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// The low bits are filled with zeros rather than copies of the high bits, so white (0xFFFF)
// becomes 0xFFF8FCF8 and not 0xFFFFFFFF.
uint32_t From565(uint16_t c) {
    return Pack(255, (c >> 11 & 31) << 3, (c >> 5 & 63) << 2, (c & 31) << 3);
}

// Returns null instead of throwing when memory runs out. A count of zero still allocates one
// element, so an empty image is distinguishable from a failure. The elements start uninitialised,
// so callers have to write the whole image.
template <typename T> std::unique_ptr<T[]> NewImage(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[std::max<size_t>(count, 1)]);
}

// Writes the visible pixels of one 4 x 4 block from its four colours.
template <typename Pixel>
void DecodeColorBlock(const uint8_t* block, const Pixel colors[4], Pixel* dest, size_t destStride,
                      uint32_t x0, uint32_t y0, uint32_t width, uint32_t height) {
    // Clips a block that hangs over the right or bottom edge: at width 6 and x0 4 only two columns
    // are written. x0 and y0 must lie inside the image, or the unsigned subtraction wraps and
    // nothing is clipped.
    const uint32_t w = std::min(width - x0, 4u);
    const uint32_t h = std::min(height - y0, 4u);
    for (uint32_t y = 0; y < h; ++y) {
        // The two 16-bit end colours fill the first four bytes; then comes one byte per row with
        // two bits per pixel, the leftmost pixel in the lowest bits. A row byte of 0xE4 selects
        // colours 0, 1, 2, 3 from left to right.
        const uint8_t row = block[4 + y];
        Pixel* out = dest + (y0 + y) * destStride + x0;
        for (uint32_t x = 0; x < w; ++x)
            out[x] = colors[(row >> (2 * x)) & 3];
    }
}

// Decoder walk: every block, partial edge blocks included.
template <typename Pixel, typename Block>
std::unique_ptr<Pixel[]> Walk(const void* data, uint32_t width, uint32_t height, size_t pitch,
                              uint32_t blockSize, Block decodeBlock) {
    auto image = NewImage<Pixel>(size_t{width} * height);
    // An empty image returns here as a valid pointer without the source being read, so null from
    // this function means only that the allocation failed.
    if (!image || width == 0 || height == 0)
        return image;
    const uint32_t columns = (width + 3) / 4;
    const uint32_t rows = (height + 3) / 4;
    // The pitch counts bytes from one row of blocks to the next, not from one row of pixels. Zero
    // means tightly packed: a DXT1 image 10 pixels wide has 3 columns of 8 bytes, so 24.
    if (pitch == 0)
        pitch = size_t{columns} * blockSize;
    const auto* base = static_cast<const uint8_t*>(data);
    for (uint32_t by = 0; by < rows; ++by) {
        const uint8_t* block = base + by * pitch;
        for (uint32_t bx = 0; bx < columns; ++bx, block += blockSize)
            decodeBlock(block, image.get(), bx * 4, by * 4);
    }
    return image;
}

// Replaces only the top byte of pixels already decoded, so it has to run after DecodeColorBlock,
// which overwrites the whole word. Alpha is stored as 16 bits per row, four per pixel; multiplying
// by 17 spreads 0 to 15 over the full range, so 15 gives 255 and 8 gives 136.
void DecodeAlphaExplicit(const uint8_t* block, uint32_t* dest, size_t stride, uint32_t x0, uint32_t y0,
                         uint32_t width, uint32_t height) {
    const uint32_t w = std::min(width - x0, 4u);
    const uint32_t h = std::min(height - y0, 4u);
    for (uint32_t y = 0; y < h; ++y) {
        const uint16_t row = Load16(block + 2 * y);
        uint32_t* out = dest + (y0 + y) * stride + x0;
        for (uint32_t x = 0; x < w; ++x)
            out[x] = (out[x] & 0x00FFFFFF) | ((row >> (4 * x) & 15) * 17) << 24;
    }
}

// Like the explicit variant, keeps the colour bits and so must follow DecodeColorBlock. The block
// holds two end values and then sixteen 3-bit indices into a table of eight alphas built from
// them.
void DecodeAlphaInterpolated(const uint8_t* block, uint32_t* dest, size_t stride, uint32_t x0, uint32_t y0,
                             uint32_t width, uint32_t height) {
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t values[8] = {a0, a1};
    // The order of the end values selects the table. With a0 = 255 and a1 = 0, entries 2 to 7 are
    // six steps between them, from 218 down to 36. With a0 = 0 and a1 = 255, entries 2 to 5 are
    // 51, 102, 153 and 204, and the last two are fixed at 0 and 255. Equal end values take the
    // second form.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i)
            values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i)
            values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    // Gathers the six index bytes into one 48-bit little-endian number, last byte first, since
    // 3-bit indices straddle byte boundaries. Pixel (x, y) then sits at bit 3 * (4 * y + x).
    uint64_t bits = 0;
    for (int i = 5; i >= 0; --i)
        bits = bits << 8 | block[2 + i];
    const uint32_t w = std::min(width - x0, 4u);
    const uint32_t h = std::min(height - y0, 4u);
    for (uint32_t y = 0; y < h; ++y) {
        uint32_t* out = dest + (y0 + y) * stride + x0;
        for (uint32_t x = 0; x < w; ++x)
            out[x] = (out[x] & 0x00FFFFFF) | values[bits >> (3 * (4 * y + x)) & 7] << 24;
    }
}

// Keeps the top five bits of a colour channel and the top bit of alpha, so alpha 128 and above
// becomes opaque and 127 and below transparent.
uint16_t To1555(uint32_t argb) {
    return static_cast<uint16_t>((argb >> 31) << 15 | (argb >> 19 & 31) << 10 | (argb >> 11 & 31) << 5 |
                                 (argb >> 3 & 31));
}

} // namespace

// Gives the bytes per pixel, or per 4 x 4 block when `block` comes back true. Zero marks a format
// outside this list, so callers must test for it before using the size.
uint32_t TextureUnitSize(D3DFORMAT format, bool& block) {
    block = false;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_P8:
        return 1;
    case D3DFMT_DXT1:
        block = true;
        return 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        block = true;
        return 16;
    default:
        return 0;
    }
}

// Covers more formats than TextureUnitSize, and its figure for DXT formats is different: a quarter
// of the block size, which is the bytes one pixel row of a block takes up. DXT1 therefore gives 2
// here and 8 there. Zero means the format is not known.
uint32_t SourceUnitSize(D3DFORMAT format, bool& compressed) {
    compressed = false;
    switch (format) {
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_A2R10G10B10:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
        return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
        return 1;
    case D3DFMT_DXT1:
        compressed = true;
        return 2;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        compressed = true;
        return 4;
    default:
        return 0;
    }
}

// Derives the four colours a block's 2-bit indices select. Blocks with c0 > c1, and all blocks
// when `dxt1` is false, get two blends at one and two thirds: 0xF800 and 0x001F give red 165 with
// blue 82, then red 82 with blue 165. A DXT1 block with c0 <= c1 gets the midpoint and a fourth
// colour with alpha 0. The comparison uses the packed 16-bit values, not the expanded ones.
void GetColorBlockColors(const uint8_t block[8], bool dxt1, uint32_t colors[4]) {
    const uint16_t c0 = Load16(block);
    const uint16_t c1 = Load16(block + 2);
    colors[0] = From565(c0);
    colors[1] = From565(c1);
    auto channel = [&](int shift) {
        return std::pair<uint32_t, uint32_t>{colors[0] >> shift & 255, colors[1] >> shift & 255};
    };
    uint32_t two[3];
    uint32_t three[3];
    for (int i = 0; i < 3; ++i) {
        // Shifts 16, 8 and 0 take red, green and blue in turn, matching the argument order of Pack
        // below.
        const auto [a, b] = channel(16 - 8 * i);
        // `three` stays unset on this path; the selection of colors[3] below repeats the same
        // condition so that it is not read.
        if (dxt1 && c0 <= c1) {
            two[i] = (a + b) / 2;
        } else {
            two[i] = (2 * a + b) / 3;
            three[i] = (a + 2 * b) / 3;
        }
    }
    colors[2] = Pack(255, two[0], two[1], two[2]);
    colors[3] = dxt1 && c0 <= c1 ? Pack(0, 40, 96, 40) : Pack(255, three[0], three[1], three[2]);
}

std::unique_ptr<uint32_t[]> DecompressDXT1_8888(const void* data, uint32_t width, uint32_t height,
                                                size_t pitch) {
    return Walk<uint32_t>(data, width, height, pitch, 8,
                          [&](const uint8_t* block, uint32_t* image, uint32_t x, uint32_t y) {
                              uint32_t colors[4];
                              GetColorBlockColors(block, true, colors);
                              DecodeColorBlock(block, colors, image, width, x, y, width, height);
                          });
}

// A 16-byte block holds its alpha in the first half and its colours in the second, hence the
// offset of 8. Passing false keeps the four-colour form whatever the order of the end colours, as
// transparency comes from the alpha half.
std::unique_ptr<uint32_t[]> DecompressDXT3_8888(const void* data, uint32_t width, uint32_t height,
                                                size_t pitch) {
    return Walk<uint32_t>(data, width, height, pitch, 16,
                          [&](const uint8_t* block, uint32_t* image, uint32_t x, uint32_t y) {
                              uint32_t colors[4];
                              GetColorBlockColors(block + 8, false, colors);
                              DecodeColorBlock(block + 8, colors, image, width, x, y, width, height);
                              DecodeAlphaExplicit(block, image, width, x, y, width, height);
                          });
}

// Differs from DecompressDXT3_8888 only in how the first 8 bytes of a block are turned into alpha.
std::unique_ptr<uint32_t[]> DecompressDXT5_8888(const void* data, uint32_t width, uint32_t height,
                                                size_t pitch) {
    return Walk<uint32_t>(data, width, height, pitch, 16,
                          [&](const uint8_t* block, uint32_t* image, uint32_t x, uint32_t y) {
                              uint32_t colors[4];
                              GetColorBlockColors(block + 8, false, colors);
                              DecodeColorBlock(block + 8, colors, image, width, x, y, width, height);
                              DecodeAlphaInterpolated(block, image, width, x, y, width, height);
                          });
}

// Packs the four block colours once and lets the indices pick among the packed values, which saves
// converting sixteen pixels. The alpha 0 of the fourth colour in a three-colour block turns into a
// clear top bit.
std::unique_ptr<uint16_t[]> DecompressDXT1_1555(const void* data, uint32_t width, uint32_t height,
                                                size_t pitch) {
    return Walk<uint16_t>(data, width, height, pitch, 8,
                          [&](const uint8_t* block, uint16_t* image, uint32_t x, uint32_t y) {
                              uint32_t colors[4];
                              GetColorBlockColors(block, true, colors);
                              const uint16_t packed[4] = {To1555(colors[0]), To1555(colors[1]),
                                                          To1555(colors[2]), To1555(colors[3])};
                              DecodeColorBlock(block, packed, image, width, x, y, width, height);
                          });
}

// Returns a tightly packed image of `width` words per row, whatever the source pitch. `palette` is
// needed only for P8 and A8P8, and must cover the indices the image uses.
std::unique_ptr<uint32_t[]> ConvertTo8888(D3DFORMAT format, const PALETTEENTRY* palette, const void* source,
                                          size_t pitch, uint32_t width, uint32_t height) {
    switch (format) {
    case D3DFMT_DXT1:
        return DecompressDXT1_8888(source, width, height, pitch);
    // DXT2 and DXT4 share the bit layout of DXT3 and DXT5 and differ in holding colour
    // premultiplied by alpha. The colours are returned as stored, without dividing the alpha out.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        return DecompressDXT3_8888(source, width, height, pitch);
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return DecompressDXT5_8888(source, width, height, pitch);
    default:
        break;
    }
    bool compressed = false;
    const uint32_t unit = SourceUnitSize(format, compressed);
    if (unit == 0 || ((format == D3DFMT_P8 || format == D3DFMT_A8P8) && !palette))
        return nullptr;
    auto image = NewImage<uint32_t>(size_t{width} * height);
    if (!image)
        return nullptr;
    // A zero pitch means rows without padding: three R8G8B8 pixels take 9 bytes, not 12.
    if (pitch == 0)
        pitch = size_t{width} * unit;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = static_cast<const uint8_t*>(source) + y * pitch;
        uint32_t* out = image.get() + size_t{y} * width;
        for (uint32_t x = 0; x < width; ++x, in += unit) {
            uint32_t p = 0;
            switch (format) {
            case D3DFMT_R8G8B8:
                // Red in bits 16 to 23 of the 24-bit pixel: in little-endian memory blue comes first.
                p = Pack(255, in[2], in[1], in[0]);
                break;
            case D3DFMT_A8R8G8B8:
            case D3DFMT_X8R8G8B8:
                // The top byte is copied for both formats, so the unused byte of an X8R8G8B8 pixel
                // ends up in the alpha position.
                p = Load32(in);
                break;
            case D3DFMT_R5G6B5:
                p = From565(Load16(in));
                break;
            case D3DFMT_X1R5G5B5:
            case D3DFMT_A1R5G5B5: {
                const uint16_t c = Load16(in);
                p = Pack(c & 0x8000 ? 255 : 0, (c >> 10 & 31) << 3, (c >> 5 & 31) << 3, (c & 31) << 3);
                break;
            }
            case D3DFMT_A4R4G4B4:
            case D3DFMT_X4R4G4B4: {
                const uint16_t c = Load16(in);
                // Four-bit channels are shifted up without filling the low bits, so 15 becomes
                // 240, in alpha as well.
                p = Pack((c >> 12 & 15) << 4, (c >> 8 & 15) << 4, (c >> 4 & 15) << 4, (c & 15) << 4);
                break;
            }
            case D3DFMT_R3G3B2:
                p = Pack(255, (in[0] >> 5 & 7) << 5, (in[0] >> 2 & 7) << 5, (in[0] & 3) << 6);
                break;
            case D3DFMT_A8:
                p = Pack(in[0], 0, 0, 0);
                break;
            case D3DFMT_A8R3G3B2: {
                const uint16_t c = Load16(in);
                p = Pack(c >> 8, (c >> 5 & 7) << 5, (c >> 2 & 7) << 5, (c & 3) << 6);
                break;
            }
            case D3DFMT_A2B10G10R10: {
                const uint32_t c = Load32(in);
                // Ten-bit channels lose their two lowest bits, so 1023 becomes 255, while the two
                // alpha bits move to the top of the byte and 3 becomes 192. Red sits in the lowest
                // ten bits here; A2R10G10B10 below has blue there.
                p = Pack((c >> 30) << 6, c >> 2 & 255, c >> 12 & 255, c >> 22 & 255);
                break;
            }
            case D3DFMT_A8B8G8R8:
            case D3DFMT_X8B8G8R8: {
                const uint32_t c = Load32(in);
                p = Pack(c >> 24, c & 255, c >> 8 & 255, c >> 16 & 255);
                break;
            }
            case D3DFMT_A2R10G10B10: {
                const uint32_t c = Load32(in);
                p = Pack((c >> 30) << 6, c >> 22 & 255, c >> 12 & 255, c >> 2 & 255);
                break;
            }
            case D3DFMT_A8P8: {
                const uint16_t c = Load16(in);
                const PALETTEENTRY& e = palette[c & 255];
                p = Pack(c >> 8, e.peRed, e.peGreen, e.peBlue);
                break;
            }
            case D3DFMT_P8: {
                const PALETTEENTRY& e = palette[in[0]];
                // The palette entry's flags byte serves as alpha for P8, whereas A8P8 takes alpha
                // from the pixel's own high byte.
                p = Pack(e.peFlags, e.peRed, e.peGreen, e.peBlue);
                break;
            }
            // Reached by formats that have a unit size but no conversion here, such as L8, A8L8,
            // A4L4 and G16R16. The image is released on return.
            default:
                return nullptr;
            }
            out[x] = p;
        }
    }
    return image;
}

// `source` holds 32-bit A8R8G8B8 pixels. `sourcePitch` is bytes per pixel row, `destPitch` bytes
// per row of blocks, and `dest` must have room for partial blocks rounded up to whole ones.
// `alpha` affects DXT1 alone. False means the format is not one of the three handled, and nothing
// is written; an empty image counts as success.
bool Compress8888ToDXTn(D3DFORMAT format, const void* source, size_t sourcePitch, void* dest,
                        size_t destPitch, uint32_t width, uint32_t height, bool alpha) {
    uint32_t mode = 0;
    switch (format) {
    case D3DFMT_DXT1:
        mode = alpha ? kS3tcSelectOpaque : 0;
        break;
    case D3DFMT_DXT3:
        mode = 0x100;
        break;
    case D3DFMT_DXT5:
        mode = 0x200;
        break;
    default:
        return false;
    }
    if (width == 0 || height == 0)
        return true;
    // The encoder reads alpha, red, green, blue bytes; edge blocks repeat the last row and column.
    const uint32_t paddedWidth = (width + 3) & ~3u;
    const uint32_t columns = paddedWidth / 4;
    const uint32_t blockRows = (height + 3) / 4;
    auto encodeRows = [&](uint32_t first, uint32_t end) {
        static constexpr float kWeights[3] = {0.3f, 0.4f, 0.3f};
        // Holds one row of blocks, four padded pixel rows, and is refilled for the next one. It is
        // local to the call, so threads do not share it.
        std::vector<uint8_t> band(size_t{paddedWidth} * 4 * 4);
        for (uint32_t by = first; by < end; ++by) {
            for (uint32_t y = 0; y < 4; ++y) {
                // Clamping to the last row and column does the padding: at width 5 the padded
                // width is 8, and columns 5 to 7 read column 4 again.
                const uint32_t sy = std::min(by * 4 + y, height - 1);
                const uint8_t* in = static_cast<const uint8_t*>(source) + sy * sourcePitch;
                uint8_t* out = band.data() + size_t{y} * paddedWidth * 4;
                for (uint32_t x = 0; x < paddedWidth; ++x, out += 4) {
                    const uint32_t p = Load32(in + size_t{std::min(x, width - 1)} * 4);
                    out[0] = static_cast<uint8_t>(p >> 24);
                    out[1] = static_cast<uint8_t>(p >> 16);
                    out[2] = static_cast<uint8_t>(p >> 8);
                    out[3] = static_cast<uint8_t>(p);
                }
            }
            S3TCencode(static_cast<int32_t>(paddedWidth), 4, static_cast<int32_t>(paddedWidth * 4),
                       band.data(), static_cast<uint8_t*>(dest) + by * destPitch, mode, kWeights, false,
                       false);
        }
    };
    // Block rows are independent and the encoder keeps its state per call: large images are shared
    // out over a few threads, each writing its own block rows.
    const uint64_t blocks = uint64_t{columns} * blockRows;
    // Fewer than 1024 blocks stay on the calling thread; a 128 x 128 image has exactly 1024 and
    // may be split. hardware_concurrency may return 0 when the count is unknown, hence the inner
    // max. Capping at blockRows avoids more threads than rows.
    const uint32_t threads =
        blocks < 1024 ? 1u : std::min({8u, std::max(1u, std::thread::hardware_concurrency()), blockRows});
    if (threads <= 1) {
        encodeRows(0, blockRows);
        return true;
    }
    std::vector<std::thread> workers;
    // Rounding up covers the remainder but can leave the last threads idle: 10 rows over 8 threads
    // give a share of 2, so rows run out after five of them. The min calls turn the later ranges
    // into empty ones instead of letting them run past the end.
    const uint32_t share = (blockRows + threads - 1) / threads;
    for (uint32_t t = 1; t < threads; ++t)
        workers.emplace_back(encodeRows, std::min(blockRows, t * share),
                             std::min(blockRows, (t + 1) * share));
    // The calling thread encodes the first share itself, which is why the worker loop starts at 1.
    encodeRows(0, std::min(blockRows, share));
    // The workers use this function's locals by reference, so they must finish before it returns.
    for (std::thread& worker : workers)
        worker.join();
    return true;
}

// Expects `source` tightly packed at `width` words per row and returns tightly packed output.
// Handles A1R5G5B5, L8, L16 and DXT1; other formats give null. Luminance output ignores alpha.
std::unique_ptr<uint8_t[]> ConvertFrom8888(D3DFORMAT format, const uint32_t* source, uint32_t width,
                                           uint32_t height) {
    if (format == D3DFMT_A1R5G5B5) {
        auto image = NewImage<uint8_t>(size_t{width} * height * 2);
        if (!image)
            return nullptr;
        for (size_t i = 0; i < size_t{width} * height; ++i) {
            const uint16_t p = To1555(source[i]);
            std::memcpy(image.get() + 2 * i, &p, 2);
        }
        return image;
    }
    if (format == D3DFMT_L8 || format == D3DFMT_L16) {
        const size_t unit = format == D3DFMT_L8 ? 1 : 2;
        auto image = NewImage<uint8_t>(size_t{width} * height * unit);
        if (!image)
            return nullptr;
        for (size_t i = 0; i < size_t{width} * height; ++i) {
            const uint32_t p = source[i];
            // Rec. 601 luminance in thousandths of a channel step, then rounded to the nearest step of 8 or
            // 16 bits (a 16-bit step is 1/257 of an 8-bit one).
            const uint32_t weighted = 299 * (p >> 16 & 0xFF) + 587 * (p >> 8 & 0xFF) + 114 * (p & 0xFF);
            if (unit == 1) {
                image[i] = static_cast<uint8_t>((weighted + 500) / 1000);
            } else {
                // Pure green weighs 587 * 255 = 149685, giving 150 in 8 bits and 38469 in 16.
                // White reaches 257 * 255000 + 500 = 65535500, which fits in 32 bits and yields
                // 65535.
                const auto l = static_cast<uint16_t>((257 * weighted + 500) / 1000);
                std::memcpy(image.get() + 2 * i, &l, 2);
            }
        }
        return image;
    }
    if (format == D3DFMT_DXT1) {
        // Partial blocks count as whole ones, so a 5 x 5 image needs a pitch of 16 and two rows of
        // blocks, 32 bytes.
        const size_t pitch = size_t{(width + 3) / 4} * 8;
        auto image = NewImage<uint8_t>(pitch * ((height + 3) / 4));
        if (image)
            Compress8888ToDXTn(D3DFMT_DXT1, source, size_t{width} * 4, image.get(), pitch, width, height,
                               true);
        return image;
    }
    return nullptr;
}

// Goes through a temporary 32-bit image, since the encoder takes only that layout. `source` must
// have no row padding. Null comes back if either step cannot allocate.
std::unique_ptr<uint8_t[]> Convert5551ToDXT1(const uint16_t* source, uint32_t width, uint32_t height) {
    auto wide = ConvertTo8888(D3DFMT_A1R5G5B5, nullptr, source, size_t{width} * 2, width, height);
    if (!wide)
        return nullptr;
    return ConvertFrom8888(D3DFMT_DXT1, wide.get(), width, height);
}

// Halves an image by averaging 2 x 2 pixels byte by byte, so it suits only formats whose channels
// are whole bytes. The average is truncated: 1, 2, 2, 2 gives 1. An odd last row or column is left
// out, so a width of 5 yields 2 pixels from columns 0 to 3.
void BoxFilter8BitCmp(uint32_t bytesPerPixel, const D3DLOCKED_RECT& source, const D3DLOCKED_RECT& dest,
                      uint32_t width, uint32_t height) {
    const uint32_t dw = std::max(1u, width / 2);
    const uint32_t dh = std::max(1u, height / 2);
    // A dimension of 1 cannot be halved and stays 1. Its step becomes 0, so the same sample is
    // counted twice instead of reading beyond the image.
    const size_t dx = width > 1 ? bytesPerPixel : 0;
    const size_t dy = height > 1 ? static_cast<size_t>(source.Pitch) : 0;
    for (uint32_t y = 0; y < dh; ++y) {
        const auto* in = static_cast<const uint8_t*>(source.pBits) + size_t{2 * y} * source.Pitch;
        auto* out = static_cast<uint8_t*>(dest.pBits) + size_t{y} * dest.Pitch;
        for (uint32_t x = 0; x < dw; ++x) {
            const uint8_t* s = in + size_t{2 * x} * bytesPerPixel;
            for (uint32_t b = 0; b < bytesPerPixel; ++b, ++s)
                *out++ = static_cast<uint8_t>((s[0] + s[dx] + s[dy] + s[dx + dy]) >> 2);
        }
    }
}

namespace KRNFilter {

// A tent with its peak of 1 at zero, falling to 0 at a distance of 1; the support passed along
// with it is therefore 1.0.
double triangle_filter(double x) {
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

namespace {

// One source sample and its share in a destination sample. The index may lie outside the source,
// so it has to be checked before use.
struct Contributor {
    int64_t index;
    double weight;
};
// The samples that make up one destination position along one axis. `normal` is the reciprocal of
// the weight sum, which brings the weighted total back to the range of the input.
struct ContributorList {
    std::vector<Contributor> items;
    double normal = 1.0;
};

// Lists the source samples within the filter's reach of destination position `i`. When shrinking,
// the reach widens and distances scale down by the same ratio, so that source samples are averaged
// rather than skipped. From 8 samples to 4, position 1 has centre 2 and reach 2: samples 0 to 4
// weigh 0, 0.5, 1, 0.5 and 0, the sum is 2 and `normal` is 0.5.
ContributorList MakeList(uint32_t i, double scale, uint32_t length, double (*filter)(double),
                         double support) {
    ContributorList list;
    const double centre = i / scale;
    const double width = scale < 1.0 ? support / scale : support;
    const double factor = scale < 1.0 ? scale : 1.0;
    const auto n = static_cast<int64_t>(length);
    double sum = 0.0;
    for (auto j = static_cast<int64_t>(std::ceil(centre - width));
         j <= static_cast<int64_t>(std::floor(centre + width)); ++j) {
        const double weight = filter((centre - static_cast<double>(j)) * factor);
        // Positions beyond the ends are reflected inwards: with 8 samples, -1 reads sample 1 and 8
        // reads sample 7. If the source is shorter than the reach, the result can still be
        // outside, as with -1 on a single sample, and Apply then reads 0.
        const int64_t index = j < 0 ? -j : j >= n ? 2 * n - j - 1 : j;
        list.items.push_back({index, weight});
        sum += weight;
    }
    // The fallback to 1 avoids a division by zero when the list is empty or its weights cancel
    // out.
    list.normal = sum == 0.0 ? 1.0 : 1.0 / sum;
    return list;
}

// The list's weighted sum of the bytes at base + index x stride (0 for an index outside [0, length)),
// rounded half away from zero; equal bytes give that byte exactly. Reading through the stride spares the
// pointer table a sample would otherwise need.
uint8_t Apply(const ContributorList& list, const uint8_t* base, size_t stride, int64_t length) {
    if (list.items.empty())
        return 0;
    const auto at = [base, stride, length](int64_t index) -> uint8_t {
        return index >= 0 && index < length ? base[static_cast<size_t>(index) * stride] : 0;
    };
    const uint8_t first = at(list.items[0].index);
    bool same = true;
    double sum = 0.0;
    for (const Contributor& item : list.items) {
        const uint8_t value = at(item.index);
        same = same && value == first;
        sum += item.weight * value;
    }
    if (same)
        return first;
    const double v = sum * list.normal;
    const double whole = std::trunc(v);
    double r = whole;
    if (v - whole >= 0.5)
        r += 1.0;
    else if (v - whole <= -0.5)
        r -= 1.0;
    // The tent has no negative weights, but another filter may, and its sum can then leave the
    // byte range. The clamp keeps the cast from being undefined.
    return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

} // namespace

// Resamples four-byte pixels in two passes, across and then down. For one destination column at a
// time, the source rows are reduced to a strip one pixel wide, which is then filtered vertically.
// `dest` must not overlap `source`, because source rows are read again after earlier columns have
// been written. The result is 0 in all cases, including an empty image, where nothing is written.
int zoom(Image& dest, const Image& source, double (*filter)(double), double support) {
    if (dest.width == 0 || dest.height == 0 || source.width == 0 || source.height == 0)
        return 0;
    const double xScale = static_cast<double>(dest.width) / source.width;
    const double yScale = static_cast<double>(dest.height) / source.height;
    std::vector<ContributorList> rows;
    std::vector<uint8_t> column;
    rows.reserve(dest.height);
    // The vertical lists depend only on y, so they are built once and reused for the destination
    // columns; a horizontal list is needed for one column only.
    for (uint32_t y = 0; y < dest.height; ++y)
        rows.push_back(MakeList(y, yScale, source.height, filter, support));
    column.resize(size_t{source.height} * 4);
    for (uint32_t x = 0; x < dest.width; ++x) {
        const ContributorList across = MakeList(x, xScale, source.width, filter, support);
        for (uint32_t sy = 0; sy < source.height; ++sy) {
            const uint8_t* row = source.data + size_t{sy} * source.pitch;
            // The strip stores values already rounded to bytes, so the vertical pass works on
            // rounded input.
            for (uint32_t c = 0; c < 4; ++c)
                column[size_t{sy} * 4 + c] = Apply(across, row + c, 4, source.width);
        }
        for (uint32_t y = 0; y < dest.height; ++y) {
            uint8_t* out = dest.data + size_t{y} * dest.pitch + size_t{x} * 4;
            for (uint32_t c = 0; c < 4; ++c)
                out[c] = Apply(rows[y], column.data() + c, 4, source.height);
        }
    }
    return 0;
}

} // namespace KRNFilter

// Wraps the two locked rectangles without copying pixels. The sizes are independent, so it can
// enlarge as well as shrink, and the final 1.0 has to match the half-width of triangle_filter.
void TriangleFilter_8888(const D3DLOCKED_RECT& source, const D3DLOCKED_RECT& dest, uint32_t sourceWidth,
                         uint32_t sourceHeight, uint32_t destWidth, uint32_t destHeight) {
    KRNFilter::Image in{sourceWidth, sourceHeight, static_cast<uint8_t*>(source.pBits),
                        static_cast<size_t>(source.Pitch)};
    KRNFilter::Image out{destWidth, destHeight, static_cast<uint8_t*>(dest.pBits),
                         static_cast<size_t>(dest.Pitch)};
    KRNFilter::zoom(out, in, KRNFilter::triangle_filter, 1.0);
}

} // namespace d3demu

// Swaps the first and third byte of the pixels in place. One or two bytes left over at the end
// stay untouched, and the returned pointer is just past the last whole pixel, not the start: for a
// length of 10 it is data + 9.
uint8_t* SwapR8G8B8toRGB(uint8_t* data, size_t length) {
    const size_t pixels = length / 3;
    for (size_t i = 0; i < pixels; ++i, data += 3)
        std::swap(data[0], data[2]);
    return data;
}
