// The dither brush: its 64 x 64 texture read back whole, its dither colour, its vertices, and the pattern
// it adds over grey on the device.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/core/shared/JQTextureBrush.h"
#include "app/core/shared/tests/JQSharedTestSupport.h"
#include "numerics/VXVector.h"

namespace {

using namespace nJQSharedTest;
using nPendra::cDitherBrush;

// Checks the dither brush from its level table to the screen: the texels of its 16-bit texture,
// the vertex colour derived from the dither depth, the geometry it hands to a recording draw
// interface, and the pixels read back from the device. Each test gets a new brush, so a depth or
// alpha set in one does not reach the next. SetUp leaves the brush without Init, which a test
// calls itself before it reads the texture or draws. cDitherBrush::Level is the reference for both
// the texel and the screen checks.
class JQDitherBrush : public ::testing::Test {
protected:
    void SetUp() override {
        mProgram = Program();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use the program
        // and the brush without checking them again.
        ASSERT_NE(mProgram, nullptr);
        mBrush = new cDitherBrush();
    }
    vx::testing::WindowProgram* mProgram = nullptr;
    cKJAutoRefCount<cDitherBrush> mBrush;
};

TEST_F(JQDitherBrush, TheTextureRepeatsTheFourRowsOfTheTable) {
    ASSERT_TRUE(mBrush->Init());
    EXPECT_TRUE(mBrush->DeviceResourcesInitializedOK());
    ASSERT_EQ(mBrush->Width(), 64);
    ASSERT_EQ(mBrush->Height(), 64);
    const nVXGraphic4::cIPixelFormat* format = mBrush->Texture()->Format();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format, Format(16, 0, 5, 5, 5));
    const std::vector<uint32_t> texels = ReadTexture(mBrush->Texture());
    ASSERT_EQ(texels.size(), 4096u);
    // Levels 0, 8, 2 and 10, each written into three five-bit channels: 8 gives 8 * 1024 + 8 * 32
    // + 8 = 0x2108.
    const std::vector<uint32_t> rowZero = {0x0000, 0x2108, 0x0842, 0x294A};
    for (uint32_t x = 0; x < 64; ++x) {
        EXPECT_EQ(texels[x], rowZero[x % 4]) << "row 0, column " << x;
    }
    EXPECT_EQ(texels[3 * 64], 0x3DEFu);
    // Every pixel is its table level in all three channels, and row r repeats row r mod 4.
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            // Level is the brush's own function, so this loop checks that the texture agrees with
            // it; the literal texels above catch an error in Level itself.
            const uint32_t level = cDitherBrush::Level(x, y);
            ASSERT_EQ(texels[y * 64 + x], level * 1024 + level * 32 + level) << x << ", " << y;
            ASSERT_EQ(texels[y * 64 + x], texels[(y % 4) * 64 + x]) << x << ", " << y;
        }
    }
}

TEST_F(JQDitherBrush, DitherDepthGivesPowersOfTwoInPackedOrder) {
    struct Case {
        int32_t red, green, blue;
        uint8_t r, g, b;
    };
    // A depth n becomes 1 << n, so 3 gives 8 and 0 gives 1, not 0. The row 0, 1, 2 has a different
    // result per channel, so swapped channels would show.
    for (const Case& c : std::vector<Case>{{3, 3, 3, 8, 8, 8}, {0, 1, 2, 1, 2, 4}, {0, 0, 0, 1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.red << ", " << c.green << ", " << c.blue);
        mBrush->SetDitherDepth(c.red, c.green, c.blue);
        EXPECT_EQ(mBrush->DitherColor().r, c.r);
        EXPECT_EQ(mBrush->DitherColor().g, c.g);
        EXPECT_EQ(mBrush->DitherColor().b, c.b);
    }
}

TEST_F(JQDitherBrush, VerticesCarryTheDitherColourAndSixtyFourthCoordinates) {
    ASSERT_TRUE(mBrush->Init());
    mBrush->SetDitherDepth(0, 1, 2);
    // Set to a value other than 255 to show that the alpha does not reach the vertices, whose
    // alpha is expected to stay 255.
    mBrush->SetAlpha(10);
    nVXNumerics::cVector2f points[4];
    const float corners[4][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}};
    for (int i = 0; i < 4; ++i) {
        points[i][0] = corners[i][0];
        points[i][1] = corners[i][1];
    }
    RecordingDraw2D draw;
    ASSERT_TRUE(mBrush->Draw(&draw, nVXGraphic4::cIBrush::kShapeFill, 4, points, nullptr));
    ASSERT_EQ(draw.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draw.vertices[i].color, (nVXGraphic4::cColorARGBPacked{1, 2, 4, 255}));
        // Position over texture size keeps one texel to one pixel whatever the size of the shape:
        // x = 100 gives u = 1.5625, so the pattern relies on the texture repeating past 1.
        EXPECT_FLOAT_EQ(draw.vertices[i].u, corners[i][0] / 64.0f);
        EXPECT_FLOAT_EQ(draw.vertices[i].v, corners[i][1] / 64.0f);
    }
    // Four points become a fan of two triangles that share point 0.
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(JQDitherBrush, AddsTheLevelScaledByTheDepthOverGrey) {
    nVXGraphic4::cIDraw2D* draw = nKJGraphic4::Draw2D();
    ASSERT_NE(draw, nullptr);
    ASSERT_TRUE(mBrush->Init());
    // Depth 3 gives a dither colour of 8, so a level adds level / 31 * 8 to the grey: 15 / 31 * 8
    // = 3.87, which rounds to the 4 in 0x84 below.
    mBrush->SetDitherDepth(3, 3, 3);
    Fill(draw, cKJRect{0, 0, 160, 120}, nVXGraphic4::cColorARGBPacked{0x80, 0x80, 0x80, 255});
    Paint(draw, mBrush, cKJRect{0, 0, 64, 64});
    const vx::testing::BackBufferPicture picture =
        vx::testing::WindowProgram::ReadBackFramebuffer(mProgram->Device());
    ASSERT_GE(picture.width, 64u);
    ASSERT_GE(picture.height, 64u);
    // The grey as the colour brush left it beside the shape: 0x80, give or take its rounding.
    const auto grey = static_cast<int>(picture.At(100, 3) & 0xFF);
    EXPECT_NEAR(grey, 0x80, 1);
    // Level 15 sits at (0, 3) of each block, level 0 at (0, 0).
    EXPECT_NEAR(static_cast<int>(picture.At(0, 3) & 0xFF), 0x84 + (grey - 0x80), 1);
    EXPECT_NEAR(static_cast<int>(picture.At(0, 0) & 0xFF), grey, 1);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t pixel = picture.At(x, y);
            const double added = cDitherBrush::Level(x, y) / 31.0 * 8.0;
            for (int shift : {0, 8, 16}) {
                // Measured against the grey that was read back, not 0x80, so the rounding of the
                // fill does not use up the tolerance.
                ASSERT_NEAR(static_cast<double>((pixel >> shift) & 0xFF) - grey, added, 1.0)
                    << x << ", " << y;
            }
            // Compared exactly, without the tolerance above: every 4 x 4 block must equal the one
            // in the corner, which fails if texels and pixels drift apart across the square.
            ASSERT_EQ(pixel & 0xFFFFFF, picture.At(x % 4, y % 4) & 0xFFFFFF) << x << ", " << y;
        }
    }
}

} // namespace
