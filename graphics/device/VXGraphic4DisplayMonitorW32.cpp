/*
 * Describes one monitor by asking the window system for its device name and work area. Init fills
 * the fields and the getters only return them, so a change on the desktop shows up after another
 * Init and not before. The factory hands out an object with a count of zero, which deletes itself
 * when its last reference is released.
 */
#include "graphics/device/VXGraphic4DisplayMonitorW32.h"

#include "shell/Win32Monitor.h"

namespace nVXGraphic4 {

bool cDisplayMonitorW32::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIDisplayMonitor::kIID || iid == cIDisplayMonitorW32::kIID) {
        *out = static_cast<cIDisplayMonitorW32*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cDisplayMonitorW32::AddRef() {
    return ++mRefCount;
}

uint32_t cDisplayMonitorW32::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

const char* cDisplayMonitorW32::Name() const {
    return mName.c_str();
}
cKJRect cDisplayMonitorW32::PaintableArea() const {
    return mWorkArea;
}
float cDisplayMonitorW32::PhysicalAspect() const {
    return mPhysicalAspect;
}
HMONITOR cDisplayMonitorW32::Handle() const {
    return mMonitor;
}

void cDisplayMonitorW32::Init(HMONITOR monitor) {
    mMonitor = monitor;
    // Defaults go in first, so a null handle or a failed query leaves UNKNOWN and 800 by 600
    // rather than an earlier monitor's data.
    mName = "UNKNOWN";
    mWorkArea = cKJRect{0, 0, 800, 600};
    mPhysicalAspect = 0.0f;
    if (monitor == nullptr) {
        return;
    }
    MONITORINFOEXA info{};
    // The size tells GetMonitorInfoA that this is the extended structure, so it fills szDevice
    // too.
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, reinterpret_cast<MONITORINFO*>(&info))) {
        info.szDevice[sizeof info.szDevice - 1] = '\0';
        mName = info.szDevice;
        mWorkArea = cKJRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    }
}

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecDisplayMonitorW32() {
    return static_cast<nVXGraphic4::cIDisplayMonitorW32*>(new nVXGraphic4::cDisplayMonitorW32());
}

uint32_t VXCOM_nVXGraphic4_cDisplayMonitorW32CLSID() {
    return nVXGraphic4::cDisplayMonitorW32::kCLSID;
}
