#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/application/JQAppFW.h"
#include "app/core/application/JQAppFWCOMDirector.h"
#include "app/core/application/tests/JQAppFWTestSupport.h"
#include "draw/VXFontSys.h"
#include "draw/draw2d/VXGraphicSystem.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/config/QVWinCheatConsole.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameworkObject.h"
#include "framework/VXMessageServer2.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32Message.h"
#include "shell/Win32Window.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "system/KJCmdLine.h"
#include "system/VXLog.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXWindowTestHost.h"
#include "ui/controls/VXWinTextEdit.h"

// The application on a real program start over the sample installation: the framework's sInit with the
// application's three hooks, its director and every service band, under xvfb-run -a. One program per test
// process, shared by the test files of this folder.
namespace nPendra::programtest {

using nPendra::cJQAppFW;
using nPendra::cJQAppFWCOMDirector;

// The framework, noting the ids of the services added while the application adds its own.
class RecordingFramework : public cVXFramework {
public:
    bool AddSystemService(cIVXSystemService* service) override {
        if (recording && service != nullptr) {
            added.push_back(service->GetServiceID());
        }
        return cVXFramework::AddSystemService(service);
    }
    bool recording = false;
    std::vector<uint32_t> added;
};

class ProgramApp : public nPendra::testing::TestAppFW {
public:
    ProgramApp(const nQVSampleGame::tLayout& layout, RecordingFramework& framework)
        : TestAppFW(layout.gameDataDir, layout.userDataDir), mLayout(layout), mFramework(framework) {}
    void AddApplicationServicesHere() override {
        mFramework.recording = true;
        TestAppFW::AddApplicationServicesHere();
        mFramework.recording = false;
    }
    // The device's window size and mode, which the application's start-up takes from its configuration.
    void AddCOMDirectorsHere() override {
        TestAppFW::AddCOMDirectorsHere();
        if (auto* system = dynamic_cast<nVXGraphic4::cVXGraphicSystem*>(KJ::GS())) {
            cVXDisplayMetrics resolution;
            resolution.width = 640;
            resolution.height = 480;
            resolution.bitsPerPixel = 32;
            system->PreInitSetDesiredGameResolution(resolution);
            system->PreInitSetWindowedMode(true);
        }
    }

    // The controller the screens find through the application: the one a test sets, else the application's.
    nPendra::cIJQUIController* GetUIController() override {
        return uiController != nullptr ? uiController : TestAppFW::GetUIController();
    }
    nPendra::cIJQUIController* uiController = nullptr;

    bool PreFrameWorkInit() override {
        const bool result = TestAppFW::PreFrameWorkInit();
        if (afterPreFrameWorkInit) {
            afterPreFrameWorkInit(mLayout);
        }
        return result;
    }
    std::function<void(const nQVSampleGame::tLayout&)> afterPreFrameWorkInit;

private:
    const nQVSampleGame::tLayout& mLayout;
    RecordingFramework& mFramework;
};

// How a program of a test of its own starts (the shared program takes the defaults).
struct tProgramOptions {
    std::string commandLine;
    // The application data and the UI package are written before the start, as vx_sample_game does, so
    // that the start-up finds the loading screen and the texts.
    bool applicationData = false;
    // Sample content written with the rest of the sample before the start (the catalogs read it there).
    std::function<bool(const nQVSampleGame::tLayout&)> content;
    // Run between the sample's writing and the application's construction (another process taking a
    // lock, preferences of the test), and between PreFrameWorkInit and the service bands.
    std::function<void(const nQVSampleGame::tLayout&)> beforeStart;
    std::function<void(const nQVSampleGame::tLayout&)> afterPreFrameWorkInit;
};

// The one program of the test process, started on first use and stopped after the last test.
class Program {
public:
    static Program* Shared() {
        static Program* sProgram = [] {
            auto* program = new Program();
            class Stopper : public ::testing::Environment {
            public:
                explicit Stopper(Program* owned) : mOwned(owned) {}
                void TearDown() override { delete mOwned; }
                Program* mOwned;
            };
            ::testing::AddGlobalTestEnvironment(new Stopper(program));
            return program;
        }();
        return sProgram->mStarted ? sProgram : nullptr;
    }

    explicit Program(const tProgramOptions& options = {}) {
        // The sample installation is written through a COM object of its own before the program starts.
        nQVSampleGame::AddComponentDirectors();
        if (options.applicationData) {
            nQVSampleGame::AddUIPackageDirectors();
        }
        {
            vx::testing::FakeFrameWork writer;
            if (!writer.COM().RealInit()) {
                return;
            }
            mHome = std::make_unique<vx::testing::SampleGameHome>();
            mWritten = mHome->Ok() &&
                       (!options.applicationData || (nQVSampleGame::WriteApplicationData(mHome->Layout()) &&
                                                     nQVSampleGame::WriteUIPackage(mHome->Layout()))) &&
                       (!options.content || options.content(mHome->Layout()));
            writer.COM().RealShutdown();
        }
        if (!mWritten || !vx::testing::SDLHost().Ready()) {
            return;
        }
        if (options.beforeStart) {
            options.beforeStart(mHome->Layout());
        }
        KRN::SetEventSource(vx::testing::SDLHost().source.get());
        KRN::SetDisplayServices(vx::testing::SDLHost().display.get());
        KRN::SetWindowFactory(vx::testing::SDLHost().windows.get());
        KRN::SetKeyboardLayout(vx::testing::SDLHost().layout.get());
        cVXFramework::sSetFrameWork(&mFramework);
        mApp = std::make_unique<ProgramApp>(mHome->Layout(), mFramework);
        mApp->afterPreFrameWorkInit = options.afterPreFrameWorkInit;
        cVXFramework::sSetApplication(mApp.get());
        mStarted = cVXFramework::sInit(cKJCmdLine(options.commandLine.c_str()), false);
        mReturnCode = cVXFramework::mnReturnCode;
    }
    ~Program() {
        // The device canvas's window outlives the services, as the program's main window does.
        HWND window = nullptr;
        void* canvasOut = nullptr;
        if (mFramework.GetSystemService(nVXGraphic4::cICanvas::kServiceID, nVXGraphic4::cICanvasW32::kIID,
                                        &canvasOut)) {
            auto* canvas = static_cast<nVXGraphic4::cICanvasW32*>(canvasOut);
            window = canvas->Handle();
            canvas->Release();
        }
        if (cVXFramework::FrameWork() != nullptr) {
            cVXFramework::sShutdown();
        }
        cVXFramework::mpApp = nullptr;
        cVXFramework::mnReturnCode = 0;
        if (window != nullptr) {
            DestroyWindow(window);
        }
        PurgeMSGQueue(nullptr);
        KRN::ResetCursorsForTesting();
        KRN::SetEventSource(nullptr);
        KRN::SetDisplayServices(nullptr);
        KRN::SetWindowFactory(nullptr);
        KRN::SetKeyboardLayout(nullptr);
    }

    // Whether the sample was written and the display opened, so that the start could be tried.
    bool Tried() const { return mApp != nullptr; }
    bool Started() const { return mStarted; }
    // The framework's return code right after its start-up.
    int ReturnCode() const { return mReturnCode; }
    RecordingFramework& Framework() { return mFramework; }
    const nQVSampleGame::tLayout& Layout() const { return mHome->Layout(); }
    ProgramApp& App() { return *mApp; }
    bool IsService(uint32_t serviceId) {
        void* out = nullptr;
        if (!mFramework.GetSystemService(serviceId, cIVXSystemService::kIID, &out)) {
            return false;
        }
        static_cast<cIVXSystemService*>(out)->Release();
        return true;
    }

private:
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    // The framework keeps the application in its service table, so it goes first.
    std::unique_ptr<ProgramApp> mApp;
    RecordingFramework mFramework;
    bool mWritten = false;
    bool mStarted = false;
    int mReturnCode = 0;
};

} // namespace nPendra::programtest

class JQAppFWProgram : public ::testing::Test {
protected:
    using Program = nPendra::programtest::Program;
    void SetUp() override {
        program = Program::Shared();
        ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
    }
    Program* program = nullptr;
};
