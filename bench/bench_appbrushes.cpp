// The application's drawing helpers on the real windowed device (800 x 600): 10,000 quads through the
// texture brush against the same quads through Draw2D's own textured brush (the pattern brush), and the
// screen fade's capture of a frame against one bare copy of the back buffer into a system-memory surface.
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/core/shared/JQScreenFade.h"
#include "app/core/shared/JQTextureBrush.h"
#include "draw/draw2d/VXGraphic4Brushes.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "testing/VXWindowProgram.h"

namespace {

constexpr int kQuads = 10000;
constexpr int32_t kTextureSize = 64;

vx::testing::WindowProgram* Program() {
    static vx::testing::WindowProgram* sProgram = [] {
        auto* program = new vx::testing::WindowProgram(800, 600);
        return program->Start() ? program : nullptr;
    }();
    return sProgram;
}

nVXGraphic4::cIPixelFormat* ARGB8888() {
    return nKJGraphic4::PixelFormatsManager()->PixelFormatARGB(32, 8, 8, 8, 8);
}

cKJAutoRefCount<nVXGraphic4::cITexture> NewTexture(int32_t width, int32_t height,
                                                   nVXGraphic4::cIPixelFormat* format, uint32_t kind) {
    cKJAutoRefCount<nVXGraphic4::cITexture> texture;
    if (!VXCOM()->GetClassObject(nVXGraphic4::cTextureDX::kCLSID, nVXGraphic4::cITexture::kIID,
                                 texture.AsPPVoidParam()) ||
        !texture->Init(nKJGraphic4::CurrentDevice(), width, height, format, 1, 1.0f, kind)) {
        return {};
    }
    return texture;
}

// The same 10,000 quads of 8 x 8 pixels over the screen, in one coordinate space.
void DrawQuads(benchmark::State& state, nVXGraphic4::cIBrush* brush) {
    nVXGraphic4::cIDraw2D* draw = nKJGraphic4::Draw2D();
    draw->PushCoordSpace(cKJRect{0, 0, 800, 600}, false, 0.5f);
    draw->SelectBrush(brush);
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i) {
            draw->FillRect((i * 8) % 792, (i / 99 * 8) % 592, 8, 8);
        }
    }
    draw->SelectBrush(nullptr);
    draw->PopCoordSpace();
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void TextureBrushQuads(benchmark::State& state) {
    if (Program() == nullptr) {
        state.SkipWithError("no display or device");
        return;
    }
    cKJAutoRefCount<nVXGraphic4::cITexture> texture =
        NewTexture(kTextureSize, kTextureSize, ARGB8888(), nVXGraphic4::cITexture::kManaged);
    cKJAutoRefCount<nPendra::cTextureBrush> brush(new nPendra::cTextureBrush());
    if (texture == nullptr || !brush->Init(texture)) {
        state.SkipWithError("no texture");
        return;
    }
    DrawQuads(state, brush);
}
BENCHMARK(TextureBrushQuads)->Unit(benchmark::kMillisecond);

// The bound: Draw2D's own textured brush over a picture of the same size.
void PatternBrushQuads(benchmark::State& state) {
    if (Program() == nullptr) {
        state.SkipWithError("no display or device");
        return;
    }
    std::vector<uint32_t> pixels(kTextureSize * kTextureSize, 0xFF336699u);
    cKJAutoRefCount<nVXGraphic4::cPatternBrush> brush(new nVXGraphic4::cPatternBrush());
    brush->Init(pixels.data(), ARGB8888(), kTextureSize, kTextureSize, kTextureSize * 4);
    DrawQuads(state, brush);
}
BENCHMARK(PatternBrushQuads)->Unit(benchmark::kMillisecond);

void ScreenFadeCapture(benchmark::State& state) {
    if (Program() == nullptr) {
        state.SkipWithError("no display or device");
        return;
    }
    cKJAutoRefCount<nPendra::cScreenFade> fade(new nPendra::cScreenFade());
    if (!fade->Fade()) {
        state.SkipWithError("the capture failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(fade->Fade());
    }
}
BENCHMARK(ScreenFadeCapture)->Unit(benchmark::kMillisecond);

// The bound: one copy of the back buffer into a system-memory texture of its size and format.
void BackbufferCopy(benchmark::State& state) {
    if (Program() == nullptr) {
        state.SkipWithError("no display or device");
        return;
    }
    nVXGraphic4::cISurface* backbuffer = nKJGraphic4::CurrentDevice()->Backbuffer(0);
    cKJAutoRefCount<nVXGraphic4::cITexture> copy =
        NewTexture(backbuffer->Width(), backbuffer->Height(), backbuffer->Format(),
                   nVXGraphic4::cITexture::kSystemMemory);
    if (copy == nullptr || !copy->MipSurface(0)->CopyPixelsFrom(backbuffer)) {
        state.SkipWithError("the copy failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(copy->MipSurface(0)->CopyPixelsFrom(backbuffer));
    }
}
BENCHMARK(BackbufferCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
