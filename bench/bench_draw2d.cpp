// One frame of 10,000 filled rectangles and 10,000 32 x 32 blits from one 256 x
// 256 source, drawn through a draw context on the device's back buffer
// (hardware engine, Draw2D object, emulated Direct3D device on Mesa llvmpipe),
// against the same quads drawn by direct GL calls in the same context: one
// buffer object, one glDrawElements per 3,276 vertices.
//
// Every blit through a context reaches the device as a draw of its own, so two
// more peers split the cost of a blit: the blits by direct GL as one
// glDrawElements each (what llvmpipe itself costs per draw), and the same in
// the emulation's own GL state with the calls it makes around each draw. The
// frame through the context is one scene of the device, which commits pending
// state before a draw, as the device module's own device does. The direct peers
// draw in GL state of their own and put the emulation's back; the replay draws
// in the emulation's state itself. They run after the benchmarks that draw
// through the emulation (the order of registration; do not interleave them at
// random). After the benchmarks, one quad drawn in the direct peers' GL state
// must cover its pixels, or the program ends with status 2.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchDraw2D.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"

namespace {

using namespace nVXGraphic4;
using d3demu::gGL;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kRects = 10000;
constexpr int kBlits = 10000;
constexpr int kChunkVertices = 3276;
constexpr int kChunkQuads = kChunkVertices / 4;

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

// The Draw2D rig with a draw context on the device's back buffer and the blit source.
struct Rig {
    vxbench::Draw2DBenchRig base{kWidth, kHeight};
    cKJAutoRefCount<cBackbufferAsVXBuffer> view;
    cKJAutoRefCount<cVXDrawContext> context;
    cKJAutoRefCount<cVXBuffer> source;
    std::vector<Quad> rects = Quads(kRects, 1);
    std::vector<Quad> blits = Quads(kBlits, 2);

    Rig() {
        if (!base.Ok()) {
            return;
        }
        view = cKJAutoRefCount<cBackbufferAsVXBuffer>(new cBackbufferAsVXBuffer());
        view->InitForBackBuffer(base.device->Backbuffer(0));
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
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    bool Ok() const { return base.Ok() && context != nullptr && context->GetEngine() == base.draw; }
    // What is drawn between the two makes one scene of the device.
    void BeginFrame() { base.device->BeginRender(); }
    void EndFrame() { base.device->EndRender(); }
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
        rig.BeginFrame();
        for (const Quad& q : rects ? rig.rects : kNone) {
            context.SetColor(q.color);
            context.Fill(cKJRect{q.x, q.y, q.x + 32, q.y + 32});
        }
        for (const Quad& q : blits ? rig.blits : kNone) {
            context.Blt(rig.source, cKJRect{q.cellX, q.cellY, q.cellX + 32, q.cellY + 32},
                        cKJRect{q.x, q.y, q.x + 32, q.y + 32});
        }
        context.Flush();
        rig.EndFrame();
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * ((rects ? kRects : 0) + (blits ? kBlits : 0)));
}
// 0: the whole frame; 1: the rectangles only; 2: the blits only.
BENCHMARK(BM_Draw2DBackBufferContext)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The GL calls one blit of the frame makes, counted over the blits of one frame (after one frame that
// settles the state). VX_BENCH_GL_CALLS=1 prints them per entry point.
void BM_Draw2DGLCallsPerBlit(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device with the Draw2D engine");
        return;
    }
    cVXDrawContext& context = *rig.context;
    const auto frame = [&] {
        rig.BeginFrame();
        for (const Quad& q : rig.blits) {
            context.Blt(rig.source, cKJRect{q.cellX, q.cellY, q.cellX + 32, q.cellY + 32},
                        cKJRect{q.x, q.y, q.x + 32, q.y + 32});
        }
        context.Flush();
        rig.EndFrame();
    };
    frame();
    gGL.Finish();
    d3demu::GLCallCounter counter;
    for (auto _ : state) {
        counter.Reset();
        frame();
    }
    gGL.Finish();
    const double blits = kBlits;
    state.counters["gl_calls"] = counter.Total() / blits;
    state.counters["draws"] =
        (counter.Count(d3demu::kGLDrawElements) + counter.Count(d3demu::kGLDrawRangeElements) +
         counter.Count(d3demu::kGLDrawArrays)) /
        blits;
    if (std::getenv("VX_BENCH_GL_CALLS") != nullptr) {
        for (uint16_t e = 0; e < d3demu::kGLEntryCount; ++e) {
            if (counter.Count(static_cast<d3demu::GLEntry>(e)) != 0) {
                std::fprintf(stderr, "%-32s %8.3f\n",
                             std::string(d3demu::GLEntryName(static_cast<d3demu::GLEntry>(e))).c_str(),
                             counter.Count(static_cast<d3demu::GLEntry>(e)) / blits);
            }
        }
    }
}
BENCHMARK(BM_Draw2DGLCallsPerBlit)->Iterations(1)->Unit(benchmark::kMillisecond);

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

// The GL calls one blit of the emulation makes (texture bind and base level, buffer unbinds, array
// pointers, array switches, the draw), caught by wrappers put into the GL table for one blit.
struct CapturedCall {
    enum Kind { kBindTexture, kTexParameteri, kBindBuffer, kAttribPointer, kEnable, kDisable, kDraw } kind;
    GLenum a = 0;
    GLint b = 0;
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    const uint8_t* pointer = nullptr;
    size_t offset = 0; // from the lowest array pointer of the blit
};
std::vector<CapturedCall>* gCapture = nullptr;
d3demu::GLTable gCaptureReal;

void APIENTRY CaptureBindTexture(GLenum target, GLuint name) {
    gCapture->push_back({CapturedCall::kBindTexture, target, static_cast<GLint>(name)});
    gCaptureReal.BindTexture(target, name);
}
void APIENTRY CaptureTexParameteri(GLenum target, GLenum name, GLint value) {
    CapturedCall call{CapturedCall::kTexParameteri, target, value};
    call.type = name;
    gCapture->push_back(call);
    gCaptureReal.TexParameteri(target, name, value);
}
void APIENTRY CaptureBindBuffer(GLenum target, GLuint name) {
    gCapture->push_back({CapturedCall::kBindBuffer, target, static_cast<GLint>(name)});
    gCaptureReal.BindBufferARB(target, name);
}
void APIENTRY CaptureAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                   GLsizei stride, const void* pointer) {
    CapturedCall call{CapturedCall::kAttribPointer, index};
    call.size = size;
    call.type = type;
    call.normalized = normalized;
    call.stride = stride;
    call.pointer = static_cast<const uint8_t*>(pointer);
    gCapture->push_back(call);
    gCaptureReal.VertexAttribPointerARB(index, size, type, normalized, stride, pointer);
}
void APIENTRY CaptureEnable(GLuint index) {
    gCapture->push_back({CapturedCall::kEnable, index});
    gCaptureReal.EnableVertexAttribArrayARB(index);
}
void APIENTRY CaptureDisable(GLuint index) {
    gCapture->push_back({CapturedCall::kDisable, index});
    gCaptureReal.DisableVertexAttribArrayARB(index);
}
void APIENTRY CaptureDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    CapturedCall call{CapturedCall::kDraw, mode, count};
    call.type = type;
    gCapture->push_back(call);
    gCaptureReal.DrawElements(mode, count, type, indices);
}

// The calls of the second of two blits through the context in one scene (the first settles the
// state), with the array pointers as offsets into one vertex. Empty when the blit did not end in one
// draw.
std::vector<CapturedCall> CaptureOneBlit(Rig& rig) {
    const Quad& q = rig.blits.front();
    const auto blit = [&] {
        rig.context->Blt(rig.source, cKJRect{q.cellX, q.cellY, q.cellX + 32, q.cellY + 32},
                         cKJRect{q.x, q.y, q.x + 32, q.y + 32});
    };
    rig.BeginFrame();
    blit();
    std::vector<CapturedCall> calls;
    gCaptureReal = gGL;
    gCapture = &calls;
    gGL.BindTexture = CaptureBindTexture;
    gGL.TexParameteri = CaptureTexParameteri;
    gGL.BindBufferARB = CaptureBindBuffer;
    gGL.VertexAttribPointerARB = CaptureAttribPointer;
    gGL.EnableVertexAttribArrayARB = CaptureEnable;
    gGL.DisableVertexAttribArrayARB = CaptureDisable;
    gGL.DrawElements = CaptureDrawElements;
    blit();
    gGL = gCaptureReal;
    gCapture = nullptr;
    rig.context->Flush();
    rig.EndFrame();
    const uint8_t* lowest = nullptr;
    size_t draws = 0;
    for (const CapturedCall& call : calls) {
        if (call.kind == CapturedCall::kAttribPointer && (lowest == nullptr || call.pointer < lowest)) {
            lowest = call.pointer;
        }
        draws += call.kind == CapturedCall::kDraw;
    }
    if (draws != 1 || calls.back().kind != CapturedCall::kDraw) {
        return {};
    }
    for (CapturedCall& call : calls) {
        if (call.kind == CapturedCall::kAttribPointer) {
            call.offset = static_cast<size_t>(call.pointer - lowest);
        }
    }
    return calls;
}

// A third peer between the two: the blits as one glDrawElements each, made directly in the GL state
// the emulation set up (its programs, texture environment, alpha test and page texture) with exactly
// the calls the emulation makes around each draw, so that what remains between it and the context is
// the work of the Draw2D layer, the device state and the emulation themselves.
void BM_GLPerBlitInEmulationState(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device with the Draw2D engine");
        return;
    }
    const std::vector<CapturedCall> calls = CaptureOneBlit(rig);
    if (calls.empty()) {
        state.SkipWithError("a blit did not end in one draw");
        return;
    }
    // Generic attribute 0 is the position; the other float array the texture coordinate.
    GLsizei stride = 0;
    size_t positionAt = 0, colorAt = 0, uvAt = 0;
    for (const CapturedCall& call : calls) {
        if (call.kind != CapturedCall::kAttribPointer) {
            continue;
        }
        stride = call.stride;
        (call.a == 0 ? positionAt : call.type == GL_UNSIGNED_BYTE ? colorAt : uvAt) = call.offset;
    }
    std::vector<uint8_t> ring(static_cast<size_t>(kBlits) * 4 * static_cast<size_t>(stride));
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    const auto put = [&](uint8_t* at, float x, float y, float u, float v) {
        const float xy[2] = {x, y};
        const float uv[2] = {u, v};
        const uint8_t white[4] = {255, 255, 255, 255};
        std::memcpy(at + positionAt, xy, sizeof xy);
        std::memcpy(at + uvAt, uv, sizeof uv);
        std::memcpy(at + colorAt, white, sizeof white);
    };
    const auto replay = [&](uint8_t* at) {
        for (const CapturedCall& call : calls) {
            switch (call.kind) {
            case CapturedCall::kBindTexture:
                gGL.BindTexture(call.a, static_cast<GLuint>(call.b));
                break;
            case CapturedCall::kTexParameteri:
                gGL.TexParameteri(call.a, call.type, call.b);
                break;
            case CapturedCall::kBindBuffer:
                gGL.BindBufferARB(call.a, static_cast<GLuint>(call.b));
                break;
            case CapturedCall::kAttribPointer:
                gGL.VertexAttribPointerARB(call.a, call.size, call.type, call.normalized, call.stride,
                                           at + call.offset);
                break;
            case CapturedCall::kEnable:
                gGL.EnableVertexAttribArrayARB(call.a);
                break;
            case CapturedCall::kDisable:
                gGL.DisableVertexAttribArrayARB(call.a);
                break;
            case CapturedCall::kDraw:
                gGL.DrawElements(call.a, call.b, call.type, kIndices);
                break;
            }
        }
    };
    const auto quad = [&](uint8_t* at, const Quad& q) {
        const auto x = static_cast<float>(q.x);
        const auto y = static_cast<float>(q.y);
        const float u = static_cast<float>(q.cellX) / 256.0f;
        const float v = static_cast<float>(q.cellY) / 256.0f;
        const float d = 32.0f / 256.0f;
        put(at, x, y, u, v);
        put(at + stride, x, y + 32, u, v + d);
        put(at + 2 * stride, x + 32, y + 32, u + d, v + d);
        put(at + 3 * stride, x + 32, y, u + d, v);
    };
    // The arrays point at the emulation's own vertices again, as it believes.
    const auto restore = [&] {
        for (const CapturedCall& call : calls) {
            if (call.kind == CapturedCall::kAttribPointer) {
                gGL.VertexAttribPointerARB(call.a, call.size, call.type, call.normalized, call.stride,
                                           call.pointer);
            }
        }
    };
    // One replayed blit on a cleared target covers its 32 x 32 pixels, or the peer draws nothing.
    GLfloat clearColor[4] = {};
    gGL.GetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    gGL.ClearColor(0, 0, 0, 0);
    gGL.Clear(GL_COLOR_BUFFER_BIT);
    gGL.ClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    quad(ring.data(), rig.blits.front());
    replay(ring.data());
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    gGL.ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
    }
    if (lit != 32 * 32) {
        restore();
        state.SkipWithError("a replayed blit does not cover its 32 x 32 pixels");
        return;
    }
    for (auto _ : state) {
        uint8_t* at = ring.data();
        for (const Quad& q : rig.blits) {
            quad(at, q);
            replay(at);
            at += 4 * stride;
        }
        gGL.Finish();
    }
    restore();
    state.SetItemsProcessed(state.iterations() * kBlits);
}
BENCHMARK(BM_GLPerBlitInEmulationState)->Unit(benchmark::kMillisecond);

// The GL state both direct peers draw with, for as long as it lives, the emulation's put back after:
// the Draw2D vertex program, no fragment program, lighting, culling, depth, scissor, stencil or alpha
// test, fog or blending, and the source as one 256 x 256 texture on unit 0 with nearest filtering,
// replacing the vertex colour.
class DirectGLState {
public:
    explicit DirectGLState(Rig& rig) : mSaved(rig.base.device->Emulated()) {
        mProgram = vxbench::MakeVertexProgram(vxbench::Draw2DVertexProgram(
            static_cast<uint32_t>(kWidth), static_cast<uint32_t>(kHeight), 0.5f));
        vxbench::SetPeerDrawState(static_cast<uint32_t>(kWidth), static_cast<uint32_t>(kHeight), false);
        gGL.GenTextures(1, &mTexture);
        gGL.ActiveTexture(GL_TEXTURE0_ARB);
        gGL.BindTexture(GL_TEXTURE_2D, mTexture);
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
        vxbench::EnablePeerClientArrays();
    }
    ~DirectGLState() {
        gGL.DeleteTextures(1, &mTexture);
        if (mProgram != 0) {
            gGL.DeleteProgramsARB(1, &mProgram);
        }
    }
    DirectGLState(const DirectGLState&) = delete;
    DirectGLState& operator=(const DirectGLState&) = delete;
    bool Ok() const { return mProgram != 0; }
    GLuint Texture() const { return mTexture; }

private:
    vxbench::PeerGLState mSaved;
    GLuint mProgram = 0;
    GLuint mTexture = 0;
};

void Pointers(const Vertex* base) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(base);
    gGL.VertexPointer(2, GL_FLOAT, sizeof(Vertex), bytes);
    gGL.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), bytes + 8);
    gGL.TexCoordPointer(2, GL_FLOAT, sizeof(Vertex), bytes + 12);
}

// One white 32 x 32 quad drawn in the peers' GL state on a cleared back buffer changes its 1,024
// pixels and no others, or the peers draw nothing where they should. Checked once after all the
// benchmarks: one such draw before a peer's frames makes those of the one-buffer peer take half as
// long again on llvmpipe.
bool PeersDrawOneQuad(Rig& rig) {
    rig.base.device->Real()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    const vx::testing::TestImage cleared = rig.base.device->ReadBack();
    {
        const DirectGLState gl(rig);
        if (!gl.Ok()) {
            return false;
        }
        Vertex quad[4];
        PutQuad(quad, rig.rects.front(), false, 0xFFFFFFFFu);
        static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
        GLuint buffers[2] = {};
        gGL.GenBuffersARB(2, buffers);
        gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[0]);
        gGL.BufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof quad, quad, GL_STATIC_DRAW_ARB);
        gGL.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[1]);
        gGL.BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof kIndices, kIndices, GL_STATIC_DRAW_ARB);
        Pointers(nullptr);
        gGL.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        gGL.Finish();
        gGL.DeleteBuffersARB(2, buffers);
    }
    const vx::testing::TestImage drawn = rig.base.device->ReadBack();
    if (drawn.rgba.size() != cleared.rgba.size()) {
        return false;
    }
    size_t changed = 0;
    for (size_t i = 0; i < drawn.rgba.size(); i += 4) {
        changed += !std::equal(&drawn.rgba[i], &drawn.rgba[i + 4], &cleared.rgba[i]);
    }
    return changed == 32 * 32;
}

void BM_DirectGL(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device");
        return;
    }
    const DirectGLState gl(rig);
    if (!gl.Ok()) {
        state.SkipWithError("GL refused the vertex program");
        return;
    }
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
    Pointers(nullptr);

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
    gGL.DeleteBuffersARB(2, buffers);
}
BENCHMARK(BM_DirectGL)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The second peer: the 10,000 blits drawn by direct GL as one glDrawElements per blit, the way a
// Direct3D device must draw them one draw call each: the four vertices written into client memory
// at the next place of a ring, the arrays pointed at them, six client indices. It shows what llvmpipe
// itself costs per draw, apart from what the emulation and the Draw2D layer add.
// Variant 0: only what each draw needs (pointers and the draw). Variant 1: also redundant calls of
// the kinds the emulation makes around a draw when nothing changed (texture bind and base level,
// buffer-object unbinds, unused generic attribute arrays switched off), to show what such calls cost.
void BM_DirectGLPerBlit(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device");
        return;
    }
    const DirectGLState gl(rig);
    if (!gl.Ok()) {
        state.SkipWithError("GL refused the vertex program");
        return;
    }
    const bool redundant = state.range(0) == 1;
    gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gGL.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    gGL.Enable(GL_TEXTURE_2D);
    std::vector<Vertex> ring(static_cast<size_t>(kBlits) * 4);
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    for (auto _ : state) {
        Vertex* at = ring.data();
        for (const Quad& q : rig.blits) {
            PutQuad(at, q, true, 0xFFFFFFFFu);
            if (redundant) {
                gGL.BindTexture(GL_TEXTURE_2D, gl.Texture());
                gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
                for (int i = 0; i < 4; ++i) {
                    gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
                }
                for (GLuint i = 3; i < 16; ++i) {
                    gGL.DisableVertexAttribArrayARB(i);
                }
            }
            Pointers(at);
            gGL.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
            at += 4;
        }
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * kBlits);
}
BENCHMARK(BM_DirectGLPerBlit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    const bool drawn = TheRig().Ok() && PeersDrawOneQuad(TheRig());
    if (!drawn) {
        std::fprintf(stderr, "draw2d: a quad drawn in the direct peers' GL state does not cover its "
                             "32 x 32 pixels\n");
    }
    benchmark::Shutdown();
    return drawn ? 0 : 2;
}
