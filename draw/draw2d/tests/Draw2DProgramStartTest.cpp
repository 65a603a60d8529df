#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "draw/draw2d/VXDraw2DCOMDirector.h"
#include "draw/draw2d/VXGraphicSystem.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "event/VXEventSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSystemService.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "framework/VXFrameworkObject.h"
#include "framework/VXMessageServer2.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "host/VXProcessLock.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "system/KJCmdLine.h"
#include "testing/VXChildProcess.h"
#include "testing/VXWindowTestHost.h"
#include "text/KJString.h"

// The whole program's start-up: a framework with the message server, the graphics device's director and the
// 2D director starts the draw side in priority order, sets the device up windowed and draws text on it.
namespace {

using namespace nVXGraphic4;
using draw2dtest::kCanvasService;
using draw2dtest::kDraw2DService;
using draw2dtest::kDrawSystemService;
using draw2dtest::kFontSystemService;
using draw2dtest::kGraphicSystemService;
using vx::testing::SDLHost;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string XInputLockName() {
    const char* display = std::getenv("DISPLAY");
    return std::string("XInputTest") + (display ? display : "");
}

// The application of the program: the event system and the message server as its own services, then the
// graphics device's and the 2D library's directors, and a windowed game resolution asked for before start-up.
class cProgramApp : public cVXApp {
public:
    cProgramApp() : cVXApp(0x0D2D0003, "Draw2DProgramTest") {}

    void AddApplicationServicesHere() override {
        cIVXUnknown* events = VXCOM_nVXEvent_CreatecEventSystemService();
        cKJAutoRefCount<cIVXSystemService> service;
        if (events != nullptr && events->QueryInterface(cIVXSystemService::kIID, service.AsPPVoidParam())) {
            KJGetFramework()->AddSystemService(service);
        }
        server = new cVXMessageServer2();
        server->AddRef();
        KJGetFramework()->AddSystemService(server);
    }

    void AddCOMDirectorsHere() override {
        static const bool sChained =
            (KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector()),
             KJGetCOMDllDirector()->AddDirector(static_cast<cKJCOMDllDirector*>(GetVXGraphic4Draw2DCOMDllDirector())),
             true);
        (void)sChained;
        cIVXCOM* com = KJGetFramework()->GetCOMObject();
        started = GetVXGraphic4COMDllDirector()->OnStart(com) && GetVXGraphic4Draw2DCOMDllDirector()->OnStart(com);
        cKJAutoRefCount<cIVXGraphicSystem> graphics;
        if (KJGetFramework()->GetSystemService(kGraphicSystemService, cIVXGraphicSystem::kIID,
                                               graphics.AsPPVoidParam())) {
            if (auto* system = dynamic_cast<cVXGraphicSystem*>(static_cast<cIVXGraphicSystem*>(graphics))) {
                cVXDisplayMetrics resolution;
                resolution.width = kWidth;
                resolution.height = kHeight;
                resolution.bitsPerPixel = 32;
                system->PreInitSetDesiredGameResolution(resolution);
                system->PreInitSetWindowedMode(true);
                preInitDone = true;
            }
        }
    }

    cVXMessageServer2* server = nullptr;
    bool started = false;
    bool preInitDone = false;
};

using draw2dtest::cOrderedFramework;
using draw2dtest::ExpectDrawServicesInPriorityOrder;
using draw2dtest::Running;

// The back buffer as 0xAARRGGBB words, rows top first, read from the emulation's framebuffer behind it (its
// copy to memory takes only A8R8G8B8 targets; the windowed set-up picks X8R8G8B8).
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Image ReadBack(IDirect3DDevice9* direct3d) {
    Image image;
    auto* device = dynamic_cast<IDirect3DDevice_Mac*>(direct3d);
    if (device == nullptr) {
        return image;
    }
    image.width = device->MacPresentParameters().BackBufferWidth;
    image.height = device->MacPresentParameters().BackBufferHeight;
    std::vector<uint8_t> rgba(static_cast<size_t>(image.width) * image.height * 4);
    d3demu::gGL.Finish();
    d3demu::gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, device->MacBackBufferFramebuffer());
    d3demu::gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    d3demu::gGL.ReadPixels(0, 0, static_cast<int>(image.width), static_cast<int>(image.height), GL_RGBA,
                           GL_UNSIGNED_BYTE, rgba.data());
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            // GL's rows start at the bottom.
            const uint8_t* p = &rgba[(static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4];
            image.pixels[static_cast<size_t>(y) * image.width + x] =
                (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
        }
    }
    return image;
}

bool Dark(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) < 96 && ((pixel >> 8) & 0xFF) < 96 && (pixel & 0xFF) < 96;
}
bool White(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) > 250 && ((pixel >> 8) & 0xFF) > 250 && (pixel & 0xFF) > 250;
}

TEST(Draw2DProgramStart, TheDrawSideStartsInPriorityOrderAndDrawsTextOnTheWindowedDevice) {
    // After the shared device's tests this process's windows are on SDL's offscreen driver: the program
    // starts in a process of its own on the X server.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        const draw2dtest::ScreenForNewPrograms screen;
        if (screen.Taken()) {
            EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
            return;
        }
    }
    vx::host::ProcessLock xInput{XInputLockName()};
    ASSERT_TRUE(xInput.Acquire());
    ASSERT_TRUE(SDLHost().Ready()) << "no display: run the tests under xvfb-run";
    KRN::SetEventSource(SDLHost().source.get());
    KRN::SetDisplayServices(SDLHost().display.get());
    KRN::SetWindowFactory(SDLHost().windows.get());
    KRN::SetKeyboardLayout(SDLHost().layout.get());
    GameDisplay::ResetForTesting();
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
    cProgramApp app;
    HWND window = nullptr;
    // The framework of the process (the shared device's, when its tests ran first) comes back at the end;
    // the getters forget its services while this program runs.
    cIVXFrameWork* previous = KJGetFramework();
    {
        cOrderedFramework framework;
        cVXFramework::sSetFrameWork(&framework);
        KJ::ResetServiceCaches();
        cVXFramework::sSetApplication(&app);
        ASSERT_TRUE(cVXFramework::sInit(cKJCmdLine(), true));
        EXPECT_TRUE(app.started);
        EXPECT_TRUE(app.preInitDone);

        // All five run, and they were initialised by priority: the draw system, the Draw2D service, the
        // canvas and the graphic system (equal priorities), the font system.
        for (uint32_t id :
             {kDrawSystemService, kDraw2DService, kCanvasService, kGraphicSystemService, kFontSystemService}) {
            EXPECT_TRUE(Running(framework, id)) << std::hex << id;
        }
        ExpectDrawServicesInPriorityOrder(framework);

        // The graphic system set the device up windowed at the asked size and draws through its screen context.
        cKJAutoRefCount<cIVXGraphicSystem> graphicsRef;
        ASSERT_TRUE(framework.GetSystemService(kGraphicSystemService, cIVXGraphicSystem::kIID,
                                               graphicsRef.AsPPVoidParam()));
        auto* graphics = dynamic_cast<cVXGraphicSystem*>(static_cast<cIVXGraphicSystem*>(graphicsRef));
        ASSERT_NE(graphics, nullptr);
        EXPECT_FALSE(graphics->IsFullScreenMode());
        cKJAutoRefCount<cIGraphicSystemDX> deviceSystem;
        ASSERT_TRUE(framework.GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID,
                                               deviceSystem.AsPPVoidParam()));
        auto* deviceGraphics = static_cast<cGraphicSystemDX*>(static_cast<cIGraphicSystemDX*>(deviceSystem));
        cDeviceDX* device = deviceGraphics->DeviceDX(deviceGraphics->CurrentDeviceNum());
        ASSERT_NE(device, nullptr);
        ASSERT_NE(device->Direct3DDevice(), nullptr);
        cIVXBuffer* screen = graphics->ActiveDrawBuffer();
        ASSERT_NE(screen, nullptr);
        EXPECT_NE(static_cast<cIVXBuffer*>(graphics->BackbufferView()), screen)
            << "the screen draw context, not the bare back-buffer view";
        cKJAutoRefCount<cIVXDrawContextAsBuffer> screenContext;
        ASSERT_TRUE(screen->QueryInterface(cIVXDrawContextAsBuffer::kIID, screenContext.AsPPVoidParam()));
        cIVXDrawContext* context = screenContext->GetContext();
        ASSERT_NE(context, nullptr);

        // White everywhere, then a short black line of text from the font system's font near the top left.
        context->SetColor(0xFFFFFFFF);
        context->Fill(cKJRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)});
        cKJAutoRefCount<cIVXFontSys> fonts;
        ASSERT_TRUE(framework.GetSystemService(kFontSystemService, cIVXFontSys::kIID, fonts.AsPPVoidParam()));
        cIVXFont* font = fonts->FontAcquire(cKJString(kDejaVuSans), 24, 0, false);
        ASSERT_NE(font, nullptr);
        const std::string text = "Hello";
        constexpr int32_t kTextX = 20;
        constexpr int32_t kTextY = 24;
        EXPECT_TRUE(font->DrawTextLine(screen, kTextX, kTextY, text.data(), uint32_t(text.size()), 0xFF000000,
                                       0xFFFFFFFF, nullptr, nullptr));
        context->Flush();
        font->Release();

        const Image image = ReadBack(device->Direct3DDevice());
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        // Ink inside a box round the text (five glyphs of 24 pixels, whether the line's y is its top or its
        // baseline), white everywhere else.
        int inked = 0;
        int strayOutside = 0;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const bool inBox = x + 10 >= uint32_t(kTextX) && x < uint32_t(kTextX) + 130 && y < 64;
                const uint32_t pixel = image.At(x, y);
                if (inBox) {
                    inked += Dark(pixel);
                } else if (!White(pixel)) {
                    ++strayOutside;
                }
            }
        }
        EXPECT_GT(inked, 80);
        EXPECT_LT(inked, 140 * 64 / 3);
        EXPECT_EQ(strayOutside, 0);
        EXPECT_TRUE(White(image.At(kWidth - 1, kHeight - 1)));

        // The device canvas's window outlives the services, as the program's main window does.
        void* canvasOut = nullptr;
        ASSERT_TRUE(framework.GetSystemService(cICanvas::kServiceID, cICanvasW32::kIID, &canvasOut));
        auto* deviceCanvas = static_cast<cCanvasW32*>(static_cast<cICanvasW32*>(canvasOut));
        window = deviceCanvas->Handle();
        deviceCanvas->Release();
        screenContext = cKJAutoRefCount<cIVXDrawContextAsBuffer>();
        fonts = cKJAutoRefCount<cIVXFontSys>();
        deviceSystem = cKJAutoRefCount<cIGraphicSystemDX>();
        graphicsRef = cKJAutoRefCount<cIVXGraphicSystem>();
        cVXFramework::sShutdown();
        cVXFramework::mpApp = nullptr;
    }
    if (app.server != nullptr) {
        app.server->Release();
    }
    if (window != nullptr) {
        DestroyWindow(window);
    }
    tagMSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        DispatchMessageA(&msg);
    }
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
    KRN::SetEventSource(nullptr);
    KRN::SetDisplayServices(nullptr);
    KRN::SetWindowFactory(nullptr);
    KRN::SetKeyboardLayout(nullptr);
    GameDisplay::ResetForTesting();
    KJSetFramework(previous);
    KJ::ResetServiceCaches();
}

} // namespace
