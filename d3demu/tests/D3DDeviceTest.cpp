/*
 * Takes a device through creation, reset, drawing, presenting and release, and checks what it
 * answers along the way. The tests use the shared fixture directly: MakeDevice opens a window,
 * found last in mWindows, and makes a device on it. Getters that hand out an interface add a
 * reference, so the tests release what they get and then check that the final count is 0. A test
 * that releases the fixture's device itself also sets mDevice to null.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "d3demu/tests/D3DTestSupport.h"
#include "host/VXHostGL.h"
#include "shell/KRNHost.h"
#include "shell/Win32Window.h"

using d3demu::GLCallCounter;
using d3dtest::D3DFixture;

// Takes the expected size from the window's client area, not from the numbers passed in, and
// follows it through the presentation parameters, back buffer, viewport and scissor.
TEST_F(D3DFixture, AWindowedDeviceOfWidthZeroTakesItsWindowsSize) {
    IDirect3DDevice_Mac* device = MakeDevice(320, 200);
    ASSERT_NE(device, nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(mWindows.back(), &client));
    EXPECT_EQ(device->MacPresentParameters().BackBufferWidth, static_cast<UINT>(client.right - client.left));
    EXPECT_EQ(device->MacPresentParameters().BackBufferHeight, static_cast<UINT>(client.bottom - client.top));
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, static_cast<UINT>(client.right - client.left));
    EXPECT_EQ(desc.Height, static_cast<UINT>(client.bottom - client.top));
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    back->Release();
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, desc.Width);
    // A new device answers 0 for both ends of the depth range, so code that reads the viewport,
    // changes it and sets it again must fill in MaxZ itself.
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 0.0f);
    RECT scissor{};
    ASSERT_EQ(device->GetScissorRect(&scissor), D3D_OK);
    EXPECT_EQ(scissor.right, static_cast<LONG>(desc.Width));
    EXPECT_TRUE(device->MacContext()->OnWindow()) << "the context draws in the device's window";
}

TEST_F(D3DFixture, DepthFormatsGiveTheirBuffersAndD32Succeeds) {
    // Depth is a lower limit, since GL may give more bits than asked for, but stencil must match
    // exactly. D32 is content with 24 bits.
    struct Case {
        D3DFORMAT format;
        GLint minDepth;
        GLint stencil;
    } cases[] = {{D3DFMT_D32, 24, 0}, {D3DFMT_D24S8, 24, 8}, {D3DFMT_D16, 16, 0}, {D3DFMT_D15S1, 15, 8}};
    for (const Case& c : cases) {
        IDirect3DDevice_Mac* device = MakeDevice(64, 48, 0, 0, c.format);
        ASSERT_NE(device, nullptr) << c.format;
        EXPECT_GE(device->MacDepthBits(), c.minDepth) << c.format;
        EXPECT_EQ(device->MacStencilBits(), c.stencil) << c.format;
        IDirect3DSurface9* depth = nullptr;
        ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(depth->GetDesc(&desc), D3D_OK);
        // The surface reports the format that was asked for, even where GL's buffer has other
        // bits: D32 stays D32.
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Usage, D3DUSAGE_DEPTHSTENCIL);
        EXPECT_EQ(desc.Width, 64u);
        // Given back before the device is released, so that the device's count of 0 below is not
        // disturbed by it.
        depth->Release();
        EXPECT_EQ(device->Release(), 0u);
        // The device is gone; the fixture must not keep a pointer to it when the next case makes
        // another.
        mDevice = nullptr;
    }
}

TEST_F(D3DFixture, AnUnchangedResetMakesNoGLCallAndAChangedOneRetargetsTheBackBuffer) {
    IDirect3DDevice_Mac* device = MakeDevice(200, 100);
    ASSERT_NE(device, nullptr);
    D3DPRESENT_PARAMETERS same = device->MacPresentParameters();
    same.AutoDepthStencilFormat = D3DFMT_D16; // not compared
    {
        // Lives only for this block, so that the larger reset further down is not counted.
        GLCallCounter counter;
        EXPECT_EQ(device->Reset(&same), D3D_OK);
        EXPECT_EQ(counter.Total(), 0u);
    }
    EXPECT_EQ(device->Reset(nullptr), D3DERR_INVALIDCALL);

    // The chain is fetched before the size changes, to show further down that a chain already
    // handed out reports the new size.
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->GetSwapChain(0, &chain), D3D_OK);
    D3DPRESENT_PARAMETERS bigger = device->MacPresentParameters();
    bigger.BackBufferWidth = 300;
    bigger.BackBufferHeight = 150;
    ASSERT_EQ(device->Reset(&bigger), D3D_OK);
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // After the reset the device must draw into the new back buffer, not into the surface that was
    // its target before.
    EXPECT_EQ(target, back);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(target->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 300u);
    EXPECT_EQ(desc.Height, 150u);
    target->Release();
    back->Release();
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 300u);
    EXPECT_EQ(viewport.Height, 150u);
    D3DPRESENT_PARAMETERS reported{};
    ASSERT_EQ(chain->GetPresentParameters(&reported), D3D_OK);
    EXPECT_EQ(reported.BackBufferWidth, 300u);
    // The last outside reference is gone, yet the reset did not replace the chain object behind
    // it.
    EXPECT_EQ(chain->Release(), 0u);

    // The framebuffer has the new size: a clear reaches its far corner.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF00FF, 1.0f, 0), D3D_OK);
    const d3dtest::Image image = d3dtest::ReadBackBuffer(device);
    ASSERT_EQ(image.width, 300);
    // Pixel (299, 149) is the last one of a 300 x 150 picture and lies outside the old 200 x 100.
    // Index 1 is green, which the clear colour sets to 255.
    EXPECT_EQ(image.At(299, 149)[1], 255);

    // A windowed reset of width 0 takes the window's size again.
    D3DPRESENT_PARAMETERS zero = bigger;
    zero.BackBufferWidth = 0;
    zero.BackBufferHeight = 0;
    ASSERT_EQ(device->Reset(&zero), D3D_OK);
    RECT client{};
    GetClientRect(mWindows.back(), &client);
    // A client rectangle starts at 0, so its right edge is the width.
    EXPECT_EQ(device->MacPresentParameters().BackBufferWidth, static_cast<UINT>(client.right));
}

// Untransformed vertices go through the projection GetTransform answers: identity on a fresh
// device, the stored one after a reset, never the pixel projection kept for pretransformed ones.
TEST_F(D3DFixture, UntransformedVerticesUseTheProjectionGetTransformAnswersAfterCreationAndReset) {
    struct Case {
        const char* name;
        float stored;    // x and y scale of a projection set before the reset; 0 sets none
        UINT resetWidth; // 0 keeps the device as created
        UINT resetHeight;
        float extent; // the quad's corners at plus and minus this, in untransformed units
    } cases[] = {
        {"fresh device", 0, 0, 0, 0.5f},
        {"reset without a projection", 0, 96, 48, 0.5f},
        {"reset with a stored projection", 0.5f, 96, 48, 1.0f},
    };
    struct Vertex {
        float x, y, z;
        D3DCOLOR colour;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DDevice_Mac* device = MakeDevice(64, 64);
        ASSERT_NE(device, nullptr);
        // Starts as the identity, which is what a device without a stored projection has to
        // answer.
        D3DMATRIX projection{};
        for (int i = 0; i < 4; ++i)
            projection.m[i][i] = 1.0f;
        if (c.stored != 0) {
            // Only x and y are scaled, so the depth of the quad stays the same in all cases.
            projection.m[0][0] = projection.m[1][1] = c.stored;
            ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
        }
        if (c.resetWidth != 0) {
            // Copies the current parameters so that the size is the only thing the reset changes.
            D3DPRESENT_PARAMETERS resized = device->MacPresentParameters();
            resized.BackBufferWidth = c.resetWidth;
            resized.BackBufferHeight = c.resetHeight;
            ASSERT_EQ(device->Reset(&resized), D3D_OK);
        }
        D3DMATRIX answered{};
        ASSERT_EQ(device->GetTransform(D3DTS_PROJECTION, &answered), D3D_OK);
        // A comparison byte by byte is fair because the matrix should come back as stored, without
        // any arithmetic in between.
        EXPECT_EQ(std::memcmp(&answered, &projection, sizeof answered), 0);

        // With lighting on, the vertex colours would not be used as they are; depth testing and
        // culling are switched off so that neither can hide the quad.
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
        const float e = c.extent;
        // The corners end up at plus and minus 0.5 in every case: 0.5 under the identity, or 1.0
        // scaled by 0.5. One expected rectangle therefore serves all three.
        const Vertex quad[] = {{-e, -e, 0.5f, 0xFF00FF00},
                               {e, -e, 0.5f, 0xFF00FF00},
                               {-e, e, 0.5f, 0xFF00FF00},
                               {e, e, 0.5f, 0xFF00FF00}};
        ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);

        // The quad covers the middle half of the back buffer in each direction, and nothing else.
        const d3dtest::Image image = d3dtest::ReadBackBuffer(device);
        // The bounds start inside out, so the first drawn pixel sets all four. If nothing was
        // drawn they stay impossible, with right at -1, and the comparison fails.
        int left = image.width, top = image.height, right = -1, bottom = -1, drawn = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = image.At(x, y);
                // Index 1 is green and 2 is blue. The quad has full green, while the red of the
                // clear has none.
                if (p[1] == 255 && p[2] == 0) {
                    ++drawn;
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            }
        const int w = image.width;
        const int h = image.height;
        EXPECT_EQ(w, static_cast<int>(c.resetWidth != 0 ? c.resetWidth : 64));
        // For 96 x 48 the quad fills columns 24 to 71 and rows 12 to 35; for 64 x 64 it fills 16
        // to 47 both ways.
        EXPECT_EQ((std::vector<int>{left, top, right, bottom}),
                  (std::vector<int>{w / 4, h / 4, 3 * w / 4 - 1, 3 * h / 4 - 1}));
        // The bounds alone would miss holes. For 96 x 48 the count must be 48 * 24 = 1152, the
        // full area of the rectangle.
        EXPECT_EQ(drawn, (w / 2) * (h / 2));
        EXPECT_EQ(device->Release(), 0u);
        mDevice = nullptr;
    }
}

TEST_F(D3DFixture, TheDeviceAndSwapChainAnswerTheirOwnInterfacesOnly) {
    IDirect3DDevice_Mac* device = MakeDevice(64, 64);
    ASSERT_NE(device, nullptr);
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->GetSwapChain(0, &chain), D3D_OK);
    IDirect3DSwapChain9* again = nullptr;
    ASSERT_EQ(device->GetSwapChain(0, &again), D3D_OK);
    EXPECT_EQ(chain, again) << "one swap chain, a new reference per call";
    again->Release();
    // Converted to the interface type once, so that the table holds the same address that
    // QueryInterface is expected to return.
    IDirect3DDevice9* face = device;
    struct Case {
        IUnknown* object;
        const IID* id;
        HRESULT result;
    } cases[] = {{face, &IID_IUnknown, D3D_OK},
                 {face, &IID_IDirect3DDevice9, D3D_OK},
                 {face, &IID_IDirect3D9, E_NOINTERFACE},
                 {chain, &IID_IUnknown, D3D_OK},
                 {chain, &IID_IDirect3DSwapChain9, D3D_OK},
                 {chain, &IID_IDirect3DDevice9, E_NOINTERFACE}};
    for (const Case& c : cases) {
        // Begins as a marker that is not null, so a refusal passes only if the call itself writes
        // null.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(c.object->QueryInterface(*c.id, &out), c.result);
        if (c.result == D3D_OK) {
            EXPECT_EQ(out, static_cast<void*>(c.object));
            // A successful query added a reference, which has to go back or the chain's count
            // below would not reach 0.
            c.object->Release();
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
    EXPECT_EQ(chain->Release(), 0u);
    IDirect3DSwapChain9* none = nullptr;
    EXPECT_EQ(device->GetSwapChain(1, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
    D3DPRESENT_PARAMETERS parameters{};
    EXPECT_EQ(device->CreateAdditionalSwapChain(&parameters, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
    IDirect3DQuery9* query = nullptr;
    // The call reports success but hands out no object, so a caller has to test the pointer and
    // not only the result. State blocks below behave the same way.
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    EXPECT_EQ(query, nullptr);
    IDirect3DStateBlock9* block = nullptr;
    EXPECT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(device->GetNumberOfSwapChains(), 1u);
}

TEST_F(D3DFixture, CreationRefusesMissingArgumentsAndBadAdapters) {
    HWND hwnd = MakeWindow(32, 32);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.Windowed = TRUE;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    // Unlike QueryInterface, a refused creation leaves the caller's pointer untouched, and this
    // marker makes that visible.
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(0x1);
    // Each of the four calls spoils one argument, in turn the window, the parameters, the place
    // for the result and the adapter number, so no refusal can hide behind another.
    EXPECT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, 0, nullptr, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, 0, &parameters, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->CreateDevice(1, D3DDEVTYPE_HAL, hwnd, 0, &parameters, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(device, reinterpret_cast<IDirect3DDevice9*>(0x1));
    // The one reference left is the fixture's own.
    EXPECT_EQ(dynamic_cast<IDirect3D_Mac*>(mD3D)->RefCount(), 1) << "a failed creation gives its reference back";
}

TEST_F(D3DFixture, TheDeviceKnowsItsCreationAndAnswersTheFixedCalls) {
    IDirect3DDevice_Mac* device = MakeDevice(80, 60);
    ASSERT_NE(device, nullptr);
    D3DDEVICE_CREATION_PARAMETERS creation{};
    ASSERT_EQ(device->GetCreationParameters(&creation), D3D_OK);
    EXPECT_EQ(creation.AdapterOrdinal, 0u);
    EXPECT_EQ(creation.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(creation.hFocusWindow, mWindows.back());
    EXPECT_EQ(creation.BehaviorFlags, D3DCREATE_HARDWARE_VERTEXPROCESSING);
    EXPECT_EQ(device->GetCreationParameters(nullptr), D3DERR_INVALIDCALL);
    IDirect3D9* d3d = nullptr;
    ASSERT_EQ(device->GetDirect3D(&d3d), D3D_OK);
    EXPECT_EQ(d3d, mD3D);
    // GetDirect3D added a reference to the object that the fixture still owns.
    d3d->Release();
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    // The display mode answers with the width the device was made with, 80, and not with that of a
    // screen.
    EXPECT_EQ(mode.Width, 80u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->GetAvailableTextureMem(), dynamic_cast<IDirect3D_Mac*>(mD3D)->GetMacAdapter(0).textureMemory);
    EXPECT_EQ(device->ShowCursor(FALSE), TRUE);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // This expectation is tied to the software renderer the tests run on; under a driver from
    // either vendor the kind would be another.
    EXPECT_EQ(device->MacRendererKind(), 0xFFFFu) << "llvmpipe is neither ATI nor NVIDIA";
    EXPECT_EQ(device->MacTextureUnitCount(), 8u);
    EXPECT_EQ(device->MacMaxLights(), 8u);
    // Made just before the call, so that only the blits of this one Present are counted.
    GLCallCounter counter;
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(counter.Count("glBlitFramebuffer"), 1u) << "the back buffer goes to the window";
}

TEST_F(D3DFixture, MultisampledBackBuffersHaveTheirSamplesAndPresentResolvesThem) {
    // One window serves the three devices in turn, so each device has to be gone before the next
    // is made.
    HWND hwnd = MakeWindow(64, 64);
    struct Case {
        D3DMULTISAMPLE_TYPE type;
        // The fewest samples the framebuffer may have. A request for 9 is met by anything from 4
        // to 8, while no multisampling must give exactly 0.
        GLint samples;
    } cases[] = {{D3DMULTISAMPLE_NONE, 0}, {D3DMULTISAMPLE_2_SAMPLES, 2}, {D3DMULTISAMPLE_9_SAMPLES, 4}};
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.Windowed = TRUE;
        parameters.hDeviceWindow = hwnd;
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        parameters.MultiSampleType = c.type;
        IDirect3DDevice9* device = nullptr;
        ASSERT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, 0, &parameters, &device), D3D_OK) << c.type;
        auto* own = dynamic_cast<IDirect3DDevice_Mac*>(device);
        // GL answers GL_SAMPLES for the framebuffer bound for drawing, so the back buffer has to
        // be bound before the query.
        d3demu::gGL.BindFramebuffer(GL_FRAMEBUFFER, own->MacBackBufferFramebuffer());
        GLint samples = -1;
        d3demu::gGL.GetIntegerv(GL_SAMPLES, &samples);
        EXPECT_GE(samples, c.samples) << c.type;
        EXPECT_LE(samples, c.samples == 0 ? 0 : 8) << c.type;
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // A wrong resolve of the samples would show up here as a GL error, since the picture in
        // the window is not read back.
        EXPECT_EQ(d3demu::gGL.GetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.type;
        EXPECT_EQ(device->Release(), 0u);
    }
}

TEST_F(D3DFixture, AGammaRampSetsTheHostsGammaUntilTheDeviceGoes) {
    std::vector<float> levels;
    // The observer writes into a local vector through a reference, so it is taken off again at the
    // end, before the vector goes.
    d3dtest::TheHost().displays.SetGammaObserver([&](float level) { levels.push_back(level); });
    IDirect3DDevice_Mac* device = MakeDevice(32, 32);
    ASSERT_NE(device, nullptr);
    D3DGAMMARAMP ramp{};
    // The ramp rises in a straight line to 255 * 128 = 32640, about half of the full 65535, which
    // the host should see as a level of about one half.
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(i * 128);
    device->SetGammaRamp(0, 0, &ramp);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_NEAR(levels[0], 127 / 256.0f, 1e-6f);
    // Releasing the device is what has to trigger the second report; nothing else in the test
    // touches the gamma.
    EXPECT_EQ(device->Release(), 0u);
    mDevice = nullptr;
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1], 1.0f) << "the system gamma is back";
    d3dtest::TheHost().displays.SetGammaObserver(nullptr);
}

TEST_F(D3DFixture, AWindowOnlyInMemoryGetsAHiddenDrawable) {
    vx::host::NullWindowFactory memory;
    // Set before MakeDevice, because the window is made inside that call and must come from this
    // factory.
    KRN::SetWindowFactory(&memory);
    IDirect3DDevice_Mac* device = MakeDevice(40, 30);
    ASSERT_NE(device, nullptr);
    // With no real window to draw in, the context must say so, and clearing and reading back have
    // to work all the same.
    EXPECT_FALSE(device->MacContext()->OnWindow());
    EXPECT_EQ(device->MacPresentParameters().BackBufferWidth, 40u);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FFFF, 1.0f, 0), D3D_OK);
    // Pixel (39, 29) is the last one of the 40 x 30 buffer, and index 2 is blue, the colour of the
    // clear.
    EXPECT_EQ(d3dtest::ReadBackBuffer(device).At(39, 29)[2], 255);
    EXPECT_EQ(device->Release(), 0u);
    mDevice = nullptr;
    // These windows came from the local factory, so they are destroyed while it still exists,
    // after the device that used them. Emptying the list leaves the fixture no handles to windows
    // that are gone.
    for (HWND hwnd : mWindows)
        DestroyWindow(hwnd);
    mWindows.clear();
    // The shell keeps a pointer to the factory, so the host's own one must be back before the
    // local object leaves scope.
    KRN::SetWindowFactory(d3dtest::TheHost().windows.get());
}
