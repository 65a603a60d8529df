#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "d3demu/D3D9.h"
#include "d3demu/D3DObject.h"
#include "testing/VXRecordingD3DDevice.h"

namespace vx::testing {

// The Direct3D object for tests of the graphic system and its devices, header-only: it stands in front of
// the emulation's real Direct3D object and reports as many adapters as the test asks for, each of them
// answering as the real adapter 0 (so devices on every adapter draw for real), with an identifier and a
// monitor of its own. Every Direct3D device it creates sits behind a RecordingD3DDevice, through which a
// test injects results; the creations themselves can be failed and are recorded with their parameters.
//
// Install it with Install() while it lives: cGraphicSystemDX then makes its Direct3D object through
// Create(). Reference counting never destroys the fake.
class MultiAdapterDirect3D final : public IDirect3D9 {
public:
    // One CreateDevice call as it arrived.
    struct Creation {
        UINT adapter = 0;
        D3DDEVTYPE type = D3DDEVTYPE_HAL;
        DWORD behaviour = 0;
        D3DPRESENT_PARAMETERS parameters{};
        HRESULT result = D3D_OK;
    };

    explicit MultiAdapterDirect3D(UINT adapters = 1) : adapterCount(adapters), mReal(Direct3DCreate9(D3D_SDK_VERSION)) {}
    ~MultiAdapterDirect3D() override {
        if (sInstalled == this) {
            sInstalled = nullptr;
        }
        if (mReal != nullptr) {
            mReal->Release();
        }
    }
    MultiAdapterDirect3D(const MultiAdapterDirect3D&) = delete;
    MultiAdapterDirect3D& operator=(const MultiAdapterDirect3D&) = delete;

    bool Ok() const { return mReal != nullptr && mReal->GetAdapterCount() > 0; }
    IDirect3D9* Real() const { return mReal; }

    // The maker of the graphic system's Direct3D object while this fake is installed; null otherwise, as
    // when Direct3D cannot be made.
    static IDirect3D9* Create(UINT) {
        if (sInstalled == nullptr) {
            return nullptr;
        }
        sInstalled->AddRef();
        ++sInstalled->creates;
        return sInstalled;
    }
    void Install() { sInstalled = this; }

    // The monitor adapter `adapter` reports: the test's choice, else the real adapter's for adapter 0 and
    // one made-up handle per other adapter.
    HMONITOR MonitorOf(UINT adapter) const {
        auto chosen = monitors.find(adapter);
        if (chosen != monitors.end()) {
            return chosen->second;
        }
        return adapter == 0 ? mReal->GetAdapterMonitor(0)
                            : reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x7E000000u + adapter));
    }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refCount; }
    ULONG Release() override { return refCount == 0 ? 0 : --refCount; }

    HRESULT RegisterSoftwareDevice(void*) override { return D3D_OK; }
    UINT GetAdapterCount() override { return adapterCount; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override {
        if (adapter >= adapterCount) {
            return D3DERR_INVALIDCALL;
        }
        const HRESULT result = mReal->GetAdapterIdentifier(0, flags, identifier);
        if (result == D3D_OK && identifier != nullptr) {
            // Each adapter and each generation of adapters has its own identifier.
            identifier->DeviceIdentifier.Data1 = 0xFA000000u + generation * 0x100u + adapter;
            auto card = cards.find(adapter);
            if (card != cards.end()) {
                identifier->VendorId = card->second.vendorId;
                identifier->DeviceId = card->second.deviceId;
                identifier->SubSysId = 0;
                identifier->Revision = 0;
                std::snprintf(identifier->Description, sizeof identifier->Description, "%s",
                              card->second.description.c_str());
                identifier->DriverVersion = card->second.driverVersion;
            }
        }
        return result;
    }
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        return Valid(adapter) && !noFullscreenModes ? mReal->GetAdapterModeCount(0, format) : 0;
    }
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override {
        return Valid(adapter) && !noFullscreenModes ? mReal->EnumAdapterModes(0, format, mode, out)
                                                    : D3DERR_INVALIDCALL;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        return Valid(adapter) ? mReal->GetAdapterDisplayMode(0, mode) : D3DERR_INVALIDCALL;
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override {
        return Valid(adapter) ? mReal->CheckDeviceType(0, type, adapterFormat, backBufferFormat, windowed)
                              : D3DERR_INVALIDCALL;
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
        return Valid(adapter) ? mReal->CheckDeviceFormat(0, type, adapterFormat, usage, resourceType, checkFormat)
                              : D3DERR_INVALIDCALL;
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE samples, DWORD* quality) override {
        if (!Valid(adapter)) {
            return D3DERR_INVALIDCALL;
        }
        return mReal->CheckDeviceMultiSampleType(0, type, format, windowed, samples, quality);
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT targetFormat,
                                   D3DFORMAT depthFormat) override {
        if (!Valid(adapter)) {
            return D3DERR_INVALIDCALL;
        }
        if (refusedDepthStencil.count(depthFormat) != 0) {
            return D3DERR_NOTAVAILABLE;
        }
        return mReal->CheckDepthStencilMatch(0, type, adapterFormat, targetFormat, depthFormat);
    }
    HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target) override {
        return Valid(adapter) ? mReal->CheckDeviceFormatConversion(0, type, source, target) : D3DERR_INVALIDCALL;
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        if (!Valid(adapter) || (type == D3DDEVTYPE_HAL && failingCaps.count(adapter) != 0)) {
            return D3DERR_INVALIDCALL;
        }
        return mReal->GetDeviceCaps(0, type, caps);
    }
    HMONITOR GetAdapterMonitor(UINT adapter) override { return Valid(adapter) ? MonitorOf(adapter) : nullptr; }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
        Creation creation;
        creation.adapter = adapter;
        creation.type = type;
        creation.behaviour = behaviour;
        if (parameters != nullptr) {
            creation.parameters = *parameters;
        }
        if (!createResults.empty()) {
            creation.result = createResults.front();
            createResults.pop_front();
        } else if (!Valid(adapter) || parameters == nullptr || device == nullptr) {
            creation.result = D3DERR_INVALIDCALL;
        } else {
            // The emulation draws one sample per pixel in a window; the request was recorded above.
            D3DPRESENT_PARAMETERS real = *parameters;
            real.MultiSampleType = D3DMULTISAMPLE_NONE;
            real.MultiSampleQuality = 0;
            IDirect3DDevice9* made = nullptr;
            creation.result = mReal->CreateDevice(0, type, focusWindow, behaviour, &real, &made);
            if (creation.result == D3D_OK) {
                auto* recorder = new RecordingD3DDevice(made);
                made->Release();
                recorder->SetRecording(record);
                *device = recorder;
            }
        }
        creations.push_back(creation);
        return creation.result;
    }

    // What an adapter reports as its card in place of the real adapter's; the driver version packs four
    // 16-bit words, most significant first.
    struct Card {
        DWORD vendorId = 0;
        DWORD deviceId = 0;
        std::string description;
        int64_t driverVersion = 0;
    };

    UINT adapterCount;
    std::map<UINT, Card> cards;
    // Changing it gives every adapter a new identifier, as new display hardware would.
    uint32_t generation = 0;
    std::map<UINT, HMONITOR> monitors;
    // Adapters whose hardware caps cannot be read.
    std::set<UINT> failingCaps;
    // Every adapter lists no display mode for full screen (its current mode is still reported).
    bool noFullscreenModes = false;
    // Depth-stencil formats that no render target matches on any adapter.
    std::set<D3DFORMAT> refusedDepthStencil;
    // Results the next CreateDevice calls answer without creating anything.
    std::deque<HRESULT> createResults;
    std::vector<Creation> creations;
    // Whether the recorders of new devices record calls (injections work either way).
    bool record = true;
    ULONG refCount = 0;
    int creates = 0;

private:
    bool Valid(UINT adapter) const { return adapter < adapterCount; }

    IDirect3D9* mReal;
    inline static MultiAdapterDirect3D* sInstalled = nullptr;
};

} // namespace vx::testing
