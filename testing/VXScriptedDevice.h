#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "graphics/device/VXGraphic4DeviceEnumDX.h"
#include "testing/VXFakeDeviceEnum.h"
#include "testing/VXFakeFrameWork.h"
#include "text/VXAny.h"

namespace vx::testing {

// What a scripted adapter reports: its identifier, its video memory, its caps and its monitor.
struct ScriptedAdapter {
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    std::string description;
    // The four words of the driver version, most significant first.
    uint16_t driverVersion[4] = {0, 0, 0, 0};
    uint32_t videoMemoryMiB = 0;
    D3DCAPS9 caps = FakeAdapterCaps();
    float monitorAspect = 0.0f;
    std::string monitorName = "Scripted monitor";
};

// The caps of an adapter with vertex and pixel shaders of the given versions (0, 0 for none).
inline D3DCAPS9 ShaderCaps(uint32_t vertexMajor, uint32_t vertexMinor, uint32_t pixelMajor, uint32_t pixelMinor) {
    D3DCAPS9 caps = FakeAdapterCaps();
    caps.VertexShaderVersion = vertexMajor == 0 ? 0 : 0xFFFE0000u | (vertexMajor << 8) | vertexMinor;
    caps.PixelShaderVersion = 0xFFFF0000u | (pixelMajor << 8) | pixelMinor;
    return caps;
}

// A monitor of a fixed name and physical aspect.
class ScriptedMonitor final : public nVXGraphic4::cIDisplayMonitor {
public:
    ScriptedMonitor(std::string name, float aspect) : mName(std::move(name)), mAspect(aspect) {}
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    const char* Name() const override { return mName.c_str(); }
    cKJRect PaintableArea() const override { return {0, 0, 1024, 768}; }
    float PhysicalAspect() const override { return mAspect; }
    virtual ~ScriptedMonitor() = default;

private:
    std::string mName;
    float mAspect;
};

// A device whose adapter says what the test scripted, with the real cDeviceEnumDX over it: a FakeDirect3D
// with the adapter's identifier and caps behind a graphic-system stand-in added to `framework` while the
// device lives, and the scripted monitor. The video memory is the enumeration's configured default
// ("deviceLocalVideoMemorySizeDefault"), since a fake Direct3D object has no memory of its own. One scripted
// device per framework at a time. Ok() is false (and Error() says why) when the enumeration failed.
class ScriptedDevice : public FakeEnumDevice {
public:
    ScriptedDevice(const ScriptedAdapter& adapter, FakeFrameWork& framework)
        : mFramework(framework), mMonitor(adapter.monitorName, adapter.monitorAspect) {
        mDirect3D.caps = adapter.caps;
        mDirect3D.identifier.VendorId = adapter.vendorId;
        mDirect3D.identifier.DeviceId = adapter.deviceId;
        mDirect3D.identifier.SubSysId = 0;
        mDirect3D.identifier.Revision = 0;
        std::snprintf(mDirect3D.identifier.Description, sizeof mDirect3D.identifier.Description, "%s",
                      adapter.description.c_str());
        int64_t version = 0;
        for (uint16_t word : adapter.driverVersion) {
            version = (version << 16) | word;
        }
        mDirect3D.identifier.DriverVersion = version;
        mSystem.direct3D = &mDirect3D;
        mFramework.AddSystemService(&mSystem);
        monitor = &mMonitor;
        try {
            mEnum = new nVXGraphic4::cDeviceEnumDX(0, this);
            mEnum->AddRef();
            enumeration = mEnum;
            mEnum->DevicePropertySet()->SetValue(ibasic_string<char>("deviceLocalVideoMemorySizeDefault"),
                                                 AnyUint32(adapter.videoMemoryMiB << 20));
            mEnum->Setup(nullptr, 0);
        } catch (const cIVXExceptionBase& error) {
            mError = std::string("the enumeration threw: ") + error.What();
        }
    }
    ~ScriptedDevice() {
        enumeration = nullptr;
        if (mEnum != nullptr) {
            mEnum->Release();
        }
        mFramework.RemoveSystemService(&mSystem);
    }
    ScriptedDevice(const ScriptedDevice&) = delete;
    ScriptedDevice& operator=(const ScriptedDevice&) = delete;

    bool Ok() const { return mError.empty() && mEnum != nullptr; }
    const std::string& Error() const { return mError; }
    nVXGraphic4::cDeviceEnumDX& Enumeration() { return *mEnum; }
    FakeDirect3D& Direct3D() { return mDirect3D; }

private:
    FakeFrameWork& mFramework;
    FakeDirect3D mDirect3D;
    FakeEnumGraphicSystem mSystem;
    ScriptedMonitor mMonitor;
    nVXGraphic4::cDeviceEnumDX* mEnum = nullptr;
    std::string mError;
};

} // namespace vx::testing
