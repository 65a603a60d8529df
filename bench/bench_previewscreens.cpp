// The project preview screens:
// - the clothing preview's Import button (the whole import inside the one command) on the sample top with
//   its three textures at 512 x 512 (five exported files), against the same project's Import called to 100
//   in a bare loop (goal: at least 0.95x its speed);
// - the eye-colour thumbnail, a 256 x 256 swatch resampled to a 96 x 96 mask and masked, against Pillow's
//   resize (BICUBIC) and putalpha of the same sizes timed inside its own process (goal: at least 0.5x).
// Run in the release preset: build/release/bench/bench_previewscreens.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/projects/JQProjectSkin.h"
#include "app/projects/support/JQImageResample.h"
#include "app/projects/tests/JQProjectSkinProgram.h"
#include "app/screens/previews/JQUIPreviewClothingPrj.h"
#include "bench/VXBenchImageFiles.h"
#include "bench/VXBenchProjectTextures.h"
#include "draw/VXBuffer.h"

namespace {

constexpr uint32_t kTextureSide = 512;
constexpr uintptr_t kButtonPressed = 0x287259F6;

// The controller as the screen sees it: the project stand-in's, with the benchmark's project current.
class Controller : public nJQSkinTest::UIControllerStandIn {
public:
    nPendra::cIJQProject* GetCurrentProject() override { return mProject; }
    nPendra::cIJQProject* mProject = nullptr;
};

struct tImportBench {
    tImportBench() {
        ready = program.Start() &&
                vx::bench::ScaleProjectTexture(program.mPersist, "kvproj_top-base", 1, kTextureSide) &&
                vx::bench::ScaleProjectTexture(program.mPersist, "kvproj_top-bump", 2, kTextureSide) &&
                vx::bench::ScaleProjectTexture(program.mPersist, "kvproj_topbody-base", 3, kTextureSide);
        if (!ready) {
            return;
        }
        project = program.Project();
        controller.mPreview = program.mController.mPreview;
        controller.mProject = static_cast<nPendra::cJQProjectSkin*>(project);
        program.mApp->mController = &controller;
        ready = Run(&nPendra::cJQProjectSkin::Export);
        screen = new nPendra::cJQUIPreviewClothingPrj();
        // A screen of no window system: no scripts, no controls, the controller and project of the program.
        screen->AsIVXWin()->Init();
        ready = ready && screen->GetUIController() == &controller;
    }
    ~tImportBench() {
        if (screen != nullptr) {
            screen->AsIVXWin()->Shutdown();
        }
        screen = nullptr;
        program.mApp->mController = &program.mController;
        project = nullptr;
        program.Stop();
    }
    bool Run(int32_t (nPendra::cJQProjectSkin::*job)()) {
        for (int32_t steps = 0; steps < 16; ++steps) {
            const int32_t result = (project->*job)();
            if (result < 0) {
                return false;
            }
            if (result == 100) {
                return true;
            }
        }
        return false;
    }

    nJQSkinTest::SkinProjectProgram program;
    Controller controller;
    cKJAutoRefCount<nPendra::cJQProjectSkin> project;
    cKJAutoRefCount<nPendra::cJQUIPreviewClothingPrj> screen;
    bool ready = false;
};

tImportBench& ImportBench() {
    static tImportBench bench;
    return bench;
}

void BM_ImportButton(benchmark::State& state) {
    tImportBench& bench = ImportBench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        bench.screen->VXOnCommand(kButtonPressed, nPendra::cJQUIPreviewPrj::kImportButtonID);
    }
}

void BM_ImportBareLoop(benchmark::State& state) {
    tImportBench& bench = ImportBench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        if (!bench.Run(&nPendra::cJQProjectSkin::Import)) {
            state.SkipWithError("the import failed");
            break;
        }
    }
}

// The thumbnail's pictures: a swatch of gradients and an oval mask, the same in both runs.
constexpr uint32_t kSwatchSide = 256;
constexpr uint32_t kMaskSide = 96;

uint32_t SwatchPixel(uint32_t x, uint32_t y) {
    return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF);
}
uint32_t MaskPixel(uint32_t x, uint32_t y) {
    const double dx = (x + 0.5) / (kMaskSide / 2.0) - 1.0;
    const double dy = (y + 0.5) / (kMaskSide / 2.0) - 1.0;
    return dx * dx + dy * dy <= 1.0 ? 0xFFFFFFFFu : 0;
}

cKJAutoRefCount<cIVXBuffer> Picture(uint32_t side, uint32_t (*pixel)(uint32_t, uint32_t)) {
    cKJAutoRefCount<cIVXBuffer> buffer(new cVXBuffer());
    if (!buffer->Init(side, side, cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)) ||
        !buffer->Lock(0)) {
        return nullptr;
    }
    auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    for (uint32_t y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(buffer->GetColorSurfaceStride()));
        for (uint32_t x = 0; x < side; ++x) {
            row[x] = pixel(x, y);
        }
    }
    buffer->Unlock(0);
    return buffer;
}

void BM_EyeColourThumbnail(benchmark::State& state) {
    const cKJAutoRefCount<cIVXBuffer> swatch = Picture(kSwatchSide, &SwatchPixel);
    const cKJAutoRefCount<cIVXBuffer> mask = Picture(kMaskSide, &MaskPixel);
    if (swatch == nullptr || mask == nullptr) {
        state.SkipWithError("no buffers");
        return;
    }
    constexpr bool kClearTransparent = true;
    for (auto _ : state) {
        cKJAutoRefCount<cIVXBuffer> thumbnail;
        if (!nPendra::Resample(swatch, kMaskSide, kMaskSide, cIVXBuffer::kIID, thumbnail.AsPPVoidParam(),
                               kClearTransparent) ||
            !nPendra::ApplyAlphaMask(mask, thumbnail)) {
            state.SkipWithError("the thumbnail failed");
            break;
        }
        benchmark::DoNotOptimize(thumbnail.operator cIVXBuffer*());
    }
}

// Pillow makes the same two pictures, then resizes and masks under its own clock.
void BM_EyeColourThumbnail_Pillow(benchmark::State& state) {
    static const bool sMade =
        vx::bench::MakeScratchFolder("bench_previewscreens") &&
        vx::bench::Run("/usr/bin/python3 -c \"import sys\nfrom PIL import Image\n"
                       "s=Image.new('RGBA',(256,256))\n"
                       "s.putdata([(x,y,(x+y)&255,255) for y in range(256) for x in range(256)])\n"
                       "s.save(sys.argv[1])\n"
                       "m=Image.new('L',(96,96))\n"
                       "m.putdata([255 if ((x+0.5)/48-1)**2+((y+0.5)/48-1)**2<=1 else 0 "
                       "for y in range(96) for x in range(96)])\n"
                       "m.save(sys.argv[2])\" '" +
                       vx::bench::FilePath("swatch.png") + "' '" + vx::bench::FilePath("mask.png") + "'");
    if (!sMade) {
        state.SkipWithError("python3 with Pillow is needed");
        return;
    }
    vx::bench::PillowTimed(state, "swatch.png",
                           "M=globals().get('M') or Image.open(p.replace('swatch','mask')); M.load(); "
                           "r=im.resize((96,96),Image.BICUBIC); r.putalpha(M)",
                           200);
}

} // namespace

BENCHMARK(BM_ImportButton)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportBareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EyeColourThumbnail)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EyeColourThumbnail_Pillow)->Unit(benchmark::kMicrosecond)->UseManualTime();

BENCHMARK_MAIN();
