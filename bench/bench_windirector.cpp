// A plain window made by class id through VXCOM's GetClassObject (the COM object over the module director,
// which chains the window library's director) against new cVXWin with QueryInterface (the bound). Both
// windows register with the same window manager and are released at once.
#include <benchmark/benchmark.h>

#include "bench/VXBenchWinMgr.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "shell/Win32Cursor.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/core/VXWin.h"
#include "ui/core/library/VXWinCOMDirector.h"

namespace {

struct Setup {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<vx::bench::cBenchWinMgr> manager{new vx::bench::cBenchWinMgr()};
    Setup() {
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector()), true);
        (void)sChained;
        framework.COM().RealInit();
        framework.AddSystemService(manager);
        manager->Init();
        KJ::ResetServiceCaches();
    }
    ~Setup() {
        manager->Shutdown();
        framework.RemoveSystemService(manager);
        manager = nullptr;
        framework.COM().RealShutdown();
        KJ::ResetServiceCaches();
        KRN::ResetCursorsForTesting();
    }
};

void VXCOMGetClassObjectOfAPlainWindow(benchmark::State& state) {
    Setup setup;
    cIVXCOM* com = VXCOM();
    for (auto _ : state) {
        void* window = nullptr;
        if (!com->GetClassObject(cVXWin::kCLSID, cIVXWin::kIID, &window)) {
            state.SkipWithError("no plain window by class id");
            break;
        }
        static_cast<cIVXWin*>(window)->Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(VXCOMGetClassObjectOfAPlainWindow);

void NewPlainWindowWithQueryInterface(benchmark::State& state) {
    Setup setup;
    for (auto _ : state) {
        cVXWin* made = new cVXWin();
        void* window = nullptr;
        made->QueryInterface(cIVXWin::kIID, &window);
        static_cast<cIVXWin*>(window)->Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(NewPlainWindowWithQueryInterface);

} // namespace

BENCHMARK_MAIN();
