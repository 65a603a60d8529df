/*
 * Copies, scales and converts images between surfaces, memory, image files and textures, fills in
 * missing mip levels and turns height maps into normal maps. The 2D texture operations first try
 * the plain-memory kernels, which refuse before writing anything, and then fall back to locked row
 * copies or D3DX calls. Texture copies use the surface copy for levels whose size or format
 * differs, and the normal map conversion uses the texture copy to resize its input. Failures
 * mostly come back as false, but a surface that cannot be described raises an exception. Between
 * calls only the singleton and the palette caches persist.
 */
#include "graphics/resources/VXGraphic4ImageManip.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>
#include <vector>

#include "d3demu/D3DX.h"
#include "framework/KJSysServPtr.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/device/VXGraphic4DeviceStateResources.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/KJGraphic4ImageFast.h"
#include "graphics/resources/VXGraphic4TextureDX.h"

namespace nVXGraphic4 {

namespace {

// Filter argument of the D3DX surface loads below; mip generation passes kTriangleFilter instead.
constexpr DWORD kLoadFilter = 0x70004;
constexpr DWORD kTriangleFilter = 4;

// One operation's cache of the graphic system's A8 emulation palette. It is kept once the graphic
// system has answered; while there is none, the next call asks again.
struct tPaletteCache {
    // Borrowed from the graphic system and not freed here. Null can also be a stored answer, which
    // is why `set` is a separate flag.
    const PALETTEENTRY* palette = nullptr;
    bool set = false;
};

const PALETTEENTRY* Palette(tPaletteCache& cache) {
    if (!cache.set) {
        cKJSysServPtr<cIGraphicSystemDX, cIGraphicSystemDX::kIID, cIGraphicSystem::kServiceID> system;
        // Without a graphic system `set` stays false, so a call made too early does not fix a null
        // palette for good.
        if (system != nullptr) {
            cache.palette = system->A8EmulationPalette();
            cache.set = true;
        }
    }
    return cache.palette;
}

// Asks the surface for its Direct3D interface. A null surface and one without that interface both
// give null, so callers need a single check for the two cases.
IDirect3DSurface9* SurfaceOf(cISurface* surface) {
    void* out = nullptr;
    if (surface == nullptr || !surface->QueryInterface(kDirect3DSurfaceIID, &out)) {
        return nullptr;
    }
    return static_cast<IDirect3DSurface9*>(out);
}

// The palette to pass for a Direct3D surface: the A8 emulation palette for P8, else none.
const PALETTEENTRY* PaletteFor(IDirect3DSurface9* surface, tPaletteCache& cache) {
    // The format is read from Direct3D itself on each call. `surface` must not be null, so callers
    // test the result of SurfaceOf first.
    D3DSURFACE_DESC description{};
    const HRESULT result = surface->GetDesc(&description);
    if (result < 0) {
        // This makes the copy functions able to throw as well as return false.
        throw nKJGraphic4::cD3DException(result);
    }
    return description.Format == D3DFMT_P8 ? Palette(cache) : nullptr;
}

RECT ToRECT(const cKJRect& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }

cKJRect Bounds(const cISurface* surface) { return cKJRect{0, 0, surface->Width(), surface->Height()}; }

// Accepts null, so the result of MipSurface can be passed in directly, even when the level does
// not exist.
bool IsLockable(const cISurface* surface) {
    return surface != nullptr && (surface->SurfaceType() & cISurface::kLockable) != 0;
}

// The levels of a 2D texture or of one face of a cube, as the texture copies walk them.
struct tLevels {
    // The functions hold raw pointers to the texture and take no reference, so a tLevels must not
    // outlive it. `count` and `format` are read once, when the struct is built.
    std::function<cISurface*(uint32_t)> surface;
    std::function<cILockableSurface*(uint32_t)> lockable;
    uint32_t count;
    std::function<int32_t(uint32_t)> width;
    std::function<int32_t(uint32_t)> height;
    cIPixelFormat* format;
};

tLevels LevelsOf(cITexture* texture) {
    return {[texture](uint32_t l) { return texture->MipSurface(static_cast<int32_t>(l)); },
            [texture](uint32_t l) { return texture->LockableMipSurface(static_cast<int32_t>(l)); },
            texture->NumLevels(),
            [texture](uint32_t l) { return texture->Width(l); },
            [texture](uint32_t l) { return texture->Height(l); },
            texture->MipSurface(0) != nullptr ? texture->MipSurface(0)->Format() : nullptr};
}

// The face is captured in the surface accessors, so CopyLevels can treat one cube face like a 2D
// texture. Width and height take no face.
tLevels LevelsOf(cICubeTexture* cube, uint32_t face) {
    return {[cube, face](uint32_t l) { return cube->MipSurface(face, static_cast<int32_t>(l)); },
            [cube, face](uint32_t l) { return cube->LockableMipSurface(face, static_cast<int32_t>(l)); },
            cube->NumLevels(),
            [cube](uint32_t l) { return cube->Width(l); },
            [cube](uint32_t l) { return cube->Height(l); },
            cube->MipSurface(face, 0) != nullptr ? cube->MipSurface(face, 0)->Format() : nullptr};
}

// Steps 3 to 6 of a texture copy; false when a copy fails. `missing` is set when levels are left for
// generation; with `firstOnly` only the first level is copied.
bool CopyLevels(const cImageManipDX& manip, const tLevels& source, const tLevels& dest, bool firstOnly,
                bool& missing) {
    const int32_t width = dest.width(0);
    const int32_t height = dest.height(0);
    const uint32_t n = dest.count;
    const uint32_t m = source.count;
    uint32_t i = 0;
    // Finds the first source level that fits inside the destination's level 0, in both directions.
    // A 256 x 256 source with 9 levels and a 64 x 64 destination give i = 2. When no level fits, i
    // stops at the last one and the size test below decides.
    while (i + 1 < m && !(source.width(i) <= width && source.height(i) <= height)) {
        ++i;
    }
    // Whether the source has a level for each destination level, counted from i: 9 - 2 = 7 is
    // enough for a 64 x 64 destination with 7 levels, but a source with 4 levels leaves only 2.
    const bool enough = m - i >= n;
    const bool sameSize = source.width(i) == width && source.height(i) == height;
    // Compares the addresses of the format objects, not their contents. Two separate objects for
    // the same format therefore take the D3DX path rather than the raw copy.
    const bool sameFormat = sameSize && source.format == dest.format;
    if (!enough) {
        missing = true;
    }
    // If the chain is too short, the levels below the first are left to the generator, so copying
    // the few that exist would be wasted work.
    const bool onlyFirst = firstOnly || !enough;
    if (sameSize && sameFormat) {
        for (uint32_t j = 0; j < n && i + j < m; ++j) {
            cSurfaceLock from;
            cSurfaceLock to;
            cILockableSurface* s = source.lockable(i + j);
            cILockableSurface* d = dest.lockable(j);
            // Both sides must be locked before a byte is moved. A failure at a later level returns
            // false with the earlier levels already written.
            if (s == nullptr || d == nullptr || !s->Lock(from, false) || !d->Lock(to, false)) {
                return false;
            }
            const uint8_t* sp = from.pixels;
            uint8_t* dp = to.pixels;
            // Goes row by row because the two pitches may differ. The row count and length come
            // from the destination lock, and the formats are equal at this point, so the bytes
            // need no conversion.
            for (uint32_t row = 0; row < to.memoryRows; ++row) {
                std::memcpy(dp, sp, to.bytesPerRow);
                sp += from.pitch;
                dp += to.pitch;
            }
            if (onlyFirst) {
                break;
            }
        }
        return true;
    }
    // Same size but another format: D3DX converts each level, and the source's own mip levels are
    // kept.
    if (sameSize) {
        for (uint32_t j = 0; j < n && i + j < m; ++j) {
            if (!manip.CopySurfaceToSurface(source.surface(i + j), dest.surface(j))) {
                return false;
            }
            if (onlyFirst) {
                break;
            }
        }
        return true;
    }
    // No source level has the destination's size, so the full level 0 is scaled into level 0, up
    // or down, and the rest must be generated from it.
    missing = true;
    return manip.CopySurfaceToSurface(source.surface(0), dest.surface(0));
}

} // namespace

// Builds 0xAARRGGBB by shifts, because the packed colour lies in memory as red, green, blue, alpha
// and a plain reinterpretation would swap red and blue on a little-endian machine. kPackedRed255
// becomes 0xFFFF0000.
uint32_t ColorKeyToD3D(const cColorARGBPacked& key) {
    return (static_cast<uint32_t>(key.a) << 24) | (static_cast<uint32_t>(key.r) << 16) |
           (static_cast<uint32_t>(key.g) << 8) | key.b;
}

// Built on the first call and alive until the program ends; callers share this one object and must
// not delete it.
cImageManipDX& cImageManipDX::Instance() {
    static cImageManipDX manip;
    return manip;
}

// Answers for two interface ids with the same pointer and adds no reference. On failure `out` is
// left unchanged.
bool cImageManipDX::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIImageManip::kIID)) {
        return false;
    }
    *out = static_cast<cIImageManip*>(this);
    return true;
}

bool cImageManipDX::CopySurfaceToSurface(cISurface* source, cISurface* dest) const {
    // Tested before Bounds, which dereferences its argument.
    if (source == nullptr || dest == nullptr) {
        return false;
    }
    return CopySurfaceToSurface(source, Bounds(source), dest, Bounds(dest), cColorARGBPacked{});
}

bool cImageManipDX::CopySurfaceToSurface(cISurface* source, const cKJRect& sourceRect, cISurface* dest,
                                         const cKJRect& destRect, const cColorARGBPacked& colorKey) const {
    static tPaletteCache cache;
    Palette(cache);
    if (source == nullptr || dest == nullptr) {
        return false;
    }
    cKJRect from = sourceRect;
    cKJRect to = destRect;
    // A false result here means there is nothing to copy after clipping, which counts as success
    // and not as an error.
    if (!nKJGraphic4::ClipSourceDestCopyRects(from, Bounds(source), to, Bounds(dest))) {
        return true;
    }
    IDirect3DSurface9* s = SurfaceOf(source);
    IDirect3DSurface9* d = SurfaceOf(dest);
    if (s == nullptr || d == nullptr) {
        return false;
    }
    // Source and destination get their palettes separately, since either one alone may be P8.
    const PALETTEENTRY* sourcePalette = PaletteFor(s, cache);
    const PALETTEENTRY* destPalette = PaletteFor(d, cache);
    const RECT fromRect = ToRECT(from);
    const RECT toRect = ToRECT(to);
    return D3DXLoadSurfaceFromSurface(d, destPalette, &toRect, s, sourcePalette, &fromRect, kLoadFilter,
                                      ColorKeyToD3D(colorKey)) >= 0;
}

bool cImageManipDX::CopyMemoryToSurface(const void* pixels, const cIPixelFormat* format, int32_t width,
                                        int32_t height, int32_t pitch, cISurface* dest) const {
    if (dest == nullptr) {
        return false;
    }
    return CopyMemoryToSurface(pixels, format, width, height, pitch, dest, Bounds(dest), cColorARGBPacked{});
}

bool cImageManipDX::CopyMemoryToSurface(const void* pixels, const cIPixelFormat* format, int32_t width,
                                        int32_t height, int32_t pitch, cISurface* dest, const cKJRect& destRect,
                                        const cColorARGBPacked& colorKey) const {
    static tPaletteCache cache;
    Palette(cache);
    if (pixels == nullptr || format == nullptr || dest == nullptr) {
        return false;
    }
    // The source rectangle is the whole memory image, so only `destRect` can select a part.
    // Clipping may still shrink both.
    cKJRect from{0, 0, width, height};
    cKJRect to = destRect;
    if (!nKJGraphic4::ClipSourceDestCopyRects(from, cKJRect{0, 0, width, height}, to, Bounds(dest))) {
        return true;
    }
    IDirect3DSurface9* d = SurfaceOf(dest);
    if (d == nullptr) {
        return false;
    }
    const PALETTEENTRY* destPalette = PaletteFor(d, cache);
    const RECT fromRect = ToRECT(from);
    const RECT toRect = ToRECT(to);
    // The format id is handed over as a D3DFORMAT, so it must be a Direct3D format value. The
    // memory side gets no palette, and `pitch` is the distance between rows in bytes.
    return D3DXLoadSurfaceFromMemory(d, destPalette, &toRect, pixels, static_cast<D3DFORMAT>(format->FormatID()),
                                     static_cast<UINT>(pitch), nullptr, &fromRect, kLoadFilter,
                                     ColorKeyToD3D(colorKey)) >= 0;
}

bool cImageManipDX::CopyImageFileToSurface(const void* bytes, uint32_t count, cISurface* dest,
                                           const cColorARGBPacked& colorKey) const {
    static tPaletteCache cache;
    Palette(cache);
    // SurfaceOf also covers a null `dest`, so it needs no test of its own.
    IDirect3DSurface9* d = SurfaceOf(dest);
    if (d == nullptr || bytes == nullptr) {
        return false;
    }
    // The null rectangles select the whole image and the whole surface, so D3DX scales the picture
    // to fit. `count` is the size of the encoded file in bytes, not of its pixels.
    return D3DXLoadSurfaceFromFileInMemory(d, PaletteFor(d, cache), nullptr, bytes, count, nullptr, kLoadFilter,
                                           ColorKeyToD3D(colorKey), nullptr) >= 0;
}

bool cImageManipDX::ConvertSurfaceToImageFile(const char* path, cISurface* surface, tImageFileFormat type) const {
    if (surface == nullptr) {
        return false;
    }
    return ConvertSurfaceToImageFile(path, surface, Bounds(surface), type);
}

bool cImageManipDX::ConvertSurfaceToImageFile(const char* path, cISurface* surface, const cKJRect& rect,
                                              tImageFileFormat type) const {
    static tPaletteCache cache;
    Palette(cache);
    // Only the three file types exist; anything else is refused before a file is touched.
    D3DXIMAGE_FILEFORMAT format;
    switch (type) {
    case kImageFileBMP: format = D3DXIFF_BMP; break;
    case kImageFileJPEG: format = D3DXIFF_JPG; break;
    case kImageFilePNG: format = D3DXIFF_PNG; break;
    default: return false;
    }
    IDirect3DSurface9* s = SurfaceOf(surface);
    if (path == nullptr || s == nullptr) {
        return false;
    }
    // The framework's encoding and the system code page are both UTF-8 here: the path goes as it is.
    const RECT area = ToRECT(rect);
    // Unlike the copies above, the rectangle is passed on without being clipped to the surface.
    return D3DXSaveSurfaceToFileA(path, format, s, PaletteFor(s, cache), &area) >= 0;
}

bool cImageManipDX::CopyTextureToTexture(cITexture* source, cITexture* dest) const {
    if (source == nullptr || dest == nullptr) {
        return false;
    }
    if (!IsLockable(source->MipSurface(0)) || !IsLockable(dest->MipSurface(0))) {
        return false;
    }
    // A refusal leaves `dest` untouched, so the slower path starts from the original contents.
    if (CopyTextureMipsFast(source, dest, true)) {
        return true;
    }
    bool missing = false;
    if (!CopyLevels(*this, LevelsOf(source), LevelsOf(dest), false, missing)) {
        return false;
    }
    // Generation reads level 0 of `dest`, so it has to come after the copy.
    return missing ? GenerateMipLevels(dest) : true;
}

bool cImageManipDX::CopyTextureToTexture(cITexture* const faces[6], cICubeTexture* dest) const {
    if (faces == nullptr || dest == nullptr || !IsLockable(dest->MipSurface(0, 0))) {
        return false;
    }
    bool missing = false;
    // Reads exactly six entries. A null or unlockable face stops the loop, with the faces before
    // it already written.
    for (uint32_t face = 0; face < 6; ++face) {
        cITexture* source = faces[face];
        if (source == nullptr || !IsLockable(source->MipSurface(0))) {
            return false;
        }
        // `missing` goes in by value as `firstOnly` and by reference as the result. Once one face
        // lacks levels, the later faces copy only their first level, because GenerateMipLevels
        // then rebuilds the lower levels of the whole cube.
        if (!CopyLevels(*this, LevelsOf(source), LevelsOf(dest, face), missing, missing)) {
            return false;
        }
    }
    return missing ? GenerateMipLevels(dest) : true;
}

bool cImageManipDX::GenerateMipLevels(cITextureBase* texture) const {
    static tPaletteCache cache;
    const PALETTEENTRY* palette = Palette(cache);
    if (texture == nullptr) {
        return false;
    }
    void* asTexture = nullptr;
    if (texture->QueryInterface(cITexture::kIID, &asTexture) && asTexture != nullptr) {
        cITexture* twoD = static_cast<cITexture*>(asTexture);
        // Source and destination are the same texture, which rebuilds the lower levels from level
        // 0. The result is kept in a variable so that the queried reference is released on both
        // outcomes.
        const bool fast = CopyTextureMipsFast(twoD, twoD, true);
        twoD->Release();
        if (fast) {
            return true;
        }
    }
    // Reached when the texture does not answer as cITexture or the fast kernel declines.
    void* base = nullptr;
    if (!texture->QueryInterface(kDirect3DBaseTextureIID, &base) || base == nullptr) {
        return false;
    }
    // Level 0 is the source, and D3DX filters the levels below it.
    return D3DXFilterTexture(static_cast<IDirect3DBaseTexture9*>(base), palette, 0, kTriangleFilter) >= 0;
}

bool cImageManipDX::ConvertHeightMapToNormalMap(cITexture* source, cITexture* dest, float amplitude,
                                                bool occlusion) const {
    if (source == nullptr || dest == nullptr) {
        return false;
    }
    // An amplitude of 0 has no normal map: refused before anything is written.
    if (amplitude == 0.0f || !std::isfinite(amplitude)) {
        return false;
    }
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> temporary;
    std::vector<uint8_t> memory;
    cITexture* from = source;
    // Both normal map paths work level by level, so a source of another size or level count is
    // first copied into a temporary with the destination's chain and the source's own format.
    if (source->Width(0) != dest->Width(0) || source->Height(0) != dest->Height(0) ||
        source->NumLevels() != dest->NumLevels()) {
        cIPixelFormat* format = source->MipSurface(0) != nullptr ? source->MipSurface(0)->Format() : nullptr;
        if (format == nullptr || format->BitsPerPixel() <= 0) {
            return false;
        }
        const uint32_t bpp = static_cast<uint32_t>(format->BitsPerPixel());
        uint64_t pixels = 0;
        for (uint32_t level = 0; level < dest->NumLevels(); ++level) {
            // Summed in 64 bits over the destination's levels. A 4 x 4 chain of 3 levels has 16 +
            // 4 + 1 = 21 pixels, which is 21 bytes at 8 bits per pixel.
            pixels += static_cast<uint64_t>(dest->Width(level)) * static_cast<uint32_t>(dest->Height(level));
        }
        // Sized once, before pointers into it are handed out; a later resize could move the buffer
        // and leave them dangling.
        memory.resize(static_cast<size_t>(bpp * pixels / 8));
        temporary = new nKJGraphic4::cMemBlockAsTexture();
        size_t offset = 0;
        for (uint32_t level = 0; level < dest->NumLevels(); ++level) {
            const auto w = static_cast<uint32_t>(dest->Width(level));
            const auto h = static_cast<uint32_t>(dest->Height(level));
            const auto pitch = static_cast<int32_t>(w * bpp / 8);
            // Level 0 sets up the texture and the others are appended in order, each directly
            // behind the last: the 4 x 4 example puts them at offsets 0, 16 and 20.
            if (level == 0) {
                temporary->Initialize(memory.data() + offset, format, w, h, pitch);
            } else {
                temporary->AddMipSurfaceData(memory.data() + offset, w, h, pitch);
            }
            offset += static_cast<size_t>(pitch) * h;
        }
        // Scales level 0 or copies matching levels, and generates what is missing. It also
        // requires the source to be lockable.
        if (!CopyTextureToTexture(source, temporary)) {
            return false;
        }
        from = temporary;
    }
    // The fast kernel has no occlusion option, so a request for occlusion goes straight to D3DX.
    if (!occlusion && ConvertHeightMapToNormalMapFast(from, dest, amplitude)) {
        return true;
    }
    void* destTexture = nullptr;
    void* sourceTexture = nullptr;
    // D3DX needs Direct3D textures on both sides; if either cannot supply one, the conversion
    // fails with `dest` still unwritten.
    if (!dest->QueryInterface(cITextureBase::kD3DTextureIID, &destTexture) ||
        !from->QueryInterface(cITextureBase::kD3DTextureIID, &sourceTexture)) {
        return false;
    }
    return D3DXComputeNormalMap(static_cast<IDirect3DTexture9*>(destTexture),
                                static_cast<IDirect3DTexture9*>(sourceTexture), nullptr, occlusion ? 0x100000 : 0,
                                0x10, amplitude) >= 0;
}

} // namespace nVXGraphic4
