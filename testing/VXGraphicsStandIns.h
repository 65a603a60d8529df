/*
 * Answers the graphics device interfaces from public fields that a test fills in beforehand and
 * reads back afterwards, so device code can be driven down its success and failure paths without a
 * real Direct3D device. The graphic system holds plain pointers to devices, and each device
 * contains its own enumeration, which points back to it. Setup, EnterLostState and Shutdown move
 * two flags on the device, and IsOperational is worked out from them. The service classes inherit
 * two sets of reference counting and route both to cKJSystemService. The test owns the objects and
 * must keep them alive for as long as the tested code, or a display-mode sequence, can still reach
 * them.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAttributeInfo.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJSystemService.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"

// Stand-ins of the graphics device layer's services for tests of code that reaches the device through
// the nKJGraphic4 helpers: a graphic system with a list of devices, devices whose set-ups and
// configurations fail on demand and that record what was asked of them, their enumerations with settable
// capabilities and display modes, a canvas, and a Draw2D service counting image references.
// Header-only; the test program links vx_graphics_device. Objects live on the stack or as statics:
// reference counts are counted but never destroy anything.
namespace vx::testing {

// The behaviour-type operations, inert.
template <class I> class StandInBehavior : public I {
public:
    // Answers just the cIVXUnknown id. Derived classes check their own ids first and may fall back
    // to this one. On refusal *out is left as it was, so a caller must go by the return value.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || iid != cIVXUnknown::kIID) {
            return false;
        }
        *out = this;
        AddRef();
        return true;
    }
    // The count starts at 0, not 1: a freshly built object has no holder, and RefCount shows just
    // the references that the tested code took and has not given back.
    uint32_t AddRef() override { return ++mRefCount; }
    // Stops at 0 instead of wrapping round to 0xFFFFFFFF, so a surplus Release leaves the count at
    // 0 and does not show up in RefCount.
    uint32_t Release() override { return mRefCount == 0 ? 0 : --mRefCount; }
    uint32_t RefCount() const { return mRefCount; }

    void HandleNotification(uint32_t, uint32_t, const nVXEvent::cIEventHeader&,
                            nVXEvent::cIAbstractBehaviorType*) override {}
    bool HandleRequest(uint32_t, uint32_t, const nVXEvent::cIEventHeader&) override { return false; }
    void SendNotification(uint32_t, uint32_t, const nVXEvent::cIEventHeader&) override {}
    bool ForwardRequest(uint32_t, uint32_t, const nVXEvent::cIEventHeader&) override { return false; }
    void WriteAttribute(uint32_t, uint32_t, const nVXEvent::cIEventHeader&) override {}
    void ConnectTarget(uint32_t, nVXEvent::cIAbstractBehaviorType*, uint32_t) override {}
    void DisconnectTarget(uint32_t, nVXEvent::cIAbstractBehaviorType*, uint32_t) override {}
    void ReadAttribute(nVXEvent::cIEventHeader*, uint32_t, uint32_t) const override {}
    bool HasOutputConnections() const override { return false; }
    uint32_t NumAttributes() const override { return 0; }
    // Builds the sequence from two null iterators, in line with NumAttributes answering 0. The
    // iterators are made with new and handed straight to counted pointers, which keep them alive
    // while the sequence is being built.
    nVXEvent::tAttributeIDSequence AttributeIDs() const override {
        cKJAutoRefCount<cIVXForwardIterator<uint32_t>> begin(new cKJNullRandomAccessIterator<uint32_t>());
        cKJAutoRefCount<cIVXForwardIterator<uint32_t>> end(new cKJNullRandomAccessIterator<uint32_t>());
        return nVXEvent::tAttributeIDSequence(begin, end);
    }
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t) const override { return {}; }

private:
    uint32_t mRefCount = 0;
};

// A display-mode iterator over a shared list.
class StandInDisplayModeIterator : public nVXGraphic4::cIDisplayModeIterator {
public:
    // Keeps the address of the list, not a copy, so the vector must outlive the iterator and its
    // clones. The position is an index, so it stays meaningful when the vector reallocates its
    // storage.
    StandInDisplayModeIterator(const std::vector<nVXGraphic4::cDisplayMode>* modes, size_t position)
        : mModes(modes), mPosition(position) {}
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        if (--mRefCount == 0) {
            delete this;
            return 0;
        }
        return mRefCount;
    }
    // The clone starts at the same position with a count of 0, so the caller must take the first
    // reference. Moving the clone does not move the original.
    StandInDisplayModeIterator* Clone() const override { return new StandInDisplayModeIterator(mModes, mPosition); }
    // Two iterators are equal when they walk the same vector object at the same index. Two vectors
    // with identical contents still give unequal iterators, and an iterator of another class, or a
    // null pointer, makes the cast yield null and the answer false.
    bool Equal(const cIVXIterator<nVXGraphic4::cDisplayMode>* other) const override {
        auto* same = dynamic_cast<const StandInDisplayModeIterator*>(other);
        return same != nullptr && same->mModes == mModes && same->mPosition == mPosition;
    }
    // Valid just for positions below the size of the list. The end iterator stands one past the
    // last mode and must not be read.
    nVXGraphic4::cDisplayMode Current() const override { return (*mModes)[mPosition]; }
    // Neither step checks a bound; the caller stops by comparing with the end iterator through
    // Equal.
    void Next() override { ++mPosition; }
    void Prev() override { --mPosition; }
    virtual ~StandInDisplayModeIterator() = default;

private:
    const std::vector<nVXGraphic4::cDisplayMode>* mModes;
    size_t mPosition;
    uint32_t mRefCount = 0;
};

// Makes the half-open range over the list: three modes give begin at 0 and end at 3, and an empty
// list gives 0 and 0, which compare equal at once. The end is fixed here, so modes appended later
// are not seen by a sequence already made. Don't pass a temporary vector, as the iterators keep
// its address.
inline nVXGraphic4::tDisplayModeSequence DisplayModeSequence(const std::vector<nVXGraphic4::cDisplayMode>& modes) {
    cKJAutoRefCount<nVXGraphic4::cIDisplayModeIterator> begin(new StandInDisplayModeIterator(&modes, 0));
    cKJAutoRefCount<nVXGraphic4::cIDisplayModeIterator> end(new StandInDisplayModeIterator(&modes, modes.size()));
    return nVXGraphic4::tDisplayModeSequence(begin, end);
}

// Declared ahead because the enumeration points to its device while the device contains the
// enumeration by value, so neither can be defined entirely before the other.
class StandInDevice;

// An enumeration whose capabilities and display modes a test sets.
class StandInDeviceEnum : public nVXGraphic4::cIDeviceEnumDX {
public:
    using tPxf = nVXGraphic4::cIDeviceEnum::tPxfEnumType;

    bool QueryInterface(uint32_t, void**) override { return false; }
    // No count is kept: the enumeration is a member of its device and lives exactly as long as
    // that does, so references to it have no effect on its lifetime.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Defined below StandInDevice, since turning a StandInDevice pointer into a cIDevice pointer
    // needs the complete class.
    nVXGraphic4::cIDevice* AsIDevice() override;
    const nVXGraphic4::cIDevice* AsIDevice() const override;
    void DriverInfo(cIVXString*, cIVXString*, cIVXString*, cIVXString*, cIVXString*, cIVXString*) const override {}
    nVXGraphic4::cDisplayMode CurrentDisplayMode() const override { return currentMode; }
    // The pixel format is ignored, so a test that expects filtering has to put just the matching
    // modes into displayModes. The sequence reads that vector directly, and the vector must not
    // shrink while a sequence is in use.
    nVXGraphic4::tDisplayModeSequence DisplayModes(const nVXGraphic4::cIPixelFormat*) const override {
        return DisplayModeSequence(displayModes);
    }
    // This and the other format queries share one answer from Formats, whatever type, usage or
    // adapter format is asked for. The Validate functions likewise accept whatever they are given,
    // so format choice never fails here.
    nVXGraphic4::tPixelFormatSequence DisplayModeFormats() const override { return Formats(); }
    nVXGraphic4::tPixelFormatSequence PixelFormats(tPxf, const nVXGraphic4::cIPixelFormat*, uint32_t) const override {
        return Formats();
    }
    nVXGraphic4::tPixelFormatSequence PixelFormats(tPxf, uint32_t) const override { return Formats(); }
    bool ValidatePixelFormat(const nVXGraphic4::cIPixelFormat*, tPxf, const nVXGraphic4::cIPixelFormat*) const override {
        return true;
    }
    bool ValidatePixelFormat(const nVXGraphic4::cIPixelFormat*, tPxf) const override { return true; }
    nVXGraphic4::tPixelFormatSequence DepthStencilFormats(tPxf, const nVXGraphic4::cIPixelFormat*,
                                                          const nVXGraphic4::cIPixelFormat*) const override {
        return Formats();
    }
    nVXGraphic4::tPixelFormatSequence DepthStencilFormats(tPxf, const nVXGraphic4::cIPixelFormat*) const override {
        return Formats();
    }
    bool ValidateDepthStencilFormat(const nVXGraphic4::cIPixelFormat*, tPxf, const nVXGraphic4::cIPixelFormat*,
                                    const nVXGraphic4::cIPixelFormat*) const override {
        return true;
    }
    bool ValidateDepthStencilFormat(const nVXGraphic4::cIPixelFormat*, tPxf,
                                    const nVXGraphic4::cIPixelFormat*) const override {
        return true;
    }
    // Hands the requested level back unchanged, so a request for 4 is granted as 4 and code that
    // lowers the level on refusal is not exercised.
    int32_t ValidateMultisampleLevel(int32_t level, const nVXGraphic4::cIPixelFormat*,
                                     const nVXGraphic4::cIPixelFormat*) const override {
        return level;
    }
    int32_t ValidateMultisampleLevel(int32_t level, const nVXGraphic4::cIPixelFormat*) const override { return level; }
    bool ValidateSurfacePixelCopy(tPxf, const cKJSize&, const cKJRect&, const nVXGraphic4::cIPixelFormat*, tPxf,
                                  const cKJSize&, const cKJRect&, const nVXGraphic4::cIPixelFormat*) const override {
        return true;
    }
    // Indices from 0 to 63 read the table. Index 64 and above answer false here, and 0 in IntCap,
    // instead of reading past the array.
    bool BoolCap(uint32_t index) const override { return index < 64 && boolCaps[index]; }
    uint32_t IntCap(uint32_t index) const override { return index < 64 ? intCaps[index] : 0; }
    cIVXPropertySet* DevicePropertySet() const override { return nullptr; }
    const D3DCAPS9* Direct3DDeviceCaps() const override { return nullptr; }
    const D3DCAPS9* Direct3DDeviceCaps(bool) const override { return nullptr; }
    bool BoolConfigFlag(uint32_t) const override { return false; }
    uint32_t IntConfigFlag(uint32_t) const override { return 0; }
    void Direct3DAdapterIdentifier(D3DADAPTER_IDENTIFIER9*) const override {}
    D3DFORMAT ValidateA8FormatForTextures(tPxf) const override { return D3DFMT_UNKNOWN; }

    // Takes the list from the real pixel formats manager, the same one that StandInGraphicSystem
    // hands out, so format pointers obtained by either way can be compared by address.
    static nVXGraphic4::tPixelFormatSequence Formats() {
        return nVXGraphic4::cPixelFormatsManagerDX::Instance().Formats(0);
    }

    // Null until a StandInDevice constructor fills it in; an enumeration built on its own
    // therefore answers null from AsIDevice.
    StandInDevice* device = nullptr;
    bool boolCaps[64] = {};
    uint32_t intCaps[64] = {};
    nVXGraphic4::cDisplayMode currentMode;
    std::vector<nVXGraphic4::cDisplayMode> displayModes;
};

// A device that records its calls; Setup and Configure fail while a test asks them to.
class StandInDevice : public StandInBehavior<nVXGraphic4::cIDeviceDX> {
public:
    // Links the contained enumeration back to this object. The link is an address taken once, so a
    // device should stay where it was built and be passed round by pointer, as the graphic
    // system's list does.
    explicit StandInDevice(std::string deviceName = "device") : name(std::move(deviceName)) {
        deviceEnum.device = this;
    }

    // Answers the cIDeviceDX id itself and leaves the rest to StandInBehavior, which knows just
    // cIVXUnknown. A null out is refused in both places.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == nVXGraphic4::cIDeviceDX::kIID) {
            *out = static_cast<nVXGraphic4::cIDeviceDX*>(this);
            AddRef();
            return true;
        }
        return StandInBehavior::QueryInterface(iid, out);
    }

    nVXGraphic4::cIDeviceEnum* AsIDeviceEnum() override { return &deviceEnum; }
    nVXGraphic4::cIDeviceResourceManager* AsIDeviceResourceManager() override { return nullptr; }
    nVXGraphic4::cIDeviceState* AsIDeviceState() override { return nullptr; }
    // The call is recorded before the outcome is decided, so refused attempts can be counted too.
    // With rejectedFlags at 6, flags of 4 share a bit and fail, while flags of 1 pass. The flags
    // reach param just on success, so SetupParam keeps showing the last accepted configuration.
    bool Configure(uint32_t flags) override {
        calls.push_back("Configure");
        if (failConfigure || (flags & rejectedFlags) != 0) {
            return false;
        }
        param.configFlags = flags;
        return true;
    }
    // Counts failSetups down by one for each failure: with 2, the first two calls fail and the
    // third succeeds. This lets a test follow a retry loop or a fallback to other parameters.
    bool Setup(const nVXGraphic4::cDeviceSetupParam& request) override {
        calls.push_back("Setup");
        if (failSetups > 0) {
            --failSetups;
            // A failed set-up takes away an earlier successful one, but param and lost keep their
            // values, so SetupParam still gives the last request that was accepted.
            setUp = false;
            return false;
        }
        // Replaces the whole parameter block, including configFlags, so flags stored by an earlier
        // Configure give way to those in the request.
        param = request;
        setUp = true;
        // A successful Setup is what ends the lost state; Configure and Shutdown leave it alone.
        lost = false;
        return true;
    }
    // setUp stays as it is: a lost device still answers true from WasSetup but false from
    // IsOperational, which is how callers tell a device to be reset from one never set up.
    void EnterLostState() override {
        calls.push_back("EnterLostState");
        lost = true;
    }
    void Shutdown() override {
        calls.push_back("Shutdown");
        setUp = false;
    }
    void ProcessVertices(uint32_t, uint32_t, uint32_t, nVXGraphic4::cIDynamicVertexBuffer*,
                         nVXGraphic4::cIVertexDeclaration*) override {}
    void ClearClipRect(uint32_t, const nVXGraphic4::cColorARGB&, float, uint32_t) override {}
    void ClearRenderTarget(const nVXGraphic4::cRenderTargetsState&, const cKJRect&, uint32_t,
                           const nVXGraphic4::cColorARGB&, float, uint32_t) override {}
    bool BeginRender() override { return false; }
    void EndRender() override {}
    void DrawPrimitives(tPrimType, uint32_t, uint32_t) override {}
    void DrawPrimitivesIndexed(tPrimType, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {}
    const nVXGraphic4::cIDeviceEnum* AsIDeviceEnum() const override { return &deviceEnum; }
    const nVXGraphic4::cIDeviceResourceManager* AsIDeviceResourceManager() const override { return nullptr; }
    const nVXGraphic4::cIDeviceState* AsIDeviceState() const override { return nullptr; }
    nVXGraphic4::cDeviceSetupParam SetupParam() const override { return param; }
    bool WasSetup() const override { return setUp; }
    bool IsOperational() const override { return setUp && !lost; }
    bool IsInRenderScene() const override { return false; }
    // Follows the display mode of the last accepted Setup: anything other than
    // kWindowedDisplayMode counts as full screen, even after Shutdown, which does not clear param.
    bool IsFullscreen() const override { return !(param.displayMode == nVXGraphic4::kWindowedDisplayMode); }
    // One back buffer when the test has set one, otherwise none. Backbuffer ignores its index and
    // returns the same pointer, null included, without adding a reference.
    uint32_t NumBackbuffers() const override { return backbuffer != nullptr ? 1 : 0; }
    nVXGraphic4::cISurface* Backbuffer(int32_t) const override { return backbuffer; }
    nVXGraphic4::cISurface* BackbufferDepthStencilSurface() const override { return nullptr; }
    cKJSize RenderTargetDimensions() const override { return {}; }
    // The pointer serves as an identity and must never be dereferenced, since an int lies behind
    // it. Each device has its own tag, so a test can compare this address with the entries in
    // StandInCanvas::centredOn to see which device's monitor was chosen.
    const nVXGraphic4::cIDisplayMonitor* DisplayMonitor() const override {
        return reinterpret_cast<const nVXGraphic4::cIDisplayMonitor*>(&monitorTag);
    }
    void PrintDeviceInfo(cIVXOStream*) const override {}
    nVXGraphic4::cIDeviceEnumDX* AsIDeviceEnumDX() override { return &deviceEnum; }
    void FlushDriverCommandQueue() override {}
    const nVXGraphic4::cIDeviceEnumDX* AsIDeviceEnumDX() const override { return &deviceEnum; }
    HMONITOR DisplayMonitorW32() const override { return nullptr; }
    IDirect3DDevice9* Direct3DDevice() const override { return nullptr; }

    std::string name;
    StandInDeviceEnum deviceEnum;
    nVXGraphic4::cDeviceSetupParam param;
    bool setUp = false;
    bool lost = false;
    // The next this many Setup calls fail (and leave the device not set up).
    int failSetups = 0;
    bool failConfigure = false;
    // Configure fails for flags containing any of these bits.
    uint32_t rejectedFlags = 0;
    // Not owned; the test keeps the surface alive while the device can hand it out.
    nVXGraphic4::cISurface* backbuffer = nullptr;
    // Holds the names of Configure, Setup, EnterLostState and Shutdown in the order they were
    // called, failures included. Queries and drawing calls leave no entry.
    std::vector<std::string> calls;
    // The address the device hands out as its monitor.
    int monitorTag = 0;
};

inline nVXGraphic4::cIDevice* StandInDeviceEnum::AsIDevice() { return device; }
inline const nVXGraphic4::cIDevice* StandInDeviceEnum::AsIDevice() const { return device; }

// The graphic system service: a list of devices, the current number, the real managers.
class StandInGraphicSystem : public cKJSystemService, public StandInBehavior<nVXGraphic4::cIGraphicSystemDX> {
public:
    StandInGraphicSystem() : cKJSystemService(nVXGraphic4::cIGraphicSystem::kServiceID, 1500000) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        // One pointer answers both the general and the Direct3D id. Other ids go to
        // cKJSystemService and not to StandInBehavior, so the object is identified as a service.
        if (out != nullptr && (iid == nVXGraphic4::cIGraphicSystem::kIID || iid == nVXGraphic4::cIGraphicSystemDX::kIID)) {
            *out = static_cast<nVXGraphic4::cIGraphicSystemDX*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both base classes declare reference counting, and this override makes calls through either
    // of them reach one count. The counter inside StandInBehavior is not used here and its
    // RefCount stays at 0.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    // Uses RemoveRef because the object lives on the stack or as a static: giving back the last
    // reference must not try to delete it.
    uint32_t Release() override { return cKJSystemService::RemoveRef(); }

    // Stores the number without comparing it with the device list. A value of 0xFFFFFFFF becomes
    // -1, the same as the starting value.
    void SetCurrentDeviceNum(uint32_t n) override { current = static_cast<int32_t>(n); }
    // These are the real process-wide managers, so what one test creates in them is also there for
    // the next test in the same program.
    nVXGraphic4::cIPixelFormatsManager* PixelFormatsManager() const override {
        return &nVXGraphic4::cPixelFormatsManagerDX::Instance();
    }
    nVXGraphic4::cIVertexFormatsManager* VertexFormatsManager() const override {
        return &nVXGraphic4::cVertexFormatsManager::Instance();
    }
    nVXGraphic4::cIVertexDeclarationsManager* VertexDeclarationsManager() const override { return nullptr; }
    nVXGraphic4::cIShaderProgramsManager* ShaderProgramsManager() const override { return nullptr; }
    nVXGraphic4::cIImageManip* ImageManipulation() const override { return nullptr; }
    int32_t CurrentDeviceNum() const override { return current; }
    // Returns the number the test chose; the canvas rectangle is not looked at.
    int32_t DeviceNumFromCanvasClientRect() const override { return canvasDevice; }
    int32_t NumDevices() const override { return static_cast<int32_t>(devices.size()); }
    // The index is not checked and must lie from 0 to NumDevices() - 1. In particular the starting
    // value of current, -1, must not be passed on to this function.
    nVXGraphic4::cIDevice* Device(int32_t i) const override { return devices[static_cast<size_t>(i)]; }
    IDirect3D9* Direct3D(D3DDEVTYPE) const override { return nullptr; }
    bool IsSupportedDeviceType(D3DDEVTYPE) const override { return false; }
    nVXGraphic4::cIVertexDeclarationsManagerDX* VertexDeclarationsManagerDX() const override { return nullptr; }
    const PALETTEENTRY* A8EmulationPalette() const override { return nullptr; }
    nVXGraphic4::cNullDevice* NullDevice() const override { return nullptr; }
    // The error texts come from a table the test fills; every answer is written into one buffer, as the
    // Direct3D layer does.
    const char* StubDXGetErrorString(int32_t hr) const override {
        // A linear search in which the first entry for a code wins, so adding a second text for
        // the same code has no effect. An unknown code gives null, which callers have to handle.
        for (const auto& entry : errorTexts) {
            if (entry.first == hr) {
                // The returned pointer is good just until the next successful look-up: asking for
                // code A and then code B overwrites A's text. Callers that need both must copy the
                // first, and a test can detect those that don't. A look-up that finds nothing
                // leaves the buffer alone.
                mErrorBuffer = entry.second;
                return mErrorBuffer.c_str();
            }
        }
        return nullptr;
    }
    // A negative HRESULT counts as failure, so callers of these three functions take their error
    // path. The output parameters are not written.
    HRESULT StubD3DXCreateMeshFVF(uint32_t, uint32_t, uint32_t, uint32_t, IDirect3DDevice9*, ID3DXMesh**) const override {
        return -1;
    }
    HRESULT StubD3DXOptimizeFaces(const void*, uint32_t, uint32_t, bool, uint32_t*) const override { return -1; }
    HRESULT StubD3DXOptimizeVertices(const void*, uint32_t, uint32_t, bool, uint32_t*) const override { return -1; }

    // Plain pointers to devices the test owns; a device's place in the list is its device number.
    std::vector<StandInDevice*> devices;
    int32_t current = -1;
    int32_t canvasDevice = 0;
    std::vector<std::pair<int32_t, std::string>> errorTexts;

private:
    // Mutable because the look-up that fills it is a const member of the interface.
    mutable std::string mErrorBuffer;
};

// The canvas service: a client rectangle, and the monitors it was asked to centre on.
class StandInCanvas : public cKJSystemService, public StandInBehavior<nVXGraphic4::cICanvas> {
public:
    StandInCanvas() : cKJSystemService(nVXGraphic4::cICanvas::kServiceID, 1500002) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == nVXGraphic4::cICanvas::kIID) {
            *out = static_cast<nVXGraphic4::cICanvas*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::RemoveRef(); }

    void Show(uint32_t) override {}
    void SetCaption(const char*) override {}
    // Resizes by moving the right and bottom edges while the top left corner stays put: a
    // rectangle starting at (10, 20) and set to 800 by 600 ends at (810, 620).
    void SetClientAreaSize(int32_t width, int32_t height) override {
        clientRect.right = clientRect.left + width;
        clientRect.bottom = clientRect.top + height;
    }
    void SetMinimumClientAreaSize(int32_t, int32_t) override {}
    // Records the pointer as given, null included, and leaves clientRect where it was, so a test
    // checks the request and not a new position.
    void CenterClientAreaOnMonitor(const nVXGraphic4::cIDisplayMonitor* monitor) override {
        centredOn.push_back(monitor);
    }
    void SetConfigFlags(uint32_t) override {}
    void SetActive(bool) override {}
    void LockUpdate() override {}
    void UnlockUpdate() override {}
    void Update() override {}
    bool Clear() override { return false; }
    uint32_t Style() const override { return 0; }
    void Caption(cIVXString*) const override {}
    cKJRect ScreenSpaceClientRect() const override { return clientRect; }
    cKJSize MinimumClientAreaSize() const override { return {}; }
    uint32_t ConfigFlags() const override { return 0; }
    bool IsActive() const override { return true; }
    bool IsMinimized() const override { return false; }
    bool IsMaximized() const override { return false; }
    bool IsUpdateEnabled() const override { return true; }
    void SetFullscreen(bool) override {}
    void BlockDeviceInputEvents(bool) override {}
    bool IsFullscreen() const override { return false; }

    cKJRect clientRect{0, 0, 640, 480};
    std::vector<const nVXGraphic4::cIDisplayMonitor*> centredOn;
};

// The Draw2D service with an image table of reference counts; the other Draw2D operations are inert.
class StandInDraw2D : public cKJSystemService,
                      public nVXGraphic4::cIDraw2DSystemService,
                      public StandInBehavior<nVXGraphic4::cIDraw2D> {
public:
    StandInDraw2D() : cKJSystemService(nVXGraphic4::cIDraw2DSystemService::kServiceID, 1400000) {}

    // Only the system service interface is found by id here; drawing code gets the cIDraw2D
    // interface through Draw2D(), which returns another base of the same object.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == nVXGraphic4::cIDraw2DSystemService::kIID) {
            *out = static_cast<nVXGraphic4::cIDraw2DSystemService*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::RemoveRef(); }
    nVXGraphic4::cIDraw2D* Draw2D() override { return this; }
    // The call is recorded even for 0xFFFFFFFF, which gets no count. For other ids the map creates
    // the entry at 0 on first use, so the first duplicate makes it 1.
    void DuplicateImageHandle(uint32_t id) override {
        calls.push_back("Duplicate");
        if (id != 0xFFFFFFFF) {
            ++references[id];
        }
    }
    // Stops at 0: two duplicates and three releases of image 7 leave its count at 0, while calls
    // holds all five entries. A surplus release is therefore visible in calls and not in
    // references.
    void ReleaseImageHandle(uint32_t id) override {
        calls.push_back("Release");
        // The sentinel is tested first so that it never gets a map entry. Looking up another id
        // with the brackets does create one, at 0, so the map's size tells how many ids were
        // touched, not how many are held.
        if (id != 0xFFFFFFFF && references[id] > 0) {
            --references[id];
        }
    }

    void SelectBrush(const nVXGraphic4::cIBrush*) override {}
    void PushCoordSpace(int32_t, int32_t, const cKJRect&, bool, float) override {}
    void PushCoordSpace(int32_t, int32_t, bool, float) override {}
    void PushCoordSpace(const cKJRect&, bool, float) override {}
    void PopCoordSpace() override {}
    void Line(int32_t, int32_t, int32_t, int32_t, float) override {}
    void FillRect(int32_t, int32_t, int32_t, int32_t) override {}
    void FillPolygon3(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void FillPolygon4(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void SetBlitMode(tBlitMode, float) override {}
    void Blit(int32_t, int32_t, uint32_t) override {}
    void Blit(int32_t, int32_t, uint32_t, const cKJRect&) override {}
    void Blit(const cKJRect&, uint32_t) override {}
    void Blit(const cKJRect&, uint32_t, const cKJRect&) override {}
    // Each creation yields kNullImage, so a test that needs real-looking handles has to supply its
    // own ids.
    uint32_t CreateImage(uint32_t, uint32_t, uint32_t, uint32_t) override { return kNullImage; }
    void UpdateImage(uint32_t, const void*, const nVXGraphic4::cIPixelFormat*, uint32_t, uint32_t, int32_t,
                     const nVXGraphic4::cColorARGBPacked&) override {}
    void CompactImages() override {}
    void DoDelayedCompact() override {}
    void SetDefaultStateForBrushInit() override {}
    // Refuses without writing the output pointers, so a caller must check the result before
    // filling in vertices.
    bool ReserveVertexData(uint32_t, uint32_t, float**, nVXGraphic4::cColorARGBPacked**, float**,
                           uint16_t**) override {
        return false;
    }
    bool DrawTriangleList() override { return false; }
    int32_t CoordSpaceStackDepth() const override { return 0; }
    cKJPoint CoordSpaceTranslation() const override { return {}; }
    cKJRect CoordSpaceClippingRegion() const override { return {}; }
    const nVXGraphic4::cIBrush* SelectedBrush() const override { return nullptr; }
    tImageDesc ImageInfo(uint32_t) const override { return {}; }

    std::map<uint32_t, int> references;
    std::vector<std::string> calls;
};

// A lockable surface over memory of its own, in any pixel format; it counts its locks and unlocks.
class StandInLockableSurface : public nVXGraphic4::cILockableSurface {
public:
    // The format must not be null, as its row size is asked for at once. If a row takes 256 bytes
    // and the height is 64, the surface gets 16384 bytes, all zero at first.
    StandInLockableSurface(nVXGraphic4::cIPixelFormat* pixelFormat, int32_t width, int32_t height)
        : format(pixelFormat), mWidth(width), mHeight(height),
          pitch(static_cast<int32_t>(pixelFormat->ComputeBytesPerRow(static_cast<uint32_t>(width)))),
          memory(static_cast<size_t>(pitch) * static_cast<size_t>(height)) {}

    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++refCount; }
    uint32_t Release() override { return refCount == 0 ? 0 : --refCount; }
    void Shutdown() override {}
    nVXGraphic4::cIDevice* Device() override { return nullptr; }
    bool IsInitialized() const override { return true; }
    const nVXGraphic4::cIDevice* Device() const override { return nullptr; }
    uint32_t SystemMemorySizeEstimate() const override { return static_cast<uint32_t>(memory.size()); }
    bool SurvivesDeviceSetup() const override { return true; }
    bool ValidateResource() const override { return true; }
    void SetPriority(uint32_t) override {}
    void Warm() override {}
    uint32_t AllocationType() const override { return 2; }
    uint32_t LocalVideoMemorySizeEstimate() const override { return 0; }
    uint32_t Priority() const override { return 0; }
    bool CopyPixelsFrom(nVXGraphic4::cISurface*) override { return false; }
    bool CopyPixelsFrom(int32_t, int32_t, nVXGraphic4::cISurface*, const cKJRect&) override { return false; }
    bool ConvertPixelsFrom(nVXGraphic4::cISurface*) override { return false; }
    bool ConvertPixelsFrom(const cKJRect&, nVXGraphic4::cISurface*, const cKJRect&) override { return false; }
    uint32_t SurfaceType() const override { return kLockable; }
    int32_t Width() const override { return mWidth; }
    int32_t Height() const override { return mHeight; }
    nVXGraphic4::cIPixelFormat* Format() const override { return format; }
    int32_t MultisampleLevel() const override { return 0; }
    int32_t NumSamples() const override { return 1; }
    // Goes through the rectangle version with the full size, so one call adds one to locks
    // whichever overload is used.
    bool Lock(nVXGraphic4::cSurfaceLock& lock, bool readOnly) override {
        return Lock(lock, 0, 0, mWidth, mHeight, readOnly);
    }
    // The rectangle is taken as it is and must lie inside the surface, since nothing is clipped.
    // Locks may overlap, and the read-only wish is not recorded: the pixels can be written either
    // way.
    bool Lock(nVXGraphic4::cSurfaceLock& lock, int32_t x, int32_t y, int32_t width, int32_t height, bool) override {
        ++locks;
        lock.surface = this;
        lock.rect = {x, y, x + width, y + height};
        // Skips y whole rows and then x pixels: with 4 bytes a pixel and a pitch of 256, the
        // corner (3, 2) lies at 2 * 256 + 12 = 524 bytes from the start.
        lock.pixels = memory.data() + static_cast<size_t>(y) * pitch + format->ComputeBytesPerRow(static_cast<uint32_t>(x));
        lock.pitch = pitch;
        // Covers just the locked width, while pitch spans the full surface row. Code must copy
        // bytesPerRow bytes and step by pitch; mixing them up shows in a partial lock.
        lock.bytesPerRow = format->ComputeBytesPerRow(static_cast<uint32_t>(width));
        lock.memoryRows = static_cast<uint32_t>(height);
        return true;
    }
    // Only counts: the lock is not matched with an earlier one, and the memory stays readable for
    // the test afterwards.
    void Unlock(nVXGraphic4::cSurfaceLock&) override { ++unlocks; }
    // The number of locks still open; 0 at the end of a test means that each Lock had its Unlock.
    int32_t Locks() const override { return locks - unlocks; }

    nVXGraphic4::cIPixelFormat* format;
    int32_t mWidth;
    int32_t mHeight;
    // Must stay declared before memory: members are initialised in declaration order, and the size
    // of memory is computed from pitch.
    int32_t pitch;
    std::vector<uint8_t> memory;
    uint32_t refCount = 0;
    int32_t locks = 0;
    int32_t unlocks = 0;
};

} // namespace vx::testing
