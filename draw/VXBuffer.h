#pragma once

#include <cstdint>
#include <memory>

#include "draw/KJRect.h"
#include "draw/VXBufferHardwareCache.h"
#include "draw/blitters/VXBlitterRecords.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXUnknown.h"

// The colour type of a buffer paired with its bits per pixel. 16- and 32-bit pixels are words in host
// byte order laid out as the names say, the most significant field first; a 24-bit pixel is three bytes,
// lowest first.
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
    // The type with its standard depth.
    static cVXBufferColorType Standard(int32_t colorType) {
        return {static_cast<eColorType>(colorType), StandardDepth(colorType)};
    }
};

// A two-dimensional pixel buffer in memory. Pixel operations expect a ready buffer and do not check the
// lock, which is a protocol that reports whether pixel memory exists and counts changes.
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

    // False when the buffer is already ready, a side is 0 or 2^31 or more, the depth is not 8, 16, 24
    // or 32, the pixel memory would pass the size cap, or memory cannot be had.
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
    // Height x bytes per pixel x width rounded up to 4; 0 without memory.
    virtual uint32_t GetMemoryUsage() = 0;
    virtual cVXBufferColorType GetColorType() = 0;
    virtual void GetColorType(cVXBufferColorType& colorType) = 0;
    virtual uint32_t GetBitsPerPixel() = 0;
    virtual uint32_t GetBytesPerPixel() = 0;
    // Fills the rectangle cut to the buffer and the clip; false when nothing remains. Depths other than
    // 8, 16 and 32 write nothing and still succeed.
    virtual bool Fill(uint32_t color, const cKJRect& rect, const cKJRect* clip = nullptr) = 0;
    virtual bool Fill(uint32_t color, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      const cKJRect* clip = nullptr) = 0;
    virtual bool Fill(uint32_t color, const cKJRect* clip = nullptr) = 0;
    // Coordinates outside the buffer read 0 and write nothing.
    virtual uint32_t GetPixel(int32_t x, int32_t y) = 0;
    virtual void SetPixel(int32_t x, int32_t y, uint32_t value) = 0;
    // The colour key, a native value compared under the type's colour-key mask.
    virtual void SetTransparency(uint32_t key) = 0;
    virtual bool GetTransparency() = 0;
    virtual bool IsPixelTransparent(int32_t x, int32_t y) = 0;
    // Writes the key and returns true when one is set; false otherwise, `key` untouched.
    virtual bool GetTransparentColor(uint32_t& key) = 0;
    virtual void RemoveTransparency() = 0;
    // Both ends included, clipped so that the thickness fits; thickness grows downward for horizontal
    // lines and rightward for vertical ones; thick diagonals are blocks of the buffer's own pixels.
    // A thickness below 1 or above a side draws nothing. True.
    virtual bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                          int32_t thickness) = 0;
    // Copies the source rectangle so that its top-left lands on the destination rectangle's top-left,
    // converting colour types; the source rectangle is first cut to the source buffer, moving the
    // destination edges alike. False when clipping leaves nothing. The caller locks this buffer.
    virtual bool Blt(cIVXBuffer* source, const cKJRect& sourceRect, const cKJRect& destRect,
                     const cKJRect* clip = nullptr) = 0;
    virtual uint32_t ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) = 0;
    // False for colour types outside 4 to 9, the outputs untouched.
    virtual bool ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) = 0;
    virtual uint32_t ConvertRGBAValueToNative(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) = 0;
    virtual bool ConvertNativeValueToRGBA(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue,
                                          uint8_t& alpha) = 0;
    // The first pixel and the bytes from one row to the next; null and 0 without memory.
    virtual void* GetColorSurfaceBits() = 0;
    virtual int32_t GetColorSurfaceStride() = 0;
    virtual uint32_t GetChangeCounter() = 0;
    // Borrowed; null when none is attached.
    virtual cIVXBufferHardwareCache* GetHardwareCache() = 0;
    // Shuts the attached cache down and releases it, then keeps `cache` (one reference) when its Init
    // accepts this buffer.
    // False when the cache refuses the buffer or is null.
    virtual bool SetHardwareCache(cIVXBufferHardwareCache* cache) = 0;
    virtual bool IsReady() = 0;

protected:
    ~cIVXBuffer() = default;
};

// The tint that draw contexts apply when they draw a buffer.
class cIVXBufferShader : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x86D72B57;

    virtual bool SetShadeColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) = 0;
    // False when no shade is set (white, fully opaque reads as none).
    virtual bool GetShadeColor(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) = 0;

protected:
    ~cIVXBufferShader() = default;
};

// The software pixel buffer: owns its memory, rows 4-byte aligned. Reference count not thread-aware;
// main thread.
class cVXBuffer : public cIVXBuffer, public cIVXBufferShader {
public:
    static constexpr uint32_t kCLSID = 0xC470D325;
    static constexpr uint32_t kNoShade = 0xFFFFFFFF;
    // The most pixel memory one buffer may hold.
    static constexpr uint64_t kMaxSurfaceBytes = uint64_t{1} << 31;

    cVXBuffer() = default;
    cVXBuffer(const cVXBuffer&) = delete;
    cVXBuffer& operator=(const cVXBuffer&) = delete;
    virtual ~cVXBuffer();

    // Answers 1 and cIVXBuffer::kIID with the buffer, cIVXBufferShader::kIID with its shader view.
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

    // Cuts `dest` to `buffer`'s area (left and top at 0) and then to `clip`, moving the edges of
    // `source` by the same amounts; true when something remains. `source` is never cut against a
    // source buffer.
    virtual bool GenericBufferClip(cIVXBuffer* buffer, cKJRect& source, cKJRect& dest, const cKJRect* clip);
    bool SetShadeColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) override;
    bool GetShadeColor(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) override;
    virtual bool CreateSurfaces();
    virtual bool InitializeSurfaces();
    virtual bool DestroySurfaces();
    // Replaces the open types (any, any 16-bit) by the screen's type, or RGB565 without a graphic system.
    virtual void DeterminePixelFormat();
    // Copies without clipping; the source rectangle must lie inside the source buffer. True.
    virtual bool BltNoClip(cIVXBuffer* source, const cKJRect& sourceRect, const cKJRect& destRect);

    // Copies width x height pixels between raw surfaces of the six blittable types (strides in bytes,
    // may be negative); with `colorKey`, source pixels whose colour bits equal the key are skipped.
    // Overlapping surfaces give the picture of a copy through a temporary. False for a type without a
    // blit size or when the temporary cannot be had.
    static bool StaticBlt(void* dest, int32_t destStride, int32_t destType, const void* source,
                          int32_t sourceStride, int32_t sourceType, uint32_t width, uint32_t height,
                          const uint32_t* colorKey);
    // The blit table index (RGB555 0 ... ARGB8888 5), 0 for types without one.
    static uint32_t GetPixelCopyIndex(int32_t colorType);
    // Bytes per pixel of a blittable type, 0 for the others.
    static uint32_t GetBPPFixed(int32_t colorType);
    // The rectangle copy into `destType` from `sourceType`, without and with a colour key; null when
    // either type has no blit size.
    static nVXDrawSoftRender::tRectBlitFunction GetPixelBlitter(int32_t destType, int32_t sourceType);
    static nVXDrawSoftRender::tRectBlitFunction GetPixelBlitterColorKey(int32_t destType, int32_t sourceType);
    // The colour bits of a native value without its alpha bits.
    static uint32_t GetColorKeyMask(int32_t colorType);

    // The walkers of thin diagonal lines, one per depth: from (x, y) for `count` points, each step taking
    // (x step A, y step A) and adding `incA` while the decision value is negative, else the B step and
    // `incB`. They check no bounds: the caller keeps the walk inside the surface.
    static void DrawLinePixels8(uint8_t* pixels, int32_t stride, int64_t decision, int64_t incA, int64_t incB,
                                int32_t x, int32_t xStepA, int32_t xStepB, int32_t y, int32_t yStepA,
                                int32_t yStepB, int32_t count, uint32_t color);
    static void DrawLinePixels16(uint8_t* pixels, int32_t stride, int64_t decision, int64_t incA,
                                 int64_t incB, int32_t x, int32_t xStepA, int32_t xStepB, int32_t y,
                                 int32_t yStepA, int32_t yStepB, int32_t count, uint32_t color);
    static void DrawLinePixels24(uint8_t* pixels, int32_t stride, int64_t decision, int64_t incA,
                                 int64_t incB, int32_t x, int32_t xStepA, int32_t xStepB, int32_t y,
                                 int32_t yStepA, int32_t yStepB, int32_t count, uint32_t color);
    static void DrawLinePixels32(uint8_t* pixels, int32_t stride, int64_t decision, int64_t incA,
                                 int64_t incB, int32_t x, int32_t xStepA, int32_t xStepB, int32_t y,
                                 int32_t yStepA, int32_t yStepB, int32_t count, uint32_t color);

protected:
    void SetDirty() { ++mChangeCounter; }

    bool mReady = false;
    cVXBufferColorType::eColorType mColorType = cVXBufferColorType::kColorTypeAny16;
    uint32_t mBitsPerPixel = 16;
    cKJRect mBufferArea;
    uint32_t mTransparentColor = 0;
    uint32_t mFlags = 0;
    uint32_t mRefCount = 0;
    uint32_t mChangeCounter = 0;
    uint32_t mShadeColor = kNoShade;
    uint16_t mLockCount = 0;
    uint8_t mBytesPerPixel = 0;
    // The pixel memory in use; the buffer's own block, when it has one, is kept in mOwnedBits.
    uint8_t* mColorSurfaceBits = nullptr;
    std::unique_ptr<uint8_t[]> mOwnedBits;
    int32_t mColorSurfaceStride = 0;
    uint32_t mLockFlags = 0;
    cKJAutoRefCount<cIVXBufferHardwareCache> mHardwareCache;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXBuffer);
