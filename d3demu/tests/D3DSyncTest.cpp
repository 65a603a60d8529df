/*
 * Tests SyncGLState, the step that brings GL in line with the device's remembered stages, samplers
 * and lighting before a draw. The combiner tests render a quad through GL and compare the middle
 * pixel with a formula written in plain arithmetic. The others read GL parameters and the device's
 * own notes of what is bound, and count GL calls to show that unchanged state is not sent again.
 * Setters come first, then the sync, then the draw or the check.
 */
#include <algorithm>
#include <cmath>
#include <functional>

#include "d3demu/tests/D3DTestSupport.h"
#include "host/VXHostGL.h"

using d3demu::GLCallCounter;
using d3demu::gGL;
using d3dtest::D3DFixture;
using d3dtest::TestTexture;

namespace {

// Kept as float so that the formulas can go above 255 or below 0 before they are clamped.
struct Color {
    float r, g, b, a; // 0..255
};

// Splits a colour with red in the top byte: 0xC8643240 becomes 200, 100, 50 with alpha 64.
Color Bytes(uint32_t rgba) {
    return {static_cast<float>(rgba >> 24), static_cast<float>((rgba >> 16) & 0xFF),
            static_cast<float>((rgba >> 8) & 0xFF), static_cast<float>(rgba & 0xFF)};
}

float Clamp(float v) { return std::clamp(v, 0.0f, 255.0f); }

struct StageSet {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};

// One combiner row: stage states, the vertex colour, the texture of stage 0 (0: none), the
// texture factor, and the formula the pixel must follow.
struct Row {
    const char* name;
    std::vector<StageSet> states;
    uint32_t vertex;
    uint32_t texture;
    uint32_t factor;
    // Receives opaque white as t when the row has no texture, since an empty stage samples white.
    std::function<Color(Color v, Color t, Color f)> formula;
};

// Treats both colours as signed vectors around the middle grey and spreads the result over all
// four channels, alpha included. For (255, 128, 0) and (128, 255, 64) the sum is about 0.1265, and
// times 4 and 255 that gives 129.
Color Dot3(Color a, Color b) {
    float sum = 0;
    const float x[3] = {a.r, a.g, a.b};
    const float y[3] = {b.r, b.g, b.b};
    for (int i = 0; i < 3; ++i)
        sum += (x[i] / 255 - 0.5f) * (y[i] / 255 - 0.5f);
    const float d = Clamp(4 * sum * 255);
    return {d, d, d, d};
}

} // namespace

class D3DSync : public D3DFixture {};

// Draws a table of combiner settings, one device per row, and checks the pixel against the row's
// formula. Afterwards it syncs again to see that nothing about the combiners is resent.
TEST_F(D3DSync, EachCombinerRowDrawsItsFormulaAndASecondSyncSendsNoEnvironment) {
    const Row rows[] = {
        {"white texture", {}, 0xC8643240, 0, 0xFFFFFFFF, [](Color v, Color, Color) { return Color{v.r, v.g, v.b, 255}; }},
        {"factor",
         {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {0, D3DTSS_COLORARG1, D3DTA_TFACTOR}, {0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR}},
         0x102030FF, 0, 0x4080C099, [](Color, Color, Color f) { return f; }},
        {"modulate 2x",
         {{0, D3DTSS_COLOROP, D3DTOP_MODULATE2X}, {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}},
         0x64C8FFFF, 0x804020FF, 0xFFFFFFFF,
         [](Color v, Color t, Color) {
             // Red is 2 * 128 * 100 / 255, about 100.4. Alpha comes from the texture alone, as the
             // default alpha operation selects the first argument.
             return Color{Clamp(2 * t.r * v.r / 255), Clamp(2 * t.g * v.g / 255), Clamp(2 * t.b * v.b / 255), t.a};
         }},
        {"dot product 3",
         {{0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3}, {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}},
         0x80FF40FF, 0xFF8000FF, 0xFFFFFFFF, [](Color v, Color t, Color) { return Dot3(t, v); }},
        {"blend current alpha",
         {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
          {0, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
          {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
          {1, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA},
          {1, D3DTSS_COLORARG1, D3DTA_TFACTOR},
          {1, D3DTSS_COLORARG2, D3DTA_CURRENT}},
         0xC8286440, 0, 0x141E28FF,
         [](Color v, Color, Color f) {
             const float k = 1 - v.a / 255;
             return Color{Clamp(v.r * k + f.r), Clamp(v.g * k + f.g), Clamp(v.b * k + f.b), v.a};
         }},
        {"multiply add",
         {{0, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
          {0, D3DTSS_COLORARG0, D3DTA_TFACTOR}},
         0x6432C8FF, 0x808080FF, 0x0A141EFF,
         [](Color v, Color t, Color f) {
             // The third operand, COLORARG0, is added after the product: red is 128 * 100 / 255 +
             // 10, about 60.2.
             return Color{Clamp(t.r * v.r / 255 + f.r), Clamp(t.g * v.g / 255 + f.g), Clamp(t.b * v.b / 255 + f.b), t.a};
         }},
        {"colour passes, alpha modulates",
         {{0, D3DTSS_COLOROP, D3DTOP_DISABLE}, {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE}},
         0x0A141EC8, 0xFFFFFF80, 0xFFFFFFFF,
         [](Color v, Color t, Color) { return Color{v.r, v.g, v.b, t.a * v.a / 255}; }},
        {"specular reads the diffuse colour",
         {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {0, D3DTSS_COLORARG1, D3DTA_SPECULAR}},
         0x336699FF, 0xFFFFFFFF, 0xFFFFFFFF, [](Color v, Color, Color) { return v; }},
        {"complemented subtract",
         {{0, D3DTSS_COLOROP, D3DTOP_SUBTRACT},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT},
          {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}},
         0x102030FF, 0x204060FF, 0xFFFFFFFF,
         [](Color v, Color t, Color) {
             // The complement applies to the texture before the subtraction: red is (255 - 32) -
             // 16 = 207.
             return Color{Clamp(255 - t.r - v.r), Clamp(255 - t.g - v.g), Clamp(255 - t.b - v.b), t.a};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new device per row brings back the default stages, so no row depends on the one before
        // it.
        IDirect3DDevice_Mac* device = MakeDevice(48, 32);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0), D3D_OK);
        for (const StageSet& s : row.states)
            ASSERT_EQ(device->SetTextureStageState(s.stage, s.type, s.value), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_TEXTUREFACTOR, row.factor), D3D_OK);
        TestTexture* texture = nullptr;
        if (row.texture) {
            texture = new TestTexture(device, row.texture);
            texture->AddRef();
            ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
        }
        // Has to come before the quad, which is drawn without going through the device and so uses
        // whatever state GL holds.
        device->SyncGLState();
        const Color v = Bytes(row.vertex);
        d3dtest::DrawQuad(static_cast<uint8_t>(v.r), static_cast<uint8_t>(v.g), static_cast<uint8_t>(v.b),
                          static_cast<uint8_t>(v.a));
        EXPECT_EQ(gGL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        const d3dtest::Image image = d3dtest::ReadBackBuffer(device);
        const Color want = row.formula(v, row.texture ? Bytes(row.texture) : Color{255, 255, 255, 255}, Bytes(row.factor));
        // The middle of the 48 by 32 picture, well away from the quad's edges.
        const uint8_t* got = image.At(24, 16);
        const float wanted[4] = {want.r, want.g, want.b, want.a};
        bool close = true;
        for (int c = 0; c < 4; ++c)
            close = close && std::fabs(got[c] - std::round(wanted[c])) <= 1.0f;
        if (!close) {
            d3dtest::Image expected = image;
            // Fills the expected picture with the one wanted colour; the index modulo 4 picks the
            // channel.
            for (size_t i = 0; i < expected.rgba.size(); ++i)
                expected.rgba[i] = static_cast<uint8_t>(std::round(wanted[i % 4]));
            ADD_FAILURE() << "got " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << "," << int(got[3])
                          << " want " << wanted[0] << "," << wanted[1] << "," << wanted[2] << "," << wanted[3]
                          << "; pictures in " << d3dtest::KeepDiff(std::string("combiner-") + row.name, image, expected);
        }
        {
            // Counting starts after the first sync, so a call seen here would be a repeat of state
            // GL already has.
            GLCallCounter counter;
            device->SyncGLState();
            EXPECT_EQ(counter.Count("glTexEnvi"), 0u);
            EXPECT_EQ(counter.Count("glTexEnvf"), 0u);
            EXPECT_EQ(counter.Count("glTexEnvfv"), 0u);
            EXPECT_EQ(counter.Count("glEnable") + counter.Count("glDisable"), 0u);
        }
        if (texture)
            texture->Release();
        // The device must drop its own texture reference on the way out. The count of 0 also shows
        // that the steps above left no reference to the device behind.
        EXPECT_EQ(device->Release(), 0u);
        mDevice = nullptr;
    }
}

// Gives the tests a 32 by 32 device and a way to look at the texture parameters GL holds for unit
// 0.
class D3DSyncState : public D3DFixture {
protected:
    void SetUp() override {
        D3DFixture::SetUp();
        ASSERT_NE(MakeDevice(32, 32), nullptr);
    }
    // A parameter of the texture on unit 0; the unit the device left selected stays selected.
    GLint TexParameter(GLenum name) {
        GLint value = 0;
        GLint unit = GL_TEXTURE0;
        gGL.GetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        gGL.ActiveTexture(GL_TEXTURE0);
        gGL.GetTexParameteriv(GL_TEXTURE_2D, name, &value);
        gGL.ActiveTexture(static_cast<GLenum>(unit));
        return value;
    }
};

TEST_F(D3DSyncState, FiltersMipLevelsAndWrapsFollowTheSampler) {
    // Filters asked for and the GL filters expected. GL joins minification and mip filtering in
    // one value, so the two Direct3D settings are merged. A texture with one level must not get a
    // mipmap filter, because GL would treat it as incomplete, and an anisotropic magnification
    // becomes GL_LINEAR.
    struct Case {
        const char* what;
        uint32_t levels;
        DWORD mag, min, mip;
        GLint glMag, glMin;
    } cases[] = {
        {"one level never mipmaps", 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR, GL_LINEAR, GL_LINEAR},
        {"linear mip", 3, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
        {"point mip", 3, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
        {"nearest with linear mip", 3, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_LINEAR, GL_NEAREST, GL_NEAREST_MIPMAP_LINEAR},
        {"no mip filter", 3, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, D3DTEXF_NONE, GL_LINEAR, GL_LINEAR},
    };
    for (const Case& c : cases) {
        // Filters belong to the texture object in GL, so a new texture makes sure the values were
        // sent for this case and not left by the previous one.
        auto* texture = new TestTexture(mDevice, 0xFFFFFFFF, c.levels);
        texture->AddRef();
        ASSERT_EQ(mDevice->SetTexture(0, texture), D3D_OK);
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, c.mag);
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, c.min);
        mDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mip);
        mDevice->SyncGLState();
        EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), c.glMag) << c.what;
        EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), c.glMin) << c.what;
        // The texture's note of what GL holds must agree with GL, as later syncs use it to skip
        // calls.
        EXPECT_EQ(texture->MacGLState().minFilter, c.glMin) << c.what;
        mDevice->SetTexture(0, nullptr);
        texture->Release();
    }

    auto* texture = new TestTexture(mDevice, 0xFFFFFFFF, 3);
    texture->AddRef();
    mDevice->SetTexture(0, texture);
    mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 2);
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    mDevice->SyncGLState();
    // MAXMIPLEVEL names the most detailed level that may be used, which is GL's base level: 2
    // leaves just the smallest of the three levels.
    EXPECT_EQ(TexParameter(GL_TEXTURE_BASE_LEVEL), 2);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_R), GL_REPEAT) << "2D textures get no R wrap";
    {
        GLCallCounter counter;
        mDevice->SyncGLState();
        EXPECT_EQ(counter.Count("glTexParameteri"), 1u) << "only the base level is sent every time";
        EXPECT_EQ(counter.Count("glBindTexture"), 1u) << "the forced bind";
    }
    mDevice->SetTexture(0, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}

// The render state alone does not decide about lighting: the vertex format has a say at sync time,
// because vertices that are already transformed cannot be lit.
TEST_F(D3DSyncState, LightingIsOnOnlyForUntransformedVerticesWithoutShaders) {
    mDevice->SetRenderState(D3DRS_LIGHTING, 1);
    mDevice->SetFVF(D3DFVF_XYZ);
    mDevice->SyncGLState();
    EXPECT_TRUE(gGL.IsEnabled(GL_LIGHTING));
    EXPECT_TRUE(mDevice->MacLightingOn());
    mDevice->SetFVF(D3DFVF_XYZRHW);
    mDevice->SyncGLState();
    // LIGHTING is still 1 in the device; the XYZRHW format overrides it.
    EXPECT_FALSE(gGL.IsEnabled(GL_LIGHTING));
    mDevice->SetFVF(D3DFVF_XYZ);
    mDevice->SetRenderState(D3DRS_LIGHTING, 0);
    GLCallCounter counter;
    mDevice->SyncGLState();
    EXPECT_FALSE(gGL.IsEnabled(GL_LIGHTING));
    mDevice->SyncGLState();
    // The XYZRHW sync had switched lighting off, so clearing the render state finds GL already
    // right in both syncs.
    EXPECT_EQ(counter.Count("glDisable"), 0u) << "lighting was already off in GL";
}

TEST_F(D3DSyncState, GeneratedCoordinatesReadNoVertexSetAndInactiveStagesDisableTheirTargets) {
    ASSERT_EQ(mDevice->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 1), D3D_OK);
    // The 1 in the low bits is not taken as a vertex set while coordinates are generated, so the
    // stage reports its own number. Once the flag is gone, the same 1 selects set 1.
    EXPECT_EQ(mDevice->MacTexCoordSet(2), 2u);
    GLint mode = 0;
    // Coordinate generation is kept per texture unit, so unit 2 has to be selected before reading
    // it.
    gGL.ActiveTexture(GL_TEXTURE2);
    gGL.GetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_REFLECTION_MAP);
    EXPECT_TRUE(gGL.IsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(gGL.IsEnabled(GL_TEXTURE_GEN_R));
    // A reflection vector has three components, so Q stays off.
    EXPECT_FALSE(gGL.IsEnabled(GL_TEXTURE_GEN_Q));
    ASSERT_EQ(mDevice->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, 1), D3D_OK);
    EXPECT_EQ(mDevice->MacTexCoordSet(2), 1u);
    // The stage now reads another coordinate set, so the vertex arrays set up earlier no longer
    // fit and must be specified again.
    EXPECT_TRUE(mDevice->MacVertexArraysDirty());
    EXPECT_FALSE(gGL.IsEnabled(GL_TEXTURE_GEN_S));

    mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    mDevice->SyncGLState();
    EXPECT_TRUE(mDevice->MacStageActive(1));
    // An active stage without a texture gets the white one, so that modulating leaves the colour
    // as it is.
    EXPECT_EQ(mDevice->MacGLStage(1).bound[1], mDevice->MacWhiteTexture());
    mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    mDevice->SyncGLState();
    EXPECT_FALSE(mDevice->MacStageActive(1));
    GLint unit = GL_TEXTURE0;
    gGL.GetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    gGL.ActiveTexture(GL_TEXTURE1);
    // The stage became inactive, so its unit must stop sampling; unit 0 beside it stays enabled.
    EXPECT_FALSE(gGL.IsEnabled(GL_TEXTURE_2D));
    gGL.ActiveTexture(GL_TEXTURE0);
    EXPECT_TRUE(gGL.IsEnabled(GL_TEXTURE_2D));
    // Puts back the unit the device had left selected, so the check does not disturb it.
    gGL.ActiveTexture(static_cast<GLenum>(unit));
}

// GL may give a deleted texture's name to a new one. If the device still believed the old name was
// bound, it would skip the bind for the new texture, so deletion has to clear the notes on all
// units.
TEST_F(D3DSyncState, DeletingATextureForgetsItsBindingsOnEveryUnit) {
    auto* texture = new TestTexture(mDevice, 0xFFFFFFFF);
    texture->AddRef();
    mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    mDevice->SetTexture(0, texture);
    mDevice->SetTexture(1, texture);
    mDevice->SyncGLState();
    const GLuint name = texture->MacTextureName();
    EXPECT_EQ(mDevice->MacGLStage(0).bound[1], name);
    EXPECT_EQ(mDevice->MacGLStage(1).bound[1], name);
    mDevice->SetTexture(0, nullptr);
    mDevice->SetTexture(1, nullptr);
    // The stages were cleared above, so this is the last reference and the GL texture is deleted
    // here.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(mDevice->MacGLStage(0).bound[1], 0u);
    EXPECT_EQ(mDevice->MacGLStage(1).bound[1], 0u);
    GLCallCounter counter;
    mDevice->MacBindTexture(GL_TEXTURE_2D, 0, false);
    mDevice->MacBindTexture(GL_TEXTURE_2D, 5, false);
    mDevice->MacBindTexture(GL_TEXTURE_2D, 5, false);
    mDevice->MacBindTexture(GL_TEXTURE_1D + 7, 5, true);
    // Out of four requests one reaches GL: binding 0 matches the cleared note, the first 5 is new,
    // the second 5 is a repeat, and the unknown target is ignored even though the bind is forced.
    EXPECT_EQ(counter.Count("glBindTexture"), 1u);
}

// Texture names are valid within one context, so a white texture shared between devices would be
// missing or wrong in one of them. The test makes a second device, returns to the first and draws
// there.
TEST_F(D3DSync, EachDeviceSamplesAWhiteTextureOfItsOwnContext) {
    IDirect3DDevice_Mac* first = MakeDevice(16, 16);
    ASSERT_NE(first, nullptr);
    // Takes the first device out of the fixture's hands, so the test has to release it itself.
    mDevice = nullptr;
    IDirect3DDevice_Mac* second = MakeDevice(16, 16);
    ASSERT_NE(second, nullptr);
    // Back to the first device's context: its stages still find a white texture there.
    ASSERT_TRUE(first->MacContext()->MakeCurrent());
    first->SyncGLState();
    d3dtest::DrawQuad(10, 200, 30, 255);
    const d3dtest::Image image = d3dtest::ReadBackBuffer(first);
    const uint8_t* pixel = image.At(8, 8);
    // The stage multiplies the vertex colour by its texture, so the colour comes through unchanged
    // only if that texture really is white.
    EXPECT_EQ(pixel[0], 10);
    EXPECT_EQ(pixel[1], 200);
    EXPECT_EQ(pixel[2], 30);
    EXPECT_EQ(first->Release(), 0u);
    // The first device's context was current until now, so the second's is selected before the
    // test ends.
    ASSERT_TRUE(second->MacContext()->MakeCurrent());
}
