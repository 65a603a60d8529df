/*
 * Checks cBackbufferAsVXBuffer, which presents a render target surface as a pixel buffer, against
 * the Direct3D 9 device shared by the tests. The fixture makes a fresh view for each test;
 * surfaces are wrapped by WrapSurface, handed to InitForBackBuffer and then queried through the
 * view. The tests cover the view before it has a surface, while it moves from one surface to
 * another, and its bookkeeping of locks and colour keys, which needs no surface.
 */
#include <gtest/gtest.h>

#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"

namespace draw2dtest {
namespace {

// A device-side render target over a Direct3D surface of the shared device.
cISurface* WrapSurface(IDirect3DSurface9* surface) {
    cIVXUnknown* object = VXCOM_nVXGraphic4_CreatecRenderTargetDX();
    void* out = nullptr;
    EXPECT_TRUE(object->QueryInterface(cISurfaceDX::kIID, &out));
    auto* dx = static_cast<cISurfaceDX*>(out);
    dx->InitDirect(&SharedDevice(), surface);
    cISurface* wrapped = dx->AsISurface();
    // The reference taken here must come before dx->Release(), which gives back the one
    // QueryInterface added; otherwise the object could be deleted before it is returned. The
    // caller owns this reference.
    wrapped->AddRef();
    dx->Release();
    return wrapped;
}

class BackbufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        view = new cBackbufferAsVXBuffer();
        view->AddRef();
    }
    void TearDown() override {
        // The view goes first, so the surfaces in the list outlive whatever it still holds of
        // them.
        view->Release();
        for (cISurface* s : surfaces) {
            s->Release();
        }
    }
    cISurface* RenderTarget(uint32_t width, uint32_t height, D3DFORMAT format) {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(SharedDevice().Real()->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                             &surface, nullptr),
                  D3D_OK);
        cISurface* wrapped = WrapSurface(surface);
        // The wrapper has to keep the surface alive from here on. The list then owns the wrapper's
        // one reference, so tests must not release the result themselves.
        surface->Release();
        surfaces.push_back(wrapped);
        return wrapped;
    }

    cBackbufferAsVXBuffer* view = nullptr;
    std::vector<cISurface*> surfaces;
};

TEST_F(BackbufferTest, BeforeSetUpItIsASixteenBitBufferOfNoSize) {
    EXPECT_FALSE(view->IsReady());
    EXPECT_EQ(view->GetColorType().colorType, cVXBufferColorType::kColorTypeAny16);
    EXPECT_EQ(view->GetBitsPerPixel(), 16u);
    EXPECT_EQ(view->Width(), 0u);
    uint8_t r = 0, g = 0, b = 0;
    // Without a surface there is no format to convert through, so the call reports failure instead
    // of making up a colour.
    EXPECT_FALSE(view->ConvertNativeValueToRGB(0, r, g, b));
    void* out = nullptr;
    EXPECT_FALSE(view->GetRawSurface(cISurfaceDX::kIID, &out));
}

TEST_F(BackbufferTest, OnTheBackBufferItTakesItsSizeAndConvertsThroughItsFormat) {
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(SharedDevice().Real()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    cISurface* backBuffer = WrapSurface(back);
    back->Release();
    surfaces.push_back(backBuffer);
    EXPECT_TRUE(view->InitForBackBuffer(backBuffer));
    EXPECT_TRUE(view->IsReady());
    EXPECT_EQ(view->GetBufferArea(), (cKJRect{0, 0, 800, 600}));
    EXPECT_EQ(view->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(view->GetBitsPerPixel(), 32u);
    EXPECT_EQ(view->GetBytesPerPixel(), 4u);
    // The raw view hands out the device surface it holds.
    void* out = nullptr;
    ASSERT_TRUE(view->QueryInterface(cIVXRawBuffer::kIID, &out));
    auto* raw = static_cast<cIVXRawBuffer*>(out);
    EXPECT_TRUE(raw->IsBackBuffer());
    void* surface = nullptr;
    ASSERT_TRUE(raw->GetRawSurface(cISurfaceDX::kIID, &surface));
    EXPECT_EQ(static_cast<cISurfaceDX*>(surface)->AsISurface(), backBuffer);
    // GetRawSurface and the QueryInterface above each handed out a reference; both are returned
    // before the view moves to another surface.
    static_cast<cISurfaceDX*>(surface)->Release();
    raw->Release();

    // Conversions follow the surface's format, not the colour type reported.
    view->InitForBackBuffer(RenderTarget(16, 8, D3DFMT_A8R8G8B8));
    EXPECT_EQ(view->Width(), 16u);
    // The three channels carry no alpha, so the native value gets an opaque FF on top.
    EXPECT_EQ(view->ConvertRGBValueToNative(0x12, 0x34, 0x56), 0xFF123456u);
    uint8_t r = 0, g = 0, b = 0;
    EXPECT_TRUE(view->ConvertNativeValueToRGB(0xFF123456u, r, g, b));
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0x34);
    EXPECT_EQ(b, 0x56);
    view->InitForBackBuffer(RenderTarget(4, 4, D3DFMT_R5G6B5));
    EXPECT_EQ(view->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB8888);
    // Full red is 31 << 11 = 0xF800 and full blue is 31 = 0x001F, which together make 0xF81F in
    // 5:6:5.
    EXPECT_EQ(view->ConvertRGBValueToNative(0xFF, 0, 0xFF), 0xF81Fu);

    EXPECT_TRUE(view->Shutdown());
    EXPECT_FALSE(view->IsReady());
}

TEST_F(BackbufferTest, LocksCountWritesAndKeysAreKeptButNotReported) {
    EXPECT_TRUE(view->Lock(cIVXBuffer::kLockWrite));
    EXPECT_TRUE(view->Lock(cIVXBuffer::kLockReadPixels));
    EXPECT_TRUE(view->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill));
    // The first and third locks include kLockWrite and count; the read lock does not, so three
    // locks give 2.
    EXPECT_EQ(view->GetChangeCounter(), 2u);
    EXPECT_FALSE(view->IsLocked());
    EXPECT_TRUE(view->Unlock(0));

    uint32_t key = 0;
    EXPECT_FALSE(view->GetTransparentColor(key));
    view->SetTransparency(0x00FF00FF);
    EXPECT_TRUE(view->GetTransparentColor(key));
    EXPECT_EQ(key, 0x00FF00FFu);
    // The stored key comes back through GetTransparentColor alone; the two general transparency
    // queries go on answering false while it is set.
    EXPECT_FALSE(view->GetTransparency());
    EXPECT_FALSE(view->IsPixelTransparent(0, 0));
    view->RemoveTransparency();
    EXPECT_FALSE(view->GetTransparentColor(key));

    // No software drawing.
    EXPECT_FALSE(view->Fill(0xFFFFFFFF, nullptr));
    EXPECT_FALSE(view->DrawLine(0, 0, 5, 5, 0, 1));
    EXPECT_EQ(view->GetColorSurfaceBits(), nullptr);
}

TEST_F(BackbufferTest, QueryInterfaceAnswersItsViewsAndRefusesANullOut) {
    for (uint32_t iid : {cIVXUnknown::kIID, cIVXBuffer::kIID, cIVXRawBuffer::kIID, 0x12345678u}) {
        EXPECT_FALSE(view->QueryInterface(iid, nullptr)) << std::hex << iid;
    }
    void* out = nullptr;
    ASSERT_TRUE(view->QueryInterface(cIVXBuffer::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXBuffer*>(view));
    // Returns the reference the successful query added; the fixture's own is left for TearDown.
    view->Release();
    EXPECT_FALSE(view->QueryInterface(0x12345678u, &out));
}

} // namespace
} // namespace draw2dtest
