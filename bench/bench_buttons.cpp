// The button against the bare calls it comes down to: a device frame of 1,000 image-strip buttons with
// "OK" captions against Blt of the same frames and DrawTextLine of the same captions through the screen
// draw context. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "text/KJString.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlMgr.h"

namespace {

// At 25 cells to a row, 1,000 buttons fill 40 rows, and Cell puts the last one's right and bottom
// edges at 624 and 445, inside the 640 by 480 main window.
constexpr int kButtons = 1000;
constexpr uint32_t kButtonFontID = 0x68963C54;
constexpr int32_t kFrameW = 24;
constexpr int32_t kFrameH = 16;
constexpr const char* kCaption = "OK";

// Steps 25 pixels across and 11 down, so index 26 gives x 25 and y 11. Frames are 16 high, so
// neighbouring rows overlap by 5 pixels; both benchmarks use these cells and so share the overlap.
cKJRect Cell(int index) {
    const int x = (index % 25) * 25;
    const int y = (index / 25) * 11;
    return {x, y, x + kFrameW, y + kFrameH};
}

struct Program : vx::bench::ControlsProgram {
    cKJAutoRefCount<cVXBuffer> strip;
    bool started = false;

    Program() {
        started = Start(kButtonFontID);
        if (started) {
            // Four frames side by side, 96 by 16 pixels. The red and green terms peak at 190 and
            // 120, so neither spills into the next colour byte.
            strip = vx::bench::FilledImage(kFrameW * 4, kFrameH, [](int32_t x, int32_t y) {
                return 0xFF000000u | uint32_t(x * 2) << 16 | uint32_t(y * 8) << 8 | 0x40;
            });
        }
    }
};

void PlotButtons(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    main->SetBufferToDrawToRecursive();
    std::vector<cIVXWin*> buttons;
    for (int index = 0; index < kButtons; ++index) {
        cIVXWinBtn* button = shared->factory->CreateButton(cIVXWinBtn::kBtnStyleStandard, 1,
                                                           cKJString(kCaption), shared->strip, nullptr, 0);
        main->ChildAdd(button->AsIVXWin());
        button->AsIVXWin()->SetArea(Cell(index));
        buttons.push_back(button->AsIVXWin());
        // Gives up the reference held here once the main window has the button as a child. The
        // plain pointers in the list are used again after this.
        button->Release();
    }
    vx::bench::PlotFrames(state, shared->program);
    // The program is shared between runs and the library may call this function several times, so
    // leftover buttons would add to the next run's frame.
    for (cIVXWin* button : buttons) {
        shared->program.Manager()->DestroyWindow(button);
    }
}
BENCHMARK(PlotButtons)->Unit(benchmark::kMicrosecond);

void BareButtons(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXDrawContext* context = shared->Screen();
    cIVXBuffer* screen = shared->program.Screen();
    cKJRect text{0, 0, 0, 0};
    // The caption is measured once, outside the timed loop; the 2 is its length in characters.
    shared->font->TextArea(kCaption, 2, text);
    // The second frame of the strip, x from 24 to 48.
    const cKJRect frame{kFrameW, 0, kFrameW * 2, kFrameH};
    for (auto _ : state) {
        context->Resume();
        context->PushTransform();
        context->PushState();
        for (int index = 0; index < kButtons; ++index) {
            const cKJRect cell = Cell(index);
            context->Blt(shared->strip, frame, cell);
            // Centres the caption in its cell: a text 14 pixels wide would start (24 - 14) / 2 = 5
            // pixels in. The cell is also passed along with the text.
            shared->font->DrawTextLine(screen, cell.left + (kFrameW - text.Width()) / 2,
                                       cell.top + (kFrameH - text.Height()) / 2, kCaption, 2, 0x08000000,
                                       0x08000000, &cell, nullptr);
        }
        // Undoes the pushes in reverse order. Suspend and Flush stay inside the loop so that their
        // cost counts towards each frame.
        context->PopState();
        context->PopTransform();
        context->Suspend();
        context->Flush();
    }
}
BENCHMARK(BareButtons)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
