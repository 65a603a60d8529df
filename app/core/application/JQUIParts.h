#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "app/core/application/JQUIScreen.h"
#include "ui/core/VXWin.h"

namespace nPendra {

class cIJQUIController;

// The parts screen's interface.
class cIJQUIParts : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0C9A3698;
    // The screen's own two panels.
    static constexpr uint32_t kTopPanel = 0;
    static constexpr uint32_t kPartsPanel = 1;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;
    // The controller found by Init, borrowed; null before Init and after Shutdown.
    virtual cIJQUIController* GetUIController() = 0;
    // Shows the top panel (kTopPanel) or the parts panel (kPartsPanel) with a cross-fade; other values
    // and a screen without both panels change nothing.
    virtual void SetUIMode(uint32_t panel) = 0;
    // Whether Init opens the parts panel at once.
    virtual void SetSubMode(bool partsPanel) = 0;

protected:
    ~cIJQUIParts() = default;
};

// The parts screen (modes 5 and 6): the frame script with the parts script in its screen area, a top
// panel (make a part, load a project, main menu) and a parts panel (genetics, full face, clothing, back),
// one shown at a time. Main thread.
class cJQUIParts : public cJQUIScreen<cIJQUIParts> {
public:
    static constexpr uint32_t kPartsScript = 0xEECA000E;
    static constexpr uint32_t kTopPanelID = 0x1100;
    static constexpr uint32_t kPartsPanelID = 0x1200;

    cJQUIParts() = default;

    // Once: the window and both scripts, or-ed; with the controller found, lighting off, the age and gender
    // buttons disabled and the camera on an adult's body; then the parts panel when the sub-mode is set.
    bool Init() override;
    // The screen's buttons; 0x503, the screen's own toggle, stays pressed and changes nothing.
    bool VXOnCommand(uintptr_t command, uintptr_t value) override;

    void SetUIMode(uint32_t panel) override;
    void SetSubMode(bool partsPanel) override;

protected:
    ~cJQUIParts() override = default;

private:
    bool mSubMode = false;
};

} // namespace nPendra
