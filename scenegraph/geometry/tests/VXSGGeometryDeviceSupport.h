#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "d3demu/D3D9.h"
#include "framework/KJCOMDllDirector.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "testing/VXBackBufferPicture.h"
#include "testing/VXWindowTestHost.h"

// The graphics module of the emulation, started once per test program by its director with a 64 x 64
// window on the X server (run under xvfb-run), and a fixture that offers its canvas and graphic system
// through the test's framework, so that geometry nodes find the current device.
namespace nVXSGGeometryTest {

inline constexpr int32_t kPictureSize = 64;

class cGraphicsModule {
public:
    static cGraphicsModule& Get() {
        if (Instance() == nullptr) {
            // The module's framework makes itself current as it is constructed; the test's stays current.
            cIVXFrameWork* previous = KJGetFramework();
            Instance() = new cGraphicsModule();
            KJSetFramework(previous);
        }
        return *Instance();
    }
    // Shuts the module down at the end of the program, when it was started.
    static void Stop() {
        cGraphicsModule* module = Instance();
        if (module == nullptr) {
            return;
        }
        cIVXFrameWork* previous = KJGetFramework();
        KJSetFramework(&module->mFramework);
        HWND window = module->mCanvas != nullptr ? module->mCanvas->Handle() : nullptr;
        if (module->mSystem != nullptr) {
            module->mSystem->Shutdown();
            module->mFramework.RemoveSystemService(module->mSystem);
        }
        if (module->mCanvas != nullptr) {
            module->mFramework.RemoveSystemService(module->mCanvas);
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
        tagMSG message;
        for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
            DispatchMessageA(&message);
        }
        KJSetFramework(previous);
        // The object stays: its framework holds services that live to the end of the program.
        module->mCanvas = nullptr;
        module->mSystem = nullptr;
        module->mReady = false;
    }

    bool Ready() const { return mReady; }
    nVXGraphic4::cCanvasW32* Canvas() const { return mCanvas; }
    nVXGraphic4::cGraphicSystemDX* System() const { return mSystem; }
    nVXGraphic4::cDeviceDX* Device() const {
        return mSystem != nullptr ? mSystem->DeviceDX(mSystem->CurrentDeviceNum()) : nullptr;
    }

private:
    static cGraphicsModule*& Instance() {
        static cGraphicsModule* sModule = nullptr;
        return sModule;
    }
    cGraphicsModule() {
        vx::testing::SDLTestHost& host = vx::testing::SDLHost();
        if (!host.Ready()) {
            return;
        }
        KJSetFramework(&mFramework);
        KRN::SetEventSource(host.source.get());
        KRN::SetDisplayServices(host.display.get());
        KRN::SetWindowFactory(host.windows.get());
        KRN::SetKeyboardLayout(host.layout.get());
        KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector());
        mReady = mFramework.COM().RealInit() && Start();
    }

    bool Start() {
        using namespace nVXGraphic4;
        if (!GetVXGraphic4COMDllDirector()->OnStart(&mFramework.COM())) {
            return false;
        }
        void* out = nullptr;
        if (!mFramework.GetSystemService(cICanvas::kServiceID, cICanvasW32::kIID, &out)) {
            return false;
        }
        mCanvas = static_cast<cCanvasW32*>(static_cast<cICanvasW32*>(out));
        if (!mFramework.GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID, &out)) {
            return false;
        }
        mSystem = static_cast<cGraphicSystemDX*>(static_cast<cIGraphicSystemDX*>(out));
        // The framework keeps both services; the look-ups' references are not kept.
        mCanvas->Release();
        mSystem->Release();
        if (!mCanvas->Init()) {
            return false;
        }
        mCanvas->SetClientAreaSize(kPictureSize, kPictureSize);
        mCanvas->Show(cCanvasW32::kStyleCaption);
        if (!mSystem->Init() || Device() == nullptr) {
            return false;
        }
        cDeviceSetupParam param;
        param.backbufferFormat = cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
        param.backbufferCount = 1;
        // A device that is not pure offers software vertex processing besides the hardware's.
        param.configFlags = kDeviceConfigNoPureDevice;
        return Device()->Setup(param) && Device()->IsOperational();
    }

    vx::testing::EventFrameWorkW32 mFramework;
    nVXGraphic4::cCanvasW32* mCanvas = nullptr;
    nVXGraphic4::cGraphicSystemDX* mSystem = nullptr;
    bool mReady = false;
};

class cGraphicsModuleEnvironment : public ::testing::Environment {
public:
    void TearDown() override { cGraphicsModule::Stop(); }
};

inline ::testing::Environment* const gGraphicsModuleEnvironment =
    ::testing::AddGlobalTestEnvironment(new cGraphicsModuleEnvironment());

using cPicture = vx::testing::BackBufferPicture;
using vx::testing::ReadBack;

// The classes of this library in the component registry, so that records can name them.
class cGeometryTestDirector : public cKJCOMDllDirector {
public:
    cGeometryTestDirector() {
        for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::GeometryClasses()) {
            AddCls(entry.clsid, entry.create);
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D13; }
};

// The builder fixture with the graphics module's canvas and graphic system in the test's framework.
class cDeviceFixture : public cBuilderFixture {
protected:
    void SetUp() override {
        static const bool sChained = [] {
            static cGeometryTestDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::GeometryClasses()) {
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
            return true;
        }();
        (void)sChained;
        cBuilderFixture::SetUp();
        cGraphicsModule& module = cGraphicsModule::Get();
        ASSERT_TRUE(module.Ready()) << "no display or device: run the tests under xvfb-run";
        ASSERT_TRUE(mFramework.AddSystemService(module.Canvas()));
        ASSERT_TRUE(mFramework.AddSystemService(module.System()));
    }
    void TearDown() override {
        cGraphicsModule& module = cGraphicsModule::Get();
        mFramework.RemoveSystemService(module.System());
        mFramework.RemoveSystemService(module.Canvas());
        cBuilderFixture::TearDown();
    }

    static nVXGraphic4::cDeviceDX* Device() { return cGraphicsModule::Get().Device(); }
};

} // namespace nVXSGGeometryTest
