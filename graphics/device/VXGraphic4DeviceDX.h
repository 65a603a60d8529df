#pragma once

#include <cstdint>

#include "d3demu/D3D9.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/VXGraphic4DeviceEnumDX.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/device/VXGraphic4DeviceResourceManagerDX.h"
#include "graphics/device/VXGraphic4DeviceStateDX.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4SurfaceDX.h"

namespace nVXGraphic4 {

class cICanvasW32;

// The Direct3D results the device reacts to.
inline constexpr HRESULT kD3DErrDeviceLost = static_cast<HRESULT>(0x88760868);
inline constexpr HRESULT kD3DErrDeviceNotReset = static_cast<HRESULT>(0x88760869);
inline constexpr HRESULT kD3DErrDriverInternalError = static_cast<HRESULT>(0x88760827);

// The configuration flags of a set-up request.
enum tDeviceConfigFlags : uint32_t {
    kDeviceConfigWaitForVSync = 0x01,
    kDeviceConfigNoPureDevice = 0x04,
    kDeviceConfigFlushAfterPresent = 0x20,
    kDeviceConfigCopySwapEffect = 0x40,
};

// The graphics device of one display adapter: its enumeration, resource manager, device state and monitor,
// and the Direct3D device made for the stored set-up request. It renders a frame on each paint of the
// canvas (DeviceRenderSceneEvent phases 0, 1, 2 around one scene), recovers a lost device on the canvas's
// paint and timer events, resets to the window's new client size, and announces every change of its
// life as a DeviceEvent. Main thread only.
class cDeviceDX final : public nVXEvent::cAbstractBehaviorTypeT<cIDeviceDX, nVXEvent::cRefMultiThreaded> {
    using tBehavior = nVXEvent::cAbstractBehaviorTypeT<cIDeviceDX, nVXEvent::cRefMultiThreaded>;

public:
    static constexpr uint32_t kIDeviceIID = 0xE553B633;
    // Answered with the Direct3D device itself, without a reference.
    static constexpr uint32_t kDirect3DDeviceIID = 0x4B536705;
    static constexpr uint32_t kMaxBackbuffers = 3;
    // The colour of the frames presented after a creation or a switch to full screen.
    static constexpr uint32_t kStartupClearColor = 0x404080FF;

    cDeviceDX();
    ~cDeviceDX() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;

    // cIDevice.
    cIDeviceEnum* AsIDeviceEnum() override { return mEnum; }
    cIDeviceResourceManager* AsIDeviceResourceManager() override { return mManager; }
    cIDeviceState* AsIDeviceState() override { return mState; }
    bool Configure(uint32_t flags) override;
    bool Setup(const cDeviceSetupParam& param) override;
    void EnterLostState() override;
    void Shutdown() override;
    void ProcessVertices(uint32_t sourceStart, uint32_t destIndex, uint32_t vertexCount,
                         cIDynamicVertexBuffer* destination, cIVertexDeclaration* declaration) override;
    void ClearClipRect(uint32_t flags, const cColorARGB& color, float z, uint32_t stencil) override;
    void ClearRenderTarget(const cRenderTargetsState& targets, const cKJRect& rect, uint32_t flags,
                           const cColorARGB& color, float z, uint32_t stencil) override;
    bool BeginRender() override;
    void EndRender() override;
    void DrawPrimitives(tPrimType type, uint32_t primitiveCount, uint32_t startVertex) override;
    void DrawPrimitivesIndexed(tPrimType type, uint32_t primitiveCount, uint32_t baseVertexIndex,
                               uint32_t minVertexIndex, uint32_t vertexCount, uint32_t startIndex) override;
    const cIDeviceEnum* AsIDeviceEnum() const override { return mEnum; }
    const cIDeviceResourceManager* AsIDeviceResourceManager() const override { return mManager; }
    const cIDeviceState* AsIDeviceState() const override { return mState; }
    cDeviceSetupParam SetupParam() const override { return mParam; }
    bool WasSetup() const override { return mDevice != nullptr || mLost; }
    bool IsOperational() const override { return mDevice != nullptr && !mResetFailed && !mBusy; }
    bool IsInRenderScene() const override { return IsOperational() && mSceneCount != 0; }
    bool IsFullscreen() const override { return IsOperational() && mFullscreen; }
    uint32_t NumBackbuffers() const override { return mNumBackbuffers; }
    // Null for an index outside the back buffers made by the last set-up.
    cISurface* Backbuffer(int32_t index) const override;
    cISurface* BackbufferDepthStencilSurface() const override;
    cKJSize RenderTargetDimensions() const override;
    const cIDisplayMonitor* DisplayMonitor() const override { return mMonitor; }
    void PrintDeviceInfo(cIVXOStream* stream) const override;

    // cIDeviceDX.
    cIDeviceEnumDX* AsIDeviceEnumDX() override { return mEnum; }
    void FlushDriverCommandQueue() override {}
    const cIDeviceEnumDX* AsIDeviceEnumDX() const override { return mEnum; }
    HMONITOR DisplayMonitorW32() const override;
    IDirect3DDevice9* Direct3DDevice() const override { return mDevice; }

    // Called once by the graphic system; false when the adapter cannot be read.
    bool Init(uint32_t adapter);
    // Shuts down and stays lost with the request stored, to be set up on the next paint or timer event.
    void DeferredSetup(const cDeviceSetupParam& param);
    void HandleCanvasEvent(uint32_t kind);
    void HandleCanvasSizeMoveEvent(const cCanvasSizeMoveEvent& event);

    uint32_t Adapter() const { return mAdapter; }
    cIDisplayMonitorW32* MonitorW32() const { return mMonitor; }
    bool IsLost() const { return mLost; }
    bool ResetFailed() const { return mResetFailed; }
    bool IsBusy() const { return mBusy; }
    uint32_t SceneCount() const { return mSceneCount; }
    cDeviceStateDX* DeviceStateDX() const { return mState; }
    cDeviceResourceManagerDX* ResourceManagerDX() const { return mManager; }
    cDeviceEnumDX* DeviceEnumerationDX() const { return mEnum; }

private:
    // Makes the Direct3D device serve the stored request (VXGraphic4DeviceCreationDX.cpp).
    bool CreateOrResetDevice();
    void SendDeviceEvent(uint32_t kind);
    void SendSceneEvent(uint32_t phase);
    void RenderFrame(HRESULT& result);
    // Closes an open scene and puts the Direct3D device's state back to the defaults.
    void QuiesceState();
    void DropSurfaces();
    void BindSurfaces();
    uint32_t ClearFlags(uint32_t requested, cISurface* depthStencil) const;
    static uint32_t PackColor(const cColorARGB& color);
    static cICanvasW32* Canvas();

    cDeviceSetupParam mParam;
    uint32_t mAdapter = 0;
    IDirect3DDevice9* mDevice = nullptr;
    cKJAutoRefCount<cDeviceEnumDX> mEnum;
    cKJAutoRefCount<cDeviceResourceManagerDX> mManager;
    cKJAutoRefCount<cDeviceStateDX> mState;
    cKJAutoRefCount<cIDisplayMonitorW32> mMonitor;
    uint32_t mNumBackbuffers = 0;
    cKJAutoRefCount<cISurfaceDX> mBackbuffers[kMaxBackbuffers];
    cKJAutoRefCount<cISurfaceDX> mDepthStencil;
    uint32_t mSceneCount = 0;
    bool mFullscreen = false;
    bool mLost = false;
    bool mResetFailed = false;
    bool mBusy = false;
};

} // namespace nVXGraphic4
