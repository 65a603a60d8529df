/*
 * Adjusts texture sizes, mip counts and filter states to the limits in the Direct3D 9 device caps,
 * and maps cube-face texels to directions. The validators change the caller's values in place and
 * leave them alone when a required pointer is null. Dimension checks need only the device and
 * format, while filter checks first ask Direct3D whether the texture's own format can be filtered
 * and then lower each filter to a supported one. That query can throw cD3DException.
 */
#include "graphics/device/KJGraphic4TextureValidation.h"

#include <algorithm>

#include "d3demu/D3D9Textures.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/resources/VXGraphic4TextureBase.h"

namespace nKJGraphic4 {

using namespace nVXGraphic4;

namespace {

// These bits belong to different words and their values repeat: 0x100 is both kNonPow2Conditional
// and kMinPoint. Test the first six against TextureCaps and the min, mip and mag bits against a
// filter caps word; kUsageQueryFilter is a usage flag for CheckDeviceFormat.
constexpr DWORD kPow2 = 0x2;
constexpr DWORD kSquareOnly = 0x20;
constexpr DWORD kNonPow2Conditional = 0x100;
constexpr DWORD kMipMap = 0x4000;
constexpr DWORD kMipCubeMap = 0x10000;
constexpr DWORD kCubeMapPow2 = 0x20000;
constexpr DWORD kMinPoint = 0x100;
constexpr DWORD kMinLinear = 0x200;
constexpr DWORD kMinAnisotropic = 0x400;
constexpr DWORD kMipPoint = 0x10000;
constexpr DWORD kMipLinear = 0x20000;
constexpr DWORD kMagPoint = 0x1000000;
constexpr DWORD kMagLinear = 0x2000000;
constexpr DWORD kMagAnisotropic = 0x4000000;
constexpr DWORD kUsageQueryFilter = 0x20000;

// The filter values of the state objects.
constexpr uint8_t kFilterPoint = 0;
constexpr uint8_t kFilterLinear = 1;
constexpr uint8_t kFilterAnisotropic = 2;
constexpr uint8_t kMipNone = 0;
constexpr uint8_t kMipFilterPoint = 1;
constexpr uint8_t kMipFilterLinear = 2;

// The caps of the device's Direct3D device, or null when it has none.
const D3DCAPS9* CapsOf(const cIDevice* device) {
    if (device == nullptr) {
        return nullptr;
    }
    const cIDeviceEnum* deviceEnum = device->AsIDeviceEnum();
    void* out = nullptr;
    if (deviceEnum == nullptr ||
        !const_cast<cIDeviceEnum*>(deviceEnum)->QueryInterface(cIDeviceEnumDX::kIID, &out) ||
        out == nullptr) {
        return nullptr;
    }
    auto* enumDX = static_cast<cIDeviceEnumDX*>(out);
    // Gives back the reference from QueryInterface at once. The returned caps are therefore
    // borrowed, and rely on the device keeping its enumeration alive.
    enumDX->Release();
    return enumDX->Direct3DDeviceCaps();
}

bool IsDXT(const cIPixelFormat* format) {
    return format != nullptr && format->TypeIID() == cIPixelFormatDXT::kIID;
}

bool IsYUV(const cIPixelFormat* format) {
    return format != nullptr && format->TypeIID() == cIPixelFormatYUV::kIID;
}

// Gives 512 for 300 and 1 for anything below 2. Doubling stops at 2^30, which keeps the shift
// within int32_t; larger values come back as 2^30.
int32_t RoundUpPow2(int32_t value) {
    int32_t result = 1;
    while (result < value && result < (1 << 30)) {
        result <<= 1;
    }
    return result;
}

int32_t RoundDownPow2(int32_t value) {
    int32_t result = 1;
    // Comparing with half the value avoids overflow in the doubling. For 300 the half is 150, so
    // 128 still doubles to 256 and the loop ends there.
    while (result <= value / 2) {
        result <<= 1;
    }
    return result;
}

int32_t RoundUpMultiple(int32_t value, int32_t step) {
    // Turns 10 into 12 for a step of 4. Near the top of the int32_t range it rounds down instead,
    // because the addition would overflow.
    return value > 0x7FFFFFFF - step ? value - value % step : (value + step - 1) / step * step;
}

// Counts the levels down to 1 × 1, with each side halved but held at 1: 8 × 2, 4 × 1, 2 × 1, 1 × 1
// gives 4.
int32_t ChainLength(int32_t width, int32_t height) {
    int32_t count = 1;
    while (width > 1 || height > 1) {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++count;
    }
    return count;
}

void ClampMipCount(int32_t* mipCount, int32_t width, int32_t height) {
    *mipCount = std::max(*mipCount, 0);
    // Zero is kept rather than clamped, since Direct3D 9 takes a level count of 0 as a request for
    // the full chain. Negative counts have become 0 by here.
    if (*mipCount != 0) {
        *mipCount = std::min(*mipCount, ChainLength(width, height));
    }
}

bool Is(DWORD caps, DWORD bit) {
    return (caps & bit) != 0;
}

// Lowers one filter along anisotropic -> linear -> point -> linear.
uint8_t LowerFilter(uint8_t filter, DWORD caps, DWORD anisotropic, DWORD linear, DWORD point) {
    if (filter == kFilterAnisotropic && !Is(caps, anisotropic)) {
        filter = kFilterLinear;
    }
    if (filter == kFilterLinear && !Is(caps, linear)) {
        filter = kFilterPoint;
    }
    // The tests run in this order so that one pass can fall several steps. The last one turns back
    // to linear for a device without point filtering, so linear is also the result when no bit is
    // set.
    if (filter == kFilterPoint && !Is(caps, point)) {
        filter = kFilterLinear;
    }
    return filter;
}

void NoFiltering(cTextureFilterState* filter, cTextureMipFilterState* mipFilter) {
    filter->magnification = kFilterPoint;
    filter->minification = kFilterPoint;
    filter->maxAnisotropy = 1;
    mipFilter->filter = kMipNone;
    mipFilter->lodBias = 0.0f;
}

void LowerFilters(cTextureFilterState* filter, cTextureMipFilterState* mipFilter, const D3DCAPS9& caps,
                  DWORD filterCaps, DWORD mipCap) {
    // Stays at least 1 even if the device reports a maximum of 0.
    filter->maxAnisotropy =
        std::max<uint32_t>(1, std::min<uint32_t>(filter->maxAnisotropy, caps.MaxAnisotropy));
    filter->magnification =
        LowerFilter(filter->magnification, filterCaps, kMagAnisotropic, kMagLinear, kMagPoint);
    filter->minification =
        LowerFilter(filter->minification, filterCaps, kMinAnisotropic, kMinLinear, kMinPoint);
    if (mipFilter->lodBias != 0.0f && !Is(caps.RasterCaps, D3DPRASTERCAPS_MIPMAPLODBIAS)) {
        mipFilter->lodBias = 0.0f;
    }
    if (!Is(caps.TextureCaps, mipCap)) {
        mipFilter->filter = kMipNone;
    }
    // Linear is tested before point, so a linear mip filter can drop to point and then to none in
    // the same call.
    if (mipFilter->filter == kMipFilterLinear && !Is(filterCaps, kMipLinear)) {
        mipFilter->filter = kMipFilterPoint;
    }
    if (mipFilter->filter == kMipFilterPoint && !Is(filterCaps, kMipPoint)) {
        mipFilter->filter = kMipNone;
    }
}

template <class T> T* Direct3DTextureOf(const cITextureBase* texture, uint32_t iid) {
    void* out = nullptr;
    if (texture == nullptr || !const_cast<cITextureBase*>(texture)->QueryInterface(iid, &out)) {
        return nullptr;
    }
    // The cast from void* is unchecked, so the iid must be the one that belongs to T.
    return static_cast<T*>(out);
}

// Releases a Direct3D object when the check ends, thrown or not.
template <class T> struct cReleaser {
    T* object = nullptr;
    ~cReleaser() {
        if (object != nullptr) {
            object->Release();
        }
    }
};

void Check(HRESULT result) {
    // Only negative HRESULTs are failures; positive success codes pass.
    if (result < 0) {
        throw cD3DException(result);
    }
}

// Asks the adapter that created the device whether the format and usage of the texture's level 0
// allow filtering under the current display mode. A null texture counts as unsupported; other
// failures throw.
template <class T> bool FilteringSupported(T* texture, D3DRESOURCETYPE type) {
    if (texture == nullptr) {
        return false;
    }
    cReleaser<IDirect3DDevice9> device;
    Check(texture->GetDevice(&device.object));
    D3DSURFACE_DESC level{};
    Check(texture->GetLevelDesc(0, &level));
    D3DDEVICE_CREATION_PARAMETERS parameters{};
    Check(device.object->GetCreationParameters(&parameters));
    D3DDISPLAYMODE mode{};
    Check(device.object->GetDisplayMode(0, &mode));
    cReleaser<IDirect3D9> direct3D;
    Check(device.object->GetDirect3D(&direct3D.object));
    const HRESULT result =
        direct3D.object->CheckDeviceFormat(parameters.AdapterOrdinal, parameters.DeviceType, mode.Format,
                                           level.Usage | kUsageQueryFilter, type, level.Format);
    // This code is the answer "no" rather than an error, and it is negative, so it must be caught
    // before Check would throw on it.
    if (result == D3DERR_NOTAVAILABLE) {
        return false;
    }
    Check(result);
    return true;
}

} // namespace

void ValidateTextureDimensions(const cIDevice* device, const cIPixelFormat* format, int32_t* width,
                               int32_t* height, int32_t* mipCount, bool renderTarget) {
    if (width == nullptr || height == nullptr || mipCount == nullptr) {
        return;
    }
    const D3DCAPS9* caps = CapsOf(device);
    if (caps == nullptr) {
        return;
    }
    const DWORD textureCaps = caps->TextureCaps;
    const bool dxt = IsDXT(format);
    // Such devices accept sizes that are not powers of two under restrictions. Only render targets
    // that are not DXT use this here; they keep their size, and in return get a single mip level
    // below.
    const bool conditional =
        renderTarget && Is(textureCaps, kNonPow2Conditional) && Is(textureCaps, kPow2) && !dxt;
    int32_t w = std::max(*width, 1);
    int32_t h = std::max(*height, 1);
    if (!conditional && Is(textureCaps, kPow2)) {
        // Render targets with both sides above 32 shrink, while everything else grows: a 1000 ×
        // 700 target becomes 512 × 512, but a 300 × 200 texture becomes 512 × 256.
        if (renderTarget && w > 32 && h > 32) {
            w = RoundDownPow2(w);
            h = RoundDownPow2(h);
        } else {
            w = RoundUpPow2(w);
            h = RoundUpPow2(h);
        }
    }
    // DXT stores blocks of 4 × 4 pixels, so both sides need multiples of 4; for YUV only the width
    // is made even.
    if (dxt) {
        w = RoundUpMultiple(w, 4);
        h = RoundUpMultiple(h, 4);
    } else if (IsYUV(format)) {
        w = RoundUpMultiple(w, 2);
    }
    // The limits come after the rounding, which may have pushed a side past them. A limit of 0 is
    // taken as none.
    if (caps->MaxTextureWidth != 0) {
        w = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(w), caps->MaxTextureWidth));
    }
    if (caps->MaxTextureHeight != 0) {
        h = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(h), caps->MaxTextureHeight));
    }
    // Lengthens the shorter side and leaves the longer one: 1024 × 16 with a ratio of 8 becomes
    // 1024 × 128. Square-only devices use a ratio of 1, which makes both sides equal; a ratio of 0
    // means no limit.
    const uint32_t aspect = Is(textureCaps, kSquareOnly) ? 1 : caps->MaxTextureAspectRatio;
    if (aspect != 0) {
        if (h < w) {
            h = std::max<int32_t>(h, static_cast<int32_t>(static_cast<uint32_t>(w) / aspect));
        } else {
            w = std::max<int32_t>(w, static_cast<int32_t>(static_cast<uint32_t>(h) / aspect));
        }
    }
    if (conditional || !Is(textureCaps, kMipMap)) {
        *mipCount = 1;
    } else {
        // Uses the final sides, because the chain length depends on them.
        ClampMipCount(mipCount, w, h);
    }
    *width = w;
    *height = h;
}

void ValidateCubeTextureDimension(const cIDevice* device, const cIPixelFormat* format, int32_t* edge,
                                  int32_t* mipCount) {
    if (edge == nullptr || mipCount == nullptr) {
        return;
    }
    const D3DCAPS9* caps = CapsOf(device);
    if (caps == nullptr) {
        return;
    }
    int32_t e = std::max(*edge, 1);
    if (Is(caps->TextureCaps, kCubeMapPow2)) {
        e = RoundUpPow2(e);
    }
    if (IsDXT(format)) {
        e = RoundUpMultiple(e, 4);
    } else if (IsYUV(format)) {
        e = RoundUpMultiple(e, 2);
    }
    // One edge serves as both width and height, so the smaller limit applies. A 0 in either skips
    // the clamp.
    const uint32_t most = std::min(caps->MaxTextureWidth, caps->MaxTextureHeight);
    if (most != 0) {
        e = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(e), most));
    }
    if (Is(caps->TextureCaps, kMipCubeMap)) {
        ClampMipCount(mipCount, e, e);
    } else {
        *mipCount = 1;
    }
    *edge = e;
}

void ValidateTextureFilterStates(cTextureFilterState* filter, cTextureMipFilterState* mipFilter,
                                 const cITextureBase* texture) {
    if (filter == nullptr || mipFilter == nullptr) {
        return;
    }
    auto* direct3D = Direct3DTextureOf<IDirect3DTexture9>(texture, cITextureBase::kD3DTextureIID);
    // A null texture also ends here, since its Direct3D pointer is null; the code below can then
    // dereference texture.
    if (!TextureFilteringSupported(direct3D)) {
        NoFiltering(filter, mipFilter);
        return;
    }
    const D3DCAPS9* caps = CapsOf(texture->Device());
    if (caps == nullptr) {
        return;
    }
    LowerFilters(filter, mipFilter, *caps, caps->TextureFilterCaps, kMipMap);
    // On a power-of-two device, a texture of another size loses mipmapping and anisotropy but
    // keeps its lowered magnification and minification filters.
    if (Is(caps->TextureCaps, kPow2)) {
        const int32_t width = texture->Width(0);
        const int32_t height = texture->Height(0);
        // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 48 & 47 is 32.
        const auto isPow2 = [](int32_t value) { return value > 0 && (value & (value - 1)) == 0; };
        if (!isPow2(width) || !isPow2(height)) {
            filter->maxAnisotropy = 1;
            mipFilter->filter = kMipNone;
            mipFilter->lodBias = 0.0f;
        }
    }
}

void ValidateCubeTextureFilterStates(cTextureFilterState* filter, cTextureMipFilterState* mipFilter,
                                     const cITextureBase* texture) {
    if (filter == nullptr || mipFilter == nullptr) {
        return;
    }
    auto* direct3D = Direct3DTextureOf<IDirect3DCubeTexture9>(texture, cITextureBase::kD3DCubeTextureIID);
    if (!CubeTextureFilteringSupported(direct3D)) {
        NoFiltering(filter, mipFilter);
        return;
    }
    const D3DCAPS9* caps = CapsOf(texture->Device());
    if (caps == nullptr) {
        return;
    }
    // Cube maps have their own filter caps and mip bit; the size test for plain textures is not
    // applied.
    LowerFilters(filter, mipFilter, *caps, caps->CubeTextureFilterCaps, kMipCubeMap);
}

bool TextureFilteringSupported(IDirect3DTexture9* texture) {
    return FilteringSupported(texture, D3DRTYPE_TEXTURE);
}

bool CubeTextureFilteringSupported(IDirect3DCubeTexture9* texture) {
    return FilteringSupported(texture, D3DRTYPE_CUBETEXTURE);
}

// Turns a texel of a face into a direction whose main axis is 1 or -1; it is not normalised. For
// an edge of 256 the centre is 128, so x = 0 gives u = -1, x = 128 gives 0 and x = 255 gives about
// 0.992. Faces 0 and 1 lie on the x axis, 2 and 3 on y, 4 and 5 on z; another face gives the zero
// vector.
nVXNumerics::cVector3f GenerateCubeMapSurfaceCoordinate(int32_t face, int32_t x, int32_t y, int32_t edge) {
    const int32_t centre = edge >> 1;
    // An edge of 0 or 1 has centre 0, which would divide by zero below.
    if (centre == 0) {
        return nVXNumerics::cVector3f(0.0f, 0.0f, 0.0f);
    }
    const float u = static_cast<float>(x - centre) / static_cast<float>(centre);
    const float v = static_cast<float>(y - centre) / static_cast<float>(centre);
    switch (face) {
    case 0:
        return nVXNumerics::cVector3f(1.0f, v, u);
    case 1:
        return nVXNumerics::cVector3f(-1.0f, v, u);
    case 2:
        return nVXNumerics::cVector3f(u, 1.0f, v);
    case 3:
        return nVXNumerics::cVector3f(u, -1.0f, v);
    case 4:
        return nVXNumerics::cVector3f(u, v, 1.0f);
    case 5:
        return nVXNumerics::cVector3f(u, v, -1.0f);
    default:
        return nVXNumerics::cVector3f(0.0f, 0.0f, 0.0f);
    }
}

} // namespace nKJGraphic4
