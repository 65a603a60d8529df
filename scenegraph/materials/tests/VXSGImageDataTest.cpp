/*
 * Checks the image container by building small images, running one operation on them and comparing
 * the resulting bytes with an expectation worked out separately. That expectation comes from
 * tables of hand-worked values, from libsquish for block-compressed data, or from the graphics
 * layer run on copied levels. An image holds sub-images with their own mip levels, and the level
 * accessors act on the selected one, so the code selects a sub-image before it reads or writes
 * there. A format change replaces level contents, so the source bytes are copied out before the
 * call.
 */
#include "scenegraph/materials/VXSGImageData.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "testing/VXRefBalance.h"

namespace {

using nVXGraphic4::cColorARGB;
using nVXGraphic4::cColorRGB;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cImageData;
using nVXSceneGraph::cLevelInfo;
using tFormat = cIImageData::tFormat;
using tBytes = std::vector<uint8_t>;

// The image comes back even when Init fails, because EXPECT_TRUE records the failure without
// stopping the caller. The counted holder owns the new object, so it is freed when the calling
// test drops its last holder.
cKJAutoRefCount<cImageData> NewImage(uint32_t width, uint32_t height, uint32_t levels, tFormat format,
                                     uint32_t subImages = 1) {
    cKJAutoRefCount<cImageData> image(new cImageData());
    EXPECT_TRUE(image->Init(width, height, levels, format, 1.0f, subImages));
    return image;
}

// One generator runs on through the sub-images and levels, so they get different bytes, while the
// same seed gives the same image on each run. LevelDataSize bounds the writes, so block-compressed
// levels are filled by their stored size rather than by their pixel count.
void FillRandom(cImageData* image, uint32_t seed) {
    std::mt19937 random(seed);
    for (uint32_t s = 0; s < image->NumSubImages(); ++s) {
        image->SelectSubImage(s);
        for (uint32_t level = 0; level < image->NumMipLevels(); ++level) {
            uint8_t* bytes = image->PixelData(level);
            for (uint32_t i = 0; i < image->LevelDataSize(level); ++i) {
                bytes[i] = static_cast<uint8_t>(random());
            }
        }
    }
    // Callers read levels straight after the fill and expect sub-image 0. Without this line they
    // would be left on the last sub-image.
    image->SelectSubImage(0);
}

// Takes a copy of a level of the selected sub-image. Tests keep it as the state before an
// operation that overwrites or replaces the level's own buffer.
tBytes LevelBytes(const cImageData* image, uint32_t level) {
    const uint8_t* bytes = image->PixelData(level);
    return tBytes(bytes, bytes + image->LevelDataSize(level));
}

// memcpy avoids an unaligned or wrongly typed read of the byte buffer. The word takes the host's
// byte order, so expected values such as 0xFF800040 need a little-endian machine: blue in byte 0,
// alpha in byte 3.
uint32_t Word(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

TEST(VXSGImageData, FormatsHaveTheirPitchesSizesAndPixelFormats) {
    struct Case {
        const char* name;
        // Kept as a plain number so that the table fixes the numeric codes themselves and can also
        // hold codes such as 12 that stand for no usable format.
        uint32_t format;
        uint32_t width;
        uint32_t height;
        uint32_t pitch;
        uint32_t size;
        int32_t bitsPerPixel; // of the pixel format, 0 for the unknown one
    };
    // Uncompressed rows are packed without padding: RGB888 at width 3 has a pitch of 9, not 12.
    // Block formats round up to whole 4 x 4 blocks and their pitch covers one row of blocks: DXT1
    // at 5 x 3 is two blocks of 8 bytes, so pitch and size are both 16, and DXT3 at 8 x 8 has two
    // rows of 32 bytes, 64 in total.
    const Case cases[] = {
        {"ARGB8888 3 x 2", 1, 3, 2, 12, 24, 32},
        {"RGB888 3 x 2", 2, 3, 2, 9, 18, 24},
        {"A8 5 x 3", 3, 5, 3, 5, 15, 8},
        {"DXT1 5 x 3", 4, 5, 3, 16, 16, 4},
        {"DXT3 8 x 8", 5, 8, 8, 32, 64, 8},
        {"L8 4 x 2", 6, 4, 2, 4, 8, 8},
        {"L16 4 x 2", 7, 4, 2, 8, 16, 16},
        {"DXT5 1 x 1", 8, 1, 1, 16, 16, 8},
        {"normal map 3 x 2", 9, 3, 2, 9, 18, 24},
        {"code 12", 12, 4, 4, 0, 0, 0},
        {"code 0", 0, 4, 4, 0, 0, 0},
    };
    nVXGraphic4::cIPixelFormat* unknown =
        nVXGraphic4::cPixelFormatsManagerDX::Instance().PixelFormatUnknown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto format = static_cast<tFormat>(c.format);
        EXPECT_EQ(nVXSceneGraph::ImageRowPitch(c.width, format), c.pitch);
        EXPECT_EQ(nVXSceneGraph::ImageLevelSize(c.width, c.height, format), c.size);
        // Init is expected to succeed even for codes 0 and 12. They give an image whose top level
        // has a pitch and size of 0.
        cKJAutoRefCount<cImageData> image = NewImage(c.width, c.height, 1, format);
        EXPECT_EQ(image->Pitch(0), c.pitch);
        EXPECT_EQ(image->LevelDataSize(0), c.size);
        nVXGraphic4::cIPixelFormat* pixelFormat = image->PixelFormat();
        // Fatal, because the pointer is dereferenced below. An unusable code must still answer
        // with the shared unknown format and not with null.
        ASSERT_NE(pixelFormat, nullptr);
        // The unknown format is recognised by comparing pointers, which works because the manager
        // hands out the same object each time.
        EXPECT_EQ(pixelFormat == unknown, c.bitsPerPixel == 0);
        if (c.bitsPerPixel != 0) {
            EXPECT_EQ(pixelFormat->BitsPerPixel(), c.bitsPerPixel);
        }
    }
    // Normal maps are told apart from RGB888 by the image's format code alone, since both share
    // one pixel format object.
    EXPECT_EQ(nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatNormalMap888),
              nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatRGB888));
    const auto* argb = nVXGraphic4::PixelFormatAs<nVXGraphic4::cIPixelFormatARGB>(
        nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatARGB8888));
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->NumAlphaBits(), 8);
}

TEST(VXSGImageData, ChainsHalveDownToOnePixelOrStayAloneWhenNotPowersOfTwo) {
    struct Case {
        const char* name;
        uint32_t width;
        uint32_t height;
        uint32_t levels;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
    };
    // Each side halves until it reaches 1 and then stays there, so 8 x 2 goes 4 x 1, 2 x 1, 1 x 1
    // and stops at four levels although ten were asked for. 200 x 100 has sides that are not
    // powers of two, so it gets its top level and nothing below it.
    const Case cases[] = {
        {"200 x 100 asks for 9", 200, 100, 9, {{200, 100}}},
        {"256 x 256 with 9",
         256,
         256,
         9,
         {{256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
        {"8 x 2 asks for 10", 8, 2, 10, {{8, 2}, {4, 1}, {2, 1}, {1, 1}}},
        {"16 x 16 with 2", 16, 16, 2, {{16, 16}, {8, 8}}},
        {"a level count of 0 still builds the top", 4, 4, 0, {{4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cImageData> image =
            NewImage(c.width, c.height, c.levels, cIImageData::kFormatARGB8888, 2);
        EXPECT_EQ(image->NumSubImages(), 2u);
        for (uint32_t s = 0; s < 2; ++s) {
            image->SelectSubImage(s);
            // Fatal, because the loop below indexes both the image's levels and the expected sizes
            // by the same count.
            ASSERT_EQ(image->NumMipLevels(), c.sizes.size());
            // The sum starts again for each sub-image: DataSize covers the levels of the selected
            // sub-image, not those of the whole image.
            uint32_t total = 0;
            for (uint32_t level = 0; level < c.sizes.size(); ++level) {
                EXPECT_EQ(image->Width(level), c.sizes[level].first);
                EXPECT_EQ(image->Height(level), c.sizes[level].second);
                EXPECT_EQ(image->LevelDataSize(level), 4 * c.sizes[level].first * c.sizes[level].second);
                total += image->LevelDataSize(level);
            }
            EXPECT_EQ(image->DataSize(), total);
        }
        image->SelectSubImage(0);
        EXPECT_TRUE(image->IsInitialized());
    }
}

// Runs Init more than once on the same object, since a later Init rebuilds the levels but must
// carry over the settings of sub-images whose index still exists.
TEST(VXSGImageData, InitKeepsTheColoursOfSubImagesItKeepsAndGivesNewOnesTheDefaults) {
    cKJAutoRefCount<cImageData> image(new cImageData());
    EXPECT_FALSE(image->IsInitialized());
    EXPECT_EQ(image->NumMipLevels(), 0u);
    EXPECT_EQ(image->DataSize(), 0u);
    EXPECT_EQ(image->ImageName(), nullptr);
    // A width of 0 is refused, and the refusal leaves the image without sub-images, as it was
    // before the call.
    EXPECT_FALSE(image->Init(0, 4, 1, cIImageData::kFormatARGB8888, 1.0f, 1));
    EXPECT_EQ(image->NumSubImages(), 0u);

    ASSERT_TRUE(image->Init(4, 4, 3, cIImageData::kFormatARGB8888, 0.5f, 1));
    image->SetRepresentativeColor({0.5f, 0.25f, 0.75f, 1.0f});
    image->SetBumpScale(3.0f);
    image->SetImageName("skin");
    image->SelectSubImage(0);
    // The second Init goes from one sub-image to two. Index 0 existed before and keeps its colour
    // and bump scale, while index 1 is new and starts with white and 10. The relative resolution
    // belongs to the call and is replaced.
    ASSERT_TRUE(image->Init(8, 8, 2, cIImageData::kFormatRGB888, 2.0f, 2));
    EXPECT_EQ(image->RelativeResolution(), 2.0f);
    EXPECT_EQ(image->RepresentativeColor(), (cColorARGB{0.5f, 0.25f, 0.75f, 1.0f}));
    EXPECT_EQ(image->BumpScale(), 3.0f);
    EXPECT_STREQ(image->ImageName(), "skin");
    image->SelectSubImage(1);
    EXPECT_EQ(image->RepresentativeColor(), (cColorARGB{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(image->BumpScale(), 10.0f);
    EXPECT_EQ(image->NumMipLevels(), 2u);
    // Null is a valid argument here and removes the name, so the getter answers null again instead
    // of an empty string.
    image->SetImageName(nullptr);
    EXPECT_EQ(image->ImageName(), nullptr);
}

// Writes through the float setters and then looks at the raw bytes as well as the getters, so a
// matching error in both directions cannot hide a wrong byte order.
TEST(VXSGImageData, PixelsAreStoredByBitPositionAndReadBack) {
    cKJAutoRefCount<cImageData> argb = NewImage(8, 8, 3, cIImageData::kFormatARGB8888);
    argb->ClearARGB({1.0f, 1.0f, 0.0f, 0.0f}, cIImageData::kAllLevels);
    for (uint32_t level = 0; level < 3; ++level) {
        EXPECT_EQ(argb->PixelARGB(0, 0, level), (cColorARGB{1.0f, 1.0f, 0.0f, 0.0f})) << level;
    }
    // Level 2 is the smallest of the three, so this shows that kAllLevels reached the end of the
    // chain. Opaque red is 0xFF in the alpha and red bytes and 0 in green and blue.
    EXPECT_EQ(Word(argb->PixelData(2)), 0xFFFF0000u);

    argb->SetPixelARGB(1, 2, {1.0f, 0.5f, 0.0f, 0.25f}, 0);
    // Row 2 starts at twice the pitch, and pixel 1 lies 4 bytes into it. Writing scales by 256, so
    // 0.5 becomes 128 (0x80) and 0.25 becomes 64 (0x40).
    EXPECT_EQ(Word(argb->PixelData(0) + 2 * argb->Pitch(0) + 4), 0xFF800040u);
    const cColorARGB read = argb->PixelARGB(1, 2, 0);
    EXPECT_EQ(read.a, 1.0f);
    // Reading divides by 255 although writing multiplies by 256, so a value need not come back as
    // it went in: 0.5 is stored as 128 and read as about 0.502.
    EXPECT_FLOAT_EQ(read.r, 128.0f / 255.0f);
    EXPECT_EQ(read.g, 0.0f);
    EXPECT_FLOAT_EQ(read.b, 64.0f / 255.0f);
    // Channels outside 0 to 1 are clamped before they are stored: 2.0 gives 0xFF and -1.0 gives
    // 0x00, with no wrap-around into the neighbouring bytes.
    argb->SetPixelRGB(3, 3, {0.5f, 2.0f, -1.0f}, 1);
    EXPECT_EQ(Word(argb->PixelData(1) + 3 * argb->Pitch(1) + 12), 0xFF80FF00u);
    // Changes just the top byte of the word; the colour written by the line before must survive.
    argb->SetPixelAlpha(3, 3, 0.5f, 1);
    EXPECT_EQ(Word(argb->PixelData(1) + 3 * argb->Pitch(1) + 12), 0x8080FF00u);
    EXPECT_FLOAT_EQ(argb->PixelAlpha(3, 3, 1), 128.0f / 255.0f);
    // A clear of one level leaves the others.
    argb->ClearRGB({0.0f, 0.0f, 1.0f}, 2);
    EXPECT_EQ(Word(argb->PixelData(2)), 0xFF0000FFu);
    EXPECT_EQ(Word(argb->PixelData(0)), 0xFFFF0000u);

    cKJAutoRefCount<cImageData> rgb = NewImage(2, 1, 1, cIImageData::kFormatRGB888);
    rgb->SetPixelRGB(1, 0, {1.0f, 0.5f, 0.0f}, 0);
    // Pixel 1 starts at byte 3, and the bytes run blue, green, red, so red ends up last. This is
    // the same order as the low three bytes of an ARGB8888 word.
    EXPECT_EQ(LevelBytes(rgb, 0)[3], 0x00);
    EXPECT_EQ(LevelBytes(rgb, 0)[4], 0x80);
    EXPECT_EQ(LevelBytes(rgb, 0)[5], 0xFF);
    const cColorARGB pixel = rgb->PixelARGB(1, 0, 0);
    // RGB888 stores no alpha, so the ARGB getter supplies full opacity.
    EXPECT_EQ(pixel.a, 1.0f);
    EXPECT_EQ(pixel.r, 1.0f);
    EXPECT_FLOAT_EQ(pixel.g, 128.0f / 255.0f);
    EXPECT_EQ(pixel.b, 0.0f);
    rgb->ClearRGB({0.0f, 1.0f, 0.5f}, cIImageData::kAllLevels);
    EXPECT_EQ(LevelBytes(rgb, 0), (tBytes{0x80, 0xFF, 0x00, 0x80, 0xFF, 0x00}));
    rgb->SetPixelARGB(0, 0, {0.0f, 0.0f, 0.0f, 0.0f}, 0); // ARGB setters are for code 1 only
    EXPECT_EQ(rgb->PixelRGB(0, 0, 0).g, 1.0f);

    cKJAutoRefCount<cImageData> alpha = NewImage(2, 2, 1, cIImageData::kFormatA8);
    alpha->SetPixelAlpha(1, 1, 1.0f, 0);
    // With one byte per pixel and a pitch of 2, pixel (1, 1) is byte 1 * 2 + 1 = 3.
    EXPECT_EQ(alpha->PixelData(0)[3], 255);
    EXPECT_EQ(alpha->PixelAlpha(1, 1, 0), 1.0f);
}

// A8 is in the list because its colour calls are ignored too; its alpha calls do work and are left
// out below.
TEST(VXSGImageData, FormatsWithoutPixelAccessReadWhiteAndIgnoreSetters) {
    for (const tFormat format : {cIImageData::kFormatDXT1, cIImageData::kFormatL8, cIImageData::kFormatL16,
                                 cIImageData::kFormatNormalMap888, cIImageData::kFormatA8}) {
        SCOPED_TRACE(format);
        cKJAutoRefCount<cImageData> image = NewImage(4, 4, 1, format);
        // The fill value is neither 0x00 nor 0xFF, so a stray write of black, of zero alpha or of
        // white would show up in the comparison.
        std::memset(image->PixelData(0), 0x11, image->LevelDataSize(0));
        const tBytes before = LevelBytes(image, 0);
        image->ClearARGB({0.0f, 0.0f, 0.0f, 0.0f}, cIImageData::kAllLevels);
        image->ClearRGB({0.0f, 0.0f, 0.0f}, 0);
        image->SetPixelRGB(0, 0, {0.0f, 0.0f, 0.0f}, 0);
        image->SetPixelARGB(0, 0, {0.0f, 0.0f, 0.0f, 0.0f}, 0);
        // An A8 image would store this alpha and so fail the comparison with the earlier bytes.
        // The other formats must ignore the setter and read as opaque.
        if (format != cIImageData::kFormatA8) {
            image->SetPixelAlpha(0, 0, 0.0f, 0);
            EXPECT_EQ(image->PixelAlpha(0, 0, 0), 1.0f);
        }
        EXPECT_EQ(LevelBytes(image, 0), before);
        // This holds for A8 as well: the ARGB getter answers white with alpha 1 there, although
        // the stored alpha byte is 0x11.
        EXPECT_EQ(image->PixelARGB(1, 1, 0), (cColorARGB{1.0f, 1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(image->PixelRGB(1, 1, 0).r, 1.0f);
    }
}

TEST(VXSGImageData, ChannelsBecomeBytesByRoundingTwoHundredFiftySixTimesThem) {
    struct Case {
        float channel;
        uint32_t byte;
    };
    // The byte is the channel times 256, rounded and then limited to 0 to 255. So 0.003 gives
    // 0.768 and becomes 1, 0.001 gives 0.256 and becomes 0, and 1.0 gives 256, which the upper
    // limit brings down to 255.
    const Case cases[] = {{0.5f, 128}, {1.0f, 255}, {0.0f, 0},   {-0.5f, 0},   {7.0f, 255},
                          {0.25f, 64}, {0.001f, 0}, {0.003f, 1}, {0.998f, 255}};
    cKJAutoRefCount<cImageData> image = NewImage(1, 1, 1, cIImageData::kFormatARGB8888);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        image->SetPixelARGB(0, 0, {c.channel, c.channel, c.channel, c.channel}, 0);
        // The multiplication repeats the byte in all four positions, for example 128 to
        // 0x80808080, so one comparison covers the four channels.
        EXPECT_EQ(Word(image->PixelData(0)), c.byte * 0x01010101u);
    }
    // A full byte must read back as exactly 1.0, which holds because reading divides by 255 and
    // not by 256.
    std::memset(image->PixelData(0), 0xFF, 4);
    EXPECT_EQ(image->PixelARGB(0, 0, 0), (cColorARGB{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST(VXSGImageData, DXT1BecomesARGBLevelByLevelAsLibsquishDecodesIt) {
    cKJAutoRefCount<cImageData> image = NewImage(8, 8, 4, cIImageData::kFormatDXT1);
    FillRandom(image, 7);
    // The compressed blocks must be saved first, because after the change the levels hold ARGB
    // pixels and libsquish would have nothing to decode.
    std::vector<tBytes> blocks;
    for (uint32_t level = 0; level < 4; ++level) {
        blocks.push_back(LevelBytes(image, level));
    }
    ASSERT_TRUE(image->ChangeFormat(cIImageData::kFormatARGB8888));
    EXPECT_EQ(image->Format(), cIImageData::kFormatARGB8888);
    ASSERT_EQ(image->NumMipLevels(), 4u);
    for (uint32_t level = 0; level < 4; ++level) {
        // The levels measure 8, 4, 2 and 1 pixels a side. The last two are smaller than a block
        // yet are stored as a whole one, so they test that the decoder drops the pixels outside
        // the level.
        SCOPED_TRACE(level);
        const int width = static_cast<int>(image->Width(level));
        const int height = static_cast<int>(image->Height(level));
        EXPECT_EQ(width, 8 >> level);
        std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
        squish::DecompressImage(rgba.data(), width, height, blocks[level].data(), squish::kDxt1);
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const cColorARGB got =
                    image->PixelARGB(static_cast<uint32_t>(x), static_cast<uint32_t>(y), level);
                const uint8_t* want = &rgba[static_cast<size_t>((y * width + x) * 4)];
                // libsquish writes its bytes as red, green, blue, alpha, so the channels are put
                // in that order before the comparison.
                const float channels[4] = {got.r, got.g, got.b, got.a};
                for (int c = 0; c < 4; ++c) {
                    // Multiplying by 255 undoes the getter's division and gives back the stored
                    // byte. Only the largest difference is kept, so a bad level reports one
                    // failure instead of one per channel.
                    const int diff = std::abs(static_cast<int>(std::lround(channels[c] * 255.0f)) - want[c]);
                    worst = std::max(worst, diff);
                }
            }
        }
        // A difference of one is accepted because decoders may round the interpolated colours of a
        // block differently.
        EXPECT_LE(worst, 1);
    }
}

// The oracle of a height-map conversion: the graphics layer's operation on a copy of the levels.
tBytes NormalMapOf(const std::vector<tBytes>& heights, uint32_t width, uint32_t height, float scale) {
    // The conversion runs on a copy, so the caller's heights stay as they were. Both sets of
    // buffers must live until the conversion is done, since the textures are set up on their
    // memory and the result is read from dest.
    std::vector<tBytes> source = heights;
    std::vector<tBytes> dest;
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> from(new nKJGraphic4::cMemBlockAsTexture());
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> to(new nKJGraphic4::cMemBlockAsTexture());
    for (size_t i = 0; i < source.size(); ++i) {
        // Each one-byte height becomes a four-byte pixel.
        dest.emplace_back(source[i].size() * 4);
    }
    // The graphics layer writes normal maps as 32-bit pixels; the image keeps their low three bytes.
    nVXGraphic4::cIPixelFormat* xrgb =
        nVXGraphic4::cPixelFormatsManagerDX::Instance().PixelFormatARGB(32, 0, 8, 8, 8);
    for (size_t i = 0; i < source.size(); ++i) {
        const uint32_t w = std::max(width >> i, 1u);
        const uint32_t h = std::max(height >> i, 1u);
        // The top level sets up a texture together with its pixel format; smaller levels are then
        // appended in order, largest first, and take no format of their own. The pitches are the
        // packed row sizes, one byte per height and four per normal.
        if (i == 0) {
            from->Initialize(source[i].data(), nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatL8), w, h,
                             static_cast<int32_t>(w));
            to->Initialize(dest[i].data(), xrgb, w, h, static_cast<int32_t>(4 * w));
        } else {
            from->AddMipSurfaceData(source[i].data(), w, h, static_cast<int32_t>(w));
            to->AddMipSurfaceData(dest[i].data(), w, h, static_cast<int32_t>(4 * w));
        }
    }
    EXPECT_TRUE(nVXGraphic4::cImageManipDX::Instance().ConvertHeightMapToNormalMap(from, to, scale, false));
    // The levels are joined into one run of bytes with the fourth byte of each pixel dropped. For
    // 8 x 8 with two levels that is (64 + 16) * 3 = 240 bytes, and callers must join their own
    // levels in the same order.
    tBytes all;
    for (const tBytes& level : dest) {
        for (size_t at = 0; at < level.size(); at += 4) {
            all.insert(all.end(), level.begin() + static_cast<ptrdiff_t>(at),
                       level.begin() + static_cast<ptrdiff_t>(at) + 3);
        }
    }
    return all;
}

TEST(VXSGImageData, HeightMapsBecomeNormalMapsWithEachSubImagesBumpScale) {
    cKJAutoRefCount<cImageData> image = NewImage(8, 8, 2, cIImageData::kFormatL8, 2);
    FillRandom(image, 3);
    std::vector<tBytes> heights[2];
    // The scales differ from each other and from the default of 10, so using the wrong sub-image's
    // scale or ignoring the setting changes the result.
    const float scales[2] = {2.0f, 12.0f};
    for (uint32_t s = 0; s < 2; ++s) {
        image->SelectSubImage(s);
        image->SetBumpScale(scales[s]);
        // Both sub-images hold the same heights, so only the scale tells their normals apart.
        for (uint32_t level = 0; level < 2; ++level) {
            if (s == 1) {
                std::memcpy(image->PixelData(level), heights[0][level].data(), heights[0][level].size());
            }
            heights[s].push_back(LevelBytes(image, level));
        }
    }
    // One call converts both sub-images, whichever is selected; at this point the loop has left
    // sub-image 1 selected.
    ASSERT_TRUE(image->ChangeFormat(cIImageData::kFormatNormalMap888));
    tBytes normals[2];
    for (uint32_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        image->SelectSubImage(s);
        ASSERT_EQ(image->NumMipLevels(), 2u);
        normals[s] = LevelBytes(image, 0);
        const tBytes second = LevelBytes(image, 1);
        normals[s].insert(normals[s].end(), second.begin(), second.end());
        EXPECT_EQ(normals[s], NormalMapOf(heights[s], 8, 8, scales[s]));
    }
    EXPECT_NE(normals[0], normals[1]);
}

TEST(VXSGImageData, SixteenBitHeightsUseTheirHighBytes) {
    cKJAutoRefCount<cImageData> wide = NewImage(8, 8, 1, cIImageData::kFormatL16);
    FillRandom(wide, 5);
    wide->SetBumpScale(5.0f);
    std::vector<tBytes> heights(1, tBytes(64));
    for (uint32_t i = 0; i < 64; ++i) {
        // The 16-bit heights are little-endian, so the high byte is the second of each pair. Rows
        // have no padding (8 * 2 = 16 bytes), which allows one running index over all 64 pixels.
        heights[0][i] = wide->PixelData(0)[2 * i + 1];
    }
    ASSERT_TRUE(wide->ChangeFormat(cIImageData::kFormatNormalMap888));
    // The expected map is built from an 8-bit height map of the high bytes alone, so the low bytes
    // must have no influence on the normals.
    EXPECT_EQ(LevelBytes(wide, 0), NormalMapOf(heights, 8, 8, 5.0f));
}

TEST(VXSGImageData, ARGBLevelsPackIntoTheNarrowerFormatsByBitPosition) {
    struct Case {
        const char* name;
        tFormat to;
        uint32_t firstByte; // of each 32-bit pixel that is kept
        uint32_t bytes;
    };
    // ARGB pixels lie in memory as blue, green, red, alpha. RGB888 therefore takes bytes 0 to 2 of
    // each pixel and A8 takes byte 3.
    const Case cases[] = {
        {"RGB888 keeps blue, green, red", cIImageData::kFormatRGB888, 0, 3},
        {"A8 keeps alpha", cIImageData::kFormatA8, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cImageData> image = NewImage(4, 4, 3, cIImageData::kFormatARGB8888);
        FillRandom(image, 9);
        std::vector<tBytes> before;
        for (uint32_t level = 0; level < 3; ++level) {
            before.push_back(LevelBytes(image, level));
        }
        ASSERT_TRUE(image->ChangeFormat(c.to));
        ASSERT_EQ(image->NumMipLevels(), 3u);
        for (uint32_t level = 0; level < 3; ++level) {
            SCOPED_TRACE(level);
            tBytes expected;
            // Copies the kept bytes out of each 4-byte pixel. The 64 bytes of the 4 x 4 level
            // shrink to 48 for RGB888 and to 16 for A8.
            for (size_t at = 0; at < before[level].size(); at += 4) {
                const auto first = before[level].begin() + static_cast<ptrdiff_t>(at + c.firstByte);
                expected.insert(expected.end(), first, first + c.bytes);
            }
            EXPECT_EQ(LevelBytes(image, level), expected);
        }
    }
}

// One pixel of an 8 x 4 image in every format: four channels, each 0 to 255.
struct sPixel {
    // The order alpha, red, green, blue matters because pixels are written as brace lists. int
    // also leaves room for the 16-bit luminances that PixelOf returns.
    int a, r, g, b;
};

bool IsBlockFormat(tFormat format) {
    return format == cIImageData::kFormatDXT1 || format == cIImageData::kFormatDXT3 ||
           format == cIImageData::kFormatDXT5;
}

// Any format other than DXT1 and DXT3 is answered as DXT5, so call this only after IsBlockFormat
// has said yes.
int SquishFlags(tFormat format) {
    return format == cIImageData::kFormatDXT1   ? squish::kDxt1
           : format == cIImageData::kFormatDXT3 ? squish::kDxt3
                                                : squish::kDxt5;
}

// Fills the 8 x 4 level 0 with `left` in its left half and `right` in its right half.
void FillHalves(cImageData* image, const sPixel& left, const sPixel& right) {
    // The halves meet at x = 4, which is a block boundary. Each of the two 4 x 4 blocks is
    // therefore a single colour, and compression cannot mix left with right.
    const tFormat format = image->Format();
    uint8_t* bytes = image->PixelData(0);
    if (IsBlockFormat(format)) {
        std::vector<uint8_t> rgba(8 * 4 * 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                const sPixel& p = x < 4 ? left : right;
                uint8_t* at = &rgba[static_cast<size_t>((y * 8 + x) * 4)];
                // libsquish expects red, green, blue, alpha, unlike the alpha-first order of
                // sPixel.
                at[0] = static_cast<uint8_t>(p.r);
                at[1] = static_cast<uint8_t>(p.g);
                at[2] = static_cast<uint8_t>(p.b);
                at[3] = static_cast<uint8_t>(p.a);
            }
        }
        squish::CompressImage(rgba.data(), 8, 4, bytes, SquishFlags(format));
        return;
    }
    // The setters multiply by 256, so dividing by 256 is what brings each byte back: 192 becomes
    // 0.75 and then 192 again. Dividing by 255 would give 192.75 and store 193.
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const sPixel& p = x < 4 ? left : right;
            // Channels of b / 256 become the bytes b again.
            const auto channel = [](int byte) { return static_cast<float>(byte) / 256.0f; };
            switch (format) {
            case cIImageData::kFormatARGB8888:
                image->SetPixelARGB(x, y, {channel(p.a), channel(p.r), channel(p.g), channel(p.b)}, 0);
                break;
            case cIImageData::kFormatRGB888:
                image->SetPixelRGB(x, y, {channel(p.r), channel(p.g), channel(p.b)}, 0);
                break;
            // Of the source formats used by the caller, A8 is the one that arrives here. It stores
            // the alpha directly, one byte per pixel.
            default:
                bytes[y * image->Pitch(0) + x] = static_cast<uint8_t>(p.a);
                break;
            }
        }
    }
}

// The pixel at (x, y) of level 0 as its format holds it: missing channels read 255 (colour of A8: 0, alpha
// of L8 and L16: 255); the luminances come back in r, g and b, L16 whole in all three.
sPixel PixelOf(const cImageData* image, uint32_t x, uint32_t y) {
    const tFormat format = image->Format();
    const uint8_t* bytes = image->PixelData(0);
    if (IsBlockFormat(format)) {
        // The buffer and the decoding are fixed to 8 x 4 pixels of four bytes, so the image's top
        // level must have that size.
        std::vector<uint8_t> rgba(8 * 4 * 4);
        squish::DecompressImage(rgba.data(), 8, 4, bytes, SquishFlags(format));
        const uint8_t* at = &rgba[(y * 8 + x) * 4];
        return {at[3], at[0], at[1], at[2]};
    }
    const auto byte = [](float channel) { return static_cast<int>(std::lround(channel * 255.0f)); };
    switch (format) {
    case cIImageData::kFormatARGB8888:
    case cIImageData::kFormatRGB888: {
        // For RGB888 the getter supplies alpha 1.0, which becomes the 255 expected for a missing
        // channel.
        const cColorARGB c = image->PixelARGB(x, y, 0);
        return {byte(c.a), byte(c.r), byte(c.g), byte(c.b)};
    }
    case cIImageData::kFormatA8:
        return {bytes[y * image->Pitch(0) + x], 0, 0, 0};
    case cIImageData::kFormatL8: {
        const int l = bytes[y * image->Pitch(0) + x];
        return {255, l, l, l};
    }
    // Meant for L16: two bytes per pixel, copied out whole, so the result can reach 65535 and must
    // be compared on that scale.
    default: {
        uint16_t l;
        std::memcpy(&l, bytes + y * image->Pitch(0) + 2 * x, sizeof l);
        return {255, l, l, l};
    }
    }
}

// Every allowed change among codes 1 to 8 answers true and converts the pixels: those of one format read as
// the oracle (libsquish for the block formats) gives them, then the target holds what its format keeps of
// them. Luminance is Rec. 601's weighting of red, green and blue, rounded (16-bit: scaled by 257).
TEST(VXSGImageData, EveryAllowedChangeAmongTheFirstEightCodesConvertsThePixels) {
    // The luminance codes 6 and 7 appear as targets but not as sources.
    const uint32_t sources[] = {1, 2, 3, 4, 5, 8};
    // The alphas lie on both sides of 128, where DXT1 switches between transparent and opaque. The
    // colour channels differ from each other, so swapped channels are noticed.
    const sPixel left{0x30, 0x10, 0x20, 0xF0};
    const sPixel right{0xC0, 0x84, 0x40, 0x18};
    for (uint32_t fromCode : sources) {
        for (uint32_t toCode = 1; toCode <= 8; ++toCode) {
            if (toCode == fromCode) {
                continue;
            }
            SCOPED_TRACE(std::to_string(fromCode) + " to " + std::to_string(toCode));
            const auto from = static_cast<tFormat>(fromCode);
            const auto to = static_cast<tFormat>(toCode);
            cKJAutoRefCount<cImageData> image = NewImage(8, 4, 1, from);
            FillHalves(image, left, right);
            // Pixel (5, 1) lies in the right half. It is read back from the source image instead
            // of being taken from `right`, because the source may already have lost something: A8
            // holds alpha 192 and no colour.
            const sPixel held = PixelOf(image, 5, 1);
            const bool changed = image->ChangeFormat(to);
            EXPECT_TRUE(changed);
            EXPECT_EQ(image->Format(), to);
            // Skips the pixel checks when the change failed, so that one bad pair does not stop
            // the remaining ones.
            if (!changed || image->NumMipLevels() != 1) {
                continue;
            }
            const sPixel got = PixelOf(image, 5, 1);
            // Block formats quantise colours to 5 and 6 bits and DXT3's alpha to 4; their decoders differ
            // from libsquish's by at most one.
            const int tolerance = IsBlockFormat(to) ? 9 : IsBlockFormat(from) ? 1 : 0;
            // Starts from what the source held, and the cases below change what the target cannot
            // store. ARGB8888, DXT3 and DXT5 keep all four channels and fall through to the
            // default.
            sPixel want = held;
            switch (to) {
            case cIImageData::kFormatRGB888:
                want.a = 255;
                break;
            case cIImageData::kFormatA8:
                want = {held.a, 0, 0, 0};
                break;
            case cIImageData::kFormatDXT1:
                want.a = held.a >= 128 ? 255 : 0;
                break;
            case cIImageData::kFormatL8:
            case cIImageData::kFormatL16: {
                // For 132, 64 and 24 the weighted sum is 39468 + 37568 + 2736 = 79772. L8 rounds
                // that to 80; L16 first multiplies by 257 and gets 20501. The largest product, 257
                // * 255000, still fits in an int.
                const int weighted = 299 * held.r + 587 * held.g + 114 * held.b;
                const int l =
                    to == cIImageData::kFormatL8 ? (weighted + 500) / 1000 : (257 * weighted + 500) / 1000;
                want = {255, l, l, l};
                break;
            }
            default:
                break;
            }
            // One step of an 8-bit channel is 257 steps in L16, so the colour tolerance grows with
            // it. Alpha stays on the 0 to 255 scale.
            const int scale = to == cIImageData::kFormatL16 ? 257 : 1;
            EXPECT_NEAR(got.a, want.a, tolerance);
            EXPECT_NEAR(got.r, want.r, tolerance * scale);
            EXPECT_NEAR(got.g, want.g, tolerance * scale);
            EXPECT_NEAR(got.b, want.b, tolerance * scale);
        }
    }
}

// A refused change must be noticed before anything is touched: the format code, the level count
// and the level record itself all stay the same.
TEST(VXSGImageData, RefusedFormatChangesChangeNothing) {
    struct Case {
        const char* name;
        tFormat from;
        tFormat to;
    };
    const Case cases[] = {
        {"normal map to ARGB", cIImageData::kFormatNormalMap888, cIImageData::kFormatARGB8888},
        {"normal map to L8", cIImageData::kFormatNormalMap888, cIImageData::kFormatL8},
        {"ARGB to normal map", cIImageData::kFormatARGB8888, cIImageData::kFormatNormalMap888},
        {"L8 to ARGB", cIImageData::kFormatL8, cIImageData::kFormatARGB8888},
        {"ARGB to code 12", cIImageData::kFormatARGB8888, static_cast<tFormat>(12)},
        {"none to ARGB", cIImageData::kFormatNone, cIImageData::kFormatARGB8888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cImageData> image = NewImage(4, 4, 3, c.from);
        // The pointer is remembered to show that the level record was kept and not rebuilt with
        // equal contents.
        const cLevelInfo* top = image->Level(0);
        EXPECT_FALSE(image->ChangeFormat(c.to));
        EXPECT_EQ(image->Format(), c.from);
        EXPECT_EQ(image->Level(0), top);
        EXPECT_EQ(image->NumMipLevels(), 3u);
    }
    // Asking for the format an image already has succeeds, even for normal maps, which refuse the
    // other targets tried above. The level record stays in place.
    cKJAutoRefCount<cImageData> same = NewImage(4, 4, 1, cIImageData::kFormatNormalMap888);
    const cLevelInfo* top = same->Level(0);
    EXPECT_TRUE(same->ChangeFormat(cIImageData::kFormatNormalMap888));
    EXPECT_EQ(same->Level(0), top);
}

TEST(VXSGImageData, GeneratedLevelsAreEachResampledFromTheTopLevel) {
    cKJAutoRefCount<cImageData> image = NewImage(16, 8, 1, cIImageData::kFormatARGB8888);
    FillRandom(image, 11);
    const cLevelInfo* top = image->Level(0);
    const tBytes topBytes = LevelBytes(image, 0);
    image->GenerateMipLevels();
    // 16 x 8 gives 8 x 4, 4 x 2, 2 x 1 and 1 x 1 below the top, five levels in all. The existing
    // top level must keep both its record and its bytes.
    ASSERT_EQ(image->NumMipLevels(), 5u);
    EXPECT_EQ(image->Level(0), top);
    EXPECT_EQ(LevelBytes(image, 0), topBytes);
    tBytes source = topBytes;
    // The reference surface covers a copy of the top level, with a pitch of 16 * 4 = 64 bytes. It
    // stays the source for each level below; resampling from the previous level instead could give
    // different bytes.
    nKJGraphic4::cMemBlockAsSurface from(source.data(), image->PixelFormat(), 16, 8, 64);
    for (uint32_t level = 1; level < 5; ++level) {
        SCOPED_TRACE(level);
        const uint32_t width = image->Width(level);
        const uint32_t height = image->Height(level);
        EXPECT_EQ(width, 16u >> level);
        EXPECT_EQ(height, std::max(8u >> level, 1u));
        tBytes expected(size_t{width} * height * 4);
        nKJGraphic4::cMemBlockAsSurface to(expected.data(), image->PixelFormat(), width, height,
                                           static_cast<int32_t>(width * 4));
        ASSERT_TRUE(nVXGraphic4::cImageManipDX::Instance().CopySurfaceToSurface(&from, &to));
        EXPECT_EQ(LevelBytes(image, level), expected);
    }
    // A top level that is not a power of two stays alone.
    cKJAutoRefCount<cImageData> odd = NewImage(12, 8, 1, cIImageData::kFormatARGB8888);
    odd->GenerateMipLevels();
    EXPECT_EQ(odd->NumMipLevels(), 1u);
}

// The five levels have indices 0 to 4, so at most four can go. A count of 10 acts like 4 and
// leaves the 1 x 1 level.
TEST(VXSGImageData, DiscardingTopLevelsAlwaysKeepsTheSmallest) {
    struct Case {
        uint32_t count;
        uint32_t firstKept;
    };
    for (const Case c : {Case{10, 4}, Case{0, 0}, Case{2, 2}, Case{4, 4}}) {
        SCOPED_TRACE(c.count);
        cKJAutoRefCount<cImageData> image = NewImage(16, 16, 5, cIImageData::kFormatARGB8888);
        // Fetched before the discard, because the remaining levels move down to start at index 0.
        // The same record must then be found there.
        const cLevelInfo* kept = image->Level(c.firstKept);
        image->DiscardTopMipLevels(c.count);
        EXPECT_EQ(image->NumMipLevels(), 5 - c.firstKept);
        EXPECT_EQ(image->Level(0), kept);
        EXPECT_EQ(image->Width(0), 16u >> c.firstKept);
    }
}

TEST(VXSGImageData, ACloneSharesTheLevelsButNotTheName) {
    cKJAutoRefCount<cImageData> image = NewImage(4, 4, 3, cIImageData::kFormatARGB8888, 2);
    image->SetImageName("face");
    image->SelectSubImage(1);
    image->SetBumpScale(4.0f);
    // Gives the original a resource name, so that the clone's empty name below shows that it was
    // not copied. The call's answer does not decide the test.
    ASSERT_TRUE(image->SetNameAndSegment("face_txtr", nullptr) || true);
    // Sub-image 1 is selected, so these are the reference counts of its levels. The clone should
    // add exactly one to each, and releasing it should take that one away.
    std::vector<uint32_t> before;
    for (uint32_t level = 0; level < 3; ++level) {
        before.push_back(vx::testing::CurrentRefs(image->Level(level)));
    }
    cIImageData* clone = nullptr;
    ASSERT_TRUE(image->Clone(&clone));
    ASSERT_NE(clone, nullptr);
    auto* copy = static_cast<cImageData*>(clone);
    // Clone hands the caller the single reference to the new object, so it has to be released by
    // hand below.
    EXPECT_EQ(vx::testing::CurrentRefs(clone), 1u);
    EXPECT_EQ(copy->NumSubImages(), 2u);
    EXPECT_EQ(copy->BumpScale(), 4.0f); // the selection is copied
    EXPECT_STREQ(copy->ImageName(), "face");
    EXPECT_STREQ(copy->Name(), "");
    EXPECT_FALSE(copy->HasValidKey());
    for (uint32_t level = 0; level < 3; ++level) {
        EXPECT_EQ(copy->Level(level), image->Level(level));
        EXPECT_EQ(vx::testing::CurrentRefs(image->Level(level)), before[level] + 1);
    }
    // Pixel writes go into the shared records.
    clone->ClearARGB({1.0f, 0.0f, 1.0f, 0.0f}, 0);
    EXPECT_EQ(image->PixelARGB(0, 0, 0), (cColorARGB{1.0f, 0.0f, 1.0f, 0.0f}));
    clone->Release();
    for (uint32_t level = 0; level < 3; ++level) {
        EXPECT_EQ(vx::testing::CurrentRefs(image->Level(level)), before[level]);
    }
}

// A successful QueryInterface adds a reference for the caller, so each one is paired with a
// Release. The untyped result is cast back to the very interface that was asked for, since a class
// with several bases may have a different address for each.
TEST(VXSGImageData, AnswersItsInterfaces) {
    cKJAutoRefCount<cImageData> image(new cImageData());
    void* out = nullptr;
    ASSERT_TRUE(image->QueryInterface(cIImageData::kIID, &out));
    EXPECT_EQ(out, static_cast<cIImageData*>(image.operator->()));
    static_cast<cIImageData*>(out)->Release();
    ASSERT_TRUE(image->QueryInterface(nVXSceneGraph::cISGResource::kIID, &out));
    static_cast<nVXSceneGraph::cISGResource*>(out)->Release();
    EXPECT_FALSE(image->QueryInterface(cLevelInfo::kIID, &out));
    EXPECT_STREQ(image->NameSuffix(), "_txtr");
    EXPECT_STREQ(image->NameExtension(), "6tx");

    cKJAutoRefCount<cLevelInfo> level(new cLevelInfo(4, 4, cIImageData::kFormatDXT1));
    ASSERT_TRUE(level->QueryInterface(cLevelInfo::kIID, &out));
    EXPECT_EQ(out, static_cast<void*>(level.operator->()));
    level->Release();
    EXPECT_FALSE(level->QueryInterface(cIImageData::kIID, &out));
    EXPECT_STREQ(level->NameSuffix(), "_lifo");
    EXPECT_STREQ(level->NameExtension(), "6li");
    // One 4 x 4 DXT1 block takes 8 bytes. DataSize follows from the dimensions and format, while
    // BufferSize stays 0 until a buffer is allocated.
    EXPECT_EQ(level->DataSize(), 8u);
    EXPECT_EQ(level->BufferSize(), 0u);
    EXPECT_FALSE(level->ShouldSaveResourceAsFile());

    cKJAutoRefCount<cLevelInfo> copy(new cLevelInfo());
    level->AllocateBuffer(8, true);
    level->Buffer()[3] = 9;
    level->SaveResourceAsFile(true);
    *copy = *level;
    // Assignment carries over the dimensions, the format, the save flag and the buffer's contents.
    EXPECT_EQ(copy->Width(), 4u);
    EXPECT_EQ(copy->FormatCode(), cIImageData::kFormatDXT1);
    EXPECT_TRUE(copy->ShouldSaveResourceAsFile());
    ASSERT_EQ(copy->BufferSize(), 8u);
    EXPECT_EQ(copy->Buffer()[3], 9);
    // The copy has a buffer of its own, unlike a cloned image, which shares its level records with
    // the original.
    EXPECT_NE(copy->Buffer(), level->Buffer());
}

} // namespace
