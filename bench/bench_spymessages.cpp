// The inspector's message log writing 10,000 key and command messages (three cells each) into its grid,
// against snprintf of the same three texts into a vector of strings (the bound). Each pass starts with an
// empty grid, made outside the measurement.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/VXBenchWinMgr.h"
#include "framework/KJServiceGetters.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/core/VXWin.h"
#include "ui/core/tools/VXWinProcSpyMessages.h"
#include "ui/views/VXWinGrid.h"

namespace {

constexpr int kMessages = 10000;

// Both benchmarks read one instance of this, so they format exactly the same messages. Members are
// destroyed in reverse order, so the framework outlives the references to the manager and the
// window.
struct Setup {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<vx::bench::cBenchWinMgr> manager{new vx::bench::cBenchWinMgr()};
    cKJAutoRefCount<cVXWin> watched;
    std::vector<cVXMessage> messages;

    Setup() {
        framework.AddSystemService(manager);
        KJ::ResetServiceCaches();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 1000, 1000);
        watched = new cVXWin(manager, manager->GetKeyboard());
        messages.reserve(kMessages);
        // The cast to the interface comes first because an interface pointer can differ from the
        // object's own address; the integer then holds the address of the cIVXWin part.
        const auto source = reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(watched));
        for (int index = 0; index < kMessages; ++index) {
            if (index % 2 == 0) {
                // Only even indexes come here, so the key steps by two through 13 values: index 0
                // gives 0x41, index 2 gives 0x43, index 26 gives 0x41 again.
                messages.push_back({cIVXWin::kWinMsgKeyDown, uintptr_t(0x41 + index % 26), 1, source});
            } else {
                messages.push_back({cIVXWin::kWinMsgCommand, 0x287259F6, uintptr_t(index), 0});
            }
        }
    }
    ~Setup() {
        // The window was built on the manager, so its reference is dropped before the manager
        // shuts down and leaves the framework.
        watched = nullptr;
        manager->Shutdown();
        framework.RemoveSystemService(manager);
        KJ::ResetServiceCaches();
    }
};

Setup& Shared() {
    // Built on the first call, which both benchmarks make before their timed loop, and kept until
    // the program exits.
    static Setup sSetup;
    return sSetup;
}

void BM_SpyMessageLog(benchmark::State& state) {
    Setup& setup = Shared();
    cIVXWin* main = setup.manager->GetMainWindow();
    for (auto _ : state) {
        state.PauseTiming();
        cKJAutoRefCount<cVXWinGrid> grid(new cVXWinGrid(setup.manager, setup.manager->GetKeyboard()));
        main->ChildAdd(grid);
        cKJAutoRefCount<cVXWinProcSpyMessages> log(new cVXWinProcSpyMessages(setup.watched));
        log->SetGrid(grid);
        state.ResumeTiming();
        for (cVXMessage& message : setup.messages) {
            log->CapturedMessage(setup.watched, message);
        }
        state.PauseTiming();
        // The count must match exactly, which also relies on the grid being new in each pass. The
        // check runs while the clock is stopped.
        if (log->RowCount() != uint32_t(kMessages)) {
            state.SkipWithError("the log did not write every row");
        }
        // The log was given this grid, so its reference goes first; then the grid leaves its
        // parent, and only after that is it shut down and released.
        log = nullptr;
        main->ChildRemove(grid);
        grid->Shutdown();
        grid = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_SpyMessageLog)->Unit(benchmark::kMillisecond);

// The bound: the same three texts per message, formatted into strings kept in a vector.
void BM_SnprintfIntoStrings(benchmark::State& state) {
    Setup& setup = Shared();
    for (auto _ : state) {
        // Made inside the pass without a reserve, so the vector's growth and the freeing of its
        // strings are timed too.
        std::vector<std::string> cells;
        int row = 0;
        char text[96];
        for (const cVXMessage& message : setup.messages) {
            ++row;
            std::snprintf(text, sizeof text, "%d", row);
            cells.emplace_back(text);
            if (message.mType == cIVXWin::kWinMsgKeyDown) {
                std::snprintf(text, sizeof text, "%s", "KeyDown");
                cells.emplace_back(text);
                std::snprintf(text, sizeof text, "key = %x, mod = %x, srcWin = %p", unsigned(message.mData1),
                              unsigned(message.mData2), reinterpret_cast<void*>(message.mData3));
            } else {
                std::snprintf(text, sizeof text, "%s", "Command");
                cells.emplace_back(text);
                // Each value is padded to at least eight hex digits: message 1 gives "287259f6,
                // 00000001, 00000000". The casts make the arguments match %lx whatever type
                // uintptr_t is.
                std::snprintf(
                    text, sizeof text, "%08lx, %08lx, %08lx", static_cast<unsigned long>(message.mData1),
                    static_cast<unsigned long>(message.mData2), static_cast<unsigned long>(message.mData3));
            }
            cells.emplace_back(text);
        }
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_SnprintfIntoStrings)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
