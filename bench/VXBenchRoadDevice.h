#pragma once

// What the benchmarks of the project road share: the graphics module's windowed device made once for the
// process, and the road program of the project tests with that device's canvas and graphic system and an
// event system in its framework (run under xvfb-run -a).

#include "app/projects/tests/JQProjectRoadProgram.h"
#include "bench/VXBenchGraphicsFrameWork.h"
#include "event/VXEventSystemService.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

namespace vx::bench {

// The graphics module's windowed device; `ready` false without a display or a device.
struct RoadDevice {
    GraphicsFrameWork* framework = nullptr;
    nVXGraphic4::cCanvasW32* canvas = nullptr;
    nVXGraphic4::cGraphicSystemDX* system = nullptr;
    bool ready = false;

    RoadDevice() {
        static InstalledSDLHost sHost;
        if (!vx::testing::SDLHost().Ready()) {
            return;
        }
        framework = new GraphicsFrameWork();
        system = StartGraphicSystem(*framework, 64, 64);
        void* out = nullptr;
        if (system == nullptr || !framework->GetSystemService(nVXGraphic4::cICanvas::kServiceID,
                                                              nVXGraphic4::cICanvasW32::kIID, &out)) {
            return;
        }
        canvas = static_cast<nVXGraphic4::cCanvasW32*>(static_cast<nVXGraphic4::cICanvasW32*>(out));
        nVXGraphic4::cDeviceDX* device = system->DeviceDX(system->CurrentDeviceNum());
        nVXGraphic4::cDeviceSetupParam param;
        param.backbufferFormat = nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
        param.backbufferCount = 1;
        param.configFlags = nVXGraphic4::kDeviceConfigNoPureDevice;
        ready = device != nullptr && device->Setup(param) && device->IsOperational();
    }
};

// Made on first use and kept to the end of the process (the graphics stack starts once per process).
inline RoadDevice& SharedRoadDevice() {
    static auto* device = new RoadDevice();
    return *device;
}

// A fresh road program on a fresh home with the device's services and an event system in its framework,
// started (`ok`); stopped and the services taken out again at its end.
class DeviceRoadProgram {
public:
    explicit DeviceRoadProgram(RoadDevice& device) : mDevice(device) {
        mEvents = new nVXEvent::cEventSystemService();
        ok = mRoad.Framework().AddSystemService(mEvents) &&
             mRoad.Framework().AddSystemService(device.canvas) &&
             mRoad.Framework().AddSystemService(device.system) && mRoad.Start();
    }
    ~DeviceRoadProgram() {
        mRoad.Stop();
        mRoad.Framework().RemoveSystemService(mDevice.system);
        mRoad.Framework().RemoveSystemService(mDevice.canvas);
        mRoad.Framework().RemoveSystemService(mEvents);
    }
    DeviceRoadProgram(const DeviceRoadProgram&) = delete;
    DeviceRoadProgram& operator=(const DeviceRoadProgram&) = delete;

    nJQRoad::RoadProgram& Road() { return mRoad; }
    bool ok = false;

private:
    RoadDevice& mDevice;
    nJQRoad::RoadProgram mRoad;
    cKJAutoRefCount<cIVXSystemService> mEvents;
};

} // namespace vx::bench
