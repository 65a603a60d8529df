// The UI controller's mode switches and its tick. A round main menu -> build -> main menu through the
// controller's tick (teardown of the old screen, the new screen's construction, its scripts through
// nQVUI::LoadUIScript, the filter, the frame's toggles and enabled states) against CreateWindowFromScript of
// the same scripts into a bare window (the bound); and the controller's tick without a switch against a pass
// of the framework's empty tick list (the bound). The sample game's UI package, written into a temporary
// home, is read through a resource manager on both sides; the window manager has no host.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/core/JQUIController.h"
#include "app/core/application/JQUIController.h"
#include "bench/VXBenchWinMgr.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameworkObject.h"
#include "framework/VXMessageServer.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"

namespace {

using nPendra::cIJQUIController;
using nPendra::cJQUIController;
using vx::bench::cBenchWinMgr;

constexpr uint32_t kFrameScript = 0xEECA0005;
constexpr uint32_t kBuildScript = 0xEECA0007;
constexpr uint32_t kScreenAreaID = 256;

// The framework without a display, the sample UI package behind a resource manager, the UI-script service
// and a window manager whose main window holds the controller.
struct Host {
    vx::testing::TempHome home;
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cBenchWinMgr> manager{new cBenchWinMgr()};
    cKJAutoRefCount<cVXMessageServer> messages{new cVXMessageServer()};
    cKJAutoRefCount<cVXPersistResourceManager> resources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXUIScriptService> scripts{new cVXUIScriptService()};
    bool ready = false;

    Host() {
        nQVSampleGame::AddUIPackageDirectors();
        if (!framework.COM().RealInit()) {
            return;
        }
        const nQVSampleGame::tLayout layout =
            nQVSampleGame::MakeLayout(home.Path() + "/Game", home.Path() + "/Documents");
        const bool written = nQVSampleGame::WriteUIPackage(layout);
        // The generator runs in a window system of its own.
        KJSetFramework(&framework);
        for (cIVXSystemService* service :
             {static_cast<cIVXSystemService*>(manager.operator cBenchWinMgr*()),
              static_cast<cIVXSystemService*>(messages.operator cVXMessageServer*()),
              static_cast<cIVXSystemService*>(resources.operator cVXPersistResourceManager*()),
              static_cast<cIVXSystemService*>(scripts.operator cVXUIScriptService*())}) {
            framework.AddSystemService(service);
        }
        KJ::ResetServiceCaches();
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        ready = written && manager->Init() && resources->Init() && package->Init() &&
                package->SetPath(cKJString((layout.resDir + nQVSampleGame::kUIPackageFile).c_str())) &&
                package->Open(true, false) && resources->RegisterDBSegmentFront(package) && scripts->Init();
        manager->GetMainWindow()->SetArea(0, 0, 1024, 768);
        nQVUI::ResetUIScriptLoadResolution();
        nQVUI::UpdateUIScriptLoadResolution();
    }
    ~Host() {
        scripts->Shutdown();
        resources->Shutdown();
        manager->Shutdown();
        KJ::ResetServiceCaches();
    }
};

Host& SharedHost() {
    static Host* sHost = new Host();
    return *sHost;
}

// The controller under the main window, switched to the main menu.
cKJAutoRefCount<cJQUIController> MakeController(benchmark::State& state, Host& host) {
    cKJAutoRefCount<cJQUIController> controller(new cJQUIController());
    cIVXWin* main = host.manager->GetMainWindow();
    main->ChildAdd(controller);
    controller->SetArea(0, 0, 1024, 768);
    controller->SetUIMode(cIJQUIController::kUIModeMain);
    controller->OnTick(0);
    if (controller->Screen() == nullptr || controller->CurrentMode() != cIJQUIController::kUIModeMain ||
        controller->Screen()->GetChildWindowFromIDRecursive(0x101) == nullptr) {
        state.SkipWithError("the main menu was not built");
    }
    return controller;
}

void TakeDown(Host& host, cJQUIController* controller) {
    controller->Shutdown();
    host.manager->GetMainWindow()->ChildDelete(controller);
}

void BM_ControllerMainBuildMain(benchmark::State& state) {
    Host& host = SharedHost();
    if (!host.ready) {
        state.SkipWithError("no UI package");
        return;
    }
    cKJAutoRefCount<cJQUIController> controller = MakeController(state, host);
    controller->SetUIMode(cIJQUIController::kUIModeBuildKivo);
    controller->OnTick(0);
    if (controller->Screen() == nullptr ||
        controller->Screen()->GetChildWindowFromIDRecursive(0xD000) == nullptr) {
        state.SkipWithError("the build screen was not built");
    }
    uint32_t frame = 1;
    for (auto _ : state) {
        controller->SetUIMode(cIJQUIController::kUIModeMain);
        controller->OnTick(frame++);
        controller->SetUIMode(cIJQUIController::kUIModeBuildKivo);
        controller->OnTick(frame++);
    }
    controller->SetUIMode(cIJQUIController::kUIModeMain);
    controller->OnTick(frame++);
    if (controller->CurrentMode() != cIJQUIController::kUIModeMain) {
        state.SkipWithError("the switches did not happen");
    }
    TakeDown(host, controller);
}
BENCHMARK(BM_ControllerMainBuildMain)->Unit(benchmark::kMicrosecond);

// The same three screens' scripts into bare windows: the frame, the frame with the build script in its screen
// area, and the frame again, each window destroyed before the next.
void BM_ScriptsIntoBareWindow(benchmark::State& state) {
    Host& host = SharedHost();
    if (!host.ready) {
        state.SkipWithError("no UI package");
        return;
    }
    cIVXWin* main = host.manager->GetMainWindow();
    const cVXPersistResourceKey frame(0, nQVUI::GetUIScriptResolutionGroup(), kFrameScript, 0);
    const cVXPersistResourceKey defaultFrame(0, nQVUI::kDefaultScriptGroup, kFrameScript, 0);
    const cVXPersistResourceKey build(0, nQVUI::kDefaultScriptGroup, kBuildScript, 0);
    const cVXPersistResourceKey& frameKey = host.resources->TestForKey(frame) ? frame : defaultFrame;
    cIVXWin* probe = host.scripts->CreateWindowFromScript(frameKey, main, 0x101);
    if (probe == nullptr) {
        state.SkipWithError("the frame script did not run");
        return;
    }
    main->ChildDelete(probe);
    const auto screen = [&](bool withBuild) {
        cKJAutoRefCount<cVXWin> window(new cVXWin());
        main->ChildAdd(window);
        cIVXWin* top = host.scripts->CreateWindowFromScript(frameKey, window, 0x101);
        if (withBuild && top != nullptr) {
            host.scripts->CreateWindowFromScript(build, top->GetChildWindowFromIDRecursive(kScreenAreaID),
                                                 0xD000);
        }
        benchmark::DoNotOptimize(top);
        main->ChildDelete(window);
    };
    for (auto _ : state) {
        screen(true);
        screen(false);
    }
}
BENCHMARK(BM_ScriptsIntoBareWindow)->Unit(benchmark::kMicrosecond);

void BM_ControllerTickWithoutSwitch(benchmark::State& state) {
    Host& host = SharedHost();
    if (!host.ready) {
        state.SkipWithError("no UI package");
        return;
    }
    cKJAutoRefCount<cJQUIController> controller = MakeController(state, host);
    cIVXWin* screen = controller->Screen();
    uint32_t frame = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(controller->OnTick(frame++));
    }
    if (controller->Screen() != screen) {
        state.SkipWithError("the tick switched");
    }
    TakeDown(host, controller);
}
BENCHMARK(BM_ControllerTickWithoutSwitch);

void BM_EmptyTickListPass(benchmark::State& state) {
    cVXFramework framework;
    uint32_t frame = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(framework.OnTick(frame++));
    }
}
BENCHMARK(BM_EmptyTickListPass);

} // namespace

BENCHMARK_MAIN();
