// Lines on 1024 x 768 pixel buffers against cairo stroking the same lines without antialiasing on image
// surfaces of the same format: 10,000 random lines per iteration, one pixel and five pixels thick.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <random>
#include <vector>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"

namespace {

// The largest coordinate drawn is one less than each dimension, so both ends of every line lie
// inside the buffer.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kLines = 10000;

// The colour is 32 random bits, top byte included; BM_Cairo reads only the lower three bytes.
struct Line {
    int32_t x1, y1, x2, y2;
    uint32_t color;
};

// Built once, on the first call, and shared by all the benchmarks here. Both callers fetch it
// before their timed loop, so generating the lines isn't measured, and the fixed seed repeats the
// same list in each run.
const std::vector<Line>& Lines() {
    static const std::vector<Line> sLines = [] {
        std::mt19937 random(20261227);
        std::uniform_int_distribution<int32_t> x(0, kWidth - 1);
        std::uniform_int_distribution<int32_t> y(0, kHeight - 1);
        std::vector<Line> lines;
        for (int i = 0; i < kLines; ++i) {
            // A braced list is evaluated left to right, so the draws are taken in the order x1,
            // y1, x2, y2, colour. Function arguments would carry no such guarantee.
            lines.push_back({x(random), y(random), x(random), y(random), static_cast<uint32_t>(random())});
        }
        return lines;
    }();
    return sLines;
}

void BM_VXBuffer(benchmark::State& state, cVXBufferColorType::eColorType type, int32_t thickness) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    if (!buffer->Init(kWidth, kHeight, cVXBufferColorType::Standard(type))) {
        state.SkipWithError("buffer");
        return;
    }
    buffer->Fill(0, nullptr);
    const std::vector<Line>& lines = Lines();
    for (auto _ : state) {
        // One lock spans all 10,000 lines, so its cost is timed but spread over them. Unlock must
        // name the same flags.
        buffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockLine);
        for (const Line& line : lines) {
            buffer->DrawLine(line.x1, line.y1, line.x2, line.y2, line.color, thickness);
        }
        buffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockLine);
        benchmark::DoNotOptimize(buffer->GetColorSurfaceBits());
        // Together with the escaped pointer above, this makes the compiler treat the pixels as
        // read, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_Cairo(benchmark::State& state, cairo_format_t format, double thickness) {
    cairo_surface_t* surface = cairo_image_surface_create(format, kWidth, kHeight);
    cairo_t* context = cairo_create(surface);
    cairo_set_antialias(context, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(context, thickness);
    // Square caps extend the stroke by half its width beyond each end; cairo's default butt cap
    // would stop exactly at the end points.
    cairo_set_line_cap(context, CAIRO_LINE_CAP_SQUARE);
    // SOURCE replaces the destination pixels without blending.
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(context, 0, 0, 0);
    cairo_paint(context);
    // Pixel centres, so that a one-pixel line covers whole pixels.
    const double offset = thickness == 1.0 ? 0.5 : 0.0;
    const std::vector<Line>& lines = Lines();
    for (auto _ : state) {
        for (const Line& line : lines) {
            // Splits the packed colour into fractions of 255: 0x12FF8000 becomes red 1.0, green
            // 0.502 and blue 0, with 0x12 unused.
            cairo_set_source_rgb(context, ((line.color >> 16) & 0xFF) / 255.0,
                                 ((line.color >> 8) & 0xFF) / 255.0, (line.color & 0xFF) / 255.0);
            cairo_move_to(context, line.x1 + offset, line.y1 + offset);
            cairo_line_to(context, line.x2 + offset, line.y2 + offset);
            cairo_stroke(context);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    cairo_destroy(context);
    cairo_surface_destroy(surface);
}

// The last argument is the thickness. Each buffer run is paired with a cairo run of the same
// format and width, so a new case needs both.
BENCHMARK_CAPTURE(BM_VXBuffer, ARGB8888_1, cVXBufferColorType::kColorTypeARGB8888, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cairo, ARGB32_1, CAIRO_FORMAT_ARGB32, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VXBuffer, RGB565_1, cVXBufferColorType::kColorTypeRGB565, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cairo, RGB16_565_1, CAIRO_FORMAT_RGB16_565, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VXBuffer, ARGB8888_5, cVXBufferColorType::kColorTypeARGB8888, 5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cairo, ARGB32_5, CAIRO_FORMAT_ARGB32, 5.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VXBuffer, RGB565_5, cVXBufferColorType::kColorTypeRGB565, 5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cairo, RGB16_565_5, CAIRO_FORMAT_RGB16_565, 5.0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
