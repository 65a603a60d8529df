/*
 * Reads BMP files into 8-bit indices or 32-bit alpha, red, green, blue pixels and hands writing to
 * BmpWrite, all through one row of the codec table. An instance carries only the stream between
 * calls, and each reading step seeks for itself. BMP_info turns the headers into a record, and
 * BMP_read relies on that record for kind, depth, compression and channel widths while fetching
 * masks, row order and pixel offset from the file again. So a record must come from BMP_info on
 * the same file before it is passed to BMP_read.
 */
#include "imagelib/internal/PixovBMP.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "files/KJByteOrder.h"
#include "imagelib/internal/PixovCodecs.h"
#include "imagelib/internal/PixovConvert.h"
#include "imagelib/internal/PixovStreamReader.h"

using namespace nPixov;

namespace {

// Limits the size a file may declare for its information header. At most 108 bytes of it are read,
// but the place of the palette is computed from the full declared size.
constexpr uint32_t kMaxHeaderSize = 0x10000;

uint32_t LE16(const uint8_t* p) {
    return nKJByteOrder::LoadLittleEndian<uint16_t>(p);
}
uint32_t LE32(const uint8_t* p) {
    return nKJByteOrder::LoadLittleEndian<uint32_t>(p);
}

// Length of the first run of set bits of a mask.
uint32_t MaskBits(uint32_t mask) {
    // Zero is answered first because countr_zero gives 32 for it, and shifting a 32-bit value by
    // 32 is undefined. For 0x07E0 the shift is 5, leaving 0x3F, so the result is 6.
    if (mask == 0) {
        return 0;
    }
    return static_cast<uint32_t>(std::countr_one(mask >> std::countr_zero(mask)));
}

GCODECINFO* BMP_about() {
    return MakeAbout({kBmpSignature,
                      0xD7,
                      0xC9,
                      0,
                      0,
                      100,
                      PixovFourCC('B', 'I', 'N', 'A'),
                      kBmpSignature,
                      {".bmp"},
                      "1.27",
                      "BMP",
                      "BMP",
                      "Windows BMP"});
}

// Only the two magic bytes are checked, so a match does not mean the headers are usable;
// ReadHeader decides that later.
int32_t BMP_is(GSTREAM* stream) {
    uint8_t magic[2];
    if (!gseek(stream, 0) || !ReadExact(stream, magic, 2)) {
        return 0;
    }
    return magic[0] == 'B' && magic[1] == 'M' ? 100 : 0;
}

// Nothing is read here, so a damaged file still opens and is first refused by BMP_info.
int32_t BMP_open(GINSTANCE** instance, GSTREAM* stream, const char*, bool) {
    if (instance == nullptr) {
        return 0;
    }
    *instance = MakeInstance(kBmpSignature, stream);
    return *instance != nullptr ? 1 : 0;
}

// The fields of the file and information headers the codec uses.
struct sBmpHeader {
    // Bytes are kept at their file offsets: 14 of file header, then up to 108 of information
    // header. They start as zero, so fields beyond the end of a short header read as zero.
    uint8_t bytes[14 + 108 + 12] = {};
    uint32_t headerSize = 0;
    uint32_t kind = kBmpKindOther;
    // Width and height are 64-bit so that the height -2147483648 can be negated without overflow.
    int64_t width = 0;
    int64_t height = 0; // negative: rows stored top row first
    uint32_t depth = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t pixelsPerMetre = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha
};

// Reads the first 18 bytes to learn the header size, then the rest of the header up to 108 bytes.
// Returns true only for a size and depth the decoder can handle.
bool ReadHeader(GSTREAM* stream, sBmpHeader& header) {
    if (!gseek(stream, 0) || !ReadExact(stream, header.bytes, 18)) {
        return false;
    }
    header.headerSize = LE32(header.bytes + 14);
    if (header.headerSize < 12 || header.headerSize > kMaxHeaderSize) {
        return false;
    }
    const uint32_t used = std::min<uint32_t>(header.headerSize, 108);
    // The 4 bytes of the size field were already read with the first 18. A 40-byte header thus
    // takes 36 more and ends at offset 54.
    if (!ReadExact(stream, header.bytes + 18, static_cast<int32_t>(used - 4))) {
        return false;
    }
    const uint8_t* b = header.bytes;
    if (header.headerSize == 12) {
        header.kind = kBmpKindCore;
        // The 12-byte header has 16-bit unsigned sizes, so its height is never negative and its
        // rows always run bottom up.
        header.width = LE16(b + 18);
        header.height = LE16(b + 20);
        header.depth = LE16(b + 24);
        header.compression = 0;
    } else {
        // Fields a short header lacks stay zero.
        if (header.headerSize < 16) {
            // Sizes 13 to 15 end before the depth field at offsets 28 and 29.
            return false;
        }
        header.width = static_cast<int32_t>(LE32(b + 18));
        header.height = static_cast<int32_t>(LE32(b + 22));
        header.depth = LE16(b + 28);
        header.compression = LE32(b + 30);
        header.pixelsPerMetre = LE32(b + 38);
        header.colorsUsed = LE32(b + 46);
        if (header.headerSize >= 108) {
            // Longer headers keep the masks where the 108-byte one has them.
            header.kind = kBmpKindV4;
            for (int i = 0; i < 4; ++i) {
                header.masks[i] = LE32(b + 54 + 4 * i);
            }
        } else if (header.compression == 3 && header.headerSize == 40) {
            header.kind = kBmpKindBitFields;
            // The stream now stands at offset 54, right behind the 40-byte header, where the three
            // masks follow. The alpha mask stays zero.
            if (!ReadExact(stream, header.bytes + 54, 12)) {
                return false;
            }
            for (int i = 0; i < 3; ++i) {
                header.masks[i] = LE32(b + 54 + 4 * i);
            }
        }
    }
    if (header.depth == 0) {
        header.depth = 8;
    }
    // Both factors are at most 2 to the power 31, so their product fits in 64 bits. The limit also
    // keeps width and rows small enough for the 32-bit fields of the record.
    const int64_t rows = header.height < 0 ? -header.height : header.height;
    if (header.width <= 0 || rows == 0 ||
        static_cast<uint64_t>(header.width) * static_cast<uint64_t>(rows) > kPixovMaxPixels) {
        return false;
    }
    switch (header.depth) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    return true;
}

// The frame number is ignored. The record returned belongs to the caller, who releases it with
// gfree; on failure it is freed here and null is returned.
GINFO* BMP_info(GINSTANCE* instance, int32_t) {
    if (instance == nullptr) {
        return nullptr;
    }
    GSTREAM* stream = instance->stream;
    sBmpHeader header;
    if (!ReadHeader(stream, header)) {
        return nullptr;
    }
    GINFO* info = MakeInfo(kBmpSignature);
    if (info == nullptr) {
        return nullptr;
    }
    info->width = static_cast<int32_t>(header.width);
    info->height = static_cast<int32_t>(header.height < 0 ? -header.height : header.height);
    info->formatFlags = header.kind;
    // Both run-length methods become a plain flag, since the row decoder goes by the depth.
    info->compression = header.compression == 1 || header.compression == 2 ? 1 : 0;
    info->quality = 100;
    info->redBits = info->greenBits = info->blueBits = 8;
    // 39.37008 is the number of inches in a metre, so 2835 pixels per metre give about 72 dots per
    // inch.
    info->dotsPerInch = static_cast<float>(header.pixelsPerMetre / 39.37008);
    info->sourceDepth = header.depth;
    if (header.depth <= 8) {
        info->bitsPerPixel = 8;
        // Without a stated count the palette is full: a depth of 4 gives 16 entries. The cap of
        // 256 keeps both the local buffer and the record's palette from overrunning.
        uint32_t count =
            header.kind == kBmpKindCore || header.colorsUsed == 0 ? 1u << header.depth : header.colorsUsed;
        count = std::min<uint32_t>(count, 256);
        info->colorCount = count;
        // The palette follows the information header and, for bit fields, its masks.
        const int64_t paletteAt =
            14 + int64_t{header.headerSize} + (header.kind == kBmpKindBitFields ? 12 : 0);
        // Entries are blue, green, red, followed by a fourth byte except in the 12-byte header's
        // form. They are reordered below to alpha, red, green, blue.
        const uint32_t entrySize = header.kind == kBmpKindCore ? 3 : 4;
        uint8_t entries[256 * 4];
        if (!gseek(stream, paletteAt) ||
            !ReadExact(stream, entries, static_cast<int32_t>(count * entrySize))) {
            gfree(info);
            return nullptr;
        }
        // The fourth byte is often left at zero, which taken as alpha would make the whole image
        // invisible. So a palette with only zeros becomes opaque, and alpha is reported only when
        // the values are neither all 0 nor all 255.
        bool allZero = true;
        bool allOpaque = true;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = entries + i * entrySize;
            const uint8_t alpha = entrySize == 3 ? 255 : e[3];
            info->palette[i][0] = alpha;
            info->palette[i][1] = e[2];
            info->palette[i][2] = e[1];
            info->palette[i][3] = e[0];
            allZero = allZero && alpha == 0;
            allOpaque = allOpaque && alpha == 255;
        }
        if (allZero) {
            for (uint32_t i = 0; i < count; ++i) {
                info->palette[i][0] = 255;
            }
            info->alphaBits = 0;
        } else {
            info->alphaBits = allOpaque ? 0 : 8;
        }
    } else {
        info->bitsPerPixel = 32;
        info->colorCount = 0;
        if (header.kind == kBmpKindV4 || header.kind == kBmpKindBitFields) {
            if (header.depth != 24 &&
                (header.masks[0] == 0 || header.masks[1] == 0 || header.masks[2] == 0)) {
                // A channel without bits cannot be decoded.
                gfree(info);
                return nullptr;
            }
            // The masks 0xF800, 0x07E0 and 0x001F give 5, 6 and 5 bits.
            info->redBits = MaskBits(header.masks[0]);
            info->greenBits = MaskBits(header.masks[1]);
            info->blueBits = MaskBits(header.masks[2]);
            // 24-bit pixels are whole bytes in a fixed order, so masks in the header have no say.
            if (header.depth == 24) {
                info->redBits = info->greenBits = info->blueBits = 8;
            }
            if (header.kind == kBmpKindV4 && header.depth == 32) {
                info->alphaBits = MaskBits(header.masks[3]);
            }
        } else if (header.depth == 16) {
            // A depth of 15 marks 16-bit pixels without masks. BMP_read picks the 5-5-5 masks by
            // it, and the row arithmetic turns it back into 16.
            info->sourceDepth = 15;
            info->redBits = info->greenBits = info->blueBits = 5;
        }
    }
    return info;
}

// Decodes rows of a file into 8-bit indices or 32-bit alpha, red, green, blue pixels.
class cBmpRowDecoder {
public:
    // The record is kept by reference, so it must outlive the decoder. Bit counts are capped at 32
    // so that the 64-bit shifts in Channel stay in range.
    cBmpRowDecoder(const GINFO& info, const uint32_t masks[4]) : mInfo(info) {
        mDepth = info.sourceDepth == 15 ? 16 : info.sourceDepth;
        const uint32_t bits[4] = {info.redBits, info.greenBits, info.blueBits, info.alphaBits};
        for (int i = 0; i < 4; ++i) {
            mMasks[i] = masks[i];
            mShifts[i] = masks[i] == 0 ? 0 : static_cast<uint32_t>(std::countr_zero(masks[i]));
            mBits[i] = std::min<uint32_t>(bits[i], 32);
        }
    }

    // Unpacks `count` pixels of packed file data starting at pixel `x` of the output row.
    void Unpack(const uint8_t* data, uint8_t* out, int32_t x, int32_t count) const {
        // Pixels past the width are dropped: with width 10, x 8 and count 5, only 2 are written.
        const int32_t end = std::min(x + count, mInfo.width);
        if (x >= end) {
            return;
        }
        const int32_t n = end - x;
        switch (mDepth) {
        case 1:
            for (int32_t i = 0; i < n; ++i) {
                // The leftmost pixel is the highest bit, so 0xA0 starts with 1, 0, 1, 0.
                out[x + i] = (data[i >> 3] >> (7 - (i & 7))) & 1;
            }
            break;
        case 4:
            for (int32_t i = 0; i < n; ++i) {
                // The high half comes first: 0x3C gives 3, then 12.
                out[x + i] = (i & 1) == 0 ? data[i >> 1] >> 4 : data[i >> 1] & 0x0F;
            }
            break;
        case 8:
            std::memcpy(out + x, data, static_cast<size_t>(n));
            break;
        case 24:
            ConvertBgrToArgb(data, out + static_cast<size_t>(x) * 4, n);
            break;
        case 16:
            for (int32_t i = 0; i < n; ++i) {
                PutMasked(LE16(data + i * 2), out + static_cast<size_t>(x + i) * 4);
            }
            break;
        case 32:
            for (int32_t i = 0; i < n; ++i) {
                PutMasked(LE32(data + i * 4), out + static_cast<size_t>(x + i) * 4);
            }
            break;
        default:
            break;
        }
    }

    // A run of `count` pixels from the value byte(s) of an encoded run.
    void Run(const uint8_t value[3], uint8_t* out, int32_t x, int32_t count) const {
        const int32_t end = std::min(x + count, mInfo.width);
        if (x >= end) {
            return;
        }
        const int32_t n = end - x;
        switch (mDepth) {
        case 8:
            std::memset(out + x, value[0], static_cast<size_t>(n));
            break;
        case 4:
            for (int32_t i = 0; i < n; ++i) {
                // A 4-bit run alternates between the two halves of its byte: 0x12 with a count of
                // 5 gives 1, 2, 1, 2, 1.
                out[x + i] = (i & 1) == 0 ? value[0] >> 4 : value[0] & 0x0F;
            }
            break;
        case 1:
            for (int32_t i = 0; i < n; ++i) {
                // The byte's eight pixels repeat for as long as the run lasts.
                out[x + i] = (value[0] >> (7 - (i & 7))) & 1;
            }
            break;
        case 24:
            for (int32_t i = 0; i < n; ++i) {
                uint8_t* o = out + static_cast<size_t>(x + i) * 4;
                o[0] = 255;
                o[1] = value[2];
                o[2] = value[1];
                o[3] = value[0];
            }
            break;
        default:
            break;
        }
    }

    uint32_t Depth() const { return mDepth; }

private:
    // Scales a field to 0..255 with rounding. With 5 bits, 16 becomes (4080 + 16) / 31 = 132. The
    // final cap is needed because a set 1-bit field comes to 256, and because a mask with gaps can
    // yield a field larger than its bit count allows.
    uint8_t Channel(uint32_t value, int channel) const {
        const uint64_t field = (value & mMasks[channel]) >> mShifts[channel];
        const uint64_t levels = (uint64_t{1} << mBits[channel]) - 1;
        if (levels == 0) {
            // A channel without bits would otherwise divide by zero.
            return 0;
        }
        const uint64_t level = (field * 255 + (uint64_t{1} << mBits[channel]) / 2) / levels;
        return static_cast<uint8_t>(std::min<uint64_t>(level, 255));
    }

    void PutMasked(uint32_t value, uint8_t* out) const {
        // Without an alpha mask the pixel is opaque.
        if (mMasks[3] == 0) {
            out[0] = 255;
        } else if (mInfo.alphaBits == 0) {
            out[0] = static_cast<uint8_t>(((value & mMasks[3]) >> mShifts[3]) * 255);
        } else {
            out[0] = Channel(value, 3);
        }
        out[1] = Channel(value, 0);
        out[2] = Channel(value, 1);
        out[3] = Channel(value, 2);
    }

    const GINFO& mInfo;
    uint32_t mDepth;
    uint32_t mMasks[4];
    uint32_t mShifts[4];
    uint32_t mBits[4];
};

// A failed row makes the whole read fail, a finished row leads to the next one, and a finished
// bitmap stops decoding.
enum eRleRow { kRleRowFailed, kRleRowDone, kRleBitmapDone };

// Bytes of one decoded pixel: an index up to 8 bits per pixel, alpha, red, green, blue above.
size_t FrameBytes(const cBmpRowDecoder& decoder) {
    return decoder.Depth() <= 8 ? 1 : 4;
}

// One run-length row. Rows of indices end at the command that ends the row, and pixels past the width
// are dropped (writers pad rows with runs beyond the width). 24-bit rows end as soon as they hold their
// width, with or without an end-of-line command (one that follows is passed over at the start of the
// next row). An end-of-bitmap command ends the whole image. Pixels the row does not reach are set to 0,
// as in a fresh image.
eRleRow DecodeRleRow(cStreamReader& reader, const cBmpRowDecoder& decoder, int32_t width, uint8_t* out) {
    const bool endsAtWidth = decoder.Depth() == 24;
    int32_t x = 0;
    eRleRow result = kRleRowDone;
    // Each pass takes at least two bytes from the reader, so a row without an end command stops
    // when the data runs out.
    while (!endsAtWidth || x < width) {
        uint8_t n = 0;
        uint8_t v = 0;
        if (!reader.ReadByte(n) || !reader.ReadByte(v)) {
            return kRleRowFailed;
        }
        if (n > 0) {
            uint8_t value[3] = {v, 0, 0};
            // In 24-bit data the byte already read is blue; green and red follow.
            if (decoder.Depth() == 24 && !reader.Read(value + 1, 2)) {
                return kRleRowFailed;
            }
            decoder.Run(value, out, x, n);
            // Run clips by itself, and x is held at the width so that the clearing below never
            // gets a negative length.
            x = std::min(x + n, width);
        } else if (v > 2) {
            // Literal pixels are padded to a multiple of 16 bits. Five 4-bit pixels are 20 bits,
            // which gives (20 + 15) / 16 = 2 units, or 4 bytes.
            const uint32_t bytes = ((decoder.Depth() * v + 15) / 16) * 2;
            const uint8_t* data = reader.Take(bytes);
            if (data == nullptr) {
                return kRleRowFailed;
            }
            decoder.Unpack(data, out, x, v);
            x = std::min(x + v, width);
        } else if (v == 1) {
            result = kRleBitmapDone;
            break;
        } else if (x > 0) {
            break;
        }
    }
    const size_t bytes = FrameBytes(decoder);
    std::memset(out + static_cast<size_t>(x) * bytes, 0, static_cast<size_t>(width - x) * bytes);
    return result;
}

// Returns 0 on failure, in which case rows decoded before the bad one are already in the caller's
// buffer.
int32_t BMP_read(GINSTANCE* instance, GINFO* info, uint8_t* pixels, int32_t pitch) {
    if (instance == nullptr || info == nullptr || pixels == nullptr || info->width <= 0 ||
        info->height <= 0) {
        return 0;
    }
    GSTREAM* stream = instance->stream;
    const uint32_t kind = info->formatFlags;
    const bool extended = kind == kBmpKindV4 || kind == kBmpKindBitFields;
    // 70 bytes reach the end of the four masks at offset 54, and 26 reach the end of the height
    // field at 22. With three masks the last 4 bytes are already pixel data, and even a single
    // padded row has that many.
    uint8_t head[70] = {};
    if (!gseek(stream, 0) || !ReadExact(stream, head, extended ? 70 : 26)) {
        return 0;
    }
    uint32_t masks[4] = {};
    if (extended) {
        masks[0] = LE32(head + 54);
        masks[1] = LE32(head + 58);
        masks[2] = LE32(head + 62);
        masks[3] = kind == kBmpKindV4 && info->sourceDepth == 32 ? LE32(head + 66) : 0;
    } else if (info->sourceDepth == 15) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (info->sourceDepth == 32) {
        // Plain 32-bit pixels have blue in the lowest byte. The top byte is ignored, as the alpha
        // mask stays zero.
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if ((info->sourceDepth == 15 || info->sourceDepth == 16 || info->sourceDepth == 32) &&
        (masks[0] == 0 || masks[1] == 0 || masks[2] == 0)) {
        return 0;
    }
    // The record holds only the positive height, so the sign is taken from the file. In the
    // 12-byte header these bytes hold other fields and must not be read as a height.
    const bool topDown = kind != kBmpKindCore && static_cast<int32_t>(LE32(head + 22)) < 0;
    int64_t offset = LE32(head + 10);
    // A missing pixel offset is worked out from the layout. A 40-byte header with 16 colours gives
    // 54 + 4 * 16 = 118, and three masks after such a header give 14 + 40 + 12 = 66.
    if (offset == 0) {
        const int64_t colors = info->colorCount;
        const bool paletted = info->sourceDepth <= 8;
        switch (kind) {
        case kBmpKindCore:
            offset = paletted ? 26 + 3 * colors : 26;
            break;
        case kBmpKindV4:
            offset = 122;
            break;
        case kBmpKindBitFields:
            offset = 66;
            break;
        default:
            offset = paletted ? 54 + 4 * colors : 54;
            break;
        }
    }
    if (!gseek(stream, offset)) {
        return 0;
    }
    const uint32_t depth = info->sourceDepth == 15 ? 16 : info->sourceDepth;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 4 units, or 16
    // bytes.
    const uint64_t rowBytes = ((uint64_t{static_cast<uint32_t>(info->width)} * depth + 31) / 32) * 4;
    if (rowBytes > 0x7FFFFFFF) {
        return 0;
    }
    const bool runLength = info->compression != 0;
    // Rows the file cannot hold are refused before a row buffer is sized for them.
    const uint64_t length = glen(stream);
    // The offset is compared first so that the unsigned subtraction can't wrap. Run-length data is
    // exempt because its size does not follow from the width and height.
    if (!runLength &&
        (static_cast<uint64_t>(offset) > length ||
         rowBytes * static_cast<uint64_t>(info->height) > length - static_cast<uint64_t>(offset))) {
        return 0;
    }
    cBmpRowDecoder decoder(*info, masks);
    cStreamReader reader(stream);
    for (int32_t i = 0; i < info->height; ++i) {
        // Files normally start with the bottom row: with a height of 3, the first row read goes to
        // y = 2.
        const int32_t y = topDown ? i : info->height - 1 - i;
        uint8_t* out = pixels + static_cast<int64_t>(pitch) * y;
        if (runLength) {
            const eRleRow row = DecodeRleRow(reader, decoder, info->width, out);
            if (row == kRleRowFailed) {
                return 0;
            }
            if (row == kRleBitmapDone) {
                // The rows after the end of the bitmap hold index 0 or transparent black.
                for (int32_t j = i + 1; j < info->height; ++j) {
                    const int32_t rest = topDown ? j : info->height - 1 - j;
                    std::memset(pixels + static_cast<int64_t>(pitch) * rest, 0,
                                static_cast<size_t>(info->width) * FrameBytes(decoder));
                }
                break;
            }
        } else {
            const uint8_t* row = reader.Take(static_cast<uint32_t>(rowBytes));
            if (row == nullptr) {
                return 0;
            }
            decoder.Unpack(row, out, 0, info->width);
        }
    }
    return 1;
}

// Serves both reading and writing instances, as both are made by MakeInstance with nothing added.
int32_t BMP_close(GINSTANCE* instance) {
    return FreeInstance(instance);
}

// The name and the frame count are ignored, and nothing is written until BMP_write.
int32_t BMP_wopen(GINSTANCE** instance, GSTREAM* stream, const char*, int32_t) {
    if (instance == nullptr) {
        return 0;
    }
    *instance = MakeInstance(kBmpSignature, stream);
    return *instance != nullptr ? 1 : 0;
}

int32_t BMP_write(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch) {
    return BmpWrite(instance, info, pixels, pitch);
}

} // namespace

// The entries are matched to the fields of sPixovCodec by position, so their order must follow
// that struct. BMP_close appears twice, for close and wclose.
const sPixovCodec kPixovCodecBMP = {BMP_about, BMP_is,    BMP_open,  BMP_info, BMP_read,
                                    BMP_close, BMP_wopen, BMP_write, BMP_close};
