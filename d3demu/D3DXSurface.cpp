/*
 * Copies images into Direct3D 9 surfaces, converting format and size on the way, and fills the
 * lower levels of textures. D3DXLoadSurfaceFromMemory works in stages: check, convert, resize,
 * then lock and copy rows; its variables data, pitch, bytes and compressed describe the current
 * image and have to stay in step with each other. D3DXLoadSurfaceFromSurface locks its source and
 * either compresses straight into the target or passes the pixels to the memory version.
 * D3DXFilterTexture drives FilterChain, which makes each level from the one above it.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "d3demu/D3DPixelFormats.h"
#include "d3demu/D3DX.h"

namespace {

// Largest source the helpers convert: a larger one is refused before anything is allocated.
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

bool Is8888(D3DFORMAT f) {
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8;
}

// Pairs that share a bit layout need no conversion. The bits are copied as they are, so the unused
// byte of an X8R8G8B8 source becomes the alpha of an A8R8G8B8 target.
bool CopiesUnchanged(D3DFORMAT s, D3DFORMAT d) {
    if (s == d)
        return true;
    auto pair = [&](D3DFORMAT a, D3DFORMAT b) { return (s == a && d == b) || (s == b && d == a); };
    return pair(D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8) || pair(D3DFMT_A8, D3DFMT_L8) ||
           pair(D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5) || pair(D3DFMT_X4R4G4B4, D3DFMT_A4R4G4B4);
}

// The range test relies on the numeric order of D3DFORMAT, 23 to 33, which also takes in A8 and
// the 10-bit A2B10G10R10.
bool WidensTo8888(D3DFORMAT s) {
    return s == D3DFMT_R8G8B8 || (s >= D3DFMT_R5G6B5 && s <= D3DFMT_X8B8G8R8) || s == D3DFMT_A2R10G10B10 ||
           s == D3DFMT_A8P8 || s == D3DFMT_P8 || s == D3DFMT_DXT1 || s == D3DFMT_DXT3 || s == D3DFMT_DXT5;
}

// The narrower formats 32-bit ARGB converts into. Luminance, which Direct3D's own D3DX also makes from
// colour, is taken from X8R8G8B8 too.
bool NarrowsFrom8888(D3DFORMAT s, D3DFORMAT d) {
    return (s == D3DFMT_A8R8G8B8 && (d == D3DFMT_A1R5G5B5 || d == D3DFMT_DXT1)) ||
           (Is8888(s) && (d == D3DFMT_L8 || d == D3DFMT_L16));
}

// Copies rows of 32-bit pixels into one consecutive image.
std::unique_ptr<uint32_t[]> Gather8888(const void* source, size_t pitch, uint32_t width, uint32_t height) {
    // The copy lets the colour key change pixels without touching the caller's, and gives
    // ConvertFrom8888, which takes no pitch, rows without padding. A failed allocation becomes a
    // null result, which callers report as D3DERR_INVALIDCALL.
    std::unique_ptr<uint32_t[]> image(new (std::nothrow)
                                          uint32_t[std::max<size_t>(size_t{width} * height, 1)]);
    if (!image)
        return nullptr;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(image.get() + size_t{y} * width, static_cast<const uint8_t*>(source) + y * pitch,
                    size_t{width} * 4);
    return image;
}

} // namespace

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                  const void* source, D3DFORMAT sourceFormat, UINT sourcePitch,
                                  const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                                  D3DCOLOR colorKey) {
    if (!dest || !source)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    if (const HRESULT result = dest->GetDesc(&desc); result != D3D_OK)
        return result;
    // The source rectangle is required and must start at 0,0, so right and bottom can serve as the
    // width and height.
    if (!sourceRect || (desc.Type != D3DRTYPE_SURFACE && desc.Type != D3DRTYPE_TEXTURE) ||
        sourceRect->left != 0 || sourceRect->top != 0 || sourceRect->right <= 0 || sourceRect->bottom <= 0)
        return D3DERR_INVALIDCALL;
    const auto sw = static_cast<uint32_t>(sourceRect->right);
    const auto sh = static_cast<uint32_t>(sourceRect->bottom);
    const RECT whole{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    const RECT& target = destRect ? *destRect : whole;
    if (target.left < 0 || target.top < 0 || target.right <= target.left || target.bottom <= target.top ||
        target.right > whole.right || target.bottom > whole.bottom)
        return D3DERR_INVALIDCALL;
    const auto dw = static_cast<uint32_t>(target.right - target.left);
    const auto dh = static_cast<uint32_t>(target.bottom - target.top);
    // The products are taken in 64 bits, as 65536 by 65536 would wrap to 0 in 32. An image of 8192
    // by 8192 is just allowed.
    if (uint64_t{sw} * sh > kMaxPixels || uint64_t{dw} * dh > kMaxPixels)
        return D3DERR_INVALIDCALL;

    bool compressed = false;
    // The unit is bytes per pixel, or a quarter of a block when compressed: DXT1 has 8-byte
    // blocks, so its unit is 2.
    uint32_t unit = d3demu::SourceUnitSize(sourceFormat, compressed);
    if (unit == 0 || unit > 4)
        return D3DERR_INVALIDCALL;
    if (sourcePalette && sourceFormat != D3DFMT_A8P8 && sourceFormat != D3DFMT_P8)
        return D3DERR_INVALIDCALL;
    // Compressed sources are not resized, even those that are decoded further down.
    if (compressed && (sw != dw || sh != dh))
        return D3DERR_INVALIDCALL;
    // Units count bytes from here; a pitch shorter than a row would read rows into each other.
    size_t rowBytes = compressed ? size_t{(sw + 3) / 4} * unit * 4 : size_t{sw} * unit;
    if (sourcePitch < rowBytes)
        return D3DERR_INVALIDCALL;

    const D3DFORMAT d = desc.Format;
    D3DFORMAT s = sourceFormat;
    const uint8_t* data = static_cast<const uint8_t*>(source);
    size_t pitch = sourcePitch;
    std::unique_ptr<uint32_t[]> wide;
    std::unique_ptr<uint8_t[]> narrow;
    uint32_t bytes = compressed ? unit * 4 : unit; // per pixel, or per block when compressed

    // A key of 0 turns keying off. Otherwise the key is compared with all 32 bits, alpha included,
    // and a match becomes transparent black, so it has to run on 8888 pixels before any narrowing.
    const bool keyed = colorKey != 0;
    auto applyKey = [&](uint32_t* pixels, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (pixels[i] == colorKey)
                pixels[i] = 0;
    };

    // Nothing is copied here unless a key applies; otherwise data still points at the caller's
    // memory. For formats other than 8888 the key has no effect in this branch.
    if (CopiesUnchanged(s, d)) {
        if (keyed && Is8888(s)) {
            wide = Gather8888(data, pitch, sw, sh);
            if (!wide)
                return D3DERR_INVALIDCALL;
            applyKey(wide.get(), size_t{sw} * sh);
            data = reinterpret_cast<const uint8_t*>(wide.get());
            pitch = size_t{sw} * 4;
        }
    } else if (Is8888(d) && WidensTo8888(s)) {
        wide = d3demu::ConvertTo8888(s, sourcePalette, data, pitch, sw, sh);
        if (!wide)
            return D3DERR_INVALIDCALL;
        if (keyed)
            applyKey(wide.get(), size_t{sw} * sh);
        // From here the image is plain 32-bit. Setting s lets the resize step choose the triangle
        // filter, and clearing compressed makes the final copy count pixel rows, not blocks.
        s = D3DFMT_A8R8G8B8;
        data = reinterpret_cast<const uint8_t*>(wide.get());
        pitch = size_t{sw} * 4;
        bytes = 4;
        compressed = false;
    } else if (NarrowsFrom8888(s, d)) {
        // Compressing a resized image is not offered: the sizes must match for DXT1.
        if (d == D3DFMT_DXT1 && (sw != dw || sh != dh))
            return D3DERR_INVALIDCALL;
        wide = Gather8888(data, pitch, sw, sh);
        if (!wide)
            return D3DERR_INVALIDCALL;
        if (keyed)
            applyKey(wide.get(), size_t{sw} * sh);
        narrow = d3demu::ConvertFrom8888(d, wide.get(), sw, sh);
        if (!narrow)
            return D3DERR_INVALIDCALL;
        // With s no longer 8888, a later resize of L8, L16 or A1R5G5B5 data picks single source
        // pixels whatever the filter.
        s = d;
        data = narrow.get();
        compressed = d == D3DFMT_DXT1;
        bytes = compressed ? 8 : d == D3DFMT_L8 ? 1 : 2;
        pitch = compressed ? size_t{(sw + 3) / 4} * 8 : size_t{sw} * bytes;
    } else if (s == D3DFMT_A1R5G5B5 && d == D3DFMT_DXT1) {
        if (sw != dw || sh != dh)
            return D3DERR_INVALIDCALL;
        // The converter takes no pitch, so the rows are packed first. The colour key is not
        // applied on this path.
        std::unique_ptr<uint16_t[]> packed(new (std::nothrow) uint16_t[size_t{sw} * sh]);
        if (!packed)
            return D3DERR_INVALIDCALL;
        for (uint32_t y = 0; y < sh; ++y)
            std::memcpy(packed.get() + size_t{y} * sw, data + y * pitch, size_t{sw} * 2);
        narrow = d3demu::Convert5551ToDXT1(packed.get(), sw, sh);
        if (!narrow)
            return D3DERR_INVALIDCALL;
        s = d;
        data = narrow.get();
        compressed = true;
        bytes = 8;
        pitch = size_t{(sw + 3) / 4} * 8;
    } else {
        return D3DERR_INVALIDCALL;
    }

    std::unique_ptr<uint8_t[]> resized;
    // When the sizes differ, compressed is false, since every path that leaves it set has already
    // required equal sizes; bytes is therefore per pixel.
    if (sw != dw || sh != dh) {
        resized.reset(new (std::nothrow) uint8_t[std::max<size_t>(size_t{dw} * dh * bytes, 1)]);
        if (!resized)
            return D3DERR_INVALIDCALL;
        const size_t resizedPitch = size_t{dw} * bytes;
        const DWORD kind = filter & 0xFFFF;
        if ((kind == D3DX_FILTER_LINEAR || kind == D3DX_FILTER_TRIANGLE) && Is8888(s)) {
            d3demu::TriangleFilter_8888(D3DLOCKED_RECT{static_cast<INT>(pitch), const_cast<uint8_t*>(data)},
                                        D3DLOCKED_RECT{static_cast<INT>(resizedPitch), resized.get()}, sw, sh,
                                        dw, dh);
        } else {
            std::memset(resized.get(), 0, size_t{dw} * dh * bytes);
            // Bit 0 set means copy without scaling: pixels go one to one from the top left corner,
            // and target pixels beyond the source stay 0 from the memset.
            const bool unscaled = (filter & 1) != 0;
            const float sx = unscaled ? 1.0f : static_cast<float>(sw) / static_cast<float>(dw);
            const float sy = unscaled ? 1.0f : static_cast<float>(sh) / static_cast<float>(dh);
            for (uint32_t y = 0; y < dh; ++y) {
                // Samples at pixel centres: going from 4 rows to 8, sy is 0.5, so row 3 gives 3.5
                // * 0.5 = 1.75 and reads row 1, while row 7 reads row 3.
                const auto from = static_cast<uint32_t>((static_cast<float>(y) + 0.5f) * sy);
                if (from >= sh)
                    continue;
                for (uint32_t x = 0; x < dw; ++x) {
                    const auto column = static_cast<uint32_t>((static_cast<float>(x) + 0.5f) * sx);
                    if (column < sw)
                        std::memcpy(resized.get() + y * resizedPitch + size_t{x} * bytes,
                                    data + from * pitch + size_t{column} * bytes, bytes);
                }
            }
        }
        data = resized.get();
        pitch = resizedPitch;
    }

    // Partial blocks are only those at the surface's own edge.
    if (compressed && ((dw % 4 && target.right != whole.right) || (dh % 4 && target.bottom != whole.bottom)))
        return D3DERR_INVALIDCALL;
    // The target is locked only after all checks and conversions, so an earlier failure leaves it
    // unchanged and needs no unlock.
    D3DLOCKED_RECT locked{};
    if (const HRESULT result = dest->LockRect(&locked, &target, 0); result != D3D_OK)
        return result;
    const uint32_t rows = compressed ? (dh + 3) / 4 : dh;
    const size_t length = compressed ? size_t{(dw + 3) / 4} * bytes : size_t{dw} * bytes;
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t{r} * locked.Pitch, data + r * pitch, length);
    return dest->UnlockRect();
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                   IDirect3DSurface9* source, const PALETTEENTRY*, const RECT* sourceRect,
                                   DWORD filter, D3DCOLOR colorKey) {
    if (!dest || !source)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC destDesc{};
    D3DSURFACE_DESC sourceDesc{};
    if (const HRESULT result = dest->GetDesc(&destDesc); result != D3D_OK)
        return result;
    if (const HRESULT result = source->GetDesc(&sourceDesc); result != D3D_OK)
        return result;
    if ((destDesc.Type != D3DRTYPE_SURFACE && destDesc.Type != D3DRTYPE_TEXTURE) ||
        sourceDesc.Type != D3DRTYPE_SURFACE)
        return D3DERR_INVALIDCALL;
    const RECT destWhole{0, 0, static_cast<LONG>(destDesc.Width), static_cast<LONG>(destDesc.Height)};
    const RECT sourceWhole{0, 0, static_cast<LONG>(sourceDesc.Width), static_cast<LONG>(sourceDesc.Height)};
    const RECT& d = destRect ? *destRect : destWhole;
    const RECT& s = sourceRect ? *sourceRect : sourceWhole;
    const LONG sw = s.right - s.left;
    const LONG sh = s.bottom - s.top;
    if (sw <= 0 || sh <= 0)
        return D3DERR_INVALIDCALL;
    // 32-bit colour goes straight to the DXT compressor, which also covers DXT3 and DXT5; the
    // memory version has no conversion from 8888 to those two. The filter and colorKey arguments
    // play no part on this path.
    const bool direct = (destDesc.Format == D3DFMT_DXT1 || destDesc.Format == D3DFMT_DXT3 ||
                         destDesc.Format == D3DFMT_DXT5) &&
                        Is8888(sourceDesc.Format);
    if (direct && (d.right - d.left != sw || d.bottom - d.top != sh))
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT from{};
    if (const HRESULT result = source->LockRect(&from, &s, 0); result != D3D_OK)
        return result;
    // From here on the source is locked, so failures are kept in result instead of returned, and
    // control reaches the UnlockRect at the end.
    HRESULT result = D3D_OK;
    if (direct) {
        D3DLOCKED_RECT to{};
        result = dest->LockRect(&to, &d, 0);
        if (result == D3D_OK) {
            d3demu::Compress8888ToDXTn(destDesc.Format, from.pBits, static_cast<size_t>(from.Pitch), to.pBits,
                                       static_cast<size_t>(to.Pitch), static_cast<uint32_t>(sw),
                                       static_cast<uint32_t>(sh), sourceDesc.Format == D3DFMT_A8R8G8B8);
            result = dest->UnlockRect();
        }
    } else {
        // The locked pBits already points at the corner of the rectangle, so the size is passed
        // with its origin at 0,0, as D3DXLoadSurfaceFromMemory demands.
        const RECT size{0, 0, sw, sh};
        result = D3DXLoadSurfaceFromMemory(dest, nullptr, destRect, from.pBits, sourceDesc.Format,
                                           static_cast<UINT>(from.Pitch), nullptr, &size, filter, colorKey);
    }
    source->UnlockRect();
    return result;
}

namespace {

// Fills the levels after sourceLevel, up to levels - 1. The callbacks hide whether they belong to
// a flat texture or a cube face. With no level below the source, the loop does not run and nothing
// is written.
template <typename Lock, typename Unlock, typename Describe>
HRESULT FilterChain(UINT levels, UINT sourceLevel, Lock lock, Unlock unlock, Describe describe) {
    D3DSURFACE_DESC desc{};
    if (const HRESULT result = describe(sourceLevel, &desc); result != D3D_OK)
        return result;
    // The box filter gets only a pixel size, not a format, so just formats made of whole 8-bit
    // channels are accepted.
    uint32_t bytes = 0;
    if (Is8888(desc.Format))
        bytes = 4;
    else if (desc.Format == D3DFMT_A8 || desc.Format == D3DFMT_L8)
        bytes = 1;
    else
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT previous{};
    HRESULT result = lock(sourceLevel, &previous, D3DLOCK_READONLY);
    if (result != D3D_OK)
        return result;
    UINT last = sourceLevel;
    for (UINT k = sourceLevel + 1; k < levels; ++k) {
        result = describe(k - 1, &desc);
        if (result != D3D_OK)
            break;
        D3DLOCKED_RECT next{};
        // Level k is locked before k - 1 is let go, and it stays locked as the input of the next
        // round. It is written first, hence no read-only flag.
        result = lock(k, &next, 0);
        if (result != D3D_OK)
            break;
        d3demu::BoxFilter8BitCmp(bytes, previous, next, desc.Width, desc.Height);
        unlock(k - 1);
        previous = next;
        // Names the one level still locked, so the unlock after the loop fits both a normal finish
        // and a break. With four levels from 0 it ends at 3.
        last = k;
    }
    unlock(last);
    return result;
}

} // namespace

// The filter argument is unnamed and unused: FilterChain applies a box filter whatever the caller
// asks.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* texture, const PALETTEENTRY*, UINT sourceLevel, DWORD) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    if (sourceLevel == D3DX_DEFAULT)
        sourceLevel = 0;
    const D3DRESOURCETYPE type = texture->GetType();
    if (type == D3DRTYPE_TEXTURE) {
        auto* flat = dynamic_cast<IDirect3DTexture9*>(texture);
        if (!flat)
            return D3DERR_INVALIDCALL;
        return FilterChain(
            flat->GetLevelCount(), sourceLevel,
            [&](UINT level, D3DLOCKED_RECT* locked, DWORD flags) {
                return flat->LockRect(level, locked, nullptr, flags);
            },
            [&](UINT level) { flat->UnlockRect(level); },
            [&](UINT level, D3DSURFACE_DESC* desc) { return flat->GetLevelDesc(level, desc); });
    }
    if (type == D3DRTYPE_CUBETEXTURE) {
        auto* cube = dynamic_cast<IDirect3DCubeTexture9*>(texture);
        if (!cube)
            return D3DERR_INVALIDCALL;
        HRESULT result = D3D_OK;
        for (uint32_t f = 0; f < 6; ++f) {
            const auto face = static_cast<D3DCUBEMAP_FACES>(f);
            D3DLOCKED_RECT probe{};
            // A face whose source level cannot be locked is skipped.
            if (cube->LockRect(face, sourceLevel, &probe, nullptr, D3DLOCK_READONLY) != D3D_OK)
                continue;
            result = FilterChain(
                cube->GetLevelCount(), sourceLevel,
                [&](UINT level, D3DLOCKED_RECT* locked, DWORD flags) {
                    return cube->LockRect(face, level, locked, nullptr, flags);
                },
                [&](UINT level) { cube->UnlockRect(face, level); },
                [&](UINT level, D3DSURFACE_DESC* desc) { return cube->GetLevelDesc(level, desc); });
        }
        return result;
    }
    // Volume textures and other resource types end here.
    return D3DERR_INVALIDCALL;
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9*, const PALETTEENTRY*, const RECT*, const void*,
                                        UINT, const RECT*, DWORD, D3DCOLOR, D3DXIMAGE_INFO*) {
    return D3DERR_INVALIDCALL;
}

HRESULT D3DXComputeNormalMap(IDirect3DTexture9*, IDirect3DTexture9*, const PALETTEENTRY*, DWORD, DWORD,
                             float) {
    return D3DERR_INVALIDCALL;
}
