#pragma once

// What the benchmarks of the graphics module on the emulation share: the window tests' SDL facilities
// installed as the shell's host, and the window tests' framework with the graphics module's director added
// and COM started. The host is installed before the framework is made.

#include "framework/KJCOMDllDirector.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageEvents.h"
#include "testing/VXWindowTestHost.h"

namespace vx::bench {

// Installs the SDL facilities, made once for the run, as the shell's host.
struct InstalledSDLHost {
    InstalledSDLHost() {
        vx::testing::SDLTestHost& host = vx::testing::SDLHost();
        KRN::SetEventSource(host.source.get());
        KRN::SetDisplayServices(host.display.get());
        KRN::SetWindowFactory(host.windows.get());
        KRN::SetKeyboardLayout(host.layout.get());
    }
};

class GraphicsFrameWork : public vx::testing::EventFrameWorkW32 {
public:
    GraphicsFrameWork() {
        KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector());
        COM().RealInit();
    }
};

} // namespace vx::bench
