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
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/JQUIController.h"
#include "app/core/application/JQUIController.h"
#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "app/core/application/tests/program/JQSampleProgram.h"
#include "app/core/application/tests/program/JQUIControllerProgram.h"
#include "app/core/tools/QVSampleThumbnailScene.h"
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
#include "framework/VXExceptionBase.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "testing/VXTestData.h"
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
    // The ids of the buttons whose press reached the screen, in order: the controller filters every
    // screen's messages first.
    using cJQUIController::DoMessage;
    bool DoMessage(cIVXWin* window, cVXMessage& message) override {
        if (message.mType == cIVXWin::kWinMsgCommand && message.mData1 == cIVXWinBtn::kBtnMsgActivated) {
            pressed.push_back(uint32_t(message.mData2));
        }
        return cJQUIController::DoMessage(window, message);
    }
    std::vector<uint32_t> pressed;

    std::vector<tLookat> lookats;
    std::vector<cJQImageGenData> requests;
    // -1 until asked, then 1 enabled or 0 disabled.
    int ageEnabled = -1;
    int genderEnabled = -1;
    int fitnessEnabled = -1;
};

using programtest::RegisterContentPackage;

// The sample installation as the pickers list it.
class PickerProgram : public programtest::SampleProgram {
public:
    static PickerProgram* Shared() { return programtest::SharedProgram<PickerProgram>(); }

    PickerProgram()
        : SampleProgram([](const nQVSampleGame::tLayout& layout) {
              return nQVSampleGame::WriteCharacterData(layout) &&
                     nQVSampleGame::WriteProjectContent(layout) &&
                     nQVSampleGame::WriteEditorContent(layout, true) &&
                     nQVSampleGame::WritePickerContent(layout);
          }) {
        Finish(Ready() && AddContent());
    }

    // The content's items, bins and resources in the resource manager and the bin catalog, as the data
    // scan of a game with that content registers them.
    bool AddContent() {
        const nQVSampleGame::tLayout& layout = Layout();
        return RegisterUIPictures() &&
               RegisterContentPackage(layout.resDir + nQVSampleGame::kBinsPackage, true) &&
               RegisterContentPackage(layout.resDir + nQVSampleGame::kProjectResourcesPackage, false) &&
               RegisterContentPackage(layout.localeDir + nQVSampleGame::kProjectItemsPackage, false) &&
               RegisterContentPackage(layout.localeDir + nQVSampleGame::kEditorItemsPackage, false) &&
               RegisterContentPackage(layout.resDir + nQVSampleGame::kPickerResourcesPackage, false) &&
               RegisterContentPackage(layout.localeDir + nQVSampleGame::kPickerItemsPackage, false) &&
               RegisterContentPackage(layout.userDataDir + nQVSampleGame::kPickerExtrasPackage, true);
    }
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
    // A real click on the screen's control of the id through the window manager, until `done`
    // (programtest::ProgramInput::Click).
    bool Click(uint32_t id, const std::function<bool()>& done) {
        if (Control(id) == nullptr) {
            ADD_FAILURE() << "no window " << std::hex << id;
            return false;
        }
        return programtest::ProgramInput(manager).Click(Control(id), done);
    }
    // A real click on the button of the id, until its press has reached the screen. A button not yet
    // shown (a thumbnail cell waiting for its picture) is waited for first, the screen painted meanwhile,
    // as a user waits before clicking it.
    bool Click(uint32_t id) {
        for (int paint = 0; paint < 32 && !Showing(Control(id)); ++paint) {
            Paint();
        }
        const std::size_t before = controller->pressed.size();
        return Click(id, [&] {
            return std::find(controller->pressed.begin() + std::ptrdiff_t(before), controller->pressed.end(),
                             id) != controller->pressed.end();
        });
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
    // Whether the window and every window above it are shown.
    static bool Showing(cIVXWin* window) {
        if (window == nullptr) {
            return false;
        }
        for (; window != nullptr; window = window->GetParentWin()) {
            if (!window->IsVisible()) {
                return false;
            }
        }
        return true;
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
    // A swatch cell shows its picture in child 3, cut to the mask whose image child 4 holds: the picture
    // has the mask's size, is clear wherever the mask is clear and opaque wherever the mask is opaque, and
    // the mask has both.
    static ::testing::AssertionResult ShowsMaskedSwatch(const cJQPickerFrame& picker, std::size_t cell) {
        cIVXWin* window = picker.ThumbnailButtons()[cell]->GetParentWin();
        cKJAutoRefCount<cIVXBuffer> images[2];
        for (uint32_t child : {3u, 4u}) {
            cKJAutoRefCount<cIVXWinBMP> bitmap;
            if (!window->GetChildAsRecursive(child, cIVXWinBMP::kIID, bitmap.AsPPVoidParam()) ||
                !bitmap->GetBMP(cIVXBuffer::kIID, images[child - 3].AsPPVoidParam()) ||
                images[child - 3] == nullptr) {
                return ::testing::AssertionFailure() << "child " << child << " holds no image";
            }
        }
        cIVXBuffer* picture = images[0];
        cIVXBuffer* mask = images[1];
        if (picture->Width() != mask->Width() || picture->Height() != mask->Height()) {
            return ::testing::AssertionFailure()
                   << "the picture is " << picture->Width() << " x " << picture->Height() << ", the mask "
                   << mask->Width() << " x " << mask->Height();
        }
        if (!picture->Lock(cIVXBuffer::kLockReadPixels)) {
            return ::testing::AssertionFailure() << "the picture cannot be read";
        }
        if (!mask->Lock(cIVXBuffer::kLockReadPixels)) {
            picture->Unlock(cIVXBuffer::kLockReadPixels);
            return ::testing::AssertionFailure() << "the mask cannot be read";
        }
        int clear = 0;
        int opaque = 0;
        int wrong = 0;
        for (int32_t y = 0; y < int32_t(mask->Height()); ++y) {
            for (int32_t x = 0; x < int32_t(mask->Width()); ++x) {
                const uint32_t alpha = mask->GetPixel(x, y) >> 24;
                const uint32_t shown = picture->GetPixel(x, y) >> 24;
                clear += alpha == 0 ? 1 : 0;
                opaque += alpha == 0xFF ? 1 : 0;
                wrong += (alpha == 0 && shown != 0) || (alpha == 0xFF && shown != 0xFF) ? 1 : 0;
            }
        }
        mask->Unlock(cIVXBuffer::kLockReadPixels);
        picture->Unlock(cIVXBuffer::kLockReadPixels);
        if (clear == 0 || opaque == 0 || wrong != 0) {
            return ::testing::AssertionFailure() << "mask pixels clear " << clear << ", opaque " << opaque
                                                 << "; picture pixels that do not follow them " << wrong;
        }
        return ::testing::AssertionSuccess();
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
