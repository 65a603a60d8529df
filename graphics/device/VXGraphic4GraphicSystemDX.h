#pragma once

#include <cstdint>
#include <vector>

#include "d3demu/D3D9.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4Interfaces.h"

namespace nVXGraphic4 {

// The system service through which the rest of the system reaches the graphics hardware: the Direct3D
// object, one device per usable adapter (at most six) and the current one, and the process-wide managers.
// It follows the canvas: a display change re-creates the devices when the adapters changed, a move onto
// another adapter's monitor moves the current device there. The current device's events are sent again
// as CurrentDeviceEvent and CurrentDeviceRenderSceneEvent. Main thread only.
class cGraphicSystemDX final
    : public nVXEvent::cAbstractBehaviorTypeT<cIGraphicSystemDX, nVXEvent::cRefMultiThreaded>,
      public cIVXSystemService {
    using tBehavior = nVXEvent::cAbstractBehaviorTypeT<cIGraphicSystemDX, nVXEvent::cRefMultiThreaded>;

public:
    static constexpr uint32_t kCLSID = 0x855227CD;
    static constexpr int32_t kPriority = 1500000;
    static constexpr uint32_t kMaxDevices = 6;
    // The version the Direct3D object is asked for.
    static constexpr UINT kDirect3DVersion = 31;

    // Makes the Direct3D object: Direct3DCreate9 unless replaced (for tests of other adapters).
    using tDirect3DCreate = IDirect3D9* (*)(UINT version);

    cGraphicSystemDX();
    ~cGraphicSystemDX() override;

    // cIVXUnknown, for both sides.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return tBehavior::AddRef(); }
    uint32_t Release() override { return tBehavior::Release(); }
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;

    // cIGraphicSystem.
    void SetCurrentDeviceNum(uint32_t n) override { mCurrent = static_cast<int32_t>(n); }
    cIPixelFormatsManager* PixelFormatsManager() const override;
    cIVertexFormatsManager* VertexFormatsManager() const override;
    cIVertexDeclarationsManager* VertexDeclarationsManager() const override;
    // No shader-program manager or image manipulation lives in this library yet: null.
    cIShaderProgramsManager* ShaderProgramsManager() const override;
    cIImageManip* ImageManipulation() const override;
    int32_t CurrentDeviceNum() const override { return mCurrent; }
    int32_t DeviceNumFromCanvasClientRect() const override;
    int32_t NumDevices() const override { return static_cast<int32_t>(mDevices.size()); }
    // Null for an index outside the list.
    cIDevice* Device(int32_t i) const override;

    // cIGraphicSystemDX.
    IDirect3D9* Direct3D(D3DDEVTYPE type) const override;
    bool IsSupportedDeviceType(D3DDEVTYPE type) const override;
    cIVertexDeclarationsManagerDX* VertexDeclarationsManagerDX() const override;
    const PALETTEENTRY* A8EmulationPalette() const override { return mPalette; }
    cNullDevice* NullDevice() const override;
    const char* StubDXGetErrorString(int32_t hr) const override;
    HRESULT StubD3DXCreateMeshFVF(uint32_t faces, uint32_t vertices, uint32_t options, uint32_t fvf,
                                  IDirect3DDevice9* device, ID3DXMesh** out) const override;
    HRESULT StubD3DXOptimizeFaces(const void*, uint32_t, uint32_t, bool, uint32_t*) const override { return -1; }
    HRESULT StubD3DXOptimizeVertices(const void*, uint32_t, uint32_t, bool, uint32_t*) const override {
        return -1;
    }

    // cIVXSystemService.
    uint32_t GetServiceID() override { return mServiceID; }
    void SetServiceID(uint32_t serviceId) override { mServiceID = serviceId; }
    int32_t GetServicePriority() override { return kPriority; }
    bool IsServiceRunning() override { return mRunning; }
    void SetServiceRunning(bool running) override { mRunning = running; }
    // Throws cError 1 without a Direct3D object, 2 without a usable device.
    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32_t) override { return true; }
    bool OnIdle(uint32_t) override { return true; }
    int32_t GetServiceTickPriority() override { return kPriority; }

    cDeviceDX* DeviceDX(int32_t i) const;
    bool PendingSetup() const { return mPendingSetup; }
    // How many times the fragment linkers were shut down for a device event of kind 0, 1 or 3.
    uint32_t FragmentLinkerShutdowns() const { return mLinkerShutdowns; }

    // Replaces the maker of the Direct3D object; null puts Direct3DCreate9 back. Returns the previous one.
    static tDirect3DCreate SetDirect3DCreate(tDirect3DCreate create);

private:
    void CreateDevices();
    void ReleaseDevices();
    void HandleCanvasEvent(uint32_t kind);
    void HandleCanvasSizeMoveEvent(const cCanvasSizeMoveEvent& event);
    void ShutdownFragmentLinkers();
    bool IsCurrent(nVXEvent::cIAbstractBehaviorType* sender) const;

    uint32_t mServiceID = cIGraphicSystem::kServiceID;
    bool mRunning = false;
    bool mReferenceDevice = false;
    IDirect3D9* mDirect3D = nullptr;
    PALETTEENTRY mPalette[256];
    std::vector<cKJAutoRefCount<cDeviceDX>> mDevices;
    bool mPendingSetup = false;
    cDeviceSetupParam mSavedParam;
    int32_t mCurrent = -1;
    uint32_t mLinkerShutdowns = 0;
};

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecGraphicSystemDX();
uint32_t VXCOM_nVXGraphic4_cGraphicSystemDXCLSID();
