// The image scroll bar against the bare calls it comes down to: a 20 x 400 bar drawn from its arrows,
// container and thumb images 2,000 times on the device, against the same Blt and BltTiled calls made
// straight on the screen draw context. And the spinner's SetValue with grouped captions against glibc's
// snprintf "%'d" in en_US.UTF-8 ("%d" where that locale is missing). Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>

#include "bench/VXBenchWindowProgram.h"
#include "framework/KJServiceGetters.h"
#include "text/KJLanguageManagerService.h"
#include "ui/controls/VXWinScrollbar2.h"
#include "ui/controls/VXWinSpinner.h"

namespace {

// Pairs each control with the plain calls that do the same work, so the difference in time is the
// control's own overhead. The two drawing benchmarks and the spinner one share one started
// program, and each reports an error and returns if there is none. The drawing pair is comparable
// only while BareBlts' hand-worked rectangles describe the bar ImageScrollbarPaints sets up, so
// area, length and value must change in both. The caption pair draws its numbers from
// SpinnerValue. What a benchmark adds to the shared program or the process locale it takes back at
// its end.
constexpr int kPaints = 2000;
constexpr int32_t kLength = 400;

// The multipliers give neighbouring pixels different colours. At the sizes used here neither
// product reaches the top byte (79 * 0x010203 is 0x4F9EED), so the 0xFF in the colour survives.
cKJAutoRefCount<cVXBuffer> Image(int32_t width, int32_t height, uint32_t color) {
    return vx::bench::FilledImage(width, height, [color](int32_t x, int32_t y) {
        return color ^ (uint32_t(x) * 0x010203u) ^ (uint32_t(y) * 0x030201u);
    });
}

struct Program {
    vx::testing::WindowProgram program{640, 480};
    cKJAutoRefCount<cVXBuffer> arrows = Image(80, 40, 0xFF204060);
    cKJAutoRefCount<cVXBuffer> container = Image(20, 40, 0xFF406080);
    cKJAutoRefCount<cVXBuffer> thumb = Image(80, 40, 0xFF6080A0);
    // Members initialise in declaration order, so Start runs after the three images have been
    // filled.
    bool started = program.Start();

    cIVXDrawContext* Screen() { return vx::bench::ScreenContext(program); }
};

void ImageScrollbarPaints(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    main->SetBufferToDrawToRecursive();
    cKJAutoRefCount<cVXWinScrollbar2> bar(new cVXWinScrollbar2());
    bar->SetArrowsImage(shared->arrows);
    bar->SetContainerImage(shared->container);
    bar->SetThumbImage(shared->thumb);
    bar->SetArea(10, 10, 30, 10 + kLength);
    main->ChildAdd(bar);
    // BareBlts puts this same 100 into its thumb position; the two must stay equal.
    bar->SetValue(100, false);
    cIVXDrawContext* context = shared->Screen();
    // One full plot and flush before the loop keeps the first drawing of the window out of the
    // measured time.
    shared->program.Manager()->Plot();
    context->Flush();
    for (auto _ : state) {
        for (int paint = 0; paint < kPaints; ++paint) {
            bar->VXPaint();
        }
        // The flush is timed here and in BareBlts, so both pay for handing over their 2,000
        // paints.
        context->Flush();
    }
    shared->program.Manager()->DestroyWindow(bar);
}
BENCHMARK(ImageScrollbarPaints)->Unit(benchmark::kMillisecond);

void BareBlts(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXDrawContext* context = shared->Screen();
    // The rectangles the bar draws at value 100: arrows 20 long, caps 10 (container) and 10 (thumb).
    const int32_t l = 10, t = 10, a = 20, c = 10, k = 10;
    const int32_t track = kLength - 2 * a;
    // The thumb takes 16/256 of the track but never less than its two caps: 360 * 16 / 256 gives
    // 22, above the minimum of 20.
    const int32_t length = track * 16 / 256 < 2 * k ? 2 * k : track * 16 / 256;
    // Adding 120, half of 240, rounds to the nearest pixel: (100 * 338 + 120) / 240 is 141, so the
    // thumb starts at 20 + 141 = 161.
    const int32_t p = a + int32_t((int64_t(100) * (track - length) + 120) / 240);
    for (auto _ : state) {
        context->Resume();
        for (int paint = 0; paint < kPaints; ++paint) {
            context->Blt(shared->arrows, {20, 0, 40, 20}, {l, t, l + 20, t + a});
            context->Blt(shared->arrows, {20, 20, 40, 40}, {l, t + kLength - a, l + 20, t + kLength});
            context->Blt(shared->container, {0, 0, 20, c}, {l, t + a, l + 20, t + a + c});
            context->Blt(shared->container, {0, 40 - c, 20, 40},
                         {l, t + kLength - a - c, l + 20, t + kLength - a});
            // The 20 rows between the container's caps repeat over 340 pixels, 17 times.
            context->BltTiled(shared->container, {0, c, 20, 40 - c},
                              {l, t + a + c, l + 20, t + kLength - a - c}, 0, 0);
            context->Blt(shared->thumb, {20, 0, 40, k}, {l, t + p, l + 20, t + p + k});
            context->Blt(shared->thumb, {20, 40 - k, 40, 40},
                         {l, t + p + length - k, l + 20, t + p + length});
            // Only 2 pixels remain between the thumb's caps, as 22 - 2 * 10.
            context->BltTiled(shared->thumb, {20, k, 40, 40 - k}, {l, t + p + k, l + 20, t + p + length - k},
                              0, 0);
        }
        context->Flush();
        context->Suspend();
    }
}
BENCHMARK(BareBlts)->Unit(benchmark::kMillisecond);

constexpr int kSetValues = 100000;

// Values far enough apart that every call changes the value and has separators to place.
int32_t SpinnerValue(int call) {
    // Odd calls add 1234567, so neighbours always differ: 1000000, 2234574, 1000014. The largest
    // value, 2236352, stays inside the spinner's range of 0 to 100000000.
    return 1000000 + (call & 1) * 1234567 + (call & 0xFF) * 7;
}

void SpinnerSetValueGrouped(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cKJAutoRefCount<cKJLanguageManager> languages(new cKJLanguageManager());
    languages->Init();
    shared->program.Framework().AddSystemService(languages);
    // The caches are reset after the service is added and again after it is removed, so no lookup
    // keeps an answer from before the change.
    KJ::ResetServiceCaches();
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    cKJAutoRefCount<cVXWinSpinner> spinner(new cVXWinSpinner());
    spinner->SetSpinnerType(cIVXWinSpinner::kSpinnerTextLeft);
    spinner->SetArea(10, 10, 130, 34);
    main->ChildAdd(spinner);
    spinner->SetMinMax(0, 100000000);
    spinner->SetSpinnerFlag(cIVXWinSpinner::kSpinnerFlagAutoNumberComma, true);
    for (auto _ : state) {
        for (int call = 0; call < kSetValues; ++call) {
            spinner->SetValue(SpinnerValue(call));
        }
        benchmark::DoNotOptimize(spinner->GetCaption().Data());
    }
    // The spinner goes before the language service it may use for its captions.
    shared->program.Manager()->DestroyWindow(spinner);
    languages->Shutdown();
    shared->program.Framework().RemoveSystemService(languages);
    KJ::ResetServiceCaches();
}
BENCHMARK(SpinnerSetValueGrouped)->Unit(benchmark::kMillisecond);

void SnprintfGrouped(benchmark::State& state) {
    // A failed setlocale returns null and leaves the locale as it was; the label then records that
    // plain "%d" was measured.
    const bool grouped = std::setlocale(LC_NUMERIC, "en_US.UTF-8") != nullptr;
    state.SetLabel(grouped ? "%'d en_US.UTF-8" : "%d, en_US.UTF-8 missing");
    char text[32];
    for (auto _ : state) {
        for (int call = 0; call < kSetValues; ++call) {
            if (grouped) {
                std::snprintf(text, sizeof text, "%'d", SpinnerValue(call));
            } else {
                std::snprintf(text, sizeof text, "%d", SpinnerValue(call));
            }
            benchmark::DoNotOptimize(text);
        }
    }
    // The locale belongs to the whole process, so the numeric part is put back for whatever
    // formats numbers next.
    std::setlocale(LC_NUMERIC, "C");
}
BENCHMARK(SnprintfGrouped)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
