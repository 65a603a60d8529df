/*
 * Loads bitmap and Targa images into cVXPersistBufferResource and compares the pixels with what
 * Pillow and ImageMagick read from the same files. MakeResource fixes the colour type wanted,
 * LoadFromRecord decodes into the resource's buffer, and BufferOf hands that buffer to the checks.
 * Tolerance allows for the bits lost in narrower colour types. The other tests cover dithering,
 * damaged headers and data, odd but acceptable bitmaps, second loads, and loading from disk
 * through the factory. A resource takes one successful LoadFromRecord, so the tests make a new one
 * for another image.
 */
#include "restypes/VXPersistBufferResource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "files/KJByteOrder.h"
#include "restypes/tests/VXResTypesTestSupport.h"

namespace {

using namespace vx::restypestest;

// kColorTypeAny is given depth 0 because it names no layout; the dither test shows it taking the
// screen's type at load. The others get their usual depth from Standard.
cKJAutoRefCount<cVXPersistBufferResource> MakeResource(cVXBufferColorType::eColorType type) {
    return cKJAutoRefCount<cVXPersistBufferResource>(
        new cVXPersistBufferResource(type == cVXBufferColorType::kColorTypeAny ? cVXBufferColorType{type, 0}
                                                                                : cVXBufferColorType::Standard(type)));
}

cKJAutoRefCount<cIVXBuffer> BufferOf(cVXPersistBufferResource* resource) {
    cKJAutoRefCount<cIVXBuffer> buffer;
    *buffer.AsPPTypeParam() = resource->GetBuffer();
    return buffer;
}

// How far each channel of a colour type may be from the 8-bit original.
int Tolerance(cVXBufferColorType::eColorType type, int channel) {
    // Five bits drop the low three of a channel, an error of up to 7; the six bits of green drop
    // two, up to 3. Four bits drop the low four: 0x1F is kept as 1 and widened to 0x11, which is
    // 14 off, and the worst case is 15, within the 16 allowed. Other types must match exactly.
    switch (type) {
    case cVXBufferColorType::kColorTypeRGB565:
        return channel == 1 ? 3 : 7;
    case cVXBufferColorType::kColorTypeARGB4444:
        return 16;
    default:
        return 0;
    }
}

class VXPersistBufferResourceImages : public ::testing::Test {
protected:
    Environment mEnvironment;
};

// Every bitmap and Targa layout, in the three colour types the application uses, against Pillow and
// ImageMagick.
TEST_F(VXPersistBufferResourceImages, LoadThePixelsThatPillowAndImageMagickRead) {
    const std::string folder = GeneratedImages();
    const char* names[] = {"bmp24.bmp",          "bmp24_topdown.bmp",  "bmp8.bmp",           "bmp8_small.bmp",
                           "bmp4.bmp",           "bmp_rle8.bmp",       "tga2_16_top.tga",    "tga2_16_bottom.tga",
                           "tga2_24_top.tga",    "tga2_24_bottom.tga", "tga2_32_top.tga",    "tga2_32_bottom.tga",
                           "tga10_16_top.tga",   "tga10_16_bottom.tga", "tga10_24_top.tga",  "tga10_24_bottom.tga",
                           "tga10_32_top.tga",   "tga10_32_bottom.tga"};
    for (const char* name : names) {
        const std::string path = folder + "/" + name;
        const std::vector<uint8_t> pillow = PillowRGBA(path);
        const std::vector<uint8_t> magick = MagickRGBA(path);
        ASSERT_EQ(magick.size(), pillow.size()) << name;
        // The depth is read from the file name, so a new 16-bit image must keep "_16_" in its name
        // to get the wider slack and the one-bit alpha check.
        const bool sixteen = std::strstr(name, "_16_") != nullptr;
        const bool targa = name[0] == 't';
        ASSERT_EQ(pillow.size(), 13u * 7 * 4) << name;
        for (auto type : {cVXBufferColorType::kColorTypeARGB8888, cVXBufferColorType::kColorTypeRGB565,
                          cVXBufferColorType::kColorTypeARGB4444}) {
            SCOPED_TRACE(std::string(name) + " into type " + std::to_string(type));
            // Resource and record are made anew for each type, because a loaded resource refuses
            // another load.
            auto resource = MakeResource(type);
            auto record = RecordOfFile(path);
            ASSERT_TRUE(resource->LoadFromRecord(record));
            auto buffer = BufferOf(resource);
            ASSERT_EQ(buffer->Width(), 13u);
            ASSERT_EQ(buffer->Height(), 7u);
            EXPECT_EQ(buffer->GetColorType().colorType, type);
            for (int32_t y = 0; y < 7; ++y) {
                for (int32_t x = 0; x < 13; ++x) {
                    const auto ours = Channels(buffer, x, y);
                    const size_t at = (size_t(y) * 13 + x) * 4;
                    for (int c = 0; c < 3; ++c) {
                        // Pillow widens 5-bit channels by scaling, the loader by repeating bits.
                        const int slack = Tolerance(type, c) + (sixteen ? 2 : 0);
                        ASSERT_LE(std::abs(ours[c] - pillow[at + c]), slack) << x << "," << y << " channel " << c;
                        ASSERT_LE(std::abs(ours[c] - magick[at + c]), slack) << x << "," << y << " channel " << c;
                    }
                    // RGB565 stores no alpha, so the checks below do not apply to it.
                    if (type == cVXBufferColorType::kColorTypeRGB565) {
                        continue;
                    }
                    if (sixteen) {
                        // The one alpha bit of a 16-bit Targa pixel, which Pillow drops and ImageMagick keeps.
                        const int alphaBit = ((x / 3 * 3) * 17 + y * 23) % 256 >= 128 ? 255 : 0;
                        // The expected bit repeats the image's own pattern, with x rounded down to
                        // a multiple of 3. For x = 8, y = 1 it is 6 * 17 + 23 = 125, giving 0; for
                        // y = 2 it is 148, giving 255. Both values survive four-bit alpha
                        // unchanged, so no tolerance is needed.
                        ASSERT_EQ(ours[3], alphaBit);
                        ASSERT_EQ(ours[3], magick[at + 3]);
                    } else if (targa || type == cVXBufferColorType::kColorTypeARGB8888) {
                        ASSERT_LE(std::abs(ours[3] - pillow[at + 3]), Tolerance(type, 3)) << x << "," << y;
                    } else {
                        // Reached only by bitmaps loaded as ARGB4444, which must come out opaque.
                        ASSERT_EQ(ours[3], 255);
                    }
                }
            }
        }
    }
}

TEST(VXPersistBufferResourceDither, ColourTypeOneOnAnARGB4444ScreenIsDithered) {
    // This test does without the fixture because it installs a graphic system of its own. The
    // screen type must be in place before the load, since kColorTypeAny is resolved from it.
    vx::testing::FakeFrameWork framework;
    vx::testing::FakeGraphicSystem::Install graphics(framework, {cVXBufferColorType::kColorTypeARGB4444, 16});
    for (const char* name : {"grey24.bmp", "grey32.tga"}) {
        SCOPED_TRACE(name);
        auto resource = MakeResource(cVXBufferColorType::kColorTypeAny);
        auto record = RecordOfFile(GeneratedImages() + "/" + name);
        ASSERT_TRUE(resource->LoadFromRecord(record));
        auto buffer = BufferOf(resource);
        ASSERT_EQ(buffer->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB4444);
        // 136 lies between the nibbles 8 (128) and 9 (144): a dither mixes both, about half and half.
        int nines = 0;
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                // In ARGB4444 red is bits 8 to 11 and alpha bits 12 to 15.
                const uint32_t red = (buffer->GetPixel(x, y) >> 8) & 0xF;
                ASSERT_TRUE(red == 8 || red == 9) << red;
                nines += red == 9;
                const uint32_t alpha = buffer->GetPixel(x, y) >> 12;
                // The 24-bit image has no alpha and must stay fully opaque at 15; the alpha of the
                // 32-bit one is dithered between 8 and 9 like its colours.
                ASSERT_TRUE(std::strstr(name, "24") != nullptr ? alpha == 15 : (alpha == 8 || alpha == 9));
            }
        }
        // Of 256 pixels, 103 to 152 may be nines. The range leaves the dither pattern free while
        // ruling out plain rounding, which would give 0 or 256.
        EXPECT_GT(nines, 256 * 4 / 10);
        EXPECT_LT(nines, 256 * 6 / 10);
    }
    // The same image into a resource of type 7 is not dithered: every pixel is the same.
    auto plain = MakeResource(cVXBufferColorType::kColorTypeARGB4444);
    auto record = RecordOfFile(GeneratedImages() + "/grey24.bmp");
    ASSERT_TRUE(plain->LoadFromRecord(record));
    auto buffer = BufferOf(plain);
    for (int32_t x = 0; x < 16; ++x) {
        // 136 is 0x88, and its high nibble 8 is kept everywhere. The screen is still ARGB4444, so
        // it is the resource's own type that turns dithering on or off.
        EXPECT_EQ(buffer->GetPixel(x, 5), 0xF888u);
    }
}

TEST_F(VXPersistBufferResourceImages, ColourMappedAndGreyTargaImagesAreRefused) {
    for (const char* name : {"tga1.tga", "tga3.tga"}) {
        auto resource = MakeResource(cVXBufferColorType::kColorTypeARGB8888);
        auto record = RecordOfFile(GeneratedImages() + "/" + name);
        EXPECT_FALSE(resource->LoadFromRecord(record)) << name;
        EXPECT_FALSE(BufferOf(resource)->IsReady());
    }
}

// Bytes of a generated file with some header fields changed.
std::vector<uint8_t> Patched(const char* name, std::initializer_list<std::pair<size_t, uint32_t>> words32) {
    // The offsets are trusted: at + 4 must lie within the file. Each patch writes four bytes, even
    // over a 16-bit field, so the value 1 at offset 28 sets the bit count and also clears the low
    // half of the compression field at 30.
    std::vector<uint8_t> bytes = vx::testing::ReadFileBytes(GeneratedImages() + "/" + name);
    for (const auto& [at, value] : words32) {
        nKJByteOrder::StoreLittleEndian<uint32_t>(value, bytes.data() + at);
    }
    return bytes;
}

TEST_F(VXPersistBufferResourceImages, DamagedImagesAreRefusedAndWriteNothing) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> truncatedBmp = vx::testing::ReadFileBytes(GeneratedImages() + "/bmp24.bmp");
    // A 24-bit row of 13 pixels has 39 bytes and one of padding, so cutting five bytes loses real
    // pixels and not just padding.
    truncatedBmp.resize(truncatedBmp.size() - 5);
    std::vector<uint8_t> truncatedRle = vx::testing::ReadFileBytes(GeneratedImages() + "/tga10_32_top.tga");
    truncatedRle.resize(truncatedRle.size() - 3);
    std::vector<uint8_t> truncatedRaw = vx::testing::ReadFileBytes(GeneratedImages() + "/tga2_24_top.tga");
    truncatedRaw.resize(truncatedRaw.size() - 1);
    std::vector<uint8_t> depth8 = vx::testing::ReadFileBytes(GeneratedImages() + "/tga2_24_top.tga");
    depth8[16] = 8;
    std::vector<uint8_t> hugeTga = vx::testing::ReadFileBytes(GeneratedImages() + "/tga2_24_top.tga");
    // Width and height become 65535 each, over four thousand million pixels, which must be refused
    // before memory is asked for them.
    hugeTga[12] = hugeTga[13] = hugeTga[14] = hugeTga[15] = 0xFF;
    std::vector<uint8_t> skipPastEnd = vx::testing::ReadFileBytes(GeneratedImages() + "/tga2_24_top.tga");
    // Announces an id of 255 bytes and a colour map of 65535 entries of 32 bits: 255 + 65535 * 4 =
    // 262395 bytes to skip, far past the end of the file.
    skipPastEnd[0] = 0xFF;
    skipPastEnd[1] = 1;
    skipPastEnd[5] = skipPastEnd[6] = 0xFF;
    skipPastEnd[7] = 32;
    // Bitmap patches use these offsets: 10 pixel data, 18 width, 22 height, 28 bits per pixel, 30
    // compression, 34 image size, 46 colours used. A width of 0xFFFFFFF0 is -16 when read as
    // signed. Sides of 100000 multiply to 10^10, which does not fit in 32 bits, so the limit has
    // to be checked without a wrapped product. 257 and 17 are each one more than 8-bit and 4-bit
    // indices can address.
    const Case cases[] = {
        {"empty", {}},
        {"truncated bitmap rows", truncatedBmp},
        {"bitmap of 1 bit", Patched("bmp24.bmp", {{28, 1}})},
        {"bitmap compression 2", Patched("bmp8.bmp", {{30, 2}})},
        {"colours used above 256", Patched("bmp8.bmp", {{46, 257}})},
        {"colours used above 16 for 4 bits", Patched("bmp4.bmp", {{46, 17}})},
        {"zero width", Patched("bmp24.bmp", {{18, 0}})},
        {"negative width", Patched("bmp24.bmp", {{18, 0xFFFFFFF0}})},
        {"pixels past the limit", Patched("bmp24.bmp", {{18, 100000}, {22, 100000}})},
        {"pixel offset past the end", Patched("bmp24.bmp", {{10, 100000}})},
        {"pixel offset inside the header", Patched("bmp24.bmp", {{10, 20}})},
        {"run-length size past the data", Patched("bmp_rle8.bmp", {{34, 0x00FFFFFF}})},
        {"run-length data truncated", truncatedRle},
        {"raw Targa truncated", truncatedRaw},
        {"Targa depth 8", depth8},
        {"Targa past the pixel limit", hugeTga},
        {"Targa id and map past the end", skipPastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto resource = MakeResource(cVXBufferColorType::kColorTypeARGB8888);
        auto record = RecordOf(c.bytes);
        EXPECT_FALSE(resource->LoadFromRecord(record));
        // The buffer must not become ready, even where the damage lies at the end of the data and
        // rows before it could be decoded.
        EXPECT_FALSE(BufferOf(resource)->IsReady());
    }
}

TEST_F(VXPersistBufferResourceImages, BitmapEdgesTheLoaderMends) {
    // Indices past a 4-entry palette take entry 0.
    auto shortPalette = MakeResource(cVXBufferColorType::kColorTypeARGB8888);
    auto record = RecordOf(Patched("bmp8_small.bmp", {{46, 4}}));
    ASSERT_TRUE(shortPalette->LoadFromRecord(record));
    auto buffer = BufferOf(shortPalette);
    // Bottom-up rows: the top row's pixel 5 has index 5, past the palette; pixel 2 has index 2.
    EXPECT_EQ(buffer->GetPixel(5, 0), 0xFF00FF00u);
    EXPECT_EQ(buffer->GetPixel(2, 0), 0xFF000000u | (32u << 16) | ((255u - 32) << 8) | 96u);

    // Rows are taken at the pixel-data offset, even after a gap behind the palette.
    std::vector<uint8_t> gap = vx::testing::ReadFileBytes(GeneratedImages() + "/bmp24.bmp");
    // Ten filler bytes go in behind the 54 header bytes, and the pixel offset is moved to 64 to
    // match. A loader that went on reading straight after the headers would take 0xEE as pixels.
    gap.insert(gap.begin() + 54, 10, 0xEE);
    nKJByteOrder::StoreLittleEndian<uint32_t>(64, gap.data() + 10);
    auto withGap = MakeResource(cVXBufferColorType::kColorTypeARGB8888);
    auto gapRecord = RecordOf(gap);
    ASSERT_TRUE(withGap->LoadFromRecord(gapRecord));
    auto reference = MakeResource(cVXBufferColorType::kColorTypeARGB8888);
    auto referenceRecord = RecordOfFile(GeneratedImages() + "/bmp24.bmp");
    ASSERT_TRUE(reference->LoadFromRecord(referenceRecord));
    for (int32_t y = 0; y < 7; ++y) {
        for (int32_t x = 0; x < 13; ++x) {
            ASSERT_EQ(BufferOf(withGap)->GetPixel(x, y), BufferOf(reference)->GetPixel(x, y));
        }
    }

    // Runs that reach past the row or the image stay inside the pixel area.
    std::vector<uint8_t> wild = vx::testing::ReadFileBytes(GeneratedImages() + "/bmp_rle8.bmp");
    const size_t start = 54 + 1024;
    // Two runs of 255 pixels overrun a row of 13, then 0, 2 moves the position by 200 columns and
    // 200 rows, out of the image. Another run follows there, and 0, 40 announces 40 literal
    // indices, of which three are given here and the rest come from the bytes already in the file.
    // The load must still succeed; the resulting pixels are not compared.
    const uint8_t commands[] = {255, 7, 255, 7, 0, 2, 200, 200, 255, 9, 0, 40, 1, 2, 3};
    std::memcpy(wild.data() + start, commands, sizeof(commands));
    auto wildResource = MakeResource(cVXBufferColorType::kColorTypeARGB8888);
    auto wildRecord = RecordOf(wild);
    EXPECT_TRUE(wildResource->LoadFromRecord(wildRecord));
}

TEST_F(VXPersistBufferResourceImages, ALoadedResourceRefusesASecondLoad) {
    auto resource = MakeResource(cVXBufferColorType::kColorTypeARGB8888);
    auto first = RecordOfFile(GeneratedImages() + "/bmp24.bmp");
    ASSERT_TRUE(resource->LoadFromRecord(first));
    // Remembered so that the refused load can be shown to leave the first image in place.
    // Replacing an image goes through the factory's SerialRead instead.
    const uint32_t pixel = BufferOf(resource)->GetPixel(3, 3);
    auto second = RecordOfFile(GeneratedImages() + "/tga2_32_top.tga");
    EXPECT_FALSE(resource->LoadFromRecord(second));
    EXPECT_EQ(BufferOf(resource)->GetPixel(3, 3), pixel);
}

TEST_F(VXPersistBufferResourceImages, LoadsBitmapFilesFromDisk) {
    cKJAutoRefCount<cVXPersistBufferResourceFactory> factory(new cVXPersistBufferResourceFactory());
    cKJAutoRefCount<cIVXBuffer> buffer;
    ASSERT_TRUE(factory->LoadFromFile((GeneratedImages() + "/bmp8.bmp").c_str(), buffer.AsPPTypeParam(), false,
                                      cVXBufferColorType::kColorTypeARGB8888, false));
    const std::vector<uint8_t> pillow = PillowRGBA(GeneratedImages() + "/bmp8.bmp");
    // Pixel (4, 2) is number 2 * 13 + 4 = 30 in Pillow's top-down order, four bytes each.
    EXPECT_EQ(Channels(buffer, 4, 2), (std::array<int, 4>{pillow[(2 * 13 + 4) * 4], pillow[(2 * 13 + 4) * 4 + 1],
                                                          pillow[(2 * 13 + 4) * 4 + 2], 255}));
    cKJAutoRefCount<cIVXBuffer> none;
    EXPECT_FALSE(factory->LoadFromFile("", none.AsPPTypeParam(), false, 9, false));
    EXPECT_FALSE(factory->LoadFromFile((GeneratedImages() + "/missing.bmp").c_str(), none.AsPPTypeParam(), false, 9,
                                       false));
    // LoadFromRecord accepts this same Targa image, but LoadFromFile on the factory does not.
    EXPECT_FALSE(factory->LoadFromFile((GeneratedImages() + "/tga2_24_top.tga").c_str(), none.AsPPTypeParam(), false,
                                       9, false));
    EXPECT_EQ(none.operator cIVXBuffer*(), nullptr);
    EXPECT_FALSE(factory->SaveToFile((GeneratedImages() + "/out.bmp").c_str(), buffer));
    EXPECT_FALSE(factory->LoadFromResourceId(1, none.AsPPTypeParam(), false, 9, false));
}

} // namespace
