// One frame of 10,000 filled rectangles and 10,000 32 x 32 blits from one 256 x
// 256 source, drawn through a draw context on the device's back buffer
// (hardware engine, Draw2D object, emulated Direct3D device on Mesa llvmpipe),
// against the same quads drawn by direct GL calls in the same context: one
// buffer object, one glDrawElements per 3,276 vertices.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "d3demu/D3DGL.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"
#include "draw/draw2d/VXGraphic4Draw2D.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXFakeDeviceEnum.h"
#include "testing/VXTestDevice.h"

namespace {

using namespace nVXGraphic4;
using d3demu::gGL;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kRects = 10000;
constexpr int kBlits = 10000;
constexpr int kChunkVertices = 3276;
constexpr int kChunkQuads = kChunkVertices / 4;

// The test device whose indexed draws reach the real device.
class DrawingDevice final : public vx::testing::TestDevice {
public:
    using TestDevice::TestDevice;
    void DrawPrimitivesIndexed(tPrimType type, uint32_t primitives, uint32_t baseVertex, uint32_t minIndex,
                               uint32_t vertices, uint32_t startIndex) override {
        State().CommitState(kCategoryAll);
        Real()->BeginScene();
        Real()->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(type + 1), static_cast<INT>(baseVertex),
                                     minIndex, vertices, startIndex, primitives);
        Real()->EndScene();
    }
};

struct Quad {
    int x, y;
    uint32_t color;
    int cellX, cellY;
};

std::vector<Quad> Quads(int count, uint32_t seed) {
    std::vector<Quad> quads;
    quads.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        quads.push_back({static_cast<int>((seed >> 8) % (kWidth - 32)),
                         static_cast<int>((seed >> 20) % (kHeight - 32)), 0xFF000000u | (seed & 0xFFFFFF),
                         static_cast<int>((seed >> 4) % 8) * 32, static_cast<int>((seed >> 12) % 8) * 32});
    }
    return quads;
}

struct Rig {
    std::unique_ptr<DrawingDevice> device;
    cDraw2D* draw = nullptr;
    cKJAutoRefCount<cVXDrawSystem> system;
    cKJAutoRefCount<cBackbufferAsVXBuffer> view;
    cKJAutoRefCount<cVXDrawContext> context;
    cKJAutoRefCount<cVXBuffer> source;
    std::vector<Quad> rects = Quads(kRects, 1);
    std::vector<Quad> blits = Quads(kBlits, 2);

    Rig() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        vx::testing::TestDevice::Options options;
        options.record = false;
        options.width = kWidth;
        options.height = kHeight;
        device = std::make_unique<DrawingDevice>(options);
        if (!device->Ok()) {
            return;
        }
        void* out = nullptr;
        if (device->Framework().GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystem::kIID, &out) &&
            out != nullptr) {
            auto* graphics =
                static_cast<vx::testing::FakeEnumGraphicSystem*>(static_cast<cIGraphicSystemDX*>(out));
            graphics->devices.push_back(device.get());
            graphics->SetCurrentDeviceNum(0);
            graphics->Release();
        }
        draw = new cDraw2D();
        draw->AddRef();
        system = cKJAutoRefCount<cVXDrawSystem>(new cVXDrawSystem());
        system->AddEngine(draw);
        device->Framework().AddSystemService(system);
        system->Init();
        view = cKJAutoRefCount<cBackbufferAsVXBuffer>(new cBackbufferAsVXBuffer());
        view->InitForBackBuffer(device->Backbuffer(0));
        context = cKJAutoRefCount<cVXDrawContext>(new cVXDrawContext());
        context->SetTarget(static_cast<cIVXBuffer*>(view));
        source = cKJAutoRefCount<cVXBuffer>(new cVXBuffer());
        source->Init(256, 256, {cVXBufferColorType::kColorTypeARGB8888, 32});
        source->Lock(cIVXBuffer::kLockWrite);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                source->SetPixel(
                    x, y, 0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8);
            }
        }
        source->Unlock(cIVXBuffer::kLockWrite);
    }
    ~Rig() {
        if (context != nullptr) {
            context->SetTarget(nullptr);
        }
        context = cKJAutoRefCount<cVXDrawContext>();
        if (system != nullptr) {
            system->Shutdown();
            device->Framework().RemoveSystemService(system);
        }
        system = cKJAutoRefCount<cVXDrawSystem>();
        if (draw != nullptr) {
            draw->Release();
        }
    }
    bool Ok() const { return device && device->Ok() && context != nullptr && context->GetEngine() == draw; }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

void BM_Draw2DBackBufferContext(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device with the Draw2D engine");
        return;
    }
    cVXDrawContext& context = *rig.context;
    const bool rects = state.range(0) != 2;
    const bool blits = state.range(0) != 1;
    const std::vector<Quad> kNone;
    for (auto _ : state) {
        for (const Quad& q : rects ? rig.rects : kNone) {
            context.SetColor(q.color);
            context.Fill(cKJRect{q.x, q.y, q.x + 32, q.y + 32});
        }
        for (const Quad& q : blits ? rig.blits : kNone) {
            context.Blt(rig.source, cKJRect{q.cellX, q.cellY, q.cellX + 32, q.cellY + 32},
                        cKJRect{q.x, q.y, q.x + 32, q.y + 32});
        }
        context.Flush();
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * ((rects ? kRects : 0) + (blits ? kBlits : 0)));
}
// 0: the whole frame; 1: the rectangles only; 2: the blits only.
BENCHMARK(BM_Draw2DBackBufferContext)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The Draw2D vertex: position, colour bytes red, green, blue, alpha, texture
// coordinate.
struct Vertex {
    float x, y;
    uint8_t rgba[4];
    float u, v;
};

void PutQuad(Vertex* out, const Quad& q, bool textured, uint32_t color) {
    const float x0 = static_cast<float>(q.x);
    const float y0 = static_cast<float>(q.y);
    const float u0 = textured ? static_cast<float>(q.cellX) / 256.0f : 0.0f;
    const float v0 = textured ? static_cast<float>(q.cellY) / 256.0f : 0.0f;
    const float d = textured ? 32.0f / 256.0f : 0.0f;
    const uint8_t rgba[4] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                             static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 24)};
    const float xs[4] = {x0, x0 + 32, x0 + 32, x0};
    const float ys[4] = {y0, y0, y0 + 32, y0 + 32};
    const float us[4] = {u0, u0 + d, u0 + d, u0};
    const float vs[4] = {v0, v0, v0 + d, v0 + d};
    for (int i = 0; i < 4; ++i) {
        out[i] = Vertex{xs[i], ys[i], {rgba[0], rgba[1], rgba[2], rgba[3]}, us[i], vs[i]};
    }
}

void BM_DirectGL(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device");
        return;
    }
    // The emulation's programs and arrays off: fixed-function client arrays from
    // one buffer object.
    gGL.Disable(GL_VERTEX_PROGRAM_ARB);
    gGL.Disable(GL_FRAGMENT_PROGRAM_ARB);
    gGL.Disable(GL_LIGHTING);
    gGL.Disable(GL_CULL_FACE);
    gGL.Disable(GL_DEPTH_TEST);
    gGL.Disable(GL_BLEND);
    for (GLuint i = 0; i < 16; ++i) {
        gGL.DisableVertexAttribArrayARB(i);
    }
    gGL.Viewport(0, 0, kWidth, kHeight);
    gGL.MatrixMode(GL_PROJECTION);
    gGL.LoadIdentity();
    gGL.Ortho(0, kWidth, kHeight, 0, -1, 1);
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.LoadIdentity();

    GLuint texture = 0;
    gGL.GenTextures(1, &texture);
    gGL.ActiveTexture(GL_TEXTURE0_ARB);
    gGL.BindTexture(GL_TEXTURE_2D, texture);
    std::vector<uint8_t> texels(256 * 256 * 4);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            uint8_t* t = &texels[static_cast<size_t>(y * 256 + x) * 4];
            t[0] = static_cast<uint8_t>(x);
            t[1] = static_cast<uint8_t>(y);
            t[2] = 0;
            t[3] = 255;
        }
    }
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    GLuint buffers[2] = {};
    gGL.GenBuffersARB(2, buffers);
    gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[0]);
    gGL.BufferDataARB(GL_ARRAY_BUFFER_ARB, kChunkVertices * sizeof(Vertex), nullptr, GL_STREAM_DRAW_ARB);
    std::vector<uint16_t> indices;
    for (int q = 0; q < kChunkQuads; ++q) {
        const auto b = static_cast<uint16_t>(q * 4);
        for (uint16_t i :
             {uint16_t(b), uint16_t(b + 1), uint16_t(b + 2), uint16_t(b), uint16_t(b + 2), uint16_t(b + 3)}) {
            indices.push_back(i);
        }
    }
    gGL.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[1]);
    gGL.BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(indices.size() * 2),
                      indices.data(), GL_STATIC_DRAW_ARB);
    gGL.EnableClientState(GL_VERTEX_ARRAY);
    gGL.EnableClientState(GL_COLOR_ARRAY);
    gGL.ClientActiveTexture(GL_TEXTURE0_ARB);
    gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gGL.VertexPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(0));
    gGL.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(8));
    gGL.TexCoordPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(12));

    std::vector<Vertex> chunk(kChunkVertices);
    const auto drawAll = [&](const std::vector<Quad>& quads, bool textured) {
        for (size_t first = 0; first < quads.size(); first += kChunkQuads) {
            const size_t count = std::min<size_t>(kChunkQuads, quads.size() - first);
            for (size_t i = 0; i < count; ++i) {
                PutQuad(&chunk[i * 4], quads[first + i], textured,
                        textured ? 0xFFFFFFFFu : quads[first + i].color);
            }
            gGL.BufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0,
                                 static_cast<GLsizeiptrARB>(count * 4 * sizeof(Vertex)), chunk.data());
            gGL.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
        }
    };
    const bool rects = state.range(0) != 2;
    const bool blits = state.range(0) != 1;
    for (auto _ : state) {
        gGL.Disable(GL_TEXTURE_2D);
        if (rects) {
            drawAll(rig.rects, false);
        }
        gGL.Enable(GL_TEXTURE_2D);
        if (blits) {
            drawAll(rig.blits, true);
        }
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * ((rects ? kRects : 0) + (blits ? kBlits : 0)));
    gGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gGL.DisableClientState(GL_COLOR_ARRAY);
    gGL.DisableClientState(GL_VERTEX_ARRAY);
    gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gGL.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    gGL.DeleteBuffersARB(2, buffers);
    gGL.DeleteTextures(1, &texture);
}
BENCHMARK(BM_DirectGL)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
