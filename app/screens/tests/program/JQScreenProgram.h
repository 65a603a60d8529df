#pragma once

// The host of the project and character screens: the application on a real program start (framework,
// persistence, catalogs, project system, face system, UI-script service and window manager on a windowed
// device) over a sample installation with the character data, the project content, the UI package and the
// application's texts, and the real UI controller as the main window. A test enters a mode as the
// controller builds it, presses buttons as they post their command, paints the
// screen. One program per test process; run under xvfb-run -a.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/JQImageGenData.h"
#include "app/core/JQUIController.h"
#include "app/core/application/JQUIController.h"
#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "app/core/application/tests/program/JQUIControllerProgram.h"
#include "app/core/tools/QVSampleApplicationData.h"
#include "app/core/tools/QVSampleUIData.h"
#include "app/projects/JQProjectFactory.h"
#include "app/screens/JQUIExportProject.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "family/common/QVString.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "shell/KRNEventTranslation.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"
#include "shell/Win32Message.h"
#include "shell/Win32Window.h"
#include "testing/VXBackBufferPicture.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXWindowProgram.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXWindowTestHost.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/core/VXWinMgrBase.h"

namespace nPendra::screenstest {

using eUIModes = cIJQUIController::eUIModes;

// The look-at targets a screen asks for, besides what the controller does with them.
struct tLookat {
    uint32_t age;
    uint32_t gender;
    uint32_t part;
    bool operator==(const tLookat&) const = default;
};

class ScreenController : public controllertest::TestController {
public:
    void SetLookatTarget(uint32_t age, uint32_t gender, uint32_t part) override {
        lookats.push_back({age, gender, part});
        cJQUIController::SetLookatTarget(age, gender, part);
    }
    std::vector<tLookat> lookats;

    // Runs after every SetAgeGender while set (the controller dresses the preview character anew there).
    void SetAgeGender(uint32_t age, uint32_t gender, bool force) override {
        cJQUIController::SetAgeGender(age, gender, force);
        if (afterAgeGender) {
            afterAgeGender();
        }
    }
    std::function<void()> afterAgeGender;

    // The picture requests the screens send, as the real controller then answers them.
    bool GetImage(cJQImageGenData& request, bool refresh, cIVXBuffer** out, uint32_t group) override {
        imageRequests.push_back(request);
        return cJQUIController::GetImage(request, refresh, out, group);
    }
    std::vector<cJQImageGenData> imageRequests;
};

// The sample installation with what the screens need beyond the application's start: the character data
// and the project content (read by the catalogs at start), then, once the program runs, the UI package and
// the application's data with the texts.
class ScreenProgram {
public:
    static ScreenProgram* Shared() {
        static ScreenProgram* sProgram = [] {
            auto* program = new ScreenProgram();
            class Stopper : public ::testing::Environment {
            public:
                explicit Stopper(ScreenProgram* owned) : mOwned(owned) {}
                void TearDown() override { delete mOwned; }
                ScreenProgram* mOwned;
            };
            ::testing::AddGlobalTestEnvironment(new Stopper(program));
            return program;
        }();
        return sProgram->mStarted ? sProgram : nullptr;
    }

    ScreenProgram() {
        nQVSampleGame::AddComponentDirectors();
        {
            vx::testing::FakeFrameWork writer;
            if (!writer.COM().RealInit()) {
                return;
            }
            mHome = std::make_unique<vx::testing::SampleGameHome>();
            mContent = mHome->Ok() && nQVSampleGame::WriteCharacterData(mHome->Layout()) &&
                       nQVSampleGame::WriteProjectContent(mHome->Layout());
            writer.COM().RealShutdown();
        }
        if (!mContent || !vx::testing::SDLHost().Ready()) {
            return;
        }
        KRN::SetEventSource(vx::testing::SDLHost().source.get());
        KRN::SetDisplayServices(vx::testing::SDLHost().display.get());
        KRN::SetWindowFactory(vx::testing::SDLHost().windows.get());
        KRN::SetKeyboardLayout(vx::testing::SDLHost().layout.get());
        cVXFramework::sSetFrameWork(&mFramework);
        mApp = std::make_unique<programtest::ProgramApp>(mHome->Layout(), mFramework);
        cVXFramework::sSetApplication(mApp.get());
        if (!cVXFramework::sInit(cKJCmdLine(""), false)) {
            return;
        }
        const bool written = nQVSampleGame::WriteUIPackage(mHome->Layout()) &&
                             nQVSampleGame::WriteApplicationData(mHome->Layout());
        // The generator ran in a window system of its own.
        KJSetFramework(&mFramework);
        KJ::ResetServiceCaches();
        // The locale folder, as the start-up registers it for the current language, and the window controls'
        // fonts, colours and pictures from the application data.
        constexpr uint32_t kLocaleFolder = 0x6CD89F8D;
        mApp->RegisterDir(kLocaleFolder, 0, mHome->Layout().localeDir.c_str(), false);
        mStarted = written && controllertest::RegisterSamplePackages(mHome->Layout()) && AddProjectContent();
        // The image factory of the pictures and swatches, as the start-up registers it from the
        // application data's VNResources.ini, which did not exist yet when this program started.
        mStarted = mStarted && KJ::RM()->RegisterObjectFactory(
                                   nQVSampleGame::nApplicationData::kImageFactoryClass,
                                   nQVSampleGame::nApplicationData::kImageFactoryType, nullptr);
        mApp->SetupWindowControlManager();
        mStarted = mStarted && SetSampleFonts() && RegisterUIPictures();
    }
    ~ScreenProgram() {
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

    // The project content's items, materials and textures in the resource manager, as the data scan of a
    // game with that content registers them.
    bool AddProjectContent() {
        const nQVSampleGame::tLayout& layout = mHome->Layout();
        cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                      nQVMKRCore::cQVBinCatalog::kServiceID>
            bins;
        cKJAutoRefCount<cVXDBSegmentPackedFile> binPackage(new cVXDBSegmentPackedFile());
        // The bins the packagings file their items in, with the user bins.
        const bool binsRead =
            bins != nullptr && binPackage->Init() &&
            binPackage->SetPath(cKJString((layout.resDir + nQVSampleGame::kBinsPackage).c_str())) &&
            binPackage->Open(true, false) && KJ::RM()->RegisterDBSegmentFront(binPackage) &&
            bins->AddSegment(binPackage->AsIVXPersistDBSegment()) && bins->ParseCatalog() > 0;
        return binsRead &&
               controllertest::RegisterPackage(layout.resDir + nQVSampleGame::kProjectResourcesPackage) &&
               controllertest::RegisterPackage(layout.localeDir + nQVSampleGame::kProjectItemsPackage);
    }

    // The UI package's pictures (the cells' masks), read as buffers, unless the start registered their type.
    bool RegisterUIPictures() {
        cKJAutoRefCount<cIVXPersistResourceFactory> found;
        if (KJ::RM()->FindObjectFactory(nQVSampleGame::kUIPictureType, found.AsPPTypeParam())) {
            return true;
        }
        return KJ::RM()->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID,
                                               nQVSampleGame::kUIPictureType, mImages);
    }

    // The UI package's fonts (DejaVu Sans) as the control factory's system fonts of their ids.
    static bool SetSampleFonts() {
        struct Font {
            uint32_t size;
            uint32_t id;
        };
        if (KJ::WCM() == nullptr || KJ::FO() == nullptr) {
            return false;
        }
        for (const Font& font :
             {Font{11, nQVSampleGame::kSystemFontID}, Font{11, nQVSampleGame::kButtonFontID},
              Font{9, nQVSampleGame::kMain9FontID}}) {
            cIVXFont* face = KJ::FO()->FontAcquire(cKJString(nQVSampleGame::kFontPath), font.size, 0, false);
            if (face == nullptr) {
                return false;
            }
            KJ::WCM()->SetSystemFont(font.id, face);
            face->Release();
        }
        KJ::WCM()->SetFontMapping(nQVSampleGame::kMain9FontID, new cKJString(nQVSampleGame::kMain9FontName));
        return true;
    }

    programtest::RecordingFramework& Framework() { return mFramework; }
    const nQVSampleGame::tLayout& Layout() const { return mHome->Layout(); }
    programtest::ProgramApp& App() { return *mApp; }

private:
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    bool mContent = false;
    std::unique_ptr<programtest::ProgramApp> mApp;
    programtest::RecordingFramework mFramework;
    bool mStarted = false;
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mImages{new cVXPersistBufferResourceFactory()};
};

class ScreenHost : public ::testing::Test {
protected:
    void SetUp() override {
        program = ScreenProgram::Shared();
        ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        manager = KJ::WM();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(KJ::MS(), nullptr);
        previousMain = manager->GetMainWindow();
        nQVUI::ResetUIScriptLoadResolution();
        controller = new ScreenController();
        ASSERT_TRUE(manager->SetMainWin(controller));
        ASSERT_TRUE(controller->IsInitialised());
        nQVUI::UpdateUIScriptLoadResolution();
        program->App().uiController = controller;
        ClearStore();
    }
    void TearDown() override {
        if (controller != nullptr) {
            controller->Shutdown();
            manager->SetMainWin(previousMain);
            program->App().uiController = nullptr;
            controller = nullptr;
        }
        KJ::MS()->OnTick(0);
        // The quits a test's screens asked the framework for are dropped with them.
        MSG message{};
        while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        nQVUI::ResetUIScriptLoadResolution();
        if (program != nullptr) {
            ClearStore();
        }
    }

    static cIJQProjectSystem* Store() {
        static cIJQProjectSystem* sStore = nullptr;
        void* out = nullptr;
        if (KJGetFramework()->GetSystemService(cIJQProjectSystem::kServiceID, cIJQProjectSystem::kIID,
                                               &out)) {
            sStore = static_cast<cIJQProjectSystem*>(out);
            sStore->Release();
        }
        return sStore;
    }
    // Every project of the store deleted, and every folder of "Projects/" with it.
    static void ClearStore() {
        tProjectList projects;
        Store()->GetSortedProjects(projects, kSortProjectsByName);
        for (auto& project : projects) {
            Store()->DeleteProject(project);
        }
        std::filesystem::remove_all(ProjectsFolder());
        std::filesystem::create_directories(ProjectsFolder());
    }
    static std::string ProjectsFolder() {
        return ScreenProgram::Shared()->Layout().userDataDir + "Projects/";
    }

    // One framework tick of the controller, then of the message server, as the program's loop runs them.
    void Tick() {
        controller->OnTick(mFrame++);
        KJ::MS()->OnTick(mFrame);
    }
    // Requests the mode and runs the tick that builds its screen; the screen's window, or null.
    cIVXWin* Enter(eUIModes mode) {
        controller->SetUIMode(mode);
        Tick();
        return controller->Screen();
    }
    cIVXWin* Screen() { return controller->Screen(); }
    // The screen's control of the id, searched below the screen.
    cIVXWin* Control(uint32_t id) {
        return Screen() != nullptr ? Screen()->GetChildWindowFromIDRecursive(id) : nullptr;
    }
    // What a real button does once it takes a click: it posts its command to its target, which the window
    // manager's next pass delivers. False when there is no such button below the screen.
    bool Press(uint32_t id) {
        auto* button = dynamic_cast<cVXWinBtn*>(Control(id));
        if (button == nullptr) {
            return false;
        }
        button->ButtonActivated();
        Deliver();
        return true;
    }
    // A real click: xdotool moves the pointer to the middle of the window's absolute area in the device
    // canvas's X window and presses and releases the left button there, while the host queue is read and
    // the posted messages delivered, until `done`. False when xdotool or the window is missing or `done`
    // never came.
    bool Click(uint32_t id, const std::function<bool()>& done) {
        return XInput(Control(id), "click 1", done);
    }
    // Real input: xdotool moves the pointer to the middle of the window's absolute area in the device
    // canvas's X window and runs the actions there (xdotool commands, "$w" being the canvas), while the
    // host queue is read, the window manager plots and the posted messages are delivered, until `done`.
    // The canvas is shown first at the screen's origin at the main window's size, so that its content
    // points are the main window's points; input lost on a busy server is made again, up to five times,
    // after `again` (when given) has put back what a partial attempt changed. False when xdotool or the
    // window is missing or `done` never came.
    bool XInput(cIVXWin* window, const std::string& actions, const std::function<bool()>& done,
                const std::function<void()>& again = {}) {
        HWND canvas = ShowCanvas();
        if (window == nullptr || canvas == nullptr) {
            ADD_FAILURE() << "no window or no canvas";
            return false;
        }
        if (std::system("command -v xdotool > /dev/null") != 0) {
            ADD_FAILURE() << "xdotool is needed";
            return false;
        }
        const cKJRect area = window->GetAreaAbsolute();
        const std::string position =
            std::to_string((area.left + area.right) / 2) + " " + std::to_string((area.top + area.bottom) / 2);
        const std::string script =
            std::string("for i in $(seq 50); do for w in $(xdotool search --onlyvisible "
                        "--name \"") +
            kCanvasName +
            "\" 2>/dev/null); do xdotool windowraise $w windowfocus --sync $w "
            "mousemove --window $w " +
            position + " sleep 0.2 " + actions + "; exit $?; done; sleep 0.1; done; exit 1";
        bool found = false;
        bool enough = false;
        for (int attempt = 0; attempt < 5 && !enough; ++attempt) {
            if (attempt > 0 && again) {
                again();
            }
            std::atomic<bool> finished{false};
            int result = -1;
            std::thread actor([&] {
                result = std::system(("sh -c '" + script + "' > /dev/null 2>&1").c_str());
                finished = true;
            });
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (std::chrono::steady_clock::now() < end && !enough) {
                if (finished && end - std::chrono::steady_clock::now() > std::chrono::milliseconds(1500)) {
                    end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
                }
                PumpHostQueue();
                manager->Plot();
                Deliver();
                enough = done();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            actor.join();
            found = found || result == 0;
        }
        PumpHostQueue();
        Deliver();
        return found && enough;
    }
    // Every message of the host queue dispatched, as the program's loop does.
    static void PumpHostQueue() {
        MSG message{};
        for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    // The device canvas's window, named for xdotool, shown at the screen's origin at the main window's
    // size, with the host's input translation; null without a canvas.
    HWND ShowCanvas() {
        void* out = nullptr;
        if (!KJGetFramework()->GetSystemService(nVXGraphic4::cICanvas::kServiceID,
                                                nVXGraphic4::cICanvasW32::kIID, &out)) {
            return nullptr;
        }
        auto* canvas = static_cast<nVXGraphic4::cICanvasW32*>(out);
        HWND handle = canvas->Handle();
        canvas->Release();
        const cKJRect main = manager->GetMainWindow()->GetArea();
        ResetKeyTablesForTesting();
        KRN::InstallEventTranslation();
        SetWindowTextA(handle, kCanvasName);
        ShowWindow_Win32(handle, 5);
        MoveWindow_Win32(handle, 0, 0, main.right - main.left, main.bottom - main.top, TRUE);
        PumpHostQueue();
        return handle;
    }
    static constexpr const char* kCanvasName = "vxtest screen program";

    // The window manager's posted messages handed to their windows.
    void Deliver() {
        if (auto* base = dynamic_cast<cVXWinMgrBase*>(manager)) {
            base->ProcessPostedMessages();
        }
    }
    // Paints the screen n times as the window manager's plot does (each time invalidated first).
    void Paint(int n = 1) {
        for (int i = 0; i < n; ++i) {
            if (Screen() == nullptr) {
                return;
            }
            Screen()->InvalidateSelf();
            manager->Plot();
        }
    }
    // The clothing project a picker makes from the sample's item 50 (an adult-female top), not saved; its
    // template as the resource manager reads it.
    // `tSkin` is cJQProjectSkin or a test's class over it.
    template <typename tSkin = cJQProjectSkin> static cKJAutoRefCount<tSkin> ClothingProject() {
        constexpr uint32_t kClothingKind = 0xECAE1B68;
        cKJAutoRefCount<tSkin> project(new tSkin());
        tSkin* skin = project;
        const cVXPersistResourceKey key(nQVMKRCore::kSkinResourceType, nQVSampleGame::kCharacterGroup,
                                        nQVSampleGame::kFirstProjectItem, 0);
        cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry;
        if (skin == nullptr ||
            !KJ::RM()->GetResource(key, nQVMKRCore::cIQVSkinEntry::kIID, entry.AsPPVoidParam(), 0, nullptr) ||
            entry == nullptr) {
            return nullptr;
        }
        skin->SetAge(0x08);
        skin->SetGender(0x01);
        skin->SetOutfit(0x04);
        skin->SetCategory(0x001);
        skin->SetTemplate(entry);
        project->SetProjectType(kClothingKind);
        return project;
    }

    // The sample's top named, saved and exported through the export screen (one step per paint); null when
    // the export did not finish. The controller keeps it as the current project.
    cKJAutoRefCount<cIJQProject> ExportedProject(const char* name) {
        const cKJAutoRefCount<cJQProjectSkin> skin = ClothingProject();
        return ExportedProject(static_cast<cJQProjectSkin*>(skin), name);
    }
    // The project named, saved and exported through the export screen, then the tick that enters the mode
    // the export screen asks for next; null when the export did not finish.
    cKJAutoRefCount<cIJQProject> ExportedProject(cIJQProject* made, const char* name) {
        cKJAutoRefCount<cIJQProject> project(made);
        if (project == nullptr) {
            return nullptr;
        }
        controller->SetCurrentProject(project);
        auto* screen = dynamic_cast<cJQUIExportProject*>(Enter(cIJQUIController::kUIModeExportProject));
        auto* field = dynamic_cast<cIVXWinTextEdit*>(Control(cJQUIExportProject::kNameFieldID));
        if (screen == nullptr || field == nullptr) {
            return nullptr;
        }
        field->SetText(name, uint32_t(std::strlen(name)), true);
        Press(cJQUIExportProject::kOKButtonID);
        for (int paint = 0; paint < 100 && screen->GetUIMode() == cJQUIExportProject::kModeExporting;
             ++paint) {
            Paint();
        }
        if (screen->GetUIMode() != cJQUIExportProject::kModeExported) {
            return nullptr;
        }
        Tick();
        return project;
    }

    // The frame as the window manager plots it (which paints the screen once), cut to the window's
    // absolute area; an empty picture without the window or the device.
    vx::testing::BackBufferPicture Picture(uint32_t windowId) {
        vx::testing::BackBufferPicture cut;
        cIVXWin* window = Control(windowId);
        cKJAutoRefCount<nVXGraphic4::cIGraphicSystemDX> system;
        if (window == nullptr || !KJGetFramework()->GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                                                     nVXGraphic4::cIGraphicSystemDX::kIID,
                                                                     system.AsPPVoidParam())) {
            return cut;
        }
        auto* dx =
            static_cast<nVXGraphic4::cGraphicSystemDX*>(static_cast<nVXGraphic4::cIGraphicSystemDX*>(system));
        nVXGraphic4::cDeviceDX* device = dx->DeviceDX(dx->CurrentDeviceNum());
        cIVXWin* main = manager->GetMainWindow();
        main->SetBufferToDrawToRecursive();
        main->InvalidateSelf();
        Screen()->InvalidateSelf();
        manager->Plot();
        auto* graphics = dynamic_cast<nVXGraphic4::cVXGraphicSystem*>(KJ::GS());
        cKJAutoRefCount<cIVXDrawContextAsBuffer> screen;
        if (graphics != nullptr && graphics->ActiveDrawBuffer() != nullptr &&
            graphics->ActiveDrawBuffer()->QueryInterface(cIVXDrawContextAsBuffer::kIID,
                                                         screen.AsPPVoidParam())) {
            screen->GetContext()->Flush();
        }
        if (device == nullptr) {
            return cut;
        }
        const vx::testing::BackBufferPicture frame =
            vx::testing::WindowProgram::ReadBackFramebuffer(device->Direct3DDevice());
        // The part of the window inside the frame.
        cKJRect area = window->GetAreaAbsolute();
        area.left = std::max(area.left, 0);
        area.top = std::max(area.top, 0);
        area.right = std::min(area.right, int32_t(frame.width));
        area.bottom = std::min(area.bottom, int32_t(frame.height));
        if (area.right <= area.left || area.bottom <= area.top) {
            return cut;
        }
        cut.width = uint32_t(area.right - area.left);
        cut.height = uint32_t(area.bottom - area.top);
        for (int32_t y = area.top; y < area.bottom; ++y) {
            for (int32_t x = area.left; x < area.right; ++x) {
                cut.pixels.push_back(frame.At(uint32_t(x), uint32_t(y)));
            }
        }
        return cut;
    }

    // Runs a command; its exit status and what it printed.
    static int Run(const std::string& command, std::string& output) {
        output.clear();
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        if (pipe == nullptr) {
            return -1;
        }
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe) != nullptr) {
            output += buffer;
        }
        return pclose(pipe);
    }

    // The text of a window, as bytes.
    static std::string TextOf(cIVXWin* window) {
        if (window == nullptr) {
            return "<no window>";
        }
        const cIVXString& text = window->GetCaption();
        return std::string(text.Data(), text.Strlen());
    }
    // The localized string of the application's texts (or of the group).
    static std::string Localized(int16_t set, int16_t index, uint32_t group = 0x7F8760BB) {
        const cQVString text(set, index, group, cQVString::kStringType);
        return text.WasFound() ? std::string(text.ToChar())
                               : "<missing " + std::to_string(set) + "/" + std::to_string(index) + ">";
    }

    ScreenProgram* program = nullptr;
    cIVXWinMgr* manager = nullptr;
    cKJAutoRefCount<cIVXWin> previousMain;
    cKJAutoRefCount<ScreenController> controller;
    uint32_t mFrame = 1;
};

} // namespace nPendra::screenstest
