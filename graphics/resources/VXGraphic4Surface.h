#pragma once

#include <cstdint>

#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"

class IDirect3DSurface9;

// The contract of every object that owns something of a graphics device, and the surface interfaces.
// The resource classes implement them; the device layer and its helpers call them.
namespace nVXGraphic4 {

class cIDevice;
class cIDeviceDX;
class cSurfaceLock;

class cIDeviceResource : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xDA02E09F;
    // Releases the device data and unregisters from the device's resource manager.
    virtual void Shutdown() = 0;
    virtual cIDevice* Device() = 0;
    virtual bool IsInitialized() const = 0;
    virtual const cIDevice* Device() const = 0;
    virtual uint32_t SystemMemorySizeEstimate() const = 0;
    virtual bool SurvivesDeviceSetup() const = 0;
    virtual bool ValidateResource() const = 0;

protected:
    ~cIDeviceResource() = default;
};

class cIAllocDeviceResource : public cIDeviceResource {
public:
    static constexpr uint32_t kIID = 0x0973E60F;
    virtual void SetPriority(uint32_t priority) = 0;
    virtual void Warm() = 0;
    // The Direct3D memory pool: 0 default, 1 managed, 2 system memory, 3 scratch.
    virtual uint32_t AllocationType() const = 0;
    virtual uint32_t LocalVideoMemorySizeEstimate() const = 0;
    virtual uint32_t Priority() const = 0;

protected:
    ~cIAllocDeviceResource() = default;
};

class cISurface : public cIAllocDeviceResource {
public:
    static constexpr uint32_t kIID = 0x9B71BF9D;
    // SurfaceType bits.
    static constexpr uint32_t kLockable = 1;
    static constexpr uint32_t kDepthStencil = 2;
    static constexpr uint32_t kRenderTarget = 4;
    static constexpr uint32_t kTextureLevel = 8;

    virtual bool CopyPixelsFrom(cISurface* source) = 0;
    virtual bool CopyPixelsFrom(int32_t x, int32_t y, cISurface* source, const cKJRect& sourceRect) = 0;
    virtual bool ConvertPixelsFrom(cISurface* source) = 0;
    virtual bool ConvertPixelsFrom(const cKJRect& destRect, cISurface* source, const cKJRect& sourceRect) = 0;
    virtual uint32_t SurfaceType() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // The surface's pixel format, borrowed.
    virtual cIPixelFormat* Format() const = 0;
    virtual int32_t MultisampleLevel() const = 0;
    virtual int32_t NumSamples() const = 0;

protected:
    ~cISurface() = default;
};

class cILockableSurface : public cISurface {
public:
    static constexpr uint32_t kIID = 0xDB75B6E9;
    // Locks the whole surface into `lock`.
    virtual bool Lock(cSurfaceLock& lock, bool readOnly) = 0;
    virtual bool Lock(cSurfaceLock& lock, int32_t x, int32_t y, int32_t width, int32_t height, bool readOnly) = 0;
    virtual void Unlock(cSurfaceLock& lock) = 0;
    virtual int32_t Locks() const = 0;

protected:
    ~cILockableSurface() = default;
};

// One lock on a lockable surface. The surface fills the record in its Lock and clears it in its Unlock;
// a record destroyed while it still holds a surface unlocks it.
class cSurfaceLock {
public:
    cSurfaceLock() = default;
    cSurfaceLock(const cSurfaceLock&) = delete;
    cSurfaceLock& operator=(const cSurfaceLock&) = delete;
    ~cSurfaceLock() {
        if (surface != nullptr) {
            surface->Unlock(*this);
            surface = nullptr;
        }
        pixels = nullptr;
        pitch = 0;
        bytesPerRow = 0;
        memoryRows = 0;
    }

    cKJAutoRefCount<cILockableSurface> surface;
    cKJRect rect;
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    uint32_t bytesPerRow = 0;
    uint32_t memoryRows = 0;
};

} // namespace nVXGraphic4
