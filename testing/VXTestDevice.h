#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "d3demu/D3D9.h"
#include "graphics/device/VXGraphic4DeviceEnumDX.h"
#include "graphics/device/VXGraphic4DeviceResourceManagerDX.h"
#include "graphics/device/VXGraphic4DeviceStateDX.h"
#include "testing/VXFakeDeviceEnum.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRecordingD3DDevice.h"

namespace vx::testing {

// A resource over a Direct3D object, answering the Direct3D-object interface ids without a reference.
// It holds one reference to the object.
template <class Interface, class Direct3D> class TestResource : public Interface {
public:
    TestResource(Direct3D* object, std::vector<uint32_t> ids) : mObject(object), mIDs(std::move(ids)) {
        if (mObject != nullptr) {
            mObject->AddRef();
        }
    }
    virtual ~TestResource() {
        if (mObject != nullptr) {
            mObject->Release();
        }
    }
    TestResource(const TestResource&) = delete;
    TestResource& operator=(const TestResource&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override {
        for (uint32_t id : mIDs) {
            if (id == iid && out != nullptr) {
                *out = mObject;
                return true;
            }
        }
        return false;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override { return mRefCount == 0 ? 0 : --mRefCount; }
    Direct3D* Object() const { return mObject; }

protected:
    Direct3D* mObject;
    std::vector<uint32_t> mIDs;
    uint32_t mRefCount = 0;
};

// The device-resource operations, inert: test resources are not registered anywhere.
template <class Interface, class Direct3D> class TestDeviceResource : public TestResource<Interface, Direct3D> {
public:
    using TestResource<Interface, Direct3D>::TestResource;
    void Shutdown() override {}
    nVXGraphic4::cIDevice* Device() override { return nullptr; }
    bool IsInitialized() const override { return this->mObject != nullptr; }
    const nVXGraphic4::cIDevice* Device() const override { return nullptr; }
    uint32_t SystemMemorySizeEstimate() const override { return 0; }
    bool SurvivesDeviceSetup() const override { return true; }
    bool ValidateResource() const override { return true; }
};

template <class Interface, class Direct3D>
class TestAllocResource : public TestDeviceResource<Interface, Direct3D> {
public:
    using TestDeviceResource<Interface, Direct3D>::TestDeviceResource;
    void SetPriority(uint32_t) override {}
    void Warm() override {}
    uint32_t AllocationType() const override { return 0; }
    uint32_t LocalVideoMemorySizeEstimate() const override { return 0; }
    uint32_t Priority() const override { return 0; }
};

// A surface over a Direct3D surface (the back buffer, its depth-stencil surface, a render target).
class TestSurface final : public TestAllocResource<nVXGraphic4::cISurface, IDirect3DSurface9> {
public:
    explicit TestSurface(IDirect3DSurface9* surface);
    bool CopyPixelsFrom(nVXGraphic4::cISurface*) override { return false; }
    bool CopyPixelsFrom(int32_t, int32_t, nVXGraphic4::cISurface*, const cKJRect&) override { return false; }
    bool ConvertPixelsFrom(nVXGraphic4::cISurface*) override { return false; }
    bool ConvertPixelsFrom(const cKJRect&, nVXGraphic4::cISurface*, const cKJRect&) override { return false; }
    uint32_t SurfaceType() const override { return kRenderTarget; }
    int32_t Width() const override { return mWidth; }
    int32_t Height() const override { return mHeight; }
    nVXGraphic4::cIPixelFormat* Format() const override { return nullptr; }
    int32_t MultisampleLevel() const override { return 0; }
    int32_t NumSamples() const override { return 1; }

private:
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

// A texture over a Direct3D texture.
class TestTexture final : public TestAllocResource<nVXGraphic4::cITextureBase, IDirect3DBaseTexture9> {
public:
    TestTexture(IDirect3DBaseTexture9* texture, int32_t width, int32_t height);
    uint32_t NumLevels() const override { return mObject != nullptr ? mObject->GetLevelCount() : 0; }
    int32_t Width(uint32_t level) const override { return std::max(mWidth >> level, 1); }
    int32_t Height(uint32_t level) const override { return std::max(mHeight >> level, 1); }
    float RelativeResolution() const override { return 1.0f; }

private:
    int32_t mWidth;
    int32_t mHeight;
};

// A vertex buffer as a stream, or an index buffer.
class TestVertexBuffer final : public TestAllocResource<nVXGraphic4::cIVertexBuffer, IUnknown> {
public:
    explicit TestVertexBuffer(IDirect3DVertexBuffer9* buffer);
    explicit TestVertexBuffer(IDirect3DIndexBuffer9* buffer);
};

class TestDeclaration final : public TestResource<nVXGraphic4::cIVertexDeclaration, IDirect3DVertexDeclaration9> {
public:
    explicit TestDeclaration(IDirect3DVertexDeclaration9* declaration);
};

// A program whose information record asks for hardware or software vertex processing.
class TestProgram final : public TestDeviceResource<nVXGraphic4::cIShaderProgram, IUnknown> {
public:
    TestProgram(IUnknown* shader, uint32_t iid, bool hardware);
    const nVXGraphic4::cShaderProgramInfo& Info() const override { return mInfo; }

private:
    nVXGraphic4::cShaderProgramInfo mInfo;
};

// An enumeration in front of another that answers chosen capabilities and configuration flags itself
// and edits the Direct3D caps it hands on; everything else is the other's answer.
class OverridingDeviceEnum final : public nVXGraphic4::cIDeviceEnumDX {
public:
    using tPxf = nVXGraphic4::cIDeviceEnum::tPxfEnumType;
    explicit OverridingDeviceEnum(nVXGraphic4::cIDeviceEnumDX* inner) : mInner(inner) {}

    bool QueryInterface(uint32_t iid, void** out) override { return mInner->QueryInterface(iid, out); }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    nVXGraphic4::cIDevice* AsIDevice() override { return mInner->AsIDevice(); }
    const nVXGraphic4::cIDevice* AsIDevice() const override {
        return static_cast<const nVXGraphic4::cIDeviceEnumDX*>(mInner)->AsIDevice();
    }
    void DriverInfo(cIVXString* a, cIVXString* b, cIVXString* c, cIVXString* d, cIVXString* e,
                    cIVXString* f) const override {
        mInner->DriverInfo(a, b, c, d, e, f);
    }
    nVXGraphic4::cDisplayMode CurrentDisplayMode() const override { return mInner->CurrentDisplayMode(); }
    nVXGraphic4::tDisplayModeSequence DisplayModes(const nVXGraphic4::cIPixelFormat* filter) const override {
        return mInner->DisplayModes(filter);
    }
    nVXGraphic4::tPixelFormatSequence DisplayModeFormats() const override { return mInner->DisplayModeFormats(); }
    nVXGraphic4::tPixelFormatSequence PixelFormats(tPxf use, const nVXGraphic4::cIPixelFormat* display,
                                                   uint32_t type) const override {
        return mInner->PixelFormats(use, display, type);
    }
    nVXGraphic4::tPixelFormatSequence PixelFormats(tPxf use, uint32_t type) const override {
        return mInner->PixelFormats(use, type);
    }
    bool ValidatePixelFormat(const nVXGraphic4::cIPixelFormat* format, tPxf use,
                             const nVXGraphic4::cIPixelFormat* display) const override {
        return mInner->ValidatePixelFormat(format, use, display);
    }
    bool ValidatePixelFormat(const nVXGraphic4::cIPixelFormat* format, tPxf use) const override {
        return mInner->ValidatePixelFormat(format, use);
    }
    nVXGraphic4::tPixelFormatSequence DepthStencilFormats(tPxf use, const nVXGraphic4::cIPixelFormat* display,
                                                          const nVXGraphic4::cIPixelFormat* target) const override {
        return mInner->DepthStencilFormats(use, display, target);
    }
    nVXGraphic4::tPixelFormatSequence DepthStencilFormats(tPxf use,
                                                          const nVXGraphic4::cIPixelFormat* target) const override {
        return mInner->DepthStencilFormats(use, target);
    }
    bool ValidateDepthStencilFormat(const nVXGraphic4::cIPixelFormat* depth, tPxf use,
                                    const nVXGraphic4::cIPixelFormat* display,
                                    const nVXGraphic4::cIPixelFormat* target) const override {
        return mInner->ValidateDepthStencilFormat(depth, use, display, target);
    }
    bool ValidateDepthStencilFormat(const nVXGraphic4::cIPixelFormat* depth, tPxf use,
                                    const nVXGraphic4::cIPixelFormat* target) const override {
        return mInner->ValidateDepthStencilFormat(depth, use, target);
    }
    int32_t ValidateMultisampleLevel(int32_t level, const nVXGraphic4::cIPixelFormat* display,
                                     const nVXGraphic4::cIPixelFormat* target) const override {
        return mInner->ValidateMultisampleLevel(level, display, target);
    }
    int32_t ValidateMultisampleLevel(int32_t level, const nVXGraphic4::cIPixelFormat* target) const override {
        return mInner->ValidateMultisampleLevel(level, target);
    }
    bool ValidateSurfacePixelCopy(tPxf sourceUse, const cKJSize& sourceSize, const cKJRect& sourceRect,
                                  const nVXGraphic4::cIPixelFormat* sourceFormat, tPxf destUse,
                                  const cKJSize& destSize, const cKJRect& destRect,
                                  const nVXGraphic4::cIPixelFormat* destFormat) const override {
        return mInner->ValidateSurfacePixelCopy(sourceUse, sourceSize, sourceRect, sourceFormat, destUse, destSize,
                                                destRect, destFormat);
    }
    bool BoolCap(uint32_t index) const override {
        auto found = boolCaps.find(index);
        return found != boolCaps.end() ? found->second : mInner->BoolCap(index);
    }
    uint32_t IntCap(uint32_t index) const override {
        auto found = intCaps.find(index);
        return found != intCaps.end() ? found->second : mInner->IntCap(index);
    }
    cIVXPropertySet* DevicePropertySet() const override { return mInner->DevicePropertySet(); }
    const D3DCAPS9* Direct3DDeviceCaps() const override { return Edited(mInner->Direct3DDeviceCaps()); }
    const D3DCAPS9* Direct3DDeviceCaps(bool hardware) const override {
        return Edited(mInner->Direct3DDeviceCaps(hardware));
    }
    bool BoolConfigFlag(uint32_t index) const override {
        auto found = boolConfigFlags.find(index);
        return found != boolConfigFlags.end() ? found->second : mInner->BoolConfigFlag(index);
    }
    uint32_t IntConfigFlag(uint32_t index) const override { return mInner->IntConfigFlag(index); }
    void Direct3DAdapterIdentifier(D3DADAPTER_IDENTIFIER9* out) const override {
        mInner->Direct3DAdapterIdentifier(out);
    }
    D3DFORMAT ValidateA8FormatForTextures(tPxf use) const override { return mInner->ValidateA8FormatForTextures(use); }

    std::map<uint32_t, uint32_t> intCaps;
    std::map<uint32_t, bool> boolCaps;
    std::map<uint32_t, bool> boolConfigFlags;
    // Applied to a copy of the caps on every request; none when empty.
    std::function<void(D3DCAPS9&)> editCaps;

private:
    const D3DCAPS9* Edited(const D3DCAPS9* caps) const {
        if (caps == nullptr || !editCaps) {
            return caps;
        }
        mEdited = *caps;
        editCaps(mEdited);
        return &mEdited;
    }

    nVXGraphic4::cIDeviceEnumDX* mInner;
    mutable D3DCAPS9 mEdited{};
};

// RGBA bytes of a target read back, rows top first.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A graphics device for tests of the device state: a real Direct3D device of the emulation on a window of
// SDL's offscreen driver (Mesa llvmpipe), optionally behind a RecordingD3DDevice, with the real
// enumeration, resource manager and device state, and a framework of its own holding the graphic-system
// stand-in with the real Direct3D object. The framework that was installed before is put back when the
// device goes. Ok() is false (and Error() says why) when any step failed.
class TestDevice : public FakeEnumDevice {
public:
    struct Options {
        uint32_t width = 64;
        uint32_t height = 64;
        D3DFORMAT depthStencil = D3DFMT_D24S8;
        uint32_t behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        // The device state talks to a recorder in front of the real device.
        bool record = true;
    };

    TestDevice() : TestDevice(Options()) {}
    explicit TestDevice(const Options& options);
    ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    bool Ok() const { return mError.empty(); }
    const std::string& Error() const { return mError; }

    nVXGraphic4::cDeviceStateDX& State() { return *mState; }
    nVXGraphic4::cDeviceEnumDX& Enumeration() { return *mEnum; }
    // The enumeration the device state reads: the real one, with the test's overrides (taken by the next
    // SetupState).
    OverridingDeviceEnum& StateEnumeration() { return *mStateEnum; }
    nVXGraphic4::cDeviceResourceManagerDX& Manager() { return *mManager; }
    // Null without recording.
    RecordingD3DDevice* Recorder() const { return mRecorder; }
    // The device the state talks to (the recorder or the real device).
    IDirect3DDevice9* StateDevice() const;
    IDirect3DDevice9* Real() const { return mReal; }
    FakeFrameWork& Framework() { return *mFramework; }
    TestSurface* BackbufferSurface() const { return mBackbuffer.get(); }

    // Binds the device state to the device again (as after a reset), or for the first time.
    void SetupState();
    // The back buffer read back.
    TestImage ReadBack() const;
    // A render target of the given size on the real device, wrapped.
    std::unique_ptr<TestSurface> MakeRenderTarget(uint32_t width, uint32_t height) const;

    // The device interface.
    nVXGraphic4::cIDeviceResourceManager* AsIDeviceResourceManager() override;
    const nVXGraphic4::cIDeviceResourceManager* AsIDeviceResourceManager() const override;
    nVXGraphic4::cIDeviceState* AsIDeviceState() override;
    const nVXGraphic4::cIDeviceState* AsIDeviceState() const override;
    nVXGraphic4::cISurface* Backbuffer(int32_t index) const override;
    nVXGraphic4::cISurface* BackbufferDepthStencilSurface() const override;
    cKJSize RenderTargetDimensions() const override;

private:
    void Fail(const std::string& why);

    std::string mError;
    cIVXFrameWork* mPreviousFramework = nullptr;
    std::unique_ptr<FakeFrameWork> mFramework;
    FakeEnumGraphicSystem mSystem;
    IDirect3D9* mDirect3D = nullptr;
    HWND mWindow = nullptr;
    IDirect3DDevice9* mReal = nullptr;
    RecordingD3DDevice* mRecorder = nullptr;
    std::unique_ptr<TestSurface> mBackbuffer;
    std::unique_ptr<TestSurface> mDepthStencil;
    nVXGraphic4::cDeviceEnumDX* mEnum = nullptr;
    std::unique_ptr<OverridingDeviceEnum> mStateEnum;
    nVXGraphic4::cDeviceResourceManagerDX* mManager = nullptr;
    nVXGraphic4::cDeviceStateDX* mState = nullptr;
    uint32_t mWidth;
    uint32_t mHeight;
};

} // namespace vx::testing
