// Font-style lines read at start-up: 1,000 CreateFontStyleFromSpecification calls for shared
// DejaVu Sans fonts (ten style lines with style, colour and antialiasing attributes, with the control
// factory present so that every setting is made) against FontAcquire of the same fonts alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/fonts/VXFontSys.h"
#include "family/fontstyle/QVFontStyle.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXFakeGraphicSystem.h"
#include "testing/VXWinCtrlMgrStandIn.h"
#include "text/KJString.h"

namespace {

// Times the making of fonts from style lines against a plain request to the font system for the
// same face and sizes. Both benchmarks share one Fonts object, which registers a font system, a
// graphic system and a control manager with a fake framework and prepares the style lines. Each
// iteration makes kCalls calls, cycling through the kStyleLines entries, and releases every font
// it gets. If the set-up failed, ok is false and both skip with an error.
constexpr int kCalls = 1000;
constexpr uint32_t kFirstSize = 10;
constexpr uint32_t kStyleLines = 10;

struct Fonts {
    Fonts() {
        fonts->Init();
        // The call stands before "&& ok", so the second font is still added when the first one
        // fails, and one failure is enough to keep ok false.
        for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"})
            ok = fonts->AddFont(cKJString(path)) && ok;
        ok = screen->Init(4, 4, {cVXBufferColorType::kColorTypeRGB565, 16}) && ok;
        graphics->SetActiveDrawBuffer(screen);
        framework.AddSystemService(fonts);
        framework.AddSystemService(graphics);
        framework.AddSystemService(controls);
        // The first line reads DejaVu Sans,10,"bold|aa=color|color=255,0,0",1 and the last has
        // size 19 and number 10.
        for (uint32_t i = 0; i < kStyleLines; ++i)
            styleLines.emplace_back("DejaVu Sans," + std::to_string(kFirstSize + i) +
                                    ",\"bold|aa=color|color=255,0,0\"," + std::to_string(i + 1));
    }
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXFontSys> fonts{new cVXFontSys()};
    cKJAutoRefCount<vx::testing::FakeGraphicSystem> graphics{new vx::testing::FakeGraphicSystem()};
    cKJAutoRefCount<vx::testing::WinCtrlMgrStandIn> controls{new vx::testing::WinCtrlMgrStandIn()};
    cKJAutoRefCount<cVXBuffer> screen{new cVXBuffer()};
    std::vector<cKJString> styleLines;
    // Set before the constructor's body runs, although it is declared last, so the body can
    // combine results into it.
    bool ok = true;
};

// Built on the first call and never deleted, so the services stay registered for both benchmarks
// and are not torn down at exit.
Fonts& TheFonts() {
    static auto* fonts = new Fonts();
    return *fonts;
}

void BM_CreateFontStyleFromSpecification(benchmark::State& state) {
    Fonts& fonts = TheFonts();
    if (!fonts.ok) {
        state.SkipWithError("no fonts");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            uint32_t id = 0;
            // With 1,000 calls over ten lines, each line is used 100 times per iteration.
            cIVXFont* font = CreateFontStyleFromSpecification(fonts.styleLines[i % kStyleLines], &id);
            benchmark::DoNotOptimize(id);
            if (font == nullptr) {
                state.SkipWithError("no font");
                return;
            }
            font->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_FontAcquire(benchmark::State& state) {
    Fonts& fonts = TheFonts();
    if (!fonts.ok) {
        state.SkipWithError("no fonts");
        return;
    }
    // Made once outside the loop, so building the string isn't counted.
    const cKJString face("DejaVu Sans");
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            // Runs through the same sizes as the style lines: i = 13 asks for 10 + 13 % 10 = 13.
            cIVXFont* font = KJ::FO()->FontAcquire(face, 0, kFirstSize + i % kStyleLines, 0x01, true);
            if (font == nullptr) {
                state.SkipWithError("no font");
                return;
            }
            font->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(BM_CreateFontStyleFromSpecification)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FontAcquire)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
