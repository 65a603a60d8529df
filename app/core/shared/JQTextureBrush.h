#pragma once

#include <cstdint>

#include "draw/draw2d/VXGraphic4Brush.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "graphics/resources/VXGraphic4TextureDX.h"

namespace nPendra {

// A Draw2D brush that paints each shape with a texture at one opacity. The texture is addressed in
// normalised coordinates when both its sizes are powers of two, otherwise in texel units (a point (x, y)
// is the texel (x, y)). The brush records its device state once, in Init, on the current device. Plain
// reference count: the last Release destroys it. Main thread only.
class cTextureBrush : public nVXGraphic4::cIBrush {
public:
    cTextureBrush() = default;
    cTextureBrush(const cTextureBrush&) = delete;
    cTextureBrush& operator=(const cTextureBrush&) = delete;

    // Ids 1 and cIBrush::kIID, with a new reference.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    // The recorded state block (kept by the brush), null before Init.
    nVXGraphic4::cIStateBlock* OnBrushSelected(nVXGraphic4::cIDraw2D* draw2D,
                                               nVXGraphic4::cIDevice* device) override;
    // The shape as a fan (0, k + 1, k + 2), white at the brush's opacity. False, before anything is
    // reserved, for fewer than three points or without a texture; false when Draw2D refuses the space.
    bool Draw(nVXGraphic4::cIDraw2D* draw2D, tShapeType shape, int32_t count,
              const nVXNumerics::cVector2f* points, const float* values) override;
    virtual ~cTextureBrush();
    // Holds the texture (a reference taken, the old one dropped) and records the state block on the current
    // device. True when both are usable (DeviceResourcesInitializedOK).
    virtual bool Init(nVXGraphic4::cITexture* texture);
    // A texture is held and initialised, and the state block exists and is valid.
    virtual bool DeviceResourcesInitializedOK();

    // A value kept for the brush's owner.
    uint32_t TickCount() const { return mTickCount; }
    void SetTickCount(uint32_t tickCount) { mTickCount = tickCount; }
    // The texture's level-0 size; 0 without a texture.
    int32_t Width() const;
    int32_t Height() const;
    // The opacity 0 to 255; SetAlpha stores a negative value as 0 and one above 255 as 255.
    int32_t Alpha() const { return mAlpha; }
    void SetAlpha(long alpha);
    // The texture painted, borrowed; null before Init.
    nVXGraphic4::cITexture* Texture() const { return mTexture; }

protected:
    // Records the state block over the held texture: stage 0 without mip filtering, blended as the
    // derived brush chooses. False when there is no current device or no state was captured.
    bool RecordStateBlock(uint8_t colorOperation, uint8_t alphaSourceFactor, uint8_t alphaDestinationFactor);
    // Reserves and draws the fan with one vertex colour; texture coordinates are the points divided by
    // the texture's size when `normalised`, the points themselves otherwise.
    bool DrawFan(nVXGraphic4::cIDraw2D* draw2D, int32_t count, const nVXNumerics::cVector2f* points,
                 const nVXGraphic4::cColorARGBPacked& color, bool normalised);

    uint32_t mRefCount = 0;
    cKJAutoRefCount<nVXGraphic4::cITexture> mTexture;
    cKJAutoRefCount<nVXGraphic4::cIStateBlock> mStateBlock;
    int32_t mAlpha = 255;
    uint32_t mTickCount = 0;
};

// A texture brush over its own 64 x 64 ordered-dither texture (X1R5G5B5, a 4 x 4 pattern of grey levels 0
// to 15 repeated), drawn additively: each pixel below gains its texel's level scaled by the dither colour,
// which breaks up colour banding where the back buffer is finer than the display.
class cDitherBrush : public cTextureBrush {
public:
    static constexpr int32_t kSize = 64;

    // As the texture brush, with the dither colour and alpha 255 at every vertex and the points always
    // divided by the texture's size, so the pattern repeats every four pixels.
    bool Draw(nVXGraphic4::cIDraw2D* draw2D, tShapeType shape, int32_t count,
              const nVXNumerics::cVector2f* points, const float* values) override;
    // Makes and fills the dither texture on the current device and records the additive state block.
    // False when the texture cannot be made, initialised or filled.
    virtual bool Init();
    // The three dither-colour bytes (red, green, blue of cColorARGBPacked) become 2 to the power of each.
    virtual void SetDitherDepth(int32_t red, int32_t green, int32_t blue);

    // The dither colour; alpha is not used.
    nVXGraphic4::cColorARGBPacked DitherColor() const { return mDitherColor; }
    // The grey level of the table at (x, y), repeating every four pixels.
    static uint16_t Level(uint32_t x, uint32_t y);

private:
    nVXGraphic4::cColorARGBPacked mDitherColor;
};

} // namespace nPendra
