#pragma once

#include <cstdint>

namespace KRN {

constexpr int kCommandLineSize = 1024;

// The program's full command line: the double-quoted path of the program, then its arguments
// (UTF-8, terminated). The program entry fills it once, before WinMain runs; empty until then.
// Read by GetCommandLineA and GetCommandLineW.
extern char mAppCmdLine[kCommandLineSize];

constexpr int kGameNameSize = 1024;

// The program's display name (UTF-8, terminated): "The Kivos 2 Morphery" until the shell puts the
// localized name there at start-up. Special-folder paths and the shell's texts use it.
extern char mGameName[kGameNameSize];

// Key-down bits by Mac key code (bit k mod 8 of byte k div 8), kept by the event translation.
extern uint8_t mKeyMap[16];

// The mouse buttons as the event translation last saw them.
extern bool mLeftMouseButton;
extern bool mRightMouseButton;
extern bool mMiddleMouseButton;
extern bool mXMouseButton1;
extern bool mXMouseButton2;
// A Command-click is under way and is being delivered as a right click.
extern bool mSimulatingRightClick;
// Command-click counts as a right click ("CommandClickIsRightClick", default true).
extern bool mCommandClickIsRightClick;

// The emulated cursor's show level (ShowCursor_Win32): visible while it is 0 or more.
extern int32_t mCursorLevel;

} // namespace KRN
