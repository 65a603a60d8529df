#pragma once

// What the benchmarks of the graphics module on the emulation share: the window tests' SDL facilities
// installed as the shell's host, the window tests' framework with the graphics module's director added
// and COM started, and the module's start with a shown window and its graphic system. The host is
// installed before the framework is made.

#include <cstdint>

#include "framework/KJCOMDllDirector.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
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

// Starts the graphics module on `framework`, shows its canvas with a client area of `width` x `height` and
// initialises its graphic system, whose current device is then ready to be set up; null where a step fails.
inline nVXGraphic4::cGraphicSystemDX* StartGraphicSystem(GraphicsFrameWork& framework, int32_t width, int32_t height) {
    using namespace nVXGraphic4;
    if (!GetVXGraphic4COMDllDirector()->OnStart(&framework.COM())) {
        return nullptr;
    }
    void* out = nullptr;
    framework.GetSystemService(cICanvas::kServiceID, cICanvasW32::kIID, &out);
    auto* canvas = static_cast<cCanvasW32*>(static_cast<cICanvasW32*>(out));
    framework.GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID, &out);
    auto* system = static_cast<cGraphicSystemDX*>(static_cast<cIGraphicSystemDX*>(out));
    if (canvas == nullptr || system == nullptr || !canvas->Init()) {
        return nullptr;
    }
    canvas->SetClientAreaSize(width, height);
    canvas->Show(cCanvasW32::kStyleCaption);
    return system->Init() ? system : nullptr;
}

} // namespace vx::bench
