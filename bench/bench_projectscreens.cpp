// The project screens on the application's real program start (the screen tests' host: the UI controller as
// main window over the sample installation with its project content, on a windowed device). The sample's
// clothing project exported through the export screen, one step per paint from the OK press, against the
// same project saved and its Export called in a bare loop (the bound). The load screen's listing of 1,000
// projects sorted by name against std::sort with strcoll of the same names plus the rows' captions set by
// direct SetCaption calls. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/screens/JQUIExportProject.h"
#include "app/screens/JQUILoadProject.h"
#include "app/screens/tests/program/JQScreenProgram.h"

namespace nPendra::screenstest {
namespace {

// Also the modulus of the name shuffle in ListedNames and the count LoadScreenByName insists on.
constexpr int kListed = 1000;

// The screen tests' fixture outside a test: started once, kept for the run.
class BenchHost : public ScreenHost {
public:
    // A test fixture is abstract until it has a body; the empty one lets the class be created
    // outside a test.
    void TestBody() override {}
    // No test runner is at work here, so SetUp is called by hand. It returns nothing, so success
    // is read from the two pointers it should have filled.
    bool Start() {
        SetUp();
        return program != nullptr && controller != nullptr;
    }
    using ScreenHost::ClearStore;
    using ScreenHost::ClothingProject;
    using ScreenHost::Control;
    using ScreenHost::Enter;
    using ScreenHost::Paint;
    using ScreenHost::Press;
    using ScreenHost::ProjectsFolder;
    using ScreenHost::Store;
    using ScreenHost::Tick;
    cKJAutoRefCount<ScreenController>& Controller() { return controller; }
};

// The static is set up by the first call and the host is not deleted afterwards. A failed start is
// remembered as null, so the start is not tried again and each benchmark has to test for null.
BenchHost* Host() {
    static BenchHost* sHost = [] {
        auto* host = new BenchHost();
        if (!host->Start()) {
            std::fprintf(stderr, "the program did not start\n");
            // The cast gives both returns of the lambda the same type, which its deduced return
            // type requires.
            return static_cast<BenchHost*>(nullptr);
        }
        return host;
    }();
    return sHost;
}

std::string ExportName(int number) {
    char name[16];
    std::snprintf(name, sizeof(name), "exp%05d", number);
    return name;
}

// Everything up to the filled-in name field is set up with the clock stopped; the time covers the
// OK press and the paints that carry the export to its end. The project is made current before the
// screen is entered.
void BM_ExportThroughTheScreen(benchmark::State& state) {
    BenchHost* host = Host();
    if (host == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    int number = 0;
    for (auto _ : state) {
        state.PauseTiming();
        host->ClearStore();
        cKJAutoRefCount<cJQProjectSkin> skin = BenchHost::ClothingProject();
        cKJAutoRefCount<cIJQProject> project(static_cast<cJQProjectSkin*>(skin));
        host->Controller()->SetCurrentProject(project);
        // The casts give null if another screen came up or the control is of another type, and
        // both cases end the run.
        auto* screen = dynamic_cast<cJQUIExportProject*>(host->Enter(cIJQUIController::kUIModeExportProject));
        auto* field = dynamic_cast<cIVXWinTextEdit*>(host->Control(cJQUIExportProject::kNameFieldID));
        if (screen == nullptr || field == nullptr) {
            state.SkipWithError("no export screen");
            return;
        }
        // Names run exp00000, exp00001 and so on, one per pass, and start again at zero whenever
        // the benchmark function is called.
        const std::string name = ExportName(number++);
        field->SetText(name.c_str(), uint32_t(name.size()), true);
        state.ResumeTiming();
        host->Press(cJQUIExportProject::kOKButtonID);
        // The limit of 1,000 paints ends an export that makes no progress. If the press did not
        // start one, the loop is not entered; the mode check below catches both cases.
        for (int paint = 0; paint < 1000 && screen->GetUIMode() == cJQUIExportProject::kModeExporting;
             ++paint) {
            host->Paint();
        }
        state.PauseTiming();
        if (screen->GetUIMode() != cJQUIExportProject::kModeExported) {
            state.SkipWithError("the export did not finish");
            return;
        }
        host->Tick();
        host->Controller()->SetCurrentProject(nullptr);
        // Leaving for the parts mode makes the next pass enter the export screen anew.
        host->Enter(cIJQUIController::kUIModeParts);
        // The clock must run again at the end of a pass, since the next one begins by pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExportThroughTheScreen)->Unit(benchmark::kMillisecond);

void BM_ExportInABareLoop(benchmark::State& state) {
    BenchHost* host = Host();
    if (host == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    int number = 0;
    for (auto _ : state) {
        state.PauseTiming();
        host->ClearStore();
        cKJAutoRefCount<cJQProjectSkin> skin = BenchHost::ClothingProject();
        cKJAutoRefCount<cIJQProject> project(static_cast<cJQProjectSkin*>(skin));
        const std::string name = ExportName(number++);
        project->SetName(name.c_str());
        state.ResumeTiming();
        // What the OK press does before the first step: the project typed and saved under its name.
        project->SetType(kProjectTypeSkin);
        if (!BenchHost::Store()->SaveProject(project, nullptr)) {
            state.SkipWithError("the project was not saved");
            return;
        }
        int32_t result = 0;
        // Export is called until it returns a negative value, reaches kProgressDone or has had
        // 1,000 steps. Starting result at 0 lets the first call happen, and the test after the
        // loop accepts nothing but kProgressDone.
        for (int step = 0; step < 1000 && result >= 0 && result < kProgressDone; ++step) {
            result = project->Export();
        }
        if (result != kProgressDone) {
            state.SkipWithError("the export did not finish");
            return;
        }
    }
}
BENCHMARK(BM_ExportInABareLoop)->Unit(benchmark::kMillisecond);

// The store with kListed saved projects of shuffled names (made once).
std::vector<std::string>* ListedNames() {
    // Filled once and kept, including a null after a failure. The names stay cached even if a
    // later ClearStore removes the projects, so the export benchmarks, which clear the store, are
    // registered before the listing ones.
    static std::vector<std::string>* sNames = [] {
        BenchHost* host = Host();
        if (host == nullptr) {
            return static_cast<std::vector<std::string>*>(nullptr);
        }
        host->ClearStore();
        auto* names = new std::vector<std::string>();
        for (int i = 0; i < kListed; ++i) {
            char name[16];
            // i = 1 gives 7919 % 1000, so "p0919", and i = 2 gives "p0838". 7919 shares no factor
            // with 1000, so each name from p0000 to p0999 comes up once.
            std::snprintf(name, sizeof(name), "p%04d", (i * 7919) % kListed);
            cKJAutoRefCount<cJQProjectSkin> skin = BenchHost::ClothingProject();
            cKJAutoRefCount<cIJQProject> project(static_cast<cJQProjectSkin*>(skin));
            project->SetType(kProjectTypeSkin);
            project->SetName(name);
            // The dates rise in the order of saving, so an order by date differs from the order by
            // name.
            project->SetLastModified(KJDateTime(int64_t(1100000000) + i));
            if (!BenchHost::Store()->SaveProject(project, nullptr)) {
                return static_cast<std::vector<std::string>*>(nullptr);
            }
            names->push_back(name);
        }
        return names;
    }();
    return sNames;
}

// The load screen sorted by name.
cJQUILoadProject* LoadScreenByName(BenchHost& host) {
    // Going through the parts mode first makes the load screen be entered anew, even if an earlier
    // benchmark left it open.
    host.Enter(cIJQUIController::kUIModeParts);
    auto* screen = dynamic_cast<cJQUILoadProject*>(host.Enter(cIJQUIController::kUIModeLoadProject));
    // The tests run from left to right, so the screen is known to exist before it is used. The
    // size test also notices a store that was cleared or filled differently since ListedNames ran.
    if (screen == nullptr || !host.Press(cJQUILoadProject::kSortByNameID) ||
        screen->Projects().size() != size_t(kListed) || screen->RowsPerPage() == 0) {
        return nullptr;
    }
    return screen;
}

void BM_LoadListingByName(benchmark::State& state) {
    BenchHost* host = Host();
    // The order matters: the host must have started and the store must be filled before the screen
    // is entered.
    cJQUILoadProject* screen =
        host != nullptr && ListedNames() != nullptr ? LoadScreenByName(*host) : nullptr;
    if (screen == nullptr) {
        state.SkipWithError("no load screen of the projects");
        return;
    }
    for (auto _ : state) {
        screen->UpdateListing();
        benchmark::DoNotOptimize(screen->Projects().data());
    }
    const char* first = screen->Projects().front()->Name();
    // i = 0 in ListedNames gives p0000, so that name must stand first if the sort by name took
    // effect.
    if (std::strcmp(first, "p0000") != 0) {
        state.SkipWithError("not sorted by name");
    }
}
BENCHMARK(BM_LoadListingByName)->Unit(benchmark::kMicrosecond);

// Does by hand the visible part of UpdateListing's work: sorts the names, then sets the captions
// of one page of rows. The windows are looked up before the loop, so finding them is not timed.
void BM_LoadListingSortAndCaptions(benchmark::State& state) {
    BenchHost* host = Host();
    std::vector<std::string>* names = ListedNames();
    cJQUILoadProject* screen = host != nullptr && names != nullptr ? LoadScreenByName(*host) : nullptr;
    if (screen == nullptr) {
        state.SkipWithError("no load screen of the projects");
        return;
    }
    std::vector<cIVXWin*> nameTexts;
    std::vector<cIVXWin*> dateTexts;
    for (uint32_t i = 0; i < screen->RowsPerPage(); ++i) {
        // The row's index is merged into the ID with a bitwise or, which equals adding it as long
        // as the low bits of kFirstRowID are clear for every index used.
        cIVXWin* row = host->Control(cJQUILoadProject::kFirstRowID | i);
        if (row == nullptr) {
            break;
        }
        // A missing child is stored as null, so the two lists stay in step with the rows; the
        // caption loop tests for it.
        nameTexts.push_back(row->GetChildWindowFromIDRecursive(cJQUILoadProject::kRowNameID));
        dateTexts.push_back(row->GetChildWindowFromIDRecursive(cJQUILoadProject::kRowDateID));
    }
    // One fixed text for all rows, built ahead, so formatting dates is not part of the bound.
    const cKJString date("11/9/2004");
    for (auto _ : state) {
        // Rebuilt from the shuffled names in each pass; sorting the same vector again would
        // measure input already in order. The pointers refer to strings that ListedNames keeps for
        // the run.
        std::vector<const char*> sorted;
        sorted.reserve(names->size());
        for (const std::string& name : *names) {
            sorted.push_back(name.c_str());
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const char* a, const char* b) { return strcoll(a, b) < 0; });
        // Stops at the shorter list: with 10 rows on a page, 10 of the 1,000 sorted names get a
        // caption.
        for (size_t i = 0; i < nameTexts.size() && i < sorted.size(); ++i) {
            if (nameTexts[i] != nullptr) {
                nameTexts[i]->SetCaption(cKJString(sorted[i]));
            }
            if (dateTexts[i] != nullptr) {
                dateTexts[i]->SetCaption(date);
            }
        }
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_LoadListingSortAndCaptions)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace nPendra::screenstest
BENCHMARK_MAIN();
