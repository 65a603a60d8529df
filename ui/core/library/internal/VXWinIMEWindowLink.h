#pragma once

#include <cstdint>
#include <span>

#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage.h"

class cIVXMessageServer;
class cIVXWin;
class cVXWin;

namespace vx::ime {

// What an input-method window holds between its Init and its Shutdown: the window that had the focus at
// Init, which gets it back at Shutdown and receives the characters typed meanwhile, and the window's
// registration with the first-generation message server. Main thread only.
class cWindowLink {
public:
    cWindowLink();
    ~cWindowLink();
    cWindowLink(const cWindowLink&) = delete;
    cWindowLink& operator=(const cWindowLink&) = delete;

    // Holds the window manager's focus window of the moment (none without a manager or a focus window).
    void HoldFocusWindow(cVXWin* window);
    // Registers the window for the message types; nothing without a message server.
    void Register(cVXWin* window, std::span<const uint32_t> types);
    // Releases the mouse capture when the window holds it, gives the focus back to the held focus window,
    // releases it and undoes the registration.
    void Release(cVXWin* window);
    // A character message goes to the held focus window, whose answer is `answer`; false (the message is
    // not taken) without one.
    bool ForwardCharacter(cVXMessage& message, bool& answer);
    // Borrowed, or null.
    cIVXWin* FocusWindow() const { return mFocusWindow; }

private:
    cKJAutoRefCount<cIVXWin> mFocusWindow;
    cKJAutoRefCount<cIVXMessageServer> mMessageServer;
    std::span<const uint32_t> mTypes;
};

} // namespace vx::ime
