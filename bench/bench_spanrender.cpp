// The span renderers over full-screen span lists (1024 x 768, one span per row) into ARGB8888 and
// RGB565 against pixman filling and compositing the same area: solid fills against pixman_fill,
// constant-alpha blends against an OVER composite of a solid source, gradients against pixman's
// linear gradients (SRC, and OVER for the alpha gradient). The shape helpers FillEllipse and
// DrawTriangle against cairo's aliased fills of the same shapes on an image surface.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "draw/KJSpanList.h"
#include "draw/VXBuffer.h"
#include "draw/VXSpanRender.h"
#include "framework/KJAutoRefCount.h"

namespace {

using namespace nVXDrawSoftRender;

// Compares this library's software drawing with pixman for spans and with cairo for shapes. Each
// span case draws one whole screen per iteration into memory laid out the same way for both sides,
// and a fill kind picks matching operations in the two switches. The shape cases draw one shared
// random list, so both libraries get the same geometry and colours. Targets are set up before the
// timed loop and not cleared between iterations, so blends work on what the previous iteration
// left.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

const std::vector<uint32_t>& FullScreen() {
    static const std::vector<uint32_t> sSpans = [] {
        std::vector<uint32_t> spans;
        for (uint32_t y = 0; y < kHeight; ++y) {
            // A span is two words, start and end, each with the row in the high 16 bits and x in
            // the low 16. The end is one past the last pixel: row 2 gives 0x00020000 and
            // 0x00020400.
            spans.push_back(y << 16);
            spans.push_back((y << 16) + kWidth);
        }
        return spans;
    }();
    return sSpans;
}

struct Target {
    // The storage is 32-bit words at either depth, which gives pixman the alignment it needs:
    // 786432 words for 4 bytes per pixel, 393216 for 2. desc points into this vector, so the
    // vector must not be resized.
    explicit Target(uint32_t bytes) : memory(size_t{kWidth} * kHeight * bytes / 4, 0x12345678) {
        desc.pixels = memory.data();
        desc.stride = static_cast<int32_t>(kWidth * bytes);
        desc.width = kWidth;
        desc.height = kHeight;
        desc.bytesPerPixel = bytes;
    }
    std::vector<uint32_t> memory;
    cVXBufferSurfaceDesc desc;
};

cGradientInfo Gradient() {
    cGradientInfo g;
    for (int k = 0; k < 4; ++k) {
        // Values are 16.16 fixed point. The four channels start at 40, 70, 100 and 130; each gains
        // 100 across a row (a step of 6553600 / 1024 = 6400) and 60 down the screen (3932160 / 768
        // = 5120).
        g.value[k] = (40 + 30 * k) << 16;
        g.dx[k] = (100 << 16) / kWidth;
        g.dy[k] = (60 << 16) / kHeight;
    }
    return g;
}

enum eFill { kSolid, kAlpha, kGradient, kAlphaGradient };

// bytes must fit the renderer R, 4 for cSpanRender8888 and 2 for cSpanRender565; nothing here
// checks it.
template <class R> void BM_Span(benchmark::State& state, uint32_t bytes, eFill fill) {
    R renderer;
    Target target(bytes);
    const auto& spans = FullScreen();
    // Two words make one span, so the count is half the vector's size.
    const uint32_t count = static_cast<uint32_t>(spans.size() / 2);
    const cGradientInfo g = Gradient();
    for (auto _ : state) {
        switch (fill) {
        case kSolid:
            renderer.RenderSolid(spans.data(), count, target.desc, 0xFF336699);
            break;
        case kAlpha:
            renderer.RenderAlpha(spans.data(), count, target.desc, 0xFF336699, 0x80336699);
            break;
        case kGradient:
            renderer.RenderGradient(spans.data(), count, target.desc, g);
            break;
        case kAlphaGradient:
            renderer.RenderAlphaGradient(spans.data(), count, target.desc, g);
            break;
        }
        // Letting the pointer escape and then clobbering memory makes the compiler treat the
        // pixels as read, so the stores cannot be dropped.
        benchmark::DoNotOptimize(target.memory.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_Pixman(benchmark::State& state, uint32_t bytes, eFill fill) {
    Target target(bytes);
    const pixman_format_code_t format = bytes == 4 ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5;
    // The image draws straight into target's memory and does not own it, so target must outlive
    // dest. The stride here is in bytes.
    pixman_image_t* dest = pixman_image_create_bits(format, kWidth, kHeight, target.memory.data(), kWidth * bytes);
    // Channels are 16 bits wide, so each byte of 0x80336699 is doubled: 0x33 becomes 0x3333 and
    // the alpha 0x80 becomes 0x8080.
    const pixman_color_t colour = {0x3333, 0x6666, 0x9999, 0x8080};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    // The first stop holds Gradient()'s start values in the high byte (40 is 0x28, so 0x2800); the
    // second is 100 higher in each channel (140 is 0x8c).
    pixman_gradient_stop_t stops[2] = {{pixman_int_to_fixed(0), {0x2800, 0x4600, 0x6400, 0x8200}},
                                       {pixman_int_to_fixed(1), {0x8c00, 0xaa00, 0xc800, 0xe600}}};
    pixman_point_fixed_t p1 = {0, 0}, p2 = {pixman_int_to_fixed(kWidth), pixman_int_to_fixed(kHeight)};
    pixman_image_t* linear = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
    for (auto _ : state) {
        switch (fill) {
        case kSolid:
            // pixman_fill counts its stride in 32-bit words, 1024 or 512 here, and takes a raw
            // pixel. In RGB565 the colour 0x336699 packs to 6, 25 and 19, which is 0x3333.
            pixman_fill(target.memory.data(), kWidth * int(bytes) / 4, int(bytes) * 8, 0, 0, kWidth, kHeight,
                        bytes == 4 ? 0xFF336699 : 0x3333);
            break;
        case kAlpha:
            pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
            break;
        case kGradient:
            pixman_image_composite32(PIXMAN_OP_SRC, linear, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
            break;
        case kAlphaGradient:
            pixman_image_composite32(PIXMAN_OP_OVER, linear, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
            break;
        }
        benchmark::DoNotOptimize(target.memory.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(linear);
    pixman_image_unref(solid);
    pixman_image_unref(dest);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Plain functions around the template give BENCHMARK_CAPTURE a simple name to build the
// benchmark's name from.
void BM_Span8888(benchmark::State& state, uint32_t bytes, eFill fill) { BM_Span<cSpanRender8888>(state, bytes, fill); }
void BM_Span565(benchmark::State& state, uint32_t bytes, eFill fill) { BM_Span<cSpanRender565>(state, bytes, fill); }

// Registers each library case next to its pixman bound at the same depth. The enumerator is pasted
// into the case name, as in 8888_kSolid, and the last line leaves its semicolon to the caller.
#define VX_SPAN_BENCH(fill)                                                                                  \
    BENCHMARK_CAPTURE(BM_Span8888, 8888_##fill, 4, fill);                                                  \
    BENCHMARK_CAPTURE(BM_Pixman, 8888_##fill, 4, fill);                                                     \
    BENCHMARK_CAPTURE(BM_Span565, 565_##fill, 2, fill);                                                    \
    BENCHMARK_CAPTURE(BM_Pixman, 565_##fill, 2, fill)

VX_SPAN_BENCH(kSolid);
VX_SPAN_BENCH(kAlpha);
VX_SPAN_BENCH(kGradient);
VX_SPAN_BENCH(kAlphaGradient);

// ---- shapes ----

constexpr int kShapes = 1000;

struct Shape {
    float c[6];
    uint32_t colour;
};

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> sShapes = [] {
        // The fixed seed gives the same shapes on each run, so results can be compared between
        // runs.
        std::mt19937 rng(311);
        std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight), size(4, 200);
        std::vector<Shape> shapes;
        for (int i = 0; i < kShapes; ++i) {
            Shape s;
            // The initialisers run from left to right, so reordering them changes the whole list.
            // For cx 100, cy 50, w 40 and h 30, the box is (100, 50) to (140, 80) and the
            // triangle's third corner is (80, 60).
            const float cx = x(rng), cy = y(rng), w = size(rng), h = size(rng);
            s.c[0] = cx;
            s.c[1] = cy;
            s.c[2] = cx + w;
            s.c[3] = cy + h;
            s.c[4] = cx - w / 2;
            s.c[5] = cy + h / 3;
            // Alpha is forced to 0xFF because the cairo side sets an opaque source.
            s.colour = static_cast<uint32_t>(rng()) | 0xFF000000;
            shapes.push_back(s);
        }
        return shapes;
    }();
    return sShapes;
}

void BM_HelperShapes(benchmark::State& state, bool ellipses) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    buffer->Init(kWidth, kHeight, {cVXBufferColorType::kColorTypeARGB8888, 32});
    for (auto _ : state) {
        for (const Shape& s : Shapes()) {
            if (ellipses)
                FillEllipse(buffer, int32_t(s.c[0]), int32_t(s.c[1]), int32_t(s.c[2]), int32_t(s.c[3]), s.colour);
            else
                DrawTriangle(buffer, s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.colour);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_CairoShapes(benchmark::State& state, bool ellipses) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (auto _ : state) {
        for (const Shape& s : Shapes()) {
            cairo_set_source_rgb(cr, ((s.colour >> 16) & 0xFF) / 255.0, ((s.colour >> 8) & 0xFF) / 255.0,
                                 (s.colour & 0xFF) / 255.0);
            if (ellipses) {
                // Coordinates are truncated as in the FillEllipse call, and the added 1 takes in
                // the last column and row. From 100.7 to 140.9 gives l = 100 and r = 141, so
                // centre 120.5 and radius 20.5.
                const double l = int32_t(s.c[0]), t = int32_t(s.c[1]), r = int32_t(s.c[2]) + 1.0,
                             b = int32_t(s.c[3]) + 1.0;
                cairo_save(cr);
                cairo_translate(cr, (l + r) / 2, (t + b) / 2);
                cairo_scale(cr, (r - l) / 2, (b - t) / 2);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                // Restoring resets the matrix but keeps the path, whose points were already
                // transformed when added, so the fill below still paints the ellipse.
                cairo_restore(cr);
            } else {
                cairo_move_to(cr, s.c[0], s.c[1]);
                cairo_line_to(cr, s.c[2], s.c[3]);
                cairo_line_to(cr, s.c[4], s.c[5]);
                cairo_close_path(cr);
            }
            // Filling also clears the path, so the next shape starts from an empty one.
            cairo_fill(cr);
        }
        // Finishes any pending drawing inside the timed loop, so that its cost is counted.
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * kShapes);
}

BENCHMARK_CAPTURE(BM_HelperShapes, FillEllipse, true);
BENCHMARK_CAPTURE(BM_CairoShapes, FillEllipse, true);
BENCHMARK_CAPTURE(BM_HelperShapes, DrawTriangle, false);
BENCHMARK_CAPTURE(BM_CairoShapes, DrawTriangle, false);

} // namespace

BENCHMARK_MAIN();
