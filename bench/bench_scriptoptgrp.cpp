// Option groups from UI scripts against direct calls: 500 option-group tags of 8 options each, every option
// moved and sized, built through the UI-script service (interpreter, legacy controls, both property passes
// and the option strings), against the same 500 groups made through VXCOM with the same common settings
// and their buttons added, moved and sized by direct OptBtnAdd, OptBtnMoveTo and OptBtnSize calls. On the
// real program with the control factory and DejaVu Sans; run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"

namespace {

// Times groups of option buttons built from tags and by direct calls, inside a running window
// program. Program starts that program, registers the class directors, starts the script service
// and joins the tags once; both benchmarks fetch it through Shared and skip if it is null. Each
// side ends with groups whose eight buttons are moved and sized and whose value is 2, and then
// takes them down within the timed loop. The script side checks that result on its last group, so
// the numbers in Tag, in the check and in the direct calls have to change together.
constexpr int kGroups = 500;
constexpr int kOptions = 8;
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr uint32_t kOptGrpCLSID = 0xA1336CC1;

struct Program : vx::bench::ControlsProgram {
    // Stays false when Start fails; the constructor then returns early, leaving the service
    // uninitialised, the parent null and the script empty.
    bool started = false;
    cKJAutoRefCount<cVXUIScriptService> service{new cVXUIScriptService()};
    cKJAutoRefCount<cVXWin> parent;
    std::string script;

    Program() {
        started = Start(kSystemFontID);
        if (!started) {
            return;
        }
        // The directors are added before the service is initialised and before a class is asked
        // for by its id.
        KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
        service->Init();
        parent = new cVXWin();
        program.Manager()->GetMainWindow()->SetArea(0, 0, 640, 480);
        program.Manager()->GetMainWindow()->ChildAdd(parent);
        for (int group = 0; group < kGroups; ++group) {
            script += Tag(group);
        }
    }
    // Builds a tag in three parts: the head, three properties for each option, and the starting
    // value. Group 23 gets id 24 and area (3,2,203,302), from 23 % 10 = 3 and 23 % 7 = 2.
    static std::string Tag(int group) {
        char text[256];
        std::snprintf(text, sizeof(text), "<LEGACY clsid=VXWinOptGrp id=%d area=(%d,%d,%d,%d) itemcaption=1 ",
                      group + 1, group % 10, group % 7, group % 10 + 200, group % 7 + 300);
        // The head is copied out here because the loop below reuses the same buffer.
        std::string tag = text;
        // Options are numbered from 1 and stacked 30 apart: option 3 moves to (8,90) with size
        // (150,24). The last one ends at 8 * 30 + 24 = 264, inside the group's height of 300.
        for (int option = 1; option <= kOptions; ++option) {
            std::snprintf(
                text, sizeof(text),
                "option=\"%d:Option %d:0::\" optionmoveto=\"%d:(%d,%d)\" optionsetsize=\"%d:(%d,%d)\" ",
                option, option, option, 8, option * 30, option, 150, 24);
            tag += text;
        }
        // 0x501 is the list box's "initselection", whose row may not be in this build's vocabulary.
        return tag + "1281=2>\n";
    }
};

Program* Shared() {
    return vx::bench::SharedProgram<Program>();
}

void BM_OptionGroupsFromScript(benchmark::State& state) {
    Program* shared = Shared();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    const cKJString script(shared->script.c_str());
    for (auto _ : state) {
        shared->service->SetLegacyParent(shared->parent);
        cIVXScriptableControlSet* set = shared->service->ExecuteScriptString(script);
        // Holds a second reference to the last group while it is checked.
        cKJAutoRefCount<cIVXWinOptGrp> last;
        // Each test guards the next: no set, a short set or a window of another kind stops the
        // chain before it is used. Looking at the last group shows that the script ran to its end,
        // and the value 2 shows that the closing property took effect.
        if (set == nullptr || set->GetSize() != kGroups ||
            !set->GetByIndexAsIVXWin(kGroups - 1)
                 ->QueryInterface(cIVXWinOptGrp::kIID, last.AsPPVoidParam()) ||
            last->AsIVXWin()->GetChildCount() < kOptions || last->GetValue() != 2) {
            state.SkipWithError("the script made no groups of eight options");
            return;
        }
        // Drops the extra reference first, so that it does not keep the last group alive past the
        // release of the set.
        last = nullptr;
        // Releasing the set removes and shuts down its windows.
        set->Release();
    }
}
BENCHMARK(BM_OptionGroupsFromScript)->Unit(benchmark::kMillisecond);

void BM_OptionGroupsByDirectCalls(benchmark::State& state) {
    Program* shared = Shared();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    std::vector<cIVXWin*> windows;
    windows.reserve(kGroups);
    // The captions are made outside the loop to keep string building out of the time. Option n is
    // at index n - 1.
    std::vector<cKJString> captions;
    for (int option = 1; option <= kOptions; ++option) {
        captions.emplace_back(("Option " + std::to_string(option)).c_str());
    }
    for (auto _ : state) {
        for (int index = 0; index < kGroups; ++index) {
            cIVXWin* window = nullptr;
            VXCOM()->GetClassObject(kOptGrpCLSID, cIVXWin::kIID, reinterpret_cast<void**>(&window));
            // This reference ends with each turn of the loop; the one in window goes into the
            // vector and is released in the teardown.
            cKJAutoRefCount<cIVXWinOptGrp> group;
            window->QueryInterface(cIVXWinOptGrp::kIID, group.AsPPVoidParam());
            // Does the work of itemcaption=1 in the tag, and is set before Init.
            group->SetOptGrpFlag(cIVXWinOptGrp::kOptGrpFlagItemCaption, true);
            window->SetFlag(0x1 | 0x10000 | 0x20000 | 0x40000 | 0x8000, true);
            window->SetFlag(0x800 | 0x4 | 0x40, false);
            window->SetID(uint32_t(index + 1));
            window->SetArea(index % 10, index % 7, index % 10 + 200, index % 7 + 300);
            window->Init();
            shared->parent->ChildAdd(window);
            window->PullToFront();
            // A 1 x 1 strip with no image; the buttons get their real size of 150 x 24 from
            // OptBtnSize below.
            cKJRect strip{0, 0, 1, 1};
            for (int option = 1; option <= kOptions; ++option) {
                group->OptBtnAdd(uint32_t(option), captions[size_t(option - 1)], 0, nullptr, &strip);
            }
            // The move and size calls find a button by its option number, so they come after the
            // buttons have been added.
            for (int option = 1; option <= kOptions; ++option) {
                group->OptBtnMoveTo(uint32_t(option), 8, option * 30);
                group->OptBtnSize(uint32_t(option), 150, 24);
            }
            // Set once option 2 exists, matching the 1281=2 that ends the tag.
            group->SetValue(2);
            windows.push_back(window);
        }
        // Runs backwards so that the newest group goes first; each is out of its parent before
        // Shutdown, and its pointer is not used after Release.
        for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
            (*window)->GetParentWin()->ChildRemove(*window);
            (*window)->Shutdown();
            (*window)->Release();
        }
        windows.clear();
    }
}
BENCHMARK(BM_OptionGroupsByDirectCalls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
