#pragma once

#include "shell/Win32Types.h"

// Monitors, system metrics and parameters, and registered window messages of the Win32 emulation.
// A monitor handle is a display id of the shell's display services (shell/KRNHost.h). Screen values
// come from the display the game uses (GameDisplay::GetDisplayBounds), virtual-screen values from
// the bounds of all displays together. Main thread.

typedef void* HMONITOR;

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
constexpr int CCHDEVICENAME = 32;

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};

struct MONITORINFOEXA {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
    CHAR szDevice[CCHDEVICENAME];
};
static_assert(sizeof(MONITORINFO) == 40 && sizeof(MONITORINFOEXA) == 72, "the records' sizes tell them apart");

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_REMOTESESSION = 0x1000;

constexpr UINT SPI_GETSCREENSAVETIMEOUT = 14;
constexpr UINT SPI_GETSCREENSAVEACTIVE = 16;
constexpr UINT SPI_GETWORKAREA = 48;
constexpr UINT SPI_GETFONTSMOOTHING = 74;
constexpr UINT SPI_GETWHEELSCROLLLINES = 104;
constexpr UINT SPI_GETSCREENSAVERRUNNING = 114;

// The height of the menu bar across the top of the main display while it shows.
constexpr LONG kMenuBarHeight = 22;

// MONITOR_DEFAULTTONULL: 0; the others: the main display. A window on a host window gets instead
// the display that holds the greatest part of its content.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
// rcMonitor and rcWork: the display's bounds, right and bottom exclusive; dwFlags
// MONITORINFOF_PRIMARY for the main display; with cbSize 72 (MONITORINFOEXA) also szDevice
// "Disp#%08x" with the display id. FALSE for a null record or a monitor that is not connected.
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);

// The metrics table: screen size, scroll bars, cursors (13, 14) and small icons 16, double-click area 4, three mouse buttons,
// the virtual screen; 0 for any other index.
int GetSystemMetrics(int index);
// The parameters table: the screen saver is off, font smoothing on, three wheel lines, the work area
// (the display less the menu bar); other known actions do nothing and succeed, unknown ones fail.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pv, UINT winIni);

// 0xC000 + the name's slot: an equal name registered before gives its slot, another takes the next of
// six. 0 for null, for a name of 32 bytes or more, and for a seventh name.
UINT RegisterWindowMessageA(LPCSTR name);

namespace KRN {
// Forgets the registered window messages. Tests.
void ResetRegisteredMessagesForTesting();
} // namespace KRN
