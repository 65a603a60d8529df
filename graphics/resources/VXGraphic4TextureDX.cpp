/*
 * Implements 2D and cube textures through one template that takes the interface, the Direct3D
 * texture type and the number of faces. The Init variants choose pool, usage and mip-surface kind;
 * InitCommon then creates the texture, wraps the levels of each face in cMipSurfaceDX objects and
 * registers the texture with the device's resource manager. Create and LevelSurface are the hooks
 * where the two kinds make different Direct3D calls. Mip surfaces are not registered themselves,
 * because the texture's estimates already count their bytes. Shutdown empties them but keeps the
 * objects for the next initialisation.
 */
#include "graphics/resources/VXGraphic4TextureDX.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

namespace nVXGraphic4 {

namespace {

// The same id that surfaces answer with their Direct3D surface, so one id obtains the Direct3D
// object of either family.
constexpr uint32_t kD3DObjectIID = 0xCB60E61D;

// Keeps a large sum from wrapping when it is narrowed to 32 bits; the multiplication by six faces
// makes this easier to reach for cubes.
uint32_t Clamp32(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

cIPixelFormat* FormatFromID(uint32_t id) {
    // A P8 texture stands in for an A8 one.
    return cPixelFormatsManagerDX::Instance().FromID(id == D3DFMT_P8 ? D3DFMT_A8 : id);
}

// A creation that cannot be done now, for want of memory: out of video memory, out of memory, a
// driver-internal error.
bool CreationFailedForMemory(HRESULT result) {
    // HRESULT is signed while these literals are unsigned, so the casts bring both sides to the
    // same type.
    return result == static_cast<HRESULT>(0x8876017C) || result == static_cast<HRESULT>(0x8007000E) ||
           result == static_cast<HRESULT>(0x88760827);
}

} // namespace

// Mip surfaces.

cMipSurfaceDX::~cMipSurfaceDX() {
    // Empties the surface before the base destructor runs. ShutdownSurface then finds it
    // uninitialised and skips the unregistration, which would be wrong for a surface that was
    // never registered.
    SetDeviceAndSurfacePtr(nullptr, nullptr);
}

// Goes straight to SetDeviceAndSurfacePtr and not through InitDirect, which would register each
// level and count its memory a second time. `type` holds the kMip flags chosen by the texture's
// Init.
void cMipSurfaceDX::InitMipSurface(cIDeviceDX* device, IDirect3DSurface9* surface, uint32_t type) {
    mType = type;
    SetDeviceAndSurfacePtr(device, surface);
}

// Differs from the shared version in its lookup: this file's FormatFromID reports P8 as A8, so
// that a level names the same format as its texture.
cIPixelFormat* cMipSurfaceDX::Format() const {
    if (mSurface == nullptr) {
        return nullptr;
    }
    return FormatFromID(Description().Format);
}

// The shared texture body.

template <class I, class T, uint32_t kFaces> cTextureCommonDX<I, T, kFaces>::~cTextureCommonDX() {
    // Named with its class so that the template's own version runs, whatever a derived class may
    // override. It detaches the levels first, so a mip surface that somebody still holds lives on
    // as an empty one after its slot is released.
    cTextureCommonDX::Shutdown();
    for (auto& slot : mMipSurfaces) {
        slot = nullptr;
    }
    mTexture = nullptr;
}

template <class I, class T, uint32_t kFaces> uint32_t cTextureCommonDX<I, T, kFaces>::Release() {
    // Works as for surfaces: the last holder's call deletes the object and returns 0, and earlier
    // ones return what is left.
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Shared by both texture kinds, which pass in the two ids that differ: their own interface and
// their own Direct3D type.
template <class I, class T, uint32_t kFaces>
bool cTextureCommonDX<I, T, kFaces>::AnswerQueryInterface(uint32_t iid, void** out, uint32_t ownIID,
                                                          uint32_t direct3DIID) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIAllocDeviceResource::kIID || iid == cIDeviceResource::kIID ||
        iid == cITextureBase::kIID || iid == ownIID) {
        *out = static_cast<I*>(this);
        AddRef();
        return true;
    }
    if (iid == cITextureBaseDX::kIID) {
        *out = static_cast<cITextureBaseDX*>(this);
        AddRef();
        return true;
    }
    // No reference is added for the Direct3D ids, and an uninitialised texture answers them with
    // null and true.
    if (iid == cITextureBase::kD3DBaseTextureIID || iid == direct3DIID || iid == kD3DObjectIID) {
        *out = static_cast<T*>(mTexture);
        return true;
    }
    return false;
}

// Unregisters while the texture can still report its sizes, then detaches the levels. mNumLevels
// bounds that loop, so it is reset only afterwards.
template <class I, class T, uint32_t kFaces> void cTextureCommonDX<I, T, kFaces>::Shutdown() {
    if (!IsInitialized()) {
        return;
    }
    if (mDevice != nullptr && mDevice->AsIDeviceResourceManager() != nullptr) {
        // The cast picks one of two paths to cIAllocDeviceResource. InitCommon registers with the
        // same cast, so the manager is given the same address both times.
        mDevice->AsIDeviceResourceManager()->UnregisterAllocDeviceResource(static_cast<I*>(this));
    }
    for (uint32_t face = 0; face < kFaces; ++face) {
        for (uint32_t level = 0; level < mNumLevels; ++level) {
            // Slots lie face by face: level 3 of face 2 is at 2 * kMaxLevels + 3. The surfaces are
            // emptied in place, since other holders may still have references to them.
            if (cMipSurfaceDX* surface = mMipSurfaces[face * kMaxLevels + level]) {
                surface->SetDeviceAndSurfacePtr(nullptr, nullptr);
            }
        }
    }
    mNumLevels = 0;
    mTexture = nullptr;
    mDevice = nullptr;
}

template <class I, class T, uint32_t kFaces> cIDevice* cTextureCommonDX<I, T, kFaces>::Device() {
    return mDevice;
}
template <class I, class T, uint32_t kFaces> const cIDevice* cTextureCommonDX<I, T, kFaces>::Device() const {
    return mDevice;
}

// Throws for a missing texture and for a level that Direct3D refuses. It takes no face, because
// the faces of a cube have equal levels.
template <class I, class T, uint32_t kFaces>
D3DSURFACE_DESC cTextureCommonDX<I, T, kFaces>::LevelDescription(uint32_t level) const {
    D3DSURFACE_DESC description{};
    if (mTexture == nullptr) {
        throw nKJGraphic4::cD3DException(D3DERR_INVALIDCALL);
    }
    const HRESULT result = mTexture->GetLevelDesc(level, &description);
    if (Failed(result)) {
        throw nKJGraphic4::cD3DException(result);
    }
    return description;
}

// Uses the mapped format of level 0. An unknown format or a negative bit count gives 0, which
// makes the estimates 0 rather than huge.
template <class I, class T, uint32_t kFaces> uint64_t cTextureCommonDX<I, T, kFaces>::BitsPerPixel() const {
    const cIPixelFormat* format = Format();
    return format != nullptr ? static_cast<uint64_t>(std::max(format->BitsPerPixel(), 0)) : 0;
}

// Bytes of one level on one face; 64 x 64 at 16 bits gives 16 * 64 * 64 / 8 = 8192. The caller
// passes the bit count so that a loop over levels looks it up once.
template <class I, class T, uint32_t kFaces>
uint64_t cTextureCommonDX<I, T, kFaces>::LevelBytes(uint32_t level, uint64_t bits) const {
    const D3DSURFACE_DESC d = LevelDescription(level);
    return bits * d.Width * d.Height / 8;
}

// Default-pool textures cost system memory only for the object. Otherwise the levels of one face
// are summed and multiplied by the face count.
template <class I, class T, uint32_t kFaces>
uint32_t cTextureCommonDX<I, T, kFaces>::SystemMemorySizeEstimate() const {
    if (mTexture == nullptr || LevelDescription(0).Pool == D3DPOOL_DEFAULT) {
        return ObjectSize();
    }
    const uint64_t bits = BitsPerPixel();
    uint64_t total = 0;
    for (uint32_t level = 0; level < mNumLevels; ++level) {
        total += LevelBytes(level, bits);
    }
    return Clamp32(ObjectSize() + kFaces * total);
}

template <class I, class T, uint32_t kFaces>
uint32_t cTextureCommonDX<I, T, kFaces>::LocalVideoMemorySizeEstimate() const {
    if (mTexture == nullptr) {
        return 0;
    }
    const D3DPOOL pool = LevelDescription(0).Pool;
    if (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH) {
        return 0;
    }
    const uint64_t bits = BitsPerPixel();
    uint64_t total = 0;
    // Starts at the first level drawn, because finer levels of a managed texture are not kept in
    // video memory. With 256 x 256 at 32 bits and three levels, the sizes are 262144, 65536 and
    // 16384; a level of detail of 1 leaves 81920, or 491520 for a cube.
    for (uint32_t level = MaxRenderedMipLevel(); level < mNumLevels; ++level) {
        total += LevelBytes(level, bits);
    }
    return Clamp32(kFaces * total);
}

template <class I, class T, uint32_t kFaces>
uint32_t cTextureCommonDX<I, T, kFaces>::LocalVideoMemoryDataSizeEstimateForMipLevel(uint32_t level) const {
    // Unlike the two whole-texture estimates this has no quiet answer for an uninitialised
    // texture: LevelDescription throws. The result covers the level on all faces.
    const D3DSURFACE_DESC d = LevelDescription(level);
    return Clamp32(((BitsPerPixel() * d.Width * d.Height) >> 3) * kFaces);
}

template <class I, class T, uint32_t kFaces>
bool cTextureCommonDX<I, T, kFaces>::SurvivesDeviceSetup() const {
    // Direct3D wants default-pool textures released before a reset; system-memory and managed ones
    // stay.
    return mTexture != nullptr && LevelDescription(0).Pool != D3DPOOL_DEFAULT;
}

template <class I, class T, uint32_t kFaces> uint32_t cTextureCommonDX<I, T, kFaces>::AllocationType() const {
    return mTexture != nullptr ? static_cast<uint32_t>(LevelDescription(0).Pool) : 0;
}

template <class I, class T, uint32_t kFaces>
void cTextureCommonDX<I, T, kFaces>::SetPriority(uint32_t priority) {
    if (mTexture != nullptr) {
        mTexture->SetPriority(priority);
    }
}

template <class I, class T, uint32_t kFaces> uint32_t cTextureCommonDX<I, T, kFaces>::Priority() const {
    return mTexture != nullptr ? mTexture->GetPriority() : 0;
}

template <class I, class T, uint32_t kFaces> void cTextureCommonDX<I, T, kFaces>::Warm() {
    if (mTexture != nullptr) {
        mTexture->PreLoad();
    }
}

template <class I, class T, uint32_t kFaces>
int32_t cTextureCommonDX<I, T, kFaces>::Width(uint32_t level) const {
    // Read from Direct3D on each call, so a bad level or an empty texture throws here, whereas a
    // surface's cached width would be 0.
    return static_cast<int32_t>(LevelDescription(level).Width);
}

template <class I, class T, uint32_t kFaces>
int32_t cTextureCommonDX<I, T, kFaces>::Height(uint32_t level) const {
    return static_cast<int32_t>(LevelDescription(level).Height);
}

template <class I, class T, uint32_t kFaces> cIPixelFormat* cTextureCommonDX<I, T, kFaces>::Format() const {
    if (mTexture == nullptr) {
        return nullptr;
    }
    return FormatFromID(LevelDescription(0).Format);
}

template <class I, class T, uint32_t kFaces>
uint32_t cTextureCommonDX<I, T, kFaces>::Direct3DFormatID() const {
    // Bypasses the P8 to A8 mapping on purpose: this is the number that the texture really has,
    // while Format() gives the one it stands for.
    return mTexture != nullptr ? static_cast<uint32_t>(LevelDescription(0).Format) : 0;
}

template <class I, class T, uint32_t kFaces>
uint32_t cTextureCommonDX<I, T, kFaces>::MaxRenderedMipLevel() const {
    // Direct3D gives the level of detail a meaning only for managed textures, so others report
    // that drawing starts at level 0.
    if (mTexture == nullptr || LevelDescription(0).Pool != D3DPOOL_MANAGED) {
        return 0;
    }
    return mTexture->GetLOD();
}

// Tells the manager how many bytes the change is expected to shift, then stores the value. The
// level of detail is not set here. An unchanged value returns early, so it sends no report.
template <class I, class T, uint32_t kFaces>
void cTextureCommonDX<I, T, kFaces>::SetRelativeResolution(float value) {
    if (value == mRelativeResolution) {
        return;
    }
    if (mTexture != nullptr && LevelDescription(0).Pool == D3DPOOL_MANAGED) {
        const uint64_t bits = BitsPerPixel();
        uint64_t total = 0;
        uint64_t resident = 0;
        const uint32_t lod = mTexture->GetLOD();
        for (uint32_t level = 0; level < mNumLevels; ++level) {
            const uint64_t bytes = LevelBytes(level, bits);
            total += bytes;
            // Levels from the current level of detail onwards count as resident; finer ones are
            // held back.
            if (level >= lod) {
                resident += bytes;
            }
        }
        // Take levels of 262144 and 65536 bytes, 327680 in total. At level of detail 0 all is
        // resident, so lowering reports 327680 - 2 * 327680 = -327680 and raising reports 0. At
        // level of detail 1 only 65536 is resident, and raising reports the 262144 bytes held
        // back.
        const int64_t delta = value < mRelativeResolution
                                  ? static_cast<int64_t>(total) - 2 * static_cast<int64_t>(resident)
                                  : static_cast<int64_t>(total) - static_cast<int64_t>(resident);
        // The manager takes a signed 32-bit figure, so the 64-bit product is limited before the
        // cast to keep its sign right.
        const int64_t scaled = std::clamp<int64_t>(delta * kFaces, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max());
        if (mDevice != nullptr && mDevice->AsIDeviceResourceManager() != nullptr) {
            mDevice->AsIDeviceResourceManager()->RelativeResolutionChangeDelta(static_cast<int32_t>(scaled));
        }
    }
    // Stored last because the comparison above needs the old value. It is kept even when there is
    // no texture or no managed pool.
    mRelativeResolution = value;
}

// The negative test must come before the cast to unsigned. Levels beyond the current count give
// null even though a slot object may still exist there. The pointer is borrowed; a caller that
// keeps it needs its own reference.
template <class I, class T, uint32_t kFaces>
cMipSurfaceDX* cTextureCommonDX<I, T, kFaces>::Slot(uint32_t face, int32_t level) const {
    if (face >= kFaces || level < 0 || static_cast<uint32_t>(level) >= mNumLevels) {
        return nullptr;
    }
    return mMipSurfaces[face * kMaxLevels + static_cast<uint32_t>(level)];
}

// Creates the new texture before touching the old one, so a creation that Direct3D refuses leaves
// an earlier texture in place and registered. Only after that are the old registration dropped,
// the slots refilled, the fields replaced and the texture registered again.
template <class I, class T, uint32_t kFaces>
bool cTextureCommonDX<I, T, kFaces>::InitCommon(cIDevice* device, int32_t width, int32_t height,
                                                cIPixelFormat* format, int32_t levels,
                                                float relativeResolution, D3DPOOL pool, DWORD usage,
                                                uint32_t mipType, bool a8) {
    if (device == nullptr || format == nullptr || !device->IsOperational()) {
        return false;
    }
    cIDeviceDX* deviceDX = nullptr;
    if (!device->QueryInterface(cIDeviceDX::kIID, reinterpret_cast<void**>(&deviceDX)) ||
        deviceDX == nullptr) {
        return false;
    }
    // The device outlives its resources: no reference is kept.
    deviceDX->Release();
    auto formatID = static_cast<D3DFORMAT>(format->FormatID());
    // A device may lack A8 textures, so its enumeration chooses the format that stands in. With no
    // enumeration or no usable format the Init fails. Render targets and depth textures pass a8 as
    // false and keep the format asked for.
    if (a8 && formatID == D3DFMT_A8) {
        const cIDeviceEnumDX* enumeration = deviceDX->AsIDeviceEnumDX();
        formatID = enumeration != nullptr ? enumeration->ValidateA8FormatForTextures(cIDeviceEnum::kTexture)
                                          : D3DFMT_UNKNOWN;
        if (formatID == D3DFMT_UNKNOWN) {
            return false;
        }
    }
    // Only default-pool textures need this room; it has to be made before the creation call that
    // would otherwise fail.
    if (pool == D3DPOOL_DEFAULT && device->AsIDeviceResourceManager() != nullptr) {
        device->AsIDeviceResourceManager()->FreeDeviceMemoryForManagedResources();
    }
    IDirect3DDevice9* direct3D = deviceDX->Direct3DDevice();
    if (direct3D == nullptr) {
        return false;
    }
    cKJAutoRefCount<T> texture;
    // Direct3D reads 0 levels as the full chain down to 1 x 1, nine levels for 256 x 256. A
    // negative count is raised to 0 and so means the same.
    const HRESULT result =
        Create(direct3D, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
               static_cast<uint32_t>(std::max(levels, 0)), usage, formatID, pool, texture.AsPPTypeParam());
    // Shortage of memory returns false so that the caller can go on or try later; other failures
    // throw.
    if (CreationFailedForMemory(result)) {
        return false;
    }
    // A success code that comes with no texture has no error of its own to report, so E_FAIL is
    // thrown in its place.
    if (Failed(result) || texture == nullptr) {
        throw nKJGraphic4::cD3DException(Failed(result) ? result : E_FAIL);
    }
    // A texture initialised again is registered once, with its new figures.
    if (IsInitialized() && mDevice != nullptr && mDevice->AsIDeviceResourceManager() != nullptr) {
        mDevice->AsIDeviceResourceManager()->UnregisterAllocDeviceResource(static_cast<I*>(this));
    }
    // Read back from Direct3D, since a request for the full chain does not say how many levels
    // there are. The cap keeps the index within the face's share of slots.
    const uint32_t count = std::min<uint32_t>(texture->GetLevelCount(), kMaxLevels);
    for (uint32_t face = 0; face < kFaces; ++face) {
        for (uint32_t level = 0; level < count; ++level) {
            cKJAutoRefCount<cMipSurfaceDX>& slot = mMipSurfaces[face * kMaxLevels + level];
            // An existing object is reused, so a mip surface handed out earlier shows the new
            // texture's level after another Init.
            if (slot == nullptr) {
                slot = new cMipSurfaceDX();
            }
            cKJAutoRefCount<IDirect3DSurface9> surface;
            const HRESULT got = LevelSurface(texture, face, level, surface.AsPPTypeParam());
            if (Failed(got)) {
                throw nKJGraphic4::cD3DException(got);
            }
            slot->InitMipSurface(deviceDX, surface, mipType);
        }
        // Levels past the new count must not keep the levels of the texture released below.
        for (uint32_t level = count; level < kMaxLevels; ++level) {
            if (cMipSurfaceDX* surface = mMipSurfaces[face * kMaxLevels + level]) {
                surface->SetDeviceAndSurfacePtr(nullptr, nullptr);
            }
        }
    }
    // These fields change only once the levels are in place, and registration follows them so that
    // the manager sees the new texture's sizes.
    mNumLevels = count;
    mRelativeResolution = relativeResolution;
    mDevice = deviceDX;
    mTexture = texture;
    if (cIDeviceResourceManager* manager = device->AsIDeviceResourceManager()) {
        manager->RegisterAllocDeviceResource(static_cast<I*>(this));
    }
    return true;
}

// The last parameter is the face count, which scales the slot array's use and the memory figures:
// one for a flat texture, six for a cube.
template class cTextureCommonDX<cITexture, IDirect3DTexture9, 1>;
template class cTextureCommonDX<cICubeTexture, IDirect3DCubeTexture9, 6>;

namespace {

// Here 2 is the managed pool, whereas the image surfaces' tAllocType uses 2 for scratch, so the
// two numberings must not be mixed. For an unknown kind the returned pool means nothing and only
// `valid` counts.
D3DPOOL PoolOfKind(uint32_t kind, bool& valid) {
    valid = true;
    switch (kind) {
    case 0:
        return D3DPOOL_DEFAULT;
    case 1:
        return D3DPOOL_SYSTEMMEM;
    case 2:
        return D3DPOOL_MANAGED;
    default:
        valid = false;
        return D3DPOOL_DEFAULT;
    }
}

// Mip surfaces carry the texture-level flag plus what can be done with them.
constexpr uint32_t kMipDefault = cISurface::kTextureLevel;
constexpr uint32_t kMipLockable = cISurface::kTextureLevel | cISurface::kLockable;
constexpr uint32_t kMipRenderTarget = cISurface::kTextureLevel | cISurface::kRenderTarget;
constexpr uint32_t kMipDepthStencil = cISurface::kTextureLevel | cISurface::kDepthStencil;

} // namespace

// The 2D texture.

bool cTextureDX::QueryInterface(uint32_t iid, void** out) {
    return AnswerQueryInterface(iid, out, cITexture::kIID, cITextureBase::kD3DTextureIID);
}

bool cTextureDX::ValidateResource() const {
    // Shutdown clears mDevice, so an uninitialised texture gives false before Format() is asked. A
    // P8 texture is checked as A8, because Format() maps it.
    const cIDevice* device = mDevice;
    const cIDeviceEnum* enumeration = device != nullptr ? device->AsIDeviceEnum() : nullptr;
    return enumeration != nullptr && enumeration->ValidatePixelFormat(Format(), cIDeviceEnum::kTexture);
}

bool cTextureDX::Init(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format, int32_t levels,
                      float relativeResolution, uint32_t kind) {
    bool valid = false;
    const D3DPOOL pool = PoolOfKind(kind, valid);
    if (!valid) {
        return false;
    }
    // Usage is 0, and Direct3D does not let an ordinary default-pool texture be locked, so its
    // levels are not marked lockable; those of the other two pools are.
    return InitCommon(device, width, height, format, levels, relativeResolution, pool, 0,
                      pool == D3DPOOL_DEFAULT ? kMipDefault : kMipLockable, true);
}

bool cTextureDX::InitForRenderTarget(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                                     int32_t levels) {
    // A render target has to live in the default pool, so there is no kind to choose, and the
    // relative resolution starts at full.
    return InitCommon(device, width, height, format, levels, 1.0f, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                      kMipRenderTarget, false);
}

bool cTextureDX::InitForDepthStencil(cIDevice* device, int32_t width, int32_t height, cIPixelFormat* format,
                                     int32_t levels) {
    return InitCommon(device, width, height, format, levels, 1.0f, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL,
                      kMipDepthStencil, false);
}

HRESULT cTextureDX::Create(IDirect3DDevice9* device, uint32_t width, uint32_t height, uint32_t levels,
                           DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out) {
    return device->CreateTexture(width, height, levels, usage, format, pool, out, nullptr);
}

HRESULT cTextureDX::LevelSurface(IDirect3DTexture9* texture, uint32_t, uint32_t level,
                                 IDirect3DSurface9** out) {
    // The unnamed face parameter is always 0 here, because the template's loop runs over one face.
    return texture->GetSurfaceLevel(level, out);
}

// The cube texture.

bool cCubeTextureDX::QueryInterface(uint32_t iid, void** out) {
    return AnswerQueryInterface(iid, out, cICubeTexture::kIID, cITextureBase::kD3DCubeTextureIID);
}

bool cCubeTextureDX::ValidateResource() const {
    const cIDevice* device = mDevice;
    const cIDeviceEnum* enumeration = device != nullptr ? device->AsIDeviceEnum() : nullptr;
    // Asks about cube textures specifically, since a device may support a format for flat textures
    // and not for cubes.
    return enumeration != nullptr && enumeration->ValidatePixelFormat(Format(), cIDeviceEnum::kCubeTexture);
}

bool cCubeTextureDX::Init(cIDevice* device, int32_t edge, cIPixelFormat* format, int32_t levels,
                          float relativeResolution, uint32_t kind) {
    bool valid = false;
    const D3DPOOL pool = PoolOfKind(kind, valid);
    if (!valid) {
        return false;
    }
    // The edge is passed as both width and height, because a cube's faces are square.
    return InitCommon(device, edge, edge, format, levels, relativeResolution, pool, 0,
                      pool == D3DPOOL_DEFAULT ? kMipDefault : kMipLockable, true);
}

bool cCubeTextureDX::InitForRenderTarget(cIDevice* device, int32_t edge, cIPixelFormat* format,
                                         int32_t levels) {
    return InitCommon(device, edge, edge, format, levels, 1.0f, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                      kMipRenderTarget, false);
}

bool cCubeTextureDX::InitForDepthStencil(cIDevice* device, int32_t edge, cIPixelFormat* format,
                                         int32_t levels) {
    return InitCommon(device, edge, edge, format, levels, 1.0f, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL,
                      kMipDepthStencil, false);
}

HRESULT cCubeTextureDX::Create(IDirect3DDevice9* device, uint32_t width, uint32_t, uint32_t levels,
                               DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** out) {
    // The height is dropped: Direct3D takes a single edge length for a cube.
    return device->CreateCubeTexture(width, levels, usage, format, pool, out, nullptr);
}

HRESULT cCubeTextureDX::LevelSurface(IDirect3DCubeTexture9* texture, uint32_t face, uint32_t level,
                                     IDirect3DSurface9** out) {
    // The face index goes straight into Direct3D's enumeration, which numbers the faces 0 to 5 in
    // the order +X, -X, +Y, -Y, +Z, -Z. The template's loop over six faces stays within that
    // range.
    return texture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, out);
}

} // namespace nVXGraphic4

using namespace nVXGraphic4;

// The cast to cITexture settles which of the object's two cIVXUnknown bases is returned; the cube
// version does the same through its own interface.
cIVXUnknown* VXCOM_nVXGraphic4_CreatecTextureDX() {
    return static_cast<cITexture*>(new cTextureDX());
}
uint32_t VXCOM_nVXGraphic4_cTextureDXCLSID() {
    return cTextureDX::kCLSID;
}
cIVXUnknown* VXCOM_nVXGraphic4_CreatecCubeTextureDX() {
    return static_cast<cICubeTexture*>(new cCubeTextureDX());
}
uint32_t VXCOM_nVXGraphic4_cCubeTextureDXCLSID() {
    return cCubeTextureDX::kCLSID;
}
