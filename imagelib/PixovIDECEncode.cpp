/*
 * Compresses 32-bit pixels, stored as alpha, red, green, blue, into the stream that IDEC_decode
 * reads in its column order. IDEC_encode reserves the header, converts each 16x16 area to four
 * luma and two subsampled chroma blocks, and passes them to cEncoder, which transforms, quantises
 * and codes them through a shared cBitWriter. Macroblocks must go in order, since each DC value is
 * coded as a difference from the one before. End marker, padding, optional alpha plane and trailer
 * follow, and the header is filled in last, once the length is known.
 */
#include "imagelib/PixovIDEC.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/KJByteOrder.h"
#include "imagelib/internal/PixovIDECTables.h"

namespace {

using namespace nPixovIdec;

constexpr uint8_t kEndMarker[4] = {0x00, 0x00, 0x01, 0x34};
constexpr int32_t kTrailerBytes = 16;

// Writes bits most significant first into a buffer of fixed capacity; a write past it marks the
// writer full and is dropped.
class cBitWriter {
public:
    cBitWriter(uint8_t* out, size_t capacity) : mOut(out), mCapacity(capacity) {}

    void Put(uint32_t bits, int32_t count) {
        for (int32_t i = count - 1; i >= 0; --i) {
            mPartial = static_cast<uint8_t>(mPartial << 1 | ((bits >> i) & 1));
            if (++mFilled == 8) {
                PutByte(mPartial);
                mPartial = 0;
                mFilled = 0;
            }
        }
    }
    void Put(const sCode& code) { Put(code.bits, code.length); }

    // Completes a started byte with zero bits: after 3 bits it adds 5. It must come before
    // PutByte, which writes directly and would otherwise overtake the bits still waiting in
    // mPartial.
    void PadToByte() {
        if (mFilled > 0) {
            Put(0, 8 - mFilled);
        }
    }

    void PutByte(uint8_t value) {
        if (mWritten < mCapacity) {
            mOut[mWritten] = value;
        } else {
            mFull = true;
        }
        // Counts dropped bytes too, so Written() is a valid stream length only while Full() is
        // false. Bits of an unfinished byte are not counted.
        ++mWritten;
    }

    size_t Written() const { return mWritten; }
    bool Full() const { return mFull; }

private:
    uint8_t* mOut;
    size_t mCapacity;
    size_t mWritten = 0;
    uint8_t mPartial = 0;
    int32_t mFilled = 0;
    bool mFull = false;
};

// 1 / (k(u) k(v)) with k(0) = sqrt(8) and k(n) = 4 cos(n pi / 16): the scale that turns the
// Arai-Agui-Nakajima outputs into the standard's DCT coefficients.
struct sDctScale {
    float factors[64];
    sDctScale() {
        const double pi = std::acos(-1.0);
        double k[8];
        k[0] = std::sqrt(8.0);
        for (int32_t n = 1; n < 8; ++n) {
            k[n] = 4 * std::cos(n * pi / 16);
        }
        for (int32_t u = 0; u < 8; ++u) {
            for (int32_t v = 0; v < 8; ++v) {
                factors[u * 8 + v] = static_cast<float>(1.0 / (k[u] * k[v]));
            }
        }
    }
};

// The table is computed on first use and then shared.
const sDctScale& DctScale() {
    static const sDctScale scale;
    return scale;
}

// The floating-point Arai-Agui-Nakajima DCT of eight samples `stride` apart, in place.
void ForwardDct8(float* d, int32_t stride) {
    float* p[8];
    for (int32_t i = 0; i < 8; ++i) {
        p[i] = d + i * stride;
    }
    // All eight inputs are read into sums and differences here, before the first output is stored,
    // which is what makes working in place possible.
    const float tmp0 = *p[0] + *p[7], tmp7 = *p[0] - *p[7];
    const float tmp1 = *p[1] + *p[6], tmp6 = *p[1] - *p[6];
    const float tmp2 = *p[2] + *p[5], tmp5 = *p[2] - *p[5];
    const float tmp3 = *p[3] + *p[4], tmp4 = *p[3] - *p[4];

    const float tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const float tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    *p[0] = tmp10 + tmp11;
    *p[4] = tmp10 - tmp11;
    // Even outputs come from the sums above; the odd ones below come from the differences.
    // 0.707106781 is cos(pi / 4).
    const float z1 = (tmp12 + tmp13) * 0.707106781f;
    *p[2] = tmp13 + z1;
    *p[6] = tmp13 - z1;

    const float odd10 = tmp4 + tmp5, odd11 = tmp5 + tmp6, odd12 = tmp6 + tmp7;
    const float z5 = (odd10 - odd12) * 0.382683433f;
    const float z2 = 0.541196100f * odd10 + z5;
    const float z4 = 1.306562965f * odd12 + z5;
    const float z3 = odd11 * 0.707106781f;
    const float z11 = tmp7 + z3, z13 = tmp7 - z3;
    *p[5] = z13 + z2;
    *p[3] = z13 - z2;
    *p[1] = z11 + z4;
    *p[7] = z11 - z4;
}

// Overwrites block with unscaled results, rows first and then columns, and applies the scale once
// at the end. A flat block of 20 reaches 1280 in its first element, and the factor 1 / 8 makes it
// 160.
void ForwardDct(float* block, int32_t* coefficients) {
    for (int32_t r = 0; r < 8; ++r) {
        ForwardDct8(block + r * 8, 1);
    }
    for (int32_t c = 0; c < 8; ++c) {
        ForwardDct8(block + c, 8);
    }
    const sDctScale& scale = DctScale();
    for (int32_t i = 0; i < 64; ++i) {
        coefficients[i] = static_cast<int32_t>(std::trunc(block[i] * scale.factors[i] + 0.5f));
    }
}

void Quantise(int32_t* coefficients, int32_t quantiser) {
    const int32_t x = coefficients[0];
    // DC is divided by 8 whatever the quantiser, matching the decoder's fixed step. Halves round
    // away from zero: 12 gives 2 and -12 gives -2.
    coefficients[0] = x >= 0 ? (x + 4) / 8 : -((4 - x) / 8);
    const int32_t m = 2 * quantiser;
    for (int32_t i = 1; i < 64; ++i) {
        const int32_t value = coefficients[i];
        const int32_t weight = kIntraMatrix[i];
        // Scales the magnitude to 32 / weight, then divides by 4 * quantiser with a bias of 3/8 of
        // a step, so a level rounds up only from 5/8. For 48 with weight 16 and quantiser 8, y is
        // 96 and (96 + 12) / 32 gives 3, which the decoder turns back into 48. The cap of 255 is
        // the largest level the escape code can carry.
        int32_t y = (32 * std::abs(value) + weight / 2) / weight;
        y = std::min((y + ((3 * m + 2) >> 2)) / (2 * m), 255);
        coefficients[i] = value < 0 ? -y : y;
    }
}

// Number of bits needed for a magnitude: 5 gives 3, and 0 gives 0.
int32_t BitLength(int32_t value) {
    int32_t bits = 0;
    while (value > 0) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

class cEncoder {
public:
    cEncoder(uint8_t* out, size_t capacity, int32_t quantiser) : mWriter(out, capacity), mQuantiser(quantiser) {}

    void Macroblock(const float blocks[6][64], bool first);
    cBitWriter& Writer() { return mWriter; }

private:
    void Block(const float* samples, int32_t component, bool luma);

    cBitWriter mWriter;
    int32_t mQuantiser;
    int32_t mPredictors[3] = {0, 0, 0};
};

// Codes one block: the DC difference, then each nonzero level with the count of zeros before it in
// zigzag order, then the end of block code.
void cEncoder::Block(const float* samples, int32_t component, bool luma) {
    float work[64];
    // ForwardDct works in place, and the caller's samples are const.
    std::copy_n(samples, 64, work);
    int32_t coefficients[64];
    ForwardDct(work, coefficients);
    Quantise(coefficients, mQuantiser);

    const int32_t difference = coefficients[0] - mPredictors[component];
    mPredictors[component] = coefficients[0];
    const sCode* sizes = luma ? kLumaDcSizes : kChromaDcSizes;
    const int32_t magnitude = std::abs(difference);
    if (magnitude > 255) {
        std::printf("warning:: DC value out of range (%d)\n", difference);
        mWriter.Put(sizes[8]);
        mWriter.Put(static_cast<uint32_t>(difference < 0 ? difference + 255 : difference) & 0xFF, 8);
    } else {
        const int32_t size = BitLength(magnitude);
        mWriter.Put(sizes[size]);
        if (size > 0) {
            // Negative differences are sent offset so that their top bit is 0, which is how the
            // decoder knows the sign. For -3, size is 2 and the bits are -3 + 3 = 0, sent as 00.
            const int32_t bits = difference < 0 ? difference + (1 << size) - 1 : difference;
            mWriter.Put(static_cast<uint32_t>(bits), size);
        }
    }

    int32_t run = 0;
    for (int32_t position = 1; position < 64; ++position) {
        const int32_t level = coefficients[kZigzag[position]];
        if (level == 0) {
            ++run;
            continue;
        }
        const int32_t magnitudeLevel = std::abs(level);
        // Only pairs in these ranges are looked up by run and level. When the code returned has no
        // length, the pair is written as an escape instead.
        const bool tabled = (run < 2 && magnitudeLevel <= 40) || (run < 32 && magnitudeLevel <= 5);
        const sCode& code = tabled ? CoefficientCode(run, magnitudeLevel) : CoefficientCode(-1, 0);
        if (code.length > 0) {
            mWriter.Put(code);
            mWriter.Put(level < 0 ? 1 : 0, 1);
        } else {
            mWriter.Put(kEscapeBits, kEscapeLength);
            mWriter.Put(static_cast<uint32_t>(run), 6);
            if (level > 127) {
                // 0x00 and 0x80 are prefixes for a second byte, so -128 cannot go out as a single
                // byte and is sent as 0x80 0x80.
                mWriter.Put(0x00, 8);
                mWriter.Put(static_cast<uint32_t>(level), 8);
            } else if (level < -127) {
                mWriter.Put(0x80, 8);
                mWriter.Put(static_cast<uint32_t>(level) & 0xFF, 8);
            } else {
                mWriter.Put(static_cast<uint32_t>(level) & 0xFF, 8);
            }
        }
        run = 0;
    }
    // Zeros after the last nonzero level are not written; the decoder has already cleared its
    // block.
    mWriter.Put(kEndOfBlockBits, kEndOfBlockLength);
}

void cEncoder::Macroblock(const float blocks[6][64], bool first) {
    if (first) {
        mWriter.Put(0x1, 2);  // intra with quantiser
        // Sent once; the decoder keeps it for the macroblocks that follow.
        mWriter.Put(static_cast<uint32_t>(mQuantiser), 5);
    } else {
        mWriter.Put(0x3, 2);  // address increment 1, intra
    }
    for (int32_t index = 0; index < 6; ++index) {
        Block(blocks[index], index < 4 ? 0 : index - 3, index < 4);
    }
}

} // namespace

// Returns the stream length in bytes, or 0 for bad arguments or a buffer that is too small. An
// alphaDepth of 0 selects 8-bit alpha and 1 selects 4-bit; it is also stored in the header.
uint32_t IDEC_encode(const void* pixels, void* stream, size_t capacity, int32_t width, int32_t height,
                     int32_t pitch, int32_t flags, int32_t quantiser, int32_t alphaDepth) {
    if (pixels == nullptr || stream == nullptr || width <= 0 || height <= 0 || pitch < width * 4 || quantiser < 1 ||
        quantiser > 31 || alphaDepth < 0 || alphaDepth > 1) {
        return 0;
    }
    const int32_t columns = (width + 15) / 16;
    const int32_t rows = (height + 15) / 16;
    if (columns > kIdecMaxMacroblocks || rows > kIdecMaxMacroblocks) {
        return 0;
    }
    const auto* const source = static_cast<const uint8_t*>(pixels);
    auto* const out = static_cast<uint8_t*>(stream);
    // The length gets 20 bits in the header, so the stream is capped even if the buffer is larger.
    const size_t limit = std::min<size_t>(capacity, kIdecMaxLength);
    cEncoder encoder(out, limit, quantiser);
    cBitWriter& writer = encoder.Writer();
    // Reserves the 8 header bytes.
    writer.Put(0, 32);
    writer.Put(0, 32);

    // The last macroblocks repeat the picture's edge pixels.
    auto pixelAt = [&](int32_t x, int32_t y) {
        return source + static_cast<size_t>(std::min(y, height - 1)) * pitch + static_cast<size_t>(std::min(x, width - 1)) * 4;
    };
    // Columns outside, rows inside: the decoder expects this order when its row order flag is
    // clear.
    for (int32_t mx = 0; mx < columns; ++mx) {
        for (int32_t my = 0; my < rows; ++my) {
            float blocks[6][64];
            float cb[16][16];
            float cr[16][16];
            for (int32_t y = 0; y < 16; ++y) {
                for (int32_t x = 0; x < 16; ++x) {
                    const uint8_t* pixel = pixelAt(mx * 16 + x, my * 16 + y);
                    const float red = pixel[1], green = pixel[2], blue = pixel[3];
                    // Luma is reduced to video range by 219 / 256 and centred on zero: black gives
                    // 16.5 - 128 + 0.5 = -111. Grey pixels have no colour difference, so both
                    // chroma values are 0.
                    const float luminance = 0.299f * red + 0.587f * green + 0.114f * blue;
                    blocks[(y / 8) * 2 + x / 8][(y % 8) * 8 + x % 8] =
                        std::trunc(0.85546875f * luminance + 16.5f - 128.0f + 0.5f);
                    cb[y][x] = std::trunc(0.875f * (0.5643341f * (blue - luminance)) + 0.5f);
                    cr[y][x] = std::trunc(0.875f * (0.7132668f * (red - luminance)) + 0.5f);
                }
            }
            for (int32_t y = 0; y < 8; ++y) {
                for (int32_t x = 0; x < 8; ++x) {
                    blocks[4][y * 8 + x] =
                        0.25f * (cb[2 * y][2 * x] + cb[2 * y][2 * x + 1] + cb[2 * y + 1][2 * x] + cb[2 * y + 1][2 * x + 1]);
                    blocks[5][y * 8 + x] =
                        0.25f * (cr[2 * y][2 * x] + cr[2 * y][2 * x + 1] + cr[2 * y + 1][2 * x] + cr[2 * y + 1][2 * x + 1]);
                }
            }
            encoder.Macroblock(blocks, mx == 0 && my == 0);
            if (writer.Full()) {
                return 0;
            }
        }
    }

    writer.PadToByte();
    for (const uint8_t byte : kEndMarker) {
        writer.PutByte(byte);
    }
    // Brings the alpha plane, or the trailer if there is none, to a multiple of 16 bytes from the
    // start.
    while (writer.Written() % 16 != 0) {
        writer.PutByte(0);
    }
    if ((flags & kIdecFlagAlpha) != 0) {
        const int32_t sampleBits = alphaDepth == 0 ? 8 : 4;
        for (int32_t y = 0; y < rows * 16; ++y) {
            for (int32_t x = 0; x < columns * 16; ++x) {
                const uint8_t alpha = pixelAt(x, y)[0];
                // A macroblock holds 256 samples, so even 4-bit alpha ends on a whole byte, and
                // the trailer can follow without padding.
                writer.Put(sampleBits == 8 ? alpha : alpha >> 4, sampleBits);
            }
        }
    }
    for (int32_t i = 0; i < kTrailerBytes; ++i) {
        writer.PutByte(0);
    }
    // Covers everything written since the last macroblock. It must precede the header, which goes
    // straight into out without the writer's capacity check.
    if (writer.Full()) {
        return 0;
    }
    const auto length = static_cast<uint32_t>(writer.Written());
    out[0] = 0x4D;
    out[1] = 0x47;
    out[2] = static_cast<uint8_t>(columns);
    out[3] = static_cast<uint8_t>(rows);
    // Length 4096, alphaDepth 1, quantiser 8 and no flags pack to 0x01000500.
    const uint32_t packed = length << 12 | static_cast<uint32_t>(alphaDepth) << 10 |
                            static_cast<uint32_t>(quantiser) << 5 | (static_cast<uint32_t>(flags) & 0x1F);
    nKJByteOrder::StoreBigEndian(packed, out + 4);
    return length;
}
