// The overlay windows on the real device against the font calls they come down to: laying out and drawing a
// two-line tip into its 256 x 64 buffer against the font's DrawTextParagraph of the same text into the same
// buffer, and a frame of 20 debug-display text rows against 20 DrawTextLine calls of the same texts into the
// screen buffer. Needs a display and Liberation Sans: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJServiceGetters.h"
#include "testing/VXWindowProgram.h"
#include "text/KJString.h"
#include "ui/core/VXRealtimeDebugDisplay.h"
#include "ui/core/VXWinDebugDisplay.h"
#include "ui/core/VXWinToolTip.h"

namespace {

constexpr int kRows = 20;
constexpr const char* kTipText = "Saves the character\nto the chosen folder";

// Started once, on first use, and the outcome is remembered: after a failure each later call
// returns null and the benchmark skips itself. The program is held by a plain pointer, so no
// destructor runs for it at exit. The fonts service is asked for only after Start has succeeded.
vx::testing::WindowProgram* Program() {
    static vx::testing::WindowProgram* sProgram = [] {
        auto* program = new vx::testing::WindowProgram();
        const bool ready =
            program->Start() && KJ::FO() != nullptr &&
            KJ::FO()->AddFont(cKJString("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        return ready ? program : nullptr;
    }();
    return sProgram;
}

cKJAutoRefCount<cIVXFont> Font(const char* names, uint32_t size) {
    cKJAutoRefCount<cIVXFont> font;
    cIVXFont* acquired = KJ::FO()->FontAcquire(cKJString(names), 0, size, 0, true);
    // The assignment takes a reference of its own, and the one that came with FontAcquire is then
    // given back. Releasing first could free the font before it is held. A failed acquire gives a
    // null result.
    font = acquired;
    if (acquired != nullptr) {
        acquired->Release();
    }
    return font;
}

using vx::bench::ScreenContext;

// A tip window under the main window with the tip text, taken out again at the end.
struct Tip {
    explicit Tip(vx::testing::WindowProgram& program) : manager(program.Manager()) {
        font = Font("Arial", 12);
        window = new cVXWinToolTip(manager, manager->GetKeyboard());
        // The 4 and 2 are the margins around the text. TipParagraphBound insets its rectangle by
        // the same numbers, so change them together.
        window->SetFont(font, 4, 2);
        manager->GetMainWindow()->ChildAdd(window);
        text = cKJString(kTipText);
        tVXTipInfo info;
        // Points at the member rather than at a local string, so the text stays valid as long as
        // the Tip does.
        info.text = &text;
        info.anchorLeft = 40;
        info.anchorTop = 40;
        info.anchorRight = 120;
        info.anchorBottom = 60;
        info.backgroundColor = 0xFFFFC0;
        window->CopyTipInfo(info);
    }
    ~Tip() { manager->DestroyWindow(window); }
    cIVXWinMgr* manager;
    cKJAutoRefCount<cIVXFont> font;
    cKJAutoRefCount<cVXWinToolTip> window;
    cKJString text;
};

void TipLayout(benchmark::State& state) {
    vx::testing::WindowProgram* program = Program();
    if (program == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    Tip tip(*program);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tip.window->update_offscreen_buffer());
    }
}
BENCHMARK(TipLayout)->Unit(benchmark::kMicrosecond);

void TipParagraphBound(benchmark::State& state) {
    vx::testing::WindowProgram* program = Program();
    if (program == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    Tip tip(*program);
    // One layout has to run before the loop, because the text box and the buffer read below are
    // its results.
    tip.window->update_offscreen_buffer();
    const cKJRect box = tip.window->GetTextBox();
    // The box without its margins, so that the bare call has the same width for breaking lines as
    // the tip.
    const cKJRect inside{box.left + 4, box.top + 2, box.right - 4, box.bottom - 2};
    cIVXBuffer* buffer = tip.window->GetOffscreenBuffer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tip.font->DrawTextParagraph(
            buffer, inside, tip.text.Data(), tip.text.Strlen(), 1, 0, kDefaultFontColor, nullptr, nullptr));
    }
}
BENCHMARK(TipParagraphBound)->Unit(benchmark::kMicrosecond);

// The display at the top of the main window with 20 text rows, shown.
struct Display {
    explicit Display(vx::testing::WindowProgram& program) : manager(program.Manager()) {
        // The order matters: the service is added and initialized, then the cached service
        // pointers are reset so that the getters can find it, and only then is the window created.
        cVXWinRTDEntry::ResetClassValues();
        service = new cVXRealtimeDebugDisplay();
        KJGetFramework()->AddSystemService(service);
        service->Init();
        KJ::ResetServiceCaches();
        window = new cVXWinDebugDisplay();
        window->SetGrowUpward(false);
        // The height starts at zero, and the rows are laid out only once the lines have been added
        // and a tick has run.
        window->SetArea(0, 0, 160, 0);
        manager->GetMainWindow()->ChildAdd(window);
        for (int row = 0; row < kRows; ++row) {
            // All the texts are in place before any address is taken. Adding a line while the
            // vector still grows could leave the service with pointers into freed storage.
            texts.emplace_back("row " + std::to_string(row) + ": 12.5 ms");
        }
        for (cKJString& text : texts) {
            service->AddLine(&text);
        }
        service->Show();
        KJ::MS()->OnTick(1);
        manager->GetMainWindow()->SetBufferToDrawToRecursive();
    }
    // Undoes the constructor: the lines go while their texts still exist, then the window, then
    // the service. The caches are reset last, so that no getter keeps the removed service.
    ~Display() {
        for (cKJString& text : texts) {
            service->RemoveLine(&text);
        }
        manager->DestroyWindow(window);
        service->Shutdown();
        KJGetFramework()->RemoveSystemService(service);
        KJ::ResetServiceCaches();
    }
    cIVXWinMgr* manager;
    cKJAutoRefCount<cVXRealtimeDebugDisplay> service;
    cKJAutoRefCount<cVXWinDebugDisplay> window;
    std::vector<cKJString> texts;
};

void DisplayFrame(benchmark::State& state) {
    vx::testing::WindowProgram* program = Program();
    if (program == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    Display display(*program);
    // Without this check, a display that laid out fewer rows would pass for a fast one.
    if (display.window->Rows().size() != size_t(kRows)) {
        state.SkipWithError("the rows were not laid out");
        return;
    }
    vx::bench::PlotFrames(state, *program);
}
BENCHMARK(DisplayFrame)->Unit(benchmark::kMicrosecond);

void DisplayLinesBound(benchmark::State& state) {
    vx::testing::WindowProgram* program = Program();
    if (program == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    // The display is built here too, for its row texts and so that the class values read below are
    // set up as they are in DisplayFrame.
    Display display(*program);
    cKJAutoRefCount<cIVXFont> font = Font("Arial, Arial MT", cVXWinRTDEntry::kFontSize);
    cIVXDrawContext* context = ScreenContext(*program);
    cIVXBuffer* screen = program->Screen();
    // Rows are spaced by the display's own text height, so row 3 starts at three times that
    // height.
    const int32_t height = cVXWinRTDEntry::sDefHeightText;
    for (auto _ : state) {
        // The context is resumed for the frame and suspended after it, with the state and the
        // transform popped in the reverse order of their pushes. The flush comes last and is part
        // of the timing.
        context->Resume();
        context->PushTransform();
        context->PushState();
        for (int row = 0; row < kRows; ++row) {
            const cKJString& text = display.texts[size_t(row)];
            font->DrawTextLine(screen, 2, row * height, text.Data(), text.Strlen(), cVXWinRTDEntry::sFGColor,
                               cVXWinRTDEntry::sBGColor, nullptr, nullptr);
        }
        context->PopState();
        context->PopTransform();
        context->Suspend();
        context->Flush();
    }
}
BENCHMARK(DisplayLinesBound)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
