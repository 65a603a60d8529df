#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The director of the window library's host part: registers the classes that talk to the host (the window
// manager's bridge and the host input-method server). The window library's director chains it as its first
// child.
class cVXWin32COMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x041740BA;

    cVXWin32COMDirector();
    ~cVXWin32COMDirector() override = default;

    uint32_t GetDirectorID() override;

    // A new window manager bridge with a count of 0, or null.
    static cIVXUnknown* CreateVXWinMgr();
    // A new host input-method server with a count of 0, or null.
    static cIVXUnknown* CreateVXWinIMEServer();
};

// The host part's one director, made on the first call and destroyed at program exit.
cKJCOMDllDirector* GetVXWin32COMDllDirector();
