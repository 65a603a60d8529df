/*
 * One object answers to three interfaces and holds a context together with the buffer it draws on.
 * Init binds the two and comes before any drawing; locks then attach the context as needed, and a
 * count lets them nest. Size, color type and shade are copies read from the target, so ResetSize
 * has to follow when the target's dimensions change.
 */
#pragma once

#include <cstdint>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXUnknown.h"

// A buffer face for a draw context: buffer code draws through the context while pixel reads and locks
// reach the target's memory.
class cIVXDrawContextAsBuffer : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xAB300B2B;

    virtual cIVXBuffer* AsIVXBuffer() = 0;
    // Borrowed; attaches the context to the target (suspended) when it has none.
    virtual cIVXDrawContext* GetContext() = 0;
    // The context is borrowed, not referenced for the caller. Match each call with UnlockContext,
    // or the lock count stays up and the context is not suspended again.
    virtual cIVXDrawContext* LockContext() = 0;
    virtual void UnlockContext() = 0;
    virtual bool Init(cIVXDrawContext* context, cIVXBuffer* target) = 0;
    virtual void ResetSize() = 0;
    virtual void SetBltShader(cIVXBuffer* source) = 0;

protected:
    ~cIVXDrawContextAsBuffer() = default;
};

// AddRef and Release override those of all three bases, so one count covers pointers to any of the
// faces.
class cVXDrawContextAsBuffer : public cIVXBuffer, public cIVXBufferShader, public cIVXDrawContextAsBuffer {
public:
    static constexpr uint32_t kCLSID = 0xAB300B20;
    // Marks mShade as unset. It is also the packed form of opaque white, so the two cannot be told
    // apart.
    static constexpr uint32_t kNoShade = 0xFFFFFFFF;

    cVXDrawContextAsBuffer() = default;
    virtual ~cVXDrawContextAsBuffer();
    cVXDrawContextAsBuffer(const cVXDrawContextAsBuffer&) = delete;
    cVXDrawContextAsBuffer& operator=(const cVXDrawContextAsBuffer&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // cIVXDrawContextAsBuffer
    cIVXBuffer* AsIVXBuffer() override;
    cIVXDrawContext* GetContext() override;
    cIVXDrawContext* LockContext() override;
    void UnlockContext() override;
    bool Init(cIVXDrawContext* context, cIVXBuffer* target) override;
    void ResetSize() override;
    void SetBltShader(cIVXBuffer* source) override;

    // cIVXBufferShader
    bool SetShadeColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) override;
    bool GetShadeColor(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) override;

    // cIVXBuffer
    bool Init(uint32_t width, uint32_t height, cVXBufferColorType colorType) override;
    bool Shutdown() override;
    bool Uninitialize() override;
    bool Lock(uint32_t flags) override;
    bool Unlock(uint32_t flags) override;
    bool IsLocked() override;
    uint32_t Width() override;
    uint32_t Height() override;
    const cKJRect& GetBufferArea() override;
    void GetBufferArea(cKJRect& area) override;
    uint32_t GetMemoryUsage() override;
    cVXBufferColorType GetColorType() override;
    void GetColorType(cVXBufferColorType& colorType) override;
    uint32_t GetBitsPerPixel() override;
    uint32_t GetBytesPerPixel() override;
    bool Fill(uint32_t color, const cKJRect& rect, const cKJRect* clip = nullptr) override;
    bool Fill(uint32_t color, int32_t left, int32_t top, int32_t right, int32_t bottom,
              const cKJRect* clip = nullptr) override;
    bool Fill(uint32_t color, const cKJRect* clip = nullptr) override;
    uint32_t GetPixel(int32_t x, int32_t y) override;
    void SetPixel(int32_t x, int32_t y, uint32_t value) override;
    void SetTransparency(uint32_t key) override;
    bool GetTransparency() override;
    bool IsPixelTransparent(int32_t x, int32_t y) override;
    bool GetTransparentColor(uint32_t& key) override;
    void RemoveTransparency() override;
    bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, int32_t thickness) override;
    bool Blt(cIVXBuffer* source, const cKJRect& sourceRect, const cKJRect& destRect,
             const cKJRect* clip = nullptr) override;
    uint32_t ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) override;
    bool ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) override;
    uint32_t ConvertRGBAValueToNative(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) override;
    bool ConvertNativeValueToRGBA(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue,
                                  uint8_t& alpha) override;
    void* GetColorSurfaceBits() override;
    int32_t GetColorSurfaceStride() override;
    uint32_t GetChangeCounter() override;
    cIVXBufferHardwareCache* GetHardwareCache() override;
    bool SetHardwareCache(cIVXBufferHardwareCache* cache) override;
    bool IsReady() override;

    // A native value of `colorType` as opaque 32-bit ARGB; 0 for types without a colour layout.
    static uint32_t NativeToARGB32(int32_t colorType, uint32_t value);

private:
    // Needs mTarget. Init sets it before the call, and ResetSize may rely on it once mContext is
    // set.
    void ReadArea();

    // Owned reference. Init sets it together with mTarget, which is why methods that use both can
    // test this one alone.
    cIVXDrawContext* mContext = nullptr;
    cIVXBuffer* mTarget = nullptr;
    // Owned, and null when the target offers no shader interface.
    cIVXBufferShader* mTargetShader = nullptr;
    cKJRect mBufferArea;
    uint32_t mLockCount = 0;
    // Read from the target in Init, so colors can be converted without a lock.
    int32_t mColorType = 0;
    // Init and ResetSize fill in the size, and Init the bytes per pixel, so those answers do not
    // wait for a lock. Pixel address and stride come from locking.
    cVXBufferSurfaceDesc mDesc;
    // Alpha, blue, green and red from the top byte down: red 1, green 2, blue 3 and alpha 4 give
    // 0x04030201.
    uint32_t mShade = kNoShade;
    // Follows SetTransparency and RemoveTransparency on this object; the key itself is kept by the
    // target.
    bool mTransparency = false;
    // Set by the outermost Lock and read by the last Unlock: true if the context was detached or
    // suspended before a write lock.
    bool mResuspend = false;
    uint32_t mRefCount = 0;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXDrawContextAsBuffer);
