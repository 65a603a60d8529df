/*
 * Checks the device state by its effect on pixels: a test sets state objects, draws quads and
 * compares the image read back with colours worked out from the blend, depth, stencil, fog or
 * transform rules. The fixture starts from a plain colour state with recording switched off, so
 * that a test has to set just what it examines. The tests do not commit by themselves; deferred
 * state such as viewport and scissor reaches the device on the way through Draw. Clearing comes
 * before the draw whose result is compared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "d3demu/D3D9Textures.h"
#include "graphics/device/tests/DeviceStateTestSupport.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXSqMatrix.h"

// Quads drawn through state objects on a 64 x 64 back buffer, read back and compared with the colours the
// Direct3D rules give (computed here, within 2 per channel).
namespace devstatetest {
namespace {

class DrawFixture : public DeviceStateFixture {
protected:
    // The base set-up comes first because it provides the device that the plain state and the
    // geometry are applied to.
    void SetUp() override {
        DeviceStateFixture::SetUp();
        Recorder().SetRecording(false);
        PlainColorState(State());
        mGeometry = std::make_unique<Geometry>(*mDevice);
    }
    // The geometry was built on the device, so it goes before the base tears the device down.
    void TearDown() override {
        mGeometry.reset();
        DeviceStateFixture::TearDown();
    }
    void Draw(const std::vector<Vertex>& vertices) { mGeometry->Draw(vertices); }
    // With identity transforms the corners at -1 and 1 are the edges of clip space, so the quad
    // covers the whole viewport at depth z.
    std::vector<Vertex> FullQuad(float z, Color color) {
        std::vector<Vertex> v;
        Geometry::AddRect(v, -1.0f, 1.0f, 1.0f, -1.0f, z, color);
        return v;
    }

    std::unique_ptr<Geometry> mGeometry;
};

// Blended and fogged colours may be rounded differently along the way. The scissor and viewport
// tests use 0 instead, as their pixels are either fully drawn or untouched.
constexpr int kTolerance = 2;

// Right and bottom are exclusive, as in Direct3D rectangles: 16 to 48 means the pixels 16 to 47.
bool Inside(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

TEST_F(DrawFixture, AlphaBlendMixesSourceAlphaOverTheTarget) {
    Clear(*mDevice, ClearColor(0, 0, 255));
    cAlphaBlendState blend;
    blend.enabled = true;
    blend.source = 4;      // source alpha
    blend.destination = 5; // inverse source alpha
    State().SetStateObject(blend);
    Draw(FullQuad(0.5f, Color{255, 0, 0, 64}));
    // Alpha 64 gives about 0.251, so red is 64 and the blue left from the target is 255 - 64 =
    // 191.
    const float a = 64.0f / 255.0f;
    const RGB want{static_cast<int>(std::lround(255 * a)), 0, static_cast<int>(std::lround(255 * (1 - a)))};
    EXPECT_TRUE(ImageMatches(mDevice->ReadBack(), [&](int, int) { return want; }, kTolerance));
}

TEST_F(DrawFixture, CullModeDropsTheWindingItNames) {
    // The left half is wound clockwise on screen, the right half counter-clockwise.
    std::vector<Vertex> v;
    Geometry::AddRect(v, -1.0f, 1.0f, 0.0f, -1.0f, 0.5f, Color{255, 255, 0, 255}, true);
    Geometry::AddRect(v, 0.0f, 1.0f, 1.0f, -1.0f, 0.5f, Color{255, 255, 0, 255}, false);
    // Mode 0 draws both halves, mode 1 drops the clockwise one on the left and mode 2 the
    // counter-clockwise one on the right.
    const struct {
        uint8_t mode;
        bool left, right;
    } kCases[] = {{0, true, true}, {1, false, true}, {2, true, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Clear(*mDevice, ClearColor(0, 0, 0));
        cCullModeState cull;
        cull.mode = c.mode;
        State().SetStateObject(cull);
        Draw(v);
        EXPECT_TRUE(ImageMatches(mDevice->ReadBack(), [&](int x, int) {
            const bool drawn = x < 32 ? c.left : c.right;
            return drawn ? RGB{255, 255, 0} : RGB{0, 0, 0};
        }, kTolerance));
    }
}

TEST_F(DrawFixture, DepthTestKeepsTheNearerQuad) {
    const struct {
        const char* name;
        bool test;
        uint8_t comparison;
        bool secondWins;
    } kCases[] = {
        {"less-or-equal keeps the nearer", true, 3, false},
        {"greater lets the farther through", true, 4, true},
        {"test off draws over", false, 3, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Fresh default objects go in for the first quad, since the previous case may have left
        // another comparison behind or the test switched off.
        cDepthTestState depth;
        cDepthTestFunction function;
        State().SetStateObject(depth);
        State().SetStateObject(function);
        Clear(*mDevice, ClearColor(0, 0, 0));
        Draw(FullQuad(0.3f, Color{0, 255, 0, 255}));
        depth.test = c.test;
        function.comparison = c.comparison;
        State().SetStateObject(depth);
        State().SetStateObject(function);
        Draw(FullQuad(0.6f, Color{255, 0, 0, 255}));
        const RGB want = c.secondWins ? RGB{255, 0, 0} : RGB{0, 255, 0};
        EXPECT_TRUE(ImageMatches(mDevice->ReadBack(), [&](int, int) { return want; }, kTolerance));
    }
}

TEST_F(DrawFixture, StencilMasksWhereTheFirstQuadWrote) {
    Clear(*mDevice, ClearColor(0, 0, 0), 1.0f, 0);
    cStencilState stencil;
    stencil.enabled = true;
    State().SetStateObject(stencil);
    cStencilFunctionState function;
    function.comparison = 7; // always
    function.reference = 1;
    State().SetStateObject(function);
    cStencilOperationState operation;
    operation.onPass = 2; // replace
    State().SetStateObject(operation);
    std::vector<Vertex> left;
    Geometry::AddRect(left, -1.0f, 1.0f, 0.0f, -1.0f, 0.5f, Color{0, 0, 255, 255});
    Draw(left);

    // The first pass has written 1 into the left half and left the cleared 0 on the right. The
    // reference is still 1, so comparing for equality lets the second quad through where x is
    // below 32.
    function.comparison = 2; // equal
    State().SetStateObject(function);
    operation.onPass = 0;
    State().SetStateObject(operation);
    // Both quads lie at depth 0.5. With the depth test off, the stencil alone decides.
    cDepthTestState depth;
    depth.test = false;
    State().SetStateObject(depth);
    Draw(FullQuad(0.5f, Color{255, 0, 0, 255}));
    EXPECT_TRUE(ImageMatches(mDevice->ReadBack(), [](int x, int) { return x < 32 ? RGB{255, 0, 0} : RGB{0, 0, 0}; },
                             kTolerance));
}

TEST_F(DrawFixture, LinearVertexFogMixesTheFogColourByDepth) {
    Clear(*mDevice, ClearColor(0, 0, 0));
    cFogState fog;
    fog.enabled = true;
    // Range fog would use the distance from the eye, which grows towards the corners. Plain depth
    // gives the whole quad one colour.
    fog.rangeFog = false;
    fog.mode = 3; // linear
    fog.red = 1.0f;
    fog.start = 0.0f;
    fog.end = 1.0f;
    State().SetStateObject(fog);
    // Identity transforms: the eye-space depth is the vertex z.
    const float z = 0.25f;
    Draw(FullQuad(z, Color{0, 0, 255, 255}));
    // f is the share of the quad's own colour: (1 - 0.25) / 1 = 0.75, which gives blue 191 and red
    // 64.
    const float f = (fog.end - z) / (fog.end - fog.start);
    const RGB want{static_cast<int>(std::lround(255 * (1 - f))), 0, static_cast<int>(std::lround(255 * f))};
    EXPECT_TRUE(ImageMatches(mDevice->ReadBack(), [&](int, int) { return want; }, kTolerance));
}

// An A8R8G8B8 texel.
uint32_t TexelARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

// A 1 x 1 texture of one colour.
std::unique_ptr<vx::testing::TestTexture> SolidTexture(TestDevice& device, uint32_t argb) {
    IDirect3DTexture9* texture = nullptr;
    if (device.Real()->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK) {
        return nullptr;
    }
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
        std::memcpy(locked.pBits, &argb, 4);
        texture->UnlockRect(0);
    }
    auto made = std::make_unique<vx::testing::TestTexture>(texture, 1, 1);
    // CreateTexture handed out one reference, which is dropped here. The wrapper's own reference
    // has to keep the texture alive from now on.
    texture->Release();
    return made;
}

TEST_F(DrawFixture, TwoBlendStagesAddTheirTextures) {
    auto first = SolidTexture(*mDevice, TexelARGB(255, 100, 50, 0));
    auto second = SolidTexture(*mDevice, TexelARGB(255, 20, 100, 30));
    ASSERT_TRUE(first && second);
    State().SetTexture(0, first.get());
    State().SetTexture(1, second.get());
    // Stage 0 selects its texture, stage 1 adds its texture to the result.
    State().SetStateObject(cTextureBlendState::TwoArgBlend(0, 1, 2, 0, 1, 2, 0));
    // Operation 6 adds, argument 0 is the result of the stage before and argument 2 the texture.
    // The sums are 100 + 20 = 120, 50 + 100 = 150 and 0 + 30 = 30, below 255 so that no channel
    // saturates.
    State().SetStateObject(cTextureBlendState::TwoArgBlend(1, 6, 0, 2, 1, 0, 0));
    Clear(*mDevice, ClearColor(0, 0, 0));
    Draw(FullQuad(0.5f, Color{255, 255, 255, 255}));
    EXPECT_TRUE(ImageMatches(mDevice->ReadBack(), [](int, int) { return RGB{120, 150, 30}; }, kTolerance));
    // The textures are unbound before the local owners destroy them.
    State().SetTexture(0, nullptr);
    State().SetTexture(1, nullptr);
}

// The fractions of 64 pixels give left 16, top 8, right 48 and bottom 32. Four different values
// make a swap of edges or axes visible.
TEST_F(DrawFixture, ScissorLimitsTheQuadToItsRectangle) {
    Clear(*mDevice, ClearColor(0, 0, 0));
    cScissorTestState scissor;
    scissor.left = 0.25f;
    scissor.top = 0.125f;
    scissor.width = 0.75f; // right
    scissor.height = 0.5f; // bottom
    scissor.enabled = true;
    State().SetStateObject(scissor);
    Draw(FullQuad(0.5f, Color{255, 255, 255, 255}));
    EXPECT_TRUE(ImageMatches(mDevice->ReadBack(), [](int x, int y) {
        return Inside(x, y, 16, 8, 48, 32) ? RGB{255, 255, 255} : RGB{0, 0, 0};
    }, 0));
}

// Unlike the scissor, which cuts the quad, the viewport squeezes all of it into the rectangle.
// Reading 0.75 as a size instead of an edge would reach pixel 64.
TEST_F(DrawFixture, ViewportQuarterToThreeQuartersCoversPixels16To47) {
    Clear(*mDevice, ClearColor(0, 0, 0));
    cViewportState viewport;
    viewport.left = viewport.top = 0.25f;
    viewport.width = viewport.height = 0.75f; // right and bottom
    State().SetStateObject(viewport);
    Draw(FullQuad(0.5f, Color{0, 255, 255, 255}));
    EXPECT_TRUE(ImageMatches(mDevice->ReadBack(), [](int x, int y) {
        return Inside(x, y, 16, 16, 48, 48) ? RGB{0, 255, 255} : RGB{0, 0, 0};
    }, 0));
}

TEST_F(DrawFixture, AfterAFogBlockABlockWithoutFogDrawsWithout) {
    cFogState fog;
    fog.enabled = true;
    fog.rangeFog = false;
    fog.mode = 3;
    fog.red = 1.0f;
    fog.start = 0.0f;
    fog.end = 1.0f;
    State().SetStateObject(fog);
    cIStateBlock* withFog = nullptr;
    // The capture takes the state in force at this moment, so the fog object has to be set before
    // it. The caller releases the block at the end.
    State().CaptureState(kCategoryMaterial, &withFog);
    State().SetStateObject(cFogState());
    cIStateBlock* withoutFog = nullptr;
    State().CaptureState(kCategoryMaterial, &withoutFog);
    ASSERT_NE(withFog, withoutFog);

    // Fog is off by now, so applying this block has to switch it on again. At depth 0.5 half of
    // each colour remains, 127.5 or 128.
    State().SetStateBlock(withFog);
    Clear(*mDevice, ClearColor(0, 0, 0));
    Draw(FullQuad(0.5f, Color{0, 0, 255, 255}));
    EXPECT_TRUE(ImageMatches(mDevice->ReadBack(), [](int, int) { return RGB{128, 0, 128}; }, kTolerance));
    State().SetStateBlock(withoutFog);
    Clear(*mDevice, ClearColor(0, 0, 0));
    Draw(FullQuad(0.5f, Color{0, 0, 255, 255}));
    EXPECT_TRUE(ImageMatches(mDevice->ReadBack(), [](int, int) { return RGB{0, 0, 255}; }, kTolerance));
    withFog->Release();
    withoutFog->Release();
}

// The fixed-function matrices are the numerics library's row-vector matrices: the model transform maps
// p to p x basis + translation and the projection maps the camera-space row (x, y, z, 1) to clip space
// as (x, y, z, 1) x M, as Direct3D applies its world and projection matrices. A square in the upper right
// quadrant at depth 0, turned a quarter counter-clockwise about z and moved to depth 2, lies in the upper
// left quadrant; the perspective divides it by its depth of 2.
TEST_F(DrawFixture, FixedFunctionMatricesMapRowVectorsAsTheNumericsLibraryDoes) {
    const float kNear = 1.0f;
    const float kFar = 10.0f;
    nVXNumerics::cSqMatrix4f projection = nVXNumerics::cSqMatrixCreate<4>::Zero();
    projection(0, 0) = 1.0f;
    projection(1, 1) = 1.0f;
    // Depth 1 maps to 0 and depth 10 to 1. The square at depth 2 gets (20 - 10) / 9 / 2, about
    // 0.56, and is not clipped.
    projection(2, 2) = kFar / (kFar - kNear);
    projection(3, 2) = -kNear * kFar / (kFar - kNear);
    projection(2, 3) = 1.0f; // w' = z
    const nVXCompGeom::cAffineTransform model(nVXCompGeom::kAffineRotated | nVXCompGeom::kAffineTranslated,
                                              nVXNumerics::cSqMatrixCreate<3>::RotateZ(1.5707963f),
                                              nVXNumerics::cVector3f(0.0f, 0.0f, 2.0f));
    ASSERT_NEAR((nVXNumerics::cVector3f(1.0f, 0.0f, 0.0f) * model.Basis())[1], 1.0f, 1e-6f) << "x turns into y";
    State().SetFFProjectionMatrix(projection);
    State().SetFFModelTransform(model);
    Clear(*mDevice, ClearColor(0, 0, 0));
    std::vector<Vertex> square;
    // The turn takes (x, y) to (-y, x), so the square spans x from -1 to 0 and y from 0 to 1.
    // Divided by 2 and scaled to 64 pixels, that is 16 to 32 on both axes.
    Geometry::AddRect(square, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, Color{255, 255, 255, 255});
    Draw(square);
    EXPECT_TRUE(ImageMatches(mDevice->ReadBack(), [](int x, int y) {
        return Inside(x, y, 16, 16, 32, 32) ? RGB{255, 255, 255} : RGB{0, 0, 0};
    }, kTolerance));
    D3DMATRIX sent{};
    ASSERT_EQ(mDevice->Real()->GetTransform(D3DTS_PROJECTION, &sent), D3D_OK);
    // These elements tell the layout apart from its transpose, which would have the 1 in m[3][2]
    // and the translation in the fourth column.
    EXPECT_EQ(sent.m[2][3], 1.0f) << "Direct3D's w column";
    EXPECT_EQ(sent.m[3][2], projection(3, 2));
    ASSERT_EQ(mDevice->Real()->GetTransform(D3DTS_WORLD, &sent), D3D_OK);
    EXPECT_EQ(sent.m[3][2], 2.0f) << "the translation in the fourth row";
    EXPECT_NEAR(sent.m[0][1], 1.0f, 1e-6f) << "row 0 the image of x";
    State().SetFFProjectionMatrix(nVXNumerics::cSqMatrixCreate<4>::Identity());
    State().SetFFModelTransform(nVXCompGeom::cAffineTransform());
}

} // namespace
} // namespace devstatetest
