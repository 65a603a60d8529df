#pragma once

#include <cstdint>
#include <memory>

#include "draw/KJRect.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXUnknown.h"

// The colour type of a buffer paired with its bits per pixel. 16- and 32-bit pixels are words in host
// byte order laid out as the names say, the most significant field first.
struct cVXBufferColorType {
    enum eColorType : int32_t {
        kColorTypeUnknown = 0,
        kColorTypeAny = 1,
        kColorTypeA8 = 2,
        kColorTypeAny16 = 3,
        kColorTypeRGB555 = 4,
        kColorTypeRGB565 = 5,
        kColorTypeARGB1555 = 6,
        kColorTypeARGB4444 = 7,
        kColorTypeXRGB8888 = 8,
        kColorTypeARGB8888 = 9,
    };

    eColorType colorType = kColorTypeUnknown;
    uint32_t bitsPerPixel = 0;

    // The bits per pixel that goes with a colour type: 8 for A8, 16 for the 16-bit types, 32 for the
    // 32-bit ones, 0 for anything else.
    static uint32_t StandardDepth(int32_t colorType);
};

// A two-dimensional pixel buffer in memory. Pixel operations expect a ready buffer; the lock is a
// protocol that reports whether pixel memory exists and counts changes.
class cIVXBuffer : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x20732180;

    enum eLockFlags : uint32_t {
        kLockFill = 0x0001,
        kLockLine = 0x0004,
        kLockOutline = 0x0008,
        kLockBlt = 0x0010,
        kLockBltSource = 0x0040,
        kLockPixels = 0x0080,
        kLockReadPixels = 0x0800,
        kLockWrite = 0x8000,
    };

    // False when the buffer is already ready, a side is 0 or 2^31 or more, or memory cannot be had.
    virtual bool Init(uint32_t width, uint32_t height, cVXBufferColorType colorType) = 0;
    // Frees the pixel memory; the buffer is no longer ready. True.
    virtual bool Shutdown() = 0;
    virtual bool Uninitialize() = 0;
    // False when there is no pixel memory. kLockWrite counts as a change.
    virtual bool Lock(uint32_t flags) = 0;
    virtual bool Unlock(uint32_t flags) = 0;
    virtual bool IsLocked() = 0;
    virtual uint32_t Width() = 0;
    virtual uint32_t Height() = 0;
    virtual const cKJRect& GetBufferArea() = 0;
    virtual void GetBufferArea(cKJRect& area) = 0;
    virtual cVXBufferColorType GetColorType() = 0;
    virtual void GetColorType(cVXBufferColorType& colorType) = 0;
    virtual uint32_t GetBitsPerPixel() = 0;
    virtual uint32_t GetBytesPerPixel() = 0;
    // The first pixel and the bytes from one row to the next; null and 0 without memory.
    virtual void* GetColorSurfaceBits() = 0;
    virtual int32_t GetColorSurfaceStride() = 0;
    virtual uint32_t GetChangeCounter() = 0;
    virtual bool IsReady() = 0;

protected:
    ~cIVXBuffer() = default;
};

// The software pixel buffer: owns its memory, rows 4-byte aligned. Reference count not thread-aware.
class cVXBuffer : public cIVXBuffer {
public:
    static constexpr uint32_t kCLSID = 0xC470D325;

    cVXBuffer() = default;
    cVXBuffer(const cVXBuffer&) = delete;
    cVXBuffer& operator=(const cVXBuffer&) = delete;
    virtual ~cVXBuffer();

    // Answers 1 and cIVXBuffer::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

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
    cVXBufferColorType GetColorType() override;
    void GetColorType(cVXBufferColorType& colorType) override;
    uint32_t GetBitsPerPixel() override;
    uint32_t GetBytesPerPixel() override;
    void* GetColorSurfaceBits() override;
    int32_t GetColorSurfaceStride() override;
    uint32_t GetChangeCounter() override;
    bool IsReady() override;

private:
    bool CreateSurfaces();
    void DestroySurfaces();
    void DeterminePixelFormat();

    bool mReady = false;
    cVXBufferColorType::eColorType mColorType = cVXBufferColorType::kColorTypeAny16;
    uint32_t mBitsPerPixel = 16;
    cKJRect mBufferArea;
    uint32_t mRefCount = 0;
    uint32_t mChangeCounter = 0;
    uint16_t mLockCount = 0;
    uint8_t mBytesPerPixel = 0;
    std::unique_ptr<uint8_t[]> mColorSurfaceBits;
    int32_t mColorSurfaceStride = 0;
    uint32_t mLockFlags = 0;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXBuffer);
