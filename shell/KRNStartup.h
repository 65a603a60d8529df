#pragma once

#include <cstdint>

#include "host/VXHostEvents.h"
#include "shell/Win32Types.h"

// The program's start: the shell entered and left, the composed command line, the open-file limit,
// the handlers that run around WinMain (commands, activation, the screenshot keys) and the run of
// WinMain itself. Main thread.

// The application's entry, as the program hands it to the shell.
typedef int (*WinMainProc)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

namespace KRN {

// The part of mAppCmdLine (shell/KRNShellState.h) that WinMain receives; points into mAppCmdLine.
extern char* mWinMainCmdLine;
// The text of the last open-application request (at most 1022 bytes, terminated). Nothing reads it.
extern char mAECmdLine[1024];
// The program is behind another program (its main window lost the focus).
extern bool mAppSuspended;

// Sets the shell up: the millisecond clock, the main thread, the program's data folder (a missing
// one is a fatal error), the shell's own nib and string file "KRNCore", the two input preferences.
// A second call does nothing; so does ExitKRN when the shell is not entered.
void EnterKRN();
void ExitKRN();
bool IsKRNEntered();

// The arrow cursor; with `flushEvents` every pending host event is dropped.
void InitMacToolbox(bool flushEvents);

// Composes mAppCmdLine: the double-quoted path of the program, then, after a blank, the arguments
// argv[1] to argv[argc - 1] except those beginning with "-psn_", each after a blank, and `extra`
// (may be null, a list of switches taken as it is) after a blank. mWinMainCmdLine points behind the
// closing quote and one blank. An argument that is empty or holds a blank, tab, line feed or double quote
// goes in double quotes with its own quotes doubled, so that cKJCmdLine gives it back as one argument.
// An argument that does not fit whole is left out (and logged), never cut.
void BuildCommandLine(int argc, char** argv, const char* extra);

// Raises the soft open-file limit to min(hard limit, max(current, `limit`)); never lowers it.
// True when the limit read back is at least the one asked for or the hard limit.
bool SetOSXOpenFileLimit(uint64_t limit);

// Sets mAppSuspended and sends WM_ACTIVATEAPP (0 to suspend, 1 to resume) to the main window.
void SuspendApp();
void ResumeApp();
// PostQuitMessage(0).
void DoQuit();
// The display preferences dialog with the current (or stored) description; on OK the choice is
// stored in the preferences and true returned.
bool DoPreferences();
void DoToggleGameDisplay();

// Store the flag, write its preference (not flushed); the second also rebuilds the key tables.
void SetCommandClickIsRightClick(bool on);
void SetRemapCommandToControl(bool on);

// Menu commands (four-character codes).
constexpr uint32_t kCommandPreferences = 0x70726566;   // 'pref'
constexpr uint32_t kCommandQuit = 0x71756974;          // 'quit'
constexpr uint32_t kCommandToggleDisplay = 0x546F6767; // 'Togg'

// A command handler: true when it took the command.
typedef bool (*CommandHandlerProc)(uint32_t command);
// Handlers are asked newest first; installing one again does nothing.
void InstallCommandHandler(CommandHandlerProc handler);
bool RemoveCommandHandler(CommandHandlerProc handler);
// Asks the installed handlers; false when none took the command.
bool ProcessCommand(uint32_t command);
// 'Togg', 'pref' and 'quit'.
bool DefaultCommandHandler(uint32_t command);

// The switch of the Direct3D layer's vertex buffers that Command-Shift-V flips. The program hands over
// the layer's getter and setter; without them the key does nothing.
void SetVertexBufferSwitch(bool (*get)(), void (*set)(bool));

// Host events around WinMain: the main window's activation and deactivation (SuspendApp and
// ResumeApp, left to other handlers as well), the quit request (the 'quit' command), the end the
// session asks for (DoQuit, without the application's command handler), and the keys:
// Command-Shift-3 or Control-Shift-3 takes a screenshot, Command-Shift-V flips the vertex buffers.
// The modifiers are compared exactly, so with Caps Lock or Option held the keys do nothing.
bool MacEventHandler(const vx::host::Event& event, void* context);

// Mac key codes of the keys above.
constexpr uint8_t kKeyCode3 = 0x14;
constexpr uint8_t kKeyCodeV = 0x09;

// The handler of the shell's start event: installs the default command handler and MacEventHandler, runs
// WinMain(null, null, mWinMainCmdLine, 5) and keeps its result (LastWinMainResult), which it returns.
// The handlers stay installed.
int RunGameLoopCallback(WinMainProc winMain);

// Runs the start event's handler (RunGameLoopCallback), then removes the handlers it installed, and
// returns WinMain's result. Null `winMain` runs nothing and returns the kept result (0 at first).
int InstallEventsAndRunGameLoop(WinMainProc winMain);

// WinMain's last result (0 until it returns).
int LastWinMainResult();

// Back to the start state: not entered, empty command lines, no command handlers. Tests.
void ResetStartupForTesting();

} // namespace KRN

namespace KRN {
// Registers the program's nib "Morphery": the windows "FinishInstallation", "Preferences" and
// "Pick Monitor" of the shell's start-up.
void RegisterStartupNib();
void UnregisterStartupNib();
} // namespace KRN
