#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

namespace nVXGraphic4 {

// The 2D drawing library's director: registers the graphic system, the canvas, the Draw2D system service and
// the brushes, chains the font library's and the software draw library's directors so that this one entry
// point brings in all three, and at start-up adds the library's three system services to the framework.
class cDraw2DDLLCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x9D309433;

    cDraw2DDLLCOMDirector();
    ~cDraw2DDLLCOMDirector() override = default;

    uint32_t GetDirectorID() override;
    // Adds the graphic system, the canvas and the Draw2D service, then starts the font and draw directors
    // (which add the font system and the draw system). The framework initialises them by priority. True.
    bool OnStart(cIVXCOM* com) override;
};

} // namespace nVXGraphic4

// The library's one director, made on the first call and destroyed at program exit.
cKJCOMDllDirector* GetVXGraphic4Draw2DCOMDllDirector();
