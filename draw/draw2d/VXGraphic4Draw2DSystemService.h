#pragma once

#include <cstdint>

#include "framework/KJSystemService.h"
#include "graphics/device/VXGraphic4Interfaces.h"

namespace nVXGraphic4 {

class cDraw2D;

// The system service that makes, owns and ticks the program's one Draw2D object and hands it to the
// draw system as the engine factory of draw contexts on the back buffer. One below the draw system in
// priority, so that the draw system is there first.
class cDraw2DSystemService final : public cIVXSystemService, public cIDraw2DSystemService {
public:
    static constexpr uint32_t kCLSID = 0x4C9282F8;
    static constexpr int32_t kPriority = 1499999;

    cDraw2DSystemService() = default;
    cDraw2DSystemService(const cDraw2DSystemService&) = delete;
    cDraw2DSystemService& operator=(const cDraw2DSystemService&) = delete;
    ~cDraw2DSystemService();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    uint32_t GetServiceID() override { return mServiceID; }
    void SetServiceID(uint32_t id) override { mServiceID = id; }
    int32_t GetServicePriority() override { return kPriority; }
    bool IsServiceRunning() override { return mRunning; }
    void SetServiceRunning(bool running) override { mRunning = running; }
    // Makes the Draw2D object (once) and registers it with the draw system; joins the tick list.
    bool Init() override;
    bool Shutdown() override;
    // Repacks the images when a release emptied a page.
    bool OnTick(uint32_t frame) override;
    bool OnIdle(uint32_t) override { return true; }
    int32_t GetServiceTickPriority() override { return kPriority; }

    // Borrowed; null before Init and after Shutdown.
    cIDraw2D* Draw2D() override;
    cDraw2D* Draw2DObject() const { return mDraw2D; }

private:
    uint32_t mRefCount = 0;
    cDraw2D* mDraw2D = nullptr;
    uint32_t mServiceID = cIDraw2DSystemService::kServiceID;
    bool mRunning = false;
};

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecDraw2DSystemService();
uint32_t VXCOM_nVXGraphic4_cDraw2DSystemServiceCLSID();
