#pragma once

#include <cstdint>

#include "draw/VXBuffer.h"
#include "draw/VXBufferHardwareCache.h"
#include "draw/VXDrawSystem.h"
#include "framework/KJAutoRefCount.h"

namespace nVXGraphic4 {

class cDraw2D;

// The device copy of one 2D pixel buffer: the buffer's pixels as a Draw2D image (tiles on texture
// pages), uploaded again only when the buffer's change counter moved, the copy was invalidated or it was
// dropped. The buffer owns the cache; the draw system keeps it in its registry of live caches while it
// is attached.
class cDraw2DBufferHardwareCache final : public cIVXBufferHardwareCache {
public:
    static constexpr uint32_t kCLSID = 0xFA59F7B9;
    static constexpr uint32_t kNoImage = 0xFFFFFFFF;

    explicit cDraw2DBufferHardwareCache(cDraw2D* draw2D) : mDraw2D(draw2D) {}
    cDraw2DBufferHardwareCache(const cDraw2DBufferHardwareCache&) = delete;
    cDraw2DBufferHardwareCache& operator=(const cDraw2DBufferHardwareCache&) = delete;
    ~cDraw2DBufferHardwareCache();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    bool Init(cIVXBuffer* buffer) override;
    void Shutdown() override;
    bool InitCache(uint32_t clock) override { return Refresh(clock); }
    void ShutdownCache() override;
    cIVXBuffer* GetBuffer() override { return mBuffer; }
    bool IsDirty() override;
    void Invalidate() override { mDirty = 1; }
    bool IsAllocated() override { return mImage != kNoImage; }
    bool Refresh(uint32_t clock) override;
    uint32_t GetLastAccess() override { return mLastAccess; }

    // The Draw2D image that holds the copy, or kNoImage.
    uint32_t Image() const { return mImage; }

private:
    void ReleaseImage();
    void Unregister();

    uint32_t mRefCount = 0;
    cDraw2D* mDraw2D;
    cIVXBuffer* mBuffer = nullptr;
    // One counted reference on the Draw2D image, taken from the Draw2D object this cache belongs to.
    uint32_t mImage = kNoImage;
    uint32_t mLastAccess = 0;
    uint32_t mLastChangeCounter = 0;
    uint8_t mDirty = 0;
    // The draw system the cache registered with, looked up at each attachment and held until it
    // unregisters (also when the cache is destroyed without a Shutdown).
    cKJAutoRefCount<cIVXDrawSystem> mDrawSystem;
};

} // namespace nVXGraphic4
