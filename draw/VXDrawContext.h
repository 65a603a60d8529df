/*
 * Declares the drawing interface that callers use, the engine interface beneath it and the class
 * that joins them. Points travel from a drawing call to the engine's Draw, and its answer tells
 * the context whether the shape is done, must be broken into simpler shapes or must become rows of
 * pixels. Render state and clip are held twice, as set and as last received by the engine, with
 * pending flags beside them. Origin and clip are stacked apart from the render state, so the two
 * kinds of push and pop do not have to interleave.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "draw/KJPoint.h"
#include "draw/KJRect.h"
#include "draw/KJSpanList.h"
#include "draw/VXBuffer.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXUnknown.h"

// The engine behind a draw context: draws the operations it can and asks the context to break down or
// rasterize the others.
class cIVXDrawContextEngine : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2AE78A07;

    // Answers of Draw; any other value counts as done.
    enum eDrawResult : int32_t {
        kDrawDone = 0,
        kDrawTesselate = 1,
        kDrawRasterize = 2,
    };

    // The target arrives as a plain cIVXUnknown, so an engine has to query it for whatever
    // interface it draws to.
    virtual bool Init(cIVXUnknown* target) = 0;
    virtual void Shutdown() = 0;
    virtual void GetCanvasArea(cKJRect& area) = 0;
    virtual void SetClipRect(const cKJRect& clip) = 0;
    // `first` and `count` select a run of the color table, which has four entries in
    // cVXDrawContext (mColors).
    virtual void SetColorTable(uint32_t first, uint32_t count, const uint32_t* colors) = 0;
    virtual void SetAlphaBlend(int32_t alpha) = 0;
    virtual void SetAlphaMode(bool mode) = 0;
    virtual void SetBltModulate(bool modulate) = 0;
    virtual void SetAntialiasing(bool antialiasing) = 0;
    virtual void SetLineThickness(float thickness) = 0;
    // A null matrix (3 x 4 floats) switches the gradient off.
    virtual void SetGradientTransform(const float* matrix, float x, float y) = 0;
    // A null source clears the blit; true when a source is set, `covered` then holding the destination
    // rectangle it covers.
    virtual bool SetBltSource(cIVXUnknown* source, float x, float y, float scaleX, float scaleY,
                              cKJRect& covered) = 0;
    virtual void ClearBltTiling() = 0;
    virtual void SetBltTiling(const cKJRect& tile) = 0;
    virtual void Flush() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual bool LockTarget(cVXBufferSurfaceDesc& desc, bool readOnly) = 0;
    virtual void UnlockTarget() = 0;
    virtual int32_t Draw(int32_t op, const float* points, uint32_t count) = 0;
    // Spans are pairs of words (y << 16) + x, end exclusive, already inside the clip.
    virtual void DrawPreclippedSpanList(const uint32_t* spans, uint32_t count) = 0;

protected:
    // Protected and not virtual, so an engine cannot be deleted through this interface; a holder
    // gives it up with Release.
    ~cIVXDrawContextEngine() = default;
};

// Draws shapes and images on a buffer through the engine the draw system makes for it.
class cIVXDrawContext : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2AE63219;

    // The values travel as plain int32_t through Draw of both the context and the engine.
    // Renumbering them changes what an engine is asked to draw, without a compile error.
    enum eDrawingOp : int32_t {
        kDrawPoint = 0,
        kDrawLine = 1,
        kDrawCubicBezier = 2,
        kFillRect = 3,
        kDrawEllipse = 4,
        kFillEllipse = 5,
        kFillTri = 6,
        kFillQuad = 7,
        kFillPolygon = 8,
    };

    // Saves origin and clip until the matching PopTransform. cVXDrawContextAsBuffer::Fill shows
    // the usual order: push, narrow the clip, draw, pop, so that the clip ends with the call.
    virtual void PushTransform() = 0;
    virtual void ClipReset() = 0;
    virtual void Clip(const cKJRect& rect) = 0;
    virtual void ClipAbsolute(const cKJRect& rect) = 0;
    virtual void Offset(const cKJPoint& point) = 0;
    virtual void OffsetAbsolute(const cKJPoint& point) = 0;
    virtual void PopTransform() = 0;
    // Saves cState values on a stack of their own. Colors are in neither cState nor cTransform, so
    // code that changes a color must set it again itself if the old one is still needed.
    virtual void PushState() = 0;
    virtual void PopState() = 0;
    virtual cKJRect GetCanvasArea() = 0;
    virtual cKJRect GetClipRect() = 0;
    virtual cKJPoint GetOrigin() = 0;
    virtual uint32_t GetTransformStackDepth() = 0;
    virtual bool IsTargetAttached() = 0;
    // Null detaches the context. cVXDrawContextAsBuffer relies on this: it detaches in Init and
    // attaches its target later, at the first lock or GetContext.
    virtual void SetTarget(cIVXBuffer* target) = 0;
    virtual cIVXDrawContextEngine* GetEngine() = 0;
    virtual void ResetToDefaultState() = 0;
    // cVXDrawContextAsBuffer sets the shade of a blit through this overload, and the color of
    // fills, points and lines through index 0 of the other one.
    virtual void SetColor(uint32_t color) = 0;
    virtual void SetColor(uint32_t index, uint32_t color) = 0;
    virtual void SetAlphaBlend(int32_t alpha) = 0;
    virtual void SetAlphaMode(bool mode) = 0;
    virtual void SetBltModulate(bool modulate) = 0;
    virtual void SetAntialiasing(bool antialiasing) = 0;
    virtual void SetLineThickness(float thickness) = 0;
    virtual void ClearGradient() = 0;
    virtual void SetGradientTransform(const float* matrix, float x, float y) = 0;
    virtual void ClearBlt() = 0;
    virtual void SetBlt(cIVXUnknown* source, float x, float y, float scaleX, float scaleY) = 0;
    virtual void ClearBltTiling() = 0;
    virtual void SetBltTiling(const cKJRect& tile) = 0;
    virtual void Clear() = 0;
    virtual void Point(int32_t x, int32_t y) = 0;
    virtual void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
    virtual void Fill(const cKJRect& rect) = 0;
    virtual void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void FillEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void Blt(cIVXBuffer* source, const cKJRect& from, const cKJRect& to) = 0;
    virtual void BltTiled(cIVXBuffer* source, const cKJRect& from, const cKJRect& to, int32_t offsetX,
                          int32_t offsetY) = 0;
    virtual void Flush() = 0;
    virtual bool IsSuspended() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // `points` holds x, y pairs and `count` counts points, not floats: a line is passed as count 2
    // with the four floats x0, y0, x1, y1.
    virtual void Draw(int32_t op, const float* points, uint32_t count) = 0;
    virtual void DrawNoTransform(int32_t op, const float* points, uint32_t count) = 0;
    // Takes `desc` by reference so that the caller can read pixel address, stride and size from it
    // afterwards. Each successful lock needs an Unlock.
    virtual bool Lock(cVXBufferSurfaceDesc& desc, bool readOnly) = 0;
    virtual void Unlock() = 0;

protected:
    ~cIVXDrawContext() = default;
};

// Starts with a reference count of 0, so the first holder has to call AddRef. Copying is deleted
// because a copy would duplicate the raw target and engine pointers along with a count that
// belongs to another object.
class cVXDrawContext : public cIVXDrawContext {
public:
    static constexpr uint32_t kCLSID = 0x0AE6320E;
    // The turning offset of the cubic arcs that make up a quarter of an ellipse.
    static constexpr float kKappa = 0.5522848f;
    // Tessellated ellipses use at most this many segments per quarter.
    static constexpr int32_t kMaxEllipseSegments = 256;

    // One level of the transform stack. The origin is kept as float, although Offset takes a
    // cKJPoint, because shapes arrive as float points: with origin (10, 20) the point (1.5, 2)
    // lies at (11.5, 22).
    struct cTransform {
        float originX = 0.0f;
        float originY = 0.0f;
        cKJRect clip;
    };

    // The settings that PushState saves as one value. A new setting that should survive push and
    // pop belongs here, not among the loose fields of the context.
    struct cState {
        bool antialiasing = false;
        bool bltModulate = false;
        bool alphaMode = false;
        int32_t alphaBlend = 0;
        float lineThickness = 1.0f;
        // Whole-number partner of lineThickness. Both start at 1, and a change to one has to keep
        // the other in step.
        int32_t lineWidth = 1;
    };

    cVXDrawContext();
    virtual ~cVXDrawContext();
    cVXDrawContext(const cVXDrawContext&) = delete;
    cVXDrawContext& operator=(const cVXDrawContext&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void PushTransform() override;
    void ClipReset() override;
    void Clip(const cKJRect& rect) override;
    void ClipAbsolute(const cKJRect& rect) override;
    void Offset(const cKJPoint& point) override;
    void OffsetAbsolute(const cKJPoint& point) override;
    void PopTransform() override;
    void PushState() override;
    void PopState() override;
    cKJRect GetCanvasArea() override;
    cKJRect GetClipRect() override;
    cKJPoint GetOrigin() override;
    uint32_t GetTransformStackDepth() override;
    bool IsTargetAttached() override;
    void SetTarget(cIVXBuffer* target) override;
    cIVXDrawContextEngine* GetEngine() override;
    void ResetToDefaultState() override;
    void SetColor(uint32_t color) override;
    void SetColor(uint32_t index, uint32_t color) override;
    void SetAlphaBlend(int32_t alpha) override;
    void SetAlphaMode(bool mode) override;
    void SetBltModulate(bool modulate) override;
    void SetAntialiasing(bool antialiasing) override;
    void SetLineThickness(float thickness) override;
    void ClearGradient() override;
    void SetGradientTransform(const float* matrix, float x, float y) override;
    void ClearBlt() override;
    void SetBlt(cIVXUnknown* source, float x, float y, float scaleX, float scaleY) override;
    void ClearBltTiling() override;
    void SetBltTiling(const cKJRect& tile) override;
    void Clear() override;
    void Point(int32_t x, int32_t y) override;
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    void Fill(const cKJRect& rect) override;
    void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void FillEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void Blt(cIVXBuffer* source, const cKJRect& from, const cKJRect& to) override;
    void BltTiled(cIVXBuffer* source, const cKJRect& from, const cKJRect& to, int32_t offsetX,
                  int32_t offsetY) override;
    void Flush() override;
    bool IsSuspended() override;
    void Suspend() override;
    void Resume() override;
    void Draw(int32_t op, const float* points, uint32_t count) override;
    void DrawNoTransform(int32_t op, const float* points, uint32_t count) override;
    bool Lock(cVXBufferSurfaceDesc& desc, bool readOnly) override;
    void Unlock() override;

    // The render state as set and as the engine last received it; the clip the engine last received.
    const cState& GetState() const { return mState; }
    const cState& GetCommittedState() const { return mCommittedState; }
    const cKJRect& GetCommittedClip() const { return mCommittedClip; }

    // Overlap of two rectangles, (0, 0, 0, 0) when they do not overlap.
    static cKJRect Intersect(const cKJRect& a, const cKJRect& b);
    // Tessellated ellipse segments for the larger radius.
    static int32_t EllipseSegments(float rx, float ry);

protected:
    void CommitRenderState();
    void DrawNoTransformInternal(int32_t op, const float* points, uint32_t count);

    // The Direct methods follow the order of eDrawingOp, one for each op, and share one signature.
    // A new op therefore needs a value in the enum and a method here.
    void DirectDrawPoint(const float* points, uint32_t count);
    void DirectDrawLine(const float* points, uint32_t count);
    void DirectDrawCubicBezier(const float* points, uint32_t count);
    void DirectFillRect(const float* points, uint32_t count);
    void DirectDrawEllipse(const float* points, uint32_t count);
    void DirectFillEllipse(const float* points, uint32_t count);
    void DirectFillTri(const float* points, uint32_t count);
    void DirectFillQuad(const float* points, uint32_t count);
    void DirectFillPolygon(const float* points, uint32_t count);

    // The Tesselate methods are the counterpart of kDrawTesselate. There is none for a triangle,
    // which is already the simplest filled shape: a quad splits into two of them, a convex polygon
    // of n points into n - 2.
    void TesselateDrawPoint(const float* points, uint32_t count);
    void RasterizeDrawPoint(const float* points, uint32_t count);
    void TesselateLineAdd(float x0, float y0, float x1, float y1);
    void TesselateLine(const float* points, uint32_t count);
    void TesselateCubicBezier(const float* points, uint32_t count);
    void RasterizeEllipse(const float* points, uint32_t count);
    void TesselateEllipse(const float* points, uint32_t count);
    void TesselateFillEllipse(const float* points, uint32_t count);
    void TesselateFillRect(const float* points, uint32_t count);
    void TesselateFillQuad(const float* points, uint32_t count);
    void TesselateFillPolygon(const float* points, uint32_t count);

    // Coordinates are 64 bits wide because fixed point spends low bits on the fraction, and large
    // positions would then no longer fit in 32.
    void RasterizeLineFixedPt(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    void RasterizeLine(const float* points, uint32_t count);
    void RasterizeCubicBezier(const float* points, uint32_t count);
    void RasterizeFillRect(const float* points, uint32_t count);
    void RasterizeFillEllipse(const float* points, uint32_t count);
    void RasterizeFillTri(const float* points, uint32_t count);
    void RasterizeFillQuad(const float* points, uint32_t count);
    void RasterizeFillPolygon(const float* points, uint32_t count);
    // DrawPreclippedSpanList expects spans that lie inside the clip, so a row has to be cut to it
    // before it is stored in mSpans.
    void EmitSpan(int32_t x0, int32_t x1, int32_t y);
    // Adds the clipped rows of one convex shape.
    void EmitPolygon(const float* points, uint32_t count);
    void FlushSpans();

    // Hands the points of buffer A on after swapping it with B.
    const std::vector<float>& SwapTessellation();

    uint32_t mColors[4] = {0, 0, 0, 0};
    cIVXBuffer* mTarget = nullptr;
    cIVXDrawContextEngine* mEngine = nullptr;
    cTransform mTransform;
    cKJRect mCommittedClip;
    cState mState;
    cState mCommittedState;
    // Says that mState holds changes the engine has not received. Several setters in a row can
    // then reach the engine as one update; mClipPending does the same for the clip.
    bool mStatePending = false;
    bool mClipPending = false;
    cKJRect mCanvasArea;
    // Destination area of the current blit source, as SetBltSource reports it in `covered`. It has
    // a meaning just while mBltActive is true.
    cKJRect mBltRect;
    bool mBltActive = false;
    bool mTiling = false;
    // A count and not a flag, which lets suspensions nest.
    int32_t mSuspendCount = 0;
    std::vector<cTransform> mTransformStack;
    std::vector<cState> mStateStack;
    std::vector<float> mPoints;
    // Two buffers, so that one tessellation step can read its points from one while it appends to
    // the other. Growing a vector can move its elements, so a step that read and wrote the same
    // one could be left with a dangling pointer.
    std::vector<float> mTessA;
    std::vector<float> mTessB;
    // Start and end words waiting for the engine. Five pixels from x = 10 in row 3 are stored as
    // 196618 (3 * 65536 + 10) and 196623, the end being the first pixel not drawn.
    std::vector<uint32_t> mSpans;
    cKJSpanList mPolygonRows;
    uint32_t mRefCount = 0;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXDrawContext);
