#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

namespace nVXGraphic4 {

// The graphics module's director: registers the creatable classes of the device and resource sides and,
// when the framework starts the module, adds the canvas and then the graphic system as system services.
class cDllCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x3B63609C;

    cDllCOMDirector();
    ~cDllCOMDirector() override = default;

    uint32_t GetDirectorID() override;
    // Adds the canvas, then the graphic system; a service that cannot be made is logged and not added.
    // True.
    bool OnStart(cIVXCOM* com) override;
};

} // namespace nVXGraphic4

// The library's one director, made on the first call and destroyed at program exit.
cKJCOMDllDirector* GetVXGraphic4COMDllDirector();
