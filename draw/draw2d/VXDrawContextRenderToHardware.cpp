/*
 * Turns filled triangles and rectangles into vertices with a solid colour, a gradient or an image,
 * and draws them through the HW functions. The blend and clip setters only store values and set
 * dirty flags; Draw first flushes what was batched under the old values, then applies the new
 * ones. Rectangles and untextured triangles gather in mBatch until something they depend on
 * changes, while textured triangles are drawn at once, fragment by fragment. Clipping is done by
 * making the clip rectangle the viewport. Init comes before SetClipRect, which cuts the clip to
 * the target's area.
 */
#include "draw/draw2d/VXDrawContextRenderToHardware.h"

#include <algorithm>
#include <cmath>

namespace {

// A channel value of 1.0 becomes 255 levels in steps of 1/4096. Coordinates bring 8 more fraction
// bits, so the sums in ComputeGradientColor carry 20 and are shifted right by 20.
constexpr double kGradientScale = 1044480.0; // 255 levels × 4096

// Halves go up: 2.5 gives 3 and -2.5 gives -2, where RoundHalfDown gives 2 for 2.5.
int32_t RoundToInt(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// Nearest integer with halves going down.
int32_t RoundHalfDown(float v) { return static_cast<int32_t>(std::ceil(v - 0.5f)); }

bool Empty(const cKJRect& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

// Only the two buffer references are dropped here; HWShutdown is reached through Shutdown.
cVXDrawContextRenderToHardware::~cVXDrawContextRenderToHardware() {
    if (mBltSource != nullptr) {
        mBltSource->Release();
        mBltSource = nullptr;
    }
    if (mTarget != nullptr) {
        mTarget->Release();
        mTarget = nullptr;
    }
}

bool cVXDrawContextRenderToHardware::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXDrawContextEngine::kIID)) {
        return false;
    }
    *out = static_cast<cIVXDrawContextEngine*>(this);
    AddRef();
    return true;
}

uint32_t cVXDrawContextRenderToHardware::Release() {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const uint32_t count = --mRefCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

bool cVXDrawContextRenderToHardware::Init(cIVXUnknown* target) {
    // The old target goes first, so a failed Init leaves the context with no target rather than
    // with the previous one.
    if (mTarget != nullptr) {
        mTarget->Release();
        mTarget = nullptr;
    }
    void* out = nullptr;
    if (target == nullptr || !target->QueryInterface(cIVXBuffer::kIID, &out) || out == nullptr) {
        return false;
    }
    mTarget = static_cast<cIVXBuffer*>(out);
    mTargetWidth = mTarget->Width();
    mTargetHeight = mTarget->Height();
    // Runs after the target and its size are stored, so the hardware side can read them; a failure
    // gives the new reference back.
    if (!HWInit()) {
        mTarget->Release();
        mTarget = nullptr;
        return false;
    }
    mStateDirty = 1;
    return true;
}

void cVXDrawContextRenderToHardware::Shutdown() { HWShutdown(); }

void cVXDrawContextRenderToHardware::GetCanvasArea(cKJRect& area) {
    if (mTarget != nullptr) {
        mTarget->GetBufferArea(area);
    } else {
        area = cKJRect{};
    }
}

// Cuts the clip to the canvas: with a 640 by 480 target, (-10, 10, 700, 100) becomes (0, 10, 640,
// 100). A rectangle that only touches an edge counts as outside and gives the empty clip. Nothing
// is flushed here, since Draw flushes the older vertices before it applies the new transform.
void cVXDrawContextRenderToHardware::SetClipRect(const cKJRect& r) {
    cKJRect area;
    GetCanvasArea(area);
    if (r.right <= area.left || r.left >= area.right || r.bottom <= area.top || r.top >= area.bottom) {
        mClip = cKJRect{0, 0, 0, 0};
    } else {
        mClip = cKJRect{std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
                        std::min(r.bottom, area.bottom)};
    }
    mTransformDirty = 1;
}

void cVXDrawContextRenderToHardware::SetColorTable(uint32_t first, uint32_t count, const uint32_t* colors) {
    // The table has four entries and colours past the end are dropped. Entry 0 is copied into
    // vertices as they are batched, so a change does not recolour those already waiting.
    for (uint32_t i = 0; colors != nullptr && i < count && first + i < 4; ++i) {
        mColorTable[first + i] = colors[i];
    }
}

// Level 0 or below turns everything off, 1 blends, 2 tests alpha without blending, and 3 or more
// blends with the forced flag set as well.
void cVXDrawContextRenderToHardware::SetAlphaBlend(int32_t level) {
    mBlend = level > 0 && level != 2;
    mAlphaTest = level == 2;
    mForcedBlend = level >= 3;
    mStateDirty = 1;
}

void cVXDrawContextRenderToHardware::SetAlphaMode(bool premultiplied) {
    mPremultiplied = premultiplied;
    mStateDirty = 1;
}

void cVXDrawContextRenderToHardware::SetBltModulate(bool modulate) {
    mModulate = modulate;
    mStateDirty = 1;
}

// Entries 0 to 3 of m are the four channel values at (x, y), 4 to 7 their change per pixel in x
// and 8 to 11 their change per pixel in y. Null turns the gradient off, and VertexColor goes back
// to colour table entry 0.
void cVXDrawContextRenderToHardware::SetGradientTransform(const float* m, float x, float y) {
    if (m == nullptr) {
        mGradient = 0;
        return;
    }
    for (int i = 0; i < 4; ++i) {
        mGradientDX[i] = RoundToInt(kGradientScale * m[4 + i]);
        mGradientDY[i] = RoundToInt(kGradientScale * m[8 + i]);
        // Carries the value at (x, y) back to the origin. It uses the already rounded steps, so
        // their rounding error cancels at (x, y) and grows only with the distance from it.
        const double base = kGradientScale * m[i] -
                            (static_cast<double>(x) * mGradientDX[i] + static_cast<double>(y) * mGradientDY[i]);
        // Times 256 matches the fraction bits of the coordinates, and 0x80000 is half a level for
        // rounding. A constant channel of 1.0 gives 1044480 * 256 + 524288 = 267911168, which
        // shifted right by 20 is 255. The unsigned product wraps where a signed one would be
        // undefined.
        mGradientBase[i] = static_cast<int32_t>(static_cast<uint32_t>(RoundToInt(base)) * 256u + 0x80000u);
    }
    mGradient = 1;
}

uint32_t cVXDrawContextRenderToHardware::ComputeGradientColor(float x, float y) const {
    // Coordinates become fixed point with 8 fraction bits. With a step of 4096, one level per
    // pixel, x = 10 gives 2560 and adds 4096 * 2560, which is exactly 10 levels after the shift by
    // 20.
    const auto ix = static_cast<uint32_t>(static_cast<int32_t>(std::floor(0.5 + 256.0 * x)));
    const auto iy = static_cast<uint32_t>(static_cast<int32_t>(std::floor(0.5 + 256.0 * y)));
    uint32_t v[4];
    for (int i = 0; i < 4; ++i) {
        // 32-bit wrapping arithmetic, as the fixed-point steps are meant.
        v[i] = static_cast<uint32_t>(mGradientBase[i]) + static_cast<uint32_t>(mGradientDX[i]) * ix +
               static_cast<uint32_t>(mGradientDY[i]) * iy;
    }
    return static_cast<uint32_t>(static_cast<int32_t>(v[0]) >> 20) | (((v[1] >> 20) & 0xFF) << 8) |
           (((v[2] >> 20) & 0xFF) << 16) | (((v[3] >> 20) & 0xFF) << 24);
}

uint32_t cVXDrawContextRenderToHardware::VertexColor(float x, float y) const {
    return mGradient != 0 ? ComputeGradientColor(x, y) : mColorTable[0];
}

void cVXDrawContextRenderToHardware::ClearBlt() {
    // Waiting quads still sample the current image, so they must be drawn before it is unset.
    FlushVertexBuffer();
    mStateDirty = 1;
    // The source clip narrows the viewport to the image being dropped, so the transform has to be
    // worked out again without it.
    if (mSourceClip != 0) {
        mSourceClip = 0;
        mTransformDirty = 1;
    }
    HWSetImage(nullptr);
    if (mBltSource != nullptr) {
        mBltSource->Release();
        mBltSource = nullptr;
    }
    mBltIdentity = nullptr;
}

bool cVXDrawContextRenderToHardware::SetBltSource(cIVXUnknown* source, float x, float y, float scaleX, float scaleY,
                                                 cKJRect& covered) {
    // The query adds a reference. It either becomes mBltSource's own or is released when the same
    // source is set again. On failure the previous source is dropped too and covered is left as
    // the caller had it.
    void* out = nullptr;
    if (source == nullptr || !source->QueryInterface(cIVXBuffer::kIID, &out) || out == nullptr) {
        ClearBlt();
        return false;
    }
    auto* buffer = static_cast<cIVXBuffer*>(out);
    if (source != mBltIdentity || mBltSource == nullptr) {
        if (mBltSource != nullptr) {
            mBltSource->Release();
        }
        mBltSource = buffer;
        // Waiting vertices belong to the old image, which stays set until HWSetImage.
        FlushVertexBuffer();
        if (!HWSetImage(buffer)) {
            // The buffer is already in mBltSource, so ClearBlt also releases the reference just
            // taken.
            ClearBlt();
            return false;
        }
        mTextures.clear();
        mFragments.clear();
        // The fragments come as one flat list in texture order: each texture owns the next
        // fragmentCount entries. The drawing loops depend on that order.
        HWGetImageFragments(mTextures, mFragments);
        mBltIdentity = source;
        mStateDirty = 1;
        // Texture indices count within one image, so the old index says nothing about the new one;
        // -1 makes the next Bind set the texture.
        mTexture = -1;
    } else {
        // The same source: its reference is already held.
        buffer->Release();
    }
    mOffsetX = x;
    mOffsetY = y;
    mScaleX = scaleX;
    mScaleY = scaleY;
    // Both scales must be non-zero. The inverses take target positions back to source pixels.
    mInvScaleX = 1.0f / scaleX;
    mInvScaleY = 1.0f / scaleY;
    mScaled = std::fabs(scaleY - 1.0f) + std::fabs(scaleX - 1.0f) > 1e-5f;
    cKJRect area;
    mBltSource->GetBufferArea(area);
    mSourceWidth = static_cast<float>(area.right - area.left);
    mSourceHeight = static_cast<float>(area.bottom - area.top);
    // Where the image lands on the target: scaled edges are rounded, then moved by the offset cut
    // towards zero. A 100 by 50 image at scale 1.5 and offset (10.7, -3.2) covers (10, -3, 160,
    // 72).
    covered = area;
    if (mScaled != 0) {
        covered = cKJRect{RoundHalfDown(static_cast<float>(area.left) * scaleX),
                          RoundHalfDown(static_cast<float>(area.top) * scaleY),
                          RoundHalfDown(static_cast<float>(area.right) * scaleX),
                          RoundHalfDown(static_cast<float>(area.bottom) * scaleY)};
    }
    const auto dx = static_cast<int32_t>(std::trunc(x));
    const auto dy = static_cast<int32_t>(std::trunc(y));
    covered = cKJRect{covered.left + dx, covered.top + dy, covered.right + dx, covered.bottom + dy};
    mSourceRect = covered;
    // The context keeps its own geometry unclipped: this engine clips to the source itself.
    return false;
}

void cVXDrawContextRenderToHardware::SetBltTiling(const cKJRect& tile) {
    // The tile is in source pixels and is compared directly with the image fragments when drawing.
    mTile = tile;
    mTiling = 1;
}

void cVXDrawContextRenderToHardware::Suspend() {
    // Waiting vertices go out while the state they were batched for still holds. After that the
    // state, the transform and the texture are all treated as unknown, and the next draws set them
    // again.
    FlushVertexBuffer();
    mStateDirty = 1;
    mTransformDirty = 1;
    mTexture = -1;
}

int32_t cVXDrawContextRenderToHardware::Draw(int32_t op, const float* points, uint32_t count) {
    // Other operations are handed back to be broken into triangles or rectangles; no state is
    // touched for them.
    if (op != cIVXDrawContext::kFillTri && op != cIVXDrawContext::kFillRect) {
        return kDrawTesselate;
    }
    if (mStateDirty != 0) {
        // HWUpdateState would also change how the waiting vertices look, so they are drawn first.
        // The same holds for the transform below.
        FlushVertexBuffer();
        HWUpdateState();
        mStateDirty = 0;
    }
    if (mTransformDirty != 0) {
        FlushVertexBuffer();
        UpdateTransform();
    }
    if (op == cIVXDrawContext::kFillTri) {
        DrawTriangles(points, count);
    } else {
        DrawRects(points, count);
    }
    return kDrawDone;
}

void cVXDrawContextRenderToHardware::FlushVertexBuffer() {
    if (mBatch.empty()) {
        return;
    }
    // A batch holds one kind of geometry, and mQuadBatch says which: four vertices for each quad
    // or three for each triangle.
    if (mQuadBatch != 0) {
        HWDrawQuadList(mBatch.data(), static_cast<uint32_t>(mBatch.size()));
    } else {
        HWDrawTriangleList(mBatch.data(), static_cast<uint32_t>(mBatch.size()));
    }
    mBatch.clear();
}

void cVXDrawContextRenderToHardware::ResetHardwareState() {
    // Applies everything at once instead of waiting for Draw, and forgets the bound texture so
    // that Bind sets it again.
    HWUpdateState();
    UpdateTransform();
    mStateDirty = 0;
    mTransformDirty = 0;
    mTexture = -1;
}

void cVXDrawContextRenderToHardware::UpdateTransform() {
    mTransformDirty = 0;
    cKJRect r = mClip;
    if (mSourceClip != 0) {
        const cKJRect& s = mSourceRect;
        // Rectangles that only touch get through this test and give one of zero width or height,
        // such as left 100 and right 100; UpdateTransformDirect treats that as empty.
        if (r.right < s.left || r.left > s.right || r.bottom < s.top || r.top > s.bottom) {
            r = cKJRect{0, 0, 0, 0};
        } else {
            r = cKJRect{std::max(r.left, s.left), std::max(r.top, s.top), std::min(r.right, s.right),
                        std::min(r.bottom, s.bottom)};
        }
    }
    UpdateTransformDirect(r);
}

void cVXDrawContextRenderToHardware::UpdateTransformDirect(const cKJRect& r) {
    float m[16] = {};
    // Depth does not depend on the vertex: 0.5 comes from the translation row alone.
    m[14] = 0.5f;
    m[15] = 1.0f;
    // With the x and y factors left at zero, each vertex lands on the same point and nothing is
    // filled. Returning here also avoids dividing by a zero width or height.
    if (Empty(r)) {
        HWSetTransform(m);
        return;
    }
    // The viewport is the clip rectangle and the matrix maps that rectangle to -1 to 1, so
    // geometry outside it is clipped away. For (100, 50, 300, 150), m[0] is 0.01 and m[12] is -2:
    // x = 100 gives -1 and x = 300 gives 1. In y the sign is turned, so 50 gives 1 and 150 gives
    // -1.
    HWSetViewport(r);
    m[0] = 2.0f / static_cast<float>(r.right - r.left);
    m[5] = -2.0f / static_cast<float>(r.bottom - r.top);
    m[12] = -1.0f - static_cast<float>(r.left) * m[0];
    m[13] = 1.0f - static_cast<float>(r.top) * m[5];
    HWSetTransform(m);
}

void cVXDrawContextRenderToHardware::SwitchBatch(bool quads) {
    // The flush has to see the old mQuadBatch, so the flag changes after it.
    if (mQuadBatch != static_cast<uint8_t>(quads)) {
        FlushVertexBuffer();
        mQuadBatch = quads;
    }
}

// DrawRects passes true, because its waiting quads use the previous texture. DrawTriangleBlt
// passes false: mBatch then holds the triangles it is still drawing, and a flush would draw and
// clear them too early.
void cVXDrawContextRenderToHardware::Bind(uint32_t index, bool flush) {
    if (mTexture != static_cast<int32_t>(index)) {
        if (flush) {
            FlushVertexBuffer();
        }
        HWSetTexture(index, mScaled != 0, false);
        mTexture = static_cast<int32_t>(index);
    }
}

void cVXDrawContextRenderToHardware::DrawRects(const float* points, uint32_t count) {
    SwitchBatch(true);
    // Each rectangle takes two points, top left and bottom right, so an odd last point is ignored.
    const uint32_t rects = count / 2;
    if (rects == 0 || points == nullptr) {
        return;
    }
    if (mBltSource == nullptr) {
        for (uint32_t i = 0; i < rects; ++i) {
            const float l = points[i * 4];
            const float t = points[i * 4 + 1];
            const float r = points[i * 4 + 2];
            const float b = points[i * 4 + 3];
            // The corners go left top, left bottom, right bottom, right top. Each gets its own
            // colour, and the hardware blends between them for a gradient.
            mBatch.push_back({l, t, 0.5f, VertexColor(l, t), 0.0f, 0.0f});
            mBatch.push_back({l, b, 0.5f, VertexColor(l, b), 0.0f, 0.0f});
            mBatch.push_back({r, b, 0.5f, VertexColor(r, b), 0.0f, 0.0f});
            mBatch.push_back({r, t, 0.5f, VertexColor(r, t), 0.0f, 0.0f});
        }
        return;
    }
    // A textured triangle draw that met no fragment leaves the source clip on. The quads below are
    // cut to the source by calculation, so the clip is dropped, after drawing whatever was batched
    // under it.
    if (mSourceClip != 0) {
        mSourceClip = 0;
        FlushVertexBuffer();
        UpdateTransform();
    }
    mScratch.clear();
    for (uint32_t i = 0; i < rects; ++i) {
        // Takes the target rectangle back to source pixels. With offset 10 and scale 2, target x
        // from 0 to 50 becomes -5 to 20, and without tiling the clamp makes that 0 to 20. A
        // rectangle wholly beside the image shrinks to nothing and is skipped later.
        cRectFloat32 s{(points[i * 4] - mOffsetX) * mInvScaleX, (points[i * 4 + 1] - mOffsetY) * mInvScaleY,
                       (points[i * 4 + 2] - mOffsetX) * mInvScaleX, (points[i * 4 + 3] - mOffsetY) * mInvScaleY};
        if (mTiling == 0) {
            s.left = std::clamp(s.left, 0.0f, mSourceWidth);
            s.right = std::clamp(s.right, 0.0f, mSourceWidth);
            s.top = std::clamp(s.top, 0.0f, mSourceHeight);
            s.bottom = std::clamp(s.bottom, 0.0f, mSourceHeight);
        }
        mScratch.push_back(s);
    }
    const float bias = Bias();
    // Textured quads take entry 0 of the colour table at all four corners, even while a gradient
    // is set.
    const uint32_t color = mColorTable[0];
    auto emit = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
        mBatch.push_back({x0, y0, 0.5f, color, u0, v0});
        mBatch.push_back({x0, y1, 0.5f, color, u0, v1});
        mBatch.push_back({x1, y1, 0.5f, color, u1, v1});
        mBatch.push_back({x1, y0, 0.5f, color, u1, v0});
    };
    // Runs on across all the textures and is advanced in the loop header, so a fragment that is
    // skipped still counts.
    size_t fragment = 0;
    for (const cImageTexture& texture : mTextures) {
        const float w = static_cast<float>(texture.width);
        const float h = static_cast<float>(texture.height);
        for (uint32_t f = 0; f < texture.fragmentCount && fragment < mFragments.size(); ++f, ++fragment) {
            const cKJRect& image = mFragments[fragment].image;
            const cKJRect& tex = mFragments[fragment].texture;
            const float il = static_cast<float>(image.left);
            const float it = static_cast<float>(image.top);
            const float ir = static_cast<float>(image.right);
            const float ib = static_cast<float>(image.bottom);
            if (mTiling == 0) {
                for (const cRectFloat32& s : mScratch) {
                    // The part of the rectangle inside this fragment. An image larger than one
                    // texture is thus drawn as several quads that meet at the fragment edges.
                    const float l = std::max(s.left, il);
                    const float t = std::max(s.top, it);
                    const float r = std::min(s.right, ir);
                    const float b = std::min(s.bottom, ib);
                    if (l >= r || t >= b) {
                        continue;
                    }
                    // Bound only once something is visible, so fragments outside the rectangles
                    // cause no flush.
                    Bind(texture.textureIndex, true);
                    // Positions go back to target pixels. Texture coordinates start at the
                    // fragment's place in its texture: for a fragment with image left 256 and
                    // texture left 0 in a texture 256 wide, l = 300 gives (bias + 44) / 256.
                    emit(l * mScaleX + mOffsetX, t * mScaleY + mOffsetY, r * mScaleX + mOffsetX,
                         b * mScaleY + mOffsetY, (bias + tex.left + (l - il)) / w, (bias + tex.top + (t - it)) / h,
                         (bias + tex.left + (r - il)) / w, (bias + tex.top + (b - it)) / h);
                }
                continue;
            }
            const cKJRect& p = mTile;
            if (p.right <= image.left || image.right <= p.left || p.bottom <= image.top || image.bottom <= p.top) {
                continue;
            }
            Bind(texture.textureIndex, true);
            const int32_t tw = p.right - p.left;
            const int32_t th = p.bottom - p.top;
            if (tw <= 0 || th <= 0) {
                continue;
            }
            const float pl = static_cast<float>(p.left);
            const float pt = static_cast<float>(p.top);
            for (const cRectFloat32& s : mScratch) {
                // A tile one pixel wide or high is stretched as a single repetition, which saves
                // one quad for each pixel.
                const bool thinX = tw == 1;
                const bool thinY = th == 1;
                // The repetitions that the rectangle reaches, the end not included. A tile 32 wide
                // under source x from -10 to 70 gives -1 to 3, so columns -1, 0, 1 and 2.
                const int32_t x0 = thinX ? 0 : static_cast<int32_t>(std::floor(s.left / tw));
                const int32_t x1 = thinX ? 1 : static_cast<int32_t>(std::ceil(s.right / tw));
                const int32_t y0 = thinY ? 0 : static_cast<int32_t>(std::floor(s.top / th));
                const int32_t y1 = thinY ? 1 : static_cast<int32_t>(std::ceil(s.bottom / th));
                for (int32_t iy = y0; iy < y1; ++iy) {
                    for (int32_t ix = x0; ix < x1; ++ix) {
                        // The piece of this repetition, in the tile's own source pixels.
                        float l = thinX ? pl : s.left + pl - static_cast<float>(ix * tw);
                        float r = thinX ? pl + 1.0f : s.right + pl - static_cast<float>(ix * tw);
                        float t = thinY ? pt : s.top + pt - static_cast<float>(iy * th);
                        float b = thinY ? pt + 1.0f : s.bottom + pt - static_cast<float>(iy * th);
                        // Cuts the piece to both the tile and the fragment. In the example above
                        // with tile left 0, column 2 starts as -74 to 6 and becomes 0 to 6.
                        l = std::max({l, pl, il});
                        t = std::max({t, pt, it});
                        r = std::min({r, static_cast<float>(p.right), ir});
                        b = std::min({b, static_cast<float>(p.bottom), ib});
                        if (l >= r || t >= b) {
                            continue;
                        }
                        float px0, px1, py0, py1, u0, u1, v0, v1;
                        if (thinX) {
                            // Both ends share one u in the middle of a texel, so a single column
                            // of colour fills the full width of the rectangle.
                            px0 = s.left * mScaleX + mOffsetX;
                            px1 = s.right * mScaleX + mOffsetX;
                            u0 = u1 = (static_cast<float>(tex.left) + 0.5f) / w;
                        } else {
                            // The start of repetition ix on the target. With offset 10, scale 1
                            // and a tile 32 wide, column 2 starts at 74, so the piece from 0 to 6
                            // lands on 74 to 80.
                            const float shift = mOffsetX + static_cast<float>(ix * tw) * mScaleX;
                            px0 = mScaleX * (l - pl) + shift;
                            px1 = mScaleX * (r - pl) + shift;
                            u0 = (bias + tex.left + (l - il)) / w;
                            u1 = (bias + tex.left + (r - il)) / w;
                        }
                        if (thinY) {
                            py0 = s.top * mScaleY + mOffsetY;
                            py1 = s.bottom * mScaleY + mOffsetY;
                            v0 = v1 = (static_cast<float>(tex.top) + 0.5f) / h;
                        } else {
                            const float shift = mOffsetY + static_cast<float>(iy * th) * mScaleY;
                            py0 = mScaleY * (t - pt) + shift;
                            py1 = mScaleY * (b - pt) + shift;
                            v0 = (bias + tex.top + (t - it)) / h;
                            v1 = (bias + tex.top + (b - it)) / h;
                        }
                        emit(px0, py0, px1, py1, u0, v0, u1, v1);
                    }
                }
            }
        }
    }
}

void cVXDrawContextRenderToHardware::DrawTriangles(const float* points, uint32_t count) {
    SwitchBatch(false);
    if (count == 0 || points == nullptr) {
        return;
    }
    // Here count is the number of vertices, three for each triangle. Without an image they simply
    // join the batch and wait for the next flush.
    if (mBltSource == nullptr) {
        for (uint32_t i = 0; i < count; ++i) {
            const float x = points[i * 2];
            const float y = points[i * 2 + 1];
            mBatch.push_back({x, y, 0.5f, VertexColor(x, y), 0.0f, 0.0f});
        }
        return;
    }
    // From here on mBatch is a working list for this call alone, so earlier triangles have to
    // leave it first.
    FlushVertexBuffer();
    float minX = points[0];
    float maxX = points[0];
    float minY = points[1];
    float maxY = points[1];
    for (uint32_t i = 0; i < count; ++i) {
        const float x = points[i * 2];
        const float y = points[i * 2 + 1];
        // White leaves the image's own colours unchanged where the two are multiplied; colour
        // table entry 0 is not used for textured triangles.
        mBatch.push_back({x, y, 0.5f, mGradient != 0 ? ComputeGradientColor(x, y) : 0xFFFFFFFFu, 0.0f, 0.0f});
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // DrawTriangleBlt overwrites mClip for each fragment, so it is kept here and put back at the
    // end.
    const cKJRect savedClip = mClip;
    // The bounding box of all the triangles in whole pixels, cut to the clip. It only serves to
    // choose fragments and repetitions.
    cKJRect box{static_cast<int32_t>(std::ceil(minX - 0.5f)), static_cast<int32_t>(std::ceil(minY - 0.5f)),
                static_cast<int32_t>(std::ceil(maxX - 0.5f)), static_cast<int32_t>(std::ceil(maxY - 0.5f))};
    if (box.right <= mClip.left || box.left >= mClip.right || box.bottom <= mClip.top || box.top >= mClip.bottom) {
        box = cKJRect{0, 0, 0, 0};
    } else {
        box = cKJRect{std::max(box.left, mClip.left), std::max(box.top, mClip.top), std::min(box.right, mClip.right),
                      std::min(box.bottom, mClip.bottom)};
    }
    // The same box in source pixels, with fractions cut towards zero.
    const cKJRect mapped{static_cast<int32_t>((static_cast<float>(box.left) - mOffsetX) * mInvScaleX),
                         static_cast<int32_t>((static_cast<float>(box.top) - mOffsetY) * mInvScaleY),
                         static_cast<int32_t>((static_cast<float>(box.right) - mOffsetX) * mInvScaleX),
                         static_cast<int32_t>((static_cast<float>(box.bottom) - mOffsetY) * mInvScaleY)};
    if (mTiling == 0) {
        if (mSourceClip == 0) {
            // The source clip must be on before UpdateTransform, which reads it to narrow the
            // viewport to the image.
            mSourceClip = 1;
            UpdateTransform();
        }
        DrawTriangleBlt(mOffsetX, mOffsetY, mapped);
    } else {
        const int32_t tw = mTile.right - mTile.left;
        const int32_t th = mTile.bottom - mTile.top;
        if (tw > 0 && th > 0) {
            // Counts repetitions as DrawRects does: mapped x from 0 to 70 with a tile 32 wide
            // gives columns 0, 1 and 2.
            const auto x0 = static_cast<int32_t>(std::floor(static_cast<float>(mapped.left) / tw));
            const auto x1 = static_cast<int32_t>(std::ceil(static_cast<float>(mapped.right) / tw));
            const auto y0 = static_cast<int32_t>(std::floor(static_cast<float>(mapped.top) / th));
            const auto y1 = static_cast<int32_t>(std::ceil(static_cast<float>(mapped.bottom) / th));
            for (int32_t iy = y0; iy < y1; ++iy) {
                for (int32_t ix = x0; ix < x1; ++ix) {
                    // The whole triangle list is drawn again for each repetition with the image
                    // origin moved on by one tile; the vertices themselves stay where they are.
                    DrawTriangleBlt(mOffsetX + static_cast<float>(ix * tw) * mScaleX,
                                    mOffsetY + static_cast<float>(iy * th) * mScaleY, mTile);
                }
            }
        }
    }
    // The triangles have already been drawn, so they are thrown away, or the next flush would draw
    // them again.
    mBatch.clear();
    // Also marks the transform dirty, so the next Draw replaces the viewport left by the last
    // fragment.
    SetClipRect(savedClip);
}

void cVXDrawContextRenderToHardware::DrawTriangleBlt(float ox, float oy, const cKJRect& area) {
    const float bias = Bias();
    size_t fragment = 0;
    for (const cImageTexture& texture : mTextures) {
        const float uScale = 1.0f / (static_cast<float>(texture.width) * mScaleX);
        const float vScale = 1.0f / (static_cast<float>(texture.height) * mScaleY);
        for (uint32_t f = 0; f < texture.fragmentCount && fragment < mFragments.size(); ++f, ++fragment) {
            const cKJRect& image = mFragments[fragment].image;
            const cKJRect& tex = mFragments[fragment].texture;
            // The area is in source pixels like the fragments: the mapped box, or the tile when
            // tiling.
            if (area.right <= image.left || image.right <= area.left || area.bottom <= image.top ||
                image.bottom <= area.top) {
                continue;
            }
            Bind(texture.textureIndex, false);
            // Texture coordinates are overwritten in place for each fragment and only x, y and the
            // colour are kept, so the vertices can be used again for the next one.
            for (cVertex& v : mBatch) {
                v.u = (bias + static_cast<float>(tex.left) + (v.x - ox) - static_cast<float>(image.left)) * uScale;
                v.v = (bias + static_cast<float>(tex.top) + (v.y - oy) - static_cast<float>(image.top)) * vScale;
            }
            const auto tx = static_cast<int32_t>(std::trunc(ox));
            const auto ty = static_cast<int32_t>(std::trunc(oy));
            // The complete triangles are drawn for each fragment, so the clip is set to the
            // fragment's place on the target to hold them there.
            SetClipRect(cKJRect{static_cast<int32_t>(static_cast<float>(image.left) * mScaleX) + tx,
                                static_cast<int32_t>(static_cast<float>(image.top) * mScaleY) + ty,
                                static_cast<int32_t>(static_cast<float>(image.right) * mScaleX) + tx,
                                static_cast<int32_t>(static_cast<float>(image.bottom) * mScaleY) + ty});
            mSourceClip = 0;
            // Draw has already checked the dirty flags for this call, so the new clip must be
            // applied here to count for the draw below.
            UpdateTransform();
            // Drawn directly rather than through FlushVertexBuffer, which would empty the batch
            // before the remaining fragments had used it.
            HWDrawTriangleList(mBatch.data(), static_cast<uint32_t>(mBatch.size()));
        }
    }
}
