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
#include "app/core/application/tests/program/JQSampleProgram.h"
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
class ScreenProgram : public programtest::SampleProgram {
public:
    static ScreenProgram* Shared() { return programtest::SharedProgram<ScreenProgram>(); }

    ScreenProgram()
        : SampleProgram([](const nQVSampleGame::tLayout& layout) {
              return nQVSampleGame::WriteCharacterData(layout) && nQVSampleGame::WriteProjectContent(layout);
          }) {
        // The image factory of the pictures and swatches, as the start-up registers it from the
        // application data's VNResources.ini, which did not exist yet when this program started.
        Finish(Ready() && AddProjectContent() &&
               KJ::RM()->RegisterObjectFactory(nQVSampleGame::nApplicationData::kImageFactoryClass,
                                               nQVSampleGame::nApplicationData::kImageFactoryType, nullptr));
    }

    // The project content's items, materials and textures in the resource manager, as the data scan of a
    // game with that content registers them.
    bool AddProjectContent() {
        const nQVSampleGame::tLayout& layout = Layout();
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
    // A real click on the screen's control of the id through the window manager, until `done`
    // (programtest::ProgramInput::Click).
    bool Click(uint32_t id, const std::function<bool()>& done) {
        if (Control(id) == nullptr) {
            ADD_FAILURE() << "no window " << id;
            return false;
        }
        return programtest::ProgramInput(manager).Click(Control(id), done);
    }
    // Real input with other xdotool actions (programtest::ProgramInput::XInput).
    bool XInput(cIVXWin* window, const std::string& actions, const std::function<bool()>& done,
                const std::function<void()>& again = {}) {
        return programtest::ProgramInput(manager).XInput(window, actions, done, again);
    }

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
