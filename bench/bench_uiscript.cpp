// The UI-script service against direct calls: a tree of 200 plain windows with common properties built
// from one script (interpreter, legacy controls, both property passes) against the same windows made
// and set up by direct calls; and the 200 windows written back with GetScriptFragment against snprintf of
// the same items into one buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/VXBenchScriptHost.h"
#include "bench/VXBenchWinMgr.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/core/VXWin.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"

namespace {

using vx::bench::cBenchWinMgr;

// Shared() lazily makes one Setup, whose constructor starts the script service and composes the
// script text, so neither is timed. The two tree benchmarks hang their windows under the same
// parent and take them down inside each iteration, so setup and removal are both measured and the
// next pass starts afresh. The two writers instead read one lasting tree that SharedWritten()
// builds from the same script on first use.
constexpr int kWindows = 200;

struct Setup : vx::bench::ScriptHost {
    std::string script;

    Setup() : ScriptHost(1000) {
        StartService();
        // Ten windows with nineteen children each.
        for (int a = 0; a < 10; ++a) {
            // Ids run without gaps from 1 to 200: the window for a = 3 is 61 and its children are
            // 62 to 80. Ten parents and 190 children give kWindows.
            script += Tag(a * 20 + 1, a) + "<children>";
            for (int b = 1; b < 20; ++b) {
                script += Tag(a * 20 + 1 + b, b);
            }
            script += "</children>";
        }
    }
    // The index places and colours the window, while the id only names it. Id 27 is a = 1, b = 6,
    // which gives area (30,18,70,48), red 60 and caption "w27".
    static std::string Tag(int id, int index) {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "<LEGACY clsid=VXWin id=%d area=(%d,%d,%d,%d) fillcolor=(%d,20,30) caption=\"w%d\" "
                      "winflag_enabled=1>\n",
                      id, index * 5, index * 3, index * 5 + 40, index * 3 + 30, index * 10, id);
        return text;
    }
};

Setup& Shared() {
    static Setup* sSetup = new Setup();
    return *sSetup;
}

void BM_TreeFromScript(benchmark::State& state) {
    Setup& setup = Shared();
    // Converted once outside the loop, so copying the text into a cKJString is not timed.
    const cKJString script(setup.script.c_str());
    for (auto _ : state) {
        setup.service->SetLegacyParent(setup.parent);
        cIVXScriptableControlSet* set = setup.service->ExecuteScriptString(script);
        if (set == nullptr || set->GetSize() != kWindows) {
            state.SkipWithError("the script made no tree");
            return;
        }
        // Releasing the set removes and shuts down its windows.
        set->Release();
    }
}
BENCHMARK(BM_TreeFromScript);

// Returns a window that the caller must remove from its parent, shut down and release. The steps
// mirror what one script tag asks for, so a change to Tag() needs the same change here.
cIVXWin* MakeDirect(cIVXWin* parent, int id, int index) {
    cIVXWin* window = nullptr;
    VXCOM()->GetClassObject(cVXWin::kCLSID, cIVXWin::kIID, reinterpret_cast<void**>(&window));
    // In the terms of the writer below, this turns on visible, pbuff, pbufftrans, pbufferase and
    // acceptfocus; the next call clears sortable and alphablend. Enabled, 0x2, is set last, once
    // the window has its parent.
    window->SetFlag(0x1 | 0x10000 | 0x20000 | 0x40000 | 0x8000, true);
    window->SetFlag(0x800 | 0x4 | 0x40, false);
    window->SetID(static_cast<uint32_t>(id));
    window->SetArea(index * 5, index * 3, index * 5 + 40, index * 3 + 30);
    // The largest index is 19, so red reaches 190 at most and the cast to a byte loses nothing.
    window->SetFillColor(static_cast<uint8_t>(index * 10), 20, 30);
    char caption[16];
    std::snprintf(caption, sizeof(caption), "w%d", id);
    window->SetCaption(cKJString(caption));
    window->Init();
    parent->ChildAdd(window);
    window->PullToFront();
    window->SetFlag(0x2, true);
    return window;
}

void BM_TreeByDirectCalls(benchmark::State& state) {
    Setup& setup = Shared();
    std::vector<cIVXWin*> windows;
    windows.reserve(kWindows);
    for (auto _ : state) {
        for (int a = 0; a < 10; ++a) {
            cIVXWin* top = MakeDirect(setup.parent, a * 20 + 1, a);
            windows.push_back(top);
            for (int b = 1; b < 20; ++b) {
                windows.push_back(MakeDirect(top, a * 20 + 1 + b, b));
            }
        }
        // Each parent was pushed before its children, so walking backwards takes every child off
        // while its parent still exists.
        for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
            (*window)->GetParentWin()->ChildRemove(*window);
            (*window)->Shutdown();
            (*window)->Release();
        }
        // Clearing keeps the reserved capacity, so no iteration pays for growing the vector.
        windows.clear();
    }
}
BENCHMARK(BM_TreeByDirectCalls);

// The tree of one run, kept for the writers.
vx::bench::ScriptRun& SharedWritten() {
    static auto* sWritten = new vx::bench::ScriptRun(Shared(), Shared().script);
    return *sWritten;
}

void BM_WriteWithGetScriptFragment(benchmark::State& state) {
    vx::bench::WriteFragments(state, SharedWritten());
}
BENCHMARK(BM_WriteWithGetScriptFragment);

void BM_WriteWithSnprintf(benchmark::State& state) {
    vx::bench::ScriptRun& written = SharedWritten();
    // snprintf returns the length it wanted to write, so the running offset is right only while
    // everything fits. One MiB leaves over 5,000 bytes for each of the 200 windows.
    std::vector<char> buffer(1 << 20);
    size_t bytes = 0;
    for (auto _ : state) {
        // Starting from zero each pass overwrites the same buffer and leaves the counter with the
        // size of one pass, not a sum.
        bytes = 0;
        for (cIVXLegacyControl* control : written.controls) {
            cIVXWin* window = control->GetControl();
            uint8_t red = 0, green = 0, blue = 0;
            window->GetFillColor(red, green, blue);
            const auto yes = [&](uint32_t flag) { return window->GetFlag(flag) ? "yes" : "no"; };
            bytes += static_cast<size_t>(std::snprintf(
                buffer.data() + bytes, buffer.size() - bytes,
                "<LEGACY clsid=VXWin iid=IVXWin id=0x%08x area=(%d,%d,%d,%d) fillcolor=(%u,%u,%u) "
                "caption=\"%s\" "
                "winflag_visible=%s winflag_enabled=%s winflag_moveable=%s winflag_sizeable=no "
                "winflag_sortable=%s winflag_pbuff=%s winflag_pbufftrans=%s winflag_pbufferase=%s "
                "winflag_alphablend=%s winflag_acceptfocus=%s winflag_mousetrans=%s winflag_ignoremouse=%s "
                ">\n",
                window->GetID(), window->GetL(), window->GetT(), window->GetR(), window->GetB(), red, green,
                blue, window->GetCaption().ToChar(), yes(0x1), yes(0x2), yes(0x100), yes(0x800), yes(0x10000),
                yes(0x20000), yes(0x40000), yes(0x4), yes(0x8000), yes(0x80000), yes(0x200000)));
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteWithSnprintf);

} // namespace

BENCHMARK_MAIN();
