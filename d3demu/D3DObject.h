#pragma once

#include <memory>
#include <string>
#include <vector>

#include "d3demu/D3DUnknown.h"

// The Direct3D object: one adapter per host display (the main display first), each probed in a
// hidden GL context of the host.

// One display mode of an adapter's list.
struct D3DModeRecord {
    uint32_t index;   // the mode's index in its source list
    uint32_t width;
    uint32_t height;
    uint32_t refresh; // 16.16 fixed point, 0 when the source gives none
    uint32_t depth;   // bit 0: a 16-bit mode, bit 1: a 32-bit mode
};

struct D3DAdapterRecord {
    uint32_t displayId = 0;
    uint32_t rendererId = 0;
    bool accelerated = true;
    uint32_t videoMemory = 0;
    uint32_t textureMemory = 0;
    // Shared by the adapters of one display.
    std::shared_ptr<std::vector<D3DModeRecord>> modes;
    std::unique_ptr<D3DCAPS9> caps; // null when the probe failed
    std::string glRenderer;         // the probe context's GL_RENDERER
};

// Renderer ids of this port (the identity table keys on them).
constexpr uint32_t kRendererGeneric = 0x00020200;
constexpr uint32_t kRendererSoftware = 0x00020600;
constexpr uint32_t kRendererATI = 0x00021000;
constexpr uint32_t kRendererNVIDIA = 0x00022000;
constexpr uint32_t kRendererOther = 0x00030000;

// The renderer id for a GL renderer string and vendor string.
uint32_t RendererIdFor(const std::string& vendor, const std::string& renderer);

// The memory figure kept for an adapter: the host's figure, or 256 MiB when it gives none, never
// above 0x7F800000 (sums and roundings of the figure stay within 32 bits).
uint32_t AdapterMemoryFigure(uint64_t hostBytes);

class IDirect3D_Mac : public IUnknown_Mac, public IDirect3D9 {
public:
    IDirect3D_Mac();
    ~IDirect3D_Mac() override;

    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
    HRESULT RegisterSoftwareDevice(void* initializeFunction) override;
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE samples, DWORD* quality) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT targetFormat,
                                   D3DFORMAT depthFormat) override;
    HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

    // The adapter record; an adapter out of range is fatal.
    D3DAdapterRecord& GetMacAdapter(UINT adapter);
    uint32_t MacGetAdapterVRAM(UINT adapter);
    // The nearest adapter at or below `adapter` that has modes, or D3DERR_INVALIDCALL.
    HRESULT GetMacAdapterIndex(UINT adapter);

    // Where the identity of the display controllers is read (tests point it at a tree of their own).
    static void SetIdentitySources(const std::string& drmRoot, const std::string& pciIds);

private:
    void Discover();

    std::vector<D3DAdapterRecord> mAdapters;
};

// Builds the capability record in the current GL context; false when there is none.
bool MacBuildAdapterCaps(UINT adapter, D3DCAPS9& caps);

IDirect3D9* Direct3DCreate9(UINT version);
uint32_t MacGetD3DAdapterVRAM(IDirect3D9* direct3D, UINT adapter);
uint32_t MacGetD3DFORMATBytes(D3DFORMAT format);
uint32_t MacGetRenderTargetHint();
int32_t MacFormatBitDepth(D3DFORMAT format);
const char* DXGetErrorString9A(HRESULT result);
