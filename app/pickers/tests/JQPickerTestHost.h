#pragma once

// The host of the item pickers: the application on a real program start (framework, persistence, catalogs,
// face system, UI-script service and window manager on a windowed device of the Direct3D emulation) over a
// sample installation with the character data, the project content, the built-in skin tones and their
// swatches (alone, without the editor's bins), the picker content, the UI package and the application's
// texts, and the real UI controller as the main window. A test enters a mode with SetUIMode and a tick,
// clicks buttons as they post their command, and paints the screen as the window manager does. One
// program per test process; run under xvfb-run -a.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/core/JQUIController.h"
#include "app/core/application/JQUIController.h"
#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "app/core/application/tests/program/JQUIControllerProgram.h"
#include "app/core/tools/QVSampleUIData.h"
#include "app/pickers/JQPickerFrame.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSamplePickerContent.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "shell/Win32Message.h"
#include "shell/Win32Window.h"
#include "testing/VXBackBufferPicture.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXWindowProgram.h"
#include "testing/VXWindowTestHost.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/core/VXWinMgrBase.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

namespace nPendra::pickerstest {

using eUIModes = cIJQUIController::eUIModes;

// The look-at targets a picker asks for, besides what the controller does with them.
struct tLookat {
    uint32_t age;
    uint32_t gender;
    uint32_t part;
    bool operator==(const tLookat&) const = default;
};

class PickerController : public controllertest::TestController {
public:
    void SetLookatTarget(uint32_t age, uint32_t gender, uint32_t part) override {
        lookats.push_back({age, gender, part});
        cJQUIController::SetLookatTarget(age, gender, part);
    }
    bool GetImage(cJQImageGenData& request, bool refresh, cIVXBuffer** out, uint32_t group) override {
        requests.push_back(request);
        return cJQUIController::GetImage(request, refresh, out, group);
    }
    void Fade() override {
        ++fades;
        cJQUIController::Fade();
    }
    int fades = 0;
    // The sample's screens have no age and gender buttons: what was asked of them is kept.
    void EnableAgeGenderButtons(bool enable) override {
        ageEnabled = genderEnabled = fitnessEnabled = enable ? 1 : 0;
        cJQUIController::EnableAgeGenderButtons(enable);
    }
    void EnableAgeButtons(bool enable) override {
        ageEnabled = enable ? 1 : 0;
        cJQUIController::EnableAgeButtons(enable);
    }
    void EnableGenderButtons(bool enable) override {
        genderEnabled = enable ? 1 : 0;
        cJQUIController::EnableGenderButtons(enable);
    }
    void EnableFitnessButtons(bool enable) override {
        fitnessEnabled = enable ? 1 : 0;
        cJQUIController::EnableFitnessButtons(enable);
    }
    // The pickers' rebuilds of the preview, by category (-1: the active one).
    void UpdatePreviewKivo(int32_t category, bool rebuildShapes, bool rebuildFace) override {
        previewUpdates.push_back(category);
        cJQUIController::UpdatePreviewKivo(category, rebuildShapes, rebuildFace);
    }
    std::vector<int32_t> previewUpdates;

    std::vector<tLookat> lookats;
    std::vector<cJQImageGenData> requests;
    // -1 until asked, then 1 enabled or 0 disabled.
    int ageEnabled = -1;
    int genderEnabled = -1;
    int fitnessEnabled = -1;
};

// A package of the sample registered with the resource manager and, when it holds bins or fragments, with
// the bin catalog (which then reads its catalog again).
inline bool RegisterContentPackage(const std::string& path, bool withBins) {
    cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                  nQVMKRCore::cQVBinCatalog::kServiceID>
        bins;
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    if (bins == nullptr || !package->Init() || !package->SetPath(cKJString(path.c_str())) ||
        !package->Open(true, false) || !KJ::RM()->RegisterDBSegmentFront(package)) {
        return false;
    }
    return !withBins || (bins->AddSegment(package->AsIVXPersistDBSegment()) && bins->ParseCatalog() > 0);
}

// The sample installation as the pickers list it.
class PickerProgram {
public:
    static PickerProgram* Shared() {
        static PickerProgram* sProgram = [] {
            auto* program = new PickerProgram();
            class Stopper : public ::testing::Environment {
            public:
                explicit Stopper(PickerProgram* owned) : mOwned(owned) {}
                void TearDown() override { delete mOwned; }
                PickerProgram* mOwned;
            };
            ::testing::AddGlobalTestEnvironment(new Stopper(program));
            return program;
        }();
        return sProgram->mStarted ? sProgram : nullptr;
    }

    PickerProgram() {
        nQVSampleGame::AddComponentDirectors();
        {
            vx::testing::FakeFrameWork writer;
            if (!writer.COM().RealInit()) {
                return;
            }
            mHome = std::make_unique<vx::testing::SampleGameHome>();
            mContent = mHome->Ok() && nQVSampleGame::WriteCharacterData(mHome->Layout()) &&
                       nQVSampleGame::WriteProjectContent(mHome->Layout()) &&
                       nQVSampleGame::WriteEditorContent(mHome->Layout(), true) &&
                       nQVSampleGame::WritePickerContent(mHome->Layout());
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
        const bool written = controllertest::WriteApplicationDataAfterStart(mHome->Layout(), mFramework);
        constexpr uint32_t kLocaleFolder = 0x6CD89F8D;
        mApp->RegisterDir(kLocaleFolder, 0, mHome->Layout().localeDir.c_str(), false);
        mStarted = written && controllertest::RegisterSamplePackages(mHome->Layout()) && AddContent();
        mApp->SetupWindowControlManager();
        mStarted = mStarted && SetSampleFonts();
    }
    ~PickerProgram() {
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

    // The content's items, bins and resources in the resource manager and the bin catalog, as the data
    // scan of a game with that content registers them.
    bool AddContent() {
        const nQVSampleGame::tLayout& layout = mHome->Layout();
        // The UI package's pictures and the items' icons and swatches are image buffers of one type.
        KJ::RM()->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID,
                                        nQVSampleGame::kUIPictureType, mImages);
        return RegisterContentPackage(layout.resDir + nQVSampleGame::kBinsPackage, true) &&
               RegisterContentPackage(layout.resDir + nQVSampleGame::kProjectResourcesPackage, false) &&
               RegisterContentPackage(layout.localeDir + nQVSampleGame::kProjectItemsPackage, false) &&
               RegisterContentPackage(layout.localeDir + nQVSampleGame::kEditorItemsPackage, false) &&
               RegisterContentPackage(layout.resDir + nQVSampleGame::kPickerResourcesPackage, false) &&
               RegisterContentPackage(layout.localeDir + nQVSampleGame::kPickerItemsPackage, false) &&
               RegisterContentPackage(layout.userDataDir + nQVSampleGame::kPickerExtrasPackage, true);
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

    const nQVSampleGame::tLayout& Layout() const { return mHome->Layout(); }
    programtest::ProgramApp& App() { return *mApp; }

private:
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    bool mContent = false;
    std::unique_ptr<programtest::ProgramApp> mApp;
    programtest::RecordingFramework mFramework;
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mImages{new cVXPersistBufferResourceFactory()};
    bool mStarted = false;
};

class PickerHost : public ::testing::Test {
protected:
    void SetUp() override {
        program = PickerProgram::Shared();
        ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        manager = KJ::WM();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(KJ::MS(), nullptr);
        previousMain = manager->GetMainWindow();
        nQVUI::ResetUIScriptLoadResolution();
        controller = new PickerController();
        ASSERT_TRUE(manager->SetMainWin(controller));
        ASSERT_TRUE(controller->IsInitialised());
        nQVUI::UpdateUIScriptLoadResolution();
        program->App().uiController = controller;
        // The preview scene and the image-generation cache the thumbnails are drawn through.
        controller->SetupScene();
    }
    void TearDown() override {
        if (controller != nullptr) {
            controller->ShutdownScene();
            controller->Shutdown();
            manager->SetMainWin(previousMain);
            program->App().uiController = nullptr;
            controller = nullptr;
        }
        KJ::MS()->OnTick(0);
        MSG message{};
        while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        nQVUI::ResetUIScriptLoadResolution();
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
    template <typename tScreen> tScreen* EnterAs(eUIModes mode) {
        return dynamic_cast<tScreen*>(Enter(mode));
    }
    cIVXWin* Screen() { return controller->Screen(); }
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
    bool IsOn(uint32_t id) {
        cKJAutoRefCount<cIVXWinBtn> button;
        cIVXWin* window = Control(id);
        return window != nullptr && window->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) &&
               button->IsOn();
    }
    bool IsEnabled(uint32_t id) { return Control(id) != nullptr && Control(id)->IsEnabled(); }
    bool IsShown(uint32_t id) { return Control(id) != nullptr && Control(id)->IsVisible(); }
    // The toggle state of every thumbnail button of the picker, in cell order.
    static std::vector<bool> CellStates(const cJQPickerFrame& picker) {
        std::vector<bool> states;
        for (const cKJAutoRefCount<cIVXWin>& button : picker.ThumbnailButtons()) {
            cKJAutoRefCount<cIVXWinBtn> toggle;
            cIVXWin* window = button;
            states.push_back(window->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam()) &&
                             toggle->IsOn());
        }
        return states;
    }
    // The preview character's outfit, or null.
    nQVMKRCore::cIQVKivoOutfitData* Preview() { return controller->GetPreviewKivo(); }
    // Makes the preview character a mannequin of the age and gender, as a screen before the picker left it.
    void SetPreviewAgeGender(uint32_t age, uint32_t gender) {
        cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
        cIVXCOM* com = VXCOM();
        ASSERT_TRUE(com != nullptr && com->GetClassObject(0xAC598EAC, nQVMKRCore::cIQVKivoOutfitData::kIID,
                                                          outfit.AsPPVoidParam()));
        outfit->SetSpecies(1);
        outfit->SetAge(age);
        outfit->SetGender(gender);
        outfit->SetSkinColor(controller->GetMannequinTone());
        controller->MergeWithPreviewKivo(outfit);
        ASSERT_NE(Preview(), nullptr);
        Preview()->SetAge(age);
        Preview()->SetGender(gender);
    }

    // The frame as the window manager plots it (which paints the screen once), cut to the window's
    // absolute area (its top left `width` x `height` when given; the controller's window for id 0); an
    // empty picture without the window or the device.
    vx::testing::BackBufferPicture Picture(uint32_t windowId, int32_t width = 0, int32_t height = 0) {
        vx::testing::BackBufferPicture cut;
        cIVXWin* window = windowId == 0 ? controller->AsIVXWin() : Control(windowId);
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
        cKJRect area = window->GetAreaAbsolute();
        if (width > 0 && height > 0) {
            area.right = std::min(area.right, area.left + width);
            area.bottom = std::min(area.bottom, area.top + height);
        }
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

    PickerProgram* program = nullptr;
    cIVXWinMgr* manager = nullptr;
    cKJAutoRefCount<cIVXWin> previousMain;
    cKJAutoRefCount<PickerController> controller;
    uint32_t mFrame = 1;
};

} // namespace nPendra::pickerstest
