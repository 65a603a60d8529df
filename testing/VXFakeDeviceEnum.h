/*
 * Answers Direct3D capability queries from public fields that a test sets before the code under
 * test asks, and keeps counts or lists of some of the calls for the test to check afterwards.
 * FakeAdapterCaps fills the caps records of FakeDirect3D, FakeDirect3DDevice and FakeDeviceEnum,
 * so they describe the same adapter until a test changes one. FakeEnumGraphicSystem and
 * FakeEnumDevice hand these objects on through plain pointers that they do not own, so an object
 * plugged in must outlive its use through them.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "d3demu/D3D9.h"
#include "graphics/device/VXGraphic4DeviceEnumDX.h"
#include "graphics/device/VXGraphic4DisplayModeIterator.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "testing/VXGraphicsStandIns.h"

// Fakes for tests of the device enumeration and of the code that reads it, header-only:
// - FakeDirect3D: an IDirect3D9 with one adapter whose caps, formats, modes and identifier a test fixes
//   (the real cDeviceEnumDX runs over it, for instance on an adapter with alpha palettes and no A8);
// - FakeDirect3DDevice: an IDirect3DDevice9 answering only the queries of the enumeration, the resource
//   manager and the filter checks (caps, creation parameters, display mode, texture memory, eviction);
// - FakeDeviceEnum: a cIDeviceEnumDX with fixed caps and multisample answers, for code that only reads one;
// - FakeEnumGraphicSystem and FakeEnumDevice: the graphic-system and device stand-ins with a Direct3D
//   object, a Direct3D device, a monitor and an enumeration of the test's choosing.
// Objects live on the stack: reference counts are counted but never destroy anything.
namespace vx::testing {

// The caps of an adapter that draws everything the graphics device asks about: hardware transform and
// lighting, vertex and pixel shaders 1.1, power-of-two textures with mipmaps and cube maps.
inline D3DCAPS9 FakeAdapterCaps() {
    // Zeroed first, so a capability not set below reads as absent.
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.DevCaps = 0x00010000 | 0x00100000;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET;
    caps.RasterCaps = D3DPRASTERCAPS_MIPMAPLODBIAS;
    caps.TextureCaps = 0x2 | 0x800 | 0x4000 | 0x10000 | 0x20000;
    caps.TextureFilterCaps = 0x100 | 0x200 | 0x10000 | 0x20000 | 0x1000000 | 0x2000000;
    caps.CubeTextureFilterCaps = caps.TextureFilterCaps;
    caps.MaxTextureWidth = 2048;
    caps.MaxTextureHeight = 2048;
    caps.MaxAnisotropy = 1;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.VertexProcessingCaps = 0x8 | 0x10;
    caps.MaxActiveLights = 8;
    caps.MaxVertexIndex = 0xFFFF;
    caps.MaxStreams = 2;
    caps.MaxStreamStride = 255;
    // The low word holds the major and minor version, so 0x0101 is 1.1; the high word tells vertex
    // shaders (0xFFFE) from pixel shaders (0xFFFF).
    caps.VertexShaderVersion = 0xFFFE0101;
    caps.MaxVertexShaderConst = 96;
    caps.PixelShaderVersion = 0xFFFF0101;
    caps.NumSimultaneousRTs = 1;
    caps.DeclTypes = 1;
    return caps;
}

// The constructor gives a usable adapter with one exception: `modes` starts empty, so no format
// has a display mode until the test adds some. The adapter index is checked only by
// GetAdapterIdentifier; the other queries ignore it.
class FakeDirect3D : public IDirect3D9 {
public:
    FakeDirect3D() {
        caps = FakeAdapterCaps();
        identifier.VendorId = 0x10DE;
        identifier.DeviceId = 0x0311;
        identifier.SubSysId = 0x12345678;
        identifier.Revision = 0xA1;
        identifier.DriverVersion = (int64_t{6} << 48) | (int64_t{14} << 32) | (int64_t{10} << 16) | 7;
        identifier.WHQLLevel = 1;
        std::snprintf(identifier.Description, sizeof identifier.Description, "Fake adapter");
        std::snprintf(identifier.Driver, sizeof identifier.Driver, "fake.drv");
        // D3DFMT_A8 is not listed, so it is refused as a texture unless a test accepts it.
        for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                                 D3DFMT_A4R4G4B4, D3DFMT_DXT1, D3DFMT_DXT5, D3DFMT_P8}) {
            Accept(D3DRTYPE_TEXTURE, format, 0x20000);
            Accept(D3DRTYPE_CUBETEXTURE, format, 0x20000);
        }
        for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
            Accept(D3DRTYPE_SURFACE, format, D3DUSAGE_RENDERTARGET | 0x80000);
            // Adds to the mask from the loop above: an A8R8G8B8 texture ends with 0x20000 |
            // 0x80000 | 0x1 and bit 31, which is 0x800A0001.
            Accept(D3DRTYPE_TEXTURE, format, D3DUSAGE_RENDERTARGET | 0x80000 | 0x20000);
        }
        for (D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32}) {
            Accept(D3DRTYPE_SURFACE, format, D3DUSAGE_DEPTHSTENCIL);
        }
    }
    virtual ~FakeDirect3D() = default;

    // CheckDeviceFormat accepts `format` for `type` with any usage within `usageMask`.
    void Accept(D3DRESOURCETYPE type, D3DFORMAT format, DWORD usageMask) {
        // Masks add up over repeated calls. To narrow what a format accepts, call Refuse first and
        // then Accept with the smaller mask.
        accepted[{type, format}] |= usageMask | 0x80000000u;
    }
    void Refuse(D3DRESOURCETYPE type, D3DFORMAT format) { accepted.erase({type, format}); }

    HRESULT QueryInterface(REFIID, void** object) override {
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refCount; }
    // The count starts at 0, not at 1 as for a real COM object, and stops at 0 when released too
    // often. A test can thus check that the code under test gave back every reference it took.
    ULONG Release() override { return refCount == 0 ? 0 : --refCount; }
    HRESULT RegisterSoftwareDevice(void*) override { return D3D_OK; }
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* out) override {
        // A result forced through `identifierResult` wins over the argument checks; without one,
        // another adapter or a null record is an invalid call.
        if (adapter != 0 || out == nullptr || identifierResult != D3D_OK) {
            return identifierResult != D3D_OK ? identifierResult : D3DERR_INVALIDCALL;
        }
        *out = identifier;
        return D3D_OK;
    }
    UINT GetAdapterModeCount(UINT, D3DFORMAT format) override {
        auto found = modes.find(format);
        return found == modes.end() ? 0 : static_cast<UINT>(found->second.size());
    }
    HRESULT EnumAdapterModes(UINT, D3DFORMAT format, UINT index, D3DDISPLAYMODE* out) override {
        auto found = modes.find(format);
        // An index past the end is an invalid call, and so is any index for a format without
        // modes, which matches the count of 0 above.
        if (found == modes.end() || index >= found->second.size() || out == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *out = found->second[index];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* out) override {
        if (out == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *out = currentMode;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override {
        // Counts refused checks too. The two sets below have different keys:
        // `fullscreenOnlyFormats` goes by the back buffer format and matters only in a window,
        // while `refusedDeviceTypes` goes by the adapter format and matters in both cases.
        ++deviceTypeChecks;
        if (fullscreenOnlyFormats.count(backBufferFormat) != 0 && windowed) {
            return D3DERR_NOTAVAILABLE;
        }
        return refusedDeviceTypes.count(adapterFormat) != 0 ? D3DERR_NOTAVAILABLE : D3D_OK;
    }
    HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE type,
                              D3DFORMAT format) override {
        // Recorded before any answer is chosen, so checks that fail are in the list as well.
        formatChecks.push_back({usage, type, format});
        if (checkFormatResult != D3D_OK) {
            return checkFormatResult;
        }
        auto found = accepted.find({type, format});
        // Every requested usage bit must be in the mask. An A1R5G5B5 texture has 0x20000 and bit
        // 31, so usage 0 or 0x20000 passes, while D3DUSAGE_RENDERTARGET (0x1) leaves a bit over
        // and is refused.
        return found != accepted.end() && (usage & ~found->second) == 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE samples,
                                       DWORD*) override {
        // The quality count is not written, even on success.
        return samples == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT target, D3DFORMAT depth) override {
        return refusedDepthMatches.count({target, depth}) != 0 ? D3DERR_NOTAVAILABLE : D3D_OK;
    }
    HRESULT CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override {
        return conversions ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9* out) override {
        if (out == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *out = caps;
        return D3D_OK;
    }
    HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }
    // Always refused, with the device pointer left as it was: tests that need a device make a
    // FakeDirect3DDevice themselves.
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**) override {
        return D3DERR_NOTAVAILABLE;
    }

    struct FormatCheck {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
    };

    D3DCAPS9 caps;
    D3DADAPTER_IDENTIFIER9 identifier{};
    HRESULT identifierResult = D3D_OK;
    std::map<D3DFORMAT, std::vector<D3DDISPLAYMODE>> modes;
    // Reported as it stands; it need not appear in `modes`.
    D3DDISPLAYMODE currentMode{1024, 768, 60, D3DFMT_X8R8G8B8};
    // Per (resource type, format): the usage bits accepted, with bit 31 marking the entry.
    std::map<std::pair<D3DRESOURCETYPE, D3DFORMAT>, DWORD> accepted;
    std::set<D3DFORMAT> refusedDeviceTypes;
    std::set<D3DFORMAT> fullscreenOnlyFormats;
    // Pairs of render target format and depth-stencil format, in that order.
    std::set<std::pair<D3DFORMAT, D3DFORMAT>> refusedDepthMatches;
    bool conversions = true;
    // When not D3D_OK, every CheckDeviceFormat answers it.
    HRESULT checkFormatResult = D3D_OK;
    std::vector<FormatCheck> formatChecks;
    int deviceTypeChecks = 0;
    ULONG refCount = 0;
};

// A device whose every method answers 0 (D3D_OK), the base of FakeDirect3DDevice.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
class InertDirect3DDevice : public IDirect3DDevice9 {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refCount; }
    ULONG Release() override { return refCount == 0 ? 0 : --refCount; }
// The cast makes one body fit every result type in the list. Such a method reports success but
// leaves its out parameters untouched, so a derived class must override those whose output the
// code under test reads.
#define VX_FAKE_INERT_METHOD(result, name, parameters)                                                       \
    result name parameters override {                                                                        \
        return static_cast<result>(0);                                                                       \
    }
    // QueryInterface, AddRef and Release are written by hand above and must not be in this list,
    // since a second definition would not compile.
    VX_D3D_DEVICE_METHODS(VX_FAKE_INERT_METHOD)
#undef VX_FAKE_INERT_METHOD
    virtual ~InertDirect3DDevice() = default;

    ULONG refCount = 0;
};
#pragma GCC diagnostic pop

// Overrides the inert methods whose answers matter. `software` is the one piece of state the
// device changes by itself: SetSoftwareVertexProcessing sets it, and GetDeviceCaps picks its
// record by it.
class FakeDirect3DDevice : public InertDirect3DDevice {
public:
    explicit FakeDirect3DDevice(IDirect3D9* owner = nullptr) : direct3D(owner) {
        hardwareCaps = FakeAdapterCaps();
        softwareCaps = FakeAdapterCaps();
        // Takes DevCaps from 0x00110000 to 0x00100000, so the code under test can tell which of
        // the two records it was given.
        softwareCaps.DevCaps &= ~0x00010000u;
    }

    UINT GetAvailableTextureMem() override { return availableTextureMemory; }
    HRESULT EvictManagedResources() override {
        // Counted even when `evictResult` makes the call fail.
        ++evictions;
        return evictResult;
    }
    HRESULT GetDirect3D(IDirect3D9** out) override {
        if (out == nullptr || direct3D == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // As usual in COM, the caller gets a reference of its own and must release it; the fake's
        // `refCount` shows whether it did.
        direct3D->AddRef();
        *out = direct3D;
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(D3DCAPS9* out) override {
        if (out == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *out = software ? softwareCaps : hardwareCaps;
        return D3D_OK;
    }
    HRESULT GetDisplayMode(UINT, D3DDISPLAYMODE* out) override {
        if (out == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *out = displayMode;
        return D3D_OK;
    }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out) override {
        if (out == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *out = creation;
        return D3D_OK;
    }
    HRESULT SetSoftwareVertexProcessing(BOOL on) override {
        // Every call is listed, including one that changes nothing, so a test can check that a
        // temporary switch was undone: on and off again gives true, false.
        switches.push_back(on != FALSE);
        software = on != FALSE;
        return D3D_OK;
    }
    BOOL GetSoftwareVertexProcessing() override { return software ? TRUE : FALSE; }

    IDirect3D9* direct3D;
    D3DCAPS9 hardwareCaps;
    D3DCAPS9 softwareCaps;
    D3DDISPLAYMODE displayMode{1024, 768, 60, D3DFMT_X8R8G8B8};
    // SetSoftwareVertexProcessing does not consult these flags; a test that needs another creation
    // mode sets them here.
    D3DDEVICE_CREATION_PARAMETERS creation{0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING};
    bool software = false;
    std::vector<bool> switches;
    // 64 MiB, that is 67108864 bytes.
    UINT availableTextureMemory = 64u << 20;
    HRESULT evictResult = D3D_OK;
    int evictions = 0;
};

// An enumeration that only answers: its caps record, its multisample levels and its capability tables.
class FakeDeviceEnum : public StandInDeviceEnum {
public:
    FakeDeviceEnum() { caps = FakeAdapterCaps(); }

    // All three ids give the same cIDeviceEnumDX pointer, with a reference added. On failure `out`
    // is left unwritten.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != nVXGraphic4::cIDeviceEnum::kIID &&
                               iid != nVXGraphic4::cIDeviceEnumDX::kIID)) {
            return false;
        }
        *out = static_cast<nVXGraphic4::cIDeviceEnumDX*>(this);
        AddRef();
        return true;
    }
    int32_t ValidateMultisampleLevel(int32_t level, const nVXGraphic4::cIPixelFormat*,
                                     const nVXGraphic4::cIPixelFormat*) const override {
        // The level is recorded before the lookup, so refused levels are listed too. The pixel
        // formats play no part: with {4, 2} added to the table, level 4 answers 2 for any pair of
        // formats.
        levelsAsked.push_back(level);
        auto found = multisampleQualities.find(level);
        return found != multisampleQualities.end() ? found->second : -1;
    }
    // Clearing `hasCaps` makes both overloads answer null, as the one below passes its call on
    // here and ignores its argument.
    const D3DCAPS9* Direct3DDeviceCaps() const override { return hasCaps ? &caps : nullptr; }
    const D3DCAPS9* Direct3DDeviceCaps(bool) const override { return Direct3DDeviceCaps(); }
    // The bound keeps an index of 8 or more from reading past the array; such flags are false.
    bool BoolConfigFlag(uint32_t index) const override { return index < 8 && boolConfig[index]; }
    uint32_t IntConfigFlag(uint32_t index) const override { return index == 0 ? minTextureDimension : 0; }
    // The set stays a member of the fake and no reference is added; it is mutable because a const
    // method hands it out for writing.
    cIVXPropertySet* DevicePropertySet() const override { return &properties; }

    D3DCAPS9 caps;
    bool hasCaps = true;
    // Level -> the largest quality allowed; levels not listed answer -1.
    std::map<int32_t, int32_t> multisampleQualities{{0, 0}};
    mutable std::vector<int32_t> levelsAsked;
    bool boolConfig[8] = {};
    uint32_t minTextureDimension = 64;
    mutable cVXPropertySetString properties;
};

// The graphic-system stand-in with a Direct3D object.
class FakeEnumGraphicSystem : public StandInGraphicSystem {
public:
    // Null for a type missing from `supportedTypes`, even when `direct3D` is set.
    // IsSupportedDeviceType reads the same set, but it can say yes while this pointer is still
    // null, as it is by default for D3DDEVTYPE_HAL. No reference is added.
    IDirect3D9* Direct3D(D3DDEVTYPE type) const override {
        return supportedTypes.count(type) != 0 ? direct3D : nullptr;
    }
    bool IsSupportedDeviceType(D3DDEVTYPE type) const override { return supportedTypes.count(type) != 0; }

    IDirect3D9* direct3D = nullptr;
    std::set<D3DDEVTYPE> supportedTypes{D3DDEVTYPE_HAL};
};

// The device stand-in with a Direct3D device, a monitor, an operational switch and an enumeration of the
// test's choosing (its own stand-in enumeration by default).
class FakeEnumDevice : public StandInDevice {
public:
    // All four conversions go through EnumDX, so setting `enumeration` switches them together.
    nVXGraphic4::cIDeviceEnum* AsIDeviceEnum() override { return EnumDX(); }
    const nVXGraphic4::cIDeviceEnum* AsIDeviceEnum() const override { return EnumDX(); }
    nVXGraphic4::cIDeviceEnumDX* AsIDeviceEnumDX() override { return EnumDX(); }
    const nVXGraphic4::cIDeviceEnumDX* AsIDeviceEnumDX() const override { return EnumDX(); }
    const nVXGraphic4::cIDisplayMonitor* DisplayMonitor() const override { return monitor; }
    IDirect3DDevice9* Direct3DDevice() const override { return direct3DDevice; }
    bool IsOperational() const override { return operational; }
    void FlushDriverCommandQueue() override { ++flushes; }

    nVXGraphic4::cIDeviceEnumDX* EnumDX() const {
        // The cast is needed because this const method must return a pointer for writing, as the
        // non-const conversions do.
        return enumeration != nullptr ? enumeration : const_cast<StandInDeviceEnum*>(&deviceEnum);
    }

    nVXGraphic4::cIDeviceEnumDX* enumeration = nullptr;
    const nVXGraphic4::cIDisplayMonitor* monitor = nullptr;
    IDirect3DDevice9* direct3DDevice = nullptr;
    bool operational = true;
    // Counts the calls of FlushDriverCommandQueue, which does nothing else.
    int flushes = 0;
};

} // namespace vx::testing
