// One frame of N rectangles and N triangles of mixed sizes (or only small ones) filled by a colour brush of
// three colours, drawn by the Draw2D object (FillRect and FillPolygon3, one device draw per shape) on the
// back buffer of the emulated Direct3D device over Mesa llvmpipe, against the same shapes drawn by direct GL
// in the same context: the Draw2D vertex layout streamed through one buffer object, the Draw2D vertex program
// written for GL, the Draw2D default blending, one glDrawElements per shape. Both finish the frame.
//
// Before the benchmarks run, one frame of each is read back and compared, and a second Draw2D frame
// after the direct-GL one shows that the peer leaves the emulation's GL state alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchDraw2D.h"
#include "draw/draw2d/VXGraphic4Brushes.h"

namespace {

using d3demu::gGL;
using namespace nVXGraphic4;

constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 600;
// The Draw2D object's dynamic vertex array: 64 KB of 20-byte vertices.
constexpr uint32_t kStreamVertices = 3276;

struct Rect {
    int32_t x, y, w, h;
};
struct Triangle {
    int32_t x[3], y[3];
};

uint32_t Next(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// Mostly small shapes, some of a few dozen pixels, a few large ones; or only small ones.
int32_t Size(uint32_t& seed, bool smallOnly) {
    const uint32_t kind = smallOnly ? 0 : Next(seed) % 100;
    if (kind < 70) {
        return 4 + static_cast<int32_t>(Next(seed) % 20);
    }
    if (kind < 95) {
        return 24 + static_cast<int32_t>(Next(seed) % 72);
    }
    return 96 + static_cast<int32_t>(Next(seed) % 160);
}

std::vector<Rect> Rects(int count, bool smallOnly, uint32_t seed) {
    std::vector<Rect> rects;
    for (int i = 0; i < count; ++i) {
        const int32_t w = Size(seed, smallOnly);
        const int32_t h = Size(seed, smallOnly);
        rects.push_back({static_cast<int32_t>(Next(seed) % (kWidth - w)),
                         static_cast<int32_t>(Next(seed) % (kHeight - h)), w, h});
    }
    return rects;
}

std::vector<Triangle> Triangles(int count, bool smallOnly, uint32_t seed) {
    std::vector<Triangle> triangles;
    for (int i = 0; i < count; ++i) {
        const int32_t s = Size(seed, smallOnly);
        const auto x = static_cast<int32_t>(Next(seed) % (kWidth - s));
        const auto y = static_cast<int32_t>(Next(seed) % (kHeight - s));
        Triangle t{};
        for (int k = 0; k < 3; ++k) {
            t.x[k] = x + static_cast<int32_t>(Next(seed) % static_cast<uint32_t>(s));
            t.y[k] = y + static_cast<int32_t>(Next(seed) % static_cast<uint32_t>(s));
        }
        triangles.push_back(t);
    }
    return triangles;
}

struct Scene {
    std::vector<Rect> rects;
    std::vector<Triangle> triangles;
};

// N rectangles and N triangles, the same on every call.
const Scene& TheScene(int count, bool smallOnly) {
    static std::map<std::pair<int, bool>, Scene> scenes;
    const std::pair<int, bool> key{count, smallOnly};
    auto found = scenes.find(key);
    if (found == scenes.end()) {
        found =
            scenes.emplace(key, Scene{Rects(count, smallOnly, 11), Triangles(count, smallOnly, 23)}).first;
    }
    return found->second;
}

struct Rig {
    vxbench::Draw2DBenchRig base{kWidth, kHeight};
    cColorBrush* brush = nullptr;

    Rig() {
        brush = new cColorBrush();
        brush->AddRef();
        brush->SetNumColors(3);
        brush->SetColor(0, cColorARGBPacked{255, 64, 0, 255});
        brush->SetColor(1, cColorARGBPacked{0, 160, 255, 255});
        brush->SetColor(2, cColorARGBPacked{40, 255, 96, 160});
    }
    ~Rig() {
        if (base.draw != nullptr) {
            base.draw->SelectBrush(nullptr);
        }
        brush->Release();
    }
    bool Ok() const { return base.Ok(); }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

void Draw2DFrame(Rig& rig, const Scene& scene) {
    cDraw2D& draw = *rig.base.draw;
    rig.base.device->BeginRender();
    draw.SelectBrush(rig.brush);
    for (size_t i = 0; i < scene.rects.size(); ++i) {
        const Rect& r = scene.rects[i];
        draw.FillRect(r.x, r.y, r.w, r.h);
        const Triangle& t = scene.triangles[i];
        draw.FillPolygon3(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2]);
    }
    rig.base.device->EndRender();
    gGL.Finish();
}

// The Draw2D vertex.
struct Vertex {
    float x, y;
    cColorARGBPacked color;
    float u, v;
};
static_assert(sizeof(Vertex) == cDraw2D::kVertexSize);

// The direct-GL peer, set up in the shared context for as long as it lives.
class Peer {
public:
    explicit Peer(Rig& rig) : mSaved(rig.base.device->Emulated()) {
        // The colours as the brush turns its list into vertex colours.
        for (int k = 0; k < 3; ++k) {
            mColors[k] = rig.brush->ColorAt(static_cast<float>(k));
        }
        mProgram = vxbench::MakeVertexProgram(vxbench::Draw2DVertexProgram(kWidth, kHeight, 0.5f));
        vxbench::SetPeerDrawState(kWidth, kHeight, true);
        gGL.GenBuffersARB(1, &mBuffer);
        gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, mBuffer);
        gGL.BufferDataARB(GL_ARRAY_BUFFER_ARB, kStreamVertices * sizeof(Vertex), nullptr, GL_STREAM_DRAW_ARB);
        gGL.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        vxbench::EnablePeerClientArrays();
        gGL.VertexPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(0));
        gGL.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(8));
        gGL.TexCoordPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(12));
    }
    ~Peer() {
        gGL.DeleteBuffersARB(1, &mBuffer);
        if (mProgram != 0) {
            gGL.DeleteProgramsARB(1, &mProgram);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Ok() const { return mProgram != 0; }

    void Frame(const Scene& scene) {
        for (size_t i = 0; i < scene.rects.size(); ++i) {
            const Rect& r = scene.rects[i];
            const auto l = static_cast<float>(r.x);
            const auto t = static_cast<float>(r.y);
            const auto rr = static_cast<float>(r.x + r.w);
            const auto b = static_cast<float>(r.y + r.h);
            const Vertex quad[4] = {{l, t, mColors[0], 0, 0},
                                    {rr, t, mColors[1], 0, 0},
                                    {rr, b, mColors[2], 0, 0},
                                    {l, b, mColors[0], 0, 0}};
            Draw(quad, 4);
            const Triangle& tr = scene.triangles[i];
            Vertex tri[3];
            for (int k = 0; k < 3; ++k) {
                tri[k] = Vertex{static_cast<float>(tr.x[k]), static_cast<float>(tr.y[k]), mColors[k], 0, 0};
            }
            Draw(tri, 3);
        }
        gGL.Finish();
    }

private:
    // One convex fan: its vertices streamed behind the previous ones (a fresh buffer store when full),
    // one draw.
    void Draw(const Vertex* vertices, uint32_t count) {
        if (mNext + count > kStreamVertices) {
            gGL.BufferDataARB(GL_ARRAY_BUFFER_ARB, kStreamVertices * sizeof(Vertex), nullptr,
                              GL_STREAM_DRAW_ARB);
            mNext = 0;
        }
        gGL.BufferSubDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLintptrARB>(mNext * sizeof(Vertex)),
                             static_cast<GLsizeiptrARB>(count * sizeof(Vertex)), vertices);
        uint16_t indices[6];
        const auto base = static_cast<uint16_t>(mNext);
        for (uint32_t i = 0; i + 2 < count; ++i) {
            indices[3 * i] = base;
            indices[3 * i + 1] = static_cast<uint16_t>(base + i + 1);
            indices[3 * i + 2] = static_cast<uint16_t>(base + i + 2);
        }
        gGL.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * (count - 2)), GL_UNSIGNED_SHORT, indices);
        mNext += count;
    }

    vxbench::PeerGLState mSaved;
    GLuint mProgram = 0;
    GLuint mBuffer = 0;
    uint32_t mNext = 0;
    cColorARGBPacked mColors[3] = {};
};

// The GL calls one frame makes per shape, counted outside the timed frames; with
// VX_BENCH_BRUSHES_CALLS set, the calls of each entry point go to the standard error.
template <class F> double GLCallsPerShape(const Scene& scene, F frame) {
    d3demu::GLCallCounter counter;
    frame();
    if (std::getenv("VX_BENCH_BRUSHES_CALLS") != nullptr) {
        for (uint32_t e = 0; e < d3demu::kGLEntryCount; ++e) {
            if (counter.Count(static_cast<d3demu::GLEntry>(e)) != 0) {
                std::fprintf(stderr, "  %s %u\n",
                             std::string(d3demu::GLEntryName(static_cast<d3demu::GLEntry>(e))).c_str(),
                             counter.Count(static_cast<d3demu::GLEntry>(e)));
            }
        }
    }
    return static_cast<double>(counter.Total()) /
           static_cast<double>(scene.rects.size() + scene.triangles.size());
}

void BM_Draw2DColorBrush(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device with the Draw2D object");
        return;
    }
    const Scene& scene = TheScene(static_cast<int>(state.range(0)), state.range(1) != 0);
    state.counters["gl_calls_per_shape"] = GLCallsPerShape(scene, [&] { Draw2DFrame(rig, scene); });
    for (auto _ : state) {
        Draw2DFrame(rig, scene);
    }
    state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
// N shapes of each kind; mixed sizes (0) or only small ones (1).
BENCHMARK(BM_Draw2DColorBrush)
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_DirectGLColorShapes(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device");
        return;
    }
    const Scene& scene = TheScene(static_cast<int>(state.range(0)), state.range(1) != 0);
    Peer peer(rig);
    if (!peer.Ok()) {
        state.SkipWithError("GL refused the vertex program");
        return;
    }
    state.counters["gl_calls_per_shape"] = GLCallsPerShape(scene, [&] { peer.Frame(scene); });
    for (auto _ : state) {
        peer.Frame(scene);
    }
    state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(BM_DirectGLColorShapes)
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

// Pixels of two read-back frames that differ, those that differ by more than a rounding step, and the
// largest channel difference.
struct Difference {
    size_t pixels = 0;
    size_t beyondRounding = 0;
    int largest = 0;
};

Difference Compare(const vx::testing::TestImage& a, const vx::testing::TestImage& b) {
    Difference d;
    if (a.rgba.size() != b.rgba.size()) {
        d.pixels = std::max(a.rgba.size(), b.rgba.size()) / 4;
        d.beyondRounding = d.pixels;
        d.largest = 255;
        return d;
    }
    for (size_t p = 0; p < a.rgba.size(); p += 4) {
        int most = 0;
        for (size_t c = 0; c < 3; ++c) {
            most = std::max(most, std::abs(int{a.rgba[p + c]} - int{b.rgba[p + c]}));
        }
        if (most != 0) {
            ++d.pixels;
            d.beyondRounding += most > 2;
            d.largest = std::max(d.largest, most);
        }
    }
    return d;
}

// Writes a read-back frame as a binary PPM file.
void Save(const vx::testing::TestImage& image, const char* folder, const char* name) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/%s.ppm", folder, name);
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    for (size_t p = 0; p < image.rgba.size(); p += 4) {
        std::fwrite(&image.rgba[p], 1, 3, file);
    }
    std::fclose(file);
}

// Draws one frame each way on a cleared back buffer and says how far they differ; false when the
// frames cannot be made or differ beyond rounding, or the peer disturbed the emulation.
bool CheckSameFrames() {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        std::fprintf(stderr, "brushes: no llvmpipe device with the Draw2D object\n");
        return false;
    }
    const Scene& scene = TheScene(500, false);
    IDirect3DDevice9* real = rig.base.device->Real();
    const auto clear = [&] { real->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0); };
    clear();
    const vx::testing::TestImage cleared = rig.base.device->ReadBack();
    clear();
    Draw2DFrame(rig, scene);
    const vx::testing::TestImage first = rig.base.device->ReadBack();
    clear();
    {
        Peer peer(rig);
        if (!peer.Ok()) {
            std::fprintf(stderr, "brushes: GL refused the vertex program\n");
            return false;
        }
        peer.Frame(scene);
    }
    const vx::testing::TestImage peer = rig.base.device->ReadBack();
    clear();
    Draw2DFrame(rig, scene);
    const vx::testing::TestImage again = rig.base.device->ReadBack();
    if (const char* folder = std::getenv("VX_BENCH_BRUSHES_FRAMES")) {
        Save(first, folder, "draw2d");
        Save(peer, folder, "directgl");
        Save(again, folder, "draw2d-again");
    }
    size_t background = 0;
    for (size_t p = 0; p < first.rgba.size(); p += 4) {
        background += std::equal(&first.rgba[p], &first.rgba[p + 3], &cleared.rgba[p]);
    }
    const Difference peerDiff = Compare(first, peer);
    const Difference againDiff = Compare(first, again);
    const size_t covered = first.rgba.size() / 4 - background;
    std::fprintf(
        stderr,
        "brushes: %zu of %zu pixels covered; direct GL differs in %zu (%zu by more than 2, largest %d), "
        "the Draw2D frame after it in %zu\n",
        covered, first.rgba.size() / 4, peerDiff.pixels, peerDiff.beyondRounding, peerDiff.largest,
        againDiff.pixels);
    // The two pixel-centre conventions differ by 1/128 pixel: colours may round one step apart, and a
    // few pixels on edges through pixel centres may go to the other shape.
    return covered > 0 && againDiff.pixels == 0 && peerDiff.beyondRounding * 1000 < covered;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const bool same = CheckSameFrames();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return same ? 0 : 2;
}
