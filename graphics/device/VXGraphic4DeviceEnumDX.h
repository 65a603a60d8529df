#pragma once

#include <cstdint>
#include <set>

#include "d3demu/D3D9.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "text/VXPropertySet.h"

namespace nVXGraphic4 {

// The capability and configuration indexes of an enumeration.
namespace nDeviceEnumCaps {
// BoolCap.
inline constexpr uint32_t kHardwareTnL = 0;
inline constexpr uint32_t kSoftwareVertexProcessing = 1;
inline constexpr uint32_t kHardwareVertexShaders = 2;
inline constexpr uint32_t kSoftwareVertexShaders = 3;
inline constexpr uint32_t kHardwareUByte4 = 4;
inline constexpr uint32_t kSoftwareUByte4 = 5;
inline constexpr uint32_t kCubeTextures = 6;
inline constexpr uint32_t kPureDevice = 7;
inline constexpr uint32_t kAlphaPalettes = 8;
inline constexpr uint32_t kNonPow2Textures = 9;
inline constexpr uint32_t kNonPow2Conditional = 10;
inline constexpr uint32_t kNumBoolCaps = 11;
// IntCap; of each pair the even index serves hardware, the odd one software vertex processing.
inline constexpr uint32_t kLocalVideoMemory = 0;
inline constexpr uint32_t kSimultaneousRenderTargets = 1;
inline constexpr uint32_t kTextureBlendStages = 2;
inline constexpr uint32_t kSimultaneousTextures = 3;
inline constexpr uint32_t kHardwareVertexShaderMajor = 4;
inline constexpr uint32_t kHardwareVertexShaderMinor = 5;
inline constexpr uint32_t kSoftwareVertexShaderMajor = 6;
inline constexpr uint32_t kSoftwareVertexShaderMinor = 7;
inline constexpr uint32_t kPixelShaderMajor = 8;
inline constexpr uint32_t kPixelShaderMinor = 9;
inline constexpr uint32_t kHardwareStreams = 10;
inline constexpr uint32_t kSoftwareStreams = 11;
inline constexpr uint32_t kHardwareMaxVertexIndex = 12;
inline constexpr uint32_t kSoftwareMaxVertexIndex = 13;
inline constexpr uint32_t kHardwareMaxStreamStride = 14;
inline constexpr uint32_t kSoftwareMaxStreamStride = 15;
inline constexpr uint32_t kHardwareVertexShaderFloatConstants = 16;
inline constexpr uint32_t kSoftwareVertexShaderFloatConstants = 17;
inline constexpr uint32_t kHardwareVertexShaderIntConstants = 18;
inline constexpr uint32_t kSoftwareVertexShaderIntConstants = 19;
inline constexpr uint32_t kHardwareVertexShaderBoolConstants = 20;
inline constexpr uint32_t kSoftwareVertexShaderBoolConstants = 21;
inline constexpr uint32_t kPixelShaderFloatConstants = 22;
inline constexpr uint32_t kPixelShaderIntConstants = 23;
inline constexpr uint32_t kPixelShaderBoolConstants = 24;
inline constexpr uint32_t kHardwareActiveLights = 25;
inline constexpr uint32_t kSoftwareActiveLights = 26;
inline constexpr uint32_t kNumIntCaps = 27;
// BoolConfigFlag.
inline constexpr uint32_t kQueriesOK = 0;
inline constexpr uint32_t kSkipValidateDevice = 1;
inline constexpr uint32_t kEnableDriverMemoryManager = 2;
inline constexpr uint32_t kDisableVSyncSupport = 3;
inline constexpr uint32_t kSubstituteFlipForDiscardSwapEffect = 4;
inline constexpr uint32_t kDisableTexMemEstimateAdjustment = 5;
inline constexpr uint32_t kCreateNVidiaWorkaroundTexture = 6;
inline constexpr uint32_t kNumBoolConfigFlags = 7;
// IntConfigFlag.
inline constexpr uint32_t kMinTextureDimensionForBalance = 0;
inline constexpr uint32_t kNumIntConfigFlags = 1;
} // namespace nDeviceEnumCaps

// The configuration flags of Setup that the enumeration reads.
inline constexpr uint32_t kDeviceConfigNoHardwareVertexProcessing = 0x02;
inline constexpr uint32_t kDeviceConfigReferenceDevice = 0x08;
inline constexpr uint32_t kDeviceConfigSoftwareDevice = 0x10;

// What one adapter offers: its identifier and memory, the full-screen modes, which formats serve which
// use, the capabilities and the configuration values of its device property set. Owned by its device;
// main thread only.
class cDeviceEnumDX final : public cIDeviceEnumDX {
public:
    // a < b: by pixel format, then width, height, refresh rate and pixel aspect.
    struct cLessDisplayMode {
        bool operator()(const cDisplayMode& a, const cDisplayMode& b) const;
    };

    // Reads the adapter's identifier and video memory through the graphic system's Direct3D object;
    // throws nKJGraphic4::cD3DException when the identifier cannot be read.
    cDeviceEnumDX(uint32_t adapter, cIDeviceDX* device);
    cDeviceEnumDX(const cDeviceEnumDX&) = delete;
    cDeviceEnumDX& operator=(const cDeviceEnumDX&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cIDevice* AsIDevice() override;
    const cIDevice* AsIDevice() const override;
    void DriverInfo(cIVXString* name, cIVXString* version, cIVXString* driver, cIVXString* driverVersion,
                    cIVXString* description, cIVXString* ids) const override;
    cDisplayMode CurrentDisplayMode() const override;
    tDisplayModeSequence DisplayModes(const cIPixelFormat* filter) const override;
    tPixelFormatSequence DisplayModeFormats() const override;
    tPixelFormatSequence PixelFormats(tPxfEnumType use, const cIPixelFormat* displayFormat,
                                      uint32_t typeIID) const override;
    tPixelFormatSequence PixelFormats(tPxfEnumType use, uint32_t typeIID) const override;
    bool ValidatePixelFormat(const cIPixelFormat* format, tPxfEnumType use,
                             const cIPixelFormat* displayFormat) const override;
    bool ValidatePixelFormat(const cIPixelFormat* format, tPxfEnumType use) const override;
    tPixelFormatSequence DepthStencilFormats(tPxfEnumType use, const cIPixelFormat* displayFormat,
                                             const cIPixelFormat* renderTargetFormat) const override;
    tPixelFormatSequence DepthStencilFormats(tPxfEnumType use,
                                             const cIPixelFormat* renderTargetFormat) const override;
    bool ValidateDepthStencilFormat(const cIPixelFormat* depthStencil, tPxfEnumType use,
                                    const cIPixelFormat* displayFormat,
                                    const cIPixelFormat* renderTargetFormat) const override;
    bool ValidateDepthStencilFormat(const cIPixelFormat* depthStencil, tPxfEnumType use,
                                    const cIPixelFormat* renderTargetFormat) const override;
    int32_t ValidateMultisampleLevel(int32_t level, const cIPixelFormat* displayFormat,
                                     const cIPixelFormat* renderTargetFormat) const override;
    int32_t ValidateMultisampleLevel(int32_t level, const cIPixelFormat* renderTargetFormat) const override;
    bool ValidateSurfacePixelCopy(tPxfEnumType sourceUse, const cKJSize& sourceSize,
                                  const cKJRect& sourceRect, const cIPixelFormat* sourceFormat,
                                  tPxfEnumType destUse, const cKJSize& destSize, const cKJRect& destRect,
                                  const cIPixelFormat* destFormat) const override;
    // An index past the table is refused with a debug message: false or 0.
    bool BoolCap(tBoolCaps index) const override;
    uint32_t IntCap(tIntCaps index) const override;
    cIVXPropertySet* DevicePropertySet() const override;

    // The caps of the processing the Direct3D device does now; null without a Direct3D device.
    const D3DCAPS9* Direct3DDeviceCaps() const override;
    const D3DCAPS9* Direct3DDeviceCaps(bool hardware) const override;
    bool BoolConfigFlag(tBoolConfigFlag index) const override;
    uint32_t IntConfigFlag(tIntConfigFlag index) const override;
    void Direct3DAdapterIdentifier(D3DADAPTER_IDENTIFIER9* out) const override;
    D3DFORMAT ValidateA8FormatForTextures(tPxfEnumType use) const override;
    virtual ~cDeviceEnumDX();

    // Called by the device after construction, around each creation or reset and at shutdown; returns
    // the device type to create. Throws nKJGraphic4::cD3DException on failed Direct3D queries.
    D3DDEVTYPE Setup(IDirect3DDevice9* device, uint32_t configFlags);
    void PrintDeviceInfo(cIVXOStream* stream) const;

    uint32_t Adapter() const { return mAdapter; }
    D3DDEVTYPE DeviceType() const { return mDeviceType; }
    bool StreamOffsetsSupported() const { return mStreamOffset; }
    bool NoHardwareVertexProcessing() const { return mNoHardwareVertexProcessing; }
    bool WindowedModeFormatConversionOK() const { return mWindowedFormatConversion; }

private:
    using tModeSet = std::set<cDisplayMode, cLessDisplayMode>;
    // The property set lives as long as the enumeration: counting does nothing.
    class cOwnedPropertySet final : public cVXPropertySetString {
    public:
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
    };

    IDirect3D9* Direct3D() const { return mDirect3D; }
    // The display format a shorter overload stands for: the requested full-screen mode's, or unknown.
    const cIPixelFormat* RequestedDisplayFormat() const;
    // The unknown format as display format becomes the current mode's Direct3D format.
    D3DFORMAT AdapterFormat(const cIPixelFormat* displayFormat) const;
    cDisplayMode ModeFrom(const D3DDISPLAYMODE& mode, float physicalAspect) const;
    void FillDisplayModes();
    void CorrectCaps(D3DCAPS9& caps, bool hardware) const;
    void ReadCaps(const D3DCAPS9& caps);
    void ReadConfigFlags();
    bool ReadBool(const char* key, bool fallback) const;
    uint32_t ReadUint32(const char* key, uint32_t fallback) const;

    uint32_t mRefCount = 0;
    uint32_t mAdapter;
    cIDeviceDX* mDevice;
    uint32_t mLocalVideoMemory = 0;
    D3DADAPTER_IDENTIFIER9 mIdentifier{};
    D3DDEVTYPE mDeviceType = D3DDEVTYPE_HAL;
    // The Direct3D object of the graphic system for the device type in use; not counted.
    IDirect3D9* mDirect3D = nullptr;
    IDirect3DDevice9* mDirect3DDevice = nullptr;
    D3DCAPS9 mHardwareCaps{};
    D3DCAPS9 mSoftwareCaps{};
    bool mHardwareCapsValid = false;
    bool mSoftwareCapsValid = false;
    mutable cOwnedPropertySet mProperties;
    tModeSet mModes;
    bool mBoolCaps[nDeviceEnumCaps::kNumBoolCaps] = {};
    uint32_t mIntCaps[nDeviceEnumCaps::kNumIntCaps] = {};
    bool mBoolConfig[nDeviceEnumCaps::kNumBoolConfigFlags] = {};
    uint32_t mIntConfig[nDeviceEnumCaps::kNumIntConfigFlags] = {};
    bool mNoHardwareVertexProcessing = false;
    bool mStreamOffset = false;
    bool mWindowedFormatConversion = false;
    bool mSetupDone = false;
};

} // namespace nVXGraphic4
