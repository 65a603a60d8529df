/*
 * Turns a stream of intra-coded 16x16 macroblocks, with DCT blocks and variable-length codes in
 * the MPEG manner, into 32-bit pixels stored as alpha, red, green, blue. IDEC_decode checks the
 * header against the caller's size, splits off an optional alpha plane at the end, and then has
 * one cDecoder work through the macroblocks in stream order. That order is essential, because the
 * bit position, the quantiser and the three DC predictors carry over from one macroblock to the
 * next. After each macroblock its six blocks are converted to colour, and the alpha plane is laid
 * over the finished picture last.
 */
#include "imagelib/PixovIDEC.h"

#include <algorithm>
#include <cstring>

#include "files/KJByteOrder.h"
#include "imagelib/internal/PixovIDECTables.h"

namespace {

using namespace nPixovIdec;

constexpr uint8_t kMagic0 = 0x4D;
constexpr uint8_t kMagic1 = 0x47;
constexpr int32_t kAlphaTrailer = 16;

// Reads bits most significant first; reads past the end give zero bits and mark the reader overrun.
class cBitReader {
public:
    cBitReader(const uint8_t* data, size_t length, size_t startByte)
        : mData(data), mLength(length), mPosition(startByte * 8) {}

    // Gathers the bits byte by byte without moving the position. With position 6 and count 5, it
    // takes 2 bits from the first byte and then the top 3 of the next. The result has 32 bits, so
    // count must not exceed 32.
    uint32_t Peek(int32_t count) const {
        uint32_t value = 0;
        size_t position = mPosition;
        int32_t remaining = count;
        while (remaining > 0) {
            const size_t byte = position >> 3;
            const int32_t offset = static_cast<int32_t>(position & 7);
            const int32_t take = std::min(remaining, 8 - offset);
            const uint32_t bits = byte < mLength ? mData[byte] : 0;
            value = (value << take) | ((bits >> (8 - offset - take)) & ((1u << take) - 1));
            position += take;
            remaining -= take;
        }
        return value;
    }

    void Skip(int32_t count) { mPosition += count; }

    uint32_t Get(int32_t count) {
        const uint32_t value = Peek(count);
        Skip(count);
        return value;
    }

    // Using up exactly the last bit is not an overrun; only a position beyond it is. Peeking past
    // the end does not count, so lookahead near the end of the data is harmless.
    bool Overrun() const { return mPosition > mLength * 8; }

private:
    const uint8_t* mData;
    size_t mLength;
    size_t mPosition;
};

// These are 2048 * sqrt(2) * cos(n * pi / 16), rounded. The factor for n = 4 is exactly 2048,
// which is why it appears below as a shift by 11 instead of a constant.
constexpr int32_t kW1 = 2841, kW2 = 2676, kW3 = 2408, kW5 = 1609, kW6 = 1108, kW7 = 565;

int32_t ClipSample(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -256, 255)); }

// Row results held for the column pass; damaged data may exceed 32 bits, and is limited there.
int32_t Narrow(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 512, INT32_MAX / 512)); }

// The integer inverse DCT of the MPEG reference decoder, rows first, then columns. The sums are held in
// 64 bits: the same results as 32-bit arithmetic wherever that does not overflow, which damaged
// coefficients can make it do.
void InverseDct(int32_t* block) {
    for (int32_t r = 0; r < 8; ++r) {
        int32_t* row = block + 8 * r;
        int64_t x1 = int64_t{row[4]} << 11, x2 = row[6], x3 = row[2], x4 = row[1], x5 = row[7], x6 = row[5], x7 = row[3];
        // A row with only its first coefficient set comes out flat. The shortcut gives what the
        // full path would: ((dc << 11) + 128) >> 8 is dc * 8.
        if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
            const int32_t dc = Narrow(int64_t{row[0]} * 8);
            std::fill_n(row, 8, dc);
            continue;
        }
        int64_t x0 = (int64_t{row[0]} << 11) + 128;
        int64_t x8 = kW7 * (x4 + x5);
        x4 = x8 + (kW1 - kW7) * x4;
        x5 = x8 - (kW1 + kW7) * x5;
        x8 = kW3 * (x6 + x7);
        x6 = x8 - (kW3 - kW5) * x6;
        x7 = x8 - (kW3 + kW5) * x7;
        x8 = x0 + x1;
        x0 -= x1;
        x1 = kW6 * (x3 + x2);
        x2 = x1 - (kW2 + kW6) * x2;
        x3 = x1 + (kW2 - kW6) * x3;
        x1 = x4 + x6;
        x4 -= x6;
        x6 = x5 + x7;
        x5 -= x7;
        x7 = x8 + x3;
        x8 -= x3;
        x3 = x0 + x2;
        x0 -= x2;
        // 181 / 256 approximates 1 / sqrt(2), and the 128 rounds the shift.
        x2 = (181 * (x4 + x5) + 128) >> 8;
        x4 = (181 * (x4 - x5) + 128) >> 8;
        row[0] = Narrow((x7 + x1) >> 8);
        row[1] = Narrow((x3 + x2) >> 8);
        row[2] = Narrow((x0 + x4) >> 8);
        row[3] = Narrow((x8 + x6) >> 8);
        row[4] = Narrow((x8 - x6) >> 8);
        row[5] = Narrow((x0 - x4) >> 8);
        row[6] = Narrow((x3 - x2) >> 8);
        row[7] = Narrow((x7 - x1) >> 8);
    }
    for (int32_t c = 0; c < 8; ++c) {
        int32_t* col = block + c;
        int64_t x1 = int64_t{col[32]} << 8, x2 = col[48], x3 = col[16], x4 = col[8], x5 = col[56], x6 = col[40], x7 = col[24];
        if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
            // Equals the full path's ((col[0] << 8) + 8192) >> 14. A block holding only DC 160
            // leaves the row pass as 1280, and (1280 + 32) >> 6 gives 20 for each sample. Narrow
            // has already bounded col[0], so adding 32 cannot overflow.
            const int32_t v = ClipSample((col[0] + 32) >> 6);
            for (int32_t r = 0; r < 8; ++r) {
                col[8 * r] = v;
            }
            continue;
        }
        // The column pass drops 3 bits from its products to limit their size, so the factor 2048
        // becomes a shift by 8 here. The 8192 is half of the final shift by 14.
        int64_t x0 = (int64_t{col[0]} << 8) + 8192;
        int64_t x8 = kW7 * (x4 + x5) + 4;
        x4 = (x8 + (kW1 - kW7) * x4) >> 3;
        x5 = (x8 - (kW1 + kW7) * x5) >> 3;
        x8 = kW3 * (x6 + x7) + 4;
        x6 = (x8 - (kW3 - kW5) * x6) >> 3;
        x7 = (x8 - (kW3 + kW5) * x7) >> 3;
        x8 = x0 + x1;
        x0 -= x1;
        x1 = kW6 * (x3 + x2) + 4;
        x2 = (x1 - (kW2 + kW6) * x2) >> 3;
        x3 = (x1 + (kW2 - kW6) * x3) >> 3;
        x1 = x4 + x6;
        x4 -= x6;
        x6 = x5 + x7;
        x5 -= x7;
        x7 = x8 + x3;
        x8 -= x3;
        x3 = x0 + x2;
        x0 -= x2;
        x2 = (181 * (x4 + x5) + 128) >> 8;
        x4 = (181 * (x4 - x5) + 128) >> 8;
        col[0] = ClipSample((x7 + x1) >> 14);
        col[8] = ClipSample((x3 + x2) >> 14);
        col[16] = ClipSample((x0 + x4) >> 14);
        col[24] = ClipSample((x8 + x6) >> 14);
        col[32] = ClipSample((x8 - x6) >> 14);
        col[40] = ClipSample((x0 - x4) >> 14);
        col[48] = ClipSample((x3 - x2) >> 14);
        col[56] = ClipSample((x7 - x1) >> 14);
    }
}

// Finds the number of bits in the DC difference by comparing the next bits with each code in turn,
// and consumes only the code that matches. The 8-bit peek requires that no code is longer than 8
// bits. Returns -1, with nothing consumed, when none matches.
int32_t DecodeDcSize(cBitReader& reader, bool luma) {
    const sCode* codes = luma ? kLumaDcSizes : kChromaDcSizes;
    const uint32_t peeked = reader.Peek(8);
    for (int32_t size = 0; size < 9; ++size) {
        const sCode& code = codes[size];
        if ((peeked >> (8 - code.length)) == code.bits) {
            reader.Skip(code.length);
            return size;
        }
    }
    return -1;
}

uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

class cDecoder {
public:
    cDecoder(const uint8_t* stream, size_t length, int32_t quantiser, int32_t flags)
        : mReader(stream, length, kIdecHeaderSize), mQuantiser(quantiser), mFlags(flags) {}

    // Decodes the next six blocks, replacing those of the previous call, so the caller must use
    // Block() before calling again. Pass last for the final macroblock, which has no address
    // increment after it.
    bool DecodeMacroblock(bool last);
    const int32_t* Block(int32_t index) const { return mBlocks[index]; }

private:
    void DecodeBlock(int32_t index);

    cBitReader mReader;
    int32_t mQuantiser;
    int32_t mFlags;
    // Last DC value of luma, then of each chroma component. All four luma blocks share the first
    // entry.
    int32_t mPredictors[3] = {0, 0, 0};
    int32_t mBlocks[6][64];
};

// Rebuilds one block: the DC difference first, then run and level pairs in zigzag order, then the
// inverse DCT. A code that cannot be read ends the block early, and what was read so far is still
// transformed. Only running past the data is reported, through DecodeMacroblock.
void cDecoder::DecodeBlock(int32_t index) {
    int32_t* block = mBlocks[index];
    std::fill_n(block, 64, 0);
    const bool luma = index < 4;
    const int32_t component = luma ? 0 : index - 3;
    const int32_t size = DecodeDcSize(mReader, luma);
    if (size < 0) {
        return;
    }
    int32_t difference = 0;
    if (size > 0) {
        difference = static_cast<int32_t>(mReader.Get(size));
        // A clear top bit marks a negative difference. With size 3, the bits 101 mean 5, while 010
        // is 2 and becomes 2 - 7 = -5.
        if ((difference & (1 << (size - 1))) == 0) {
            difference -= (1 << size) - 1;
        }
    }
    mPredictors[component] += difference;
    // DC has a fixed step of 8 and ignores both quantiser and matrix. The inverse DCT divides by 8
    // again, so the predictor is the block's mean sample value.
    block[0] = mPredictors[component] * 8;

    // The 12-bit escape needs both flags, and the alternative table is used only together with it.
    const bool longEscape = (mFlags & (kIdecDecodeRowOrder | kIdecDecodeLongEscape)) ==
                            (kIdecDecodeRowOrder | kIdecDecodeLongEscape);
    const bool alternativeTable = longEscape && (mFlags & kIdecDecodeAlternativeTable) != 0;
    int32_t position = 1;
    while (true) {
        const uint32_t peeked = mReader.Peek(16);
        // Twelve leading zero bits end the block without being consumed. Data that has run out
        // also reads as zeros, so the loop stops here at the end of the stream.
        if (peeked < 16) {
            break;
        }
        const sCoefficientEntry& entry = alternativeTable ? AlternativeCoefficientEntry(peeked) : CoefficientEntry(peeked);
        if (entry.length == 0 || entry.kind == kEndOfBlock) {
            mReader.Skip(entry.length);
            break;
        }
        int32_t run;
        int32_t level;
        mReader.Skip(entry.length);
        if (entry.kind == kEscape) {
            run = static_cast<int32_t>(mReader.Get(6));
            if (longEscape) {
                level = static_cast<int32_t>(mReader.Get(12));
                // Rejects both 0 and 2048, the latter being -2048 in 12 bits. Other values from
                // 2048 up are negative: 4091 becomes -5.
                if ((level & 0x7FF) == 0) {
                    break;
                }
                level = level >= 2048 ? level - 4096 : level;
            } else {
                level = static_cast<int32_t>(mReader.Get(8));
                // One byte covers -127 to 127; 0 and 128 announce a second byte for larger levels.
                // The bytes 0x00 0xC8 give 200, and 0x80 0x38 give 56 - 256 = -200.
                if (level == 0) {
                    level = static_cast<int32_t>(mReader.Get(8));
                } else if (level == 128) {
                    level = static_cast<int32_t>(mReader.Get(8)) - 256;
                } else if (level > 128) {
                    level -= 256;
                }
            }
        } else {
            run = entry.run;
            level = entry.level;
            if (mReader.Get(1) != 0) {
                level = -level;
            }
        }
        position += run;
        // The run comes from the stream, so this check must precede the kZigzag lookup, which is
        // only indexed from 1 to 63.
        if (position >= 64) {
            break;
        }
        const int32_t natural = kZigzag[position];
        // Undoes the quantisation: level 3 with quantiser 8 and weight 16 gives 384 >> 3 = 48. The
        // coefficient is stored at its natural position, while the stream counts in zigzag order.
        block[natural] = std::clamp((level * mQuantiser * kIntraMatrix[natural]) >> 3, -2048, 2047);
        ++position;
    }
    InverseDct(block);
}

bool cDecoder::DecodeMacroblock(bool last) {
    // A single 1 bit means the quantiser is unchanged; 01 is followed by a new 5-bit one, which
    // stays in force for later macroblocks. The second bit is read only if the first was 0.
    if (mReader.Get(1) == 0 && mReader.Get(1) == 1) {
        mQuantiser = static_cast<int32_t>(mReader.Get(5));
    }
    for (int32_t index = 0; index < 6; ++index) {
        DecodeBlock(index);
    }
    if (!last) {
        // The increment is always 1 here; its value is not needed.
        while (true) {
            const sAddressEntry& entry = AddressEntry(mReader.Peek(11));
            if (entry.length == 0) {
                break;
            }
            mReader.Skip(entry.length);
            if (entry.increment != kAddressStuffing && entry.increment != kAddressEscape) {
                break;
            }
        }
    }
    return !mReader.Overrun();
}

} // namespace

int32_t IDEC_is_idec(const void* stream, size_t streamLength) {
    if (stream == nullptr || streamLength < 2) {
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(stream);
    return (bytes[0] == kMagic0 && bytes[1] == kMagic1) ? 1 : 0;
}

int32_t IDEC_decodeinfo(const void* stream, size_t streamLength, int32_t* width, int32_t* height,
                        int32_t* alphaBits, int32_t* quantiser, int32_t* length) {
    // One byte beyond the header is required because the quantiser is read from the coded data,
    // not from the header.
    if (streamLength < kIdecHeaderSize + 1 || IDEC_is_idec(stream, streamLength) == 0) {
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(stream);
    const uint32_t packed = nKJByteOrder::LoadBigEndian<uint32_t>(bytes + 4);
    // The header holds whole macroblocks, so the size reported is rounded up: a picture 100 pixels
    // wide is reported as 112.
    if (width != nullptr) {
        *width = bytes[2] * 16;
    }
    if (height != nullptr) {
        *height = bytes[3] * 16;
    }
    if (length != nullptr) {
        *length = static_cast<int32_t>(packed >> 12);
    }
    if (alphaBits != nullptr) {
        *alphaBits = (packed & kIdecFlagAlpha) == 0 ? 0 : ((packed >> 10) & 3) != 0 ? 4 : 8;
    }
    // The first macroblock opens with 01 and five quantiser bits, so byte 8 is 01qqqqqx and the
    // shift drops the x.
    if (quantiser != nullptr) {
        *quantiser = (bytes[8] >> 1) & 0x1F;
    }
    return 1;
}

// Returns 1 on success and 0 on failure. The caller supplies the exact width and height, since the
// stream records them only in macroblocks. If the coded data runs out midway, macroblocks already
// converted remain in pixels.
int32_t IDEC_decode(void* pixels, int32_t pitch, const void* stream, size_t streamLength, int32_t width,
                    int32_t height, int32_t flags) {
    if (stream == nullptr || pixels == nullptr || width <= 0 || height <= 0 || pitch < width * 4 ||
        IDEC_is_idec(stream, streamLength) == 0 || streamLength < kIdecHeaderSize) {
        return 0;
    }
    const bool rowOrder = (flags & kIdecDecodeRowOrder) != 0;
    const auto* bytes = static_cast<const uint8_t*>(stream);
    const int32_t columns = (width + 15) / 16;
    const int32_t rows = (height + 15) / 16;
    if (columns != bytes[2] || rows != bytes[3]) {
        return 0;
    }
    const uint32_t packed = nKJByteOrder::LoadBigEndian<uint32_t>(bytes + 4);
    const size_t length = packed >> 12;
    // The length in the header may be shorter than the buffer but not longer; the alpha plane is
    // located from it, not from streamLength.
    if (length > streamLength || length < kIdecHeaderSize) {
        return 0;
    }

    // The alpha plane: its own rows of the rounded picture, after the zero fill and before the
    // 16-byte trailer in the encoder's streams (at the very end in row-order streams).
    const uint8_t* plane = nullptr;
    const bool fourBit = ((packed >> 10) & 3) != 0;
    // Counts the rounded size: 7 by 5 macroblocks take 112 * 80 = 8960 bytes at 8 bits, or 4480 at
    // 4 bits.
    const size_t planeBytes = static_cast<size_t>(columns) * 16 * rows * 16 / (fourBit ? 2 : 1);
    if ((packed & kIdecFlagAlpha) != 0) {
        const size_t tail = planeBytes + (rowOrder ? 0 : kAlphaTrailer);
        if (tail + kIdecHeaderSize > length) {
            return 0;
        }
        plane = bytes + length - tail;
    }
    // Ends the bit reader where the alpha plane begins, so that alpha bytes are not decoded as
    // picture data.
    const size_t codedLength = plane != nullptr ? static_cast<size_t>(plane - bytes) : length;

    cDecoder decoder(bytes, codedLength, static_cast<int32_t>((packed >> 5) & 0x1F), flags);
    auto* const out = static_cast<uint8_t*>(pixels);
    const int32_t total = columns * rows;
    for (int32_t n = 0; n < total; ++n) {
        // Macroblocks run down the columns unless row order is asked for. With 3 rows, n = 4 is
        // column 1, row 1.
        const int32_t mx = rowOrder ? n % columns : n / rows;
        const int32_t my = rowOrder ? n / columns : n % rows;
        if (!decoder.DecodeMacroblock(n == total - 1)) {
            return 0;
        }
        const int32_t* cb = decoder.Block(4);
        const int32_t* cr = decoder.Block(5);
        for (int32_t y = 0; y < 16; ++y) {
            const int32_t py = my * 16 + y;
            if (py >= height) {
                break;
            }
            for (int32_t x = 0; x < 16; ++x) {
                const int32_t px = mx * 16 + x;
                if (px >= width) {
                    break;
                }
                // Picks one of the four 8x8 luma blocks, then the sample in it: x = 10, y = 3 is
                // block 1, sample 26. Each chroma sample serves 2x2 pixels.
                const int32_t luma = decoder.Block((y / 8) * 2 + x / 8)[(y % 8) * 8 + x % 8];
                const int32_t u = cb[(y / 2) * 8 + x / 2];
                const int32_t v = cr[(y / 2) * 8 + x / 2];
                // Fixed point with 16 fraction bits; 76284 is about 1.164, which widens
                // video-range luma to full range. Samples are centred on zero, so 128 is added
                // back below, and zero luma and chroma give mid grey, 128.
                const int32_t scaled = 76284 * luma + 32752;
                uint8_t* pixel = out + static_cast<size_t>(py) * pitch + static_cast<size_t>(px) * 4;
                // Opaque unless the alpha pass below overwrites it.
                pixel[0] = 255;
                pixel[1] = Clamp255(128 + ((scaled + 104595 * v) >> 16));
                pixel[2] = Clamp255(128 + ((scaled - 25625 * u - 53281 * v) >> 16));
                pixel[3] = Clamp255(128 + ((scaled + 132252 * u) >> 16));
            }
        }
    }

    if (plane != nullptr) {
        const size_t planeWidth = static_cast<size_t>(columns) * 16;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const size_t sample = static_cast<size_t>(y) * planeWidth + x;
                uint8_t alpha;
                if (fourBit) {
                    const uint8_t pair = plane[sample / 2];
                    // The even sample is in the high half of the byte. Multiplying by 17 spreads 0
                    // to 15 over 0 to 255, so 10 becomes 170.
                    alpha = static_cast<uint8_t>(((sample & 1) == 0 ? pair >> 4 : pair & 0x0F) * 17);
                } else {
                    alpha = plane[sample];
                }
                out[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4] = alpha;
            }
        }
    }
    return 1;
}
