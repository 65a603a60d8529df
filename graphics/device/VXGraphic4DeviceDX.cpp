/*
 * Runs one adapter's Direct3D 9 device from creation through drawing and recovery to shutdown.
 * Init must come first, because it builds the monitor, enumeration, resource manager and state
 * objects that the rest uses; Setup then stores a request in mParam and has the device made from
 * it. Canvas notifications arrive in HandleNotification and lead to a frame, a recovery attempt or
 * a resize. Failed Direct3D calls become exceptions in Check, and RenderFrame turns them back into
 * a result code that picks the recovery. The methods share mDevice, mLost, mBusy and mSceneCount,
 * and these decide what a call may do at a given moment.
 */
#include "graphics/device/VXGraphic4DeviceDX.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "files/KJTextODSStream.h"
#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DisplayMonitorW32.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "shell/Win32Kernel.h"

namespace nVXGraphic4 {
namespace {

// The interface ids that hand out the Direct3D objects behind a vertex buffer and a declaration.
constexpr uint32_t kVertexBufferDirect3DIID = 0x0998D7E9;
constexpr uint32_t kDeclarationDirect3DIID = 0x8B448B4C;
constexpr uint32_t kProcessVerticesFlags = 0x1800;

// Stricter than a test for failure: a success code other than D3D_OK, such as 1, throws as well.
void Check(HRESULT result) {
    if (result != D3D_OK) {
        throw nKJGraphic4::cD3DException(result);
    }
}

// The reference that GetSystemService hands out is given back at once, so callers get a borrowed
// pointer and must not release it. Null means that there is no framework or no such service.
cIGraphicSystemDX* GraphicSystemDX() {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr || !framework->GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID, &out) ||
        out == nullptr) {
        return nullptr;
    }
    auto* system = static_cast<cIGraphicSystemDX*>(out);
    system->Release();
    return system;
}

// The type id is tested before the cast, so a colour format or a null format counts as having no
// stencil bits.
int32_t StencilBitsOf(const cIPixelFormat* format) {
    if (format == nullptr || format->TypeIID() != cIPixelFormatDepthStencil::kIID) {
        return 0;
    }
    return static_cast<const cIPixelFormatDepthStencil*>(format)->StencilBits();
}

} // namespace

cDeviceDX::cDeviceDX() {
    mParam.backbufferCount = 1;
}

cDeviceDX::~cDeviceDX() {
    if (mDevice != nullptr) {
        // An exception must not leave a destructor. If Shutdown stops halfway, the lines after
        // this block still release what it had not reached.
        try {
            Shutdown();
        } catch (const cIVXExceptionBase&) {
            // A device going away cannot report anything more.
        }
    }
    DropSurfaces();
    mState = nullptr;
    mManager = nullptr;
    mEnum = nullptr;
    mMonitor = nullptr;
    if (mDevice != nullptr) {
        mDevice->Release();
        mDevice = nullptr;
    }
}

// Borrowed like the graphic system above: the caller must not release the canvas, and must expect
// null when there is none.
cICanvasW32* cDeviceDX::Canvas() {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr || !framework->GetSystemService(cICanvas::kServiceID, cICanvasW32::kIID, &out) ||
        out == nullptr) {
        return nullptr;
    }
    auto* canvas = static_cast<cICanvasW32*>(out);
    canvas->Release();
    return canvas;
}

bool cDeviceDX::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == kIDeviceIID || iid == cIDeviceDX::kIID) {
        *out = static_cast<cIDeviceDX*>(this);
        AddRef();
        return true;
    }
    // The out pointer is written even when no device exists, so the caller then gets null together
    // with false.
    if (iid == kDirect3DDeviceIID) {
        *out = mDevice;
        return mDevice != nullptr;
    }
    return tBehavior::QueryInterface(iid, out);
}

void cDeviceDX::HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                                   nVXEvent::cIAbstractBehaviorType* sender) {
    // The base class sees each notification first; the two canvas events are then copied into
    // their typed form before they are handled.
    tBehavior::HandleNotification(attribute, index, body, sender);
    if (attribute == nEvents::kCanvasEvent.id) {
        cCanvasEvent event;
        event.Assign(body);
        HandleCanvasEvent(event.kind);
    } else if (attribute == nEvents::kCanvasSizeMoveEvent.id) {
        cCanvasSizeMoveEvent event;
        event.Assign(body);
        HandleCanvasSizeMoveEvent(event);
    }
}

bool cDeviceDX::Init(uint32_t adapter) {
    try {
        cIGraphicSystemDX* system = GraphicSystemDX();
        IDirect3D9* direct3D = system != nullptr ? system->Direct3D(D3DDEVTYPE_HAL) : nullptr;
        HMONITOR handle = direct3D != nullptr ? direct3D->GetAdapterMonitor(adapter) : nullptr;
        cKJAutoRefCount<cIDisplayMonitorW32> monitor;
        cIVXFrameWork* framework = KJGetFramework();
        cIVXCOM* com = framework != nullptr ? framework->GetCOMObject() : nullptr;
        // Without a graphic system the monitor handle is null, but a monitor object is still made,
        // so mMonitor is set for the enumeration that follows.
        if (com == nullptr ||
            !com->GetClassObject(cDisplayMonitorW32::kCLSID, cIDisplayMonitorW32::kIID, monitor.AsPPVoidParam())) {
            // The class is not registered with this framework: the library's own.
            monitor = new cDisplayMonitorW32();
        }
        monitor->Init(handle);
        mMonitor = monitor;
        mAdapter = adapter;
        // The order matters: the enumeration's constructor reads the adapter and may throw, which
        // makes Init return false, and the state object takes the finished enumeration as an
        // argument.
        mEnum = new cDeviceEnumDX(adapter, this);
        mManager = new cDeviceResourceManagerDX(this);
        mState = new cDeviceStateDX(this, mEnum);
    } catch (const nKJGraphic4::cD3DException&) {
        return false;
    }
    // This has to wait until mMonitor is set, because filling the display modes asks this device
    // for the monitor's physical aspect. It also stands outside the try block, so an exception
    // from it reaches the caller.
    mEnum->Setup(nullptr, mParam.configFlags);
    return true;
}

bool cDeviceDX::Setup(const cDeviceSetupParam& param) {
    // Changed configuration flags force a full teardown. With equal flags the current device is
    // kept, and CreateOrResetDevice can work on it.
    if (param.configFlags != mParam.configFlags) {
        Shutdown();
    }
    mParam = param;
    const bool existed = mDevice != nullptr;
    if (CreateOrResetDevice()) {
        return true;
    }
    // A device that was already there gets a second chance: it is torn down and a new one is made
    // from the same request. When none existed, the first attempt was already a fresh creation, so
    // it is not repeated.
    if (existed) {
        Shutdown();
        if (CreateOrResetDevice()) {
            return true;
        }
    }
    // Leaves no device and clears mLost, so later paint and timer events do not try again by
    // themselves.
    Shutdown();
    return false;
}

bool cDeviceDX::Configure(uint32_t flags) {
    if (flags == mParam.configFlags) {
        return true;
    }
    if (IsOperational() && !mLost) {
        // The flags are changed in a copy because Setup compares them with mParam to find out
        // whether a teardown is needed. Changing mParam here would hide the difference.
        cDeviceSetupParam param = mParam;
        param.configFlags = flags;
        return Setup(param);
    }
    if (mEnum) {
        mEnum->Setup(nullptr, mParam.configFlags);
    }
    return true;
}

void cDeviceDX::DeferredSetup(const cDeviceSetupParam& param) {
    // Shutdown has to come first because it clears mLost. EnterLostState then sets it again, and
    // the combination of no device and mLost is what makes HandleCanvasEvent create the device
    // later.
    Shutdown();
    mParam = param;
    EnterLostState();
}

void cDeviceDX::EnterLostState() {
    // Makes repeated calls harmless: listeners hear of one loss once, however many paint events
    // find the device still lost.
    if (mLost) {
        return;
    }
    mLost = true;
    SendDeviceEvent(cDeviceEvent::kLost);
    if (cICanvasW32* canvas = Canvas()) {
        canvas->Clear();
    }
}

void cDeviceDX::QuiesceState() {
    if (mSceneCount != 0) {
        Check(mDevice->EndScene());
    }
    if (mState) {
        mState->ResetToDefaultState(kCategoryAll);
        mState->CommitState(kCategoryAll);
    }
}

// With the count at zero, Backbuffer answers null for any index until surfaces are bound again.
void cDeviceDX::DropSurfaces() {
    for (auto& surface : mBackbuffers) {
        surface = nullptr;
    }
    mNumBackbuffers = 0;
    mDepthStencil = nullptr;
}

void cDeviceDX::Shutdown() {
    cICanvasW32* canvas = Canvas();
    if (WasSetup() && canvas != nullptr) {
        canvas->BlockDeviceInputEvents(true);
    }
    // Must happen before mBusy is set, since IsOperational is false from then on. Listeners are
    // told while the Direct3D device still exists, so they can let go of what they made with it.
    if (IsOperational()) {
        QuiesceState();
        SendDeviceEvent(cDeviceEvent::kAboutToShutdown);
    }
    FlushDriverCommandQueue();
    // While this is set, HandleCanvasEvent ignores paint and timer events, so an event that
    // arrives during the teardown cannot render or recreate the device.
    mBusy = true;
    if (mManager) {
        mManager->Shutdown();
    }
    if (mState) {
        mState->Shutdown();
    }
    if (mEnum) {
        // Setting the enumeration up without a device makes it drop its device pointer before the
        // device is released below.
        mEnum->Setup(nullptr, mParam.configFlags);
    }
    DropSurfaces();
    if (mDevice != nullptr) {
        // The member is cleared before the release, so code reached from the release finds no
        // device instead of a dying one.
        IDirect3DDevice9* device = mDevice;
        mDevice = nullptr;
        device->Release();
    }
    mFullscreen = mLost = mResetFailed = mBusy = false;
    if (canvas != nullptr) {
        canvas->SetFullscreen(false);
        canvas->Clear();
    }
}

void cDeviceDX::SendDeviceEvent(uint32_t kind) {
    SendNotification(nEvents::kDeviceEvent.id, 0, cDeviceEvent(kind));
}

void cDeviceDX::SendSceneEvent(uint32_t phase) {
    SendNotification(nEvents::kDeviceRenderSceneEvent.id, 0, cDeviceRenderSceneEvent(phase));
}

void cDeviceDX::RenderFrame(HRESULT& result) {
    try {
        SendSceneEvent(cDeviceRenderSceneEvent::kBeforeScene);
        BeginRender();
        SendSceneEvent(cDeviceRenderSceneEvent::kInScene);
        EndRender();
        SendSceneEvent(cDeviceRenderSceneEvent::kAfterScene);
        // The result goes back through the reference, so a loss noticed by Present is dealt with
        // in the same canvas event.
        result = mDevice->Present(nullptr, nullptr, nullptr, nullptr);
        if ((mParam.configFlags & kDeviceConfigFlushAfterPresent) != 0) {
            FlushDriverCommandQueue();
        }
    } catch (const nKJGraphic4::cD3DException& error) {
        // An exception inside the scene leaves the count above zero. It is reset and the scene
        // closed, or the next BeginRender would take itself for a nested call and never begin a
        // scene. The result of this EndScene is ignored because the first error is the one to
        // report.
        if (mSceneCount != 0) {
            mSceneCount = 0;
            if (mDevice != nullptr) {
                mDevice->EndScene();
            }
        }
        result = error.Result();
    }
}

void cDeviceDX::HandleCanvasEvent(uint32_t kind) {
    if ((kind != cCanvasEvent::kPaint && kind != cCanvasEvent::kTimer) || mBusy) {
        return;
    }
    if (mDevice == nullptr) {
        // No device but marked as lost is the state that DeferredSetup leaves behind. Without the
        // mark the device was never set up or was shut down, and nothing is done.
        if (mLost && !CreateOrResetDevice()) {
            EnterLostState();
            // Pauses a tenth of a second so that repeated events do not retry in a tight loop.
            Sleep(100);
        }
        return;
    }
    HRESULT result = mDevice->TestCooperativeLevel();
    // Timer events get as far as the recovery below but do not draw.
    if (kind == cCanvasEvent::kPaint && result == D3D_OK && !mLost) {
        RenderFrame(result);
    }
    if (result == kD3DErrDeviceLost) {
        EnterLostState();
        Sleep(100);
    } else if (result == kD3DErrDeviceNotReset) {
        if (!CreateOrResetDevice()) {
            EnterLostState();
        }
    } else if (result == kD3DErrDriverInternalError) {
        // A driver error gets one attempt at making the device work again. If that fails, the
        // error is thrown to the caller instead of being treated as a loss.
        if (!CreateOrResetDevice()) {
            throw cError(cError::kInternalDriverError);
        }
    }
}

void cDeviceDX::HandleCanvasSizeMoveEvent(const cCanvasSizeMoveEvent& event) {
    // While the user is still dragging the frame no reset is done, which spares one reset per
    // step. A minimized window has no useful client size to reset to.
    if (!IsOperational() || mLost ||
        (event.flags & (cCanvasSizeMoveEvent::kInSizeMove | cCanvasSizeMoveEvent::kMinimized)) != 0) {
        return;
    }
    cISurface* backbuffer = Backbuffer(0);
    // An event from 100,100 to 900,700 asks for 800 by 600; if back buffer 0 already has that
    // size, the costly reset is skipped.
    if (backbuffer != nullptr && backbuffer->Width() == event.right - event.left &&
        backbuffer->Height() == event.bottom - event.top) {
        return;
    }
    if (!CreateOrResetDevice()) {
        EnterLostState();
    }
}

bool cDeviceDX::BeginRender() {
    // Calls may nest: the outermost one commits the pending state and begins the Direct3D scene,
    // and inner ones just count. Each needs a matching EndRender.
    if (++mSceneCount == 1) {
        mState->CommitState(kCategoryAll);
        Check(mDevice->BeginScene());
    }
    return true;
}

void cDeviceDX::EndRender() {
    // An unmatched call is ignored; the unsigned count would otherwise wrap from 0 to 4294967295.
    if (mSceneCount == 0) {
        return;
    }
    if (--mSceneCount == 0) {
        Check(mDevice->EndScene());
    }
}

void cDeviceDX::DrawPrimitives(tPrimType type, uint32_t primitiveCount, uint32_t startVertex) {
    const int64_t threshold = mManager->BalanceManagedTexturesMemoryInfo().threshold;
    // Textures are rebalanced before drawing once memory or resolution has drifted past the
    // threshold in either direction. Widening to 64 bits first lets abs handle the most negative
    // 32-bit value.
    if (std::abs(int64_t{mManager->MemoryChange()}) > threshold ||
        std::abs(int64_t{mManager->ResolutionChange()}) > threshold) {
        mManager->BalanceTextureMemory();
    }
    if (mState->AnyPending()) {
        mState->CommitState(kCategoryAll);
    }
    // This type counts from 0 while D3DPRIMITIVETYPE counts from 1, so 0 becomes D3DPT_POINTLIST.
    Check(mDevice->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(type + 1), startVertex, primitiveCount));
}

void cDeviceDX::DrawPrimitivesIndexed(tPrimType type, uint32_t primitiveCount, uint32_t baseVertexIndex,
                                      uint32_t minVertexIndex, uint32_t vertexCount, uint32_t startIndex) {
    if (mState->AnyPending()) {
        mState->CommitState(kCategoryAll);
    }
    Check(mDevice->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(type + 1), static_cast<INT>(baseVertexIndex),
                                        minVertexIndex, vertexCount, startIndex, primitiveCount));
}

void cDeviceDX::ProcessVertices(uint32_t sourceStart, uint32_t destIndex, uint32_t vertexCount,
                                cIDynamicVertexBuffer* destination, cIVertexDeclaration* declaration) {
    mState->SetTempProcessVerticesState();
    void* buffer = nullptr;
    void* d3dDeclaration = nullptr;
    if (destination != nullptr) {
        destination->QueryInterface(kVertexBufferDirect3DIID, &buffer);
    }
    if (declaration != nullptr) {
        declaration->QueryInterface(kDeclarationDirect3DIID, &d3dDeclaration);
    }
    // The result is kept instead of checked at once, so that the temporary state is undone even
    // when the call fails.
    const HRESULT result =
        mDevice->ProcessVertices(sourceStart, destIndex, vertexCount, static_cast<IDirect3DVertexBuffer9*>(buffer),
                                 static_cast<IDirect3DVertexDeclaration9*>(d3dDeclaration), kProcessVerticesFlags);
    mState->RestoreFromProcessVerticesState();
    Check(result);
}

uint32_t cDeviceDX::ClearFlags(uint32_t requested, cISurface* depthStencil) const {
    uint32_t flags = 0;
    if ((requested & 0x01) != 0) {
        flags |= D3DCLEAR_TARGET;
    }
    if ((requested & 0x02) != 0 && depthStencil != nullptr) {
        flags |= D3DCLEAR_ZBUFFER;
    }
    // Direct3D rejects a stencil clear on a surface without stencil bits. A request of 0x07 with a
    // depth-only format therefore becomes target and depth.
    if ((requested & 0x04) != 0 && depthStencil != nullptr && StencilBitsOf(depthStencil->Format()) > 0) {
        flags |= D3DCLEAR_STENCIL;
    }
    return flags;
}

uint32_t cDeviceDX::PackColor(const cColorARGB& color) {
    auto byte = [](float component) {
        // 0.5 gives 128. 1.0 gives 256, which the clamp brings down to 255, and negative
        // components become 0.
        return static_cast<uint32_t>(std::clamp(std::lround(component * 256.0f), 0L, 255L));
    };
    return byte(color.r) << 24 | byte(color.g) << 16 | byte(color.b) << 8 | byte(color.a);
}

void cDeviceDX::ClearClipRect(uint32_t flags, const cColorARGB& color, float z, uint32_t stencil) {
    if (mState->AnyPending()) {
        // Clear depends on the bound targets and the viewport, so just these two categories are
        // committed; other pending state waits for the next draw.
        mState->CommitState(kCategoryRenderTargets | kCategoryViewport);
    }
    uint32_t clear = flags & 0x01 ? D3DCLEAR_TARGET : 0;
    IDirect3DSurface9* depth = mState->Current().depthStencil;
    if (depth != nullptr) {
        if ((flags & 0x02) != 0) {
            clear |= D3DCLEAR_ZBUFFER;
        }
        D3DSURFACE_DESC description{};
        if ((flags & 0x04) != 0 && depth->GetDesc(&description) == D3D_OK &&
            StencilBitsOf(nKJGraphic4::PixelFormatsManager() != nullptr
                              ? nKJGraphic4::PixelFormatsManager()->FromID(description.Format)
                              : nullptr) > 0) {
            clear |= D3DCLEAR_STENCIL;
        }
    }
    if (clear == 0) {
        return;
    }
    // With no rectangles given, Direct3D clears the whole viewport.
    Check(mDevice->Clear(0, nullptr, clear, PackColor(color), z, stencil));
}

void cDeviceDX::ClearRenderTarget(const cRenderTargetsState& targets, const cKJRect& rect, uint32_t flags,
                                  const cColorARGB& color, float z, uint32_t stencil) {
    uint32_t clear = ClearFlags(flags, targets.depthStencil);
    IDirect3DSurface9* depth = nullptr;
    if (targets.depthStencil != nullptr) {
        void* out = nullptr;
        targets.depthStencil->QueryInterface(kSurfaceDirect3DSurfaceIID, &out);
        depth = static_cast<IDirect3DSurface9*>(out);
    }
    const D3DRECT area{rect.left, rect.top, rect.right, rect.bottom};
    try {
        for (cISurface* target : targets.targets) {
            if (target == nullptr || clear == 0) {
                continue;
            }
            void* out = nullptr;
            target->QueryInterface(kSurfaceDirect3DSurfaceIID, &out);
            mState->SetTempRenderTargetState(static_cast<IDirect3DSurface9*>(out), depth,
                                             static_cast<uint32_t>(target->Width()),
                                             static_cast<uint32_t>(target->Height()));
            Check(mDevice->Clear(1, &area, clear, PackColor(color), z, stencil));
            // The targets share one depth surface, so depth and stencil are cleared with the first
            // target only: a mask of 7 is 1 for the second. If no colour was asked for, the mask
            // is now 0 and the remaining targets are skipped.
            clear &= ~(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
        }
    } catch (...) {
        // The temporary target is undone on failure too, before the exception goes on, so later
        // draws do not land in it.
        mState->RestoreRenderTargetState();
        throw;
    }
    mState->RestoreRenderTargetState();
}

cISurface* cDeviceDX::Backbuffer(int32_t index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= mNumBackbuffers || !mBackbuffers[index]) {
        return nullptr;
    }
    return mBackbuffers[index]->AsISurface();
}

cISurface* cDeviceDX::BackbufferDepthStencilSurface() const {
    return mDepthStencil ? mDepthStencil->AsISurface() : nullptr;
}

cKJSize cDeviceDX::RenderTargetDimensions() const {
    if (!mState) {
        return {};
    }
    return {static_cast<int32_t>(mState->Current().targetWidth), static_cast<int32_t>(mState->Current().targetHeight)};
}

HMONITOR cDeviceDX::DisplayMonitorW32() const {
    return mMonitor ? mMonitor->Handle() : nullptr;
}

void cDeviceDX::PrintDeviceInfo(cIVXOStream* stream) const {
    // The counted pointer also covers a stream made here, which is freed on return.
    cKJAutoRefCount<cIVXOStream> out(stream != nullptr ? stream : new cKJTextODSStream());
    const std::string rule(80, '=');
    // 1 + 32 + 11 + 35 + 1 characters make 80, the width of the rule above and below.
    const std::string title = "=" + std::string(32, ' ') + "Device info" + std::string(35, ' ') + "=";
    out->SetKJCharStr((rule + "\n" + title + "\n" + rule + "\n").c_str());
    if (mEnum) {
        mEnum->PrintDeviceInfo(out);
    }
    if (mState) {
        mState->PrintDeviceInfo(out);
    }
    out->SetKJCharStr("\n");
}

} // namespace nVXGraphic4
