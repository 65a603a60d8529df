// Frames of the window tree on the real device against the bare drawing calls they come down to: 200 windows
// of 32 x 32 filled in their own colour against 200 fills through the screen draw context, and 200 windows
// presenting their cached private buffers against 200 blits of the same buffers. Needs a display: run under
// xvfb-run -a.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "draw/VXDrawContext.h"
#include "testing/VXWindowProgram.h"
#include "ui/core/VXWin.h"

namespace {

constexpr int kWindows = 200;

class FillWin : public cVXWin {
public:
    FillWin(cIVXWinMgr* manager, uint32_t colour) : cVXWin(manager, manager->GetKeyboard()) {
        SetFillColorRGB(colour);
    }
    bool VXPaint() override {
        if (cIVXDrawContext* context = GetDrawContext()) {
            context->SetColor(0xFF000000 | GetFillColorRGB());
            context->Fill(GetAreaToDrawTo());
        }
        return true;
    }
};

cKJRect Cell(int index) {
    const int x = (index % 20) * 8;
    const int y = (index / 20) * 8;
    return {x, y, x + 32, y + 32};
}

using vx::bench::ScreenContext;

// One program for the run: the device layer keeps its current device between program starts.
vx::testing::WindowProgram* Program() {
    static vx::testing::WindowProgram* sProgram = [] {
        auto* program = new vx::testing::WindowProgram();
        return program->Start() ? program : nullptr;
    }();
    return sProgram;
}

// The windows of one benchmark, taken out of the tree again at its end.
struct Tree {
    std::vector<cKJAutoRefCount<FillWin>> windows;
    ~Tree() {
        for (cIVXWin* window : windows) {
            window->GetWindowManager()->DestroyWindow(window);
        }
    }
};

bool Build(vx::testing::WindowProgram& program, Tree& tree, uint32_t flags) {
    cIVXWin* main = program.Manager()->GetMainWindow();
    main->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);
    main->SetBufferToDrawToRecursive();
    for (int index = 0; index < kWindows; ++index) {
        cKJAutoRefCount<FillWin> window(new FillWin(program.Manager(), 0x010101u * uint32_t(index)));
        window->SetArea(Cell(index));
        window->SetFlag(flags, true);
        if (!main->ChildAdd(window)) {
            return false;
        }
        tree.windows.push_back(window);
    }
    return true;
}

void Frame(benchmark::State& state, uint32_t flags) {
    vx::testing::WindowProgram* program = Program();
    Tree tree;
    if (program == nullptr || !Build(*program, tree, flags)) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    // The first frame paints the private buffers and uploads their device copies; the frames measured
    // present the cached images.
    vx::bench::PlotFrames(state, *program);
}

void PlotFills(benchmark::State& state) {
    Frame(state, 0);
}
BENCHMARK(PlotFills)->Unit(benchmark::kMicrosecond);

void BareFills(benchmark::State& state) {
    vx::testing::WindowProgram* program = Program();
    if (program == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXDrawContext* context = ScreenContext(*program);
    for (auto _ : state) {
        context->Resume();
        context->PushTransform();
        context->PushState();
        for (int index = 0; index < kWindows; ++index) {
            context->SetColor(0xFF000000 | (0x010101u * uint32_t(index)));
            context->Fill(Cell(index));
        }
        context->PopState();
        context->PopTransform();
        context->Suspend();
        context->Flush();
    }
}
BENCHMARK(BareFills)->Unit(benchmark::kMicrosecond);

void PlotCachedBuffers(benchmark::State& state) {
    Frame(state, cIVXWin::kWinFlagPBuff);
}
BENCHMARK(PlotCachedBuffers)->Unit(benchmark::kMicrosecond);

void BareBlits(benchmark::State& state) {
    vx::testing::WindowProgram* program = Program();
    Tree tree;
    if (program == nullptr || !Build(*program, tree, cIVXWin::kWinFlagPBuff)) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    program->Manager()->Plot();
    cIVXDrawContext* context = ScreenContext(*program);
    context->Flush();
    const cKJRect source{0, 0, 32, 32};
    for (auto _ : state) {
        context->Resume();
        context->PushTransform();
        context->PushState();
        for (int index = 0; index < kWindows; ++index) {
            context->SetColor(0xFFFFFFFF);
            context->Blt(tree.windows[size_t(index)]->GetPrivateBuffer(), source, Cell(index));
        }
        context->PopState();
        context->PopTransform();
        context->Suspend();
        context->Flush();
    }
}
BENCHMARK(BareBlits)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
