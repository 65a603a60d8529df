/*
 * Builds small textures with each builder and compares their pixels with values worked out
 * independently. A test director hands out real image data but a RecordingTexture in place of the
 * image texture, which keeps the image and level count it is given. The fixture chains that
 * director once, starts COM for each test and takes over the builder's reference. A test therefore
 * calls a builder with Out(), then Adopt(), then Built(), and reads pixels from the recorded
 * image. Byte and StoredByte convert between colour channels and stored bytes for the comparisons.
 */
#include "scenegraph/util/KJSceneGraphTextureBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "numerics/VXNumericsCOMDirector.h"
#include "numerics/VXPerlinNoise.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphTextureInterfaces.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nKJSceneGraph;
using nVXGraphic4::cColorRGB;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cITexture;
using nVXSceneGraph::cITextureImage;

// The image texture as the builders see it: it keeps what SetSourceImageData receives.
class RecordingTexture : public cITextureImage {
public:
    explicit RecordingTexture(uint32_t kind) : kind(kind) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        // An unknown id or a null out is refused without writing to out or adding a reference.
        if (out == nullptr || (iid != 1 && iid != cITexture::kIID && iid != cITextureImage::kIID)) {
            return false;
        }
        *out = static_cast<cITextureImage*>(this);
        AddRef();
        return true;
    }
    // The count starts at 0, so a new texture belongs to nobody until its first AddRef; from then
    // on the last Release deletes it.
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override {
        if (--references == 0) {
            delete this;
            return 0;
        }
        return references;
    }
    bool InitDeviceTextures() override { return false; }
    void ShutdownDeviceTextures() override {}
    uint32_t DeviceEnumType() const override { return kind; }
    bool AreDeviceTexturesInitialized() const override { return false; }
    uint32_t NumDeviceTextures() const override { return 1; }
    nVXGraphic4::cITextureBase* DeviceTexture(uint32_t) const override { return nullptr; }
    void SetSourceImageData(cIImageData* data, uint32_t levelCount) override {
        ++calls;
        // Held through a counted pointer, so the image survives when the builder lets go of its
        // own reference.
        image = data;
        levels = levelCount;
    }
    void Update(cIImageData*) override {}
    cIImageData* SourceImageData() override { return image; }

    uint32_t kind;
    uint32_t references = 0;
    int calls = 0;
    cKJAutoRefCount<cIImageData> image;
    // A start value that no test expects, so a level count that was never set cannot pass for a
    // real one.
    uint32_t levels = 0xDEAD;

private:
    virtual ~RecordingTexture() = default;
};

class cBuilderTestDirector : public cKJCOMDllDirector {
public:
    cBuilderTestDirector() {
        // The factories cast to the interface before cIVXUnknown, which fixes the base through
        // which the unknown pointer is reached.
        AddCls(nVXSceneGraph::cImageData::kCLSID, [] {
            return static_cast<cIVXUnknown*>(static_cast<cIImageData*>(new nVXSceneGraph::cImageData()));
        });
        // The two class ids give the same recording class with different kinds, 4 for a 2D image
        // and 6 for a cube. Built compares the kind, which shows which class the builder asked
        // for.
        AddCls(cITexture::k2DImageCLSID, [] {
            return static_cast<cIVXUnknown*>(static_cast<cITextureImage*>(new RecordingTexture(4)));
        });
        AddCls(cITexture::kCubeImageCLSID, [] {
            return static_cast<cIVXUnknown*>(static_cast<cITextureImage*>(new RecordingTexture(6)));
        });
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D08; }
};

class TextureBuilders : public ::testing::Test {
protected:
    void SetUp() override {
        // The director chain belongs to the process, not to the fixture, so the directors are
        // added once only. The test director is static because the chain goes on pointing to it
        // after a test has ended.
        static const bool sChained = [] {
            static cBuilderTestDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(GetKJNumericsCOMDllDirector());
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sChained;
        ASSERT_TRUE(mFramework.COM().RealInit());
    }
    void TearDown() override {
        // The texture and its image came from the COM directors, so they are released before COM
        // is shut down.
        mTexture = nullptr;
        mFramework.COM().RealShutdown();
    }

    // The recorded texture of the last build, checked for its kind, level count and image format.
    RecordingTexture* Built(uint32_t kind, uint32_t levels, cIImageData::tFormat format, uint32_t subImages) {
        // A null result means that the build gave no texture, or one that the test director did
        // not make.
        auto* texture = dynamic_cast<RecordingTexture*>(static_cast<cITexture*>(mTexture));
        if (texture == nullptr) {
            ADD_FAILURE() << "no texture";
            return nullptr;
        }
        // A count of 2 here would mean that the builder kept a reference it should have given up.
        EXPECT_EQ(texture->references, 1u) << "the caller's reference only";
        EXPECT_EQ(texture->calls, 1);
        EXPECT_EQ(texture->kind, kind);
        EXPECT_EQ(texture->levels, levels);
        if (texture->image == nullptr) {
            ADD_FAILURE() << "no image data";
            return nullptr;
        }
        EXPECT_EQ(texture->image->Format(), format);
        EXPECT_EQ(texture->image->NumSubImages(), subImages);
        return texture;
    }
    // Adopts the builder's reference.
    cITexture** Out() {
        // Clears the results of the previous build, so that a builder which writes nothing leaves
        // null and not the earlier texture. Adopt has to follow the build.
        mTexture = nullptr;
        mRaw = nullptr;
        return &mRaw;
    }
    void Adopt() {
        // The assignment adds a reference and the Release then drops the builder's, leaving 1. In
        // the other order the count would reach 0 and the texture would be deleted before it was
        // taken over.
        mTexture = mRaw;
        if (mRaw != nullptr) {
            mRaw->Release();
        }
    }

    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cITexture> mTexture;
    cITexture* mRaw = nullptr;
};

// A stored byte read back as a float channel, as a byte again.
int Byte(float channel) {
    // Undoes a division by 255: a stored 128 reads back as about 0.50196 and returns to 128.
    return static_cast<int>(std::lround(channel * 255.0f));
}

// The byte a channel is stored as: nearest to c * 256, a half to the even neighbour, clamped.
int StoredByte(float channel) {
    // Storing scales by 256, not 255, so 0.5 becomes exactly 128, while 1.0 becomes 256 and is
    // clamped to 255.
    const double scaled = static_cast<double>(channel) * 256.0;
    double nearest = std::floor(scaled + 0.5);
    // floor(x + 0.5) sends a half upwards, so an odd result is taken back by one. A scaled 0.5
    // first gives 1 and becomes 0; a scaled 1.5 gives 2 and stays.
    if (nearest - scaled == 0.5 && std::fmod(nearest, 2.0) != 0.0) {
        nearest -= 1.0;
    }
    return static_cast<int>(std::clamp(nearest, 0.0, 255.0));
}

TEST_F(TextureBuilders, PerlinNoiseTurnsTheNoiseFieldUpsideDown) {
    cKJAutoRefCount<nVXNumerics::cPerlinNoise> oracle(new nVXNumerics::cPerlinNoise());
    // The 7 is the same value the builder gets below; with another one the two noise fields would
    // not match.
    oracle->Init(2, 7);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        uint32_t width, height;
        float periodX, periodY;
    };
    const Case cases[] = {
        {"periods 4 and 4", 4, 4, 4.0f, 4.0f},
        {"wide, periods 3 and 0.5", 7, 3, 3.0f, 0.5f},
        {"period y 0", 5, 4, 2.5f, 0.0f},
        {"period x negative", 4, 3, -2.0f, 1.5f},
        {"period x NaN, y infinite", 3, 3, nan, infinity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildPerlinNoiseTexture(c.width, c.height, 7, c.periodX, c.periodY, Out());
        Adopt();
        RecordingTexture* texture = Built(4, 0, cIImageData::kFormatA8, 1);
        ASSERT_NE(texture, nullptr);
        auto sample = [](uint32_t pixel, float period) {
            // A period that is zero, negative, infinite or NaN puts every pixel of that axis at
            // coordinate 0, so the noise does not vary along it. Otherwise pixel 3 with period 4
            // samples at 0.75.
            return std::isfinite(period) && period > 0.0f ? static_cast<float>(pixel) / period : 0.0f;
        };
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                const float n =
                    oracle->PerlinNoise2(sample(x, c.periodX), sample(y, c.periodY), 1.0f, 0.5f, 1);
                // Noise row 0 lies in the last image row: with height 4, y = 0 reads row 3. The
                // pitch is used for the step because a stored row may be longer than the width.
                const uint8_t* row =
                    texture->image->PixelData(0) + (c.height - 1 - y) * texture->image->Pitch(0);
                // Noise from -1 to 1 is moved to 0 to 1 before it is stored, so -1 becomes 0, 0
                // becomes 128 and 1 is clamped to 255.
                EXPECT_EQ(row[x], StoredByte(n * 0.5f + 0.5f)) << x << ", " << y;
            }
        }
    }
    // The lattice point (0, 0) has noise 0: alpha one half, in the last row.
    BuildPerlinNoiseTexture(4, 4, 7, 4.0f, 4.0f, Out());
    Adopt();
    EXPECT_EQ(Built(4, 0, cIImageData::kFormatA8, 1)->image->PixelData(0)[3 * 4], 128);
}

TEST_F(TextureBuilders, MIPMapTestTexturesGiveEachLevelItsHue) {
    auto expectHues = [this](uint32_t levels, const std::vector<float>& hues) {
        RecordingTexture* texture = Built(4, levels, cIImageData::kFormatRGB888, 1);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->image->NumMipLevels(), hues.size());
        for (uint32_t i = 0; i < hues.size(); ++i) {
            SCOPED_TRACE(hues[i]);
            const cColorRGB want = nKJGraphic4::HSVToRGB(hues[i], 1.0f, 1.0f);
            const uint32_t last = texture->image->Width(i) - 1;
            // Two pixels of the bottom row stand for the whole level. In a level one pixel wide
            // both are the same pixel.
            for (uint32_t x : {0u, last}) {
                const cColorRGB got = texture->image->PixelRGB(x, texture->image->Height(i) - 1, i);
                EXPECT_EQ(Byte(got.r), StoredByte(want.r));
                EXPECT_EQ(Byte(got.g), StoredByte(want.g));
                EXPECT_EQ(Byte(got.b), StoredByte(want.b));
            }
        }
    };
    BuildMIPMapTestTexture(256, 256, Out());
    Adopt();
    // A side of 256 halves down to 1 in nine levels, and 360 / 9 puts the hues 40 degrees apart.
    expectHues(9, {0, 40, 80, 120, 160, 200, 240, 280, 320});
    // Seven levels do not divide 360: the hues are whole degrees rounded down.
    BuildMIPMapTestTexture(64, 32, Out());
    Adopt();
    // The longer side, 64, sets the seven levels. The rounding is done on the product and not on
    // the step: level 3 is 3 * 360 / 7 = 154.28, hence 154, where three steps of 51 would give
    // 153.
    expectHues(7, {0, 51, 102, 154, 205, 257, 308});
    BuildMIPMapTestTexture(4, 4, 10.0f, 30.5f, Out());
    Adopt();
    // With a given start and step, level i has the hue 10 + i * 30.5 and fractions are kept, so
    // level 2 is at 71.
    expectHues(3, {10.0f, 40.5f, 71.0f});
}

TEST_F(TextureBuilders, RampsBlendFromTheStartColourToTheEndColour) {
    struct Case {
        const char* name;
        bool up;
        uint32_t width, height;
        cColorRGB start, end;
        // The colours along the ramp, as bytes.
        std::vector<std::vector<int>> steps;
    };
    // The blend runs from 0 at the first pixel to 1 at the last. In the five-column ramp, column 1
    // is a quarter of the way: red 0.75 * 256 = 192, green 0.125 * 256 = 32, blue 0.25 * 256 = 64.
    // A ramp one pixel long has no distance to divide by and shows the start colour.
    const Case cases[] = {
        {"right over 3 columns",
         false,
         3,
         2,
         {0, 0, 0},
         {1, 1, 1},
         {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}}},
        {"up over 3 rows", true, 2, 3, {0, 0, 0}, {1, 1, 1}, {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}}},
        {"red to blue, right",
         false,
         5,
         1,
         {1, 0, 0},
         {0, 0.5f, 1},
         {{255, 0, 0}, {192, 32, 64}, {128, 64, 128}, {64, 96, 192}, {0, 128, 255}}},
        {"red to blue, up", true, 1, 2, {1, 0, 0}, {0, 0, 1}, {{255, 0, 0}, {0, 0, 255}}},
        {"one column", false, 1, 2, {0.25f, 0.5f, 0.75f}, {1, 1, 1}, {{64, 128, 192}}},
        {"one row", true, 3, 1, {0.25f, 0.5f, 0.75f}, {1, 1, 1}, {{64, 128, 192}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (c.up ? BuildRampUpTexture : BuildRampRightTexture)(c.width, c.height, c.start, c.end, Out());
        Adopt();
        RecordingTexture* texture = Built(4, 0, cIImageData::kFormatRGB888, 1);
        ASSERT_NE(texture, nullptr);
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                // An upward ramp changes from row to row and a rightward one from column to
                // column; the other coordinate must make no difference.
                const std::vector<int>& want = c.steps[c.up ? y : x];
                // Row y is the y-th row in memory.
                const uint8_t* pixel = texture->image->PixelData(0) + y * texture->image->Pitch(0) + 3 * x;
                const cColorRGB got = texture->image->PixelRGB(x, y, 0);
                EXPECT_EQ(Byte(got.r), want[0]) << x << ", " << y;
                EXPECT_EQ(Byte(got.g), want[1]) << x << ", " << y;
                EXPECT_EQ(Byte(got.b), want[2]) << x << ", " << y;
                // Reads the stored bytes directly to confirm the row order in memory. Green is the
                // middle byte, so the check holds whether red or blue comes first.
                EXPECT_EQ(pixel[1], want[1]);
            }
        }
    }
}

TEST_F(TextureBuilders, TheNormalizationCubeHasOneOpaqueColourPerFace) {
    BuildNormalizationCubeMapTexture(4, Out());
    Adopt();
    RecordingTexture* texture = Built(6, 0, cIImageData::kFormatARGB8888, 6);
    ASSERT_NE(texture, nullptr);
    const int faces[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    for (uint32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        // The selected face is state of the image, and the pixel reads below refer to it, so it
        // has to be chosen first.
        texture->image->SelectSubImage(face);
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                const nVXGraphic4::cColorARGB got = texture->image->PixelARGB(x, y, 0);
                EXPECT_EQ(Byte(got.a), 255);
                EXPECT_EQ(Byte(got.r), faces[face][0] * 255);
                EXPECT_EQ(Byte(got.g), faces[face][1] * 255);
                EXPECT_EQ(Byte(got.b), faces[face][2] * 255);
            }
        }
    }
}

TEST_F(TextureBuilders, AlphaFalloffFollowsTheDirectionOnEveryFace) {
    BuildAlphaFalloffCubeMapTexture(5, nVXNumerics::cVector2f(0.0f, 255.0f),
                                    nVXNumerics::cVector3f(0.0f, 0.0f, 1.0f), 1, Out());
    Adopt();
    RecordingTexture* texture = Built(6, 0, cIImageData::kFormatA8, 6);
    ASSERT_NE(texture, nullptr);
    // With an odd size of 5, texel (2, 2) looks straight out of its face. Faces 4 and 5 lie along
    // the z direction, so the dot product is 1 or -1 and both give 255, as the sign is dropped.
    // The other four are at right angles to it and give 0.
    const int centre[6] = {0, 0, 0, 0, 255, 255};
    for (uint32_t face = 0; face < 6; ++face) {
        texture->image->SelectSubImage(face);
        EXPECT_EQ(texture->image->PixelData(0)[2 * texture->image->Pitch(0) + 2], centre[face])
            << "face " << face;
    }

    // Each face's texels are laid out by the face's own mapping of the direction's grid onto columns and
    // rows; a direction that is not symmetric on the faces shows it.
    const nVXNumerics::cVector3f direction(0.6f, -0.8f, 0.0f);
    BuildAlphaFalloffCubeMapTexture(4, nVXNumerics::cVector2f(10.0f, 250.0f), direction, 3, Out());
    Adopt();
    texture = Built(6, 0, cIImageData::kFormatA8, 6);
    ASSERT_NE(texture, nullptr);
    for (int32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        texture->image->SelectSubImage(static_cast<uint32_t>(face));
        const uint8_t* pixels = texture->image->PixelData(0);
        const uint32_t pitch = texture->image->Pitch(0);
        for (int32_t a = 0; a < 4; ++a) {
            for (int32_t b = 0; b < 4; ++b) {
                const nVXNumerics::cVector3f d = nKJGraphic4::GenerateCubeMapSurfaceCoordinate(face, a, b, 4);
                // The grid coordinate is not a unit vector, so the dot product is divided by its
                // length.
                const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                const double dot = (direction[0] * d[0] + direction[1] * d[1] + direction[2] * d[2]) / length;
                // The exponent is 3 and the range runs from 10 to 250. A dot product of 0 gives
                // 10, 0.5 gives 0.125 * 240 + 10 = 40, and 1 or -1 gives 250.
                const double want = std::fabs(dot * dot * dot) * 240.0 + 10.0;
                // Columns run with a on faces 2, 3 and 4 and against it on the others; rows run
                // with b on face 5 alone. Grid point (0, 0) is thus texel (3, 3) on face 0, (0, 3)
                // on face 2 and (3, 0) on face 5.
                const int x = face == 2 || face == 3 || face == 4 ? a : 3 - a;
                const int y = face == 5 ? b : 3 - b;
                // The tolerance of 1 allows for rounding to a byte and for the difference between
                // float and double arithmetic.
                EXPECT_NEAR(pixels[y * pitch + x], want, 1.0) << a << ", " << b;
            }
        }
    }
}

TEST_F(TextureBuilders, AFalloffThatIsNotANumberIsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN at one end of the range makes each computed value NaN, which has no defined conversion
    // to an integer in C++. The expected byte is 0.
    BuildAlphaFalloffCubeMapTexture(2, nVXNumerics::cVector2f(nan, 255.0f),
                                    nVXNumerics::cVector3f(0.0f, 0.0f, 1.0f), 1, Out());
    Adopt();
    RecordingTexture* texture = Built(6, 0, cIImageData::kFormatA8, 6);
    ASSERT_NE(texture, nullptr);
    for (uint32_t face = 0; face < 6; ++face) {
        texture->image->SelectSubImage(face);
        for (uint32_t i = 0; i < 4; ++i) {
            // Index i covers the 2 by 2 face, with i / 2 as the row and i % 2 as the column, so i
            // = 3 is row 1, column 1.
            EXPECT_EQ(texture->image->PixelData(0)[i / 2 * texture->image->Pitch(0) + i % 2], 0) << face;
        }
    }
}

} // namespace
