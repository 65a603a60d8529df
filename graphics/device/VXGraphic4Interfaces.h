#pragma once

#include <cstdint>

#include "d3demu/D3D9.h"
#include "draw/KJPoint.h"
#include "draw/KJRect.h"
#include "event/VXAbstractBehaviorType.h"
#include "framework/VXSequence.h"
#include "graphics/device/VXGraphic4CanvasEvents.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4Surface.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "text/VXPropertySet.h"

class cIVXOStream;
class cIVXString;
// The device property set of an enumeration: string keys.
using cIVXPropertySet = cIVXPropertySetString;
class cIVXWinProcFilterW32;
// A size in pixels (width, height), as the device and canvas interfaces pass it.
struct cKJSize {
    int32_t cx = 0;
    int32_t cy = 0;
};
class ID3DXMesh;

// The interfaces of the device side of the graphics abstraction, in their slot orders. The graphic
// system, devices, enumerations and the canvas implement them; the helpers of nKJGraphic4 call them.
namespace nVXGraphic4 {

class cIBrush;
class cIDevice;
class cIDeviceEnum;
class cIDeviceEnumDX;
class cIDeviceResourceManager;
class cIDeviceState;
class cIDisplayMonitor;
class cIDynamicVertexBuffer;
class cIVertexDeclaration;
class cIVertexDeclarationsManager;
class cIVertexDeclarationsManagerDX;
class cIShaderProgramsManager;
class cIImageManip;
class cNullDevice;
class cRenderTargetsState;

// A display mode; all five fields zero is the windowed mode.
struct cDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    float aspect = 0.0f;
    uint32_t refreshRate = 0;
    cIPixelFormat* format = nullptr;

    friend bool operator==(const cDisplayMode& a, const cDisplayMode& b) {
        return a.width == b.width && a.height == b.height && a.aspect == b.aspect &&
               a.refreshRate == b.refreshRate && a.format == b.format;
    }
};

inline constexpr cDisplayMode kWindowedDisplayMode{};

struct cDeviceSetupParam {
    cDisplayMode displayMode;
    cIPixelFormat* backbufferFormat = nullptr;
    cIPixelFormat* depthStencilFormat = nullptr;
    uint32_t backbufferCount = 0;
    uint32_t multisampleLevel = 0;
    uint32_t multisampleQuality = 0;
    uint32_t configFlags = 0;
};

class cIDisplayModeIterator : public cIVXBidirectionalIterator<cDisplayMode> {
public:
    cIDisplayModeIterator* Clone() const override = 0;

protected:
    ~cIDisplayModeIterator() = default;
};
using tDisplayModeSequence = cVXSequence<cIVXIteratorTraits<cIDisplayModeIterator>>;

class cIGraphicSystem : public nVXEvent::cIAbstractBehaviorType {
public:
    // Its attribute table.
    using cAttributes = cGraphicSystemAttributes;
    static constexpr uint32_t kIID = 0xA55227BB;
    static constexpr uint32_t kServiceID = 0x85522803;

    virtual void SetCurrentDeviceNum(uint32_t n) = 0;
    virtual cIPixelFormatsManager* PixelFormatsManager() const = 0;
    virtual cIVertexFormatsManager* VertexFormatsManager() const = 0;
    virtual cIVertexDeclarationsManager* VertexDeclarationsManager() const = 0;
    virtual cIShaderProgramsManager* ShaderProgramsManager() const = 0;
    virtual cIImageManip* ImageManipulation() const = 0;
    // -1 when there is none.
    virtual int32_t CurrentDeviceNum() const = 0;
    virtual int32_t DeviceNumFromCanvasClientRect() const = 0;
    virtual int32_t NumDevices() const = 0;
    virtual cIDevice* Device(int32_t i) const = 0;

protected:
    ~cIGraphicSystem() = default;
};

class cIGraphicSystemDX : public cIGraphicSystem {
public:
    static constexpr uint32_t kIID = 0xC55289BA;

    virtual IDirect3D9* Direct3D(D3DDEVTYPE type) const = 0;
    virtual bool IsSupportedDeviceType(D3DDEVTYPE type) const = 0;
    virtual cIVertexDeclarationsManagerDX* VertexDeclarationsManagerDX() const = 0;
    virtual const PALETTEENTRY* A8EmulationPalette() const = 0;
    virtual cNullDevice* NullDevice() const = 0;
    virtual const char* StubDXGetErrorString(int32_t hr) const = 0;
    virtual HRESULT StubD3DXCreateMeshFVF(uint32_t faces, uint32_t vertices, uint32_t options, uint32_t fvf,
                                          IDirect3DDevice9* device, ID3DXMesh** out) const = 0;
    virtual HRESULT StubD3DXOptimizeFaces(const void* indices, uint32_t faces, uint32_t vertices, bool index32,
                                          uint32_t* remap) const = 0;
    virtual HRESULT StubD3DXOptimizeVertices(const void* indices, uint32_t faces, uint32_t vertices, bool index32,
                                             uint32_t* remap) const = 0;

protected:
    ~cIGraphicSystemDX() = default;
};

class cIDeviceEnum : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC9DA7E9F;
    // Pixel-format use kinds. The render-target kinds without "NoBlend" must also blend after the pixel
    // stage.
    enum tPxfEnumType : uint32_t {
        kBackbuffer = 0, kPlainSurface = 1, kRenderTargetSurface = 2, kNoBlendRenderTargetSurface = 3,
        kTexture = 4, kVolumeTexture = 5, kCubeTexture = 6, kRenderTargetTexture = 7,
        kNoBlendRenderTargetTexture = 8, kRenderTargetCubeTexture = 9, kNoBlendRenderTargetCubeTexture = 10,
        kDepthStencilSurface = 11, kDepthStencilTexture = 12, kDepthStencilCubeTexture = 13,
    };
    using tBoolCaps = uint32_t;
    using tIntCaps = uint32_t;

    virtual cIDevice* AsIDevice() = 0;
    virtual const cIDevice* AsIDevice() const = 0;
    virtual void DriverInfo(cIVXString* a, cIVXString* b, cIVXString* c, cIVXString* d, cIVXString* e,
                            cIVXString* f) const = 0;
    virtual cDisplayMode CurrentDisplayMode() const = 0;
    virtual tDisplayModeSequence DisplayModes(const cIPixelFormat* filter) const = 0;
    virtual tPixelFormatSequence DisplayModeFormats() const = 0;
    virtual tPixelFormatSequence PixelFormats(tPxfEnumType use, const cIPixelFormat* displayFormat,
                                              uint32_t typeIID) const = 0;
    virtual tPixelFormatSequence PixelFormats(tPxfEnumType use, uint32_t typeIID) const = 0;
    virtual bool ValidatePixelFormat(const cIPixelFormat* format, tPxfEnumType use,
                                     const cIPixelFormat* displayFormat) const = 0;
    virtual bool ValidatePixelFormat(const cIPixelFormat* format, tPxfEnumType use) const = 0;
    virtual tPixelFormatSequence DepthStencilFormats(tPxfEnumType use, const cIPixelFormat* displayFormat,
                                                     const cIPixelFormat* renderTargetFormat) const = 0;
    virtual tPixelFormatSequence DepthStencilFormats(tPxfEnumType use,
                                                     const cIPixelFormat* renderTargetFormat) const = 0;
    virtual bool ValidateDepthStencilFormat(const cIPixelFormat* depthStencil, tPxfEnumType use,
                                            const cIPixelFormat* displayFormat,
                                            const cIPixelFormat* renderTargetFormat) const = 0;
    virtual bool ValidateDepthStencilFormat(const cIPixelFormat* depthStencil, tPxfEnumType use,
                                            const cIPixelFormat* renderTargetFormat) const = 0;
    virtual int32_t ValidateMultisampleLevel(int32_t level, const cIPixelFormat* displayFormat,
                                             const cIPixelFormat* renderTargetFormat) const = 0;
    virtual int32_t ValidateMultisampleLevel(int32_t level, const cIPixelFormat* renderTargetFormat) const = 0;
    virtual bool ValidateSurfacePixelCopy(tPxfEnumType sourceUse, const cKJSize& sourceSize,
                                          const cKJRect& sourceRect, const cIPixelFormat* sourceFormat,
                                          tPxfEnumType destUse, const cKJSize& destSize, const cKJRect& destRect,
                                          const cIPixelFormat* destFormat) const = 0;
    virtual bool BoolCap(tBoolCaps index) const = 0;
    virtual uint32_t IntCap(tIntCaps index) const = 0;
    virtual cIVXPropertySet* DevicePropertySet() const = 0;

protected:
    ~cIDeviceEnum() = default;
};

class cIDeviceEnumDX : public cIDeviceEnum {
public:
    static constexpr uint32_t kIID = 0x6C02C311;
    virtual const D3DCAPS9* Direct3DDeviceCaps() const = 0;
    virtual const D3DCAPS9* Direct3DDeviceCaps(bool hardware) const = 0;
    using tBoolConfigFlag = uint32_t;
    using tIntConfigFlag = uint32_t;
    virtual bool BoolConfigFlag(tBoolConfigFlag index) const = 0;
    virtual uint32_t IntConfigFlag(tIntConfigFlag index) const = 0;
    virtual void Direct3DAdapterIdentifier(D3DADAPTER_IDENTIFIER9* out) const = 0;
    // D3DFMT_A8, D3DFMT_P8 (drawn with the A8 emulation palette) or 0.
    virtual D3DFORMAT ValidateA8FormatForTextures(tPxfEnumType use) const = 0;

protected:
    ~cIDeviceEnumDX() = default;
};

using cIDeviceResourceIterator = cIVXBidirectionalIterator<cIDeviceResource*>;
using tDeviceResourceSequence = cVXSequence<cIVXIteratorTraits<cIDeviceResourceIterator>>;

// The managed-texture balancing settings.
struct cBalanceManagedTexturesMemoryInfo {
    bool enabled = true;
    float percent = 95.0f;
    uint32_t threshold = 0x200000;
};

class cIDeviceResourceManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xBAE8FD06;

    virtual cIDevice* AsIDevice() = 0;
    virtual void RegisterDeviceResource(cIDeviceResource* resource) = 0;
    virtual void RegisterAllocDeviceResource(cIAllocDeviceResource* resource) = 0;
    virtual void UnregisterDeviceResource(cIDeviceResource* resource) = 0;
    virtual void UnregisterAllocDeviceResource(cIAllocDeviceResource* resource) = 0;
    virtual tDeviceResourceSequence RegisteredDeviceResources() = 0;
    virtual void SetBalanceManagedTexturesMemory(bool enable, float percent, uint32_t threshold) = 0;
    virtual void SetBalanceTextureMemoryReq() = 0;
    virtual void BalanceTextureMemory() = 0;
    virtual void FreeDeviceMemoryForManagedResources() = 0;
    virtual int32_t RelativeResolutionChangeDelta(int32_t delta) = 0;
    virtual const cIDevice* AsIDevice() const = 0;
    virtual cBalanceManagedTexturesMemoryInfo BalanceManagedTexturesMemoryInfo() const = 0;
    virtual uint32_t AvailableLocalVideoMemoryEstimate() const = 0;
    virtual float AvailableTextureMemoryPercent() const = 0;

protected:
    ~cIDeviceResourceManager() = default;
};

class cIDisplayMonitor : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xFA12B663;
    virtual const char* Name() const = 0;
    virtual cKJRect PaintableArea() const = 0;
    // The monitor's width relative to its height; 0 when unknown.
    virtual float PhysicalAspect() const = 0;

protected:
    ~cIDisplayMonitor() = default;
};

class cIDisplayMonitorW32 : public cIDisplayMonitor {
public:
    static constexpr uint32_t kIID = 0xFB64C519;
    virtual void Init(HMONITOR monitor) = 0;
    virtual HMONITOR Handle() const = 0;

protected:
    ~cIDisplayMonitorW32() = default;
};

class cIDevice : public nVXEvent::cIAbstractBehaviorType {
public:
    // Its attribute table.
    using cAttributes = cDeviceAttributes;
    enum tPrimType : uint32_t {};

    virtual cIDeviceEnum* AsIDeviceEnum() = 0;
    virtual cIDeviceResourceManager* AsIDeviceResourceManager() = 0;
    virtual cIDeviceState* AsIDeviceState() = 0;
    virtual bool Configure(uint32_t flags) = 0;
    virtual bool Setup(const cDeviceSetupParam& param) = 0;
    virtual void EnterLostState() = 0;
    virtual void Shutdown() = 0;
    virtual void ProcessVertices(uint32_t sourceStart, uint32_t destIndex, uint32_t vertexCount,
                                 cIDynamicVertexBuffer* destination, cIVertexDeclaration* declaration) = 0;
    virtual void ClearClipRect(uint32_t flags, const cColorARGB& color, float z, uint32_t stencil) = 0;
    virtual void ClearRenderTarget(const cRenderTargetsState& targets, const cKJRect& rect, uint32_t flags,
                                   const cColorARGB& color, float z, uint32_t stencil) = 0;
    virtual bool BeginRender() = 0;
    virtual void EndRender() = 0;
    virtual void DrawPrimitives(tPrimType type, uint32_t primitiveCount, uint32_t startVertex) = 0;
    virtual void DrawPrimitivesIndexed(tPrimType type, uint32_t primitiveCount, uint32_t baseVertexIndex,
                                       uint32_t minVertexIndex, uint32_t vertexCount, uint32_t startIndex) = 0;
    virtual const cIDeviceEnum* AsIDeviceEnum() const = 0;
    virtual const cIDeviceResourceManager* AsIDeviceResourceManager() const = 0;
    virtual const cIDeviceState* AsIDeviceState() const = 0;
    virtual cDeviceSetupParam SetupParam() const = 0;
    virtual bool WasSetup() const = 0;
    virtual bool IsOperational() const = 0;
    virtual bool IsInRenderScene() const = 0;
    virtual bool IsFullscreen() const = 0;
    virtual uint32_t NumBackbuffers() const = 0;
    virtual cISurface* Backbuffer(int32_t index) const = 0;
    virtual cISurface* BackbufferDepthStencilSurface() const = 0;
    virtual cKJSize RenderTargetDimensions() const = 0;
    virtual const cIDisplayMonitor* DisplayMonitor() const = 0;
    virtual void PrintDeviceInfo(cIVXOStream* stream) const = 0;

protected:
    ~cIDevice() = default;
};

class cIDeviceDX : public cIDevice {
public:
    static constexpr uint32_t kIID = 0x0553B7CF;
    virtual cIDeviceEnumDX* AsIDeviceEnumDX() = 0;
    virtual void FlushDriverCommandQueue() = 0;
    virtual const cIDeviceEnumDX* AsIDeviceEnumDX() const = 0;
    virtual HMONITOR DisplayMonitorW32() const = 0;
    virtual IDirect3DDevice9* Direct3DDevice() const = 0;

protected:
    ~cIDeviceDX() = default;
};

class cICanvas : public nVXEvent::cIAbstractBehaviorType {
public:
    // Its attribute table.
    using cAttributes = cCanvasAttributes;
    static constexpr uint32_t kIID = 0x5B637209;
    static constexpr uint32_t kServiceID = 0xFB6372EE;

    virtual void Show(uint32_t style) = 0;
    virtual void SetCaption(const char* text) = 0;
    virtual void SetClientAreaSize(int32_t width, int32_t height) = 0;
    virtual void SetMinimumClientAreaSize(int32_t width, int32_t height) = 0;
    virtual void CenterClientAreaOnMonitor(const cIDisplayMonitor* monitor) = 0;
    virtual void SetConfigFlags(uint32_t flags) = 0;
    virtual void SetActive(bool active) = 0;
    virtual void LockUpdate() = 0;
    virtual void UnlockUpdate() = 0;
    virtual void Update() = 0;
    virtual bool Clear() = 0;
    virtual uint32_t Style() const = 0;
    virtual void Caption(cIVXString* out) const = 0;
    virtual cKJRect ScreenSpaceClientRect() const = 0;
    virtual cKJSize MinimumClientAreaSize() const = 0;
    virtual uint32_t ConfigFlags() const = 0;
    virtual bool IsActive() const = 0;
    virtual bool IsMinimized() const = 0;
    virtual bool IsMaximized() const = 0;
    virtual bool IsUpdateEnabled() const = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;
    virtual void BlockDeviceInputEvents(bool block) = 0;
    virtual bool IsFullscreen() const = 0;

protected:
    ~cICanvas() = default;
};

// The 2D drawing object on the graphics device: shapes filled by brushes and image blits, drawn in a stack
// of coordinate spaces (each a translation, a clip rectangle in target pixels and a depth). Positions passed
// to the drawing operations are relative to the top space. As a behaviour type it receives the graphic
// system's current-device event.
//
// An image handle is an index into the object's image records; kNullImage is no image. Handles are counted
// with DuplicateImageHandle and ReleaseImageHandle, which both ignore the null handle.
class cIDraw2D : public nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0xBA25716F;
    static constexpr uint32_t kNullImage = 0xFFFFFFFF;
    // The vertex the brushes fill through ReserveVertexData: position x, y (floats), a packed colour and
    // texture coordinates u, v (floats), kVertexSize bytes apart; indices are 16-bit.
    static constexpr uint32_t kVertexSize = 20;
    // Most vertices and indices one reservation may take (64 KB of vertices, 64 KB of indices).
    static constexpr uint32_t kMaxReserveVertices = 3276;
    static constexpr uint32_t kMaxReserveIndices = 32768;

    // The attribute table: the behaviour type's, plus the current-device event it receives.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(CurrentDeviceEvent, nEvents::Received(nEvents::kCurrentDeviceEvent));
    };

    // How images are blitted; the values index the object's blit-mode state blocks.
    enum tBlitMode : uint32_t {
        kBlitOpaque = 0,
        kBlitAlphaTest = 1,
        kBlitAlphaBlend = 2,
        kBlitPremultiplied = 3
    };

    // What ImageInfo tells of an image: its size and the pixel format of its backing store.
    struct tImageDesc {
        uint32_t width = 0;
        uint32_t height = 0;
        const cIPixelFormat* format = nullptr;
    };

    // Selects the brush that fills the shapes (a reference is held) and applies its device state; null
    // only drops the brush.
    virtual void SelectBrush(const cIBrush* brush) = 0;
    // Pushes a coordinate space: relative to the top one (translations add, clips intersect) or absolute
    // (limited to the render target). The forms without a clip take (0, 0, 99999, 99999), the form
    // without a position (0, 0).
    virtual void PushCoordSpace(int32_t x, int32_t y, const cKJRect& clip, bool relative, float depth) = 0;
    virtual void PushCoordSpace(int32_t x, int32_t y, bool relative, float depth) = 0;
    virtual void PushCoordSpace(const cKJRect& clip, bool relative, float depth) = 0;
    // Drops the top space; every push is paired with a pop.
    virtual void PopCoordSpace() = 0;
    // Shapes, handed to the selected brush; nothing while the top clip is empty or without a brush.
    virtual void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float width) = 0;
    virtual void FillRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void FillPolygon3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void FillPolygon4(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              int32_t x3, int32_t y3) = 0;
    // Drops the brush, applies the mode's device state and sets the constant alpha factor (0 to 1).
    virtual void SetBlitMode(tBlitMode mode, float alpha) = 0;
    // Image blits in the blit mode set last: the whole image or a part of it, at its size or stretched
    // onto a destination rectangle. Nothing for the null handle or while the top clip is empty.
    virtual void Blit(int32_t x, int32_t y, uint32_t image) = 0;
    virtual void Blit(int32_t x, int32_t y, uint32_t image, const cKJRect& source) = 0;
    virtual void Blit(const cKJRect& dest, uint32_t image) = 0;
    virtual void Blit(const cKJRect& dest, uint32_t image, const cKJRect& source) = 0;
    // Images: a new image (kNullImage on failure; its count is 0 until the creator duplicates the handle),
    // its pixels from memory of any format with a colour key, and the repacking of the texture pages.
    virtual uint32_t CreateImage(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t alphaBits) = 0;
    virtual void UpdateImage(uint32_t image, const void* pixels, const cIPixelFormat* format, uint32_t width,
                             uint32_t height, int32_t pitch, const cColorARGBPacked& key) = 0;
    virtual void CompactImages() = 0;
    virtual void DoDelayedCompact() = 0;
    virtual void DuplicateImageHandle(uint32_t image) = 0;
    // Drops one reference; at zero the image's tiles and its handle are freed for reuse.
    virtual void ReleaseImageHandle(uint32_t image) = 0;
    // The 2D device state brushes start their own state blocks from.
    virtual void SetDefaultStateForBrushInit() = 0;
    // Vertex and index space in the device arrays for one triangle list: false, with nothing reserved,
    // past the limits above. The pointers address the first vertex's elements (kVertexSize apart) and the
    // first index; indices count from the first reserved vertex.
    virtual bool ReserveVertexData(uint32_t vertices, uint32_t indices, float** positions,
                                   cColorARGBPacked** colors, float** uvs, uint16_t** index) = 0;
    // Draws the last reservation as an indexed triangle list; the device's answer.
    virtual bool DrawTriangleList() = 0;
    virtual int32_t CoordSpaceStackDepth() const = 0;
    // The top space's translation and clip.
    virtual cKJPoint CoordSpaceTranslation() const = 0;
    virtual cKJRect CoordSpaceClippingRegion() const = 0;
    // The selected brush, no reference added.
    virtual const cIBrush* SelectedBrush() const = 0;
    // (0, 0, null) for the null handle.
    virtual tImageDesc ImageInfo(uint32_t image) const = 0;

protected:
    ~cIDraw2D() = default;
};

class cIDraw2DSystemService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4C9282F2;
    static constexpr uint32_t kServiceID = 0x89027355;
    virtual cIDraw2D* Draw2D() = 0;

protected:
    ~cIDraw2DSystemService() = default;
};

} // namespace nVXGraphic4
