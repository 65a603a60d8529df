// The cheat console's log path against its bound: 1 MiB of log text in 100-byte writes through the
// console's output stream and one LogUpdate into its output pane (the console built on a real window
// program, under xvfb-run -a), against std::string::append of the same pieces under a std::mutex. The
// stream's writes alone are measured too, since the pane's insertion is the text editor's own work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "family/config/QVConfigCOMDirector.h"
#include "family/config/QVWinCheatConsole.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJMessage2Standard.h"
#include "framework/VXCOM.h"
#include "framework/VXMessageServer2.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

constexpr size_t kPieceBytes = 100;
constexpr size_t kTotalBytes = 1024 * 1024;

// 100-byte log lines, numbered, each ending in a line break.
const std::vector<std::string>& Pieces() {
    // The last piece is whole, so the total goes a little over the limit: 10,486 pieces make
    // 1,048,600 bytes, 24 more than 1 MiB. The benchmarks therefore count `pieces.size() *
    // kPieceBytes` and not `kTotalBytes`.
    static const std::vector<std::string> sPieces = [] {
        std::vector<std::string> pieces;
        for (size_t written = 0; written < kTotalBytes; written += kPieceBytes) {
            char head[32];
            std::snprintf(head, sizeof head, "[%06zu] ", pieces.size());
            std::string piece = head;
            while (piece.size() < kPieceBytes - 1) {
                piece += char('a' + piece.size() % 26);
            }
            piece += '\n';
            pieces.push_back(piece);
        }
        return pieces;
    }();
    return sPieces;
}

struct ConsoleProgram {
    // The class directors are added before the program starts and the console is asked for. Any
    // failure returns early and leaves `started` false and `console` null.
    ConsoleProgram() {
        KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector());
        KJGetCOMDllDirector()->AddDirector(GetQVConfigCOMDirector());
        // Tried from left to right and stopped at the first failure: the program, then the fonts,
        // of which at least one must load, then the console object.
        if (!host.Start(0x68963C4C) ||
            KJ::FO()->AddAllFontsFromDirectory(cKJString("/usr/share/fonts/truetype/dejavu")) == 0 ||
            !VXCOM()->GetClassObject(cQVWinCheatConsole::kCLSID, cIQVWinCheatConsole::kIID,
                                     reinterpret_cast<void**>(made.AsPPTypeParam()))) {
            return;
        }
        // A plain pointer to the concrete class, for calls such as `OutputPane`; `made` holds the
        // reference that keeps the object alive.
        console = static_cast<cQVWinCheatConsole*>(static_cast<cIQVWinCheatConsole*>(made));
        console->Show(false);
        console->Init();
        // The console is sent the loading-finished message after `Init`, and its window and output
        // pane are looked for only after that.
        cKJAutoRefCount<cIVXMessage2> loaded(new cKJMessage2Standard());
        loaded->SetType(cQVWinCheatConsole::kMsgLoadingFinished);
        KJ::MS2()->MessageSend(loaded);
        started = console->GetWindow() != nullptr && console->OutputPane() != nullptr;
    }

    vx::bench::ControlsProgram host;
    cKJAutoRefCount<cIQVWinCheatConsole> made;
    cQVWinCheatConsole* console = nullptr;
    bool started = false;
};

void BM_ConsoleStreamAndLogUpdate(benchmark::State& state) {
    ConsoleProgram* program = vx::bench::SharedProgram<ConsoleProgram>();
    if (program == nullptr) {
        state.SkipWithError("the console did not start: run under xvfb-run -a");
        return;
    }
    cQVWinCheatConsole* console = program->console;
    const std::vector<std::string>& pieces = Pieces();
    for (auto _ : state) {
        state.PauseTiming();
        // Cleared off the clock, so each pass starts with an empty log and the pane ends up with
        // the text of one pass only.
        console->ClearLog();
        state.ResumeTiming();
        for (const std::string& piece : pieces) {
            console->SetKJCharStr(piece.c_str());
        }
        console->LogUpdate();
    }
    // Holds because of the clearing above: after the last pass the pane must have exactly
    // 1,048,600 characters, however many passes ran.
    if (console->OutputPane()->GetTextLength() != pieces.size() * kPieceBytes) {
        state.SkipWithError("the pane lost text");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pieces.size() * kPieceBytes));
}
BENCHMARK(BM_ConsoleStreamAndLogUpdate)->Unit(benchmark::kMillisecond);

// The stream's part alone: the writes timed, the move into the pane not.
void BM_ConsoleStreamOnly(benchmark::State& state) {
    ConsoleProgram* program = vx::bench::SharedProgram<ConsoleProgram>();
    if (program == nullptr) {
        state.SkipWithError("the console did not start: run under xvfb-run -a");
        return;
    }
    cQVWinCheatConsole* console = program->console;
    const std::vector<std::string>& pieces = Pieces();
    for (auto _ : state) {
        for (const std::string& piece : pieces) {
            console->SetKJCharStr(piece.c_str());
        }
        // The text is moved on and cleared after each pass, so that it does not pile up from one
        // pass to the next.
        state.PauseTiming();
        console->LogUpdate();
        console->ClearLog();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pieces.size() * kPieceBytes));
}
BENCHMARK(BM_ConsoleStreamOnly)->Unit(benchmark::kMillisecond);

void BM_StringAppendUnderMutex(benchmark::State& state) {
    const std::vector<std::string>& pieces = Pieces();
    // Only this thread takes the lock, so the cost measured is that of a free mutex, locked and
    // unlocked once for each piece.
    std::mutex lock;
    std::string text;
    for (auto _ : state) {
        state.PauseTiming();
        text = std::string();
        state.ResumeTiming();
        for (const std::string& piece : pieces) {
            const std::lock_guard<std::mutex> hold(lock);
            text.append(piece);
        }
        // Makes the text count as used, so the compiler cannot drop the appends.
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pieces.size() * kPieceBytes));
}
BENCHMARK(BM_StringAppendUnderMutex)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
