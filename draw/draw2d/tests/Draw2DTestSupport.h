#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "draw/draw2d/VXGraphic4Draw2D.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameworkObject.h"
#include "testing/VXTestDevice.h"

namespace draw2dtest {

using namespace nVXGraphic4;

// One graphics device for the whole test program (a real Direct3D device of the emulation on SDL's
// offscreen driver), made current in its graphic system: the device getters keep the first graphic
// system they find for the life of the process, so every test shares this one.
vx::testing::TestDevice& SharedDevice();

// The shared device names SDL's offscreen driver in SDL_VIDEODRIVER, for the whole process (SDL keeps the
// driver of its first start), and every program a test starts inherits the setting. For its life this
// takes the setting away when it names a driver without a screen, so that programs started meanwhile open
// their windows on the X server, and puts it back when it goes. Main thread.
class ScreenForNewPrograms {
public:
    ScreenForNewPrograms() {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            mDriver = driver;
            mTaken = true;
            unsetenv("SDL_VIDEODRIVER");
        }
    }
    ~ScreenForNewPrograms() {
        if (mTaken) {
            setenv("SDL_VIDEODRIVER", mDriver.c_str(), 1);
        }
    }
    ScreenForNewPrograms(const ScreenForNewPrograms&) = delete;
    ScreenForNewPrograms& operator=(const ScreenForNewPrograms&) = delete;

    // Whether the setting was taken away: the windows of this process are then on no screen.
    bool Taken() const { return mTaken; }

private:
    std::string mDriver;
    bool mTaken = false;
};

// The indexed draws that reached the shared device, in order.
struct IndexedDraw {
    uint32_t type;
    uint32_t primitives;
    uint32_t baseVertex;
    uint32_t minIndex;
    uint32_t vertices;
    uint32_t startIndex;
};
std::vector<IndexedDraw>& DeviceDraws();
// Makes the indexed draws also reach the real device (committing the device state first), or only be kept.
void SetDrawsReachDevice(bool reach);

// Makes the shared device refuse texture formats of these bits per pixel until the next call.
void RefuseTextureFormatBits(std::vector<int32_t> bitsPerPixel);

// Level 0 of a texture read back as 32-bit words (16-bit formats widen to the low half).
std::vector<uint32_t> ReadTexture(cITexture* texture, int32_t* width = nullptr);

// The framework with its start-up order visible.
class cOrderedFramework : public cVXFramework {
public:
    // The ids of the services in the order the framework initialises them.
    std::vector<uint32_t> InitOrder() {
        cServiceList services;
        MakeSystemServiceListCopy(services, false);
        std::vector<uint32_t> ids;
        for (cIVXSystemService* service : services) {
            ids.push_back(service->GetServiceID());
        }
        return ids;
    }
};

// Whether the framework has the service and it is running.
inline bool Running(cIVXFrameWork& framework, uint32_t serviceId) {
    cKJAutoRefCount<cIVXSystemService> service;
    return framework.GetSystemService(serviceId, cIVXSystemService::kIID, service.AsPPVoidParam()) &&
           service->IsServiceRunning();
}

// The services the 2D director adds, and the two it needs that others add.
constexpr uint32_t kDrawSystemService = 0xEB2EA3CB;
constexpr uint32_t kDraw2DService = 0x89027355;
constexpr uint32_t kCanvasService = 0xA3460DEB;
constexpr uint32_t kGraphicSystemService = 0xC416025C;
constexpr uint32_t kFontSystemService = 0x20673960;

// The five were initialised by priority: the draw system, the Draw2D service, the canvas and the graphic
// system (equal priorities, either first), the font system.
inline void ExpectDrawServicesInPriorityOrder(cOrderedFramework& framework) {
    std::vector<uint32_t> ours;
    for (uint32_t id : framework.InitOrder()) {
        if (id == kDrawSystemService || id == kDraw2DService || id == kCanvasService ||
            id == kGraphicSystemService || id == kFontSystemService) {
            ours.push_back(id);
        }
    }
    ASSERT_EQ(ours.size(), 5u);
    EXPECT_EQ(ours[0], kDrawSystemService);
    EXPECT_EQ(ours[1], kDraw2DService);
    EXPECT_EQ((std::set<uint32_t>{ours[2], ours[3]}),
              (std::set<uint32_t>{kCanvasService, kGraphicSystemService}));
    EXPECT_EQ(ours[4], kFontSystemService);
}

} // namespace draw2dtest
