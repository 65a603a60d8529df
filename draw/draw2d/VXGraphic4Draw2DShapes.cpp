/*
 * Turns integer pixel shapes into corner points for the selected brush, and keeps the stack of
 * coordinate spaces that places and clips them. SelectBrush or SetBlitMode puts render state on
 * the device; the fill and line calls then go through Shape to the brush. Pushing or popping a
 * space recomputes mEmptyClip and rewrites the viewport and vertex constants, so callers keep
 * passing coordinates relative to the current space. ReserveVertexData and DrawTriangleList are a
 * pair that bypasses the brush: the first leaves both buffers locked for filling, the second
 * unlocks and draws them.
 */
#include <algorithm>
#include <cmath>

#include "draw/draw2d/VXGraphic4Draw2D.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4StateObjects.h"

namespace nVXGraphic4 {
namespace {

using nVXNumerics::cVector2f;

cVector2f Point(float x, float y) {
    cVector2f p;
    p[0] = x;
    p[1] = y;
    return p;
}

// Touching edges count as empty, and so does an inverted rectangle, so the all-zero clip that Push
// stores for disjoint regions is empty too.
bool Empty(const cKJRect& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

// Selecting the current brush again still runs OnBrushSelected and reapplies its state. A null
// brush leaves the device untouched, and Shape then draws nothing.
void cDraw2D::SelectBrush(const cIBrush* brush) {
    auto* wanted = const_cast<cIBrush*>(brush);
    if (wanted != mBrush) {
        mBrush = wanted;
    }
    if (mBrush == nullptr) {
        return;
    }
    cIStateBlock* block = mBrush->OnBrushSelected(this, mDevice);
    if (block == nullptr) {
        block = mDefaultBlock;
    }
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    if (state != nullptr && block != nullptr) {
        state->SetStateBlock(block);
    }
    // Comes after the state block, so the current space's viewport and constants are in force
    // whatever the block set.
    SetCoordSpaceState();
}

// Stores the origin and clip in render target pixels; the incoming clip is measured from the new
// origin. A relative push onto an empty stack is treated as absolute. Example: the parent has x 10
// and clips 10 to 110; a relative push of x 5 with clip 0 to 200 gives x 15, moves the clip to 15
// to 215 and cuts it to 15 to 110.
void cDraw2D::Push(int32_t x, int32_t y, const cKJRect& clip, bool relative, float depth) {
    cCoordSpaceClipRegion entry;
    entry.depth = depth;
    if (relative && !mCoordSpaces.empty()) {
        const cCoordSpaceClipRegion& top = mCoordSpaces.back();
        entry.x = x + top.x;
        entry.y = y + top.y;
        const cKJRect moved{clip.left + entry.x, clip.top + entry.y, clip.right + entry.x, clip.bottom + entry.y};
        const cKJRect& outer = top.clip;
        if (moved.right < outer.left || outer.right < moved.left || moved.bottom < outer.top ||
            outer.bottom < moved.top) {
            entry.clip = cKJRect{0, 0, 0, 0};
        } else {
            entry.clip = cKJRect{std::max(moved.left, outer.left), std::max(moved.top, outer.top),
                                 std::min(moved.right, outer.right), std::min(moved.bottom, outer.bottom)};
        }
    } else {
        entry.x = x;
        entry.y = y;
        const cKJSize size = mDevice != nullptr ? mDevice->RenderTargetDimensions() : cKJSize{};
        const cKJRect moved{clip.left + x, clip.top + y, clip.right + x, clip.bottom + y};
        // Without a parent to bound it, the clip is cut to the render target instead.
        if (moved.right < 0 || size.cx < moved.left || moved.bottom < 0 || size.cy < moved.top) {
            entry.clip = cKJRect{0, 0, 0, 0};
        } else {
            entry.clip = cKJRect{std::max(moved.left, 0), std::max(moved.top, 0), std::min(moved.right, size.cx),
                                 std::min(moved.bottom, size.cy)};
        }
    }
    mCoordSpaces.push_back(entry);
    // With an empty clip SetCoordSpaceState returns early and the device keeps the previous
    // space's viewport, so this flag is what makes Shape skip drawing.
    mEmptyClip = Empty(entry.clip);
    SetCoordSpaceState();
}

void cDraw2D::PushCoordSpace(int32_t x, int32_t y, const cKJRect& clip, bool relative, float depth) {
    Push(x, y, clip, relative, depth);
}

void cDraw2D::PushCoordSpace(int32_t x, int32_t y, bool relative, float depth) {
    // A clip this large normally leaves the limits to the parent or the render target. It still
    // starts at the new origin, so nothing left of or above that origin is visible.
    Push(x, y, cKJRect{0, 0, 99999, 99999}, relative, depth);
}

// A zero origin means a relative push keeps the parent's translation and only narrows its clip.
void cDraw2D::PushCoordSpace(const cKJRect& clip, bool relative, float depth) { Push(0, 0, clip, relative, depth); }

void cDraw2D::PopCoordSpace() {
    // The bottom entry stays: an unpaired pop would leave drawing without a space.
    if (mCoordSpaces.size() <= 1) {
        return;
    }
    mCoordSpaces.pop_back();
    // The flag must follow the uncovered entry before the state is set, or leaving an empty space
    // would keep drawing switched off.
    mEmptyClip = Empty(mCoordSpaces.back().clip);
    SetCoordSpaceState();
}

cKJPoint cDraw2D::CoordSpaceTranslation() const {
    return mCoordSpaces.empty() ? cKJPoint{} : cKJPoint{mCoordSpaces.back().x, mCoordSpaces.back().y};
}

cKJRect cDraw2D::CoordSpaceClippingRegion() const {
    return mCoordSpaces.empty() ? cKJRect{} : mCoordSpaces.back().clip;
}

// Maps the top space to the device: the viewport covers the clip, and the constants take
// space-relative pixels to clip space.
void cDraw2D::SetCoordSpaceState() {
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    if (mEmptyClip != 0 || mCoordSpaces.empty() || state == nullptr) {
        return;
    }
    const cCoordSpaceClipRegion& top = mCoordSpaces.back();
    // The size is read afresh and the clip cut again, since the render target may differ from the
    // one seen at push time.
    const cKJSize size = mDevice->RenderTargetDimensions();
    const int32_t l = std::max(top.clip.left, 0);
    const int32_t t = std::max(top.clip.top, 0);
    const int32_t r = std::min(top.clip.right, size.cx);
    const int32_t b = std::min(top.clip.bottom, size.cy);
    // Past this check the target's width and height are both above zero, so the divisions below
    // are well defined.
    if (r <= l || b <= t) {
        return;
    }
    const auto w = static_cast<float>(size.cx);
    const auto h = static_cast<float>(size.cy);
    cClippingState clipping;
    clipping.enabled = true;
    state->SetStateObject(clipping);
    cDepthRangeState range;
    range.nearZ = 0.0f;
    range.farZ = 1.0f;
    state->SetStateObject(range);
    cViewportState viewport;
    viewport.left = static_cast<float>(l) / w;
    viewport.top = static_cast<float>(t) / h;
    // The last two fields of the viewport state are the right and bottom fractions.
    viewport.width = static_cast<float>(r) / w;
    viewport.height = static_cast<float>(b) / h;
    state->SetStateObject(viewport);
    // Two four-float registers: the vertex program multiplies by the first and adds the second.
    // For a clip from 100 to 300 with origin 100, sx is 0.01 and c[4] is (0 - 100 - 0.5) * 0.01 =
    // -1.005, so x 0 maps to -1.005 and x 200 to 0.995. The half pixel lines up Direct3D 9 pixel
    // centres with texel centres; sy is negative because pixel y grows downwards.
    if (float* c = state->SetVertexProgramFloatConstants(0, 2)) {
        const float sx = 2.0f / static_cast<float>(r - l);
        const float sy = -2.0f / static_cast<float>(b - t);
        c[0] = sx;
        c[1] = sy;
        // Zero scales discard the incoming z and w, so each vertex gets the space's depth and a w
        // of 1.
        c[2] = 0.0f;
        c[3] = 0.0f;
        c[4] = (static_cast<float>(top.x - l) - static_cast<float>(r - l) / 2.0f - 0.5f) * sx;
        c[5] = (static_cast<float>(top.y - t) - static_cast<float>(b - t) / 2.0f - 0.5f) * sy;
        c[6] = top.depth;
        c[7] = 1.0f;
    }
}

// The brush does the drawing; values holds one number per point, which the callers below use to
// tell corners apart.
void cDraw2D::Shape(cIBrush::tShapeType shape, int32_t count, const nVXNumerics::cVector2f* points,
                    const float* values) {
    if (mEmptyClip != 0 || mBrush == nullptr) {
        return;
    }
    mBrush->Draw(this, shape, count, points, values);
}

void cDraw2D::FillRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    const auto l = static_cast<float>(x);
    const auto t = static_cast<float>(y);
    // Right and bottom are exclusive edges: x 10 with width 5 spans 10 to 15. Corners run
    // clockwise on screen from the top left, numbered 0 to 3.
    const auto r = static_cast<float>(x + width);
    const auto b = static_cast<float>(y + height);
    const cVector2f points[4] = {Point(l, t), Point(r, t), Point(r, b), Point(l, b)};
    const float values[4] = {0, 1, 2, 3};
    Shape(cIBrush::kShapeFill, 4, points, values);
}

// Points go to the brush in the order given; winding is not normalised.
void cDraw2D::FillPolygon3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const cVector2f points[3] = {Point(static_cast<float>(x0), static_cast<float>(y0)),
                                 Point(static_cast<float>(x1), static_cast<float>(y1)),
                                 Point(static_cast<float>(x2), static_cast<float>(y2))};
    const float values[3] = {0, 1, 2};
    Shape(cIBrush::kShapeFill, 3, points, values);
}

void cDraw2D::FillPolygon4(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                           int32_t y3) {
    const cVector2f points[4] = {
        Point(static_cast<float>(x0), static_cast<float>(y0)), Point(static_cast<float>(x1), static_cast<float>(y1)),
        Point(static_cast<float>(x2), static_cast<float>(y2)), Point(static_cast<float>(x3), static_cast<float>(y3))};
    const float values[4] = {0, 1, 2, 3};
    Shape(cIBrush::kShapeFill, 4, points, values);
}

// Builds a quad around the line; values are 0 at the start corners and 1 at the end corners.
void cDraw2D::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float width) {
    const float values[4] = {0, 1, 1, 0};
    const float dx = static_cast<float>(x1 - x0);
    const float dy = static_cast<float>(y1 - y0);
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f) {
        // A zero-length line is a width × width square centred on its pixel.
        const float l = static_cast<float>(x0) + 0.5f - width / 2.0f;
        const float t = static_cast<float>(y0) + 0.5f - width / 2.0f;
        const cVector2f square[4] = {Point(l, t), Point(l + width, t), Point(l + width, t + width),
                                     Point(l, t + width)};
        Shape(cIBrush::kShapeLine, 4, square, values);
        return;
    }
    // (hx, hy) is half a unit vector along the line. It extends both ends by half a pixel, and
    // turned by 90 degrees and multiplied by width it gives half the thickness. From (10,10) to
    // (20,10) with width 2, the quad runs from x 10 to 21 and y 9.5 to 11.5, covering both end
    // pixels.
    const float hx = dx * (0.5f / length);
    const float hy = dy * (0.5f / length);
    const float nx = hy * width;
    const float ny = -hx * width;
    const float sx = static_cast<float>(x0) + 0.5f - hx;
    const float sy = static_cast<float>(y0) + 0.5f - hy;
    const float ex = static_cast<float>(x1) + 0.5f + hx;
    const float ey = static_cast<float>(y1) + 0.5f + hy;
    const cVector2f points[4] = {Point(sx + nx, sy + ny), Point(ex + nx, ey + ny), Point(ex - nx, ey - ny),
                                 Point(sx - nx, sy - ny)};
    Shape(cIBrush::kShapeLine, 4, points, values);
}

void cDraw2D::SetBlitMode(tBlitMode mode, float alpha) {
    // Cleared even when the mode is rejected below, so shape calls draw nothing until SelectBrush
    // is called again.
    mBrush = nullptr;
    if (mode > kBlitPremultiplied) {
        return;
    }
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    if (state == nullptr) {
        return;
    }
    if (mBlitBlocks[mode] != nullptr) {
        state->SetStateBlock(mBlitBlocks[mode]);
    }
    // Alpha 0.5 gives 128, and 1.0 gives 256, which the clamp brings down to 255. The
    // multiplication copies that byte into all four channels: 128 becomes 0x80808080.
    const float scaled = std::nearbyint(alpha * 256.0f);
    const auto a = static_cast<uint32_t>(std::clamp(scaled, 0.0f, 255.0f));
    cColorScalarState factor;
    factor.color = a * 0x01010101u;
    state->SetStateObject(factor);
    SetCoordSpaceState();
}

// On success both buffers stay locked until DrawTriangleList. The three vertex pointers lead into
// the same interleaved vertices, so each advances by kVertexSize bytes per vertex. On failure the
// outputs are not written.
bool cDraw2D::ReserveVertexData(uint32_t vertices, uint32_t indices, float** positions, cColorARGBPacked** colors,
                                float** uvs, uint16_t** index) {
    if (vertices > kMaxReserveVertices || indices > kMaxReserveIndices || mVertexArray == nullptr ||
        mIndexArray == nullptr || !mVertexArray->IsInitialized() || !mIndexArray->IsInitialized()) {
        return false;
    }
    if (mVertexArray->Reserve(kVertexSize, vertices) == cIDynamicVertexBuffer::kNoReservation ||
        mIndexArray->Reserve(2, indices) == cIDynamicVertexBuffer::kNoReservation) {
        return false;
    }
    auto* base = static_cast<uint8_t*>(mVertexArray->Lock(1, 0, 0));
    auto* first = static_cast<uint16_t*>(mIndexArray->Lock(1, 0, 0));
    if (base == nullptr || first == nullptr) {
        // Either lock can succeed alone; it is released here because a failed call is not followed
        // by DrawTriangleList.
        if (base != nullptr) {
            mVertexArray->Unlock();
        }
        if (first != nullptr) {
            mIndexArray->Unlock();
        }
        return false;
    }
    *positions = reinterpret_cast<float*>(base + mPositionOffset);
    *colors = reinterpret_cast<cColorARGBPacked*>(base + mColorOffset);
    *uvs = reinterpret_cast<float*>(base + mUVOffset);
    *index = first;
    return true;
}

bool cDraw2D::DrawTriangleList() {
    if (mVertexArray == nullptr || mIndexArray == nullptr || mDevice == nullptr) {
        return false;
    }
    // Both buffers are unlocked before the draw call reads them.
    mVertexArray->Unlock();
    mIndexArray->Unlock();
    // Direct3D's triangle list, zero-based.
    constexpr auto kTriangleList = static_cast<cIDevice::tPrimType>(3);
    // Sizes and range starts are in bytes: a triangle takes three 2-byte indices, so 12 bytes make
    // 2 triangles. The vertex range start is passed as the base vertex, so callers number their
    // indices from 0 within their own reservation.
    mDevice->DrawPrimitivesIndexed(kTriangleList, mIndexArray->Size() / 6, mVertexArray->RangeStart() / kVertexSize,
                                   0, mVertexArray->Size() / kVertexSize, mIndexArray->RangeStart() / 2);
    return true;
}

} // namespace nVXGraphic4
