#pragma once

// What the UI-script benchmarks share: a framework without a display with the window library's and the
// script directors chained, a started bench window manager whose main window holds the parent of the runs,
// the UI-script service, and the legacy controls of one run kept for the writers.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "bench/VXBenchWinMgr.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"

namespace vx::bench {

struct ScriptHost {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cBenchWinMgr> manager{new cBenchWinMgr()};
    cKJAutoRefCount<cVXUIScriptService> service{new cVXUIScriptService()};
    cKJAutoRefCount<cVXWin> parent;

    // A main window of size x size; the script service starts in StartService, once the services a
    // benchmark adds (AddService) are there.
    explicit ScriptHost(int32_t size) {
        KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
        framework.COM().RealInit();
        framework.AddSystemService(manager);
        KJ::ResetServiceCaches();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, size, size);
        parent = new cVXWin();
        manager->GetMainWindow()->ChildAdd(parent);
    }
    void AddService(cIVXSystemService* added) {
        framework.AddSystemService(added);
        KJ::ResetServiceCaches();
    }
    void StartService() { service->Init(); }
};

// The legacy controls of one run of a script under the host's parent, kept (with the set) for the writers.
struct ScriptRun {
    cKJAutoRefCount<cIVXScriptableControlSet> set;
    std::vector<cIVXLegacyControl*> controls;

    ScriptRun(ScriptHost& host, const std::string& script) {
        host.service->SetLegacyParent(host.parent);
        *set.AsPPTypeParam() = host.service->ExecuteScriptString(cKJString(script.c_str()));
        for (uint32_t i = 0; set != nullptr && i < set->GetSize(); ++i) {
            cIVXLegacyControl* legacy = nullptr;
            set->GetByIndex(i)->QueryInterface(cIVXLegacyControl::kIID, reinterpret_cast<void**>(&legacy));
            legacy->Release();
            controls.push_back(legacy);
        }
    }
};

// Writes every control of the run with GetScriptFragment, once per iteration; the bytes of one pass go into
// the "bytes" counter.
inline void WriteFragments(benchmark::State& state, const ScriptRun& run) {
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (cIVXLegacyControl* control : run.controls) {
            cIVXString* fragment = nullptr;
            control->GetScriptFragment(&fragment);
            bytes += fragment->Strlen();
            fragment->Release();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace vx::bench
