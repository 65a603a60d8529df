#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "d3demu/D3DGL.h"
#include "d3demu/D3DUnknown.h"

class IDirect3DDevice_Mac;

// The base of every emulated resource: its device (not referenced), resource type and private data
// (keys with the pointer-sized value the caller stored, made on first use).
class IDirect3DResource_Mac : public IUnknown_Mac {
public:
    IDirect3DDevice_Mac* MacDevice() const { return mDevice; }
    D3DRESOURCETYPE MacResourceType() const { return mResourceType; }

protected:
    IDirect3DDevice_Mac* mDevice = nullptr;
    D3DRESOURCETYPE mResourceType = D3DRTYPE_SURFACE;
    std::unique_ptr<std::vector<std::pair<GUID, void*>>> mPrivateData;
};

// The GL parameters last sent for a texture object: the state push compares against them.
struct GLTextureState {
    GLint wrapS = GL_REPEAT;
    GLint wrapT = GL_REPEAT;
    GLint wrapR = GL_REPEAT;
    GLint magFilter = GL_LINEAR;
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR;
    float maxAnisotropy = 1.0f;
};
GLTextureState GetDefaultOpenGLTexState();

// What the texture kinds share and the device reads when it pushes stage state: the GL target and
// name, size, levels, the level of detail and the GL parameter cache. The kinds themselves
// (2D, cube, volume) derive from it and from their published interface.
class IDirect3DBaseTexture_Mac : public IDirect3DResource_Mac {
public:
    // The published interface of the texture (its second base).
    virtual IDirect3DBaseTexture9* MacInterface() = 0;
    // Makes the texture current on the device's selected unit.
    virtual void Bind() = 0;

    GLenum MacTarget() const { return mTarget; }
    GLuint MacTextureName() const { return mTextureName; }
    uint32_t MacLevelCount() const { return mLevelCount; }
    uint32_t MacLOD() const { return mLOD; }
    GLTextureState& MacGLState() { return mGLState; }
    DWORD MacUsage() const { return mUsage; }
    D3DFORMAT MacFormat() const { return mFormat; }

protected:
    GLenum mTarget = GL_TEXTURE_2D;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mLevelCount = 0;
    DWORD mUsage = 0;
    D3DFORMAT mFormat = D3DFMT_UNKNOWN;
    D3DPOOL mPool = D3DPOOL_DEFAULT;
    uint32_t mLOD = 0;
    GLuint mTextureName = 0xFFFFFFFF;
    GLTextureState mGLState;
};

// A surface: plain (offscreen, render target, depth-stencil, the back buffer) with pixel memory of
// its own made on first lock. Texture-level and cube-face views come with the textures.
class IDirect3DSurface_Mac : public IDirect3DResource_Mac, public IDirect3DSurface9 {
public:
    IDirect3DSurface_Mac();
    ~IDirect3DSurface_Mac() override;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT SetPrivateData(REFGUID key, const void* data, DWORD size, DWORD flags) override;
    HRESULT GetPrivateData(REFGUID key, void* data, DWORD* size) override;
    HRESULT FreePrivateData(REFGUID key) override;
    DWORD SetPriority(DWORD priority) override;
    DWORD GetPriority() override;
    void PreLoad() override;
    D3DRESOURCETYPE GetType() override;
    HRESULT GetContainer(REFIID riid, void** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;

    // A plain surface (D3DRTYPE_SURFACE, no container, or a texture's render target), a texture
    // level (D3DRTYPE_TEXTURE) or a cube face (D3DRTYPE_CUBETEXTURE) of `container`.
    HRESULT Create(IDirect3DDevice_Mac* device, D3DRESOURCETYPE kind, DWORD usage, IDirect3DBaseTexture_Mac* container,
                   D3DFORMAT format, UINT width, UINT height, UINT level);
    // Makes the surface the device's drawing target.
    HRESULT MakeRenderTarget();
    // Copies a texture's render target into its texture, turned over so that row 0 is the top.
    void FinishRenderTarget();
    // The render target of a texture shares the texture's reference count: the texture owns it.
    bool MacSharesCountWith(const IDirect3DBaseTexture_Mac* texture) const {
        return texture && mSharedWith == texture;
    }
    ULONG AddRef() override;
    ULONG Release() override;
    // The framebuffer a render target of its own draws into (0 for the others).
    GLuint MacFramebuffer() const { return mFramebuffer; }
    // Gives this render target's framebuffer the depth (and stencil) buffer of `depthStencil`, a surface
    // of CreateDepthStencilSurface at least as large, so that targets drawn with one depth-stencil surface
    // share its contents; otherwise (null, smaller, or a pair GL cannot draw with) the target's own 24-bit
    // depth and 8-bit stencil. Leaves the framebuffer bound. Nothing for surfaces without a framebuffer.
    void MacAttachDepthStencil(IDirect3DSurface_Mac* depthStencil);
    // The depth and stencil bits GL reports for the render target's framebuffer; 0 and 0 without one.
    void MacDepthStencilBits(GLint* depth, GLint* stencil) const;
    D3DFORMAT MacFormat() const { return mFormat; }
    // Reads what was drawn (its own framebuffer, or the back buffer's) into `memory` as
    // width x height A8R8G8B8 pixels, the top row first. False for surfaces that are not drawn into.
    bool ReadFramebuffer(uint8_t* memory);
    // Draws `memory` (rows top first, as ReadFramebuffer gives them) into the target's framebuffer.
    bool WriteFramebuffer(const uint8_t* memory);
    void MacSetPool(D3DPOOL pool) { mPool = pool; }
    void MacSetFace(uint32_t face) { mFace = face; }
    // The device fills in its back buffer itself.
    void MacSetBackBuffer(IDirect3DDevice_Mac* device, D3DFORMAT format, UINT width, UINT height);
    void MacResize(UINT width, UINT height);

    GLenum MacColorBuffer() const { return mColorBuffer; }
    UINT MacWidth() const { return mWidth; }
    UINT MacHeight() const { return mHeight; }
    UINT MacRenderHeight() const { return mRenderHeight; }
    DWORD MacUsage() const { return mUsage; }
    IDirect3DSurface9* MacInterface() { return this; }

private:
    D3DRESOURCETYPE mKind = D3DRTYPE_SURFACE;
    DWORD mUsage = D3DUSAGE_DYNAMIC;
    IDirect3DBaseTexture_Mac* mContainer = nullptr;
    D3DFORMAT mFormat = D3DFMT_UNKNOWN;
    D3DPOOL mPool = D3DPOOL_DEFAULT;
    UINT mWidth = 0;
    UINT mHeight = 0;
    std::unique_ptr<uint8_t[]> mMemory;
    GLenum mColorBuffer = 0;
    UINT mRenderWidth = 0;
    UINT mRenderHeight = 0;
    UINT mLevel = 0;
    uint32_t mFace = 0;
    HRESULT BuildFramebuffer();
    void DestroyFramebuffer();
    // The GL depth buffer of a depth-stencil surface, made on first use; 0 for other surfaces.
    GLuint DepthStencilBuffer();
    // Attaches `buffer` as depth, and as stencil when its storage has one.
    void AttachDepth(GLuint buffer, GLenum storage);

    IDirect3DBaseTexture_Mac* mSharedWith = nullptr;
    GLuint mFramebuffer = 0;
    GLuint mRenderbuffer = 0;
    // A render target's own depth buffer, or a depth-stencil surface's.
    GLuint mDepthbuffer = 0;
    GLenum mDepthStorage = 0;
    GLuint mCopyFramebuffer = 0;
    // The face a cube's render target copies into: the cube's current face when it became the target.
    GLenum mCubeFaceTarget = 0xFFFFFFFF;
    bool mInLock = false;
    // A render target locked for writing takes the memory back into its framebuffer when unlocked.
    bool mWriteBack = false;
};

// The device's one swap chain.
class IDirect3DSwapChain_Mac : public IUnknown_Mac, public IDirect3DSwapChain9 {
public:
    ~IDirect3DSwapChain_Mac() override;

    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
    HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const RGNDATA* dirty,
                    DWORD flags) override;
    HRESULT GetFrontBufferData(IDirect3DSurface9* dest) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override;
    HRESULT GetRasterStatus(D3DRASTER_STATUS* status) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override;

    void MacSetDevice(IDirect3DDevice_Mac* device) { mDevice = device; }

private:
    IDirect3DDevice_Mac* mDevice = nullptr;
};
