// The texture brush: its fan and texture coordinates over a recording Draw2D object, its opacity, and a
// red texture drawn through the program's Draw2D object onto the device.

#include "app/core/shared/JQTextureBrush.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/core/shared/tests/JQSharedTestSupport.h"
#include "numerics/VXVector.h"

namespace {

using namespace nJQSharedTest;
using nPendra::cTextureBrush;

nVXNumerics::cVector2f Point(float x, float y) {
    nVXNumerics::cVector2f point;
    point[0] = x;
    point[1] = y;
    return point;
}

// Each test starts with a new brush that has no texture. Textures are made on the current device,
// so SetUp asks for the program first. When there is none, the ASSERT ends SetUp with a fatal
// failure and GoogleTest skips the test body, which may then use mProgram unchecked.
class JQTextureBrush : public ::testing::Test {
protected:
    void SetUp() override {
        mProgram = Program();
        ASSERT_NE(mProgram, nullptr);
        mBrush = new cTextureBrush();
    }
    vx::testing::WindowProgram* mProgram = nullptr;
    cKJAutoRefCount<cTextureBrush> mBrush;
};

TEST_F(JQTextureBrush, TextureCoordinatesAreNormalisedOnlyForPowerOfTwoSizes) {
    struct Case {
        const char* name;
        int32_t width, height;
        std::vector<nVXNumerics::cVector2f> points;
        float u, v; // of the second point
        std::vector<uint16_t> indices;
    };
    // The second point (64, 32) tells the two units apart: on 128 x 64 it gives 64 / 128 = 0.5 and
    // 32 / 64 = 0.5, on 100 x 60 it stays 64 and 32. The 64 x 60 row shows that one side that is
    // not a power of two keeps both coordinates in texels. The five-point row expects a fan around
    // point 0, with triangles (0, i, i + 1) for i from 1 to 3, hence nine indices.
    const std::vector<Case> cases = {
        {"128 x 64 is normalised",
         128,
         64,
         {Point(0, 0), Point(64, 32), Point(0, 64)},
         0.5f,
         0.5f,
         {0, 1, 2}},
        {"100 x 60 is in texels",
         100,
         60,
         {Point(0, 0), Point(64, 32), Point(0, 60)},
         64.0f,
         32.0f,
         {0, 1, 2}},
        {"64 x 60 is in texels", 64, 60, {Point(0, 0), Point(64, 32), Point(0, 60)}, 64.0f, 32.0f, {0, 1, 2}},
        {"five points make three triangles",
         128,
         64,
         {Point(0, 0), Point(64, 32), Point(128, 0), Point(128, 64), Point(0, 64)},
         0.5f,
         0.5f,
         {0, 1, 2, 0, 2, 3, 0, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cITexture> texture = NewTexture(c.width, c.height, Format(32, 8, 8, 8, 8));
        ASSERT_NE(texture, nullptr);
        // The one brush serves every row, so Init must also replace the texture and size of the
        // row before.
        ASSERT_TRUE(mBrush->Init(texture));
        mBrush->SetAlpha(200);
        RecordingDraw2D draw;
        ASSERT_TRUE(mBrush->Draw(&draw, nVXGraphic4::cIBrush::kShapeFill,
                                 static_cast<int32_t>(c.points.size()), c.points.data(), nullptr));
        EXPECT_EQ(draw.draws, 1);
        ASSERT_EQ(draw.vertices.size(), c.points.size());
        EXPECT_EQ(draw.indices, c.indices);
        // Vertex 0 lies at the origin, where both units give 0, so the check needs vertex 1.
        EXPECT_FLOAT_EQ(draw.vertices[1].u, c.u);
        EXPECT_FLOAT_EQ(draw.vertices[1].v, c.v);
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_FLOAT_EQ(draw.vertices[i].x, c.points[i][0]);
            EXPECT_FLOAT_EQ(draw.vertices[i].y, c.points[i][1]);
            // The opacity travels in the vertex colour: white leaves the texels' own colour
            // unchanged and the last component carries the 200 given to SetAlpha.
            EXPECT_EQ(draw.vertices[i].color, (nVXGraphic4::cColorARGBPacked{255, 255, 255, 200}));
        }
    }
}

TEST_F(JQTextureBrush, NothingIsReservedWithoutATextureOrForFewerThanThreePoints) {
    const nVXNumerics::cVector2f points[3] = {Point(0, 0), Point(10, 0), Point(0, 10)};
    // One recorder takes all the refused draws, so its zero counters at the end show that the
    // brush turns each of them down before it asks for vertex memory.
    RecordingDraw2D draw;
    EXPECT_FALSE(mBrush->Draw(&draw, nVXGraphic4::cIBrush::kShapeFill, 3, points, nullptr));
    cKJAutoRefCount<cITexture> texture = NewTexture(16, 16, Format(32, 8, 8, 8, 8));
    ASSERT_TRUE(mBrush->Init(texture));
    // The array still holds three points, so only the count can cause the refusal. The count is
    // signed, and -1 must not pass as a huge unsigned number.
    for (int32_t count : {2, 1, 0, -1}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(mBrush->Draw(&draw, nVXGraphic4::cIBrush::kShapeFill, count, points, nullptr));
    }
    EXPECT_EQ(draw.reservations, 0);
    EXPECT_EQ(draw.draws, 0);
}

TEST_F(JQTextureBrush, AccessorsAndOpacity) {
    EXPECT_EQ(mBrush->Width(), 0);
    EXPECT_EQ(mBrush->Height(), 0);
    EXPECT_EQ(mBrush->Alpha(), 255);
    EXPECT_FALSE(mBrush->DeviceResourcesInitializedOK());
    EXPECT_FALSE(mBrush->Init(nullptr));
    EXPECT_EQ(mBrush->OnBrushSelected(nullptr, nullptr), nullptr);
    // Opacity is clamped to 0..255 and not cut to its low byte: 256 is stored as 255, where a cut
    // would give 0, and -5 becomes 0.
    for (auto [given, stored] : std::vector<std::pair<long, int32_t>>{
             {-5, 0}, {0, 0}, {128, 128}, {255, 255}, {256, 255}, {100000, 255}}) {
        SCOPED_TRACE(given);
        mBrush->SetAlpha(given);
        EXPECT_EQ(mBrush->Alpha(), stored);
    }
    mBrush->SetTickCount(77);
    EXPECT_EQ(mBrush->TickCount(), 77u);

    cKJAutoRefCount<cITexture> texture = NewTexture(100, 60, Format(32, 8, 8, 8, 8));
    ASSERT_TRUE(mBrush->Init(texture));
    EXPECT_EQ(mBrush->Width(), 100);
    EXPECT_EQ(mBrush->Height(), 60);
    EXPECT_TRUE(mBrush->DeviceResourcesInitializedOK());
    EXPECT_NE(mBrush->OnBrushSelected(nullptr, nullptr), nullptr);

    // The brush answers the base and brush ids only; the last Release destroys it.
    void* out = nullptr;
    // A refused id must leave the null in out.
    EXPECT_FALSE(mBrush->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    for (uint32_t iid : {1u, nVXGraphic4::cIBrush::kIID}) {
        ASSERT_TRUE(mBrush->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<nVXGraphic4::cIBrush*>(mBrush));
        // A successful QueryInterface adds one reference for the caller. Giving it back leaves the
        // one that mBrush holds, so the count is 1 on both passes.
        EXPECT_EQ(mBrush->Release(), 1u);
    }
}

TEST_F(JQTextureBrush, RedAtHalfOpacityOverBlackOnTheDevice) {
    nVXGraphic4::cIDraw2D* draw = nKJGraphic4::Draw2D();
    ASSERT_NE(draw, nullptr);
    cKJAutoRefCount<cITexture> texture = NewTexture(128, 64, Format(32, 8, 8, 8, 8));
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(FillTexture(texture, 0xFFFF0000));
    ASSERT_TRUE(mBrush->Init(texture));
    mBrush->SetAlpha(128);
    // The black is drawn first because blending depends on what the back buffer already holds. The
    // area of 160 x 120 also covers the two points read outside the red rectangle.
    Fill(draw, cKJRect{0, 0, 160, 120}, nVXGraphic4::cColorARGBPacked{0, 0, 0, 255});
    // The rectangle is 136 - 8 = 128 wide and 72 - 8 = 64 high, the size of the texture.
    Paint(draw, mBrush, cKJRect{8, 8, 136, 72});
    const vx::testing::BackBufferPicture picture =
        vx::testing::WindowProgram::ReadBackFramebuffer(mProgram->Device());
    ASSERT_GT(picture.width, 100u);
    // Right and bottom edges are exclusive, so (8, 8) and (135, 71) are the first and last pixels
    // inside, with (70, 40) between them.
    for (auto [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{8, 8}, {70, 40}, {135, 71}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        const uint32_t pixel = picture.At(x, y);
        // Red 255 at opacity 128 / 255 over black gives 128, and the tolerance of 1 allows for
        // rounding in the blend. Green and blue have nothing to blend and must be exactly 0.
        EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 128, 1);
        EXPECT_EQ(pixel & 0xFFFF, 0u);
    }
    // Outside the rectangle the black stays.
    EXPECT_EQ(picture.At(4, 4) & 0xFFFFFF, 0u);
    EXPECT_EQ(picture.At(140, 80) & 0xFFFFFF, 0u);
}

} // namespace
