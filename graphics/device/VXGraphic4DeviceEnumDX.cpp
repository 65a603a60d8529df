/*
 * Finds out what an adapter and its Direct3D 9 device can do, and answers questions about display
 * modes, capabilities, pixel formats and surface copies. Setup does the gathering: it picks the
 * device type, fills the mode list, reads and corrects the Direct3D caps, and stores them in the
 * capability tables that BoolCap and IntCap read. It has to run again whenever the device is made
 * or dropped, since the tables describe the device it was given. Format questions are put to
 * Direct3D at the time of the call, and the format lists are made by running each known format
 * through the matching validator. A plain "not available" becomes false, while other Direct3D
 * failures are thrown.
 */
#include "graphics/device/VXGraphic4DeviceEnumDX.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "d3demu/D3DObject.h"
#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4DisplayModeIterator.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "system/KJStd.h"
#include "text/KJString.h"
#include "text/VXAny.h"

namespace nVXGraphic4 {
namespace {

using namespace nDeviceEnumCaps;

// Added to a usage, this makes CheckDeviceFormat also ask whether a render target of that format
// supports blending after the pixel shader.
constexpr DWORD kUsageQueryPostPixelShaderBlending = 0x80000;
constexpr DWORD kEnumWHQLLevel = 2;
constexpr DWORD kDevCapsHardwareTnL = 0x00010000;
constexpr DWORD kDevCapsPureDevice = 0x00100000;
constexpr DWORD kDevCaps2CanStretchRectFromTextures = 0x10;
constexpr DWORD kTextureCapsPow2 = 0x2;
constexpr DWORD kTextureCapsAlphaPalette = 0x80;
constexpr DWORD kTextureCapsNonPow2Conditional = 0x100;
constexpr DWORD kTextureCapsProjected = 0x400;
constexpr DWORD kTextureCapsCubeMap = 0x800;
constexpr DWORD kVertexProcessingDirectionalLights = 0x8;
constexpr DWORD kVertexProcessingPositionalLights = 0x10;
constexpr DWORD kDeclTypesUByte4 = 0x1;
constexpr DWORD kCreateSoftwareVertexProcessing = 0x20;
constexpr DWORD kCreateMixedVertexProcessing = 0x80;
// Size of the two tables below, which are indexed directly by use kind. ValidUse keeps larger
// values away from them.
constexpr uint32_t kNumPxfEnumTypes = 14;

// Row n of the table below belongs to use kind n, so its rows must stay in the order of
// tPxfEnumType.
struct cUse {
    DWORD usage;
    D3DRESOURCETYPE resourceType;
};

// The Direct3D usage and resource type each use kind is checked with.
constexpr cUse kUses[kNumPxfEnumTypes] = {
    {D3DUSAGE_RENDERTARGET | kUsageQueryPostPixelShaderBlending, D3DRTYPE_SURFACE},
    {0, D3DRTYPE_SURFACE},
    {D3DUSAGE_RENDERTARGET | kUsageQueryPostPixelShaderBlending, D3DRTYPE_SURFACE},
    {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE},
    {0, D3DRTYPE_TEXTURE},
    {0, D3DRTYPE_VOLUMETEXTURE},
    {0, D3DRTYPE_CUBETEXTURE},
    {D3DUSAGE_RENDERTARGET | kUsageQueryPostPixelShaderBlending, D3DRTYPE_TEXTURE},
    {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE},
    {D3DUSAGE_RENDERTARGET | kUsageQueryPostPixelShaderBlending, D3DRTYPE_CUBETEXTURE},
    {D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_CUBETEXTURE},
};

// The surface classes of the StretchRect tables: texture, render-target texture, render-target surface,
// plain surface; -1 where no copy is possible.
constexpr int kCopyClass[kNumPxfEnumTypes] = {3, 3, 2, 2, 0, -1, 0, 1, 1, 1, 1, -1, -1, -1};

// [with stretch-from-textures caps][stretched][source class][destination class].
constexpr bool kStretchRect[2][2][4][4] = {
    {{{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 1}},
     {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}}},
    {{{0, 1, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 1}},
     {{0, 1, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}}},
};

// Display modes are looked for in these formats alone; modes in any other format never enter the
// list.
constexpr D3DFORMAT kDisplayModeFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8,
                                             D3DFMT_X1R5G5B5, D3DFMT_R5G6B5};
// A back buffer format outside this list is refused before Direct3D is asked. Compared with the
// display formats it adds the one with ten bits per colour.
constexpr D3DFORMAT kBackbufferFormats[] = {D3DFMT_A2R10G10B10, D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5,
                                            D3DFMT_X8R8G8B8,    D3DFMT_X1R5G5B5, D3DFMT_R5G6B5};

cPixelFormatsManagerDX& Formats() {
    return cPixelFormatsManagerDX::Instance();
}

// The service reference is released straight away, so the result is borrowed and must not be
// released by the caller.
cIGraphicSystemDX* GraphicSystemDX() {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID, &out) ||
        out == nullptr) {
        return nullptr;
    }
    auto* system = static_cast<cIGraphicSystemDX*>(out);
    system->Release();
    return system;
}

IDirect3D9* Direct3DFor(D3DDEVTYPE type) {
    cIGraphicSystemDX* system = GraphicSystemDX();
    return system != nullptr ? system->Direct3D(type) : nullptr;
}

// A null format and the "unknown" format are treated alike: both stand for a window, which has no
// display format of its own.
bool IsUnknown(const cIPixelFormat* format) {
    return format == nullptr || format->TypeIID() == cIPixelFormatUnknown::kIID;
}

// The format id is used directly as the Direct3D format number.
D3DFORMAT FormatOf(const cIPixelFormat* format) {
    return format != nullptr ? static_cast<D3DFORMAT>(format->FormatID()) : D3DFMT_UNKNOWN;
}

bool IsDXT(D3DFORMAT format) {
    return format >= D3DFMT_DXT1 && format <= D3DFMT_DXT5;
}

// D3D_OK (or another success): true; D3DERR_NOTAVAILABLE: false; anything else throws.
bool Supported(HRESULT result) {
    // Success codes are zero or positive, so a qualified success also counts as supported.
    if (result >= 0) {
        return true;
    }
    if (result == D3DERR_NOTAVAILABLE) {
        return false;
    }
    throw nKJGraphic4::cD3DException(result);
}

void Check(HRESULT result) {
    // Throws on negative results only, so informational success codes pass.
    if (result < 0) {
        throw nKJGraphic4::cD3DException(result);
    }
}

// Guards the lookups in the use tables: a bad kind is logged under the name of the calling
// operation and refused.
bool ValidUse(uint32_t use, const char* operation) {
    if (use < kNumPxfEnumTypes) {
        return true;
    }
    cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
        .VSprintf("%s: use kind %u is not one of the 14\n", operation, use);
    return false;
}

// Shader versions keep the major number in the second lowest byte and the minor in the lowest:
// 0xFFFE0300 is 3 and 0.
uint32_t Major(DWORD version) {
    return version >> 8 & 0xFF;
}
uint32_t Minor(DWORD version) {
    return version & 0xFF;
}

std::string GUIDText(const GUID& guid) {
    WCHAR wide[40] = {};
    // The text form takes 38 characters and a terminator, so 40 is enough. Dropping the two braces
    // leaves 36 characters, all ASCII, which makes the narrowing cast lossless.
    const int length = StringFromGUID2(guid, wide, 40);
    std::string text;
    for (int i = 0; i < length && wide[i] != 0; ++i) {
        if (wide[i] != '{' && wide[i] != '}') {
            text.push_back(static_cast<char>(wide[i]));
        }
    }
    return text;
}

} // namespace

// Orders modes by format, then width, height, refresh rate and aspect. Each field is looked at
// only when the earlier ones are equal, which keeps the ordering consistent: 800 by 600 at 60 Hz
// comes before the same size at 75 Hz.
bool cDeviceEnumDX::cLessDisplayMode::operator()(const cDisplayMode& a, const cDisplayMode& b) const {
    if (a.format != b.format) {
        // The pointers differ here, so at most one is null, and the null one sorts first.
        if (a.format == nullptr || b.format == nullptr) {
            return a.format == nullptr;
        }
        if (a.format->Less(b.format, false)) {
            return true;
        }
        // If neither format is less than the other, two distinct objects count as equal formats
        // and the sizes decide.
        if (b.format->Less(a.format, false)) {
            return false;
        }
    }
    if (a.width != b.width) {
        return a.width < b.width;
    }
    if (a.height != b.height) {
        return a.height < b.height;
    }
    if (a.refreshRate != b.refreshRate) {
        return a.refreshRate < b.refreshRate;
    }
    return a.aspect < b.aspect;
}

cDeviceEnumDX::cDeviceEnumDX(uint32_t adapter, cIDeviceDX* device) : mAdapter(adapter), mDevice(device) {
    mDirect3D = Direct3DFor(D3DDEVTYPE_HAL);
    if (mDirect3D != nullptr) {
        // A failure here throws out of the constructor, and cDeviceDX::Init turns that into a
        // false result.
        Check(mDirect3D->GetAdapterIdentifier(adapter, kEnumWHQLLevel, &mIdentifier));
        // Rounds the reported amount to the nearest multiple of 0x800000: 0x0FC00000 becomes
        // 0x10000000, and 0x0FA00000 becomes 0x0F800000.
        mLocalVideoMemory = (MacGetD3DAdapterVRAM(mDirect3D, adapter) + 0x400000u) & ~0x7FFFFFu;
    }
}

cDeviceEnumDX::~cDeviceEnumDX() = default;

bool cDeviceEnumDX::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIDeviceEnum::kIID || iid == cIDeviceEnumDX::kIID) {
        *out = static_cast<cIDeviceEnumDX*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cDeviceEnumDX::AddRef() {
    return ++mRefCount;
}

// The count is tested before it is lowered, so the object is deleted on the last reference and no
// member is touched afterwards.
uint32_t cDeviceEnumDX::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cIDevice* cDeviceEnumDX::AsIDevice() {
    return mDevice;
}
const cIDevice* cDeviceEnumDX::AsIDevice() const {
    return mDevice;
}

// The aspect is that of one pixel: the mode's width to height ratio divided by the monitor's. 1024
// by 768 on a 4:3 screen gives 1.0, and 1280 by 1024 gives about 0.94. An unknown monitor aspect
// or a zero height gives 1.0 and avoids a division by zero.
cDisplayMode cDeviceEnumDX::ModeFrom(const D3DDISPLAYMODE& mode, float physicalAspect) const {
    cDisplayMode result;
    result.width = mode.Width;
    result.height = mode.Height;
    result.aspect = physicalAspect == 0.0f || mode.Height == 0
                        ? 1.0f
                        : static_cast<float>(mode.Width) / (static_cast<float>(mode.Height) * physicalAspect);
    result.refreshRate = mode.RefreshRate;
    result.format = Formats().FromID(mode.Format);
    return result;
}

// Called without a device it describes what the adapter offers before creation; called with one it
// describes that device. The steps depend on each other's members, so their order matters. The
// type returned is the one really used, which may differ from the one the flags ask for.
D3DDEVTYPE cDeviceEnumDX::Setup(IDirect3DDevice9* device, uint32_t configFlags) {
    // 1.
    mDirect3DDevice = device;
    // Cleared first, so if a later call throws, Direct3DDeviceCaps gives null instead of caps from
    // an earlier device.
    mHardwareCapsValid = false;
    mSoftwareCapsValid = false;

    // 2.
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    if ((configFlags & kDeviceConfigSoftwareDevice) != 0 || ReadBool("forceSoftwareDevice", false)) {
        type = D3DDEVTYPE_SW;
    }
    // Tested after the software request, so the reference device wins when both are asked for.
    if ((configFlags & kDeviceConfigReferenceDevice) != 0) {
        type = D3DDEVTYPE_REF;
    }
    cIGraphicSystemDX* system = GraphicSystemDX();
    // An unsupported type, or a missing graphic system, falls back to the hardware type instead of
    // failing.
    if (system == nullptr || !system->IsSupportedDeviceType(type)) {
        type = D3DDEVTYPE_HAL;
    }
    // The mode list is kept from one Setup to the next because filling it is slow. It depends on
    // the depth-stencil checks for the device type, so a new type makes it stale.
    if (type != mDeviceType) {
        mModes.clear();
    }
    // Both members have to be set before the list is filled, since FillDisplayModes and the
    // validators it calls use them.
    mDeviceType = type;
    mDirect3D = system != nullptr ? system->Direct3D(type) : nullptr;

    // 3.
    if (mModes.empty()) {
        FillDisplayModes();
    }

    // 4.
    std::fill(std::begin(mBoolCaps), std::end(mBoolCaps), false);
    // Starting from zero means that a capability not set below reads as absent. Without hardware
    // vertex processing, for instance, the hardware stream count stays 0.
    std::fill(std::begin(mIntCaps), std::end(mIntCaps), 0u);
    if (type == D3DDEVTYPE_SW) {
        mIntCaps[kLocalVideoMemory] = ReadUint32("softwareDeviceLocalVideoMemorySize", 0x2000000);
    } else if (type == D3DDEVTYPE_REF) {
        mIntCaps[kLocalVideoMemory] = 0x10000000;
    } else {
        // The configured size acts as a lower limit: it counts only when it is larger than the
        // amount measured in the constructor.
        mIntCaps[kLocalVideoMemory] =
            std::max(mLocalVideoMemory, ReadUint32("deviceLocalVideoMemorySizeDefault", 0));
    }

    // 5.
    mNoHardwareVertexProcessing = (configFlags & kDeviceConfigNoHardwareVertexProcessing) != 0;

    const D3DCAPS9* last = nullptr;
    D3DCAPS9 local{};
    if (device == nullptr && mDirect3D != nullptr) {
        // 6.
        Check(mDirect3D->GetDeviceCaps(mAdapter, type, &local));
        const bool hardwareTnL = (local.DevCaps & kDevCapsHardwareTnL) != 0;
        // The correction comes before the tests below, so they see limited values. A card with
        // vertex shaders but no pixel shaders already reports version 0 by the time the shader
        // capability is set.
        CorrectCaps(local, hardwareTnL);
        mStreamOffset = (local.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET) != 0;
        const bool lights = (local.VertexProcessingCaps & kVertexProcessingDirectionalLights) != 0 &&
                            (local.VertexProcessingCaps & kVertexProcessingPositionalLights) != 0;
        // Hardware vertex processing is given up unless the card takes strides of at least 255,
        // indices up to at least 65535, and both directional and positional lights. A
        // MaxVertexIndex of 65534 is enough to turn it off.
        if (hardwareTnL && !(local.MaxStreamStride >= 255 && local.MaxVertexIndex >= 65535 && lights)) {
            mNoHardwareVertexProcessing = true;
        }
        // Software vertex processing is offered whatever the card can do, because the Direct3D
        // runtime does it on the processor.
        mBoolCaps[kSoftwareVertexProcessing] = true;
        mBoolCaps[kSoftwareVertexShaders] = true;
        if (!mNoHardwareVertexProcessing && hardwareTnL) {
            mBoolCaps[kHardwareTnL] = true;
            mBoolCaps[kHardwareVertexShaders] = Major(local.VertexShaderVersion) >= 1;
        }
        // The pointer to this local stays valid because ReadCaps runs before the function returns.
        last = &local;
    } else if (device != nullptr) {
        // 7.
        D3DDEVICE_CREATION_PARAMETERS parameters{};
        Check(device->GetCreationParameters(&parameters));
        // The flags the device was created with decide which caps can be read: software, hardware,
        // or both for a mixed device.
        const bool software = (parameters.BehaviorFlags & kCreateSoftwareVertexProcessing) != 0;
        const bool mixed = (parameters.BehaviorFlags & kCreateMixedVertexProcessing) != 0;
        if (!software) {
            if (mixed) {
                // A mixed device reports caps for its current mode, so it is switched before each
                // reading. Software comes first, which leaves the device in hardware mode
                // afterwards.
                Check(device->SetSoftwareVertexProcessing(TRUE));
                Check(device->GetDeviceCaps(&mSoftwareCaps));
                CorrectCaps(mSoftwareCaps, false);
                mSoftwareCapsValid = true;
            }
            Check(device->SetSoftwareVertexProcessing(FALSE));
            Check(device->GetDeviceCaps(&mHardwareCaps));
            CorrectCaps(mHardwareCaps, true);
            mHardwareCapsValid = true;
            mBoolCaps[kHardwareTnL] = (mHardwareCaps.DevCaps & kDevCapsHardwareTnL) != 0;
            mBoolCaps[kHardwareVertexShaders] = Major(mHardwareCaps.VertexShaderVersion) >= 1;
            // For a mixed device the hardware caps feed the tables; the software ones remain
            // available through Direct3DDeviceCaps.
            last = &mHardwareCaps;
        } else {
            Check(device->SetSoftwareVertexProcessing(TRUE));
            Check(device->GetDeviceCaps(&mSoftwareCaps));
            CorrectCaps(mSoftwareCaps, false);
            mSoftwareCapsValid = true;
            last = &mSoftwareCaps;
        }
        // A device with hardware processing alone gets false here, unlike the adapter case above,
        // since the mode can no longer be chosen.
        mBoolCaps[kSoftwareVertexProcessing] = software || mixed;
        mBoolCaps[kSoftwareVertexShaders] = software || mixed;
    }

    // 8.
    if (!ReadBool("fixedFunctionHWVertexProcessingOK", true)) {
        mBoolCaps[kHardwareTnL] = false;
    }
    // With neither a device nor a Direct3D object there are no caps to read, and those entries
    // stay at zero.
    if (last != nullptr) {
        ReadCaps(*last);
    }

    // 10.
    ReadConfigFlags();
    // CorrectCaps looks at this flag: the projected-texture bit is removed only in runs that
    // follow a completed Setup.
    mSetupDone = true;
    return type;
}

void cDeviceEnumDX::FillDisplayModes() {
    if (mDirect3D == nullptr) {
        return;
    }
    // Stays 0 when no monitor is known, which ModeFrom reads as square pixels.
    float physicalAspect = 0.0f;
    if (mDevice != nullptr) {
        if (const cIDisplayMonitor* monitor = mDevice->DisplayMonitor()) {
            physicalAspect = monitor->PhysicalAspect();
        }
    }
    for (D3DFORMAT format : kDisplayModeFormats) {
        const UINT count = mDirect3D->GetAdapterModeCount(mAdapter, format);
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode{};
            Check(mDirect3D->EnumAdapterModes(mAdapter, format, i, &mode));
            // Asks whether the mode can drive a full-screen device whose display and back buffer
            // share this format. The hardware type is used here whatever type was chosen.
            if (!Supported(
                    mDirect3D->CheckDeviceType(mAdapter, D3DDEVTYPE_HAL, mode.Format, mode.Format, FALSE))) {
                continue;
            }
            const cIPixelFormat* modeFormat = Formats().FromID(mode.Format);
            tPixelFormatSequence depthStencils =
                DepthStencilFormats(kDepthStencilSurface, modeFormat, modeFormat);
            // A mode is kept only if at least one depth-stencil format works with it, so a listed
            // mode can be used with a depth buffer.
            if (depthStencils.AtEnd()) {
                continue;
            }
            mModes.insert(ModeFrom(mode, physicalAspect));
        }
    }
}

void cDeviceEnumDX::CorrectCaps(D3DCAPS9& caps, bool hardware) const {
    // Hardware vertex shaders without pixel shaders are treated as missing, and the related limits
    // are cleared along with the version so that the caps do not contradict themselves. Software
    // caps are exempt.
    if (hardware && Major(caps.VertexShaderVersion) >= 1 && Major(caps.PixelShaderVersion) == 0) {
        caps.VertexShaderVersion = 0;
        caps.MaxVertexShaderConst = 0;
        caps.VS20Caps = D3DVSHADERCAPS2_0{};
        caps.MaxVShaderInstructionsExecuted = 0;
        caps.MaxVertexShader30InstructionSlots = 0;
    }
    if (mSetupDone) {
        caps.TextureCaps &= ~kTextureCapsProjected;
    }
    // Limits the caps to upper bounds, so the counts passed on stay within them: a card reporting
    // 32 simultaneous textures is taken to have 16.
    caps.NumSimultaneousRTs = std::min<DWORD>(caps.NumSimultaneousRTs, 4);
    caps.MaxTextureBlendStages = std::min<DWORD>(caps.MaxTextureBlendStages, 8);
    caps.MaxSimultaneousTextures = std::min<DWORD>(caps.MaxSimultaneousTextures, 16);
    caps.MaxStreams = std::min<DWORD>(caps.MaxStreams, 16);
    caps.MaxActiveLights = std::min<DWORD>(caps.MaxActiveLights, 16);
    caps.MaxVertexShaderConst = std::min<DWORD>(caps.MaxVertexShaderConst, 1024);
    // The conditional bit has a meaning only together with the power-of-two restriction. Without
    // that restriction sizes are free, so the bit is dropped and the two capabilities derived from
    // them cannot both be true.
    if ((caps.TextureCaps & kTextureCapsPow2) == 0) {
        caps.TextureCaps &= ~kTextureCapsNonPow2Conditional;
    }
}

// Turns Direct3D caps into table entries. The hardware and software vertex flags must already be
// set in mBoolCaps, because they decide which groups are filled in.
void cDeviceEnumDX::ReadCaps(const D3DCAPS9& caps) {
    mBoolCaps[kPureDevice] = (caps.DevCaps & kDevCapsPureDevice) != 0;
    mBoolCaps[kCubeTextures] = (caps.TextureCaps & kTextureCapsCubeMap) != 0;
    mBoolCaps[kAlphaPalettes] = (caps.TextureCaps & kTextureCapsAlphaPalette) != 0;
    mBoolCaps[kNonPow2Textures] = (caps.TextureCaps & kTextureCapsPow2) == 0;
    mBoolCaps[kNonPow2Conditional] = (caps.TextureCaps & kTextureCapsNonPow2Conditional) != 0;
    mIntCaps[kSimultaneousRenderTargets] = caps.NumSimultaneousRTs;
    mIntCaps[kTextureBlendStages] = caps.MaxTextureBlendStages;
    mIntCaps[kSimultaneousTextures] = caps.MaxSimultaneousTextures;
    const uint32_t pixelMajor = Major(caps.PixelShaderVersion);
    const uint32_t pixelMinor = Minor(caps.PixelShaderVersion);
    mIntCaps[kPixelShaderMajor] = pixelMajor;
    mIntCaps[kPixelShaderMinor] = pixelMinor;
    if (mBoolCaps[kHardwareTnL] || mBoolCaps[kHardwareVertexShaders]) {
        mBoolCaps[kHardwareUByte4] = (caps.DeclTypes & kDeclTypesUByte4) != 0;
        // A driver may report zero streams, but vertices need at least one source, so 0 becomes 1.
        mIntCaps[kHardwareStreams] = caps.MaxStreams == 0 ? 1 : caps.MaxStreams;
        mIntCaps[kHardwareMaxVertexIndex] = caps.MaxVertexIndex;
        mIntCaps[kHardwareMaxStreamStride] = caps.MaxStreamStride;
    }
    if (mBoolCaps[kHardwareVertexShaders]) {
        const uint32_t vertexMajor = Major(caps.VertexShaderVersion);
        mIntCaps[kHardwareVertexShaderMajor] = vertexMajor;
        mIntCaps[kHardwareVertexShaderMinor] = Minor(caps.VertexShaderVersion);
        mIntCaps[kHardwareVertexShaderFloatConstants] = caps.MaxVertexShaderConst;
        // Integer and boolean constants arrive with vertex shader version 2, so version 1 hardware
        // gets 0 and later versions get 16.
        mIntCaps[kHardwareVertexShaderIntConstants] = vertexMajor > 1 ? 16 : 0;
        mIntCaps[kHardwareVertexShaderBoolConstants] = vertexMajor > 1 ? 16 : 0;
    }
    if (mBoolCaps[kHardwareTnL]) {
        mIntCaps[kHardwareActiveLights] = caps.MaxActiveLights;
    }
    // The software values are fixed numbers and do not come from the caps, which on the path
    // without a device describe the card.
    if (mBoolCaps[kSoftwareVertexProcessing] || mBoolCaps[kSoftwareVertexShaders]) {
        mBoolCaps[kSoftwareUByte4] = true;
        mIntCaps[kSoftwareStreams] = 2;
        mIntCaps[kSoftwareMaxVertexIndex] = 0xFFFFFFFF;
        mIntCaps[kSoftwareMaxStreamStride] = 256;
    }
    if (mBoolCaps[kSoftwareVertexShaders]) {
        mIntCaps[kSoftwareVertexShaderMajor] = 3;
        mIntCaps[kSoftwareVertexShaderMinor] = 0;
        mIntCaps[kSoftwareVertexShaderFloatConstants] = 1024;
        mIntCaps[kSoftwareVertexShaderIntConstants] = 256;
        mIntCaps[kSoftwareVertexShaderBoolConstants] = 256;
    }
    if (mBoolCaps[kSoftwareVertexProcessing]) {
        mIntCaps[kSoftwareActiveLights] = 16;
    }
    // The register counts follow from the pixel shader version, as the caps carry no such field.
    // Version 2.0 gets 32 float constants and no integer or boolean ones, a 2.x version above it
    // adds 16 of each, and 3 gets 224 floats. Without pixel shaders the counts stay 0.
    if (pixelMajor == 1) {
        mIntCaps[kPixelShaderFloatConstants] = 8;
    } else if (pixelMajor == 2) {
        mIntCaps[kPixelShaderFloatConstants] = 32;
        if (pixelMinor != 0) {
            mIntCaps[kPixelShaderIntConstants] = 16;
            mIntCaps[kPixelShaderBoolConstants] = 16;
        }
    } else if (pixelMajor == 3) {
        mIntCaps[kPixelShaderFloatConstants] = 224;
        mIntCaps[kPixelShaderIntConstants] = 16;
        mIntCaps[kPixelShaderBoolConstants] = 16;
    }
}

bool cDeviceEnumDX::ReadBool(const char* key, bool fallback) const {
    // The value starts out as the fallback and the result of the lookup is not tested, so the
    // fallback stands whenever the lookup writes nothing.
    AnyBoolean value(fallback);
    mProperties.Value(ibasic_string<char>(key), &value);
    return value.Get();
}

uint32_t cDeviceEnumDX::ReadUint32(const char* key, uint32_t fallback) const {
    AnyUint32 value(fallback);
    mProperties.Value(ibasic_string<char>(key), &value);
    return value.Get();
}

void cDeviceEnumDX::ReadConfigFlags() {
    struct cBoolKey {
        const char* key;
        bool fallback;
    };
    // Row n is stored as flag n, so the rows must keep the order of tBoolConfigFlag.
    static constexpr cBoolKey kBoolKeys[kNumBoolConfigFlags] = {
        {"queriesOK", false},
        {"skipValidateDevice", false},
        {"enableDriverMemoryManager", true},
        {"disableVSyncSupport", false},
        {"substituteFlipForDiscardSwapEffect", false},
        {"disableTexMemEstimateAdjustment", false},
        {"createNVidiaWorkaroundTexture", false},
    };
    for (uint32_t i = 0; i < kNumBoolConfigFlags; ++i) {
        mBoolConfig[i] = ReadBool(kBoolKeys[i].key, kBoolKeys[i].fallback);
    }
    mIntConfig[kMinTextureDimensionForBalance] = ReadUint32("minTextureDimensionForBalance", 64);
    // Where the property is absent, conversion in a window is allowed exactly when the card
    // supports stream offsets.
    mWindowedFormatConversion = ReadBool("windowedModeFormatConversionOK", mStreamOffset);
}

// Callers pass null for the texts they do not want; each one is filled independently of the
// others.
void cDeviceEnumDX::DriverInfo(cIVXString* name, cIVXString* version, cIVXString* driver,
                               cIVXString* driverVersion, cIVXString* description, cIVXString* ids) const {
    if (name != nullptr) {
        name->FromChar("Graphic4 DX9 Driver");
    }
    if (version != nullptr) {
        version->FromChar("4");
    }
    if (driver != nullptr) {
        driver->FromChar(mIdentifier.Driver);
    }
    if (driverVersion != nullptr) {
        // Four 16-bit numbers packed into 64 bits, highest first: 0x0006000E000A1234 prints as
        // 6.14.10.4660. The temporary GUID text lives until the call ends, so its pointer is valid
        // while it is formatted.
        const auto word = static_cast<uint64_t>(mIdentifier.DriverVersion);
        driverVersion->Sprintf("%d.%d.%d.%d, GUID: %s", static_cast<int>(word >> 48 & 0xFFFF),
                               static_cast<int>(word >> 32 & 0xFFFF), static_cast<int>(word >> 16 & 0xFFFF),
                               static_cast<int>(word & 0xFFFF),
                               GUIDText(mIdentifier.DeviceIdentifier).c_str());
    }
    if (description != nullptr) {
        description->FromChar(mIdentifier.Description);
    }
    if (ids != nullptr) {
        ids->Sprintf("Vendor: %04x, Device: %04x, Board: %08x, Chipset: %04x", mIdentifier.VendorId,
                     mIdentifier.DeviceId, mIdentifier.SubSysId, mIdentifier.Revision);
    }
}

void cDeviceEnumDX::PrintDeviceInfo(cIVXOStream* stream) const {
    if (stream == nullptr) {
        return;
    }
    char text[256];
    stream->SetKJCharStr("Device name: '");
    // Written straight to the stream because an adapter description can be longer than the 256
    // characters of the buffer.
    stream->SetKJCharStr(mIdentifier.Description);
    stream->SetKJCharStr("'\n");
    const auto word = static_cast<uint64_t>(mIdentifier.DriverVersion);
    std::snprintf(text, sizeof text, "Driver version: %u.%u.%u.%u\n",
                  static_cast<unsigned>(word >> 48 & 0xFFFF), static_cast<unsigned>(word >> 32 & 0xFFFF),
                  static_cast<unsigned>(word >> 16 & 0xFFFF), static_cast<unsigned>(word & 0xFFFF));
    stream->SetKJCharStr(text);
    std::snprintf(text, sizeof text,
                  "VendorId: 0x%04x\nDeviceId: 0x%04x\nSubSysId: 0x%08x\nRevision: 0x%04x\n",
                  mIdentifier.VendorId, mIdentifier.DeviceId, mIdentifier.SubSysId, mIdentifier.Revision);
    stream->SetKJCharStr(text);
    stream->SetKJCharStr("WHQL cert: ");
    // 0 means not certified and 1 certified without further detail. Anything else is three packed
    // numbers, the first in the high 16 bits and the others in one byte each: 0x00020103 prints as
    // 2-1-3.
    const uint32_t level = mIdentifier.WHQLLevel;
    if (level == 0) {
        stream->SetKJCharStr("no\n");
    } else if (level == 1) {
        stream->SetKJCharStr("yes\n");
    } else {
        std::snprintf(text, sizeof text, "%u-%u-%u\n", level >> 16, level >> 8 & 0xFF, level & 0xFF);
        stream->SetKJCharStr(text);
    }
}

cDisplayMode cDeviceEnumDX::CurrentDisplayMode() const {
    D3DDISPLAYMODE mode{};
    // With a device this is the mode the device runs in, otherwise the adapter's present desktop
    // mode. Having no Direct3D object at all is reported by an exception, as there is no neutral
    // mode to return.
    if (mDirect3DDevice != nullptr) {
        Check(mDirect3DDevice->GetDisplayMode(0, &mode));
    } else {
        IDirect3D9* direct3D = Direct3DFor(D3DDEVTYPE_HAL);
        if (direct3D == nullptr) {
            throw nKJGraphic4::cD3DException(D3DERR_INVALIDCALL);
        }
        Check(direct3D->GetAdapterDisplayMode(mAdapter, &mode));
    }
    float physicalAspect = 0.0f;
    if (mDevice != nullptr) {
        if (const cIDisplayMonitor* monitor = mDevice->DisplayMonitor()) {
            physicalAspect = monitor->PhysicalAspect();
        }
    }
    return ModeFrom(mode, physicalAspect);
}

// Returns a new list, so a later Setup that rebuilds the modes does not disturb it. The filter
// compares pointers, not contents, so it must be a format object from the same formats manager.
tDisplayModeSequence cDeviceEnumDX::DisplayModes(const cIPixelFormat* filter) const {
    cKJAutoRefCount<tDisplayModeList> list(new tDisplayModeList());
    for (const cDisplayMode& mode : mModes) {
        if (filter == nullptr || mode.format == filter) {
            list->push_back(mode);
        }
    }
    return MakeDisplayModeSequence(list);
}

namespace {

// Makes a range from two clones of the collection: one left at the beginning, the other moved to
// the end.
tPixelFormatSequence SequenceOf(cKJAutoRefCount<cIPixelFormatIterator>& collection) {
    collection->Begin();
    cKJAutoRefCount<cIPixelFormatIterator> first(collection->ClonePixelFormatIterator());
    cKJAutoRefCount<cIPixelFormatIterator> end(collection->ClonePixelFormatIterator());
    end->End();
    return tPixelFormatSequence(first, end);
}

} // namespace

// Read from the stored modes without asking Direct3D, so it is empty until a Setup has filled
// them.
tPixelFormatSequence cDeviceEnumDX::DisplayModeFormats() const {
    cKJAutoRefCount<cIPixelFormatIterator> collection(new cPixelFormatIterator());
    for (const cDisplayMode& mode : mModes) {
        collection->AddFormat(mode.format);
    }
    return SequenceOf(collection);
}

tPixelFormatSequence cDeviceEnumDX::PixelFormats(tPxfEnumType use, const cIPixelFormat* displayFormat,
                                                 uint32_t typeIID) const {
    cKJAutoRefCount<cIPixelFormatIterator> collection(new cPixelFormatIterator());
    collection->SetTypeIIDFilter(typeIID);
    // Each known format of the wanted type is tested with live Direct3D queries, so callers should
    // hold on to the result instead of asking for each texture.
    for (tPixelFormatSequence all = Formats().Formats(typeIID); !all.AtEnd(); all.Next()) {
        if (ValidatePixelFormat(all.Current(), use, displayFormat)) {
            collection->AddFormat(all.Current());
        }
    }
    return SequenceOf(collection);
}

tPixelFormatSequence cDeviceEnumDX::PixelFormats(tPxfEnumType use, uint32_t typeIID) const {
    return PixelFormats(use, RequestedDisplayFormat(), typeIID);
}

// A format qualifies only if it works both for the use and beside the given render target, so the
// result holds for that one target format.
tPixelFormatSequence cDeviceEnumDX::DepthStencilFormats(tPxfEnumType use, const cIPixelFormat* displayFormat,
                                                        const cIPixelFormat* renderTargetFormat) const {
    cKJAutoRefCount<cIPixelFormatIterator> collection(new cPixelFormatIterator());
    collection->SetTypeIIDFilter(cIPixelFormatDepthStencil::kIID);
    for (tPixelFormatSequence all = Formats().Formats(cIPixelFormatDepthStencil::kIID); !all.AtEnd();
         all.Next()) {
        if (ValidateDepthStencilFormat(all.Current(), use, displayFormat, renderTargetFormat)) {
            collection->AddFormat(all.Current());
        }
    }
    return SequenceOf(collection);
}

tPixelFormatSequence cDeviceEnumDX::DepthStencilFormats(tPxfEnumType use,
                                                        const cIPixelFormat* renderTargetFormat) const {
    return DepthStencilFormats(use, RequestedDisplayFormat(), renderTargetFormat);
}

const cIPixelFormat* cDeviceEnumDX::RequestedDisplayFormat() const {
    if (mDevice != nullptr) {
        const cDisplayMode mode = mDevice->SetupParam().displayMode;
        // A windowed request yields the unknown format, which AdapterFormat later replaces with
        // that of the desktop. A full-screen request yields the format of its mode.
        if (!(mode == kWindowedDisplayMode)) {
            return mode.format;
        }
    }
    return Formats().PixelFormatUnknown();
}

// Direct3D wants a real adapter format in its checks. For a window that is the format of the
// current display mode, and reading it can throw.
D3DFORMAT cDeviceEnumDX::AdapterFormat(const cIPixelFormat* displayFormat) const {
    if (IsUnknown(displayFormat)) {
        return FormatOf(CurrentDisplayMode().format);
    }
    return FormatOf(displayFormat);
}

bool cDeviceEnumDX::ValidatePixelFormat(const cIPixelFormat* format, tPxfEnumType use,
                                        const cIPixelFormat* displayFormat) const {
    if (!ValidUse(use, "ValidatePixelFormat") || format == nullptr ||
        format->TypeIID() == cIPixelFormat::kIID || mDirect3D == nullptr) {
        return false;
    }
    const D3DFORMAT checked = FormatOf(format);
    // Palette textures are never offered under their own name; they serve only as a substitute for
    // A8 further down.
    if (checked == D3DFMT_P8) {
        return false;
    }
    const D3DFORMAT adapterFormat = AdapterFormat(displayFormat);
    // A back buffer has to pass three tests: it is in the list, it can be a blendable render
    // target, and it can be shown on the display format.
    if (use == kBackbuffer) {
        if (std::find(std::begin(kBackbufferFormats), std::end(kBackbufferFormats), checked) ==
            std::end(kBackbufferFormats)) {
            return false;
        }
        if (!Supported(mDirect3D->CheckDeviceFormat(mAdapter, mDeviceType, adapterFormat, kUses[use].usage,
                                                    kUses[use].resourceType, checked))) {
            return false;
        }
        const bool windowed = IsUnknown(displayFormat);
        // Without conversion the back buffer must have the desktop's format: on an X8R8G8B8
        // desktop, A8R8G8B8 is then refused for a window.
        if (windowed && !mWindowedFormatConversion) {
            return checked == adapterFormat;
        }
        return Supported(mDirect3D->CheckDeviceType(mAdapter, mDeviceType, adapterFormat, checked, windowed));
    }
    const HRESULT result = mDirect3D->CheckDeviceFormat(mAdapter, mDeviceType, adapterFormat,
                                                        kUses[use].usage, kUses[use].resourceType, checked);
    // Where A8 textures are missing, a palette texture can carry the alpha values if the card
    // supports alpha in palettes. A8 then counts as valid, and ValidateA8FormatForTextures tells
    // which of the two formats to create.
    if (result == D3DERR_NOTAVAILABLE && checked == D3DFMT_A8 &&
        (use == kTexture || use == kVolumeTexture || use == kCubeTexture)) {
        return mBoolCaps[kAlphaPalettes] &&
               Supported(mDirect3D->CheckDeviceFormat(mAdapter, mDeviceType, adapterFormat, kUses[use].usage,
                                                      kUses[use].resourceType, D3DFMT_P8));
    }
    // Reached with other errors too, which throw here; the A8 fallback handles "not available"
    // alone.
    return Supported(result);
}

bool cDeviceEnumDX::ValidatePixelFormat(const cIPixelFormat* format, tPxfEnumType use) const {
    return ValidatePixelFormat(format, use, RequestedDisplayFormat());
}

bool cDeviceEnumDX::ValidateDepthStencilFormat(const cIPixelFormat* depthStencil, tPxfEnumType use,
                                               const cIPixelFormat* displayFormat,
                                               const cIPixelFormat* renderTargetFormat) const {
    if (!ValidUse(use, "ValidateDepthStencilFormat") || depthStencil == nullptr || mDirect3D == nullptr) {
        return false;
    }
    const D3DFORMAT adapterFormat = AdapterFormat(displayFormat);
    // The second question is asked only if the first succeeds. The first checks that the format
    // can be a depth surface of the right resource type, the second that it can be bound together
    // with the render target.
    return Supported(mDirect3D->CheckDeviceFormat(mAdapter, mDeviceType, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                                  kUses[use].resourceType, FormatOf(depthStencil))) &&
           Supported(mDirect3D->CheckDepthStencilMatch(mAdapter, mDeviceType, adapterFormat,
                                                       FormatOf(renderTargetFormat), FormatOf(depthStencil)));
}

bool cDeviceEnumDX::ValidateDepthStencilFormat(const cIPixelFormat* depthStencil, tPxfEnumType use,
                                               const cIPixelFormat* renderTargetFormat) const {
    return ValidateDepthStencilFormat(depthStencil, use, RequestedDisplayFormat(), renderTargetFormat);
}

int32_t cDeviceEnumDX::ValidateMultisampleLevel(int32_t level, const cIPixelFormat*,
                                                const cIPixelFormat*) const {
    // Multisample levels are never enumerated: only "none" is known to work.
    return level == 0 ? 0 : -1;
}

int32_t cDeviceEnumDX::ValidateMultisampleLevel(int32_t level,
                                                const cIPixelFormat* renderTargetFormat) const {
    return ValidateMultisampleLevel(level, RequestedDisplayFormat(), renderTargetFormat);
}

// Picks the format that really holds A8 data for this use: A8 itself if possible, else P8 with
// alpha palettes, else D3DFMT_UNKNOWN when neither works.
D3DFORMAT cDeviceEnumDX::ValidateA8FormatForTextures(tPxfEnumType use) const {
    if (!ValidUse(use, "ValidateA8FormatForTextures") || mDirect3D == nullptr) {
        return D3DFMT_UNKNOWN;
    }
    const D3DFORMAT adapterFormat = AdapterFormat(RequestedDisplayFormat());
    if (Supported(mDirect3D->CheckDeviceFormat(mAdapter, mDeviceType, adapterFormat, kUses[use].usage,
                                               kUses[use].resourceType, D3DFMT_A8))) {
        return D3DFMT_A8;
    }
    if (mBoolCaps[kAlphaPalettes] &&
        Supported(mDirect3D->CheckDeviceFormat(mAdapter, mDeviceType, adapterFormat, kUses[use].usage,
                                               kUses[use].resourceType, D3DFMT_P8))) {
        return D3DFMT_P8;
    }
    return D3DFMT_UNKNOWN;
}

bool cDeviceEnumDX::ValidateSurfacePixelCopy(tPxfEnumType sourceUse, const cKJSize& sourceSize,
                                             const cKJRect& sourceRect, const cIPixelFormat* sourceFormat,
                                             tPxfEnumType destUse, const cKJSize& destSize,
                                             const cKJRect& destRect, const cIPixelFormat* destFormat) const {
    if (!ValidUse(sourceUse, "ValidateSurfacePixelCopy") || !ValidUse(destUse, "ValidateSurfacePixelCopy")) {
        return false;
    }
    // 1.
    const cKJRect sourceBounds{0, 0, sourceSize.cx, sourceSize.cy};
    const cKJRect destBounds{0, 0, destSize.cx, destSize.cy};
    // Clipping changes the rectangles, so it works on copies. The checks below look at the part
    // that would really be copied.
    cKJRect source = sourceRect;
    cKJRect dest = destRect;
    if (!nKJGraphic4::ClipSourceDestCopyRects(source, sourceBounds, dest, destBounds)) {
        // When clipping leaves nothing to copy, the request counts as valid whatever the formats
        // and uses are.
        return true;
    }
    // Without a device there are no caps, and the stricter tables apply.
    const D3DCAPS9* caps = Direct3DDeviceCaps();
    const bool stretchFromTextures =
        caps != nullptr && (caps->DevCaps2 & kDevCaps2CanStretchRectFromTextures) != 0;
    const D3DFORMAT sourceID = FormatOf(sourceFormat);
    const D3DFORMAT destID = FormatOf(destFormat);
    // 2.
    if (sourceUse == kDepthStencilSurface || destUse == kDepthStencilSurface) {
        return stretchFromTextures && sourceID == destID && source == sourceBounds && dest == destBounds &&
               sourceSize.cx == destSize.cx && sourceSize.cy == destSize.cy;
    }
    // 3.
    const bool stretched = source.Width() != dest.Width() || source.Height() != dest.Height();
    // Block-compressed data can be moved but not scaled, so either side being DXT rules out a
    // stretch.
    if (stretched && (IsDXT(sourceID) || IsDXT(destID))) {
        return false;
    }
    if (sourceID != destID) {
        if (mDirect3D == nullptr ||
            mDirect3D->CheckDeviceFormatConversion(mAdapter, mDeviceType, sourceID, destID) < 0) {
            return false;
        }
    }
    // 4. and 5.
    const int sourceClass = kCopyClass[sourceUse];
    const int destClass = kCopyClass[destUse];
    // A class of -1 would index outside the table, so it has to be refused before the lookup.
    if (sourceClass < 0 || destClass < 0) {
        return false;
    }
    // A texture copied unscaled to a render-target texture looks up [0][0][0][1], which is false,
    // on a card without the stretch capability, and [1][0][0][1], which is true, on one with it.
    // Plain surface to plain surface is true unscaled and false scaled in both halves.
    return kStretchRect[stretchFromTextures ? 1 : 0][stretched ? 1 : 0][sourceClass][destClass];
}

// An index past the end is logged and answered with false, so a capability that is not in the
// table reads as absent. The three accessors after this one treat a bad index the same way.
bool cDeviceEnumDX::BoolCap(tBoolCaps index) const {
    if (index >= kNumBoolCaps) {
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .VSprintf("BoolCap: index %u past the %u capabilities\n", index, kNumBoolCaps);
        return false;
    }
    return mBoolCaps[index];
}

uint32_t cDeviceEnumDX::IntCap(tIntCaps index) const {
    if (index >= kNumIntCaps) {
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .VSprintf("IntCap: index %u past the %u capabilities\n", index, kNumIntCaps);
        return 0;
    }
    return mIntCaps[index];
}

// Reads the copy made during the last Setup, not the property set itself.
bool cDeviceEnumDX::BoolConfigFlag(tBoolConfigFlag index) const {
    if (index >= kNumBoolConfigFlags) {
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .VSprintf("BoolConfigFlag: index %u past the %u flags\n", index, kNumBoolConfigFlags);
        return false;
    }
    return mBoolConfig[index];
}

uint32_t cDeviceEnumDX::IntConfigFlag(tIntConfigFlag index) const {
    if (index >= kNumIntConfigFlags) {
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .VSprintf("IntConfigFlag: index %u past the %u flags\n", index, kNumIntConfigFlags);
        return 0;
    }
    return mIntConfig[index];
}

// The set is handed out writable even from a const object. A value changed there takes effect at
// the next Setup, which copies the properties into the tables.
cIVXPropertySet* cDeviceEnumDX::DevicePropertySet() const {
    return &mProperties;
}

const D3DCAPS9* cDeviceEnumDX::Direct3DDeviceCaps() const {
    if (mDirect3DDevice == nullptr) {
        return nullptr;
    }
    // Chooses by the device's present vertex processing mode, so on a mixed device the answer
    // changes when that mode is switched.
    return Direct3DDeviceCaps(mDirect3DDevice->GetSoftwareVertexProcessing() == FALSE);
}

// Null means those caps were not read, for instance the software caps of a hardware-only device.
// The pointer leads into this object, and the next Setup may overwrite what it shows.
const D3DCAPS9* cDeviceEnumDX::Direct3DDeviceCaps(bool hardware) const {
    if (hardware) {
        return mHardwareCapsValid ? &mHardwareCaps : nullptr;
    }
    return mSoftwareCapsValid ? &mSoftwareCaps : nullptr;
}

void cDeviceEnumDX::Direct3DAdapterIdentifier(D3DADAPTER_IDENTIFIER9* out) const {
    if (out != nullptr) {
        *out = mIdentifier;
    }
}

} // namespace nVXGraphic4
