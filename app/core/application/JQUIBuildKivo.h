#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "app/core/application/JQUIScreen.h"
#include "ui/core/VXWin.h"

namespace nPendra {

class cIJQUIController;

// The character-building screen's interface.
class cIJQUIBuildKivo : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCCA38E93;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;
    // The controller found by Init, borrowed; null before Init and after Shutdown.
    virtual cIJQUIController* GetUIController() = 0;

protected:
    ~cIJQUIBuildKivo() = default;
};

// The character-building screen (mode 2): the frame script with the building script in its screen area,
// the camera on an adult's body, and buttons to the parts screen, the packaging screen, the character bin
// and the main menu. Main thread.
class cJQUIBuildKivo : public cJQUIScreen<cIJQUIBuildKivo> {
public:
    static constexpr uint32_t kBuildScript = 0xEECA0007;

    cJQUIBuildKivo() = default;

    // Once: the window and both scripts, or-ed; with the controller found, lighting off, the age and gender
    // buttons disabled and the camera on an adult's body.
    bool Init() override;
    // The screen's buttons; 0x502, the screen's own toggle, stays pressed and changes nothing.
    bool VXOnCommand(uintptr_t command, uintptr_t value) override;

protected:
    ~cJQUIBuildKivo() override = default;
};

} // namespace nPendra
