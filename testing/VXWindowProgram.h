#pragma once

// The window system on a real program start, for tests that check what windows draw: the framework object
// started with the event system, both message servers, the graphics device's director and the 2D director
// (the device set up windowed on the Direct3D emulation in an SDL window), then the window manager's bridge
// with its main window. A frame is the manager's Plot into the screen draw context, read back from the
// device's back buffer before any Present; a rendered frame is the device's own: the canvas's paint opens the
// device's scene, inside which the canvas's draw event plots the tree, read back after Present. Input from
// the X server comes from xdotool on the canvas window (XInput). Header-only; run under xvfb-run -a; the
// test program links vx_ui_core and vx_testing_device.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "draw/draw2d/VXCanvas.h"
#include "draw/draw2d/VXDraw2DCOMDirector.h"
#include "draw/draw2d/VXGraphicSystem.h"
#include "event/VXEventSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXApp.h"
#include "framework/VXFrameworkObject.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "host/VXHostKeyboard.h"
#include "host/VXProcessLock.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "system/KJCmdLine.h"
#include "testing/VXBackBufferPicture.h"
#include "testing/VXWindowTestHost.h"
#include "ui/core/VXWinMgrW32.h"

namespace vx::testing {

class WindowProgram {
public:
    static constexpr uint32_t kWidth = 160;
    static constexpr uint32_t kHeight = 120;

    // The application: the event system and the message servers, then the two directors and a windowed
    // game resolution asked for before start-up.
    class App : public cVXApp {
    public:
        App(uint32_t width, uint32_t height, std::function<void(cIVXCOM*)> startDirectors = {})
            : cVXApp(0x0D2D0077, "WindowProgramTest"), mWidth(width), mHeight(height),
              mStartDirectors(std::move(startDirectors)) {}
        void AddApplicationServicesHere() override {
            cIVXUnknown* events = VXCOM_nVXEvent_CreatecEventSystemService();
            cKJAutoRefCount<cIVXSystemService> service;
            if (events != nullptr &&
                events->QueryInterface(cIVXSystemService::kIID, service.AsPPVoidParam())) {
                KJGetFramework()->AddSystemService(service);
            }
            server = new cVXMessageServer();
            KJGetFramework()->AddSystemService(server);
            server2 = new cVXMessageServer2();
            KJGetFramework()->AddSystemService(server2);
        }
        void AddCOMDirectorsHere() override {
            static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector()),
                                          KJGetCOMDllDirector()->AddDirector(static_cast<cKJCOMDllDirector*>(
                                              GetVXGraphic4Draw2DCOMDllDirector())),
                                          true);
            (void)sChained;
            cIVXCOM* com = KJGetFramework()->GetCOMObject();
            started = GetVXGraphic4COMDllDirector()->OnStart(com) &&
                      GetVXGraphic4Draw2DCOMDllDirector()->OnStart(com);
            if (auto* system = dynamic_cast<nVXGraphic4::cVXGraphicSystem*>(KJ::GS())) {
                cVXDisplayMetrics resolution;
                resolution.width = mWidth;
                resolution.height = mHeight;
                resolution.bitsPerPixel = 32;
                system->PreInitSetDesiredGameResolution(resolution);
                system->PreInitSetWindowedMode(true);
            }
            if (mStartDirectors) {
                mStartDirectors(com);
            }
        }
        cKJAutoRefCount<cVXMessageServer> server;
        cKJAutoRefCount<cVXMessageServer2> server2;
        bool started = false;
        uint32_t mWidth;
        uint32_t mHeight;
        std::function<void(cIVXCOM*)> mStartDirectors;
    };

    // The one program of a test program, started at the first call and stopped after the last test; null
    // when it did not start. The graphics stack is started once per process: a second start after a stop
    // would find the first one's current device.
    static WindowProgram* Shared() {
        static WindowProgram* sProgram = [] {
            auto* program = new WindowProgram();
            class Stopper : public ::testing::Environment {
            public:
                explicit Stopper(WindowProgram* owned) : mOwned(owned) {}
                void TearDown() override {
                    if (mOwned->mSharedStarted) {
                        mOwned->Resume();
                    }
                    sShared = nullptr;
                    delete mOwned;
                }
                WindowProgram* mOwned;
            };
            ::testing::AddGlobalTestEnvironment(new Stopper(program));
            program->mSharedStarted = program->Start() && program->SettleInput();
            sShared = program;
            return program;
        }();
        if (!sProgram->mSharedStarted) {
            return nullptr;
        }
        sProgram->Resume();
        return sProgram;
    }

    // While it lives, the shared program, when it runs, gives its X-input lock up, so that a program the
    // test starts and waits for (one with a window program of its own) can take it; the lock is taken again
    // when it goes. Main thread.
    class LendInput {
    public:
        LendInput() : mProgram(sShared != nullptr && sShared->mSharedStarted ? sShared : nullptr) {
            if (mProgram != nullptr) {
                mProgram->mLock.Release();
            }
        }
        ~LendInput() {
            if (mProgram != nullptr) {
                mProgram->mLock.Acquire();
            }
        }
        LendInput(const LendInput&) = delete;
        LendInput& operator=(const LendInput&) = delete;

    private:
        WindowProgram* mProgram;
    };

    // Makes the program's framework and host current again after tests that installed their own.
    void Resume() {
        KRN::SetEventSource(SDLHost().source.get());
        KRN::SetDisplayServices(SDLHost().display.get());
        KRN::SetWindowFactory(SDLHost().windows.get());
        KRN::SetKeyboardLayout(SDLHost().layout.get());
        cVXFramework::sSetFrameWork(&mFramework);
        cVXFramework::sSetApplication(&mApp);
        KJ::ResetServiceCaches();
    }

    // The game resolution is the screen's size: kWidth x kHeight unless asked otherwise. `startDirectors`,
    // when given, chains and starts further directors after the graphics ones (with the COM object); when
    // they add a window manager bridge the program takes that one instead of making its own.
    explicit WindowProgram(uint32_t width = kWidth, uint32_t height = kHeight,
                           std::function<void(cIVXCOM*)> startDirectors = {})
        : mLock(XInputLockName()), mApp(width, height, std::move(startDirectors)) {}
    ~WindowProgram() { Stop(); }
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    // Starts the program and the bridge; false (with everything undone) when a step fails.
    bool Start() {
        if (!mLock.Acquire() || !SDLHost().Ready()) {
            return false;
        }
        KRN::SetEventSource(SDLHost().source.get());
        KRN::SetDisplayServices(SDLHost().display.get());
        KRN::SetWindowFactory(SDLHost().windows.get());
        KRN::SetKeyboardLayout(SDLHost().layout.get());
        GameDisplay::ResetForTesting();
        cVXFramework::mnReturnCode = 0;
        PurgeMSGQueue(nullptr);
        cVXFramework::sSetFrameWork(&mFramework);
        cVXFramework::sSetApplication(&mApp);
        mStarted = cVXFramework::sInit(cKJCmdLine(), true);
        if (!mStarted || !mApp.started || Screen() == nullptr) {
            return false;
        }
        cKJAutoRefCount<cIVXSystemService> started;
        if (mFramework.GetSystemService(cIVXWinMgr::kServiceID, cIVXSystemService::kIID,
                                        started.AsPPVoidParam())) {
            mManager = dynamic_cast<cVXWinMgrW32*>(started.operator->());
            return mManager != nullptr && mManager->IsInitialised();
        }
        mManager = new cVXWinMgrW32();
        mFramework.AddSystemService(mManager);
        return mManager->Init();
    }

    void Stop() {
        if (mManager != nullptr) {
            mManager->Shutdown();
            mFramework.RemoveSystemService(mManager);
            mManager = nullptr;
        }
        if (mStarted) {
            // The device canvas's window outlives the services, as the program's main window does.
            HWND window = nullptr;
            void* canvasOut = nullptr;
            if (mFramework.GetSystemService(nVXGraphic4::cICanvas::kServiceID, nVXGraphic4::cICanvasW32::kIID,
                                            &canvasOut)) {
                auto* canvas = static_cast<nVXGraphic4::cICanvasW32*>(canvasOut);
                window = canvas->Handle();
                canvas->Release();
            }
            cVXFramework::sShutdown();
            cVXFramework::mpApp = nullptr;
            mStarted = false;
            tagMSG message;
            for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
                DispatchMessageA(&message);
            }
            if (window != nullptr) {
                DestroyWindow(window);
            }
            cVXFramework::mnReturnCode = 0;
            PurgeMSGQueue(nullptr);
            KRN::SetEventTranslator(nullptr);
            ResetKeyTablesForTesting();
            KRN::SetEventSource(nullptr);
            KRN::SetDisplayServices(nullptr);
            KRN::SetWindowFactory(nullptr);
            KRN::SetKeyboardLayout(nullptr);
            GameDisplay::ResetForTesting();
            KRN::ResetCursorsForTesting();
        }
    }

    cVXWinMgrW32* Manager() { return mManager; }
    cVXFramework& Framework() { return mFramework; }
    cIVXBuffer* Screen() {
        auto* graphics = dynamic_cast<nVXGraphic4::cVXGraphicSystem*>(KJ::GS());
        return graphics != nullptr ? graphics->ActiveDrawBuffer() : nullptr;
    }
    nVXGraphic4::cDeviceDX* CurrentDevice() {
        cKJAutoRefCount<nVXGraphic4::cIGraphicSystemDX> system;
        if (!mFramework.GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                         nVXGraphic4::cIGraphicSystemDX::kIID, system.AsPPVoidParam())) {
            return nullptr;
        }
        auto* dx =
            static_cast<nVXGraphic4::cGraphicSystemDX*>(static_cast<nVXGraphic4::cIGraphicSystemDX*>(system));
        return dx->DeviceDX(dx->CurrentDeviceNum());
    }
    IDirect3DDevice9* Device() {
        nVXGraphic4::cDeviceDX* device = CurrentDevice();
        return device != nullptr ? device->Direct3DDevice() : nullptr;
    }
    // Whether the current device is inside its render scene.
    bool InRenderScene() {
        nVXGraphic4::cDeviceDX* device = CurrentDevice();
        return device != nullptr && device->IsInRenderScene();
    }

    // One frame: the window tree plotted into the screen draw context, flushed and read back.
    BackBufferPicture Frame() {
        mManager->Plot();
        cKJAutoRefCount<cIVXDrawContextAsBuffer> screen;
        if (Screen() != nullptr &&
            Screen()->QueryInterface(cIVXDrawContextAsBuffer::kIID, screen.AsPPVoidParam())) {
            screen->GetContext()->Flush();
        }
        return ReadBackFramebuffer(Device());
    }

    // The device canvas: the program's window, whose events the 2D canvas turns into the bridge's messages.
    nVXGraphic4::cICanvasW32* DeviceCanvas() {
        cKJAutoRefCount<nVXGraphic4::cICanvasW32> canvas;
        if (!mFramework.GetSystemService(nVXGraphic4::cICanvas::kServiceID, nVXGraphic4::cICanvasW32::kIID,
                                         canvas.AsPPVoidParam())) {
            return nullptr;
        }
        // The framework's service table keeps the canvas alive.
        return canvas;
    }

    // One frame as the device renders it: the canvas's paint event, on which the device opens its scene and
    // the 2D canvas sends its draw event (4) to the bridge, which plots the tree; then Present. The back
    // buffer keeps the frame after Present.
    BackBufferPicture RenderedFrame() {
        if (nVXGraphic4::cICanvasW32* canvas = DeviceCanvas()) {
            canvas->SendNotification(nVXGraphic4::nEvents::kCanvasEvent.id, 0,
                                     nVXGraphic4::cCanvasEvent(nVXGraphic4::cCanvasEvent::kPaint));
        }
        return ReadBackFramebuffer(Device());
    }

    // Hands the host queue's messages to their windows, as the main loop does.
    static void PumpHostQueue() {
        MSG message{};
        for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    // Puts one input event into SDL's queue as SDL would have made it from the device, on the program's
    // window at (x, y) of its content, and hands the host queue's messages on (the host's key translation
    // is installed by InstallInput). `button`: 1 left, 2 right; `key`: a Mac key code.
    bool PushInput(vx::host::EventKind kind, int32_t x, int32_t y, uint8_t button = 0,
                   uint8_t key = vx::host::kNoKeyCode, char32_t character = 0) {
        nVXGraphic4::cICanvasW32* canvas = DeviceCanvas();
        if (canvas == nullptr) {
            return false;
        }
        vx::host::Event event;
        event.kind = kind;
        event.window = GetWindowRefFromHWND(canvas->Handle());
        event.x = x;
        event.y = y;
        event.button = button;
        event.clickCount = button != 0 ? 1 : 0;
        event.keyCode = key;
        event.character = character;
        if (!vx::host::PushEventAsSDL(event)) {
            return false;
        }
        PumpHostQueue();
        return true;
    }

    // Waits until pushed input lands where it was pushed: until the host has told the window where it is,
    // points are converted against a stale position. A probe move is pushed until the canvas reports it at
    // its point, for up to ten seconds; false when it never does.
    bool SettleInput() {
        InstallInput();
        cIVXCanvas* canvas = mManager != nullptr ? mManager->GetCanvas() : nullptr;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int probe = 0; canvas != nullptr && std::chrono::steady_clock::now() < end; ++probe) {
            const int32_t x = 3 + probe % 2;
            if (!PushInput(vx::host::EventKind::kMouseMoved, x, 5)) {
                return false;
            }
            if (canvas->LastCursorPositionX() == x && canvas->LastCursorPositionY() == 5) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The host's translation of its input events into Win32 messages, with the built-in key tables.
    static void InstallInput() {
        ResetKeyTablesForTesting();
        KRN::InstallEventTranslation();
    }

    // Gets the program's window ready for xdotool: a caption it finds the window by, shown in the screen's
    // bottom-right corner at the program's size, with the host's key translation. False when xdotool or the
    // window is missing.
    bool PrepareXInput() {
        nVXGraphic4::cICanvasW32* canvas = DeviceCanvas();
        vx::host::ScreenRect screen;
        if (std::system("command -v xdotool > /dev/null") != 0 || canvas == nullptr ||
            !SDLHost().display->Bounds(SDLHost().display->MainDisplay(), screen)) {
            return false;
        }
        InstallInput();
        canvas->SetCaption(kCaption);
        canvas->Show(15);
        MoveWindow_Win32(canvas->Handle(), screen.x + screen.width - int(kWidth) - 20,
                         screen.y + screen.height - int(kHeight) - 20, int(kWidth), int(kHeight), TRUE);
        PumpHostQueue();
        return true;
    }

    // Runs the xdotool actions on the program's window ($w, raised and focused) while the host queue is
    // pumped, until `done` says enough arrived; input lost on a busy server is made again, up to five times.
    // False when xdotool never found the window.
    bool XInput(const std::string& actions, const std::function<bool()>& done) {
        const std::string script =
            "for i in $(seq 50); do "
            "for w in $(xdotool search --onlyvisible --classname '.*' 2>/dev/null); do "
            "if [ \"$(xdotool getwindowname $w 2>/dev/null)\" = '" +
            std::string(kCaption) + "' ]; then xdotool windowraise $w windowfocus --sync $w " + actions +
            "; exit $?; fi; done; sleep 0.1; done; exit 1";
        std::string escaped;
        for (char c : script) {
            if (c == '"' || c == '$' || c == '\\' || c == '`') {
                escaped += '\\';
            }
            escaped += c;
        }
        bool found = true;
        bool enough = false;
        for (int attempt = 0; attempt < 5 && !enough; ++attempt) {
            PumpHostQueue();
            std::atomic<bool> finished{false};
            int result = -1;
            std::thread actor([&] {
                result = std::system(("sh -c \"" + escaped + "\" > /dev/null 2>&1").c_str());
                finished = true;
            });
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < end && !enough) {
                if (finished && end - std::chrono::steady_clock::now() > std::chrono::milliseconds(1500)) {
                    end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
                }
                PumpHostQueue();
                enough = done();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            actor.join();
            found = found && result == 0;
        }
        return found && enough;
    }

    // The back buffer read from the emulation's framebuffer behind it: the device's own copy to memory
    // takes only A8R8G8B8 targets, and the windowed set-up picks X8R8G8B8.
    static BackBufferPicture ReadBackFramebuffer(IDirect3DDevice9* direct3d) {
        BackBufferPicture picture;
        auto* device = dynamic_cast<IDirect3DDevice_Mac*>(direct3d);
        if (device == nullptr) {
            return picture;
        }
        picture.width = device->MacPresentParameters().BackBufferWidth;
        picture.height = device->MacPresentParameters().BackBufferHeight;
        std::vector<uint8_t> rgba(static_cast<size_t>(picture.width) * picture.height * 4);
        d3demu::gGL.Finish();
        d3demu::gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, device->MacBackBufferFramebuffer());
        d3demu::gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
        d3demu::gGL.ReadPixels(0, 0, static_cast<int>(picture.width), static_cast<int>(picture.height),
                               GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
        for (uint32_t y = 0; y < picture.height; ++y) {
            for (uint32_t x = 0; x < picture.width; ++x) {
                // GL's rows start at the bottom.
                const uint8_t* p =
                    &rgba[(static_cast<size_t>(picture.height - 1 - y) * picture.width + x) * 4];
                picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                    (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
            }
        }
        return picture;
    }

private:
    static constexpr const char* kCaption = "vxtest window program";

    static std::string XInputLockName() {
        const char* display = std::getenv("DISPLAY");
        return std::string("XInputTest") + (display ? display : "");
    }

    // The program Shared made, while it lives.
    static inline WindowProgram* sShared = nullptr;
    vx::host::ProcessLock mLock;
    bool mSharedStarted = false;
    // The framework's service table holds the application: the application goes last.
    App mApp;
    cVXFramework mFramework;
    bool mStarted = false;
    cKJAutoRefCount<cVXWinMgrW32> mManager;
};

} // namespace vx::testing
