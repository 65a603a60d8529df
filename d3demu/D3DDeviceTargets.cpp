/*
 * Clears, creates, binds and copies the surfaces a Direct3D 9 device draws into, using OpenGL
 * calls made through gGL. Binding a target attaches the current depth-stencil surface to it and
 * resets the viewport and scissor to its size; Clear later reads that state to limit what it
 * wipes. Direct3D counts rows from the top and GL from the bottom, so rectangles are flipped on
 * their way to GL. The device holds a reference on the bound target and depth surface, and the
 * getters add one for the caller.
 */
#include "d3demu/D3DDevice.h"

#include <algorithm>

using d3demu::gGL;

namespace {

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Spans that do not meet would give a negative size, which glScissor rejects, leaving the old
    // box in force. For 0..10 and 20..30, left is 20 and right is 10; raising right to 20 gives
    // width 0.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// On success the caller owns a new reference and must release it. With no surface or no out
// pointer it fails and writes nothing.
template <typename Surface>
HRESULT HandOut(Surface* surface, IDirect3DSurface9** out) {
    if (!surface || !out)
        return D3DERR_INVALIDCALL;
    surface->AddRef();
    *out = surface->MacInterface();
    return D3D_OK;
}

} // namespace

// Works out the area first, then sets clear values and opens write masks, clears once or once per
// rectangle, and finally restores the masks and scissor.
HRESULT IDirect3DDevice_Mac::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                   DWORD stencil) {
    // A count needs its rectangles.
    if (count > 0 && !rects)
        return D3DERR_INVALIDCALL;
    // A render state that was never set is absent from the map and counts as off.
    const auto scissorState = mRenderStates.find(D3DRS_SCISSORTESTENABLE);
    const bool scissorOn = scissorState != mRenderStates.end() && scissorState->second != 0;
    RECT view{static_cast<LONG>(mViewport.X), static_cast<LONG>(mViewport.Y),
              static_cast<LONG>(mViewport.X + mViewport.Width), static_cast<LONG>(mViewport.Y + mViewport.Height)};
    if (scissorOn)
        view = Intersect(view, mScissor);
    const UINT targetWidth = mRenderTarget ? mRenderTarget->MacWidth() : mPresent.BackBufferWidth;
    const UINT targetHeight = TargetHeight();

    // Lives outside the branch because rects may point at it until the clear loop has run.
    D3DRECT limited{};
    bool byRects = false;
    if (count == 0) {
        // glClear ignores the viewport, so a viewport that does not cover the target becomes a
        // rectangle of its own. A 320x240 viewport at 0,0 on a 640x480 target gives {0, 0, 320,
        // 240}, cut further if the scissor test is on.
        if (mViewport.X != 0 || mViewport.Y != 0 || mViewport.Width < targetWidth || mViewport.Height < targetHeight) {
            limited = D3DRECT{view.left, view.top, view.right, view.bottom};
            rects = &limited;
            count = 1;
            byRects = true;
        }
    } else {
        const D3DRECT& first = rects[0];
        byRects = !(first.x1 == 0 && first.y1 == 0 && first.x2 == static_cast<LONG>(mPresent.BackBufferWidth) &&
                    first.y2 == static_cast<LONG>(mPresent.BackBufferHeight));
    }

    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float channels[4];
        ColorWordToFloats(color, channels);
        gGL.ClearColor(channels[0], channels[1], channels[2], channels[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        gGL.ClearStencil(static_cast<GLint>(stencil));
        // glClear obeys the stencil write mask, so all bits are opened here and the shadowed mask
        // is put back at the end.
        gGL.StencilMask(0xFFFFFFFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    GLboolean depthWrites = GL_TRUE;
    if (flags & D3DCLEAR_ZBUFFER) {
        // A closed depth mask would make glClear skip the depth buffer. The old value is read from
        // GL so that it can be closed again afterwards.
        gGL.GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        if (!depthWrites)
            gGL.DepthMask(GL_TRUE);
        gGL.ClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }

    if (byRects) {
        gGL.Enable(GL_SCISSOR_TEST);
        const GLint height = static_cast<GLint>(targetHeight);
        for (DWORD i = 0; i < count; ++i) {
            const RECT c = Intersect(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, view);
            // The GL box starts at its lower left corner. With height 480, a rectangle from row
            // 100 to 200 starts at y = 280 and is 100 high.
            gGL.Scissor(c.left, height - c.bottom, c.right - c.left, c.bottom - c.top);
            gGL.Clear(mask);
        }
        // The loop overwrote GL's scissor box, so the device's own rectangle is applied again,
        // even when the test is about to be turned off.
        SetScissorRect(&mScissor);
        if (!scissorOn)
            gGL.Disable(GL_SCISSOR_TEST);
    } else {
        gGL.Clear(mask);
    }

    if ((flags & D3DCLEAR_ZBUFFER) && !depthWrites)
        gGL.DepthMask(GL_FALSE);
    if (flags & D3DCLEAR_STENCIL)
        gGL.StencilMask(mShadow.stencilWriteMask);
    return D3D_OK;
}

// Clear gets no rectangles here, so it still keeps to the current viewport and scissor.
void IDirect3DDevice_Mac::MacClearGLBuffers() {
    // One back buffer: the device has no auxiliary buffer to clear beside it.
    MacDrawToBuffer(GL_BACK);
    Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    MacDrawToBuffer(mCurrentBuffer);
}

HRESULT IDirect3DDevice_Mac::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                       D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9** out,
                                                       HANDLE*) {
    if (!out)
        return D3DERR_INVALIDCALL;
    auto* surface = new IDirect3DSurface_Mac();
    // This reference belongs to the caller, who receives the surface through out.
    surface->AddRef();
    surface->Create(this, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, nullptr, format, width, height, 0);
    *out = surface;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                         IDirect3DSurface9** out, HANDLE*) {
    // A surface without pixels cannot be locked or loaded.
    if (!out || width == 0 || height == 0)
        return D3DERR_INVALIDCALL;
    auto* surface = new IDirect3DSurface_Mac();
    surface->AddRef();
    surface->Create(this, D3DRTYPE_SURFACE, 0, nullptr, format, width, height, 0);
    surface->MacSetPool(pool);
    *out = surface;
    return D3D_OK;
}

// Swaps the bound target, then resets viewport and scissor to the whole new surface. A null target
// at index 0 fails the cast and is refused, leaving the old one bound.
HRESULT IDirect3DDevice_Mac::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
    // One target at a time: nothing can go above index 0, and clearing one there changes nothing.
    if (index > 0)
        return target ? D3DERR_INVALIDCALL : D3D_OK;
    auto* surface = dynamic_cast<IDirect3DSurface_Mac*>(target);
    // Only the back buffer and render targets with a framebuffer of their own can be drawn into.
    if (!surface || (surface->MacColorBuffer() != GL_BACK && surface->MacFramebuffer() == 0))
        return D3DERR_INVALIDCALL;
    // The new surface is referenced before the old one is released, so binding the same surface
    // again cannot destroy it.
    surface->AddRef();
    // The old target is finished while the device still holds its reference.
    if (mRenderTarget && mRenderTarget->MacColorBuffer() != GL_BACK)
        mRenderTarget->FinishRenderTarget();
    if (mRenderTarget)
        mRenderTarget->Release();
    mRenderTarget = surface;
    surface->MakeRenderTarget();
    surface->MacAttachDepthStencil(mDepthStencil);
    mViewport.X = mViewport.Y = 0;
    mViewport.Width = surface->MacWidth();
    mViewport.Height = surface->MacHeight();
    // The render height can differ from the surface height. With 512 and 480 the viewport starts
    // at y = 32, which keeps row 0 at the top of the buffer.
    const GLint height = static_cast<GLint>(surface->MacRenderHeight());
    ApplyGLViewport(0, height - static_cast<GLint>(surface->MacHeight()), static_cast<GLsizei>(surface->MacWidth()),
                    static_cast<GLsizei>(surface->MacHeight()));
    const RECT scissor{0, 0, static_cast<LONG>(surface->MacWidth()), static_cast<LONG>(surface->MacHeight())};
    SetScissorRect(&scissor);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetRenderTarget(DWORD, IDirect3DSurface9** out) { return HandOut(mRenderTarget, out); }

// Null, or a surface of another class, unbinds the depth buffer. Depth testing follows the
// binding: on with a surface, off without.
HRESULT IDirect3DDevice_Mac::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    auto* own = dynamic_cast<IDirect3DSurface_Mac*>(surface);
    // Taking the new reference first keeps the surface alive when it is already the bound one.
    if (own)
        own->AddRef();
    if (mDepthStencil)
        mDepthStencil->Release();
    mDepthStencil = own;
    if (mRenderTarget)
        mRenderTarget->MacAttachDepthStencil(own);
    SetRenderState(D3DRS_ZENABLE, own ? 1 : 0);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetDepthStencilSurface(IDirect3DSurface9** out) { return HandOut(mDepthStencil, out); }

HRESULT IDirect3DDevice_Mac::GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out) {
    return HandOut(mBackBuffer, out);
}

HRESULT IDirect3DDevice_Mac::GetSwapChain(UINT index, IDirect3DSwapChain9** out) {
    if (index != 0 || !out)
        return D3DERR_INVALIDCALL;
    // The chain is created on the first request, and later calls reuse mSwapChain.
    if (!mSwapChain) {
        mSwapChain = new IDirect3DSwapChain_Mac();
        mSwapChain->MacSetDevice(this);
    }
    mSwapChain->AddRef();
    *out = mSwapChain;
    return D3D_OK;
}

UINT IDirect3DDevice_Mac::GetNumberOfSwapChains() { return 1; }

// Copies colour only, always with nearest sampling. All checks come before the first GL call, so a
// refused copy leaves GL state alone.
HRESULT IDirect3DDevice_Mac::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                         const RECT* destRect, D3DTEXTUREFILTERTYPE) {
    auto* from = dynamic_cast<IDirect3DSurface_Mac*>(source);
    auto* to = dynamic_cast<IDirect3DSurface_Mac*>(dest);
    // Both must be drawn into, and be two surfaces.
    if (!from || !to || from == to)
        return D3DERR_INVALIDCALL;
    // The back buffer is drawn through the device's own framebuffer; other surfaces bring theirs.
    // A result of 0 means there is nothing to blit with.
    auto framebuffer = [this](IDirect3DSurface_Mac* surface) -> GLuint {
        if (surface->MacColorBuffer() == GL_BACK)
            return mFramebuffer;
        return surface->MacFramebuffer();
    };
    const GLuint read = framebuffer(from);
    const GLuint draw = framebuffer(to);
    if (read == 0 || draw == 0 || read == draw)
        return D3DERR_INVALIDCALL;
    auto whole = [](IDirect3DSurface_Mac* surface) {
        return RECT{0, 0, static_cast<LONG>(surface->MacWidth()), static_cast<LONG>(surface->MacHeight())};
    };
    const RECT s = sourceRect ? *sourceRect : whole(from);
    const RECT d = destRect ? *destRect : whole(to);
    // Empty, reversed or overhanging rectangles are refused, not clipped.
    auto inside = [](const RECT& r, IDirect3DSurface_Mac* surface) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
               r.right <= static_cast<LONG>(surface->MacWidth()) && r.bottom <= static_cast<LONG>(surface->MacHeight());
    };
    if (!inside(s, from) || !inside(d, to))
        return D3DERR_INVALIDCALL;
    // GL rows go up from the bottom: both rectangles turn over the same way, so the copy stays upright
    // whether it is scaled or not.
    const GLint hs = static_cast<GLint>(from->MacRenderHeight());
    const GLint hd = static_cast<GLint>(to->MacRenderHeight());
    // A blit is cut by the scissor test, so the test is off during the copy. mShadow.scissor is
    // untouched and tells below whether to turn it on again.
    gGL.Disable(GL_SCISSOR_TEST);
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, read);
    gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    gGL.BlitFramebuffer(s.left, hs - s.bottom, s.right, hs - s.top, d.left, hd - d.bottom, d.right, hd - d.top,
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binding GL_FRAMEBUFFER resets both the read and draw bindings, so later drawing goes to the
    // current target again.
    const GLuint current = mRenderTarget ? framebuffer(mRenderTarget) : mFramebuffer;
    gGL.BindFramebuffer(GL_FRAMEBUFFER, current ? current : mFramebuffer);
    if (mShadow.scissor)
        gGL.Enable(GL_SCISSOR_TEST);
    return D3D_OK;
}
