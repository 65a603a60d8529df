// The device state against the GL calls its work comes down to, on one llvmpipe context (SDL's offscreen
// driver unless SDL_VIDEODRIVER names another):
// - 2,000 rounds of state objects and a small draw through the device state (commit, Direct3D, the
//   emulation's push into GL), against replaying the GL calls the same rounds made, recorded once through
//   the emulation's GL table and made again directly;
// - the same rounds with half of the objects repeating what is set, against the replay of rounds in which
//   every object changes something (a direct loop that sets them all);
// - 2,000 rounds applying one of two state blocks and drawing, against the replay of their GL calls.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "d3demu/D3D9Textures.h"
#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "graphics/device/VXGraphic4DeviceStateDX.h"
#include "graphics/device/VXGraphic4StateBlockDX.h"
#include "testing/VXTestDevice.h"

namespace {

using d3demu::gGL;
using namespace nVXGraphic4;

constexpr int kRounds = 2000;

struct Vertex {
    float x, y, z;
    uint8_t rgba[4];
};

struct Rig {
    std::unique_ptr<vx::testing::TestDevice> device;
    std::unique_ptr<vx::testing::TestDeclaration> declaration;
    std::unique_ptr<vx::testing::TestVertexBuffer> stream;
    std::unique_ptr<vx::testing::TestTexture> textures[2];
    cIStateBlock* blocks[2] = {};
    std::vector<d3demu::RecordedGLCall> changesGL, blocksGL;
    uint32_t changesMade = 0, halfRepeatMade = 0, blocksMade = 0;

    Rig() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        vx::testing::TestDevice::Options options;
        options.record = false;
        options.width = options.height = 256;
        device = std::make_unique<vx::testing::TestDevice>(options);
        if (!device->Ok()) {
            return;
        }
        IDirect3DDevice9* d3d = device->Real();
        SetVBOEnabled(true);
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
        };
        IDirect3DVertexDeclaration9* made = nullptr;
        d3d->CreateVertexDeclaration(elements, &made);
        declaration = std::make_unique<vx::testing::TestDeclaration>(made);
        made->Release();
        // A small quad: the rounds measure state work, not filling.
        const Vertex quad[6] = {{-0.05f, 0.05f, 0.5f, {255, 0, 0, 128}},  {0.05f, 0.05f, 0.5f, {0, 255, 0, 128}},
                                {-0.05f, -0.05f, 0.5f, {0, 0, 255, 128}}, {-0.05f, -0.05f, 0.5f, {0, 0, 255, 128}},
                                {0.05f, 0.05f, 0.5f, {0, 255, 0, 128}},   {0.05f, -0.05f, 0.5f, {255, 255, 0, 128}}};
        IDirect3DVertexBuffer9* buffer = nullptr;
        d3d->CreateVertexBuffer(sizeof quad, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr);
        void* data = nullptr;
        buffer->Lock(0, 0, &data, 0);
        std::memcpy(data, quad, sizeof quad);
        buffer->Unlock();
        stream = std::make_unique<vx::testing::TestVertexBuffer>(buffer);
        buffer->Release();
        for (int i = 0; i < 2; ++i) {
            IDirect3DTexture9* texture = nullptr;
            d3d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
            D3DLOCKED_RECT locked{};
            texture->LockRect(0, &locked, nullptr, 0);
            std::memset(locked.pBits, i == 0 ? 0x80 : 0xF0, 4 * locked.Pitch);
            texture->UnlockRect(0);
            textures[i] = std::make_unique<vx::testing::TestTexture>(texture, 4, 4);
            texture->Release();
        }
        cDeviceStateDX& s = device->State();
        cFFLightingState lighting;
        lighting.lighting = false;
        s.SetStateObject(lighting);
        s.SetVertexDeclaration(declaration.get());
        s.SetVertexComponentArray(0, stream.get(), sizeof(Vertex), 0);

        // Two material blocks: blending and a texture on one, fog and culling on the other.
        s.SetStateObject(Blend(true));
        s.SetTexture(0, textures[0].get());
        s.SetStateObject(cTextureBlendState::TwoArgBlend(0, 3, 2, 3, 3, 2, 3));
        s.CaptureState(kCategoryMaterial, &blocks[0]);
        s.ResetToDefaultState(kCategoryMaterial);
        s.SetStateObject(lighting);
        cFogState fog;
        fog.enabled = true;
        fog.mode = 3;
        s.SetStateObject(fog);
        cCullModeState cull;
        cull.mode = 0;
        s.SetStateObject(cull);
        s.SetStateObject(cTextureBlendState::TwoArgBlend(0, 1, 3, 0, 1, 3, 0));
        s.CaptureState(kCategoryMaterial, &blocks[1]);
        s.ResetToDefaultState(kCategoryMaterial);
        s.SetStateObject(lighting);

        changesGL = Record([&] { Rounds(false); }, &changesMade);
        halfRepeatMade = 0;
        Record([&] { Rounds(true); }, &halfRepeatMade);
        blocksGL = Record([&] { BlockRounds(); }, &blocksMade);
    }

    // The GL calls of one pass, and how many the pass made in all (calls that pass pointers, such as
    // the array pointers, are counted but cannot be replayed).
    template <class F> std::vector<d3demu::RecordedGLCall> Record(F pass, uint32_t* made) {
        pass(); // settle into the state every later pass starts from
        d3demu::GLCallCounter counter;
        counter.SetRecording(true);
        pass();
        *made = counter.Total();
        return counter.TakeRecording();
    }

    static cAlphaBlendState Blend(bool on) {
        cAlphaBlendState blend;
        blend.enabled = on;
        blend.source = 4;
        blend.destination = 5;
        return blend;
    }

    void Draw() {
        device->State().CommitState(kCategoryAll);
        device->Real()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    }

    // One round sets eight objects; with `halfRepeat` four of them hold what is already set.
    void Rounds(bool halfRepeat) {
        cDeviceStateDX& s = device->State();
        for (int i = 0; i < kRounds; ++i) {
            const bool odd = (i & 1) != 0;
            const bool varying = !halfRepeat;
            s.SetStateObject(Blend(odd));
            cCullModeState cull;
            cull.mode = odd ? 0 : 2;
            s.SetStateObject(cull);
            cDepthTestFunction depth;
            depth.comparison = varying && odd ? 1 : 3;
            s.SetStateObject(depth);
            s.SetTexture(0, textures[odd ? 1 : 0].get());
            s.SetStateObject(cTextureBlendState::TwoArgBlend(0, odd ? 3 : 1, 2, 3, odd ? 3 : 1, 2, 3));
            cColorScalarState factor;
            factor.color = varying ? static_cast<uint32_t>(i) : 0x80808080u;
            s.SetStateObject(factor);
            cTextureFilterState filter(0);
            filter.magnification = filter.minification = varying && odd ? 1 : 0;
            s.SetStateObject(filter);
            cAlphaTestState test;
            test.enabled = varying && odd;
            test.reference = 8;
            s.SetStateObject(test);
            Draw();
        }
        gGL.Finish();
    }

    void BlockRounds() {
        for (int i = 0; i < kRounds; ++i) {
            device->State().SetStateBlock(blocks[i & 1]);
            Draw();
        }
        gGL.Finish();
    }
};

Rig& TheRig() {
    static Rig* rig = new Rig();
    return *rig;
}

bool Ready(benchmark::State& state) {
    if (!TheRig().device->Ok()) {
        state.SkipWithError(("no device: " + TheRig().device->Error()).c_str());
        return false;
    }
    return true;
}

void BM_StateChangesAndDrawsThroughTheDeviceState(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    for (auto _ : state) {
        TheRig().Rounds(false);
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.counters["gl_calls"] = static_cast<double>(TheRig().changesMade);
}

void BM_DirectGLOfTheSameChangesAndDraws(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    for (auto _ : state) {
        d3demu::GLCallCounter::Replay(TheRig().changesGL);
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.counters["gl_calls"] = static_cast<double>(TheRig().changesGL.size());
}

void BM_HalfRepeatingThroughTheDeviceState(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    for (auto _ : state) {
        TheRig().Rounds(true);
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.counters["gl_calls"] = static_cast<double>(TheRig().halfRepeatMade);
}

// The direct loop sets every state each round, repeated or not: the same calls as the first peer.
void BM_DirectGLSettingThemAll(benchmark::State& state) {
    BM_DirectGLOfTheSameChangesAndDraws(state);
}

void BM_StateBlocksAndDrawsThroughTheDeviceState(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    for (auto _ : state) {
        TheRig().BlockRounds();
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.counters["gl_calls"] = static_cast<double>(TheRig().blocksMade);
}

void BM_DirectGLOfTheBlockChanges(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    for (auto _ : state) {
        d3demu::GLCallCounter::Replay(TheRig().blocksGL);
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.counters["gl_calls"] = static_cast<double>(TheRig().blocksGL.size());
}

BENCHMARK(BM_StateChangesAndDrawsThroughTheDeviceState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectGLOfTheSameChangesAndDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfRepeatingThroughTheDeviceState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectGLSettingThemAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateBlocksAndDrawsThroughTheDeviceState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectGLOfTheBlockChanges)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
