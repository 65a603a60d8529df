// Drawing through the emulation against the same drawing done by direct GL calls on the same
// context: 10,000 DrawIndexedPrimitive calls with a texture or state change every 10 draws, and
// 2,000 pretransformed quads against the glBegin / glEnd calls they stand for. Runs on SDL's
// offscreen driver (Mesa llvmpipe) unless SDL_VIDEODRIVER names another. Compare runs with one
// benchmark per process (--benchmark_filter): llvmpipe's memory use, and with it the time of a
// frame, depends on what ran before in the same process.
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchD3DHost.h"
#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "bench/VXBenchD3DTexture.h"

#include "d3demu/D3DBuffers.h"

namespace {

using d3demu::gGL;
using vxbench::BenchTexture;

constexpr int kDraws = 10000;
constexpr int kQuads = 2000;

struct ColorVertex {
    float x, y, z;
    uint8_t rgba[4];
};
struct ScreenVertex {
    float x, y, z, rhw;
    uint8_t rgba[4];
};

const ColorVertex kQuad[4] = {{-0.1f, -0.1f, 0.5f, {255, 0, 0, 255}},
                              {0.1f, -0.1f, 0.5f, {0, 255, 0, 255}},
                              {0.1f, 0.1f, 0.5f, {0, 0, 255, 255}},
                              {-0.1f, 0.1f, 0.5f, {255, 255, 0, 255}}};
const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};

struct Rig : vxbench::BenchD3DHost {
    BenchTexture* textures[2] = {};
    IDirect3DVertexBuffer9* quad = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;

    Rig() : BenchD3DHost("D3DDrawBench", 256, 256, true) {
        if (!device)
            return;
        for (int i = 0; i < 2; ++i) {
            textures[i] = new BenchTexture(device, i == 0 ? 1 : 4);
            textures[i]->AddRef();
        }
        Setup();
    }

    void Setup() {
        SetVBOEnabled(true);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // The quad is given in clip space: every matrix is the identity.
        D3DMATRIX identity{};
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1.0f;
        for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            device->SetTransform(type, &identity);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->CreateVertexBuffer(sizeof kQuad, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &quad, nullptr);
        void* data = nullptr;
        quad->Lock(0, 0, &data, 0);
        std::memcpy(data, kQuad, sizeof kQuad);
        quad->Unlock();
        device->CreateIndexBuffer(sizeof kIndices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr);
        indices->Lock(0, 0, &data, 0);
        std::memcpy(data, kIndices, sizeof kIndices);
        indices->Unlock();
    }

    void Frame() {
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->SetStreamSource(0, quad, 0, sizeof(ColorVertex));
        device->SetIndices(indices);
        for (int i = 0; i < kDraws; ++i) {
            if (i % 20 == 0)
                device->SetTexture(0, textures[(i / 20) % 2]);
            else if (i % 20 == 10)
                device->SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(i));
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
        }
        gGL.Finish();
    }

    // Whether one frame draws the quad where it belongs: its 26 x 26 pixels in the middle of the 256 x 256
    // back buffer (within a pixel, for the half-pixel offset of Direct3D's pixel centres) and nothing
    // else, so that the timing is of draws that reach the target.
    bool FrameDrawsTheQuad() {
        // Grey, so that the order of the colour's bytes does not matter.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x40404040, 1.0f, 0);
        Frame();
        const int size = 256;
        std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
        gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, device->MacBackBufferFramebuffer());
        gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL.ReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int drawn = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
                if (p[0] == 0x40 && p[1] == 0x40 && p[2] == 0x40)
                    continue;
                // Clip space from -0.1 to 0.1 is pixels 115.2 to 140.8.
                if (x < 114 || x > 141 || y < 114 || y > 141)
                    return false;
                ++drawn;
            }
        return drawn >= 25 * 25;
    }

    // What the frame asks of GL, called directly: arrays once, then the binds and the draws.
    void DirectFrame() {
        // The binds and the texture factor go to unit 0, the unit the frame draws with (the
        // emulation may have left another one current).
        GLint unit = GL_TEXTURE0;
        gGL.GetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        gGL.ActiveTexture(GL_TEXTURE0);
        auto* buffer = dynamic_cast<IDirect3DVertexBuffer_Mac*>(quad);
        gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, buffer->MacBufferObject());
        gGL.EnableClientState(GL_VERTEX_ARRAY);
        gGL.VertexPointer(3, GL_FLOAT, sizeof(ColorVertex), nullptr);
        gGL.EnableClientState(GL_COLOR_ARRAY);
        gGL.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ColorVertex), reinterpret_cast<const void*>(12));
        for (int i = 0; i < kDraws; ++i) {
            if (i % 20 == 0)
                gGL.BindTexture(GL_TEXTURE_2D, textures[(i / 20) % 2]->MacTextureName());
            else if (i % 20 == 10) {
                const float factor[4] = {static_cast<float>(i & 0xFF) / 255, 0, 0, 1};
                gGL.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            }
            gGL.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
        }
        gGL.Finish();
        gGL.ActiveTexture(static_cast<GLenum>(unit));
    }

    std::vector<ScreenVertex> Quads() const {
        std::vector<ScreenVertex> quads;
        for (int q = 0; q < kQuads; ++q) {
            const float x = static_cast<float>(q % 50) * 5;
            const float y = static_cast<float>(q / 50) * 5;
            const uint8_t c = static_cast<uint8_t>(q);
            for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, {4.0f, 0.0f}, {0.0f, 4.0f}, {4.0f, 4.0f}})
                quads.push_back({x + dx, y + dy, 0.5f, 1.0f, {c, 128, 255, 255}});
        }
        return quads;
    }

    void QuadFrame(const std::vector<ScreenVertex>& quads) {
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        for (int q = 0; q < kQuads; ++q)
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, &quads[static_cast<size_t>(q) * 4], sizeof(ScreenVertex));
        gGL.Finish();
    }

    void DirectQuadFrame(const std::vector<ScreenVertex>& quads) {
        for (int q = 0; q < kQuads; ++q) {
            gGL.Begin(GL_TRIANGLE_STRIP);
            for (int k = 0; k < 4; ++k) {
                const ScreenVertex& v = quads[static_cast<size_t>(q) * 4 + k];
                gGL.Color4ubv(v.rgba);
                gGL.Vertex3f(v.x, v.y, -v.z);
            }
            gGL.End();
        }
        gGL.Finish();
    }
};

Rig& TheRig() {
    static Rig* rig = new Rig();
    return *rig;
}

void BM_DrawIndexedPrimitiveFrame(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.device) {
        state.SkipWithError("no GL device (SDL video or GL missing)");
        return;
    }
    if (!rig.FrameDrawsTheQuad()) {
        state.SkipWithError("the frame does not draw the quad where it belongs");
        return;
    }
    for (auto _ : state)
        rig.Frame();
    state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_DirectGLFrame(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.device) {
        state.SkipWithError("no GL device (SDL video or GL missing)");
        return;
    }
    if (!rig.FrameDrawsTheQuad()) { // also leaves the GL state the direct frame draws in
        state.SkipWithError("the frame does not draw the quad where it belongs");
        return;
    }
    for (auto _ : state)
        rig.DirectFrame();
    state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_PretransformedQuads(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.device) {
        state.SkipWithError("no GL device (SDL video or GL missing)");
        return;
    }
    const std::vector<ScreenVertex> quads = rig.Quads();
    for (auto _ : state)
        rig.QuadFrame(quads);
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void BM_DirectBeginEndQuads(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.device) {
        state.SkipWithError("no GL device (SDL video or GL missing)");
        return;
    }
    const std::vector<ScreenVertex> quads = rig.Quads();
    rig.QuadFrame(quads); // the pixel projection and state of the emulation's frame
    for (auto _ : state)
        rig.DirectQuadFrame(quads);
    state.SetItemsProcessed(state.iterations() * kQuads);
}

BENCHMARK(BM_DrawIndexedPrimitiveFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectGLFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PretransformedQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectBeginEndQuads)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
