#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

#include "d3demu/D3D9.h"
#include "d3demu/D3D9Textures.h"
#include "draw/KJPoint.h"
#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4Surface.h"

// The surfaces over Direct3D surfaces: off-screen image surfaces, render targets, lockable render
// targets and depth-stencil surfaces, their locks, and (VXGraphic4SurfaceCopyDX.cpp) their copies.
namespace nVXGraphic4 {

class cIDevice;
class cIDeviceDX;

// Direct3D results: negative is failure.
inline bool Failed(HRESULT result) {
    return result < 0;
}
// A positive status such as S_FALSE counts as success as well.
inline bool Succeeded(HRESULT result) {
    return result >= 0;
}

// QueryInterface ids that hand out the Direct3D surface itself, without a reference.
inline constexpr uint32_t kSurfaceDirect3DSurfaceIID = 0x4A5A7223;
inline constexpr uint32_t kSurfaceDirect3DObjectIID = 0xCB60E61D;

class cISurfaceDX : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x5B71B5CE;
    virtual cISurface* AsISurface() = 0;
    virtual void InitDirect(cIDevice* device, IDirect3DSurface9* surface) = 0;
    virtual cIDeviceDX* DeviceDX() const = 0;
    virtual const cISurface* AsISurface() const = 0;
    // No reference added.
    virtual IDirect3DSurface9* Direct3DSurface() const = 0;

protected:
    // Protected and not virtual, so nobody can delete an object through this interface; Release is
    // the way to end it. The interfaces below follow the same rule.
    ~cISurfaceDX() = default;
};

class cIImageSurface : public cILockableSurface {
public:
    static constexpr uint32_t kIID = 0x1B75B70B;
    // Allocation kinds: default pool, system memory, scratch, system memory when the device takes the
    // format for plain surfaces (else scratch).
    enum tAllocType : uint32_t { kDefault = 0, kSystemMemory = 1, kScratch = 2, kSystemMemoryOrScratch = 3 };
    virtual bool Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                      tAllocType kind) = 0;

protected:
    ~cIImageSurface() = default;
};

// Has no multisample parameters, unlike cIRenderTarget, because a lockable target is created
// without multisampling.
class cILockableRenderTarget : public cILockableSurface {
public:
    static constexpr uint32_t kIID = 0x4DEE64CF;
    virtual bool Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format) = 0;

protected:
    ~cILockableRenderTarget() = default;
};

// Derives from cISurface and not from cILockableSurface, so there is no Lock to call on such a
// target.
class cIRenderTarget : public cISurface {
public:
    static constexpr uint32_t kIID = 0xBB75B749;
    virtual bool Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                      uint32_t multisampleType, uint32_t multisampleQuality) = 0;

protected:
    ~cIRenderTarget() = default;
};

class cIDepthStencilSurface : public cISurface {
public:
    static constexpr uint32_t kIID = 0xFB75B72B;
    virtual bool Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                      uint32_t multisampleType, uint32_t multisampleQuality) = 0;

protected:
    ~cIDepthStencilSurface() = default;
};

// The parts every surface class shares. Not created by itself; see the four classes below.
template <class I> class cSurfaceDX : public I, public cISurfaceDX {
public:
    cSurfaceDX() = default;
    // A copy would share the Direct3D surface without being registered and would carry a wrong
    // reference count.
    cSurfaceDX(const cSurfaceDX&) = delete;
    cSurfaceDX& operator=(const cSurfaceDX&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    // Overrides AddRef of both bases at once, so references taken through either side land in the
    // same count.
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    void Shutdown() override;
    cIDevice* Device() override;
    // The single test of state: ShutdownSurface and InitDirect rely on it to decide whether there
    // is a registration to undo.
    bool IsInitialized() const override { return mSurface != nullptr; }
    const cIDevice* Device() const override;
    uint32_t SystemMemorySizeEstimate() const override;
    bool SurvivesDeviceSetup() const override;
    // The answer for classes that do not override it; cImageSurfaceDX does, and checks its format
    // with the device.
    bool ValidateResource() const override { return false; }
    void SetPriority(uint32_t priority) override;
    void Warm() override;
    uint32_t AllocationType() const override;
    uint32_t LocalVideoMemorySizeEstimate() const override;
    uint32_t Priority() const override;

    bool CopyPixelsFrom(cISurface* source) override;
    bool CopyPixelsFrom(int32_t x, int32_t y, cISurface* source, const cKJRect& sourceRect) override;
    bool ConvertPixelsFrom(cISurface* source) override;
    bool ConvertPixelsFrom(const cKJRect& destRect, cISurface* source, const cKJRect& sourceRect) override;
    // Width and Height come from the values cached by SetDeviceAndSurfacePtr, so they give 0 on an
    // empty surface and cannot throw.
    int32_t Width() const override { return mWidth; }
    int32_t Height() const override { return mHeight; }
    cIPixelFormat* Format() const override;
    int32_t MultisampleLevel() const override;
    int32_t NumSamples() const override;

    // Virtual because Release deletes through this template, and the concrete class's destructor
    // has to run.
    virtual ~cSurfaceDX();

    cISurface* AsISurface() override { return this; }
    void InitDirect(cIDevice* device, IDirect3DSurface9* surface) override;
    cIDeviceDX* DeviceDX() const override { return mDevice; }
    const cISurface* AsISurface() const override { return this; }
    IDirect3DSurface9* Direct3DSurface() const override { return mSurface; }

    void SetDeviceAndSurfacePtr(cIDeviceDX* device, IDirect3DSurface9* surface);

    // Must stay paired with the operator delete below: memory from malloc has to go back through
    // free. malloc reports failure with null, which is turned into the exception that a new
    // expression is expected to throw.
    static void* operator new(size_t size) {
        void* memory = std::malloc(size);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return memory;
    }
    static void operator delete(void* memory) { std::free(memory); }

protected:
    // The surface's description; a failure to read it throws.
    D3DSURFACE_DESC Description() const;
    // The size of the object, for the system-memory estimate.
    virtual uint32_t ObjectSize() const = 0;
    // The template's own shutdown, which the destructor runs whatever a class overrides.
    void ShutdownSurface();
    // The steps every Init shares: an operational device, its Direct3D side; false when not operational.
    static cIDeviceDX* OperationalDeviceDX(cIDevice* device);

    // Starts at 0, not 1, so the first holder has to call AddRef.
    uint32_t mRefCount = 0;
    // Borrowed, with no reference held: the device must outlive the surface or the surface must be
    // shut down first.
    cIDeviceDX* mDevice = nullptr;
    uint16_t mWidth = 0;
    uint16_t mHeight = 0;
    // Owns a reference to the Direct3D surface; null means not initialised.
    cKJAutoRefCount<IDirect3DSurface9> mSurface;
};

// Adds locks to the shared body for interfaces derived from cILockableSurface. Its definitions
// reach inherited members through this-> because the base depends on the template parameter.
template <class I> class cLockableSurfaceDX : public cSurfaceDX<I> {
public:
    bool QueryInterface(uint32_t iid, void** out) override;
    bool Lock(cSurfaceLock& lock, bool readOnly) override;
    bool Lock(cSurfaceLock& lock, int32_t x, int32_t y, int32_t width, int32_t height,
              bool readOnly) override;
    // Does nothing for a lock this surface did not fill or when nothing is locked.
    void Unlock(cSurfaceLock& lock) override;
    int32_t Locks() const override { return mLocks; }

protected:
    void FillLock(cSurfaceLock& lock, const D3DLOCKED_RECT& locked, const cKJRect& rect);

    // Successful locks not yet undone. Unlock refuses to go below 0.
    int32_t mLocks = 0;
};

// The one concrete class here that is not final, so others may derive from it.
class cImageSurfaceDX : public cLockableSurfaceDX<cIImageSurface> {
public:
    static constexpr uint32_t kCLSID = 0x3B75B71B;
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cLockableSurfaceDX::AddRef(); }
    uint32_t Release() override { return cLockableSurfaceDX::Release(); }
    uint32_t SurfaceType() const override { return cISurface::kLockable; }
    bool ValidateResource() const override;
    bool Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
              tAllocType kind) override;

protected:
    // sizeof is fixed at compile time, so it has to be written in each concrete class; in the
    // template it would leave out fields added further down. A class derived from this one with
    // more fields needs its own override.
    uint32_t ObjectSize() const override { return sizeof(*this); }
};

class cLockableRenderTargetDX final : public cLockableSurfaceDX<cILockableRenderTarget> {
public:
    static constexpr uint32_t kCLSID = 0x4DEE64D7;
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cLockableSurfaceDX::AddRef(); }
    uint32_t Release() override { return cLockableSurfaceDX::Release(); }
    // The flags combine, so a caller should test for a bit and not compare the whole value.
    uint32_t SurfaceType() const override { return cISurface::kRenderTarget | cISurface::kLockable; }
    bool Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format) override;

protected:
    uint32_t ObjectSize() const override { return sizeof(*this); }
};

// Built straight on cSurfaceDX, which leaves out locks and their counter; cDepthStencilSurfaceDX
// does the same.
class cRenderTargetDX final : public cSurfaceDX<cIRenderTarget> {
public:
    static constexpr uint32_t kCLSID = 0x5B75B757;
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cSurfaceDX::AddRef(); }
    uint32_t Release() override { return cSurfaceDX::Release(); }
    uint32_t SurfaceType() const override { return cISurface::kRenderTarget; }
    bool Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
              uint32_t multisampleType, uint32_t multisampleQuality) override;

protected:
    uint32_t ObjectSize() const override { return sizeof(*this); }
};

class cDepthStencilSurfaceDX final : public cSurfaceDX<cIDepthStencilSurface> {
public:
    static constexpr uint32_t kCLSID = 0x7B75B73A;
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cSurfaceDX::AddRef(); }
    uint32_t Release() override { return cSurfaceDX::Release(); }
    uint32_t SurfaceType() const override { return cISurface::kDepthStencil; }
    bool Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
              uint32_t multisampleType, uint32_t multisampleQuality) override;

protected:
    uint32_t ObjectSize() const override { return sizeof(*this); }
};

// The copies under CopyPixelsFrom and ConvertPixelsFrom, on surfaces of this family.
bool CopyRectBetweenSurfaces(cISurfaceDX* source, const cKJRect& sourceRect, cISurfaceDX* dest,
                             cKJPoint point);
// Works on bare Direct3D surfaces, with a rectangle on each side.
bool CopyRectByLocking(IDirect3DSurface9* source, const cKJRect& sourceRect, IDirect3DSurface9* dest,
                       const cKJRect& destRect);
// A system-memory surface of the size and format of `like`; level 0 of a one-level texture of the same
// kind when `like` is a texture level or cube face. The caller releases the three outputs.
HRESULT CreateSystemMemoryStagingSurface(IDirect3DSurface9** surface, IDirect3DTexture9** texture,
                                         IDirect3DCubeTexture9** cube, IDirect3DSurface9* like);
bool ValidateStretchRectCopy(cISurfaceDX* source, const D3DSURFACE_DESC& sourceDesc,
                             const cKJRect& sourceRect, cISurfaceDX* dest, const D3DSURFACE_DESC& destDesc,
                             const cKJRect& destRect, D3DTEXTUREFILTERTYPE* filter, bool stretching);
// The destination comes first here, and the source may be any cISurface, whereas
// CopyRectBetweenSurfaces needs a cISurfaceDX.
bool ConvertRectBetweenSurfaces(cISurfaceDX* dest, const cKJRect& destRect, cISurface* source,
                                const cKJRect& sourceRect);

} // namespace nVXGraphic4

// Each create function is matched by one that returns the class id of the same class. The object
// arrives with a count of 0.
cIVXUnknown* VXCOM_nVXGraphic4_CreatecImageSurfaceDX();
uint32_t VXCOM_nVXGraphic4_cImageSurfaceDXCLSID();
cIVXUnknown* VXCOM_nVXGraphic4_CreatecLockableRenderTargetDX();
uint32_t VXCOM_nVXGraphic4_cLockableRenderTargetDXCLSID();
cIVXUnknown* VXCOM_nVXGraphic4_CreatecRenderTargetDX();
uint32_t VXCOM_nVXGraphic4_cRenderTargetDXCLSID();
cIVXUnknown* VXCOM_nVXGraphic4_CreatecDepthStencilSurfaceDX();
uint32_t VXCOM_nVXGraphic4_cDepthStencilSurfaceDXCLSID();
