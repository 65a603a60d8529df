// The line input's typing against the bare work it comes down to: 2,000 characters typed at the end of a
// focused 300-pixel line input, the window tree painted on the device after each one, against appends to a
// std::string whose visible part is found with GetStringWidth and drawn with DrawTextLine over a filled box
// after each one. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/VXBenchWindowProgram.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/controls/VXWinLineInput.h"

namespace {

// Both benchmarks take the same 2,000 letters from Typed, one at a time, and flush the drawing of
// each before the next. The first sends them to a real control as character events and lets the
// window manager paint; the second keeps its own string and view start and makes the draw calls
// itself. They get their window, font and screen from one shared Program, and a null from
// SharedProgram ends the benchmark with an error.
constexpr int kTyped = 2000;
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr int32_t kLeft = 10;
constexpr int32_t kTop = 10;
constexpr int32_t kWidth = 300;
constexpr int32_t kGutter = 2;

struct Program : vx::bench::ControlsProgram {
    bool started = false;
    Program() { started = Start(kSystemFontID); }
};

char Typed(int k) {
    // Runs through the alphabet and starts over: k = 25 gives 'z', k = 26 gives 'a' again.
    return char('a' + k % 26);
}

void TypeIntoLineInput(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cVXWinMgrBase* manager = shared->program.Manager();
    cIVXWin* main = manager->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    main->SetBufferToDrawToRecursive();
    cIVXWinLineInput* made = shared->factory->CreateLineInput(1, true);
    auto* input = static_cast<cVXWinLineInput*>(made);
    main->ChildAdd(input);
    // Gives up the reference from CreateLineInput; from here on the input lives by its place in
    // the window tree, until DestroyWindow at the end.
    made->Release();
    input->SetArea(kLeft, kTop, kLeft + kWidth, kTop + input->GetFontHeight() + 6);
    manager->VXSetFocus(input);
    cIVXDrawContext* context = shared->Screen();
    const cKJString empty;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration has to start from an empty line. The clearing is also painted and flushed
        // while the clock is stopped, so that none of it is charged to the first letter.
        input->SetText(empty);
        manager->Plot();
        context->Flush();
        state.ResumeTiming();
        for (int k = 0; k < kTyped; ++k) {
            input->VXOnCharacter(Typed(k));
            manager->Plot();
            context->Flush();
        }
    }
    uint32_t caret = 0;
    input->GetCursorLoc(caret);
    // Checks the text left by the last iteration: the caret must stand after all 2,000 letters,
    // and a view still starting at 0 would mean that the input never scrolled, so the two
    // benchmarks would not have done like work.
    if (caret != uint32_t(kTyped) || input->GetViewStart() == 0) {
        state.SkipWithError("the line input did not take every character and scroll");
    }
    manager->DestroyWindow(input);
}
BENCHMARK(TypeIntoLineInput)->Unit(benchmark::kMillisecond);

void AppendAndDrawVisiblePart(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXDrawContext* context = shared->Screen();
    cIVXBuffer* screen = shared->program.Screen();
    cIVXFont* font = shared->font;
    const int32_t height = font->CharHeight(nullptr, 0);
    const cKJRect box{kLeft, kTop, kLeft + kWidth, kTop + height + 6};
    // 300 pixels less a gutter of 2 on either side leaves 296 for text.
    const int32_t visible = kWidth - 2 * kGutter;
    for (auto _ : state) {
        std::string text;
        size_t viewStart = 0;
        for (int k = 0; k < kTyped; ++k) {
            text.push_back(Typed(k));
            // viewStart never moves back within a text, so an iteration measures 2,000 strings
            // that fit plus one for each letter dropped from the front.
            while (font->GetStringWidth(text.data() + viewStart, uint32_t(text.size() - viewStart)) >
                   visible) {
                ++viewStart;
            }
            context->Resume();
            context->PushTransform();
            context->PushState();
            context->SetColor(0xFFFFFFFF);
            // The white box wipes the line drawn for the previous letter, so it has to come before
            // the text.
            context->Fill(box);
            font->DrawTextLine(screen, kLeft + kGutter, kTop + 3, text.data() + viewStart,
                               uint32_t(text.size() - viewStart), 0x08000000, 0x08000000, &box, nullptr);
            context->PopState();
            context->PopTransform();
            context->Suspend();
            context->Flush();
        }
        benchmark::DoNotOptimize(viewStart);
    }
}
BENCHMARK(AppendAndDrawVisiblePart)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
