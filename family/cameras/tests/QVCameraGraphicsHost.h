/*
 * Brings up one real graphics device for the whole test program and hands it to the tests through
 * Host(). The first call builds the framework, registers the class directors and services, looks
 * up the canvas and the graphic system, and sets up the device; later calls return the same
 * object. A step that fails ends the start early and leaves ready false, so a test has to check
 * ready before it touches the device. A test environment registered at static initialization
 * undoes as much as was built, after the last test.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "d3demu/D3D9.h"
#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/tests/QVRenderServicesTestSupport.h"
#include "family/config/QVCheatSystem.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "host/VXProcessLock.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "system/VXLogService.h"
#include "testing/VXWindowTestHost.h"
#include "text/VXPropertyManager.h"

// A real device of the Direct3D emulation for the camera tests: the X server of xvfb-run (the X input
// lock held), llvmpipe, a windowed 800 x 600 device, the scene graph's real texture manager, and the real
// cheat system with the property manager and a log service that keeps every record. Started once for the
// program by the first test that asks for it and taken down at the end of the run.
namespace nQVCameraGraphicsTest {

inline constexpr int32_t kBackbufferWidth = 800;
inline constexpr int32_t kBackbufferHeight = 600;

using nQVRenderServicesTest::cSceneGraphClassesDirector;
using nQVRenderServicesTest::cTexturesSystem;

// The display name is part of the lock name, so runs on different X servers do not wait for each
// other: ":99" gives "XInputTest:99". Without DISPLAY the name is plain "XInputTest".
inline std::string XInputLockName() {
    const char* display = std::getenv("DISPLAY");
    return std::string("XInputTest") + (display != nullptr ? display : "");
}

// The graphics module started once for the program (the current-device helpers keep the first graphic
// system they find), with the services the manager and its command reach.
struct GraphicsHost {
    // Held until the process ends, because the host object is not deleted.
    std::unique_ptr<vx::host::ProcessLock> lock;
    vx::testing::EventFrameWorkW32* framework = nullptr;
    // Canvas and system are borrowed pointers. The reference gained from the lookup is given back
    // at once, so they are good for as long as the services stay registered with the framework.
    nVXGraphic4::cCanvasW32* canvas = nullptr;
    nVXGraphic4::cGraphicSystemDX* system = nullptr;
    cKJAutoRefCount<vx::testing::CaptureStream> capture;
    cKJAutoRefCount<nVXLog::cService> log;
    cKJAutoRefCount<cVXPropertyManager> properties;
    cKJAutoRefCount<cQVCheatSystem> cheats;
    cKJAutoRefCount<cTexturesSystem> textures;
    // Set in the last part of the start. On each early return it stays false while some of the
    // members above are already filled in.
    bool ready = false;

    // Needs a non-null system, so it is for use after a successful start.
    nVXGraphic4::cDeviceDX* Device() const { return system->DeviceDX(system->CurrentDeviceNum()); }
};

// Lets the teardown ask whether a host exists without calling Host(), which would start one.
inline bool& HostStarted() {
    static bool started = false;
    return started;
}

inline GraphicsHost& Host() {
    // The initializer of a function-local static runs once, so a failed start is remembered as
    // well and is not tried again by the next test.
    static GraphicsHost* host = [] {
        // Set before the work begins, so the teardown also visits a host whose start stopped
        // halfway.
        HostStarted() = true;
        auto* made = new GraphicsHost();
        made->lock = std::make_unique<vx::host::ProcessLock>(XInputLockName());
        // Leaving here keeps framework null, which the teardown takes as nothing to undo.
        if (!made->lock->Acquire() || !vx::testing::SDLHost().Ready()) {
            return made;
        }
        made->framework = new vx::testing::EventFrameWorkW32();
        KJSetFramework(made->framework);
        KRN::SetEventSource(vx::testing::SDLHost().source.get());
        KRN::SetDisplayServices(vx::testing::SDLHost().display.get());
        KRN::SetWindowFactory(vx::testing::SDLHost().windows.get());
        KRN::SetKeyboardLayout(vx::testing::SDLHost().layout.get());
        GameDisplay::ResetForTesting();
        static cSceneGraphClassesDirector sSceneGraph(0x7E5C0D45, true);
        // The directors are chained before RealInit, so that their classes are known when the COM
        // start runs and the services are looked up.
        KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector());
        KJGetCOMDllDirector()->AddDirector(&sSceneGraph);
        KJGetCOMDllDirector()->AddDirector(GetQVCameraCOMDirector());
        if (!made->framework->COM().RealInit() ||
            !GetVXGraphic4COMDllDirector()->OnStart(&made->framework->COM())) {
            return made;
        }
        // Every record as "group|level|message".
        made->capture = new vx::testing::CaptureStream();
        made->log = vx::testing::CapturingLog(made->capture);
        made->log->AddPreset("GroupLevelAndMessage", "%G|%L|%M");
        made->log->SetFormatterPreset("Capture", 7, "GroupLevelAndMessage");
        made->framework->AddSystemService(made->log);
        made->log->SetServiceRunning(true);
        made->properties = new cVXPropertyManager();
        made->framework->AddSystemService(made->properties);
        made->cheats = new cQVCheatSystem();
        if (!made->cheats->Init()) {
            return made;
        }
        made->framework->AddSystemService(made->cheats);
        made->textures = new cTexturesSystem();
        made->framework->AddSystemService(made->textures);
        nVXSGBlockTest::UseProcessStringPool();
        void* out = nullptr;
        if (!made->framework->GetSystemService(nVXGraphic4::cICanvas::kServiceID,
                                               nVXGraphic4::cICanvasW32::kIID, &out)) {
            return made;
        }
        // The void pointer holds the address of the interface asked for, so it has to be cast to
        // that interface first. Going straight to the class would skip the address adjustment
        // between a class and its base.
        made->canvas = static_cast<nVXGraphic4::cCanvasW32*>(static_cast<nVXGraphic4::cICanvasW32*>(out));
        made->canvas->Release();
        if (!made->framework->GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                               nVXGraphic4::cIGraphicSystemDX::kIID, &out)) {
            return made;
        }
        made->system =
            static_cast<nVXGraphic4::cGraphicSystemDX*>(static_cast<nVXGraphic4::cIGraphicSystemDX*>(out));
        made->system->Release();
        if (!made->canvas->Init()) {
            return made;
        }
        made->canvas->SetClientAreaSize(kBackbufferWidth, kBackbufferHeight);
        made->canvas->Show(nVXGraphic4::cCanvasW32::kStyleCaption);
        nVXGraphic4::cDeviceSetupParam param;
        param.backbufferFormat = nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
        param.backbufferCount = 1;
        // The order of the conditions guards the calls: the device is looked up after the system's
        // Init succeeded, and Setup is called on it once it is known not to be null.
        made->ready = made->system->Init() && made->Device() != nullptr && made->Device()->Setup(param) &&
                      nKJGraphic4::CurrentDevice() == made->Device();
        nVXSceneGraph::cTextureManager::Instance()->Init();
        return made;
    }();
    return *host;
}

// Takes the module down at the end of the run, as the framework does at shutdown.
class cHostEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        // HostStarted() is asked first, since Host() would otherwise bring up a device just to
        // take it down.
        if (!HostStarted() || Host().framework == nullptr) {
            return;
        }
        GraphicsHost& host = Host();
        // Tests may have made another framework the current one; the shutdown calls below are to
        // find this one.
        KJSetFramework(host.framework);
        // The textures go before the graphic system that is shut down further on.
        nVXSceneGraph::cTextureManager::Instance()->Shutdown();
        if (host.cheats != nullptr) {
            host.cheats->Shutdown();
            host.framework->RemoveSystemService(host.cheats);
            host.cheats = nullptr;
        }
        if (host.system != nullptr) {
            host.system->Shutdown();
            host.framework->RemoveSystemService(host.system);
            host.system = nullptr;
        }
        // The window handle is read while the canvas is still registered, because the pointer must
        // not be used after its removal.
        HWND window = host.canvas != nullptr ? host.canvas->Handle() : nullptr;
        if (host.canvas != nullptr) {
            host.framework->RemoveSystemService(host.canvas);
            host.canvas = nullptr;
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
        tagMSG msg;
        // Empties the messages left by destroying the window. The limit of 1000 keeps a queue that
        // refills itself from hanging the end of the run.
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            DispatchMessageA(&msg);
        }
        PurgeMSGQueue(nullptr);
    }
};

// The initializer registers the environment before main runs the tests. Being inline, the variable
// exists once however many sources include the header, so there is one teardown; GoogleTest owns
// and deletes the environment object.
inline const ::testing::Environment* const kHostEnvironment =
    ::testing::AddGlobalTestEnvironment(new cHostEnvironment());

} // namespace nQVCameraGraphicsTest
