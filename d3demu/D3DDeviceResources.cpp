/*
 * Makes textures and render targets, keeps the palettes, and copies pixels between surfaces. The
 * create calls clear the caller's pointer first and fill it only once every step has succeeded,
 * releasing the object otherwise. Palettes come into being when their number is first used, and
 * MacCurrentPalette gives the chosen one for expanding P8 levels. The two copy calls go through
 * LockRect, or through D3DX when the destination can't take the pixels directly.
 */
#include <cstring>
#include <vector>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DPixelFormats.h"
#include "d3demu/D3DTexture.h"
#include "d3demu/D3DX.h"

namespace {

// One palette number past the 16-bit count stands for "none chosen".
constexpr UINT kNoPalette = 0xFFFF;

// Shared by the three texture kinds: args go unchanged to the Create of the given class, while
// usage and the two edges serve only the render surface.
template <typename Texture, typename Interface, typename... Args>
HRESULT MakeTexture(Interface** out, DWORD usage, UINT edgeW, UINT edgeH, Args... args) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* texture = new Texture();
    // The reference is taken before Create, so the object is held while it is being built. On
    // success it passes to the caller; on failure the Release below gives it up.
    texture->AddRef();
    HRESULT result = texture->Create(args...);
    // The render surface is attached only to a texture that was created, and a failure here takes
    // the same release path.
    if (result == D3D_OK && usage == D3DUSAGE_RENDERTARGET)
        result = texture->MacAttachRenderSurface(edgeW, edgeH);
    if (result != D3D_OK) {
        texture->Release();
        return result;
    }
    *out = texture->MacPublic();
    return D3D_OK;
}

} // namespace

HRESULT IDirect3DDevice_Mac::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                           D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out, HANDLE*) {
    return MakeTexture<IDirect3DTexture_Mac>(out, usage, width, height, this, width, height, levels, usage,
                                             format, pool);
}

HRESULT IDirect3DDevice_Mac::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                               D3DPOOL pool, IDirect3DCubeTexture9** out, HANDLE*) {
    // A cube face is square, so the one edge length serves as both width and height of the render
    // surface.
    return MakeTexture<IDirect3DCubeTexture_Mac>(out, usage, edge, edge, this, edge, levels, usage, format,
                                                 pool);
}

// MakeTexture gets a usage of 0, so it never attaches a render surface, while the caller's real
// usage still reaches Create.
HRESULT IDirect3DDevice_Mac::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels,
                                                 DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                 IDirect3DVolumeTexture9** out, HANDLE*) {
    // Volume textures have no render target.
    return MakeTexture<IDirect3DVolumeTexture_Mac>(out, 0, 0, 0, this, width, height, depth, levels, usage,
                                                   format, pool);
}

// The multisample type, its quality and the lockable flag are ignored: asking for four samples
// gives the same surface as asking for none.
HRESULT IDirect3DDevice_Mac::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                                D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9** out,
                                                HANDLE*) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* surface = new IDirect3DSurface_Mac();
    surface->AddRef();
    const HRESULT result =
        surface->Create(this, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, nullptr, format, width, height, 0);
    if (result != D3D_OK) {
        surface->Release();
        return result;
    }
    *out = surface;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetRenderTargetData(IDirect3DSurface9* source, IDirect3DSurface9* dest) {
    // The cast gives null both for a null source and for a surface of another class, so one test
    // covers the two.
    auto* own = dynamic_cast<IDirect3DSurface_Mac*>(source);
    if (!own || !dest)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    if (const HRESULT result = own->GetDesc(&desc); result != D3D_OK)
        return result;
    // The windowed back buffer is X8R8G8B8; its framebuffer reads back as the 32-bit words of both formats.
    if (desc.Usage != D3DUSAGE_RENDERTARGET ||
        (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8))
        return D3DERR_INVALIDCALL;
    // A plain destination of the same size and format takes the pixels straight into its memory.
    D3DSURFACE_DESC to{};
    auto* plain = dynamic_cast<IDirect3DSurface_Mac*>(dest);
    // Surfaces with a framebuffer of their own, or standing for GL_BACK, skip this path and are
    // filled through D3DX below.
    if (plain && !plain->MacFramebuffer() && plain->MacColorBuffer() != GL_BACK && dest->GetDesc(&to) == D3D_OK &&
        to.Format == desc.Format && to.Width == desc.Width && to.Height == desc.Height) {
        D3DLOCKED_RECT locked{};
        if (dest->LockRect(&locked, nullptr, 0) == D3D_OK) {
            // ReadFramebuffer gets a pointer but no pitch, so rows must lie without gaps: a width
            // of 100 needs a pitch of exactly 400. With padded rows the copy goes through the
            // temporary buffer instead.
            const bool direct = locked.Pitch == static_cast<INT>(desc.Width * 4);
            const bool read = direct && own->ReadFramebuffer(static_cast<uint8_t*>(locked.pBits));
            // Unlocked before the result is looked at, so no path leaves the destination locked.
            dest->UnlockRect();
            if (read)
                return D3D_OK;
            // The longer path would only repeat the read that has just failed.
            if (direct)
                return D3DERR_INVALIDCALL;
        }
    }
    // Widening the width to size_t first makes the whole product size_t; 640 by 480 needs
    // 1,228,800 bytes.
    std::vector<uint8_t> pixels(size_t{desc.Width} * desc.Height * 4);
    if (!own->ReadFramebuffer(pixels.data()))
        return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    // D3DX converts and scales as needed, so the destination may differ from the source in format
    // and size. The null rectangle means the whole destination.
    return D3DXLoadSurfaceFromMemory(dest, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, desc.Width * 4,
                                     nullptr, &whole, D3DX_FILTER_POINT, 0);
}

HRESULT IDirect3DDevice_Mac::SetPaletteEntries(UINT number, const PALETTEENTRY* entries) {
    if (number >= kNoPalette)
        return D3DERR_INVALIDCALL;
    // Growing the table also creates the numbers skipped over: 5 on an empty table makes palettes
    // 0 to 5. New entries have every byte 0xFF, which is white with full alpha.
    if (number >= mPalettes.size()) {
        std::array<PALETTEENTRY, 256> filled;
        std::memset(filled.data(), 0xFF, sizeof filled);
        mPalettes.resize(number + 1, filled);
    }
    if (!entries)
        return D3DERR_INVALIDCALL;
    std::memcpy(mPalettes[number].data(), entries, sizeof(PALETTEENTRY) * 256);
    // GL here has no colour tables: P8 levels are expanded through the palette when they go up.
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetPaletteEntries(UINT number, PALETTEENTRY* entries) {
    if (number >= kNoPalette)
        return D3DERR_INVALIDCALL;
    if (number >= mPalettes.size()) {
        std::array<PALETTEENTRY, 256> filled;
        std::memset(filled.data(), 0xFF, sizeof filled);
        mPalettes.resize(number + 1, filled);
    }
    // The null test comes after the growth on purpose for callers here: SetCurrentTexturePalette
    // passes null just to have the palette created.
    if (!entries)
        return D3DERR_INVALIDCALL;
    std::memcpy(entries, mPalettes[number].data(), sizeof(PALETTEENTRY) * 256);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetCurrentTexturePalette(UINT number) {
    if (number >= kNoPalette)
        return D3DERR_INVALIDCALL;
    // The D3DERR_INVALIDCALL returned for the null pointer is expected and ignored; what counts is
    // that the palette now exists.
    if (number >= mPalettes.size())
        GetPaletteEntries(number, nullptr);
    mCurrentPalette = static_cast<uint16_t>(number);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetCurrentTexturePalette(UINT* number) {
    // With nothing chosen yet, the first query selects palette 0, and does so even when number is
    // null.
    if (mCurrentPalette == kNoPalette)
        SetCurrentTexturePalette(0);
    if (!number)
        return D3DERR_INVALIDCALL;
    *number = mCurrentPalette;
    return D3D_OK;
}

// GetCurrentTexturePalette first makes sure that a palette is chosen, so the index is valid. The
// pointer leads into the device's own table, so use it before another palette call changes or
// grows that table.
const PALETTEENTRY* IDirect3DDevice_Mac::MacCurrentPalette() {
    UINT number = 0;
    GetCurrentTexturePalette(&number);
    return mPalettes[number].data();
}

HRESULT IDirect3DDevice_Mac::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                                           IDirect3DSurface9* dest, const POINT* destPoint) {
    if (!source || !dest)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC from{};
    D3DSURFACE_DESC to{};
    if (const HRESULT result = source->GetDesc(&from); result != D3D_OK)
        return result;
    if (const HRESULT result = dest->GetDesc(&to); result != D3D_OK)
        return result;
    bool block = false;
    const uint32_t unit = d3demu::TextureUnitSize(from.Format, block);
    // Pixels are copied as they are: both sides must hold the same format.
    if (from.Format != to.Format || unit == 0)
        return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, static_cast<LONG>(from.Width), static_cast<LONG>(from.Height)};
    const RECT& s = sourceRect ? *sourceRect : whole;
    const POINT at = destPoint ? *destPoint : POINT{0, 0};
    // The copy never scales: the destination rectangle takes its size from the source. Source
    // 16,16 to 48,48 placed at 8,8 fills 8,8 to 40,40.
    const RECT d{at.x, at.y, at.x + (s.right - s.left), at.y + (s.bottom - s.top)};
    D3DLOCKED_RECT in{};
    if (const HRESULT result = source->LockRect(&in, &s, D3DLOCK_READONLY); result != D3D_OK)
        return result;
    D3DLOCKED_RECT out{};
    HRESULT result = dest->LockRect(&out, &d, 0);
    if (result == D3D_OK) {
        const auto w = static_cast<uint32_t>(s.right - s.left);
        const auto h = static_cast<uint32_t>(s.bottom - s.top);
        const size_t length = d3demu::LevelPitch(unit, block, w);
        // Each side steps by its own pitch, as the two may differ, and only length bytes are
        // copied so that pixels beyond the rectangle stay untouched. In a DXT format one row of
        // memory covers four pixel rows, so the count comes from LevelRows and not from h.
        for (size_t r = 0; r < d3demu::LevelRows(block, h); ++r)
            std::memcpy(static_cast<uint8_t*>(out.pBits) + r * out.Pitch,
                        static_cast<const uint8_t*>(in.pBits) + r * in.Pitch, length);
        result = dest->UnlockRect();
    }
    // The source is unlocked even if the destination couldn't be locked; the result returned is
    // the destination's.
    source->UnlockRect();
    return result;
}
