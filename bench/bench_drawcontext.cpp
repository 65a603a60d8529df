// Shapes and blits through a draw context and its software engine, against cairo and pixman doing the
// same work on the same sizes.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cstdint>
#include <vector>

#include "draw/VXDrawContext.h"
#include "draw/VXDrawSystem.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXFakeFrameWork.h"

namespace {

// Both engines draw on a target of this size, and Scene takes its coordinates modulo the same two
// numbers. A shape's starting point is therefore inside the target, while its far side may reach
// past the edge.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kShapes = 256;

// kAATriangles uses the same geometry as kTriangles; only the antialiasing setting made before the
// timed loop differs.
enum Shape { kRects, kLines, kEllipses, kTriangles, kAATriangles };

// Pseudo-random coordinates, six floats per shape, 1536 in all. The sequence depends only on the
// seed, so the two benchmarks that pass 7 draw the same shapes.
struct Scene {
    std::vector<float> values;  // per shape: x0, y0, x1, y1, x2, y2
    explicit Scene(uint32_t seed) {
        for (int i = 0; i < kShapes; ++i) {
            for (int k = 0; k < 3; ++k) {
                // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The shift
                // drops the low eight bits, which repeat with short periods in such a generator.
                // From seed 7 the first state is 3429651764; shifted it is 13397077, and modulo
                // 1024 that gives x0 = 85.
                seed = seed * 1103515245u + 12345u;
                const float x = static_cast<float>((seed >> 8) % kWidth);
                seed = seed * 1103515245u + 12345u;
                const float y = static_cast<float>((seed >> 8) % kHeight);
                values.push_back(x);
                values.push_back(y);
            }
        }
    }
};

// Members are destroyed in reverse order, so the framework, declared first, outlives the system,
// target and context.
struct Engine {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXDrawSystem> system{new cVXDrawSystem()};
    cKJAutoRefCount<cVXBuffer> target{new cVXBuffer()};
    cKJAutoRefCount<cVXDrawContext> context{new cVXDrawContext()};
    explicit Engine(cVXBufferColorType::eColorType type, int width = kWidth, int height = kHeight) {
        system->Init();
        framework.AddSystemService(system);
        target->Init(static_cast<uint32_t>(width), static_cast<uint32_t>(height), cVXBufferColorType::Standard(type));
        // The inner cast takes the raw pointer out of the reference holder, and the outer one
        // converts it to the interface.
        context->SetTarget(static_cast<cIVXBuffer*>(static_cast<cVXBuffer*>(target)));
        // The colour bytes 0x30, 0x80 and 0xC0 are those CairoShapes sets as red, green and blue,
        // so both sides paint the same colour.
        context->SetColor(0xFF3080C0u);
    }
    ~Engine() {
        // This body runs before any member is destroyed. Assigning an empty holder gives up the
        // context's reference while the system is still registered; the system is unregistered
        // next, while the framework still exists.
        context = cKJAutoRefCount<cVXDrawContext>();
        framework.RemoveSystemService(system);
    }
};

// Truncates towards zero. Scene's values are whole and non-negative, so nothing is lost on them.
int32_t I(float v) {
    return static_cast<int32_t>(v);
}

void DrawContextShapes(benchmark::State& state, cVXBufferColorType::eColorType type, Shape shape) {
    Engine engine(type);
    const Scene scene(7);
    cVXDrawContext& c = *engine.context;
    c.SetAntialiasing(shape == kAATriangles);
    for (auto _ : state) {
        for (int i = 0; i < kShapes; ++i) {
            // Shape i owns six consecutive values: shape 2 starts at index 12.
            const float* v = &scene.values[static_cast<size_t>(i) * 6];
            switch (shape) {
            // The smaller x and y of two points become the top left corner. Points (300, 200) and
            // (100, 500) give the rectangle from (100, 200) to (164, 248), matching cairo's 64 by
            // 48.
            case kRects: c.Fill({I(std::min(v[0], v[2])), I(std::min(v[1], v[3])), I(std::min(v[0], v[2])) + 64,
                                 I(std::min(v[1], v[3])) + 48}); break;
            case kLines: c.Line(I(v[0]), I(v[1]), I(v[2]), I(v[3])); break;
            case kEllipses: c.FillEllipse(I(v[0]), I(v[1]), I(v[0]) + 60, I(v[1]) + 40); break;
            case kTriangles:
            case kAATriangles: {
                // Only the shape's first point is used; the other two vertices are fixed offsets
                // from it, repeated in CairoShapes. Keep the two sets of offsets equal.
                const float tri[6] = {v[0], v[1], v[0] + 50, v[1] + 10, v[0] + 20, v[1] + 45};
                c.Draw(cIVXDrawContext::kFillTri, tri, 3);
                break;
            }
            }
        }
        benchmark::DoNotOptimize(engine.target->GetColorSurfaceBits());
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}

void CairoShapes(benchmark::State& state, cairo_format_t format, Shape shape) {
    cairo_surface_t* surface = cairo_image_surface_create(format, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, shape == kAATriangles ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0x30 / 255.0, 0x80 / 255.0, 0xC0 / 255.0);
    cairo_set_line_width(cr, 1.0);
    const Scene scene(7);
    for (auto _ : state) {
        for (int i = 0; i < kShapes; ++i) {
            const float* v = &scene.values[static_cast<size_t>(i) * 6];
            switch (shape) {
            case kRects:
                cairo_rectangle(cr, I(std::min(v[0], v[2])), I(std::min(v[1], v[3])), 64, 48);
                cairo_fill(cr);
                break;
            case kLines:
                // Whole coordinates in cairo lie on pixel edges. The half shifts the line onto
                // pixel centres, so a vertical line at x = 10 spans 10 to 11 and not 9.5 to 10.5.
                cairo_move_to(cr, I(v[0]) + 0.5, I(v[1]) + 0.5);
                cairo_line_to(cr, I(v[2]) + 0.5, I(v[3]) + 0.5);
                cairo_stroke(cr);
                break;
            case kEllipses:
                cairo_save(cr);
                // The unit circle is scaled to radii 30 and 20 about a centre moved by the same
                // amounts, so it fills the 60 by 40 box given to FillEllipse.
                cairo_translate(cr, I(v[0]) + 30, I(v[1]) + 20);
                cairo_scale(cr, 30, 20);
                cairo_arc(cr, 0, 0, 1, 0, 6.283185307);
                // Cairo transforms points as they are added and does not save the path with the
                // state, so the ellipse survives the restore and is filled next.
                cairo_restore(cr);
                cairo_fill(cr);
                break;
            case kTriangles:
            case kAATriangles:
                cairo_move_to(cr, v[0], v[1]);
                cairo_line_to(cr, v[0] + 50, v[1] + 10);
                cairo_line_to(cr, v[0] + 20, v[1] + 45);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            }
        }
        // Pending drawing must be finished before the surface's memory is looked at directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

enum BltKind { kPlain, kStretched, kTiled };

void DrawContextBlts(benchmark::State& state, BltKind kind) {
    Engine engine(cVXBufferColorType::kColorTypeARGB8888);
    cKJAutoRefCount<cVXBuffer> source(new cVXBuffer());
    source->Init(256, 256, cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888));
    source->Fill(0xFF102030u);
    cIVXBuffer* src = static_cast<cIVXBuffer*>(static_cast<cVXBuffer*>(source));
    cVXDrawContext& c = *engine.context;
    for (auto _ : state) {
        switch (kind) {
        case kPlain: c.Blt(src, {0, 0, 256, 256}, {100, 100, 356, 356}); break;
        case kStretched: c.Blt(src, {0, 0, 256, 256}, {0, 0, 512, 512}); break;
        // A 64 by 64 tile over 512 by 512 takes 8 by 8 = 64 copies.
        case kTiled: c.BltTiled(src, {0, 0, 64, 64}, {0, 0, 512, 512}, 0, 0); break;
        }
        benchmark::DoNotOptimize(engine.target->GetColorSurfaceBits());
    }
}

void PixmanBlts(benchmark::State& state, BltKind kind) {
    // The pixman images use these two vectors' memory without copying it, so the vectors must
    // outlive the images and must not be resized.
    std::vector<uint32_t> dst(static_cast<size_t>(kWidth) * kHeight);
    std::vector<uint32_t> srcBits(256 * 256, 0xFF102030u);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, srcBits.data(), 256 * 4);
    // The tile shares srcBits. Its stride stays 256 * 4 = 1024 bytes, so it is the top left 64 by
    // 64 corner of the larger image.
    pixman_image_t* tile = pixman_image_create_bits(PIXMAN_a8r8g8b8, 64, 64, srcBits.data(), 256 * 4);
    if (kind == kStretched) {
        pixman_transform_t t;
        // A pixman transform maps destination to source coordinates, so 0.5 doubles the size: 512
        // destination pixels span 256 source pixels.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_transform(s, &t);
        pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    // Without the repeat, pixels outside the 64 by 64 tile would read as transparent.
    pixman_image_set_repeat(tile, PIXMAN_REPEAT_NORMAL);
    for (auto _ : state) {
        switch (kind) {
        case kPlain: pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 100, 100, 256, 256); break;
        // The source pixels have alpha 0xFF, so OVER leaves the same result as SRC would.
        case kStretched: pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, 512, 512); break;
        case kTiled: pixman_image_composite32(PIXMAN_OP_SRC, tile, nullptr, d, 0, 0, 0, 0, 0, 0, 512, 512); break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(tile);
    pixman_image_unref(s);
    pixman_image_unref(d);
}

// Registers four benchmarks, each draw context run followed by its cairo peer in the matching
// format. The last line has no semicolon because the use supplies it.
#define VX_SHAPES(name, shape)                                                                              \
    BENCHMARK_CAPTURE(DrawContextShapes, name##_ARGB8888, cVXBufferColorType::kColorTypeARGB8888, shape);   \
    BENCHMARK_CAPTURE(CairoShapes, name##_ARGB8888, CAIRO_FORMAT_ARGB32, shape);                            \
    BENCHMARK_CAPTURE(DrawContextShapes, name##_RGB565, cVXBufferColorType::kColorTypeRGB565, shape);       \
    BENCHMARK_CAPTURE(CairoShapes, name##_RGB565, CAIRO_FORMAT_RGB16_565, shape)

VX_SHAPES(Rects, kRects);
VX_SHAPES(Lines, kLines);
VX_SHAPES(Ellipses, kEllipses);
VX_SHAPES(Triangles, kTriangles);
VX_SHAPES(AntialiasedTriangles, kAATriangles);

BENCHMARK_CAPTURE(DrawContextBlts, Plain, kPlain);
BENCHMARK_CAPTURE(PixmanBlts, Plain, kPlain);
BENCHMARK_CAPTURE(DrawContextBlts, Stretched, kStretched);
BENCHMARK_CAPTURE(PixmanBlts, Stretched, kStretched);
BENCHMARK_CAPTURE(DrawContextBlts, Tiled, kTiled);
BENCHMARK_CAPTURE(PixmanBlts, Tiled, kTiled);

}  // namespace

BENCHMARK_MAIN();
