// 1,000 small batches per frame through a dynamic vertex array (Reserve, Lock, write, Unlock, draw
// through the Direct3D emulation), against glBufferSubData and glDrawArrays issued directly into one
// buffer object, on one llvmpipe context (SDL's offscreen driver unless SDL_VIDEODRIVER names another).
// Each frame ends with glFinish, so both sides pay for the drawing.
#include <cstdlib>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

#include "d3demu/D3DBuffers.h"
#include "d3demu/D3DGL.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "testing/VXTestDevice.h"

namespace {

using d3demu::gGL;
using namespace nVXGraphic4;

constexpr int kBatches = 1000;
// In bytes, for both sides. A strip is 4 vertices of 16 bytes, so the ring holds 1,024 strips,
// slightly more than one frame's 1,000.
constexpr uint32_t kRing = 64 * 1024;

// The layout is repeated by hand in the vertex declaration and in the GL pointers: position at
// byte 0, colour at byte 12, stride 16. A change here must be made there too.
struct Vertex {
    float x, y, z;
    uint32_t color;
};

// Writes exactly four vertices, in strip order, so that 0-1-2 and 1-2-3 form one small rectangle.
// The batch number spreads them out: batch 41 starts at x = -0.918 and, as 41 % 40 is 1, at y =
// -0.95.
void FillStrip(Vertex* out, int batch) {
    const float x = -1.0f + 0.002f * static_cast<float>(batch % 1000);
    const float y = -1.0f + 0.05f * static_cast<float>(batch % 40);
    out[0] = {x, y, 0.5f, 0xFFFF0000u};
    out[1] = {x + 0.02f, y, 0.5f, 0xFF00FF00u};
    out[2] = {x, y + 0.04f, 0.5f, 0xFF0000FFu};
    out[3] = {x + 0.02f, y + 0.04f, 0.5f, 0xFFFFFFFFu};
}

struct Rig {
    std::unique_ptr<vx::testing::TestDevice> device;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    cIDynamicVertexComponentArray* array = nullptr;
    GLuint buffer = 0;

    Rig() {
        // The last argument 0 keeps a driver that is already set in the environment. It has to
        // come before the device is made.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        vx::testing::TestDevice::Options options;
        options.record = false;
        options.width = options.height = 256;
        device = std::make_unique<vx::testing::TestDevice>(options);
        // Leaving here keeps the pointers null and the buffer 0, so Ok() is false and the
        // destructor has nothing to release.
        if (!device->Ok()) {
            return;
        }
        SetVBOEnabled(true);
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
        };
        device->Real()->CreateVertexDeclaration(elements, &declaration);
        void* out = nullptr;
        cIVXUnknown* made = VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX();
        made->QueryInterface(cIDynamicVertexComponentArray::kIID, &out);
        array = static_cast<cIDynamicVertexComponentArray*>(out);
        array->Init(device.get(), kRing, 1);
        gGL.GenBuffersARB(1, &buffer);
        gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
        // The null data pointer only allocates the storage; the strips are written later.
        gGL.BufferDataARB(GL_ARRAY_BUFFER_ARB, kRing, nullptr, GL_STREAM_DRAW_ARB);
        gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    }
    // The body runs before the members are destroyed, so the array, the declaration and the GL
    // buffer go while `device` still exists.
    ~Rig() {
        if (array != nullptr) {
            array->Release();
        }
        if (declaration != nullptr) {
            declaration->Release();
        }
        if (buffer != 0) {
            gGL.DeleteBuffersARB(1, &buffer);
        }
    }
    bool Ok() const { return device && device->Ok() && array != nullptr && array->IsInitialized(); }
};

// Both benchmarks share this one rig, and with it one context. It is made on first use.
Rig& TheRig() {
    static Rig rig;
    return rig;
}

void BM_DynamicArrayBatches(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device");
        return;
    }
    IDirect3DDevice9* d3d = rig.device->Real();
    d3d->SetRenderState(D3DRS_LIGHTING, 0);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->SetVertexDeclaration(rig.declaration);
    void* raw = nullptr;
    // The buffer pointer is fetched once, so the loop relies on the array keeping the same buffer
    // throughout.
    rig.array->QueryInterface(0x0998D7E9, &raw);
    auto* buffer = static_cast<IDirect3DVertexBuffer9*>(raw);
    for (auto _ : state) {
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        d3d->BeginScene();
        // The stream stays bound at offset 0 for the whole frame; a batch's place is given to
        // DrawPrimitive as its start vertex. A start of 8 reads from byte 8 * 16 = 128.
        d3d->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        for (int batch = 0; batch < kBatches; ++batch) {
            const uint32_t first = rig.array->Reserve(sizeof(Vertex), 4);
            auto* out = static_cast<Vertex*>(rig.array->Lock(2, 0, 0));
            FillStrip(out, batch);
            rig.array->Unlock();
            d3d->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
        }
        d3d->EndScene();
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * kBatches);
}
BENCHMARK(BM_DynamicArrayBatches)->Unit(benchmark::kMillisecond);

// Issues GL calls past the emulation and does not switch the programs, lighting or culling back.
// It is registered second, so by default the emulation's benchmark runs first.
void BM_GLBufferSubDataBatches(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device");
        return;
    }
    // The emulation's programs and arrays off: plain fixed-function client arrays from the buffer.
    gGL.Disable(GL_VERTEX_PROGRAM_ARB);
    gGL.Disable(GL_FRAGMENT_PROGRAM_ARB);
    gGL.Disable(GL_LIGHTING);
    gGL.Disable(GL_CULL_FACE);
    for (GLuint i = 0; i < 16; ++i) {
        gGL.DisableVertexAttribArrayARB(i);
    }
    gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, rig.buffer);
    gGL.EnableClientState(GL_VERTEX_ARRAY);
    gGL.EnableClientState(GL_COLOR_ARRAY);
    // Declared outside the loop, so the position carries over between frames: the first frame ends
    // at 64,000, and the second fits 24 more strips before it wraps.
    uint32_t offset = 0;
    Vertex strip[4];
    for (auto _ : state) {
        gGL.Clear(GL_COLOR_BUFFER_BIT);
        for (int batch = 0; batch < kBatches; ++batch) {
            // A strip that ends exactly at the ring's end still fits: 65,472 + 64 is not above
            // 65,536. On wrapping, the null upload asks for new storage, so strips still waiting
            // to be drawn keep their old data.
            if (offset + sizeof(strip) > kRing) {
                offset = 0;
                gGL.BufferDataARB(GL_ARRAY_BUFFER_ARB, kRing, nullptr, GL_STREAM_DRAW_ARB);
            }
            FillStrip(strip, batch);
            gGL.BufferSubDataARB(GL_ARRAY_BUFFER_ARB, offset, sizeof(strip), strip);
            // While a buffer is bound, the pointer argument is a byte offset into it. The offset
            // moves with each batch, so DrawArrays starts at vertex 0.
            gGL.VertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
            gGL.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex),
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(offset + 12)));
            gGL.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            offset += sizeof(strip);
        }
        gGL.Finish();
    }
    gGL.DisableClientState(GL_VERTEX_ARRAY);
    gGL.DisableClientState(GL_COLOR_ARRAY);
    gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    state.SetItemsProcessed(state.iterations() * kBatches);
}
BENCHMARK(BM_GLBufferSubDataBatches)->Unit(benchmark::kMillisecond);

} // namespace

// The rig is made inside the first benchmark that runs, so a filter that matches none creates no
// device.
BENCHMARK_MAIN();
