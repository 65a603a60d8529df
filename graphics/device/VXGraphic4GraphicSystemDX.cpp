/*
 * Owns the Direct3D object and one device per usable adapter, and keeps one of them current. Init
 * creates the devices and wires up events: canvas events reach both this system and its devices,
 * and device events come back here, where those of the current device are sent on under separate
 * ids. When the window settles on another monitor, the setup moves to that monitor's device. When
 * the display mode changes, the adapters are compared with the recorded ones, and the devices are
 * either rebuilt or given fresh monitor data.
 */
#include "graphics/device/VXGraphic4GraphicSystemDX.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "d3demu/D3DObject.h"
#include "d3demu/D3DXMesh.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4NullDevice.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"

namespace nVXGraphic4 {
namespace {

// While null, MakeDirect3D falls back to Direct3DCreate9.
cGraphicSystemDX::tDirect3DCreate gDirect3DCreate = nullptr;

IDirect3D9* MakeDirect3D() {
    return gDirect3DCreate != nullptr ? gDirect3DCreate(cGraphicSystemDX::kDirect3DVersion)
                                      : Direct3DCreate9(cGraphicSystemDX::kDirect3DVersion);
}

template <class I> I* LookUpCanvas(uint32_t iid) {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr || !framework->GetSystemService(cICanvas::kServiceID, iid, &out) || out == nullptr) {
        return nullptr;
    }
    // Drops the reference the lookup gave, so callers get a borrowed pointer that they must
    // neither release nor keep.
    auto* canvas = static_cast<I*>(out);
    canvas->Release();
    return canvas;
}

bool SameGUID(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Returns the previous function so that a caller can put it back. The change takes effect at the
// next creation; an existing Direct3D object stays in use.
cGraphicSystemDX::tDirect3DCreate cGraphicSystemDX::SetDirect3DCreate(tDirect3DCreate create) {
    const tDirect3DCreate previous = gDirect3DCreate;
    gDirect3DCreate = create;
    return previous;
}

cGraphicSystemDX::cGraphicSystemDX() {
    for (int i = 0; i < 256; ++i) {
        // Each entry is black with its own index in the last field, so entry 128 is 0, 0, 0, 128.
        mPalette[i] = PALETTEENTRY{0, 0, 0, static_cast<BYTE>(i)};
    }
}

cGraphicSystemDX::~cGraphicSystemDX() {
    // Cached objects go first, then the devices, and Direct3D last, because the earlier ones may
    // still depend on the later.
    nKJGraphic4::ForgetCachedObjects();
    mDevices.clear();
    if (mDirect3D != nullptr) {
        mDirect3D->Release();
    }
}

bool cGraphicSystemDX::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIGraphicSystem::kIID || iid == cIGraphicSystemDX::kIID) {
        *out = static_cast<cIGraphicSystemDX*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXSystemService::kIID) {
        *out = static_cast<cIVXSystemService*>(this);
        AddRef();
        return true;
    }
    return tBehavior::QueryInterface(iid, out);
}

// This getter and those after it, down to the null device, return shared instances that this
// system does not own.
cIPixelFormatsManager* cGraphicSystemDX::PixelFormatsManager() const {
    return &cPixelFormatsManagerDX::Instance();
}
cIVertexFormatsManager* cGraphicSystemDX::VertexFormatsManager() const {
    return &cVertexFormatsManager::Instance();
}
cIVertexDeclarationsManager* cGraphicSystemDX::VertexDeclarationsManager() const {
    return &cVertexDeclarationsManagerDX::Instance();
}
cIVertexDeclarationsManagerDX* cGraphicSystemDX::VertexDeclarationsManagerDX() const {
    return &cVertexDeclarationsManagerDX::Instance();
}
cIShaderProgramsManager* cGraphicSystemDX::ShaderProgramsManager() const {
    return &cShaderProgramsManagerDX::Instance();
}
cIImageManip* cGraphicSystemDX::ImageManipulation() const {
    return &cImageManipDX::Instance();
}
cNullDevice* cGraphicSystemDX::NullDevice() const {
    return cNullDevice::Instance();
}
const char* cGraphicSystemDX::StubDXGetErrorString(int32_t hr) const {
    return DXGetErrorString9A(hr);
}
HRESULT cGraphicSystemDX::StubD3DXCreateMeshFVF(uint32_t faces, uint32_t vertices, uint32_t options, uint32_t fvf,
                                                IDirect3DDevice9* device, ID3DXMesh** out) const {
    return D3DXCreateMeshFVF(faces, vertices, options, fvf, device, out);
}

cIDevice* cGraphicSystemDX::Device(int32_t i) const {
    return DeviceDX(i);
}

cDeviceDX* cGraphicSystemDX::DeviceDX(int32_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= mDevices.size()) {
        return nullptr;
    }
    return mDevices[static_cast<size_t>(i)];
}

// The pointer comes without an added reference. Types other than HAL and REF give null, and REF
// also needs the caps query in CreateDevices to have succeeded.
IDirect3D9* cGraphicSystemDX::Direct3D(D3DDEVTYPE type) const {
    return (type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF) && IsSupportedDeviceType(type) ? mDirect3D : nullptr;
}

bool cGraphicSystemDX::IsSupportedDeviceType(D3DDEVTYPE type) const {
    if (type == D3DDEVTYPE_HAL) {
        return mDirect3D != nullptr;
    }
    if (type == D3DDEVTYPE_REF) {
        return mDirect3D != nullptr && mReferenceDevice;
    }
    return false;
}

// Finds the device whose monitor handle equals that of the canvas. The result is an index into
// mDevices, or -1 when there is no canvas, it is fullscreen, or no device matches.
int32_t cGraphicSystemDX::DeviceNumFromCanvasClientRect() const {
    cICanvasW32* canvas = LookUpCanvas<cICanvasW32>(cICanvasW32::kIID);
    if (canvas == nullptr || canvas->IsFullscreen()) {
        return -1;
    }
    HMONITOR monitor = canvas->ActiveMonitor();
    if (monitor == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < mDevices.size(); ++i) {
        if (mDevices[i]->DisplayMonitorW32() == monitor) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool cGraphicSystemDX::Init() {
    if (cICanvasW32* canvas = LookUpCanvas<cICanvasW32>(cICanvasW32::kIID)) {
        canvas->ConnectTarget(nEvents::kCanvasSizeMoveEvent.id, this, nEvents::kCanvasSizeMoveEvent.id);
        canvas->ConnectTarget(nEvents::kCanvasEvent.id, this, nEvents::kCanvasEvent.id);
    }
    // CreateDevices reports nothing itself, so the checks below read its result from the members
    // and throw, telling a missing Direct3D object from a lack of usable adapters.
    CreateDevices();
    if (mDirect3D == nullptr) {
        throw cError(cError::kDirect3DCreateFailure);
    }
    if (mDirect3D->GetAdapterCount() == 0 || mDevices.empty() || mCurrent < 0) {
        throw cError(cError::kNoAdapters);
    }
    return true;
}

bool cGraphicSystemDX::Shutdown() {
    if (cICanvasW32* canvas = LookUpCanvas<cICanvasW32>(cICanvasW32::kIID)) {
        canvas->DisconnectTarget(nEvents::kCanvasSizeMoveEvent.id, this, nEvents::kCanvasSizeMoveEvent.id);
        canvas->DisconnectTarget(nEvents::kCanvasEvent.id, this, nEvents::kCanvasEvent.id);
    }
    ReleaseDevices();
    return true;
}

void cGraphicSystemDX::CreateDevices() {
    IDirect3D9* created = MakeDirect3D();
    if (mDirect3D != nullptr) {
        mDirect3D->Release();
    }
    mDirect3D = created;
    if (mDirect3D == nullptr || mDirect3D->GetAdapterCount() == 0) {
        return;
    }
    D3DCAPS9 caps{};
    mReferenceDevice = mDirect3D->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps) == D3D_OK;
    cICanvas* canvas = LookUpCanvas<cICanvas>(cICanvas::kIID);
    const uint32_t count = std::min<uint32_t>(mDirect3D->GetAdapterCount(), kMaxDevices);
    mDevices.reserve(count);
    for (uint32_t adapter = 0; adapter < count; ++adapter) {
        // Adapters without HAL caps, or whose device fails to initialise, get no entry, so
        // mDevices can be shorter than the adapter count.
        if (mDirect3D->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps) != D3D_OK) {
            continue;
        }
        // The holder frees the device when Init fails and the loop moves on.
        cKJAutoRefCount<cDeviceDX> device(new cDeviceDX());
        if (!device->Init(adapter)) {
            continue;
        }
        mDevices.push_back(device);
        if (canvas != nullptr) {
            canvas->ConnectTarget(nEvents::kCanvasEvent.id, device, nEvents::kCanvasEvent.id);
            canvas->ConnectTarget(nEvents::kCanvasSizeMoveEvent.id, device, nEvents::kCanvasSizeMoveEvent.id);
        }
        device->ConnectTarget(nEvents::kDeviceEvent.id, this, nEvents::kDeviceEvent.id);
        device->ConnectTarget(nEvents::kDeviceRenderSceneEvent.id, this, nEvents::kDeviceRenderSceneEvent.id);
    }
    if (!mDevices.empty()) {
        const int32_t fromCanvas = DeviceNumFromCanvasClientRect();
        // The current device is chosen before the notification, so listeners already see the new
        // one. A canvas that matches no device falls back to index 0.
        mCurrent = fromCanvas < 0 ? 0 : fromCanvas;
        SendNotification(nEvents::kDevicesChanged.id, 0, nVXEvent::cNullEvent());
    }
}

void cGraphicSystemDX::ReleaseDevices() {
    cICanvas* canvas = LookUpCanvas<cICanvas>(cICanvas::kIID);
    for (cDeviceDX* device : mDevices) {
        // Shutdown runs while the connections still stand, so events the device sends on its way
        // down can still be handled here.
        device->Shutdown();
        if (canvas != nullptr) {
            canvas->DisconnectTarget(nEvents::kCanvasEvent.id, device, nEvents::kCanvasEvent.id);
            canvas->DisconnectTarget(nEvents::kCanvasSizeMoveEvent.id, device, nEvents::kCanvasSizeMoveEvent.id);
        }
        device->DisconnectTarget(nEvents::kDeviceEvent.id, this, nEvents::kDeviceEvent.id);
        device->DisconnectTarget(nEvents::kDeviceRenderSceneEvent.id, this, nEvents::kDeviceRenderSceneEvent.id);
    }
    mDevices.clear();
    mCurrent = -1;
    if (mDirect3D != nullptr) {
        IDirect3D9* direct3D = mDirect3D;
        // The member is cleared before the release, so Direct3D and IsSupportedDeviceType already
        // report nothing available while the object goes away.
        mDirect3D = nullptr;
        direct3D->Release();
    }
}

bool cGraphicSystemDX::IsCurrent(nVXEvent::cIAbstractBehaviorType* sender) const {
    cDeviceDX* current = DeviceDX(mCurrent);
    // The cast turns the device pointer into the same base type as the sender, so that the two
    // addresses can be compared.
    return current != nullptr && sender == static_cast<nVXEvent::cIAbstractBehaviorType*>(current);
}

void cGraphicSystemDX::ShutdownFragmentLinkers() {
    // The shader programs manager owns the six fragment linkers, one per adapter slot.
    ++mLinkerShutdowns;
    for (uint32_t i = 0; i < 6; ++i) {
        cShaderProgramsManagerDX::Instance().ShutdownFragmentLinker(i);
    }
}

void cGraphicSystemDX::HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                                          nVXEvent::cIAbstractBehaviorType* sender) {
    tBehavior::HandleNotification(attribute, index, body, sender);
    if (attribute == nEvents::kDeviceEvent.id) {
        cDeviceEvent event;
        event.Assign(body);
        // A create, reset or shutdown of any device, not just the current one, drops all the
        // linkers, and does so before listeners hear of the event.
        if (event.kind == cDeviceEvent::kAboutToCreateOrReset || event.kind == cDeviceEvent::kCreatedOrReset ||
            event.kind == cDeviceEvent::kAboutToShutdown) {
            ShutdownFragmentLinkers();
        }
        if (IsCurrent(sender)) {
            SendNotification(nEvents::kCurrentDeviceEvent.id, 0, body);
        }
    } else if (attribute == nEvents::kDeviceRenderSceneEvent.id) {
        if (IsCurrent(sender)) {
            SendNotification(nEvents::kCurrentDeviceRenderSceneEvent.id, 0, body);
        }
    } else if (attribute == nEvents::kCanvasEvent.id) {
        cCanvasEvent event;
        event.Assign(body);
        HandleCanvasEvent(event.kind);
    } else if (attribute == nEvents::kCanvasSizeMoveEvent.id) {
        cCanvasSizeMoveEvent event;
        event.Assign(body);
        HandleCanvasSizeMoveEvent(event);
    }
}

void cGraphicSystemDX::HandleCanvasSizeMoveEvent(const cCanvasSizeMoveEvent& event) {
    cDeviceDX* current = DeviceDX(mCurrent);
    // Nothing happens while the window is still being dragged, or when the current device has no
    // setup to carry over.
    if (current == nullptr || (event.flags & cCanvasSizeMoveEvent::kInSizeMove) != 0 || !current->WasSetup()) {
        return;
    }
    const int32_t n = DeviceNumFromCanvasClientRect();
    if (n < 0 || n == mCurrent) {
        return;
    }
    // The setup is copied before Shutdown so that it outlives the old device's state. mCurrent
    // changes between Shutdown and Setup, so events of each device are forwarded while that device
    // is the current one. Dragging from device 0 to device 1 thus shuts down 0, makes 1 current
    // and sets it up with the parameters of 0.
    const cDeviceSetupParam param = current->SetupParam();
    current->Shutdown();
    mCurrent = n;
    cDeviceDX* next = DeviceDX(n);
    if (!next->Setup(param)) {
        // A failed setup leaves the new device current but lost; there is no return to the old
        // one.
        next->EnterLostState();
    }
}

void cGraphicSystemDX::HandleCanvasEvent(uint32_t kind) {
    if (kind != cCanvasEvent::kDisplayModeChanged || mDirect3D == nullptr) {
        return;
    }
    cDeviceDX* current = DeviceDX(mCurrent);
    if (current != nullptr && current->IsBusy()) {
        return;
    }
    if (current != nullptr && current->WasSetup()) {
        // The flag and the saved setup are members because the setup may have to wait: if no
        // branch below can use them, they stay for a later display mode change.
        mPendingSetup = true;
        mSavedParam = current->SetupParam();
    }
    // A Direct3D object keeps the adapter list from its creation, so a new one is needed to see
    // the present adapters.
    IDirect3D9* fresh = MakeDirect3D();
    if (fresh == nullptr) {
        return;
    }
    // Releases the new object on every way out, including the throw below.
    struct cRelease {
        IDirect3D9* object;
        ~cRelease() { object->Release(); }
    } releaseFresh{fresh};

    // A different count settles it at once; otherwise the loop compares identifiers and stops at
    // the first mismatch. With equal counts, each index is valid on both sides.
    bool changed = fresh->GetAdapterCount() != mDevices.size();
    for (size_t i = 0; !changed && i < mDevices.size(); ++i) {
        D3DADAPTER_IDENTIFIER9 now{};
        const HRESULT result = fresh->GetAdapterIdentifier(static_cast<UINT>(i), 0, &now);
        if (result != D3D_OK) {
            throw nKJGraphic4::cD3DException(result);
        }
        D3DADAPTER_IDENTIFIER9 recorded{};
        mDevices[i]->AsIDeviceEnumDX()->Direct3DAdapterIdentifier(&recorded);
        changed = !SameGUID(now.DeviceIdentifier, recorded.DeviceIdentifier);
    }

    if (changed) {
        ReleaseDevices();
        CreateDevices();
        if (cICanvas* canvas = LookUpCanvas<cICanvas>(cICanvas::kIID)) {
            canvas->BlockDeviceInputEvents(true);
        }
        // The lookup is repeated because the rebuild replaced the devices; the saved setup goes to
        // whichever device is current now.
        cDeviceDX* device = DeviceDX(mCurrent);
        if (mPendingSetup && device != nullptr) {
            mPendingSetup = false;
            device->DeferredSetup(mSavedParam);
        }
        return;
    }
    const UINT count = std::min<UINT>(fresh->GetAdapterCount(), static_cast<UINT>(mDevices.size()));
    for (UINT i = 0; i < count; ++i) {
        HMONITOR monitor = mDirect3D->GetAdapterMonitor(i);
        // The same adapter can come back with a new monitor handle; Init then reads the name and
        // work area again.
        if (mDevices[i]->DisplayMonitorW32() != monitor) {
            if (cIDisplayMonitorW32* display = mDevices[i]->MonitorW32()) {
                display->Init(monitor);
            }
        }
    }
    cDeviceDX* device = DeviceDX(mCurrent);
    // A fullscreen or lost device is left alone, and the pending setup is kept.
    if (mPendingSetup && device != nullptr && !device->IsFullscreen() && !device->IsLost()) {
        mPendingSetup = false;
        device->DeferredSetup(mSavedParam);
    }
}

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecGraphicSystemDX() {
    // A failed allocation gives null instead of an exception.
    auto* system = new (std::nothrow) nVXGraphic4::cGraphicSystemDX();
    return system != nullptr ? static_cast<cIVXSystemService*>(system) : nullptr;
}

uint32_t VXCOM_nVXGraphic4_cGraphicSystemDXCLSID() {
    return nVXGraphic4::cGraphicSystemDX::kCLSID;
}
