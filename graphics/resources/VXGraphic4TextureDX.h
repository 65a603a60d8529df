/*
 * Wraps Direct3D 9 textures as reference-counted resources whose levels are handed out as surface
 * objects. The two abstract interfaces differ in how a level is addressed: by level alone, or by
 * face and level. A shared template holds the Direct3D texture, the device, the reference count
 * and the array of level surfaces, and leaves the calls that depend on the texture type to virtual
 * methods of the two final classes. The level getters of those classes lead through Slot into that
 * one array. An array counts as initialised once the Direct3D texture is held, so one of the Init
 * methods has to succeed first.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

#include "d3demu/D3D9.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4SurfaceDX.h"
#include "graphics/resources/VXGraphic4TextureBase.h"

// 2D and cube textures over Direct3D textures, whose levels (and faces) are surfaces.
namespace nVXGraphic4 {

class cITexture : public cITextureBase {
public:
    static constexpr uint32_t kIID = 0x5B891E1E;
    // Allocation kinds: default pool, system memory, managed.
    enum tAllocType : uint32_t { kDefault = 0, kSystemMemory = 1, kManaged = 2 };

    // The numbering of tAllocType is not that of D3DPOOL, where managed is 1 and system memory is
    // 2. A kind therefore has to be translated, not cast, before it can serve as a pool.
    virtual bool Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format, int32_t levels,
                      float relativeResolution, uint32_t kind) = 0;
    virtual bool InitForRenderTarget(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                                     int32_t levels) = 0;
    virtual bool InitForDepthStencil(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                                     int32_t levels) = 0;
    // Borrowed; null for a level that the texture does not have.
    virtual cISurface* MipSurface(int32_t level) = 0;
    // Gives the same level as MipSurface, typed so that its pixels can be locked. Borrowed in the
    // same way.
    virtual cILockableSurface* LockableMipSurface(int32_t level) = 0;
    virtual const cISurface* MipSurface(int32_t level) const = 0;
    virtual const cILockableSurface* LockableMipSurface(int32_t level) const = 0;

protected:
    // Protected, so an interface pointer cannot be deleted directly. Holders give up their
    // reference through Release instead.
    ~cITexture() = default;
};

class cICubeTexture : public cITextureBase {
public:
    static constexpr uint32_t kIID = 0xE9443438;

    // One edge length replaces width and height because the faces of a Direct3D cube texture are
    // square.
    virtual bool Init(cIDevice* device, int32_t edge, cIPixelFormat* format, int32_t levels,
                      float relativeResolution, uint32_t kind) = 0;
    virtual bool InitForRenderTarget(cIDevice* device, int32_t edge, cIPixelFormat* format,
                                     int32_t levels) = 0;
    virtual bool InitForDepthStencil(cIDevice* device, int32_t edge, cIPixelFormat* format,
                                     int32_t levels) = 0;
    // Faces in the Direct3D order (+x, -x, +y, -y, +z, -z). Borrowed; null out of range.
    virtual cISurface* MipSurface(uint32_t face, int32_t level) = 0;
    virtual cILockableSurface* LockableMipSurface(uint32_t face, int32_t level) = 0;
    virtual const cISurface* MipSurface(uint32_t face, int32_t level) const = 0;
    virtual const cILockableSurface* LockableMipSurface(uint32_t face, int32_t level) const = 0;

protected:
    ~cICubeTexture() = default;
};

// A level (or a cube face's level) of a texture. The texture creates, initialises and owns it.
class cMipSurfaceDX final : public cImageSurfaceDX {
public:
    cMipSurfaceDX() = default;
    ~cMipSurfaceDX() override;

    // Surface types of levels: default-pool texture 8, lockable texture 9, render target 12,
    // depth-stencil 10.
    void InitMipSurface(cIDeviceDX* device, IDirect3DSurface9* surface, uint32_t type);

    // Does nothing on purpose of ownership: the texture decides how long a level lives, so a
    // shutdown call that reaches the level by itself must not take the surface away from it.
    void Shutdown() override {}
    bool ValidateResource() const override { return false; }
    uint32_t SurfaceType() const override { return mType; }
    // A P8 level emulating A8 reports A8.
    cIPixelFormat* Format() const override;

protected:
    // Has to be overridden in the final class, because sizeof(*this) in a base would measure only
    // the base part.
    uint32_t ObjectSize() const override { return sizeof(*this); }

private:
    // Stays 0 until a type is set; none of the level types listed above is 0.
    uint32_t mType = 0;
};

// What the 2D and the cube texture share. kFaces is 1 or 6.
template <class I, class T, uint32_t kFaces> class cTextureCommonDX : public I, public cITextureBaseDX {
public:
    // Sixteen levels cover a full chain down from an edge of 32768: that is 2 to the power 15, and
    // halving it to 1 gives 15 further levels.
    static constexpr uint32_t kMaxLevels = 16;

    cTextureCommonDX() = default;
    // A copy would duplicate the reference count and share the level surfaces that belong to one
    // texture, so copying is ruled out.
    cTextureCommonDX(const cTextureCommonDX&) = delete;
    cTextureCommonDX& operator=(const cTextureCommonDX&) = delete;
    virtual ~cTextureCommonDX();

    // The count is a plain integer without synchronisation, so references must not be taken and
    // dropped from several threads at once.
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    void Shutdown() override;
    cIDevice* Device() override;
    // The held texture is the only sign of initialisation; no separate flag has to be kept in step
    // with it.
    bool IsInitialized() const override { return mTexture != nullptr; }
    const cIDevice* Device() const override;
    uint32_t SystemMemorySizeEstimate() const override;
    bool SurvivesDeviceSetup() const override;
    void SetPriority(uint32_t priority) override;
    void Warm() override;
    uint32_t AllocationType() const override;
    uint32_t LocalVideoMemorySizeEstimate() const override;
    uint32_t Priority() const override;

    void SetRelativeResolution(float value) override;
    uint32_t NumLevels() const override { return mNumLevels; }
    int32_t Width(uint32_t level) const override;
    int32_t Height(uint32_t level) const override;
    cIPixelFormat* Format() const override;
    uint32_t MaxRenderedMipLevel() const override;
    float RelativeResolution() const override { return mRelativeResolution; }

    cIDeviceDX* DeviceDX() const override { return mDevice; }
    IDirect3DBaseTexture9* Direct3DBaseTexture() const override { return mTexture; }
    uint32_t Direct3DFormatID() const override;
    uint32_t LocalVideoMemoryDataSizeEstimateForMipLevel(uint32_t level) const override;

    // Both final classes inherit this pair, so their objects come from the C heap. Throwing on
    // failure keeps the usual promise of new: callers need no null test.
    static void* operator new(size_t size) {
        void* memory = std::malloc(size);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return memory;
    }
    // Must stay paired with the malloc above. A null pointer is accepted, as free ignores it.
    static void operator delete(void* memory) { std::free(memory); }

protected:
    // The interface ids that give the Direct3D texture without a reference.
    bool AnswerQueryInterface(uint32_t iid, void** out, uint32_t ownIID, uint32_t direct3DIID);
    D3DSURFACE_DESC LevelDescription(uint32_t level) const;
    // Sizes are 64 bits wide because a level counted in bits can outgrow 32: 8192 by 8192 pixels
    // at 128 bits each are 2 to the power 33 bits.
    uint64_t LevelBytes(uint32_t level, uint64_t bits) const;
    uint64_t BitsPerPixel() const;
    // Creates the Direct3D texture and initialises the level surfaces. `a8` lets an A8 format go through
    // the device's A8 check.
    bool InitCommon(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format, int32_t levels,
                    float relativeResolution, D3DPOOL pool, DWORD usage, uint32_t mipType, bool a8);
    // Keeps width and height for both texture kinds so that the shared code needs one signature,
    // though a cube has a single edge length. By COM convention the texture put in out carries a
    // reference that the receiver must release.
    virtual HRESULT Create(IDirect3DDevice9* device, uint32_t width, uint32_t height, uint32_t levels,
                           DWORD usage, D3DFORMAT format, D3DPOOL pool, T** out) = 0;
    // The face matters only for cubes; a 2D texture has kFaces of 1, so its single valid face is
    // 0.
    virtual HRESULT LevelSurface(T* texture, uint32_t face, uint32_t level, IDirect3DSurface9** out) = 0;
    // Const, yet gives a pointer to a changeable surface, so the const and non-const getters can
    // share it. The level is signed like that of the getters, which pass it on unchecked.
    cMipSurfaceDX* Slot(uint32_t face, int32_t level) const;
    virtual uint32_t ObjectSize() const = 0;

    // Starts at 0, not 1: a new object has no owner until someone calls AddRef.
    uint32_t mRefCount = 0;
    float mRelativeResolution = 1.0f;
    // A plain pointer, without the automatic counting that mTexture gets.
    cIDeviceDX* mDevice = nullptr;
    cKJAutoRefCount<T> mTexture;
    uint32_t mNumLevels = 0;
    // Holds 16 entries for a 2D texture and 6 * 16 = 96 for a cube. Members are destroyed in
    // reverse order, so standing after mTexture makes the array drop its surfaces before the
    // texture reference goes.
    cKJAutoRefCount<cMipSurfaceDX> mMipSurfaces[kFaces * kMaxLevels];
};

class cTextureDX final : public cTextureCommonDX<cITexture, IDirect3DTexture9, 1> {
public:
    static constexpr uint32_t kCLSID = 0xBB892198;

    bool QueryInterface(uint32_t iid, void** out) override;
    bool ValidateResource() const override;
    bool Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format, int32_t levels,
              float relativeResolution, uint32_t kind) override;
    bool InitForRenderTarget(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                             int32_t levels) override;
    bool InitForDepthStencil(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                             int32_t levels) override;
    // Face 0 is the only one here, and a negative or too large level is left to Slot.
    cISurface* MipSurface(int32_t level) override { return Slot(0, level); }
    cILockableSurface* LockableMipSurface(int32_t level) override { return Slot(0, level); }
    const cISurface* MipSurface(int32_t level) const override { return Slot(0, level); }
    const cILockableSurface* LockableMipSurface(int32_t level) const override { return Slot(0, level); }

protected:
    HRESULT Create(IDirect3DDevice9* device, uint32_t width, uint32_t height, uint32_t levels, DWORD usage,
                   D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out) override;
    HRESULT LevelSurface(IDirect3DTexture9* texture, uint32_t face, uint32_t level,
                         IDirect3DSurface9** out) override;
    uint32_t ObjectSize() const override { return sizeof(*this); }
};

class cCubeTextureDX final : public cTextureCommonDX<cICubeTexture, IDirect3DCubeTexture9, 6> {
public:
    static constexpr uint32_t kCLSID = 0xE944343D;

    bool QueryInterface(uint32_t iid, void** out) override;
    bool ValidateResource() const override;
    bool Init(cIDevice* device, int32_t edge, cIPixelFormat* format, int32_t levels, float relativeResolution,
              uint32_t kind) override;
    bool InitForRenderTarget(cIDevice* device, int32_t edge, cIPixelFormat* format, int32_t levels) override;
    bool InitForDepthStencil(cIDevice* device, int32_t edge, cIPixelFormat* format, int32_t levels) override;
    // Face and level go to Slot unchecked, so the range rule of the interface has to be kept
    // there.
    cISurface* MipSurface(uint32_t face, int32_t level) override { return Slot(face, level); }
    cILockableSurface* LockableMipSurface(uint32_t face, int32_t level) override { return Slot(face, level); }
    const cISurface* MipSurface(uint32_t face, int32_t level) const override { return Slot(face, level); }
    const cILockableSurface* LockableMipSurface(uint32_t face, int32_t level) const override {
        return Slot(face, level);
    }

protected:
    HRESULT Create(IDirect3DDevice9* device, uint32_t width, uint32_t height, uint32_t levels, DWORD usage,
                   D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** out) override;
    HRESULT LevelSurface(IDirect3DCubeTexture9* texture, uint32_t face, uint32_t level,
                         IDirect3DSurface9** out) override;
    uint32_t ObjectSize() const override { return sizeof(*this); }
};

} // namespace nVXGraphic4

// The result is the root interface, so a caller gets at the texture interface through
// QueryInterface and must then call an Init method.
cIVXUnknown* VXCOM_nVXGraphic4_CreatecTextureDX();
uint32_t VXCOM_nVXGraphic4_cTextureDXCLSID();
cIVXUnknown* VXCOM_nVXGraphic4_CreatecCubeTextureDX();
uint32_t VXCOM_nVXGraphic4_cCubeTextureDXCLSID();
