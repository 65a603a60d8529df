#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

class cIVXWin;
class cIVXWinProc;
class cIVXWinProcSpy;

// The tools library's director: registers the test-service panel by class id. The application's director
// adds it as a child. After the application's start it runs the self-tests and, with the switch "VXSpy"
// on the command line, installs the window inspector's hot key.
class cVXToolsCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x5C54909C;

    cVXToolsCOMDirector();
    ~cVXToolsCOMDirector() override = default;

    // The one director, made on the first call and destroyed at program exit.
    static cVXToolsCOMDirector* Get();

    // Adds the director to the framework's hooks; true.
    bool OnStart(cIVXCOM* com) override;
    uint32_t GetDirectorID() override;
    // True.
    bool PreFrameWorkInit() override;
    // RunVXMiscTests, then the hot key when the command line has "VXSpy"; true.
    bool PostAppInit() override;
};

// Registers a new hot-key filter with the window manager, which keeps it for the rest of the run. False
// without a window manager.
bool VXToolsInstallWinSpyHotKey();
// Opens the inspector on the main window, or brings the one open to the front and gives it the focus. In
// interrupt mode (asked for, or a modal loop already running) it runs in a modal loop of its own inside a
// container that fills the main window, and returns when it closes.
void VXToolsOpenWinSpy(bool interrupt);

// The procedures of the inspector's detail windows: the message log of a window (cVXWinProcSpyMessages)
// and its property sheet (cVXWinProcShowProperties). Each answers a new procedure (count 0); null opens
// nothing.
cIVXWinProc* VXToolsCreateSpyMessages(cIVXWin* window);
cIVXWinProc* VXToolsCreateShowProperties(cIVXWin* window, cIVXWinProcSpy* inspector, uint32_t textColor);
