#pragma once

#include <cstdint>
#include <vector>

#include "draw/KJRect.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"

// The drawing engine of draw contexts whose target is the graphics device's back buffer. Filled
// rectangles and triangles become coloured, textured vertices collected in one batch of quads or
// triangles; every other operation goes back to the context to be tessellated. Blits from a pixel buffer
// use the buffer's device copy, split into fragments on texture pages; gradients become vertex colours;
// clipping is the device viewport. The device side is the ten HW operations of the one concrete
// subclass. Render state and transform are applied lazily, at the next drawing call.
class cVXDrawContextRenderToHardware : public cIVXDrawContextEngine {
public:
    struct cVertex {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.5f;
        // ARGB, alpha in the top byte.
        uint32_t color = 0;
        float u = 0.0f;
        float v = 0.0f;
    };
    struct cImageTexture {
        uint32_t textureIndex = 0;
        // The fragments of a texture follow each other in the fragment array.
        uint32_t fragmentCount = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    struct cImageFragment {
        // The part of the image shown, in image pixels, and where it lies on the page, in texels.
        cKJRect image;
        cKJRect texture;
    };
    struct cRectFloat32 {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
    };

    static constexpr float kTexelBias = 1.0f / 32.0f;

    cVXDrawContextRenderToHardware() = default;
    cVXDrawContextRenderToHardware(const cVXDrawContextRenderToHardware&) = delete;
    cVXDrawContextRenderToHardware& operator=(const cVXDrawContextRenderToHardware&) = delete;
    virtual ~cVXDrawContextRenderToHardware();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    bool Init(cIVXUnknown* target) override;
    void Shutdown() override;
    void GetCanvasArea(cKJRect& area) override;
    void SetClipRect(const cKJRect& clip) override;
    void SetColorTable(uint32_t first, uint32_t count, const uint32_t* colors) override;
    void SetAlphaBlend(int32_t level) override;
    void SetAlphaMode(bool premultiplied) override;
    void SetBltModulate(bool modulate) override;
    void SetAntialiasing(bool antialiasing) override { mAntialiasing = antialiasing; }
    void SetLineThickness(float) override {}
    void SetGradientTransform(const float* matrix, float x, float y) override;
    bool SetBltSource(cIVXUnknown* source, float x, float y, float scaleX, float scaleY, cKJRect& covered) override;
    void ClearBltTiling() override { mTiling = 0; }
    void SetBltTiling(const cKJRect& tile) override;
    void Flush() override { FlushVertexBuffer(); }
    void Suspend() override;
    void Resume() override {}
    bool LockTarget(cVXBufferSurfaceDesc&, bool) override { return false; }
    void UnlockTarget() override {}
    int32_t Draw(int32_t op, const float* points, uint32_t count) override;
    void DrawPreclippedSpanList(const uint32_t*, uint32_t) override {}

    void FlushVertexBuffer();
    void UpdateTransform();
    void UpdateTransformDirect(const cKJRect& rect);
    void ResetHardwareState();
    uint32_t ComputeGradientColor(float x, float y) const;
    void DrawRects(const float* points, uint32_t count);
    void DrawTriangles(const float* points, uint32_t count);
    void DrawTriangleBlt(float x, float y, const cKJRect& area);

    // What the engine holds, for its device layer and tests.
    const cKJRect& ClipRect() const { return mClip; }
    const cKJRect& SourceRect() const { return mSourceRect; }
    bool HasBltSource() const { return mBltSource != nullptr; }
    bool IsScaled() const { return mScaled != 0; }
    bool IsModulated() const { return mModulate != 0; }
    bool IsBlended() const { return mBlend != 0; }
    bool IsAlphaTested() const { return mAlphaTest != 0; }
    bool IsForcedBlend() const { return mForcedBlend != 0; }
    bool IsPremultiplied() const { return mPremultiplied != 0; }

protected:
    virtual bool HWInit() = 0;
    virtual void HWShutdown() = 0;
    virtual void HWUpdateState() = 0;
    virtual void HWSetViewport(const cKJRect& rect) = 0;
    virtual void HWSetTransform(const float* matrix) = 0;
    virtual bool HWSetImage(cIVXBuffer* buffer) = 0;
    virtual void HWGetImageFragments(std::vector<cImageTexture>& textures, std::vector<cImageFragment>& fragments) = 0;
    virtual void HWSetTexture(uint32_t index, bool scaled, bool unused) = 0;
    virtual void HWDrawTriangleList(const cVertex* vertices, uint32_t count) = 0;
    virtual void HWDrawQuadList(const cVertex* vertices, uint32_t count) = 0;

    // Marks render state and transform to be applied at the next drawing call.
    void MarkStateDirty() { mStateDirty = 1; }
    void MarkTransformDirty() { mTransformDirty = 1; }

private:
    void ClearBlt();
    void SwitchBatch(bool quads);
    void Bind(uint32_t index, bool flush);
    uint32_t VertexColor(float x, float y) const;
    float Bias() const { return mScaled != 0 ? 0.0f : kTexelBias; }

    uint32_t mRefCount = 0;
    cIVXBuffer* mTarget = nullptr;
    uint32_t mTargetWidth = 0;
    uint32_t mTargetHeight = 0;
    cKJRect mClip;
    cIVXBuffer* mBltSource = nullptr;
    const cIVXUnknown* mBltIdentity = nullptr;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mInvScaleX = 1.0f;
    float mInvScaleY = 1.0f;
    uint8_t mScaled = 0;
    uint8_t mModulate = 0;
    uint8_t mBlend = 0;
    uint8_t mAlphaTest = 0;
    uint8_t mForcedBlend = 0;
    uint8_t mPremultiplied = 0;
    uint8_t mAntialiasing = 0;
    uint8_t mStateDirty = 0;
    uint8_t mTransformDirty = 0;
    uint8_t mQuadBatch = 0;
    float mSourceWidth = 0.0f;
    float mSourceHeight = 0.0f;
    // Until a source is set the source rectangle limits nothing.
    cKJRect mSourceRect{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    cKJRect mTile;
    int32_t mTexture = -1;
    uint8_t mTiling = 0;
    uint8_t mSourceClip = 1;
    int32_t mGradientBase[4] = {};
    int32_t mGradientDX[4] = {};
    int32_t mGradientDY[4] = {};
    uint8_t mGradient = 0;
    std::vector<cVertex> mBatch;
    std::vector<cImageTexture> mTextures;
    std::vector<cImageFragment> mFragments;
    std::vector<cRectFloat32> mScratch;
    uint32_t mColorTable[4] = {};
};
