#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/core/JQUIController.h"
#include "app/core/application/JQUIController.h"
#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "app/core/tools/QVSamplePreviewStage.h"
#include "app/core/tools/QVSampleThumbnailScene.h"
#include "app/core/tools/QVSampleUIData.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVString.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/KJCursorManager.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "shell/Win32Message.h"
#include "text/KJString.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"

// The UI controller as the program's main window, over the sample installation's UI package and texts, with
// the window manager, its bridge and both message servers of the one program of the test process. A test
// controller records the age, gender and fitness changes the button filter asks for.
namespace nPendra::controllertest {

using eUIModes = cIJQUIController::eUIModes;

// Records what the filter asks of the preview character, and shows a preview outfit of the test's own.
class TestController : public cJQUIController {
public:
    void SetAge(uint32_t age) override {
        ages.push_back(age);
        if (preview != nullptr) {
            preview->SetAge(age);
        }
    }
    void SetGender(uint32_t gender) override {
        genders.push_back(gender);
        if (preview != nullptr) {
            preview->SetGender(gender);
        }
    }
    void SetFitnessLevel(uint32_t level) override {
        fitness.push_back(level);
        if (preview != nullptr) {
            preview->SetFitnessLevel(static_cast<nQVMKRCore::eSEFitnessFlags>(level));
        }
    }
    nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() override {
        return preview != nullptr ? preview.operator nQVMKRCore::cIQVKivoOutfitData*()
                                  : cJQUIController::GetPreviewKivo();
    }

    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> preview;
    std::vector<uint32_t> ages;
    std::vector<uint32_t> genders;
    std::vector<uint32_t> fitness;
};

// Registers a package of the sample game in front of the program's resource manager; false when it does
// not open.
inline bool RegisterPackage(const std::string& path) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    return package->Init() && package->SetPath(cKJString(path.c_str())) && package->Open(true, false) &&
           KJ::RM()->RegisterDBSegmentFront(package);
}

// The sample's UI package and texts (the application's and the web exchange's) in front of the program's
// resource manager, with the factory of the texts' single strings as the persistence system registers it.
inline bool RegisterSamplePackages(const nQVSampleGame::tLayout& layout) {
    if (KJ::RM() == nullptr || !RegisterPackage(layout.resDir + nQVSampleGame::kUIPackageFile) ||
        !RegisterPackage(layout.gameDataDir + nQVSampleGame::nUIData::kUITextPackage) ||
        !RegisterPackage(layout.resDir + nQVSampleGame::kWebTextPackage)) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    if (!KJ::RM()->FindObjectFactory(cQVString::kStringType, factory.AsPPTypeParam())) {
        KJ::RM()->RegisterObjectFactory(0xDB5CB1AB, cQVString::kStringType, nullptr);
    }
    return true;
}

// The material scripts the start-up listed, parsed as its last material step parses them; false without a
// scene-graph service or when a script the start-up must read does not parse.
inline bool ParseMaterialScripts() {
    cKJSysServPtr<nVXSceneGraph::cISceneGraphSystem, nVXSceneGraph::cISceneGraphSystem::kIID,
                  nVXSceneGraph::cISceneGraphSystem::kServiceID>
        sceneGraph;
    nVXCommandParser::cIFileParser* scripts = sceneGraph != nullptr ? sceneGraph->MaterialFileParser() : nullptr;
    return scripts != nullptr && scripts->ParseFiles();
}

// Writes the sample's UI package and application data into the installation of a program that already
// started. The generator runs in a window system of its own, so the program's framework is put back
// afterwards. The start-up found neither the material script nor the 3D packages then, so what it would
// have done with them is done now: the sample's material script is parsed and the thumbnail cameras and
// the preview stage are registered as the data scan of the scene folder registers them. Without them
// every 3D picture of the controller stays transparent.
inline bool WriteApplicationDataAfterStart(const nQVSampleGame::tLayout& layout, cVXFramework& framework) {
    const bool written = nQVSampleGame::WriteUIPackage(layout) &&
                         nQVSampleGame::WriteApplicationData(layout) && nQVSampleGame::WriteWebTexts(layout);
    KJSetFramework(&framework);
    KJ::ResetServiceCaches();
    const bool ready = written && ParseMaterialScripts() &&
                       RegisterPackage(layout.resDir + nQVSampleGame::kThumbnailCameraPackage) &&
                       RegisterPackage(layout.resDir + nQVSampleGame::kPreviewStagePackage);
    EXPECT_TRUE(ready) << "the sample's application data, its material script or its 3D packages";
    return ready;
}

// Writes the packages and registers them, once per process.
inline bool SetUpSamplePackages(programtest::Program& program) {
    static const bool sRegistered = [&] {
        const nQVSampleGame::tLayout& layout = program.Layout();
        return WriteApplicationDataAfterStart(layout, program.Framework()) && RegisterSamplePackages(layout);
    }();
    return sRegistered;
}

class UIControllerProgram : public JQAppFWProgram {
protected:
    void SetUp() override {
        JQAppFWProgram::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(SetUpSamplePackages(*program)) << "the sample UI package or texts are missing";
        manager = KJ::WM();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(KJ::MS(), nullptr);
        TakeQuitCodes();
        previousMain = manager->GetMainWindow();
        nQVUI::ResetUIScriptLoadResolution();
        controller = new TestController();
        ASSERT_TRUE(manager->SetMainWin(controller));
        ASSERT_TRUE(controller->IsInitialised());
        nQVUI::UpdateUIScriptLoadResolution();
        program->App().uiController = controller;
    }
    void TearDown() override {
        if (controller != nullptr) {
            controller->Shutdown();
            manager->SetMainWin(previousMain);
            program->App().uiController = nullptr;
            controller = nullptr;
        }
        // Whatever the controller posted to itself is dropped with it.
        KJ::MS()->OnTick(0);
        TakeQuitCodes();
        nQVUI::ResetUIScriptLoadResolution();
        JQAppFWProgram::TearDown();
    }

    // One framework tick of the controller, then of the message server, as the program's loop runs them.
    void Tick() {
        controller->OnTick(mFrame++);
        KJ::MS()->OnTick(mFrame);
    }
    // Requests the mode and runs the tick that builds its screen.
    void SwitchTo(eUIModes mode) {
        controller->SetUIMode(mode);
        Tick();
    }
    // A button press as the button posts it to the window that holds it (the screen offers it to its
    // filters, the controller's first).
    static bool Press(cIVXWin* screen, uint32_t button) {
        cVXMessage message{cIVXWin::kWinMsgCommand, cIVXWinBtn::kBtnMsgActivated, button, 0};
        return screen->DoMessage(message);
    }
    // The id of the cursor manager's current cursor among the arrow (1) and busy (15) cursor; 0 for another.
    static uint32_t CursorId() {
        cIVXCursorManager* cursors = KJ::WM()->GetCursorManager();
        if (cursors == nullptr || cursors->GetCursor() == nullptr) {
            return 0;
        }
        for (uint32_t id : {1u, 15u}) {
            if (cursors->GetCursor() == cursors->GetCursor(id)) {
                return id;
            }
        }
        return 0;
    }
    // The exit codes of the quits asked of the framework since the last call.
    static std::vector<int> TakeQuitCodes() {
        std::vector<int> codes;
        MSG message{};
        while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
            codes.push_back(static_cast<int>(message.wParam));
        }
        return codes;
    }

    cIVXWinMgr* manager = nullptr;
    cKJAutoRefCount<cIVXWin> previousMain;
    cKJAutoRefCount<TestController> controller;
    uint32_t mFrame = 1;
};

} // namespace nPendra::controllertest
