/*
 * Tests the PNG reader and writer against outside tools as well as against each other. For
 * reading, ImageMagick or make_png.py produces a file, DecodeFile loads it, and the result is
 * compared with fixed records or with ImageMagick's own pixels. For writing, a hand-built GINFO
 * and pixel buffer go through EncodeFile, and the file is then judged by pngcheck or ImageMagick
 * and decoded again. Pixel comparisons between tools are made in RGBA, so palette and true-colour
 * layouts can be compared directly. Each test works in its own TempFolder; tests that call the
 * PIXOV_ functions directly select the codec with PIXOV_set first.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "imagelib/Pixov.h"
#include "imagelib/tests/PixovTestSupport.h"
#include "testing/VXTestData.h"

namespace {

using namespace vx::pixovtest;

// Codec number handed to PIXOV_set, DecodeFile and EncodeFile; it selects the PNG codec in all of
// these tests.
constexpr int32_t kPNG = 4;

// A failed ASSERT here returns from this helper only, and the calling test runs on. The cause is
// then found in the script's output, which 2>&1 captures together with its error messages.
void MakeFixture(const std::string& kind, const std::string& out) {
    const CommandResult made = RunCommand(Tool("python3") + " '" + vx::testing::DataPath("make_png.py") +
                                          "' " + kind + " '" + out + "' 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
}

TEST(PixovPNG, DecodesAsImageMagickDoes) {
    TempFolder folder;
    const std::string source = folder.Path("source.png");
    // The fixed seed makes the plasma image repeatable, so a failure can be reproduced with the
    // same pixels.
    ASSERT_EQ(
        RunCommand(Tool("convert-im6.q16") + " -seed 4 -size 17x9 plasma:fractal '" + source + "'").status,
        0);
    struct Case {
        const char* name;
        // Has to end in a format prefix such as PNG24:, because the quoted path is appended
        // without a space and the shell joins the two into one argument, PNG24:/path.
        const char* options;
        uint32_t bitsPerPixel;
    };
    // 16-bit channels are cut to their high byte; ImageMagick rounds them.
    const Case cases[] = {
        {"RGB", "PNG24:", 32},
        {"RGB with alpha", "-alpha set -channel A -fx 'i/w' +channel PNG32:", 32},
        {"palette", "-colors 60 PNG8:", 8},
        {"gray", "-colorspace Gray -depth 8 PNG:", 8},
        {"16-bit RGB", "-depth 16 PNG48:", 32},
        {"interlaced", "-interlace PNG PNG24:", 32},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path("m" + std::to_string(index++) + ".png");
        const CommandResult made =
            RunCommand(Tool("convert-im6.q16") + " '" + source + "' " + c.options + "'" + path + "' 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        const auto decoded = DecodeFile(kPNG, path);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->info.bitsPerPixel, c.bitsPerPixel);
        // Only the 16-bit case may be off by one. A channel of 0x12AB is cut to 0x12 = 18, while
        // rounding gives 4779 / 257 = 18.6, so 19.
        EXPECT_LE(MaxDifference(decoded->RGBA(), MagickRGBA(path)),
                  std::string(c.name) == "16-bit RGB" ? 1 : 0);
    }
}

TEST(PixovPNG, RecordsOfSpecialFiles) {
    TempFolder folder;
    MakeFixture("gray2", folder.Path("g.png"));
    const auto gray = DecodeFile(kPNG, folder.Path("g.png"));
    ASSERT_TRUE(gray);
    // Grey files decode to 8-bit palette indices whatever their depth. sourceDepth keeps the
    // file's 2 bits, and colorCount is 1 << 2 = 4.
    EXPECT_EQ(gray->info.bitsPerPixel, 8u);
    EXPECT_EQ(gray->info.sourceDepth, 2u);
    EXPECT_EQ(gray->info.colorCount, 4u);
    // Two bits give steps of 255 / 3 = 85. Palette entries hold alpha at index 0 and colour from
    // index 1 on.
    const uint8_t levels[4] = {0, 85, 170, 255};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gray->info.palette[i][0], 255);
        EXPECT_EQ(gray->info.palette[i][1], levels[i]);
        EXPECT_EQ(gray->info.palette[i][3], levels[i]);
    }
    // The pixels stay indices into that palette and are not expanded to grey values.
    EXPECT_EQ(gray->pixels, (std::vector<uint8_t>{0, 1, 2, 3}));

    MakeFixture("rgb16", folder.Path("r.png"));
    const auto wide = DecodeFile(kPNG, folder.Path("r.png"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->info.bitsPerPixel, 32u);
    // redBits keeps the file's 16 bits per channel, although the decoded pixels hold 8 and
    // sourceDepth counts 3 * 8 = 24.
    EXPECT_EQ(wide->info.redBits, 16u);
    EXPECT_EQ(wide->info.sourceDepth, 24u);
    // Two pixels in the order alpha, red, green, blue. Alpha is 255 because the file is RGB
    // without an alpha channel.
    EXPECT_EQ(std::vector<uint8_t>(wide->pixels.begin(), wide->pixels.begin() + 8),
              (std::vector<uint8_t>{255, 0xFF, 0x80, 0x01, 255, 0x12, 0xAB, 0x00}));

    MakeFixture("trns", folder.Path("t.png"));
    const auto palette = DecodeFile(kPNG, folder.Path("t.png"));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->info.colorCount, 5u);
    EXPECT_EQ(palette->info.alphaBits, 8u);
    // PNG lets the transparency list be shorter than the palette and treats entries beyond it as
    // opaque, so alpha has to be set for all colours, not just the listed ones.
    const uint8_t alphas[5] = {0, 128, 255, 255, 255};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(palette->info.palette[i][0], alphas[i]);
        EXPECT_EQ(palette->info.palette[i][1], 10 + 30 * i);
    }

    MakeFixture("grayalpha", folder.Path("ga.png"));
    const auto grayAlpha = DecodeFile(kPNG, folder.Path("ga.png"));
    ASSERT_TRUE(grayAlpha);
    EXPECT_EQ(grayAlpha->info.alphaBits, 8u);
    // Grey with alpha is expanded to 32 bits, with the grey repeated in three channels: alpha 100
    // and grey 200 become 100, 200, 200, 200.
    EXPECT_EQ(grayAlpha->pixels, (std::vector<uint8_t>{100, 200, 200, 200, 255, 50, 50, 50}));

    // 2835 pixels per metre are 72 dots per inch.
    MakeFixture("phys", folder.Path("p.png"));
    const auto phys = DecodeFile(kPNG, folder.Path("p.png"));
    ASSERT_TRUE(phys);
    // The tolerance is needed because pixels per metre are whole numbers: 2835 * 0.0254 = 72.009,
    // just inside 0.01.
    EXPECT_NEAR(phys->info.dotsPerInch, 72.0, 0.01);

    MakeFixture("noplte", folder.Path("n.png"));
    EXPECT_FALSE(DecodeFile(kPNG, folder.Path("n.png")).has_value());
}

TEST(PixovPNG, IsScoresTheSignature) {
    TempFolder folder;
    MakeFixture("sig4", folder.Path("s"));
    MakeFixture("gray2", folder.Path("g"));
    // Three bytes stop one short of the first four signature bytes 0x89 P N G, so the score has to
    // be 0 without reading past the end.
    WriteFileBytes(folder.Path("x"), {0x89, 'P', 'N'});
    PIXOV_set(kPNG);
    for (const auto& [name, score] : {std::pair{"s", 50}, std::pair{"g", 100}, std::pair{"x", 0}}) {
        OpenFile file(folder.Path(name), cIVXFile::kAccessRead);
        EXPECT_EQ(PIXOV_is(file), score) << name;
    }
}

// pngcheck's verdict on a file.
bool PngcheckAccepts(const std::string& path, std::string& report) {
    // The -v listing names the colour type and the physical pixel size, which the caller searches
    // for in the report. The report is filled on failure too, so it can serve as the message.
    const CommandResult checked = RunCommand(Tool("pngcheck") + " -v '" + path + "' 2>&1");
    report = checked.output;
    return checked.status == 0;
}

TEST(PixovPNG, WrittenFilesPassPngcheckAndReadBack) {
    TempFolder folder;
    struct Case {
        const char* name;
        uint32_t bitsPerPixel;
        uint32_t sourceDepth;
        uint32_t alphaBits;
        bool grayPalette;
        const char* colourType; // as pngcheck names it
    };
    const Case cases[] = {
        {"RGB", 32, 24, 0, false, "RGB"},
        {"RGB with alpha", 32, 32, 8, false, "RGB+alpha"},
        {"palette", 8, 8, 0, false, "palette"},
        {"palette with alpha", 8, 8, 8, false, "palette"},
        {"gray 2 bit", 8, 2, 0, true, "grayscale"},
        {"gray 1 bit", 8, 1, 0, true, "grayscale"},
        {"gray with alpha", 8, 4, 8, true, "grayscale+alpha"},
    };
    // A width of 9 makes packed rows end inside a byte: 9 pixels take 9 bits at 1 bit each and 18
    // bits at 2 bits each, so row padding is exercised.
    const int32_t width = 9;
    const int32_t height = 5;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GINFO info = MakeRecord(width, height, c.bitsPerPixel);
        info.sourceDepth = c.sourceDepth;
        info.alphaBits = c.alphaBits;
        // 72 / 0.0254 is 2834.6, so the writer has to round to the nearest whole number, not
        // truncate, to reach 2835.
        info.dotsPerInch = 72.0f;
        std::vector<uint8_t> pixels;
        if (c.bitsPerPixel == 8) {
            // Grey palettes fill all levels of their depth, for example 4 entries at 2 bits. The
            // colour palettes stop at 30 entries so that the formulas below stay within a byte:
            // 255 - 29 * 8 = 23 and 200 - 29 * 5 = 55.
            const uint32_t count = c.grayPalette ? 1u << c.sourceDepth : 30;
            info.colorCount = count;
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t level = c.grayPalette ? static_cast<uint8_t>(255 * i / (count - 1)) : 0;
                info.palette[i][0] = static_cast<uint8_t>(c.alphaBits != 0 ? 255 - i * 8 : 255);
                info.palette[i][1] = c.grayPalette ? level : static_cast<uint8_t>(i * 8);
                info.palette[i][2] = c.grayPalette ? level : static_cast<uint8_t>(200 - i * 5);
                info.palette[i][3] = c.grayPalette ? level : static_cast<uint8_t>(i * 3);
            }
            // 9 * 5 = 45 pixels are enough to use each of the up to 30 entries at least once.
            for (int32_t i = 0; i < width * height; ++i) {
                pixels.push_back(static_cast<uint8_t>(i % count));
            }
        } else {
            pixels = PatternARGB(width, height, c.alphaBits != 0);
        }
        const std::string path = folder.Path("w" + std::to_string(index++) + ".png");
        ASSERT_TRUE(EncodeFile(kPNG, path, info, pixels));
        std::string report;
        EXPECT_TRUE(PngcheckAccepts(path, report)) << report;
        EXPECT_NE(report.find(c.colourType), std::string::npos) << report;
        // 72 dots per inch at 0.0254 metres per inch.
        EXPECT_NE(report.find("2835x2835 pixels/meter"), std::string::npos) << report;
        const auto decoded = DecodeFile(kPNG, path);
        ASSERT_TRUE(decoded);
        // Wrapping the input as a Decoded expands it by the same RGBA() rules as the result.
        // ImageMagick is compared as well, since an error shared by the writer and the reader
        // would cancel out in a round trip.
        const Decoded original{info, pixels};
        EXPECT_EQ(decoded->RGBA(), original.RGBA());
        EXPECT_EQ(MagickRGBA(path), original.RGBA());
    }
}

// ImageMagick's "bit depth, colour type" of a file's header.
std::string MagickHeader(const std::string& path) {
    const CommandResult shown =
        RunCommand(Tool("identify-im6.q16") +
                   " -format '%[png:IHDR.bit-depth-orig],%[png:IHDR.color-type-orig]' '" + path + "' 2>&1");
    // EXPECT is used because ASSERT can't return from a function that has a result. After a
    // failure the returned text is the tool's error output, which then fails the caller's
    // comparison too.
    EXPECT_EQ(shown.status, 0) << shown.output;
    return shown.output;
}

// Grey palettes of any levels are written as the palette's grey values; the file keeps the image's bit
// depth when the entries are levels of it, else takes 8 bits.
TEST(PixovPNG, GreyPalettesAreWrittenAsTheirValues) {
    TempFolder folder;
    struct Case {
        const char* name;
        uint32_t sourceDepth;
        uint32_t alphaBits;
        std::vector<std::array<uint8_t, 2>> entries; // grey, alpha
        const char* header;                          // bit depth, colour type
    };
    // Several palettes run from white to black, so writing the indices in place of the greys would
    // invert the image. Levels are multiples of 85 at 2 bits and 17 at 4 bits: 100 is no multiple
    // of 85 and forces 8 bits, while 17 and 34 fit 4 bits. Grey with alpha is colour type 4, for
    // which PNG has no depth below 8.
    const Case cases[] = {
        {"white and black", 8, 0, {{255, 255}, {0, 255}}, "8,0"},
        {"white and black, 1 bit", 1, 0, {{255, 255}, {0, 255}}, "1,0"},
        {"falling 2-bit ramp", 2, 0, {{255, 255}, {170, 255}, {85, 255}, {0, 255}}, "2,0"},
        {"rising 4-bit ramp", 4, 0, {{0, 255}, {17, 255}, {34, 255}, {255, 255}}, "4,0"},
        {"greys off the 2-bit levels", 2, 0, {{0, 255}, {100, 255}, {200, 255}, {255, 255}}, "8,0"},
        {"grey with alpha", 4, 8, {{200, 255}, {10, 128}, {90, 0}}, "8,4"},
    };
    const int32_t width = 7;
    const int32_t height = 3;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GINFO info = MakeRecord(width, height, 8);
        info.sourceDepth = c.sourceDepth;
        info.alphaBits = c.alphaBits;
        info.colorCount = static_cast<uint32_t>(c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            info.palette[i][0] = c.entries[i][1];
            // Equal red, green and blue are what makes an entry grey.
            info.palette[i][1] = info.palette[i][2] = info.palette[i][3] = c.entries[i][0];
        }
        std::vector<uint8_t> pixels;
        for (int32_t i = 0; i < width * height; ++i) {
            // 5 shares no factor with the palette sizes 2, 3 and 4, so the 21 pixels reach all
            // entries.
            pixels.push_back(static_cast<uint8_t>(i * 5 % info.colorCount));
        }
        const std::string path = folder.Path("g" + std::to_string(index++) + ".png");
        ASSERT_TRUE(EncodeFile(kPNG, path, info, pixels));
        EXPECT_EQ(MagickHeader(path), c.header);
        const Decoded original{info, pixels};
        EXPECT_EQ(MagickRGBA(path), original.RGBA());
        const auto decoded = DecodeFile(kPNG, path);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->RGBA(), original.RGBA());
    }
}

TEST(PixovPNG, ASecondFrameIsRefused) {
    TempFolder folder;
    OpenFile file(folder.Path("two.png"), cIVXFile::kAccessWrite);
    GINFO info = MakeRecord(2, 2, 32);
    const std::vector<uint8_t> pixels = PatternARGB(2, 2, false);
    PIXOV_set(kPNG);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(PIXOV_wopen(&instance, file, nullptr, 2), 1);
    EXPECT_EQ(PIXOV_write(instance, &info, pixels.data(), 8), 1);
    // The refusal comes from the second write alone, as its arguments are the same as in the
    // accepted one. The instance must still close with success afterwards.
    EXPECT_EQ(PIXOV_write(instance, &info, pixels.data(), 8), 0);
    EXPECT_EQ(PIXOV_wclose(instance), 1);
}

TEST(PixovPNG, HostileFilesAreRefused) {
    TempFolder folder;
    MakeFixture("huge", folder.Path("huge.png"));
    MakeFixture("badcrc", folder.Path("crc.png"));
    MakeFixture("gray2", folder.Path("ok.png"));
    std::vector<uint8_t> cut = ReadFileBytes(folder.Path("ok.png"));
    // A PNG ends with a 12-byte IEND chunk, so cutting 20 bytes removes it and the last 8 bytes of
    // the chunk before it. The uncut file decodes in RecordsOfSpecialFiles, which ties the refusal
    // to the cut.
    cut.resize(cut.size() - 20);
    WriteFileBytes(folder.Path("cut.png"), cut);
    WriteFileBytes(folder.Path("empty.png"), {});
    for (const char* name : {"huge.png", "crc.png", "cut.png", "empty.png"}) {
        EXPECT_FALSE(DecodeFile(kPNG, folder.Path(name)).has_value()) << name;
    }
}

} // namespace
