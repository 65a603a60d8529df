/*
 * Tests copying between drawable surfaces and choosing the render target. The target is painted in
 * two colours, so a copy that came out upside down would show, and the back buffer is read back as
 * an image to check single pixels. Refused calls are followed by a check that nothing changed.
 * Surfaces handed out by the device carry a reference, which the tests release at the end.
 */
#include "d3demu/tests/D3DTestSupport.h"

using d3dtest::D3DFixture;
using d3dtest::Image;

class D3DStretch : public D3DFixture {};

// Covers a scaled copy of the whole surface, an unscaled copy between rectangles, and the refused
// combinations, in that order. Colours are written with red in the top byte, so 0xFF0000FF is
// opaque red.
TEST_F(D3DStretch, CopiesStayUprightScaledOrNotAndSurfacesThatAreNotDrawnIntoAreRefused) {
    ASSERT_TRUE(MakeDevice(64, 64));
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(mDevice->GetRenderTarget(0, &back), D3D_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(mDevice->CreateRenderTarget(32, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    // The target: red above, blue below.
    ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
    const D3DRECT top{0, 0, 32, 16};
    const D3DRECT bottom{0, 16, 32, 32};
    ASSERT_EQ(mDevice->Clear(1, &top, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(mDevice->Clear(1, &bottom, D3DCLEAR_TARGET, 0x0000FFFF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
    // Green appears nowhere in the target, so any green pixel left later was not touched by the
    // copy.
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF00FF, 1.0f, 0), D3D_OK);

    // Scaled to the whole back buffer: red stays on top.
    ASSERT_EQ(mDevice->StretchRect(target, nullptr, back, nullptr, D3DTEXF_POINT), D3D_OK);
    Image image = d3dtest::ReadBackBuffer(mDevice);
    EXPECT_EQ(image.At(5, 5)[0], 255);
    EXPECT_EQ(image.At(5, 5)[2], 0);
    // The scale is 2, so the colour edge moves from row 16 to row 32. Row 30 comes from source row
    // 15, still red, and row 34 from row 17, already blue.
    EXPECT_EQ(image.At(60, 30)[0], 255);
    EXPECT_EQ(image.At(5, 34)[2], 255);
    EXPECT_EQ(image.At(60, 60)[2], 255);

    // Unscaled into a rectangle: only that rectangle changes.
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF00FF, 1.0f, 0), D3D_OK);
    const RECT part{0, 8, 32, 24}; // 8 rows of red over 8 of blue
    // Also 32 by 16, so nothing is scaled: red lands on rows 20 to 27 and blue on rows 28 to 35.
    const RECT place{10, 20, 42, 36};
    ASSERT_EQ(mDevice->StretchRect(target, &part, back, &place, D3DTEXF_NONE), D3D_OK);
    image = d3dtest::ReadBackBuffer(mDevice);
    EXPECT_EQ(image.At(10, 20)[0], 255);
    EXPECT_EQ(image.At(41, 27)[0], 255);
    EXPECT_EQ(image.At(10, 28)[2], 255);
    EXPECT_EQ(image.At(41, 35)[2], 255);
    EXPECT_EQ(image.At(9, 20)[1], 255);  // left of it
    EXPECT_EQ(image.At(10, 19)[1], 255); // above it
    EXPECT_EQ(image.At(10, 36)[1], 255); // below it

    // Refused: onto itself, from a surface that is not drawn into, rectangles outside the surfaces.
    EXPECT_EQ(mDevice->StretchRect(target, nullptr, target, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr),
              D3D_OK);
    EXPECT_EQ(mDevice->StretchRect(plain, nullptr, back, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(target, nullptr, plain, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // One column too wide for the 32 pixel target, so it is refused and not clipped.
    const RECT outside{0, 0, 33, 32};
    EXPECT_EQ(mDevice->StretchRect(target, &outside, back, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // Left equals right, so the rectangle has no area.
    const RECT empty{5, 5, 5, 9};
    EXPECT_EQ(mDevice->StretchRect(target, nullptr, back, &empty, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // Compares the whole picture with the one taken before the refused calls, so even a partial
    // copy would be noticed.
    EXPECT_EQ(d3dtest::ReadBackBuffer(mDevice).rgba, image.rgba);

    EXPECT_EQ(plain->Release(), 0u);
    EXPECT_EQ(target->Release(), 0u);
    back->Release();
}

TEST_F(D3DStretch, OnlyIndexZeroTakesATarget) {
    ASSERT_TRUE(MakeDevice(64, 64));
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(mDevice->GetRenderTarget(0, &back), D3D_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(mDevice->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    // A surface is refused at index 1, while null is accepted there and at index 3, so code that
    // clears the extra targets keeps working. Index 0 is the reverse: it must have a surface.
    EXPECT_EQ(mDevice->SetRenderTarget(1, target), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetRenderTarget(1, nullptr), D3D_OK);
    EXPECT_EQ(mDevice->SetRenderTarget(3, nullptr), D3D_OK);
    EXPECT_EQ(mDevice->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    IDirect3DSurface9* current = nullptr;
    ASSERT_EQ(mDevice->GetRenderTarget(0, &current), D3D_OK);
    EXPECT_EQ(current, back); // nothing changed
    // GetRenderTarget added a reference of its own, separate from the one held through back.
    current->Release();
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(mDevice->GetViewport(&viewport), D3D_OK);
    // Changing the target resets the viewport to its size, so 16 here would reveal a switch that
    // was reported as refused.
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(target->Release(), 0u);
    back->Release();
}
