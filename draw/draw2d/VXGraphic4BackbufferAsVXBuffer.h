#pragma once

#include <cstdint>

#include "draw/VXBuffer.h"
#include "draw/VXBufferHardwareCache.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/resources/VXGraphic4SurfaceDX.h"

// A 2D buffer that reaches a device surface instead of pixel memory: the hardware 2D engine recognises
// it by this interface and draws onto the surface through the device.
class cIVXRawBuffer : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xE8C95947;
    // The device surface in the interface asked for (with a reference), or false.
    virtual bool GetRawSurface(uint32_t iid, void** out) = 0;
    virtual bool IsBackBuffer() = 0;

protected:
    ~cIVXRawBuffer() = default;
};

namespace nVXGraphic4 {

// The device's back buffer standing where a 2D buffer is expected, so that a draw context can target
// it. It has no pixels: its software drawing and pixel access do nothing. It offers its size and colour
// type, colour conversion through the back buffer's pixel format, a colour key, a hardware cache slot,
// and the raw-buffer view through which the hardware engine reaches the surface.
class cBackbufferAsVXBuffer : public nKJGraphic4::cVXBufferStub, public cIVXRawBuffer {
public:
    static constexpr uint32_t kColorKeyOn = 2;

    cBackbufferAsVXBuffer() = default;
    ~cBackbufferAsVXBuffer() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXBufferStub::AddRef(); }
    uint32_t Release() override { return cVXBufferStub::Release(); }

    // Points the view at a back buffer: 32-bit ARGB of the surface's size. Always true.
    bool InitForBackBuffer(cISurface* backBuffer);
    bool Shutdown() override;

    bool Lock(uint32_t flags) override;
    bool Unlock(uint32_t) override { return true; }
    bool IsLocked() override { return false; }
    uint32_t Width() override { return static_cast<uint32_t>(mArea.right - mArea.left); }
    uint32_t Height() override { return static_cast<uint32_t>(mArea.bottom - mArea.top); }
    const cKJRect& GetBufferArea() override { return mArea; }
    void GetBufferArea(cKJRect& area) override { area = mArea; }
    cVXBufferColorType GetColorType() override { return cVXBufferColorType{mColorType}; }
    void GetColorType(cVXBufferColorType& type) override { type.colorType = mColorType; }
    uint32_t GetBitsPerPixel() override { return mBitsPerPixel; }
    uint32_t GetBytesPerPixel() override { return mBitsPerPixel / 8; }
    uint32_t GetChangeCounter() override { return mChangeCounter; }
    cIVXBufferHardwareCache* GetHardwareCache() override { return mHardwareCache; }
    bool SetHardwareCache(cIVXBufferHardwareCache* cache) override;
    bool IsReady() override;

    void SetTransparency(uint32_t key) override;
    void RemoveTransparency() override { mFlags &= ~kColorKeyOn; }
    bool GetTransparentColor(uint32_t& key) override;

    uint32_t ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) override;
    bool ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) override;

    bool GetRawSurface(uint32_t iid, void** out) override;
    bool IsBackBuffer() override { return true; }

private:
    // The surface format's ARGB view (no reference kept), or null without a surface.
    const cIPixelFormatARGB* SurfaceFormat() const;

    cKJAutoRefCount<cISurfaceDX> mSurface;
    cKJRect mArea;
    uint32_t mTransparentColor = 0;
    uint32_t mFlags = 0;
    cVXBufferColorType::eColorType mColorType = cVXBufferColorType::kColorTypeAny16;
    uint32_t mBitsPerPixel = 16;
    cKJAutoRefCount<cIVXBufferHardwareCache> mHardwareCache;
    uint32_t mChangeCounter = 0;
};

} // namespace nVXGraphic4
