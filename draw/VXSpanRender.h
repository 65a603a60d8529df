#pragma once

// The span renderers of the software drawing engine: one class per destination layout that fills
// spans with a solid colour, a linear gradient, a colour blended at a constant alpha or a gradient
// blended with its own alpha, and that hands image spans to the blitters of its destination.
//
// A span is two 32-bit words, start and end, each (y << 16) + x; end lies on the same row and is
// exclusive. Spans lie inside the destination; the renderers trust their callers on this.

#include <cstdint>
#include <vector>

#include "draw/blitters/VXBlitter.h"
#include "draw/blitters/VXBlitterRecords.h"

namespace nVXDrawSoftRender {

// A colour that varies linearly over the destination, each value 16.16 fixed point on the scale of
// an 8-bit channel. Channel 0 is blue, 1 green, 2 red, 3 alpha. Channel k at (x, y) is
// value[k] + x * dx[k] + y * dy[k] in 32-bit wrap-around arithmetic.
struct cGradientInfo {
    int32_t value[4] = {0, 0, 0, 0};
    int32_t dx[4] = {0, 0, 0, 0};
    int32_t dy[4] = {0, 0, 0, 0};
};

// The common base of the renderers: two scratch arrays for the prepared records of tiled and
// stretched blits, reused from call to call.
class cSpanRenderBase {
public:
    cSpanRenderBase() = default;
    cSpanRenderBase(const cSpanRenderBase&) = delete;
    cSpanRenderBase& operator=(const cSpanRenderBase&) = delete;
    virtual ~cSpanRenderBase();

    // Every pixel of every span gets the native colour.
    virtual void RenderSolid(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                             uint32_t color) = 0;
    virtual void RenderGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                const cGradientInfo& gradient) = 0;
    // Blends the native colour over the spans with the weight of the alpha byte of argb.
    virtual void RenderAlpha(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                             uint32_t color, uint32_t argb) = 0;
    virtual void RenderAlphaGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                     const cGradientInfo& gradient) = 0;
    // Draws through the blitter operation of entry 2 * sourceFormat + useColorKey of the
    // destination's set and the operation index (eBltOperation). For the stretched operations spans
    // is what ConvertToStretchSpans returned, for the tiled ones what ConvertToTileSpans returned.
    // A source format, key flag or operation out of range draws nothing.
    virtual void RenderBlt(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                           const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) = 0;

    // One tiled record per span; the records stay valid until the next tiled conversion. source is
    // the tile. A source of width or height 0 gives records of count 0.
    cTileSpan* ConvertToTileSpans(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                  const cVXBufferSurfaceDesc& source, const cBltInfo& info,
                                  uint32_t destBytesPerPixel);
    // One stretched record per span; valid until the next stretched conversion.
    cStretchSpan* ConvertToStretchSpans(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                        const cVXBufferSurfaceDesc& source, const cBltInfo& info,
                                        uint32_t destBytesPerPixel);

    // The scratch arrays, for inspection.
    const std::vector<cTileSpan>& TileSpans() const { return mTileSpans; }
    const std::vector<cStretchSpan>& StretchSpans() const { return mStretchSpans; }

private:
    std::vector<cTileSpan> mTileSpans;
    std::vector<cStretchSpan> mStretchSpans;
};

// ARGB8888 and XRGB8888 targets.
class cSpanRender8888 final : public cSpanRenderBase {
public:
    void RenderSolid(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                     uint32_t color) override;
    void RenderGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                        const cGradientInfo& gradient) override;
    void RenderAlpha(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest, uint32_t color,
                     uint32_t argb) override;
    void RenderAlphaGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                             const cGradientInfo& gradient) override;
    void RenderBlt(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                   const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) override;
};

// ARGB1555 and RGB555 targets (bit 15 is written like the alpha bit).
class cSpanRender1555 final : public cSpanRenderBase {
public:
    void RenderSolid(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                     uint32_t color) override;
    void RenderGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                        const cGradientInfo& gradient) override;
    void RenderAlpha(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest, uint32_t color,
                     uint32_t argb) override;
    void RenderAlphaGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                             const cGradientInfo& gradient) override;
    void RenderBlt(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                   const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) override;
};

// ARGB4444 targets.
class cSpanRender4444 final : public cSpanRenderBase {
public:
    void RenderSolid(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                     uint32_t color) override;
    void RenderGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                        const cGradientInfo& gradient) override;
    void RenderAlpha(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest, uint32_t color,
                     uint32_t argb) override;
    void RenderAlphaGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                             const cGradientInfo& gradient) override;
    void RenderBlt(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                   const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) override;
};

// RGB565 targets.
class cSpanRender565 final : public cSpanRenderBase {
public:
    void RenderSolid(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                     uint32_t color) override;
    void RenderGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                        const cGradientInfo& gradient) override;
    void RenderAlpha(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest, uint32_t color,
                     uint32_t argb) override;
    void RenderAlphaGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                             const cGradientInfo& gradient) override;
    void RenderBlt(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                   const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) override;
};

// A8 targets: the alpha fills are the plain fills, a gradient writes its alpha channel.
class cSpanRender8 final : public cSpanRenderBase {
public:
    void RenderSolid(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                     uint32_t color) override;
    void RenderGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                        const cGradientInfo& gradient) override;
    void RenderAlpha(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest, uint32_t color,
                     uint32_t argb) override;
    void RenderAlphaGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                             const cGradientInfo& gradient) override;
    void RenderBlt(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                   const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) override;
};

} // namespace nVXDrawSoftRender
