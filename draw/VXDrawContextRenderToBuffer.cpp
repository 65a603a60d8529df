/*
 * Draws in software into the locked pixels of a buffer. Init locks the target and picks a span
 * renderer for its colour type; the setters prepare state that is read when something is drawn.
 * Draw either asks the caller for spans, which then arrive at DrawPreclippedSpanList, or fills
 * polygons itself with antialiasing. Spans become solid colour, a gradient or a blit from a source
 * buffer. The target's lock follows the stronger of two requests, one from drawing and one from a
 * client. The factory makes engines that still need Init.
 */
#include "draw/VXDrawContextRenderToBuffer.h"

#include <algorithm>
#include <cmath>

using nVXDrawSoftRender::cBltInfo;
using nVXDrawSoftRender::cStretchSpan;
using CT = cVXBufferColorType;

namespace {

// NaN differs from itself and becomes 0. Other values are limited first, because a cast beyond the
// int32_t range is undefined.
int32_t ClampToInt(double value) {
    if (!(value == value)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

int32_t RoundFixed(float value) {
    return ClampToInt(std::floor(static_cast<double>(value) + 0.5));
}

// Works in 64 bits and takes negative coordinates, which DrawBltSpans uses to move a surface's
// origin.
void* PixelAt(const cVXBufferSurfaceDesc& desc, int64_t x, int64_t y) {
    return static_cast<uint8_t*>(desc.pixels) + y * desc.stride + x * static_cast<int64_t>(desc.bytesPerPixel);
}

// Call it after a Lock, as the callers here do, so that the pixel pointer belongs to the current
// lock.
void FillDesc(cIVXBuffer* buffer, cVXBufferSurfaceDesc& desc) {
    desc.pixels = buffer->GetColorSurfaceBits();
    desc.stride = buffer->GetColorSurfaceStride();
    desc.width = buffer->Width();
    desc.height = buffer->Height();
    desc.colorType = buffer->GetColorType().colorType;
    desc.bytesPerPixel = buffer->GetBytesPerPixel();
}

}  // namespace

// Withdrawing both requests makes RelockTarget unlock the target before it is released. The blit
// source is let go here or in SetBltSource; Shutdown keeps it.
cVXDrawContextRenderToBuffer::~cVXDrawContextRenderToBuffer() {
    mRenderer.reset();
    if (mBltSource != nullptr) {
        mBltSource->Release();
    }
    if (mTarget != nullptr) {
        mDrawingRequest = kLockNone;
        mClientRequest = kLockNone;
        RelockTarget();
        mTarget->Release();
    }
}

bool cVXDrawContextRenderToBuffer::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXDrawContextEngine::kIID)) {
        return false;
    }
    *out = static_cast<cIVXDrawContextEngine*>(this);
    AddRef();
    return true;
}

uint32_t cVXDrawContextRenderToBuffer::AddRef() {
    return ++mRefCount;
}

// The count is copied to a local because members cannot be read after the delete. A call at zero
// returns 0 instead of wrapping round.
uint32_t cVXDrawContextRenderToBuffer::Release() {
    if (mRefCount == 0) {
        return 0;
    }
    const uint32_t count = --mRefCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// Lock and Unlock both take their flags from here, so a level is given back with the flags it was
// taken with.
uint32_t cVXDrawContextRenderToBuffer::LockFlags(int32_t level) {
    return level == kLockWriteLevel ? (cIVXBuffer::kLockBltSource | cIVXBuffer::kLockWrite)
                                    : cIVXBuffer::kLockBltSource;
}

// Brings the real lock in line with the two requests. While drawing holds the write level, a
// client's read request changes nothing; after Suspend the same request gives a read lock.
// std::max relies on the levels being numbered upward from none to write.
void cVXDrawContextRenderToBuffer::RelockTarget() {
    const int32_t wanted = std::max(mDrawingRequest, mClientRequest);
    if (wanted == mLockLevel || mTarget == nullptr) {
        return;
    }
    if (mLockLevel != kLockNone) {
        mTarget->Unlock(LockFlags(mLockLevel));
    }
    mLockLevel = wanted;
    if (mLockLevel != kLockNone) {
        // The description is refreshed because a pointer from an earlier lock must not be reused.
        // After a failure the null pixels make DrawPreclippedSpanList return early and keep
        // antialiased fills from writing directly.
        if (mTarget->Lock(LockFlags(mLockLevel))) {
            FillDesc(mTarget, mDesc);
        } else {
            mDesc.pixels = nullptr;
        }
    }
}

// Drops the old target first, so a failed Init leaves the engine without one. On success mTarget
// keeps the reference from QueryInterface; the failing paths release it.
bool cVXDrawContextRenderToBuffer::Init(cIVXUnknown* target) {
    Shutdown();
    if (target == nullptr) {
        return false;
    }
    cIVXBuffer* buffer = nullptr;
    if (!target->QueryInterface(cIVXBuffer::kIID, reinterpret_cast<void**>(&buffer))) {
        return false;
    }
    // Whether the size test or the Lock fails, no lock is held, so releasing the reference is
    // enough.
    if (buffer->Width() > kMaxSide || buffer->Height() > kMaxSide ||
        !buffer->Lock(LockFlags(kLockWriteLevel))) {
        buffer->Release();
        return false;
    }
    switch (buffer->GetColorType().colorType) {
    case CT::kColorTypeARGB1555:
    case CT::kColorTypeRGB555: mRenderer = std::make_unique<nVXDrawSoftRender::cSpanRender1555>(); break;
    case CT::kColorTypeRGB565: mRenderer = std::make_unique<nVXDrawSoftRender::cSpanRender565>(); break;
    case CT::kColorTypeARGB4444: mRenderer = std::make_unique<nVXDrawSoftRender::cSpanRender4444>(); break;
    case CT::kColorTypeXRGB8888:
    case CT::kColorTypeARGB8888: mRenderer = std::make_unique<nVXDrawSoftRender::cSpanRender8888>(); break;
    case CT::kColorTypeA8: mRenderer = std::make_unique<nVXDrawSoftRender::cSpanRender8>(); break;
    default:
        buffer->Unlock(LockFlags(kLockWriteLevel));
        buffer->Release();
        return false;
    }
    mTarget = buffer;
    FillDesc(mTarget, mDesc);
    mTiling = false;
    // Records the write lock already taken above; going through RelockTarget would lock a second
    // time.
    mLockLevel = kLockWriteLevel;
    mDrawingRequest = kLockWriteLevel;
    mClientRequest = kLockNone;
    return true;
}

void cVXDrawContextRenderToBuffer::Shutdown() {
    mRenderer.reset();
    if (mTarget != nullptr) {
        mDrawingRequest = kLockNone;
        mClientRequest = kLockNone;
        RelockTarget();
        mTarget->Release();
        mTarget = nullptr;
    }
}

void cVXDrawContextRenderToBuffer::GetCanvasArea(cKJRect& area) {
    if (mTarget != nullptr) {
        mTarget->GetBufferArea(area);
    }
}

void cVXDrawContextRenderToBuffer::SetClipRect(const cKJRect& clip) {
    mClip = clip;
}

// Colours are 0xAARRGGBB. The table has four entries and the rest is ignored: first = 2 with count
// = 5 sets entries 2 and 3. Native values are converted by the current target and are 0 without
// one, so colours have to be set after Init.
void cVXDrawContextRenderToBuffer::SetColorTable(uint32_t first, uint32_t count, const uint32_t* colors) {
    if (colors == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count && first + i < 4; ++i) {
        const uint32_t c = colors[i];
        mColors[first + i] = c;
        mNativeColors[first + i] =
            mTarget == nullptr ? 0
                               : mTarget->ConvertRGBAValueToNative(static_cast<uint8_t>(c >> 16),
                                                                   static_cast<uint8_t>(c >> 8),
                                                                   static_cast<uint8_t>(c),
                                                                   static_cast<uint8_t>(c >> 24));
    }
}

// Zero and negative values turn blending off; the size of a positive value has no effect.
void cVXDrawContextRenderToBuffer::SetAlphaBlend(int32_t alpha) {
    mAlphaBlend = alpha > 0;
}

void cVXDrawContextRenderToBuffer::SetAlphaMode(bool mode) {
    mAlphaMode = mode;
}

void cVXDrawContextRenderToBuffer::SetBltModulate(bool modulate) {
    mBltModulate = modulate;
}

void cVXDrawContextRenderToBuffer::SetAntialiasing(bool antialiasing) {
    mAntialiasing = antialiasing;
}

void cVXDrawContextRenderToBuffer::SetLineThickness(float) {}

// The matrix holds four channels per group: start values from index 0, change per x from 4, change
// per y from 8. A value of 1.0 becomes 16711680, which is 255 in 16.16, and 0.5 becomes 127.5.
void cVXDrawContextRenderToBuffer::SetGradientTransform(const float* matrix, float x, float y) {
    if (matrix == nullptr) {
        mGradientOn = false;
        return;
    }
    auto r = [](float v) { return ClampToInt(std::floor(static_cast<double>(16711680.0f * v) + 0.5)); };
    for (int c = 0; c < 4; ++c) {
        const int32_t stepX = r(matrix[4 + c]);
        const int32_t stepY = r(matrix[8 + c]);
        // The start value applies at (x, y), so the steps from there back to (0, 0) are
        // subtracted. The 32768 is half a unit in 16.16, which turns a later cut of the fraction
        // into rounding.
        const float base = static_cast<float>(static_cast<int64_t>(r(matrix[c])) + 32768) -
                           (x * static_cast<float>(stepX) + y * static_cast<float>(stepY));
        mGradient.dx[c] = stepX;
        mGradient.dy[c] = stepY;
        mGradient.value[c] = ClampToInt(std::trunc(static_cast<double>(base)));
    }
    mGradientOn = true;
}

// Keeps a reference to the source and reports in covered the target pixels it reaches. The old
// source is released first, so each early return leaves none, and later spans are drawn in plain
// colour or gradient. covered is written only on success.
bool cVXDrawContextRenderToBuffer::SetBltSource(cIVXUnknown* source, float x, float y, float scaleX, float scaleY,
                                                cKJRect& covered) {
    if (mBltSource != nullptr) {
        mBltSource->Release();
        mBltSource = nullptr;
    }
    if (source == nullptr) {
        return false;
    }
    // Scales the blitters cannot step by (zero, negative, not finite) and positions that are not finite
    // leave no source.
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || !(scaleX > 0.0f) || !(scaleY > 0.0f) ||
        !std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    cIVXBuffer* buffer = nullptr;
    if (!source->QueryInterface(cIVXBuffer::kIID, reinterpret_cast<void**>(&buffer))) {
        return false;
    }
    mBltSource = buffer;
    // These are 16.16: scaleX = 2 gives mScaleX = 131072 and mInverseX = 32768, half a source
    // pixel per target pixel. The minimum of 1 keeps a huge scale from giving a step of 0, by
    // which DrawStretchedSpans would divide.
    mScaleX = std::max(RoundFixed(65536.0f * scaleX), 1);
    mScaleY = std::max(RoundFixed(65536.0f * scaleY), 1);
    mInverseX = std::max(RoundFixed(65536.0f / scaleX), 1);
    mInverseY = std::max(RoundFixed(65536.0f / scaleY), 1);
    const cKJRect area = buffer->GetBufferArea();
    // Compared after rounding, so a scale of 1.000001 counts as unstretched. If just one axis is
    // scaled, both take the stretched path.
    if (mScaleX == 65536 && mScaleY == 65536) {
        mStretched = false;
        mBltOffsetX = RoundFixed(x);
        mBltOffsetY = RoundFixed(y);
        covered = {ClampToInt(static_cast<double>(area.left) + mBltOffsetX),
                   ClampToInt(static_cast<double>(area.top) + mBltOffsetY),
                   ClampToInt(static_cast<double>(area.right) + mBltOffsetX),
                   ClampToInt(static_cast<double>(area.bottom) + mBltOffsetY)};
    } else {
        mStretched = true;
        // Offsets are in 16.16 source units here, but in whole target pixels in the branch above.
        mBltOffsetX = RoundFixed(x * static_cast<float>(mInverseX));
        mBltOffsetY = RoundFixed(y * static_cast<float>(mInverseY));
        const float w = static_cast<float>(area.Width());
        const float h = static_cast<float>(area.Height());
        // A target pixel counts when its centre is covered. With x = 10, scaleX = 2 and w = 4,
        // columns run from ceil(9.5) = 10 up to, but not including, ceil(17.5) = 18.
        covered = {ClampToInt(std::ceil(x - 0.5f)), ClampToInt(std::ceil(y - 0.5f)),
                   ClampToInt(std::ceil(x + scaleX * w - 0.5f)), ClampToInt(std::ceil(y + scaleY * h - 0.5f))};
    }
    return true;
}

void cVXDrawContextRenderToBuffer::ClearBltTiling() {
    mTiling = false;
}

void cVXDrawContextRenderToBuffer::SetBltTiling(const cKJRect& tile) {
    mTile = tile;
    mTiling = true;
}

void cVXDrawContextRenderToBuffer::Flush() {}

// Gives up only the drawing side's request; a client between LockTarget and UnlockTarget keeps its
// lock.
void cVXDrawContextRenderToBuffer::Suspend() {
    mDrawingRequest = kLockNone;
    RelockTarget();
}

void cVXDrawContextRenderToBuffer::Resume() {
    mDrawingRequest = kLockWriteLevel;
    RelockTarget();
}

// The client request is a single level, not a count: a second call replaces the first, and one
// UnlockTarget ends both. A read-only request does not lower a write lock that drawing still
// needs.
bool cVXDrawContextRenderToBuffer::LockTarget(cVXBufferSurfaceDesc& desc, bool readOnly) {
    mClientRequest = readOnly ? kLockRead : kLockWriteLevel;
    RelockTarget();
    desc = mDesc;
    return true;
}

void cVXDrawContextRenderToBuffer::UnlockTarget() {
    mClientRequest = kLockNone;
    RelockTarget();
}

// The result tells the caller how to go on: kDrawRasterize asks for spans, kDrawTesselate for
// simpler shapes, and kDrawDone means the figure is finished. Points left over from an incomplete
// triangle or quad are ignored.
int32_t cVXDrawContextRenderToBuffer::Draw(int32_t op, const float* points, uint32_t count) {
    if (!mAntialiasing) {
        return kDrawRasterize;
    }
    switch (op) {
    case cIVXDrawContext::kFillTri:
        for (uint32_t i = 0; i + 2 < count; i += 3) {
            FillAntialiasedPolygon(points + i * 2, 3);
        }
        return kDrawDone;
    case cIVXDrawContext::kFillQuad:
        for (uint32_t i = 0; i + 3 < count; i += 4) {
            FillAntialiasedPolygon(points + i * 2, 4);
        }
        return kDrawDone;
    case cIVXDrawContext::kFillPolygon: FillAntialiasedPolygon(points, count); return kDrawDone;
    default: return kDrawTesselate;
    }
}

// Computes -offset modulo size, the tile position seen at target coordinate 0. k is the largest
// multiple of size within 31 bits; adding it keeps the remainder and avoids a negative operand.
// With size 10, offset 3 gives 7 and offset -3 gives 3.
uint32_t cVXDrawContextRenderToBuffer::TileOrigin(int32_t offset, uint32_t size) {
    if (size == 0) {
        return 0;
    }
    const uint32_t k = (0x7FFFFFFFu / size) * size;
    return (k - static_cast<uint32_t>(offset)) % size;
}

// count is in spans of two words. The lock level is tested as well as the pointer, because Suspend
// leaves the old pointer in mDesc. A blit source takes precedence over the gradient, and the
// gradient over plain colour.
void cVXDrawContextRenderToBuffer::DrawPreclippedSpanList(const uint32_t* spans, uint32_t count) {
    if (mRenderer == nullptr || mDesc.pixels == nullptr || mLockLevel == kLockNone || spans == nullptr ||
        count == 0) {
        return;
    }
    if (mBltSource == nullptr) {
        if (mGradientOn) {
            if (mAlphaBlend) {
                mRenderer->RenderAlphaGradient(spans, count, mDesc, mGradient);
            } else {
                mRenderer->RenderGradient(spans, count, mDesc, mGradient);
            }
        } else if (mAlphaBlend) {
            mRenderer->RenderAlpha(spans, count, mDesc, mNativeColors[0], mColors[0]);
        } else {
            mRenderer->RenderSolid(spans, count, mDesc, mNativeColors[0]);
        }
        return;
    }
    DrawBltSpans(spans, count);
}

void cVXDrawContextRenderToBuffer::DrawBltSpans(const uint32_t* spans, uint32_t count) {
    // Each return after this point has to unlock the source with the same flag.
    if (!mBltSource->Lock(cIVXBuffer::kLockReadPixels)) {
        return;
    }
    cVXBufferSurfaceDesc source;
    FillDesc(mBltSource, source);
    cBltInfo info;
    uint32_t keyMask = 0;
    // The mask removes bits that carry no colour, so the key holds colour alone: 0xFFF drops the
    // four alpha bits of ARGB4444. A8 has no colour and takes no key.
    switch (source.colorType) {
    case CT::kColorTypeARGB4444: info.srcFormat = nVXDrawSoftRender::kSourceARGB4444, keyMask = 0xFFF; break;
    case CT::kColorTypeARGB1555: info.srcFormat = nVXDrawSoftRender::kSourceARGB1555, keyMask = 0x7FFF; break;
    case CT::kColorTypeRGB555: info.srcFormat = nVXDrawSoftRender::kSourceRGB555, keyMask = 0x7FFF; break;
    case CT::kColorTypeRGB565: info.srcFormat = nVXDrawSoftRender::kSourceRGB565, keyMask = 0xFFFF; break;
    case CT::kColorTypeARGB8888: info.srcFormat = nVXDrawSoftRender::kSourceARGB8888, keyMask = 0xFFFFFF; break;
    case CT::kColorTypeXRGB8888: info.srcFormat = nVXDrawSoftRender::kSourceXRGB8888, keyMask = 0xFFFFFF; break;
    case CT::kColorTypeA8: info.srcFormat = nVXDrawSoftRender::kSourceA8; break;
    default: mBltSource->Unlock(cIVXBuffer::kLockReadPixels); return;
    }
    if (source.pixels == nullptr || source.width == 0 || source.height == 0) {
        mBltSource->Unlock(cIVXBuffer::kLockReadPixels);
        return;
    }
    uint32_t key = 0;
    if (info.srcFormat != nVXDrawSoftRender::kSourceA8 && mBltSource->GetTransparentColor(key)) {
        info.colorKey = key & keyMask;
        info.useColorKey = 1;
    }
    info.color = mColors[0];
    // Numbers the kind of blit: 0 plain, 1 blended, 2 modulated, 3 or 4 both, chosen by
    // mAlphaMode. Stretching adds 5 and tiling 10, so a stretched, modulated blend is 8 or 9.
    uint32_t operation = 0;
    if (mAlphaBlend) {
        operation = mBltModulate ? (mAlphaMode ? 4u : 3u) : 1u;
    } else {
        operation = mBltModulate ? 2u : 0u;
    }

    if (mTiling) {
        // The tile never reaches outside its source.
        const cKJRect area{0, 0, static_cast<int32_t>(source.width), static_cast<int32_t>(source.height)};
        const cKJRect tile = cVXDrawContext::Intersect(mTile, area);
        if (!tile.IsEmpty()) {
            // A copy is narrowed to the tile, so the tile's corner becomes pixel (0, 0) and its
            // size the repeat length; the full source stays unchanged.
            cVXBufferSurfaceDesc tiled = source;
            tiled.pixels = PixelAt(source, tile.left, tile.top);
            tiled.width = static_cast<uint32_t>(tile.Width());
            tiled.height = static_cast<uint32_t>(tile.Height());
            info.srcX = TileOrigin(mBltOffsetX, tiled.width);
            info.srcY = TileOrigin(mBltOffsetY, tiled.height);
            const nVXDrawSoftRender::cTileSpan* records =
                mRenderer->ConvertToTileSpans(spans, count, mDesc, tiled, info, mDesc.bytesPerPixel);
            mRenderer->RenderBlt(records, count, mDesc, tiled, info, operation + 10);
        }
    } else if (mStretched) {
        // Half a step is added to sample at target pixel centres: at scale 2 and offset 0, columns
        // 0 and 1 read positions 0.25 and 0.75, both in source column 0, and column 2 reads 1.25.
        // The unsigned result may wrap; DrawStretchedSpans casts it back to signed.
        info.srcX = static_cast<uint32_t>(mInverseX / 2) - static_cast<uint32_t>(mBltOffsetX);
        info.srcY = static_cast<uint32_t>(mInverseY / 2) - static_cast<uint32_t>(mBltOffsetY);
        info.stepX = static_cast<uint32_t>(mInverseX);
        info.stepY = static_cast<uint32_t>(mInverseY);
        DrawStretchedSpans(spans, count, source, info, operation + 5);
    } else {
        cVXBufferSurfaceDesc shifted = source;
        // Moves the origin so that target coordinates index the source directly: with offset 10,
        // target column 12 reads source column 2. The pointer itself may lie outside the pixels,
        // so spans must stay within the area SetBltSource reported.
        shifted.pixels = PixelAt(source, -static_cast<int64_t>(mBltOffsetX), -static_cast<int64_t>(mBltOffsetY));
        mRenderer->RenderBlt(spans, count, mDesc, shifted, info, operation);
    }
    mBltSource->Unlock(cIVXBuffer::kLockReadPixels);
}

void cVXDrawContextRenderToBuffer::DrawStretchedSpans(const uint32_t* spans, uint32_t count,
                                                      const cVXBufferSurfaceDesc& source, cBltInfo info,
                                                      uint32_t operation) {
    // Every read is clamped to the source: rows to the first and last, and the pixels whose column would
    // fall outside go in a second pass that reads the edge column with no step.
    const int64_t step = info.stepX;
    const int64_t limit = static_cast<int64_t>(source.width) << 16;
    const int64_t originX = static_cast<int32_t>(info.srcX);
    const int64_t originY = static_cast<int32_t>(info.srcY);
    mStretch.clear();
    mStretchEdge.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t start = spans[i * 2];
        const uint32_t end = spans[i * 2 + 1];
        const int64_t x = start & 0xFFFF;
        const int64_t y = start >> 16;
        // Both words carry the same row, so their difference is the length in pixels.
        const int64_t n = static_cast<int64_t>(end) - static_cast<int64_t>(start);
        if (n <= 0) {
            continue;
        }
        const int64_t row = std::clamp<int64_t>((originY + y * info.stepY) >> 16, 0, source.height - 1);
        const void* srcRow = PixelAt(source, 0, row);
        const int64_t sx = originX + x * step;
        // left counts the pixels before column 0, and right is the index of the first one past the
        // last column; both divisions round up. For width 4, step 32768, sx = -49152 and n = 12,
        // left is 2 and right is 10: two pixels repeat column 0, eight step along the row and two
        // repeat column 3.
        const int64_t left = sx < 0 ? std::min<int64_t>(n, (-sx + step - 1) / step) : 0;
        const int64_t right = std::clamp<int64_t>(sx >= limit ? 0 : (limit - sx + step - 1) / step, left, n);
        if (left > 0) {
            mStretchEdge.push_back({PixelAt(mDesc, x, y), srcRow, static_cast<uint32_t>(left), 0});
        }
        if (right > left) {
            mStretch.push_back({PixelAt(mDesc, x + left, y), srcRow, static_cast<uint32_t>(right - left),
                                static_cast<uint32_t>(sx + left * step)});
        }
        if (n > right) {
            mStretchEdge.push_back({PixelAt(mDesc, x + right, y), srcRow, static_cast<uint32_t>(n - right),
                                    static_cast<uint32_t>(limit - 65536)});
        }
    }
    if (!mStretch.empty()) {
        mRenderer->RenderBlt(mStretch.data(), static_cast<uint32_t>(mStretch.size()), mDesc, source, info,
                             operation);
    }
    if (!mStretchEdge.empty()) {
        // info was passed by value, so the caller's step is untouched.
        info.stepX = 0;
        mRenderer->RenderBlt(mStretchEdge.data(), static_cast<uint32_t>(mStretchEdge.size()), mDesc, source, info,
                             operation);
    }
}

// Takes eight by eight samples per pixel: the outline is scaled by 8 and turned into subpixel
// rows, whose covered samples are summed in mCoverage for one pixel row at a time. Colour 0 is
// then mixed in by coverage. One coordinate that is not finite drops the whole polygon.
void cVXDrawContextRenderToBuffer::FillAntialiasedPolygon(const float* points, uint32_t count) {
    if (count < 3 || mTarget == nullptr || points == nullptr) {
        return;
    }
    mScaled.resize(static_cast<size_t>(count) * 2);
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float x = points[i * 2];
        const float y = points[i * 2 + 1];
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return;
        }
        const float sx = std::clamp(x, -1.0e6f, 1.0e6f) * 8.0f;
        const float sy = std::clamp(y, -1.0e6f, 1.0e6f) * 8.0f;
        mScaled[i * 2] = sx;
        mScaled[i * 2 + 1] = sy;
        minX = i == 0 ? sx : std::min(minX, sx);
        maxX = i == 0 ? sx : std::max(maxX, sx);
        minY = i == 0 ? sy : std::min(minY, sy);
        maxY = i == 0 ? sy : std::max(maxY, sy);
    }
    const int32_t xs = static_cast<int32_t>(std::ceil(minX - 0.5f));
    const int32_t xe = static_cast<int32_t>(std::ceil(maxX - 0.5f));
    const int32_t ys = static_cast<int32_t>(std::ceil(minY - 0.5f));
    const int32_t ye = static_cast<int32_t>(std::ceil(maxY - 0.5f));
    // Rounds down on the low side and up on the high side to include partly covered pixels: x from
    // 10 to 12.5 is 80 to 100 in subpixels, giving left = 10 and right = 13.
    const int32_t left = std::max(xs >> 3, mClip.left);
    const int32_t right = std::min((xe + 7) >> 3, mClip.right);
    const int32_t top = std::max(ys >> 3, mClip.top);
    const int32_t bottom = std::min((ye + 7) >> 3, mClip.bottom);
    if (left >= right || top >= bottom) {
        return;
    }
    // Subpixel columns are kept relative to the left edge so that they fit the rows' 16-bit range.
    const float shift = static_cast<float>(left) * 8.0f;
    for (uint32_t i = 0; i < count; ++i) {
        mScaled[i * 2] -= shift;
    }
    mPolygonRows.SetPolygonSimple(mScaled.data(), count);
    const int32_t width = right - left;
    mCoverage.assign(static_cast<size_t>(width), 0);
    const int32_t height = static_cast<int32_t>(mTarget->Height());
    const uint32_t color = mColors[0];
    const int32_t cr = static_cast<int32_t>((color >> 16) & 0xFF);
    const int32_t cg = static_cast<int32_t>((color >> 8) & 0xFF);
    const int32_t cb = static_cast<int32_t>(color & 0xFF);
    int32_t collected = -1;
    // Columns are checked against the surface here; rows are checked against the height before
    // writeRow is called.
    const bool direct = mDesc.pixels != nullptr && mLockLevel == kLockWriteLevel &&
                        (mDesc.bytesPerPixel == 1 || mDesc.bytesPerPixel == 2 || mDesc.bytesPerPixel == 4) &&
                        right <= static_cast<int32_t>(mDesc.width) && left >= 0;
    auto writeRow = [&](int32_t row) {
        for (int32_t i = 0; i < width; ++i) {
            const uint32_t c = mCoverage[static_cast<size_t>(i)];
            if (c == 0) {
                continue;
            }
            mCoverage[static_cast<size_t>(i)] = 0;
            // Scales 64 covered samples to 255, and 32 to 127.
            const int32_t k = static_cast<int32_t>((c * 255) >> 6);
            const int32_t px = left + i;
            if (k == 255) {
                // Fully covered: the native colour goes straight into the locked memory where it can.
                if (direct) {
                    void* at = PixelAt(mDesc, px, row);
                    if (mDesc.bytesPerPixel == 4) {
                        *static_cast<uint32_t*>(at) = mNativeColors[0];
                    } else if (mDesc.bytesPerPixel == 2) {
                        *static_cast<uint16_t*>(at) = static_cast<uint16_t>(mNativeColors[0]);
                    } else {
                        *static_cast<uint8_t*>(at) = static_cast<uint8_t>(mNativeColors[0]);
                    }
                } else {
                    mTarget->SetPixel(px, row, mNativeColors[0]);
                }
                continue;
            }
            uint8_t r = 0;
            uint8_t g = 0;
            uint8_t b = 0;
            mTarget->ConvertNativeValueToRGB(mTarget->GetPixel(px, row), r, g, b);
            // Moves the old value towards the new one by k / 256, rounded: from 0 to 200 with k =
            // 127 gives 99.
            auto mix = [k](int32_t v, int32_t to) { return static_cast<uint8_t>(v + ((k * (to - v) + 128) >> 8)); };
            mTarget->SetPixel(px, row, mTarget->ConvertRGBValueToNative(mix(r, cr), mix(g, cg), mix(b, cb)));
        }
    };
    const std::vector<cKJSpanList::sSpan>& rows = mPolygonRows.Spans();
    // Runs one step past the end, where the marker changes the pixel row and so writes the last
    // one collected. Rows must come grouped by pixel row, since a change of row writes out the
    // coverage at once.
    for (size_t index = 0; index <= rows.size(); ++index) {
        const bool marker = index == rows.size();
        const int32_t y = marker ? -1 : rows[index].y;
        const int32_t pixelRow = marker ? -1 : (y >> 3);
        if (pixelRow != collected) {
            if (collected >= 0 && collected < height) {
                writeRow(collected);
            } else {
                std::fill(mCoverage.begin(), mCoverage.end(), 0);
            }
            collected = pixelRow;
        }
        if (marker || y < top * 8 || y >= bottom * 8) {
            continue;
        }
        // Back to target subpixels, limited to the pixel bounds.
        const int32_t start = std::max(static_cast<int32_t>(rows[index].xStart) + left * 8, left * 8);
        const int32_t end = std::min(static_cast<int32_t>(rows[index].xEnd) + left * 8, right * 8);
        if (start >= end) {
            continue;
        }
        // end is exclusive. With left = 0, a run from 5 to 18 adds 3 to pixel 0, 8 to pixel 1 and
        // 2 to pixel 2. A run inside one pixel is handled apart, because it has neither a full
        // left nor a full right part.
        const int32_t first = (start >> 3) - left;
        const int32_t last = (end >> 3) - left;
        if (first == last) {
            mCoverage[static_cast<size_t>(first)] = static_cast<uint8_t>(mCoverage[static_cast<size_t>(first)] + (end - start));
            continue;
        }
        mCoverage[static_cast<size_t>(first)] = static_cast<uint8_t>(mCoverage[static_cast<size_t>(first)] + 8 - (start & 7));
        for (int32_t i = first + 1; i < last; ++i) {
            mCoverage[static_cast<size_t>(i)] = static_cast<uint8_t>(mCoverage[static_cast<size_t>(i)] + 8);
        }
        // If end is a multiple of 8, nothing falls into last; at the right border last would then
        // equal width, one past the end of mCoverage.
        if ((end & 7) != 0) {
            mCoverage[static_cast<size_t>(last)] = static_cast<uint8_t>(mCoverage[static_cast<size_t>(last)] + (end & 7));
        }
    }
}

bool cVXDrawContextRenderToBufferFactory::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXDrawContextEngineFactory::kIID)) {
        return false;
    }
    *out = static_cast<cIVXDrawContextEngineFactory*>(this);
    AddRef();
    return true;
}

uint32_t cVXDrawContextRenderToBufferFactory::AddRef() {
    return ++mRefCount;
}

uint32_t cVXDrawContextRenderToBufferFactory::Release() {
    if (mRefCount == 0) {
        return 0;
    }
    const uint32_t count = --mRefCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// The query only tests that target is a buffer, so its reference is released at once. The new
// engine does not hold the target; the caller passes it to Init and owns the reference added here.
bool cVXDrawContextRenderToBufferFactory::CreateEngine(cIVXUnknown* target, cIVXDrawContextEngine** engine) {
    if (target == nullptr || engine == nullptr) {
        return false;
    }
    cIVXBuffer* buffer = nullptr;
    if (!target->QueryInterface(cIVXBuffer::kIID, reinterpret_cast<void**>(&buffer))) {
        return false;
    }
    buffer->Release();
    auto* made = new cVXDrawContextRenderToBuffer();
    made->AddRef();
    *engine = made;
    return true;
}
