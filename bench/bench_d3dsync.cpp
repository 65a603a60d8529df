// 10,000 Direct3D state changes, each followed by the push of stage state into GL (SyncGLState),
// against replaying the GL calls those changes made, recorded once and made again directly through
// the real entry points on the same context. Runs on SDL's offscreen driver (Mesa llvmpipe) unless
// SDL_VIDEODRIVER names another.
#include <bit>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchD3DHost.h"
#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "bench/VXBenchD3DTexture.h"

namespace {

using d3demu::gGL;
using vxbench::BenchTexture;

constexpr int kChanges = 10000;

// Holds what both benchmarks share: two textures and the GL calls of one pass. Without a device
// the constructor returns early and leaves the textures null and the recording empty, so callers
// check device first.
struct Rig : vxbench::BenchD3DHost {
    BenchTexture* textures[2] = {};
    std::vector<d3demu::RecordedGLCall> recorded;
    size_t callsPerPass = 0;

    Rig() : BenchD3DHost("D3DSyncBench", 256, 256, true) {
        if (!device)
            return;
        for (int i = 0; i < 2; ++i) {
            textures[i] = new BenchTexture(device, i == 0 ? 1 : 4);
            textures[i]->AddRef();
        }
        device->SetTexture(0, textures[0]);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetFVF(D3DFVF_XYZ);
        Pass(); // settle into the state every later pass starts from
        // Created after the settling pass, so the recording holds just the second pass: the calls
        // that lead from the end of one pass round to the end of the next. Replaying it therefore
        // leaves GL where it began.
        d3demu::GLCallCounter counter;
        counter.SetRecording(true);
        Pass();
        callsPerPass = counter.Total();
        recorded = counter.TakeRecording();
    }

    // One change of a mix of the stage, sampler, texture and render states a frame changes.
    void Change(int i) {
        // Ten changes make a round, and the round number picks the value: i = 37 is round 3, case
        // 7, lighting on. The value differs from the one the round before set, also from the last
        // round of a pass (999) to the first of the next (0), so once settled no change repeats
        // the current state.
        const int round = i / 10;
        static constexpr DWORD kOps[4] = {D3DTOP_MODULATE, D3DTOP_MODULATE2X, D3DTOP_ADD, D3DTOP_SELECTARG1};
        switch (i % 10) {
        case 0:
            device->SetTextureStageState(0, D3DTSS_COLOROP, kOps[round % 4]);
            break;
        case 1:
            // The product is unsigned and wraps from round 255 on, which still gives a new factor
            // in each round.
            device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x01020304u * static_cast<DWORD>(round));
            break;
        case 2:
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, round % 2 ? D3DTEXF_LINEAR : D3DTEXF_POINT);
            break;
        case 3:
            device->SetTexture(0, textures[round % 2]);
            break;
        case 4:
            device->SetTextureStageState(1, D3DTSS_COLOROP, round % 2 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
            break;
        case 5:
            device->SetSamplerState(0, D3DSAMP_ADDRESSU, round % 2 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
            break;
        case 6:
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, round % 2 ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
            break;
        case 7:
            device->SetRenderState(D3DRS_LIGHTING, round % 2);
            break;
        case 8:
            device->SetTextureStageState(0, D3DTSS_COLORARG2, round % 2 ? D3DTA_DIFFUSE : D3DTA_CURRENT);
            break;
        default:
            // The bias is a float handed over as its bit pattern, so -0.5f goes in as 0xBF000000.
            device->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, std::bit_cast<DWORD>(round % 2 ? -0.5f : 0.0f));
            break;
        }
    }

    void Pass() {
        for (int i = 0; i < kChanges; ++i) {
            Change(i);
            // Syncing after every single change keeps several changes from being merged into one
            // push.
            device->SyncGLState();
        }
        gGL.Finish();
    }
};

Rig& TheRig() {
    // Never deleted, so no destructor of the rig runs at exit.
    static Rig* rig = new Rig();
    return *rig;
}

void BM_StateChangesWithSyncGLState(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.device) {
        state.SkipWithError("no GL device (SDL video or GL missing)");
        return;
    }
    for (auto _ : state)
        rig.Pass();
    state.SetItemsProcessed(state.iterations() * kChanges);
    state.counters["gl_calls_per_pass"] = static_cast<double>(rig.callsPerPass);
}

void BM_ReplayOfTheirGLCalls(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.device) {
        state.SkipWithError("no GL device (SDL video or GL missing)");
        return;
    }
    for (auto _ : state) {
        d3demu::GLCallCounter::Replay(rig.recorded);
        gGL.Finish();
    }
    // Counted in state changes, not GL calls, so that the rate compares directly with the other
    // benchmark's.
    state.SetItemsProcessed(state.iterations() * kChanges);
    state.counters["gl_calls_per_pass"] = static_cast<double>(rig.recorded.size());
}

BENCHMARK(BM_StateChangesWithSyncGLState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayOfTheirGLCalls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
