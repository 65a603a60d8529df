/*
 * Implements cube and volume textures over OpenGL, keeping a system-memory copy of a level that
 * the program writes and GL then receives. LockRect and LockBox hand out that copy through
 * LockLevel; UnlockRect and UnlockBox bind the texture and send the whole level with UploadLevel.
 * After an upload the level is marked as specified and SetLevelLimits is called for it. Both
 * classes keep their levels in mLevels, indexed by face and then level, and a volume uses face 0
 * alone.
 */
#include <algorithm>
#include <memory>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DPixelFormats.h"
#include "d3demu/D3DTexture.h"

using d3demu::gGL;

namespace {

// Uploads one whole level (cube faces and volumes are always specified anew). False when the format
// has no upload.
bool UploadLevel(GLenum target, GLint level, D3DFORMAT format, GLsizei w, GLsizei h, GLsizei d,
                 const void* data, bool volume) {
    GLUploadFormat gl{};
    // P8 is turned away before the lookup, so the result for it does not depend on GLFormatFor.
    if (format == D3DFMT_P8 || !GLFormatFor(format, gl))
        return false;
    // Alignment 1 makes GL read rows back to back. With GL's default of 4, a row of three 2-byte
    // pixels (6 bytes) would be read as 8 and the picture would slant.
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gl.compressed) {
        // DXT data comes in blocks of 4 x 4 pixels, so width and height round up: 6 x 6 gives 2 x
        // 2 blocks, 32 bytes for DXT1 and 64 for the others. A 1 x 1 level still takes one block.
        // Depth is not rounded, since each slice is compressed on its own.
        const GLsizei size = ((w + 3) / 4) * ((h + 3) / 4) * d * (format == D3DFMT_DXT1 ? 8 : 16);
        if (volume)
            gGL.CompressedTexImage3D(target, level, gl.internal, w, h, d, 0, size, data);
        else
            gGL.CompressedTexImage2D(target, level, gl.internal, w, h, 0, size, data);
        return true;
    }
    GLint internal = gl.internal;
    // Cube faces of this format get an internal format with alpha, whatever GLFormatFor chose.
    if (format == D3DFMT_X8R8G8B8 && !volume)
        internal = GL_RGBA;
    if (volume) {
        // Volumes take the sized RGBA8 for both 32-bit formats; the other formats keep what
        // GLFormatFor gave.
        switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            internal = GL_RGBA8;
            break;
        default:
            break;
        }
        gGL.TexImage3D(target, level, internal, w, h, d, 0, gl.format, gl.type, data);
    } else {
        gGL.TexImage2D(target, level, internal, w, h, 0, gl.format, gl.type, data);
    }
    return true;
}

} // namespace

// A cube is set up as square, one slice deep and with six faces. Whatever makes Setup fail reaches
// the caller as D3DERR_INVALIDCALL.
HRESULT IDirect3DCubeTexture_Mac::Create(IDirect3DDevice_Mac* device, UINT edge, UINT levels, DWORD usage,
                                         D3DFORMAT format, D3DPOOL pool) {
    if (!Setup(device, D3DRTYPE_CUBETEXTURE, GL_TEXTURE_CUBE_MAP, edge, edge, 1, levels, usage, format, pool,
               6))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT IDirect3DCubeTexture_Mac::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || !mDevice || level >= mLevelCount)
        return D3DERR_INVALIDCALL;
    const UINT edge = LevelWidth(level);
    *desc = D3DSURFACE_DESC{mFormat, mResourceType, mUsage, mPool, D3DMULTISAMPLE_NONE, 0, edge, edge};
    return D3D_OK;
}

// Returns a surface for one face and level, with a reference the caller must release. It is either
// the texture's render surface or a new object made for this call.
HRESULT IDirect3DCubeTexture_Mac::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                                    IDirect3DSurface9** out) {
    // Cleared before the checks, so a refused call leaves null rather than an old pointer.
    if (out)
        *out = nullptr;
    if (!out || !mDevice || level >= mLevelCount || face > D3DCUBEMAP_FACE_NEGATIVE_Z)
        return D3DERR_INVALIDCALL;
    if (IDirect3DSurface_Mac* target = MacRenderSurface()) {
        // The render surface is shared between faces, so the chosen face is kept in the texture.
        // D3D and GL number the faces alike: face 2 gives POSITIVE_X + 2, which is positive Y.
        mCurrentFace = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        target->AddRef();
        *out = target->MacInterface();
        return D3D_OK;
    }
    auto* surface = new IDirect3DSurface_Mac();
    // The count starts at 0, so this is the caller's reference. It comes before Create because an
    // AddRef and Release pair made meanwhile would otherwise delete the object.
    surface->AddRef();
    surface->Create(mDevice, D3DRTYPE_CUBETEXTURE, mUsage, this, mFormat, 0, 0, level);
    surface->MacSetFace(face);
    *out = surface->MacInterface();
    return D3D_OK;
}

HRESULT IDirect3DCubeTexture_Mac::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                                           const RECT* rect, DWORD flags) {
    return LockLevel(face, level, 1, locked, rect, flags, false);
}

// Sends the whole face level even if only a rectangle was locked. A level without system memory is
// refused, as there is nothing to send.
HRESULT IDirect3DCubeTexture_Mac::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    if (face >= mFaceCount || level >= mLevelCount || !mLevels[face][level].memory)
        return D3DERR_INVALIDCALL;
    TextureLevel& entry = mLevels[face][level];
    // A read-only level has no changes to send, so GL keeps what it has.
    if (entry.readOnly)
        return D3D_OK;
    // The upload acts on the texture bound to the cube map target, so the bind comes first. The
    // face is chosen by the upload's own target.
    mDevice->MacBindTexture(GL_TEXTURE_CUBE_MAP, mTextureName, false);
    const auto size = static_cast<GLsizei>(LevelWidth(level));
    // A format without an upload still counts as a successful unlock, but the level is not marked
    // as specified.
    if (!UploadLevel(MacFaceTarget(face), static_cast<GLint>(level), mFormat, size, size, 1,
                     entry.memory.get(), false))
        return D3D_OK;
    entry.specified = true;
    SetLevelLimits(GL_TEXTURE_CUBE_MAP, level);
    return D3D_OK;
}

void IDirect3DCubeTexture_Mac::Bind() {
    mDevice->MacBindTexture(GL_TEXTURE_CUBE_MAP, mTextureName, false);
}

HRESULT IDirect3DVolumeTexture_Mac::Create(IDirect3DDevice_Mac* device, UINT width, UINT height, UINT depth,
                                           UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    if (!Setup(device, D3DRTYPE_VOLUMETEXTURE, GL_TEXTURE_3D, width, height, depth, levels, usage, format,
               pool, 1))
        return D3DERR_INVALIDCALL;
    // LockBox, UnlockBox and GetLevelDesc derive the depth of a level from this value.
    mDepth = depth;
    return D3D_OK;
}

// Depth halves with each level and stops at 1: a depth of 4 gives 4, 2, 1, 1.
HRESULT IDirect3DVolumeTexture_Mac::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) {
    if (!desc || !mDevice || level >= mLevelCount)
        return D3DERR_INVALIDCALL;
    *desc = D3DVOLUME_DESC{mFormat,
                           D3DRTYPE_VOLUME,
                           mUsage,
                           mPool,
                           LevelWidth(level),
                           LevelHeight(level),
                           std::max(1u, mDepth >> level)};
    return D3D_OK;
}

HRESULT IDirect3DVolumeTexture_Mac::GetVolumeLevel(UINT, IDirect3DVolume9** volume) {
    // Volume levels are reached through LockBox only.
    if (volume)
        *volume = nullptr;
    return D3DERR_INVALIDCALL;
}

// Locks the box's rectangle through LockLevel, then moves the pointer forward to the front slice,
// because a rectangle carries no depth.
HRESULT IDirect3DVolumeTexture_Mac::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                                            DWORD flags) {
    if (!locked || level >= mLevelCount)
        return D3DERR_INVALIDCALL;
    const UINT w = LevelWidth(level);
    const UINT h = LevelHeight(level);
    const UINT d = std::max(1u, mDepth >> level);
    const D3DBOX whole{0, 0, w, h, 0, d};
    const D3DBOX& b = box ? *box : whole;
    // Right, Bottom and Back are exclusive, so they may equal the level's size. With each lower
    // edge at or below its upper one, this keeps all six inside; equal edges pass as an empty box.
    if (b.Left > b.Right || b.Top > b.Bottom || b.Front > b.Back || b.Right > w || b.Bottom > h || b.Back > d)
        return D3DERR_INVALIDCALL;
    const RECT rect{static_cast<LONG>(b.Left), static_cast<LONG>(b.Top), static_cast<LONG>(b.Right),
                    static_cast<LONG>(b.Bottom)};
    D3DLOCKED_RECT plane{};
    const HRESULT result = LockLevel(0, level, d, &plane, &rect, flags, false);
    if (result != D3D_OK)
        return result;
    bool block = false;
    const uint32_t unit = d3demu::TextureUnitSize(mFormat, block);
    const size_t slice = static_cast<size_t>(plane.Pitch) * d3demu::LevelRows(block, h);
    (void)unit;
    locked->RowPitch = plane.Pitch;
    locked->SlicePitch = static_cast<INT>(slice);
    // With a pitch of 256 and 64 rows a slice is 16384 bytes, so a box with Front 3 starts 49152
    // bytes after the first slice.
    locked->pBits = static_cast<uint8_t*>(plane.pBits) + b.Front * slice;
    return D3D_OK;
}

HRESULT IDirect3DVolumeTexture_Mac::UnlockBox(UINT level) {
    if (level >= mLevelCount || !mLevels[0][level].memory)
        return D3DERR_INVALIDCALL;
    TextureLevel& entry = mLevels[0][level];
    if (entry.readOnly)
        return D3D_OK;
    Bind();
    // The level goes up with all its slices, whatever box was locked. As for cubes, a format
    // without an upload returns success and leaves the level unmarked.
    if (!UploadLevel(GL_TEXTURE_3D, static_cast<GLint>(level), mFormat,
                     static_cast<GLsizei>(LevelWidth(level)), static_cast<GLsizei>(LevelHeight(level)),
                     static_cast<GLsizei>(std::max(1u, mDepth >> level)), entry.memory.get(), true))
        return D3D_OK;
    entry.specified = true;
    SetLevelLimits(GL_TEXTURE_3D, level);
    return D3D_OK;
}

void IDirect3DVolumeTexture_Mac::Bind() {
    // Name 0 is GL's default texture, so a volume whose usage is exactly D3DUSAGE_RENDERTARGET
    // does not bind its own.
    mDevice->MacBindTexture(GL_TEXTURE_3D, mUsage == D3DUSAGE_RENDERTARGET ? 0 : mTextureName, false);
}
