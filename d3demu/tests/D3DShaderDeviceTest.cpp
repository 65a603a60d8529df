/*
 * Runs vertex and pixel shaders through the device on a 64 by 64 target and judges them by the
 * pixels read back, the GL calls counted and the state the device reports. Shaders come from
 * hand-built tokens, assembled text or ARB program text. The fixture's helpers create objects and
 * keep their references; a test binds them, clears, draws and reads the back buffer, and TearDown
 * unbinds before it releases. Where calls are counted, the counter or its reset stands just before
 * the calls of interest.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d3demu/D3DBuffers.h"
#include "d3demu/D3DShader.h"
#include "d3demu/D3DXMesh.h"
#include "d3demu/internal/D3DShaderTranslate.h"
#include "d3demu/tests/D3DTestSupport.h"

using d3demu::GLCallCounter;
using d3demu::gGL;
using d3dtest::D3DFixture;
using d3dtest::Image;

namespace {

using Tokens = std::vector<DWORD>;

// Builds a parameter token: bit 31 is set, the low three bits of the type go to bits 28 to 30 and
// the number to the low bits, so Register(4, 0) is 0xC0000000.
DWORD Register(uint32_t type, uint32_t number) { return 0x80000000u | ((type & 7) << 28) | number; }
// Write mask 0xF covers all four components: Dst(1, 1) is 0x900F0001.
DWORD Dst(uint32_t type, uint32_t number) { return Register(type, number) | (0xFu << 16); }
// Swizzle 0xE4 reads the components in their own order: Src(2, 0) is 0xA0E40000.
DWORD Src(uint32_t type, uint32_t number) { return Register(type, number) | (0xE4u << 16); }
// The semantic token of a dcl, with the usage in the low bits and its index from bit 16:
// Usage(10), a colour, is 0x8000000A.
DWORD Usage(uint32_t usage, uint32_t index = 0) { return 0x80000000u | usage | (index << 16); }

// Mixes the tokens in order, in 32-bit arithmetic that wraps. A step depends on the earlier tokens
// through h alone, which lets HashedTo solve for one more token.
uint32_t Hash(const Tokens& tokens) {
    uint32_t h = 1315423911u;
    for (DWORD t : tokens)
        h ^= (h << 5) + t + (h >> 2);
    return h;
}

// A stream of no use to the translator or the emulator whose hash is `target`.
Tokens HashedTo(uint32_t target) {
    // A version token, then a comment token whose upper half announces one token of data: the
    // value solved for below takes that place.
    Tokens tokens = {0xFFFE0200, 0x0001FFFE};
    const uint32_t h = Hash(tokens);
    // Inverts one step of Hash: h ^ ((h << 5) + t + (h >> 2)) equals the target when t is (target
    // ^ h) minus both shifted terms, modulo 2^32. The end token is added afterwards, so the target
    // is the hash of the three tokens before it.
    tokens.push_back((target ^ h) - (h << 5) - (h >> 2));
    tokens.push_back(0x0000FFFF);
    return tokens;
}

// vs_1_1: dcl_position v0, dcl_color v1, m4x4 oPos, v0, c0, mov oD0, v1.
const Tokens kTransformColor = {0xFFFE0101, 0x0000001F, Usage(0),  Dst(1, 0),  0x0000001F,
                                Usage(10),  Dst(1, 1),  0x00000014, Dst(4, 0), Src(1, 0),
                                Src(2, 0),  0x00000001, Dst(5, 0),  Src(1, 1), 0x0000FFFF};

// Sixteen bytes without padding: the colour starts at byte 12, the offset kColorElements gives,
// and sizeof serves as the stride.
struct ColorVertex {
    float x, y, z;
    uint8_t rgba[4];
};

// Covers the centre of the window and leaves its corner pixels free, both as it stands and under
// kTransform, so (32, 32) shows the shape and (0, 0) the background.
const ColorVertex kTriangle[3] = {
    {-0.7f, -0.6f, 0.5f, {255, 0, 0, 255}}, {0.8f, -0.4f, 0.5f, {0, 255, 0, 255}}, {0.1f, 0.9f, 0.5f, {0, 0, 255, 255}}};

// Rows of a transform that moves, scales and turns the triangle a little.
const float kTransform[16] = {0.9f, -0.2f, 0, 0.05f, 0.15f, 0.8f, 0, -0.1f, 0, 0, 1, 0, 0, 0, 0, 1};

const D3DVERTEXELEMENT9 kColorElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};

// Exact to the byte. The width counts too, since equal bytes alone would not tell a 2 by 8 image
// from a 4 by 4 one.
bool SameImage(const Image& a, const Image& b) { return a.width == b.width && a.rgba == b.rgba; }

// The tokens of vertex-shader assembly text.
Tokens Assembled(const std::string& text) {
    ID3DXBuffer_Mac* buffer = D3DShader_Assemble(text.c_str());
    // A refused text gives an empty vector, so callers check for that before they pass the tokens
    // on.
    if (!buffer)
        return {};
    Tokens tokens(buffer->GetBufferSize() / sizeof(DWORD));
    std::memcpy(tokens.data(), buffer->GetBufferPointer(), tokens.size() * sizeof(DWORD));
    buffer->Release();
    return tokens;
}

} // namespace

// Gives a test its own device, set up so that positions are clip coordinates and vertex colours
// reach the screen unlit. Objects from the helpers belong to the fixture and must not be released
// by the test, whereas a test does release what a Get call returns.
class D3DShaderDevice : public D3DFixture {
protected:
    void SetUp() override {
        D3DFixture::SetUp();
        // A failed assertion leaves SetUp here, possibly without a device, which is why TearDown
        // tests mDevice.
        ASSERT_TRUE(MakeDevice(64, 64));
        // Lighting would replace the vertex colours, and the depth test or culling could drop a
        // triangle for its depth or winding.
        mDevice->SetRenderState(D3DRS_LIGHTING, 0);
        mDevice->SetRenderState(D3DRS_ZENABLE, 0);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Identity transforms let fixed-function draws take positions from -1 to 1 as they stand,
        // the range the shader tests use as well.
        D3DMATRIX identity{};
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1.0f;
        for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            mDevice->SetTransform(type, &identity);
    }
    // The device holds references to what is bound, so it lets go first. The loop then gives up
    // the fixture's own references before the base TearDown runs.
    void TearDown() override {
        if (mDevice) {
            mDevice->SetVertexShader(nullptr);
            mDevice->SetPixelShader(nullptr);
            mDevice->SetStreamSource(0, nullptr, 0, 0);
            mDevice->SetStreamSource(1, nullptr, 0, 0);
            mDevice->SetVertexDeclaration(nullptr);
        }
        for (IUnknown* made : mMade)
            made->Release();
        D3DFixture::TearDown();
    }
    template <typename T>
    T* Keep(T* object) {
        // Takes over the reference that the creating call handed out. Null is passed through but
        // not recorded, because TearDown calls Release on each entry.
        if (object)
            mMade.push_back(object);
        return object;
    }
    // The pointer is untyped because the tests pass both token streams and ARB program text.
    IDirect3DVertexShader9* Vertex(const void* source) {
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(mDevice->CreateVertexShader(static_cast<const DWORD*>(source), &shader), D3D_OK);
        return Keep(shader);
    }
    // The text travels through the token parameter; the tests here give ARB fragment programs this
    // way.
    IDirect3DPixelShader9* Pixel(const char* text) {
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(mDevice->CreatePixelShader(reinterpret_cast<const DWORD*>(text), &shader), D3D_OK);
        return Keep(shader);
    }
    IDirect3DVertexBuffer9* Buffer(const void* data, UINT size) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(mDevice->CreateVertexBuffer(size, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        void* locked = nullptr;
        // Offset and size 0 lock the whole buffer. The data is copied in, so callers may pass
        // local arrays.
        buffer->Lock(0, 0, &locked, 0);
        std::memcpy(locked, data, size);
        buffer->Unlock();
        return Keep(buffer);
    }
    // The elements must end with the entry for stream 0xFF, as no count is passed.
    IDirect3DVertexDeclaration9* Declaration(const D3DVERTEXELEMENT9* elements) {
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        return Keep(declaration);
    }
    // The green byte of this colour is 0x20, so tests that look at channel 1 find 32 where nothing
    // was drawn.
    void Clear() { ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x202020FF, 1.0f, 0), D3D_OK); }
    // The triangle through a declaration and stream 0.
    void UseTriangle() {
        mDevice->SetVertexDeclaration(Declaration(kColorElements));
        mDevice->SetStreamSource(0, Buffer(kTriangle, sizeof kTriangle), 0, sizeof(ColorVertex));
    }

    // One reference per entry, given up in TearDown.
    std::vector<IUnknown*> mMade;
};

// Draws the same triangle once through the device and once with the translated ARB text and bare
// GL calls, and wants identical pixels. Both draws use the same translation, so a difference
// points to how the device feeds the program.
TEST_F(D3DShaderDevice, TranslatedTokensDrawAsTheirArbTextLoadedDirectly) {
    for (bool bufferObjects : {false, true}) {
        SCOPED_TRACE(bufferObjects ? "buffer objects" : "memory");
        SetVBOEnabled(bufferObjects);
        UseTriangle();
        ASSERT_EQ(mDevice->SetVertexShader(Vertex(kTransformColor.data())), D3D_OK);
        ASSERT_EQ(mDevice->SetVertexShaderConstantF(0, kTransform, 4), D3D_OK);
        Clear();
        ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
        const Image viaDevice = d3dtest::ReadBackBuffer(mDevice);
        // The device lets go of its shader and stream before GL is driven by hand.
        mDevice->SetVertexShader(nullptr);
        mDevice->SetStreamSource(0, nullptr, 0, 0);

        // The translation's text, loaded and drawn with GL alone.
        char* text = D3DShader_CompileToARB(kTransformColor.data(), kTransformColor.size());
        // The string is owned by the caller and freed with std::free below, once GL has been given
        // the program text.
        ASSERT_NE(text, nullptr);
        Clear();
        GLuint program = 0;
        gGL.GenProgramsARB(1, &program);
        gGL.BindProgramARB(GL_VERTEX_PROGRAM_ARB, program);
        gGL.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)),
                             text);
        std::free(text);
        gGL.Enable(GL_VERTEX_PROGRAM_ARB);
        // Constant i is environment parameter i, four floats each: c2 starts at kTransform + 8.
        for (GLuint i = 0; i < 4; ++i)
            gGL.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, i, kTransform + 4 * i);
        // With a buffer object bound, GL would take the pointers below as offsets into it and not
        // as addresses in kTriangle.
        gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gGL.VertexAttribPointerARB(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), &kTriangle[0].x);
        gGL.VertexAttribPointerARB(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ColorVertex), kTriangle[0].rgba);
        gGL.EnableVertexAttribArrayARB(0);
        gGL.EnableVertexAttribArrayARB(1);
        gGL.DrawArrays(GL_TRIANGLES, 0, 3);
        // These settings were made without the device, so they are undone before it draws again in
        // the next round.
        gGL.DisableVertexAttribArrayARB(0);
        gGL.DisableVertexAttribArrayARB(1);
        gGL.Disable(GL_VERTEX_PROGRAM_ARB);
        gGL.DeleteProgramsARB(1, &program);
        const Image direct = d3dtest::ReadBackBuffer(mDevice);
        EXPECT_TRUE(SameImage(viaDevice, direct)) << d3dtest::KeepDiff("shader-tokens", viaDevice, direct);
        EXPECT_EQ(viaDevice.At(32, 32)[3], 255);
        // Two blank images would also be equal, so the centre has to differ from the corner.
        EXPECT_NE(std::memcmp(viaDevice.At(32, 32), viaDevice.At(0, 0), 4), 0) << "the triangle was drawn";
    }
    SetVBOEnabled(false);
}

TEST_F(D3DShaderDevice, FragmentProgramColoursByItsConstants) {
    IDirect3DPixelShader9* shader = Pixel("!!ARBfp1.0\nPARAM c0 = program.env[0];\nMOV result.color, c0;\nEND\n");
    ASSERT_TRUE(shader);
    ASSERT_EQ(mDevice->SetPixelShader(shader), D3D_OK);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // Covers the whole window in white, so the sampled pixel cannot show the background.
    const ColorVertex quad[4] = {{-1, -1, 0.5f, {255, 255, 255, 255}},
                                 {1, -1, 0.5f, {255, 255, 255, 255}},
                                 {-1, 1, 0.5f, {255, 255, 255, 255}},
                                 {1, 1, 0.5f, {255, 255, 255, 255}}};
    // Sets c0, draws and returns the four channels of one pixel as ints.
    auto centre = [&](const float colour[4]) {
        EXPECT_EQ(mDevice->SetPixelShaderConstantF(0, colour, 1), D3D_OK);
        Clear();
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex)), D3D_OK);
        const Image image = d3dtest::ReadBackBuffer(mDevice);
        return std::vector<int>(image.At(20, 40), image.At(20, 40) + 4);
    };
    const float first[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    const float second[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    // A channel is the constant times 255, rounded: 0.2 gives 51, and 0.5 gives 127.5, stored as
    // 128.
    EXPECT_EQ(centre(first), (std::vector<int>{51, 102, 153, 204}));
    EXPECT_EQ(centre(second), (std::vector<int>{255, 0, 128, 255}));

    // Unchanged values are not sent again; the stored ones read back, up to constant 1023.
    GLCallCounter calls;
    // The first four floats equal what c0 holds since the second draw, so a single call, for c1,
    // is expected.
    const float block[8] = {1.0f, 0.0f, 0.5f, 1.0f, 7, 8, 9, 10};
    EXPECT_EQ(mDevice->SetPixelShaderConstantF(0, block, 2), D3D_OK);
    EXPECT_EQ(calls.Count("glProgramEnvParameter4fvARB"), 1u);
    // Fills c1022 and c1023. The next call starts at c1023, so it overwrites that one with the
    // first four floats and has no room for the rest; both then read 1, 0, 0.5, 1.
    EXPECT_EQ(mDevice->SetPixelShaderConstantF(1022, block, 2), D3D_OK);
    EXPECT_EQ(mDevice->SetPixelShaderConstantF(1023, block, 2), D3D_OK) << "constants past 1023 are dropped";
    float out[16];
    // None of the stored constants contains -1, so it shows which floats the read left untouched.
    std::fill(std::begin(out), std::end(out), -1.0f);
    EXPECT_EQ(mDevice->GetPixelShaderConstantF(1022, out, 4), D3D_OK);
    EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>{1, 0, 0.5f, 1, 1, 0, 0.5f, 1}));
    EXPECT_EQ(out[8], -1.0f) << "nothing is read past constant 1023";
    EXPECT_EQ(mDevice->GetPixelShaderConstantF(1024, out, 1), D3D_OK);
    // c0 was not sent again, yet it must read back along with the c1 that was.
    EXPECT_EQ(mDevice->GetPixelShaderConstantF(0, out, 2), D3D_OK);
    EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>(block, block + 8)));

    // Without the shader the vertex colour is back.
    mDevice->SetPixelShader(nullptr);
    Clear();
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex));
    // The quad is white while the last c0 had green 0, so 255 shows that the constant no longer
    // sets the colour.
    EXPECT_EQ(d3dtest::ReadBackBuffer(mDevice).At(20, 40)[1], 255);
}

// Setting vertex constants stores them and notes dirty ranges; the GL calls wait for the draw.
TEST_F(D3DShaderDevice, VertexConstantsTravelInMergedRangesAtTheDraw) {
    const float values[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                              17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    const UINT max = mDevice->MacMaxVertexShaderConstants();
    ASSERT_GE(max, 96u);
    // Registers 1020 to 1023 take the first 16 values, so the last component of c1023 is 16.
    EXPECT_EQ(mDevice->SetVertexShaderConstantF(1020, values, 8), D3D_OK);
    EXPECT_EQ(mDevice->MacVertexConstants()[1023][3], 16.0f) << "four of the eight are stored";
    // A start past the last constant is accepted, whereas a null source is an error.
    EXPECT_EQ(mDevice->SetVertexShaderConstantF(1024, values, 1), D3D_OK);
    EXPECT_EQ(mDevice->SetVertexShaderConstantF(0, nullptr, 1), D3DERR_INVALIDCALL);
    mDevice->SetVertexShaderConstantF(4, values, 4);
    mDevice->SetVertexShaderConstantF(8, values, 4);
    mDevice->SetVertexShaderConstantF(20, values, 1);
    using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
    // Ranges exclude their end. 4 to 7 and 8 to 11 touch and merge into {4, 12}; 20 stays apart
    // and, being the latest, comes first.
    EXPECT_EQ(mDevice->MacDirtyConstants(), (Ranges{{20, 21}, {4, 12}})) << "constants GL lacks are not sent";

    UseTriangle();
    mDevice->SetVertexShader(Vertex(kTransformColor.data()));
    GLCallCounter calls;
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    // One call per constant: 8 from {4, 12} and 1 from {20, 21}.
    EXPECT_EQ(calls.Count("glProgramEnvParameter4fvARB"), 9u);
    EXPECT_TRUE(mDevice->MacDirtyConstants().empty());
    calls.Reset();
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    // The first draw emptied the list, so a second one with unchanged constants sends nothing.
    EXPECT_EQ(calls.Count("glProgramEnvParameter4fvARB"), 0u);
}

// Counts the array setup over successive draws: the first does it, a repeat leaves it alone, and a
// new stream or shader brings it back.
TEST_F(D3DShaderDevice, AttributeArraysAreSetOnlyAfterAChange) {
    UseTriangle();
    IDirect3DVertexShader9* shader = Vertex(kTransformColor.data());
    mDevice->SetVertexShader(shader);
    mDevice->SetVertexShaderConstantF(0, kTransform, 4);
    GLCallCounter calls;
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(calls.Count("glVertexAttribPointerARB"), 2u);
    EXPECT_EQ(calls.Count("glEnableVertexAttribArrayARB"), 2u);
    // One bit per attribute: v0 and v1 give 0x3.
    EXPECT_EQ(mDevice->MacEnabledAttributes(), 0x3);
    calls.Reset();
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(calls.Count("glVertexAttribPointerARB"), 0u);
    // The new buffer holds the same data, so the change of stream alone must cause the setup. The
    // counter was not reset since the repeated draw, which added no pointer calls.
    mDevice->SetStreamSource(0, Buffer(kTriangle, sizeof kTriangle), 0, sizeof(ColorVertex));
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(calls.Count("glVertexAttribPointerARB"), 2u);
    // The setup goes through 16 attributes, 2 switched on and 14 off.
    EXPECT_EQ(calls.Count("glEnableVertexAttribArrayARB"), 2u);
    EXPECT_EQ(calls.Count("glDisableVertexAttribArrayARB"), 14u) << "the attributes no element uses are off";

    // Elements the shader does not bind (the colour here) get no array.
    const Tokens positionOnly = {0xFFFE0101, 0x0000001F, Usage(0), Dst(1, 0), 0x00000014,
                                 Dst(4, 0),  Src(1, 0),  Src(2, 0), 0x0000FFFF};
    mDevice->SetVertexShader(Vertex(positionOnly.data()));
    calls.Reset();
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    // The declaration still offers the colour, but the shader declares v0 alone: 1 on and 15 off.
    EXPECT_EQ(calls.Count("glVertexAttribPointerARB"), 1u);
    EXPECT_EQ(calls.Count("glDisableVertexAttribArrayARB"), 15u);
    EXPECT_EQ(mDevice->MacEnabledAttributes(), 0x1);
}

// Draws a triangle from a buffer of its own, then from the second half of a shared buffer with
// start vertex 3, and wants the same picture. A pointer left at the start would show kTriangle.
TEST_F(D3DShaderDevice, AMovedStartVertexMovesOnlyThePointers) {
    const ColorVertex other[3] = {{-0.9f, 0.9f, 0.5f, {255, 255, 0, 255}},
                                  {0.9f, 0.9f, 0.5f, {255, 255, 0, 255}},
                                  {0.0f, -0.2f, 0.5f, {0, 255, 255, 255}}};
    ColorVertex both[6];
    std::memcpy(both, kTriangle, sizeof kTriangle);
    std::memcpy(both + 3, other, sizeof other);
    mDevice->SetVertexDeclaration(Declaration(kColorElements));
    mDevice->SetVertexShader(Vertex(kTransformColor.data()));
    mDevice->SetVertexShaderConstantF(0, kTransform, 4);
    // The second triangle from a buffer of its own.
    mDevice->SetStreamSource(0, Buffer(other, sizeof other), 0, sizeof(ColorVertex));
    Clear();
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    const Image alone = d3dtest::ReadBackBuffer(mDevice);

    mDevice->SetStreamSource(0, Buffer(both, sizeof both), 0, sizeof(ColorVertex));
    // This draw from vertex 0 sets up the arrays, so the counted one differs from it in the start
    // vertex alone. The Clear that follows wipes its pixels.
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    Clear();
    GLCallCounter calls;
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3D_OK);
    // Both pointers have to move, by 3 strides of 16 bytes, to reach the second triangle.
    EXPECT_EQ(calls.Count("glVertexAttribPointerARB"), 2u);
    EXPECT_EQ(calls.Count("glEnableVertexAttribArrayARB") + calls.Count("glDisableVertexAttribArrayARB"), 0u)
        << "the same attributes stay on";
    EXPECT_EQ(mDevice->MacEnabledAttributes(), 0x3);
    const Image moved = d3dtest::ReadBackBuffer(mDevice);
    EXPECT_TRUE(SameImage(alone, moved)) << d3dtest::KeepDiff("moved-start", moved, alone);
}

// The fixed-function triangle differs in shape and colour from the one drawn with the shader, so
// vertex arrays left over from the shader would change the second picture.
TEST_F(D3DShaderDevice, FixedFunctionDrawsAfterAShaderAsBefore) {
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const ColorVertex other[3] = {{-0.9f, 0.9f, 0.5f, {255, 255, 0, 255}},
                                  {0.9f, 0.9f, 0.5f, {255, 255, 0, 255}},
                                  {0.0f, -0.2f, 0.5f, {0, 255, 255, 255}}};
    IDirect3DVertexBuffer9* buffer = Buffer(other, sizeof other);
    // Sets the format and the stream on each call, since UseTriangle replaces both in between.
    auto fixed = [&] {
        mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        mDevice->SetStreamSource(0, buffer, 0, sizeof(ColorVertex));
        Clear();
        EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
        return d3dtest::ReadBackBuffer(mDevice);
    };
    const Image before = fixed();
    UseTriangle();
    mDevice->SetVertexShader(Vertex(kTransformColor.data()));
    mDevice->SetVertexShaderConstantF(0, kTransform, 4);
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    mDevice->SetVertexShader(nullptr);
    // The program must go off at the SetVertexShader call itself and not wait for the next draw.
    // The attribute mask is checked further down, after a fixed-function draw.
    EXPECT_FALSE(gGL.IsEnabled(GL_VERTEX_PROGRAM_ARB));
    const Image after = fixed();
    EXPECT_TRUE(SameImage(before, after)) << d3dtest::KeepDiff("fixed-after-shader", after, before);
    EXPECT_EQ(mDevice->MacEnabledAttributes(), 0);
}

// Follows program enables, bindings and reference counts through a chain of shader changes. The
// steps build on each other, so their order matters.
TEST_F(D3DShaderDevice, SettingShadersEnablesAndBindsTheirPrograms) {
    IDirect3DVertexShader9* a = Vertex(kTransformColor.data());
    // Has the same tokens as a, and the check that no second bind happens relies on the two
    // sharing one program.
    IDirect3DVertexShader9* b = Vertex(kTransformColor.data());
    // A 3.0 shader, which runs in software and has no program, so setting it must turn the vertex
    // program off.
    const Tokens software = {0xFFFE0300, 0x0200001F, Usage(0), Dst(1, 0), 0x0000FFFF};
    IDirect3DVertexShader9* soft = Vertex(software.data());
    GLCallCounter calls;
    ASSERT_EQ(mDevice->SetVertexShader(a), D3D_OK);
    EXPECT_TRUE(gGL.IsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_EQ(calls.Count("glBindProgramARB"), 1u);
    ASSERT_EQ(mDevice->SetVertexShader(b), D3D_OK);
    EXPECT_EQ(calls.Count("glBindProgramARB"), 1u) << "the same program stays bound";
    EXPECT_EQ(calls.Count("glEnable"), 1u);
    GLint bound = 0;
    gGL.GetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), dynamic_cast<IDirect3DVertexShader_Mac*>(a)->MacProgram());

    // Creating another program leaves the current one bound.
    Vertex("!!ARBvp1.0\nOUTPUT oPos = result.position;\nMOV oPos, vertex.position;\nEND\n");
    // GL loads program text into whichever program is bound, so creation has to put the binding of
    // a back afterwards.
    gGL.GetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), dynamic_cast<IDirect3DVertexShader_Mac*>(a)->MacProgram());
    IDirect3DPixelShader9* pixel = Pixel("!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
    mDevice->SetPixelShader(pixel);
    Pixel("!!ARBfp1.0\nMOV result.color, 0.5;\nEND\n");
    // The same rule for fragment programs: pixel stays bound although another was created after
    // it.
    gGL.GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), dynamic_cast<IDirect3DPixelShader_Mac*>(pixel)->MacProgram());
    EXPECT_TRUE(gGL.IsEnabled(GL_FRAGMENT_PROGRAM_ARB));

    ASSERT_EQ(mDevice->SetVertexShader(soft), D3D_OK);
    EXPECT_FALSE(gGL.IsEnabled(GL_VERTEX_PROGRAM_ARB)) << "software shaders run without a program";
    mDevice->SetVertexShader(a);
    EXPECT_TRUE(gGL.IsEnabled(GL_VERTEX_PROGRAM_ARB));
    IDirect3DVertexShader9* current = nullptr;
    EXPECT_EQ(mDevice->GetVertexShader(&current), D3D_OK);
    EXPECT_EQ(current, a);
    // Three references: the fixture's from creation, the device's for the binding and the one
    // GetVertexShader just added.
    EXPECT_EQ(dynamic_cast<IDirect3DVertexShader_Mac*>(a)->RefCount(), 3);
    current->Release();
    EXPECT_EQ(mDevice->GetVertexShader(nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->SetVertexShader(nullptr), D3D_OK);
    EXPECT_FALSE(gGL.IsEnabled(GL_VERTEX_PROGRAM_ARB));
    // Unbinding drops the device's reference and leaves the fixture's.
    EXPECT_EQ(dynamic_cast<IDirect3DVertexShader_Mac*>(a)->RefCount(), 1);
    // With nothing bound the call still succeeds and writes null over the old address in current.
    EXPECT_EQ(mDevice->GetVertexShader(&current), D3D_OK);
    EXPECT_EQ(current, nullptr);

    IDirect3DPixelShader9* currentPixel = nullptr;
    EXPECT_EQ(mDevice->GetPixelShader(&currentPixel), D3D_OK);
    EXPECT_EQ(currentPixel, pixel);
    currentPixel->Release();
    mDevice->SetPixelShader(nullptr);
    EXPECT_FALSE(gGL.IsEnabled(GL_FRAGMENT_PROGRAM_ARB));
}

// The streams from HashedTo carry no instructions, so what is drawn comes from programs chosen by
// their hash: first one that places vertices by c4 to c7, then one that moves them by a bone.
TEST_F(D3DShaderDevice, BuiltInProgramsDraw) {
    // 44 bytes without padding, in step with the offsets declared below: 0, 12, 24, 28 and 40.
    struct Vertex3 {
        float normal[3];
        float position[3];
        uint8_t indices[4];
        float weights[3];
        uint8_t rgba[4];
    };
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 24, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
        {0, 28, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
        {0, 40, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    // A small triangle left of the centre, all on bone 2 with the first weight.
    Vertex3 triangle[3] = {};
    // In pixels the base runs from about x 10 to x 22 with the middle at 16, so (16, 32) lies
    // inside and (32, 32) on the background.
    const float corners[3][2] = {{-0.7f, -0.2f}, {-0.3f, -0.2f}, {-0.5f, 0.2f}};
    for (int i = 0; i < 3; ++i) {
        triangle[i] = Vertex3{{0, 0, 1}, {corners[i][0], corners[i][1], 0.5f}, {2, 2, 2, 2}, {1, 0, 0}, {0, 200, 0, 255}};
    }
    mDevice->SetVertexDeclaration(Declaration(elements));
    mDevice->SetStreamSource(0, Buffer(triangle, sizeof triangle), 0, sizeof(Vertex3));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    mDevice->SetVertexShader(Vertex(HashedTo(0x0EFC024E).data()));
    mDevice->SetVertexShaderConstantF(4, identity, 4);
    Clear();
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    Image image = d3dtest::ReadBackBuffer(mDevice);
    EXPECT_EQ(image.At(16, 32)[1], 200) << "the unskinned program places the triangle by c4 to c7";
    EXPECT_EQ(image.At(32, 32)[1], 32);

    // Bone 2 (rows c62, c63, translation c64) moves it half the width right.
    mDevice->SetVertexShader(Vertex(HashedTo(0x88D497D4).data()));
    // 0.5 in clip units is 16 of the 64 pixels, which takes the middle from x 16 to x 32.
    const float bone[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 0, 0};
    mDevice->SetVertexShaderConstantF(0, identity, 4);
    mDevice->SetVertexShaderConstantF(62, bone, 3);
    Clear();
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    image = d3dtest::ReadBackBuffer(mDevice);
    EXPECT_EQ(image.At(16, 32)[1], 32);
    EXPECT_EQ(image.At(32, 32)[1], 200) << "the skinned program moves the triangle by its bone";
}

// A read relative to the address register reaches every constant the device offers, far past the highest
// register the program names, and reads the same whether its offset stands before or after a0.x.
TEST_F(D3DShaderDevice, RelativeReadsReachEveryConstantInEitherForm) {
    // The limit comes from the caps, so the last target below follows the device.
    D3DCAPS9 caps{};
    ASSERT_EQ(mDevice->GetDeviceCaps(&caps), D3D_OK);
    const UINT constants = caps.MaxVertexShaderConst;
    ASSERT_GE(constants, 96u);
    UseTriangle();
    for (const char* form : {"c[2 + a0.x]", "c[a0.x + 2]"}) {
        // With a defined constant besides, which the program keeps apart from the array.
        const Tokens tokens = Assembled(std::string("vs_1_1\ndcl_position v0\ndef c0, 0, 0, 0, 0\nmov a0.x, c1.x\n"
                                                    "add oPos, v0, c0\nmov oD0, ") +
                                        form + "\n");
        ASSERT_FALSE(tokens.empty());
        IDirect3DVertexShader9* shader = Vertex(tokens.data());
        ASSERT_NE(shader, nullptr);
        // Software shaders have no program, so a nonzero name shows that the relative read was
        // translated and not emulated.
        EXPECT_NE(static_cast<IDirect3DVertexShader_Mac*>(shader)->MacProgram(), 0u) << "a translated program";
        ASSERT_EQ(mDevice->SetVertexShader(shader), D3D_OK);
        // The constant reached with a0.x at 0, one further up and the last one.
        for (UINT target : {2u, 60u, constants - 1}) {
            SCOPED_TRACE(std::string(form) + " reading c" + std::to_string(target));
            // Zeroing the constants first makes a read of an unset register come out black, and
            // removes the colour of the previous round. It has to come before c1 and the target
            // are written.
            std::vector<float> zero(4 * constants, 0.0f);
            ASSERT_EQ(mDevice->SetVertexShaderConstantF(0, zero.data(), constants), D3D_OK);
            // The form adds 2 itself: for c60, a0.x is 58.
            const float offset[4] = {static_cast<float>(target - 2), 0, 0, 0};
            const float colour[4] = {0.2f, 1.0f, 0.6f, 1.0f};
            mDevice->SetVertexShaderConstantF(1, offset, 1);
            mDevice->SetVertexShaderConstantF(target, colour, 1);
            Clear();
            ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
            const Image image = d3dtest::ReadBackBuffer(mDevice);
            const uint8_t* centre = image.At(32, 32);
            // 0.2, 1 and 0.6 times 255, give or take 2.
            EXPECT_NEAR(centre[0], 51, 2);
            EXPECT_NEAR(centre[1], 255, 2);
            EXPECT_NEAR(centre[2], 153, 2);
        }
    }
}

// The skinning form of a relative read: a0.x from a D3DCOLOR element scaled to three registers a bone, then a
// pose of three rows and a colour, all read through a0.x, for bones whose last row is the device's last
// constant: the triangle is moved by its pose and coloured from the constant after it, up to c255.
TEST_F(D3DShaderDevice, SkinnedRelativeReadsReachTheLastConstant) {
    D3DCAPS9 caps{};
    ASSERT_EQ(mDevice->GetDeviceCaps(&caps), D3D_OK);
    const int constants = static_cast<int>(caps.MaxVertexShaderConst);
    ASSERT_GE(constants, 256);
    struct BoneVertex {
        float x, y, z;
        uint8_t bone[4];
    };
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
        {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    // Bone b's rows are c[9 + 3b] to c[11 + 3b], its colour c[12 + 3b]: 3b = a0.x. Every byte of the element
    // holds the bone, whichever component the program reads it from.
    const Tokens tokens = Assembled("vs_1_1\ndcl_position v0\ndcl_blendindices v1\n"
                                    "def c0, 765.005859, 1, 0, 0\n"
                                    "mul r0, v1.zyxw, c0.x\nmov a0.x, r0.x\n"
                                    "m4x3 r2.xyz, v0, c[9 + a0.x]\nmov r2.w, c0.y\nmov oPos, r2\n"
                                    "mov oD0, c[a0.x + 12]\n");
    // A byte b of the element arrives as b / 255, so the factor 765.005859 gives 3b and a little
    // more: bone 40 yields about 120.001. Without the surplus, a result rounded to just below 120
    // would be floored to 119, one register short.
    ASSERT_FALSE(tokens.empty());
    IDirect3DVertexShader9* shader = Vertex(tokens.data());
    ASSERT_NE(shader, nullptr);
    EXPECT_NE(static_cast<IDirect3DVertexShader_Mac*>(shader)->MacProgram(), 0u) << "a translated program";
    mDevice->SetVertexDeclaration(Declaration(elements));
    ASSERT_EQ(mDevice->SetVertexShader(shader), D3D_OK);
    // With 256 constants this is 81: its rows are c252 to c254 and its colour is c255.
    const int last = (constants - 13) / 3; // the bone whose colour is the last constant
    for (int bone : {0, 40, last - 1, last}) {
        SCOPED_TRACE("bone " + std::to_string(bone) + ", colour c" + std::to_string(12 + 3 * bone));
        // A small triangle left of the centre; its pose moves it half the width right.
        const uint8_t index = static_cast<uint8_t>(bone);
        const BoneVertex triangle[3] = {{-0.7f, -0.2f, 0.5f, {index, index, index, index}},
                                        {-0.3f, -0.2f, 0.5f, {index, index, index, index}},
                                        {-0.5f, 0.2f, 0.5f, {index, index, index, index}}};
        mDevice->SetStreamSource(0, Buffer(triangle, sizeof triangle), 0, sizeof(BoneVertex));
        std::vector<float> zero(4 * static_cast<size_t>(constants), 0.0f);
        ASSERT_EQ(mDevice->SetVertexShaderConstantF(0, zero.data(), static_cast<UINT>(constants)), D3D_OK);
        // Every other bone's pose would throw the triangle far off the window, and its colour is red.
        for (int other = 0; 12 + 3 * other < constants; ++other) {
            // Four constants are written at steps of three, so the first row of one bone lands on
            // the colour of the bone before. Read as a colour, 1, 0, 0, 9 clamps to red as well.
            // The loop bound keeps the fourth constant within the range.
            const float far[16] = {1, 0, 0, 9, 0, 1, 0, 9, 0, 0, 1, 0, 1, 0, 0, 1};
            mDevice->SetVertexShaderConstantF(static_cast<UINT>(9 + 3 * other), far, 4);
        }
        // Three rows that add 0.5 to x and leave y and z alone, then the colour.
        const float pose[16] = {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0.2f, 1.0f, 0.6f, 1.0f};
        // Must come after the loop, because neighbours share registers: this bone's first row is
        // the colour of the bone before, and its colour is the first row of the next.
        mDevice->SetVertexShaderConstantF(static_cast<UINT>(9 + 3 * bone), pose, 4);
        Clear();
        ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
        const Image image = d3dtest::ReadBackBuffer(mDevice);
        const uint8_t* moved = image.At(32, 32);
        // The middle of the triangle went from x 16 to x 32, where the bone's own colour has to
        // show.
        EXPECT_NEAR(moved[0], 51, 2);
        EXPECT_NEAR(moved[1], 255, 2);
        EXPECT_NEAR(moved[2], 153, 2);
        EXPECT_EQ(image.At(16, 32)[1], 32) << "the triangle left its place";
    }
}
