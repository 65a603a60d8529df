/*
 * Wraps a Direct3D 9 surface in a reference-counted object that reports its size and memory use,
 * can be copied or locked, and is listed with the device's resource manager. A concrete Init finds
 * an operational device, has Direct3D create the surface and hands it to InitDirect, which stores
 * it through SetDeviceAndSurfacePtr and registers the object. Holding a surface is what counts as
 * being initialised, and the pool and format queries read Direct3D's description afresh through
 * Description(). ShutdownSurface unregisters first, while device and surface are still held. Lock
 * and Unlock must pair up on one surface, and mLocks counts the open ones.
 */
#include "graphics/resources/VXGraphic4SurfaceDX.h"

#include <algorithm>
#include <limits>

#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

namespace nVXGraphic4 {

namespace {

// These are Direct3D 9's own lock flags: the first keeps a lock from holding the system-wide
// critical section, the second promises that nothing will be written.
constexpr DWORD kLockNoSysLock = 0x800;
constexpr DWORD kLockReadOnly = 0x10;

// Turns Direct3D's multisample pair into a sample count for the size estimates. Type 0 is no
// multisampling and gives 1, and types from 2 up are themselves the count. Type 1 is the
// non-maskable kind, where the count hides behind the quality, so 2 or 4 is assumed.
uint32_t Samples(uint32_t type, uint32_t quality) {
    if (type == 0) {
        return 1;
    }
    if (type == 1) {
        return quality != 0 ? 4 : 2;
    }
    return type;
}

// The estimates are summed in 64 bits and pinned here instead of wrapping. A 16384 x 16384 surface
// at 128 bits is 4294967296 bytes, which would wrap to 0 but comes back as 4294967295.
uint32_t Clamp32(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

// Looks the Direct3D format number up unchanged; a P8 surface is reported as P8 here, unlike in
// the texture code.
cIPixelFormat* FormatFromID(uint32_t id) {
    return cPixelFormatsManagerDX::Instance().FromID(id);
}

} // namespace

template <class I> bool cSurfaceDX<I>::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    switch (iid) {
    case cIVXUnknown::kIID:
    case cIAllocDeviceResource::kIID:
    case cIDeviceResource::kIID:
    case cISurface::kIID:
    case I::kIID:
        *out = static_cast<I*>(this);
        AddRef();
        return true;
    case cISurfaceDX::kIID:
        *out = static_cast<cISurfaceDX*>(this);
        AddRef();
        return true;
    case kSurfaceDirect3DSurfaceIID:
    case kSurfaceDirect3DObjectIID:
        *out = static_cast<IDirect3DSurface9*>(mSurface);
        return true;
    default:
        return false;
    }
}

// The count starts at 0, so an object that nobody has referenced is also deleted by its first
// Release. With two holders the count goes 2 to 1 and returns 1; the next call deletes the object
// and returns 0, after which no member may be touched.
template <class I> uint32_t cSurfaceDX<I>::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Calls ShutdownSurface and not the virtual Shutdown, because the derived part of the object is
// already gone at this point.
template <class I> cSurfaceDX<I>::~cSurfaceDX() {
    ShutdownSurface();
    mSurface = nullptr;
}

template <class I> void cSurfaceDX<I>::Shutdown() {
    ShutdownSurface();
}

// The order matters: the manager is reached through mDevice, and the size estimates need mSurface,
// so both must last until the object is unregistered. A second call finds no surface and returns
// at once. The reference count is left alone, so the object can be initialised again.
template <class I> void cSurfaceDX<I>::ShutdownSurface() {
    if (!IsInitialized()) {
        return;
    }
    if (mDevice != nullptr && mDevice->AsIDeviceResourceManager() != nullptr) {
        mDevice->AsIDeviceResourceManager()->UnregisterAllocDeviceResource(this);
    }
    mSurface = nullptr;
    mDevice = nullptr;
    mWidth = 0;
    mHeight = 0;
}

template <class I> cIDevice* cSurfaceDX<I>::Device() {
    return mDevice;
}
template <class I> const cIDevice* cSurfaceDX<I>::Device() const {
    return mDevice;
}

// Throws when there is no surface, so callers that want a quiet default for an empty object test
// mSurface before calling.
template <class I> D3DSURFACE_DESC cSurfaceDX<I>::Description() const {
    D3DSURFACE_DESC description{};
    if (mSurface == nullptr) {
        throw nKJGraphic4::cD3DException(D3DERR_INVALIDCALL);
    }
    const HRESULT result = mSurface->GetDesc(&description);
    if (Failed(result)) {
        throw nKJGraphic4::cD3DException(result);
    }
    return description;
}

// A default-pool surface costs system memory only for this object. Other pools add their pixels:
// 256 x 128 at 32 bits with one sample adds 32 * 1 * 256 * 128 / 8 = 131072 bytes.
template <class I> uint32_t cSurfaceDX<I>::SystemMemorySizeEstimate() const {
    if (mSurface == nullptr) {
        return ObjectSize();
    }
    const D3DSURFACE_DESC d = Description();
    if (d.Pool == D3DPOOL_DEFAULT) {
        return ObjectSize();
    }
    const cIPixelFormat* format = Format();
    // A negative bit count would become a huge number in the unsigned conversion, so it is raised
    // to 0 first; an unknown format counts as 0 too.
    const uint64_t bits = format != nullptr ? static_cast<uint64_t>(std::max(format->BitsPerPixel(), 0)) : 0;
    return Clamp32(ObjectSize() +
                   bits * Samples(d.MultiSampleType, d.MultiSampleQuality) * d.Width * d.Height / 8);
}

// System-memory and scratch surfaces take no video memory. A managed surface is counted both here
// and in the system-memory estimate, since Direct3D keeps a copy on each side. For 640 x 480 at 32
// bits and four samples the sum is (32 * 640) * (480 * 4) >> 3 = 4915200 bytes.
template <class I> uint32_t cSurfaceDX<I>::LocalVideoMemorySizeEstimate() const {
    if (mSurface == nullptr) {
        return 0;
    }
    const D3DSURFACE_DESC d = Description();
    if (d.Pool == D3DPOOL_SYSTEMMEM || d.Pool == D3DPOOL_SCRATCH) {
        return 0;
    }
    const cIPixelFormat* format = FormatFromID(d.Format);
    const uint64_t bits = format != nullptr ? static_cast<uint64_t>(std::max(format->BitsPerPixel(), 0)) : 0;
    return Clamp32(
        ((bits * d.Width) * (uint64_t{d.Height} * Samples(d.MultiSampleType, d.MultiSampleQuality))) >> 3);
}

// Direct3D requires default-pool resources to be released before a device reset, while the other
// pools carry over.
template <class I> bool cSurfaceDX<I>::SurvivesDeviceSetup() const {
    return mSurface != nullptr && Description().Pool != D3DPOOL_DEFAULT;
}

// With no surface the answer is 0, which is also the number of the default pool; IsInitialized
// tells the two apart.
template <class I> uint32_t cSurfaceDX<I>::AllocationType() const {
    return mSurface != nullptr ? static_cast<uint32_t>(Description().Pool) : 0;
}

template <class I> void cSurfaceDX<I>::SetPriority(uint32_t priority) {
    if (mSurface != nullptr) {
        mSurface->SetPriority(priority);
    }
}

template <class I> uint32_t cSurfaceDX<I>::Priority() const {
    return mSurface != nullptr ? mSurface->GetPriority() : 0;
}

template <class I> void cSurfaceDX<I>::Warm() {
    if (mSurface != nullptr) {
        mSurface->PreLoad();
    }
}

template <class I> cIPixelFormat* cSurfaceDX<I>::Format() const {
    if (mSurface == nullptr) {
        return nullptr;
    }
    return FormatFromID(Description().Format);
}

template <class I> int32_t cSurfaceDX<I>::MultisampleLevel() const {
    return mSurface != nullptr ? static_cast<int32_t>(Description().MultiSampleType) : 0;
}

template <class I> int32_t cSurfaceDX<I>::NumSamples() const {
    return mSurface != nullptr ? static_cast<int32_t>(Description().MultiSampleQuality) : 0;
}

// Stores the pair and caches the size, but neither registers nor unregisters the object.
// InitDirect adds that bookkeeping; mip surfaces call this directly because their texture is
// registered for them.
template <class I>
void cSurfaceDX<I>::SetDeviceAndSurfacePtr(cIDeviceDX* device, IDirect3DSurface9* surface) {
    mDevice = device;
    mSurface = surface;
    if (surface != nullptr) {
        const D3DSURFACE_DESC d = Description();
        mWidth = static_cast<uint16_t>(d.Width);
        mHeight = static_cast<uint16_t>(d.Height);
    } else {
        mWidth = 0;
        mHeight = 0;
    }
}

// Takes over an existing Direct3D surface. The old registration is dropped through the old
// mDevice, so that step has to come before SetDeviceAndSurfacePtr replaces it.
template <class I> void cSurfaceDX<I>::InitDirect(cIDevice* device, IDirect3DSurface9* surface) {
    cIDeviceDX* deviceDX = nullptr;
    if (device != nullptr && device->QueryInterface(cIDeviceDX::kIID, reinterpret_cast<void**>(&deviceDX))) {
        // QueryInterface added a reference, given back at once because mDevice is a borrowed
        // pointer.
        deviceDX->Release();
    }
    cIDeviceResourceManager* manager = device != nullptr ? device->AsIDeviceResourceManager() : nullptr;
    // A surface initialised again is registered once, with its new figures.
    if (IsInitialized() && mDevice != nullptr && mDevice->AsIDeviceResourceManager() != nullptr) {
        mDevice->AsIDeviceResourceManager()->UnregisterAllocDeviceResource(this);
    }
    SetDeviceAndSurfacePtr(deviceDX, surface);
    // Registration comes last, when the size and pool queries already answer for the new surface.
    // A null surface is not registered.
    if (manager != nullptr && surface != nullptr) {
        manager->RegisterAllocDeviceResource(this);
    }
}

template <class I> cIDeviceDX* cSurfaceDX<I>::OperationalDeviceDX(cIDevice* device) {
    if (device == nullptr || !device->IsOperational()) {
        return nullptr;
    }
    cIDeviceDX* deviceDX = nullptr;
    if (!device->QueryInterface(cIDeviceDX::kIID, reinterpret_cast<void**>(&deviceDX)) ||
        deviceDX == nullptr) {
        return nullptr;
    }
    // The device outlives its resources: no reference is kept.
    deviceDX->Release();
    return deviceDX;
}

// Copies the whole source to this surface's top left corner, without scaling.
template <class I> bool cSurfaceDX<I>::CopyPixelsFrom(cISurface* source) {
    if (source == nullptr) {
        return false;
    }
    return CopyPixelsFrom(0, 0, source, cKJRect{0, 0, source->Width(), source->Height()});
}

// The source must also answer as cISurfaceDX, otherwise the copy is refused. The reference gained
// by asking is held in `from` and released when the method returns.
template <class I>
bool cSurfaceDX<I>::CopyPixelsFrom(int32_t x, int32_t y, cISurface* source, const cKJRect& sourceRect) {
    cKJAutoRefCount<cISurfaceDX> from;
    if (source == nullptr || !source->QueryInterface(cISurfaceDX::kIID, from.AsPPVoidParam()) ||
        from == nullptr) {
        return false;
    }
    // The copy takes source before destination; ConvertRectBetweenSurfaces below takes them the
    // other way round.
    return CopyRectBetweenSurfaces(from, sourceRect, this, cKJPoint{x, y});
}

// Maps the whole source onto the whole of this surface, so differing sizes give destination and
// source rectangles of different extents.
template <class I> bool cSurfaceDX<I>::ConvertPixelsFrom(cISurface* source) {
    if (source == nullptr) {
        return false;
    }
    return ConvertPixelsFrom(cKJRect{0, 0, Width(), Height()}, source,
                             cKJRect{0, 0, source->Width(), source->Height()});
}

template <class I>
bool cSurfaceDX<I>::ConvertPixelsFrom(const cKJRect& destRect, cISurface* source, const cKJRect& sourceRect) {
    return ConvertRectBetweenSurfaces(this, destRect, source, sourceRect);
}

// Locks.

template <class I> bool cLockableSurfaceDX<I>::QueryInterface(uint32_t iid, void** out) {
    // Adds the lockable interface to the ids of the base class. A null `out` falls through to the
    // base, which refuses it.
    if (out != nullptr && iid == cILockableSurface::kIID) {
        *out = static_cast<I*>(this);
        this->AddRef();
        return true;
    }
    return cSurfaceDX<I>::QueryInterface(iid, out);
}

// Describes a successful LockRect to the caller. The pixel pointer refers to the top left of
// `rect`, and the pitch is the distance in bytes from one memory row to the next, which can be
// larger than bytesPerRow.
template <class I>
void cLockableSurfaceDX<I>::FillLock(cSurfaceLock& lock, const D3DLOCKED_RECT& locked, const cKJRect& rect) {
    cILockableSurface* self = static_cast<I*>(this);
    if (lock.surface != self) {
        lock.surface = self;
    }
    const cIPixelFormat* format = FormatFromID(this->Description().Format);
    lock.rect = rect;
    lock.pixels = static_cast<uint8_t*>(locked.pBits);
    lock.pitch = locked.Pitch;
    const auto width = static_cast<uint32_t>(rect.Width());
    // Block-compressed formats pack several pixel rows into one memory row. With 4 rows per memory
    // row a height of 64 gives 16, and a height of 2 divides to 0 and is raised to 1. An unknown
    // format counts one row per row and leaves bytesPerRow at 0.
    const int32_t rowsPer = format != nullptr ? std::max(format->PixelRowsPerMemoryRow(), 1) : 1;
    lock.bytesPerRow = format != nullptr ? format->ComputeBytesPerRow(width) : 0;
    lock.memoryRows = std::max<uint32_t>(static_cast<uint32_t>(rect.Height() / rowsPer), 1);
}

// Locks the whole surface. An empty object returns false and leaves the caller's lock as it was,
// while a refusal by Direct3D throws.
template <class I> bool cLockableSurfaceDX<I>::Lock(cSurfaceLock& lock, bool readOnly) {
    if (this->mSurface == nullptr) {
        return false;
    }
    D3DLOCKED_RECT locked{};
    const HRESULT result =
        this->mSurface->LockRect(&locked, nullptr, kLockNoSysLock | (readOnly ? kLockReadOnly : 0));
    if (Failed(result)) {
        throw nKJGraphic4::cD3DException(result);
    }
    // Counted only after LockRect has succeeded, so a refused lock needs no Unlock.
    ++mLocks;
    const D3DSURFACE_DESC d = this->Description();
    FillLock(lock, locked, cKJRect{0, 0, static_cast<int32_t>(d.Width), static_cast<int32_t>(d.Height)});
    return true;
}

// Clips the request to the surface before locking, so the area obtained can be smaller than the
// one asked for. The caller must read lock.rect to learn where lock.pixels starts.
template <class I>
bool cLockableSurfaceDX<I>::Lock(cSurfaceLock& lock, int32_t x, int32_t y, int32_t width, int32_t height,
                                 bool readOnly) {
    if (this->mSurface == nullptr) {
        return false;
    }
    // A negative origin shortens the extent by the part that lies outside: x = -8 with width 32
    // becomes x = 0 with width 24.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    const D3DSURFACE_DESC d = this->Description();
    const auto surfaceWidth = static_cast<int64_t>(d.Width);
    const auto surfaceHeight = static_cast<int64_t>(d.Height);
    // The sum is made in 64 bits so that a large x plus width cannot overflow. On a surface 64
    // wide, x = 50 with width 32 is cut to 14, and x = 70 gives -6, which the test below rejects.
    if (int64_t{x} + width > surfaceWidth) {
        width = static_cast<int32_t>(surfaceWidth - x);
    }
    if (int64_t{y} + height > surfaceHeight) {
        height = static_cast<int32_t>(surfaceHeight - y);
    }
    // Nothing is left to lock. The fields are cleared so that stale pixels from an earlier lock
    // cannot be used, and mLocks stays as it was.
    if (width <= 0 || height <= 0) {
        lock.surface = nullptr;
        lock.pixels = nullptr;
        lock.pitch = 0;
        lock.bytesPerRow = 0;
        lock.memoryRows = 0;
        return false;
    }
    const RECT rect{x, y, x + width, y + height};
    D3DLOCKED_RECT locked{};
    const HRESULT result =
        this->mSurface->LockRect(&locked, &rect, kLockNoSysLock | (readOnly ? kLockReadOnly : 0));
    if (Failed(result)) {
        throw nKJGraphic4::cD3DException(result);
    }
    ++mLocks;
    FillLock(lock, locked, cKJRect{x, y, x + width, y + height});
    return true;
}

// The lock's fields are cleared before Direct3D is called, so the pixel pointer is gone even if
// UnlockRect fails.
template <class I> void cLockableSurfaceDX<I>::Unlock(cSurfaceLock& lock) {
    cILockableSurface* self = static_cast<I*>(this);
    if (lock.surface != self || mLocks <= 0) {
        return;
    }
    --mLocks;
    lock.pixels = nullptr;
    lock.pitch = 0;
    lock.bytesPerRow = 0;
    lock.memoryRows = 0;
    // If the surface was shut down while locked there is nothing left to unlock, and the count
    // above still goes down. The result is kept in a local variable because the object may be gone
    // once lock.surface is cleared.
    const HRESULT result = this->mSurface != nullptr ? this->mSurface->UnlockRect() : D3D_OK;
    // The lock's reference goes last: it may be the one that keeps this surface alive.
    if (Failed(result)) {
        lock.surface = nullptr;
        throw nKJGraphic4::cD3DException(result);
    }
    lock.surface = nullptr;
}

// The member definitions live in this source file, so other files can link only against the
// interfaces instantiated here. A surface class over a new interface needs its line in this list.
template class cSurfaceDX<cIImageSurface>;
template class cSurfaceDX<cILockableRenderTarget>;
template class cSurfaceDX<cIRenderTarget>;
template class cSurfaceDX<cIDepthStencilSurface>;
template class cLockableSurfaceDX<cIImageSurface>;
template class cLockableSurfaceDX<cILockableRenderTarget>;

// The four classes.

bool cImageSurfaceDX::QueryInterface(uint32_t iid, void** out) {
    return cLockableSurfaceDX::QueryInterface(iid, out);
}
bool cLockableRenderTargetDX::QueryInterface(uint32_t iid, void** out) {
    return cLockableSurfaceDX::QueryInterface(iid, out);
}
bool cRenderTargetDX::QueryInterface(uint32_t iid, void** out) {
    return cSurfaceDX::QueryInterface(iid, out);
}
bool cDepthStencilSurfaceDX::QueryInterface(uint32_t iid, void** out) {
    return cSurfaceDX::QueryInterface(iid, out);
}

bool cImageSurfaceDX::ValidateResource() const {
    if (mSurface == nullptr) {
        return false;
    }
    // Scratch surfaces are not bound by the formats a device supports, so the device is not asked.
    if (Description().Pool == D3DPOOL_SCRATCH) {
        return true;
    }
    const cIDevice* device = mDevice;
    const cIDeviceEnum* enumeration = device != nullptr ? device->AsIDeviceEnum() : nullptr;
    return enumeration != nullptr && enumeration->ValidatePixelFormat(Format(), cIDeviceEnum::kPlainSurface);
}

// Returns false for an unusable device, a null format, an unknown kind or a creation that fails
// for reasons such as lack of memory. A call that Direct3D rejects as invalid throws instead.
bool cImageSurfaceDX::Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                           tAllocType kind) {
    cIDeviceDX* deviceDX = OperationalDeviceDX(device);
    if (deviceDX == nullptr || format == nullptr) {
        return false;
    }
    D3DPOOL pool = D3DPOOL_DEFAULT;
    switch (kind) {
    case kDefault:
        pool = D3DPOOL_DEFAULT;
        break;
    case kSystemMemory:
        pool = D3DPOOL_SYSTEMMEM;
        break;
    case kScratch:
        pool = D3DPOOL_SCRATCH;
        break;
    // System memory is preferred, but Direct3D limits that pool to formats the device knows.
    // Scratch is the fallback for the rest, and also when the device offers no enumeration to ask.
    case kSystemMemoryOrScratch: {
        const cIDeviceEnum* enumeration = device->AsIDeviceEnum();
        pool = enumeration != nullptr && enumeration->ValidatePixelFormat(format, cIDeviceEnum::kPlainSurface)
                   ? D3DPOOL_SYSTEMMEM
                   : D3DPOOL_SCRATCH;
        break;
    }
    default:
        return false;
    }
    IDirect3DDevice9* direct3D = deviceDX->Direct3DDevice();
    if (direct3D == nullptr) {
        return false;
    }
    cKJAutoRefCount<IDirect3DSurface9> surface;
    const HRESULT result = direct3D->CreateOffscreenPlainSurface(
        static_cast<UINT>(width), static_cast<UINT>(height), static_cast<D3DFORMAT>(format->FormatID()), pool,
        surface.AsPPTypeParam(), nullptr);
    if (result == D3DERR_INVALIDCALL) {
        throw nKJGraphic4::cD3DException(result);
    }
    if (Failed(result) || surface == nullptr) {
        return false;
    }
    // The local `surface` drops its creation reference on return; mSurface keeps the Direct3D
    // surface alive from here on.
    InitDirect(device, surface);
    return true;
}

namespace {

// Render targets and depth-stencil surfaces live in the default pool: managed textures make room first.
// The surface `create` makes on the operational device (deviceDX, null when there is none) becomes
// `target`'s.
template <class Target, class Create>
bool InitDefaultPoolSurface(Target& target, cIDevice* device, cIDeviceDX* deviceDX, const cIPixelFormat* format,
                            Create create) {
    // This test guards two later uses: a non-null deviceDX means `device` is not null either, and
    // `create` dereferences the format without checking it.
    if (deviceDX == nullptr || format == nullptr) {
        return false;
    }
    if (cIDeviceResourceManager* manager = device->AsIDeviceResourceManager()) {
        manager->FreeDeviceMemoryForManagedResources();
    }
    IDirect3DDevice9* direct3D = deviceDX->Direct3DDevice();
    if (direct3D == nullptr) {
        return false;
    }
    cKJAutoRefCount<IDirect3DSurface9> surface;
    const HRESULT result = create(direct3D, surface.AsPPTypeParam());
    if (result == D3DERR_INVALIDCALL) {
        throw nKJGraphic4::cD3DException(result);
    }
    if (!Succeeded(result) || surface == nullptr) {
        return false;
    }
    target.InitDirect(device, surface);
    return true;
}

} // namespace

bool cLockableRenderTargetDX::Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format) {
    // The lambda only captures the arguments; it runs after InitDefaultPoolSurface has ruled out a
    // null format. TRUE asks for a lockable target, and multisampling is off because Direct3D does
    // not allow a multisampled target to be locked.
    const auto create = [&](IDirect3DDevice9* direct3D, IDirect3DSurface9** out) {
        return direct3D->CreateRenderTarget(static_cast<UINT>(width), static_cast<UINT>(height),
                                            static_cast<D3DFORMAT>(format->FormatID()), D3DMULTISAMPLE_NONE,
                                            0, TRUE, out, nullptr);
    };
    return InitDefaultPoolSurface(*this, device, OperationalDeviceDX(device), format, create);
}

bool cRenderTargetDX::Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                           uint32_t multisampleType, uint32_t multisampleQuality) {
    // FALSE makes the target not lockable, which is what leaves the multisample type and quality
    // open to the caller.
    const auto create = [&](IDirect3DDevice9* direct3D, IDirect3DSurface9** out) {
        return direct3D->CreateRenderTarget(
            static_cast<UINT>(width), static_cast<UINT>(height), static_cast<D3DFORMAT>(format->FormatID()),
            static_cast<D3DMULTISAMPLE_TYPE>(multisampleType), multisampleQuality, FALSE, out, nullptr);
    };
    return InitDefaultPoolSurface(*this, device, OperationalDeviceDX(device), format, create);
}

bool cDepthStencilSurfaceDX::Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                                  uint32_t multisampleType, uint32_t multisampleQuality) {
    const auto create = [&](IDirect3DDevice9* direct3D, IDirect3DSurface9** out) {
        // Here FALSE is the discard argument, not a lockable one: the depth contents stay valid
        // when another depth surface is bound.
        return direct3D->CreateDepthStencilSurface(
            static_cast<UINT>(width), static_cast<UINT>(height), static_cast<D3DFORMAT>(format->FormatID()),
            static_cast<D3DMULTISAMPLE_TYPE>(multisampleType), multisampleQuality, FALSE, out, nullptr);
    };
    return InitDefaultPoolSurface(*this, device, OperationalDeviceDX(device), format, create);
}

} // namespace nVXGraphic4

using namespace nVXGraphic4;

// The new object has a reference count of 0, so the caller must take a reference. The cast goes
// through the public interface because the class reaches cIVXUnknown by two bases and a direct
// conversion would be ambiguous.
cIVXUnknown* VXCOM_nVXGraphic4_CreatecImageSurfaceDX() {
    return static_cast<cIImageSurface*>(new cImageSurfaceDX());
}
uint32_t VXCOM_nVXGraphic4_cImageSurfaceDXCLSID() {
    return cImageSurfaceDX::kCLSID;
}
cIVXUnknown* VXCOM_nVXGraphic4_CreatecLockableRenderTargetDX() {
    return static_cast<cILockableRenderTarget*>(new cLockableRenderTargetDX());
}
uint32_t VXCOM_nVXGraphic4_cLockableRenderTargetDXCLSID() {
    return cLockableRenderTargetDX::kCLSID;
}
cIVXUnknown* VXCOM_nVXGraphic4_CreatecRenderTargetDX() {
    return static_cast<cIRenderTarget*>(new cRenderTargetDX());
}
uint32_t VXCOM_nVXGraphic4_cRenderTargetDXCLSID() {
    return cRenderTargetDX::kCLSID;
}
cIVXUnknown* VXCOM_nVXGraphic4_CreatecDepthStencilSurfaceDX() {
    return static_cast<cIDepthStencilSurface*>(new cDepthStencilSurfaceDX());
}
uint32_t VXCOM_nVXGraphic4_cDepthStencilSurfaceDXCLSID() {
    return cDepthStencilSurfaceDX::kCLSID;
}
