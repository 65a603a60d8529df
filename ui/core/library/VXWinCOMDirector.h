#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The window library's director: every class of the window system by class id. It chains the host
// part's director, then the controls' and the views' directors, each of which holds its own library's
// classes, and registers the classes of the window core itself. The application's director adds it as a
// child and calls its OnStart, which makes the window manager and the control factory system services.
class cVXWinCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xA41740D1;

    cVXWinCOMDirector();
    ~cVXWinCOMDirector() override = default;

    // Adds the director to the framework's hooks, then makes the window manager (class 0x84174448) and the
    // control factory (class 0xC2C2EB0F) through `com` and adds them to the framework's system services in
    // that order, each skipped when it cannot be made; the manager gets the message box of the controls as
    // its fallback. True.
    bool OnStart(cIVXCOM* com) override;
    uint32_t GetDirectorID() override;
    // Both do nothing; true.
    bool PreFrameWorkInit() override;
    bool PostSystemServiceShutdown() override;

    // The factories of the window core's classes that have none of their own: a new object with a count of
    // 0, or null.
    static cIVXUnknown* CreatecVXWinDragAndDropManager();
    static cIVXUnknown* CreateVXWin();
    static cIVXUnknown* CreatecVXWinKeyAccelerator();
};

// The window library's one director, made on the first call and destroyed at program exit.
cKJCOMDllDirector* GetVXWinCOMDllDirector();
