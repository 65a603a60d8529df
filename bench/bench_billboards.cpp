// The text billboard's painting against drawing the same lines straight into a buffer, in one run:
// - BM_BillboardUpdate: UpdateTopMipSurface of a 256 x 256 billboard texture (A4R4G4B4, its smallest
//   format with at least 16 bits and 4 alpha bits) holding 20 lines: the surface cleared, then every line
//   drawn by the font at its row;
// - BM_FontLinesIntoBuffer: the same 20 lines drawn by the same font's DrawTextLine into a plain 256 x 256
//   buffer of the same format, nothing cleared (the bound).
// The font is DejaVu Sans Mono (Debian fonts-dejavu-core) registered as "DebugFont", at 10 points so that
// 20 lines fit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/fonts/VXFont.h"
#include "draw/fonts/VXFontSys.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/util/KJSceneGraphTextOutput.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXGraphicsStandIns.h"

namespace {

const char* const kMonoPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr uint32_t kSide = 256;
constexpr uint32_t kLines = 20;
constexpr uint32_t kFontSize = 10;
constexpr uint32_t kARGB4444 = 26;

// The framework with the font system holding DebugFont; made once.
struct Fonts {
    vx::testing::FakeFrameWork framework;
    cVXFontSys* fonts = new cVXFontSys();
    cIVXFont* font = nullptr;

    Fonts() {
        fonts->AddRef();
        fonts->Init();
        if (!fonts->AddFont(cKJString(kMonoPath))) {
            std::fprintf(stderr, "bench_billboards: %s does not open\n", kMonoPath);
            std::abort();
        }
        fonts->AddSubstitution(cKJString("DejaVu Sans Mono"), cKJString("DebugFont"));
        void* out = nullptr;
        fonts->QueryInterface(cIVXSystemService::kIID, &out);
        framework.AddSystemService(static_cast<cIVXSystemService*>(out));
        font = fonts->FontAcquire(cKJString("DebugFont"), 0, kFontSize, 0, true);
        font->SetAntialiasing(1);
    }
};

Fonts& TheFonts() {
    static auto* fonts = new Fonts();
    return *fonts;
}

std::string Line(uint32_t i) {
    return "anim_walk_loop_" + std::to_string(i) + " 0.75";
}

void BM_BillboardUpdate(benchmark::State& state) {
    TheFonts();
    cKJAutoRefCount<nKJSceneGraph::cTextureTextUpdateStrategy> strategy(
        new nKJSceneGraph::cTextureTextUpdateStrategy(kSide, kFontSize));
    if (strategy->Capacity() < kLines) {
        state.SkipWithError("fewer than 20 lines fit");
        return;
    }
    for (uint32_t i = 0; i < kLines; ++i) {
        strategy->AddTextLine(nVXGraphic4::cColorARGBPacked{255, 0, 255, 255}, Line(i).c_str());
    }
    vx::testing::StandInLockableSurface surface(nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(kARGB4444),
                                                kSide, kSide);
    for (auto _ : state) {
        strategy->UpdateTopMipSurface(&surface, 0, false);
        benchmark::DoNotOptimize(surface.memory.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_BillboardUpdate)->Unit(benchmark::kMicrosecond);

void BM_FontLinesIntoBuffer(benchmark::State& state) {
    cIVXFont* font = TheFonts().font;
    vx::testing::StandInLockableSurface surface(nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(kARGB4444),
                                                kSide, kSide);
    cKJAutoRefCount<nKJGraphic4::cSurfaceLockAsVXBuffer> buffer(new nKJGraphic4::cSurfaceLockAsVXBuffer(&surface));
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < kLines; ++i) {
        lines.push_back(Line(i));
    }
    const int32_t step = font->CharHeight(nullptr, 0);
    const uint32_t color = buffer->ConvertRGBValueToNative(255, 0, 255);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kLines; ++i) {
            font->DrawTextLine(buffer, 0, static_cast<int32_t>(i) * step, lines[i].data(),
                               static_cast<uint32_t>(lines[i].size()), color, kDefaultFontColor, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(surface.memory.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_FontLinesIntoBuffer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
