/*
 * Tests the IDEC picture codec, an intra-only macroblock format close to MPEG video, from its code
 * tables up to whole pictures. Strings of 0 and 1 stand for bit streams: cases join code
 * fragments, a helper wraps them in header, trailer and padding, and the result is decoded or
 * compared byte for byte with the encoder's output. Larger cases draw synthetic pictures, code
 * them both ways, and measure the loss as PSNR or set it against libjpeg and ffmpeg. The encode
 * and decode helpers check success themselves, and the random generators have fixed seeds.
 */
#include "imagelib/PixovIDEC.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "imagelib/internal/PixovIDECTables.h"
#include "imagelib/tests/PixovTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A picture of 4-byte pixels (alpha, red, green, blue), rows packed.
struct sPicture {
    int32_t width;
    int32_t height;
    Bytes pixels;
    // The cast comes before the multiplication so that the offset is computed in size_t. Some
    // callers pass the x just after a span of pixels to get its end pointer.
    uint8_t* At(int32_t x, int32_t y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* At(int32_t x, int32_t y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

sPicture Uniform(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue) {
    sPicture picture{width, height, {}};
    for (int32_t i = 0; i < width * height; ++i) {
        picture.pixels.insert(picture.pixels.end(), {255, red, green, blue});
    }
    return picture;
}

// A photograph-like scene: shaded objects with edges, fine texture and sensor noise.
sPicture Photo(int32_t side, uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 3.0);
    sPicture picture{side, side, Bytes(static_cast<size_t>(side) * side * 4)};
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            const double u = double(x) / side, v = double(y) / side;
            double r = 90 + 80 * v + 20 * std::sin(u * 9), g = 120 + 60 * std::cos(u * 4 + v * 3), b = 170 - 90 * v;
            const double dx = u - 0.35, dy = v - 0.55;
            if (dx * dx + dy * dy < 0.05) {  // a shaded ball
                const double light = 1.2 - 3 * (dx + 0.1) * (dx + 0.1) - 3 * (dy + 0.1) * (dy + 0.1);
                r = 200 * light, g = 70 * light, b = 40 * light;
            }
            if (u > 0.6 && v > 0.2 && v < 0.8) {  // a striped box
                const double stripe = std::sin(y * 0.35) > 0 ? 1.0 : 0.75;
                r = 60 * stripe + 30 * u, g = 140 * stripe, b = 90 * stripe;
            }
            // Grain is one value for all three channels, so it acts on brightness; the noise is
            // drawn per channel and also disturbs the chroma.
            const double grain = 6 * std::sin(x * 1.7 + std::sin(y * 0.9) * 3);
            uint8_t* pixel = picture.At(x, y);
            pixel[0] = 255;
            pixel[1] = static_cast<uint8_t>(std::clamp(r + grain + noise(random), 0.0, 255.0));
            pixel[2] = static_cast<uint8_t>(std::clamp(g + grain + noise(random), 0.0, 255.0));
            pixel[3] = static_cast<uint8_t>(std::clamp(b + grain + noise(random), 0.0, 255.0));
        }
    }
    return picture;
}

// Divides by side - 1, so side must be at least 2. The last column and the last row reach exactly
// 255, and so does the diagonal sum in the far corner.
sPicture Gradient(int32_t side) {
    sPicture picture{side, side, Bytes(static_cast<size_t>(side) * side * 4)};
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            uint8_t* pixel = picture.At(x, y);
            pixel[0] = 255;
            pixel[1] = static_cast<uint8_t>(x * 255 / (side - 1));
            pixel[2] = static_cast<uint8_t>(y * 255 / (side - 1));
            pixel[3] = static_cast<uint8_t>((x + y) * 255 / (2 * side - 2));
        }
    }
    return picture;
}

// Encodes into a buffer of kIdecMaxLength bytes and cuts it to the length returned. Rows are
// packed, so the pitch is width x 4. A refused picture fails the check here and gives back an
// empty stream.
Bytes Encode(const sPicture& picture, int32_t quantiser, int32_t flags = 0, int32_t depth = 0) {
    Bytes stream(kIdecMaxLength);
    const uint32_t length = IDEC_encode(picture.pixels.data(), stream.data(), stream.size(), picture.width,
                                        picture.height, picture.width * 4, flags, quantiser, depth);
    EXPECT_GT(length, 0u);
    stream.resize(length);
    return stream;
}

// The caller supplies the size in pixels because the stream counts whole macroblocks. After a
// failure the picture still has its full size, so later comparisons stay in bounds.
sPicture Decode(const Bytes& stream, int32_t width, int32_t height, int32_t flags = 0) {
    sPicture picture{width, height, Bytes(static_cast<size_t>(width) * height * 4)};
    EXPECT_EQ(IDEC_decode(picture.pixels.data(), width * 4, stream.data(), stream.size(), width, height, flags), 1);
    return picture;
}

// Alpha, the first byte of each pixel, is left out. The floor of 1e-9 on the mean square keeps the
// result finite for identical pictures, at about 138 dB. Both pictures must have the same size,
// since b is indexed by a's length.
double Psnr(const sPicture& a, const sPicture& b) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        if (i % 4 != 0) {
            const double d = double(a.pixels[i]) - double(b.pixels[i]);
            sum += d * d;
            ++count;
        }
    }
    return 10 * std::log10(255.0 * 255.0 / std::max(sum / count, 1e-9));
}

// Bits as text ("0101...") to bytes, zero-padded to a byte boundary.
Bytes BitsToBytes(const std::string& bits) {
    Bytes bytes((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == '1') {
            bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (0x80 >> (i % 8)));
        }
    }
    return bytes;
}

// Starts at the given byte, so passing 8 skips the header. Padding bits at the end come back as
// zeros.
std::string BytesToBits(const Bytes& bytes, size_t from) {
    std::string bits;
    for (size_t i = from; i < bytes.size(); ++i) {
        for (int b = 7; b >= 0; --b) {
            bits += ((bytes[i] >> b) & 1) ? '1' : '0';
        }
    }
    return bits;
}

std::string Bits(uint32_t value, int count) {
    std::string bits;
    for (int b = count - 1; b >= 0; --b) {
        bits += ((value >> b) & 1) ? '1' : '0';
    }
    return bits;
}

// A one-macroblock stream around hand-written macroblock bits, with the encoder's trailer.
Bytes Stream(const std::string& macroblockBits, int32_t quantiser, int32_t columns = 1, int32_t rows = 1) {
    Bytes stream = {0x4D, 0x47, uint8_t(columns), uint8_t(rows), 0, 0, 0, 0};
    const Bytes body = BitsToBytes(macroblockBits);
    stream.insert(stream.end(), body.begin(), body.end());
    stream.insert(stream.end(), {0x00, 0x00, 0x01, 0x34});
    while (stream.size() % 16 != 0) {
        stream.push_back(0);
    }
    stream.resize(stream.size() + 16, 0);
    // The length is known only after the padding, so the field is filled in last.
    const uint32_t packed = uint32_t(stream.size()) << 12 | uint32_t(quantiser) << 5;
    for (int i = 0; i < 4; ++i) {
        stream[4 + i] = static_cast<uint8_t>(packed >> (24 - 8 * i));
    }
    return stream;
}

// A macroblock is six blocks, four luma and then two chroma. Each is a DC size code, its value
// bits and coefficient codes if there are any, and an end mark; with these pieces an empty block
// takes five bits for luma and four for chroma.
const std::string kZeroLuma = "100";
const std::string kZeroChroma = "00";
const std::string kEnd = "10";

TEST(PixovIDEC, CoefficientTableIsTheStandardsPrefixCode) {
    // Every 16-bit pattern not starting with twelve zeros starts exactly one code: the code space is
    // full (Kraft sum 1 - 2^-12) with 111 run and level pairs, end of block and escape.
    double kraft = 0;
    int32_t pairs = 0;
    for (int32_t run = 0; run < 32; ++run) {
        for (int32_t level = 1; level <= 40; ++level) {
            const nPixovIdec::sCode& code = nPixovIdec::CoefficientCode(run, level);
            if (code.length == 0) {
                continue;
            }
            ++pairs;
            kraft += std::ldexp(1.0, -code.length);
            // The lookup takes the next 16 bits of a stream, so a code is moved to the top and
            // followed by zeros: 011 becomes 0x6000.
            const auto& entry = nPixovIdec::CoefficientEntry(uint32_t(code.bits) << (16 - code.length));
            ASSERT_EQ(entry.kind, nPixovIdec::kCoefficient);
            ASSERT_EQ(entry.run, run);
            ASSERT_EQ(entry.level, level);
            ASSERT_EQ(entry.length, code.length);
        }
    }
    EXPECT_EQ(pairs, 111);
    // The two-bit end mark takes a quarter of the code space and the six-bit escape a 64th.
    EXPECT_EQ(kraft + 0.25 + 1.0 / 64, 1.0 - 1.0 / 4096);
    for (uint32_t peeked = 0; peeked < 65536; ++peeked) {
        // Values below 16 start with twelve zeros and must come back with length 0, which stands
        // for no code.
        ASSERT_EQ(nPixovIdec::CoefficientEntry(peeked).length == 0, peeked < 16) << peeked;
    }
    // A few codes as printed in the standard.
    EXPECT_EQ(nPixovIdec::CoefficientCode(1, 1).bits, 0b011);
    EXPECT_EQ(nPixovIdec::CoefficientCode(0, 40).bits, 0b000000000010000);
    EXPECT_EQ(nPixovIdec::CoefficientCode(31, 1).length, 16);
    EXPECT_EQ(nPixovIdec::CoefficientCode(2, 6).length, 0);
}

TEST(PixovIDEC, UniformMacroblockIsDcCodesOnly) {
    // Grey 130 converts to Y = Cb = Cr = 0: every DC difference is 0, sent as the size-0 code with no
    // value bits (100 for luma, 00 for chroma), and no AC coefficients.
    const Bytes one = Encode(Uniform(16, 16, 130, 130, 130), 5);
    // 01 announces a macroblock that carries a quantiser, whose five bits follow.
    const std::string firstMacroblock =
        "01" + Bits(5, 5) + (kZeroLuma + kEnd) + (kZeroLuma + kEnd) + (kZeroLuma + kEnd) + (kZeroLuma + kEnd) +
        (kZeroChroma + kEnd) + (kZeroChroma + kEnd);
    EXPECT_EQ(one, Stream(firstMacroblock, 5));
    // alphaBits starts at -1, so the 0 expected for a stream without alpha must have been written.
    int32_t width = 0, height = 0, alphaBits = -1, quantiser = 0, length = 0;
    EXPECT_EQ(IDEC_decodeinfo(one.data(), one.size(), &width, &height, &alphaBits, &quantiser, &length), 1);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(alphaBits, 0);
    EXPECT_EQ(quantiser, 5);
    EXPECT_EQ(length, int32_t(one.size()));

    // Two by two macroblocks: each later one is 1 1 and the same six codes.
    std::string later = "11";
    for (int i = 0; i < 4; ++i) later += kZeroLuma + kEnd;
    later += kZeroChroma + kEnd + kZeroChroma + kEnd;
    const Bytes four = Encode(Uniform(32, 32, 130, 130, 130), 5);
    EXPECT_EQ(four, Stream(firstMacroblock + later + later + later, 5, 2, 2));

    const sPicture decoded = Decode(four, 32, 32);
    for (size_t i = 0; i < decoded.pixels.size(); i += 4) {
        // 130 is the encoder's zero level, while the decoder turns zero samples into 128, so the
        // grey comes back two lower.
        ASSERT_EQ(Bytes(decoded.pixels.begin() + i, decoded.pixels.begin() + i + 4), (Bytes{255, 128, 128, 128}));
    }
}

TEST(PixovIDEC, OddSizesRoundUpToMacroblocks) {
    const sPicture source = Photo(32, 4);
    sPicture picture{20, 10, {}};  // exactly the picture: the encoder pads by itself
    for (int32_t y = 0; y < 10; ++y) {
        picture.pixels.insert(picture.pixels.end(), source.At(0, y), source.At(20, y));
    }
    const Bytes stream = Encode(picture, 4);
    // 20 pixels take two macroblocks and 10 rows take one.
    EXPECT_EQ(stream[2], 2);
    EXPECT_EQ(stream[3], 1);
    // The decoder writes only the 20 x 10 pixels asked for.
    Bytes pixels(20 * 10 * 4 + 64, 0xEE);
    ASSERT_EQ(IDEC_decode(pixels.data(), 80, stream.data(), stream.size(), 20, 10, 0), 1);
    EXPECT_TRUE(std::all_of(pixels.end() - 64, pixels.end(), [](uint8_t v) { return v == 0xEE; }));
    sPicture decoded{20, 10, Bytes(pixels.begin(), pixels.end() - 64)};
    EXPECT_GT(Psnr(picture, decoded), 28.0);
    // The caller's size must match the stream's macroblocks.
    EXPECT_EQ(IDEC_decode(pixels.data(), 80, stream.data(), stream.size(), 20, 17, 0), 0);
    EXPECT_EQ(IDEC_decode(pixels.data(), 200, stream.data(), stream.size(), 50, 10, 0), 0);
}

// The standard's inverse DCT in floating point for one coefficient.
double Basis(int32_t u, int32_t v, int32_t x, int32_t y, double value) {
    const double pi = std::acos(-1.0);
    const double cu = u == 0 ? std::sqrt(0.5) : 1.0, cv = v == 0 ? std::sqrt(0.5) : 1.0;
    return 0.25 * cu * cv * value * std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
}

TEST(PixovIDEC, EscapesCarryLongLevels) {
    // Level 200 at run 10 is escape, 001010, 0x00, 200; -200 is escape, 001010, 0x80, 0x38. The
    // coefficient lands at scan position 11 (natural row 3, column 1, weight 22): 200 x 1 x 22 / 8.
    for (const int32_t level : {200, -200}) {
        SCOPED_TRACE(level);
        // The last byte of the negative form is the level modulo 256: 256 - 200 = 56 = 0x38.
        const std::string escape = "000001" + Bits(10, 6) + (level > 0 ? Bits(0x00, 8) + Bits(200, 8)
                                                                         : Bits(0x80, 8) + Bits(0x38, 8));
        const std::string bits = "01" + Bits(1, 5) + kZeroLuma + escape + kEnd + kZeroLuma + kEnd + kZeroLuma +
                                 kEnd + kZeroLuma + kEnd + kZeroChroma + kEnd + kZeroChroma + kEnd;
        const sPicture decoded = Decode(Stream(bits, 1), 16, 16);
        // 200 x 22 / 8 is exactly 550, so the integer division loses nothing for either sign.
        const double coefficient = level * 22 / 8;
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                const double luma = Basis(1, 3, x, y, coefficient);
                // Chroma is zero here, so the three colours are equal and checking one channel is
                // enough. The factor 76284 / 65536, about 1.164, is the decoder's luma gain.
                const double expected = std::clamp(128 + luma * 76284 / 65536, 0.0, 255.0);
                ASSERT_NEAR(decoded.At(x, y)[2], expected, 2.5) << x << "," << y;
            }
        }
    }
    // The encoder caps levels at 255 and sends them with the escape's two-byte forms.
    sPicture stripes = Uniform(16, 16, 0, 0, 0);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // Half a cosine period across each eight samples puts the energy into the first
            // horizontal coefficient. No other coefficient comes before it, hence run 0 in the
            // bits searched for.
            const uint8_t v = static_cast<uint8_t>(std::clamp(130 + 120 * std::cos((2 * (x % 8) + 1) * std::acos(-1.0) / 16), 0.0, 255.0));
            stripes.At(x, y)[1] = stripes.At(x, y)[2] = stripes.At(x, y)[3] = v;
        }
    }
    const std::string coded = BytesToBits(Encode(stripes, 1), 8);
    EXPECT_NE(coded.find("000001" + Bits(0, 6) + Bits(0x00, 8) + Bits(255, 8)), std::string::npos);
    // Mirrors the picture about 130, v to 260 - v, which reverses the sign of the coefficient. The
    // colours lie between 12 and 247, so the limits do not act on them, and the next line sets
    // alpha back to 255.
    for (auto& v : stripes.pixels) v = static_cast<uint8_t>(v == 255 ? 255 : 260 - v > 255 ? 0 : 260 - v);
    for (size_t i = 0; i < stripes.pixels.size(); i += 4) stripes.pixels[i] = 255;
    const std::string negative = BytesToBits(Encode(stripes, 1), 8);
    EXPECT_NE(negative.find("000001" + Bits(0, 6) + Bits(0x80, 8) + Bits(0x01, 8)), std::string::npos);
}

TEST(PixovIDEC, DecodeStartsFromTheHeadersQuantiser) {
    // A first macroblock without a quantiser code takes the header's scale.
    const std::string blocks = kZeroLuma + "0101" "0" + kEnd + kZeroLuma + kEnd + kZeroLuma + kEnd + kZeroLuma + kEnd +
                               kZeroChroma + kEnd + kZeroChroma + kEnd;  // run 2, level 1 in the first block
    const sPicture withCode = Decode(Stream("01" + Bits(9, 5) + blocks, 9), 16, 16);
    const sPicture fromHeader = Decode(Stream("1" + blocks, 9), 16, 16);
    EXPECT_EQ(withCode.pixels, fromHeader.pixels);
    const sPicture otherScale = Decode(Stream("1" + blocks, 20), 16, 16);
    EXPECT_NE(withCode.pixels, otherScale.pixels);
}

TEST(PixovIDEC, RowOrderAndLongEscapes) {
    const sPicture picture = Photo(32, 6);
    const Bytes stream = Encode(picture, 3);
    const sPicture columns = Decode(stream, 32, 32);
    const sPicture rows = Decode(stream, 32, 32, kIdecDecodeRowOrder);
    // The second coded macroblock lands below the first in column order and beside it in row order.
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(Bytes(rows.At(16 + x, y), rows.At(16 + x, y) + 4),
                      Bytes(columns.At(x, 16 + y), columns.At(x, 16 + y) + 4));
        }
    }
    // The 12-bit escape level of the row-order variant: 200 at run 10 as 0x0C8.
    const std::string escape = "000001" + Bits(10, 6) + Bits(200, 12);
    const std::string bits = "01" + Bits(1, 5) + kZeroLuma + escape + kEnd + kZeroLuma + kEnd + kZeroLuma + kEnd +
                             kZeroLuma + kEnd + kZeroChroma + kEnd + kZeroChroma + kEnd;
    const std::string shortBits = "01" + Bits(1, 5) + kZeroLuma + "000001" + Bits(10, 6) + Bits(0, 8) + Bits(200, 8) +
                                  kEnd + kZeroLuma + kEnd + kZeroLuma + kEnd + kZeroLuma + kEnd + kZeroChroma + kEnd +
                                  kZeroChroma + kEnd;
    // Both streams hold the same level, 200 at run 10. An escape read with the wrong width would
    // misplace the bits after it.
    EXPECT_EQ(Decode(Stream(bits, 1), 16, 16, kIdecDecodeRowOrder | kIdecDecodeLongEscape).pixels,
              Decode(Stream(shortBits, 1), 16, 16).pixels);
    // With the alternative table the same block is written with its codes: run 2 level 1 is 00101, end of
    // block 0110; run 0 level 1 (10 there) would end the block in the standard table.
    const std::string alternative = "01" + Bits(1, 5) + kZeroLuma + "00101" "0" "10" "1" "0110" + kZeroLuma +
                                    "0110" + kZeroLuma + "0110" + kZeroLuma + "0110" + kZeroChroma + "0110" +
                                    kZeroChroma + "0110";
    const std::string standard = "01" + Bits(1, 5) + kZeroLuma + "0101" "0" "11" "1" + kEnd + kZeroLuma + kEnd +
                                 kZeroLuma + kEnd + kZeroLuma + kEnd + kZeroChroma + kEnd + kZeroChroma + kEnd;
    const int32_t kAlternative = kIdecDecodeRowOrder | kIdecDecodeLongEscape | kIdecDecodeAlternativeTable;
    EXPECT_EQ(Decode(Stream(alternative, 1), 16, 16, kAlternative).pixels, Decode(Stream(standard, 1), 16, 16).pixels);
    // The alternative table needs both other row-order bits; alone it changes nothing.
    EXPECT_EQ(Decode(Stream(standard, 1), 16, 16, kIdecDecodeRowOrder | kIdecDecodeAlternativeTable).pixels,
              Decode(Stream(standard, 1), 16, 16).pixels);
}

TEST(PixovIDEC, AlternativeTableIsAPrefixCode) {
    // Patterns below 512 are the standard table's; above, every pattern starts exactly one code: the whole
    // range a code's prefix covers holds that code, so no code is a prefix of another and none is missing.
    for (uint32_t peeked = 0; peeked < 65536; ++peeked) {
        const auto& entry = nPixovIdec::AlternativeCoefficientEntry(peeked);
        if (peeked < 512) {
            const auto& standard = nPixovIdec::CoefficientEntry(peeked);
            // The two lookups may share one entry or hold equal copies; either passes.
            ASSERT_EQ(&entry == &standard || (entry.length == standard.length && entry.run == standard.run &&
                                              entry.level == standard.level && entry.kind == standard.kind),
                      true)
                << peeked;
            continue;
        }
        ASSERT_GT(entry.length, 0) << peeked;
        // Clearing the bits after the code gives the lowest pattern that starts with it, and
        // filling them gives the highest. For the code 0110 and the pattern 0x6ABC these are
        // 0x6000 and 0x6FFF, and both must yield the same entry.
        const uint32_t first = peeked >> (16 - entry.length) << (16 - entry.length);
        const auto& head = nPixovIdec::AlternativeCoefficientEntry(first);
        const auto& tail = nPixovIdec::AlternativeCoefficientEntry(first + (1u << (16 - entry.length)) - 1);
        ASSERT_TRUE(head.length == entry.length && head.run == entry.run && head.level == entry.level &&
                    tail.length == entry.length && tail.run == entry.run && tail.level == entry.level)
            << peeked;
    }
    EXPECT_EQ(nPixovIdec::AlternativeCoefficientEntry(0b0110u << 12).kind, nPixovIdec::kEndOfBlock);
    EXPECT_EQ(nPixovIdec::AlternativeCoefficientEntry(0b000001u << 10).kind, nPixovIdec::kEscape);
}

// MPEG-2 video from ffmpeg, turned into row-order IDEC streams. A picture one macroblock row high is one
// slice; after the slice header and the first address increment its macroblocks are the row-order
// syntax (type, optional quantiser, six blocks, the next increment), with 12-bit escapes.
struct sMpegVideo {
    std::vector<Bytes> streams;  // one IDEC stream per picture
    int32_t alternativeTables = 0;  // pictures whose coding extension selects the alternative intra codes
};

// Splits the video at the start codes 00 00 01 and uses three kinds of unit: sequence headers and
// picture coding extensions are checked for the settings IDEC shares, and slices become streams.
// The width in macroblocks comes from the caller, as the video's own size is skipped.
sMpegVideo IdecFromMpeg2(const Bytes& video, int32_t columns) {
    sMpegVideo result;
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 < video.size(); ++i) {
        if (video[i] == 0 && video[i + 1] == 0 && video[i + 2] == 1) {
            starts.push_back(i);
        }
    }
    // The end of the data acts as one more start, so the final unit has an end too.
    starts.push_back(video.size());
    for (size_t n = 0; n + 1 < starts.size(); ++n) {
        const uint8_t code = video[starts[n] + 3];
        const std::string bits =
            BytesToBits(Bytes(video.begin() + starts[n] + 4, video.begin() + starts[n + 1]), 0);
        size_t at = 0;
        auto take = [&](int count) {
            uint32_t value = 0;
            // Past the end the reader gives zeros and stays where it is, so a short unit is not
            // overread.
            for (int i = 0; i < count; ++i) value = value << 1 | (at < bits.size() && bits[at++] == '1');
            return value;
        };
        if (code == 0xB3) {  // sequence header: the default intra matrix
            // These 62 bits are the fields before the flag for a loaded intra matrix: size, aspect
            // ratio, frame rate, bit rate, marker, buffer size and the constrained flag.
            take(12 + 12 + 4 + 4 + 18 + 1 + 10 + 1);
            EXPECT_EQ(take(1), 0u) << "a loaded intra matrix";
        } else if (code == 0xB5 && bits.compare(0, 4, "1000") == 0) {  // picture coding extension
            // Skips the four-bit extension id and the four motion codes of four bits each.
            take(4 + 16);
            EXPECT_EQ(take(2), 0u) << "intra DC precision";
            EXPECT_EQ(take(2), 3u) << "picture structure";
            take(1);
            EXPECT_EQ(take(1), 1u) << "frame DCT";
            take(1);
            EXPECT_EQ(take(1), 0u) << "linear quantiser scale";
            result.alternativeTables += static_cast<int32_t>(take(1));
            EXPECT_EQ(take(1), 0u) << "alternate scan";
        } else if (code >= 0x01 && code <= 0xAF) {
            EXPECT_EQ(code, 1) << "one slice per picture";
            // The slice's scale goes into the IDEC header, since the first macroblock may leave
            // its quantiser out.
            const uint32_t quantiser = take(5);
            if (take(1) == 1) {
                take(1 + 1 + 7);
                while (take(1) == 1) take(8);
            }
            EXPECT_EQ(take(1), 1u) << "first address increment";
            // The remaining bits start at the first macroblock's type, where an IDEC body starts
            // as well; that is why the increment just read is dropped.
            Bytes stream = Stream(bits.substr(at), static_cast<int32_t>(quantiser), columns, 1);
            result.streams.push_back(std::move(stream));
        }
    }
    return result;
}

TEST(PixovIDEC, AlternativeTableDecodesMpeg2Video) {
    using namespace vx::pixovtest;
    const std::string ffmpeg = Tool("ffmpeg");
    TempFolder folder;
    constexpr int32_t kColumns = 8, kWidth = kColumns * 16, kHeight = 16, kFrames = 30;
    // One luma byte per pixel and two chroma planes of half the width and height: 2048 + 2 x 512 =
    // 3072 bytes.
    constexpr size_t kFrameBytes = kWidth * kHeight * 3 / 2;
    // Frames of 4:2:0 samples, each macroblock its own kind of content: noise of growing strength, ramps,
    // stripes, edges and flat areas, kept inside 24..231 so that nothing overshoots the sample range.
    std::mt19937 random(35);
    Bytes raw(kFrameBytes * kFrames);
    for (int32_t f = 0; f < kFrames; ++f) {
        uint8_t* frame = raw.data() + kFrameBytes * f;
        auto sample = [&](int32_t x, int32_t y, int32_t planeWidth) {
            // This is the macroblock column for luma and chroma planes alike. Adding the frame
            // number below moves each column on to the next kind of content with every frame.
            const int32_t block = x * kColumns / planeWidth;
            const int32_t kind = (f + block) % 5;
            const double strength = 4 + 6 * f;
            double v = 128;
            if (kind == 0) v += std::uniform_real_distribution<double>(-strength, strength)(random);
            if (kind == 1) v += (x % 16 - 8) * 0.2 * f + (y - 8) * 3.0;
            if (kind == 2) v += 80 * std::sin((x + y * (f % 3)) * (0.3 + 0.1 * (f % 7)));
            if (kind == 3) v += ((x / (1 + f % 4) + y / 3) % 2 == 0 ? 70 : -70);
            if (kind == 4) v += f + std::uniform_real_distribution<double>(-2, 2)(random);
            return static_cast<uint8_t>(std::clamp(v, 24.0, 231.0));
        };
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) frame[y * kWidth + x] = sample(x, y, kWidth);
        }
        for (int32_t p = 0; p < 2; ++p) {
            uint8_t* plane = frame + kWidth * kHeight + p * (kWidth / 2) * (kHeight / 2);
            for (int32_t y = 0; y < kHeight / 2; ++y) {
                for (int32_t x = 0; x < kWidth / 2; ++x) plane[y * (kWidth / 2) + x] = sample(x, y * 2, kWidth / 2);
            }
        }
    }
    WriteFileBytes(folder.Path("in.yuv"), raw);

    for (const int32_t quantiser : {1, 2, 5, 12, 31}) {
        SCOPED_TRACE(testing::Message() << "q " << quantiser);
        sMpegVideo videos[2];
        Bytes decoded[2];
        for (const int32_t table : {0, 1}) {
            const std::string name = folder.Path("v" + std::to_string(table));
            // A group size of 1 makes every frame intra, as IDEC has no prediction between
            // pictures. The coefficient table is the only coding option that differs between the
            // two videos.
            const CommandResult encoded = RunCommand(
                ffmpeg + " -v error -y -f rawvideo -pix_fmt yuv420p -s 128x16 -r 25 -i '" + folder.Path("in.yuv") +
                "' -c:v mpeg2video -intra_vlc " + std::to_string(table) + " -g 1 -bf 0 -qmin 1 -qmax 31 -qscale:v " +
                std::to_string(quantiser) + " -f mpeg2video '" + name + ".m2v' 2>&1");
            ASSERT_EQ(encoded.status, 0) << encoded.output;
            const CommandResult back = RunCommand(ffmpeg + " -v error -y -i '" + name +
                                                  ".m2v' -f rawvideo -pix_fmt yuv420p '" + name + ".yuv' 2>&1");
            ASSERT_EQ(back.status, 0) << back.output;
            videos[table] = IdecFromMpeg2(ReadFileBytes(name + ".m2v"), kColumns);
            decoded[table] = ReadFileBytes(name + ".yuv");
            // Stopping here keeps the frame loop below from indexing streams or samples that do
            // not exist.
            ASSERT_EQ(videos[table].streams.size(), size_t{kFrames});
            ASSERT_EQ(decoded[table].size(), raw.size());
        }
        EXPECT_EQ(videos[0].alternativeTables, 0);
        EXPECT_EQ(videos[1].alternativeTables, kFrames);
        for (int32_t f = 0; f < kFrames; ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            // Flags 7 are for the alternative codes, flags 3 for the standard ones.
            const sPicture ours = Decode(videos[1].streams[f], kWidth, kHeight, 7);
            // The same coefficients in the standard codes decode to the same pixels.
            ASSERT_EQ(ours.pixels, Decode(videos[0].streams[f], kWidth, kHeight, 3).pixels);
            // ffmpeg's own decoding, put through this decoder's colour conversion, agrees up to the rounding
            // of its inverse DCT and dequantisation and its mismatch control. Where ffmpeg clipped a sample
            // (an overshoot at coarse scales), this decoder converts the value unclipped; such pixels are left
            // out.
            const uint8_t* frame = decoded[1].data() + kFrameBytes * f;
            double squares = 0;
            int32_t count = 0;
            for (int32_t y = 0; y < kHeight; ++y) {
                for (int32_t x = 0; x < kWidth; ++x) {
                    // One chroma sample serves two by two pixels: pixel (5, 3) uses column 2 of
                    // chroma row 1, index 66.
                    const int32_t c = (y / 2) * (kWidth / 2) + x / 2;
                    const int32_t samples[3] = {frame[y * kWidth + x], frame[kWidth * kHeight + c],
                                                frame[kWidth * kHeight + kWidth * kHeight / 4 + c]};
                    if (std::any_of(samples, samples + 3, [](int32_t v) { return v < 2 || v > 253; })) {
                        continue;
                    }
                    // Fixed point with 16 fraction bits; 32752 is just under one half, so the
                    // shift rounds to about the nearest value. For luma 228 and neutral chroma,
                    // 7661152 >> 16 is 116, which gives 244.
                    const int32_t scaled = 76284 * (samples[0] - 128) + 32752;
                    const int32_t u = samples[1] - 128, v = samples[2] - 128;
                    const int32_t expected[3] = {std::clamp(128 + ((scaled + 104595 * v) >> 16), 0, 255),
                                                 std::clamp(128 + ((scaled - 25625 * u - 53281 * v) >> 16), 0, 255),
                                                 std::clamp(128 + ((scaled + 132252 * u) >> 16), 0, 255)};
                    for (int32_t k = 0; k < 3; ++k) {
                        const double d = ours.At(x, y)[1 + k] - expected[k];
                        squares += d * d;
                    }
                    ++count;
                }
            }
            // Leaving out pixels must not hollow out the comparison, so more than 1024 of the 2048
            // have to remain.
            ASSERT_GT(count, kWidth * kHeight / 2);
            const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(squares / (3 * count), 1e-9));
            // 44 dB allows a mean square error of about 2.6 per channel value.
            EXPECT_GT(psnr, 44.0);
        }
    }
}

TEST(PixovIDEC, AlphaPlaneComesBack) {
    const sPicture source = Photo(48, 7);
    sPicture picture{40, 40, {}};
    for (int32_t y = 0; y < 40; ++y) {
        picture.pixels.insert(picture.pixels.end(), source.At(0, y), source.At(40, y));
    }
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            picture.At(x, y)[0] = static_cast<uint8_t>((x * 7 + y * 3) % 256);
        }
    }
    for (const int32_t depth : {0, 1}) {
        SCOPED_TRACE(depth);
        const Bytes stream = Encode(picture, 6, kIdecFlagAlpha, depth);
        int32_t alphaBits = 0;
        // Fields the caller does not want may be null.
        ASSERT_EQ(IDEC_decodeinfo(stream.data(), stream.size(), nullptr, nullptr, &alphaBits, nullptr, nullptr), 1);
        EXPECT_EQ(alphaBits, depth == 0 ? 8 : 4);
        EXPECT_EQ(stream.size() % 16, 0u);
        const sPicture decoded = Decode(stream, 40, 40);
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                const uint8_t alpha = picture.At(x, y)[0];
                // Alpha is kept exactly at eight bits. At four bits the upper nibble is spread
                // over the byte: 0x5A becomes 5 x 17 = 0x55.
                ASSERT_EQ(decoded.At(x, y)[0], depth == 0 ? alpha : (alpha >> 4) * 17) << x << "," << y;
            }
        }
        // Without the plane every alpha is 255.
        const sPicture opaque = Decode(Encode(picture, 6, 0, depth), 40, 40);
        for (size_t i = 0; i < opaque.pixels.size(); i += 4) {
            ASSERT_EQ(opaque.pixels[i], 255);
        }
    }
}

// Provides the yardstick for size and quality. The order of the setup matters to libjpeg: size and
// colour space before the defaults, the defaults before the quality, and all of it before the
// start.
Bytes JpegEncode(const sPicture& picture, int quality) {
    jpeg_compress_struct compressor;
    jpeg_error_mgr errors;
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(picture.width);
    compressor.image_height = static_cast<JDIMENSION>(picture.height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);  // baseline, 4:2:0, standard tables
    jpeg_set_quality(&compressor, quality, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
    while (compressor.next_scanline < compressor.image_height) {
        for (int32_t x = 0; x < picture.width; ++x) {
            std::copy_n(picture.At(x, static_cast<int32_t>(compressor.next_scanline)) + 1, 3, &row[x * 3]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    // Buffer and size are final only once the compressor has finished. The library allocated the
    // buffer, so it is released with free.
    Bytes result(buffer, buffer + size);
    jpeg_destroy_compress(&compressor);
    free(buffer);
    return result;
}

sPicture JpegDecode(const Bytes& data) {
    jpeg_decompress_struct decompressor;
    jpeg_error_mgr errors;
    decompressor.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompressor);
    // The library reads the data in place, so the vector has to stay alive until decoding ends.
    jpeg_mem_src(&decompressor, data.data(), data.size());
    jpeg_read_header(&decompressor, TRUE);
    jpeg_start_decompress(&decompressor);
    sPicture picture{int32_t(decompressor.output_width), int32_t(decompressor.output_height), {}};
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
    while (decompressor.output_scanline < decompressor.output_height) {
        // The row number is taken before the read, which advances output_scanline.
        const int32_t y = static_cast<int32_t>(decompressor.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&decompressor, rows, 1);
        for (int32_t x = 0; x < picture.width; ++x) {
            picture.At(x, y)[0] = 255;
            std::copy_n(&row[x * 3], 3, picture.At(x, y) + 1);
        }
    }
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    return picture;
}

TEST(PixovIDEC, QualityMatchesBaselineJpegAtEqualSize) {
    const struct {
        const char* name;
        sPicture picture;
    } pictures[] = {{"photo", Photo(256, 1)}, {"photo 2", Photo(192, 2)}, {"gradient", Gradient(256)}};
    for (const auto& p : pictures) {
        for (const int32_t quantiser : {2, 4, 8, 16}) {
            SCOPED_TRACE(testing::Message() << p.name << " q " << quantiser);
            const Bytes stream = Encode(p.picture, quantiser);
            const double ours = Psnr(p.picture, Decode(stream, p.picture.width, p.picture.height));
            // JPEG's PSNR at the same size, interpolated between the two qualities around it.
            double below = 0, above = 0, belowSize = 0, aboveSize = 1e18;
            // Tries 96 qualities and keeps the nearest size on each side of the stream's. A JPEG
            // is decoded only when its size becomes the new neighbour; on the lower side equal
            // sizes go to the higher quality.
            for (int quality = 5; quality <= 100; ++quality) {
                const Bytes jpeg = JpegEncode(p.picture, quality);
                const double size = double(jpeg.size());
                if (size <= stream.size() && size >= belowSize) {
                    belowSize = size;
                    below = Psnr(p.picture, JpegDecode(jpeg));
                }
                if (size > stream.size() && size < aboveSize) {
                    aboveSize = size;
                    above = Psnr(p.picture, JpegDecode(jpeg));
                }
            }
            if (belowSize == 0 || aboveSize == 1e18) {
                continue;  // outside JPEG's range of sizes
            }
            // Linear in size: 30 dB at 1000 bytes and 32 dB at 1200 give 31 dB for a stream of
            // 1100.
            const double jpeg = below + (above - below) * (stream.size() - belowSize) / (aboveSize - belowSize);
            std::printf("%s q %d: %zu bytes, IDEC %.2f dB, JPEG %.2f dB\n", p.name, quantiser, stream.size(), ours, jpeg);
            EXPECT_GE(ours, jpeg - 2.0);
        }
    }
}

TEST(PixovIDEC, RefusesWhatTheFieldsCannotHold) {
    const sPicture small = Uniform(16, 16, 1, 2, 3);
    Bytes stream(4096);
    // The scale must lie in 1 to 31, so 0 and 32 are refused. The calls after that fail for a
    // depth other than 0 or 1, for an output of 40 bytes where a stream takes at least 48, and for
    // a width of 0.
    EXPECT_EQ(IDEC_encode(small.pixels.data(), stream.data(), stream.size(), 16, 16, 64, 0, 0, 0), 0u);
    EXPECT_EQ(IDEC_encode(small.pixels.data(), stream.data(), stream.size(), 16, 16, 64, 0, 32, 0), 0u);
    EXPECT_EQ(IDEC_encode(small.pixels.data(), stream.data(), stream.size(), 16, 16, 64, 0, 4, 2), 0u);
    EXPECT_EQ(IDEC_encode(small.pixels.data(), stream.data(), 40, 16, 16, 64, 0, 4, 0), 0u);
    EXPECT_EQ(IDEC_encode(small.pixels.data(), stream.data(), stream.size(), 0, 16, 64, 0, 4, 0), 0u);
    // 4081 pixels need 256 macroblocks; a 4080 x 160 picture of noise outgrows the 20-bit length field.
    const sPicture wide = Uniform(4081, 1, 0, 0, 0);
    // Room beyond kIdecMaxLength keeps the buffer from being the limit for the noise picture.
    Bytes big(kIdecMaxLength + 100000);
    EXPECT_EQ(IDEC_encode(wide.pixels.data(), big.data(), big.size(), 4081, 1, 4081 * 4, 0, 4, 0), 0u);
    sPicture noise = Uniform(4080, 160, 0, 0, 0);
    std::mt19937 random(1);
    for (auto& v : noise.pixels) v = static_cast<uint8_t>(random());
    EXPECT_EQ(IDEC_encode(noise.pixels.data(), big.data(), big.size(), 4080, 160, 4080 * 4, 0, 1, 0), 0u);
    // The counterpart that passes: 4080 pixels are 255 macroblocks, the most one byte holds. The
    // pitch stays that of the wider picture, so it may exceed width x 4.
    EXPECT_GT(IDEC_encode(wide.pixels.data(), big.data(), big.size(), 4080, 1, 4081 * 4, 0, 4, 0), 0u);
}

TEST(PixovIDEC, RejectsOtherAndDamagedStreams) {
    const Bytes good = Encode(Photo(32, 3), 4, kIdecFlagAlpha);
    // -7 is no real width, and the five outputs of the refused call all point to it, so a single
    // write would show.
    int32_t width = -7;
    EXPECT_EQ(IDEC_is_idec(good.data(), good.size()), 1);
    Bytes other = good;
    other[1] = 0x48;
    EXPECT_EQ(IDEC_is_idec(other.data(), other.size()), 0);
    EXPECT_EQ(IDEC_decodeinfo(other.data(), other.size(), &width, &width, &width, &width, &width), 0);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(IDEC_decodeinfo(good.data(), 8, &width, nullptr, nullptr, nullptr, nullptr), 0);
    Bytes pixels(32 * 32 * 4);
    EXPECT_EQ(IDEC_decode(pixels.data(), 128, nullptr, 0, 32, 32, 0), 0);
    EXPECT_EQ(IDEC_decode(pixels.data(), 128, other.data(), other.size(), 32, 32, 0), 0);
    // A stream cut short, or shorter than its stated length, is refused.
    EXPECT_EQ(IDEC_decode(pixels.data(), 128, good.data(), good.size() - 1, 32, 32, 0), 0);
    Bytes noAlpha = Encode(Photo(32, 3), 4);
    EXPECT_EQ(IDEC_decode(pixels.data(), 128, noAlpha.data(), 40, 32, 32, 0), 0);
    // The header is rewritten to state 40 bytes, so the refusal no longer rests on a mismatch
    // between the stated and the given length.
    Bytes cut(noAlpha.begin(), noAlpha.begin() + 40);
    const uint32_t packed = uint32_t(cut.size()) << 12 | 4 << 5;
    for (int i = 0; i < 4; ++i) cut[4 + i] = static_cast<uint8_t>(packed >> (24 - 8 * i));
    EXPECT_EQ(IDEC_decode(pixels.data(), 128, cut.data(), cut.size(), 32, 32, 0), 0);
}

TEST(PixovIDEC, ExtremeCoefficientsSaturate) {
    // Every coefficient of the first block at the largest level the escape carries, at the largest
    // scale: the inverse DCT's sums pass 32 bits, and the samples saturate.
    std::string block = kZeroLuma;
    for (int i = 1; i < 64; ++i) {
        // Signs alternate, starting with -255 (0x80, 0x01) at position 1, and run 0 leaves no gap
        // in the 63 positions after the DC.
        block += "000001" + Bits(0, 6) + Bits(i % 2 == 0 ? 0x00 : 0x80, 8) + Bits(i % 2 == 0 ? 255 : 0x01, 8);
    }
    const std::string bits = "01" + Bits(31, 5) + block + kEnd + kZeroLuma + kEnd + kZeroLuma + kEnd + kZeroLuma +
                             kEnd + kZeroChroma + kEnd + kZeroChroma + kEnd;
    const sPicture decoded = Decode(Stream(bits, 31), 16, 16);
    // Alpha is 255 without an alpha plane, so a 0 byte can only be a colour.
    EXPECT_TRUE(std::any_of(decoded.pixels.begin(), decoded.pixels.end(), [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::any_of(decoded.pixels.begin() + 1, decoded.pixels.end(), [](uint8_t v) { return v == 255; }));
}

TEST(PixovIDEC, ThreadedCodingAgrees) {
    const sPicture picture = Photo(96, 9);
    const Bytes expected = Encode(picture, 5, kIdecFlagAlpha);
    const sPicture expectedPixels = Decode(expected, 96, 96);
    std::vector<std::thread> threads;
    // Ints and not bools: a vector of bool packs its elements into shared bytes, and threads
    // writing to neighbours would race.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it. The rest is shared by reference and
        // only read, apart from each thread's own slot in ok, which is examined after the joins.
        threads.emplace_back([&, t] {
            bool same = true;
            for (int i = 0; i < 3; ++i) {
                Bytes stream(kIdecMaxLength);
                stream.resize(IDEC_encode(picture.pixels.data(), stream.data(), stream.size(), 96, 96, 96 * 4,
                                          kIdecFlagAlpha, 5, 0));
                Bytes pixels(96 * 96 * 4);
                same = same && stream == expected &&
                       IDEC_decode(pixels.data(), 96 * 4, stream.data(), stream.size(), 96, 96, 0) == 1 &&
                       pixels == expectedPixels.pixels;
            }
            ok[t] = same ? 1 : 0;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

} // namespace
