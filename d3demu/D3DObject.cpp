/*
 * Answers for the Direct3D 9 object on top of OpenGL: it probes the displays once, at
 * construction, and then answers adapter, mode and format questions largely from what it found and
 * from fixed rules. Direct3DCreate9 makes the object, whose constructor runs Discover; that opens
 * a headless GL context per display, loads gGL from it, has MacBuildAdapterCaps turn its limits
 * into caps and then adds a mode list. The adapter numbers that callers pass are indexes into
 * mAdapters, so they are checked against its size before a record is read. CreateDevice hands the
 * work over to a separate device object.
 */
#include "d3demu/D3DObject.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "host/VXHostGL.h"
#include "shell/KRNAlert.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"

namespace {

// Looks for a whole word in a list separated by spaces, since a plain substring search would be
// fooled by longer names. For "GL_EXT_texture" in "GL_EXT_texture3D GL_EXT_texture", the hit at 0
// is followed by '3' and is passed over, and the one at 17 is accepted.
bool Contains(const char* list, const char* name) {
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        // The test for the start of the list comes first so that at[-1] is not read before the
        // first character.
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

std::string GLText(GLenum name) {
    // Both the pointer and its result can be null, the first before a load and the second when GL
    // has no answer. Each gives an empty string, as building a std::string from null is undefined.
    const GLubyte* text = d3demu::gGL.GetString ? d3demu::gGL.GetString(name) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

} // namespace

// The groups are tried in order and the first match wins, so a software renderer is recognised
// whatever its vendor text says. The search minds the case, which matters: the "ati" inside the
// word "Corporation" must not pass for the upper-case word in the second group.
uint32_t RendererIdFor(const std::string& vendor, const std::string& renderer) {
    const std::string both = vendor + " " + renderer;
    auto has = [&](const char* word) { return both.find(word) != std::string::npos; };
    if (has("llvmpipe") || has("softpipe") || has("swrast"))
        return kRendererSoftware;
    if (has("ATI") || has("AMD") || has("Radeon"))
        return kRendererATI;
    if (has("NVIDIA") || has("GeForce") || has("nouveau"))
        return kRendererNVIDIA;
    return kRendererOther;
}

// Zero, an unknown size, becomes 256 MiB, and the result is capped at 0x7F800000, which is 2040
// MiB and still positive as a signed 32-bit number. The minimum is taken in 64 bits before the
// cast; 8 GiB cut straight to 32 bits would come out as 0.
uint32_t AdapterMemoryFigure(uint64_t hostBytes) {
    constexpr uint64_t kDefault = 256ull * 1024 * 1024;
    constexpr uint64_t kMost = 0x7F800000;
    return static_cast<uint32_t>(std::min(hostBytes == 0 ? kDefault : hostBytes, kMost));
}

bool MacBuildAdapterCaps(UINT adapter, D3DCAPS9& caps) {
    using d3demu::gGL;
    // A null version text means there is no usable current context. This comes before the first
    // write, so on failure the caller's caps are unchanged.
    if (!gGL.GetString || !gGL.GetIntegerv || !gGL.GetString(GL_VERSION))
        return false;
    const std::string extensions = GLText(GL_EXTENSIONS);
    // Clears the structure, so a field not set below reads as zero, meaning not supported.
    caps = D3DCAPS9{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = adapter;
    caps.Caps2 = D3DCAPS2_FULLSCREENGAMMA;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE;
    caps.DevCaps = 0x0019A600;
    caps.PrimitiveMiscCaps = 0x70;
    caps.RasterCaps = 0x01000080;
    caps.ZCmpCaps = 0xFF;
    caps.AlphaCmpCaps = 0xFF;
    caps.SrcBlendCaps = 0x7FF;
    caps.DestBlendCaps = 0x7FF;
    caps.ShadeCaps = 0x4208;
    caps.TextureCaps = 0x0001E807;
    caps.TextureFilterCaps = 0x03030300;
    caps.CubeTextureFilterCaps = 0x03030300;
    caps.TextureAddressCaps = 0x1F;
    caps.VolumeTextureAddressCaps = 0x1F;
    GLint size = 0;
    gGL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    caps.MaxTextureWidth = static_cast<DWORD>(size);
    caps.MaxTextureHeight = static_cast<DWORD>(size);
    caps.StencilCaps = 0xFF;
    caps.FVFCaps = 2;
    caps.TextureOpCaps = 0x0180B9FF;
    GLint units = 0;
    gGL.GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // Reports at least eight stages: 4 units give 8, and 16 give 16.
    caps.MaxTextureBlendStages = static_cast<DWORD>(std::max(units, 8));
    caps.MaxSimultaneousTextures = caps.MaxTextureBlendStages;
    caps.VertexProcessingCaps = 0x39;
    caps.MaxActiveLights = 8;
    caps.MaxPointSize = 1.0f;
    caps.MaxPrimitiveCount = 0x8000;
    caps.MaxVertexIndex = 0xFFFF;
    caps.MaxStreams = 2;
    caps.MaxStreamStride = 255;
    // Needs both the extension and its entry point. Without them the vertex shader version and
    // constant count stay zero from the clearing above, which tells the caller that there are no
    // vertex shaders.
    if (Contains(extensions.c_str(), "GL_ARB_vertex_program") && gGL.GetProgramivARB) {
        GLint constants = 0;
        gGL.GetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB, &constants);
        caps.VertexShaderVersion = 0xFFFE0101;
        caps.MaxVertexShaderConst = static_cast<DWORD>(constants);
    }
    caps.PixelShaderVersion = 0xFFFF0101;
    // Takes the number as the bits of a float, about 4.29 billion; an ordinary conversion would
    // give about 1.33 billion.
    caps.PixelShader1xMaxValue = std::bit_cast<float>(0x4F7FFF01u);
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET;
    // One colour target is all the device draws into.
    caps.NumSimultaneousRTs = 1;
    return true;
}

IDirect3D_Mac::IDirect3D_Mac() { Discover(); }

IDirect3D_Mac::~IDirect3D_Mac() = default;

void IDirect3D_Mac::Discover() {
    GameDisplay::GameDisplayInfo preferences;
    GameDisplay::GetPreferences(&preferences, nullptr);
    vx::host::DisplayServices& displays = KRN::GetDisplayServices();
    std::vector<uint32_t> ids = displays.ActiveDisplays();
    // A preferred display narrows the list only while it is active. If it has been unplugged, the
    // displays that are there are used.
    if (preferences.display != 0 && std::find(ids.begin(), ids.end(), preferences.display) != ids.end())
        ids = {preferences.display};

    for (uint32_t display : ids) {
        std::unique_ptr<vx::host::GLContext> probe = vx::host::CreateHeadlessGLContext({});
        // A display without a context gets no record, so adapter numbers can differ from positions
        // in the display list: if the second of three fails, the third becomes adapter 1.
        if (!probe)
            continue;
        D3DAdapterRecord record;
        record.displayId = display;
        // Nothing here makes the probe current, so this relies on the new context being handed
        // over already current.
        if (d3demu::LoadGL(*probe)) {
            record.glRenderer = GLText(GL_RENDERER);
            record.rendererId = RendererIdFor(GLText(GL_VENDOR), record.glRenderer);
            auto caps = std::make_unique<D3DCAPS9>();
            // The record is added further down, so the present size is the index it will get. If
            // this fails, its caps stay null and GetDeviceCaps answers that they are not
            // available.
            if (MacBuildAdapterCaps(static_cast<UINT>(mAdapters.size()), *caps))
                record.caps = std::move(caps);
        } else {
            record.rendererId = kRendererGeneric;
        }
        record.videoMemory = AdapterMemoryFigure(probe->VideoMemoryBytes());
        record.textureMemory = record.videoMemory;
        // Comes after the last use of the probe, which is destroyed at the end of this pass. gGL
        // keeps the pointers that were loaded from it.
        probe->DoneCurrent();
        mAdapters.push_back(std::move(record));
    }

    // Mode lists: adapters of one display share theirs.
    for (size_t i = 0; i < mAdapters.size(); ++i) {
        D3DAdapterRecord& adapter = mAdapters[i];
        if (i > 0 && mAdapters[i - 1].displayId == adapter.displayId) {
            adapter.modes = mAdapters[i - 1].modes;
            continue;
        }
        auto modes = std::make_shared<std::vector<D3DModeRecord>>();
        // A stored mode other than the window's (0 as well) is set up full screen, which can take only the
        // sizes the display itself offers.
        if (preferences.mode != GameDisplay::kModeWindow) {
            const std::vector<vx::host::DisplayMode> source = displays.Modes(adapter.displayId);
            for (size_t m = 0; m < source.size(); ++m) {
                // The first field is the position in the display's full list, so it can have gaps
                // when other depths are skipped. The refresh rate is stored times 65536, so 60 Hz
                // becomes 3932160 and EnumAdapterModes shifts it back to 60. The last field is a
                // depth flag, 2 for 32 bits and 1 for 16.
                if (source[m].bitsPerPixel == 32)
                    modes->push_back({static_cast<uint32_t>(m), static_cast<uint32_t>(source[m].width),
                                      static_cast<uint32_t>(source[m].height),
                                      static_cast<uint32_t>(source[m].refreshHz) * 65536u, 2});
            }
        } else {
            vx::host::ScreenRect bounds;
            displays.Bounds(adapter.displayId, bounds);
            // Asked twice, first for the count and then to fill the list. A negative count is
            // raised to zero, as it would turn into a huge size.
            const int32_t count = GameDisplay::BuildResolutionList(GameDisplay::kNoDisplay, nullptr, nullptr);
            std::vector<GameDisplay::Res> list(static_cast<size_t>(std::max(count, 0)));
            GameDisplay::BuildResolutionList(GameDisplay::kNoDisplay, list.data(), nullptr);
            for (size_t m = 0; m < list.size(); ++m) {
                if (list[m].width <= bounds.width && list[m].height <= bounds.height)
                    modes->push_back({static_cast<uint32_t>(m), static_cast<uint32_t>(list[m].width),
                                      static_cast<uint32_t>(list[m].height), 0, list[m].depth == 16 ? 1u : 2u});
            }
        }
        adapter.modes = std::move(modes);
    }
}

HRESULT IDirect3D_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<IDirect3D9>(this, riid, object, {&IID_IUnknown, &IID_IDirect3D9});
}

HRESULT IDirect3D_Mac::RegisterSoftwareDevice(void*) { return D3D_OK; }

UINT IDirect3D_Mac::GetAdapterCount() { return static_cast<UINT>(mAdapters.size()); }

UINT IDirect3D_Mac::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    if (adapter >= mAdapters.size() || !mAdapters[adapter].modes)
        return 0;
    const int32_t depth = MacFormatBitDepth(format);
    // A format that is neither 32 nor 16 bits deep gets flag 0, which matches no mode, so the
    // count is 0.
    const uint32_t flag = depth == 32 ? 2 : depth == 16 ? 1 : 0;
    UINT count = 0;
    for (const D3DModeRecord& mode : *mAdapters[adapter].modes)
        count += (mode.depth & flag) != 0;
    return count;
}

HRESULT IDirect3D_Mac::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT n, D3DDISPLAYMODE* out) {
    if (adapter >= mAdapters.size() || !mAdapters[adapter].modes || !out || n >= GetAdapterModeCount(adapter, format))
        return D3DERR_INVALIDCALL;
    const int32_t depth = MacFormatBitDepth(format);
    // The count check above has already refused formats of other depths, so what is not 32 must be
    // 16.
    const uint32_t flag = depth == 32 ? 2 : 1;
    for (const D3DModeRecord& mode : *mAdapters[adapter].modes) {
        if ((mode.depth & flag) == 0)
            continue;
        // n counts down over matching modes only. With depth flags 1, 2, 2 and a 32-bit format, n
        // = 1 skips the first mode, drops to 0 on the second and returns the third.
        if (n-- == 0) {
            *out = D3DDISPLAYMODE{mode.width, mode.height, mode.refresh >> 16, format};
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3D_Mac::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter >= mAdapters.size() || !mode)
        return D3DERR_INVALIDCALL;
    vx::host::DisplayServices& displays = KRN::GetDisplayServices();
    vx::host::ScreenRect bounds;
    vx::host::DisplayMode current;
    displays.Bounds(mAdapters[adapter].displayId, bounds);
    const bool is32 = displays.CurrentMode(mAdapters[adapter].displayId, current) && current.bitsPerPixel == 32;
    *mode = D3DDISPLAYMODE{static_cast<UINT>(bounds.width), static_cast<UINT>(bounds.height), 0,
                           is32 ? D3DFMT_A8R8G8B8 : D3DFMT_A1R5G5B5};
    return D3D_OK;
}

HRESULT IDirect3D_Mac::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, BOOL) {
    if (adapter >= mAdapters.size())
        return D3DERR_INVALIDCALL;
    return type == D3DDEVTYPE_REF ? D3DERR_NOTAVAILABLE : D3D_OK;
}

HRESULT IDirect3D_Mac::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD usage,
                                         D3DRESOURCETYPE resourceType, D3DFORMAT check) {
    if (adapter >= mAdapters.size())
        return D3DERR_INVALIDCALL;
    auto among = [check](std::initializer_list<D3DFORMAT> formats) {
        return std::find(formats.begin(), formats.end(), check) != formats.end();
    };
    if (resourceType == D3DRTYPE_SURFACE) {
        // Compares the whole usage value, so another flag added to it is refused, while the
        // texture branch below tests the render-target bit alone.
        if ((usage == D3DUSAGE_RENDERTARGET || usage == (D3DUSAGE_RENDERTARGET | 0x80000)) &&
            among({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                   D3DFMT_A4R4G4B4}))
            return D3D_OK;
        if (usage == D3DUSAGE_DEPTHSTENCIL && among({D3DFMT_D32, D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D16}))
            return D3D_OK;
        return D3DERR_NOTAVAILABLE;
    }
    if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_CUBETEXTURE) {
        if (adapterFormat != D3DFMT_A8R8G8B8 && adapterFormat != D3DFMT_X8R8G8B8 && adapterFormat != D3DFMT_A1R5G5B5)
            return D3DERR_NOTAVAILABLE;
        // Render-target textures are offered only in the formats that CheckDepthStencilMatch pairs with a
        // depth-stencil format, so that a caller who asks for both finds a pair instead of a refusal.
        if (usage & D3DUSAGE_RENDERTARGET)
            return among({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5})
                       ? D3D_OK
                       : D3DERR_NOTAVAILABLE;
        if (among({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                   D3DFMT_A4R4G4B4, D3DFMT_A8, D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}))
            return D3D_OK;
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D_Mac::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                                  D3DMULTISAMPLE_TYPE samples, DWORD* quality) {
    if (adapter >= mAdapters.size())
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    if (samples == D3DMULTISAMPLE_NONE)
        return D3D_OK;
    if (windowed || (format != D3DFMT_A8R8G8B8 && format != D3DFMT_A1R5G5B5))
        return D3DERR_NOTAVAILABLE;
    if (quality)
        *quality = 1;
    const uint32_t renderer = mAdapters[adapter].rendererId;
    const bool ati = renderer == 0x00021000 || renderer == 0x00021200 || renderer == 0x00021400 ||
                     renderer == 0x00021600;
    return ati && (samples == D3DMULTISAMPLE_2_SAMPLES || samples == D3DMULTISAMPLE_4_SAMPLES) ? D3D_OK
                                                                                             : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D_Mac::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT target,
                                              D3DFORMAT depth) {
    // The range test relies on the five colour formats having consecutive values, 21 to 25.
    // A4R4G4B4 is 26 and so counts as an invalid call, not as a pair that is unavailable.
    if (adapter >= mAdapters.size() || type != D3DDEVTYPE_HAL || target < D3DFMT_A8R8G8B8 ||
        target > D3DFMT_A1R5G5B5)
        return D3DERR_INVALIDCALL;
    if (target == D3DFMT_A8R8G8B8 || target == D3DFMT_X8R8G8B8)
        return depth == D3DFMT_D24S8 || depth == D3DFMT_D32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    return depth == D3DFMT_D15S1 || depth == D3DFMT_D16 ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D_Mac::CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) { return D3D_OK; }

HRESULT IDirect3D_Mac::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (adapter >= mAdapters.size() || !caps)
        return D3DERR_INVALIDCALL;
    const D3DCAPS9* record = mAdapters[adapter].caps.get();
    if (type == D3DDEVTYPE_REF || !record || type != record->DeviceType)
        return D3DERR_NOTAVAILABLE;
    *caps = *record;
    return D3D_OK;
}

HMONITOR IDirect3D_Mac::GetAdapterMonitor(UINT adapter) {
    if (adapter >= mAdapters.size())
        return nullptr;
    // The handle is just the display's number in pointer form and must not be dereferenced.
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(mAdapters[adapter].displayId));
}

HRESULT IDirect3D_Mac::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                    D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    if (!focusWindow || !parameters || !device)
        return D3DERR_INVALIDCALL;
    auto* created = new IDirect3DDevice_Mac();
    created->AddRef();
    // The reference taken above holds the device while it sets itself up and then becomes the
    // caller's. On failure it is released, and *device is left unwritten.
    const HRESULT result = created->Create(this, adapter, type, focusWindow, behaviorFlags, parameters);
    if (result != D3D_OK) {
        created->Release();
        return result;
    }
    *device = created;
    return D3D_OK;
}

D3DAdapterRecord& IDirect3D_Mac::GetMacAdapter(UINT adapter) {
    // Relies on ErrorDie not returning, as the index below would otherwise be out of range.
    if (adapter >= mAdapters.size())
        KRN::ErrorDie("kErrFatalErrorNotCaught", "IDirect3D_Mac::GetDeviceCaps: invalid adapter");
    return mAdapters[adapter];
}

uint32_t IDirect3D_Mac::MacGetAdapterVRAM(UINT adapter) { return GetMacAdapter(adapter).videoMemory; }

HRESULT IDirect3D_Mac::GetMacAdapterIndex(UINT adapter) {
    if (adapter >= mAdapters.size())
        return D3DERR_INVALIDCALL;
    // Searches downward from the given adapter for one with modes, so with modes on adapter 0
    // only, asking for 2 gives 0. The index travels as the HRESULT itself, and the error code is
    // negative, which tells them apart. The decrement sits in the condition because an unsigned i
    // is never below zero.
    for (UINT i = adapter + 1; i-- > 0;) {
        if (mAdapters[i].modes && !mAdapters[i].modes->empty())
            return static_cast<HRESULT>(i);
    }
    return D3DERR_INVALIDCALL;
}

IDirect3D9* Direct3DCreate9(UINT version) {
    if (version != D3D_SDK_VERSION)
        return nullptr;
    auto* object = new IDirect3D_Mac();
    object->AddRef();
    return object;
}

uint32_t MacGetD3DAdapterVRAM(IDirect3D9* direct3D, UINT adapter) {
    auto* object = dynamic_cast<IDirect3D_Mac*>(direct3D);
    // The cast gives null for a null pointer or another implementation. The range is checked here
    // because GetMacAdapter would end the program over a bad index.
    if (!object || adapter >= object->GetAdapterCount())
        return 0;
    return object->MacGetAdapterVRAM(adapter);
}

uint32_t MacGetD3DFORMATBytes(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_A2R10G10B10:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
        return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
        return 1;
    case D3DFMT_A16B16G16R16:
        return 8;
    // Compressed and depth formats end up here too, so a caller must take 0 as "no fixed size
    // known" before dividing or multiplying by it.
    default:
        return 0;
    }
}

uint32_t MacGetRenderTargetHint() { return 0; }

// Knows only the formats a display mode can have, so A4R4G4B4 gives 0 although it takes two bytes
// per pixel. The mode queries rely on that 0 to refuse other formats.
int32_t MacFormatBitDepth(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return 16;
    default:
        return 0;
    }
}

const char* DXGetErrorString9A(HRESULT result) {
    // Shared by all calls: the next one overwrites the text, so copy it if it must last. The
    // longest result, with -2147483648, is 28 characters and fits.
    static char sText[64];
    std::snprintf(sText, sizeof sText, "DirectX9 error: %d\n", static_cast<int>(result));
    return sText;
}
