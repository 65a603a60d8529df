/*
 * Paints frames, tiled areas, circles and outlines, either through a draw context or straight onto
 * a buffer. Tiling hands the work to a draw context behind the target if there is one; otherwise
 * it works out which tiles of the grid are visible and blits each one cut to size. Outlined
 * circles and rings are first gathered as a set of pixel positions from an integer midpoint walk
 * and only then written, so a ring can be built as a disc with its hole erased.
 */
#include "draw/KJDrawHelpers.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "draw/KJSpanList.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "framework/KJAutoRefCount.h"

namespace {

constexpr int32_t kCircleLimit = 4096;
constexpr int32_t kRaisedStep = 56;

// Cuts `dest` to `bounds`, moving the matching edges of `source` by the same amounts.
void CutTo(cKJRect& dest, cKJRect& source, const cKJRect& bounds) {
    // Both rectangles are taken to have the same size, so an edge moves equally in each: with
    // dest.left -8, bounds.left 0 and source.left 0, source.left becomes 8. A rectangle wholly
    // outside ends up without area, so test for that before blitting.
    if (dest.left < bounds.left) {
        source.left += bounds.left - dest.left;
        dest.left = bounds.left;
    }
    if (dest.top < bounds.top) {
        source.top += bounds.top - dest.top;
        dest.top = bounds.top;
    }
    if (dest.right > bounds.right) {
        source.right -= dest.right - bounds.right;
        dest.right = bounds.right;
    }
    if (dest.bottom > bounds.bottom) {
        source.bottom -= dest.bottom - bounds.bottom;
        dest.bottom = bounds.bottom;
    }
}

// -size < offset <= 0.
int32_t ReduceOffset(int32_t offset, int32_t size) {
    // Whole tiles are removed first, then a positive remainder is moved one tile back, so a tile
    // placed there covers the starting edge. For size 16, offset 5 gives -11, -20 gives -4 and 32
    // gives 0.
    offset -= size * (offset / size);
    return offset > 0 ? offset - size : offset;
}

// The midpoint walk of a circle: one step of x, and y one lower on a downward step.
struct CircleWalk {
    int32_t x = 0;
    int32_t y;
    // Negative while the next midpoint lies inside the circle, so that y can stay. dE and dSE are
    // what a level and a downward step add to it.
    int32_t d;
    int32_t dE = 3;
    int32_t dSE;
    explicit CircleWalk(int32_t radius) : y(radius), d(1 - radius), dSE(5 - 2 * radius) {}
    // True for a downward step.
    bool Step() {
        ++x;
        // Radius 3 starts with d = -2, dE = 3 and dSE = -1. The first step is level and gives (1,
        // 3) with d = 1; the second goes down to (2, 2), where x meets y.
        if (d < 0) {
            d += dE;
            dE += 2;
            dSE += 2;
            return false;
        }
        d += dSE;
        dE += 2;
        dSE += 4;
        --y;
        return true;
    }
};

using PixelSet = std::set<std::pair<int32_t, int32_t>>;

void AddEightWay(PixelSet& pixels, int32_t cx, int32_t cy, int32_t x, int32_t y) {
    for (const auto& [px, py] : {std::pair{x, y}, std::pair{y, x}}) {
        pixels.insert({cx + px, cy + py});
        pixels.insert({cx - px, cy + py});
        pixels.insert({cx + px, cy - py});
        pixels.insert({cx - px, cy - py});
    }
}

// The walk is stepped before its point is recorded, so x = 0 never comes out of it; these four
// points fill that gap.
void AddCardinal(PixelSet& pixels, int32_t cx, int32_t cy, int32_t radius) {
    pixels.insert({cx + radius, cy});
    pixels.insert({cx - radius, cy});
    pixels.insert({cx, cy + radius});
    pixels.insert({cx, cy - radius});
}

// The outline of a circle of the radius: the four cardinal points and the eight-way points of the walk.
PixelSet CircleOutline(int32_t cx, int32_t cy, int32_t radius) {
    PixelSet pixels;
    AddCardinal(pixels, cx, cy, radius);
    CircleWalk walk(radius);
    while (walk.x < walk.y) {
        walk.Step();
        AddEightWay(pixels, cx, cy, walk.x, walk.y);
    }
    return pixels;
}

// Each downward step adds spans of half-width x at distance y on all four sides, and the square of
// half-side x closes the middle once x + 1 reaches y. The thickness must be below the radius,
// which KJDrawDrawCircle ensures, so the inner circle has a radius of at least 1.
PixelSet Ring(int32_t cx, int32_t cy, int32_t radius, int32_t thickness) {
    PixelSet pixels;
    AddCardinal(pixels, cx, cy, radius);
    CircleWalk walk(radius);
    while (walk.x + 1 < walk.y) {
        if (walk.Step()) {
            for (int32_t i = -walk.x; i <= walk.x; ++i) {
                pixels.insert({cx + i, cy + walk.y});
                pixels.insert({cx + i, cy - walk.y});
                pixels.insert({cx + walk.y, cy + i});
                pixels.insert({cx - walk.y, cy + i});
            }
        }
    }
    const int32_t k = walk.x;
    for (int32_t j = -k; j <= k; ++j) {
        for (int32_t i = -k; i <= k; ++i) {
            pixels.insert({cx + i, cy + j});
        }
    }
    // The hole: in each row of the inner circle, what lies nearer the centre than its nearest point.
    std::vector<std::pair<int32_t, int32_t>> nearest; // row offset, smallest |x offset|
    for (const auto& [px, py] : CircleOutline(cx, cy, radius - thickness)) {
        const int32_t row = py - cy;
        const int32_t offset = px > cx ? px - cx : cx - px;
        auto found = std::find_if(nearest.begin(), nearest.end(),
                                  [&](const auto& entry) { return entry.first == row; });
        if (found == nearest.end()) {
            nearest.push_back({row, offset});
        } else {
            found->second = std::min(found->second, offset);
        }
    }
    // With an inner radius of 3, row 1 has its nearest point at 3 and loses -2 to 2, while row 3
    // has a point at offset 0 and loses nothing. The inner outline itself stays in the ring.
    for (const auto& [row, m] : nearest) {
        for (int32_t i = -m + 1; i < m; ++i) {
            pixels.erase({cx + i, cy + row});
        }
    }
    return pixels;
}

void WritePixel(cIVXBuffer* buffer, uint8_t* bits, int32_t stride, uint32_t bytes, int32_t x, int32_t y,
                uint32_t color) {
    if (x < 0 || y < 0 || uint32_t(x) >= buffer->Width() || uint32_t(y) >= buffer->Height()) {
        return;
    }
    // Computed in 64 bits, so row times stride cannot overflow.
    uint8_t* pixel = bits + int64_t(y) * stride + int64_t(x) * bytes;
    switch (bytes) {
    case 1:
        *pixel = static_cast<uint8_t>(color);
        break;
    case 2: {
        const uint16_t value = static_cast<uint16_t>(color);
        std::memcpy(pixel, &value, 2);
        break;
    }
    case 3:
        pixel[0] = static_cast<uint8_t>(color);
        pixel[1] = static_cast<uint8_t>(color >> 8);
        pixel[2] = static_cast<uint8_t>(color >> 16);
        break;
    case 4:
        std::memcpy(pixel, &color, 4);
        break;
    default:
        break;
    }
}

// Takes a signed value so that a shade past either end is cut, not wrapped: 230 + 56 gives 255 and
// 20 - 56 gives 0.
uint32_t Channel(int32_t value) {
    return static_cast<uint32_t>(std::clamp(value, 0, 255));
}

} // namespace

void KJDrawBltEdge(cIVXDrawContext* context, cIVXBuffer* image, const cKJRect& tile, const cKJRect& dest,
                   bool fillCentre) {
    context->PushState();
    uint32_t color = 0xFFFFFFFF;
    cKJAutoRefCount<cIVXBufferShader> shader;
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    if (image->QueryInterface(cIVXBufferShader::kIID, shader.AsPPVoidParam()) &&
        shader->GetShadeColor(red, green, blue, alpha)) {
        color = (uint32_t(alpha) << 24) | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    }
    context->SetColor(color);

    const int32_t w = tile.Width();
    const int32_t h = tile.Height();
    auto tileAt = [&](int32_t column, int32_t row) {
        return cKJRect{tile.left + column * w, tile.top + row * h, tile.right + column * w,
                       tile.bottom + row * h};
    };
    auto copy = [&](int32_t column, int32_t row, const cKJRect& to) {
        const cKJRect from = tileAt(column, row);
        // The blit offset is the distance from the tile's place in the image to its place in the
        // frame: a tile at 16 that goes to 92 needs 76.
        context->SetBlt(image, float(to.left - from.left), float(to.top - from.top), 1.0f, 1.0f);
        context->Fill(to);
    };
    auto repeat = [&](int32_t column, int32_t row, const cKJRect& to) {
        if (to.IsEmpty()) {
            return;
        }
        // The tiling rectangle picks the cell here, so the offset is just the corner of the area.
        // The tiling is cleared at once because copy sets only the blit and does not touch the
        // tiling.
        context->SetBlt(image, float(to.left), float(to.top), 1.0f, 1.0f);
        context->SetBltTiling(tileAt(column, row));
        context->Fill(to);
        context->ClearBltTiling();
    };
    const cKJRect& d = dest;
    // Corners keep the tile's size: in a destination 10 wide with tiles 8 wide, the left one
    // covers 0 to 8 and the right one, painted later, 2 to 10.
    copy(0, 0, {d.left, d.top, d.left + w, d.top + h});
    repeat(1, 0, {d.left + w, d.top, d.right - w, d.top + h});
    copy(2, 0, {d.right - w, d.top, d.right, d.top + h});
    repeat(0, 1, {d.left, d.top + h, d.left + w, d.bottom - h});
    if (fillCentre) {
        repeat(1, 1, {d.left + w, d.top + h, d.right - w, d.bottom - h});
    }
    repeat(2, 1, {d.right - w, d.top + h, d.right, d.bottom - h});
    copy(0, 2, {d.left, d.bottom - h, d.left + w, d.bottom});
    repeat(1, 2, {d.left + w, d.bottom - h, d.right - w, d.bottom});
    copy(2, 2, {d.right - w, d.bottom - h, d.right, d.bottom});
    context->ClearBlt();
    context->PopState();
}

bool KJDrawBltTiled(cIVXBuffer* target, cIVXBuffer* source, const cKJRect& tile, const cKJRect& destIn,
                    int32_t offsetX, int32_t offsetY, const cKJRect* clip) {
    const int32_t tw = tile.Width();
    const int32_t th = tile.Height();
    if (tw <= 0 || th <= 0) {
        // An empty tile has nothing to repeat.
        return true;
    }
    // A one-pixel tile looks the same at any offset, so a plain fill does. Its position is checked
    // before the source is read.
    if (tw == 1 && th == 1) {
        if (tile.left < 0 || tile.top < 0 || uint32_t(tile.left) >= source->Width() ||
            uint32_t(tile.top) >= source->Height()) {
            return false;
        }
        if (source->IsPixelTransparent(tile.left, tile.top)) {
            return true;
        }
        uint8_t red = 0, green = 0, blue = 0;
        source->ConvertNativeValueToRGB(source->GetPixel(tile.left, tile.top), red, green, blue);
        return target->Fill(target->ConvertRGBValueToNative(red, green, blue), destIn, clip);
    }

    cKJAutoRefCount<cIVXDrawContextAsBuffer> asContext;
    if (target->QueryInterface(cIVXDrawContextAsBuffer::kIID, asContext.AsPPVoidParam())) {
        cIVXDrawContext* context = asContext->GetContext();
        asContext->SetBltShader(source);
        context->PushTransform();
        if (clip != nullptr) {
            context->Clip(*clip);
        }
        context->BltTiled(source, tile, destIn, offsetX, offsetY);
        context->PopTransform();
        context->Flush();
        return true;
    }

    cKJRect dest = destIn;
    int32_t ox = ReduceOffset(offsetX, tw);
    int32_t oy = ReduceOffset(offsetY, th);
    if (dest.left < 0) {
        // Moves the left edge to 0 without moving the grid. With tw = 16, dest.left = -40 and ox =
        // 0, two whole tiles are skipped and ox becomes -8.
        const int32_t a = dest.left + ox;
        ox = a + tw * ((-a) / tw);
        dest.left = 0;
    }
    if (dest.top < 0) {
        const int32_t a = dest.top + oy;
        oy = a + th * ((-a) / th);
        dest.top = 0;
    }
    dest.right = static_cast<int32_t>(std::min<int64_t>(dest.right, target->Width()));
    dest.bottom = static_cast<int32_t>(std::min<int64_t>(dest.bottom, target->Height()));
    if (clip != nullptr) {
        if (clip->left > dest.left) {
            // The same for the clip's edge, with the offset made relative to it. For tw = 16,
            // dest.left = 0, ox = 0 and clip->left = 40, the first tile needed begins at 32, so ox
            // is -8.
            const int32_t a = dest.left + ox;
            ox = a + tw * ((clip->left - a) / tw) - clip->left;
            dest.left = clip->left;
        }
        if (clip->top > dest.top) {
            const int32_t a = dest.top + oy;
            oy = a + th * ((clip->top - a) / th) - clip->top;
            dest.top = clip->top;
        }
        dest.right = std::min(dest.right, clip->right);
        dest.bottom = std::min(dest.bottom, clip->bottom);
    }
    if (dest.IsEmpty()) {
        return true;
    }
    // Both offsets are above minus one tile and at most 0, so the first tile covers the top-left
    // corner of dest. Tiles on the edges lose the same part of their source and are never scaled.
    for (int32_t y0 = dest.top + oy; y0 < dest.bottom; y0 += th) {
        for (int32_t x0 = dest.left + ox; x0 < dest.right; x0 += tw) {
            cKJRect to{x0, y0, x0 + tw, y0 + th};
            cKJRect from = tile;
            CutTo(to, from, dest);
            if (clip != nullptr) {
                CutTo(to, from, *clip);
            }
            if (!to.IsEmpty()) {
                target->Blt(source, from, to, nullptr);
            }
        }
    }
    return true;
}

bool KJDrawDrawCircle(cIVXBuffer* buffer, int32_t left, int32_t top, int32_t right, int32_t, uint32_t color,
                      uint32_t thickness) {
    // The box takes its height from the width. A box from 10 to 20 gives centre 15 and radius 5,
    // so the outline touches both x = 10 and x = 20.
    const int32_t cx = (left + right) / 2;
    const int32_t radius = (right - left) / 2;
    const int32_t cy = top + radius;
    const int32_t boxBottom = top + right - left;
    // The cast makes a negative width huge: -2 halves to 2147483647, so an ordinary thickness does
    // not pass for a disc and the next test rejects the box.
    if (thickness >= (static_cast<uint32_t>(right - left) >> 1)) {
        FillEllipse(buffer, left, top, right, boxBottom, color);
        return true;
    }
    auto outside = [](int32_t value) { return value < -kCircleLimit || value > kCircleLimit; };
    if (thickness == 0 || right < left || outside(left) || outside(top) || outside(right) ||
        outside(boxBottom)) {
        return false;
    }
    const PixelSet pixels = thickness == 1 ? CircleOutline(cx, cy, radius)
                                           : Ring(cx, cy, radius, static_cast<int32_t>(thickness));
    auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    if (bits == nullptr) {
        return true;
    }
    const int32_t stride = buffer->GetColorSurfaceStride();
    const uint32_t bytes = buffer->GetBytesPerPixel();
    for (const auto& [x, y] : pixels) {
        WritePixel(buffer, bits, stride, bytes, x, y, color);
    }
    return true;
}

void KJDrawRaisedRect(cIVXDrawContext* context, const cKJRect& rect, uint32_t color, bool raised,
                      bool second) {
    KJDrawRaisedRect(context, rect, uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), raised,
                     second);
}

void KJDrawRaisedRect(cIVXDrawContext* context, const cKJRect& rect, uint8_t red, uint8_t green, uint8_t blue,
                      bool raised, bool) {
    const int32_t step = raised ? kRaisedStep : -kRaisedStep;
    // The bytes widen to int before the shift, so Channel sees the true sum. Raised, a channel of
    // 100 gives 156 for the light and 44 for the shade.
    auto shifted = [&](int32_t by) {
        return 0xFF000000u | (Channel(red + by) << 16) | (Channel(green + by) << 8) | Channel(blue + by);
    };
    context->SetColor(shifted(0));
    context->Fill(rect);
    KJDraw3DRectangleOutline(context, rect, shifted(step), shifted(-step));
}

void KJDrawRectangleOutline(cIVXDrawContext* context, const cKJRect& rect, uint32_t color,
                            int32_t thickness) {
    const int32_t w = thickness;
    context->PushState();
    context->SetColor(color);
    // The side bands stop short of the top and bottom ones, so no pixel is painted twice and a
    // translucent colour stays even, provided the rectangle is at least two thicknesses high and
    // wide.
    context->Fill({rect.left, rect.top, rect.right, rect.top + w});
    context->Fill({rect.left, rect.top + w, rect.left + w, rect.bottom - w});
    context->Fill({rect.right - w, rect.top + w, rect.right, rect.bottom - w});
    context->Fill({rect.left, rect.bottom - w, rect.right, rect.bottom});
    context->PopState();
}

void KJDraw3DRectangleOutline(cIVXDrawContext* context, const cKJRect& rect, uint32_t first,
                              uint32_t second) {
    context->SetColor(first);
    context->Fill({rect.left, rect.top, rect.right, rect.top + 1});
    context->Fill({rect.left, rect.top, rect.left + 1, rect.bottom});
    context->SetColor(second);
    // The bottom line starts one pixel in and the right line one pixel down, so the bottom-left
    // and top-right pixels keep the first colour.
    context->Fill({rect.left + 1, rect.bottom - 1, rect.right, rect.bottom});
    context->Fill({rect.right - 1, rect.top + 1, rect.right, rect.bottom});
}
