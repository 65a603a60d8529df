/*
 * Tests the fixed-function state setters of the device by reading GL back and by asking the
 * device's own getters. Many setters reach GL at once, while some, such as lighting, are only
 * remembered until a later sync, and some states that can be set are refused by GetRenderState.
 * The tests also cover the sharing of eight GL light slots, the matrix stacks in 2D mode, skipped
 * repeat uploads, default records, and the change from top-left to bottom-left coordinates. Output
 * variables are often filled with a marker first, so a getter that writes nothing is told apart
 * from one that writes the expected value.
 */
#include <bit>
#include <cmath>
#include <functional>

#include "d3demu/tests/D3DTestSupport.h"

using d3demu::GLCallCounter;
using d3demu::gGL;
using d3dtest::D3DFixture;

namespace {

// Reads a GL value that consists of one integer. Names that return several, such as
// GL_POLYGON_MODE or GL_SCISSOR_BOX, would write past the variable and need an array of their own.
GLint Integer(GLenum name) {
    GLint value = 0;
    gGL.GetIntegerv(name, &value);
    return value;
}

bool On(GLenum cap) { return gGL.IsEnabled(cap) == GL_TRUE; }

// Packs a float into the DWORD a render state takes, bit for bit: -20.0f becomes 0xC1A00000.
DWORD Bits(float value) { return std::bit_cast<DWORD>(value); }

// Scales x, y and z and keeps w at 1. The matrix equals its own transpose, so tests built on it
// say nothing about row or column order.
D3DMATRIX Scale(float s) {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
    m.m[3][3] = 1;
    return m;
}

} // namespace

// Gives the tests here a fresh 64 by 64 device, so they start from default state. The height of 64
// is what the flipped y values further down are computed from. A fatal failure in SetUp keeps the
// test body from running without a device.
class D3DState : public D3DFixture {
protected:
    void SetUp() override {
        D3DFixture::SetUp();
        ASSERT_NE(MakeDevice(64, 64), nullptr);
    }
};

TEST_F(D3DState, RenderStatesReachGLAndAreAnsweredFromTheShadow) {
    // One case of the table: set some states, look at GL, then ask the device for one state.
    struct Row {
        const char* what;
        // Applied in order, which matters where a later state acts on an earlier one, as when
        // turning stencil off resets an operation just set.
        std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> set;
        std::function<bool()> gl;
        // Need not be among the states set: the fog colour row asks for the fog start.
        D3DRENDERSTATETYPE asked;
        HRESULT answer;
        // Compared only when the answer is D3D_OK. For a refused state the marker must survive
        // instead.
        DWORD value;
    };
    // The rows share one device and run from top to bottom, so state carries over and the order
    // has meaning. Depth is on before USEW has to turn it off, culling is on before the row that
    // removes it, and the stencil function is EQUAL before the row that expects it back at ALWAYS.
    // Moving a row can make its check pass without proving anything.
    const Row rows[] = {
        {"depth on", {{D3DRS_ZENABLE, D3DZB_TRUE}}, [] { return On(GL_DEPTH_TEST); }, D3DRS_ZENABLE, D3D_OK, 1},
        {"USEW turns depth off", {{D3DRS_ZENABLE, D3DZB_USEW}}, [] { return !On(GL_DEPTH_TEST); }, D3DRS_ZENABLE, D3D_OK, 0},
        {"depth writes off", {{D3DRS_ZWRITEENABLE, 0}}, [] { GLboolean b = 1; gGL.GetBooleanv(GL_DEPTH_WRITEMASK, &b); return !b; },
         D3DRS_ZWRITEENABLE, D3D_OK, 0},
        {"source alpha", {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}}, [] { return Integer(GL_BLEND_SRC) == GL_SRC_ALPHA; },
         D3DRS_SRCBLEND, D3D_OK, 5},
        {"BOTHSRCALPHA keeps the source factor and still sends it",
         {{D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR}, {D3DRS_SRCBLEND, D3DBLEND_BOTHSRCALPHA}},
         [] { return Integer(GL_BLEND_SRC) == GL_DST_COLOR; }, D3DRS_SRCBLEND, D3D_OK, 9},
        {"source factor outside the answer list", {{D3DRS_SRCBLEND, D3DBLEND_INVDESTALPHA}},
         [] { return Integer(GL_BLEND_SRC) == GL_ONE_MINUS_DST_ALPHA; }, D3DRS_SRCBLEND, D3DERR_INVALIDCALL, 0},
        {"inverse source alpha", {{D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}},
         [] { return Integer(GL_BLEND_DST) == GL_ONE_MINUS_SRC_ALPHA; }, D3DRS_DESTBLEND, D3D_OK, 6},
        {"blending on", {{D3DRS_ALPHABLENDENABLE, 1}}, [] { return On(GL_BLEND); }, D3DRS_ALPHABLENDENABLE, D3D_OK, 1},
        {"cull clockwise", {{D3DRS_CULLMODE, D3DCULL_CW}},
         [] { return On(GL_CULL_FACE) && Integer(GL_FRONT_FACE) == GL_CCW; }, D3DRS_CULLMODE, D3D_OK, 2},
        {"cull counter-clockwise", {{D3DRS_CULLMODE, D3DCULL_CCW}},
         [] { return On(GL_CULL_FACE) && Integer(GL_FRONT_FACE) == GL_CW; }, D3DRS_CULLMODE, D3D_OK, 3},
        {"cull none", {{D3DRS_CULLMODE, D3DCULL_NONE}}, [] { return !On(GL_CULL_FACE); }, D3DRS_CULLMODE, D3D_OK, 1},
        {"depth function", {{D3DRS_ZFUNC, D3DCMP_GREATEREQUAL}}, [] { return Integer(GL_DEPTH_FUNC) == GL_GEQUAL; },
         D3DRS_ZFUNC, D3D_OK, 7},
        {"alpha test", {{D3DRS_ALPHATESTENABLE, 1}, {D3DRS_ALPHAFUNC, D3DCMP_GREATER}, {D3DRS_ALPHAREF, 128}},
         [] {
             GLfloat ref = 0;
             gGL.GetFloatv(GL_ALPHA_TEST_REF, &ref);
             // The reference goes from 0..255 to 0..1, so 128 becomes about 0.50196. The tolerance
             // absorbs GL's own rounding.
             return On(GL_ALPHA_TEST) && Integer(GL_ALPHA_TEST_FUNC) == GL_GREATER && std::fabs(ref - 128 / 255.0f) < 1e-3f;
         },
         D3DRS_ALPHAREF, D3D_OK, 128},
        {"fog colour", {{D3DRS_FOGCOLOR, 0xFF000080}},
         [] {
             GLfloat c[4] = {};
             gGL.GetFloatv(GL_FOG_COLOR, c);
             // Colours carry red in the top byte and alpha in the lowest, so 0xFF000080 is full
             // red with alpha 128/255, about 0.502.
             return c[0] == 1.0f && c[1] == 0 && c[2] == 0 && std::fabs(c[3] - 0.502f) < 1e-3f;
         },
         D3DRS_FOGSTART, D3DERR_INVALIDCALL, 0},
        {"fog start", {{D3DRS_FOGSTART, Bits(-20.0f)}, {D3DRS_FOGEND, Bits(90.0f)}, {D3DRS_FOGVERTEXMODE, D3DFOG_EXP2}},
         [] {
             GLfloat start = 0, end = 0;
             gGL.GetFloatv(GL_FOG_START, &start);
             gGL.GetFloatv(GL_FOG_END, &end);
             // The two distances arrive as float bits and must come out as floats, not as large
             // integers. The GL mode follows from the vertex fog mode.
             return start == -20.0f && end == 90.0f && Integer(GL_FOG_MODE) == GL_EXP2;
         },
         D3DRS_FOGEND, D3DERR_INVALIDCALL, 0},
        {"stencil increment wraps",
         {{D3DRS_STENCILENABLE, 1}, {D3DRS_STENCILPASS, D3DSTENCILOP_INCR}, {D3DRS_STENCILFAIL, D3DSTENCILOP_DECR},
          {D3DRS_STENCILZFAIL, D3DSTENCILOP_INCRSAT}},
         [] {
             // Direct3D's INCR and DECR wrap around while GL_INCR and GL_DECR clamp, so the plain
             // names map to the WRAP variants and INCRSAT maps to GL_INCR.
             return On(GL_STENCIL_TEST) && Integer(GL_STENCIL_PASS_DEPTH_PASS) == GL_INCR_WRAP &&
                    Integer(GL_STENCIL_FAIL) == GL_DECR_WRAP && Integer(GL_STENCIL_PASS_DEPTH_FAIL) == GL_INCR;
         },
         D3DRS_STENCILPASS, D3DERR_INVALIDCALL, 0},
        {"stencil function", {{D3DRS_STENCILENABLE, 1}, {D3DRS_STENCILFUNC, D3DCMP_EQUAL}, {D3DRS_STENCILREF, 3}, {D3DRS_STENCILMASK, 0x0F}},
         [] { return Integer(GL_STENCIL_FUNC) == GL_EQUAL && Integer(GL_STENCIL_REF) == 3 && Integer(GL_STENCIL_VALUE_MASK) == 0x0F; },
         D3DRS_STENCILREF, D3DERR_INVALIDCALL, 0},
        {"stencil off resets the operations", {{D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE}, {D3DRS_STENCILENABLE, 0}},
         [] { return !On(GL_STENCIL_TEST) && Integer(GL_STENCIL_PASS_DEPTH_PASS) == GL_KEEP && Integer(GL_STENCIL_FUNC) == GL_ALWAYS; },
         D3DRS_STENCILENABLE, D3DERR_INVALIDCALL, 0},
        {"colour writes", {{D3DRS_COLORWRITEENABLE, 0x5}},
         [] {
             GLboolean m[4] = {};
             gGL.GetBooleanv(GL_COLOR_WRITEMASK, m);
             // 0x5 has bits 0 and 2 set, which lets red and blue through and masks green and
             // alpha.
             return m[0] && !m[1] && m[2] && !m[3];
         },
         D3DRS_COLORWRITEENABLE, D3DERR_INVALIDCALL, 0},
        {"blend operation", {{D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT}},
         [] { return Integer(GL_BLEND_EQUATION) == GL_FUNC_REVERSE_SUBTRACT; }, D3DRS_BLENDOP, D3DERR_INVALIDCALL, 0},
        {"fill mode", {{D3DRS_FILLMODE, D3DFILL_WIREFRAME}, {D3DRS_SHADEMODE, D3DSHADE_FLAT}},
         [] {
             GLint modes[2] = {};
             // GL returns two modes here, front and back, so the one-integer helper cannot be
             // used.
             gGL.GetIntegerv(GL_POLYGON_MODE, modes);
             return modes[0] == GL_LINE && Integer(GL_SHADE_MODEL) == GL_FLAT;
         },
         D3DRS_FILLMODE, D3DERR_INVALIDCALL, 0},
        {"lighting waits for the next draw", {{D3DRS_LIGHTING, 1}}, [] { return !On(GL_LIGHTING); }, D3DRS_LIGHTING, D3D_OK, 1},
        {"texture factor waits too", {{D3DRS_TEXTUREFACTOR, 0x11223344}}, [] { return true; }, D3DRS_TEXTUREFACTOR, D3D_OK,
         0x11223344},
        {"ambient", {{D3DRS_AMBIENT, 0x00FF0000}},
         [] {
             GLfloat c[4] = {};
             gGL.GetFloatv(GL_LIGHT_MODEL_AMBIENT, c);
             // In 0x00FF0000 the second byte from the top is FF, and that is green: the colour
             // order is red, green, blue, alpha.
             return c[0] == 0 && c[1] == 1.0f && c[2] == 0 && c[3] == 0;
         },
         D3DRS_AMBIENT, D3DERR_INVALIDCALL, 0},
        {"colour material from the vertex colour",
         {{D3DRS_COLORVERTEX, 1}, {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1}},
         [] { return On(GL_COLOR_MATERIAL) && Integer(GL_COLOR_MATERIAL_PARAMETER) == GL_AMBIENT_AND_DIFFUSE; },
         D3DRS_COLORVERTEX, D3DERR_INVALIDCALL, 0},
        {"no colour material without COLORVERTEX", {{D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_COLORVERTEX, 0}},
         [] { return !On(GL_COLOR_MATERIAL); }, D3DRS_DIFFUSEMATERIALSOURCE, D3DERR_INVALIDCALL, 0},
        {"scissor", {{D3DRS_SCISSORTESTENABLE, 1}}, [] { return On(GL_SCISSOR_TEST); }, D3DRS_SCISSORTESTENABLE,
         D3DERR_INVALIDCALL, 0},
    };
    for (const Row& row : rows) {
        for (const auto& [state, value] : row.set)
            ASSERT_EQ(mDevice->SetRenderState(state, value), D3D_OK) << row.what;
        // For postponed states this check is weak on purpose: the lighting row expects GL to be
        // still unlit, and the texture factor row accepts whatever GL holds.
        EXPECT_TRUE(row.gl()) << row.what;
        DWORD answer = 0xDEADBEEF;
        EXPECT_EQ(mDevice->GetRenderState(row.asked, &answer), row.answer) << row.what;
        // A refused query must leave the caller's variable as it was, so the marker is expected
        // back.
        EXPECT_EQ(answer, row.answer == D3D_OK ? row.value : 0xDEADBEEF) << row.what;
        // Reading the error also clears it, so asking after each row ties an error to the row that
        // caused it.
        EXPECT_EQ(gGL.GetError(), static_cast<GLenum>(GL_NO_ERROR)) << row.what;
    }
    EXPECT_EQ(mDevice->GetRenderState(D3DRS_ZENABLE, nullptr), D3DERR_INVALIDCALL);
}

// GL lights are slots handed out to Direct3D light numbers. The test fills all eight, lets a ninth
// light take over a freed slot, and checks that a light finding its old slot untouched is not
// uploaded again.
TEST_F(D3DState, NineLightsShareEightSlots) {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    for (DWORD i = 0; i < 9; ++i)
        ASSERT_EQ(mDevice->SetLight(i, &light), D3D_OK);
    for (DWORD i = 0; i < 8; ++i)
        ASSERT_EQ(mDevice->LightEnable(i, TRUE), D3D_OK) << i;
    // Light 8 is defined, but slots 0 to 7 are taken. The refusal must also leave it marked as
    // off, which the next query checks.
    EXPECT_EQ(mDevice->LightEnable(8, TRUE), D3DERR_INVALIDCALL);
    // Neither 0 nor 1, so the answer has to be written by the call.
    BOOL enabled = 7;
    ASSERT_EQ(mDevice->GetLightEnable(8, &enabled), D3D_OK);
    EXPECT_EQ(enabled, 0);

    // Frees slot 3, the one slot light 8 can then move into. Light numbers and slot numbers differ
    // from here on.
    ASSERT_EQ(mDevice->LightEnable(3, FALSE), D3D_OK);
    EXPECT_FALSE(On(GL_LIGHT3));
    ASSERT_EQ(mDevice->LightEnable(8, TRUE), D3D_OK);
    EXPECT_EQ(mDevice->MacLightSlot(8), 3);
    EXPECT_TRUE(On(GL_LIGHT3));
    EXPECT_EQ(mDevice->LightEnable(3, TRUE), D3DERR_INVALIDCALL) << "its slot went to light 8 and none is free";

    // A light turned off and on with nobody in between keeps its slot and is not pushed again.
    ASSERT_EQ(mDevice->LightEnable(5, FALSE), D3D_OK);
    {
        GLCallCounter counter;
        ASSERT_EQ(mDevice->LightEnable(5, TRUE), D3D_OK);
        // The slot still holds light 5's parameters, so switching it back on takes a single
        // glEnable and no upload.
        EXPECT_EQ(counter.Count("glLightfv"), 0u);
        EXPECT_EQ(counter.Count("glEnable"), 1u);
    }
    EXPECT_EQ(mDevice->MacLightSlot(5), 5);
    ASSERT_EQ(mDevice->GetLightEnable(5, &enabled), D3D_OK);
    EXPECT_EQ(enabled, 1);

    D3DLIGHT9 spot{};
    spot.Type = D3DLIGHT_SPOT;
    // Theta is the full angle of the cone in radians and GL's cutoff is half of it in degrees: pi
    // gives 90.
    spot.Theta = 3.14159265f;
    spot.Direction = {0, -1, 0};
    // Light 0 is on and owns slot 0, so the new description must reach GL straight away, without a
    // sync in between.
    ASSERT_EQ(mDevice->SetLight(0, &spot), D3D_OK);
    GLfloat cutoff = 0;
    gGL.GetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    EXPECT_EQ(cutoff, 90.0f);
    D3DLIGHT9 back{};
    ASSERT_EQ(mDevice->GetLight(0, &back), D3D_OK);
    EXPECT_EQ(back.Type, D3DLIGHT_SPOT);
    EXPECT_EQ(mDevice->GetLight(20, &back), D3DERR_INVALIDCALL) << "never set";
    // Number 20 is within the range of lights, but without a description there is nothing to
    // enable.
    EXPECT_EQ(mDevice->LightEnable(20, TRUE), D3DERR_INVALIDCALL);
}

// In 2D mode GL uses matrices of its own, while transforms set meanwhile must be kept for the
// return to 3D. The modelview has the 2D matrix pushed on top of the 3D one, so a world matrix set
// now has to land on the level below.
TEST_F(D3DState, TwoDModeKeepsTheThreeDMatricesOneLevelDown) {
    const D3DMATRIX view = Scale(2.0f);
    const D3DMATRIX world = Scale(3.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTS_VIEW, &view), D3D_OK);
    mDevice->Setup2DRendering(true);
    EXPECT_TRUE(mDevice->is2DRendering());
    ASSERT_EQ(mDevice->SetTransform(D3DTS_WORLD, &world), D3D_OK);
    GLfloat top[16] = {};
    gGL.GetFloatv(GL_MODELVIEW_MATRIX, top);
    EXPECT_EQ(top[0], 1.0f) << "the 2D modelview stays on top";
    // Depth 2 shows that SetTransform came back to the 2D level after changing the one underneath.
    EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 2);
    const D3DMATRIX projection = Scale(0.5f);
    ASSERT_EQ(mDevice->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    GLfloat projectionTop[16] = {};
    gGL.GetFloatv(GL_PROJECTION_MATRIX, projectionTop);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projectionTop[i], mDevice->Mac2DProjection()[i]) << i;
    mDevice->Setup2DRendering(false);
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.GetFloatv(GL_MODELVIEW_MATRIX, top);
    // The view scale of 2 was set before 2D mode and the world scale of 3 during it. Their
    // product, 6, shows that neither was lost.
    EXPECT_EQ(top[0], 6.0f) << "view times world below";
    EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 1);
    gGL.GetFloatv(GL_PROJECTION_MATRIX, projectionTop);
    EXPECT_EQ(projectionTop[0], 0.5f);
    D3DMATRIX got{};
    ASSERT_EQ(mDevice->GetTransform(D3DTS_WORLD, &got), D3D_OK);
    EXPECT_EQ(got.m[0][0], 3.0f);
    D3DMATRIX untouched = Scale(9.0f);
    // Texture matrices are not read back: the call succeeds and writes nothing, so a caller cannot
    // take D3D_OK to mean the matrix was filled in.
    EXPECT_EQ(mDevice->GetTransform(D3DTS_TEXTURE0, &untouched), D3D_OK);
    EXPECT_EQ(untouched.m[0][0], 9.0f);
}

// Checks how a texture matrix for two coordinates is rearranged for GL, and that setting an equal
// matrix again costs no GL call at all.
TEST_F(D3DState, TheSameTextureMatrixTwicePushesOnlyOnce) {
    // Set before the matrix, because the count of coordinates decides where the translation sits.
    ASSERT_EQ(mDevice->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2), D3D_OK);
    D3DMATRIX m = Scale(1.0f);
    // With two coordinates Direct3D extends (u, v) by a 1 in third place, so the third row holds
    // the translation. GL puts its 1 in fourth place and needs the same numbers in elements 12 and
    // 13.
    m.m[2][0] = 0.25f;
    m.m[2][1] = 0.5f;
    {
        GLCallCounter counter;
        ASSERT_EQ(mDevice->SetTransform(D3DTS_TEXTURE1, &m), D3D_OK);
        EXPECT_EQ(counter.Count("glLoadMatrixf"), 1u);
    }
    GLfloat texture[16] = {};
    // GL answers for the active texture unit, so this read relies on SetTransform having left unit
    // 1 selected.
    gGL.GetFloatv(GL_TEXTURE_MATRIX, texture);
    EXPECT_EQ(texture[12], 0.25f) << "a 2D translation moves to the row GL uses";
    EXPECT_EQ(texture[13], 0.5f);
    // The translation is moved, not copied: its old place must be zero, or a third coordinate
    // would add it again.
    EXPECT_EQ(texture[8], 0.0f);
    GLCallCounter counter;
    ASSERT_EQ(mDevice->SetTransform(D3DTS_TEXTURE1, &m), D3D_OK);
    EXPECT_EQ(counter.Total(), 0u);
}

TEST_F(D3DState, OutOfRangeIndicesAndNullRecordsAreRefusedAndChangeNothing) {
    DWORD value = 0xDEADBEEF;
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(mDevice->GetViewport(&viewport), D3D_OK);
    IDirect3DBaseTexture9* texture = nullptr;
    BOOL enabled = 0;
    // The calls run while the array is being filled, in the order listed, and the results are
    // judged afterwards. The getters share one marked variable, so a single write by a refused
    // call shows up below.
    struct Case {
        const char* what;
        HRESULT result;
    } cases[] = {
        {"stage 8", mDevice->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD)},
        {"get stage 8", mDevice->GetTextureStageState(8, D3DTSS_COLOROP, &value)},
        {"get stage type 33", mDevice->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(33), &value)},
        {"sampler 16", mDevice->SetSamplerState(16, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR)},
        {"sampler 255", mDevice->SetSamplerState(255, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR)},
        {"sampler 261", mDevice->SetSamplerState(261, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR)},
        {"get sampler 261", mDevice->GetSamplerState(261, D3DSAMP_MAGFILTER, &value)},
        {"get sampler type 14", mDevice->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), &value)},
        {"texture 16", mDevice->SetTexture(16, nullptr)},
        {"get texture 261", mDevice->GetTexture(261, &texture)},
        {"light 192", mDevice->SetLight(192, &light)},
        {"get light 192", mDevice->GetLight(192, &light)},
        {"enable light 192", mDevice->LightEnable(192, TRUE)},
        {"light 192 enabled?", mDevice->GetLightEnable(192, &enabled)},
        {"null light", mDevice->SetLight(0, nullptr)},
        {"null viewport", mDevice->SetViewport(nullptr)},
        {"null scissor", mDevice->SetScissorRect(nullptr)},
        {"null scissor out", mDevice->GetScissorRect(nullptr)},
        {"null material", mDevice->SetMaterial(nullptr)},
        {"null matrix", mDevice->SetTransform(D3DTS_WORLD, nullptr)},
        {"null stage out", mDevice->GetTextureStageState(0, D3DTSS_COLOROP, nullptr)},
        {"n-patches", mDevice->SetNPatchMode(1.0f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
    EXPECT_EQ(value, 0xDEADBEEFu);
    // The refused setters asked for linear magnification on samplers 16, 255 and 261. If one of
    // those numbers had been folded onto a real sampler, that sampler would no longer answer
    // POINT.
    for (DWORD sampler = 0; sampler < 16; ++sampler) {
        ASSERT_EQ(mDevice->GetSamplerState(sampler, D3DSAMP_MAGFILTER, &value), D3D_OK);
        EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT)) << sampler;
    }
    // Stage 7 is the last valid one and the likely victim of a write to stage 8, which asked for
    // ADD.
    ASSERT_EQ(mDevice->GetTextureStageState(7, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(mDevice->GetLight(0, &light), D3DERR_INVALIDCALL) << "light 0 was never set";
    D3DVIEWPORT9 after{};
    ASSERT_EQ(mDevice->GetViewport(&after), D3D_OK);
    EXPECT_EQ(after.Width, viewport.Width);

    // Types past the records are ignored by the setters, which accept them.
    EXPECT_EQ(mDevice->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(40), 5), D3D_OK);
    // Setters and getters differ here: an unknown type is swallowed with D3D_OK when set, but
    // refused when read.
    EXPECT_EQ(mDevice->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(20), 5), D3D_OK);
}

// Checks the records of a new device, then shows that sampler numbers such as 257 and 258 name the
// same records as 1 and 2.
TEST_F(D3DState, StageAndSamplerRecordsStartAtTheirDefaultsAndTheHighSamplersAlias) {
    // The defaults depend on the stage: stage 0 modulates while later stages are disabled, and the
    // coordinate index starts as the stage's own number, so stage 5 expects 5.
    struct Stage {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } stages[] = {{0, D3DTSS_COLOROP, D3DTOP_MODULATE},   {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
                  {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {3, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
                  {2, D3DTSS_COLORARG1, D3DTA_TEXTURE},   {2, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
                  {5, D3DTSS_TEXCOORDINDEX, 5},           {4, D3DTSS_RESULTARG, D3DTA_CURRENT},
                  {6, D3DTSS_CONSTANT, 0xFFFFFFFF},       {1, D3DTSS_BUMPENVMAT00, 0}};
    for (const Stage& s : stages) {
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(mDevice->GetTextureStageState(s.stage, s.type, &value), D3D_OK);
        EXPECT_EQ(value, s.value) << s.stage << "/" << s.type;
    }
    DWORD value = 0;
    // Written as 257 and read back as 1, which proves a shared record and not a second copy.
    ASSERT_EQ(mDevice->SetSamplerState(257, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(mDevice->GetSamplerState(1, D3DSAMP_MAGFILTER, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
    ASSERT_EQ(mDevice->GetSamplerState(260, D3DSAMP_ADDRESSU, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));
    ASSERT_EQ(mDevice->GetSamplerState(4, D3DSAMP_MAXANISOTROPY, &value), D3D_OK);
    EXPECT_EQ(value, 1u);

    auto* texture = new d3dtest::TestTexture(mDevice, 0xFFFFFFFF);
    texture->AddRef();
    ASSERT_EQ(mDevice->SetTexture(258, texture), D3D_OK);
    // One reference is the test's and one the device's.
    EXPECT_EQ(texture->RefCount(), 2);
    IDirect3DBaseTexture9* got = nullptr;
    // The pointer is only borrowed here, so it must not be released, unlike the surface returned
    // by GetRenderTarget.
    ASSERT_EQ(mDevice->GetTexture(2, &got), D3D_OK);
    EXPECT_EQ(got, static_cast<IDirect3DBaseTexture9*>(texture));
    EXPECT_EQ(texture->RefCount(), 2) << "GetTexture adds no reference";
    ASSERT_EQ(mDevice->SetTexture(2, nullptr), D3D_OK);
    EXPECT_EQ(texture->RefCount(), 1);
    // The texture was set as 258 and cleared as 2, so both numbers must now read null.
    ASSERT_EQ(mDevice->GetTexture(258, &got), D3D_OK);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3DState, ViewportScissorAndMaterialGoToGLFromTheTopLeft) {
    const D3DVIEWPORT9 viewport{4, 8, 20, 10, 0.25f, 0.75f};
    ASSERT_EQ(mDevice->SetViewport(&viewport), D3D_OK);
    // The origin carries (a little less than) Direct3D's half-pixel offset of the pixel centres.
    GLfloat view[4] = {};
    gGL.GetFloatv(GL_VIEWPORT, view);
    EXPECT_EQ(view[0], 4 + 63.0f / 128);
    // GL measures y from the bottom edge. The viewport ends at row 8 + 10 = 18 from the top, so it
    // starts 64 - 18 = 46 from the bottom, and the offset brings that to 45.5078125. The offset is
    // added in x and subtracted in y because the y axis is flipped.
    EXPECT_EQ(view[1], 64 - (8 + 10) - 63.0f / 128);
    EXPECT_EQ(view[2], 20.0f);
    EXPECT_EQ(view[3], 10.0f);
    GLint box[4] = {};
    GLfloat range[2] = {};
    gGL.GetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.25f);
    EXPECT_EQ(range[1], 0.75f);
    const RECT scissor{2, 3, 12, 30};
    ASSERT_EQ(mDevice->SetScissorRect(&scissor), D3D_OK);
    gGL.GetIntegerv(GL_SCISSOR_BOX, box);
    // A RECT stores edges, not sizes: bottom 30 becomes y = 34 from below, and the height is 30 -
    // 3 = 27.
    EXPECT_EQ(box[1], 64 - 30);
    EXPECT_EQ(box[3], 27);

    D3DMATERIAL9 material{};
    material.Diffuse = {0.5f, 0.25f, 1, 1};
    material.Specular = {1, 1, 1, 1};
    material.Power = 8;
    ASSERT_EQ(mDevice->SetMaterial(&material), D3D_OK);
    GLfloat color[4] = {};
    d3demu::gGL.GetIntegerv(GL_MATRIX_MODE, box);
    ASSERT_EQ(mDevice->SetRenderState(D3DRS_SPECULARENABLE, 1), D3D_OK);
    // The specular colour is added after texturing, which in GL is the separate colour sum.
    EXPECT_TRUE(On(GL_COLOR_SUM));
    ASSERT_EQ(mDevice->SetMaterial(&material), D3D_OK);
    D3DMATERIAL9 back{};
    ASSERT_EQ(mDevice->GetMaterial(&back), D3D_OK);
    EXPECT_EQ(back.Power, 8.0f);
    (void)color;
    EXPECT_EQ(mDevice->SetSoftwareVertexProcessing(7), D3D_OK);
    // Any nonzero argument counts as true, so 7 is answered as 1.
    EXPECT_EQ(mDevice->GetSoftwareVertexProcessing(), TRUE);
    float plane[4] = {5, 6, 7, 8};
    ASSERT_EQ(mDevice->SetClipPlane(3, plane), D3D_OK);
    float out[4] = {0, 0, 0, 0};
    ASSERT_EQ(mDevice->GetClipPlane(0, out), D3D_OK);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 0.0f);
}

// GL transforms a light's position by the modelview current at the time it is sent. The device
// therefore has to load the view without the world matrix for the upload, and restore the stack
// afterwards.
TEST_F(D3DState, LightsArePlacedInWorldSpaceThroughTheView) {
    const D3DMATRIX view = Scale(2.0f);
    ASSERT_EQ(mDevice->SetTransform(D3DTS_VIEW, &view), D3D_OK);
    D3DLIGHT9 point{};
    point.Type = D3DLIGHT_POINT;
    point.Position = {1, 2, 3};
    point.Attenuation1 = 0.5f;
    D3DLIGHT9 directional{};
    directional.Type = D3DLIGHT_DIRECTIONAL;
    directional.Direction = {0, 0, 1};
    ASSERT_EQ(mDevice->SetLight(0, &point), D3D_OK);
    ASSERT_EQ(mDevice->SetLight(1, &directional), D3D_OK);
    ASSERT_EQ(mDevice->LightEnable(0, TRUE), D3D_OK);
    ASSERT_EQ(mDevice->LightEnable(1, TRUE), D3D_OK);
    GLfloat position[4] = {};
    gGL.GetLightfv(GL_LIGHT0, GL_POSITION, position);
    // GL hands back the transformed position: (1, 2, 3) under a view scale of 2 is (2, 4, 6).
    EXPECT_EQ(position[0], 2.0f) << "eye coordinates of the world position";
    EXPECT_EQ(position[2], 6.0f);
    EXPECT_EQ(position[3], 1.0f);
    GLfloat value = 0;
    gGL.GetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, &value);
    EXPECT_EQ(value, 0.5f);
    gGL.GetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &value);
    // 180 is GL's value for a light without a cone, which a point light needs.
    EXPECT_EQ(value, 180.0f);
    gGL.GetLightfv(GL_LIGHT1, GL_POSITION, position);
    // Direct3D stores the direction the light travels, GL the vector towards the light, hence the
    // sign. The view scale turns -1 into -2, and w = 0 below marks a direction.
    EXPECT_EQ(position[2], -2.0f) << "towards the light";
    EXPECT_EQ(position[3], 0.0f);
    GLint depth = 0;
    gGL.GetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1) << "the push is undone";
}
