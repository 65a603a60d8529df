/*
 * Declares a drawing engine that works on one target buffer, together with the factory that
 * creates such engines. Clip, blend, gradient, tiling and blit settings arrive through separate
 * calls and stay in the members, so what a Draw or DrawPreclippedSpanList call produces depends on
 * the calls made before it. Locking is tracked as a current level plus two separate requests, one
 * for drawing and one for the client. Engine and factory each carry their own reference count.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "draw/KJSpanList.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawSystem.h"
#include "draw/VXSpanRender.h"

// The engine that draws into a pixel buffer in memory: span lists through the renderer of the target's
// colour type, antialiased polygons by 8 x 8 subpixel coverage.
class cVXDrawContextRenderToBuffer : public cIVXDrawContextEngine {
public:
    // The fixed underlying type and the rising values let a level be kept in the plain int32_t
    // fields further down, which start at kLockNone.
    enum eLockLevel : int32_t { kLockNone = 0, kLockRead = 1, kLockWriteLevel = 2 };
    // Spans pack 16-bit positions: larger targets are refused.
    static constexpr uint32_t kMaxSide = 65535;

    cVXDrawContextRenderToBuffer() = default;
    virtual ~cVXDrawContextRenderToBuffer();
    // A copy would duplicate the raw target and source pointers and the reference count, so
    // copying is ruled out at compile time.
    cVXDrawContextRenderToBuffer(const cVXDrawContextRenderToBuffer&) = delete;
    cVXDrawContextRenderToBuffer& operator=(const cVXDrawContextRenderToBuffer&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init(cIVXUnknown* target) override;
    void Shutdown() override;
    void GetCanvasArea(cKJRect& area) override;
    void SetClipRect(const cKJRect& clip) override;
    void SetColorTable(uint32_t first, uint32_t count, const uint32_t* colors) override;
    void SetAlphaBlend(int32_t alpha) override;
    void SetAlphaMode(bool mode) override;
    void SetBltModulate(bool modulate) override;
    void SetAntialiasing(bool antialiasing) override;
    void SetLineThickness(float thickness) override;
    void SetGradientTransform(const float* matrix, float x, float y) override;
    bool SetBltSource(cIVXUnknown* source, float x, float y, float scaleX, float scaleY, cKJRect& covered) override;
    void ClearBltTiling() override;
    void SetBltTiling(const cKJRect& tile) override;
    void Flush() override;
    void Suspend() override;
    void Resume() override;
    bool LockTarget(cVXBufferSurfaceDesc& desc, bool readOnly) override;
    void UnlockTarget() override;
    int32_t Draw(int32_t op, const float* points, uint32_t count) override;
    void DrawPreclippedSpanList(const uint32_t* spans, uint32_t count) override;

    int32_t GetLockLevel() const { return mLockLevel; }
    // Returns a reference into the engine: it shows later changes to the gradient and must not be
    // used after the engine is deleted.
    const nVXDrawSoftRender::cGradientInfo& GetGradient() const { return mGradient; }
    bool IsGradientOn() const { return mGradientOn; }
    int32_t GetBltOffsetX() const { return mBltOffsetX; }
    int32_t GetBltOffsetY() const { return mBltOffsetY; }

    // Tile column read by destination column 0 for a tile of `size` anchored at `offset`.
    static uint32_t TileOrigin(int32_t offset, uint32_t size);

    void FillAntialiasedPolygon(const float* points, uint32_t count);

private:
    void RelockTarget();
    static uint32_t LockFlags(int32_t level);
    void DrawBltSpans(const uint32_t* spans, uint32_t count);
    // The blit info comes by value, so changes made to it inside do not reach the caller, while
    // the source description is shared by const reference.
    void DrawStretchedSpans(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& source,
                            nVXDrawSoftRender::cBltInfo info, uint32_t operation);

    cIVXBuffer* mTarget = nullptr;
    cKJRect mClip;
    cIVXBuffer* mBltSource = nullptr;
    int32_t mBltOffsetX = 0;
    int32_t mBltOffsetY = 0;
    int32_t mScaleX = 65536;
    int32_t mScaleY = 65536;
    int32_t mInverseX = 65536;
    int32_t mInverseY = 65536;
    bool mStretched = false;
    bool mAlphaBlend = false;
    bool mAlphaMode = false;
    bool mBltModulate = false;
    bool mAntialiasing = false;
    nVXDrawSoftRender::cGradientInfo mGradient;
    bool mGradientOn = false;
    int32_t mLockLevel = kLockNone;
    // Kept apart from mClientRequest, so that ending one request does not erase the other.
    int32_t mDrawingRequest = kLockNone;
    int32_t mClientRequest = kLockNone;
    cVXBufferSurfaceDesc mDesc;
    cKJRect mTile;
    bool mTiling = false;
    // The engine is the sole owner: assigning another renderer deletes the previous one. It is
    // empty until one is assigned.
    std::unique_ptr<nVXDrawSoftRender::cSpanRenderBase> mRenderer;
    uint32_t mColors[4] = {0, 0, 0, 0};
    uint32_t mNativeColors[4] = {0, 0, 0, 0};
    cKJSpanList mPolygonRows;
    std::vector<float> mScaled;
    // As a member, this vector keeps its grown capacity when it is cleared, which spares later
    // draws an allocation.
    std::vector<uint8_t> mCoverage;
    std::vector<nVXDrawSoftRender::cStretchSpan> mStretch;
    std::vector<nVXDrawSoftRender::cStretchSpan> mStretchEdge;
    // Starts at 0, so a new engine holds no reference until someone calls AddRef.
    uint32_t mRefCount = 0;
};

// Makes a software engine for every target that is a buffer.
class cVXDrawContextRenderToBufferFactory : public cIVXDrawContextEngineFactory {
public:
    virtual ~cVXDrawContextRenderToBufferFactory() = default;
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool CreateEngine(cIVXUnknown* target, cIVXDrawContextEngine** engine) override;

private:
    uint32_t mRefCount = 0;
};
