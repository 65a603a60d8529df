/*
 * Builds a complete Direct3D device on an SDL window for the device-state tests and takes it down
 * again. The constructor works upwards from host services and framework through Direct3D, window
 * and device to the enumeration, resource manager and device state, each step using the ones
 * before it. A failing step records its reason through Fail and ends the set-up, leaving later
 * members null, which the destructor allows for. The host services are process-wide and cleared by
 * the destructor, so the lifetimes of two devices must not overlap.
 */
#include "testing/VXTestDevice.h"

#include <algorithm>
#include <cstdlib>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "framework/KJServiceGetters.h"
#include "host/VXHostDisplay.h"
#include "host/VXHostWindow.h"
#include "host/VXPreferences.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNSystemVersion.h"
#include "shell/Win32Window.h"

namespace vx::testing {

namespace {

using namespace nVXGraphic4;

// The SDL windows of the whole run (SDL's offscreen driver unless SDL_VIDEODRIVER names another) and
// in-memory displays.
struct Host {
    std::unique_ptr<vx::host::WindowFactory> windows;
    vx::host::NullDisplayServices displays;
    std::unique_ptr<vx::host::Preferences> preferences;
};

// Made on first use and never deleted, so the window factory and preferences outlast each device
// and serve the next one. The setenv passes 0 for overwrite, which keeps an SDL_VIDEODRIVER set by
// the caller, and it has to precede the factory.
Host& TheHost() {
    static Host* host = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        auto* made = new Host();
        made->windows = vx::host::CreateSDLWindowFactory();
        made->preferences = std::make_unique<vx::host::Preferences>("DeviceStateTests");
        return made;
    }();
    return *host;
}

// Answers 0 to every message, window creation included, and does no default handling.
LRESULT QuietProcedure(HWND, UINT, WPARAM, LPARAM) { return 0; }

} // namespace

TestSurface::TestSurface(IDirect3DSurface9* surface)
    : TestAllocResource(surface, {kDirect3DSurfaceIID, 0xCB60E61D}) {
    // The size comes from the surface itself; with a null surface or a failed GetDesc it stays 0
    // by 0.
    D3DSURFACE_DESC description{};
    if (surface != nullptr && surface->GetDesc(&description) == D3D_OK) {
        mWidth = static_cast<int32_t>(description.Width);
        mHeight = static_cast<int32_t>(description.Height);
    }
}

TestTexture::TestTexture(IDirect3DBaseTexture9* texture, int32_t width, int32_t height)
    : TestAllocResource(texture, {kDirect3DBaseTextureIID, cITextureBase::kD3DTextureIID}), mWidth(width),
      mHeight(height) {}

// Vertex and index buffers share one wrapper over IUnknown; only the interface id it answers to
// tells them apart.
TestVertexBuffer::TestVertexBuffer(IDirect3DVertexBuffer9* buffer)
    : TestAllocResource(buffer, {kDirect3DVertexBufferIID}) {}

TestVertexBuffer::TestVertexBuffer(IDirect3DIndexBuffer9* buffer)
    : TestAllocResource(buffer, {kDirect3DIndexBufferIID}) {}

TestDeclaration::TestDeclaration(IDirect3DVertexDeclaration9* declaration)
    : TestResource(declaration, {kDirect3DVertexDeclarationIID}) {}

TestProgram::TestProgram(IUnknown* shader, uint32_t iid, bool hardware) : TestDeviceResource(shader, {iid}) {
    mInfo.hardwareVertexProcessing = hardware ? 1 : 0;
}

TestDevice::TestDevice(const Options& options) : mWidth(options.width), mHeight(options.height) {
    Host& host = TheHost();
    if (!host.windows) {
        Fail("no SDL video: the device tests need SDL's offscreen driver or a display");
        return;
    }
    // One display at the origin, currently 1024x768 in 32 bits, which also offers 640x480.
    host.displays.SetDisplays({vx::host::NullDisplayServices::NullDisplay{
        1, {0, 0, 1024, 768}, {{640, 480, 32, 0}, {1024, 768, 32, 0}}, {1024, 768, 32, 0}}});
    KRN::SetDisplayServices(&host.displays);
    KRN::SetWindowFactory(host.windows.get());
    KRN::SetPreferencesStore(host.preferences.get());
    GameDisplay::ResetForTesting();
    GameDisplay::GameDisplayInfo window{GameDisplay::kModeWindow, 0, 640, 480, 32, 0,
                                        POINT{GameDisplay::kLocationNotSet, GameDisplay::kLocationNotSet}, 3, 0};
    GameDisplay::SetPreferences(window);
    KRN::mGestaltOSVersion = 0x1039;
    // The class is registered once per process, by the first device that gets here; the result is
    // kept, so after a failure later devices fail too without another try.
    static const bool registered = [] {
        tagWNDCLASSEXA windowClass{};
        windowClass.lpfnWndProc = &QuietProcedure;
        windowClass.lpszClassName = "DeviceStateTestWindow";
        return RegisterClassExA(&windowClass) != 0;
    }();
    if (!registered) {
        Fail("the window class could not be registered");
        return;
    }

    // Remembered before the fake framework is made, because the destructor installs it again. The
    // service caches are reset at both changes so that no service found through one framework is
    // used under the other.
    mPreviousFramework = KJGetFramework();
    mFramework = std::make_unique<FakeFrameWork>();
    KJ::ResetServiceCaches();

    mDirect3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (mDirect3D == nullptr) {
        Fail("Direct3DCreate9 failed");
        return;
    }
    mSystem.direct3D = mDirect3D;
    mFramework->AddSystemService(&mSystem);

    mWindow = CreateWindowExA(0, "DeviceStateTestWindow", "Device state test", 0, 0, 0,
                              static_cast<int>(mWidth), static_cast<int>(mHeight), nullptr, nullptr, nullptr, nullptr);
    if (mWindow == nullptr) {
        Fail("the window could not be made");
        return;
    }
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = mWidth;
    parameters.BackBufferHeight = mHeight;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = mWindow;
    parameters.Windowed = TRUE;
    // D3DFMT_UNKNOWN asks for a device without a depth buffer; mDepthStencil then stays null,
    // which is not counted as a failure.
    parameters.EnableAutoDepthStencil = options.depthStencil != D3DFMT_UNKNOWN ? TRUE : FALSE;
    parameters.AutoDepthStencilFormat = options.depthStencil;
    if (mDirect3D->CreateDevice(0, D3DDEVTYPE_HAL, mWindow, options.behaviour, &parameters, &mReal) != D3D_OK ||
        mReal == nullptr) {
        Fail("CreateDevice failed");
        return;
    }
    if (options.record) {
        mRecorder = new RecordingD3DDevice(mReal);
    }
    // Has to follow the creation of the recorder, since StateDevice() picks the recorder when
    // there is one and the real device otherwise.
    direct3DDevice = StateDevice();

    IDirect3DSurface9* surface = nullptr;
    if (mReal->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface) != D3D_OK) {
        Fail("GetBackBuffer failed");
        return;
    }
    mBackbuffer = std::make_unique<TestSurface>(surface);
    // GetBackBuffer handed out a reference and TestSurface took its own, so the local one is given
    // back here; the depth-stencil surface below is treated alike.
    surface->Release();
    surface = nullptr;
    if (mReal->GetDepthStencilSurface(&surface) == D3D_OK && surface != nullptr) {
        mDepthStencil = std::make_unique<TestSurface>(surface);
        surface->Release();
    }

    try {
        mEnum = new cDeviceEnumDX(0, this);
        mEnum->AddRef();
        enumeration = mEnum;
        // The real enumeration is set up before the overriding one is put in front of it, so
        // overrides affect what the device state reads and not this set-up.
        mEnum->Setup(StateDevice(), 0);
        mManager = new cDeviceResourceManagerDX(this);
        mManager->AddRef();
        mStateEnum = std::make_unique<OverridingDeviceEnum>(mEnum);
        mState = new cDeviceStateDX(this, mStateEnum.get());
        mState->AddRef();
        SetupState();
    } catch (const cIVXExceptionBase& error) {
        // Whatever was made before the throw stays in its member, and the destructor releases it.
        Fail(std::string("set-up threw: ") + error.What());
    }
}

// Goes through the layers from the top down. State and manager are both shut down before either is
// released, and the surface wrappers drop their references before the devices go. The window
// outlives the device that presents to it, and mSystem is taken out of the framework before the
// framework is destroyed. mStateEnum, which the state was given as a plain pointer, is destroyed
// only after this body.
TestDevice::~TestDevice() {
    if (mState != nullptr) {
        mState->Shutdown();
    }
    if (mManager != nullptr) {
        mManager->Shutdown();
    }
    if (mState != nullptr) {
        mState->Release();
    }
    if (mManager != nullptr) {
        mManager->Release();
    }
    if (mEnum != nullptr) {
        mEnum->Release();
    }
    mBackbuffer.reset();
    mDepthStencil.reset();
    if (mRecorder != nullptr) {
        mRecorder->Release();
    }
    if (mReal != nullptr) {
        mReal->Release();
    }
    if (mDirect3D != nullptr) {
        mDirect3D->Release();
    }
    if (mWindow != nullptr) {
        DestroyWindow(mWindow);
    }
    if (mFramework) {
        mFramework->RemoveSystemService(&mSystem);
        mFramework.reset();
        KJSetFramework(mPreviousFramework);
        KJ::ResetServiceCaches();
    }
    GameDisplay::ResetForTesting();
    KRN::SetWindowFactory(nullptr);
    KRN::SetDisplayServices(nullptr);
    KRN::SetPreferencesStore(nullptr);
}

// Keeps the first reason only, as later failures tend to follow from it; a non-empty mError is
// also what makes Ok() false.
void TestDevice::Fail(const std::string& why) {
    if (mError.empty()) {
        mError = why;
    }
}

IDirect3DDevice9* TestDevice::StateDevice() const {
    return mRecorder != nullptr ? static_cast<IDirect3DDevice9*>(mRecorder) : mReal;
}

// The manager's PreSetup and Setup enclose the rebinding of the state. The state is shut down
// first even on the initial call from the constructor, so first use and repeat take the same path.
// Overrides changed in StateEnumeration() are picked up here.
void TestDevice::SetupState() {
    mManager->PreSetup();
    mState->Shutdown();
    mState->Setup(StateDevice());
    mManager->Setup(StateDevice(), false);
}

TestImage TestDevice::ReadBack() const {
    TestImage image;
    // Asks the real device, as the recorder is only a front for it; if the cast fails the image
    // comes back empty, 0 by 0.
    auto* device = dynamic_cast<IDirect3DDevice_Mac*>(mReal);
    if (device == nullptr) {
        return image;
    }
    image.width = static_cast<int>(device->MacPresentParameters().BackBufferWidth);
    image.height = static_cast<int>(device->MacPresentParameters().BackBufferHeight);
    std::vector<uint8_t> rows(static_cast<size_t>(image.width) * image.height * 4);
    d3demu::gGL.Finish();
    d3demu::gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, device->MacBackBufferFramebuffer());
    // Alignment 1 rules out padding between rows, so each row is exactly width * 4 bytes, as the
    // buffer size and the stride assume.
    d3demu::gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    d3demu::gGL.ReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    image.rgba.resize(rows.size());
    const size_t stride = static_cast<size_t>(image.width) * 4;
    // OpenGL returns the bottom row first, so the rows are copied in reverse. With a height of 64,
    // y = 0 takes source row 63 and y = 63 takes row 0.
    for (int y = 0; y < image.height; ++y) {
        std::copy_n(&rows[static_cast<size_t>(image.height - 1 - y) * stride], stride, &image.rgba[y * stride]);
    }
    return image;
}

// Created on the real device, so the call does not pass through the recorder. The wrapper's own
// reference keeps the surface alive after the local one is released; null when creation fails.
std::unique_ptr<TestSurface> TestDevice::MakeRenderTarget(uint32_t width, uint32_t height) const {
    IDirect3DSurface9* surface = nullptr;
    if (mReal->CreateRenderTarget(width, height, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr) !=
            D3D_OK ||
        surface == nullptr) {
        return nullptr;
    }
    auto made = std::make_unique<TestSurface>(surface);
    surface->Release();
    return made;
}

cIDeviceResourceManager* TestDevice::AsIDeviceResourceManager() { return mManager; }
const cIDeviceResourceManager* TestDevice::AsIDeviceResourceManager() const { return mManager; }
cIDeviceState* TestDevice::AsIDeviceState() { return mState; }
const cIDeviceState* TestDevice::AsIDeviceState() const { return mState; }
// The index is ignored, since the device is created with a single back buffer.
cISurface* TestDevice::Backbuffer(int32_t) const { return mBackbuffer.get(); }
cISurface* TestDevice::BackbufferDepthStencilSurface() const { return mDepthStencil.get(); }
// The size asked for in the options, not one read from the device, so it is available even when
// set-up failed.
cKJSize TestDevice::RenderTargetDimensions() const {
    return {static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight)};
}

} // namespace vx::testing
