/*
 * Implements surfaces and the swap chain object. A surface that stands for a texture or cube level
 * passes its description and lock calls to its container; any other keeps its own pixels,
 * allocated at the first lock. For a surface with a framebuffer, locking copies the drawn image
 * into that memory and unlocking writes it back unless the lock was read-only. Create settles
 * which of these a surface is and whose reference count it uses, so it has to run before the other
 * calls.
 */
#include "d3demu/D3DResource.h"

#include <algorithm>
#include <new>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DPixelFormats.h"
#include "d3demu/D3DTexture.h"

using d3demu::gGL;

IDirect3DSurface_Mac::IDirect3DSurface_Mac() = default;

IDirect3DSurface_Mac::~IDirect3DSurface_Mac() {
    DestroyFramebuffer();
    // With a shared count Create took no reference to the container, so there is none to give
    // back.
    if (mContainer && !mSharedWith)
        mContainer->Release();
}

// With a shared count both calls act on the texture, and the surface's own count never moves. A
// reference held on the surface therefore keeps the texture alive.
ULONG IDirect3DSurface_Mac::AddRef() { return mSharedWith ? mSharedWith->AddRef() : IUnknown_Mac::AddRef(); }
ULONG IDirect3DSurface_Mac::Release() { return mSharedWith ? mSharedWith->Release() : IUnknown_Mac::Release(); }

HRESULT IDirect3DSurface_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<IDirect3DSurface9>(this, riid, object, {&IID_IUnknown, &IID_IDirect3DSurface9});
}

HRESULT IDirect3DSurface_Mac::GetDevice(IDirect3DDevice9** device) {
    if (!device || !mDevice)
        return D3DERR_INVALIDCALL;
    mDevice->AddRef();
    *device = mDevice;
    return D3D_OK;
}

HRESULT IDirect3DSurface_Mac::SetPrivateData(REFGUID, const void*, DWORD, DWORD) { return D3D_OK; }
HRESULT IDirect3DSurface_Mac::GetPrivateData(REFGUID, void*, DWORD*) { return D3D_OK; }
HRESULT IDirect3DSurface_Mac::FreePrivateData(REFGUID) { return D3D_OK; }
DWORD IDirect3DSurface_Mac::SetPriority(DWORD) { return 0; }
DWORD IDirect3DSurface_Mac::GetPriority() { return 0; }
void IDirect3DSurface_Mac::PreLoad() {}
D3DRESOURCETYPE IDirect3DSurface_Mac::GetType() { return D3DRTYPE_SURFACE; }
HRESULT IDirect3DSurface_Mac::GetDC(HDC*) { return D3D_OK; }
HRESULT IDirect3DSurface_Mac::ReleaseDC(HDC) { return D3D_OK; }

HRESULT IDirect3DSurface_Mac::GetContainer(REFIID riid, void** container) {
    if (!mContainer)
        return D3DERR_INVALIDCALL;
    // QueryInterface supplies the reference that the caller gets.
    return mContainer->MacInterface()->QueryInterface(riid, container);
}

HRESULT IDirect3DSurface_Mac::Create(IDirect3DDevice_Mac* device, D3DRESOURCETYPE kind, DWORD usage,
                                     IDirect3DBaseTexture_Mac* container, D3DFORMAT format, UINT width, UINT height,
                                     UINT level) {
    mDevice = device;
    mResourceType = D3DRTYPE_SURFACE;
    // The resource type is the same for every surface; it is the kind that later decides whether a
    // call goes to the container.
    mKind = kind;
    mUsage = usage;
    mContainer = container;
    // A texture's render target shares the texture's count instead of holding a reference to it.
    if (mContainer && usage == D3DUSAGE_RENDERTARGET && kind == D3DRTYPE_SURFACE)
        mSharedWith = container;
    else if (mContainer)
        mContainer->AddRef();
    mFormat = format;
    mWidth = width;
    mHeight = height;
    mRenderWidth = width;
    mRenderHeight = height;
    mPool = D3DPOOL_DEFAULT;
    mLevel = level;
    // A render target made without a device gets no framebuffer here, which MacSetBackBuffer
    // relies on.
    if (usage == D3DUSAGE_RENDERTARGET && kind == D3DRTYPE_SURFACE && device)
        return BuildFramebuffer();
    return D3D_OK;
}

void IDirect3DSurface_Mac::MacSetBackBuffer(IDirect3DDevice_Mac* device, D3DFORMAT format, UINT width, UINT height) {
    // The back buffer is the device's own framebuffer: no framebuffer of its own is made.
    Create(nullptr, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, nullptr, format, width, height, 0);
    // Set only after Create, which would build a framebuffer if it were given the device.
    mDevice = device;
    mColorBuffer = GL_BACK;
}

void IDirect3DSurface_Mac::MacResize(UINT width, UINT height) {
    mWidth = mRenderWidth = width;
    mHeight = mRenderHeight = height;
    // The memory has the old size; the next lock allocates it anew. Pointers from an earlier lock
    // are invalid after this.
    mMemory.reset();
}

HRESULT IDirect3DSurface_Mac::GetDesc(D3DSURFACE_DESC* desc) {
    if (mKind == D3DRTYPE_TEXTURE) {
        // The cast gives null for a missing container as well as for one of another type, so both
        // end in the error.
        auto* texture = dynamic_cast<IDirect3DTexture_Mac*>(mContainer);
        return texture ? texture->GetLevelDesc(mLevel, desc) : D3DERR_INVALIDCALL;
    }
    if (mKind == D3DRTYPE_CUBETEXTURE) {
        auto* cube = dynamic_cast<IDirect3DCubeTexture_Mac*>(mContainer);
        return cube ? cube->GetLevelDesc(mLevel, desc) : D3DERR_INVALIDCALL;
    }
    if (!desc || mKind != D3DRTYPE_SURFACE)
        return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{mFormat, D3DRTYPE_SURFACE, mUsage, mPool, D3DMULTISAMPLE_NONE, 0, mWidth, mHeight};
    return D3D_OK;
}

HRESULT IDirect3DSurface_Mac::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (mKind == D3DRTYPE_TEXTURE) {
        auto* texture = dynamic_cast<IDirect3DTexture_Mac*>(mContainer);
        return texture ? texture->LockRect(mLevel, locked, rect, flags) : D3DERR_INVALIDCALL;
    }
    if (mKind == D3DRTYPE_CUBETEXTURE) {
        auto* cube = dynamic_cast<IDirect3DCubeTexture_Mac*>(mContainer);
        return cube ? cube->LockRect(static_cast<D3DCUBEMAP_FACES>(mFace), mLevel, locked, rect, flags)
                    : D3DERR_INVALIDCALL;
    }
    if (!locked || mKind != D3DRTYPE_SURFACE)
        return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, static_cast<LONG>(mWidth), static_cast<LONG>(mHeight)};
    const RECT& r = rect ? *rect : whole;
    bool block = false;
    // The unit is the size in bytes of one pixel, or of one 4x4 block for a block format. Zero
    // means that the format has no known size and cannot be locked.
    const uint32_t unit = d3demu::TextureUnitSize(mFormat, block);
    if (unit == 0)
        return D3DERR_INVALIDCALL;
    // Rectangles outside the surface would point outside its memory.
    if (r.left < 0 || r.top < 0 || r.left > r.right || r.top > r.bottom || r.right > whole.right ||
        r.bottom > whole.bottom)
        return D3DERR_INVALIDCALL;
    // Block formats can be addressed only in whole blocks, so every edge must be a multiple of 4.
    if (block && (r.left % 4 || r.top % 4 || r.right % 4 || r.bottom % 4))
        return D3DERR_INVALIDCALL;
    // Rounds up, so a partly used block still gets memory: a width of 10 takes 3 columns.
    const size_t columns = block ? (mWidth + 3) / 4 : mWidth;
    const size_t rows = block ? (mHeight + 3) / 4 : mHeight;
    // Allocated once and kept for later locks. The nothrow form turns a failed allocation into an
    // error result instead of an exception.
    if (!mMemory)
        mMemory.reset(new (std::nothrow) uint8_t[std::max<size_t>(columns * rows * unit, 1)]);
    if (!mMemory)
        return D3DERR_INVALIDCALL;
    const size_t pitch = columns * unit;
    // A render target's memory holds what was drawn into it when the lock returns.
    if (mFramebuffer && !mInLock)
        ReadFramebuffer(mMemory.get());
    // Remembered for UnlockRect, which receives no flags of its own.
    mWriteBack = mFramebuffer && (flags & D3DLOCK_READONLY) == 0;
    locked->Pitch = static_cast<INT>(pitch);
    // With 4-byte pixels and a width of 64 the pitch is 256, so left 8, top 2 starts at 2 * 256 +
    // 8 * 4 = 544. With 8-byte blocks and the same width the pitch is 128, so left 8, top 4 starts
    // at 1 * 128 + 2 * 8 = 144.
    locked->pBits = block ? mMemory.get() + (r.top / 4) * pitch + (r.left / 4) * unit
                          : mMemory.get() + r.top * pitch + r.left * unit;
    return D3D_OK;
}

HRESULT IDirect3DSurface_Mac::UnlockRect() {
    if (mKind == D3DRTYPE_TEXTURE) {
        auto* texture = dynamic_cast<IDirect3DTexture_Mac*>(mContainer);
        return texture ? texture->UnlockRect(mLevel) : D3DERR_INVALIDCALL;
    }
    if (mKind == D3DRTYPE_CUBETEXTURE) {
        auto* cube = dynamic_cast<IDirect3DCubeTexture_Mac*>(mContainer);
        return cube ? cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(mFace), mLevel) : D3DERR_INVALIDCALL;
    }
    if (mWriteBack) {
        // Cleared so that a second unlock without a new lock does not write the pixels again.
        mWriteBack = false;
        WriteFramebuffer(mMemory.get());
    }
    return D3D_OK;
}

HRESULT IDirect3DSurface_Mac::MakeRenderTarget() {
    if (!mDevice)
        return D3D_OK;
    // A surface with its own framebuffer is bound on every call, even if it was the last target,
    // and the device is told which colour buffer is now current.
    if (mFramebuffer) {
        gGL.BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        mDevice->MacSetCurrentBuffer(mColorBuffer);
        // A cube's one render target serves every face: what is drawn now belongs to the face
        // asked for last, even if another face is asked for before the target is switched away.
        if (auto* cube = dynamic_cast<IDirect3DCubeTexture_Mac*>(mContainer))
            mCubeFaceTarget = cube->MacCurrentFaceTarget();
    } else if (mColorBuffer != mDevice->MacCurrentBuffer()) {
        // Without an own framebuffer the switch is made only when the device's current buffer
        // differs. Recording the new one lets repeated calls skip it.
        mDevice->MacDrawToBuffer(mColorBuffer);
        mDevice->MacSetCurrentBuffer(mColorBuffer);
    }
    return D3D_OK;
}

IDirect3DSwapChain_Mac::~IDirect3DSwapChain_Mac() {
    // The device is told while this object still exists, so that it does not go on using the
    // pointer.
    if (mDevice)
        mDevice->MacForgetSwapChain(this);
}

HRESULT IDirect3DSwapChain_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<IDirect3DSwapChain9>(this, riid, object, {&IID_IUnknown, &IID_IDirect3DSwapChain9});
}

HRESULT IDirect3DSwapChain_Mac::Present(const RECT*, const RECT*, HWND, const RGNDATA*, DWORD) { return D3D_OK; }
HRESULT IDirect3DSwapChain_Mac::GetFrontBufferData(IDirect3DSurface9*) { return D3D_OK; }
HRESULT IDirect3DSwapChain_Mac::GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) { return D3D_OK; }
HRESULT IDirect3DSwapChain_Mac::GetRasterStatus(D3DRASTER_STATUS*) { return D3D_OK; }
HRESULT IDirect3DSwapChain_Mac::GetDisplayMode(D3DDISPLAYMODE*) { return D3D_OK; }
HRESULT IDirect3DSwapChain_Mac::GetDevice(IDirect3DDevice9**) { return D3D_OK; }

HRESULT IDirect3DSwapChain_Mac::GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) {
    if (!mDevice || !parameters)
        return D3DERR_INVALIDCALL;
    *parameters = mDevice->MacPresentParameters();
    return D3D_OK;
}
