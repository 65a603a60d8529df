#pragma once

#include <cstdint>

#include "draw/KJRect.h"
#include "draw/VXBuffer.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"
#include "graphics/resources/VXGraphic4Surface.h"

namespace nKJGraphic4 {

// The 2D layer's colour type of an ARGB pixel format (0 for any other).
int32_t ColorTypeFromPixelFormat(const nVXGraphic4::cIPixelFormat* format);
// The ARGB pixel format of a 2D colour type, or null.
nVXGraphic4::cIPixelFormatARGB* PixelFormatFromColorType(int32_t colorType);

// A 2D buffer whose every operation does nothing: the base of adapters that implement part of it.
class cVXBufferStub : public cIVXBuffer {
public:
    cVXBufferStub() = default;
    cVXBufferStub(const cVXBufferStub&) = delete;
    cVXBufferStub& operator=(const cVXBufferStub&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    bool Init(uint32_t, uint32_t, cVXBufferColorType) override { return false; }
    bool Shutdown() override { return false; }
    bool Uninitialize() override { return false; }
    bool Lock(uint32_t) override { return false; }
    bool Unlock(uint32_t) override { return false; }
    bool IsLocked() override { return false; }
    uint32_t Width() override { return 0; }
    uint32_t Height() override { return 0; }
    const cKJRect& GetBufferArea() override;
    void GetBufferArea(cKJRect&) override {}
    uint32_t GetMemoryUsage() override { return 0; }
    cVXBufferColorType GetColorType() override { return {}; }
    void GetColorType(cVXBufferColorType&) override {}
    uint32_t GetBitsPerPixel() override { return 0; }
    uint32_t GetBytesPerPixel() override { return 0; }
    bool Fill(uint32_t, const cKJRect&, const cKJRect*) override { return false; }
    bool Fill(uint32_t, int32_t, int32_t, int32_t, int32_t, const cKJRect*) override { return false; }
    bool Fill(uint32_t, const cKJRect*) override { return false; }
    uint32_t GetPixel(int32_t, int32_t) override { return 0; }
    void SetPixel(int32_t, int32_t, uint32_t) override {}
    void SetTransparency(uint32_t) override {}
    bool GetTransparency() override { return false; }
    bool IsPixelTransparent(int32_t, int32_t) override { return false; }
    bool GetTransparentColor(uint32_t&) override { return false; }
    void RemoveTransparency() override {}
    bool DrawLine(int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t) override { return false; }
    bool Blt(cIVXBuffer*, const cKJRect&, const cKJRect&, const cKJRect*) override { return false; }
    uint32_t ConvertRGBValueToNative(uint8_t, uint8_t, uint8_t) override { return 0; }
    bool ConvertNativeValueToRGB(uint32_t, uint8_t&, uint8_t&, uint8_t&) override { return false; }
    uint32_t ConvertRGBAValueToNative(uint8_t, uint8_t, uint8_t, uint8_t) override { return 0; }
    bool ConvertNativeValueToRGBA(uint32_t, uint8_t&, uint8_t&, uint8_t&, uint8_t&) override { return false; }
    void* GetColorSurfaceBits() override { return nullptr; }
    int32_t GetColorSurfaceStride() override { return 0; }
    uint32_t GetChangeCounter() override { return 0; }
    cIVXBufferHardwareCache* GetHardwareCache() override { return nullptr; }
    bool SetHardwareCache(cIVXBufferHardwareCache*) override { return false; }
    bool IsReady() override { return false; }
    virtual ~cVXBufferStub() = default;

private:
    uint32_t mRefCount = 0;
};

// Keeps a lockable surface locked for its whole life and presents the locked pixels as a 2D buffer.
// Pixel reads outside the locked rectangle give 0 and writes there do nothing.
class cSurfaceLockAsVXBuffer : public cVXBufferStub {
public:
    explicit cSurfaceLockAsVXBuffer(nVXGraphic4::cILockableSurface* surface);
    ~cSurfaceLockAsVXBuffer() override;

    bool Lock(uint32_t) override { return true; }
    bool Unlock(uint32_t) override { return true; }
    bool IsLocked() override { return mLock.surface != nullptr; }
    bool IsReady() override { return mLock.surface != nullptr; }
    uint32_t Width() override { return static_cast<uint32_t>(mLock.rect.Width()); }
    uint32_t Height() override { return static_cast<uint32_t>(mLock.rect.Height()); }
    const cKJRect& GetBufferArea() override;
    void GetBufferArea(cKJRect& area) override { area = mLock.rect; }
    cVXBufferColorType GetColorType() override;
    void GetColorType(cVXBufferColorType& colorType) override { colorType = GetColorType(); }
    uint32_t GetBitsPerPixel() override;
    uint32_t GetBytesPerPixel() override { return GetBitsPerPixel() / 8; }
    void* GetColorSurfaceBits() override { return mLock.pixels; }
    int32_t GetColorSurfaceStride() override { return mLock.pitch; }
    uint32_t GetPixel(int32_t x, int32_t y) override;
    void SetPixel(int32_t x, int32_t y, uint32_t value) override;
    uint32_t ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) override;
    bool ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) override;

private:
    const nVXGraphic4::cIPixelFormat* Format() const;
    uint8_t* PixelAddress(int32_t x, int32_t y);

    nVXGraphic4::cSurfaceLock mLock;
    cKJRect mArea;
};

// A counted holder of an image of the Draw2D interface; 0xFFFFFFFF is the null handle.
class cDraw2DImageHandle {
public:
    static constexpr uint32_t kNullHandle = 0xFFFFFFFF;

    cDraw2DImageHandle() = default;
    explicit cDraw2DImageHandle(uint32_t imageID);
    cDraw2DImageHandle(const cDraw2DImageHandle& other) : cDraw2DImageHandle(other.mID) {}
    cDraw2DImageHandle& operator=(const cDraw2DImageHandle& other);
    ~cDraw2DImageHandle() { Release(); }

    void Release();
    bool IsNullHandle() const { return mID == kNullHandle; }
    uint32_t ID() const { return mID; }

private:
    uint32_t mID = kNullHandle;
};

// Clips the two rectangles of a copy that may scale, each against its bounds, adjusting the other in
// proportion (single precision). True, with both rectangles changed, when something is left to copy.
bool ClipSourceDestCopyRects(cKJRect& source, const cKJRect& sourceBounds, cKJRect& dest, const cKJRect& destBounds);

} // namespace nKJGraphic4
