/*
 * Drives one graphic system object through start-up, pauses, device set-ups, fixed answers and
 * shutdown, and checks what it does to the font system, the device canvas and the active draw
 * buffer. The fixture registers a call-counting font system and a windowed device canvas in the
 * shared device's framework, then builds the graphic system without starting it, so each test
 * chooses what to set before Init, or skips Init. Device set-ups are simulated by handing events
 * straight to the notification handler. The device and its framework outlive each test, so a test
 * that removes a service or adds its own must restore the registration before it ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "draw/VXDrawFontRenderer.h"
#include "draw/VXFontRenderer.h"
#include "draw/draw2d/VXCanvas.h"
#include "draw/draw2d/VXGraphicSystem.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "draw/fonts/VXFontSys.h"
#include "framework/VXFrameWorkW32.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "host/VXHostDisplay.h"
#include "host/VXHostEvents.h"
#include "host/VXHostKeyboard.h"
#include "host/VXHostWindow.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "text/KJString.h"

using namespace nVXGraphic4;

namespace {

// The real font system, watched: what it was last given as its default renderer.
class WatchedFontSys : public cVXFontSys {
public:
    // Counts the call before passing it on, so a call the real font system turns down is counted
    // too. The pointer is kept without a reference, so it is good only while somebody else holds
    // the renderer.
    bool SetDefaultFontRenderer(cIVXFontRenderer* renderer) override {
        ++calls;
        last = renderer;
        return cVXFontSys::SetDefaultFontRenderer(renderer);
    }
    int calls = 0;
    cIVXFontRenderer* last = nullptr;
};

// Any of the four may come back null where there is no display; SetUp checks them all before use.
struct WindowHost {
    std::unique_ptr<vx::host::EventSource> source = vx::host::CreateSDLEventSource();
    std::unique_ptr<vx::host::DisplayServices> display = vx::host::CreateSDLDisplayServices();
    std::unique_ptr<vx::host::WindowFactory> windows = vx::host::CreateSDLWindowFactory();
    std::unique_ptr<vx::host::KeyboardLayout> layout = vx::host::CreateSDLKeyboardLayout();
};

// Made on the first call and never deleted, so the raw pointers SetUp hands out stay valid from
// test to test and no destructor runs at program exit.
WindowHost& Host() {
    static auto* host = new WindowHost();
    return *host;
}

// The graphic system on the shared llvmpipe device, with the real font system and a real device canvas
// (a window under xvfb-run) in the device's framework.
class GraphicSystem : public ::testing::Test {
protected:
    // The host services go in before the canvas is initialised, because that is what opens a real
    // window through them. A failed ASSERT leaves this function early but TearDown still runs,
    // which is why TearDown tests its pointers for null.
    void SetUp() override {
        vx::testing::TestDevice& device = draw2dtest::SharedDevice();
        ASSERT_TRUE(device.Ok()) << device.Error();
        ASSERT_TRUE(Host().source && Host().display && Host().windows && Host().layout)
            << "no display: run the tests under xvfb-run";
        mFramework = &device.Framework();
        KJSetFramework(mFramework);
        KRN::SetEventSource(Host().source.get());
        KRN::SetDisplayServices(Host().display.get());
        KRN::SetWindowFactory(Host().windows.get());
        KRN::SetKeyboardLayout(Host().layout.get());
        GameDisplay::ResetForTesting();

        mFonts = new WatchedFontSys();
        // The fixture's own reference keeps the object usable after a test takes it out of the
        // framework; InitFailsWithoutTheFontSystem reads its counter in that state.
        mFonts->AddRef();
        mDeviceCanvas = new cCanvasW32();
        mDeviceCanvas->AddRef();
        ASSERT_TRUE(mDeviceCanvas->Init());
        ASSERT_TRUE(mFramework->AddSystemService(mFonts));
        ASSERT_TRUE(mFramework->AddSystemService(mDeviceCanvas));
        // Init is left to the tests, since the PreInit settings have to be made before it.
        mSystem = new cVXGraphicSystem();
        mSystem->AddRef();
    }

    void TearDown() override {
        // The graphic system goes first, while the font system it must hand a null renderer to is
        // still registered. Some tests have already called Shutdown and others never called Init,
        // so Shutdown has to cope with both.
        if (mSystem != nullptr) {
            mSystem->Shutdown();
            mSystem->Release();
        }
        // The handle is read while the canvas is still held, because the canvas may be gone after
        // the release below; the window itself is destroyed after that.
        HWND window = mDeviceCanvas != nullptr ? mDeviceCanvas->Handle() : nullptr;
        if (mFramework != nullptr) {
            mFramework->RemoveSystemService(mFonts);
            mFramework->RemoveSystemService(mDeviceCanvas);
        }
        if (mDeviceCanvas != nullptr) {
            mDeviceCanvas->Release();
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
        if (mFonts != nullptr) {
            mFonts->Release();
        }
        PurgeMSGQueue(nullptr);
        // The host services are withdrawn after the window is destroyed, the reverse of the order
        // in SetUp.
        KRN::SetEventSource(nullptr);
        KRN::SetDisplayServices(nullptr);
        KRN::SetWindowFactory(nullptr);
        KRN::SetKeyboardLayout(nullptr);
        GameDisplay::ResetForTesting();
    }

    // Delivers the event as if the current device had sent it. The shared device itself is not
    // reset, so its back buffer keeps its size whatever kind is passed.
    void DeviceEvent(uint32_t kind) {
        mSystem->HandleNotification(nEvents::kCurrentDeviceEvent.id, 0, cDeviceEvent(kind), nullptr);
    }

    // Borrowed from the shared device, unlike the three pointers below, which each carry a
    // reference that TearDown gives back.
    vx::testing::FakeFrameWork* mFramework = nullptr;
    WatchedFontSys* mFonts = nullptr;
    cCanvasW32* mDeviceCanvas = nullptr;
    cVXGraphicSystem* mSystem = nullptr;
};

} // namespace

TEST_F(GraphicSystem, InitWithoutAResolutionInstallsTheDrawFontRendererAndLeavesTheCanvasAlone) {
    cKJString before;
    // Caption and client area are recorded before Init, so the comparison below shows that Init
    // without a requested resolution changed neither.
    mDeviceCanvas->Caption(&before);
    const cKJRect area = mDeviceCanvas->ScreenSpaceClientRect();
    ASSERT_TRUE(mSystem->Init());
    ASSERT_EQ(mFonts->calls, 1);
    ASSERT_NE(mFonts->last, nullptr);
    // The draw font renderer.
    void* out = nullptr;
    ASSERT_TRUE(mFonts->last->QueryInterface(cIVXFontRenderer::kIID, &out));
    // The void pointer must be cast back to the very interface that was asked for before
    // dynamic_cast can look for the concrete class. The successful query added a reference, which
    // the next line returns.
    EXPECT_NE(dynamic_cast<cVXDrawFontRenderer*>(static_cast<cIVXFontRenderer*>(out)), nullptr);
    mFonts->last->Release();
    cKJString after;
    mDeviceCanvas->Caption(&after);
    EXPECT_EQ(std::string(after.ToChar()), std::string(before.ToChar()));
    EXPECT_EQ(mDeviceCanvas->ScreenSpaceClientRect(), area);
    EXPECT_EQ(mDeviceCanvas->Style(), 15u);

    // Shutdown takes the renderer back out.
    EXPECT_TRUE(mSystem->Shutdown());
    // One call installed the renderer and the second passed null, so the font system is not left
    // pointing at a renderer whose owner has shut down.
    EXPECT_EQ(mFonts->calls, 2);
    EXPECT_EQ(mFonts->last, nullptr);
}

TEST_F(GraphicSystem, InitFailsWithoutTheFontSystem) {
    mFramework->RemoveSystemService(mFonts);
    EXPECT_FALSE(mSystem->Init());
    EXPECT_EQ(mFonts->calls, 0);
    // Registered again so that TearDown finds the framework as SetUp left it.
    ASSERT_TRUE(mFramework->AddSystemService(mFonts));
}

TEST_F(GraphicSystem, AResolutionNoFormatMeetsCaptionsAndSizesTheCanvasAndFails) {
    // No pixel format has 64 bits: the windowed search finds nothing, the full-screen search neither.
    cVXDisplayMetrics metrics;
    metrics.width = 320;
    metrics.height = 200;
    metrics.bitsPerPixel = 64;
    mSystem->PreInitSetDesiredGameResolution(metrics);
    mSystem->PreInitSetWindowedMode(true);
    // Init fails as a whole, yet the caption and the 320 by 200 client area it gave the canvas are
    // not rolled back, as the checks below show.
    EXPECT_FALSE(mSystem->Init());
    cKJString caption;
    mDeviceCanvas->Caption(&caption);
    EXPECT_EQ(std::string(caption.ToChar()), "VXGraphic4 App");
    const cKJRect area = mDeviceCanvas->ScreenSpaceClientRect();
    EXPECT_EQ(area.Width(), 320);
    EXPECT_EQ(area.Height(), 200);
    // The renderer installed before stays.
    EXPECT_EQ(mFonts->calls, 1);
    EXPECT_NE(mFonts->last, nullptr);
}

TEST_F(GraphicSystem, PausesNestAndTheCanvasCountsThem) {
    EXPECT_FALSE(mSystem->IsDrawPaused());
    EXPECT_TRUE(mSystem->PauseDraw());
    EXPECT_TRUE(mSystem->PauseDraw());
    EXPECT_TRUE(mSystem->IsDrawPaused());
    EXPECT_FALSE(mDeviceCanvas->IsUpdateEnabled());
    // The result says whether drawing is still paused, not whether the call worked: after two
    // pauses the first unpause leaves one and answers true, the second leaves none and answers
    // false.
    EXPECT_TRUE(mSystem->UnpauseDraw()) << "still paused";
    EXPECT_TRUE(mSystem->IsDrawPaused());
    EXPECT_FALSE(mSystem->UnpauseDraw());
    EXPECT_FALSE(mSystem->IsDrawPaused());
    EXPECT_TRUE(mDeviceCanvas->IsUpdateEnabled());

    // Without a device canvas nothing pauses.
    mFramework->RemoveSystemService(mDeviceCanvas);
    EXPECT_FALSE(mSystem->PauseDraw());
    // False here means there is no canvas, the same answer as when the last pause ends, so the
    // result alone can't tell the two apart.
    EXPECT_FALSE(mSystem->UnpauseDraw());
    EXPECT_FALSE(mSystem->IsDrawPaused());
    int32_t x = 7;
    int32_t y = 8;
    EXPECT_FALSE(mSystem->GetCursorPosition(x, y));
    // A failed query leaves the caller's value in place: x is still 7.
    EXPECT_EQ(x, 7);
    cKJString text("t");
    EXPECT_EQ(mSystem->MessageBoxA(text, text), 0);
    ASSERT_TRUE(mFramework->AddSystemService(mDeviceCanvas));
}

TEST_F(GraphicSystem, TheActiveDrawBufferFollowsTheDeviceSetUps) {
    ASSERT_TRUE(mSystem->Init());
    // Before the first set-up: the back-buffer view, not yet pointed at a surface.
    ASSERT_EQ(mSystem->ActiveDrawBuffer(), static_cast<cIVXBuffer*>(mSystem->BackbufferView()));

    // The first set-up event makes the screen draw context, which replaces the bare view as the
    // active buffer; both take the 800 by 600 size of the shared device's back buffer.
    DeviceEvent(cDeviceEvent::kCreatedOrReset);
    cIVXBuffer* screen = mSystem->ActiveDrawBuffer();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen, static_cast<cIVXBuffer*>(mSystem->BackbufferView()));
    const cVXBufferColorType type = mSystem->GetScreenColorType();
    EXPECT_EQ(type.colorType, cVXBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(type.bitsPerPixel, 32u);
    EXPECT_EQ(screen->Width(), 800u);
    EXPECT_EQ(screen->Height(), 600u);
    EXPECT_EQ(mSystem->BackbufferView()->Width(), 800u);
    uint32_t native = 0;
    EXPECT_TRUE(mSystem->ConvertRGBValueToNative(native, 0x12, 0x34, 0x56));
    // The channels are packed as alpha, red, green, blue, with alpha filled in as FF: 0x12, 0x34
    // and 0x56 give 0xFF123456.
    EXPECT_EQ(native, 0xFF123456u);
    EXPECT_EQ(mSystem->ConvertRGBValueToNative(0x12, 0x34, 0x56), 0xFF123456u);
    uint8_t r = 0, g = 0, b = 0;
    EXPECT_TRUE(mSystem->ConvertNativeValueToRGB(native, r, g, b));
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0x34);
    EXPECT_EQ(b, 0x56);

    // A reset: the view lets go of the surface and takes it again; the screen context stays the same one.
    // A reset and a later set-up: the screen context is kept and resized, the view taken again.
    DeviceEvent(cDeviceEvent::kAboutToCreateOrReset);
    DeviceEvent(cDeviceEvent::kCreatedOrReset);
    // Comparing pointers matters here: code that kept the active buffer from before the reset can
    // go on drawing to it.
    EXPECT_EQ(mSystem->ActiveDrawBuffer(), screen);
    EXPECT_EQ(screen->Width(), 800u);
    EXPECT_EQ(mSystem->GetScreenColorType().colorType, cVXBufferColorType::kColorTypeARGB8888);
    // Other kinds and the shutdown keep the screen context until Shutdown releases it.
    DeviceEvent(cDeviceEvent::kLost);
    DeviceEvent(cDeviceEvent::kAboutToShutdown);
    EXPECT_EQ(mSystem->ActiveDrawBuffer(), screen);
    EXPECT_TRUE(mSystem->Shutdown());
    // After Shutdown the active buffer falls back to the view rather than to null.
    EXPECT_EQ(mSystem->ActiveDrawBuffer(), static_cast<cIVXBuffer*>(mSystem->BackbufferView()));
}

TEST_F(GraphicSystem, AnswersItsFixedAnswersAndLeavesTheConversionsOutputsAlone) {
    // Distinct starting values make a write to a checked output show up.
    uint8_t a = 1, b = 2, c = 3, d = 4;
    mSystem->RGBToHSB(10, 20, 30, a, b, c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    float fa = 1, fb = 2, fc = 3;
    mSystem->RGBToHLS(10, 20, 30, fa, fb, fc);
    EXPECT_EQ(fa, 1.0f);
    EXPECT_EQ(fc, 3.0f);
    mSystem->RGBToCYMK(10, 20, 30, a, b, c, d);
    EXPECT_EQ(d, 4);

    // Init is not called in this test, so these answers already hold for a graphic system that has
    // merely been constructed.
    EXPECT_FALSE(mSystem->IsForceSystemRAMSurfaces());
    EXPECT_FALSE(mSystem->IsScreenPaletted());
    EXPECT_FALSE(mSystem->Draw());
    EXPECT_FALSE(mSystem->ShowCursor(true));
    EXPECT_TRUE(mSystem->DoesSystemHaveCursorSupport());
    EXPECT_EQ(mSystem->ScreenBuffer(), nullptr);
    EXPECT_EQ(mSystem->VideoMemoryFree(cVXGraphicSystem::kVideoMemoryAny), 0u);
    EXPECT_EQ(mSystem->GetTotalSurfaceMemory(), 0u);
    uint32_t major = 0, minor = 0;
    EXPECT_TRUE(mSystem->GetVideoDriverVersionInformation(major, minor));
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 1u);
    float rate = 0;
    mSystem->GetRefreshRateAvgLong(rate);
    EXPECT_EQ(rate, 60.0f);
    const cVXDisplayMetrics game = mSystem->GetGameMetrics();
    EXPECT_EQ(game.width, 0u);
    EXPECT_EQ(game.bitsPerPixel, 0u);
    // The shared device's current display mode.
    const cVXDisplayMetrics screen = mSystem->GetScreenMetrics();
    const cDisplayMode mode = nKJGraphic4::CurrentDeviceEnum()->CurrentDisplayMode();
    EXPECT_EQ(screen.width, mode.width);
    EXPECT_EQ(screen.height, mode.height);
    ASSERT_NE(mode.format, nullptr);
    EXPECT_EQ(screen.bitsPerPixel, static_cast<uint32_t>(mode.format->BitsPerPixel()));
    EXPECT_FALSE(mSystem->IsFullScreenMode());

    // The ids are written out as numbers, so a changed constant in the class makes the test fail
    // instead of changing along with it.
    EXPECT_EQ(mSystem->GetServiceID(), 0xC416025Cu);
    EXPECT_EQ(mSystem->GetServicePriority(), 1499998);
    EXPECT_EQ(mSystem->GetServiceTickPriority(), 1499998);
    void* out = nullptr;
    ASSERT_TRUE(mSystem->QueryInterface(0x0073283C, &out));
    // Compared after a cast to the interface asked for, because an object with several base
    // interfaces can have a different address for each. Each successful query adds a reference,
    // released right after.
    EXPECT_EQ(out, static_cast<cIVXGraphicSystem*>(mSystem));
    mSystem->Release();
    ASSERT_TRUE(mSystem->QueryInterface(0x287FB697, &out));
    EXPECT_EQ(out, static_cast<cIVXSystemService*>(mSystem));
    mSystem->Release();
    EXPECT_EQ(mSystem->NumAttributes(), 3u);
    EXPECT_EQ(mSystem->AttributeInfo(0xCA7CCBBC).flags, 4u);
}

TEST_F(GraphicSystem, BuffersAndTheCanvasComeWithAReferenceOrNotAtAll) {
    cIVXBuffer* buffer = nullptr;
    ASSERT_TRUE(mSystem->CreateBuffer(&buffer));
    ASSERT_NE(buffer, nullptr);
    // Release returns the count that remains, so 0 proves the caller held the sole reference.
    EXPECT_EQ(buffer->Release(), 0u);
    void* none = &none;
    EXPECT_FALSE(mSystem->CreateBuffer(0x12345678, &none));

    // No canvas service: false, nothing written.
    void* out = &out;
    // The variable starts out holding its own address, which no returned interface could equal, so
    // finding it unchanged proves nothing was written. The device canvas is registered all along
    // but is a different service and does not satisfy the request.
    EXPECT_FALSE(mSystem->GetCanvas(cIVXCanvas::kIID, &out));
    EXPECT_EQ(out, &out);
    EXPECT_EQ(mSystem->GetCanvas(), nullptr);

    auto* canvas = new cVXCanvas();
    canvas->AddRef();
    ASSERT_TRUE(mFramework->AddSystemService(canvas));
    ASSERT_TRUE(mSystem->GetCanvas(cIVXCanvas::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXCanvas*>(canvas));
    // Counted while the answer's reference is still outstanding; releasing the answer must bring
    // the count down by exactly one.
    const uint32_t held = canvas->GetRefCount();
    static_cast<cIVXCanvas*>(out)->Release();
    EXPECT_EQ(canvas->GetRefCount(), held - 1) << "the answer carried the caller's reference";
    EXPECT_EQ(mSystem->GetCanvas(), static_cast<cIVXCanvas*>(canvas));
    // The overload without arguments returns a bare pointer and adds no reference, so its caller
    // must not release it.
    EXPECT_EQ(canvas->GetRefCount(), held - 1);
    // This canvas belongs to the test alone and TearDown does not know of it, so it is
    // unregistered here before the test's own reference is dropped.
    mFramework->RemoveSystemService(canvas);
    canvas->Release();
}
