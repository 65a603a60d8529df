/*
 * Implements what the emulated texture kinds share, and the 2D kind in full. Create passes through
 * Setup, which checks the sizes, builds the level tables and makes the GL name. Locking hands out
 * a level's own memory without touching GL; unlocking sends that memory through Download, which
 * defines the GL level the first time and updates it afterwards. A render-target texture keeps its
 * surface in the private data under IID_IDirect3DSurface9, where GetSurfaceLevel looks for it and
 * the destructor frees it.
 */
#include "d3demu/D3DTexture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DPixelFormats.h"
#include "shell/KRNSystemVersion.h"

using d3demu::gGL;

namespace {

// A power of two has a single bit set, so v & (v - 1) clears it: 64 & 63 is 0, while 96 & 95 is
// 64. Zero would pass that test and is ruled out separately.
bool PowerOfTwo(UINT v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// GL has a separate size limit for each of these targets, so a size that fits a 2D texture may be
// too large for a cube or 3D one.
GLenum CapFor(GLenum target) {
    switch (target) {
    case GL_TEXTURE_RECTANGLE_ARB:
        return GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB;
    case GL_TEXTURE_CUBE_MAP:
        return GL_MAX_CUBE_MAP_TEXTURE_SIZE;
    case GL_TEXTURE_3D:
        return GL_MAX_3D_TEXTURE_SIZE;
    default:
        return GL_MAX_TEXTURE_SIZE;
    }
}

} // namespace

// Counts halvings, rounding down, until each side is 1; a side that gets there first stays at 1.
// 200x50 goes through widths 200, 100, 50, 25, 12, 6, 3 and 1, which makes 8 levels.
UINT FullChainLevels(UINT width, UINT height, UINT depth) {
    UINT levels = 1;
    while (width > 1 || height > 1 || depth > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        depth = std::max(1u, depth / 2);
        ++levels;
    }
    return levels;
}

// Leaves `out` untouched when it returns false. The compressed entries have format and type 0,
// since a compressed upload is described by its internal format alone.
bool GLFormatFor(D3DFORMAT format, GLUploadFormat& out) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
        return true;
    case D3DFMT_X8R8G8B8:
        // The internal format has no alpha, so the unused X byte is dropped and the texture
        // samples as opaque.
        out = {GL_RGB, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
        return true;
    case D3DFMT_R5G6B5:
        out = {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
        return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
        return true;
    case D3DFMT_A4R4G4B4:
        out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
        return true;
    case D3DFMT_A8:
        out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, false};
        return true;
    case D3DFMT_L8:
        out = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, false};
        return true;
    case D3DFMT_A8L8:
        out = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false};
        return true;
    case D3DFMT_P8:
        // GL here has no paletted textures: P8 levels go up expanded through the current palette.
        out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
        return true;
    case D3DFMT_DXT1:
        out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
        return true;
    // DXT2 and DXT3 share one block layout and differ only in whether colour is premultiplied by
    // alpha, which GL does not record. The same holds for DXT4 and DXT5.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
        return true;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
        return true;
    default:
        return false;
    }
}

template <typename Interface> D3DTextureKind<Interface>::~D3DTextureKind() {
    if (mPrivateData)
        FreePrivateData(IID_IDirect3DSurface9);
    // 0xFFFFFFFF stands for no GL name, in which case there is nothing to delete.
    if (mDevice && mTextureName != 0xFFFFFFFF)
        mDevice->MacDeleteTexture(mTextureName);
}

template <typename Interface> HRESULT D3DTextureKind<Interface>::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return D3DERR_INVALIDCALL;
    const IID* own = mResourceType == D3DRTYPE_CUBETEXTURE     ? &IID_IDirect3DCubeTexture9
                     : mResourceType == D3DRTYPE_VOLUMETEXTURE ? &IID_IDirect3DVolumeTexture9
                                                               : &IID_IDirect3DTexture9;
    // The object has several base classes, whose parts can lie at different addresses. Each
    // interface therefore needs its own cast before the pointer becomes void*, or the caller would
    // use the wrong function table. The reference is taken only on success.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DBaseTexture9) ||
        IsEqualGUID(riid, *own)) {
        AddRef();
        *object = IsEqualGUID(riid, IID_IUnknown) ? static_cast<void*>(static_cast<IUnknown_Mac*>(this))
                  : IsEqualGUID(riid, IID_IDirect3DBaseTexture9)
                      ? static_cast<void*>(static_cast<IDirect3DBaseTexture9*>(this))
                      : static_cast<void*>(static_cast<Interface*>(this));
        return D3D_OK;
    }
    return E_NOINTERFACE;
}

template <typename Interface> HRESULT D3DTextureKind<Interface>::GetDevice(IDirect3DDevice9** device) {
    if (!device || !mDevice)
        return D3D_OK;
    // The caller gets a reference of its own and has to release it.
    mDevice->AddRef();
    *device = mDevice;
    return D3D_OK;
}

template <typename Interface>
HRESULT D3DTextureKind<Interface>::SetPrivateData(REFGUID key, const void* data, DWORD, DWORD) {
    // The stored value is the pointer itself: size and flags are ignored and nothing is copied, so
    // what it points to must outlive the entry. The table is made on first use, which spares
    // textures without private data the cost.
    if (!mPrivateData)
        mPrivateData = std::make_unique<std::vector<std::pair<GUID, void*>>>();
    auto& entries = *mPrivateData;
    // Removing the old entry keeps each key unique, and the lookups that stop at the first match
    // rely on that.
    std::erase_if(entries, [&](const auto& entry) { return IsEqualGUID(entry.first, key); });
    entries.emplace_back(key, const_cast<void*>(data));
    return D3D_OK;
}

template <typename Interface>
HRESULT D3DTextureKind<Interface>::GetPrivateData(REFGUID key, void* data, DWORD*) {
    if (!mPrivateData)
        return D3DERR_INVALIDCALL;
    for (const auto& entry : *mPrivateData) {
        if (IsEqualGUID(entry.first, key)) {
            // Copies the stored pointer, not what it points to. A null `data` just tests whether
            // the key exists.
            if (data)
                std::memcpy(data, &entry.second, sizeof entry.second);
            return D3D_OK;
        }
    }
    return D3DERR_NOTFOUND;
}

template <typename Interface> HRESULT D3DTextureKind<Interface>::FreePrivateData(REFGUID key) {
    if (!mPrivateData)
        return D3DERR_INVALIDCALL;
    auto& entries = *mPrivateData;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!IsEqualGUID(it->first, key))
            continue;
        void* value = it->second;
        // The value is saved and the entry removed before the surface goes, so a lookup made
        // during its destruction cannot find it. The erase also invalidates the iterator, and the
        // loop is left right after.
        entries.erase(it);
        if (IsEqualGUID(key, IID_IDirect3DSurface9) && value) {
            // The void* has to return to the interface type it was stored as; only then can the
            // dynamic_cast find the whole object.
            auto* surface = static_cast<IDirect3DSurface9*>(value);
            auto* own = dynamic_cast<IDirect3DSurface_Mac*>(surface);
            // The render target shares this texture's count: it goes with the texture. Any other
            // surface stored under the key is released.
            if (own && own->MacSharesCountWith(this))
                delete own;
            else
                surface->Release();
        }
        return D3D_OK;
    }
    return D3DERR_NOTFOUND;
}

// Adds no reference; GetSurfaceLevel does so before handing the surface out. A surface of another
// class stored under the key gives null.
template <typename Interface> IDirect3DSurface_Mac* D3DTextureKind<Interface>::MacRenderSurface() const {
    if (!mPrivateData)
        return nullptr;
    for (const auto& entry : *mPrivateData) {
        if (IsEqualGUID(entry.first, IID_IDirect3DSurface9))
            return dynamic_cast<IDirect3DSurface_Mac*>(static_cast<IDirect3DSurface9*>(entry.second));
    }
    return nullptr;
}

template <typename Interface>
HRESULT D3DTextureKind<Interface>::MacAttachRenderSurface(UINT width, UINT height) {
    auto* surface = new IDirect3DSurface_Mac();
    const HRESULT result =
        surface->Create(mDevice, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, this, mFormat, width, height, 0);
    if (result != D3D_OK) {
        // The surface is not in the private data yet, so it is deleted here. After the
        // SetPrivateData below, the entry owns it and FreePrivateData ends it.
        delete surface;
        return result;
    }
    SetPrivateData(IID_IDirect3DSurface9, surface->MacInterface(), sizeof(void*), D3DSPD_IUNKNOWN);
    return D3D_OK;
}

template <typename Interface> DWORD D3DTextureKind<Interface>::SetLOD(DWORD lod) {
    if (mPool != D3DPOOL_MANAGED)
        return 0;
    const DWORD previous = mLOD;
    // Clamped to the last level: with 9 levels, 20 becomes 8. Without the test for zero,
    // mLevelCount - 1 would wrap round to the largest value.
    mLOD = mLevelCount == 0 ? 0 : std::min<DWORD>(lod, mLevelCount - 1);
    return previous;
}

template <typename Interface>
HRESULT D3DTextureKind<Interface>::GetTexel(D3DFORMAT, UINT x, UINT y, DWORD* out) {
    if (x > mWidth || y > mHeight)
        return D3DERR_NOTFOUND;
    if (out)
        *out = 0xFFFFFFFF;
    return D3D_OK;
}

template <typename Interface>
bool D3DTextureKind<Interface>::Setup(IDirect3DDevice_Mac* device, D3DRESOURCETYPE type, GLenum target,
                                      UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                      D3DFORMAT format, D3DPOOL pool, uint32_t faces) {
    // A zero side would never end the halving; sides above GL's limit cannot be uploaded.
    if (width == 0 || height == 0 || depth == 0)
        return false;
    // If GL does not answer the query, this stays 0 and the limit is not applied.
    GLint cap = 0;
    gGL.GetIntegerv(CapFor(target), &cap);
    if (cap > 0 && (width > static_cast<UINT>(cap) || height > static_cast<UINT>(cap) ||
                    (target == GL_TEXTURE_3D && depth > static_cast<UINT>(cap))))
        return false;
    // Members are assigned only after the checks, so a refused size changes nothing in the object.
    mDevice = device;
    mResourceType = type;
    mTarget = target;
    mWidth = width;
    mHeight = height;
    // 0 and 0xFFFFFFFF both ask for the full chain, 9 levels for 256x256; another count is taken
    // as given.
    mLevelCount = levels == 0 || levels == 0xFFFFFFFF ? FullChainLevels(width, height, depth) : levels;
    mUsage = usage;
    mFormat = format;
    mPool = pool;
    mFaceCount = faces;
    // Sized here once, so a level index below mLevelCount is valid for each face in use. The
    // tables of unused faces stay empty.
    for (uint32_t f = 0; f < faces; ++f)
        mLevels[f].resize(mLevelCount);
    GLuint name = 0;
    // This reserves only a name; a level gets its GL storage when it is first uploaded.
    gGL.GenTextures(1, &name);
    mTextureName = name;
    return true;
}

template <typename Interface>
HRESULT D3DTextureKind<Interface>::LockLevel(uint32_t face, UINT level, UINT depth, D3DLOCKED_RECT* locked,
                                             const RECT* rect, DWORD flags, bool allowPalette) {
    if (!locked || level >= mLevelCount || face >= mFaceCount)
        return D3DERR_INVALIDCALL;
    TextureLevel& entry = mLevels[face][level];
    // Kept for the unlock, which skips the upload after a read-only lock.
    entry.readOnly = (flags & D3DLOCK_READONLY) != 0;
    bool block = false;
    const uint32_t unit = d3demu::TextureUnitSize(mFormat, block);
    // A unit of 0 marks a format without a known texel or block size. P8 is accepted only where
    // the caller allows it, because its upload needs a palette expansion.
    if (unit == 0 || (mFormat == D3DFMT_P8 && !allowPalette))
        return D3DERR_INVALIDCALL;
    const UINT w = LevelWidth(level);
    const UINT h = LevelHeight(level);
    const RECT whole{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
    const RECT& r = rect ? *rect : whole;
    if (r.left < 0 || r.top < 0 || r.left > r.right || r.top > r.bottom || r.right > whole.right ||
        r.bottom > whole.bottom)
        return D3DERR_INVALIDCALL;
    // Compressed formats are stored in 4x4 blocks, so a rectangle must start and end on multiples
    // of 4, or end at the level's edge. In a 10x10 level a right side of 8 or 10 passes and 6 is
    // refused.
    if (block && (r.left % 4 || r.top % 4 || (r.right % 4 && r.right != whole.right) ||
                  (r.bottom % 4 && r.bottom != whole.bottom)))
        return D3DERR_INVALIDCALL;
    const size_t pitch = d3demu::LevelPitch(unit, block, w);
    // Allocated on the first lock, uninitialised, and reused by later locks, so earlier contents
    // are still there. The nothrow form turns a lack of memory into an error code instead of an
    // exception.
    if (!entry.memory) {
        entry.memory.reset(new (std::nothrow)
                               uint8_t[std::max<size_t>(pitch * d3demu::LevelRows(block, h) * depth, 1)]);
        if (!entry.memory)
            return D3DERR_INVALIDCALL;
    }
    // The pitch is that of the whole level, even for a partial lock. For a rectangle starting at
    // (8, 4), DXT1 moves the pointer down one pitch and 2 * 8 = 16 bytes along; A8R8G8B8 moves it
    // four pitches and 8 * 4 = 32 bytes.
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = block ? entry.memory.get() + (r.top / 4) * pitch + (r.left / 4) * unit
                          : entry.memory.get() + r.top * pitch + r.left * unit;
    return D3D_OK;
}

// Needs the texture bound to `target`. Level 0 opens the range to the whole chain; any other level
// becomes the new upper limit. Uploading levels 0, 1 and 2 of 9 in order sets the limit to 8, then
// 1, then 2, so GL does not sample levels still to come.
template <typename Interface> void D3DTextureKind<Interface>::SetLevelLimits(GLenum target, UINT level) {
    if (level == 0) {
        gGL.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        gGL.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mLevelCount - 1));
    } else {
        gGL.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(level));
    }
}

// The member bodies are in a .cpp, so each interface used with the template must be instantiated
// here; a kind left out would fail to link.
template class D3DTextureKind<IDirect3DTexture9>;
template class D3DTextureKind<IDirect3DCubeTexture9>;
template class D3DTextureKind<IDirect3DVolumeTexture9>;

// 2D textures.

HRESULT IDirect3DTexture_Mac::Create(IDirect3DDevice_Mac* device, UINT width, UINT height, UINT levels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    GLenum target = GL_TEXTURE_2D;
    // Rectangle textures cannot have mipmaps, so they are used only when exactly one level is
    // asked for. A 640x480 texture with levels = 0 wants a full chain and stays GL_TEXTURE_2D.
    if (!(PowerOfTwo(width) && PowerOfTwo(height)) && device && device->MacHasRectangleTextures() &&
        levels == 1)
        target = GL_TEXTURE_RECTANGLE_ARB;
    if (!Setup(device, D3DRTYPE_TEXTURE, target, width, height, 1, levels, usage, format, pool, 1))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT IDirect3DTexture_Mac::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || !mDevice || level >= mLevelCount)
        return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{mFormat,           mResourceType,     mUsage, mPool, D3DMULTISAMPLE_NONE, 0,
                            LevelWidth(level), LevelHeight(level)};
    return D3D_OK;
}

HRESULT IDirect3DTexture_Mac::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
    if (!out || !mDevice || level >= mLevelCount)
        return D3DERR_INVALIDCALL;
    // A render-target texture hands back the one surface it keeps. Otherwise each call makes a new
    // surface object, so two calls for one level give different pointers. In both cases the caller
    // receives a reference to release.
    if (IDirect3DSurface_Mac* target = MacRenderSurface()) {
        target->AddRef();
        *out = target->MacInterface();
        return D3D_OK;
    }
    auto* surface = new IDirect3DSurface_Mac();
    surface->AddRef();
    surface->Create(mDevice, D3DRTYPE_TEXTURE, mUsage, this, mFormat, 0, 0, level);
    *out = surface->MacInterface();
    return D3D_OK;
}

// P8 is allowed here because Download expands it through the palette.
HRESULT IDirect3DTexture_Mac::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    return LockLevel(0, level, 1, locked, rect, flags, true);
}

// Requires an earlier lock, which is what creates the memory. The whole level is uploaded,
// whatever rectangle was locked.
HRESULT IDirect3DTexture_Mac::UnlockRect(UINT level) {
    if (level >= mLevelCount || !mLevels[0][level].memory)
        return D3DERR_INVALIDCALL;
    TextureLevel& entry = mLevels[0][level];
    if (entry.readOnly)
        return D3D_OK;
    mDevice->MacBindTexture(mTarget, mTextureName, false);
    const HRESULT result = Download(level, entry.memory.get(), entry.specified);
    entry.specified = true;
    return result;
}

// `data` is the complete level in the texture's Direct3D format. `respecify` true updates storage
// GL already has, and false defines it. The texture stays bound afterwards.
HRESULT IDirect3DTexture_Mac::Download(UINT level, const void* data, bool respecify) {
    GLUploadFormat gl{};
    if (!GLFormatFor(mFormat, gl))
        return D3DERR_INVALIDCALL;
    mDevice->MacBindTexture(mTarget, mTextureName, false);
    const auto w = static_cast<GLsizei>(LevelWidth(level));
    const auto h = static_cast<GLsizei>(LevelHeight(level));
    // Level rows are not padded.
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gl.compressed) {
        const bool decode = mDevice->MacRendererKind() == 1 && KRN::mGestaltOSVersion < 0x1033;
        if (decode) {
            // This renderer's compressed uploads are broken before 10.3.3: decode in software.
            if (mFormat == D3DFMT_DXT1) {
                // The 16-bit form keeps the one-bit alpha that DXT1 can carry. GL copies the
                // pixels during the call, so the buffer may go at the end of the block.
                auto pixels = d3demu::DecompressDXT1_1555(data, w, h);
                if (respecify)
                    gGL.TexSubImage2D(mTarget, level, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                                      pixels.get());
                else
                    gGL.TexImage2D(mTarget, level, GL_RGB5_A1, w, h, 0, GL_BGRA,
                                   GL_UNSIGNED_SHORT_1_5_5_5_REV, pixels.get());
            } else {
                auto pixels = d3demu::ConvertTo8888(mFormat, nullptr, data, 0, w, h);
                if (respecify)
                    gGL.TexSubImage2D(mTarget, level, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                                      pixels.get());
                else
                    gGL.TexImage2D(mTarget, level, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                                   pixels.get());
            }
        } else {
            // Sides round up to whole blocks, and GL refuses a size that does not match. A 10x6
            // DXT1 level takes 3 * 2 * 8 = 48 bytes, and a 1x1 DXT5 level still takes 16.
            const auto size =
                static_cast<GLsizei>(((w + 3) / 4) * ((h + 3) / 4) * (mFormat == D3DFMT_DXT1 ? 8 : 16));
            if (respecify)
                gGL.CompressedTexSubImage2D(mTarget, level, 0, 0, w, h, gl.internal, size, data);
            else
                gGL.CompressedTexImage2D(mTarget, level, gl.internal, w, h, 0, size, data);
        }
    } else {
        // Declared outside the branch because `data` points into it until the upload below.
        std::unique_ptr<uint32_t[]> expanded;
        if (mFormat == D3DFMT_P8) {
            expanded = d3demu::ConvertTo8888(D3DFMT_P8, mDevice->MacCurrentPalette(), data, 0, w, h);
            data = expanded.get();
        } else if (!respecify && level == 0 && mLevelCount > 1) {
            // Must be set before the pixels go up, since GL builds the lower levels when level 0
            // changes. It stays on in the texture object, so later updates of level 0 rebuild them
            // too.
            gGL.TexParameteri(mTarget, GL_GENERATE_MIPMAP, GL_TRUE);
        }
        if (respecify)
            gGL.TexSubImage2D(mTarget, level, 0, 0, w, h, gl.format, gl.type, data);
        else
            gGL.TexImage2D(mTarget, level, gl.internal, w, h, 0, gl.format, gl.type, data);
    }
    SetLevelLimits(mTarget, level);
    return D3D_OK;
}

void IDirect3DTexture_Mac::Bind() {
    // Uses the target Create chose, so a rectangle texture goes to its own binding point and not
    // to that of GL_TEXTURE_2D.
    mDevice->MacBindTexture(mTarget, mTextureName, false);
}
