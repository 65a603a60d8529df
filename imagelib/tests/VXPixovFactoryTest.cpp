/*
 * Checks image conversion, loading and saving by building small images in memory or in a temporary
 * folder and comparing exact pixel values. Small helpers make a buffer, read or write one pixel in
 * it and build a solid 32-bit frame; the translate tests pass these through the factory in both
 * directions without touching the disk. The factory tests then go through files and serial
 * records, with the codec picked by extension, by content or by number. The last tests cover the
 * call order the reader demands and the making of objects by class id.
 */
#include "imagelib/VXPixov.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "imagelib/VXPixovCOMDirector.h"
#include "imagelib/tests/PixovTestSupport.h"
#include "resdb/tests/VXMemoryRecord.h"

namespace {

using namespace vx::pixovtest;

cKJAutoRefCount<cVXPixovFactory> MakeFactory() {
    return cKJAutoRefCount<cVXPixovFactory>(new cVXPixovFactory());
}

cKJAutoRefCount<cVXBuffer> MakeBuffer(uint32_t width, uint32_t height, int32_t type) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    // The depth is derived from the type, so a test names only the type number and cannot pair it
    // with a wrong depth.
    const bool made = buffer->Init(
        width, height,
        {static_cast<cVXBufferColorType::eColorType>(type), cVXBufferColorType::StandardDepth(type)});
    if (!made) {
        // The ASSERT macros need a function that returns void, so the helpers that return a value
        // throw instead, and the test framework reports the exception as a failure.
        throw std::runtime_error("cannot make a buffer");
    }
    return buffer;
}

// T must be as wide as one pixel of the buffer's type, because the column offset is x * sizeof(T);
// nothing here checks that or the bounds. Rows are found by the buffer's own stride, which may be
// larger than width * sizeof(T). Copying with memcpy avoids reading through a pointer of the wrong
// type or alignment.
template <typename T> T PixelAt(cIVXBuffer* buffer, uint32_t x, uint32_t y) {
    const auto* bits = static_cast<const uint8_t*>(buffer->GetColorSurfaceBits());
    T value;
    std::memcpy(&value, bits + static_cast<size_t>(buffer->GetColorSurfaceStride()) * y + x * sizeof(T),
                sizeof(T));
    return value;
}

template <typename T> void SetPixelAt(cIVXBuffer* buffer, uint32_t x, uint32_t y, T value) {
    auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    std::memcpy(bits + static_cast<size_t>(buffer->GetColorSurfaceStride()) * y + x * sizeof(T), &value,
                sizeof(T));
}

// A 32-bit frame record of one colour.
struct Frame {
    GINFO info;
    std::vector<uint8_t> pixels;
};

// The bytes go in as alpha, red, green, blue, with no padding between rows, so a 3 x 2 frame holds
// 3 * 2 * 4 = 24 bytes.
Frame SolidFrame(int32_t width, int32_t height, std::array<uint8_t, 4> argb) {
    Frame frame{MakeRecord(width, height, 32), {}};
    for (int32_t i = 0; i < width * height; ++i) {
        frame.pixels.insert(frame.pixels.end(), argb.begin(), argb.end());
    }
    return frame;
}

// Runs a whole translation but returns only the top left pixel, which is enough for a frame of one
// colour. The type must be a 16-bit one.
uint16_t LoadOne16(cVXPixovFactory* factory, const Frame& frame, int32_t type) {
    cKJAutoRefCount<cVXBuffer> buffer = MakeBuffer(frame.info.width, frame.info.height, type);
    if (!factory->TranslatePixovToVXBuffer(&frame.info, frame.pixels.data(), buffer)) {
        throw std::runtime_error("translation failed");
    }
    return PixelAt<uint16_t>(buffer, 0, 0);
}

// The expected values pin down the bit layouts: type 5 is 5-6-5, types 4 and 6 have one top bit
// and then 5-5-5, type 7 has four bits per channel with alpha highest, and types 8 and 9 have
// eight.
TEST(VXPixovTranslate, ThirtyTwoBitSourcesIntoEveryType) {
    auto factory = MakeFactory();
    const Frame red = SolidFrame(3, 2, {255, 255, 0, 0});
    // Red 255 cut to five bits is 31. Type 5 holds it from bit 11, 31 << 11 = 0xF800; types 4 and
    // 6 hold it from bit 10, 0x7C00, and the set top bit makes 0xFC00.
    EXPECT_EQ(LoadOne16(factory, red, 5), 0xF800);
    EXPECT_EQ(LoadOne16(factory, red, 4), 0xFC00);
    EXPECT_EQ(LoadOne16(factory, red, 6), 0xFC00);
    // Alpha 0x70 is below 128, and the expected value has the top bit clear while the colour is
    // kept: 3 << 10 | 5 << 5 | 7 = 0x0CA7.
    const Frame halfClear = SolidFrame(1, 1, {0x70, 0x18, 0x28, 0x38});
    EXPECT_EQ(LoadOne16(factory, halfClear, 6), (0x18 >> 3) << 10 | (0x28 >> 3) << 5 | (0x38 >> 3));
    // The dither's starting accumulators lower each channel by 4 before truncation.
    EXPECT_EQ(LoadOne16(factory, SolidFrame(4, 3, {255, 0, 0, 0}), 7), 0xF000);
    // White must survive the dither at each position, not just the first. The lowest possible
    // offset is -8, and 255 - 8 = 247 still has 15 as its high nibble.
    cKJAutoRefCount<cVXBuffer> white = MakeBuffer(5, 4, 7);
    const Frame whiteFrame = SolidFrame(5, 4, {255, 255, 255, 255});
    ASSERT_TRUE(factory->TranslatePixovToVXBuffer(&whiteFrame.info, whiteFrame.pixels.data(), white));
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(PixelAt<uint16_t>(white, x, y), 0xFFFF);
        }
    }
    // Type 8 keeps the alpha byte as type 9 does.
    for (int32_t type : {8, 9}) {
        cKJAutoRefCount<cVXBuffer> buffer = MakeBuffer(1, 1, type);
        const Frame frame = SolidFrame(1, 1, {0x12, 0x34, 0x56, 0x78});
        ASSERT_TRUE(factory->TranslatePixovToVXBuffer(&frame.info, frame.pixels.data(), buffer));
        EXPECT_EQ(PixelAt<uint32_t>(buffer, 0, 0), 0x12345678u);
    }
    cKJAutoRefCount<cVXBuffer> indexed = MakeBuffer(1, 1, 2);
    EXPECT_FALSE(factory->TranslatePixovToVXBuffer(&red.info, red.pixels.data(), indexed));
}

TEST(VXPixovTranslate, DitherMatchesAReferenceOfTheSerpentine) {
    // A straightforward rendering of the error diffusion with separate channel accumulators, compared
    // with the packed implementation on a gradient that exercises carries between rows.
    const int32_t width = 7;
    const int32_t height = 5;
    Frame frame{MakeRecord(width, height, 32), {}};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            frame.pixels.insert(frame.pixels.end(),
                                {static_cast<uint8_t>(200 + x), static_cast<uint8_t>(x * 37 + y),
                                 static_cast<uint8_t>(y * 51 + 3), static_cast<uint8_t>(x * y * 9)});
        }
    }
    // Two rows of accumulators share one block, each with a spare cell at both ends. With width 7
    // there are 18 cells: current starts at cell 1 and next at cell 10, so writes to x - d and x +
    // d at a row's edge land in a spare cell, not in the other row.
    std::vector<uint32_t> work(2 * (width + 2), 0);
    uint32_t* current = work.data() + 1;
    uint32_t* next = work.data() + width + 3;
    for (int32_t x = 0; x < width; ++x) {
        // Each byte is one channel's accumulator in sixteenths. 0x48 has 4 as its high nibble, and
        // taking away the bias of 8 gives the starting offset of -4.
        current[x] = 0x48484848u;
    }
    std::vector<uint16_t> expected(width * height);
    // The first row runs left to right from 0 up to 7; d is the step and end is one step past the
    // last pixel.
    int32_t d = 1, first = 0, end = width;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = frame.pixels.data() + y * width * 4;
        // The low nibble of the first pixel's alpha byte seeds the row. It is added unshifted, so
        // it lands in the lowest byte, which is the alpha accumulator. For pixel (0, 0) alpha is
        // 200, so s = 8 and the accumulator becomes 72 + 56 = 128.
        const uint32_t s = row[first * 4] & 15;
        current[first] += 7 * s;
        next[first] += s;
        uint32_t last = 0;
        for (int32_t x = first; x != end; x += d) {
            uint32_t v[4];
            for (int c = 0; c < 4; ++c) {
                // The high nibble of the accumulator is the error divided by 16, and 8 is the zero
                // point. At (0, 0) alpha has e = 8 and stays 200, while green 3 has e = 4 and
                // clamps to 0, so the expected pixel is 0xC000.
                const int e = (current[x] >> (8 * c + 4)) & 15;
                v[c] = static_cast<uint32_t>(std::clamp(row[x * 4 + c] + e - 8, 0, 255));
            }
            expected[y * width + x] =
                static_cast<uint16_t>((v[0] >> 4) << 12 | (v[1] >> 4) << 8 | (v[2] >> 4) << 4 | v[3] >> 4);
            // The low nibbles that truncation drops are packed one per byte, so that one
            // multiplication below scales all four channels together.
            last = (v[0] & 15) | (v[1] & 15) << 8 | (v[2] & 15) << 16 | (v[3] & 15) << 24;
            // The error is shared out as 7 parts to the next pixel in the direction of travel, and
            // 1, 5 and 3 parts to the row below: ahead, underneath and behind. They add up to 16,
            // which matches the division by 16 above. The part ahead is assigned, not added, which
            // clears what an earlier row left in that cell.
            current[x + d] += 7 * last;
            next[x + d] = last;
            next[x] += 5 * last;
            next[x - d] += 3 * last;
        }
        // After its last pixel the row adds three more parts of that pixel's error to the cell
        // below it, which is where the next row starts.
        next[end - d] += 3 * last;
        std::swap(current, next);
        // The next row starts where this one stopped and runs back. After row 0, first is 6, end
        // is -1 and d is -1. The new first must be worked out before end is overwritten, and d is
        // negated last because both use the old step.
        const int32_t newFirst = end - d;
        end = first - d;
        first = newFirst;
        d = -d;
    }
    auto factory = MakeFactory();
    cKJAutoRefCount<cVXBuffer> buffer = MakeBuffer(width, height, 7);
    ASSERT_TRUE(factory->TranslatePixovToVXBuffer(&frame.info, frame.pixels.data(), buffer));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            EXPECT_EQ(PixelAt<uint16_t>(buffer, x, y), expected[y * width + x]) << x << "," << y;
        }
    }
    // One pixel wide: each row's pixel is both first and last.
    cKJAutoRefCount<cVXBuffer> narrow = MakeBuffer(1, 6, 7);
    const Frame column = SolidFrame(1, 6, {255, 130, 130, 130});
    ASSERT_TRUE(factory->TranslatePixovToVXBuffer(&column.info, column.pixels.data(), narrow));
    // In the first row 130 - 4 = 126, whose high nibble is 7, and alpha 255 keeps 15.
    EXPECT_EQ(PixelAt<uint16_t>(narrow, 0, 0), 0xF777);
}

TEST(VXPixovTranslate, EightBitSources) {
    auto factory = MakeFactory();
    Frame frame{MakeRecord(3, 1, 8), {0, 1, 2}};
    frame.info.colorCount = 3;
    // Each entry is four bytes, and the last three are red, green and blue. The first byte differs
    // between entries on purpose: the expected results are opaque for 0, 10 and 128 alike, so it
    // must not be taken as alpha.
    const uint8_t palette[3][4] = {{0, 255, 0, 0}, {10, 0, 255, 0}, {128, 16, 32, 48}};
    std::memcpy(frame.info.palette, palette, sizeof(palette));
    cKJAutoRefCount<cVXBuffer> indices = MakeBuffer(3, 1, 2);
    ASSERT_TRUE(factory->TranslatePixovToVXBuffer(&frame.info, frame.pixels.data(), indices));
    // Into an indexed buffer the indices are copied as they are, without a palette lookup.
    EXPECT_EQ(PixelAt<uint8_t>(indices, 2, 0), 2);
    cKJAutoRefCount<cVXBuffer> opaque = MakeBuffer(3, 1, 6);
    ASSERT_TRUE(factory->TranslatePixovToVXBuffer(&frame.info, frame.pixels.data(), opaque));
    EXPECT_EQ(PixelAt<uint16_t>(opaque, 0, 0), 0xFC00);
    EXPECT_EQ(PixelAt<uint16_t>(opaque, 1, 0), 0x83E0);
    cKJAutoRefCount<cVXBuffer> argb = MakeBuffer(3, 1, 9);
    ASSERT_TRUE(factory->TranslatePixovToVXBuffer(&frame.info, frame.pixels.data(), argb));
    EXPECT_EQ(PixelAt<uint32_t>(argb, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt<uint32_t>(argb, 2, 0), 0xFF102030u);
    cKJAutoRefCount<cVXBuffer> nibbles = MakeBuffer(3, 1, 7);
    ASSERT_TRUE(factory->TranslatePixovToVXBuffer(&frame.info, frame.pixels.data(), nibbles));
    // Palette colours are truncated, not dithered: 16, 32 and 48 give nibbles 1, 2 and 3. The
    // dither of 32-bit frames would lower this red from 16 to 12 and give 0.
    EXPECT_EQ(PixelAt<uint16_t>(nibbles, 2, 0), 0xF123);
    cKJAutoRefCount<cVXBuffer> rgb565 = MakeBuffer(3, 1, 5);
    ASSERT_TRUE(factory->TranslatePixovToVXBuffer(&frame.info, frame.pixels.data(), rgb565));
    EXPECT_EQ(PixelAt<uint16_t>(rgb565, 1, 0), 0x07E0);
}

TEST(VXPixovTranslate, BuffersIntoCodecPixels) {
    auto factory = MakeFactory();
    struct Case {
        int32_t type;
        uint32_t value;
        std::array<uint8_t, 4> argb;
    };
    // Narrow channels are stretched to the full range and rounded down: five bits of 16 give 16 *
    // 255 / 31 = 131, six bits of 32 give 32 * 255 / 63 = 129, and a nibble is multiplied by 17,
    // so 0xA gives 170. In type 6 the top bit alone decides between alpha 0 and 255.
    const Case cases[] = {
        {6, 0x7FFF, {0, 255, 255, 255}},
        {6, 0x8000, {255, 0, 0, 0}},
        {4, 0x8000 | 16 << 10, {255, 131, 0, 0}},
        {5, 0x07E0, {255, 0, 255, 0}},
        {5, 32 << 5, {255, 0, 129, 0}},
        {7, 0xA5F0, {170, 85, 255, 0}},
        {8, 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {9, 0xFF000080, {255, 0, 0, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        cKJAutoRefCount<cVXBuffer> buffer = MakeBuffer(2, 2, c.type);
        // Types 8 and 9 have 32-bit pixels; the other types in the table have 16-bit ones.
        if (c.type >= 8) {
            SetPixelAt<uint32_t>(buffer, 1, 1, c.value);
        } else {
            SetPixelAt<uint16_t>(buffer, 1, 1, static_cast<uint16_t>(c.value));
        }
        GINFO info = MakeRecord(1, 1, 32);
        std::array<uint8_t, 4> out{};
        // Only pixel (1, 1) was written, and the rectangle covers just that one, as its right and
        // bottom edges are exclusive. A translation that ignored the rectangle's origin would read
        // pixel (0, 0).
        ASSERT_TRUE(factory->TranslateVXBufferToPixov(buffer, cKJRect{1, 1, 2, 2}, &info, out.data()));
        EXPECT_EQ(out, c.argb);
    }
    cKJAutoRefCount<cVXBuffer> indexed = MakeBuffer(2, 2, 2);
    GINFO info = MakeRecord(2, 2, 32);
    std::vector<uint8_t> out(16);
    EXPECT_FALSE(factory->TranslateVXBufferToPixov(indexed, cKJRect{0, 0, 2, 2}, &info, out.data()));
}

// Saves a 2 x 2 type 9 buffer and checks what came out.
cKJAutoRefCount<cVXBuffer> SampleBuffer(int32_t type = 9) {
    // Makes a 6 x 4 buffer in which each pixel encodes its own position, so a shifted or swapped
    // pixel shows up. In type 9, (2, 1) is 0xFF503C20, from 2 * 40 and 1 * 60; the largest values,
    // 200 and 180, still fit a byte. In type 7, the same pixel is 0xF213. A type other than 9 must
    // have 16-bit pixels.
    cKJAutoRefCount<cVXBuffer> buffer = MakeBuffer(6, 4, type);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 6; ++x) {
            if (type == 9) {
                SetPixelAt<uint32_t>(buffer, x, y, 0xFF000000u | (x * 40) << 16 | (y * 60) << 8 | 0x20);
            } else {
                SetPixelAt<uint16_t>(buffer, x, y, static_cast<uint16_t>(0xF000 | x << 8 | y << 4 | 3));
            }
        }
    }
    return buffer;
}

TEST(VXPixovFactory, LoadsByExtensionThenByContent) {
    TempFolder folder;
    WriteFileBytes(folder.Path("picture.dat"), MakeBmp24(3, 2));
    WriteFileBytes(folder.Path("picture.png"), MakeBmp24(3, 2)); // a BMP under a misleading name
    auto factory = MakeFactory();
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    // The extension .dat belongs to no codec here, so the content decides.
    ASSERT_TRUE(factory->LoadFromFile(folder.Path("picture.dat").c_str(), buffer, 9));
    EXPECT_EQ(buffer->Width(), 3u);
    EXPECT_EQ(PixelAt<uint32_t>(buffer, 1, 1), 0xFFC82828u);
    // The extension names PNG; PNG cannot read it and content detection is not tried again.
    cKJAutoRefCount<cVXBuffer> other(new cVXBuffer());
    EXPECT_FALSE(factory->LoadFromFile(folder.Path("picture.png").c_str(), other, 9));
    // By content alone it loads.
    OpenFile file(folder.Path("picture.png"), cIVXFile::kAccessRead);
    EXPECT_TRUE(factory->LoadFromFile(file, kCodecByContent, other, 5));
    EXPECT_EQ(other->GetColorType().colorType, cVXBufferColorType::kColorTypeRGB565);

    // This overload makes the buffer itself and hands over a reference, which the caller must
    // release.
    cIVXBuffer* made = nullptr;
    ASSERT_TRUE(factory->LoadFromFile(folder.Path("picture.dat").c_str(), &made, 7));
    EXPECT_EQ(made->Height(), 2u);
    made->Release();
    // The pointer goes in as junk, so a failing load that treated the incoming value as an object
    // would touch an invalid address.
    made = reinterpret_cast<cIVXBuffer*>(0x1);
    EXPECT_FALSE(factory->LoadFromFile(folder.Path("missing.bmp").c_str(), &made, 7));
}

TEST(VXPixovFactory, ContentDetectionNeedsAScore) {
    TempFolder folder;
    WriteFileBytes(folder.Path("noise"), std::vector<uint8_t>(64, 0x11));
    auto factory = MakeFactory();
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    OpenFile file(folder.Path("noise"), cIVXFile::kAccessRead);
    EXPECT_FALSE(factory->LoadFromFile(file, kCodecByContent, buffer, 9));
    EXPECT_FALSE(buffer->IsReady());
}

TEST(VXPixovFactory, LoadingReinitialisesAndFailureLeavesTheBuffer) {
    TempFolder folder;
    WriteFileBytes(folder.Path("a.bmp"), MakeBmp24(5, 3));
    std::vector<uint8_t> cut = MakeBmp24(8, 8);
    // The header still promises 8 x 8 pixels, but the last 10 bytes are gone.
    cut.resize(cut.size() - 10);
    WriteFileBytes(folder.Path("cut.bmp"), cut);
    auto factory = MakeFactory();
    cKJAutoRefCount<cVXBuffer> buffer = SampleBuffer(7);
    ASSERT_TRUE(factory->LoadFromFile(folder.Path("a.bmp").c_str(), buffer, 9));
    EXPECT_EQ(buffer->Width(), 5u);
    EXPECT_EQ(buffer->Height(), 3u);
    EXPECT_EQ(buffer->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB8888);
    // The bottom right pixel is remembered so that the check after the three failed loads covers
    // the contents as well as the size and type.
    const uint32_t before = PixelAt<uint32_t>(buffer, 4, 2);
    EXPECT_FALSE(factory->LoadFromFile(folder.Path("cut.bmp").c_str(), buffer, 7));
    EXPECT_FALSE(factory->LoadFromFile(folder.Path("a.bmp").c_str(), buffer, 2 + 100));
    EXPECT_FALSE(factory->LoadFromFile(folder.Path("a.bmp").c_str(), buffer, 2)); // 32-bit pixels into 8 bits
    EXPECT_TRUE(buffer->IsReady());
    EXPECT_EQ(buffer->Width(), 5u);
    EXPECT_EQ(buffer->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(PixelAt<uint32_t>(buffer, 4, 2), before);
}

TEST(VXPixovFactory, SavesByExtensionThroughATemporaryFile) {
    TempFolder folder;
    auto factory = MakeFactory();
    cKJAutoRefCount<cVXBuffer> buffer = SampleBuffer();
    // The second value is the first byte of the written format, which proves that the extension
    // chose the codec. Adding 0u turns 'B' into an unsigned value; without it the three pairs
    // would differ in type and the list would not compile. JPEG is lossy, so only the width is
    // compared after reading back.
    for (const auto& [name, magic] :
         {std::pair{"out.jpeg", 0xFFu}, std::pair{"out.png", 0x89u}, std::pair{"out.bmp", 'B' + 0u}}) {
        SCOPED_TRACE(name);
        const std::string path = folder.Path(name);
        ASSERT_TRUE(factory->SaveToFile(path.c_str(), buffer, 90));
        EXPECT_EQ(ReadFileBytes(path).at(0), magic);
        cKJAutoRefCount<cVXBuffer> back(new cVXBuffer());
        ASSERT_TRUE(factory->LoadFromFile(path.c_str(), back, 9));
        EXPECT_EQ(back->Width(), 6u);
    }
    // A path without a known extension fails before any file is made.
    EXPECT_FALSE(factory->SaveToFile(folder.Path("noextension").c_str(), buffer, 90));
    EXPECT_FALSE(factory->SaveToFile(folder.Path("name.txt").c_str(), buffer, 90));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("noextension")));
    // A save that fails keeps the old file and leaves no temporary file behind.
    const std::vector<uint8_t> old = ReadFileBytes(folder.Path("out.png"));
    cKJAutoRefCount<cVXBuffer> indexed = MakeBuffer(4, 4, 2);
    EXPECT_FALSE(factory->SaveToFile(folder.Path("out.png").c_str(), indexed, 90));
    EXPECT_EQ(ReadFileBytes(folder.Path("out.png")), old);
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root())) {
        (void)entry;
        ++entries;
    }
    // Only the three good saves may leave a file; a leftover temporary file would make it four.
    EXPECT_EQ(entries, 3u);
}

TEST(VXPixovFactory, SavesARectangleInsideTheBuffer) {
    TempFolder folder;
    auto factory = MakeFactory();
    cKJAutoRefCount<cVXBuffer> buffer = SampleBuffer();
    const std::string path = folder.Path("part.png");
    // The edges are left, top, right and bottom, so this is 5 - 2 = 3 pixels wide and 3 - 1 = 2
    // high. Pixel (2, 1) of the saved part is therefore (4, 2) of the buffer, and PNG is lossless,
    // so the values must be equal.
    ASSERT_TRUE(factory->SaveToFile(path.c_str(), buffer, cKJRect{2, 1, 5, 3}, 100));
    cKJAutoRefCount<cVXBuffer> back(new cVXBuffer());
    ASSERT_TRUE(factory->LoadFromFile(path.c_str(), back, 9));
    EXPECT_EQ(back->Width(), 3u);
    EXPECT_EQ(back->Height(), 2u);
    EXPECT_EQ(PixelAt<uint32_t>(back, 0, 0), PixelAt<uint32_t>(buffer, 2, 1));
    EXPECT_EQ(PixelAt<uint32_t>(back, 2, 1), PixelAt<uint32_t>(buffer, 4, 2));
    // The type 9 buffer carries alpha: the PNG has it too.
    const CommandResult checked = RunCommand(Tool("pngcheck") + " '" + path + "'");
    EXPECT_NE(checked.output.find("RGB+alpha"), std::string::npos) << checked.output;
    // The right edge 8 lies beyond the width of 6, and the next rectangle has no width. Both are
    // refused, not clipped.
    EXPECT_FALSE(factory->SaveToFile(folder.Path("outside.png").c_str(), buffer, cKJRect{4, 0, 8, 2}, 100));
    EXPECT_FALSE(factory->SaveToFile(folder.Path("empty.png").c_str(), buffer, cKJRect{2, 2, 2, 3}, 100));
}

TEST(VXPixovFactory, WriterNeedsAWritableFile) {
    TempFolder folder;
    WriteFileBytes(folder.Path("ro.png"), {1, 2, 3});
    OpenFile readOnly(folder.Path("ro.png"), cIVXFile::kAccessRead);
    cKJAutoRefCount<cVXPixovWriter> writer(new cVXPixovWriter());
    EXPECT_FALSE(writer->SetOutput(static_cast<cIVXFile*>(readOnly)));
    auto factory = MakeFactory();
    cKJAutoRefCount<cVXBuffer> buffer = SampleBuffer();
    // The save must fail without disturbing the three bytes already there.
    EXPECT_FALSE(factory->SaveToFile(readOnly, 4, buffer, 100));
    EXPECT_EQ(ReadFileBytes(folder.Path("ro.png")), (std::vector<uint8_t>{1, 2, 3}));
    cKJAutoRefCount<cVXPixovReader> reader(new cVXPixovReader());
    OpenFile writeOnly(folder.Path("wo.png"), cIVXFile::kAccessWrite);
    EXPECT_FALSE(reader->SetInput(static_cast<cIVXFile*>(writeOnly)));
    int32_t frames = 0;
    // A refused file does not count as input, so reading cannot begin.
    EXPECT_FALSE(reader->BeginRead(kCodecByContent, frames));
}

TEST(VXPixovFactory, RecordsLoadByContentAndSaveByNumber) {
    auto factory = MakeFactory();
    cKJAutoRefCount<cVXBuffer> buffer = SampleBuffer();
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    ASSERT_TRUE(factory->SaveToSerialRecord(record, 4, buffer, 100));
    ASSERT_GT(record->GetBytes().size(), 8u);
    // Number 4 writes a PNG, whose signature has 'P' as its second byte.
    EXPECT_EQ(record->GetBytes()[1], 'P');
    cIVXBuffer* made = nullptr;
    ASSERT_TRUE(factory->CreateFromSerialRecord(record, kCodecByContent, &made, 9));
    EXPECT_EQ(PixelAt<uint32_t>(made, 5, 3), PixelAt<uint32_t>(buffer, 5, 3));
    made->Release();
    // A record has no path: choosing by extension finds nothing.
    cKJAutoRefCount<cVXMemoryRecord> other(new cVXMemoryRecord());
    EXPECT_FALSE(factory->SaveToSerialRecord(other, kCodecByExtension, buffer, 100));
    // Detection by content needs existing data to look at, so it cannot choose a codec for
    // writing.
    EXPECT_FALSE(factory->SaveToSerialRecord(other, kCodecByContent, buffer, 100));
}

TEST(VXPixovFactory, ReaderAndWriterProtocol) {
    TempFolder folder;
    WriteFileBytes(folder.Path("a.bmp"), MakeBmp24(2, 2));
    cKJAutoRefCount<cVXPixovReader> reader(new cVXPixovReader());
    int32_t frames = 0;
    EXPECT_FALSE(reader->BeginRead(5, frames)); // no input
    OpenFile file(folder.Path("a.bmp"), cIVXFile::kAccessRead);
    ASSERT_TRUE(reader->SetInput(static_cast<cIVXFile*>(file)));
    // Ending is refused until a read has begun.
    EXPECT_FALSE(reader->EndRead());
    ASSERT_TRUE(reader->BeginRead(".bmp", frames));
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(reader->BeginRead(5, frames)); // already reading
    GINFO* info = reader->GetFrameInfo(0);
    ASSERT_NE(info, nullptr);
    // Four pixels of 32 bits take 16 bytes, and the 8 passed below is the length of one row, 2 *
    // 4.
    std::vector<uint8_t> pixels(16);
    EXPECT_TRUE(reader->GetFramePixels(info, pixels.data(), 8));
    reader->FreeGInfo(info);
    EXPECT_TRUE(reader->EndRead());
    EXPECT_FALSE(reader->GetFramePixels(info, pixels.data(), 8));
    // A number that is no codec reads nothing.
    ASSERT_TRUE(reader->BeginRead(49, frames));
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(reader->EndRead());
    EXPECT_FALSE(reader->BeginRead(".txt", frames));
}

TEST(VXPixovFactory, DirectorMakesTheThreeClasses) {
    cKJCOMDllDirector* director = GetPixovCOMDllDirector();
    ASSERT_NE(director, nullptr);
    // Repeated calls must give the same director.
    EXPECT_EQ(director, GetPixovCOMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), 0x43CAC0B9u);
    const std::pair<uint32_t, uint32_t> classes[] = {{0xA2FFB5D3, cIVXPixovFactory::kIID},
                                                     {0x2A316C02, cIVXPixovReader::kIID},
                                                     {0xCA316C55, cIVXPixovWriter::kIID}};
    for (const auto& [clsid, iid] : classes) {
        cIVXUnknown* object = nullptr;
        // A successful call gives the caller a reference, which is released at once.
        ASSERT_TRUE(director->GetClassObject(clsid, iid, reinterpret_cast<void**>(&object)))
            << std::hex << clsid;
        object->Release();
    }
    cIVXUnknown* none = nullptr;
    EXPECT_FALSE(director->GetClassObject(0x12345678, 1, reinterpret_cast<void**>(&none)));
    // The factory is also the resource factory of image buffer resources (tested with them in restypes).
    cIVXUnknown* resourceFactory = nullptr;
    auto factory = MakeFactory();
    ASSERT_TRUE(factory->QueryInterface(cIVXPersistResourceFactory::kIID,
                                        reinterpret_cast<void**>(&resourceFactory)));
    resourceFactory->Release();
    cIVXUnknown* resource = nullptr;
    ASSERT_TRUE(factory->CreateInstance(cVXPixovFactory::kImageBufferResourceType, 1, reinterpret_cast<void**>(&resource)));
    resource->Release();
    void* out = nullptr;
    EXPECT_FALSE(factory->CreateInstance(0x12345678, 1, &out));
    EXPECT_FALSE(factory->SerialWrite(nullptr, nullptr));
}

} // namespace
