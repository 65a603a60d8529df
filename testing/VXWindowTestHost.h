#pragma once

// What the tests that open real windows share: the SDL facilities, made once for the whole run (SDL keeps
// its video up once started), and a framework with the event system service that event wires need and the
// Win32 side that takes the main window.

#include <cstdint>
#include <memory>

#include "event/VXEventSystemService.h"
#include "framework/VXFrameWorkW32.h"
#include "host/VXHostDisplay.h"
#include "host/VXHostEvents.h"
#include "host/VXHostKeyboard.h"
#include "host/VXHostWindow.h"
#include "testing/VXFakeFrameWork.h"

namespace vx::testing {

struct SDLTestHost {
    std::unique_ptr<vx::host::EventSource> source = vx::host::CreateSDLEventSource();
    std::unique_ptr<vx::host::DisplayServices> display = vx::host::CreateSDLDisplayServices();
    std::unique_ptr<vx::host::WindowFactory> windows = vx::host::CreateSDLWindowFactory();
    std::unique_ptr<vx::host::KeyboardLayout> layout = vx::host::CreateSDLKeyboardLayout();
    bool Ready() const { return source && display && windows && layout; }
};

inline SDLTestHost& SDLHost() {
    static auto* host = new SDLTestHost();
    return *host;
}

class EventFrameWorkW32 : public FakeFrameWork, public cIVXFrameWorkW32 {
public:
    EventFrameWorkW32() {
        cIVXUnknown* events = VXCOM_nVXEvent_CreatecEventSystemService();
        void* service = nullptr;
        events->QueryInterface(cIVXSystemService::kIID, &service);
        FakeFrameWork::AddSystemService(static_cast<cIVXSystemService*>(service));
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXFrameWorkW32::kIID) {
            *out = static_cast<cIVXFrameWorkW32*>(this);
            return true;
        }
        return FakeFrameWork::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return FakeFrameWork::AddRef(); }
    uint32_t Release() override { return FakeFrameWork::Release(); }
    cIVXFrameWork* AsIVXFrameWork() override { return this; }
    HINSTANCE GetWindowsInstance() override { return nullptr; }
    HWND GetMainHWND() override { return mainWindow; }
    void SetMainHWND(HWND window) override { mainWindow = window; }

    HWND mainWindow = nullptr;
};

} // namespace vx::testing
