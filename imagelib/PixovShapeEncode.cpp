/*
 * Turns one image frame into a shape bitmap: a 32 byte header followed by pixel data in the layout
 * a given variant expects. SHPWChooseEncoding looks only at the frame's description and settles
 * bits, type code, coder and pixel order; SHPWBuildBitmap then carries that choice out. It tries
 * the block coder or the IDEC coder first, and otherwise packs plain pixels, reorders them and may
 * shrink them with RefPack. The packers read the frame through sSource, which hides whether it is
 * indexed or direct colour. The header is written last, because the coders and packers can still
 * change the type, the flags and the data length.
 */
#include "imagelib/PixovShape.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagelib/PixovDXT.h"
#include "imagelib/PixovIDEC.h"
#include "imagelib/PixovRefPack.h"
#include "imagelib/PixovS3TC.h"
#include "imagelib/internal/PixovShapeGeometry.h"

using namespace nPixovShape;

namespace {

constexpr uint32_t kFlagExtended = 0x400000;
// While this bit is clear, variants 2, 5, 6, 8 and 9 lose the coder's 8 byte header and the type
// code names the block kind. With it set the header stays and the bitmap is flagged as compressed.
constexpr uint32_t kFlagKeepStream = 0x100000;
constexpr uint32_t kFlagSwizzle = 0x2000;
constexpr uint32_t kFlagCube = 0x40000;

// A power of two has a single bit set, so clearing the lowest one leaves 0: 64 & 63 is 0, while 96
// & 95 is 64. Zero and negative sizes are refused first.
bool PowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Rounds the source depth up to a pixel size the variant can store, by walking a ladder from small
// to large. The ladders differ: depth 16 stays 16 for variant 2, but becomes 15 for variant 6 and
// 24 bits is the top step for variant 1. An unlisted variant gives 0.
int32_t BitsFromDepth(int32_t variant, uint32_t d, const GINFO& info) {
    switch (variant) {
    case 1:
        return d <= 4 ? 4 : d <= 8 ? 8 : d <= 16 ? 16 : 24;
    case 2:
    case 7:
        return d <= 4 ? 4 : d <= 8 ? 8 : d <= 15 ? 15 : d <= 16 ? 16 : d <= 24 ? 24 : 32;
    case 3:
        return 8;
    case 4:
        // Eight alpha bits and eight red bits with no green or blue take 16 bits whatever the
        // source depth says.
        if (info.alphaBits == 8 && info.redBits == 8 && info.greenBits == 0 && info.blueBits == 0) {
            return 16;
        }
        return d <= 1 ? 1 : d <= 4 ? 4 : d <= 8 ? 8 : d <= 15 ? 15 : d <= 16 ? 16 : 32;
    case 5:
        return d <= 4 ? 4 : d <= 8 ? 8 : d <= 15 ? 15 : d <= 19 ? 16 : 32;
    case 6: {
        const int32_t bits = d <= 4 ? 4 : d <= 8 ? 8 : d <= 16 ? 15 : d <= 24 ? 24 : 32;
        // The 15-bit form is given up when there are more than two alpha bits, so depth 16 with 4
        // alpha bits is stored as 32.
        return bits == 15 && info.alphaBits > 2 ? 32 : bits;
    }
    case 8:
        return d <= 8 ? 8 : d <= 15 ? 15 : d <= 16 ? 16 : 32;
    case 9:
        return d <= 4 ? 4 : d <= 8 ? 8 : 15;
    default:
        return 0;
    }
}

// The order of the tests is the priority. Alpha of four bits or more wins, then the two YUV forms,
// then the split of the colour bits: 5-6-5 gives 0x78, 6-5-5 gives 0x67 and 5-5-5 gives 0x7E.
// Block coded images skip the alpha test and, unless a YUV form matches, end at 0x78.
int32_t SixteenBitChoice(int32_t a, int32_t g, int32_t r, bool blocks, bool yuv, bool yuy2) {
    if (a >= 4 && !blocks) {
        return 0x6D;
    }
    if (yuv) {
        return 0x6C;
    }
    if (yuy2) {
        return 0x68;
    }
    if (g >= 6 || blocks) {
        return 0x78;
    }
    return r >= 6 ? 0x67 : 0x7E;
}

// Maps a variant and a pixel size to the type code that PackPixels later switches on. The code and
// the size must stay a pair, since PackPixels takes the row length from the size but the bytes
// written per pixel from the code.
int32_t TableType(int32_t variant, int32_t bits, const GINFO& info, bool blocks, bool yuv, bool yuy2) {
    const int32_t a = static_cast<int32_t>(info.alphaBits);
    const int32_t r = static_cast<int32_t>(info.redBits);
    const int32_t g = static_cast<int32_t>(info.greenBits);
    const bool extended = (info.formatFlags & kFlagExtended) != 0;
    const bool sixteen = bits == 15 || bits == 16;
    switch (variant) {
    case 1:
        return bits == 8 ? 0x41 : sixteen || bits == 32 ? 0x42 : bits == 24 ? 0x43 : 0x40;
    case 5:
        return bits == 8 ? 0x19 : sixteen ? (a >= 1 && !blocks ? 0x15 : yuv ? 0x1C : 0x14) : bits >= 24 ? 0x16 : 0x18;
    case 6:
        return bits == 8 ? 0x02 : sixteen ? (a > 2 ? 0x05 : yuv ? 0x6C : 0x03) : bits == 24 ? 0x04 : bits == 32 ? 0x05 : 0x01;
    case 7:
        return bits == 8    ? 0x59
               : sixteen    ? (a >= 4 && !blocks ? 0x5C : g >= 6 || blocks ? 0x5B : 0x5A)
               : bits == 24 ? 0x5D
               : bits == 32 ? 0x5E
                            : 0x58;
    case 8:
        return bits == 8 ? 0x7B
               : sixteen ? SixteenBitChoice(a, g, r, blocks, yuv, yuy2)
               : bits == 24 ? 0x7F
               : bits == 32 ? 0x7D
                            : 0x7B;
    case 9:
        return bits == 8 ? 0x02 : sixteen ? 0x03 : 0x01;
    default:
        // The extended bit swaps in the deeper layouts: 24 bits with at least six alpha bits
        // becomes 0x66 (6666), and 32 bits with at most two alpha bits becomes 0x6A (2101010).
        return bits == 8    ? 0x7B
               : sixteen    ? SixteenBitChoice(a, g, r, blocks, yuv, yuy2)
               : bits == 24 ? (a >= 6 && extended ? 0x66 : 0x7F)
               : bits == 32 ? (a <= 2 && extended ? 0x6A : 0x7D)
                            : 0x79;
    }
}

// Exactly one of the three is above `low` (and at most `high`) and the other two are 0.
bool OneChannel(int32_t r, int32_t g, int32_t b, int32_t low, int32_t high) {
    const int32_t c[3] = {r, g, b};
    int32_t used = 0;
    int32_t zero = 0;
    for (int32_t v : c) {
        used += v > low && v <= high ? 1 : 0;
        zero += v == 0 ? 1 : 0;
    }
    return used == 1 && zero == 2;
}

} // namespace

// Works in passes whose order matters: pixel size, intensity forms, block coder, IDEC, type code,
// then pixel order. Later passes read what earlier ones set, and a nonzero intensity shuts out
// both coders. The result is still provisional, as SHPWBuildBitmap changes the type or drops the
// swizzle when the data turns out differently.
sShapeEncoding SHPWChooseEncoding(const GINFO* info, int32_t variant) {
    sShapeEncoding e{};
    const int32_t a = static_cast<int32_t>(info->alphaBits);
    const int32_t r = static_cast<int32_t>(info->redBits);
    const int32_t g = static_cast<int32_t>(info->greenBits);
    const int32_t b = static_cast<int32_t>(info->blueBits);
    const uint32_t selector = info->compression;
    const uint32_t frameBits = info->bitsPerPixel;
    const uint32_t flags = info->formatFlags;
    const bool extended = (flags & kFlagExtended) != 0;
    e.yuv420 = a == 0 && r == 2 && g == 8 && b == 2;
    e.yuy2 = a == 0 && r == 4 && g == 8 && b == 4;
    e.bits = BitsFromDepth(variant, info->sourceDepth, *info);
    if (variant != 3 && e.yuv420) {
        e.bits = 16;
    }
    // A frame meant for the block coder is lifted to 16 bits here, so that a shallow source depth,
    // say 8 with a 32-bit frame, still passes the test for more than 8 bits further down.
    if ((selector == 3 || selector == 5) && frameBits > 8) {
        e.bits = 16;
    }
    const bool rgbZero = r == 0 && g == 0 && b == 0;
    if ((variant == 2 || variant == 8) && a > 4 && selector < 3) {
        // The upper limit of 1 << 30 means no practical limit: 8 red bits with no green or blue
        // qualify, 8 red and 8 green do not.
        if (OneChannel(r, g, b, 4, 1 << 30)) {
            e.intensity = 16;
        } else if (rgbZero) {
            e.intensity = 8;
        }
    } else if (variant == 5) {
        if (a > 4 && selector < 3 &&
            (OneChannel(r, g, b, 4, 1 << 30) || (rgbZero && !extended && frameBits >= 5 && frameBits <= 8))) {
            // An 8-bit frame that reaches this point keeps intensity 0 and skips the branches
            // below, which leaves its type to TableType.
            if (frameBits != 8) {
                e.intensity = 16;
            }
        } else if ((a == 3 || a == 4) && selector < 3 &&
                   (OneChannel(r, g, b, 2, 4) || (rgbZero && !extended && (frameBits == 3 || frameBits == 4)))) {
            e.intensity = 4;
        } else if (extended && a == 8 && rgbZero && selector < 3) {
            e.intensity = 8;
        }
        // Tested last so that it overrides the choices above. It has no selector condition, so it
        // also keeps the frame away from the block and IDEC coders, both of which need intensity
        // 0.
        if ((flags & 0x20000) != 0) {
            e.intensity = 16;
        }
    }
    if ((selector == 3 || selector == 5) && e.bits > 8 && frameBits > 8 && e.intensity == 0) {
        // Alpha depth picks the expected kind: 0 or 1 bits give 1, 2 or 3 bits give 5, more give
        // 3. For bare blocks the final type code comes from the stream the coder wrote, not from
        // this value.
        e.blockKind = a <= 1 ? 1 : a <= 3 ? 5 : 3;
        e.bits = 16;
        const bool bareVariant = variant == 2 || variant == 5 || variant == 6 || variant == 8 || variant == 9;
        e.bareBlocks = bareVariant && (flags & kFlagKeepStream) == 0;
    }
    if (selector == 4 && e.bits > 8 && e.intensity == 0) {
        e.idec = true;
        e.bits = r > 5 || g > 5 ? 24 : 16;
        // More than one alpha bit overrides the colour test, so 5-6-5 with 8 alpha bits goes from
        // 24 to 32 bits.
        if (a > 1) {
            e.bits = 32;
        }
    }
    const bool blocks = e.blockKind != 0;
    if (e.intensity == 16) {
        e.bits = 16;
        e.type = variant == 5 ? 0x13 : 0x65;
    } else if (e.intensity == 8) {
        e.bits = 8;
        e.type = variant == 5 ? 0x11 : 0x64;
    } else if (e.intensity == 4) {
        // Four bits of intensity and four of alpha share one byte, hence 8 bits per pixel.
        e.bits = 8;
        e.type = 0x12;
    } else if (e.bareBlocks) {
        e.type = variant == 5 ? 0x1E : e.blockKind == 1 ? 0x60 : e.blockKind == 3 ? 0x61 : 0x62;
    } else {
        e.type = TableType(variant, e.bits, *info, blocks, e.yuv420, e.yuy2);
    }
    // The console order applies only where the variant and the size allow it.
    bool swizzle = (flags & kFlagSwizzle) != 0;
    if (variant == 2 || variant == 8) {
        swizzle = swizzle && PowerOfTwo(info->width) && PowerOfTwo(info->height);
    } else if (variant == 6) {
        swizzle = swizzle && PowerOfTwo(info->width) && PowerOfTwo(info->height) && e.bits < 24;
        // The 16-bit slot order only covers whole 64 x 64 tiles; smaller images would lose pixels.
        if ((e.bits == 15 || e.bits == 16) && (info->width % 64 != 0 || info->height % 64 != 0)) {
            swizzle = false;
        }
    } else if (variant == 5) {
        swizzle = swizzle && !blocks;
    } else {
        swizzle = false;
    }
    // For blocks this replaces the result above. Variant 5 reports the swizzle because PackBlocks
    // has already placed its blocks in tile order; the other variants store them row by row.
    if (blocks) {
        swizzle = variant == 5;
    }
    // 24-bit pixels stay in row order for every variant, and so do 4-bit pixels and type 0x68 in
    // variants 2 and 8.
    if (e.bits == 24 || ((variant == 2 || variant == 8) && (e.bits == 4 || e.type == 0x68))) {
        swizzle = false;
    }
    if (e.idec) {
        swizzle = false;
    }
    e.swizzle = swizzle;
    return e;
}

namespace {

// The frame's pixel (x, y) as ARGB bytes: through the palette for 8-bit frames.
struct sSource {
    // Both pointers are borrowed and must outlive the source. The stride counts bytes, and
    // SHPWBuildBitmap has checked that it covers a full row.
    const GINFO* info;
    const uint8_t* pixels;
    int32_t stride;

    // Frames of 8 bits or fewer hold one byte per pixel, even at a depth of 4, so x indexes the
    // row directly. Deeper frames hold four bytes per pixel.
    bool Indexed() const { return info->bitsPerPixel <= 8; }
    const uint8_t* Argb(int32_t x, int32_t y) const {
        // The row offset is computed in 64 bits because y times the stride can exceed 32 bits on a
        // large frame.
        const uint8_t* row = pixels + static_cast<int64_t>(y) * stride;
        return Indexed() ? info->palette[row[x]] : row + 4 * static_cast<int64_t>(x);
    }
    uint8_t Index(int32_t x, int32_t y) const {
        const uint8_t* row = pixels + static_cast<int64_t>(y) * stride;
        // A direct colour frame has no index, so the first byte of the pixel, its alpha, stands in
        // for it.
        return Indexed() ? row[x] : row[4 * static_cast<int64_t>(x)];
    }
};

// Writes byte by byte, so the result does not depend on the host: 0x1234 is stored as 12 34 when
// big-endian and as 34 12 otherwise.
void Put16(uint8_t* out, uint32_t v, bool bigEndian) {
    out[bigEndian ? 0 : 1] = static_cast<uint8_t>(v >> 8);
    out[bigEndian ? 1 : 0] = static_cast<uint8_t>(v);
}

// Used for type 0x65, where at most one colour channel carries data. The bit counts tell which one
// to read, with blue as the last resort.
uint8_t IntensityByte(const uint8_t* p, const GINFO& info) {
    if (info.redBits >= 2) {
        return p[1];
    }
    return info.greenBits > 1 ? p[2] : p[3];
}

// Writes the frame into the top left of a storedWidth by storedHeight area, which must be at least
// as large as the frame. Rows and columns beyond the frame remain zero.
bool PackPixels(const sSource& src, int32_t type, int32_t bits, int32_t variant, std::vector<uint8_t>& out,
                int32_t storedWidth, int32_t storedHeight) {
    const int32_t w = src.info->width;
    const int32_t h = src.info->height;
    const uint64_t rowBytes = SHPRRowSize(static_cast<uint64_t>(storedWidth), bits, variant);
    // The zero fill is needed as well as the size: the 4-bit cases build a byte from two pixels
    // with |= and rely on it starting at 0.
    out.assign(static_cast<size_t>(rowBytes * static_cast<uint64_t>(storedHeight)), 0);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = out.data() + static_cast<uint64_t>(y) * rowBytes;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = src.Argb(x, y);
            switch (type) {
            case 0x01: case 0x40: case 0x79:
                // The even pixel takes the low half of the byte: indexes 3 and 10 make 0xA3. The
                // next group puts the even pixel in the high half, which makes 0x3A.
                row[x / 2] |= static_cast<uint8_t>((src.Index(x, y) & 15) << ((x & 1) != 0 ? 4 : 0));
                break;
            case 0x18: case 0x58: case 0x7A:
                row[x / 2] |= static_cast<uint8_t>((src.Index(x, y) & 15) << ((x & 1) == 0 ? 4 : 0));
                break;
            case 0x02: case 0x19: case 0x41: case 0x59: case 0x7B:
                row[x] = src.Index(x, y);
                break;
            case 0x64:
                row[x] = p[0];
                break;
            case 0x11:
                row[x] = static_cast<uint8_t>(GSHWpixel8ToI(p));
                break;
            case 0x12:
                row[x] = static_cast<uint8_t>(GSHWpixel4ToIA(p));
                break;
            case 0x13:
                Put16(row + 2 * x, GSHWpixel8ToIA(p), true);
                break;
            case 0x10:
                row[x / 2] |= static_cast<uint8_t>((GSHWpixel8ToI(p) >> 4) << ((x & 1) == 0 ? 4 : 0));
                break;
            case 0x14: case 0x5B:
                Put16(row + 2 * x, FSHWpixel8To565(p), true);
                break;
            case 0x78:
                Put16(row + 2 * x, FSHWpixel8To565(p), false);
                break;
            case 0x15:
                Put16(row + 2 * x, GSHWpixel8To5(p), true);
                break;
            case 0x5A:
                Put16(row + 2 * x, FSHWpixel8To5(p), true);
                break;
            case 0x7E:
                Put16(row + 2 * x, FSHWpixel8To5(p), false);
                break;
            case 0x03:
                Put16(row + 2 * x, SSHWpixel8To5(p), false);
                break;
            case 0x42:
                Put16(row + 2 * x, PSHWpixel8To5(p), false);
                break;
            case 0x5C:
                Put16(row + 2 * x, FSHWpixel8To4444(p), true);
                break;
            case 0x6D:
                Put16(row + 2 * x, FSHWpixel8To4444(p), false);
                break;
            case 0x67:
                Put16(row + 2 * x, FSHWpixel8To655(p), false);
                break;
            case 0x66: {
                const uint32_t v = FSHWpixel8To6666(p);
                // The 24-bit value goes out lowest byte first, one byte at a time, because no
                // integer type matches three bytes.
                row[3 * x] = static_cast<uint8_t>(v);
                row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
                break;
            }
            case 0x6A: {
                const uint32_t v = FSHWpixel8To2101010(p);
                for (int32_t i = 0; i < 4; ++i) {
                    row[4 * x + i] = static_cast<uint8_t>(v >> (8 * i));
                }
                break;
            }
            case 0x65:
                row[2 * x] = IntensityByte(p, *src.info);
                row[2 * x + 1] = p[0];
                break;
            case 0x04: case 0x43: case 0x5D:
                // Source pixels are ordered A, R, G, B, so this stores R, G, B. Type 0x7F below
                // stores the reverse, B, G, R.
                row[3 * x] = p[1];
                row[3 * x + 1] = p[2];
                row[3 * x + 2] = p[3];
                break;
            case 0x7F:
                row[3 * x] = p[3];
                row[3 * x + 1] = p[2];
                row[3 * x + 2] = p[1];
                break;
            case 0x7D:
                row[4 * x] = p[3];
                row[4 * x + 1] = p[2];
                row[4 * x + 2] = p[1];
                row[4 * x + 3] = p[0];
                break;
            case 0x05:
                row[4 * x] = p[1];
                row[4 * x + 1] = p[2];
                row[4 * x + 2] = p[3];
                row[4 * x + 3] = p[0];
                break;
            case 0x16: case 0x5E:
                std::memcpy(row + 4 * x, p, 4);
                break;
            default:
                // A type without a case stops the packing at the first pixel, and the caller then
                // returns 0.
                return false;
            }
        }
    }
    return true;
}

// Produces three planes in a row: full size luma, then Cb and Cr at half the width and height. An
// odd last row or column keeps its luma but contributes nothing to the chroma.
void PackYuv420(const sSource& src, bool ordered, int32_t variant, std::vector<uint8_t>& out) {
    const int32_t w = src.info->width;
    const int32_t h = src.info->height;
    const int32_t cw = w / 2;
    const int32_t ch = h / 2;
    const size_t luma = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t chroma = static_cast<size_t>(cw) * static_cast<size_t>(ch);
    // For odd sizes the 1.5 bytes per pixel rule can ask for more than the planes fill: 5 x 5
    // needs 25 + 2 * 4 = 33 bytes but gets 37, the rest zero.
    out.assign(std::max(luma + 2 * chroma, static_cast<size_t>(static_cast<double>(w) * h * 1.5)), 0);
    std::vector<int32_t> ys(luma);
    std::vector<int32_t> cbs(luma);
    std::vector<int32_t> crs(luma);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = src.Argb(x, y);
            const size_t i = static_cast<size_t>(y) * w + x;
            ys[i] = static_cast<int32_t>(0.299 * p[1] + 0.587 * p[2] + 0.114 * p[3]);
            cbs[i] = static_cast<int32_t>(-0.1687 * p[1] - 0.3313 * p[2] + 0.5 * p[3]) + 128;
            crs[i] = static_cast<int32_t>(0.5 * p[1] - 0.4187 * p[2] - 0.0813 * p[3]) + 128;
            out[i] = static_cast<uint8_t>(std::clamp(ys[i], 0, 255));
        }
    }
    for (int32_t by = 0; by < ch; ++by) {
        for (int32_t bx = 0; bx < cw; ++bx) {
            int32_t weights = 0;
            int32_t cb = 0;
            int32_t cr = 0;
            for (int32_t k = 0; k < 4; ++k) {
                const size_t i = static_cast<size_t>(2 * by + k / 2) * w + 2 * bx + k % 2;
                // Brighter pixels count for more in the shared chroma: luma 200 weighs 250 / 64 =
                // 3, luma 20 weighs 1, and luma below 14 weighs nothing.
                const int32_t weight = (ys[i] + 50) / 64;
                weights += weight;
                cb += weight * cbs[i];
                cr += weight * crs[i];
            }
            // Four dark pixels can add up to a weight of 0, which must not become the divisor.
            weights = weights == 0 ? 1 : weights;
            out[luma + static_cast<size_t>(by) * cw + bx] = static_cast<uint8_t>(std::clamp(cb / weights, 0, 255));
            out[luma + chroma + static_cast<size_t>(by) * cw + bx] =
                static_cast<uint8_t>(std::clamp(cr / weights, 0, 255));
        }
    }
    if (ordered) {
        const auto order = [&](size_t at, int32_t pw, int32_t ph) {
            // The planes are packed without row padding, so a plane is reordered only if its row
            // size for this variant equals its width. Each plane is tested on its own, and one
            // that fails stays in row order.
            if (PlaneOrderApplies(variant, pw, ph) && SHPRRowSize(pw, 8, variant) == uint64_t(pw)) {
                // Reordering reads from one buffer and writes to another, so the plane is copied
                // before its place in the output is overwritten.
                std::vector<uint8_t> copy(out.begin() + static_cast<ptrdiff_t>(at),
                                          out.begin() + static_cast<ptrdiff_t>(at + size_t(pw) * size_t(ph)));
                ReorderPixels(copy.data(), out.data() + at, variant, 0x02, 8, pw, ph, true);
            }
        };
        order(0, w, h);
        order(luma, cw, ch);
        order(luma + chroma, cw, ch);
    }
}

void PackYuy2(const sSource& src, std::vector<uint8_t>& out) {
    const int32_t w = src.info->width;
    const int32_t h = src.info->height;
    // Two pixels share four bytes, so an odd width is rounded up to a whole pair. Evaluated left
    // to right, width 5 gives 12 / 4 * 4 = 12 and width 4 gives 10 / 4 * 4 = 8.
    const size_t rowBytes = (static_cast<size_t>(w) + 1) * 2 / 4 * 4;
    out.assign(rowBytes * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; x += 2) {
            const uint8_t* p = src.Argb(x, y);
            // The last pixel of an odd row is paired with itself, which avoids reading past the
            // row.
            const uint8_t* next = x + 1 < w ? src.Argb(x + 1, y) : p;
            argb32toyuy2(out.data() + static_cast<size_t>(y) * rowBytes + 2 * static_cast<size_t>(x), p, p, next,
                         next);
        }
    }
}

// Gathers the pixels into 4 x 4 blocks and codes them; false when the coder gives nothing.
bool PackBlocks(const sSource& src, int32_t variant, uint32_t selector, std::vector<uint8_t>& out, bool bare,
                uint8_t& kind) {
    // Variant 5 groups blocks into 8 x 8 pixel tiles, so both sides are padded to a multiple of 8
    // instead of 4. A 10 x 6 image becomes 16 x 8, or 4 x 2 blocks, there and 12 x 8, or 3 x 2
    // blocks, elsewhere.
    const int32_t w = src.info->width;
    const int32_t h = src.info->height;
    const bool tiled = variant == 5;
    const int32_t multiple = tiled ? 8 : 4;
    const int32_t rw = (w + multiple - 1) / multiple * multiple;
    const int32_t rh = (h + multiple - 1) / multiple * multiple;
    const int32_t blocksWide = rw / 4;
    const int32_t blocksHigh = rh / 4;
    const uint64_t blockCount = static_cast<uint64_t>(blocksWide) * static_cast<uint64_t>(blocksHigh);
    std::vector<uint8_t> blocks(static_cast<size_t>(blockCount * 64), 0);
    for (int32_t by = 0; by < blocksHigh; ++by) {
        for (int32_t bx = 0; bx < blocksWide; ++bx) {
            // The place of a block in the stream: tile order for variant 5, otherwise row by row.
            const uint64_t number = tiled ? static_cast<uint64_t>(SHPGCBlockIndex(bx, by, rw))
                                          : static_cast<uint64_t>(by) * blocksWide + bx;
            uint8_t* block = blocks.data() + number * 64;
            // In variant 5, pixels past the edge get the alpha of the block's top left pixel in
            // all four bytes, so the padding is as opaque as that pixel. A block wholly outside
            // the image is filled with 0. Other variants leave the padding at zero.
            const uint8_t fill = by * 4 < h && bx * 4 < w ? src.Argb(bx * 4, by * 4)[0] : 0;
            for (int32_t row = 0; row < 4; ++row) {
                for (int32_t col = 0; col < 4; ++col) {
                    const int32_t x = bx * 4 + col;
                    const int32_t y = by * 4 + row;
                    uint8_t* at = block + row * 16 + col * 4;
                    if (x < w && y < h) {
                        std::memcpy(at, src.Argb(x, y), 4);
                    } else if (tiled) {
                        std::memset(at, fill, 4);
                    }
                }
            }
        }
    }
    const int32_t a = static_cast<int32_t>(src.info->alphaBits);
    uint32_t option = 0;
    if (variant == 5) {
        option = a <= 0 ? 8 : 10;
    } else {
        option = a == 0 ? 0 : a == 1 ? 2 : a == 3 ? 512 : 256;
    }
    const uint32_t size = static_cast<uint32_t>(blocks.size());
    out.assign(S3TC_streamSize(size, option) + 16, 0);
    const uint32_t coded = selector == 5 ? DXT_encode(out.data(), blocks.data(), size, &option)
                                         : S3TC_encode(out.data(), blocks.data(), size, &option);
    // Anything shorter than the 8 byte header cannot be a stream, and the code below reads and
    // rewrites that header.
    if (coded < 8) {
        return false;
    }
    uint32_t rounded = (coded + 15) & ~15u;
    out.resize(rounded);
    // The coders receive a flat run of blocks and a byte count, not the image size, so the true
    // size is filled in here, highest byte first. For 10 x 6 the area field is 120 and the width
    // field 10, not the padded 16 or 12. The large form is left as the coder wrote it.
    if ((out[0] & kDxtLargeForm) == 0) {
        const uint32_t area = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 2;
        out[2] = static_cast<uint8_t>(area >> 16);
        out[3] = static_cast<uint8_t>(area >> 8);
        out[4] = static_cast<uint8_t>(area);
        out[6] = static_cast<uint8_t>(w >> 8);
        out[7] = static_cast<uint8_t>(w);
    }
    // The kind has to be read before the header is dropped, because BareType depends on it.
    kind = out[0] & 0x7F;
    if (bare) {
        std::memmove(out.data(), out.data() + 8, rounded - 8);
        out.resize(rounded - 8);
    }
    return true;
}

// Translates the caller's format flags into header flags bit by bit, so 0x11000 becomes 0x8200.
// Bits without a line here do not reach the header through this function.
uint32_t MapCallerFlags(uint32_t flags) {
    uint32_t mapped = 0;
    mapped |= (flags & 0x1000) != 0 ? 0x8000 : 0;
    mapped |= (flags & 0x10000) != 0 ? 0x200 : 0;
    mapped |= (flags & 0x20000) != 0 ? 0x400 : 0;
    mapped |= (flags & kFlagCube) != 0 ? kShapeFlagCube : 0;
    mapped |= (flags & 0x1000000) != 0 ? 0x2000 : 0;
    mapped |= (flags & 0x2000000) != 0 ? 0x1000 : 0;
    mapped |= (flags & 0x4000000) != 0 ? 0x800 : 0;
    return mapped;
}

// The block kind the coder actually wrote decides the bare type code.
int32_t BareType(uint8_t kind, int32_t variant) {
    // Variant 5 has a single code for bare blocks. Elsewhere 0x1E marks kind 1B, and a kind not
    // tested here falls back to 0x60.
    if (variant == 5 || kind == kDxtKind1B) {
        return 0x1E;
    }
    return kind == kDxtKind3 ? 0x61 : kind == kDxtKind5 ? 0x62 : 0x60;
}

} // namespace

// Returns the total byte count and hands over a galloc block that the caller owns, or returns 0
// with *out null on bad input, an unknown type or a failed allocation. A coder that yields nothing
// is not an error in itself: the plain pixel path is tried next.
uint32_t SHPWBuildBitmap(const GINFO* info, const uint8_t* pixels, int32_t stride, int32_t variant, uint8_t** out) {
    *out = nullptr;
    // The product is taken in 64 bits so that huge sides cannot wrap around and slip under the
    // pixel limit.
    if (info->width <= 0 || info->height <= 0 || pixels == nullptr ||
        uint64_t{static_cast<uint32_t>(info->width)} * static_cast<uint32_t>(info->height) > kPixovMaxPixels) {
        return 0;
    }
    const uint64_t minimumStride = uint64_t{static_cast<uint32_t>(info->width)} * (info->bitsPerPixel <= 8 ? 1 : 4);
    if (stride < 0 || static_cast<uint64_t>(stride) < minimumStride) {
        return 0;
    }
    sShapeEncoding e = SHPWChooseEncoding(info, variant);
    const sSource src{info, pixels, stride};
    std::vector<uint8_t> data;
    uint32_t headerFlags = kShapeFlagAlways | MapCallerFlags(info->formatFlags);
    int32_t type = e.type;
    bool done = false;
    if (e.blockKind != 0) {
        uint8_t kind = 0;
        if (PackBlocks(src, variant, info->compression, data, e.bareBlocks, kind)) {
            done = true;
            if (e.bareBlocks) {
                // The type code names the blocks the coder actually wrote.
                type = BareType(kind, variant);
            } else {
                headerFlags |= kShapeFlagCompressed;
            }
        }
    }
    if (!done && e.idec) {
        // Quality 100 gives level 1, 75 gives 5 (5.5 cut down) and 0 gives 17. The clamp holds
        // qualities outside 0 to 100 within those ends.
        const int32_t level = std::clamp(static_cast<int32_t>(1.5f + (100.0f - static_cast<float>(info->quality)) / 6.25f), 1, 17);
        std::vector<uint8_t> argb;
        const uint8_t* rows = pixels;
        int32_t pitch = stride;
        // The coder is given four byte pixels, so an indexed frame is first expanded through its
        // palette into a tight buffer with its own pitch.
        if (src.Indexed()) {
            argb.resize(static_cast<size_t>(minimumStride) * 4 * static_cast<size_t>(info->height));
            for (int32_t y = 0; y < info->height; ++y) {
                for (int32_t x = 0; x < info->width; ++x) {
                    std::memcpy(&argb[(static_cast<size_t>(y) * info->width + x) * 4], src.Argb(x, y), 4);
                }
            }
            rows = argb.data();
            pitch = info->width * 4;
        }
        data.assign(kIdecMaxLength + 16, 0);
        const int32_t a = static_cast<int32_t>(info->alphaBits);
        const uint32_t length = IDEC_encode(rows, data.data(), data.size(), info->width, info->height, pitch,
                                            a >= 1 ? kIdecFlagAlpha : 0, level, a >= 1 && a <= 4 ? 1 : 0);
        if (length != 0) {
            data.resize(length);
            headerFlags |= kShapeFlagCompressed;
            done = true;
        } else {
            // Too large for the coder: the pixels go in uncompressed instead.
            e.idec = false;
        }
    }
    if (!done) {
        int32_t storedWidth = info->width;
        int32_t storedHeight = info->height;
        if (e.yuv420) {
            PackYuv420(src, e.swizzle, variant, data);
        } else if (type == 0x68 || type == 0x63) {
            PackYuy2(src, data);
        } else {
            // These two orders may need a larger, padded area than the image. The header still
            // records the real width and height.
            if (e.swizzle && (variant == 5 || variant == 6)) {
                if (variant == 5) {
                    RetGSHSwizzleWidthHeight(&storedWidth, &storedHeight, info->width, info->height, e.bits);
                } else {
                    RetSSHSwizzleWidthHeight(&storedWidth, &storedHeight, info->width, info->height, e.bits);
                }
                // PackPixels would write past its buffer if the area were smaller than the image,
                // so in that case the pixels stay in row order.
                if (storedWidth < info->width || storedHeight < info->height) {
                    storedWidth = info->width;
                    storedHeight = info->height;
                    e.swizzle = false;
                }
            }
            if (!PackPixels(src, type, e.bits, variant, data, storedWidth, storedHeight)) {
                return 0;
            }
            if (e.swizzle) {
                std::vector<uint8_t> stored(data.size());
                ReorderPixels(data.data(), stored.data(), variant, type, e.bits, storedWidth, storedHeight, true);
                data.swap(stored);
            }
        }
        // Packing comes after reordering, so a reader has to unpack before it undoes the pixel
        // order. The result is kept only if it is still smaller once rounded up to 16: for 256 raw
        // bytes, 240 is accepted and 241 is not.
        if (info->compression == 2 && !data.empty()) {
            std::vector<uint8_t> packed(REF_maxEncodedSize(data.size()));
            const uint32_t length = REF_encode(packed.data(), data.data(), static_cast<uint32_t>(data.size()));
            if (length != 0 && ((length + 15) & ~15u) < data.size()) {
                packed.resize(length);
                data.swap(packed);
                headerFlags |= kShapeFlagCompressed;
            }
        }
    }
    // Set this late because the packing step above can still cancel the swizzle.
    if (e.swizzle) {
        headerFlags |= kShapeFlagSwizzled;
    }
    // Adds the 32 byte header and rounds up to 16: 100 data bytes give 147 & ~15 = 144.
    const uint64_t size = (data.size() + 47) & ~uint64_t{15};
    if (size > 0xFFFFFFF0u) {
        return 0;
    }
    auto* block = static_cast<uint8_t*>(galloc(static_cast<size_t>(size)));
    if (block == nullptr) {
        return 0;
    }
    // Clears the padding after the data and header bytes 4 to 7, which nothing below writes.
    std::memset(block, 0, static_cast<size_t>(size));
    block[0] = static_cast<uint8_t>(type);
    gputx(block + 1, headerFlags, 3, variant);
    gputx(block + 8, 32, 4, variant);
    // The exact data length, without header or padding, so a reader can tell the stream from the
    // zeros after it.
    gputx(block + 12, static_cast<uint32_t>(data.size()), 4, variant);
    // The centre is kept to 12 bits, so -1 is stored as 0xFFF.
    gputx(block + 16, static_cast<uint32_t>(info->centreX) & 0xFFF, 4, variant);
    gputx(block + 20, static_cast<uint32_t>(info->centreY) & 0xFFF, 4, variant);
    gputx(block + 24, static_cast<uint32_t>(info->width), 4, variant);
    gputx(block + 28, static_cast<uint32_t>(info->height), 4, variant);
    std::memcpy(block + 32, data.data(), data.size());
    *out = block;
    return static_cast<uint32_t>(size);
}
