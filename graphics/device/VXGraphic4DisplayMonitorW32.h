#pragma once

#include <cstdint>
#include <string>

#include "graphics/device/VXGraphic4Interfaces.h"

namespace nVXGraphic4 {

// The monitor attached to an adapter: its name and work area from the window system. The physical
// aspect is not known here and stays 0, so every pixel aspect computed from it is 1.
class cDisplayMonitorW32 final : public cIDisplayMonitorW32 {
public:
    static constexpr uint32_t kCLSID = 0x7B64CE01;

    cDisplayMonitorW32() = default;
    cDisplayMonitorW32(const cDisplayMonitorW32&) = delete;
    cDisplayMonitorW32& operator=(const cDisplayMonitorW32&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    const char* Name() const override;
    cKJRect PaintableArea() const override;
    float PhysicalAspect() const override;
    void Init(HMONITOR monitor) override;
    HMONITOR Handle() const override;
    virtual ~cDisplayMonitorW32() = default;

private:
    uint32_t mRefCount = 0;
    HMONITOR mMonitor = nullptr;
    std::string mName = "UNKNOWN";
    cKJRect mWorkArea{0, 0, 800, 600};
    float mPhysicalAspect = 0.0f;
};

} // namespace nVXGraphic4

// The factory pair of the monitor, registered by the graphics module's director.
cIVXUnknown* VXCOM_nVXGraphic4_CreatecDisplayMonitorW32();
uint32_t VXCOM_nVXGraphic4_cDisplayMonitorW32CLSID();
