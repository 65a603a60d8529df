/*
 * Checks textures, cube and volume textures, surfaces and palettes through the Direct3D interface,
 * and looks at the GL state behind them. A test first calls Device(), then makes textures with
 * Texture() and fills them between LockRect and UnlockRect, where the upload happens. Results are
 * judged by pointer offsets, by GL calls counted in a GLCallCounter, or by pixels that DrawWith
 * draws and reads back. Tests release what they create, since the fixture's TearDown expects the
 * device's count to reach zero.
 */
#include <squish.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <vector>

#include "d3demu/D3DPixelFormats.h"
#include "d3demu/D3DTexture.h"
#include "d3demu/D3DX.h"
#include "d3demu/tests/D3DTestSupport.h"
#include "host/VXHostGL.h"

using d3demu::gGL;
using d3demu::GLCallCounter;
using d3dtest::D3DFixture;

namespace {

using GetTexImageFn = void(APIENTRY*)(GLenum, GLint, GLenum, GLenum, void*);

// Draws the viewport with texture coordinates (0, 0) at the top left and (`reach`, `reach`) at the
// bottom right, in white, so that a texture's row 0 shows at the top.
void DrawTextured(float reach = 1.0f) {
    // These raw GL calls replace the matrices, so device state has to be synchronised before this
    // function, not after it.
    gGL.MatrixMode(GL_PROJECTION);
    gGL.LoadIdentity();
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.LoadIdentity();
    gGL.Begin(GL_QUADS);
    // White is neutral when the texture is multiplied by the vertex colour, so texels arrive
    // unchanged.
    gGL.Color4ub(255, 255, 255, 255);
    gGL.TexCoord2f(0, 0);
    gGL.Vertex2f(-1, 1);
    gGL.TexCoord2f(reach, 0);
    gGL.Vertex2f(1, 1);
    gGL.TexCoord2f(reach, reach);
    gGL.Vertex2f(1, -1);
    gGL.TexCoord2f(0, reach);
    gGL.Vertex2f(-1, -1);
    gGL.End();
}

// Repeats the top bits in the empty low ones, so 0 stays 0 and the maximum becomes 255. For 5
// bits, 22 becomes 176, then 176 | 5 = 181, and 31 becomes 248 | 7 = 255. One repeat fills the
// byte only for 4 bits or more, and v must fit in `bits`.
uint8_t Widen(uint32_t v, int bits) {
    const uint32_t wide = v << (8 - bits);
    return static_cast<uint8_t>(wide | (wide >> bits));
}

// An expected pixel, in the channel order of Image::At.
struct RGBA {
    uint8_t r, g, b, a;
};

} // namespace

// Helpers shared by the texture tests. Texture() and DrawWith() use mDevice, so Device() must have
// succeeded first.
class D3DTexture : public D3DFixture {
protected:
    // Makes a square device that shows texels unaltered. With point filtering and a texture of the
    // window's size, each pixel shows exactly one texel, so tests can compare exact values.
    // Returns null on failure, which the tests assert on.
    IDirect3DDevice_Mac* Device(int size = 16) {
        IDirect3DDevice_Mac* device = MakeDevice(size, size);
        if (device) {
            for (DWORD type : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER})
                device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(type), D3DTEXF_POINT);
            // Only one level is sampled, so a test needn't fill a whole mip chain.
            device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
            // With lighting on, the vertex colour would be replaced by a lit one; the depth test
            // is off so that nothing rejects the quad.
            device->SetRenderState(D3DRS_LIGHTING, FALSE);
            device->SetRenderState(D3DRS_ZENABLE, FALSE);
        }
        return device;
    }
    // Returns null when creation is refused. On success the caller owns the reference.
    IDirect3DTexture_Mac* Texture(UINT w, UINT h, UINT levels, D3DFORMAT format, DWORD usage = 0,
                                  D3DPOOL pool = D3DPOOL_MANAGED) {
        IDirect3DTexture9* out = nullptr;
        if (mDevice->CreateTexture(w, h, levels, usage, format, pool, &out, nullptr) != D3D_OK)
            return nullptr;
        return static_cast<IDirect3DTexture_Mac*>(out);
    }
    // Draws the texture over the whole back buffer and returns the pixels. SyncGLState has to come
    // between SetTexture and DrawTextured, because the raw GL drawing doesn't go through the
    // device and would miss pending state. The texture stays set on stage 0, so callers clear the
    // stage before releasing it.
    d3dtest::Image DrawWith(IDirect3DBaseTexture9* texture, float reach = 1.0f) {
        // Clear takes red in the top byte and alpha in the lowest, so this is opaque black.
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0);
        mDevice->SetTexture(0, texture);
        mDevice->SyncGLState();
        DrawTextured(reach);
        // GL keeps an error until it is read, so this also catches errors from the upload before
        // the draw.
        EXPECT_EQ(gGL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return d3dtest::ReadBackBuffer(mDevice);
    }
};

TEST_F(D3DTexture, SizesLevelsAndTargets) {
    ASSERT_TRUE(Device());
    // Zero levels asks for the full chain. 256 halves eight times to reach 1, which makes 9
    // levels. At level 8 the height, 64 >> 8, would be 0 and is held at 1.
    IDirect3DTexture_Mac* chain = Texture(256, 64, 0, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->GetLevelCount(), 9u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(chain->GetLevelDesc(8, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(desc.Type, D3DRTYPE_TEXTURE);
    EXPECT_EQ(chain->GetLevelDesc(9, &desc), D3DERR_INVALIDCALL);
    EXPECT_EQ(chain->MacTarget(), static_cast<GLenum>(GL_TEXTURE_2D));
    chain->Release();

    // A size that is no power of two gets a rectangle target when it has one level. Rectangle
    // textures can't have mipmaps, so the same size with two levels has to use GL_TEXTURE_2D.
    IDirect3DTexture_Mac* oneLevel = Texture(100, 60, 1, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(oneLevel);
    EXPECT_EQ(oneLevel->MacTarget(), static_cast<GLenum>(GL_TEXTURE_RECTANGLE_ARB));
    oneLevel->Release();
    IDirect3DTexture_Mac* twoLevels = Texture(100, 60, 2, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(twoLevels);
    EXPECT_EQ(twoLevels->MacTarget(), static_cast<GLenum>(GL_TEXTURE_2D));
    twoLevels->Release();

    IDirect3DCubeTexture9* cube = nullptr;
    // 64 down to 1 is 7 levels, so level 6 is the 1 x 1 one.
    ASSERT_EQ(mDevice->CreateCubeTexture(64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 7u);
    ASSERT_EQ(cube->GetLevelDesc(6, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Type, D3DRTYPE_CUBETEXTURE);
    D3DLOCKED_RECT locked{};
    cube->Release();
    // A palettized cube can be created, but its faces refuse to lock.
    ASSERT_EQ(mDevice->CreateCubeTexture(8, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    cube->Release();

    // A volume texture with levels 0 builds its full chain and describes itself.
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(mDevice->CreateVolumeTexture(8, 8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr),
              D3D_OK);
    EXPECT_EQ(volume->GetLevelCount(), 4u);
    EXPECT_EQ(volume->GetType(), D3DRTYPE_VOLUMETEXTURE);
    D3DVOLUME_DESC volumeDesc{};
    ASSERT_EQ(volume->GetLevelDesc(1, &volumeDesc), D3D_OK);
    EXPECT_EQ(volumeDesc.Width, 4u);
    EXPECT_EQ(volumeDesc.Depth, 4u);
    D3DLOCKED_BOX whole{};
    // This lock stays open while the box is locked, so the two pointers can be compared.
    ASSERT_EQ(volume->LockBox(1, &whole, nullptr, 0), D3D_OK);
    // Level 1 is 4 x 4 x 4 with 4 bytes a pixel: a row is 16 bytes and a slice 64. The box starts
    // at left 1, top 1, front 1, so its offset is 64 + 16 + 4 = 84.
    const D3DBOX box{1, 1, 2, 2, 1, 2};
    D3DLOCKED_BOX part{};
    ASSERT_EQ(volume->LockBox(1, &part, &box, 0), D3D_OK);
    EXPECT_EQ(part.RowPitch, 16);
    EXPECT_EQ(part.SlicePitch, 64);
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 84);
    EXPECT_EQ(volume->UnlockBox(1), D3D_OK);
    // The right edge, 5, lies outside a level that is 4 wide.
    const D3DBOX outside{0, 0, 5, 1, 0, 1};
    EXPECT_EQ(volume->LockBox(1, &part, &outside, 0), D3DERR_INVALIDCALL);
    volume->Release();
}

TEST_F(D3DTexture, CreationRefusals) {
    ASSERT_TRUE(Device());
    IDirect3DTexture9* texture = nullptr;
    GLint cap = 0;
    // The limit comes from the running GL, so the oversized case holds on any driver.
    gGL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &cap);
    struct Case {
        const char* name;
        UINT w, h;
    };
    for (const Case c :
         {Case{"zero width", 0, 16}, Case{"zero height", 16, 0}, Case{"above the cap", UINT(cap) * 2, 4}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mDevice->CreateTexture(c.w, c.h, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3DERR_INVALIDCALL);
        // The pointer began as null, so this shows that a refused call stores nothing in it.
        EXPECT_EQ(texture, nullptr);
    }
    // The size is fine here; the missing output pointer alone causes the refusal.
    EXPECT_EQ(mDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    IDirect3DCubeTexture9* cube = nullptr;
    EXPECT_EQ(mDevice->CreateCubeTexture(0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
              D3DERR_INVALIDCALL);
    IDirect3DVolumeTexture9* volume = nullptr;
    // Width and height are valid, and the depth of 0 is what gets refused.
    EXPECT_EQ(mDevice->CreateVolumeTexture(4, 4, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(D3DTexture, LockPointersAndRefusedRectangles) {
    ASSERT_TRUE(Device());
    // Level 2 of 64 x 64 is 16 x 16, or 4 x 4 blocks. At 8 bytes a block, the pitch of one row of
    // blocks is 32.
    IDirect3DTexture_Mac* dxt = Texture(64, 64, 3, D3DFMT_DXT1);
    ASSERT_TRUE(dxt);
    D3DLOCKED_RECT whole{};
    D3DLOCKED_RECT part{};
    ASSERT_EQ(dxt->LockRect(2, &whole, nullptr, 0), D3D_OK);
    // Left 8 is block column 2 and top 4 is block row 1, so the pointer moves 32 + 2 * 8 = 48
    // bytes.
    const RECT rect{8, 4, 16, 8};
    ASSERT_EQ(dxt->LockRect(2, &part, &rect, 0), D3D_OK);
    EXPECT_EQ(part.Pitch, 32);
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 48);
    dxt->Release();

    IDirect3DTexture_Mac* plain = Texture(16, 8, 1, D3DFMT_A8R8G8B8);
    struct Case {
        const char* name;
        RECT rect;
    };
    // Right and bottom are exclusive: on this 16 x 8 level 16 and 8 are the largest values
    // allowed, and 17 and 9 are one too far.
    const Case stray[] = {{"past the right", {0, 0, 17, 8}},
                          {"past the bottom", {0, 0, 16, 9}},
                          {"negative", {-1, 0, 4, 4}},
                          {"inverted", {4, 0, 2, 4}}};
    for (const Case& c : stray) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain->LockRect(0, &part, &c.rect, 0), D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(plain->LockRect(0, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    // The texture has one level, so 0 is the only valid index.
    EXPECT_EQ(plain->LockRect(1, &part, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(plain->UnlockRect(0), D3DERR_INVALIDCALL) << "a level never locked has nothing to upload";
    plain->Release();
    // Creating this format succeeds, and the refusal comes at the lock.
    IDirect3DTexture_Mac* unknown = Texture(4, 4, 1, D3DFMT_R8G8B8);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->LockRect(0, &part, nullptr, 0), D3DERR_INVALIDCALL);
    unknown->Release();

    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(64, 64, D3DFMT_DXT5, D3DPOOL_SYSTEMMEM, &surface, nullptr),
              D3D_OK);
    // The left edge, 2, falls inside a 4 x 4 block, which has no address of its own.
    const RECT unaligned{2, 0, 10, 4};
    EXPECT_EQ(surface->LockRect(&part, &unaligned, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(surface->LockRect(&whole, nullptr, 0), D3D_OK);
    // DXT5 has 16 bytes a block and 16 blocks across, hence the pitch of 256. The corner (4, 4) is
    // block row 1, column 1, at 256 + 16.
    const RECT aligned{4, 4, 12, 8};
    ASSERT_EQ(surface->LockRect(&part, &aligned, 0), D3D_OK);
    EXPECT_EQ(part.Pitch, 256);
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 256 + 16);
    surface->Release();
}

TEST_F(D3DTexture, UploadCallsPerLevel) {
    ASSERT_TRUE(Device());
    IDirect3DTexture_Mac* texture = Texture(8, 8, 4, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(texture);
    D3DLOCKED_RECT locked{};
    {
        // Each counter lives in its own scope and sees only the calls made there.
        GLCallCounter calls;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        // The first upload of a level specifies its image; the repeat in the next scope only
        // replaces the contents.
        EXPECT_EQ(calls.Count("glTexImage2D"), 1u);
        EXPECT_EQ(calls.Count("glTexSubImage2D"), 0u);
    }
    GLint value = -1;
    // These queries read whatever is bound, so they rely on UnlockRect leaving the texture bound.
    gGL.GetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &value);
    EXPECT_EQ(value, GL_TRUE);
    gGL.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &value);
    EXPECT_EQ(value, 0);
    gGL.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &value);
    // With 4 levels and only level 0 supplied, GL generates the rest, so the range runs up to
    // level 3.
    EXPECT_EQ(value, 3);
    {
        GLCallCounter calls;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        EXPECT_EQ(calls.Count("glTexImage2D"), 0u);
        EXPECT_EQ(calls.Count("glTexSubImage2D"), 1u);
    }
    {
        // Read-only locks upload nothing; a lock of another level does not decide this level's upload.
        GLCallCounter calls;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        EXPECT_EQ(calls.Total(), 0u);
        ASSERT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3D_OK);
        // Level 2 is locked read-only while level 1 is still open for writing. If the flags were
        // kept per texture instead of per level, level 1 would lose its upload.
        ASSERT_EQ(texture->LockRect(2, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        ASSERT_EQ(texture->UnlockRect(1), D3D_OK);
        EXPECT_EQ(calls.Count("glTexImage2D"), 1u);
    }
    gGL.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &value);
    // Uploading level 1 by hand lowers the limit from 3 to 1, the highest level supplied so far.
    EXPECT_EQ(value, 1);
    {
        // Level 3 was first locked read-only: its first real upload still specifies it.
        GLCallCounter calls;
        ASSERT_EQ(texture->LockRect(3, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        ASSERT_EQ(texture->UnlockRect(3), D3D_OK);
        ASSERT_EQ(texture->LockRect(3, &locked, nullptr, 0), D3D_OK);
        ASSERT_EQ(texture->UnlockRect(3), D3D_OK);
        EXPECT_EQ(calls.Count("glTexImage2D"), 1u);
        EXPECT_EQ(calls.Count("glTexSubImage2D"), 0u);
    }
    EXPECT_EQ(gGL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    texture->Release();
}

TEST_F(D3DTexture, CubeFacesGoToTheirTargetsAndAreSpecifiedAnew) {
    ASSERT_TRUE(Device());
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(mDevice->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    // The second pass proves the difference from 2D textures: an already uploaded face is
    // specified again with glTexImage2D, not updated in place.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &locked, nullptr, 0), D3D_OK);
        for (int i = 0; i < 16; ++i)
            static_cast<uint32_t*>(locked.pBits)[i] = 0xFF102030u + pass;
        // Starts after the lock and the fill, so it counts the calls of UnlockRect alone.
        GLCallCounter calls;
        ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0), D3D_OK);
        EXPECT_EQ(calls.Count("glTexImage2D"), 1u);
        EXPECT_EQ(calls.Count("glTexSubImage2D"), 0u);
        EXPECT_EQ(calls.Count("glTexParameteri"), 2u) << "level limits only, no mipmap generation";
    }
    auto getTexImage = reinterpret_cast<GetTexImageFn>(mDevice->MacContext()->ProcAddress("glGetTexImage"));
    ASSERT_TRUE(getTexImage);
    uint32_t pixels[16] = {};
    // BGRA with the reversed packed type reads each texel as one A8R8G8B8 value, directly
    // comparable with what was written. It needs the cube still bound from the last unlock.
    getTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    // The second pass wrote 0xFF102030 + 1, so the later upload is the one that must show.
    EXPECT_EQ(pixels[5], 0xFF102031u);
    cube->Release();
}

TEST_F(D3DTexture, EachFormatDrawsAsGLWidensIt) {
    // Window and textures are both 8 x 8, so pixel i is texel i.
    ASSERT_TRUE(Device(8));
    PALETTEENTRY palette[256];
    // Gives the channels different values so that swapped ones show up. The blue product wraps at
    // 256: entry 100 is red 100, green 155, blue 700 - 512 = 188.
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 255};
    ASSERT_EQ(mDevice->SetPaletteEntries(0, palette), D3D_OK);
    // Describes one format under test: `value` makes the texel written at an index, `shows` turns
    // that texel into the expected pixel.
    struct Format {
        D3DFORMAT format;
        uint32_t bytes;
        // The pixel value at index i and the colour GL shows for it.
        std::function<uint32_t(int)> value;
        std::function<RGBA(uint32_t)> shows;
    };
    const Format formats[] = {
        {D3DFMT_A8R8G8B8, 4,
         [](int i) { return 0x80000000u | uint32_t(i * 4) << 16 | uint32_t(255 - i) << 8 | 77u; },
         [](uint32_t v) {
             // For i = 1 the value is 0x8004FE4D, which must show as 4, 254, 77 with alpha 128.
             return RGBA{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)};
         }},
        {D3DFMT_X8R8G8B8, 4, [](int i) { return uint32_t(i * 3) << 16 | 0x4000u | uint32_t(i); },
         [](uint32_t v) {
             // The unused top byte is written as 0, yet alpha must read 255.
             return RGBA{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255};
         }},
        // GL_RGB5 keeps five bits of green.
        {D3DFMT_R5G6B5, 2, [](int i) { return uint32_t(i * 1021) & 0xFFFF; },
         [](uint32_t v) {
             // Shifting by 6 instead of 5 drops green's lowest bit. For i = 1 the value is 1021:
             // red 0, green 15 and blue 29 widen to 0, 123 and 239.
             return RGBA{Widen(v >> 11, 5), Widen(v >> 6 & 31, 5), Widen(v & 31, 5), 255};
         }},
        {D3DFMT_A1R5G5B5, 2, [](int i) { return uint32_t(i * 1021) & 0xFFFF; },
         [](uint32_t v) {
             // Alpha is a single bit. The values pass 0x8000 from i = 33 on, so both the clear and
             // the opaque case occur.
             return RGBA{Widen(v >> 10 & 31, 5), Widen(v >> 5 & 31, 5), Widen(v & 31, 5),
                         uint8_t(v & 0x8000 ? 255 : 0)};
         }},
        {D3DFMT_A4R4G4B4, 2, [](int i) { return uint32_t(i * 1021) & 0xFFFF; },
         [](uint32_t v) {
             // Multiplying by 17 repeats the four bits: 10 becomes 170 (0xAA) and 15 becomes 255.
             return RGBA{uint8_t((v >> 8 & 15) * 17), uint8_t((v >> 4 & 15) * 17), uint8_t((v & 15) * 17),
                         uint8_t((v >> 12) * 17)};
         }},
        // An alpha texture's colour is black in GL's combiners.
        {D3DFMT_A8, 1, [](int i) { return uint32_t(i * 4); },
         [](uint32_t v) {
             return RGBA{0, 0, 0, uint8_t(v)};
         }},
        {D3DFMT_L8, 1, [](int i) { return uint32_t(i * 4); },
         [](uint32_t v) {
             return RGBA{uint8_t(v), uint8_t(v), uint8_t(v), 255};
         }},
        {D3DFMT_A8L8, 2, [](int i) { return uint32_t(255 - i) << 8 | uint32_t(i * 4); },
         [](uint32_t v) {
             // Luminance is the low byte and alpha the high one, so i = 1 shows 4, 4, 4 with alpha
             // 254.
             return RGBA{uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v >> 8)};
         }},
        {D3DFMT_P8, 1, [](int i) { return uint32_t(i * 3); },
         [&](uint32_t v) {
             // The index goes up to 63 * 3 = 189, inside the 256 entries. The lambda refers to the
             // local palette, which outlives the loop below.
             return RGBA{palette[v].peRed, palette[v].peGreen, palette[v].peBlue, 255};
         }},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.format);
        IDirect3DTexture_Mac* texture = Texture(8, 8, 1, f.format);
        ASSERT_TRUE(texture);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int i = 0; i < 64; ++i) {
            const uint32_t v = f.value(i);
            // Copies the low f.bytes bytes, which on a little-endian machine hold the whole value.
            // Rows are written back to back, 8 * f.bytes apart.
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + i * f.bytes, &v, f.bytes);
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        const d3dtest::Image image = DrawWith(texture);
        for (int i = 0; i < 64; ++i) {
            const RGBA want = f.shows(f.value(i));
            // Index 13 is column 5 of row 1, the same row-major order as the fill.
            const uint8_t* got = image.At(i % 8, i / 8);
            ASSERT_TRUE(got[0] == want.r && got[1] == want.g && got[2] == want.b && got[3] == want.a)
                << "pixel " << i << ": " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << ","
                << int(got[3]) << " want " << int(want.r) << "," << int(want.g) << "," << int(want.b) << ","
                << int(want.a);
        }
        // Takes the texture off the stage, so the Release below isn't made while the device still
        // has it set.
        mDevice->SetTexture(0, nullptr);
        texture->Release();
    }
}

// Fills textures with pseudo-random blocks and compares the drawn pixels with libsquish's decoding
// of the same bytes.
TEST_F(D3DTexture, BlockFormatsDrawWithinOneOfLibsquish) {
    ASSERT_TRUE(Device(8));
    struct Kind {
        D3DFORMAT format;
        int flags;
        size_t block;
    };
    // A fixed seed gives the same blocks on every run, so a failing pixel can be reproduced.
    uint32_t seed = 12345;
    for (const Kind k : {Kind{D3DFMT_DXT1, squish::kDxt1, 8}, Kind{D3DFMT_DXT3, squish::kDxt3, 16},
                         Kind{D3DFMT_DXT5, squish::kDxt5, 16}}) {
        SCOPED_TRACE(k.format);
        // 8 x 8 pixels are four blocks: 32 bytes for DXT1 and 64 for the other two.
        std::vector<uint8_t> blocks(4 * k.block);
        for (uint8_t& b : blocks) {
            // Unsigned overflow wraps as intended. The byte is taken from bits 16 to 23, because
            // the lowest bits of such a generator repeat after short periods.
            seed = seed * 1103515245 + 12345;
            b = static_cast<uint8_t>(seed >> 16);
        }
        if (k.format == D3DFMT_DXT1) {
            // Keep the blocks four-colour: libsquish shows the transparent colour as black.
            for (size_t b = 0; b < 4; ++b) {
                uint8_t* block = &blocks[b * 8];
                // DXT1 uses four colours only when the first 16-bit endpoint is greater than the
                // second, both stored low byte first. Endpoints 0x1234 and 0xF800 are therefore
                // swapped. The pixel indices stay as they are, since both decoders get the changed
                // block.
                if ((block[0] | block[1] << 8) <= (block[2] | block[3] << 8))
                    std::swap(block[0], block[2]), std::swap(block[1], block[3]);
                if ((block[0] | block[1] << 8) == (block[2] | block[3] << 8))
                    block[0] ^= 0x20;
            }
        }
        IDirect3DTexture_Mac* texture = Texture(8, 8, 1, k.format);
        ASSERT_TRUE(texture);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::memcpy(locked.pBits, blocks.data(), blocks.size());
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        const d3dtest::Image image = DrawWith(texture);
        std::vector<uint8_t> oracle(8 * 8 * 4);
        // Writes RGBA with the top row first, the layout of Image, so both sides use the same
        // index.
        squish::DecompressImage(oracle.data(), 8, 8, blocks.data(), k.flags);
        // One step of tolerance allows for decoders that round the interpolated colours
        // differently.
        for (int i = 0; i < 64; ++i)
            for (int c = 0; c < 4; ++c)
                ASSERT_LE(std::abs(image.At(i % 8, i / 8)[c] - oracle[i * 4 + c]), 1)
                    << "pixel " << i << " channel " << c;
        mDevice->SetTexture(0, nullptr);
        texture->Release();
    }
}

TEST_F(D3DTexture, MaxMipLevelShowsThatLevel) {
    ASSERT_TRUE(Device(8));
    IDirect3DTexture_Mac* texture = Texture(8, 8, 4, D3DFMT_X8R8G8B8);
    ASSERT_TRUE(texture);
    // Red, green, blue and yellow for levels 0 to 3; the colour on screen tells which level was
    // sampled.
    const uint32_t colours[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00};
    for (UINT level = 0; level < 4; ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        // Sides of 8, 4, 2 and 1, so the loop fills 64, 16, 4 and 1 texels.
        const UINT size = 8 >> level;
        for (UINT i = 0; i < size * size; ++i)
            static_cast<uint32_t*>(locked.pBits)[i] = colours[level];
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    // Replaces the D3DTEXF_NONE that Device() set, which turns mipmapping off.
    mDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    // The quad is drawn at the size of level 0, so without this limit that level would be chosen.
    // The value 2 makes the 2 x 2 level the largest one allowed.
    mDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 2);
    const d3dtest::Image image = DrawWith(texture);
    const uint8_t* got = image.At(3, 3);
    // Each of the other levels has red or green at 255, so only level 2 passes these checks.
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[2], 255);
    mDevice->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(D3DTexture, AddressModesBeyondOne) {
    ASSERT_TRUE(Device(16));
    IDirect3DTexture_Mac* texture = Texture(8, 8, 1, D3DFMT_X8R8G8B8);
    ASSERT_TRUE(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Red encodes the column: 0, 30, up to 210. All rows are alike, so the vertical address mode
    // can't change the result.
    for (int i = 0; i < 64; ++i)
        static_cast<uint32_t*>(locked.pBits)[i] = uint32_t((i % 8) * 30) << 16;
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    struct Mode {
        D3DTEXTUREADDRESS address;
        int columnAt12; // the texel column screen column 12 shows (u = 1.5)
    };
    for (const Mode m :
         {Mode{D3DTADDRESS_WRAP, 4}, Mode{D3DTADDRESS_CLAMP, 7}, Mode{D3DTADDRESS_MIRROR, 3}}) {
        SCOPED_TRACE(m.address);
        mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, m.address);
        mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, m.address);
        // A reach of 2 spreads two texture widths over 16 pixels, one texel each. Column 12 has
        // its centre at u = 1.5625: wrapping leaves 0.5625, texel 4; clamping stops at texel 7;
        // mirroring gives 0.4375, texel 3.
        const d3dtest::Image image = DrawWith(texture, 2.0f);
        EXPECT_EQ(image.At(12, 2)[0], m.columnAt12 * 30);
        // Column 3 lies below u = 1, where the three modes agree.
        EXPECT_EQ(image.At(3, 2)[0], 3 * 30);
    }
    mDevice->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(D3DTexture, PrivateDataAndLevelOfDetail) {
    ASSERT_TRUE(Device());
    IDirect3DTexture_Mac* texture = Texture(8, 8, 3, D3DFMT_A8R8G8B8);
    void* value = nullptr;
    // Before anything has been stored the answer is D3DERR_INVALIDCALL; once data has been set, an
    // unknown key gives D3DERR_NOTFOUND instead.
    EXPECT_EQ(texture->GetPrivateData(IID_IUnknown, &value, nullptr), D3DERR_INVALIDCALL);
    int marker = 0;
    // The pointer itself is stored, not the int it points to, as the comparison with &marker
    // shows.
    ASSERT_EQ(texture->SetPrivateData(IID_IUnknown, &marker, sizeof(void*), 0), D3D_OK);
    EXPECT_EQ(texture->GetPrivateData(IID_IDirect3DTexture9, &value, nullptr), D3DERR_NOTFOUND);
    ASSERT_EQ(texture->GetPrivateData(IID_IUnknown, &value, nullptr), D3D_OK);
    EXPECT_EQ(value, &marker);
    EXPECT_EQ(texture->FreePrivateData(IID_IUnknown), D3D_OK);
    EXPECT_EQ(texture->FreePrivateData(IID_IUnknown), D3DERR_NOTFOUND);
    // A surface stored under the surface key is released when its entry goes.
    IDirect3DSurface9* stored = nullptr;
    ASSERT_EQ(
        mDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &stored, nullptr),
        D3D_OK);
    // This second reference is the one the entry gives up. The count goes from 2 to 1 in
    // FreePrivateData, so the test's own Release must return 0.
    stored->AddRef();
    ASSERT_EQ(texture->SetPrivateData(IID_IDirect3DSurface9, stored, sizeof(void*), D3DSPD_IUNKNOWN), D3D_OK);
    ASSERT_EQ(texture->FreePrivateData(IID_IDirect3DSurface9), D3D_OK);
    EXPECT_EQ(stored->Release(), 0u);
    // SetLOD returns the previous value, 0. With three levels the request for 5 is held at 2.
    EXPECT_EQ(texture->SetLOD(5), 0u);
    EXPECT_EQ(texture->GetLOD(), 2u);
    texture->Release();
    // Outside the managed pool the level of detail is ignored and stays 0.
    IDirect3DTexture_Mac* fixed = Texture(8, 8, 3, D3DFMT_A8R8G8B8, 0, D3DPOOL_DEFAULT);
    EXPECT_EQ(fixed->SetLOD(5), 0u);
    EXPECT_EQ(fixed->GetLOD(), 0u);
    IDirect3DSurface9* first = nullptr;
    IDirect3DSurface9* second = nullptr;
    ASSERT_EQ(fixed->GetSurfaceLevel(2, &first), D3D_OK);
    ASSERT_EQ(fixed->GetSurfaceLevel(2, &second), D3D_OK);
    // For an ordinary texture each call makes a new surface object, so both have to be released.
    EXPECT_NE(first, second);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(first->GetDesc(&desc), D3D_OK);
    // Level 2 of 8 x 8 is 2 pixels wide.
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Type, D3DRTYPE_TEXTURE);
    first->Release();
    second->Release();
    fixed->Release();
}

// Draws into a texture, then reads it by lock, by copy and by sampling. All three must agree on
// which row is the top one, although GL counts rows from the bottom.
TEST_F(D3DTexture, RenderTargetTopHalfShowsOnTop) {
    ASSERT_TRUE(Device(16));
    IDirect3DTexture_Mac* texture =
        Texture(16, 16, 1, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    ASSERT_TRUE(texture);
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* again = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &target), D3D_OK);
    ASSERT_EQ(texture->GetSurfaceLevel(0, &again), D3D_OK);
    EXPECT_EQ(target, again);
    // One count from creation and one from each GetSurfaceLevel call.
    EXPECT_EQ(texture->RefCount(), 3) << "the surface shares the texture's count";
    again->Release();
    // Kept so that the device can be pointed back at the window after drawing into the texture.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(mDevice->GetRenderTarget(0, &backBuffer), D3D_OK);

    ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
    // With red in the top byte and alpha in the lowest, this is opaque blue, which the A8R8G8B8
    // lock below returns as 0xFF0000FF.
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FFFF, 1.0f, 0), D3D_OK);
    // Covers rows 0 to 7 only, leaving the lower half blue.
    const D3DRECT top{0, 0, 16, 8};
    ASSERT_EQ(mDevice->Clear(1, &top, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    // Its lock reads what was drawn.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0xFFFF0000u);
    // Index 15 * 16 is the first pixel of the bottom row. An upside-down read would swap this
    // value with the one at index 0.
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[15 * 16], 0xFF0000FFu);
    target->UnlockRect();
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(
        mDevice->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
        D3D_OK);
    ASSERT_EQ(mDevice->GetRenderTargetData(target, copy), D3D_OK);
    ASSERT_EQ(copy->LockRect(&locked, nullptr, 0), D3D_OK);
    // Index 16 is the start of row 1, still in the red half.
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[16], 0xFFFF0000u);
    copy->Release();

    // The texture must stop being the render target before it is sampled, and DrawWith reads its
    // result from the back buffer.
    ASSERT_EQ(mDevice->SetRenderTarget(0, backBuffer), D3D_OK);
    EXPECT_EQ(gGL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    const d3dtest::Image image = DrawWith(texture);
    EXPECT_EQ(image.At(8, 2)[0], 255);
    EXPECT_EQ(image.At(8, 2)[2], 0);
    EXPECT_EQ(image.At(8, 13)[0], 0);
    EXPECT_EQ(image.At(8, 13)[2], 255);
    mDevice->SetTexture(0, nullptr);
    // The surface's reference counts on the texture, so it goes first: the count falls from 2 to
    // 1, and the texture's own Release then returns 0.
    target->Release();
    backBuffer->Release();
    EXPECT_EQ(texture->Release(), 0u) << "the last release frees the texture and its surface";

    IDirect3DSurface9* alone = nullptr;
    ASSERT_EQ(
        mDevice->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &alone, nullptr),
        D3D_OK);
    void* container = nullptr;
    // This target was made on its own and has no texture to return as its container.
    EXPECT_EQ(alone->GetContainer(IID_IDirect3DTexture9, &container), D3DERR_INVALIDCALL);
    IDirect3DSurface9* sink = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sink, nullptr),
              D3D_OK);
    // The windowed back buffer's format reads back too; a surface that is no render target does not.
    EXPECT_EQ(mDevice->GetRenderTargetData(alone, sink), D3D_OK) << "X8R8G8B8 targets read back";
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr),
              D3D_OK);
    // The destination is the one that has just worked, so the refusal comes from the source.
    EXPECT_EQ(mDevice->GetRenderTargetData(plain, sink), D3DERR_INVALIDCALL) << "only render targets";
    plain->Release();
    sink->Release();
    alone->Release();
}

TEST_F(D3DTexture, Palettes) {
    ASSERT_TRUE(Device());
    // Starts at a value the call must overwrite, so a call that stored nothing would be noticed.
    UINT current = 99;
    ASSERT_EQ(mDevice->GetCurrentTexturePalette(&current), D3D_OK);
    EXPECT_EQ(current, 0u);
    PALETTEENTRY entries[256];
    // Palette 0 can be read before any has been set, and its entries are filled with 0xFF.
    ASSERT_EQ(mDevice->GetPaletteEntries(0, entries), D3D_OK);
    EXPECT_EQ(entries[17].peGreen, 0xFF);
    EXPECT_EQ(entries[17].peFlags, 0xFF);
    // Changes the local copy only; palette 0 keeps its values and the edited entries go to palette
    // 5.
    entries[3] = {1, 2, 3, 4};
    ASSERT_EQ(mDevice->SetPaletteEntries(5, entries), D3D_OK);
    PALETTEENTRY back[256];
    ASSERT_EQ(mDevice->GetPaletteEntries(5, back), D3D_OK);
    EXPECT_EQ(0, std::memcmp(back, entries, sizeof back));
    // Storing palette 5 also made the missing ones below it, so palette 4 is readable although it
    // was never set.
    ASSERT_EQ(mDevice->GetPaletteEntries(4, back), D3D_OK);
    EXPECT_EQ(back[3].peRed, 0xFF) << "palettes made on the way are filled with 0xFF";
    EXPECT_EQ(mDevice->SetPaletteEntries(6, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->GetCurrentTexturePalette(nullptr), D3DERR_INVALIDCALL);
    // 0xFFFF is itself refused, and 0x10000 checks that a larger number isn't cut to 16 bits and
    // taken for palette 0.
    for (UINT none : {0xFFFFu, 0x10000u}) {
        EXPECT_EQ(mDevice->SetCurrentTexturePalette(none), D3DERR_INVALIDCALL);
        EXPECT_EQ(mDevice->SetPaletteEntries(none, entries), D3DERR_INVALIDCALL);
        EXPECT_EQ(mDevice->GetPaletteEntries(none, entries), D3DERR_INVALIDCALL);
    }
    // Palette 5 was stored above, so it can now be made current.
    ASSERT_EQ(mDevice->SetCurrentTexturePalette(5), D3D_OK);
    ASSERT_EQ(mDevice->GetCurrentTexturePalette(&current), D3D_OK);
    EXPECT_EQ(current, 5u);
}
