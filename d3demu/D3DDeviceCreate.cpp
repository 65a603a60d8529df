/*
 * Brings up, resizes and tears down a Direct3D 9 device that draws through OpenGL. Create records
 * the caller's settings, sets the display mode, then has createGLContext make a context and an
 * off-screen framebuffer that plays the back buffer. After that it asks the renderer what it can
 * do and writes the answers into both the device and the adapter's caps. Reset gives the same
 * framebuffer new storage and keeps the context. GL is reached through gGL, so the capability
 * queries have to follow LoadGL in createGLContext. mPresent, mSamples and mDepthFormat carry the
 * chosen form from creation to later rebuilds.
 */
#include "d3demu/D3DDevice.h"

#include <cstring>

#include "d3demu/D3DBuffers.h"
#include "d3demu/internal/D3DBufferForm.h"
#include "host/VXHostGL.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/KRNSystemVersion.h"
#include "shell/Win32Window.h"

using d3demu::gGL;

// One flag for the whole class, not one per device. Create clears it when the renderer rejects a
// negative fog start, and nothing here sets it back.
bool IDirect3DDevice_Mac::sNegativeFogStartAllowed = true;

namespace {

// Matches a whole name in a space-separated list. A plain substring search would find
// GL_EXT_texture inside GL_EXT_texture3D, so the characters on both sides of a hit must be a space
// or an end of the string. A null list has no extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    // A hit that fails the boundary test does not end the search: it resumes one character further
    // on, since the full name may still follow a longer one.
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// Formats outside the four named here give 0, and that 0 is passed on to SetGameDisplay as the
// depth.
int16_t ColorDepthOf(D3DFORMAT format) {
    if (format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5)
        return 16;
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
        return 32;
    return 0;
}

// Splits a depth format into the bit counts createGLContext starts from. An unlisted format,
// including an unset one, asks for 24 bits of depth and no stencil, so the framebuffer gets depth
// even when the caller names none.
void DepthStencilBits(D3DFORMAT format, GLint& depth, GLint& stencil) {
    switch (format) {
    case D3DFMT_D32:
        depth = 32, stencil = 0;
        break;
    case D3DFMT_D15S1:
        depth = 15, stencil = 1;
        break;
    case D3DFMT_D24S8:
        depth = 24, stencil = 8;
        break;
    case D3DFMT_D16:
        depth = 16, stencil = 0;
        break;
    default:
        depth = 24, stencil = 0;
        break;
    }
}

// On failure width and height keep the values they came with, so a caller that ignores the result
// still holds what was asked for.
bool WindowSize(HWND hwnd, UINT& width, UINT& height) {
    RECT rect{};
    if (!hwnd || !GetClientRect(hwnd, &rect))
        return false;
    width = static_cast<UINT>(rect.right - rect.left);
    height = static_cast<UINT>(rect.bottom - rect.top);
    return true;
}

} // namespace

GLStageState GetDefaultOpenGLState() {
    return GLStageState{};
}
GLTextureState GetDefaultOpenGLTexState() {
    return GLTextureState{};
}

IDirect3DDevice_Mac::IDirect3DDevice_Mac() {
    // These entries exist from the start because the state table is a map that is searched, not
    // indexed, when arrays are set up; a state with no entry reads there as 0.
    mRenderStates[D3DRS_SCISSORTESTENABLE] = 0;
    mRenderStates[D3DRS_COLORVERTEX] = 1;
    mRenderStates[D3DRS_DIFFUSEMATERIALSOURCE] = 0;
    mRenderStates[D3DRS_AMBIENTMATERIALSOURCE] = 0;
    mRenderStates[D3DRS_SPECULARMATERIALSOURCE] = 0;
    mRenderStates[D3DRS_EMISSIVEMATERIALSOURCE] = 0;
    for (int s = 0; s < kStageCount; ++s) {
        DWORD* words = mStageStates[s];
        // Stage 0 modulates and the later ones are disabled, so a fresh device applies a single
        // texture until the program sets up more stages.
        words[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        words[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        words[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        words[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        words[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        words[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Stage s reads coordinate set s. The same default goes into mTexCoordSet, which is what
        // the array set-up consults, so the two must start out equal.
        words[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
        words[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        words[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        words[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        words[D3DTSS_CONSTANT] = 0xFFFFFFFF;
        mTexCoordSet[s] = static_cast<UINT>(s);
    }
    for (auto& sampler : mSamplerStates) {
        sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    mWorld = mView = mProjection = Identity();
    // Both light tables start with the same marker, in place of an index that could be taken for a
    // real slot.
    for (int32_t& slot : mLightSlot)
        slot = kLightNeverPlaced;
    for (int32_t& entry : mGLLights)
        entry = kLightNeverPlaced;
}

// References are dropped while the GL context still exists; the context goes next and mDirect3D
// last. The members are tested one by one because Create may have stopped early and left some of
// them null.
IDirect3DDevice_Mac::~IDirect3DDevice_Mac() {
    GammaCleanup();
    // The swap chain can outlive the device, so it is told to forget its pointer here.
    if (mSwapChain)
        mSwapChain->MacSetDevice(nullptr);
    for (IDirect3DBaseTexture_Mac*& texture : mTextures) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    ReleaseStreams();
    if (mUPVertices)
        mUPVertices->Release();
    if (mUPIndices)
        mUPIndices->Release();
    // The render target and the back buffer are often the same surface, but each member holds its
    // own reference, so both are released.
    if (mRenderTarget)
        mRenderTarget->Release();
    if (mDepthStencil)
        mDepthStencil->Release();
    if (mBackBuffer)
        mBackBuffer->Release();
    destroyGLContext();
    if (mDirect3D)
        mDirect3D->Release();
}

HRESULT IDirect3DDevice_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<IDirect3DDevice9>(this, riid, object, {&IID_IUnknown, &IID_IDirect3DDevice9});
}

// Fails without undoing its work: whatever was stored before an error stays in the members, and
// the destructor releases it. The adapter is checked before mDirect3D is taken, so a bad adapter
// number leaves the device untouched.
HRESULT IDirect3DDevice_Mac::Create(IDirect3D_Mac* direct3D, UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                    DWORD behaviorFlags, const D3DPRESENT_PARAMETERS* parameters) {
    if (adapter >= direct3D->GetAdapterCount())
        return D3DERR_INVALIDCALL;
    mDirect3D = direct3D;
    mDirect3D->AddRef();
    mAdapter = adapter;
    mDeviceType = type;
    mFocusWindow = focusWindow;
    mBehaviorFlags = behaviorFlags;
    // This is a copy, so the sizes filled in below are not written back to the caller's structure.
    mPresent = *parameters;
    D3DAdapterRecord& record = mDirect3D->GetMacAdapter(adapter);
    if (!record.caps)
        return D3DERR_INVALIDCALL;

    const int16_t depth = ColorDepthOf(mPresent.BackBufferFormat);
    mWindow = mPresent.hDeviceWindow ? mPresent.hDeviceWindow : mFocusWindow;
    // One zero dimension is enough to replace both. A windowed request for 800 by 0 over a 640 by
    // 480 client area becomes 640 by 480.
    if (mPresent.Windowed && (mPresent.BackBufferWidth == 0 || mPresent.BackBufferHeight == 0))
        WindowSize(mWindow, mPresent.BackBufferWidth, mPresent.BackBufferHeight);
    GameDisplay::SetGameDisplay(mPresent.Windowed ? GameDisplay::kModeWindow : GameDisplay::kModeFullScreen,
                                record.displayId, static_cast<int16_t>(mPresent.BackBufferWidth),
                                static_cast<int16_t>(mPresent.BackBufferHeight), depth, 0,
                                POINT{GameDisplay::kLocationNotSet, GameDisplay::kLocationNotSet},
                                mPresent.Windowed ? 3u : 1u, 0);

    if (const HRESULT result = createGLContext(); result != D3D_OK)
        return result;

    mBackBuffer = new IDirect3DSurface_Mac();
    mBackBuffer->AddRef();
    mBackBuffer->MacSetBackBuffer(this, mPresent.BackBufferFormat, mPresent.BackBufferWidth,
                                  mPresent.BackBufferHeight);
    // A second reference to the back buffer, held separately so that the render target can be
    // swapped without losing the back buffer.
    mRenderTarget = mBackBuffer;
    mRenderTarget->AddRef();
    mViewport = D3DVIEWPORT9{0, 0, mPresent.BackBufferWidth, mPresent.BackBufferHeight, 0.0f, 0.0f};

    // Failure here is not fatal: mDepthStencil stays as it was and creation goes on. The
    // framebuffer's own depth storage was already made by createGLContext and does not depend on
    // this flag.
    if (mPresent.EnableAutoDepthStencil) {
        IDirect3DSurface9* surface = nullptr;
        if (CreateDepthStencilSurface(mPresent.BackBufferWidth, mPresent.BackBufferHeight,
                                      mPresent.AutoDepthStencilFormat, D3DMULTISAMPLE_NONE, 0, FALSE,
                                      &surface, nullptr) == D3D_OK)
            mDepthStencil = dynamic_cast<IDirect3DSurface_Mac*>(surface);
    }
    const RECT scissor{0, 0, static_cast<LONG>(mPresent.BackBufferWidth),
                       static_cast<LONG>(mPresent.BackBufferHeight)};
    SetScissorRect(&scissor);

    // Either string may come back null. HasExtension then answers false, and the renderer name is
    // treated as empty below.
    const char* extensions = reinterpret_cast<const char*>(gGL.GetString(GL_EXTENSIONS));
    const char* renderer = reinterpret_cast<const char*>(gGL.GetString(GL_RENDERER));
    mHasAnisotropic = HasExtension(extensions, "GL_EXT_texture_filter_anisotropic");
    mHasTransformHint = HasExtension(extensions, "GL_APPLE_transform_hint");
    mHasLODBias = HasExtension(extensions, "GL_EXT_texture_lod_bias");
    // The installer's form keeps every vertex buffer in memory, whatever the context offers.
    mHasBufferObjects =
        !VertexBuffersInMemoryOnly() && HasExtension(extensions, "GL_ARB_vertex_buffer_object");
    MacNoteDeviceMade();
    mHasMirroredRepeat = HasExtension(extensions, "GL_ARB_texture_mirrored_repeat");
    mHasMultisample = HasExtension(extensions, "GL_ARB_multisample");
    mHasMultisampleHint = HasExtension(extensions, "GL_NV_multisample_filter_hint");
    mHasProjectedTextures = KRN::mGestaltOSVersion >= 0x1020;
    mHasTextureCompression = HasExtension(extensions, "GL_ARB_texture_compression");
    // The same feature goes by two names, and either one will do.
    mHasRectangleTextures = HasExtension(extensions, "GL_EXT_texture_rectangle") ||
                            HasExtension(extensions, "GL_ARB_texture_rectangle");
    const std::string rendererText = renderer ? renderer : "";
    // The search is case-sensitive and tries ATI first. A name with "NVIDIA" in it gives 1, and
    // one with neither word gives 0xFFFF.
    mRendererKind = rendererText.find("ATI") != std::string::npos      ? 2
                    : rendererText.find("NVIDIA") != std::string::npos ? 1
                                                                       : 0xFFFF;

    // This enum belongs to the extension. Asking for it without the extension would raise a GL
    // error and leave mMaxAnisotropy unset.
    if (mHasAnisotropic)
        gGL.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &mMaxAnisotropy);
    // The vendor transform and multisample-filter hints do not exist on this host's GL.

    GLint units = 0;
    GLint size = 0;
    gGL.GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    gGL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // Capped at kStageCount because per-stage arrays such as mTexCoordSet are walked up to this
    // count. A renderer with more units would otherwise run past them.
    mUnitCount = static_cast<UINT>(std::min(units, kStageCount));
    // A reference into the adapter's record, not a copy: what is written below stays visible to
    // whoever reads that adapter's caps later.
    D3DCAPS9& caps = *record.caps;
    if (mHasProjectedTextures)
        caps.TextureCaps |= D3DPTEXTURECAPS_PROJECTED;
    caps.MaxSimultaneousTextures = static_cast<DWORD>(units);
    caps.MaxTextureWidth = caps.MaxTextureHeight = static_cast<DWORD>(size);
    if (mHasLODBias)
        caps.RasterCaps |= D3DPRASTERCAPS_MIPMAPLODBIAS;
    if (mHasAnisotropic)
        caps.MaxAnisotropy = static_cast<DWORD>(mMaxAnisotropy);

    GLint lights = 0;
    gGL.GetIntegerv(GL_MAX_LIGHTS, &lights);
    mMaxLights = static_cast<UINT>(std::min(lights, kLightCount));
    mMaxVertexShaderConstants = std::min<UINT>(caps.MaxVertexShaderConst, 1024);

    // Probes by trying: a negative start is set, and an error means the renderer refuses it. The
    // value goes back to 0 afterwards so the probe leaves no fog setting behind.
    gGL.Fogf(GL_FOG_START, -500.0f);
    if (gGL.GetError() != GL_NO_ERROR)
        sNegativeFogStartAllowed = false;
    gGL.Fogf(GL_FOG_START, 0.0f);
    gGL.Disable(GL_NORMALIZE);

    MacClearGLBuffers();
    return D3D_OK;
}

// Callable again at any time with the context current. The object names are made once and reused,
// while the storage is specified anew for the given size, which is what lets the depth fallback
// and Reset share it. It leaves the framebuffer bound and returns whether it is complete.
bool IDirect3DDevice_Mac::BuildBackBuffer(UINT width, UINT height) {
    if (!mFramebuffer) {
        gGL.GenFramebuffers(1, &mFramebuffer);
        gGL.GenRenderbuffers(1, &mColorBuffer);
    }
    gGL.BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    gGL.BindRenderbuffer(GL_RENDERBUFFER, mColorBuffer);
    // With mSamples at 0 this allocates ordinary single-sampled storage, so one call serves both
    // cases.
    gGL.RenderbufferStorageMultisample(GL_RENDERBUFFER, mSamples, GL_RGBA8, static_cast<GLsizei>(width),
                                       static_cast<GLsizei>(height));
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColorBuffer);
    if (mDepthFormat) {
        if (!mDepthBuffer)
            gGL.GenRenderbuffers(1, &mDepthBuffer);
        gGL.BindRenderbuffer(GL_RENDERBUFFER, mDepthBuffer);
        gGL.RenderbufferStorageMultisample(GL_RENDERBUFFER, mSamples, mDepthFormat,
                                           static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        // The packed format has to go on the combined attachment point; on the plain depth point
        // its stencil half would not be usable.
        const bool stencil = mDepthFormat == GL_DEPTH24_STENCIL8;
        gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER,
                                    stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                    GL_RENDERBUFFER, mDepthBuffer);
    }
    gGL.BindRenderbuffer(GL_RENDERBUFFER, 0);
    // Drains errors raised by storage the renderer could not give, so a later GetError does not
    // report them. The completeness test below decides the outcome.
    while (gGL.GetError() != GL_NO_ERROR) {
    }
    return gGL.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Needs the context current. The names are zeroed so that the next BuildBackBuffer generates new
// ones instead of binding deleted ones.
void IDirect3DDevice_Mac::DestroyBackBuffer() {
    if (mFramebuffer) {
        gGL.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gGL.DeleteFramebuffers(1, &mFramebuffer);
    }
    if (mColorBuffer)
        gGL.DeleteRenderbuffers(1, &mColorBuffer);
    if (mDepthBuffer)
        gGL.DeleteRenderbuffers(1, &mDepthBuffer);
    mFramebuffer = mColorBuffer = mDepthBuffer = 0;
}

// Builds a projection with pixel coordinates and y running down, as Direct3D counts them, and
// keeps it in m2DProjection. For a height of 480, y = 0 is moved to -480, flipped to 480 and lands
// on the top edge; y = 480 becomes 0, the bottom edge.
void IDirect3DDevice_Mac::Build2DProjection(UINT width, UINT height) {
    gGL.MatrixMode(GL_PROJECTION);
    gGL.LoadIdentity();
    gGL.Ortho(0, width, 0, height, -1, 1);
    gGL.Scalef(1, -1, 1);
    gGL.Translatef(0, -static_cast<float>(height), 0);
    gGL.GetFloatv(GL_PROJECTION_MATRIX, m2DProjection);
    // Untransformed vertices go through the device's own projection (identity until the program sets
    // one), so that what is drawn agrees with GetTransform; in 2D mode it waits one level down.
    if (!is2DRendering())
        gGL.LoadMatrixf(&mProjection.m[0][0]);
}

// Starts from scratch on every call, dropping an earlier context first. On failure no context is
// left behind, so mContext being set means the framebuffer was built.
HRESULT IDirect3DDevice_Mac::createGLContext() {
    destroyGLContext();
    // The remembered arrays describe the old context, and a new one has none of them set.
    mArrayInputsValid = false;
    GLint depth = 0;
    GLint stencil = 0;
    DepthStencilBits(mPresent.AutoDepthStencilFormat, depth, stencil);
    // Odd requests are rounded down to a count used here: 5 becomes 2 and 9 becomes 4. Types not
    // listed, such as 3 or 8 samples, get no multisampling.
    switch (mPresent.MultiSampleType) {
    case D3DMULTISAMPLE_2_SAMPLES:
    case D3DMULTISAMPLE_5_SAMPLES:
        mSamples = 2;
        break;
    case D3DMULTISAMPLE_4_SAMPLES:
    case D3DMULTISAMPLE_9_SAMPLES:
        mSamples = 4;
        break;
    case D3DMULTISAMPLE_6_SAMPLES:
        mSamples = 6;
        break;
    default:
        mSamples = 0;
        break;
    }

    // The context draws into the device window when it is a host window; otherwise (windows that
    // live only in memory) into a hidden drawable of its own.
    HWND_Mac* record = HWND_Mac::FromHandle(mWindow);
    if (record && record->HostWindow())
        mContext = vx::host::CreateWindowGLContext(*record->HostWindow(), {});
    // Also reached when the window context could not be made, not just when there is no host
    // window.
    if (!mContext)
        mContext = vx::host::CreateHeadlessGLContext({});
    if (!mContext || !d3demu::LoadGL(*mContext)) {
        mContext.reset();
        return D3DERR_INVALIDCALL;
    }

    // The back buffer: a framebuffer of the device's own, with the depth the format asks for or
    // the next smaller one the renderer has.
    for (;;) {
        // Any stencil request selects the packed format, so D15S1 is given 24 and 8 bits. Without
        // stencil the depth steps down: D32 tries 32, then 24, then 16, and fails after that. A
        // packed format gets a single try.
        mDepthFormat = stencil > 0   ? GL_DEPTH24_STENCIL8
                       : depth >= 32 ? GL_DEPTH_COMPONENT32
                       : depth >= 24 ? GL_DEPTH_COMPONENT24
                       : depth > 0   ? GL_DEPTH_COMPONENT16
                                     : 0;
        if (BuildBackBuffer(mPresent.BackBufferWidth, mPresent.BackBufferHeight))
            break;
        if (stencil == 0 && depth >= 24) {
            depth = depth >= 32 ? 24 : 16;
            continue;
        }
        destroyGLContext();
        return D3DERR_INVALIDCALL;
    }
    // The renderer may grant other sizes than were asked for, so the real ones are read back.
    // Stencil is queried just for the packed format, since otherwise nothing is attached there.
    mDepthBits = 0;
    mStencilBits = 0;
    if (mDepthFormat) {
        gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &mDepthBits);
        if (mDepthFormat == GL_DEPTH24_STENCIL8)
            gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                                    GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &mStencilBits);
    }
    mCurrentBuffer = GL_BACK;

    // Must come before Build2DProjection, which checks the 2D flag to decide whether to load the
    // device's own projection.
    set2DRendering(false);
    ApplyGLViewport(0, 0, static_cast<GLsizei>(mPresent.BackBufferWidth),
                    static_cast<GLsizei>(mPresent.BackBufferHeight));
    Build2DProjection(mPresent.BackBufferWidth, mPresent.BackBufferHeight);

    GLint previous = 0;
    gGL.GetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    // A single white texel. Limiting the levels to 0 makes the texture complete without mipmaps,
    // and the earlier binding is put back afterwards.
    gGL.GenTextures(1, &mWhiteTexture);
    gGL.BindTexture(GL_TEXTURE_2D, mWhiteTexture);
    const uint32_t white = 0xFFFFFFFF;
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gGL.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return D3D_OK;
}

void IDirect3DDevice_Mac::destroyGLContext() {
    if (!mContext)
        return;
    // Deletions act on the current context, so this one is made current before its objects go.
    mContext->MakeCurrent();
    DestroyBackBuffer();
    // The 2D flags are keyed by the context's address. The entry goes before the context is freed,
    // or a new context at the same address would inherit it.
    m2D.erase(mContext.get());
    mContext->DoneCurrent();
    mContext.reset();
}

// Values other than GL_BACK leave the binding unchanged.
void IDirect3DDevice_Mac::MacDrawToBuffer(GLenum buffer) {
    if (buffer == GL_BACK)
        gGL.BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
}

// Resizes within the existing context. If size, format and windowed flag are as before, it returns
// at once and changes to other fields are not stored.
HRESULT IDirect3DDevice_Mac::Reset(D3DPRESENT_PARAMETERS* parameters) {
    if (!parameters)
        return D3DERR_INVALIDCALL;
    if (parameters->BackBufferWidth == mPresent.BackBufferWidth &&
        parameters->BackBufferHeight == mPresent.BackBufferHeight &&
        parameters->BackBufferFormat == mPresent.BackBufferFormat &&
        parameters->Windowed == mPresent.Windowed)
        return D3D_OK;
    if (mContext)
        gGL.Finish();
    D3DPRESENT_PARAMETERS next = *parameters;
    // The comparison above saw the raw zeros, so a windowed 0 by 0 request does not match the
    // stored size and gets here, where the client area is measured again.
    if (next.Windowed && (next.BackBufferWidth == 0 || next.BackBufferHeight == 0))
        WindowSize(mWindow, next.BackBufferWidth, next.BackBufferHeight);
    const D3DAdapterRecord& record = mDirect3D->GetMacAdapter(mAdapter);
    GameDisplay::SetGameDisplay(
        next.Windowed ? GameDisplay::kModeWindow : GameDisplay::kModeFullScreen, record.displayId,
        static_cast<int16_t>(next.BackBufferWidth), static_cast<int16_t>(next.BackBufferHeight),
        ColorDepthOf(next.BackBufferFormat), 0,
        POINT{GameDisplay::kLocationNotSet, GameDisplay::kLocationNotSet}, next.Windowed ? 3u : 1u, 0);
    const UINT width = next.BackBufferWidth;
    const UINT height = next.BackBufferHeight;
    // The back buffer keeps the depth, stencil and samples creation settled on.
    mPresent = next;
    mViewport.Width = width;
    mViewport.Height = height;
    if (mContext) {
        BuildBackBuffer(width, height);
        ApplyGLViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        Build2DProjection(width, height);
        gGL.DepthRange(0, 1);
    }
    // The surface object is kept and resized, so pointers to it stay valid.
    mBackBuffer->MacResize(width, height);
    // A render target the program had set is dropped in favour of the back buffer, with the
    // reference moved along.
    if (mRenderTarget != mBackBuffer) {
        if (mRenderTarget)
            mRenderTarget->Release();
        mRenderTarget = mBackBuffer;
        mRenderTarget->AddRef();
    }
    if (mCurrentBuffer != GL_BACK) {
        MacDrawToBuffer(GL_BACK);
        mCurrentBuffer = GL_BACK;
    }
    // New renderbuffer storage has undefined contents, so it is cleared before anything draws.
    if (mContext)
        MacClearGLBuffers();
    return D3D_OK;
}
