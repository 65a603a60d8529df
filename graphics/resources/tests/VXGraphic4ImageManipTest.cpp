/*
 * Tests the image manipulation singleton: colour-keyed and clipped surface copies, saving to image
 * files, mip level choice and generation, height map conversion, and filling a cube texture. Apart
 * from the cube test, sources and destinations are small wrappers over vectors owned by the test,
 * so a result is checked by comparing vectors after the call. Random fills are seeded and
 * repeatable, which lets a level be recognised by its exact bytes. Saved files are decoded by
 * Pillow in a child process, so the file tests need Python 3 with that library. The cube test at
 * the end runs on a device and reads faces back by locking them.
 */
#include "graphics/resources/VXGraphic4ImageManip.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/resources/KJGraphic4ImageFast.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4TextureDX.h"

namespace {

using namespace nVXGraphic4;

cImageManipDX& Manip() { return cImageManipDX::Instance(); }
cIPixelFormatsManager& Formats() { return cPixelFormatsManagerDX::Instance(); }
cIPixelFormat* A8R8G8B8() { return Formats().PixelFormatARGB(32, 8, 8, 8, 8); }
// The arguments are total bits, then alpha, red, green and blue widths, so a zero alpha width in a
// 32-bit pixel selects the format with an unused top byte.
cIPixelFormat* X8R8G8B8() { return Formats().PixelFormatARGB(32, 0, 8, 8, 8); }
cIPixelFormat* L8() { return Formats().PixelFormatAlphaLuminance(8, 0, 8); }

// A linear congruential step modulo 2^32 that advances the caller's state. The low bits of such a
// generator have short periods, so callers shift the result right and use just the top 8 or 4
// bits.
uint32_t Random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

// A 32-bit surface over memory the test owns.
struct MemSurface {
    // The pitch is width * 4 bytes with no padding, so the format must have 32-bit pixels and
    // pixel (x, y) is words[y * width + x].
    MemSurface(cIPixelFormat* format, uint32_t width, uint32_t height, uint32_t fill = 0)
        : words(static_cast<size_t>(width) * height, fill), w(width), h(height) {
        surface = new nKJGraphic4::cMemBlockAsSurface(reinterpret_cast<uint8_t*>(words.data()), format, width, height,
                                                      static_cast<int32_t>(width * 4));
    }
    // The surface works directly on this memory, so the vector must not be resized. It is declared
    // before the holder and is therefore destroyed after the holder has let go of the surface.
    std::vector<uint32_t> words;
    uint32_t w, h;
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> surface;
};

// A texture over memory: `levels` levels halving from width x height (32-bit or 8-bit pixels).
class MemTexture {
public:
    // Works for formats whose pixels are whole bytes. Each dimension halves separately and stops
    // at 1: 96 x 80 gives 48 x 40 and 24 x 20, while 4 x 1 gives 2 x 1.
    MemTexture(cIPixelFormat* format, uint32_t width, uint32_t height, uint32_t levels) {
        mTexture = new nKJGraphic4::cMemBlockAsTexture();
        const uint32_t bytes = static_cast<uint32_t>(format->BitsPerPixel()) / 8;
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t lw = std::max(width >> level, 1u);
            const uint32_t lh = std::max(height >> level, 1u);
            // Growing the outer vector moves the inner ones, which keeps their heap buffers in
            // place, so the pointers already given to the texture for earlier levels stay valid.
            mLevels.emplace_back(static_cast<size_t>(lw) * lh * bytes, 0);
            // The top level goes through Initialize, which also sets the format; the smaller ones
            // are appended after it in descending size, without a format of their own.
            if (level == 0) {
                mTexture->Initialize(mLevels.back().data(), format, lw, lh, static_cast<int32_t>(lw * bytes));
            } else {
                mTexture->AddMipSurfaceData(mLevels.back().data(), lw, lh, static_cast<int32_t>(lw * bytes));
            }
        }
    }
    cITexture* Get() { return mTexture; }
    // Callers may overwrite the bytes or assign a vector of the same size. Growing it would
    // reallocate the buffer and leave the texture pointing at the old one.
    std::vector<uint8_t>& Level(uint32_t level) { return mLevels[level]; }
    // The seed is taken by value, so equal seeds and sizes give equal bytes, and different seeds
    // make levels distinguishable.
    void Fill(uint32_t level, uint32_t seed) {
        for (uint8_t& byte : mLevels[level]) {
            byte = static_cast<uint8_t>(Random(seed) >> 24);
        }
    }

private:
    std::vector<std::vector<uint8_t>> mLevels;
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> mTexture;
};

TEST(ImageManip, InterfacesAndColourKeyWord) {
    void* out = nullptr;
    EXPECT_TRUE(Manip().QueryInterface(0x1B954BF1, &out));
    EXPECT_TRUE(Manip().QueryInterface(1, &out));
    // A null output pointer has to be refused even for an interface that is supported.
    EXPECT_FALSE(Manip().QueryInterface(0x1B954BF1, nullptr));
    // Still 1 after two successful queries, so those queries do not show up in the returned count.
    EXPECT_EQ(Manip().AddRef(), 1u);
    // The key is written red, green, blue, alpha, while the Direct3D word has alpha on top: 0x44
    // moves from last place to the highest byte.
    EXPECT_EQ(ColorKeyToD3D(cColorARGBPacked{0x11, 0x22, 0x33, 0x44}), 0x44112233u);
    EXPECT_EQ(ColorKeyToD3D(cColorARGBPacked{}), 0u);
}

TEST(ImageManip, ColourKeyReachesTheLoaderAsARGB) {
    // The loader clears pixels equal to the key: only the word 0x44112233 matches.
    const uint32_t pixels[4] = {0x44112233, 0x11223344, 0x44112233, 0xFF000000};
    // The fill value occurs nowhere in the source, so a pixel the copy skipped would show up. The
    // second source pixel, 0x11223344, is the key with its bytes in the unconverted order; it
    // would be cleared if the key were not reordered.
    MemSurface dest(A8R8G8B8(), 4, 1, 0xDEADBEEF);
    ASSERT_TRUE(Manip().CopyMemoryToSurface(pixels, A8R8G8B8(), 4, 1, 16, dest.surface, cKJRect{0, 0, 4, 1},
                                            cColorARGBPacked{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(dest.words, (std::vector<uint32_t>{0, 0x11223344, 0, 0xFF000000}));
    // With no key passed, the same pixels arrive unchanged and replace the zeros left by the first
    // copy.
    ASSERT_TRUE(Manip().CopyMemoryToSurface(pixels, A8R8G8B8(), 4, 1, 16, dest.surface));
    EXPECT_EQ(dest.words, (std::vector<uint32_t>{0x44112233, 0x11223344, 0x44112233, 0xFF000000}));
}

TEST(ImageManip, ClippingFirst) {
    MemSurface source(A8R8G8B8(), 8, 8, 0xFF102030);
    MemSurface dest(A8R8G8B8(), 8, 8, 0x01020304);
    // Wholly outside the source: nothing to copy, and that is success.
    EXPECT_TRUE(Manip().CopySurfaceToSurface(source.surface, cKJRect{20, 20, 28, 28}, dest.surface,
                                             cKJRect{0, 0, 8, 8}, cColorARGBPacked{}));
    EXPECT_EQ(dest.words, std::vector<uint32_t>(64, 0x01020304));
    // Partly outside the destination: only the part inside is written.
    EXPECT_TRUE(Manip().CopySurfaceToSurface(source.surface, cKJRect{0, 0, 4, 4}, dest.surface, cKJRect{6, 6, 10, 10},
                                             cColorARGBPacked{}));
    // The 4 x 4 copy aimed at 6..10 loses two columns and two rows at the edge of the 8 x 8
    // surface, so just the 2 x 2 corner at x, y = 6 and 7 changes.
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(dest.words[y * 8 + x], x >= 6 && y >= 6 ? 0xFF102030u : 0x01020304u) << x << "," << y;
        }
    }
    // Whole surfaces, with a format conversion.
    MemSurface opaque(X8R8G8B8(), 8, 8, 0);
    EXPECT_TRUE(Manip().CopySurfaceToSurface(source.surface, opaque.surface));
    // The top byte is masked off because this format gives it no meaning.
    EXPECT_EQ(opaque.words[0] & 0xFFFFFF, 0x102030u);
}

// Pillow's view of an image file: "mode width height" then the RGB bytes in hex.
std::string PillowRead(const std::string& path) {
    // The first word printed is the file format, such as PNG, not the pixel mode. Converting to
    // RGB gives every file the same layout of three bytes per pixel, top row first. The path is
    // put between single quotes for the shell and must not contain one itself.
    const std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                "print(im.format, im.size[0], im.size[1]); print(im.convert('RGB').tobytes().hex())\" '" +
                                path + "'";
    // A missing interpreter does not make popen fail, since the shell itself starts; it shows up
    // as empty output, which the caller notices by the absent newline.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    std::string out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

// Takes two digits at a time and leaves an odd last character alone, which drops the newline
// printed after the hex: "0a14" plus newline gives 10 and 20. Writing the bound as i + 1 also
// keeps an empty string from underflowing.
std::vector<uint8_t> HexBytes(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Gives each test an empty folder and removes it afterwards. The process id in the name keeps test
// processes running at the same time apart.
class ImageManipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder = std::filesystem::temp_directory_path() / ("arrays-imagemanip-" + std::to_string(getpid()));
        std::filesystem::create_directories(mFolder);
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }
    std::filesystem::path mFolder;
};

TEST_F(ImageManipFiles, SavedFilesReadBackInPillow) {
    MemSurface surface(X8R8G8B8(), 16, 8);
    uint32_t seed = 3;
    // The channels stay within a byte: red reaches 15 * 16 = 240, green 7 * 32 = 224, and blue
    // lies between 100 and 115.
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // Smooth enough for JPEG to keep close.
            surface.words[y * 16 + x] = 0xFF000000 | (x * 16) << 16 | (y * 32) << 8 | ((Random(seed) >> 28) + 100);
        }
    }
    struct Case {
        tImageFileFormat type;
        const char* name;
        const char* format;
        int tolerance;
    };
    for (const Case& c : {Case{kImageFileBMP, "out.bmp", "BMP", 0}, Case{kImageFilePNG, "out.png", "PNG", 0},
                          Case{kImageFileJPEG, "out.jpg", "JPEG", 24}}) {
        const std::string path = (mFolder / c.name).string();
        ASSERT_TRUE(Manip().ConvertSurfaceToImageFile(path.c_str(), surface.surface, c.type)) << c.name;
        const std::string read = PillowRead(path);
        const size_t newline = read.find('\n');
        ASSERT_NE(newline, std::string::npos) << read;
        EXPECT_EQ(read.substr(0, newline), std::string(c.format) + " 16 8");
        const std::vector<uint8_t> rgb = HexBytes(read.substr(newline + 1));
        // Checked with ASSERT because the loop below indexes rgb without bounds checks.
        ASSERT_EQ(rgb.size(), 16u * 8 * 3);
        long total = 0;
        for (uint32_t i = 0; i < 16 * 8; ++i) {
            const uint32_t word = surface.words[i];
            const int expected[3] = {static_cast<int>((word >> 16) & 255), static_cast<int>((word >> 8) & 255),
                                     static_cast<int>(word & 255)};
            for (int k = 0; k < 3; ++k) {
                const int diff = std::abs(rgb[3 * i + k] - expected[k]);
                total += diff;
                // Lossless formats must match in every channel, and the first difference ends the
                // test. JPEG is judged only by the mean difference over all 384 channel values, so
                // single pixels may be further off.
                if (c.tolerance == 0) {
                    ASSERT_EQ(diff, 0) << c.name << " pixel " << i;
                }
            }
        }
        EXPECT_LE(total / (16 * 8 * 3), c.tolerance) << c.name;
    }
    // A rectangle of the surface.
    const std::string part = (mFolder / "part.png").string();
    // The right and bottom edges are exclusive: 4..12 by 2..6 gives an image of 8 x 4.
    ASSERT_TRUE(Manip().ConvertSurfaceToImageFile(part.c_str(), surface.surface, cKJRect{4, 2, 12, 6}, kImageFilePNG));
    const std::string read = PillowRead(part);
    EXPECT_EQ(read.substr(0, read.find('\n')), "PNG 8 4");
    const std::vector<uint8_t> rgb = HexBytes(read.substr(read.find('\n') + 1));
    ASSERT_EQ(rgb.size(), 8u * 4 * 3);
    // The first pixel of the part is column 4 of row 2, word 36 of the surface, whose red is 4 *
    // 16 = 64. A wrong horizontal offset would change it.
    EXPECT_EQ(rgb[0], (surface.words[2 * 16 + 4] >> 16) & 255);
}

TEST_F(ImageManipFiles, RefusedSavesWriteNothing) {
    MemSurface surface(X8R8G8B8(), 4, 4, 0xFF808080);
    const std::string path = (mFolder / "bad.img").string();
    EXPECT_FALSE(Manip().ConvertSurfaceToImageFile(path.c_str(), surface.surface, static_cast<tImageFileFormat>(3)));
    EXPECT_FALSE(Manip().ConvertSurfaceToImageFile(path.c_str(), surface.surface, static_cast<tImageFileFormat>(99)));
    const std::string missing = (mFolder / "no" / "such" / "out.png").string();
    EXPECT_FALSE(Manip().ConvertSurfaceToImageFile(missing.c_str(), surface.surface, kImageFilePNG));
    // Checked after all three refusals, so neither a partial file nor the missing parent folders
    // may have been created.
    EXPECT_TRUE(std::filesystem::is_empty(mFolder));
    // Decoding a file in memory is not offered by this Direct3D layer.
    const uint8_t bytes[8] = {'B', 'M'};
    EXPECT_FALSE(Manip().CopyImageFileToSurface(bytes, sizeof(bytes), surface.surface, cColorARGBPacked{}));
}

TEST(ImageManipTextures, LevelChoiceWhenTheFastPathCannot) {
    // 96 x 80 with 3 levels into 48 x 40 with 2: source levels 1 and 2 copied row by row.
    MemTexture source(A8R8G8B8(), 96, 80, 3);
    for (uint32_t level = 0; level < 3; ++level) {
        source.Fill(level, 10 + level);
    }
    MemTexture dest(A8R8G8B8(), 48, 40, 2);
    // The destination starts as zeros and each source level has its own seed, so equality shows
    // that the matching level was copied, not filtered down from level 0.
    ASSERT_TRUE(Manip().CopyTextureToTexture(source.Get(), dest.Get()));
    EXPECT_EQ(dest.Level(0), source.Level(1));
    EXPECT_EQ(dest.Level(1), source.Level(2));

    // 96 x 80 with 2 levels into 48 x 40 with 3: one level copied, the rest generated.
    MemTexture two(A8R8G8B8(), 96, 80, 2);
    two.Fill(0, 1);
    two.Fill(1, 2);
    MemTexture three(A8R8G8B8(), 48, 40, 3);
    // The source has a 48 x 40 level but no 24 x 20 one, so the destination's two smaller levels
    // have no counterpart to copy. Only the copied level is compared.
    EXPECT_TRUE(Manip().CopyTextureToTexture(two.Get(), three.Get()));
    EXPECT_EQ(three.Level(0), two.Level(1));
}

TEST(ImageManipTextures, GenerateMipLevelsTakesTheFastPath) {
    MemTexture texture(A8R8G8B8(), 16, 16, 5);
    texture.Fill(0, 77);
    MemTexture reference(A8R8G8B8(), 16, 16, 5);
    reference.Level(0) = texture.Level(0);
    ASSERT_TRUE(Manip().GenerateMipLevels(texture.Get()));
    // The expected levels come from calling the fast routine directly, with one texture as both
    // source and destination. Level 0 is the shared input, so the comparison starts at level 1.
    ASSERT_TRUE(CopyTextureMipsFast(reference.Get(), reference.Get(), true));
    for (uint32_t level = 1; level < 5; ++level) {
        EXPECT_EQ(texture.Level(level), reference.Level(level)) << level;
    }
    // Bytes 0, 80, 160, 240 filter to 60 and 180.
    MemTexture row(L8(), 4, 1, 2);
    row.Level(0) = {0, 80, 160, 240};
    ASSERT_TRUE(Manip().GenerateMipLevels(row.Get()));
    // Averaging plain pairs would give 40 and 200, so these values also pin down that the filter
    // reaches beyond the two pixels under each result.
    EXPECT_EQ(row.Level(1), (std::vector<uint8_t>{60, 180}));
}

TEST(ImageManipTextures, NormalMaps) {
    MemTexture flat(L8(), 8, 8, 1);
    std::fill(flat.Level(0).begin(), flat.Level(0).end(), 50);
    MemTexture normals(X8R8G8B8(), 8, 8, 1);
    // Equal heights have no slope, so each normal points straight out: x and y at the middle value
    // 0x80, z at 0xFF, and alpha full.
    ASSERT_TRUE(Manip().ConvertHeightMapToNormalMap(flat.Get(), normals.Get(), 2.0f, false));
    for (size_t i = 0; i < 64; ++i) {
        uint32_t word = 0;
        std::memcpy(&word, &normals.Level(0)[4 * i], 4);
        ASSERT_EQ(word, 0xFF8080FFu) << i;
    }
    // A source of another size goes through a temporary of the destination's size.
    MemTexture big(L8(), 16, 16, 1);
    std::fill(big.Level(0).begin(), big.Level(0).end(), 90);
    // The fast converter refuses 16 x 16 into 8 x 8, which shows that the success below comes by
    // another route.
    EXPECT_FALSE(ConvertHeightMapToNormalMapFast(big.Get(), normals.Get(), 2.0f));
    // Wipes the earlier result, which holds the very word expected next and would otherwise hide a
    // conversion that wrote nothing.
    std::fill(normals.Level(0).begin(), normals.Level(0).end(), 0);
    ASSERT_TRUE(Manip().ConvertHeightMapToNormalMap(big.Get(), normals.Get(), 2.0f, false));
    uint32_t word = 0;
    std::memcpy(&word, &normals.Level(0)[4 * 9], 4);
    EXPECT_EQ(word, 0xFF8080FFu);
    // Amplitude 0 is refused before anything is written; occlusion needs the Direct3D helper, which is
    // not offered.
    std::fill(normals.Level(0).begin(), normals.Level(0).end(), 7);
    EXPECT_FALSE(Manip().ConvertHeightMapToNormalMap(flat.Get(), normals.Get(), 0.0f, false));
    EXPECT_FALSE(Manip().ConvertHeightMapToNormalMap(flat.Get(), normals.Get(), 1.0f, true));
    EXPECT_EQ(normals.Level(0), std::vector<uint8_t>(256, 7));
}

} // namespace

#include "graphics/resources/tests/ArraysTestSupport.h"

namespace {

using namespace nVXGraphic4;

// Copies bytesPerRow bytes from each row and steps by the pitch, so padding between rows is left
// out and the result compares directly with a tightly packed level. A null surface or a failed
// lock gives an empty vector, which cannot equal a filled level.
std::vector<uint8_t> LockedBytes(cILockableSurface* surface) {
    cSurfaceLock lock;
    std::vector<uint8_t> out;
    if (surface == nullptr || !surface->Lock(lock, true)) {
        return out;
    }
    for (uint32_t row = 0; row < lock.memoryRows; ++row) {
        out.insert(out.end(), lock.pixels + static_cast<ptrdiff_t>(row) * lock.pitch,
                   lock.pixels + static_cast<ptrdiff_t>(row) * lock.pitch + lock.bytesPerRow);
    }
    return out;
}

using ImageManipCubeTest = vx::testing::ArraysDeviceTest;

TEST_F(ImageManipCubeTest, SixFacesIntoACube) {
    void* out = nullptr;
    cIVXUnknown* made = VXCOM_nVXGraphic4_CreatecCubeTextureDX();
    ASSERT_TRUE(made->QueryInterface(cICubeTexture::kIID, &out));
    cKJAutoRefCount<cICubeTexture> cube;
    *cube.AsPPTypeParam() = static_cast<cICubeTexture*>(out);
    // An edge of 8 with 4 levels is the full chain 8, 4, 2, 1, the same sizes as the face textures
    // made below.
    ASSERT_TRUE(cube->Init(&Device(), 8, A8R8G8B8(), 4, 1.0f, cITexture::kManaged));
    ASSERT_EQ(cube->NumLevels(), 4u);

    // Owns the face textures, since the pointer array passed to the copy holds plain pointers. The
    // array index is the cube face number.
    std::vector<std::unique_ptr<MemTexture>> faces;
    cITexture* pointers[6];
    for (uint32_t face = 0; face < 6; ++face) {
        faces.push_back(std::make_unique<MemTexture>(A8R8G8B8(), 8, 8, 4));
        for (uint32_t level = 0; level < 4; ++level) {
            // Seeds run 1 to 4 for face 0, 11 to 14 for face 1 and so on, so no two levels share
            // one and a swapped face or level fails the comparison.
            faces.back()->Fill(level, face * 10 + level + 1);
        }
        pointers[face] = faces.back()->Get();
    }
    ASSERT_TRUE(Manip().CopyTextureToTexture(pointers, cube));
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < 4; ++level) {
            EXPECT_EQ(LockedBytes(cube->LockableMipSurface(face, static_cast<int32_t>(level))),
                      faces[face]->Level(level))
                << face << " " << level;
        }
    }

    // Faces of one level: each face copies its top and the cube's levels are generated.
    std::vector<std::unique_ptr<MemTexture>> tops;
    for (uint32_t face = 0; face < 6; ++face) {
        tops.push_back(std::make_unique<MemTexture>(A8R8G8B8(), 8, 8, 1));
        std::fill(tops.back()->Level(0).begin(), tops.back()->Level(0).end(), static_cast<uint8_t>(40 * face));
        pointers[face] = tops.back()->Get();
    }
    // The cube still holds the random levels from the first copy, so the flat values checked below
    // must have been written by this call.
    ASSERT_TRUE(Manip().CopyTextureToTexture(pointers, cube));
    for (uint32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(LockedBytes(cube->LockableMipSurface(face, 0)), tops[face]->Level(0)) << face;
        // A flat face stays flat through any filter.
        EXPECT_EQ(LockedBytes(cube->LockableMipSurface(face, 2)), std::vector<uint8_t>(2 * 2 * 4, 40 * face)) << face;
    }
    // A face that is not lockable stops the copy.
    pointers[3] = nullptr;
    // Only the failure is checked; the test does not settle what the faces before the null one
    // contain afterwards.
    EXPECT_FALSE(Manip().CopyTextureToTexture(pointers, cube));
}

} // namespace
