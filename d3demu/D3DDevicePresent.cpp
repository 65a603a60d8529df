/*
 * Shows the finished back buffer by blitting the device's framebuffer to the context's default
 * framebuffer and swapping. Gamma ramps are reduced to one display level, and a file-wide flag
 * links SetGammaRamp to GammaCleanup, which puts the level back. The remaining methods answer from
 * values the device holds, ask its Direct3D object, or return a fixed result.
 */
#include "d3demu/D3DDevice.h"
#include "host/VXHostGL.h"
#include "shell/KRNHost.h"

using d3demu::gGL;

namespace {

// The system gamma saved when a device is made; a ramp set since is undone by GammaCleanup.
bool sGammaChanged = false;

} // namespace

// Writes a fixed level of 1.0, and does so only after SetGammaRamp has really changed the display.
// The flag belongs to the file and not to a device, so one call covers ramps set through several
// devices, and a second call does nothing.
void GammaCleanup() {
    if (!sGammaChanged)
        return;
    KRN::GetDisplayServices().SetGamma(1.0f);
    sGammaChanged = false;
}

HRESULT IDirect3DDevice_Mac::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
    // A device without a context reports success, so a caller's frame loop goes on as if the frame
    // had been shown.
    if (!mContext)
        return D3D_OK;
    // Both start at zero so that, if DrawableSize writes nothing, the size test below ends the
    // call before any GL work.
    int32_t width = 0;
    int32_t height = 0;
    mContext->DrawableSize(width, height);
    // A context without a drawable has nobody to show the back buffer to.
    if (width <= 0 || height <= 0)
        return D3D_OK;
    // The read and draw targets are bound apart: pixels come from the device's own framebuffer and
    // go to framebuffer 0, the context's default one.
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
    gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The rectangles, window and region passed by the caller are ignored: the whole back buffer is
    // stretched over the whole drawable. An 800 by 600 back buffer on a 1600 by 1200 drawable
    // turns each pixel into a 2 by 2 square, since GL_NEAREST doesn't blend neighbours.
    gGL.BlitFramebuffer(0, 0, static_cast<GLint>(mPresent.BackBufferWidth),
                        static_cast<GLint>(mPresent.BackBufferHeight), 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    mContext->SwapBuffers();
    // GL_FRAMEBUFFER sets the read and draw targets together. Without this, drawing after Present
    // would land in the window's framebuffer and miss the back buffer.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    return D3D_OK;
}

// Takes the high byte of entry 255 in each channel and averages the three. A full ramp ends in
// 65535, so each channel gives 255 and the level is 765 / 768, about 0.996. The other 255 entries
// of a channel have no effect, so a curve's shape is lost. A null ramp changes nothing.
void IDirect3DDevice_Mac::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP* ramp) {
    if (!ramp)
        return;
    // The host's gamma is one level for all channels: the ramp's top entries give it.
    const float level = ((ramp->red[255] >> 8) + (ramp->green[255] >> 8) + (ramp->blue[255] >> 8)) / (3 * 256.0f);
    // The flag is raised only when the display accepts the level; a refused call leaves
    // GammaCleanup nothing to undo.
    if (KRN::GetDisplayServices().SetGamma(level))
        sGammaChanged = true;
}

void IDirect3DDevice_Mac::GetGammaRamp(UINT, D3DGAMMARAMP*) {}

// The methods that answer without doing anything.
HRESULT IDirect3DDevice_Mac::TestCooperativeLevel() { return D3D_OK; }
// Returns the adapter's figure as it stands; nothing is subtracted here for textures the device
// has made.
UINT IDirect3DDevice_Mac::GetAvailableTextureMem() { return mDirect3D->GetMacAdapter(mAdapter).textureMemory; }
HRESULT IDirect3DDevice_Mac::EvictManagedResources() { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::GetDirect3D(IDirect3D9** direct3D) {
    if (!direct3D)
        return D3DERR_INVALIDCALL;
    // By COM rules the caller receives a reference of its own and must Release it.
    mDirect3D->AddRef();
    *direct3D = mDirect3D;
    return D3D_OK;
}
// Asked of the Direct3D object with the adapter and type kept by the device, so both objects
// report the same capabilities.
HRESULT IDirect3DDevice_Mac::GetDeviceCaps(D3DCAPS9* caps) { return mDirect3D->GetDeviceCaps(mAdapter, mDeviceType, caps); }
// Describes the back buffer, not the desktop: a 640 by 480 device answers 640 by 480 whatever the
// monitor is showing.
HRESULT IDirect3DDevice_Mac::GetDisplayMode(UINT, D3DDISPLAYMODE* mode) {
    if (!mode)
        return D3DERR_INVALIDCALL;
    *mode = D3DDISPLAYMODE{mPresent.BackBufferWidth, mPresent.BackBufferHeight, mPresent.FullScreen_RefreshRateInHz,
                           mPresent.BackBufferFormat};
    return D3D_OK;
}
HRESULT IDirect3DDevice_Mac::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    if (!parameters)
        return D3DERR_INVALIDCALL;
    *parameters = D3DDEVICE_CREATION_PARAMETERS{mAdapter, mDeviceType, mFocusWindow, mBehaviorFlags};
    return D3D_OK;
}
HRESULT IDirect3DDevice_Mac::SetCursorProperties(UINT, UINT, IDirect3DSurface9*) { return D3D_OK; }
void IDirect3DDevice_Mac::SetCursorPosition(int, int, DWORD) {}
// Direct3D defines the result as the earlier visibility, so a caller is told each time that the
// cursor was showing.
BOOL IDirect3DDevice_Mac::ShowCursor(BOOL) { return TRUE; }
// Present works through mContext alone, so a further swap chain is refused and the out pointer
// isn't written.
HRESULT IDirect3DDevice_Mac::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain9**) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice_Mac::GetRasterStatus(UINT, D3DRASTER_STATUS*) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::SetDialogBoxMode(BOOL) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::GetFrontBufferData(UINT, IDirect3DSurface9*) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) { return D3D_OK; }
// BeginScene and EndScene record nothing, so their pairing isn't checked here.
HRESULT IDirect3DDevice_Mac::BeginScene() { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::EndScene() { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::SetClipStatus(const D3DCLIPSTATUS9*) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::GetClipStatus(D3DCLIPSTATUS9*) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::ValidateDevice(DWORD*) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9**) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::GetVertexShaderConstantF(UINT, float*, UINT) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::SetVertexShaderConstantI(UINT, const int*, UINT) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::GetVertexShaderConstantI(UINT, int*, UINT) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::SetVertexShaderConstantB(UINT, const BOOL*, UINT) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::GetVertexShaderConstantB(UINT, BOOL*, UINT) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::SetPixelShaderConstantI(UINT, const int*, UINT) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::GetPixelShaderConstantI(UINT, int*, UINT) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::SetPixelShaderConstantB(UINT, const BOOL*, UINT) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::GetPixelShaderConstantB(UINT, BOOL*, UINT) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::SetStreamSourceFreq(UINT, UINT) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::GetStreamSourceFreq(UINT, UINT*) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::DeletePatch(UINT) { return D3D_OK; }
HRESULT IDirect3DDevice_Mac::CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) { return D3D_OK; }
