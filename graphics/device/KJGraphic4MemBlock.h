/*
 * Declares two pairs of classes: a wrapper with the interface of the graphics layer, and behind it
 * an object with the Direct3D interface. The wrappers hold the Direct3D objects by counted
 * reference, and the texture's object holds a surface wrapper for each level, so ownership runs
 * from texture to level to pixels' description, never to the pixels themselves. Calls that would
 * need a device, a conversion or video memory are answered with fixed refusals or neutral values.
 * A wrapper is empty until Initialize and again after Shutdown, and its queries then return null
 * or 0.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "d3demu/D3D9.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4TextureDX.h"

// Memory that the caller owns, presented as a surface or a texture of the graphics layer, with a Direct3D
// surface and texture over the same memory for code that asks for those. Nothing is copied: locks point
// into the caller's blocks, which must stay in place while the object is initialised. These objects are
// never created on a device.
namespace nKJGraphic4 {

// Declared ahead because a surface points back to its texture, while the texture's class below
// needs the surface wrapper.
class cMemBlockAsTextureImpl;

// The Direct3D surface over one block.
class cMemBlockAsSurfaceImpl final : public IDirect3DSurface9 {
public:
    // The pitch is in bytes, from one pixel row to the next, or from one row of blocks to the next
    // for a DXT format. Neither the memory nor the format is copied, so both must outlive the
    // object.
    cMemBlockAsSurfaceImpl(uint8_t* pixels, nVXGraphic4::cIPixelFormat* format, uint32_t width,
                           uint32_t height, int32_t pitch);
    ~cMemBlockAsSurfaceImpl() override = default;
    cMemBlockAsSurfaceImpl(const cMemBlockAsSurfaceImpl&) = delete;
    cMemBlockAsSurfaceImpl& operator=(const cMemBlockAsSurfaceImpl&) = delete;

    // Answers no interface at all, not even IUnknown; the wrapper's QueryInterface is the way to
    // reach this object.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT SetPrivateData(REFGUID key, const void* data, DWORD size, DWORD flags) override;
    HRESULT GetPrivateData(REFGUID key, void* data, DWORD* size) override;
    HRESULT FreePrivateData(REFGUID key) override;
    DWORD SetPriority(DWORD priority) override;
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetContainer(REFIID riid, void** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    // Returns the address of the rectangle's top left corner; a null rectangle means the whole
    // surface. The flags play no part.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;

    // Locks not yet matched by an unlock, whether taken through the wrapper or directly through
    // the Direct3D interface.
    int32_t Locks() const { return mLocks; }
    uint32_t SurfaceType() const { return mType; }
    uint32_t Width() const { return mWidth; }
    uint32_t Height() const { return mHeight; }
    nVXGraphic4::cIPixelFormat* Format() const { return mFormat; }
    // Makes the surface a level of a memory-block texture.
    void SetLevelOf(cMemBlockAsTextureImpl* container) {
        // The type tells a texture level from a surface on its own, which keeps the initial value
        // of mType.
        mType = 9;
        mContainer = container;
    }

private:
    // Starts at 0, so a fresh object belongs to nobody until a holder adds the first reference.
    ULONG mRefCount = 0;
    int32_t mLocks = 0;
    uint32_t mType = 1;
    // A plain pointer, set only for texture levels. The texture holds its levels, so a counted
    // reference back would form a cycle and neither would ever be released.
    cMemBlockAsTextureImpl* mContainer = nullptr;
    // The caller's memory; this class never frees it.
    uint8_t* mPixels;
    int32_t mPitch;
    uint32_t mWidth;
    uint32_t mHeight;
    // Bytes in one 4 × 4 block of a DXT format; 0 for other formats, and then LockRect goes by
    // bits per pixel.
    uint32_t mBlockSize = 0;
    // Borrowed, may be null. Without a format, LockRect can only find the start of a row, as the
    // column then adds nothing.
    nVXGraphic4::cIPixelFormat* mFormat;
};

// The surface as the graphics layer sees it. Each query goes to the Direct3D surface while there
// is one; otherwise the surface counts as empty, with size 0 and no format.
class cMemBlockAsSurface final : public nVXGraphic4::cILockableSurface {
public:
    cMemBlockAsSurface() = default;
    cMemBlockAsSurface(uint8_t* pixels, nVXGraphic4::cIPixelFormat* format, uint32_t width, uint32_t height,
                       int32_t pitch) {
        Initialize(pixels, format, width, height, pitch);
    }
    virtual ~cMemBlockAsSurface() { Shutdown(); }
    cMemBlockAsSurface(const cMemBlockAsSurface&) = delete;
    cMemBlockAsSurface& operator=(const cMemBlockAsSurface&) = delete;

    // May be called again to move the surface to another block; the previous Direct3D surface is
    // dropped first.
    void Initialize(uint8_t* pixels, nVXGraphic4::cIPixelFormat* format, uint32_t width, uint32_t height,
                    int32_t pitch);
    // The Direct3D surface, borrowed; null when empty.
    cMemBlockAsSurfaceImpl* Impl() const { return mImpl; }

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    // Gives up only this object's reference. A Direct3D surface that someone else has counted
    // lives on, and the caller's pixels are not touched.
    void Shutdown() override { mImpl = nullptr; }
    nVXGraphic4::cIDevice* Device() override { return nullptr; }
    bool IsInitialized() const override { return mImpl != nullptr; }
    const nVXGraphic4::cIDevice* Device() const override { return nullptr; }
    // The bytes belong to the caller, so none are reported as used by this resource.
    uint32_t SystemMemorySizeEstimate() const override { return 0; }
    // There is nothing on a device that a new setup could lose, so the surface also always
    // validates.
    bool SurvivesDeviceSetup() const override { return true; }
    bool ValidateResource() const override { return true; }
    void SetPriority(uint32_t) override {}
    void Warm() override {}
    uint32_t AllocationType() const override { return D3DPOOL_SCRATCH; }
    uint32_t LocalVideoMemorySizeEstimate() const override { return 0; }
    uint32_t Priority() const override { return 0; }
    // Copying and converting into a memory block is not offered here: all four calls refuse
    // without touching the pixels. Code that wants to write has to lock the surface.
    bool CopyPixelsFrom(nVXGraphic4::cISurface*) override { return false; }
    bool CopyPixelsFrom(int32_t, int32_t, nVXGraphic4::cISurface*, const cKJRect&) override { return false; }
    bool ConvertPixelsFrom(nVXGraphic4::cISurface*) override { return false; }
    bool ConvertPixelsFrom(const cKJRect&, nVXGraphic4::cISurface*, const cKJRect&) override { return false; }
    // 0 means empty; otherwise the value tells whether the surface stands alone or is a level of a
    // texture.
    uint32_t SurfaceType() const override { return mImpl != nullptr ? mImpl->SurfaceType() : 0; }
    int32_t Width() const override { return mImpl != nullptr ? static_cast<int32_t>(mImpl->Width()) : 0; }
    int32_t Height() const override { return mImpl != nullptr ? static_cast<int32_t>(mImpl->Height()) : 0; }
    nVXGraphic4::cIPixelFormat* Format() const override {
        return mImpl != nullptr ? mImpl->Format() : nullptr;
    }
    int32_t MultisampleLevel() const override { return 0; }
    int32_t NumSamples() const override { return 0; }
    // Locks the whole surface. After true, the lock holds a reference to this surface until
    // Unlock.
    bool Lock(nVXGraphic4::cSurfaceLock& lock, bool readOnly) override;
    // The area is clipped to the surface, and lock.rect receives what remains; false when nothing
    // does. Callers must therefore take the size from the lock and not from their own arguments.
    bool Lock(nVXGraphic4::cSurfaceLock& lock, int32_t x, int32_t y, int32_t width, int32_t height,
              bool readOnly) override;
    // Does nothing for a lock this surface did not fill.
    void Unlock(nVXGraphic4::cSurfaceLock& lock) override;
    int32_t Locks() const override { return mImpl != nullptr ? mImpl->Locks() : 0; }

private:
    // Shared end of both Lock functions; expects an area that is already clipped.
    bool LockArea(nVXGraphic4::cSurfaceLock& lock, const RECT& rect, bool readOnly);

    uint32_t mRefCount = 0;
    // Null exactly while the surface is empty, which is what IsInitialized tests.
    cKJAutoRefCount<cMemBlockAsSurfaceImpl> mImpl;
};

// The Direct3D texture over the blocks of the levels.
class cMemBlockAsTextureImpl final : public IDirect3DTexture9 {
public:
    cMemBlockAsTextureImpl() = default;
    ~cMemBlockAsTextureImpl() override = default;
    cMemBlockAsTextureImpl(const cMemBlockAsTextureImpl&) = delete;
    cMemBlockAsTextureImpl& operator=(const cMemBlockAsTextureImpl&) = delete;

    // Answers no interface, as with the surface; the wrapper lends this object instead.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT SetPrivateData(REFGUID key, const void* data, DWORD size, DWORD flags) override;
    HRESULT GetPrivateData(REFGUID key, void* data, DWORD* size) override;
    HRESULT FreePrivateData(REFGUID key) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    // The level-of-detail and filter settings are accepted without effect, and the mip levels come
    // only from AddLevel; none are generated.
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(mLevels.size()); }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return 0; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}
    // Levels past the count are refused with D3DERR_INVALIDCALL.
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    // Adds a reference to the surface it returns, unlike Level, which lends the wrapper.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    // Changed areas need no record, as there is no video-memory copy to bring up to date.
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

    void AddLevel(cMemBlockAsSurface* level) { mLevels.emplace_back(level); }
    // Borrowed; null past the count.
    cMemBlockAsSurface* Level(uint32_t level) const {
        return level < mLevels.size() ? static_cast<cMemBlockAsSurface*>(mLevels[level]) : nullptr;
    }

private:
    ULONG mRefCount = 0;
    // Level n is at index n. The wrappers are kept rather than the bare Direct3D surfaces, so that
    // the texture can serve both interfaces from one list.
    std::vector<cKJAutoRefCount<cMemBlockAsSurface>> mLevels;
};

// The texture as the graphics layer sees it. Initialize makes level 0 and AddMipSurfaceData
// appends the smaller ones; the Init functions inherited from the interface always refuse, since
// they would create storage on a device.
class cMemBlockAsTexture final : public nVXGraphic4::cITexture {
public:
    cMemBlockAsTexture() = default;
    virtual ~cMemBlockAsTexture() { Shutdown(); }
    cMemBlockAsTexture(const cMemBlockAsTexture&) = delete;
    cMemBlockAsTexture& operator=(const cMemBlockAsTexture&) = delete;

    // Level 0 over `pixels`.
    void Initialize(uint8_t* pixels, nVXGraphic4::cIPixelFormat* format, uint32_t width, uint32_t height,
                    int32_t pitch);
    // The next level, in level 0's format.
    void AddMipSurfaceData(uint8_t* pixels, uint32_t width, uint32_t height, int32_t pitch);
    cMemBlockAsTextureImpl* Impl() const { return mImpl; }

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    // Drops the Direct3D texture and, when nobody else holds it, its levels with it. The blocks
    // stay with the caller.
    void Shutdown() override { mImpl = nullptr; }
    nVXGraphic4::cIDevice* Device() override { return nullptr; }
    // Asks for a level as well as for the Direct3D texture, since the size and format come from
    // the levels.
    bool IsInitialized() const override { return mImpl != nullptr && mImpl->GetLevelCount() > 0; }
    const nVXGraphic4::cIDevice* Device() const override { return nullptr; }
    uint32_t SystemMemorySizeEstimate() const override { return 0; }
    bool SurvivesDeviceSetup() const override { return true; }
    bool ValidateResource() const override { return true; }
    void SetPriority(uint32_t) override {}
    void Warm() override {}
    uint32_t AllocationType() const override { return D3DPOOL_SCRATCH; }
    uint32_t LocalVideoMemorySizeEstimate() const override { return 0; }
    uint32_t Priority() const override { return 0; }
    void SetRelativeResolution(float) override {}
    uint32_t NumLevels() const override { return mImpl != nullptr ? mImpl->GetLevelCount() : 0; }
    // The size of that level; 0 for a level the texture does not have.
    int32_t Width(uint32_t level) const override;
    int32_t Height(uint32_t level) const override;
    nVXGraphic4::cIPixelFormat* Format() const override;
    uint32_t MaxRenderedMipLevel() const override { return 0; }
    // The levels are used at the size they were given, so the resolution is always full and
    // setting another has no effect.
    float RelativeResolution() const override { return 1.0f; }
    bool Init(nVXGraphic4::cIDevice*, int32_t, int32_t, nVXGraphic4::cIPixelFormat*, int32_t, float,
              uint32_t) override {
        return false;
    }
    bool InitForRenderTarget(nVXGraphic4::cIDevice*, int32_t, int32_t, nVXGraphic4::cIPixelFormat*,
                             int32_t) override {
        return false;
    }
    bool InitForDepthStencil(nVXGraphic4::cIDevice*, int32_t, int32_t, nVXGraphic4::cIPixelFormat*,
                             int32_t) override {
        return false;
    }
    // These four lend the level without adding a reference; a level that does not exist gives
    // null.
    nVXGraphic4::cISurface* MipSurface(int32_t level) override { return LevelAt(level); }
    nVXGraphic4::cILockableSurface* LockableMipSurface(int32_t level) override { return LevelAt(level); }
    const nVXGraphic4::cISurface* MipSurface(int32_t level) const override { return LevelAt(level); }
    const nVXGraphic4::cILockableSurface* LockableMipSurface(int32_t level) const override {
        return LevelAt(level);
    }

private:
    // Takes the signed level of the interface; negative numbers and those past the last level both
    // give null.
    cMemBlockAsSurface* LevelAt(int32_t level) const;

    uint32_t mRefCount = 0;
    // Null until Initialize. The levels hang on this object and not on the wrapper, so they stay
    // as long as anyone holds a reference to it.
    cKJAutoRefCount<cMemBlockAsTextureImpl> mImpl;
};

} // namespace nKJGraphic4
