#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "d3demu/D3D9Textures.h"
#include "d3demu/D3DResource.h"

// The published texture interfaces and the three emulated texture kinds. Each level keeps its
// pixels in the Direct3D format in memory of its own, made on the first lock and kept until the
// texture goes; unlocking a level uploads it to the texture's GL object.

// One level (of one face): its memory, whether it has been given to GL, and whether its last
// lock was read-only. Kept per level so that a lock of one level never decides another's upload.
struct TextureLevel {
    std::unique_ptr<uint8_t[]> memory;
    bool specified = false;
    bool readOnly = false;
};

// What the three kinds share: the private data, the level of detail, the level tables and the
// destruction. `Interface` is the kind's published interface.
template <typename Interface> class D3DTextureKind : public IDirect3DBaseTexture_Mac, public Interface {
public:
    ~D3DTextureKind() override;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return IUnknown_Mac::AddRef(); }
    ULONG Release() override { return IUnknown_Mac::Release(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT SetPrivateData(REFGUID key, const void* data, DWORD size, DWORD flags) override;
    HRESULT GetPrivateData(REFGUID key, void* data, DWORD* size) override;
    HRESULT FreePrivateData(REFGUID key) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return mResourceType; }
    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override { return mPool == D3DPOOL_MANAGED ? mLOD : 0; }
    DWORD GetLevelCount() override { return mLevelCount; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}

    IDirect3DBaseTexture9* MacInterface() override { return this; }
    Interface* MacPublic() { return this; }
    // Always opaque white; D3DERR_NOTFOUND past the texture's size.
    HRESULT GetTexel(D3DFORMAT format, UINT x, UINT y, DWORD* out);
    // The render-target surface the texture owns, or null.
    IDirect3DSurface_Mac* MacRenderSurface() const;
    // Makes the render-target surface of a D3DUSAGE_RENDERTARGET texture (level 0, width x height).
    HRESULT MacAttachRenderSurface(UINT width, UINT height);
    // The GL target a level of `face` is uploaded to.
    virtual GLenum MacFaceTarget(uint32_t) const { return mTarget; }

protected:
    // Sizes, levels and the GL name shared by Create of every kind; false for zero sizes or sizes
    // above the caps.
    bool Setup(IDirect3DDevice_Mac* device, D3DRESOURCETYPE type, GLenum target, UINT width, UINT height,
               UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, uint32_t faces);
    HRESULT LockLevel(uint32_t face, UINT level, UINT depth, D3DLOCKED_RECT* locked, const RECT* rect,
                      DWORD flags, bool allowPalette);
    UINT LevelWidth(UINT level) const { return std::max(1u, mWidth >> level); }
    UINT LevelHeight(UINT level) const { return std::max(1u, mHeight >> level); }
    void SetLevelLimits(GLenum target, UINT level);

    std::vector<TextureLevel> mLevels[6];
    uint32_t mFaceCount = 1;
};

class IDirect3DTexture_Mac final : public D3DTextureKind<IDirect3DTexture9> {
public:
    HRESULT Create(IDirect3DDevice_Mac* device, UINT width, UINT height, UINT levels, DWORD usage,
                   D3DFORMAT format, D3DPOOL pool);
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
    void Bind() override;
    HRESULT Download(UINT level, const void* data, bool respecify);
};

class IDirect3DCubeTexture_Mac final : public D3DTextureKind<IDirect3DCubeTexture9> {
public:
    HRESULT Create(IDirect3DDevice_Mac* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                   D3DPOOL pool);
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }
    void Bind() override;
    GLenum MacFaceTarget(uint32_t face) const override { return GL_TEXTURE_CUBE_MAP_POSITIVE_X + face; }
    // The face target the next copy of the render target goes to.
    GLenum MacCurrentFaceTarget() const { return mCurrentFace; }

private:
    GLenum mCurrentFace = 0xFFFFFFFF;
};

class IDirect3DVolumeTexture_Mac final : public D3DTextureKind<IDirect3DVolumeTexture9> {
public:
    HRESULT Create(IDirect3DDevice_Mac* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                   D3DFORMAT format, D3DPOOL pool);
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
    HRESULT GetVolumeLevel(UINT level, IDirect3DVolume9** volume) override;
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override;
    HRESULT UnlockBox(UINT level) override;
    HRESULT AddDirtyBox(const D3DBOX*) override { return D3D_OK; }
    void Bind() override;

private:
    UINT mDepth = 0;
};

// A full mipmap chain's level count for the sizes (each halved while above 1).
UINT FullChainLevels(UINT width, UINT height, UINT depth = 1);

// The GL upload of a format: internal format, format and type; false for formats outside the table.
struct GLUploadFormat {
    GLint internal;
    GLenum format;
    GLenum type;
    bool compressed;
};
bool GLFormatFor(D3DFORMAT format, GLUploadFormat& out);
