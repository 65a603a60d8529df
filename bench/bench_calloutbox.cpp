// The callout box: a full layout (measure, place, render into the cache) of a box with a title and a text of
// three lines each at width 240 and a nine-part frame, against the same measuring and painting done with
// Pango and Cairo (DejaVu Sans at 11 pixels, the frame's tiled cells as CAIRO_EXTEND_REPEAT patterns on an
// ARGB32 surface of the box's size); and the placement alone, with the cache kept, against a bare
// recomputation of the same arithmetic. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>

#include "bench/VXBenchWindowProgram.h"
#include "family/common/ui/QVWinCalloutBox.h"
#include "text/KJString.h"

namespace {

constexpr uint32_t kSystemFontID = 0x68963C4C;
// The side of one square frame cell. It also sets the corner size in the Cairo painting and both
// cell measures given to BarePlace.
constexpr int32_t kCell = 16;
constexpr const char* kTitle =
    "A title that the callout box has to wrap over three lines at the width of two "
    "hundred and forty pixels";
constexpr const char* kText = "The text below the title, also long enough to take three lines of the box at "
                              "its usual width of 240 pixels.";

// Columns and rows run from 0 to 4, so red and green run from 20 to 180 and fit their bytes. Blue
// is fixed at 0x80, so no cell colour can equal the magenta key.
uint32_t CellColor(int32_t column, int32_t row) {
    return 0xFF000080u | uint32_t(column * 40 + 20) << 16 | uint32_t(row * 40 + 20) << 8;
}

// The frame image: 5 x 5 cells of 16 pixels, each in its own colour, with a keyed-out magenta corner.
uint32_t FramePixel(int32_t x, int32_t y) {
    // Integer division picks the cell: x 15 is still in column 0, x 16 starts column 1. Only a 2
    // by 2 pixel patch is keyed out.
    return x < 2 && y < 2 ? 0xFFFF00FFu : CellColor(x / kCell, y / kCell);
}

// Holds the one box that the benchmarks work on, so a point or layout set by one benchmark is
// still there when the next starts.
struct Program : vx::bench::ControlsProgram {
    cKJAutoRefCount<cVXBuffer> frame;
    cKJAutoRefCount<cQVWinCalloutBox> box;
    bool started = false;

    Program() {
        started = Start(kSystemFontID);
        if (!started) {
            return;
        }
        frame = vx::bench::FilledImage(5 * kCell, 5 * kCell, FramePixel);
        box = new cQVWinCalloutBox(program.Manager(), program.Manager()->GetKeyboard());
        box->SetBackgroundImage(frame, 8, 3);
        box->SetTitle(cKJString(kTitle));
        box->SetText(cKJString(kText));
        box->SetPointOfInterest({320, 240});
        cIVXWin* main = program.Manager()->GetMainWindow();
        main->SetArea(0, 0, 640, 480);
        // Start-up counts as successful only if the box was added and already has a cache buffer,
        // which the benchmarks use without a null test.
        started = main->ChildAdd(box) && box->GetCacheBuffer() != nullptr;
    }
};

// SkipWithError only marks the run and does not leave the benchmark function, so each caller must
// return by itself when this gives null.
Program* Shared(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the window program did not start (run under xvfb-run -a)");
    }
    return shared;
}

void CalloutFullLayout(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    cQVWinCalloutBox* box = shared->box;
    for (auto _ : state) {
        // Marks the measuring as out of date before each RecalcLayout, so that an iteration does
        // not just find the previous layout still valid.
        box->SetDirtyFlag(cQVWinCalloutBox::kDirtyMeasure);
        box->RecalcLayout();
        benchmark::DoNotOptimize(box->GetCacheBuffer());
    }
    const int32_t line = shared->font->GetLineHeight();
    // Line counts come from whole division of the text heights by the line height, so a height of
    // 38 with lines of 12 gives 3. The Pango benchmark prints the same label, which lets the
    // wrapping be compared.
    state.SetLabel("title " + std::to_string(box->GetTitleRect().Height() / line) + " lines, text " +
                   std::to_string(box->GetTextRect().Height() / line) + " lines");
}
BENCHMARK(CalloutFullLayout)->Unit(benchmark::kMicrosecond);

// The peer: the title and text measured by Pango at width 240, the frame and texts painted by Cairo into an
// ARGB32 surface of the box's size, with the box's own body and tail rectangles.
void PangoCairoFullLayout(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    cQVWinCalloutBox* box = shared->box;
    // The box's rectangles are shifted by the window's corner, because the Cairo surface has its
    // origin there. With the window at 200 and the body at 224, the body starts at 24 on the
    // surface.
    const cKJRect window = box->GetWindowRect();
    const cKJRect body{box->GetBodyRect().left - window.left, box->GetBodyRect().top - window.top,
                       box->GetBodyRect().right - window.left, box->GetBodyRect().bottom - window.top};
    const cKJRect tail{box->GetTailRect().left - window.left, box->GetTailRect().top - window.top,
                       box->GetTailRect().right - window.left, box->GetTailRect().bottom - window.top};

    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5 * kCell, 5 * kCell);
    uint8_t* pixels = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int32_t y = 0; y < 5 * kCell; ++y) {
        for (int32_t x = 0; x < 5 * kCell; ++x) {
            const uint32_t pixel = FramePixel(x, y);
            // Magenta is the box's colour key: transparent here.
            reinterpret_cast<uint32_t*>(pixels + y * stride)[x] = pixel == 0xFFFF00FFu ? 0u : pixel;
        }
    }
    // The pixels were written straight into the surface's memory, and Cairo has to be told before
    // it draws from them.
    cairo_surface_mark_dirty(image);
    cairo_pattern_t* patterns[5][5] = {};
    for (int32_t row = 0; row < 5; ++row) {
        for (int32_t column = 0; column < 5; ++column) {
            // Each cell gets a surface of its own so that the repeat tiles that single cell; a
            // pattern over the whole image would repeat all 25.
            cairo_surface_t* cell =
                cairo_surface_create_for_rectangle(image, column * kCell, row * kCell, kCell, kCell);
            patterns[row][column] = cairo_pattern_create_for_surface(cell);
            cairo_pattern_set_extend(patterns[row][column], CAIRO_EXTEND_REPEAT);
            // The pattern keeps its own reference to the cell surface, so only the local one is
            // dropped here.
            cairo_surface_destroy(cell);
        }
    }
    cairo_surface_t* target =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, window.Width(), window.Height());
    cairo_t* cr = cairo_create(target);
    PangoLayout* titleLayout = pango_cairo_create_layout(cr);
    PangoLayout* textLayout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    // An absolute size is in device units, so the text is 11 pixels high whatever the resolution
    // setting; a size in points would be scaled by it.
    pango_font_description_set_absolute_size(description, 11 * PANGO_SCALE);
    for (PangoLayout* layout : {titleLayout, textLayout}) {
        pango_layout_set_font_description(layout, description);
        pango_layout_set_width(layout, 240 * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }

    // Fills a rectangle with repeats of one cell. The matrix maps surface positions to pattern
    // positions, so subtracting left and top starts the tiling at the rectangle's corner: with
    // left 24, x 24 reads cell pixel 0 and x 40 reads pixel 0 again. An empty or inverted
    // rectangle draws nothing, which covers a band with no height.
    auto tiled = [&](int32_t column, int32_t row, double left, double top, double right, double bottom) {
        if (right <= left || bottom <= top) {
            return;
        }
        cairo_matrix_t matrix;
        cairo_matrix_init_translate(&matrix, -left, -top);
        cairo_pattern_set_matrix(patterns[row][column], &matrix);
        cairo_set_source(cr, patterns[row][column]);
        cairo_rectangle(cr, left, top, right - left, bottom - top);
        cairo_fill(cr);
    };
    // Copies a block of cells unscaled. The whole image is shifted until the wanted cell lands on
    // x, y: for column 3 at x 224 the image starts at 176, and 176 + 48 is 224. The rectangle then
    // keeps the other cells out.
    auto copied = [&](int32_t column, int32_t row, int32_t columns, int32_t rows, double x, double y) {
        cairo_set_source_surface(cr, image, x - column * kCell, y - row * kCell);
        cairo_rectangle(cr, x, y, columns * kCell, rows * kCell);
        cairo_fill(cr);
    };
    // Together with a cell at the top and one at the bottom, these two heights make up the body.
    // For a body of 100 and a title band of 45 they are 29 and 39, and 16 + 29 + 39 + 16 is 100.
    const int32_t band = box->GetTitleBandHeight() - kCell;
    const int32_t lower = body.Height() - kCell - box->GetTitleBandHeight();
    int32_t lines = 0;
    for (auto _ : state) {
        int titleWidth = 0, titleHeight = 0, textWidth = 0, textHeight = 0;
        // Setting the text again discards the layout's stored lines, so the size query below wraps
        // and measures anew in every iteration.
        pango_layout_set_text(titleLayout, kTitle, -1);
        pango_layout_get_pixel_size(titleLayout, &titleWidth, &titleHeight);
        pango_layout_set_text(textLayout, kText, -1);
        pango_layout_get_pixel_size(textLayout, &textWidth, &textHeight);
        const int32_t contentWidth = std::max(titleWidth + 4, textWidth);
        const int32_t contentHeight = titleHeight + 4 + textHeight + 2;

        // The source operator overwrites the surface with transparent pixels. Painting the same
        // colour with the over operator would leave the previous iteration's picture in place.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // Image row 1 fills the body from below the top cell to the end of the title band, and row
        // 2 continues from there to the bottom cell, so the two meet without a gap.
        for (const auto& [row, top, bottom] :
             {std::tuple{1, body.top + kCell, body.top + kCell + band},
              std::tuple{2, body.bottom - kCell - lower, body.bottom - kCell}}) {
            tiled(0, row, body.left, top, body.left + kCell, bottom);
            tiled(3, row, body.right - kCell, top, body.right, bottom);
            tiled(1, row, body.left + kCell, top, body.right - kCell, bottom);
        }
        copied(0, 0, 1, 1, body.left, body.top);
        copied(3, 0, 1, 1, body.right - kCell, body.top);
        copied(0, 3, 1, 1, body.left, body.bottom - kCell);
        copied(3, 3, 1, 1, body.right - kCell, body.bottom - kCell);
        tiled(1, 0, body.left + kCell, body.top, body.right - kCell, body.top + kCell);
        tiled(1, 3, body.left + kCell, body.bottom - kCell, body.right - kCell, body.bottom);
        // One cell wide and two high, the shape BarePlace gives the tail on sides 1 and 3.
        copied(4, 2, 1, 2, tail.left, tail.top);

        // Centres the content between margins of 8 pixels. For a body 260 wide and content of 240
        // this adds (260 - 16 - 240) / 2 = 2, so the text starts 10 pixels in; content that is too
        // wide stays at the left margin.
        const int32_t x = body.left + 8 + std::max(0, (body.Width() - 16 - contentWidth) / 2);
        const int32_t y = body.top + (body.Height() - contentHeight) / 2;
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, x, y + 1);
        pango_cairo_show_layout(cr, titleLayout);
        cairo_move_to(cr, x, y + 1 + titleHeight + 4);
        pango_cairo_show_layout(cr, textLayout);
        // Finishes pending drawing before the pixel memory is handed out, so the whole painting
        // falls within the iteration.
        cairo_surface_flush(target);
        // Packs both counts into one number, 3 and 3 as 33, which the label splits again. This
        // holds while the text has fewer than ten lines.
        lines = pango_layout_get_line_count(titleLayout) * 10 + pango_layout_get_line_count(textLayout);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    state.SetLabel("title " + std::to_string(lines / 10) + " lines, text " + std::to_string(lines % 10) +
                   " lines");

    // Cairo and Pango objects are reference counted, so each call here only gives up this
    // function's own reference.
    pango_font_description_free(description);
    g_object_unref(titleLayout);
    g_object_unref(textLayout);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    for (auto& row : patterns) {
        for (cairo_pattern_t* pattern : row) {
            cairo_pattern_destroy(pattern);
        }
    }
    cairo_surface_destroy(image);
}
BENCHMARK(PangoCairoFullLayout)->Unit(benchmark::kMicrosecond);

// The points the placement alternates between: the box moves as a whole, the tail stays where it is in the
// window, so the cache is kept.
constexpr cKJPoint kPoints[2] = {{320, 240}, {324, 236}};

void CalloutPlacement(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    cQVWinCalloutBox* box = shared->box;
    // Settles the box at the first point before the change counter is read, so a render caused by
    // this first move is not taken for one made in the loop.
    box->SetPointOfInterest(kPoints[0]);
    box->RecalcLayout();
    const uint32_t changes = box->GetCacheBuffer()->GetChangeCounter();
    size_t index = 0;
    for (auto _ : state) {
        // Flips between 0 and 1, starting with 1, so every iteration really moves the point.
        index ^= 1;
        box->SetPointOfInterest(kPoints[index]);
        box->RecalcLayout();
        benchmark::DoNotOptimize(box->GetWindowRect());
    }
    // An unchanged counter shows that the loop measured placement alone; a single render would
    // make the figure meaningless.
    if (box->GetCacheBuffer()->GetChangeCounter() != changes) {
        state.SkipWithError("the placement rendered the cache again");
    }
}
BENCHMARK(CalloutPlacement);

// The bound: the side choice and the body, window and tail rectangles worked out on plain numbers.
struct Placed {
    // Where the body lies from the point: 0 left, 1 above, 2 right, 3 below.
    int32_t side;
    cKJRect body;
    cKJRect window;
    cKJRect tail;
};

// Takes the constraint rectangle c, the avoidance rectangle v as offsets from the point, the box
// size w by h and the cell size a by b. It picks a side first, then clamps the body into c, and
// last derives window and tail from the body.
Placed BarePlace(cKJPoint point, const cKJRect& c, const cKJRect& v, int32_t w, int32_t h, int32_t a,
                 int32_t b) {
    const int32_t px = point.x;
    const int32_t py = point.y;
    Placed placed{};
    // A point within a cell of the left or right edge, but more than a cell from top and bottom,
    // sends the body inwards. In a 640 by 480 area with 16 pixel cells, (10, 240) gives side 2,
    // while (10, 10) falls through to the room tests.
    if (px - c.left < a && py - c.top > a && c.bottom - py > a) {
        placed.side = 2;
    } else if (c.right - px < a && py - c.top > a && c.bottom - py > a) {
        placed.side = 0;
    } else if (py - c.top > h - v.top) {
        // Otherwise the first side with enough room wins: above, below, left, right, and above
        // again if none has it. With h 100 and v.top -8, the point must be more than 108 below the
        // top edge.
        placed.side = 1;
    } else if (c.bottom - py > h + v.bottom) {
        placed.side = 3;
    } else if (px - c.left > w - v.left) {
        placed.side = 0;
    } else {
        placed.side = c.right - px > w + v.right ? 2 : 1;
    }
    if (placed.side == 1 || placed.side == 3) {
        const int32_t bw = std::max(w, 3 * a);
        const int32_t bh = std::max(h, 3 * a / 2);
        // The minimum is taken before the maximum, so a body wider than the constraint keeps its
        // left edge inside. For a body 260 wide in 0 to 640, a point at x 600 gives 470, cut back
        // to 380.
        const int32_t left = std::max(std::min(px - bw / 2, c.right - bw), c.left);
        const int32_t top = placed.side == 1 ? py + v.top - bh : py + v.bottom;
        placed.body = {left, top, left + bw, top + bh};
        // Keeps the tail's middle one and a half cells from the body's sides. With the body from
        // 380 to 640, a point at x 630 puts it at 616.
        const int32_t tx = std::max(std::min(px, left + bw - (a + a / 2)), left + a + a / 2);
        if (placed.side == 1) {
            placed.window = {left, top, left + bw, top + bh + 3 * b / 2};
            // The tail overlaps the body by half a cell and is two cells long, so with 16 pixel
            // cells it ends 24 below the body, exactly at the window's bottom edge.
            const int32_t tt = top + bh - (b - b / 2);
            placed.tail = {tx - a / 2, tt, tx - a / 2 + a, tt + 2 * b};
        } else {
            placed.window = {left, top - 3 * b / 2, left + bw, top + bh};
            placed.tail = {tx - a / 2, top + b / 2 - 2 * b, tx - a / 2 + a, top + b / 2};
        }
    } else {
        const int32_t bh = std::max(h, 2 * a);
        const int32_t left = placed.side == 0 ? px + v.left - w : px + v.right;
        const int32_t top = std::max(std::min(py - bh / 2, c.bottom - bh), c.top);
        placed.body = {left, top, left + w, top + bh};
        // Keeps the tail's middle at least one cell from the body's top and bottom; the body
        // height of at least two cells ensures that such a position exists.
        const int32_t ty = std::max(std::min(py, top + bh - b), top + b);
        if (placed.side == 0) {
            placed.window = {left, top, left + w + 3 * a / 2, top + bh};
            placed.tail = {left + w - (a - a / 2), ty - a / 2, left + w - (a - a / 2) + 2 * a,
                           ty - a / 2 + b};
        } else {
            // Mirrors side 0: the window grows 24 pixels to the left for 16 pixel cells, and the
            // tail runs from there to 8 pixels inside the body.
            placed.window = {left - 3 * a / 2, top, left + w, top + bh};
            placed.tail = {left + a / 2 - 2 * a, ty - a / 2, left + a / 2, ty - a / 2 + b};
        }
    }
    return placed;
}

void BarePlacement(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    cQVWinCalloutBox* box = shared->box;
    // The box's sizes and rectangles are read once before the loop, so only the arithmetic is
    // timed.
    const cKJRect constraint = box->GetConstraintRect();
    const cKJRect avoidance = box->GetAvoidanceRect();
    const int32_t width = box->GetBoxWidth();
    const int32_t height = box->GetBoxHeight();
    size_t index = 0;
    for (auto _ : state) {
        index ^= 1;
        benchmark::DoNotOptimize(kPoints[index]);
        Placed placed = BarePlace(kPoints[index], constraint, avoidance, width, height, kCell, kCell);
        benchmark::DoNotOptimize(placed);
    }
    box->SetPointOfInterest(kPoints[1]);
    box->RecalcLayout();
    const Placed check = BarePlace(kPoints[1], constraint, avoidance, width, height, kCell, kCell);
    // Checks the bare arithmetic against the box at the second point, so that the two timings
    // stand for the same result. Only window and tail are compared.
    if (!(check.window == box->GetWindowRect()) || !(check.tail == box->GetTailRect())) {
        state.SkipWithError("the bare placement differs from the box's");
    }
}
BENCHMARK(BarePlacement);

} // namespace

BENCHMARK_MAIN();
