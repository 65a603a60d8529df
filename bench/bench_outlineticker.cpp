// The overlay controls against the bare work they come down to, in one run:
// - the outline window building its fill rows for a 64-vertex star and filling it into a 512 x 512 private
//   buffer, against cairo 1.16 filling the same path (even-odd, no antialiasing) on a 512 x 512 image;
// - one text ticker step on a 640-wide, 20-row buffer, against memmove of the buffer's rows (the bound);
// - 1,000,000 pie menu CalcItem calls against a bare sqrtf + atan2f loop.
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "draw/VXGraphicSystem.h"
#include "ui/controls/VXWinOutline.h"
#include "ui/controls/VXWinPieMenu.h"
#include "ui/controls/VXWinTextTicker.h"

namespace {

constexpr uint32_t kFontID = 0x68963C4C;
// The star is centred on (256, 256) with points at most 250 away, so its coordinates stay between
// 6 and 506 and a square of this side never clips it. The outline windows and the cairo surface
// share the constant, so they must change together.
constexpr int32_t kSide = 512;
constexpr int32_t kTickerWidth = 640;
constexpr int kCalcCalls = 1000000;

// The base class is built before this initializer runs, so Start can be called here, and its
// result is kept in the member.
struct Program : vx::bench::ControlsProgram {
    bool started = Start(kFontID);
};

// Even indices lie on the outer radius and odd ones on the inner, which gives 32 spikes running
// clockwise from the top. Index 0 gives (256, 6), index 1 gives (267, 147) and index 16 gives
// (506, 256). The points are rounded to whole pixels here, so the window and cairo get identical
// corners.
std::vector<cKJPoint> Star() {
    std::vector<cKJPoint> points;
    for (int32_t index = 0; index < 64; ++index) {
        const double angle = 6.283185307179586 * double(index) / 64.0;
        const double radius = index % 2 == 0 ? 250.0 : 110.0;
        points.push_back({int32_t(std::lround(256.0 + radius * std::sin(angle))),
                          int32_t(std::lround(256.0 - radius * std::cos(angle)))});
    }
    return points;
}

void OutlineStarFill(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    cKJAutoRefCount<cVXWin> holder(new cVXWin());
    holder->SetArea(0, 0, kSide, kSide);
    main->ChildAdd(holder);
    // The private buffer is requested before the recursive call below hands out the buffers, so
    // the holder has its own 512 x 512 target by the time the outline is added to it.
    holder->SetFlag(cIVXWin::kWinFlagPBuff, true);
    main->SetBufferToDrawToRecursive();
    cKJAutoRefCount<cVXWinOutline> outline(new cVXWinOutline());
    outline->SetArea(0, 0, kSide, kSide);
    holder->ChildAdd(outline);
    // The outline joined the tree after the recursive pass over the main window, so it has to be
    // given its buffer separately. Only then is its draw context asked for.
    outline->SetBufferToDrawTo();
    const std::vector<cKJPoint> star = Star();
    cIVXDrawContext* context = outline->GetDrawContext();
    if (context == nullptr) {
        state.SkipWithError("the outline has no draw context");
        return;
    }
    for (auto _ : state) {
        // The polygon is handed over again in each iteration, so that the building of the rows is
        // timed together with the fill.
        outline->SetShapePoly(int32_t(star.size()), star.data(), false, false);
        outline->SetFlags(cIVXWinOutline::kOutlineFlagPoly | cIVXWinOutline::kOutlineFlagFill);
        outline->VXPaint();
        // Flushing inside the loop charges the drawing to the iteration that issued it.
        context->Flush();
    }
    // The windows are taken out from the inside outwards. The program is shared, so a window left
    // in the main window would still be there for the benchmarks that follow.
    holder->ChildRemove(outline);
    main->ChildRemove(holder);
}
BENCHMARK(OutlineStarFill)->Unit(benchmark::kMicrosecond);

// The first half of the above alone: the polygon copied and its fill rows built.
void OutlineStarRows(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    cKJAutoRefCount<cVXWinOutline> outline(new cVXWinOutline());
    outline->SetArea(0, 0, kSide, kSide);
    main->ChildAdd(outline);
    const std::vector<cKJPoint> star = Star();
    for (auto _ : state) {
        // There is no VXPaint in this loop. The row count is read only to give the optimizer a
        // result that it must keep.
        outline->SetShapePoly(int32_t(star.size()), star.data(), false, false);
        benchmark::DoNotOptimize(outline->ScanlineRowCount());
    }
    main->ChildRemove(outline);
}
BENCHMARK(OutlineStarRows)->Unit(benchmark::kMicrosecond);

void CairoStarFill(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cairo = cairo_create(surface);
    // The fill rule and the missing antialiasing set what is compared: whole pixels inside or
    // outside the path, with no coverage to compute at the edges.
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cairo, 0.0, 1.0, 0.0);
    const std::vector<cKJPoint> star = Star();
    for (auto _ : state) {
        // cairo_fill clears the current path, so the path has to be built anew in each iteration,
        // just as the outline gets its polygon again.
        cairo_move_to(cairo, star[0].x, star[0].y);
        for (size_t index = 1; index < star.size(); ++index) {
            cairo_line_to(cairo, star[index].x, star[index].y);
        }
        cairo_close_path(cairo);
        cairo_fill(cairo);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}
BENCHMARK(CairoStarFill)->Unit(benchmark::kMicrosecond);

// The ticker's font: DejaVu Sans at the size whose character height is 20 rows.
cKJAutoRefCount<cIVXFont> TwentyRowFont() {
    cKJAutoRefCount<cIVXFont> font;
    // Sizes are tried upwards from 10, and the first one at least 20 rows high wins. A failed
    // acquire also ends the loop and returns a null font. If no size reaches 20 rows, the font of
    // size 39 is returned.
    for (uint32_t size = 10; size < 40; ++size) {
        *font.AsPPTypeParam() = KJ::FO()->FontAcquire(
            cKJString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), size, 0, false);
        if (font == nullptr || font->CharHeight(nullptr, 0) >= 20) {
            break;
        }
    }
    return font;
}

void TickerStep(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    cKJAutoRefCount<cVXWinTextTicker> ticker(new cVXWinTextTicker());
    ticker->SetFont(TwentyRowFont());
    ticker->SetArea(0, 0, kTickerWidth, 20);
    main->ChildAdd(ticker);
    cKJAutoRefCount<cKJString> text(new cKJString("Ticker news that keeps scrolling by, step after step. "));
    // The buffer is fetched before the message is added because the text and background colours
    // must be in that buffer's own pixel format.
    cIVXBuffer* buffer = ticker->GetTickerBuffer();
    ticker->AddMessage(text, buffer->ConvertRGBValueToNative(255, 255, 255),
                       buffer->ConvertRGBValueToNative(0, 0, 80), cIVXWinTextTicker::kTickerFlagUnderline,
                       nullptr, nullptr);
    for (auto _ : state) {
        ticker->DoDraw();
    }
    // Depth and row count are reported so that the figure can be set beside that of MemmoveRows,
    // whose cost depends on the same two values.
    state.counters["bits per pixel"] = double(buffer->GetBitsPerPixel());
    state.counters["rows"] = double(buffer->Height());
    main->ChildRemove(ticker);
}
BENCHMARK(TickerStep);

void MemmoveRows(benchmark::State& state) {
    // The same rows as the ticker's buffer: 640 pixels of the screen's depth, 20 rows.
    Program* shared = vx::bench::SharedProgram<Program>();
    // Without a display this benchmark still runs, at an assumed 2 bytes per pixel. The stride is
    // then 1280 bytes, the shift 4, and each row moves 1276 bytes.
    const uint32_t bytesPerPixel =
        shared != nullptr ? uint32_t(KJ::GS()->GetScreenColorType().bitsPerPixel / 8) : 2;
    const size_t stride = size_t(kTickerWidth) * bytesPerPixel;
    std::vector<uint8_t> rows(stride * 20, 0x5A);
    const size_t shift = 2 * bytesPerPixel;
    for (auto _ : state) {
        for (size_t row = 0; row < 20; ++row) {
            // Source and destination overlap, so memcpy would be undefined here. Each row is
            // shifted left by two pixels, and the last two keep their old contents.
            std::memmove(rows.data() + row * stride, rows.data() + row * stride + shift, stride - shift);
        }
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    state.counters["bits per pixel"] = double(bytesPerPixel * 8);
}
BENCHMARK(MemmoveRows);

// An eight-item menu popped up at (300, 240) of the main window.
cKJAutoRefCount<cVXWinPieMenu> EightItemMenu() {
    cKJAutoRefCount<cVXWinPieMenu> menu(new cVXWinPieMenu());
    const char* captions[] = {"North", "NE", "East", "SE", "South", "SW", "West", "NW"};
    for (const char* caption : captions) {
        menu->InsertString(cKJString(caption), nullptr);
    }
    menu->BeginPopupWindow(300, 240, 0, 1);
    return menu;
}

// Window points spread over 512 x 512 pixels around the menu.
int32_t PointX(int call) {
    // The mask keeps the result in 0 to 511. The factors 7 and 13 are odd, so each coordinate
    // takes all 512 values before it repeats, and the pairs repeat after 512 calls. Call 100 gives
    // (188, 276).
    return (call * 7) & 511;
}
int32_t PointY(int call) {
    return (call * 13) & 511;
}

void PieCalcItem(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cKJAutoRefCount<cVXWinPieMenu> menu = EightItemMenu();
    int64_t sum = 0;
    for (auto _ : state) {
        for (int call = 0; call < kCalcCalls; ++call) {
            // The results are added up so that no call can be dropped as unused. The same point
            // functions serve the bare loop, so their cost is in both figures.
            sum += menu->CalcItem(PointX(call), PointY(call));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(PieCalcItem)->Unit(benchmark::kMillisecond);

// The same points measured from the same centre.
void BareSqrtAtan2(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cKJAutoRefCount<cVXWinPieMenu> menu = EightItemMenu();
    // The test points are relative to the menu window, so the press position is turned into window
    // coordinates by subtracting the window's corner.
    const int32_t centerX = menu->GetPopupDownX() - menu->GetPopupX();
    const int32_t centerY = menu->GetPopupDownY() - menu->GetPopupY();
    float sum = 0.0f;
    for (auto _ : state) {
        for (int call = 0; call < kCalcCalls; ++call) {
            const float dx = float(PointX(call) - centerX);
            const float dy = float(PointY(call) - centerY);
            // With dx first and dy negated, the angle is zero straight up and grows clockwise,
            // since y runs downwards. A point directly to the right gives a quarter turn. The sum
            // only keeps the work alive, so its rounding does not matter.
            sum += std::sqrt(dx * dx + dy * dy) + std::atan2(dx, -dy);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BareSqrtAtan2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
