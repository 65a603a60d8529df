#pragma once

// What the benchmarks of scene-graph classes drawn on the graphics module share: a director registering
// the rows of the given class tables, the string pool installed as the process's, and the graphics module
// started with a windowed device set up. Made once per program; `ready` tells whether the device works.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "bench/VXBenchGraphicsFrameWork.h"
#include "framework/KJCOMDllDirector.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace vx::bench {

class SceneGraphClassesDirector : public cKJCOMDllDirector {
public:
    SceneGraphClassesDirector(std::initializer_list<std::span<const nVXSceneGraph::tClassEntry>> tables,
                              uint32_t directorID)
        : mDirectorID(directorID) {
        for (std::span<const nVXSceneGraph::tClassEntry> table : tables) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
            }
        }
    }
    uint32_t GetDirectorID() override { return mDirectorID; }

private:
    uint32_t mDirectorID;
};

struct SceneGraphDevice {
    GraphicsFrameWork* framework = nullptr;
    nVXGraphic4::cGraphicSystemDX* system = nullptr;
    bool ready = false;

    // `director` is adopted before the framework starts; `configFlags` go to the device set-up.
    SceneGraphDevice(SceneGraphClassesDirector& director, int32_t width, int32_t height, uint32_t configFlags = 0) {
        static InstalledSDLHost sHost;
        KJGetCOMDllDirector()->AddDirector(&director);
        framework = new GraphicsFrameWork();
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        pool->Init();
        system = StartGraphicSystem(*framework, width, height);
        if (system == nullptr) {
            return;
        }
        nVXGraphic4::cDeviceSetupParam param;
        param.backbufferFormat = nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
        param.backbufferCount = 1;
        param.configFlags = configFlags;
        nVXGraphic4::cDeviceDX* device = Device();
        ready = device != nullptr && device->Setup(param) && device->IsOperational();
    }

    nVXGraphic4::cDeviceDX* Device() const { return system->DeviceDX(system->CurrentDeviceNum()); }
};

} // namespace vx::bench
