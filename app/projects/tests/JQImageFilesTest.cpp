/*
 * Tests the way between registered textures and bitmap files in both directions. An export test
 * builds an image in memory, registers it under a name, exports it by that name and compares the
 * files with what ImageMagick or Pillow reads from them, so the codec is not checked only against
 * itself. Import tests let those tools write the files instead. Export and import take a path
 * without ".bmp" and add the endings themselves, while LoadImageFile takes the full name. The rest
 * covers the image hash and the repair of file names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQImageHash.h"
#include "app/projects/tests/JQImageTestSupport.h"
#include "files/KJHash.h"
#include "text/KJString.h"

namespace {

using namespace nJQImageTest;

// Puts four bytes together with the lowest one first, as bitmap headers store their numbers,
// whatever the byte order of the machine. The caller has to know that four bytes exist from that
// position on.
uint32_t LE32(const tBytes& bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

// A 2 x 2 texture: red half transparent, green opaque, blue nearly clear, a dark colour at 0xC0.
const std::vector<uint32_t> kFour = {0x80FF0000, 0xFF00FF00, 0x100000FF, 0xC00A141E};
const tRGB kFourRGB = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};

class JQImageFiles : public PersistenceTest {
protected:
    // A failed import is recorded without ending the test, so callers check the returned pointer
    // for null before they read pixels through it.
    cKJAutoRefCount<cIImageData> Import(const std::string& base, bool color) {
        cKJAutoRefCount<cIImageData> image;
        EXPECT_TRUE(nPendra::ImportImage(base.c_str(), image.AsPPTypeParam(), color)) << base;
        return image;
    }
    void ExpectImportFails(const std::string& base, bool color) {
        // Starts from an address that is not null and must never be followed, so that the null
        // seen afterwards proves that the failed import itself cleared the result.
        cIImageData* image = reinterpret_cast<cIImageData*>(uintptr_t{16});
        EXPECT_FALSE(nPendra::ImportImage(base.c_str(), &image, color)) << base;
        EXPECT_EQ(image, nullptr);
    }
};

TEST_F(JQImageFiles, ColourAndAlphaFilesAreWhatImageMagickAndPillowRead) {
    cKJAutoRefCount<cIImageData> image = ARGBImage(2, 2, kFour);
    RegisterTexture("skin", image);
    const std::string base = Path("skin");
    // Starts at the opposite of the expected value, so the check shows that the export wrote the
    // flag. The flag does not tell whether an alpha file exists: this image gets one and still
    // clears it.
    bool hasAlpha = true;
    ASSERT_TRUE(nPendra::ExportImage(base.c_str(), "skin", 99, 99, true, hasAlpha));
    EXPECT_FALSE(hasAlpha); // stored as format 1

    const tBytes color = ReadFileBytes(base + ".bmp");
    // 54 bytes of headers and two rows of 8: two pixels take 6 bytes, padded to the next multiple
    // of 4.
    ASSERT_EQ(color.size(), 70u);
    EXPECT_EQ(color[0], 'B');
    EXPECT_EQ(color[1], 'M');
    EXPECT_EQ(LE32(color, 10), 54u); // pixel data offset
    EXPECT_EQ(LE32(color, 14), 40u); // information header
    EXPECT_EQ(color[28], 24);        // bits per pixel
    // Rows bottom-up, blue, green, red, each padded to 4 bytes.
    const tBytes rows(color.begin() + 54, color.end());
    // The lower row comes first: blue 0x0000FF as 255, 0, 0, then 0x0A141E as 30, 20, 10, then two
    // bytes of padding.
    EXPECT_EQ(rows, (tBytes{255, 0, 0, 30, 20, 10, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}));
    EXPECT_EQ(MagickRGB(base + ".bmp"), kFourRGB);
    EXPECT_EQ(PillowRGB(base + ".bmp"), kFourRGB);

    const tRGB alphaGrey = {0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0x10, 0x10, 0x10, 0xC0, 0xC0, 0xC0};
    ASSERT_EQ(ReadFileBytes(base + "_alpha.bmp").size(), 70u);
    EXPECT_EQ(MagickRGB(base + "_alpha.bmp"), alphaGrey);
    EXPECT_EQ(PillowRGB(base + "_alpha.bmp"), alphaGrey);
    EXPECT_FALSE(Exists(base + ".bmp.part"));
    EXPECT_FALSE(Exists(base + "_alpha.bmp.part"));
}

TEST_F(JQImageFiles, StoredBytesComeBackThroughTheFloatChannels) {
    // The export reads the stored bytes; trunc(255 * channel) gives each of them back.
    std::vector<uint32_t> words(256);
    for (uint32_t v = 0; v < 256; ++v) {
        words[v] = v << 24 | v << 16 | (255 - v) << 8 | v;
    }
    cKJAutoRefCount<cIImageData> image = ARGBImage(256, 1, words);
    for (uint32_t v = 0; v < 256; ++v) {
        const nVXGraphic4::cColorARGB c = image->PixelARGB(v, 0, 0);
        // The cast cuts off the fraction, so a product just below v would come back as v - 1.
        // Running through the 256 values shows that no byte is lost this way.
        ASSERT_EQ(static_cast<uint32_t>(255.0f * c.a), v);
        ASSERT_EQ(static_cast<uint32_t>(255.0f * c.g), 255 - v);
    }
}

TEST_F(JQImageFiles, DXT5WithAlphaWritesBothFilesAndSetsTheFlag) {
    std::vector<uint32_t> words(8 * 8);
    for (uint32_t i = 0; i < words.size(); ++i) {
        // Alpha climbs in steps of 4 from 0 to 252 while the colour stays the same, which gives
        // each DXT5 block a real alpha ramp to compress.
        words[i] = (i * 4) << 24 | 0x00406080;
    }
    cKJAutoRefCount<cIImageData> image = ARGBImage(8, 8, words);
    ASSERT_TRUE(image->ChangeFormat(cIImageData::kFormatDXT5));
    RegisterTexture("dxt", image);
    const std::string base = Path("dxt");
    bool hasAlpha = false;
    ASSERT_TRUE(nPendra::ExportImage(base.c_str(), "dxt", 0, 0, true, hasAlpha));
    EXPECT_TRUE(hasAlpha);
    // The alpha file is grey with the alpha the DXT5 blocks decode to.
    cKJAutoRefCount<cIImageData> decoded;
    // DXT5 loses precision, so the expected values come from decoding the compressed image, not
    // from words. The work is done on a clone, because ChangeFormat would otherwise turn the
    // registered texture itself into ARGB.
    ASSERT_TRUE(image->Clone(decoded.AsPPTypeParam()));
    ASSERT_TRUE(decoded->ChangeFormat(cIImageData::kFormatARGB8888));
    tRGB alphaGrey;
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t word = 0;
        std::memcpy(&word, decoded->PixelData(0) + i * 4, 4);
        alphaGrey.insert(alphaGrey.end(), 3, uint8_t(word >> 24));
    }
    EXPECT_EQ(MagickRGB(base + "_alpha.bmp"), alphaGrey);
    EXPECT_EQ(MagickRGB(base + ".bmp"), ImageRGB(decoded));
}

TEST_F(JQImageFiles, BumpMapWritesOneGreyFileAndClearsTheFlag) {
    cKJAutoRefCount<cIImageData> image(new nVXSceneGraph::cImageData());
    ASSERT_TRUE(image->Init(4, 2, 1, cIImageData::kFormatL8, 1.0f, 1));
    const uint8_t heights[8] = {0, 10, 20, 30, 200, 210, 220, 255};
    std::memcpy(image->PixelData(0), heights, 8);
    RegisterTexture("bump", image);
    const std::string base = Path("bump");
    bool hasAlpha = true;
    ASSERT_TRUE(nPendra::ExportImage(base.c_str(), "bump", 0, 0, true, hasAlpha));
    EXPECT_FALSE(hasAlpha);
    EXPECT_FALSE(Exists(base + "_alpha.bmp"));
    tRGB grey;
    for (uint8_t h : heights) {
        grey.insert(grey.end(), 3, h);
    }
    EXPECT_EQ(MagickRGB(base + ".bmp"), grey);
    EXPECT_EQ(PillowRGB(base + ".bmp"), grey);
}

TEST_F(JQImageFiles, NoTextureResourceWritesNothing) {
    const std::string base = Path("none");
    bool hasAlpha = true;
    EXPECT_FALSE(nPendra::ExportImage(base.c_str(), "none", 0, 0, true, hasAlpha));
    EXPECT_FALSE(Exists(base + ".bmp"));
    EXPECT_FALSE(Exists(base + "_alpha.bmp"));
    // A format that cannot become 32-bit ARGB is not exported either.
    cKJAutoRefCount<cIImageData> heights(new nVXSceneGraph::cImageData());
    ASSERT_TRUE(heights->Init(2, 2, 1, cIImageData::kFormatL16, 1.0f, 1));
    RegisterTexture("heights", heights);
    EXPECT_FALSE(nPendra::ExportImage(Path("heights").c_str(), "heights", 0, 0, false, hasAlpha));
    EXPECT_FALSE(Exists(Path("heights.bmp")));
}

TEST_F(JQImageFiles, NormalMapIsExportedAsItsColours) {
    // The image data converts no normal map to 32-bit ARGB; the export reads its pixels instead.
    cKJAutoRefCount<cIImageData> normals(new nVXSceneGraph::cImageData());
    ASSERT_TRUE(normals->Init(2, 2, 1, cIImageData::kFormatNormalMap888, 1.0f, 1));
    const tRGB expected = {128, 128, 255, 255, 0, 128, 0, 64, 200, 10, 250, 30};
    // Stored as format 2 is: blue, green, red bytes.
    for (uint32_t i = 0; i < 4; ++i) {
        // The row start goes through Pitch because a row may be longer than its 6 bytes of pixels.
        // For i = 3 this is row 1, column 1: one pitch plus 3 bytes.
        uint8_t* pixel = normals->PixelData(0) + size_t{normals->Pitch(0)} * (i / 2) + (i % 2) * 3;
        pixel[0] = expected[i * 3 + 2];
        pixel[1] = expected[i * 3 + 1];
        pixel[2] = expected[i * 3];
    }
    RegisterTexture("normals", normals);
    // The flag is expected to be set although no alpha file is written, which is why it starts at
    // false.
    bool hasAlpha = false;
    ASSERT_TRUE(nPendra::ExportImage(Path("normals").c_str(), "normals", 0, 0, false, hasAlpha));
    EXPECT_TRUE(hasAlpha) << "a normal map counts as a colour texture";
    EXPECT_FALSE(Exists(Path("normals_alpha.bmp")));
    EXPECT_EQ(PillowRGB(Path("normals.bmp")), expected);
    EXPECT_EQ(MagickRGB(Path("normals.bmp")), expected);
}

TEST_F(JQImageFiles, FailedExportKeepsTheEditedFilesAndLeavesNoPart) {
    RegisterTexture("kept", ARGBImage(2, 2, kFour));
    const std::string base = Path("kept");
    WriteFileBytes(base + ".bmp", tBytes{'o', 'l', 'd'});
    // The alpha file's part cannot be made: a folder stands in its place.
    std::filesystem::create_directory(base + "_alpha.bmp.part");
    bool hasAlpha = true;
    // The colour file could be written on its own, yet it must not replace the old one while the
    // alpha file fails. The two belong together: a new colour file beside a stale or missing alpha
    // file would import as a different picture.
    EXPECT_FALSE(nPendra::ExportImage(base.c_str(), "kept", 0, 0, true, hasAlpha));
    EXPECT_EQ(ReadFileBytes(base + ".bmp"), (tBytes{'o', 'l', 'd'}));
    EXPECT_FALSE(Exists(base + ".bmp.part"));
    EXPECT_FALSE(Exists(base + "_alpha.bmp"));
    std::filesystem::remove(base + "_alpha.bmp.part");
    // Once it can be written, the export replaces the old file.
    ASSERT_TRUE(nPendra::ExportImage(base.c_str(), "kept", 0, 0, true, hasAlpha));
    EXPECT_EQ(ReadFileBytes(base + ".bmp").size(), 70u);
}

TEST_F(JQImageFiles, ImportFollowsTheFormatTable) {
    RegisterTexture("pair", ARGBImage(2, 2, kFour));
    const std::string base = Path("pair");
    bool hasAlpha = false;
    ASSERT_TRUE(nPendra::ExportImage(base.c_str(), "pair", 0, 0, true, hasAlpha));

    // Colour flag set or clear, alpha file present: format 1 with the merged pixels.
    for (bool color : {true, false}) {
        cKJAutoRefCount<cIImageData> merged = Import(base, color);
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->Format(), cIImageData::kFormatARGB8888);
        ASSERT_EQ(merged->Width(0), 2u);
        for (uint32_t i = 0; i < 4; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, merged->PixelData(0) + i * 4, 4);
            // The whole word has to match, so the nearly clear blue must come back as 0x100000FF:
            // the alpha byte from one file and the colour bytes, unscaled, from the other.
            EXPECT_EQ(word, kFour[i]) << i;
        }
    }
    // Without the alpha file: DXT1 for a colour texture, a normal map for this coloured image.
    std::filesystem::remove(base + "_alpha.bmp");
    cKJAutoRefCount<cIImageData> dxt = Import(base, true);
    ASSERT_NE(dxt, nullptr);
    EXPECT_EQ(dxt->Format(), cIImageData::kFormatDXT1);
    cKJAutoRefCount<cIImageData> normals = Import(base, false);
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->Format(), cIImageData::kFormatNormalMap888);
    const uint8_t* bgr = normals->PixelData(0);
    EXPECT_EQ(tBytes(bgr, bgr + 12), (tBytes{0, 0, 255, 0, 255, 0, 255, 0, 0, 30, 20, 10}));
}

TEST_F(JQImageFiles, GreyMeansEveryPixelWithinSeven) {
    const std::string base = Path("marker");
    // (10, 10, 17) everywhere: grey, an 8-bit bump map of the blue channel.
    WritePPM(Path("grey.ppm"), 2, 1, {10, 10, 17, 100, 103, 96});
    // The distance between the largest and smallest channel of a pixel is what counts: 17 - 10 = 7
    // and 103 - 96 = 7, both just inside the limit.
    RunMagick("'" + Path("grey.ppm") + "' BMP3:'" + base + ".bmp'");
    cKJAutoRefCount<cIImageData> bump = Import(base, false);
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump->Format(), cIImageData::kFormatL8);
    EXPECT_EQ(bump->PixelData(0)[0], 17);
    EXPECT_EQ(bump->PixelData(0)[1], 96);
    // (10, 10, 18): a normal map.
    WritePPM(Path("colour.ppm"), 2, 1, {10, 10, 18, 100, 100, 100});
    // 18 - 10 = 8 is one too many. The second pixel is pure grey, so a single coloured pixel is
    // enough to make the image a normal map.
    RunMagick("'" + Path("colour.ppm") + "' BMP3:'" + base + ".bmp'");
    cKJAutoRefCount<cIImageData> normals = Import(base, false);
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->Format(), cIImageData::kFormatNormalMap888);
    // A coloured normal map whose first pixel happens to be grey stays a normal map: every pixel
    // decides, not pixel (0, 0) alone.
    WritePPM(Path("corner.ppm"), 3, 1, {128, 128, 128, 200, 40, 90, 10, 250, 60});
    RunMagick("'" + Path("corner.ppm") + "' BMP3:'" + base + ".bmp'");
    cKJAutoRefCount<cIImageData> corner = Import(base, false);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->Format(), cIImageData::kFormatNormalMap888);
    const uint8_t* bgr = corner->PixelData(0);
    EXPECT_EQ(tBytes(bgr, bgr + 9), (tBytes{128, 128, 128, 90, 40, 200, 60, 250, 10}));
}

TEST_F(JQImageFiles, AlphaFileOfAnotherSizeOrAMissingColourFileFails) {
    const std::string base = Path("sizes");
    // A 2 x 2 picture takes 12 bytes and a 3 x 2 one 18. Round brackets are needed: with braces,
    // tRGB{12, 50} would be a list of two values.
    WritePPM(Path("two.ppm"), 2, 2, tRGB(12, 50));
    WritePPM(Path("three.ppm"), 3, 2, tRGB(18, 50));
    RunMagick("'" + Path("two.ppm") + "' BMP3:'" + base + ".bmp'");
    RunMagick("'" + Path("three.ppm") + "' BMP3:'" + base + "_alpha.bmp'");
    // A mismatched alpha file must not be skipped in favour of the colour file alone, whatever the
    // flag says.
    ExpectImportFails(base, true);
    ExpectImportFails(base, false);
    ExpectImportFails(Path("missing"), true);
    EXPECT_FALSE(nPendra::ImportImage(base.c_str(), nullptr, true));
}

// A 5 x 3 picture with every channel different.
tRGB Picture() {
    tRGB rgb;
    for (uint32_t i = 0; i < 15; ++i) {
        // The first two channels stay within a byte without help: 14 * 17 = 238 and 250 - 14 * 13
        // = 68. The third needs the remainder: i = 4 gives 284 % 256 = 28. Pixel 0 is already 0,
        // 250, 0, far from grey, so the picture does not import as a bump map.
        rgb.insert(rgb.end(), {uint8_t(i * 17), uint8_t(250 - i * 13), uint8_t((i * 71) % 256)});
    }
    return rgb;
}

TEST_F(JQImageFiles, FilesEditedByImageMagickImportAsWritten) {
    WritePPM(Path("picture.ppm"), 5, 3, Picture());
    for (const char* options : {"", "BMP3:", "-type TrueColorAlpha BMP:"}) {
        SCOPED_TRACE(options);
        const std::string base = Path("magick");
        RunMagick("'" + Path("picture.ppm") + "' " + options + "'" + base + ".bmp'");
        // The flag is clear so that the coloured picture becomes a normal map, which keeps the
        // bytes as they are; DXT1, the choice for a set flag, would change them.
        cKJAutoRefCount<cIImageData> normals = Import(base, false);
        ASSERT_NE(normals, nullptr);
        ASSERT_EQ(normals->Format(), cIImageData::kFormatNormalMap888);
        tRGB rgb;
        for (uint32_t i = 0; i < 15; ++i) {
            const uint8_t* p = normals->PixelData(0) + i * 3; // 5 x 3 bytes a row, no padding
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
        EXPECT_EQ(rgb, MagickRGB(base + ".bmp"));
        EXPECT_EQ(rgb, Picture());
    }
    // An 8-bit grey alpha file beside a 24-bit colour file.
    const std::string base = Path("greyalpha");
    RunMagick("'" + Path("picture.ppm") + "' BMP3:'" + base + ".bmp'");
    RunMagick("'" + Path("picture.ppm") + "' -type Grayscale BMP3:'" + base + "_alpha.bmp'");
    const tRGB grey = MagickRGB(base + "_alpha.bmp");
    cKJAutoRefCount<cIImageData> merged = Import(base, true);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->Format(), cIImageData::kFormatARGB8888);
    EXPECT_EQ(ImageRGB(merged), Picture());
    for (uint32_t i = 0; i < 15; ++i) {
        uint32_t word = 0;
        std::memcpy(&word, merged->PixelData(0) + i * 4, 4);
        EXPECT_EQ(word >> 24, grey[i * 3 + 2]) << i;
    }
}

TEST_F(JQImageFiles, FilesEditedByPillowImportAsWritten) {
    WritePPM(Path("picture.ppm"), 5, 3, Picture());
    // Pillow writes one file per mode from the same picture: pillowRGB.bmp, pillowRGBA.bmp,
    // pillowL.bmp and pillowP.bmp. The folder is passed as an argument and arrives in the script
    // as sys.argv[1].
    RunPillow("folder = sys.argv[1]; source = Image.open(folder + '/picture.ppm'); "
              "[source.convert(mode).save(folder + '/pillow' + mode + '.bmp') for mode in ('RGB', 'RGBA', "
              "'L', 'P')]",
              mFolder.Root().string());
    for (const char* mode : {"RGB", "RGBA", "P"}) {
        SCOPED_TRACE(mode);
        const std::string base = Path(std::string("pillow") + mode);
        cKJAutoRefCount<cIImageData> normals = Import(base, false);
        ASSERT_NE(normals, nullptr);
        ASSERT_EQ(normals->Format(), cIImageData::kFormatNormalMap888);
        tRGB rgb;
        for (uint32_t i = 0; i < 15; ++i) {
            const uint8_t* p = normals->PixelData(0) + i * 3;
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
        EXPECT_EQ(rgb, PillowRGB(base + ".bmp"));
        // Converting to a palette may change colours, so the P file is compared just with Pillow's
        // own reading of it and not with the source picture.
        if (std::string(mode) != "P") {
            EXPECT_EQ(rgb, Picture());
        }
    }
    // Grey (mode L): a bump map of the grey values, or with an alpha file beside a colour file, the alpha.
    const std::string grey = Path("pillowL");
    const tRGB values = PillowRGB(grey + ".bmp");
    cKJAutoRefCount<cIImageData> bump = Import(grey, false);
    ASSERT_NE(bump, nullptr);
    ASSERT_EQ(bump->Format(), cIImageData::kFormatL8);
    for (uint32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(bump->PixelData(0)[i], values[i * 3]) << i;
    }
    std::filesystem::copy_file(grey + ".bmp", Path("pillowRGB_alpha.bmp"));
    cKJAutoRefCount<cIImageData> merged = Import(Path("pillowRGB"), true);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->Format(), cIImageData::kFormatARGB8888);
    EXPECT_EQ(ImageRGB(merged), Picture());
    for (uint32_t i = 0; i < 15; ++i) {
        uint32_t word = 0;
        std::memcpy(&word, merged->PixelData(0) + i * 4, 4);
        EXPECT_EQ(word >> 24, values[i * 3]) << i;
    }
}

TEST_F(JQImageFiles, FormsTheCodecCannotReadFailCleanly) {
    WritePPM(Path("picture.ppm"), 5, 3, Picture());
    // A PNG under a BMP name, a JPEG-compressed bitmap, a cut file, and sizes outside 1 ... 8192.
    RunMagick("'" + Path("picture.ppm") + "' PNG:'" + Path("png.bmp") + "'");
    ExpectImportFails(Path("png"), false);
    RunMagick("'" + Path("picture.ppm") + "' BMP3:'" + Path("good.bmp") + "'");
    tBytes good = ReadFileBytes(Path("good.bmp"));
    tBytes jpeg = good;
    // Offset 30 is the compression field of the header. The rest is a copy of a readable bitmap,
    // so this field alone has to cause the refusal.
    vx::pixovtest::PutLE32(jpeg, 30, 4); // BI_JPEG
    WriteFileBytes(Path("jpeg.bmp"), jpeg);
    ExpectImportFails(Path("jpeg"), false);
    // 60 bytes hold the 54 bytes of headers and two pixels, so the header is complete but promises
    // more rows than the file contains.
    WriteFileBytes(Path("cut.bmp"), tBytes(good.begin(), good.begin() + 60));
    ExpectImportFails(Path("cut"), false);
    tBytes wide = vx::pixovtest::MakeBmp24(4, 2);
    vx::pixovtest::PutLE32(wide, 18, 8193);
    WriteFileBytes(Path("wide.bmp"), wide);
    ExpectImportFails(Path("wide"), true);
    // The largest side passes.
    WriteFileBytes(Path("tall.bmp"), vx::pixovtest::MakeBmp24(1, 8192));
    cKJAutoRefCount<cIImageData> tall = Import(Path("tall"), false);
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->Height(0), 8192u);
}

TEST_F(JQImageFiles, ImageHashIsTheMPEG2CRCOfLevelZero) {
    cKJAutoRefCount<cIImageData> digits(new nVXSceneGraph::cImageData());
    // A8 stores one byte per pixel, so a 9 x 1 image holds just the nine digits of the standard
    // check string.
    ASSERT_TRUE(digits->Init(9, 1, 1, cIImageData::kFormatA8, 1.0f, 1));
    std::memcpy(digits->PixelData(0), "123456789", 9);
    EXPECT_EQ(nPendra::ComputeImageHash(digits), 0x0376E6E7u); // the CRC-32/MPEG-2 check value
    cKJAutoRefCount<cIImageData> one = ARGBImage(2, 2, kFour);
    cKJAutoRefCount<cIImageData> two = ARGBImage(2, 2, kFour);
    EXPECT_EQ(nPendra::ComputeImageHash(one), nPendra::ComputeImageHash(two));
    EXPECT_EQ(nPendra::ComputeImageHash(one), nKJHash::CRC32(one->PixelData(0), 16u));
    cKJAutoRefCount<cIImageData> other = ARGBImage(2, 2, {0, 0, 0, 1});
    EXPECT_NE(nPendra::ComputeImageHash(one), nPendra::ComputeImageHash(other));
    EXPECT_EQ(nPendra::ComputeImageHash(nullptr), 0u);
}

TEST(JQImageHash, FoldedCRCIsTheFilesLibrarysCRCBitForBit) {
    std::vector<uint8_t> bytes(5000);
    uint32_t seed = 12345;
    for (uint8_t& byte : bytes) {
        // The fixed seed gives the same bytes on each run, so a failing offset and length can be
        // repeated. Bits 16 to 23 are taken because the low bits of such a generator repeat after
        // short cycles.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    for (size_t offset : {size_t{0}, size_t{1}, size_t{7}, size_t{15}}) {
        // Each length from 0 to 200 is tried, then steps of 61. As 61 is odd, the longer lengths
        // leave changing remainders over blocks of 16. The offsets move the start away from
        // aligned addresses.
        for (size_t length = 0; length + offset <= bytes.size(); length += length < 200 ? 1 : 61) {
            ASSERT_EQ(nPendra::ImageCRC32(bytes.data() + offset, length),
                      nKJHash::CRC32(bytes.data() + offset, static_cast<uint32_t>(length)))
                << offset << " " << length;
        }
    }
    // With zeros nothing but the start value drives the result, so an error in how that value is
    // folded in cannot hide behind the data.
    const std::vector<uint8_t> zeros(4096, 0);
    EXPECT_EQ(nPendra::ImageCRC32(zeros.data(), zeros.size()), nKJHash::CRC32(zeros.data(), 4096u));
}

TEST_F(JQImageFiles, LoadImageFileNeedsAReadableFileAndADevice) {
    nVXGraphic4::cITexture* texture = reinterpret_cast<nVXGraphic4::cITexture*>(uintptr_t{16});
    EXPECT_FALSE(nPendra::LoadImageFile(Path("missing.bmp").c_str(), &texture));
    EXPECT_EQ(texture, nullptr);
    // No extension is added to the path.
    WriteFileBytes(Path("plain.bmp"), vx::pixovtest::MakeBmp24(2, 2));
    EXPECT_FALSE(nPendra::LoadImageFile(Path("plain").c_str(), &texture));
    EXPECT_FALSE(nPendra::LoadImageFile(nullptr, &texture));
    EXPECT_FALSE(nPendra::LoadImageFile(Path("plain.bmp").c_str(), nullptr));
}

TEST(JQImageFileNames, FixTroublesomeFilenames) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Leading dots go and runs of dots shrink to one; a name with nothing left becomes "a". A
    // device name, in upper or lower case, gets an "a" before its last dot, or at the end if there
    // is none: "lpt1.a.b" becomes "lpt1.aa.b". A colon is kept but also brings the added "a".
    for (const Case& c : {Case{"..my..skin...v2", "my.skin.v2"}, Case{"...", "a"},
                          Case{"CON.txt", "CONa.txt"}, Case{"con", "cona"}, Case{"lpt1.a.b", "lpt1.aa.b"},
                          Case{"plain", "plain"}, Case{"", "a"}, Case{"a:b", "a:ba"}}) {
        SCOPED_TRACE(c.in);
        cKJString name(c.in);
        nPendra::FixTroublesomeFilenames(name);
        EXPECT_STREQ(name.ToChar(), c.out);
    }
}

} // namespace
