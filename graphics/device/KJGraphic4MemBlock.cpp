/*
 * Implements surfaces and textures over memory blocks. A surface wrapper holds one Direct3D
 * surface object that knows the pixels, pitch and format; locking clips the area, asks that object
 * for the address and fills the caller's lock structure. A texture wrapper holds a Direct3D
 * texture object, which in turn holds one surface wrapper per level and forwards level calls to
 * them. Locking only computes addresses and counts, so each successful lock should be paired with
 * an unlock to bring the count back. Initialize has to come before anything else gives a useful
 * answer.
 */
#include "graphics/device/KJGraphic4MemBlock.h"

#include <algorithm>

#include "graphics/device/VXGraphic4NullDevice.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"

namespace nKJGraphic4 {

using namespace nVXGraphic4;

namespace {

constexpr uint32_t kDirect3DSurfaceIID = 0x4A5A7223;
constexpr uint32_t kDirect3DObjectIID = 0xCB60E61D;
// LockArea passes these flags on, but LockRect ignores its flags, so a read-only lock yields the
// same writable pointer as any other.
constexpr DWORD kLockNoSysLock = 0x800;
constexpr DWORD kLockReadOnly = 0x10;

// Empties a lock after a refusal, so that a caller finds no stale pixels in it. The rectangle is
// left as it was.
void ClearLock(cSurfaceLock& lock) {
    lock.surface = nullptr;
    lock.pixels = nullptr;
    lock.pitch = 0;
    lock.bytesPerRow = 0;
    lock.memoryRows = 0;
}

} // namespace

// The Direct3D surface over a block.

cMemBlockAsSurfaceImpl::cMemBlockAsSurfaceImpl(uint8_t* pixels, cIPixelFormat* format, uint32_t width,
                                               uint32_t height, int32_t pitch)
    : mPixels(pixels), mPitch(pitch), mWidth(width), mHeight(height), mFormat(format) {
    // Only a DXT format sets the block size. Zero therefore means that LockRect addresses single
    // pixels instead of 4 × 4 blocks.
    if (const auto* dxt = PixelFormatAs<cIPixelFormatDXT>(format)) {
        mBlockSize = static_cast<uint32_t>(std::max(dxt->BlockSize(), 0));
    }
}

// The count starts at 0 and the object deletes itself when the last reference goes, so it has to
// come from new. Nothing may touch it after a return of 0.
ULONG cMemBlockAsSurfaceImpl::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

HRESULT cMemBlockAsSurfaceImpl::QueryInterface(REFIID, void**) {
    return E_NOINTERFACE;
}

// A memory block belongs to no real device, so the null device's instance is the answer.
HRESULT cMemBlockAsSurfaceImpl::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *device = cNullDevice::Instance();
    return D3D_OK;
}

HRESULT cMemBlockAsSurfaceImpl::SetPrivateData(REFGUID, const void*, DWORD, DWORD) {
    return D3DERR_INVALIDCALL;
}
HRESULT cMemBlockAsSurfaceImpl::GetPrivateData(REFGUID, void*, DWORD*) {
    return D3DERR_INVALIDCALL;
}
HRESULT cMemBlockAsSurfaceImpl::FreePrivateData(REFGUID) {
    return D3DERR_INVALIDCALL;
}
DWORD cMemBlockAsSurfaceImpl::SetPriority(DWORD) {
    return 0;
}
HRESULT cMemBlockAsSurfaceImpl::GetDC(HDC*) {
    return D3DERR_INVALIDCALL;
}
HRESULT cMemBlockAsSurfaceImpl::ReleaseDC(HDC) {
    return D3DERR_INVALIDCALL;
}

// A level of a texture passes the question to that texture, a surface on its own to the null
// device. Whatever the inner refusal was, the caller gets D3DERR_INVALIDCALL.
HRESULT cMemBlockAsSurfaceImpl::GetContainer(REFIID riid, void** container) {
    if (container == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *container = nullptr;
    IUnknown* asked = mContainer != nullptr ? static_cast<IUnknown*>(mContainer)
                                            : static_cast<IUnknown*>(cNullDevice::Instance());
    return Succeeded(asked->QueryInterface(riid, container)) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Reports scratch-pool memory without multisampling, in agreement with AllocationType of the
// wrapper. The format is the pixel format's own ID, or 0 when there is no format.
HRESULT cMemBlockAsSurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DSURFACE_DESC{static_cast<D3DFORMAT>(mFormat != nullptr ? mFormat->FormatID() : 0),
                            D3DRTYPE_SURFACE,
                            0,
                            D3DPOOL_SCRATCH,
                            D3DMULTISAMPLE_NONE,
                            0,
                            mWidth,
                            mHeight};
    return D3D_OK;
}

HRESULT cMemBlockAsSurfaceImpl::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    const LONG x = rect != nullptr ? rect->left : 0;
    const LONG y = rect != nullptr ? rect->top : 0;
    // Only the origin of the rectangle is read here; it must lie inside the surface. The width and
    // height are the business of the caller, and Lock clips them beforehand.
    if (locked == nullptr || x < 0 || y < 0 || static_cast<uint32_t>(x) >= mWidth ||
        static_cast<uint32_t>(y) >= mHeight) {
        return D3DERR_INVALIDCALL;
    }
    ++mLocks;
    const auto column = static_cast<int64_t>(x);
    const auto row = static_cast<int64_t>(y);
    int64_t offset = 0;
    if (mBlockSize != 0) {
        // The pitch is the distance between rows of blocks here. With 16-byte blocks and pitch
        // 1024, the pixel (8, 12) lies in block column 2 and block row 3, at 32 + 3072 = 3104.
        offset = int64_t{mBlockSize} * (column / 4) + int64_t{mPitch} * (row / 4);
    } else {
        const int64_t bits = mFormat != nullptr ? mFormat->BitsPerPixel() : 0;
        // Multiplied before dividing, so formats below 8 bits per pixel work too: at 4 bits,
        // column 6 is byte 3. At 32 bits and pitch 1024, the pixel (10, 2) is at 2048 + 40 = 2088.
        offset = row * mPitch + column * bits / 8;
    }
    locked->Pitch = mPitch;
    locked->pBits = mPixels + offset;
    return D3D_OK;
}

HRESULT cMemBlockAsSurfaceImpl::UnlockRect() {
    // An unlock without a lock is refused, which keeps the count from going below 0.
    if (mLocks == 0) {
        return D3DERR_INVALIDCALL;
    }
    --mLocks;
    return D3D_OK;
}

// The surface.

void cMemBlockAsSurface::Initialize(uint8_t* pixels, cIPixelFormat* format, uint32_t width, uint32_t height,
                                    int32_t pitch) {
    // The old Direct3D surface is let go first. The new one starts with a lock count of 0,
    // whatever was still locked on the old one.
    Shutdown();
    mImpl = new cMemBlockAsSurfaceImpl(pixels, format, width, height, pitch);
}

uint32_t cMemBlockAsSurface::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cMemBlockAsSurface::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    switch (iid) {
    case cIVXUnknown::kIID:
    case cIAllocDeviceResource::kIID:
    case cISurface::kIID:
    case cIDeviceResource::kIID:
    case cILockableSurface::kIID:
        *out = static_cast<cILockableSurface*>(this);
        AddRef();
        return true;
    // These two hand out the Direct3D surface without adding a reference, unlike the cases above.
    // The pointer is borrowed from this object.
    case kDirect3DSurfaceIID:
    case kDirect3DObjectIID:
        if (mImpl == nullptr) {
            return false;
        }
        *out = static_cast<IDirect3DSurface9*>(mImpl);
        return true;
    default:
        return false;
    }
}

// Both Lock functions end here. The rectangle must already lie inside the surface, because its
// size is taken over unchecked; on failure the lock is emptied.
bool cMemBlockAsSurface::LockArea(cSurfaceLock& lock, const RECT& rect, bool readOnly) {
    D3DLOCKED_RECT locked{};
    if (mImpl == nullptr ||
        Failed(mImpl->LockRect(&locked, &rect, kLockNoSysLock | (readOnly ? kLockReadOnly : 0)))) {
        ClearLock(lock);
        return false;
    }
    cILockableSurface* self = this;
    // A lock that already names this surface keeps the reference it has.
    if (lock.surface != self) {
        lock.surface = self;
    }
    const cIPixelFormat* format = mImpl->Format();
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    lock.rect = cKJRect{rect.left, rect.top, rect.right, rect.bottom};
    lock.pixels = static_cast<uint8_t*>(locked.pBits);
    lock.pitch = locked.Pitch;
    lock.bytesPerRow = format != nullptr ? format->ComputeBytesPerRow(static_cast<uint32_t>(width)) : 0;
    // Formats may pack several pixel rows into one memory row. With 4 rows each, a height of 16
    // gives 4 memory rows, and a height of 2 gives 0, which is raised to 1 as small mip levels
    // still occupy one row.
    const int32_t rowsPer = format != nullptr ? std::max(format->PixelRowsPerMemoryRow(), 1) : 1;
    lock.memoryRows = static_cast<uint32_t>(std::max(height / rowsPer, 1));
    return true;
}

bool cMemBlockAsSurface::Lock(cSurfaceLock& lock, bool readOnly) {
    if (mImpl == nullptr) {
        return false;
    }
    const RECT whole{0, 0, static_cast<LONG>(mImpl->Width()), static_cast<LONG>(mImpl->Height())};
    return LockArea(lock, whole, readOnly);
}

bool cMemBlockAsSurface::Lock(cSurfaceLock& lock, int32_t x, int32_t y, int32_t width, int32_t height,
                              bool readOnly) {
    if (mImpl == nullptr) {
        ClearLock(lock);
        return false;
    }
    // A negative origin is cut off first, so that the far edge is then tested with the remaining
    // size. On a surface 64 wide, x = -8 and width 80 become 0 and 72, and the next step cuts the
    // width to 64.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    const auto surfaceWidth = static_cast<int64_t>(mImpl->Width());
    const auto surfaceHeight = static_cast<int64_t>(mImpl->Height());
    // The sum is formed in 64 bits, as x + width may exceed the 32-bit range. An origin beyond the
    // edge makes the size negative: x = 70 on 64 columns gives -6, which the test below refuses.
    if (int64_t{x} + width > surfaceWidth) {
        width = static_cast<int32_t>(surfaceWidth - x);
    }
    if (int64_t{y} + height > surfaceHeight) {
        height = static_cast<int32_t>(surfaceHeight - y);
    }
    if (width < 1 || height < 1) {
        ClearLock(lock);
        return false;
    }
    return LockArea(lock, RECT{x, y, x + width, y + height}, readOnly);
}

void cMemBlockAsSurface::Unlock(cSurfaceLock& lock) {
    cILockableSurface* self = this;
    if (lock.surface != self) {
        return;
    }
    // Shutdown may have come between lock and unlock; then there is no count left to lower, but
    // the lock is still emptied. After a new Initialize the count may be 0, and the refusal of
    // UnlockRect is ignored.
    if (mImpl != nullptr) {
        mImpl->UnlockRect();
    }
    lock.pixels = nullptr;
    lock.pitch = 0;
    lock.bytesPerRow = 0;
    lock.memoryRows = 0;
    // Last: the lock's reference may be the one that keeps this surface alive.
    lock.surface = nullptr;
}

// The Direct3D texture over the levels.

ULONG cMemBlockAsTextureImpl::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

HRESULT cMemBlockAsTextureImpl::QueryInterface(REFIID, void**) {
    return E_NOINTERFACE;
}

// Level 0 answers for the whole texture, so a texture without levels refuses.
HRESULT cMemBlockAsTextureImpl::GetDevice(IDirect3DDevice9** device) {
    cMemBlockAsSurface* level = Level(0);
    if (level == nullptr || level->Impl() == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return level->Impl()->GetDevice(device);
}

HRESULT cMemBlockAsTextureImpl::SetPrivateData(REFGUID, const void*, DWORD, DWORD) {
    return D3DERR_INVALIDCALL;
}
HRESULT cMemBlockAsTextureImpl::GetPrivateData(REFGUID, void*, DWORD*) {
    return D3DERR_INVALIDCALL;
}
HRESULT cMemBlockAsTextureImpl::FreePrivateData(REFGUID) {
    return D3DERR_INVALIDCALL;
}

HRESULT cMemBlockAsTextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    cMemBlockAsSurface* surface = Level(level);
    return surface != nullptr && surface->Impl() != nullptr ? surface->Impl()->GetDesc(desc)
                                                            : D3DERR_INVALIDCALL;
}

HRESULT cMemBlockAsTextureImpl::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
    cMemBlockAsSurface* surface = Level(level);
    if (out == nullptr || surface == nullptr || surface->Impl() == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The caller receives a reference of its own and must release it. It counts on the Direct3D
    // surface, not on the wrapper that the level list holds.
    surface->Impl()->AddRef();
    *out = surface->Impl();
    return D3D_OK;
}

// Each level counts its own locks, so an unlock has to name the same level.
HRESULT cMemBlockAsTextureImpl::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    cMemBlockAsSurface* surface = Level(level);
    return surface != nullptr && surface->Impl() != nullptr ? surface->Impl()->LockRect(locked, rect, flags)
                                                            : D3DERR_INVALIDCALL;
}

HRESULT cMemBlockAsTextureImpl::UnlockRect(UINT level) {
    cMemBlockAsSurface* surface = Level(level);
    return surface != nullptr && surface->Impl() != nullptr ? surface->Impl()->UnlockRect()
                                                            : D3DERR_INVALIDCALL;
}

// The texture.

void cMemBlockAsTexture::Initialize(uint8_t* pixels, cIPixelFormat* format, uint32_t width, uint32_t height,
                                    int32_t pitch) {
    Shutdown();
    mImpl = new cMemBlockAsTextureImpl();
    auto* level = new cMemBlockAsSurface(pixels, format, width, height, pitch);
    // The level learns its texture before it joins the list, so GetContainer on it asks the
    // texture and not the null device.
    level->Impl()->SetLevelOf(mImpl);
    mImpl->AddLevel(level);
}

void cMemBlockAsTexture::AddMipSurfaceData(uint8_t* pixels, uint32_t width, uint32_t height, int32_t pitch) {
    // Level 0 supplies the format, so a call before Initialize does nothing.
    if (mImpl == nullptr || mImpl->Level(0) == nullptr) {
        return;
    }
    auto* level = new cMemBlockAsSurface(pixels, mImpl->Level(0)->Format(), width, height, pitch);
    level->Impl()->SetLevelOf(mImpl);
    // The position in the list is the level number, so levels must be added from large to small.
    // Over a 64 × 64 level 0, the first call should bring 32 × 32; the sizes are not checked.
    mImpl->AddLevel(level);
}

uint32_t cMemBlockAsTexture::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cMemBlockAsTexture::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    switch (iid) {
    case cIVXUnknown::kIID:
    case cIAllocDeviceResource::kIID:
    case cITexture::kIID:
    case cITextureBase::kIID:
    case cIDeviceResource::kIID:
        *out = static_cast<cITexture*>(this);
        AddRef();
        return true;
    // As with the surface, the Direct3D texture is lent without an added reference, and is refused
    // while the texture is empty.
    case cITextureBase::kD3DBaseTextureIID:
    case cITextureBase::kD3DTextureIID:
    case kDirect3DObjectIID:
        if (mImpl == nullptr) {
            return false;
        }
        *out = static_cast<IDirect3DTexture9*>(mImpl);
        return true;
    default:
        return false;
    }
}

cMemBlockAsSurface* cMemBlockAsTexture::LevelAt(int32_t level) const {
    // The sign is tested before the cast, as a negative level would otherwise turn into a large
    // unsigned one.
    return mImpl != nullptr && level >= 0 ? mImpl->Level(static_cast<uint32_t>(level)) : nullptr;
}

int32_t cMemBlockAsTexture::Width(uint32_t level) const {
    const cMemBlockAsSurface* surface = mImpl != nullptr ? mImpl->Level(level) : nullptr;
    return surface != nullptr ? surface->Width() : 0;
}

int32_t cMemBlockAsTexture::Height(uint32_t level) const {
    const cMemBlockAsSurface* surface = mImpl != nullptr ? mImpl->Level(level) : nullptr;
    return surface != nullptr ? surface->Height() : 0;
}

// Level 0 speaks for all levels, since AddMipSurfaceData gives each new one the same format.
cIPixelFormat* cMemBlockAsTexture::Format() const {
    const cMemBlockAsSurface* surface = mImpl != nullptr ? mImpl->Level(0) : nullptr;
    return surface != nullptr ? surface->Format() : nullptr;
}

} // namespace nKJGraphic4
