/*
 * Checks which pixels, depth values and stencil values a device clear changes, and which it must
 * leave alone. The fixture starts a test from a 200 x 150 back buffer filled with one colour; the
 * test clears with a second colour, and ExpectPicture compares the pixels read back with a picture
 * built from plain rectangles. DepthAt and StencilAt read single values straight from GL, and
 * StencilAt relies on the framebuffer that DepthAt has bound. The later tests cover which depth
 * buffer a render target draws with and how plain surfaces lock their memory.
 */
#include <cstring>

#include "d3demu/D3DResource.h"
#include "d3demu/tests/D3DTestSupport.h"

using d3demu::GLCallCounter;
using d3demu::gGL;
using d3dtest::D3DFixture;
using d3dtest::Image;

namespace {

// The words hold red, green, blue, alpha from the top byte down. The two colours differ in red,
// green and blue, so a channel left unwritten or swapped shows up in the comparison.
constexpr D3DCOLOR kOld = 0x204060FF;
constexpr D3DCOLOR kNew = 0xF08010FF;

// The picture a clear must leave: `inside` rectangles (left, top, right, bottom) of the new
// colour on the old one.
Image Expected(int width, int height, const std::vector<RECT>& inside) {
    Image image;
    image.width = width;
    image.height = height;
    // The cast comes first so that the whole product is worked out in size_t, not in int.
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            D3DCOLOR color = kOld;
            for (const RECT& r : inside) {
                // Right and bottom are exclusive: {10, 10, 110, 110} covers columns and rows 10 to
                // 109, which is 100 x 100 pixels.
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                    color = kNew;
            }
            // Rows run from the top without padding. In a picture 200 wide, pixel (10, 10) starts
            // at byte (10 * 200 + 10) * 4 = 8040.
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = color >> 24;
            p[1] = (color >> 16) & 0xFF;
            p[2] = (color >> 8) & 0xFF;
            p[3] = color & 0xFF;
        }
    }
    return image;
}

// Takes the size from the picture read back, so a caller gives only the rectangles; an empty list
// means that no pixel may have changed. A mismatch is reported without ending the test.
void ExpectPicture(IDirect3DDevice_Mac* device, const std::vector<RECT>& inside, const char* name) {
    const Image actual = d3dtest::ReadBackBuffer(device);
    const Image expected = Expected(actual.width, actual.height, inside);
    if (actual.rgba != expected.rgba)
        ADD_FAILURE() << name << ": the cleared area is wrong; pictures in " << d3dtest::KeepDiff(name, actual, expected);
}

float DepthAt(IDirect3DDevice_Mac* device, int x, int y) {
    // A depth lies between 0 and 1, so a read that writes nothing leaves a value no test expects.
    float depth = -1;
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, device->MacBackBufferFramebuffer());
    // GL counts rows from the bottom while callers count from the top: with a height of 150, row
    // 75 becomes 150 - 1 - 75 = 74.
    gGL.ReadPixels(x, static_cast<GLint>(device->MacPresentParameters().BackBufferHeight) - 1 - y, 1, 1,
                   GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

// Binds no framebuffer itself and reads from whichever one is bound for reading, so DepthAt has to
// be called on the same device first.
GLint StencilAt(IDirect3DDevice_Mac* device, int x, int y) {
    GLint stencil = -1;
    gGL.ReadPixels(x, static_cast<GLint>(device->MacPresentParameters().BackBufferHeight) - 1 - y, 1, 1,
                   GL_STENCIL_INDEX, GL_INT, &stencil);
    return stencil;
}

} // namespace

// Gives the tests a device whose back buffer has a known size and a known colour.
class D3DClear : public D3DFixture {
protected:
    void SetUp() override {
        D3DFixture::SetUp();
        ASSERT_NE(MakeDevice(200, 150), nullptr);
        // The rectangles in the tests are written for this width, so another size has to stop them
        // here rather than fail as a wrong picture.
        ASSERT_EQ(mDevice->MacPresentParameters().BackBufferWidth, 200u);
        // With no rectangles the clear covers the viewport, which on a new device is the whole
        // back buffer.
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kOld, 1.0f, 0), D3D_OK);
    }
};

TEST_F(D3DClear, AViewportOf100At10ClearsOnlyThatSquare) {
    // The members are x, y, width, height and the depth range, so this spans 10 to 110 in both
    // directions, unlike a RECT with the same four numbers.
    const D3DVIEWPORT9 viewport{10, 10, 100, 100, 0, 1};
    ASSERT_EQ(mDevice->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kNew, 1.0f, 0), D3D_OK);
    ExpectPicture(mDevice, {{10, 10, 110, 110}}, "viewport-square");
    EXPECT_FALSE(gGL.IsEnabled(GL_SCISSOR_TEST)) << "the scissor test is off again";
    // The box comes back as x, y, width, height. Index 2 must be the back buffer's 200 again, not
    // the 100 of the viewport the clear was limited to.
    GLint box[4] = {};
    gGL.GetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], 200) << "the device's scissor rectangle is sent again";
}

TEST_F(D3DClear, RectanglesAreClippedToTheViewportAndTheScissor) {
    // A D3DRECT holds corners, not sizes. The second one reaches to 260 x 200, past the back
    // buffer, and must be cut to 200 x 150.
    const D3DRECT rects[2] = {{0, 0, 30, 20}, {150, 100, 260, 200}};
    ASSERT_EQ(mDevice->Clear(2, rects, D3DCLEAR_TARGET, kNew, 1.0f, 0), D3D_OK);
    ExpectPicture(mDevice, {{0, 0, 30, 20}, {150, 100, 200, 150}}, "two-rectangles");

    // Paints the old colour back before the limits are set; afterwards a clear could no longer
    // reach the two rectangles of the first half.
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kOld, 1.0f, 0), D3D_OK);
    const RECT scissor{40, 30, 90, 70};
    ASSERT_EQ(mDevice->SetScissorRect(&scissor), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, 1), D3D_OK);
    // The viewport spans x 50 to 200 and y 0 to 150, the scissor x 40 to 90 and y 30 to 70. What
    // they share is x 50 to 90 and y 30 to 70.
    const D3DVIEWPORT9 viewport{50, 0, 150, 150, 0, 1};
    ASSERT_EQ(mDevice->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kNew, 1.0f, 0), D3D_OK);
    ExpectPicture(mDevice, {{50, 30, 90, 70}}, "viewport-and-scissor");
    EXPECT_TRUE(gGL.IsEnabled(GL_SCISSOR_TEST)) << "the render state keeps it on";
}

TEST_F(D3DClear, ARectangleCoveringTheBackBufferClearsWithoutTheScissor) {
    // The second rectangle lies inside the first, so a single GL clear of the whole buffer does
    // for both.
    const D3DRECT whole[2] = {{0, 0, 200, 150}, {5, 5, 6, 6}};
    GLCallCounter counter;
    ASSERT_EQ(mDevice->Clear(2, whole, D3DCLEAR_TARGET, kNew, 1.0f, 0), D3D_OK);
    EXPECT_EQ(counter.Count("glScissor"), 0u);
    EXPECT_EQ(counter.Count("glClear"), 1u);
    ExpectPicture(mDevice, {{0, 0, 200, 150}}, "whole-rectangle");
}

TEST_F(D3DClear, ACountWithoutRectanglesIsRefusedAndClearsNothing) {
    // A count of 3 with a null list must not be taken as "no rectangles", which would clear the
    // whole viewport.
    EXPECT_EQ(mDevice->Clear(3, nullptr, D3DCLEAR_TARGET, kNew, 1.0f, 0), D3DERR_INVALIDCALL);
    ExpectPicture(mDevice, {}, "count-without-rectangles");
}

TEST_F(D3DClear, ADepthClearKeepsDepthWritesOffAndAStencilClearKeepsItsWriteMask) {
    // GL's own clear obeys the write masks: with these two states it would leave depth alone and
    // change only the low four stencil bits. The device therefore has to open the masks for the
    // clear and put them back.
    ASSERT_EQ(mDevice->SetRenderState(D3DRS_ZWRITEENABLE, 0), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderState(D3DRS_STENCILWRITEMASK, 0x0F), D3D_OK);
    // 0xA5 has bits in both halves. Under the mask 0x0F only the low 5 would arrive, so reading
    // back the full 0xA5 proves that the mask was open.
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.25f, 0xA5), D3D_OK);
    // Has to come before the stencil read, which uses the framebuffer bound here.
    EXPECT_NEAR(DepthAt(mDevice, 100, 75), 0.25f, 1e-5f);
    EXPECT_EQ(StencilAt(mDevice, 100, 75), 0xA5);
    // Starts as the opposite of the expected answer, so a query that writes nothing fails the
    // test.
    GLboolean writes = GL_TRUE;
    gGL.GetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_FALSE(writes);
    GLint mask = 0;
    gGL.GetIntegerv(GL_STENCIL_WRITEMASK, &mask);
    EXPECT_EQ(mask, 0x0F);
    ExpectPicture(mDevice, {}, "depth-only");
    // The other direction: with depth writes on, a clear must not leave them off.
    ASSERT_EQ(mDevice->SetRenderState(D3DRS_ZWRITEENABLE, 1), D3D_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.75f, 0), D3D_OK);
    EXPECT_NEAR(DepthAt(mDevice, 0, 0), 0.75f, 1e-5f);
    gGL.GetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_TRUE(writes);
}

TEST_F(D3DClear, TheDepthStencilSurfaceSwitchesTheDepthTest) {
    IDirect3DSurface9* depth = nullptr;
    // The reference gained here keeps the surface alive while the device has none set.
    ASSERT_EQ(mDevice->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_EQ(mDevice->SetDepthStencilSurface(nullptr), D3D_OK);
    EXPECT_FALSE(gGL.IsEnabled(GL_DEPTH_TEST));
    IDirect3DSurface9* none = nullptr;
    EXPECT_EQ(mDevice->GetDepthStencilSurface(&none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(mDevice->SetDepthStencilSurface(depth), D3D_OK);
    EXPECT_TRUE(gGL.IsEnabled(GL_DEPTH_TEST));
    DWORD on = 0;
    // The render state still answers 1 after the surface was taken away and set again, so GL's
    // depth test depends on the surface as well as on this state.
    ASSERT_EQ(mDevice->GetRenderState(D3DRS_ZENABLE, &on), D3D_OK);
    EXPECT_EQ(on, 1u);
    EXPECT_EQ(depth->Release(), 1u) << "the device holds the other reference";
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
    EXPECT_EQ(mDevice->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    // The pointer is still good after the release above because the device holds its own
    // reference.
    EXPECT_EQ(mDevice->SetRenderTarget(0, depth), D3DERR_INVALIDCALL) << "a depth surface draws no colour";
    back->Release();
}

// A render target draws with the depth buffer of the depth-stencil surface set with it, of the surface's
// depth or GL's nearest (D15S1 has no GL format: 24 and 8 bits), so that targets drawn with one surface share
// its depth; a surface smaller than the target, or none, leaves the target its own 24 and 8 bits.
TEST_F(D3DClear, RenderTargetsDrawWithTheDepthOfTheirDepthStencilSurface) {
    IDirect3DSurface9* first = nullptr;
    IDirect3DSurface9* second = nullptr;
    ASSERT_EQ(mDevice->CreateRenderTarget(32, 32, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, FALSE, &first, nullptr),
              D3D_OK);
    ASSERT_EQ(mDevice->CreateRenderTarget(32, 32, D3DFMT_X1R5G5B5, D3DMULTISAMPLE_NONE, 0, FALSE, &second, nullptr),
              D3D_OK);
    auto* target = static_cast<IDirect3DSurface_Mac*>(first);
    auto depthAt = [](IDirect3DSurface9* surface) {
        float depth = -1;
        // Reads at (3, 3) without turning the row over, since the clears here fill the whole 32 x
        // 32 target and any pixel will do.
        gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<IDirect3DSurface_Mac*>(surface)->MacFramebuffer());
        gGL.ReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    };
    // The last two members are the bits the target must report with the surface set, not the bits
    // that the surface's format names.
    struct Case {
        const char* name;
        D3DFORMAT format;
        UINT size;
        GLint depth;
        GLint stencil;
    };
    const Case cases[] = {
        {"D16", D3DFMT_D16, 32, 16, 0},       {"D15S1", D3DFMT_D15S1, 32, 24, 8},
        {"D24S8", D3DFMT_D24S8, 64, 24, 8},   {"D24X8", D3DFMT_D24X8, 32, 24, 0},
        {"D16 too small", D3DFMT_D16, 16, 24, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DSurface9* depth = nullptr;
        ASSERT_EQ(mDevice->CreateDepthStencilSurface(c.size, c.size, c.format, D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                                     nullptr),
                  D3D_OK);
        ASSERT_EQ(mDevice->SetRenderTarget(0, first), D3D_OK);
        ASSERT_EQ(mDevice->SetDepthStencilSurface(depth), D3D_OK);
        GLint bits[2] = {-1, -1};
        target->MacDepthStencilBits(&bits[0], &bits[1]);
        EXPECT_EQ(bits[0], c.depth);
        EXPECT_EQ(bits[1], c.stencil);
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
        // The second target, drawn with the same surface, finds the depth the first one left.
        ASSERT_EQ(mDevice->SetRenderTarget(0, second), D3D_OK);
        // The 16 x 16 surface cannot serve a 32 x 32 target, so the second target has its own
        // depth there and nothing is known about its value yet.
        if (c.size >= 32) {
            EXPECT_NEAR(depthAt(second), 0.25f, 1e-3f);
        }
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.75f, 0), D3D_OK);
        // Clearing through the second target changes the first one only if they share a depth
        // buffer: 0.75 when shared, still the earlier 0.25 when not. The tolerance is far wider
        // than one step of a 16-bit depth, about 0.000015.
        EXPECT_NEAR(depthAt(first), c.size >= 32 ? 0.75f : 0.25f, 1e-3f);
        ASSERT_EQ(mDevice->SetDepthStencilSurface(nullptr), D3D_OK);
        depth->Release();
    }
    // Without a surface each target has its own depth again.
    ASSERT_EQ(mDevice->SetRenderTarget(0, first), D3D_OK);
    GLint bits[2] = {-1, -1};
    target->MacDepthStencilBits(&bits[0], &bits[1]);
    EXPECT_EQ(bits[0], 24);
    EXPECT_EQ(bits[1], 8);
    // The back buffer becomes the target again before the two render targets are released.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
    back->Release();
    second->Release();
    first->Release();
}

TEST_F(D3DClear, PlainSurfacesLockTheirOwnMemory) {
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(64, 64, D3DFMT_DXT5, D3DPOOL_SYSTEMMEM, &surface, nullptr), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(desc.Usage, 0u);
    EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
    D3DLOCKED_RECT whole{};
    ASSERT_EQ(surface->LockRect(&whole, nullptr, 0), D3D_OK);
    // DXT5 stores 4 x 4 pixels in 16 bytes, so a row of blocks is 64 / 4 * 16 = 256 bytes, and the
    // pitch counts rows of blocks rather than rows of pixels.
    EXPECT_EQ(whole.Pitch, 256);
    // A left edge of 2 falls inside a block, and a block cannot be addressed in part.
    const RECT unaligned{2, 0, 10, 4};
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, &unaligned, 0), D3DERR_INVALIDCALL);
    const RECT aligned{4, 4, 12, 8};
    ASSERT_EQ(surface->LockRect(&locked, &aligned, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 256);
    // Pixel (4, 4) is one row of blocks down, 256 bytes, and one block across, 16 bytes.
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits), static_cast<uint8_t*>(whole.pBits) + 256 + 16);
    // Its edges are multiples of 4, so only the right edge of 68, past the width of 64, can be the
    // reason for the refusal.
    const RECT outside{0, 0, 68, 4};
    EXPECT_EQ(surface->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL) << "a rectangle past the surface";
    EXPECT_EQ(surface->LockRect(nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface->UnlockRect(), D3D_OK);
    void* container = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(surface->GetContainer(IID_IDirect3DTexture9, &container), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface->GetType(), D3DRTYPE_SURFACE);
    void* view = nullptr;
    ASSERT_EQ(surface->QueryInterface(IID_IDirect3DSurface9, &view), D3D_OK);
    EXPECT_EQ(view, static_cast<void*>(surface));
    surface->Release();
    EXPECT_EQ(surface->QueryInterface(IID_IDirect3DTexture9, &view), E_NOINTERFACE);
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(surface->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, static_cast<IDirect3DDevice9*>(mDevice));
    owner->Release();
    // A count of 0 also shows that the references gained from QueryInterface and GetDevice were
    // the only extra ones.
    EXPECT_EQ(surface->Release(), 0u);

    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(10, 3, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr), D3D_OK);
    D3DLOCKED_RECT first{};
    D3DLOCKED_RECT second{};
    ASSERT_EQ(surface->LockRect(&first, nullptr, 0), D3D_OK);
    // Fills all 120 bytes, so the memory handed out has to cover the whole 10 x 3 surface at four
    // bytes a pixel.
    std::memset(first.pBits, 0x7F, 10 * 3 * 4);
    ASSERT_EQ(surface->LockRect(&second, nullptr, 0), D3D_OK);
    EXPECT_EQ(first.pBits, second.pBits) << "two locks hand out the same memory";
    EXPECT_EQ(first.Pitch, 40);
    EXPECT_EQ(surface->Release(), 0u);
    // Creation succeeds even for a format whose pixels cannot be locked, so a caller learns of it
    // only from LockRect.
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr), D3D_OK);
    EXPECT_EQ(surface->LockRect(&first, nullptr, 0), D3DERR_INVALIDCALL) << "no 24-bit pixels";
    EXPECT_EQ(surface->Release(), 0u);
}
