/*
 * Checks the TGA codec in both directions against three kinds of reference: bytes written out by
 * hand, pixels that a Python script saves beside the files it makes, and ImageMagick's reading of
 * the same file. The decoding tests put a file into a TempFolder, read it back through the shared
 * helpers under codec number kTGA, and compare the pixels and the frame record. The encoding tests
 * look at raw header and packet bytes as well, so that a writer and a reader sharing one mistake
 * cannot agree unnoticed. A missing tool throws and so fails the test instead of skipping it.
 */
#include "imagelib/PixovTGA.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imagelib/Pixov.h"
#include "imagelib/VXPixov.h"
#include "imagelib/tests/PixovTestSupport.h"
#include "testing/VXTestData.h"

namespace {

using namespace vx::pixovtest;

// The number handed to PIXOV_set to select this codec. IsScoresHeaders also expects PIXOV_find to
// return it for a TGA extension.
constexpr int32_t kTGA = 6;

// The fixture's file and the pixels it shows (R, G, B, A bytes, top row first).
std::vector<uint8_t> MakeWithPython(const std::string& args, const std::string& out) {
    // args stays unquoted so that the shell splits it into separate arguments, while the paths are
    // quoted. Sending stderr to stdout puts Python's own error text into the exception.
    const CommandResult made =
        RunCommand(Tool("/usr/bin/python3") + " '" + vx::testing::DataPath("make_tga.py") + "' " + args +
                   " '" + out + "' 2>&1");
    if (made.status != 0) {
        throw std::runtime_error("cannot make " + out + ": " + made.output);
    }
    // The script must leave the expected pixels in a second file, named like the image with .rgba
    // added.
    return ReadFileBytes(out + ".rgba");
}

// ImageMagick's pixels of the file turned to the orientation the file declares.
std::vector<uint8_t> MagickShown(const std::string& path) {
    // This suffix must differ from .rgba, because that file holds the script's expected pixels for
    // the same image.
    const std::string tmp = path + ".magick";
    const CommandResult done =
        RunCommand(Tool("convert-im6.q16") + " '" + path + "' -auto-orient -depth 8 rgba:'" + tmp + "' 2>&1");
    if (done.status != 0) {
        throw std::runtime_error("ImageMagick cannot read " + path + ": " + done.output);
    }
    std::vector<uint8_t> bytes = ReadFileBytes(tmp);
    std::remove(tmp.c_str());
    return bytes;
}

// Builds the 18-byte TGA header. The ID length and both origins stay zero, so the colour map or
// the pixels start at byte 18, and a test that needs an origin patches bytes 8 to 11 itself. In
// the descriptor the low four bits count attribute bits, 0x10 means right-to-left and 0x20 means
// top-down.
std::vector<uint8_t> Header(uint8_t mapType, uint8_t type, uint16_t first, uint16_t length, uint8_t entrySize,
                            uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor) {
    std::vector<uint8_t> h(18, 0);
    h[1] = mapType;
    h[2] = type;
    PutLE16(h, 3, first);
    PutLE16(h, 5, length);
    h[7] = entrySize;
    PutLE16(h, 12, width);
    PutLE16(h, 14, height);
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

// Each call overwrites the same bytes.tga. That is fine because the returned Decoded owns its
// pixels and the file is closed again by then.
std::optional<Decoded> DecodeBytes(const TempFolder& folder, const std::vector<uint8_t>& bytes) {
    const std::string path = folder.Path("bytes.tga");
    WriteFileBytes(path, bytes);
    return DecodeFile(kTGA, path);
}

TEST(PixovTGA, DecodesEveryTypeDepthAndOriginAsImageMagickDoes) {
    TempFolder folder;
    struct Case {
        const char* args; // type, depth, map entry size, origin, attribute bits
        // Files of 16 bits are expected to report 15, and colour-mapped files report the depth of
        // their indices, 8, whatever the size of a map entry.
        uint32_t sourceDepth;
        // A colour map with 32-bit entries reports 8 alpha bits, but one with 16-bit entries
        // reports 0 even when the header declares an attribute bit.
        uint32_t alphaBits;
    };
    const Case cases[] = {
        {"2 24 0 bl 0", 24, 0},  {"2 24 0 tl 0", 24, 0},  {"2 32 0 br 8", 32, 8},  {"2 32 0 tr 8", 32, 8},
        {"2 16 0 bl 0", 15, 0},  {"2 16 0 tl 1", 15, 1},  {"2 15 0 br 0", 15, 0},  {"10 24 0 bl 0", 24, 0},
        {"10 32 0 tl 8", 32, 8}, {"10 16 0 bl 1", 15, 1}, {"10 15 0 tr 0", 15, 0}, {"3 8 0 bl 0", 8, 0},
        {"3 8 0 tr 0", 8, 0},    {"11 8 0 br 0", 8, 0},   {"11 8 0 tl 0", 8, 0},   {"1 8 24 bl 0", 8, 0},
        {"1 8 32 tl 8", 8, 8},   {"1 8 16 br 1", 8, 0},   {"1 8 15 tr 0", 8, 0},   {"9 8 24 tl 0", 8, 0},
        {"9 8 32 bl 8", 8, 8},   {"9 8 16 tr 1", 8, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string path = folder.Path("case" + std::to_string(index++) + ".tga");
        const std::vector<uint8_t> shown = MakeWithPython(c.args, path);
        const std::optional<Decoded> decoded = DecodeFile(kTGA, path);
        ASSERT_TRUE(decoded.has_value());
        // atoi stops at the first space, so "10 24 0 bl 0" gives 10. Types 9, 10 and 11 are the
        // run-length forms of 1, 2 and 3.
        const bool runLength = std::atoi(c.args) >= 9;
        EXPECT_EQ(decoded->info.sourceDepth, c.sourceDepth);
        // Grey and colour-mapped files are delivered as one byte per pixel, all true-colour depths
        // as four.
        EXPECT_EQ(decoded->info.bitsPerPixel, c.sourceDepth == 8 ? 8u : 32u);
        EXPECT_EQ(decoded->info.compression, runLength ? 1u : 0u);
        EXPECT_EQ(decoded->info.alphaBits, c.alphaBits);
        // No size is passed to the script, so 13 and 7 must match what make_tga.py draws. Unequal
        // sides make swapped axes show up.
        EXPECT_EQ(decoded->info.width, 13);
        EXPECT_EQ(decoded->info.height, 7);
        // No tolerance here: the script's pixels must be met exactly, also for five-bit channels.
        EXPECT_EQ(decoded->RGBA(), shown);
        // The spaces around the number let it match either the depth or the map entry size.
        // Decoders may widen five bits differently: 3 becomes 24 when its top bits are repeated
        // but 25 when 3 * 255 / 31 is rounded, hence the tolerance of one.
        const bool fiveBit = std::strstr(c.args, " 15 ") != nullptr || std::strstr(c.args, " 16 ") != nullptr;
        std::vector<uint8_t> ours = decoded->RGBA();
        std::vector<uint8_t> magick = MagickShown(path);
        // Skipping the type digit leaves " 8 16" for both types 1 and 9, so one comparison finds
        // the two cases with 16-bit map entries.
        if (std::strncmp(c.args + 1, " 8 16", 5) == 0) {
            // ImageMagick takes no alpha from 16-bit colour-map entries; compare colours only.
            for (size_t i = 3; i < ours.size() && i < magick.size(); i += 4) {
                // The loop ends at the shorter buffer, and a difference in length is still caught
                // by MaxDifference, which then returns 256.
                ours[i] = magick[i] = 255;
            }
        }
        EXPECT_LE(MaxDifference(ours, magick), fiveBit ? 1 : 0);
    }
}

TEST(PixovTGA, OriginsAndPacketsAcrossRows) {
    TempFolder folder;
    // Bottom-up 2 x 2, 32 bits: the file's first row is the last output row.
    std::vector<uint8_t> plain = Header(0, 2, 0, 0, 0, 2, 2, 32, 8);
    // The file stores B, G, R, A. Its first pixel 1, 2, 3, 4 therefore comes out as 4, 3, 2, 1, at
    // the start of the second output row.
    plain.insert(plain.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const auto a = DecodeBytes(folder, plain);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pixels, (std::vector<uint8_t>{12, 11, 10, 9, 16, 15, 14, 13, 4, 3, 2, 1, 8, 7, 6, 5}));
    EXPECT_EQ(a->info.centreY, 0);

    // One run packet of three and one raw packet of three over 2 x 3 grey pixels, top-down: both cross a
    // row end and go on in the next row.
    std::vector<uint8_t> runs = Header(0, 11, 0, 0, 0, 2, 3, 8, 0x20);
    // A packet's low seven bits hold its count less one and 0x80 marks a run, so 0x82 repeats 7
    // three times and 0x02 announces three literal pixels. With rows of two, the run ends on the
    // first pixel of the second row.
    runs.insert(runs.end(), {0x82, 7, 0x02, 1, 2, 3});
    const auto b = DecodeBytes(folder, runs);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->pixels, (std::vector<uint8_t>{7, 7, 7, 1, 2, 3}));

    // Origins become the centre: x as it is, y negated for bottom-up files, both negated by the
    // right-to-left and top-down bits respectively.
    std::vector<uint8_t> placed = plain;
    PutLE16(placed, 8, 5);
    PutLE16(placed, 10, 9);
    // 0x18 is the right-to-left bit plus eight attribute bits. The top-down bit is clear, so both
    // origins come out negated: 5 as -5 and 9 as -9.
    placed[17] = 0x18;
    const auto c = DecodeBytes(folder, placed);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->info.centreX, -5);
    EXPECT_EQ(c->info.centreY, -9);
    // Bottom-up puts the file's second row on top, and reversing it brings its last pixel, 13, 14,
    // 15, 16, to the front with alpha 16 as its first byte.
    EXPECT_EQ(c->pixels[0], 16); // right-to-left: the row is reversed
}

TEST(PixovTGA, SixteenBitAlphaBitFollowsTheAttributeBits) {
    TempFolder folder;
    for (const uint8_t attributes : {0, 1}) {
        SCOPED_TRACE(int{attributes});
        std::vector<uint8_t> bytes = Header(0, 2, 0, 0, 0, 2, 1, 16, static_cast<uint8_t>(0x20 | attributes));
        // The little-endian words are 0x001F and 0xFC00. Red sits in bits 10 to 14, so 0xFC00 is
        // full red plus bit 15.
        bytes.insert(bytes.end(), {0x1F, 0x00, 0x00, 0xFC}); // blue 31 without bit 15, red 31 with it
        const auto d = DecodeBytes(folder, bytes);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->info.alphaBits, attributes);
        // With no attribute bits declared, bit 15 is ignored and both pixels are opaque. With one
        // declared, the blue pixel's clear bit makes it transparent.
        const uint8_t clearAlpha = attributes == 1 ? 0 : 255;
        EXPECT_EQ(d->pixels, (std::vector<uint8_t>{clearAlpha, 0, 0, 255, 255, 255, 0, 0}));
    }
}

TEST(PixovTGA, ColourMapEntriesStopAtEntry255) {
    TempFolder folder;
    // Ten entries from 250 would run to 259, so only six fit the palette. The decoder still has to
    // step over all thirty map bytes to find the two pixels.
    std::vector<uint8_t> bytes = Header(1, 1, 250, 10, 24, 2, 1, 8, 0x20);
    for (uint8_t i = 0; i < 10; ++i) {
        bytes.insert(bytes.end(), {i, 0, 100});
    }
    bytes.insert(bytes.end(), {250, 255});
    const auto d = DecodeBytes(folder, bytes);
    ASSERT_TRUE(d);
    // The count reported is the length the header declares, not the six entries that were kept.
    EXPECT_EQ(d->info.colorCount, 10u);
    EXPECT_EQ(d->info.palette[250][3], 0);
    // Entries are stored as B, G, R and the palette holds A, R, G, B, so the loop's i lands in
    // element 3: 0 for entry 250 and 5 for entry 255.
    EXPECT_EQ(d->info.palette[255][3], 5);
    EXPECT_EQ(d->info.palette[255][1], 100);
    EXPECT_EQ(d->pixels, (std::vector<uint8_t>{250, 255}));

    // Writing a map that starts at 250 keeps six entries.
    GINFO info = MakeRecord(2, 1, 8);
    // On writing, reserved1 supplies the index of the first map entry, which is checked below in
    // header bytes 3 and 4.
    info.reserved1 = 250;
    info.colorCount = 10;
    for (int i = 250; i < 256; ++i) {
        info.palette[i][0] = 255;
        info.palette[i][1] = static_cast<uint8_t>(i);
    }
    ASSERT_TRUE(EncodeFile(kTGA, folder.Path("map.tga"), info, {250, 255}));
    const std::vector<uint8_t> written = ReadFileBytes(folder.Path("map.tga"));
    EXPECT_EQ(written[1], 1);
    EXPECT_EQ(written[3] | written[4] << 8, 250);
    EXPECT_EQ(written[5] | written[6] << 8, 6);
    // Header, six three-byte entries and two indices make 38 bytes, so nothing may follow the
    // pixels.
    EXPECT_EQ(written.size(), 18u + 6 * 3 + 2);
}

TEST(PixovTGA, RunLengthPackets) {
    // Splits each word with its highest byte first, so 1 becomes 0, 0, 0, 1.
    auto argb = [](std::initializer_list<uint32_t> words) {
        std::vector<uint8_t> out;
        for (uint32_t w : words) {
            out.insert(out.end(), {static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16),
                                   static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> source;
        uint32_t bytes;
        std::vector<uint8_t> packets; // file pixels are the source bytes here
    };
    std::vector<uint8_t> long32;
    // A packet holds at most 128 pixels, so 130 equal ones need 0xFF for 128 and 0x81 for the
    // remaining two.
    std::vector<uint8_t> long32Packets = {0xFF, 9, 9, 9, 9, 0x81, 9, 9, 9, 9};
    for (int i = 0; i < 130; ++i) {
        long32.insert(long32.end(), {9, 9, 9, 9});
    }
    // The cases fix the exact choice of packets, so an encoder that splits a row differently fails
    // even if its output decodes correctly. In the fifth, ten bytes become 02 1 2 3, then 82 8,
    // then 03 5 6 7 9.
    const Case cases[] = {
        {"130 equal 32-bit pixels", long32, 4, long32Packets},
        {"two equal then one at depth 8", {5, 5, 6}, 1, {0x02, 5, 5, 6}},
        {"A A B C at depth 32", argb({1, 1, 2, 3}), 4, {0x81, 0, 0, 0, 1, 0x01, 0, 0, 0, 2, 0, 0, 0, 3}},
        {"two runs of two, then a last run of two goes raw at depth 8",
         {4, 4, 7, 7, 1},
         1,
         {0x81, 4, 0x02, 7, 7, 1}},
        {"a run of three ends a raw packet",
         {1, 2, 3, 8, 8, 8, 5, 6, 7, 9},
         1,
         {0x02, 1, 2, 3, 0x82, 8, 0x03, 5, 6, 7, 9}},
        {"a raw packet within three of the row end takes the rest",
         {1, 2, 3, 4, 5, 6, 8, 8, 8},
         1,
         {0x08, 1, 2, 3, 4, 5, 6, 8, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out;
        const int32_t width = static_cast<int32_t>(c.source.size() / (c.bytes == 1 ? 1 : 4));
        // The source is passed for both pixel pointers, which is why the expected packets keep its
        // byte order.
        nPixov::TgaEncodeRow(c.source.data(), c.source.data(), width, c.bytes, out);
        EXPECT_EQ(out, c.packets);
    }
}

TEST(PixovTGA, WrittenFilesReadBackAndInImageMagick) {
    TempFolder folder;
    // The fields up to compression describe the frame to write; type, depth and mapEntrySize are
    // the header bytes expected from it.
    struct Case {
        const char* name;
        uint32_t bitsPerPixel;
        uint32_t alphaBits;
        uint32_t channelBits;
        // Selects a 256-entry palette whose red, green and blue all equal the index. Such a frame
        // is expected to be written as grey, type 3 or 11, without a map.
        bool grey;
        uint32_t compression;
        uint8_t type;
        uint8_t depth;
        uint8_t mapEntrySize; // 32 also when no map is written
        // Cutting a channel to five bits drops its low three bits, a loss of up to 7, so the
        // five-bit cases allow 8.
        int tolerance;
    };
    const Case cases[] = {
        {"32 bit", 32, 8, 8, false, 0, 2, 32, 32, 0},
        {"32 bit packed", 32, 8, 8, false, 1, 10, 32, 32, 0},
        {"24 bit packed", 32, 0, 8, false, 1, 10, 24, 32, 0},
        {"16 bit with alpha bit", 32, 1, 5, false, 0, 2, 16, 32, 8},
        {"16 bit packed opaque", 32, 0, 5, false, 1, 10, 16, 32, 8},
        {"colour-mapped", 8, 0, 8, false, 0, 1, 8, 24, 0},
        {"colour-mapped packed with alpha", 8, 8, 8, false, 1, 9, 8, 32, 0},
        {"colour-mapped 16-bit entries", 8, 0, 5, false, 1, 9, 8, 16, 8},
        {"grey ramp", 8, 0, 8, true, 0, 3, 8, 32, 0},
        {"grey ramp packed", 8, 0, 8, true, 1, 11, 8, 32, 0},
    };
    // Wider than the 128 pixels one packet can hold, so a long run within a row has to be split.
    const int32_t width = 150;
    const int32_t height = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GINFO info = MakeRecord(width, height, c.bitsPerPixel);
        info.alphaBits = c.alphaBits;
        info.redBits = info.greenBits = info.blueBits = c.channelBits;
        info.compression = c.compression;
        std::vector<uint8_t> pixels;
        if (c.bitsPerPixel == 8) {
            info.colorCount = c.grey ? 256 : 40;
            for (uint32_t i = 0; i < info.colorCount; ++i) {
                uint8_t* p = info.palette[i];
                // The largest index is 39 when the map is not grey, so i * 6 ends at 234 and fits
                // a byte.
                p[0] = c.grey || c.alphaBits == 0 ? 255 : static_cast<uint8_t>(i * 6);
                p[1] = static_cast<uint8_t>(c.grey ? i : i * 6);
                p[2] = static_cast<uint8_t>(c.grey ? i : 255 - i * 6);
                p[3] = static_cast<uint8_t>(c.grey ? i : i * 3);
            }
            for (int32_t i = 0; i < width * height; ++i) {
                // Values change every seven pixels, which gives the packer runs. They stay below
                // 40, inside the short palette; the grey case spreads them up to 195.
                pixels.push_back(static_cast<uint8_t>(i / 7 % 40 * (c.grey ? 5 : 1)));
            }
        } else {
            // The 0x80 fill below covers 140 of the 150 pixels in the first row, alpha included,
            // even in the opaque cases. That is why the expected alpha is corrected further down.
            pixels = PatternARGB(width, height, c.alphaBits != 0);
            // Long runs in the first row.
            std::fill(pixels.begin(), pixels.begin() + 4 * 140, 0x80);
        }
        const std::string path = folder.Path("w" + std::to_string(&c - cases) + ".tga");
        ASSERT_TRUE(EncodeFile(kTGA, path, info, pixels));
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        // The low three bits drop the run-length flag, so 1 and 9 both count as colour-mapped.
        const bool mapped = (c.type & 7) == 1;
        EXPECT_EQ(bytes[1], mapped ? 1 : 0);
        EXPECT_EQ(bytes[2], c.type);
        EXPECT_EQ(bytes[7], c.mapEntrySize);
        EXPECT_EQ(bytes[16], c.depth);
        // The descriptor is expected to hold the attribute count alone, which means the file is
        // written bottom-up and left to right.
        EXPECT_EQ(bytes[17], c.alphaBits);
        Decoded original{info, pixels};
        std::vector<uint8_t> expected = original.RGBA();
        // Without alpha bits the file carries no alpha, so readers should deliver 255 whatever the
        // source held.
        if (c.bitsPerPixel == 32 && c.alphaBits == 0) {
            for (size_t i = 3; i < expected.size(); i += 4) {
                expected[i] = 255;
            }
        }
        // One bit of alpha splits the range in half: 128 becomes 255 and 127 becomes 0. With no
        // alpha bit the pixels are opaque.
        if (c.depth == 16 || c.mapEntrySize == 16) {
            for (size_t i = 3; i < expected.size(); i += 4) {
                expected[i] = c.alphaBits == 0 ? 255 : (expected[i] >= 128 ? 255 : 0);
            }
        }
        const auto decoded = DecodeFile(kTGA, path);
        ASSERT_TRUE(decoded);
        EXPECT_LE(MaxDifference(decoded->RGBA(), expected), c.tolerance);
        EXPECT_LE(MaxDifference(MagickShown(path), expected), c.tolerance);
        if (c.compression != 0) {
            // A loose ceiling of header, full four-byte map and unpacked pixels: for the 32-bit
            // case, 18 + 1024 + 3000 = 4042 bytes.
            EXPECT_LT(bytes.size(), 18u + 4 * 256 + static_cast<size_t>(width) * height * c.depth / 8);
        }
    }
}

TEST(PixovTGA, IsScoresHeaders) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t score;
    };
    // Each file holds a header and no pixels, so the score can rest only on the header. A width of
    // 5000 or a map of 300 entries lowers it to 60; an unknown map type, image type or depth gives
    // 0.
    const Case cases[] = {
        {"plain", Header(0, 2, 0, 0, 0, 4, 4, 24, 0), 100},
        {"wide", Header(0, 2, 0, 0, 0, 5000, 4, 24, 0), 60},
        {"long map", Header(1, 1, 0, 300, 24, 4, 4, 8, 0), 60},
        {"map type 2", Header(2, 2, 0, 0, 0, 4, 4, 24, 0), 0},
        {"type 4", Header(0, 4, 0, 0, 0, 4, 4, 24, 0), 0},
        {"depth 12", Header(0, 2, 0, 0, 0, 4, 4, 12, 0), 0},
        {"short", std::vector<uint8_t>(10, 0), 0},
    };
    PIXOV_set(kTGA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(folder.Path("is.tga"), c.bytes);
        OpenFile file(folder.Path("is.tga"), cIVXFile::kAccessRead);
        // PIXOV_is takes no codec number, so the selection has to be made beforehand.
        PIXOV_set(kTGA);
        EXPECT_EQ(PIXOV_is(file), c.score);
    }
    int32_t slot = -1;
    EXPECT_EQ(PIXOV_find(".VST", &slot), kTGA);
}

TEST(PixovTGA, HostileFilesAreRefused) {
    TempFolder folder;
    std::vector<uint8_t> good = Header(0, 2, 0, 0, 0, 4, 3, 24, 0);
    good.resize(18 + 4 * 3 * 3, 0x40);
    std::vector<uint8_t> goodRle = Header(0, 10, 0, 0, 0, 4, 3, 24, 0);
    // 0x8B is a run of twelve, exactly the 4 x 3 pixels.
    goodRle.insert(goodRle.end(), {0x8B, 1, 2, 3});
    // Both starting files must decode, or the refusals of their altered copies below would prove
    // nothing.
    ASSERT_TRUE(DecodeBytes(folder, good));
    ASSERT_TRUE(DecodeBytes(folder, goodRle));
    // Takes its argument by value so that the starting file is left intact. At 65535 by 65535 and
    // three bytes a pixel, the header promises nearly 13 GB.
    auto huge = [](std::vector<uint8_t> bytes) {
        PutLE16(bytes, 12, 0xFFFF);
        PutLE16(bytes, 14, 0xFFFF);
        return bytes;
    };
    // The map declares 200 three-byte entries, 600 bytes, but only 30 bytes follow.
    std::vector<uint8_t> shortMap = Header(1, 1, 0, 200, 24, 2, 1, 8, 0);
    shortMap.insert(shortMap.end(), 30, 0);
    // Map and pixels are complete here, so the one-byte entry size is the only reason to refuse.
    std::vector<uint8_t> badEntry = Header(1, 1, 0, 2, 8, 2, 1, 8, 0);
    badEntry.insert(badEntry.end(), {0, 0, 0, 1});
    std::vector<uint8_t> endsInPacket = goodRle;
    endsInPacket[18] = 0x0B; // a raw packet of twelve with one pixel in it
    // Leaves the run packet with two of its pixel's three bytes.
    std::vector<uint8_t> shortRuns(goodRle.begin(), goodRle.end() - 1);
    std::vector<uint8_t> zero = good;
    PutLE16(zero, 12, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"huge size, little data", huge(good)},
        {"huge packed size, little data", huge(goodRle)},
        {"zero width", zero},
        {"colour map past the end", shortMap},
        {"8-bit map entries", badEntry},
        {"raw packet past the end", endsInPacket},
        {"run packet without its pixel", shortRuns},
        {"unknown type",
         [&] {
             std::vector<uint8_t> bytes = good;
             bytes[2] = 5;
             return bytes;
         }()},
        {"unknown depth",
         [&] {
             std::vector<uint8_t> bytes = good;
             bytes[16] = 20;
             return bytes;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty result may come from opening, from the record or from reading. For the huge
        // sizes it has to come before reading, because DecodeWith allocates the whole frame first.
        EXPECT_FALSE(DecodeBytes(folder, c.bytes).has_value());
    }
}

TEST(PixovTGA, RefusedWritesWriteNothing) {
    TempFolder folder;
    GINFO info = MakeRecord(3, 2, 32);
    info.bitsPerPixel = 16;
    EXPECT_FALSE(EncodeFile(kTGA, folder.Path("a.tga"), info, std::vector<uint8_t>(64, 1)));
    // Opening for writing has already created the file, so a size of zero shows that not even a
    // header was written.
    EXPECT_EQ(std::filesystem::file_size(folder.Path("a.tga")), 0u);
    // 70000 does not fit the header's 16-bit width, whose largest value is 65535.
    info = MakeRecord(70000, 1, 32);
    EXPECT_FALSE(EncodeFile(kTGA, folder.Path("b.tga"), info, std::vector<uint8_t>(70000 * 4, 1)));
    EXPECT_EQ(std::filesystem::file_size(folder.Path("b.tga")), 0u);
}

TEST(PixovTGA, SavedThroughTheFactoryAndLoadedBack) {
    TempFolder folder;
    cKJAutoRefCount<cVXPixovFactory> factory(new cVXPixovFactory());
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    ASSERT_TRUE(buffer->Init(5, 3,
                             {cVXBufferColorType::kColorTypeARGB8888,
                              cVXBufferColorType::StandardDepth(cVXBufferColorType::kColorTypeARGB8888)}));
    auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    for (uint32_t y = 0; y < 3; ++y) {
        // x counts bytes here, not pixels: five pixels of four bytes. The last value, 19 * 13 + 2
        // * 7 = 261, wraps to 5.
        for (uint32_t x = 0; x < 20; ++x) {
            bits[static_cast<size_t>(buffer->GetColorSurfaceStride()) * y + x] =
                static_cast<uint8_t>(x * 13 + y * 7);
        }
    }
    const std::string path = folder.Path("saved.tga");
    ASSERT_TRUE(factory->SaveToFile(path.c_str(), buffer, 90));
    cKJAutoRefCount<cVXBuffer> back(new cVXBuffer());
    ASSERT_TRUE(factory->LoadFromFile(path.c_str(), back, 9));
    ASSERT_EQ(back->Width(), 5u);
    ASSERT_EQ(back->Height(), 3u);
    const auto* again = static_cast<const uint8_t*>(back->GetColorSurfaceBits());
    for (uint32_t y = 0; y < 3; ++y) {
        // Each buffer is walked by its own stride and only the 20 pixel bytes are compared, so any
        // padding after a row is ignored.
        EXPECT_EQ(std::memcmp(again + static_cast<size_t>(back->GetColorSurfaceStride()) * y,
                              bits + static_cast<size_t>(buffer->GetColorSurfaceStride()) * y, 20),
                  0);
    }
    const std::vector<uint8_t> old = ReadFileBytes(path);
    // A successful save must not leave a temporary file beside the result.
    EXPECT_FALSE(std::filesystem::exists(folder.Path("saved.tga.tmp")));
    // Type 2 is true colour without run-length packing.
    EXPECT_EQ(old[2], 2);
}

} // namespace
