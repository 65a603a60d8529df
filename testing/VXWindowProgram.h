#pragma once

// The window system on a real program start, for tests that check what windows draw: the framework object
// started with the event system, both message servers, the graphics device's director and the 2D director
// (the device set up windowed on the Direct3D emulation in an SDL window), then the window manager's bridge
// with its main window. A frame is the manager's Plot into the screen draw context, read back from the
// device's back buffer before any Present. Header-only; run under xvfb-run -a; the test program links
// vx_ui_core and vx_testing_device.

#include <cstdint>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "draw/VXDrawContextAsBuffer.h"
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
#include "host/VXProcessLock.h"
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
        App(uint32_t width, uint32_t height)
            : cVXApp(0x0D2D0077, "WindowProgramTest"), mWidth(width), mHeight(height) {}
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
        }
        cKJAutoRefCount<cVXMessageServer> server;
        cKJAutoRefCount<cVXMessageServer2> server2;
        bool started = false;
        uint32_t mWidth;
        uint32_t mHeight;
    };

    // The game resolution is the screen's size: kWidth x kHeight unless asked otherwise.
    explicit WindowProgram(uint32_t width = kWidth, uint32_t height = kHeight)
        : mLock(XInputLockName()), mApp(width, height) {}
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
    IDirect3DDevice9* Device() {
        cKJAutoRefCount<nVXGraphic4::cIGraphicSystemDX> system;
        if (!mFramework.GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                         nVXGraphic4::cIGraphicSystemDX::kIID, system.AsPPVoidParam())) {
            return nullptr;
        }
        auto* dx =
            static_cast<nVXGraphic4::cGraphicSystemDX*>(static_cast<nVXGraphic4::cIGraphicSystemDX*>(system));
        nVXGraphic4::cDeviceDX* device = dx->DeviceDX(dx->CurrentDeviceNum());
        return device != nullptr ? device->Direct3DDevice() : nullptr;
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
    static std::string XInputLockName() {
        const char* display = std::getenv("DISPLAY");
        return std::string("XInputTest") + (display ? display : "");
    }

    vx::host::ProcessLock mLock;
    // The framework's service table holds the application: the application goes last.
    App mApp;
    cVXFramework mFramework;
    bool mStarted = false;
    cKJAutoRefCount<cVXWinMgrW32> mManager;
};

} // namespace vx::testing
