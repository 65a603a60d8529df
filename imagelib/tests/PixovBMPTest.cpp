/*
 * Exercises the BMP codec through the general decode, encode and recognise calls, and its RLE8 row
 * writer directly. Input comes from ImageMagick, from a python3 script or from bytes built in
 * memory; for the codec calls it goes through a file in the test's own TempFolder. What DecodeFile
 * returns is checked against ImageMagick's reading of the same file, against the pixels that were
 * encoded, or against values worked out by hand. Raw pixel buffers hold the top row first, as
 * alpha, red, green, blue bytes for 32-bit images and as palette indices for 8-bit ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagelib/Pixov.h"
#include "imagelib/internal/PixovBMP.h"
#include "imagelib/tests/PixovTestSupport.h"
#include "testing/VXTestData.h"

namespace {

using namespace vx::pixovtest;

// Selects the BMP codec in DecodeFile, EncodeFile and PIXOV_set alike.
constexpr int32_t kBMP = 5;

// The fixed seed keeps the picture repeatable. A width of 13 makes BMP rows need padding to a
// multiple of four bytes: 39 bytes become 40 at 24 bits, 13 become 16 at 8 bits.
std::string MakeSource(const TempFolder& folder) {
    const std::string source = folder.Path("source.png");
    const CommandResult made =
        RunCommand(Tool("convert-im6.q16") + " -seed 3 -size 13x7 plasma:fractal '" + source + "'");
    // Throws because the fatal ASSERT macros only work in functions that return void; GoogleTest
    // reports the exception as a failure of the calling test.
    if (made.status != 0) {
        throw std::runtime_error("cannot make the source image");
    }
    return source;
}

// `options` ends with the output format, such as "BMP3:".
void MakeWithMagick(const std::string& source, const std::string& options, const std::string& out) {
    // `options` stays unquoted so that the shell splits it into arguments. Its last word joins the
    // quoted path, so "BMP3:" and a path become the single argument BMP3:path, which forces the
    // output format.
    const CommandResult made =
        RunCommand(Tool("convert-im6.q16") + " '" + source + "' " + options + "'" + out + "' 2>&1");
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but carries on
    // with its next statement.
    ASSERT_EQ(made.status, 0) << made.output;
}

void MakeWithPython(const std::string& kind, const std::string& out) {
    const CommandResult made = RunCommand(Tool("python3") + " '" + vx::testing::DataPath("make_bmp.py") +
                                          "' " + kind + " '" + out + "' 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
}

// Reads a little-endian 32-bit value; at + 3 must lie inside `bytes`. The top byte is widened to
// unsigned before the shift so that values from 0x80 up do not run into the sign bit of an int.
uint32_t FileHeaderWord(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(PixovBMP, DecodesEveryDepthAsImageMagickDoes) {
    TempFolder folder;
    const std::string source = MakeSource(folder);
    struct Case {
        const char* name;
        const char* options; // ImageMagick options and output format; null: python3 fixture
        const char* python;
        // Size of the information header as stored in the file, which tells the BMP flavours
        // apart: 12, 40, 108 or 124 bytes.
        uint32_t headerSize;
        // Expected sourceDepth. The 5:5:5 case reports 15, which keeps it distinct from 5:6:5 at
        // 16.
        uint32_t depth;
        // Expected formatFlags: in these cases 0 for a 40-byte header, 1 for the 12-byte one, 2
        // for 108 and 124 bytes, and 3 for a 40-byte header with bit fields.
        uint32_t kind;
        // Expected compression: 1 for both run-length depths, 0 for the rest, bit fields included.
        uint32_t compression;
    };
    // ImageMagick widens 5- and 6-bit channels by repeating their top bits; the codec rounds.
    const Case cases[] = {
        {"1 bit", "-colors 2 -compress None BMP3:", nullptr, 40, 1, 0, 0},
        {"4 bit", "-colors 16 -compress None BMP3:", nullptr, 40, 4, 0, 0},
        {"8 bit", "-colors 200 -compress None BMP3:", nullptr, 40, 8, 0, 0},
        {"RLE8", "-colors 200 -compress RLE BMP3:", nullptr, 40, 8, 0, 1},
        {"24 bit", "-type TrueColor BMP3:", nullptr, 40, 24, 0, 0},
        {"16 bit bit fields", nullptr, "bitfields565", 40, 16, 3, 0},
        {"OS/2 8 bit", "-colors 200 BMP2:", nullptr, 12, 8, 1, 0},
        {"OS/2 24 bit", "-type TrueColor BMP2:", nullptr, 12, 24, 1, 0},
        {"V5 5:6:5", "-define bmp:subtype=RGB565 BMP:", nullptr, 124, 16, 2, 0},
        {"V5 24 bit", "-type TrueColor BMP:", nullptr, 124, 24, 2, 0},
        {"V5 32 bit alpha", "-alpha set -channel A -evaluate set 50% +channel BMP:", nullptr, 124, 32, 2, 0},
        {"top-down 24 bit", nullptr, "topdown", 40, 24, 0, 0},
        {"5:5:5 without masks", nullptr, "rgb555", 40, 15, 0, 0},
        {"RLE4", nullptr, "rle4", 40, 4, 0, 1},
        {"108-byte 32 bit alpha", nullptr, "argb32v4", 108, 32, 2, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path("case" + std::to_string(index++) + ".bmp");
        if (c.options != nullptr) {
            MakeWithMagick(source, c.options, path);
        } else {
            MakeWithPython(c.python, path);
        }
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        // The information header follows the 14-byte file header and starts with its own size.
        // Checking it first stops the test if a tool wrote another flavour, which would otherwise
        // exercise the wrong path unnoticed.
        ASSERT_EQ(FileHeaderWord(bytes, 14), c.headerSize) << "the fixture is not the kind meant";
        const std::optional<Decoded> decoded = DecodeFile(kBMP, path);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->info.sourceDepth, c.depth);
        EXPECT_EQ(decoded->info.formatFlags, c.kind);
        EXPECT_EQ(decoded->info.compression, c.compression);
        // Depths up to 8 decode to one index byte per pixel, so 1- and 4-bit files are unpacked;
        // deeper ones all become 32-bit pixels.
        EXPECT_EQ(decoded->info.bitsPerPixel, c.depth <= 8 ? 8u : 32u);
        // The slack covers the two ways of widening: 5-bit level 3 becomes 24 by repeating bits
        // but 25 by rounding 3 x 255 / 31 = 24.7. Other depths must match exactly.
        EXPECT_LE(MaxDifference(decoded->RGBA(), MagickRGBA(path)), c.depth == 16 || c.depth == 15 ? 4 : 0);
    }
}

TEST(PixovBMP, TopDownAndBottomUpFilesGiveTheSamePixels) {
    TempFolder folder;
    MakeWithPython("topdown", folder.Path("top.bmp"));
    MakeWithPython("bottomup", folder.Path("bottom.bmp"));
    const auto top = DecodeFile(kBMP, folder.Path("top.bmp"));
    const auto bottom = DecodeFile(kBMP, folder.Path("bottom.bmp"));
    ASSERT_TRUE(top && bottom);
    // A top-down BMP stores its height as a negative number; the record must report the plain row
    // count.
    EXPECT_EQ(top->info.height, 3);
    EXPECT_EQ(top->pixels, bottom->pixels);
    // Row 0 holds green 0, row 2 green 200: rows come top row first.
    EXPECT_EQ(top->pixels[2], 0);
    // Two rows of five 4-byte pixels are 40 bytes, and the green byte is the third of its pixel,
    // so this looks at byte 42.
    EXPECT_EQ(top->pixels[2 * 5 * 4 + 2], 200);
}

TEST(PixovBMP, FiveFiveFiveChannelsScaleToEightBits) {
    TempFolder folder;
    MakeWithPython("rgb555", folder.Path("a.bmp"));
    const auto decoded = DecodeFile(kBMP, folder.Path("a.bmp"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.sourceDepth, 15u);
    EXPECT_EQ(decoded->info.redBits, 5u);
    // Six pixels: red, a half-strength red, green, blue, white and black. The 132 is level 16 of
    // 31, as 16 x 255 / 31 = 131.6 rounds up.
    const std::vector<uint8_t> expected = {255, 255, 0, 0,   255, 132, 0,   0,   255, 0, 255, 0,
                                           255, 0,   0, 255, 255, 255, 255, 255, 255, 0, 0,   0};
    EXPECT_EQ(decoded->pixels, expected);
}

TEST(PixovBMP, PaletteRules) {
    TempFolder folder;
    MakeWithPython("zeroalpha", folder.Path("z.bmp"));
    const auto zero = DecodeFile(kBMP, folder.Path("z.bmp"));
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->info.alphaBits, 0u);
    EXPECT_EQ(zero->info.colorCount, 2u);
    // Palette entries are ordered alpha, red, green, blue. Both entries must come out opaque
    // although the record reports no alpha bits.
    EXPECT_EQ(zero->info.palette[0][0], 255);
    EXPECT_EQ(zero->info.palette[1][0], 255);
    EXPECT_EQ(zero->info.palette[0][1], 255); // red
    EXPECT_EQ(zero->info.palette[1][2], 255); // green

    MakeWithPython("colors300", folder.Path("c.bmp"));
    const auto many = DecodeFile(kBMP, folder.Path("c.bmp"));
    ASSERT_TRUE(many);
    // The count is held to 256, the most that an 8-bit index can address, and indices up to 255
    // must still come through unchanged.
    EXPECT_EQ(many->info.colorCount, 256u);
    EXPECT_EQ(many->pixels, (std::vector<uint8_t>{0, 100, 200, 255}));
    EXPECT_EQ(many->info.palette[200][1], 200);
}

TEST(PixovBMP, RunLengthWritingOfEqualBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> row;
        std::vector<uint8_t> encoded;
    };
    // A run is a count and a value; an absolute run is 0, a count of at least 3 and the bytes,
    // padded to an even length. Counts 0 to 2 after a zero are commands, so {5, 6} has to become
    // two runs of one. After a single byte, three equal bytes are still written as an absolute
    // run, while four become the run 4, 2. Each row closes with 0, 0.
    const Case cases[] = {
        {"ten equal", std::vector<uint8_t>(10, 7), {0x0A, 7, 0, 0}},
        {"two equal", {5, 5}, {2, 5, 0, 0}},
        {"two different", {5, 6}, {1, 5, 1, 6, 0, 0}},
        {"single then a short run", {1, 2, 2, 2}, {1, 1, 0, 3, 2, 2, 2, 0, 0, 0}},
        {"single then a long run", {1, 2, 2, 2, 2}, {1, 1, 4, 2, 0, 0}},
        {"absolute, odd length padded", {1, 2, 3, 4, 5}, {0, 5, 1, 2, 3, 4, 5, 0, 0, 0}},
        {"absolute then run", {1, 2, 3, 4, 9, 9, 9, 9, 9, 9}, {0, 4, 1, 2, 3, 4, 6, 9, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out;
        nPixov::BmpEncodeRle8Row(c.row.data(), static_cast<int32_t>(c.row.size()), out);
        EXPECT_EQ(out, c.encoded);
    }
}

TEST(PixovBMP, WrittenFilesReadBackAndInImageMagick) {
    TempFolder folder;
    struct Case {
        const char* name;
        uint32_t bitsPerPixel;
        uint32_t alphaBits;
        // Requested formatFlags: 0 writes a 40-byte header, 2 a 108-byte one, and 3 a 40-byte
        // header with 16-bit 5:6:5 pixels.
        uint32_t kind;
        uint32_t compression;
        uint32_t headerSize;
        // Expected bit count in the file. A 32-bit record is stored with 24 bits when it has no
        // alpha and with 32 when it has.
        uint32_t fileDepth;
        // Largest channel difference allowed. Neighbouring 5-bit levels lie about 255 / 31 = 8.2
        // apart, hence 8 for 5:6:5; the other forms lose nothing.
        int tolerance;
    };
    const Case cases[] = {
        {"24 bit", 32, 0, 0, 0, 40, 24, 0},           {"32 bit with alpha", 32, 8, 0, 0, 40, 32, 0},
        {"V4 with alpha", 32, 8, 2, 0, 108, 32, 0},   {"V4 24 bit", 32, 0, 2, 0, 108, 24, 0},
        {"8 bit palette", 8, 0, 0, 0, 40, 8, 0},      {"8 bit RLE8", 8, 0, 0, 1, 40, 8, 0},
        {"bit fields 5:6:5", 32, 0, 3, 0, 40, 16, 8},
    };
    // Eleven pixels again force row padding: 33 bytes to 36 at 24 bits, 22 to 24 at 16 bits, and
    // 11 to 12 at 8 bits.
    const int32_t width = 11;
    const int32_t height = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GINFO info = MakeRecord(width, height, c.bitsPerPixel);
        info.alphaBits = c.alphaBits;
        info.formatFlags = c.kind;
        info.compression = c.compression;
        info.dotsPerInch = 72.0f;
        std::vector<uint8_t> pixels;
        if (c.bitsPerPixel == 8) {
            info.sourceDepth = 8;
            info.colorCount = 40;
            for (int i = 0; i < 40; ++i) {
                info.palette[i][0] = 255;
                info.palette[i][1] = static_cast<uint8_t>(i * 6);
                info.palette[i][2] = static_cast<uint8_t>(255 - i * 6);
                info.palette[i][3] = static_cast<uint8_t>(i * 3);
            }
            for (int32_t i = 0; i < width * height; ++i) {
                // Groups of five equal indices that ignore row ends. The first row is 0 five
                // times, 1 five times and a single 2, so the RLE8 case meets runs of different
                // lengths. The highest index is 65 / 5 = 13, well inside the 40 colours.
                pixels.push_back(static_cast<uint8_t>(i / 5 % 40));
            }
        } else {
            if (c.kind == 3) {
                info.redBits = 5;
                info.greenBits = 6;
                info.blueBits = 5;
            }
            pixels = PatternARGB(width, height, c.alphaBits != 0);
        }
        // `c` is a reference into `cases`, so the pointer difference is the case's index and gives
        // each case its own file.
        const std::string path = folder.Path(std::string("w") + std::to_string(&c - cases) + ".bmp");
        ASSERT_TRUE(EncodeFile(kBMP, path, info, pixels));
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        EXPECT_EQ(FileHeaderWord(bytes, 14), c.headerSize);
        EXPECT_EQ(bytes[28], c.fileDepth);
        // 72 / 0.0254 = 2834.6 pixels per metre, rounded to 2835.
        EXPECT_EQ(FileHeaderWord(bytes, 38), 2835u); // 72 dots per inch
        EXPECT_EQ(FileHeaderWord(bytes, 2), bytes.size());
        const auto decoded = DecodeFile(kBMP, path);
        ASSERT_TRUE(decoded);
        GINFO expectInfo = info;
        // Wrapping the input in a Decoded sends it through the same RGBA conversion as the result,
        // so that palette and 32-bit cases compare alike.
        Decoded original{expectInfo, pixels};
        std::vector<uint8_t> expected = original.RGBA();
        if (c.kind == 0 && c.fileDepth == 32) {
            // A 40-byte header without masks carries no alpha: the file reads back opaque.
            for (size_t i = 3; i < expected.size(); i += 4) {
                expected[i] = 255;
            }
        }
        EXPECT_LE(MaxDifference(decoded->RGBA(), expected), c.tolerance);
        std::vector<uint8_t> magick = MagickRGBA(path);
        // Alpha is levelled here too, so that for this case the comparison with ImageMagick covers
        // the colours only.
        if (c.kind == 0 && c.fileDepth == 32) {
            for (size_t i = 3; i < magick.size(); i += 4) {
                magick[i] = 255;
            }
        }
        EXPECT_LE(MaxDifference(magick, expected), c.tolerance);
    }
}

TEST(PixovBMP, IsRecognisesTheTwoLetters) {
    TempFolder folder;
    WriteFileBytes(folder.Path("a"), {'B', 'M', 0});
    WriteFileBytes(folder.Path("b"), {'M', 'B', 0});
    WriteFileBytes(folder.Path("c"), {'B'});
    OpenFile a(folder.Path("a"), cIVXFile::kAccessRead);
    OpenFile b(folder.Path("b"), cIVXFile::kAccessRead);
    OpenFile c(folder.Path("c"), cIVXFile::kAccessRead);
    // PIXOV_is takes no format argument, so the codec has to be selected first. A match scores
    // 100; swapped letters or a file of one byte score 0.
    PIXOV_set(kBMP);
    EXPECT_EQ(PIXOV_is(a), 100);
    EXPECT_EQ(PIXOV_is(b), 0);
    EXPECT_EQ(PIXOV_is(c), 0);
}

// Each case damages a small valid file, and decoding must then return no image at all, not a
// partial one.
TEST(PixovBMP, HostileFilesAreRefused) {
    TempFolder folder;
    const std::vector<uint8_t> good = MakeBmp24(4, 3);
    // Overwrites one 32-bit header field in a copy, leaving `good` intact for the next case.
    auto with32 = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        PutLE32(bytes, at, value);
        return bytes;
    };
    std::vector<uint8_t> bitFields = good;
    // Depth 16 with compression 3 announces bit fields, whose three 4-byte masks follow the 54
    // header bytes.
    PutLE16(bitFields, 28, 16);
    PutLE32(bitFields, 30, 3);
    bitFields.insert(bitFields.begin() + 54, 12, 0); // three zero masks
    // Keeps only the headers and turns them into an 8-bit run-length file with one colour: the
    // 4-byte palette entry sits at 54, so the data starts at 58.
    std::vector<uint8_t> badRle(good.begin(), good.begin() + 54);
    PutLE16(badRle, 28, 8);
    PutLE32(badRle, 30, 1);
    PutLE32(badRle, 46, 1);
    PutLE32(badRle, 10, 58);
    badRle.insert(badRle.end(), {0, 0, 255, 0});
    // Absolute runs that reach past the end of the data.
    badRle.insert(badRle.end(), {0, 200, 1, 2, 0, 255});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The shortened files end inside the information header and inside the last row; rows of four
    // 24-bit pixels take 12 bytes without padding, so real pixels are missing. Read as a signed
    // number, the height 0x80000001 is -2147483647, a huge top-down image.
    const Case cases[] = {
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 5)},
        {"huge width", with32(18, 0x7FFFFFFF)},
        {"huge height", with32(22, 0x80000001)},
        {"zero width", with32(18, 0)},
        {"huge header size", with32(14, 0xFFFFFFF0)},
        {"tiny header size", with32(14, 4)},
        {"zero masks", bitFields},
        {"bad RLE", badRle},
        {"unknown depth",
         [&] {
             std::vector<uint8_t> bytes = good;
             PutLE16(bytes, 28, 7);
             return bytes;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path("h.bmp");
        WriteFileBytes(path, c.bytes);
        EXPECT_FALSE(DecodeFile(kBMP, path).has_value());
    }
}

// A bottom-up run-length file with a 40-byte header and the given commands; 8-bit files have a
// two-entry palette.
std::vector<uint8_t> MakeRunLength(uint32_t depth, int32_t width, int32_t height,
                                   const std::vector<uint8_t>& commands) {
    // Two 4-byte entries, in step with the colour count of 2 written below. They stay zero, as the
    // 8-bit test compares indices and not colours.
    const size_t paletteBytes = depth <= 8 ? 8 : 0;
    std::vector<uint8_t> bytes(54 + paletteBytes, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // Must be taken before the commands are appended: at this point the size is the offset of the
    // data, 62 with a palette and 54 without. The file size at offset 2 is written last for the
    // opposite reason.
    PutLE32(bytes, 10, static_cast<uint32_t>(bytes.size()));
    PutLE32(bytes, 14, 40);
    PutLE32(bytes, 18, static_cast<uint32_t>(width));
    PutLE32(bytes, 22, static_cast<uint32_t>(height));
    PutLE16(bytes, 26, 1);
    PutLE16(bytes, 28, depth);
    // Compression 1 is used for 24-bit files as well; their commands then carry three-byte pixels
    // instead of one-byte indices.
    PutLE32(bytes, 30, 1);
    PutLE32(bytes, 46, depth <= 8 ? 2 : 0);
    bytes.insert(bytes.end(), commands.begin(), commands.end());
    PutLE32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// The buffer the rows are decoded into holds this beforehand, so that pixels the decoder leaves
// alone show.
constexpr uint8_t kStale = 0xEE;

TEST(PixovBMP, RunLengthRowsEndAtTheirEndCommand) {
    TempFolder folder;
    struct Case {
        const char* name;
        int32_t height; // of 4-pixel rows
        std::vector<uint8_t> commands;
        std::vector<uint8_t> pixels; // top row first
    };
    // Commands start with the bottom row, while the expected pixels start with the top one. In
    // "padding run" the bottom row takes 4, 1 and drops the run 2, 0 beyond its width; 0, 0 then
    // ends it. The middle row gets two 1s and is filled with two 0s, and the top row is full.
    const Case cases[] = {
        // Writers pad rows with runs past the width; the row still ends at its end-of-line command.
        // A row that ends short is filled up with index 0.
        {"padding run", 3, {4, 1, 2, 0, 0, 0, 2, 1, 0, 0, 4, 1, 0, 1}, {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1}},
        {"single short row", 1, {2, 1, 0, 0, 0, 1}, {1, 1, 0, 0}},
        // The end of the bitmap leaves the rows it does not reach at index 0.
        {"early end of bitmap", 3, {4, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"end of bitmap inside a row", 3, {4, 1, 0, 0, 1, 1, 0, 1}, {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}},
        {"absolute run",
         3,
         {0, 3, 1, 0, 1, 0, 1, 0, 0, 0, 4, 1, 0, 0, 4, 0, 0, 1},
         {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}},
        // A delta ends the row; its offset bytes are not read.
        {"delta", 3, {3, 1, 0, 2, 2, 1, 0, 0, 1, 1, 0, 1}, {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(folder.Path("r.bmp"), MakeRunLength(8, 4, c.height, c.commands));
        // The expected values are only 0 and 1, so a pixel the decoder failed to write would show
        // up as 0xEE.
        const auto decoded = DecodeFile(kBMP, folder.Path("r.bmp"), kStale);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->pixels, c.pixels);
    }
}

TEST(PixovBMP, RunLength24BitRowsEndAtTheirWidth) {
    TempFolder folder;
    // Pixel values of the commands: blue, green, red.
    const std::vector<uint8_t> a = {10, 20, 30};
    const std::vector<uint8_t> b = {40, 50, 60};
    const std::vector<uint8_t> aPixel = {255, 30, 20, 10};
    const std::vector<uint8_t> bPixel = {255, 60, 50, 40};
    // Pixels that no command reaches are zero in all four bytes, alpha included, unlike decoded
    // ones, whose alpha is 255.
    const std::vector<uint8_t> none = {0, 0, 0, 0};
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const std::vector<uint8_t>& part : parts) {
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    };
    auto run = [](uint8_t count, const std::vector<uint8_t>& value) {
        std::vector<uint8_t> out = {count};
        out.insert(out.end(), value.begin(), value.end());
        return out;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> commands; // bottom row first
        std::vector<uint8_t> pixels;   // top row first
    };
    // Unlike the 8-bit rows, a row here is complete once it has three pixels, without an end
    // command. In the cut case two of the five pixels are dropped and do not spill into the next
    // row. An end-of-row command right after a full row must not produce an empty row. The
    // absolute run holds nine bytes and therefore one padding byte.
    const Case cases[] = {
        {"runs fill each row", join({run(3, a), run(2, b), run(1, a)}),
         join({bPixel, bPixel, aPixel, aPixel, aPixel, aPixel})},
        {"absolute run fills a row", join({{0, 3}, a, b, a, {0}, run(3, b)}),
         join({bPixel, bPixel, bPixel, aPixel, bPixel, aPixel})},
        {"run past the width is cut", join({run(5, a), run(3, b)}),
         join({bPixel, bPixel, bPixel, aPixel, aPixel, aPixel})},
        {"end-of-row commands after full rows", join({run(3, a), {0, 0}, run(3, b), {0, 0, 0, 1}}),
         join({bPixel, bPixel, bPixel, aPixel, aPixel, aPixel})},
        {"row ended early", join({run(1, a), {0, 0}, run(3, b)}),
         join({bPixel, bPixel, bPixel, aPixel, none, none})},
        {"end of bitmap after the first row", join({run(3, a), {0, 1}}),
         join({none, none, none, aPixel, aPixel, aPixel})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(folder.Path("t.bmp"), MakeRunLength(24, 3, 2, c.commands));
        const auto decoded = DecodeFile(kBMP, folder.Path("t.bmp"), kStale);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->info.sourceDepth, 24u);
        EXPECT_EQ(decoded->pixels, c.pixels);
    }
}

TEST(PixovBMP, DotsPerInchComeFromPixelsPerMetre) {
    TempFolder folder;
    std::vector<uint8_t> bytes = MakeBmp24(2, 2);
    PutLE32(bytes, 38, 2835);
    WriteFileBytes(folder.Path("d.bmp"), bytes);
    const auto decoded = DecodeFile(kBMP, folder.Path("d.bmp"));
    ASSERT_TRUE(decoded);
    // 2835 x 0.0254 = 72.009, so the tolerance leaves room for the rounding to whole pixels per
    // metre.
    EXPECT_NEAR(decoded->info.dotsPerInch, 72.0, 0.01);
}

} // namespace
