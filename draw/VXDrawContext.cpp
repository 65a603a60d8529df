/*
 * Keeps the drawing state for one target buffer and turns drawing calls into engine operations.
 * State setters and clip changes only record values and mark them pending; Draw and
 * DrawNoTransform first call CommitRenderState, which sends the engine what differs from the
 * committed copy, and then dispatch by operation code. The engine is offered an operation first,
 * and its answer chooses a tesselating or rasterizing fallback. Colours, gradient, blit source and
 * tiling go to the engine at once. SetTarget creates the engine, so without an attached target
 * drawing does nothing.
 */
#include "draw/VXDrawContext.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "draw/VXDrawSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameWork.h"

namespace {

// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2. The clamp keeps the value inside the int32_t
// range, because converting a float outside it is undefined; NaN and infinity give 0.
int32_t TruncateOrigin(float value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(value, -2.0e9f, 2.0e9f));
}

// Rounds to the nearest whole width with a minimum of 1 for the non-negative thicknesses the
// context stores: 1.4 gives 1, 1.5 gives 2, and 0.3 first gives 0 and then 1.
int32_t LineWidthFor(float thickness) {
    const float rounded = std::min(thickness + 0.5f, 2.0e9f);
    const int32_t width = std::isfinite(rounded) ? static_cast<int32_t>(rounded) : 1;
    return width == 0 ? 1 : width;
}

}  // namespace

cVXDrawContext::cVXDrawContext() = default;

cVXDrawContext::~cVXDrawContext() {
    // The engine was initialised on the target, so it is shut down and released before the
    // target's reference is given up.
    if (mEngine != nullptr) {
        mEngine->Shutdown();
        mEngine->Release();
        mEngine = nullptr;
    }
    if (mTarget != nullptr) {
        mTarget->Release();
        mTarget = nullptr;
    }
}

bool cVXDrawContext::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXDrawContext::kIID)) {
        return false;
    }
    *out = static_cast<cIVXDrawContext*>(this);
    AddRef();
    return true;
}

uint32_t cVXDrawContext::AddRef() {
    return ++mRefCount;
}

uint32_t cVXDrawContext::Release() {
    if (mRefCount == 0) {
        return 0;
    }
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const uint32_t count = --mRefCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// Right and bottom edges are exclusive: rectangles that only touch, such as one ending at 10 and
// one starting at 10, do not overlap and give the default rectangle.
cKJRect cVXDrawContext::Intersect(const cKJRect& a, const cKJRect& b) {
    if (a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom) {
        return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    }
    return {};
}

// The number of segments grows with the square root of the larger radius: 50 gives 7.07, rounded
// up to 8, and 100 gives 10, before the upper limit is applied.
int32_t cVXDrawContext::EllipseSegments(float rx, float ry) {
    const float r = std::max(rx, ry);
    // Written as a negated comparison so that a NaN radius also ends here instead of reaching the
    // integer conversion.
    if (!(r > 1.0f)) {
        return 1;
    }
    const float root = std::ceil(std::sqrt(std::min(r, 1.0e9f)));
    return std::min(static_cast<int32_t>(root), kMaxEllipseSegments);
}

// Saves origin and clip together. Neither changes here, so nothing becomes pending.
void cVXDrawContext::PushTransform() {
    mTransformStack.push_back(mTransform);
}

// Clip and ClipAbsolute can only shrink the clip; this widens it again to the whole canvas without
// touching the origin.
void cVXDrawContext::ClipReset() {
    mTransform.clip = mCanvasArea;
    mClipPending = true;
}

// Takes a rectangle relative to the origin and stores the result in target coordinates. With an
// origin of 10.7, a left edge of 5 becomes 15, since the origin is truncated first.
void cVXDrawContext::Clip(const cKJRect& rect) {
    const int32_t ox = TruncateOrigin(mTransform.originX);
    const int32_t oy = TruncateOrigin(mTransform.originY);
    const cKJRect moved{rect.left + ox, rect.top + oy, rect.right + ox, rect.bottom + oy};
    mTransform.clip = Intersect(moved, mTransform.clip);
    mClipPending = true;
}

// The rectangle is already in target coordinates, so the origin is not added.
void cVXDrawContext::ClipAbsolute(const cKJRect& rect) {
    mTransform.clip = Intersect(rect, mTransform.clip);
    mClipPending = true;
}

// Moves later drawing and later Clip calls. The current clip is held in target coordinates and
// stays where it is, so it need not be marked pending.
void cVXDrawContext::Offset(const cKJPoint& point) {
    mTransform.originX += static_cast<float>(point.x);
    mTransform.originY += static_cast<float>(point.y);
}

void cVXDrawContext::OffsetAbsolute(const cKJPoint& point) {
    mTransform.originX = static_cast<float>(point.x);
    mTransform.originY = static_cast<float>(point.y);
}

void cVXDrawContext::PopTransform() {
    if (mTransformStack.empty()) {
        return;
    }
    mTransform = mTransformStack.back();
    mTransformStack.pop_back();
    // The restored clip may equal the one the engine has; CommitRenderState compares them and then
    // sends nothing.
    mClipPending = true;
}

void cVXDrawContext::PushState() {
    mStateStack.push_back(mState);
}

void cVXDrawContext::PopState() {
    if (mStateStack.empty()) {
        return;
    }
    // The values go back through the setters so that they are marked pending. The line width is
    // not restored here, because CommitRenderState derives it whenever the thickness differs from
    // the committed one.
    const cState top = mStateStack.back();
    SetAntialiasing(top.antialiasing);
    SetBltModulate(top.bltModulate);
    SetAlphaBlend(top.alphaBlend);
    SetAlphaMode(top.alphaMode);
    SetLineThickness(top.lineThickness);
    mStateStack.pop_back();
}

cKJRect cVXDrawContext::GetCanvasArea() {
    return mCanvasArea;
}

cKJRect cVXDrawContext::GetClipRect() {
    return mTransform.clip;
}

cKJPoint cVXDrawContext::GetOrigin() {
    return {TruncateOrigin(mTransform.originX), TruncateOrigin(mTransform.originY)};
}

uint32_t cVXDrawContext::GetTransformStackDepth() {
    return static_cast<uint32_t>(mTransformStack.size());
}

bool cVXDrawContext::IsTargetAttached() {
    return mTarget != nullptr;
}

void cVXDrawContext::SetTarget(cIVXBuffer* target) {
    // Attaching the same target again is no reset: engine, origin, clip and suspend count all
    // stay.
    if (target == mTarget) {
        return;
    }
    if (mEngine != nullptr) {
        mEngine->Shutdown();
        mEngine->Release();
        mEngine = nullptr;
    }
    // The new target gains its reference before the old one loses its own, so a new target kept
    // alive only through the old one survives the exchange.
    if (target != nullptr) {
        target->AddRef();
    }
    if (mTarget != nullptr) {
        mTarget->Release();
    }
    mTarget = target;
    if (target == nullptr) {
        return;
    }
    // Origin and clip start afresh for a new target. Detaching with null returns above and leaves
    // them as they were.
    target->GetBufferArea(mTransform.clip);
    mTransform.originX = 0.0f;
    mTransform.originY = 0.0f;

    // If the framework, the draw system or the engine is not available, mEngine stays null and the
    // target is still attached.
    if (cIVXFrameWork* framework = KJGetFramework()) {
        cKJAutoRefCount<cIVXDrawSystem> system;
        if (framework->GetSystemService(cIVXDrawSystem::kServiceID, cIVXDrawSystem::kIID,
                                        system.AsPPVoidParam())) {
            cIVXDrawContextEngine* engine = nullptr;
            if (system->CreateEngine(target, &engine)) {
                mEngine = engine;
            }
        }
    }

    // The new engine starts from the state as set, so that changes made while no engine could take them
    // are not lost; afterwards the engine's state equals the committed copy.
    mState.lineWidth = LineWidthFor(mState.lineThickness);
    mCommittedState = mState;
    mStatePending = false;
    if (mEngine != nullptr) {
        if (!mEngine->Init(target)) {
            // An engine that cannot draw on the target is not kept; the context then draws nothing.
            mEngine->Release();
            mEngine = nullptr;
        }
    }
    if (mEngine != nullptr) {
        mEngine->SetClipRect(mTransform.clip);
        mEngine->SetColorTable(0, 4, mColors);
        mEngine->SetAlphaBlend(mCommittedState.alphaBlend);
        mEngine->SetAlphaMode(mCommittedState.alphaMode);
        mEngine->SetBltModulate(mCommittedState.bltModulate);
        mEngine->SetAntialiasing(mCommittedState.antialiasing);
        mEngine->SetLineThickness(mCommittedState.lineThickness);
        cKJRect scratch;
        // The call needs a rectangle to write to; there is no blit source, so the result is not
        // used.
        mEngine->SetBltSource(nullptr, 0.0f, 0.0f, 0.0f, 0.0f, scratch);
        mEngine->SetGradientTransform(nullptr, 0.0f, 0.0f);
        // The engine decides how large the canvas is, and ClipReset later returns to this area.
        // Without an engine the buffer's own area serves.
        mEngine->GetCanvasArea(mCanvasArea);
    } else {
        mCanvasArea = mTransform.clip;
    }
    // The engine was given exactly this clip above, so the committed copy matches it and nothing
    // is pending. Blit, tiling and suspend marks described the previous engine and start again
    // from zero.
    mCommittedClip = mTransform.clip;
    mClipPending = false;
    mBltActive = false;
    mTiling = false;
    mSuspendCount = 0;
}

// The pointer is borrowed: no reference is added, and SetTarget may release the engine behind it.
cIVXDrawContextEngine* cVXDrawContext::GetEngine() {
    return mEngine;
}

// The state setters wait for the next draw, while the three clearing calls reach the engine at
// once. Colours, origin and clip keep their values.
void cVXDrawContext::ResetToDefaultState() {
    SetAlphaBlend(0);
    SetAlphaMode(false);
    SetBltModulate(false);
    SetAntialiasing(false);
    SetLineThickness(1.0f);
    ClearBlt();
    ClearBltTiling();
    ClearGradient();
}

void cVXDrawContext::SetColor(uint32_t color) {
    SetColor(0, color);
}

void cVXDrawContext::SetColor(uint32_t index, uint32_t color) {
    if (index > 3) {
        return;
    }
    mColors[index] = color;
    // The whole table of four is sent for a change to one entry. The copy here lets SetTarget give
    // the same colours to a new engine.
    if (mEngine != nullptr) {
        mEngine->SetColorTable(0, 4, mColors);
    }
}

// Only the last value before a draw counts: setting 128 and then the committed value again sends
// nothing to the engine.
void cVXDrawContext::SetAlphaBlend(int32_t alpha) {
    mState.alphaBlend = alpha;
    mStatePending = true;
}

void cVXDrawContext::SetAlphaMode(bool mode) {
    mState.alphaMode = mode;
    mStatePending = true;
}

void cVXDrawContext::SetBltModulate(bool modulate) {
    mState.bltModulate = modulate;
    mStatePending = true;
}

void cVXDrawContext::SetAntialiasing(bool antialiasing) {
    mState.antialiasing = antialiasing;
    mStatePending = true;
}

void cVXDrawContext::SetLineThickness(float thickness) {
    // NaN is stored as 0 as well, so that no width conversion sees it.
    mState.lineThickness = thickness > 0.0f ? thickness : 0.0f;
    mStatePending = true;
}

void cVXDrawContext::ClearGradient() {
    if (mEngine != nullptr) {
        mEngine->SetGradientTransform(nullptr, 0.0f, 0.0f);
    }
}

// The matrix is not stored in the context: without an engine the call has no effect, and SetTarget
// starts a new engine with no gradient.
void cVXDrawContext::SetGradientTransform(const float* matrix, float x, float y) {
    if (mEngine != nullptr) {
        mEngine->SetGradientTransform(matrix, x, y);
    }
}

void cVXDrawContext::ClearBlt() {
    if (mEngine == nullptr) {
        return;
    }
    cKJRect scratch;
    mEngine->SetBltSource(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, scratch);
    // While a blit was active the engine's clip may have been narrowed to the blit rectangle, so
    // it has to be worked out again.
    if (mBltActive) {
        mBltActive = false;
        mClipPending = true;
    }
}

void cVXDrawContext::SetBlt(cIVXUnknown* source, float x, float y, float scaleX, float scaleY) {
    // The engines divide by the scales: a scale they cannot divide by means no blit.
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || scaleX == 0.0f || scaleY == 0.0f ||
        !std::isfinite(x) || !std::isfinite(y)) {
        ClearBlt();
        return;
    }
    if (mEngine == nullptr) {
        return;
    }
    // The origin is added now, so a later Offset does not move the blit source. The engine fills
    // mBltRect, to which CommitRenderState narrows the clip.
    const bool set = mEngine->SetBltSource(source, x + mTransform.originX, y + mTransform.originY, scaleX,
                                           scaleY, mBltRect);
    // A failed call matters too if a blit was active before, because the clip must then lose the
    // old blit rectangle.
    if (set || mBltActive) {
        mClipPending = true;
    }
    mBltActive = set;
}

void cVXDrawContext::ClearBltTiling() {
    if (mEngine == nullptr) {
        return;
    }
    mEngine->ClearBltTiling();
    if (mTiling) {
        mTiling = false;
        // Tiling influences the clip only together with an active blit; otherwise the effective
        // clip is the same with or without it.
        if (mBltActive) {
            mClipPending = true;
        }
    }
}

void cVXDrawContext::SetBltTiling(const cKJRect& tile) {
    // An empty tile turns tiling off.
    if (tile.IsEmpty()) {
        ClearBltTiling();
        return;
    }
    if (mEngine == nullptr) {
        return;
    }
    mEngine->SetBltTiling(tile);
    // Replacing one tile by another leaves the effective clip alone, so only the change from off
    // to on marks it pending.
    if (!mTiling) {
        mTiling = true;
        if (mBltActive) {
            mClipPending = true;
        }
    }
}

// Fills the current clip as an ordinary rectangle, so the current colour and blending state apply.
// The clip is already in target coordinates, hence the call that adds no origin.
void cVXDrawContext::Clear() {
    const cKJRect& clip = mTransform.clip;
    const float points[4] = {static_cast<float>(clip.left), static_cast<float>(clip.top),
                             static_cast<float>(clip.right), static_cast<float>(clip.bottom)};
    DrawNoTransform(kFillRect, points, 2);
}

void cVXDrawContext::Point(int32_t x, int32_t y) {
    // The half moves the coordinates to the pixel's centre: pixel (3, 4) is drawn at (3.5, 4.5).
    // Line does the same with both ends.
    const float points[2] = {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
    Draw(kDrawPoint, points, 1);
}

void cVXDrawContext::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const float points[4] = {static_cast<float>(x0) + 0.5f, static_cast<float>(y0) + 0.5f,
                             static_cast<float>(x1) + 0.5f, static_cast<float>(y1) + 0.5f};
    Draw(kDrawLine, points, 2);
}

// A fill is given by its outer edges as two corner points, so no half pixel is added.
void cVXDrawContext::Fill(const cKJRect& rect) {
    const float points[4] = {static_cast<float>(rect.left), static_cast<float>(rect.top),
                             static_cast<float>(rect.right), static_cast<float>(rect.bottom)};
    Draw(kFillRect, points, 2);
}

void cVXDrawContext::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const float points[4] = {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                             static_cast<float>(bottom)};
    Draw(kDrawEllipse, points, 2);
}

void cVXDrawContext::FillEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const float points[4] = {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                             static_cast<float>(bottom)};
    Draw(kFillEllipse, points, 2);
}

void cVXDrawContext::Blt(cIVXBuffer* source, const cKJRect& from, const cKJRect& to) {
    if (from.IsEmpty() || to.IsEmpty()) {
        return;
    }
    // The scale and offset map the source rectangle onto the destination. For 10 to 30 in the
    // source and 100 to 140 in the target the scale is 2 and the offset 100 - 2 * 10 = 80, so
    // source 10 lands on 100 and source 30 on 140. The empty check above keeps the divisors from
    // being zero.
    const float scaleX = static_cast<float>(to.Width()) / static_cast<float>(from.Width());
    const float scaleY = static_cast<float>(to.Height()) / static_cast<float>(from.Height());
    SetBlt(source, static_cast<float>(to.left) - scaleX * static_cast<float>(from.left),
           static_cast<float>(to.top) - scaleY * static_cast<float>(from.top), scaleX, scaleY);
    // Tiling left on by an earlier call would change how the fill reads the source. Afterwards
    // neither tiling nor a blit source remains set, whatever the caller had set before.
    ClearBltTiling();
    Fill(to);
    ClearBlt();
}

void cVXDrawContext::BltTiled(cIVXBuffer* source, const cKJRect& from, const cKJRect& to, int32_t offsetX,
                              int32_t offsetY) {
    if (from.IsEmpty() || to.IsEmpty()) {
        return;
    }
    // The source is drawn unscaled, and the offset shifts the pattern inside the destination. With
    // tiling on, the clip is not narrowed to mBltRect, so the fill can cover all of the
    // destination.
    SetBlt(source, static_cast<float>(to.left + offsetX), static_cast<float>(to.top + offsetY), 1.0f, 1.0f);
    SetBltTiling(from);
    Fill(to);
    ClearBltTiling();
    ClearBlt();
}

void cVXDrawContext::Flush() {
    if (mEngine != nullptr) {
        mEngine->Flush();
    }
}

bool cVXDrawContext::IsSuspended() {
    return mSuspendCount > 0;
}

void cVXDrawContext::Suspend() {
    ++mSuspendCount;
    if (mEngine != nullptr) {
        // Drawing the engine still holds is flushed before it is suspended.
        mEngine->Flush();
        mEngine->Suspend();
    }
}

// Suspensions nest: the engine resumes when the last one is undone, and a call without a matching
// Suspend is ignored.
void cVXDrawContext::Resume() {
    if (mSuspendCount == 0) {
        return;
    }
    --mSuspendCount;
    if (mSuspendCount == 0 && mEngine != nullptr) {
        mEngine->Resume();
    }
}

void cVXDrawContext::Draw(int32_t op, const float* points, uint32_t count) {
    if (points == nullptr && count != 0) {
        return;
    }
    // Each point is an x and y pair, so 3 points take 6 floats. The member vector is reused to
    // avoid an allocation for every draw, and its content is valid only until the next Draw.
    mPoints.resize(static_cast<size_t>(count) * 2);
    for (uint32_t i = 0; i < count; ++i) {
        // The origin is added with its fraction, unlike in Clip, which truncates it.
        mPoints[i * 2] = points[i * 2] + mTransform.originX;
        mPoints[i * 2 + 1] = points[i * 2 + 1] + mTransform.originY;
    }
    CommitRenderState();
    DrawNoTransformInternal(op, mPoints.data(), count);
}

// The points are taken as target coordinates and handed on without a copy.
void cVXDrawContext::DrawNoTransform(int32_t op, const float* points, uint32_t count) {
    if (points == nullptr && count != 0) {
        return;
    }
    CommitRenderState();
    DrawNoTransformInternal(op, points, count);
}

// False without an engine, in which case Unlock does nothing either.
bool cVXDrawContext::Lock(cVXBufferSurfaceDesc& desc, bool readOnly) {
    return mEngine != nullptr && mEngine->LockTarget(desc, readOnly);
}

void cVXDrawContext::Unlock() {
    if (mEngine != nullptr) {
        mEngine->UnlockTarget();
    }
}

void cVXDrawContext::CommitRenderState() {
    // The pending marks stay set here; SetTarget hands a new engine the full state and clears
    // them.
    if (mEngine == nullptr) {
        return;
    }
    if (mStatePending) {
        mStatePending = false;
        // Each value is compared with the committed copy, so a setting that was changed and
        // changed back costs no engine call.
        if (mState.alphaBlend != mCommittedState.alphaBlend) {
            mCommittedState.alphaBlend = mState.alphaBlend;
            mEngine->SetAlphaBlend(mState.alphaBlend);
        }
        if (mState.alphaMode != mCommittedState.alphaMode) {
            mCommittedState.alphaMode = mState.alphaMode;
            mEngine->SetAlphaMode(mState.alphaMode);
        }
        if (mState.bltModulate != mCommittedState.bltModulate) {
            mCommittedState.bltModulate = mState.bltModulate;
            mEngine->SetBltModulate(mState.bltModulate);
        }
        if (mState.antialiasing != mCommittedState.antialiasing) {
            mCommittedState.antialiasing = mState.antialiasing;
            mEngine->SetAntialiasing(mState.antialiasing);
        }
        if (mState.lineThickness != mCommittedState.lineThickness) {
            mCommittedState.lineThickness = mState.lineThickness;
            // The whole-number width follows the thickness in both copies, so they agree after the
            // commit: 2.6 gives 3.
            mState.lineWidth = LineWidthFor(mState.lineThickness);
            mCommittedState.lineWidth = mState.lineWidth;
            mEngine->SetLineThickness(mState.lineThickness);
        }
    }
    if (mClipPending) {
        mClipPending = false;
        // An untiled blit has pixels only inside its rectangle, so the clip is narrowed to it: a
        // clip of 0 to 100 and a blit of 20 to 60 give 20 to 60. The narrowed clip is kept apart
        // from mTransform.clip, which lets it widen again after the blit.
        const cKJRect effective =
            (mBltActive && !mTiling) ? Intersect(mTransform.clip, mBltRect) : mTransform.clip;
        if (!(effective == mCommittedClip)) {
            mCommittedClip = effective;
            mEngine->SetClipRect(effective);
        }
    }
}

void cVXDrawContext::DrawNoTransformInternal(int32_t op, const float* points, uint32_t count) {
    // The Direct methods use mEngine without a check and rely on this one. An unknown operation
    // code is ignored.
    if (mEngine == nullptr) {
        return;
    }
    switch (op) {
    case kDrawPoint: DirectDrawPoint(points, count); break;
    case kDrawLine: DirectDrawLine(points, count); break;
    case kDrawCubicBezier: DirectDrawCubicBezier(points, count); break;
    case kFillRect: DirectFillRect(points, count); break;
    case kDrawEllipse: DirectDrawEllipse(points, count); break;
    case kFillEllipse: DirectFillEllipse(points, count); break;
    case kFillTri: DirectFillTri(points, count); break;
    case kFillQuad: DirectFillQuad(points, count); break;
    case kFillPolygon: DirectFillPolygon(points, count); break;
    default: break;
    }
}

// The engine may do the work itself or ask for a fallback. Only the tesselate and rasterize
// answers lead to more work here; after any other answer the operation is finished.
void cVXDrawContext::DirectDrawPoint(const float* points, uint32_t count) {
    const int32_t answer = mEngine->Draw(kDrawPoint, points, count);
    if (answer == cIVXDrawContextEngine::kDrawTesselate) {
        TesselateDrawPoint(points, count);
    } else if (answer == cIVXDrawContextEngine::kDrawRasterize) {
        RasterizeDrawPoint(points, count);
    }
}

void cVXDrawContext::DirectDrawLine(const float* points, uint32_t count) {
    const int32_t answer = mEngine->Draw(kDrawLine, points, count);
    if (answer == cIVXDrawContextEngine::kDrawTesselate) {
        TesselateLine(points, count);
    } else if (answer == cIVXDrawContextEngine::kDrawRasterize) {
        RasterizeLine(points, count);
    }
}

void cVXDrawContext::DirectDrawCubicBezier(const float* points, uint32_t count) {
    const int32_t answer = mEngine->Draw(kDrawCubicBezier, points, count);
    if (answer == cIVXDrawContextEngine::kDrawTesselate) {
        TesselateCubicBezier(points, count);
    } else if (answer == cIVXDrawContextEngine::kDrawRasterize) {
        RasterizeCubicBezier(points, count);
    }
}

// Clear, Fill, Blt and BltTiled all end here, with the two corners of the rectangle as points.
void cVXDrawContext::DirectFillRect(const float* points, uint32_t count) {
    const int32_t answer = mEngine->Draw(kFillRect, points, count);
    if (answer == cIVXDrawContextEngine::kDrawTesselate) {
        TesselateFillRect(points, count);
    } else if (answer == cIVXDrawContextEngine::kDrawRasterize) {
        RasterizeFillRect(points, count);
    }
}

// The two points are the corners of the box around the ellipse, not a centre and radii.
void cVXDrawContext::DirectDrawEllipse(const float* points, uint32_t count) {
    const int32_t answer = mEngine->Draw(kDrawEllipse, points, count);
    if (answer == cIVXDrawContextEngine::kDrawTesselate) {
        TesselateEllipse(points, count);
    } else if (answer == cIVXDrawContextEngine::kDrawRasterize) {
        RasterizeEllipse(points, count);
    }
}

void cVXDrawContext::DirectFillEllipse(const float* points, uint32_t count) {
    const int32_t answer = mEngine->Draw(kFillEllipse, points, count);
    if (answer == cIVXDrawContextEngine::kDrawTesselate) {
        TesselateFillEllipse(points, count);
    } else if (answer == cIVXDrawContextEngine::kDrawRasterize) {
        RasterizeFillEllipse(points, count);
    }
}

// The triangle has no tesselating fallback, unlike the other shapes; only the rasterize answer is
// acted on.
void cVXDrawContext::DirectFillTri(const float* points, uint32_t count) {
    if (mEngine->Draw(kFillTri, points, count) == cIVXDrawContextEngine::kDrawRasterize) {
        RasterizeFillTri(points, count);
    }
}

void cVXDrawContext::DirectFillQuad(const float* points, uint32_t count) {
    const int32_t answer = mEngine->Draw(kFillQuad, points, count);
    if (answer == cIVXDrawContextEngine::kDrawTesselate) {
        TesselateFillQuad(points, count);
    } else if (answer == cIVXDrawContextEngine::kDrawRasterize) {
        RasterizeFillQuad(points, count);
    }
}

// The number of points is up to the caller, and it is passed unchanged to the engine and to either
// fallback.
void cVXDrawContext::DirectFillPolygon(const float* points, uint32_t count) {
    const int32_t answer = mEngine->Draw(kFillPolygon, points, count);
    if (answer == cIVXDrawContextEngine::kDrawTesselate) {
        TesselateFillPolygon(points, count);
    } else if (answer == cIVXDrawContextEngine::kDrawRasterize) {
        RasterizeFillPolygon(points, count);
    }
}

VXCOM_DEFINE_FACTORY_PAIR(cVXDrawContext, cIVXDrawContext, cVXDrawContext::kCLSID)
