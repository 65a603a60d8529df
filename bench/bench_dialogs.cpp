// 1,000 message dialogs, each shown with cTextMessageDialog::DoDialog and closed by its OK button pressed
// from inside the modal loop, against the same script's windows made and taken down by direct calls
// (nQVUI::LoadUIScript, ShowWindow, ChildRemove, Shutdown) without a modal loop. On the real program with
// the control factory and DejaVu Sans; run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/screens/JQTextMessageDialog.h"
#include "bench/VXBenchWindowProgram.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXAnswerNextDialog.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"

namespace {

constexpr uint32_t kSystemFontID = 0x68963C4C;
// Record key of the dialog script. The constructor writes the script under this number and
// kDefaultScriptGroup, and both benchmarks load it by the same number.
constexpr uint32_t kScript = 0xEECA0020;
constexpr int kDialogs = 1000;

// The sample's message dialog: a framed window with the message and an OK button.
const char* const kMessageDialog = "<LEGACY clsid=VXWinGen id=0x10000 area=(0,0,320,140) caption=\"Message\">"
                                   "<children>"
                                   "<LEGACY clsid=VXWinText id=0x10005 area=(16,32,304,94)>"
                                   "<LEGACY clsid=VXWinBtn id=0x10003 area=(120,104,200,128) caption=\"OK\">"
                                   "</children>";

// Holds what both benchmarks need: the services, a package file with the dialog script in a
// temporary folder, and the main window as parent. An early return in the constructor leaves
// started false, so a half-built program is told apart from a usable one.
struct Program : vx::bench::ControlsProgram {
    bool started = false;
    cKJAutoRefCount<cVXUIScriptService> service{new cVXUIScriptService()};
    cKJAutoRefCount<cVXPersistResourceManager> resources{new cVXPersistResourceManager()};
    cIVXWin* main = nullptr;
    std::filesystem::path folder;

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
        main = program.Manager()->GetMainWindow();
        main->SetArea(0, 0, 800, 600);
        char pattern[] = "/tmp/vx_bench_dialogs_XXXXXX";
        // mkdtemp writes the unique name over the six X characters, hence the writable array. On
        // failure folder stays empty and the destructor finds nothing to remove.
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        folder = pattern;
        const std::string path = (folder / "ui.package").string();
        const std::string script = kMessageDialog;
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
        writer->Init();
        writer->SetPath(cKJString(path));
        // The steps are chained so that the first failure ends the setup, with started still
        // false.
        if (!writer->Open(true, true) ||
            !writer->WriteRecord(cVXPersistResourceKey(0, nQVUI::kDefaultScriptGroup, kScript), script.data(),
                                 uint32_t(script.size())) ||
            !writer->Flush()) {
            return;
        }
        // The writer is closed before a second object opens the same path to serve the record to
        // the loader.
        writer->Close();
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        package->Init();
        package->SetPath(cKJString(path));
        // Set last, and true just when the package opened again and was registered as a resource
        // segment.
        started = package->Open(true, false) && resources->RegisterDBSegment(package);
    }
    ~Program() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

// Gives null both when there is no program and when its setup stopped halfway, so the callers need
// one test.
Program* Shared() {
    Program* program = vx::bench::SharedProgram<Program>();
    return program != nullptr && program->started ? program : nullptr;
}

void BM_MessageDialogs(benchmark::State& state) {
    Program* shared = Shared();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    const cKJString message("Project saved.");
    for (auto _ : state) {
        for (int i = 0; i < kDialogs; ++i) {
            cKJAutoRefCount<nPendra::cTextMessageDialog> dialog(new nPendra::cTextMessageDialog(kScript));
            dialog->SetMessageText(message);
            // The answer is armed before DoDialog, because that call does not return until the
            // dialog is closed. It lives to the end of the loop body, so every dialog gets its
            // own.
            vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kYesOKButtonID,
                                                 std::chrono::milliseconds(0));
            // Another result means that the dialog ended some other way, and its time would not be
            // that of a button press, so the run is dropped.
            if (dialog->DoDialog(shared->main, true) != nPendra::cConfirmationDialog::kResultYesOK) {
                state.SkipWithError("the dialog was not closed by its button");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kDialogs);
}
BENCHMARK(BM_MessageDialogs)->Unit(benchmark::kMillisecond);

// The peer: the same windows made, shown and taken down by direct calls, the message set as the dialog sets
// it, with no modal loop.
void BM_DirectCalls(benchmark::State& state) {
    Program* shared = Shared();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    const cKJString message("Project saved.");
    for (auto _ : state) {
        for (int i = 0; i < kDialogs; ++i) {
            if (!nQVUI::LoadUIScript(kScript, shared->main, nullptr, nullptr, true)) {
                state.SkipWithError("the script did not load");
                return;
            }
            // The window is found by the id in the script's outer element. This reference keeps it
            // alive after ChildRemove, since Shutdown is still to be called on it.
            const cKJAutoRefCount<cIVXWin> window(shared->main->GetChildWindowFromID(0x10000));
            cKJAutoRefCount<cIVXWinText> text;
            // The window is tested first, so the search for the text control never goes through a
            // null pointer.
            if (window == nullptr ||
                !window->GetChildAsRecursive(0x10005, cIVXWinText::kIID, text.AsPPVoidParam())) {
                state.SkipWithError("the dialog window is missing");
                return;
            }
            text->SetCaption(message);
            window->ShowWindow();
            // Taken out of the main window before the next round: every round loads a window with
            // the same id, and a leftover could be found in place of the new one.
            shared->main->ChildRemove(window);
            window->Shutdown();
        }
    }
    state.SetItemsProcessed(state.iterations() * kDialogs);
}
BENCHMARK(BM_DirectCalls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
