#pragma once

#include <cstdint>

#include "ui/core/VXWin.h"

// The window that fades out the last image of a hidden window: it takes the hidden window's private
// buffer, sits directly behind it (or on the main window at its absolute area), ignores the mouse, and
// destroys itself on the tick after its fade has ended. Made only by cVXWin::PrivateBuffer (false).
class cVXFadeTmpWin : public cVXWin {
public:
    cVXFadeTmpWin(cIVXWinMgr* manager, cIVXKeyboard* keyboard);

    bool VXOnTick(uint32_t milliseconds) override;
    ~cVXFadeTmpWin() override;
    // Takes `window`'s place and private buffer and starts the fade out. False, with nothing taken, when
    // there is neither a parent nor a main window to stand on.
    bool StealBuffer(cIVXWin* window);
};
