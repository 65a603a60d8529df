// Loading a 60-control screen from a UI script in a package: nQVUI::LoadUIScript (the resolution variant's
// look-up, the run, the fix-ups of every control) against the bound of the service's ExecuteScriptResource
// of the same key followed by the same walk over the set, and against GTK 3's GtkBuilder building 60
// equivalent widgets from a string under the same X server. On the real program with the control factory
// and DejaVu Sans; run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/VXBenchWindowProgram.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJString.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/VXWin.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"

namespace {

// ScreenScript() and GtkScreen() lay out the same grid, one as script tags and one as GtkBuilder
// XML. The Program constructor starts the window program, adds the services, writes the script
// into a temporary package and registers that package as a resource source, all before any timing.
// The first two benchmarks then build the screen from the package under one parent window, by the
// loader or by the service directly, and release the set in every iteration. The third needs only
// the XML string and a working GTK.
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr uint32_t kScript = 0xEECA0098;
// Counts the frame as well: one VXWinGen plus 59 children (20 + 20 + 10 + 5 + 4). Both script
// benchmarks compare the set's size with it, so a change to the mix must keep the total.
constexpr int kControls = 60;

// A framed window holding 20 texts, 20 buttons, 10 flat rectangles, 5 text editors and 4 line inputs.
std::string ScreenScript() {
    std::string script = "<LEGACY clsid=VXWinGen id=1 area=(0,0,600,440) defaultkeys=yes>\n<children>\n";
    char tag[160];
    for (int i = 0; i < kControls - 1; ++i) {
        // Six columns 95 apart and rows 40 apart. For i = 20 the column is 2 and the row 3, giving
        // x = 200 and y = 130. The last child, i = 58, ends at (480,400), inside the 600 by 440
        // frame.
        const int x = 10 + (i % 6) * 95;
        const int y = 10 + (i / 6) * 40;
        // The limits are running totals, not counts: 20 to 39 are buttons, 40 to 49 rectangles, 50
        // to 54 editors. Line inputs get the rest, 55 to 58.
        const char* kind = i < 20   ? "VXWinText caption=\"Label\""
                           : i < 40 ? "VXWinBtn caption=\"Button\""
                           : i < 50 ? "VXWinFlatRect"
                           : i < 55 ? "VXWinTextEdit"
                                    : "VXWinLineInput";
        // The frame has id 1, so the children start at 2 and end at 60.
        std::snprintf(tag, sizeof tag, "<LEGACY clsid=%s id=%d area=(%d,%d,%d,%d)>\n", kind, i + 2, x, y,
                      x + 90, y + 30);
        script += tag;
    }
    return script + "</children>\n";
}

// Listed in the order of the kinds in ScreenScript(), since GtkScreen() picks by position with the
// same limits.
const char* const kGtkKinds[] = {"GtkLabel", "GtkButton", "GtkFrame", "GtkTextView", "GtkEntry"};

// The same screen as a GtkBuilder description.
std::string GtkScreen() {
    // GtkFixed places its children at given coordinates, so GTK does the same absolute layout as
    // the script instead of computing one.
    std::string ui = "<interface><object class=\"GtkWindow\" id=\"window\"><child><object class=\"GtkFixed\" "
                     "id=\"fixed\">";
    char child[320];
    for (int i = 0; i < kControls - 1; ++i) {
        const char* kind = kGtkKinds[i < 20 ? 0 : i < 40 ? 1 : i < 50 ? 2 : i < 55 ? 3 : 4];
        // Only labels and buttons carry a text; for the other kinds the empty string makes the
        // property vanish from the XML.
        const char* label = i < 20   ? "<property name=\"label\">Label</property>"
                            : i < 40 ? "<property name=\"label\">Button</property>"
                                     : "";
        std::snprintf(
            child, sizeof child,
            "<child><object class=\"%s\" id=\"w%d\">%s<property name=\"width-request\">90</property>"
            "<property name=\"height-request\">30</property></object><packing><property "
            "name=\"x\">%d</property><property name=\"y\">%d</property></packing></child>",
            kind, i, label, 10 + (i % 6) * 95, 10 + (i / 6) * 40);
        ui += child;
    }
    return ui + "</object></child></object></interface>";
}

struct Program : vx::bench::ControlsProgram {
    // Stays false on every early return of the constructor and turns true only once the package is
    // open and registered.
    bool started = false;
    cKJAutoRefCount<cVXUIScriptService> service{new cVXUIScriptService()};
    cKJAutoRefCount<cVXPersistResourceManager> resources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXWin> parent;
    std::filesystem::path folder;
    std::string gtkScreen = GtkScreen();
    // Kept apart from started, so the script benchmarks can run where GTK cannot.
    bool gtk = false;

    Program() {
        if (!Start(kSystemFontID)) {
            return;
        }
        KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
        program.Framework().AddSystemService(resources);
        program.Framework().AddSystemService(service);
        KJ::ResetServiceCaches();
        service->Init();
        parent = new cVXWin();
        program.Manager()->GetMainWindow()->SetArea(0, 0, 640, 480);
        program.Manager()->GetMainWindow()->ChildAdd(parent);
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal. The folder is assigned only after
        // success; until then it is empty and the destructor finds nothing to remove.
        char pattern[] = "/tmp/vx_bench_uiscriptload_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        folder = pattern;
        const std::string path = (folder / "ui.package").string();
        const std::string script = ScreenScript();
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
        writer->Init();
        writer->SetPath(cKJString(path));
        // The steps stop at the first failure, which leaves started false. The record is stored
        // under the same type, group and instance that the benchmarks ask for later.
        if (!writer->Open(true, true) ||
            !writer->WriteRecord(cVXPersistResourceKey(0, nQVUI::kDefaultScriptGroup, kScript), script.data(),
                                 uint32_t(script.size())) ||
            !writer->Flush()) {
            return;
        }
        // The writer lets go of the file before a second segment object opens the same path for
        // the benchmarks.
        writer->Close();
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        package->Init();
        package->SetPath(cKJString(path));
        started = package->Open(true, false) && resources->RegisterDBSegment(package);
        // Unlike gtk_init, this form returns false when no display can be opened, instead of
        // ending the program.
        gtk = gtk_init_check(nullptr, nullptr);
    }
    ~Program() {
        // With an error code, remove_all reports failure without throwing, which matters in a
        // destructor. The result is ignored.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

Program* Shared() {
    return vx::bench::SharedProgram<Program>();
}

void BM_LoadUIScript(benchmark::State& state) {
    Program* shared = Shared();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        cIVXScriptableControlSet* set = nullptr;
        // Success alone is not enough: the set must also hold all 60 controls, or a partly built
        // screen would be timed as a fast one.
        if (!nQVUI::LoadUIScript(kScript, shared->parent, nullptr, &set, true) ||
            set->GetSize() != kControls) {
            state.SkipWithError("the screen was not built");
            return;
        }
        set->Release();
    }
}
BENCHMARK(BM_LoadUIScript)->Unit(benchmark::kMillisecond);

// The bound: the same run and the same interface queries over the set, without the loader around them.
void BM_ExecuteScriptResourceAndWalk(benchmark::State& state) {
    Program* shared = Shared();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    const cVXPersistResourceKey key(0, nQVUI::kDefaultScriptGroup, kScript);
    for (auto _ : state) {
        // The loader takes the parent as an argument; here it must be handed to the service before
        // the run.
        shared->service->SetLegacyParent(shared->parent);
        shared->service->SetLegacyWinProc(nullptr);
        cIVXScriptableControlSet* set = shared->service->ExecuteScriptResource(key);
        if (set == nullptr || set->GetSize() != kControls) {
            state.SkipWithError("the screen was not built");
            return;
        }
        for (uint32_t i = 0; i < set->GetSize(); ++i) {
            cIVXWin* control = set->GetByIndexAsIVXWin(i);
            void* out = nullptr;
            // The queries stop at the first interface the control answers to, so a control with
            // none of the three costs three failed queries. The order of the list therefore
            // affects the time.
            for (uint32_t iid : {cIVXWinGen::kIID, cIVXWinBtn::kIID, cIVXWinTextEdit::kIID}) {
                if (control->QueryInterface(iid, &out)) {
                    // A successful query hands back a counted reference, so it is released at
                    // once; otherwise the control would outlive its set.
                    static_cast<cIVXUnknown*>(out)->Release();
                    break;
                }
            }
        }
        set->Release();
    }
}
BENCHMARK(BM_ExecuteScriptResourceAndWalk)->Unit(benchmark::kMillisecond);

void BM_GtkBuilderScreen(benchmark::State& state) {
    Program* shared = Shared();
    if (shared == nullptr || !shared->gtk) {
        state.SkipWithError("GTK did not start: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        // The length -1 tells GTK that the string ends at its null character. Parsing the XML is
        // part of the measured time, as running the script is in the other two.
        GtkBuilder* builder = gtk_builder_new_from_string(shared->gtkScreen.c_str(), -1);
        GtkWidget* window = GTK_WIDGET(gtk_builder_get_object(builder, "window"));
        if (window == nullptr) {
            state.SkipWithError("GtkBuilder made no window");
            return;
        }
        // GTK holds its own reference to a toplevel window, so dropping the builder alone would
        // leave one more window alive after each pass. Destroying it takes its children down too.
        gtk_widget_destroy(window);
        g_object_unref(builder);
    }
}
BENCHMARK(BM_GtkBuilderScreen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
