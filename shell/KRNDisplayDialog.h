#pragma once

#include "shell/KRNGameDisplay.h"

// The display preferences dialog: full screen or window, the resolution, the refresh rate (full
// screen only), the display, and three shell settings (the dialog at every start, Command-click as
// right click, Command as Control). Main thread.

namespace KRN {

// Runs the dialog for `description` with the resolution filter (may be null). True on OK, with
// the description updated and the three settings stored; false on Cancel, description unchanged.
typedef bool (*DisplayPreferencesRunner)(GameDisplay::GameDisplayInfo* description,
                                         GameDisplay::ResolutionFilter filter);
// Replaces the runner (null: the dialog's own window) and returns the one it replaces. Tests and
// unattended runs install one that answers at once.
DisplayPreferencesRunner SetDisplayPreferencesRunner(DisplayPreferencesRunner runner);
bool RunDisplayPreferences(GameDisplay::GameDisplayInfo* description, GameDisplay::ResolutionFilter filter);

// The dialog's own window (420 x 320): the radio buttons, the resolution and refresh menus (stepped
// by the arrows at their ends), the button that opens the monitor picker, three check boxes, Cancel
// and OK (Return: OK, Escape: Cancel). Runs modal with the game display suspended and the cursor
// shown. False when the window cannot be made (treated as Cancel).
bool RunDisplayPreferencesWindow(GameDisplay::GameDisplayInfo* description,
                                 GameDisplay::ResolutionFilter filter);
// The monitor picker's window on its own: the display clicked and confirmed, 0 after Cancel.
uint32_t PickMonitorWindow(uint32_t display);

} // namespace KRN
