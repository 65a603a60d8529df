/*
 * Turns the first level of a stored bitmap into rows of index bytes or ARGB pixels. SHPRReadBitmap
 * has the header described, finds the data and sends block, IDEC and YUV types to their own
 * decoders. The remaining types are looked up in a layout table, and DecodeRow unpacks them one
 * linear row at a time. Data in a console order is therefore first brought into linear order, or
 * decoded in stored order and then scattered to its place. Sizes are checked against the data left
 * before pixels are read, and working buffers belong to the call.
 */
#include "imagelib/PixovShape.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagelib/PixovDXT.h"
#include "imagelib/PixovIDEC.h"
#include "imagelib/internal/PixovShapeGeometry.h"

using namespace nPixovShape;

namespace {

// The forms up to kByte produce one index byte per pixel, the later ones four ARGB bytes. A new
// form needs a case in DecodeRow and, if it yields bytes, an entry in OutputIsBytes, because the
// stride check and the buffer sizes depend on that answer.
enum class eForm : uint8_t {
    kBit,        // 1 bit, first pixel in the most significant bit
    kNibbleLow,  // even pixel in the low nibble
    kNibbleHigh, // even pixel in the high nibble
    kByte,
    kUnit,       // a 16-, 24- or 32-bit unit through a converter
    kIntensityAlpha,
    kRGB,
    kBGR,
    kBGRA,
    kARGB,
    kRGBA,
};

// DecodeRow looks at unitBytes, bigEndian and convert for kUnit rows only, and calls convert
// without a null test, so a kUnit row must name a converter.
struct sLayout {
    uint8_t type;
    eForm form;
    uint8_t unitBytes;
    bool bigEndian;
    uint32_t (*convert)(uint32_t);
};

// Every stored bitmap layout, one row per type code.
constexpr sLayout kLayouts[] = {
    {0x44, eForm::kBit, 0, false, nullptr},
    {0x01, eForm::kNibbleLow, 0, false, nullptr},
    {0x40, eForm::kNibbleLow, 0, false, nullptr},
    {0x79, eForm::kNibbleLow, 0, false, nullptr},
    {0x10, eForm::kNibbleHigh, 0, false, nullptr},
    {0x18, eForm::kNibbleHigh, 0, false, nullptr},
    {0x58, eForm::kNibbleHigh, 0, false, nullptr},
    {0x7A, eForm::kNibbleHigh, 0, false, nullptr},
    {0x02, eForm::kByte, 1, false, nullptr},
    {0x11, eForm::kByte, 1, false, nullptr},
    {0x12, eForm::kByte, 1, false, nullptr},
    {0x19, eForm::kByte, 1, false, nullptr},
    {0x41, eForm::kByte, 1, false, nullptr},
    {0x59, eForm::kByte, 1, false, nullptr},
    {0x64, eForm::kByte, 1, false, nullptr},
    {0x7B, eForm::kByte, 1, false, nullptr},
    {0x7E, eForm::kUnit, 2, false, FSHRpixel5To8},
    {0x5A, eForm::kUnit, 2, true, FSHRpixel5To8},
    {0x03, eForm::kUnit, 2, false, SSHRpixel5To8},
    {0x42, eForm::kUnit, 2, false, PSHRpixel5To8},
    {0x15, eForm::kUnit, 2, true, GSHRpixel5To8},
    {0x78, eForm::kUnit, 2, false, FSHRpixel565To8},
    {0x14, eForm::kUnit, 2, true, FSHRpixel565To8},
    {0x5B, eForm::kUnit, 2, true, FSHRpixel565To8},
    {0x67, eForm::kUnit, 2, false, FSHRpixel655To8},
    {0x6D, eForm::kUnit, 2, false, FSHRpixel4444To8},
    {0x5C, eForm::kUnit, 2, true, FSHRpixel4444To8},
    {0x13, eForm::kUnit, 2, true, GSHRpixelIATo8},
    {0x65, eForm::kIntensityAlpha, 2, false, nullptr},
    {0x66, eForm::kUnit, 3, false, FSHRpixel6666To8},
    {0x6A, eForm::kUnit, 4, false, FSHRpixel2101010To8},
    {0x04, eForm::kRGB, 3, false, nullptr},
    {0x43, eForm::kRGB, 3, false, nullptr},
    {0x5D, eForm::kRGB, 3, false, nullptr},
    {0x7F, eForm::kBGR, 3, false, nullptr},
    {0x7D, eForm::kBGRA, 4, false, nullptr},
    {0x16, eForm::kARGB, 4, false, nullptr},
    {0x5E, eForm::kARGB, 4, false, nullptr},
    {0x05, eForm::kRGBA, 4, false, nullptr},
};

// Returns null for a type without a row, which the caller reports as a failed decode.
const sLayout* FindLayout(int32_t type) {
    for (const sLayout& layout : kLayouts) {
        if (layout.type == type) {
            return &layout;
        }
    }
    return nullptr;
}

// Writes the high byte first by shifting, so memory holds alpha, red, green, blue whatever the
// host's byte order.
void PutWord(uint8_t* out, uint32_t argb) {
    out[0] = static_cast<uint8_t>(argb >> 24);
    out[1] = static_cast<uint8_t>(argb >> 16);
    out[2] = static_cast<uint8_t>(argb >> 8);
    out[3] = static_cast<uint8_t>(argb);
}

// One switch per row, so that the pixel loops stay tight.
void DecodeRow(const sLayout& layout, const uint8_t* row, int32_t width, uint8_t* out) {
    switch (layout.form) {
    case eForm::kBit:
        for (int32_t x = 0; x < width; ++x) {
            // Pixel 10 is in byte 1 and is shifted down by 7 - 2 = 5.
            out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
        return;
    case eForm::kNibbleLow:
        for (int32_t x = 0; x < width; ++x) {
            // A byte 0x21 gives pixel 1 and then pixel 2; the kNibbleHigh case gives them the
            // other way round.
            out[x] = (x & 1) == 0 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
        }
        return;
    case eForm::kNibbleHigh:
        for (int32_t x = 0; x < width; ++x) {
            out[x] = (x & 1) == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
        }
        return;
    case eForm::kByte:
        std::memcpy(out, row, static_cast<size_t>(width));
        return;
    case eForm::kUnit:
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + static_cast<size_t>(x) * layout.unitBytes;
            uint32_t unit = 0;
            for (int32_t i = 0; i < layout.unitBytes; ++i) {
                // The unit is built from its most significant byte down, so little-endian units
                // are walked from their last byte: 34 12 becomes 0x1234. The converters can then
                // ignore the stored order.
                unit = unit << 8 | (layout.bigEndian ? p[i] : p[layout.unitBytes - 1 - i]);
            }
            PutWord(out + 4 * x, layout.convert(unit));
        }
        return;
    case eForm::kIntensityAlpha:
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + 2 * x;
            uint8_t* o = out + 4 * x;
            // The stored pair is intensity, then alpha.
            o[0] = p[1];
            o[1] = o[2] = o[3] = p[0];
        }
        return;
    case eForm::kRGB:
    case eForm::kBGR: {
        const bool swap = layout.form == eForm::kBGR;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + 3 * x;
            uint8_t* o = out + 4 * x;
            // Three-byte pixels carry no alpha, so they come out opaque.
            o[0] = 255;
            o[1] = swap ? p[2] : p[0];
            o[2] = p[1];
            o[3] = swap ? p[0] : p[2];
        }
        return;
    }
    case eForm::kBGRA:
        // Blue, green, red, alpha read as a little-endian word is the ARGB word; stored big-endian.
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            // Reverses the four bytes, so 10 20 30 40 is written as 40 30 20 10. Copying through
            // memcpy lets the row start at any address.
            v = v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24;
            std::memcpy(out + 4 * x, &v, 4);
        }
        return;
    case eForm::kARGB:
        std::memcpy(out, row, static_cast<size_t>(width) * 4);
        return;
    case eForm::kRGBA:
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            // On a little-endian host red is the low byte and alpha the high one; rotating left by
            // 8 moves alpha to the first byte in memory and shifts red, green and blue one place
            // on.
            v = v << 8 | v >> 24;
            std::memcpy(out + 4 * x, &v, 4);
        }
        return;
    }
}

bool OutputIsBytes(const sLayout& layout) {
    return layout.form == eForm::kBit || layout.form == eForm::kNibbleLow || layout.form == eForm::kNibbleHigh ||
           layout.form == eForm::kByte;
}

uint64_t RoundTo(uint64_t value, uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Decodes block data by building a fresh stream with its own header around the stored blocks,
// running DXT_decode on it and copying the resulting blocks to their places in the picture. Sizes
// are padded to whole blocks for the decoder and cropped again in the copy. Returns false when the
// padded picture is too large, the data is too short or the decoder fails.
bool DecodeBlocks(const sBitmapInfo& info, const uint8_t* data, uint64_t dataLength, uint8_t* output, int32_t stride) {
    const bool tiled = info.type == 0x1E || (info.codedStream && DXT1B_is(data, static_cast<size_t>(dataLength)) != 0);
    // The tiled block order works on widths that are a multiple of 8 pixels, two blocks. A tiled
    // 20 x 10 picture becomes 24 x 16, which is 6 x 4 blocks and 1536 decoded bytes.
    const uint64_t multiple = tiled ? 8 : 4;
    const uint64_t width = RoundTo(static_cast<uint64_t>(info.width), multiple);
    const uint64_t height = RoundTo(static_cast<uint64_t>(info.height), multiple);
    const uint64_t blocksWide = width / 4;
    const uint64_t blocksHigh = height / 4;
    const uint64_t decoded = width * height * 4;
    // The stream header holds the decoded size in at most four bytes.
    if (decoded > 0xFFFFFFFFu) {
        return false;
    }
    uint8_t kind = 0;
    uint8_t flagsByte = 0;
    const uint8_t* blocks = data;
    if (info.codedStream) {
        if (dataLength < 8) {
            return false;
        }
        kind = data[0] & 0x7F;
        // The large header form has one more size byte, which moves the flags byte from offset 5
        // to 6.
        flagsByte = (data[0] & 0x80) != 0 ? data[6] : data[5];
        blocks = data + 8;
        dataLength -= 8;
    } else {
        // Bare blocks have no header, so the type code alone gives the kind, and the flags byte
        // stays 0.
        kind = info.type == 0x60 ? kDxtKind1 : info.type == 0x61 ? kDxtKind3 : info.type == 0x62 ? kDxtKind5 : kDxtKind1B;
    }
    const uint64_t blockBytes = kind == kDxtKind3 || kind == kDxtKind5 ? 16 : 8;
    const uint64_t blockData = blockBytes * blocksWide * blocksHigh;
    // Tested before the copy below, which reads blockData bytes; for a coded stream the 8 header
    // bytes have already been taken off dataLength.
    if (blockData > dataLength) {
        return false;
    }
    std::vector<uint8_t> stream(static_cast<size_t>(8 + blockData));
    // The header describes the padded size computed here, not the one in the stored header. The
    // size is written high byte first: 1536 is stored as 00 06 00.
    if (decoded < kDxtLargestSmallSize) {
        stream[0] = kind;
        stream[2] = static_cast<uint8_t>(decoded >> 16);
        stream[3] = static_cast<uint8_t>(decoded >> 8);
        stream[4] = static_cast<uint8_t>(decoded);
        stream[5] = flagsByte;
        stream[6] = static_cast<uint8_t>(width / 4);
        stream[7] = static_cast<uint8_t>(height / 4);
    } else {
        stream[0] = static_cast<uint8_t>(kind | kDxtLargeForm);
        stream[2] = static_cast<uint8_t>(decoded >> 24);
        stream[3] = static_cast<uint8_t>(decoded >> 16);
        stream[4] = static_cast<uint8_t>(decoded >> 8);
        stream[5] = static_cast<uint8_t>(decoded);
        stream[6] = flagsByte;
        stream[7] = static_cast<uint8_t>(width / 4);
    }
    stream[1] = kDxtMarker;
    std::memcpy(stream.data() + 8, blocks, static_cast<size_t>(blockData));
    std::vector<uint8_t> pixels(static_cast<size_t>(decoded));
    if (DXT_decode(pixels.data(), pixels.size(), stream.data(), stream.size()) < 0) {
        return false;
    }
    // DXT_decode leaves 64 bytes per block, four rows of four pixels, in the order the blocks were
    // stored. The loop walks the picture's blocks and asks for the number of each.
    for (uint64_t by = 0; by < blocksHigh; ++by) {
        for (uint64_t bx = 0; bx < blocksWide; ++bx) {
            const uint64_t number =
                tiled ? static_cast<uint64_t>(SHPGCBlockIndex(static_cast<int32_t>(bx), static_cast<int32_t>(by),
                                                              static_cast<int32_t>(width)))
                      : by * blocksWide + bx;
            const uint8_t* block = pixels.data() + number * 64;
            for (uint64_t row = 0; row < 4; ++row) {
                const uint64_t y = by * 4 + row;
                // Rows and columns that exist only through padding are dropped, so nothing is
                // written outside the real width and height.
                if (y >= static_cast<uint64_t>(info.height)) {
                    break;
                }
                const uint64_t x = bx * 4;
                if (x >= static_cast<uint64_t>(info.width)) {
                    break;
                }
                const uint64_t count = std::min<uint64_t>(4, static_cast<uint64_t>(info.width) - x);
                std::memcpy(output + y * static_cast<uint64_t>(stride) + x * 4, block + row * 16,
                            static_cast<size_t>(count * 4));
            }
        }
    }
    return true;
}

// One 8-bit plane of the YUV type in linear order.
std::vector<uint8_t> LinearPlane(const uint8_t* plane, int32_t width, int32_t height, bool ordered, int32_t variant) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> linear(plane, plane + bytes);
    // Each plane is judged by its own size, so luma and chroma may differ in whether they are
    // reordered. A plane with padded rows, or one the order does not apply to, keeps the plain
    // copy made above.
    if (ordered && PlaneOrderApplies(variant, width, height) && SHPRRowSize(width, 8, variant) == uint64_t(width)) {
        ReorderPixels(plane, linear.data(), variant, 0x02, 8, width, height, false);
    }
    return linear;
}

// Clamping comes first because converting an out-of-range double to a byte is undefined; the
// fraction is then cut off, so 200.9 gives 200.
uint8_t Clamp255(double value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
}

// The data is a full-size luma plane followed by the Cb and Cr planes at half width and height,
// both halves rounded down. A 5 x 5 picture takes 25 + 4 + 4 = 33 bytes.
bool DecodeYuv420(const sBitmapInfo& info, const uint8_t* data, uint64_t dataLength, uint8_t* output, int32_t stride,
                  int32_t variant) {
    const int32_t w = info.width;
    const int32_t h = info.height;
    const uint64_t luma = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    const int32_t cw = w / 2;
    const int32_t ch = h / 2;
    const uint64_t chroma = static_cast<uint64_t>(cw) * static_cast<uint64_t>(ch);
    if (luma + 2 * chroma > dataLength) {
        return false;
    }
    const std::vector<uint8_t> y = LinearPlane(data, w, h, info.swizzled, variant);
    const std::vector<uint8_t> cb = LinearPlane(data + luma, cw, ch, info.swizzled, variant);
    const std::vector<uint8_t> cr = LinearPlane(data + luma + chroma, cw, ch, info.swizzled, variant);
    for (int32_t row = 0; row < h; ++row) {
        uint8_t* out = output + static_cast<uint64_t>(row) * static_cast<uint64_t>(stride);
        // With an odd height the last row has no chroma row of its own and reuses the one before:
        // for height 5, row 4 asks for 2 and gets 1. Columns are handled the same way.
        const int32_t crow = std::min(row / 2, std::max(ch - 1, 0));
        for (int32_t x = 0; x < w; ++x) {
            const int32_t ccol = std::min(x / 2, std::max(cw - 1, 0));
            // A picture one pixel wide or high has empty chroma planes; 128 is the neutral value,
            // so it decodes as grey.
            const int32_t cbValue = chroma != 0 ? cb[static_cast<size_t>(crow) * cw + ccol] : 128;
            const int32_t crValue = chroma != 0 ? cr[static_cast<size_t>(crow) * cw + ccol] : 128;
            // Stretches luma from 16 to 235 onto 0 to 255, with 109 as half the divisor for
            // rounding: 126 gives 28159 / 219 = 128. Values outside that range are caught by
            // Clamp255.
            const int32_t yy = ((y[static_cast<size_t>(row) * w + x] - 16) * 255 + 109) / 219;
            uint8_t* o = out + 4 * x;
            o[0] = 255;
            o[1] = Clamp255(yy + 1.402 * (crValue - 128));
            o[2] = Clamp255(yy - 0.3441 * (cbValue - 128) - 0.7141 * (crValue - 128));
            o[3] = Clamp255(yy + 1.772 * (cbValue - 128));
        }
    }
    return true;
}

bool DecodeYuy2(const sBitmapInfo& info, const uint8_t* data, uint64_t dataLength, uint8_t* output, int32_t stride) {
    // An odd width still stores a whole last pair: width 5 takes 3 pairs, 12 bytes.
    const uint64_t rowBytes = (static_cast<uint64_t>(info.width) + 1) / 2 * 4;
    if (rowBytes * static_cast<uint64_t>(info.height) > dataLength) {
        return false;
    }
    uint8_t pair[8];
    for (int32_t row = 0; row < info.height; ++row) {
        const uint8_t* in = data + static_cast<uint64_t>(row) * rowBytes;
        uint8_t* out = output + static_cast<uint64_t>(row) * static_cast<uint64_t>(stride);
        for (int32_t x = 0; x < info.width; x += 2) {
            yuy2toargb32(pair, in + 2 * x);
            // Each pair is decoded into a local buffer because the second pixel of an odd row's
            // last pair lies past the row, and a row that just fits the stride has no room for it.
            std::memcpy(out + 4 * x, pair, x + 1 < info.width ? 8 : 4);
        }
    }
    return true;
}

} // namespace

// The special encodings are tried before the layout table, and each branch makes sure the stride
// holds its output row before writing. The level is read from the offset in the header, not from a
// fixed place after it.
int32_t SHPRReadBitmap(const SHPHeaderStruct* bitmap, uint32_t size, uint8_t* output, int32_t stride,
                       int32_t variant) {
    sBitmapInfo info;
    if (bitmap == nullptr || output == nullptr || !DescribeBitmap(bitmap->bytes, size, variant, info) ||
        info.width <= 0 || info.height <= 0 || stride <= 0) {
        return 0;
    }
    const uint32_t dataOffset = ggetx(bitmap->bytes + 8, 4, variant);
    // Keeps the subtraction for dataLength from wrapping. An offset equal to size passes with no
    // data, and the length checks further on then reject it.
    if (dataOffset < 16 || dataOffset > size) {
        return 0;
    }
    // The data lies past the 32-byte header, in the same block.
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bitmap) + dataOffset;
    const uint64_t dataLength = size - dataOffset;
    // The YUV tests below use the type byte as stored, whereas the table lookup uses the type
    // DescribeBitmap put into info.
    const int32_t full = bitmap->bytes[0];
    const uint64_t wideRow = static_cast<uint64_t>(info.width) * 4;
    if (info.blocks) {
        return wideRow <= static_cast<uint64_t>(stride) && DecodeBlocks(info, data, dataLength, output, stride) ? 1 : 0;
    }
    if (info.idec) {
        // IDEC_decode reports failure with 0, unlike DXT_decode, whose failures are negative.
        return wideRow <= static_cast<uint64_t>(stride) &&
                       IDEC_decode(output, stride, data, static_cast<size_t>(dataLength), info.width, info.height, 0) != 0
                   ? 1
                   : 0;
    }
    if (full == 0x1C || full == 0x6C) {
        return wideRow <= static_cast<uint64_t>(stride) &&
                       DecodeYuv420(info, data, dataLength, output, stride, variant)
                   ? 1
                   : 0;
    }
    if (full == 0x63 || full == 0x68) {
        return wideRow <= static_cast<uint64_t>(stride) && DecodeYuy2(info, data, dataLength, output, stride) ? 1 : 0;
    }
    const sLayout* layout = FindLayout(info.type);
    if (layout == nullptr) {
        // Type 0x1A and unknown codes have no decoder.
        return 0;
    }
    if ((OutputIsBytes(*layout) ? static_cast<uint64_t>(info.width) : wideRow) > static_cast<uint64_t>(stride)) {
        return 0;
    }
    const int32_t base = BaseVariant(variant);
    int32_t storedWidth = info.width;
    int32_t storedHeight = info.height;
    // These two variants pad the dimensions before swizzling, so row size, level size and
    // reordering must use the stored dimensions. The final loop still outputs the real width and
    // height, which drops the padding.
    if (info.swizzled && (base == 5 || base == 6)) {
        if (base == 5) {
            RetGSHSwizzleWidthHeight(&storedWidth, &storedHeight, info.width, info.height, info.bits);
        } else {
            RetSSHSwizzleWidthHeight(&storedWidth, &storedHeight, info.width, info.height, info.bits);
        }
        // Stored dimensions smaller than the picture would make the final loop read past the rows,
        // so the real ones are used instead.
        if (storedWidth < info.width || storedHeight < info.height) {
            storedWidth = info.width;
            storedHeight = info.height;
        }
    }
    const uint64_t rowBytes = SHPRRowSize(static_cast<uint64_t>(storedWidth), info.bits, variant);
    const uint64_t levelBytes = rowBytes * static_cast<uint64_t>(storedHeight);
    // Covers the whole stored level with its padding. The twiddled paths below read straight from
    // data and rely on this check too.
    if (levelBytes > dataLength) {
        return 0;
    }
    const uint8_t* rows = data;
    std::vector<uint8_t> linear;
    // Twiddled places are counted in pixels, so these direct paths need pixels of at least a whole
    // byte. Smaller depths and pictures above 2^28 pixels go to ReorderPixels further down.
    if (info.swizzled && (base == 2 || base == 8) && info.bits >= 8 &&
        uint64_t{static_cast<uint32_t>(info.width)} * static_cast<uint32_t>(info.height) <= (uint64_t{1} << 28)) {
        const bool powers = (info.width & (info.width - 1)) == 0 && (info.height & (info.height - 1)) == 0;
        if (powers) {
            // Runs of 65536 stored pixels decode as they lie. In a power-of-two image a run of that many
            // places covers one tile of the image (all the x and y bits of its low places), so each run is
            // decoded into a buffer that stays in the cache and then copied out row by row.
            const cTwiddleMap map(info.width, info.height);
            // The two helpers are opposites: map turns a stored place into x and y, spread turns x
            // and y into the place bits that are joined with OR.
            const cTwiddleSpread spread(info.width, info.height);
            const uint64_t outBytes = OutputIsBytes(*layout) ? 1 : 4;
            // A 15-bit pixel occupies two bytes, but 15 / 8 would give one.
            const uint64_t unitBytes = info.bits == 15 ? 2 : static_cast<uint64_t>(info.bits) / 8;
            const uint64_t pixels = static_cast<uint64_t>(info.width) * static_cast<uint64_t>(info.height);
            // Both numbers are powers of two, so the runs divide the picture evenly and the last
            // one is full: 1024 x 1024 pixels make 16 runs, and a 256 x 128 picture is a single
            // run of 32768.
            const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{1} << 16, pixels));
            uint32_t tileWidth = 0;
            uint32_t tileHeight = 0;
            // The last place of the first run is the tile's bottom right pixel; adding one to each
            // coordinate gives the tile size.
            map.At(run - 1, tileWidth, tileHeight);
            ++tileWidth;
            ++tileHeight;
            const uint32_t* spreadX = spread.X();
            std::vector<uint8_t> decoded(static_cast<size_t>(run) * outBytes);
            for (uint64_t first = 0; first < pixels; first += run) {
                uint32_t x0 = 0;
                uint32_t y0 = 0;
                // The first place of a run has all its low bits clear, so it maps to the tile's
                // top left corner.
                map.At(static_cast<uint32_t>(first), x0, y0);
                DecodeRow(*layout, data + first * unitBytes, static_cast<int32_t>(run), decoded.data());
                for (uint32_t dy = 0; dy < tileHeight; ++dy) {
                    uint8_t* row = output + (uint64_t{y0} + dy) * static_cast<uint64_t>(stride) + uint64_t{x0} * outBytes;
                    // Inside a tile the place depends on dx and dy alone, so the same spread
                    // values index the decoded buffer for every run.
                    const uint32_t placeY = spread.Y(static_cast<int32_t>(dy));
                    // Copying two pixels at once stays inside the tile because its width is a
                    // power of two and at least 2, hence even.
                    if (outBytes == 4 && tileWidth >= 2) {
                        // The lowest place bit is x's lowest bit: pixels come in horizontal pairs.
                        for (uint32_t dx = 0; dx < tileWidth; dx += 2) {
                            std::memcpy(row + dx * 4, &decoded[static_cast<size_t>(placeY | spreadX[dx]) * 4], 8);
                        }
                    } else {
                        for (uint32_t dx = 0; dx < tileWidth; ++dx) {
                            std::memcpy(row + dx * outBytes, &decoded[static_cast<size_t>(placeY | spreadX[dx]) * outBytes],
                                        static_cast<size_t>(outBytes));
                        }
                    }
                }
            }
            return 1;
        }
        // Other sizes: each output row gathers its stored pixels into one row of units, which decodes as a
        // linear row.
        const cTwiddleSpread spread(info.width, info.height);
        const uint64_t unitBytes = info.bits == 15 ? 2 : static_cast<uint64_t>(info.bits) / 8;
        const uint64_t pixels = static_cast<uint64_t>(info.width) * static_cast<uint64_t>(info.height);
        const uint32_t* spreadX = spread.X();
        std::vector<uint8_t> gathered(static_cast<size_t>(static_cast<uint64_t>(info.width) * unitBytes), 0);
        for (int32_t y = 0; y < info.height; ++y) {
            const uint32_t placeY = spread.Y(y);
            for (int32_t x = 0; x < info.width; ++x) {
                const uint64_t place = placeY | spreadX[x];
                uint8_t* to = &gathered[static_cast<size_t>(x * unitBytes)];
                // When a side is not a power of two, a computed place can lie beyond the stored
                // pixels. Such a pixel becomes a zero unit; the clearing is needed because the
                // buffer still holds the previous row.
                if (place >= pixels) {
                    std::memset(to, 0, static_cast<size_t>(unitBytes));
                    continue;
                }
                const uint8_t* from = data + place * unitBytes;
                switch (unitBytes) {
                case 1: *to = *from; break;
                case 2: std::memcpy(to, from, 2); break;
                case 3: std::memcpy(to, from, 3); break;
                default: std::memcpy(to, from, 4); break;
                }
            }
            DecodeRow(*layout, gathered.data(), info.width,
                      output + static_cast<uint64_t>(y) * static_cast<uint64_t>(stride));
        }
        return 1;
    }
    // Whatever the direct paths did not take is reordered as a whole level first. linear is
    // declared outside this block because rows points into it until the last row is decoded.
    if (info.swizzled && (base == 2 || base == 5 || base == 6 || base == 8)) {
        linear.resize(static_cast<size_t>(levelBytes));
        ReorderPixels(data, linear.data(), variant, info.type, info.bits, storedWidth, storedHeight, false);
        rows = linear.data();
    }
    // Steps by the stored row size but decodes only the picture's width, so row padding never
    // reaches the output.
    for (int32_t y = 0; y < info.height; ++y) {
        DecodeRow(*layout, rows + static_cast<uint64_t>(y) * rowBytes, info.width,
                  output + static_cast<uint64_t>(y) * static_cast<uint64_t>(stride));
    }
    return 1;
}
