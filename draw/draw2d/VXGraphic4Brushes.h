#pragma once

#include <cstdint>
#include <vector>

#include "draw/draw2d/VXGraphic4Brush.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"
#include "numerics/VXVector.h"

// The brushes of the hardware 2D layer: per-vertex colours from a colour list, one fill colour with a
// one-unit border, and an image repeated across the shape.
namespace nVXGraphic4 {

class cITexture;

class cIColorBrush : public cIBrush {
public:
    static constexpr uint32_t kIID = 0x9C012573;
    // Grows the list with opaque black or truncates it.
    virtual void SetNumColors(int32_t n) = 0;
    // Indexes outside the list are ignored.
    virtual void SetColor(int32_t index, const cColorARGBPacked& color) = 0;
    virtual int32_t NumColors() const = 0;
    // Opaque black for an index outside the list.
    virtual cColorARGBPacked Color(int32_t index) const = 0;

protected:
    ~cIColorBrush() = default;
};

class cIOutlineColorBrush : public cIBrush {
public:
    static constexpr uint32_t kIID = 0xFC1D3C6B;
    virtual void SetBorderColor(const cColorARGBPacked& color) = 0;
    virtual void SetFillColor(const cColorARGBPacked& color) = 0;
    virtual cColorARGBPacked BorderColor() const = 0;
    virtual cColorARGBPacked FillColor() const = 0;

protected:
    ~cIOutlineColorBrush() = default;
};

class cIPatternBrush : public cIBrush {
public:
    static constexpr uint32_t kIID = 0x3C0AC4A4;
    // Copies height × pitch bytes of the pixels; the format is kept without a reference.
    virtual void Init(const void* pixels, const cIPixelFormat* format, uint32_t width, uint32_t height,
                      uint32_t pitch) = 0;
    virtual void Shutdown() = 0;
    // Radians.
    virtual void SetRotation(float angle) = 0;
    virtual void SetOffset(float x, float y) = 0;
    virtual float Rotation() const = 0;
    virtual nVXNumerics::cVector2f Offset() const = 0;

protected:
    ~cIPatternBrush() = default;
};

// Per-vertex colours interpolated from the colour list by each point's value.
class cColorBrush final : public cIColorBrush {
public:
    static constexpr uint32_t kCLSID = 0xDC012582;
    cColorBrush() = default;
    cColorBrush(const cColorBrush&) = delete;
    cColorBrush& operator=(const cColorBrush&) = delete;
    virtual ~cColorBrush() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    cIStateBlock* OnBrushSelected(cIDraw2D* draw2D, cIDevice* device) override;
    bool Draw(cIDraw2D* draw2D, tShapeType shape, int32_t count, const nVXNumerics::cVector2f* points,
              const float* values) override;
    void SetNumColors(int32_t n) override;
    void SetColor(int32_t index, const cColorARGBPacked& color) override;
    int32_t NumColors() const override { return static_cast<int32_t>(mColors.size()); }
    cColorARGBPacked Color(int32_t index) const override;

    // The colour a point of this value gets.
    cColorARGBPacked ColorAt(float value) const;

private:
    uint32_t mRefCount = 0;
    std::vector<cColorARGBPacked> mColors;
};

// One fill colour, and a band one unit wide in the border colour inside each edge of a filled shape.
class cOutlineColorBrush final : public cIOutlineColorBrush {
public:
    static constexpr uint32_t kCLSID = 0x9C1D3C77;
    cOutlineColorBrush() = default;
    cOutlineColorBrush(const cOutlineColorBrush&) = delete;
    cOutlineColorBrush& operator=(const cOutlineColorBrush&) = delete;
    virtual ~cOutlineColorBrush() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    cIStateBlock* OnBrushSelected(cIDraw2D* draw2D, cIDevice* device) override;
    bool Draw(cIDraw2D* draw2D, tShapeType shape, int32_t count, const nVXNumerics::cVector2f* points,
              const float* values) override;
    void SetBorderColor(const cColorARGBPacked& color) override { mBorder = color; }
    void SetFillColor(const cColorARGBPacked& color) override { mFill = color; }
    cColorARGBPacked BorderColor() const override { return mBorder; }
    cColorARGBPacked FillColor() const override { return mFill; }

private:
    uint32_t mRefCount = 0;
    cColorARGBPacked mBorder = kPackedBlack255;
    cColorARGBPacked mFill = kPackedBlack255;
};

// An image repeated across the shape every width × height points, rotatable and movable. The device
// texture and the state block are made on selection and re-made once the device lost them.
class cPatternBrush final : public cIPatternBrush {
public:
    static constexpr uint32_t kCLSID = 0x5C0AC4AF;
    cPatternBrush() = default;
    cPatternBrush(const cPatternBrush&) = delete;
    cPatternBrush& operator=(const cPatternBrush&) = delete;
    virtual ~cPatternBrush();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    cIStateBlock* OnBrushSelected(cIDraw2D* draw2D, cIDevice* device) override;
    bool Draw(cIDraw2D* draw2D, tShapeType shape, int32_t count, const nVXNumerics::cVector2f* points,
              const float* values) override;
    void Init(const void* pixels, const cIPixelFormat* format, uint32_t width, uint32_t height,
              uint32_t pitch) override;
    void Shutdown() override;
    void SetRotation(float angle) override;
    void SetOffset(float x, float y) override;
    float Rotation() const override { return mRotation; }
    nVXNumerics::cVector2f Offset() const override;

    // The device texture (null until selected) and state block (null until recorded), borrowed.
    cITexture* Texture() const { return mTexture; }
    cIStateBlock* StateBlock() const { return mStateBlock; }
    // Texture coordinates of a point.
    void TexCoords(float x, float y, float* u, float* v) const;

private:
    bool MakeTexture(cIDevice* device);
    bool TextureReady() const;

    uint32_t mRefCount = 0;
    std::vector<uint8_t> mPixels;
    const cIPixelFormat* mFormat = nullptr;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mPitch = 0;
    float mRotation = 0.0f;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    cITexture* mTexture = nullptr;
    cIStateBlock* mStateBlock = nullptr;
    float mM00 = 1.0f;
    float mM01 = 0.0f;
    float mM10 = 0.0f;
    float mM11 = 1.0f;
    float mUOffset = 0.0f;
    float mVOffset = 0.0f;
};

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecColorBrush();
uint32_t VXCOM_nVXGraphic4_cColorBrushCLSID();
cIVXUnknown* VXCOM_nVXGraphic4_CreatecOutlineColorBrush();
uint32_t VXCOM_nVXGraphic4_cOutlineColorBrushCLSID();
cIVXUnknown* VXCOM_nVXGraphic4_CreatecPatternBrush();
uint32_t VXCOM_nVXGraphic4_cPatternBrushCLSID();
