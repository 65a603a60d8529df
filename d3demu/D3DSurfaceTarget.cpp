/*
 * Gives a surface an offscreen GL framebuffer and moves its pixels between that framebuffer, the
 * texture that owns the surface and plain memory. BuildFramebuffer comes first: the attach, query
 * and finish steps do nothing while mFramebuffer is 0. Drawing lands in a renderbuffer, and
 * FinishRenderTarget then copies it into the texture. ReadFramebuffer and WriteFramebuffer
 * exchange 32-bit pixels with memory and can also work on the device's back buffer. GL counts rows
 * from the bottom and Direct3D from the top, so the copies turn the image over.
 */
#include <vector>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DResource.h"
#include "d3demu/D3DTexture.h"

using d3demu::gGL;

namespace {

// Keeps the framebuffer bindings of the caller across a copy.
class FramebufferBindings {
public:
    FramebufferBindings() {
        gGL.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &mDraw);
        gGL.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &mRead);
    }
    // Runs at each return of the enclosing scope, early ones included. Binding GL_FRAMEBUFFER
    // replaces both the draw and the read binding, and the caller may have had two different ones,
    // so each is put back separately.
    ~FramebufferBindings() {
        gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(mDraw));
        gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(mRead));
    }

private:
    GLint mDraw = 0;
    GLint mRead = 0;
};

} // namespace

// Fails with D3DERR_INVALIDCALL for a zero side, before any GL object exists, or for an incomplete
// framebuffer, after deleting what was made. For a surface inside a texture it also defines the
// texture's storage, which FinishRenderTarget needs as the destination of its copy.
HRESULT IDirect3DSurface_Mac::BuildFramebuffer() {
    // Each render target draws into a framebuffer of its own size.
    mColorBuffer = GL_COLOR_ATTACHMENT0;
    // The framebuffer is exactly as large as the surface, so the row offset mRenderHeight -
    // mHeight used when reading and writing comes to 0 here.
    mRenderWidth = mWidth;
    mRenderHeight = mHeight;
    if (mWidth == 0 || mHeight == 0)
        return D3DERR_INVALIDCALL;
    const FramebufferBindings keep;
    gGL.GenFramebuffers(1, &mFramebuffer);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    gGL.GenRenderbuffers(1, &mRenderbuffer);
    gGL.BindRenderbuffer(GL_RENDERBUFFER, mRenderbuffer);
    // A sample count of 0 asks for single-sampled storage. ReadFramebuffer depends on it, since
    // ReadPixels fails on a multisampled framebuffer.
    gGL.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_RGBA8, static_cast<GLsizei>(mWidth),
                                       static_cast<GLsizei>(mHeight));
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mRenderbuffer);
    gGL.GenRenderbuffers(1, &mDepthbuffer);
    gGL.BindRenderbuffer(GL_RENDERBUFFER, mDepthbuffer);
    gGL.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(mWidth),
                                       static_cast<GLsizei>(mHeight));
    // Recorded because AttachDepth decides from it whether the buffer also holds stencil when this
    // surface goes back to its own depth buffer.
    mDepthStorage = GL_DEPTH24_STENCIL8;
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mDepthbuffer);
    gGL.BindRenderbuffer(GL_RENDERBUFFER, 0);
    if (gGL.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DestroyFramebuffer();
        return D3DERR_INVALIDCALL;
    }
    if (mContainer) {
        // The texture's level 0 is defined empty; FinishRenderTarget fills it.
        const GLenum target = mContainer->MacTarget();
        mDevice->MacBindTexture(target, mContainer->MacTextureName(), false);
        const auto w = static_cast<GLsizei>(mWidth);
        const auto h = static_cast<GLsizei>(mHeight);
        // A cube map is complete only when its six faces agree in size and format, so all of them
        // are defined, although a copy fills one at a time.
        if (target == GL_TEXTURE_CUBE_MAP) {
            for (GLenum face = 0; face < 6; ++face)
                gGL.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, w, h, 0, GL_RGBA,
                               GL_UNSIGNED_INT_8_8_8_8, nullptr);
        } else {
            gGL.TexImage2D(target, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, nullptr);
        }
        gGL.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // The limit is a level index, not a count: a chain of 9 levels gives 8.
        gGL.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mContainer->MacLevelCount() - 1));
    }
    return D3D_OK;
}

// Also undoes a half-finished BuildFramebuffer. GL ignores the name 0 in a delete, so the pair of
// renderbuffers can go in one call when just one exists, as on a depth-stencil surface. Clearing
// the names makes a second call harmless.
void IDirect3DSurface_Mac::DestroyFramebuffer() {
    if (mFramebuffer)
        gGL.DeleteFramebuffers(1, &mFramebuffer);
    if (mCopyFramebuffer)
        gGL.DeleteFramebuffers(1, &mCopyFramebuffer);
    const GLuint buffers[2] = {mRenderbuffer, mDepthbuffer};
    if (mRenderbuffer || mDepthbuffer)
        gGL.DeleteRenderbuffers(2, buffers);
    mFramebuffer = mCopyFramebuffer = mRenderbuffer = mDepthbuffer = 0;
}

namespace {

// The GL storage nearest to a depth-stencil format: GL has no 15-bit depth with 1 bit of stencil nor 24 with
// 4, so those take its one packed format with stencil, 24 bits and 8.
GLenum DepthStorage(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8:
        return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32:
        return GL_DEPTH_COMPONENT32;
    // Formats with stencil bits end here, and so does any format not listed above.
    default:
        return GL_DEPTH24_STENCIL8;
    }
}

} // namespace

// Makes the renderbuffer on the first request and returns the same name afterwards. The result is
// 0 for a surface that is not a plain depth-stencil surface, has no device or has a zero side.
GLuint IDirect3DSurface_Mac::DepthStencilBuffer() {
    if (mDepthbuffer || mUsage != D3DUSAGE_DEPTHSTENCIL || mKind != D3DRTYPE_SURFACE || !mDevice || mWidth == 0 ||
        mHeight == 0)
        return mDepthbuffer;
    // GL keeps an error until it is asked for. One left by earlier code, such as a refused
    // GL_PACK_INVERT_MESA in ReadFramebuffer, would make a good storage below look refused.
    while (gGL.GetError() != GL_NO_ERROR) {
    }
    gGL.GenRenderbuffers(1, &mDepthbuffer);
    gGL.BindRenderbuffer(GL_RENDERBUFFER, mDepthbuffer);
    // A storage the renderer refuses gives way to the packed 24-bit depth and 8-bit stencil.
    for (GLenum storage : {DepthStorage(mFormat), GLenum{GL_DEPTH24_STENCIL8}}) {
        // Ends up naming the last storage tried. A D3DFMT_D32 surface whose 32-bit depth is
        // refused is left with GL_DEPTH24_STENCIL8, and AttachDepth then attaches its stencil too.
        mDepthStorage = storage;
        gGL.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, storage, static_cast<GLsizei>(mWidth),
                                           static_cast<GLsizei>(mHeight));
        if (gGL.GetError() == GL_NO_ERROR)
            break;
    }
    gGL.BindRenderbuffer(GL_RENDERBUFFER, 0);
    return mDepthbuffer;
}

// Works on the framebuffer the caller has bound. For a depth-only storage the stencil attachment
// is set to 0, so that the stencil of a buffer attached earlier does not stay behind.
void IDirect3DSurface_Mac::AttachDepth(GLuint buffer, GLenum storage) {
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer);
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                storage == GL_DEPTH24_STENCIL8 ? buffer : 0);
}

// Leaves this surface's framebuffer bound on return, unlike the methods that hold a
// FramebufferBindings.
void IDirect3DSurface_Mac::MacAttachDepthStencil(IDirect3DSurface_Mac* depthStencil) {
    if (!mFramebuffer)
        return;
    gGL.BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    // The shared buffer must cover the whole target: a 1024x768 depth surface serves a 512x512
    // target, a 256x256 one does not. A null, too small or refused surface falls through to the
    // depth buffer made in BuildFramebuffer.
    if (depthStencil && depthStencil != this && depthStencil->mWidth >= mWidth && depthStencil->mHeight >= mHeight) {
        if (const GLuint shared = depthStencil->DepthStencilBuffer()) {
            AttachDepth(shared, depthStencil->mDepthStorage);
            if (gGL.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
                return;
        }
    }
    AttachDepth(mDepthbuffer, mDepthStorage);
}

void IDirect3DSurface_Mac::MacDepthStencilBits(GLint* depth, GLint* stencil) const {
    *depth = 0;
    *stencil = 0;
    if (!mFramebuffer)
        return;
    const FramebufferBindings keep;
    gGL.BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    GLint type = GL_NONE;
    // The attachment type is asked first because querying the size of an empty attachment is a GL
    // error. With nothing attached, the 0 written at the start stands.
    gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_NONE)
        gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, depth);
    type = GL_NONE;
    gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_NONE)
        gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                                GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, stencil);
}

void IDirect3DSurface_Mac::FinishRenderTarget() {
    if (!mContainer || !mFramebuffer || !mDevice)
        return;
    GLenum target = mContainer->MacTarget();
    // GL attaches one face and not the cube as a whole. 0xFFFFFFFF means no face was chosen, and
    // the copy then goes to the positive X face.
    if (target == GL_TEXTURE_CUBE_MAP)
        target = mCubeFaceTarget == 0xFFFFFFFF ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : mCubeFaceTarget;
    const FramebufferBindings keep;
    // Made on the first copy and kept for later ones until DestroyFramebuffer.
    if (!mCopyFramebuffer)
        gGL.GenFramebuffers(1, &mCopyFramebuffer);
    gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, mCopyFramebuffer);
    gGL.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, mContainer->MacTextureName(),
                             0);
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
    // A blit is clipped by the scissor test, so a rectangle left on by drawing would update just
    // part of the texture.
    const GLboolean scissor = gGL.IsEnabled(GL_SCISSOR_TEST);
    if (scissor)
        gGL.Disable(GL_SCISSOR_TEST);
    // Turned over: the texture's row 0 receives the image's top row.
    const auto w = static_cast<GLint>(mWidth);
    const auto h = static_cast<GLint>(mHeight);
    // With h = 256, source rows 0 to 256 map to 256 to 0: the bottom row lands in row 255 and the
    // top row in row 0.
    gGL.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissor)
        gGL.Enable(GL_SCISSOR_TEST);
    // Detached while the copy framebuffer is still bound, so that it keeps no hold on the texture
    // between copies.
    gGL.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, 0, 0);
}

// Fills `memory` with mWidth * mHeight * 4 bytes, top row first and without padding. Returns
// false, writing nothing, for a null pointer, a missing framebuffer or a format other than the two
// 32-bit ones.
bool IDirect3DSurface_Mac::ReadFramebuffer(uint8_t* memory) {
    GLuint framebuffer = mFramebuffer;
    if (!framebuffer && mColorBuffer == GL_BACK && mDevice)
        framebuffer = mDevice->MacBackBufferFramebuffer();
    if (!framebuffer || !memory || (mFormat != D3DFMT_A8R8G8B8 && mFormat != D3DFMT_X8R8G8B8))
        return false;
    const FramebufferBindings keep;
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    const size_t pitch = size_t{mWidth} * 4;
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // The surface occupies the top of the framebuffer. With a render height of 768 and a surface
    // height of 600, y is 168 and rows 168 to 767 are read.
    const GLint y = static_cast<GLint>(mRenderHeight) - static_cast<GLint>(mHeight);
    // GL gives the bottom row first. Mesa turns the rows over itself when asked (MESA_pack_invert; a GL
    // without it leaves the answer 0); otherwise they are turned over on the way into `memory`, through a
    // buffer kept for the next read of the thread.
    GLint inverted = 0;
    gGL.PixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    gGL.GetIntegerv(GL_PACK_INVERT_MESA, &inverted);
    if (inverted) {
        // GL_BGRA with the reversed type puts alpha in the top byte of each 32-bit word and blue
        // in the lowest, which is the layout of D3DFMT_A8R8G8B8.
        gGL.ReadPixels(0, y, static_cast<GLsizei>(mWidth), static_cast<GLsizei>(mHeight), GL_BGRA,
                       GL_UNSIGNED_INT_8_8_8_8_REV, memory);
        // Pack state belongs to the context, so later reads would come out upside down if this
        // stayed on.
        gGL.PixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
        return true;
    }
    thread_local std::vector<uint8_t> rows;
    // The buffer only grows, so it may be larger than this read; the row offsets below use the
    // current pitch.
    if (rows.size() < pitch * mHeight)
        rows.resize(pitch * mHeight);
    gGL.ReadPixels(0, y, static_cast<GLsizei>(mWidth), static_cast<GLsizei>(mHeight), GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    for (UINT r = 0; r < mHeight; ++r)
        std::copy_n(&rows[(mHeight - 1 - r) * pitch], pitch, memory + r * pitch);
    return true;
}

// The reverse of ReadFramebuffer, with the same conditions: the pixels go into a temporary
// texture, and a blit turns them over on their way to the framebuffer.
bool IDirect3DSurface_Mac::WriteFramebuffer(const uint8_t* memory) {
    GLuint framebuffer = mFramebuffer;
    if (!framebuffer && mColorBuffer == GL_BACK && mDevice)
        framebuffer = mDevice->MacBackBufferFramebuffer();
    if (!framebuffer || !memory || (mFormat != D3DFMT_A8R8G8B8 && mFormat != D3DFMT_X8R8G8B8))
        return false;
    const FramebufferBindings keep;
    GLint bound = 0;
    // The temporary texture is bound directly and not through the device, so the previous 2D
    // binding must be restored at the end.
    gGL.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint texture = 0;
    gGL.GenTextures(1, &texture);
    gGL.BindTexture(GL_TEXTURE_2D, texture);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const auto w = static_cast<GLint>(mWidth);
    const auto h = static_cast<GLint>(mHeight);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, memory);
    GLuint read = 0;
    gGL.GenFramebuffers(1, &read);
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, read);
    gGL.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    const GLboolean scissor = gGL.IsEnabled(GL_SCISSOR_TEST);
    if (scissor)
        gGL.Disable(GL_SCISSOR_TEST);
    // The texture's row 0 is the memory's top row; GL rows go up from the bottom.
    const GLint y = static_cast<GLint>(mRenderHeight) - h;
    // With a render height of 768 and h = 600, y is 168 and source rows 0 to 600 map to 768 down
    // to 168, so the first row of memory lands in row 767, the top.
    gGL.BlitFramebuffer(0, 0, w, h, 0, y + h, w, y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissor)
        gGL.Enable(GL_SCISSOR_TEST);
    gGL.DeleteFramebuffers(1, &read);
    gGL.DeleteTextures(1, &texture);
    // Comes after the delete, which resets the binding of a bound texture to 0.
    gGL.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return true;
}
