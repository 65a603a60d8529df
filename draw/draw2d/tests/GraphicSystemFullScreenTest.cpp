#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXGraphic4Draw2DSystemService.h"
#include "draw/draw2d/VXGraphicSystem.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "draw/fonts/VXFontSys.h"
#include "framework/KJCOMDllDirector.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "host/VXHostDisplay.h"
#include "host/VXProcessLock.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageEvents.h"
#include "testing/VXFakeDirect3D.h"
#include "testing/VXRecordingD3DDevice.h"
#include "testing/VXTempHome.h"
#include "testing/VXWindowTestHost.h"

// The graphic system's full-screen set-up over the real graphics module: the device graphic system and its
// device on the emulation's Direct3D (behind a stand-in that can refuse the next creations), the device
// canvas on the X server under xvfb-run, and the real font system. The current-device helpers keep the first
// graphic system they find for the rest of the program, and this program's other tests give them a stand-in:
// so each case runs in a fresh copy of the program (a death test in the "threadsafe" style re-executes the
// program for that test alone), which prints every failed check and exits 0 only when all of them held.
namespace {

using namespace nVXGraphic4;
using vx::testing::MultiAdapterDirect3D;
using vx::testing::SDLHost;

int gFailures = 0;

void Check(bool holds, const char* what, long long got = 0, long long want = 0, bool values = false) {
    if (holds) {
        return;
    }
    ++gFailures;
    if (values) {
        std::fprintf(stderr, "failed: %s (got %lld, want %lld)\n", what, got, want);
    } else {
        std::fprintf(stderr, "failed: %s\n", what);
    }
}

#define FS_CHECK(condition) Check((condition), #condition)
#define FS_CHECK_EQ(got, want)                                                                               \
    Check(static_cast<long long>(got) == static_cast<long long>(want), #got " == " #want,                    \
          static_cast<long long>(got), static_cast<long long>(want), true)
// A check the rest of the run needs.
#define FS_REQUIRE(condition)                                                                                \
    if (!(condition)) {                                                                                      \
        std::fprintf(stderr, "required: %s\n", #condition);                                                  \
        std::fflush(stderr);                                                                                 \
        std::_Exit(100);                                                                                     \
    }

[[noreturn]] void Finish() {
    std::fflush(stderr);
    std::_Exit(gFailures == 0 ? 0 : 1);
}

std::string XInputLockName() {
    const char* display = std::getenv("DISPLAY");
    return std::string("XInputTest") + (display ? display : "");
}

// The real font system, watched: what it was last given as its default renderer.
class WatchedFontSys : public cVXFontSys {
public:
    bool SetDefaultFontRenderer(cIVXFontRenderer* renderer) override {
        last = renderer;
        return cVXFontSys::SetDefaultFontRenderer(renderer);
    }
    cIVXFontRenderer* last = nullptr;
};

// The pieces of the program the graphic system sets up, started as the framework starts them: the graphics
// device's director adds the device canvas and the device graphic system, which come up in that order, then
// the draw system and the 2D drawing service (the screen draw context draws through its object), the font
// system and the graphic system under test.
struct Program {
    vx::testing::EventFrameWorkW32* framework = nullptr;
    MultiAdapterDirect3D* direct3D = nullptr;
    cCanvasW32* canvas = nullptr;
    cGraphicSystemDX* devices = nullptr;
    cVXDrawSystem* draw = nullptr;
    cDraw2DSystemService* draw2D = nullptr;
    WatchedFontSys* fonts = nullptr;
    cVXGraphicSystem* graphics = nullptr;

    cDeviceDX* Device() const { return devices->DeviceDX(devices->CurrentDeviceNum()); }
    cIVXBuffer* BackbufferView() const { return static_cast<cIVXBuffer*>(graphics->BackbufferView()); }
};

Program StartProgram(bool fullscreenModes) {
    Program program;
    FS_REQUIRE(SDLHost().Ready());
    program.framework = new vx::testing::EventFrameWorkW32();
    KJSetFramework(program.framework);
    KRN::SetEventSource(SDLHost().source.get());
    KRN::SetDisplayServices(SDLHost().display.get());
    KRN::SetWindowFactory(SDLHost().windows.get());
    KRN::SetKeyboardLayout(SDLHost().layout.get());
    GameDisplay::ResetForTesting();
    KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector());
    program.framework->COM().RealInit();
    program.direct3D = new MultiAdapterDirect3D(1);
    FS_REQUIRE(program.direct3D->Ok());
    program.direct3D->noFullscreenModes = !fullscreenModes;
    program.direct3D->Install();
    cGraphicSystemDX::SetDirect3DCreate(&MultiAdapterDirect3D::Create);
    FS_REQUIRE(GetVXGraphic4COMDllDirector()->OnStart(&program.framework->COM()));
    void* out = nullptr;
    FS_REQUIRE(program.framework->GetSystemService(cICanvas::kServiceID, cICanvasW32::kIID, &out));
    program.canvas = static_cast<cCanvasW32*>(static_cast<cICanvasW32*>(out));
    program.canvas->Release();
    FS_REQUIRE(
        program.framework->GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID, &out));
    program.devices = static_cast<cGraphicSystemDX*>(static_cast<cIGraphicSystemDX*>(out));
    program.devices->Release();
    FS_REQUIRE(program.canvas->Init());
    FS_REQUIRE(program.devices->Init());
    FS_REQUIRE(program.Device() != nullptr);
    program.draw = new cVXDrawSystem();
    program.draw->AddRef();
    FS_REQUIRE(program.framework->AddSystemService(program.draw));
    FS_REQUIRE(program.draw->Init());
    program.draw2D = new cDraw2DSystemService();
    program.draw2D->AddRef();
    FS_REQUIRE(program.framework->AddSystemService(program.draw2D));
    FS_REQUIRE(program.draw2D->Init());
    program.fonts = new WatchedFontSys();
    program.fonts->AddRef();
    FS_REQUIRE(program.framework->AddSystemService(program.fonts));
    program.graphics = new cVXGraphicSystem();
    program.graphics->AddRef();
    return program;
}

cVXDisplayMetrics Resolution(uint32_t width, uint32_t height, uint32_t bits) {
    cVXDisplayMetrics metrics;
    metrics.width = width;
    metrics.height = height;
    metrics.bitsPerPixel = bits;
    return metrics;
}

// The smallest mode of 32 bits of the host's main display that holds the size: the mode full screen must end
// in (none: 0 x 0).
vx::host::DisplayMode SmallestHostModeHolding(int32_t width, int32_t height) {
    vx::host::DisplayServices& displays = KRN::GetDisplayServices();
    vx::host::DisplayMode best;
    for (const vx::host::DisplayMode& mode : displays.Modes(displays.MainDisplay())) {
        if (mode.bitsPerPixel == 32 && mode.width >= width && mode.height >= height &&
            (best.width == 0 || int64_t{mode.width} * mode.height < int64_t{best.width} * best.height)) {
            best = mode;
        }
    }
    return best;
}

// The emulation's device behind the device's recorder.
IDirect3DDevice_Mac* Emulated(cDeviceDX* device) {
    auto* recorder = dynamic_cast<vx::testing::RecordingD3DDevice*>(device->Direct3DDevice());
    return dynamic_cast<IDirect3DDevice_Mac*>(recorder != nullptr ? recorder->Real() : nullptr);
}

// One pixel of the emulation's back buffer as 0xAARRGGBB, y counted from the top.
uint32_t BackbufferPixel(cDeviceDX* device, uint32_t x, uint32_t y) {
    IDirect3DDevice_Mac* emulated = Emulated(device);
    if (emulated == nullptr) {
        return 0;
    }
    const uint32_t height = emulated->MacPresentParameters().BackBufferHeight;
    uint8_t rgba[4] = {};
    d3demu::gGL.Finish();
    d3demu::gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, emulated->MacBackBufferFramebuffer());
    d3demu::gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL's rows start at the bottom.
    d3demu::gGL.ReadPixels(static_cast<GLint>(x), static_cast<GLint>(height - 1 - y), 1, 1, GL_RGBA,
                           GL_UNSIGNED_BYTE, rgba);
    return (uint32_t{rgba[3]} << 24) | (uint32_t{rgba[0]} << 16) | (uint32_t{rgba[1]} << 8) | rgba[2];
}

// A successful set-up ended full screen in `expected`: the device, the canvas and the host display, the
// Direct3D back buffer, and the screen draw context over the whole of it.
void CheckFullScreenIn(const Program& program, const vx::host::DisplayMode& expected) {
    cDeviceDX* device = program.Device();
    FS_REQUIRE(device != nullptr && device->IsOperational());
    FS_CHECK(device->IsFullscreen());
    FS_CHECK(program.graphics->IsFullScreenMode());
    FS_CHECK(program.canvas->IsFullscreen());
    const uint32_t width = static_cast<uint32_t>(expected.width);
    const uint32_t height = static_cast<uint32_t>(expected.height);

    // The mode asked of the device is the listed one, in the 32-bit display format without alpha.
    const cDisplayMode asked = device->SetupParam().displayMode;
    FS_CHECK_EQ(asked.width, width);
    FS_CHECK_EQ(asked.height, height);
    FS_REQUIRE(asked.format != nullptr);
    FS_CHECK_EQ(asked.format->FormatID(), D3DFMT_X8R8G8B8);
    // What the emulated Direct3D device runs with, whether it was created so or reset from a window.
    IDirect3DDevice_Mac* emulated = Emulated(device);
    FS_REQUIRE(emulated != nullptr);
    const D3DPRESENT_PARAMETERS& present = emulated->MacPresentParameters();
    FS_CHECK_EQ(present.Windowed, 0);
    FS_CHECK_EQ(present.BackBufferWidth, width);
    FS_CHECK_EQ(present.BackBufferHeight, height);
    FS_CHECK_EQ(present.BackBufferFormat, D3DFMT_X8R8G8B8);

    // What the device and Direct3D report of the back buffer.
    FS_REQUIRE(device->Backbuffer(0) != nullptr);
    FS_CHECK_EQ(device->Backbuffer(0)->Width(), width);
    FS_CHECK_EQ(device->Backbuffer(0)->Height(), height);
    IDirect3DSurface9* surface = nullptr;
    FS_REQUIRE(device->Direct3DDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface) == D3D_OK);
    D3DSURFACE_DESC description{};
    surface->GetDesc(&description);
    surface->Release();
    FS_CHECK_EQ(description.Width, width);
    FS_CHECK_EQ(description.Height, height);

    // The host: the game display is full screen in that mode on its display, and the canvas window covers it.
    FS_CHECK(GameDisplay::IsFullScreen());
    vx::host::DisplayMode current;
    FS_REQUIRE(KRN::GetDisplayServices().CurrentMode(GameDisplay::GetDisplayID(), current));
    FS_CHECK_EQ(current.width, expected.width);
    FS_CHECK_EQ(current.height, expected.height);
    vx::host::ScreenRect bounds;
    FS_REQUIRE(GameDisplay::GetDisplayBounds(&bounds));
    const cKJRect client = program.canvas->ScreenSpaceClientRect();
    FS_CHECK_EQ(client.left, bounds.x);
    FS_CHECK_EQ(client.top, bounds.y);
    FS_CHECK_EQ(client.Width(), bounds.width);
    FS_CHECK_EQ(client.Height(), bounds.height);
    // The graphic system's screen metrics are the mode's.
    const cVXDisplayMetrics metrics = program.graphics->GetScreenMetrics();
    FS_CHECK_EQ(metrics.width, width);
    FS_CHECK_EQ(metrics.height, height);
    FS_CHECK_EQ(metrics.bitsPerPixel, 32u);

    // The active draw buffer is the screen draw context, of the full-screen size.
    cIVXBuffer* screen = program.graphics->ActiveDrawBuffer();
    FS_REQUIRE(screen != nullptr && screen != program.BackbufferView());
    void* out = nullptr;
    FS_REQUIRE(screen->QueryInterface(cIVXDrawContextAsBuffer::kIID, &out));
    auto* screenContext = static_cast<cIVXDrawContextAsBuffer*>(out);
    FS_CHECK_EQ(screen->Width(), width);
    FS_CHECK_EQ(screen->Height(), height);
    FS_CHECK_EQ(program.BackbufferView()->Width(), width);
    const cVXBufferColorType type = program.graphics->GetScreenColorType();
    FS_CHECK_EQ(type.colorType, cVXBufferColorType::kColorTypeARGB8888);
    FS_CHECK_EQ(type.bitsPerPixel, 32u);

    // It draws to the far corner of the full-screen back buffer, past any window's size.
    cIVXDrawContext* context = screenContext->GetContext();
    FS_REQUIRE(context != nullptr);
    const uint32_t before = BackbufferPixel(device, width - 1, height - 1) & 0xFFFFFF;
    context->SetColor(0xFFFF0000);
    context->Fill(cKJRect{static_cast<int32_t>(width) - 4, static_cast<int32_t>(height) - 4,
                          static_cast<int32_t>(width), static_cast<int32_t>(height)});
    context->Flush();
    FS_CHECK(before != 0xFF0000u);
    FS_CHECK_EQ(BackbufferPixel(device, width - 1, height - 1) & 0xFFFFFF, 0xFF0000u);
    FS_CHECK_EQ(BackbufferPixel(device, width - 5, height - 5) & 0xFFFFFF, before);
    screenContext->Release();
}

// The size a case asks for: a fixed one smaller than the display, or the display's full width (no window fits
// it: the canvas keeps its client area inside the monitor's work area) at three quarters of its height.
enum class Size { kSmall, kDisplayWide };

struct Extent {
    int32_t width = 0;
    int32_t height = 0;
};

Extent SizeFor(Size size) {
    vx::host::DisplayServices& displays = KRN::GetDisplayServices();
    vx::host::ScreenRect bounds;
    FS_REQUIRE(displays.Bounds(displays.MainDisplay(), bounds));
    switch (size) {
    case Size::kSmall:
        return Extent{1000, 700};
    case Size::kDisplayWide:
        return Extent{bounds.width, bounds.height * 3 / 4};
    }
    return Extent{};
}

// The window the device runs in now: back buffer, screen draw context and canvas client area of one size.
void CheckWindowOfTheCanvasSize(const Program& program) {
    cDeviceDX* device = program.Device();
    FS_REQUIRE(device != nullptr && device->IsOperational());
    FS_CHECK(!device->IsFullscreen());
    FS_CHECK(!program.graphics->IsFullScreenMode());
    FS_CHECK(!program.canvas->IsFullscreen());
    FS_CHECK(!GameDisplay::IsFullScreen());
    const cKJRect client = program.canvas->ScreenSpaceClientRect();
    FS_REQUIRE(device->Backbuffer(0) != nullptr);
    FS_CHECK_EQ(device->Backbuffer(0)->Width(), client.Width());
    FS_CHECK_EQ(device->Backbuffer(0)->Height(), client.Height());
    cIVXBuffer* screen = program.graphics->ActiveDrawBuffer();
    FS_REQUIRE(screen != nullptr && screen != program.BackbufferView());
    FS_CHECK_EQ(screen->Width(), static_cast<uint32_t>(client.Width()));
    FS_CHECK_EQ(screen->Height(), static_cast<uint32_t>(client.Height()));
}

// The full-screen branch: the windowed flag clear, or a window the device refuses.
struct FullScreenCase {
    const char* name;
    bool windowed;
    Size size;
    // Results the next device creations answer without creating anything.
    std::deque<HRESULT> refusals;
};

[[noreturn]] void RunFullScreenCase(const FullScreenCase& c) {
    vx::host::ProcessLock lock{XInputLockName()};
    FS_REQUIRE(lock.Acquire());
    // Default display preferences: the adapter lists the display's own modes for full screen.
    vx::testing::TempHome home;
    Program program = StartProgram(true);
    const Extent size = SizeFor(c.size);
    // The full-screen mode the set-up must end in: the host's smallest mode that holds the size.
    const vx::host::DisplayMode expected = SmallestHostModeHolding(size.width, size.height);
    FS_REQUIRE(expected.width != 0);
    program.graphics->PreInitSetDesiredGameResolution(
        Resolution(static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), 32));
    program.graphics->PreInitSetWindowedMode(c.windowed);
    program.direct3D->createResults = c.refusals;

    FS_CHECK(program.graphics->Init());
    FS_CHECK(program.fonts->last != nullptr);
    // One device was made, after the refused attempts.
    FS_CHECK_EQ(program.direct3D->creations.size(), c.refusals.size() + 1);
    CheckFullScreenIn(program, expected);

    // A reset at the same mode keeps the one screen context, of the same size.
    cIVXBuffer* screen = program.graphics->ActiveDrawBuffer();
    FS_CHECK(program.Device()->Setup(program.Device()->SetupParam()));
    FS_CHECK(program.graphics->ActiveDrawBuffer() == screen);
    FS_CHECK_EQ(screen->Width(), static_cast<uint32_t>(expected.width));

    // Back to a window: the device and the canvas leave full screen and the same screen context follows the
    // window's back buffer.
    cIPixelFormat* format = cPixelFormatsManagerDX::Instance().FromID(D3DFMT_X8R8G8B8);
    FS_CHECK(nKJGraphic4::SetupDeviceAsWindowed(0xFFFFFFFF, format, nullptr, 1, 0, 0, 0));
    CheckWindowOfTheCanvasSize(program);
    FS_CHECK(program.graphics->ActiveDrawBuffer() == screen);
    if (c.size == Size::kSmall) {
        FS_CHECK_EQ(screen->Width(), static_cast<uint32_t>(size.width));
        FS_CHECK_EQ(screen->Height(), static_cast<uint32_t>(size.height));
    }
    Finish();
}

// A window the canvas makes smaller than the resolution (it keeps its client area inside the monitor's work
// area) is still a windowed set-up that worked: the device stays in that window and Init succeeds, although a
// full-screen mode would hold the resolution.
[[noreturn]] void RunShrunkWindowCase() {
    vx::host::ProcessLock lock{XInputLockName()};
    FS_REQUIRE(lock.Acquire());
    vx::testing::TempHome home;
    Program program = StartProgram(true);
    const Extent size = SizeFor(Size::kDisplayWide);
    FS_REQUIRE(SmallestHostModeHolding(size.width, size.height).width != 0);
    program.graphics->PreInitSetDesiredGameResolution(
        Resolution(static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), 32));
    program.graphics->PreInitSetWindowedMode(true);
    FS_CHECK(program.graphics->Init());
    FS_CHECK_EQ(program.direct3D->creations.size(), 1u);
    CheckWindowOfTheCanvasSize(program);
    FS_CHECK(program.canvas->ScreenSpaceClientRect().Width() < size.width);
    Finish();
}

// Neither set-up works: no full-screen mode, or the device refuses full screen as well as the window.
struct FailureCase {
    const char* name;
    bool fullscreenModes;
    std::deque<HRESULT> refusals;
};

[[noreturn]] void RunFailureCase(const FailureCase& c) {
    vx::host::ProcessLock lock{XInputLockName()};
    FS_REQUIRE(lock.Acquire());
    vx::testing::TempHome home;
    Program program = StartProgram(c.fullscreenModes);
    vx::host::DisplayMode desktop;
    FS_REQUIRE(KRN::GetDisplayServices().CurrentMode(KRN::GetDisplayServices().MainDisplay(), desktop));
    const int32_t current = program.devices->CurrentDeviceNum();
    program.graphics->PreInitSetDesiredGameResolution(Resolution(320, 200, 32));
    program.graphics->PreInitSetWindowedMode(true);
    program.direct3D->createResults = c.refusals;

    FS_CHECK(!program.graphics->Init());
    FS_CHECK(program.direct3D->createResults.empty());
    // Nothing is left set up, full screen or switched: the device, the canvas and the host display are as
    // before, and the active draw buffer is still the bare back-buffer view.
    FS_CHECK_EQ(program.devices->CurrentDeviceNum(), current);
    FS_CHECK(!program.Device()->WasSetup());
    FS_CHECK(!program.Device()->IsFullscreen());
    FS_CHECK(!program.graphics->IsFullScreenMode());
    FS_CHECK(!program.canvas->IsFullscreen());
    FS_CHECK(!GameDisplay::IsFullScreen());
    vx::host::DisplayMode after;
    FS_REQUIRE(KRN::GetDisplayServices().CurrentMode(KRN::GetDisplayServices().MainDisplay(), after));
    FS_CHECK(after == desktop);
    FS_CHECK(program.graphics->ActiveDrawBuffer() == program.BackbufferView());

    // The font renderer and the device-event connection made before stay: a later set-up of the device gives
    // the graphic system its screen context.
    FS_CHECK(program.fonts->last != nullptr);
    cIPixelFormat* format = cPixelFormatsManagerDX::Instance().FromID(D3DFMT_X8R8G8B8);
    FS_CHECK(nKJGraphic4::SetupDeviceAsWindowed(0xFFFFFFFF, format, nullptr, 1, 0, 0, 0));
    cIVXBuffer* screen = program.graphics->ActiveDrawBuffer();
    FS_REQUIRE(screen != nullptr);
    FS_CHECK(screen != program.BackbufferView());
    FS_CHECK_EQ(screen->Width(), 320u);
    FS_CHECK_EQ(screen->Height(), 200u);
    Finish();
}

// Each case runs in a program of its own (a death test), which must see the X server's modes.
class GraphicSystemFullScreen : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    draw2dtest::ScreenForNewPrograms mScreen;
};

TEST_F(GraphicSystemFullScreen,
       WithTheWindowedFlagClearTheDeviceGoesFullScreenInTheSmallestModeHoldingTheSize) {
    EXPECT_EXIT(RunFullScreenCase({"windowed flag clear", false, Size::kSmall, {}}),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(GraphicSystemFullScreen, AWindowTheDeviceRefusesFallsBackToFullScreen) {
    EXPECT_EXIT(RunFullScreenCase({"the device refuses the window", true, Size::kSmall, {D3DERR_NOTAVAILABLE}}),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(GraphicSystemFullScreen, AWindowSmallerThanAskedIsKept) {
    EXPECT_EXIT(RunShrunkWindowCase(), ::testing::ExitedWithCode(0), "");
}

TEST_F(GraphicSystemFullScreen, WhenNeitherSetUpWorksInitFailsAndLeavesNothingSetUp) {
    const FailureCase cases[] = {
        {"no full-screen mode", false, {D3DERR_NOTAVAILABLE}},
        {"full screen refused too", true, {D3DERR_NOTAVAILABLE, D3DERR_NOTAVAILABLE}},
    };
    for (const FailureCase& c : cases) {
        EXPECT_EXIT(RunFailureCase(c), ::testing::ExitedWithCode(0), "") << c.name;
    }
}

} // namespace
