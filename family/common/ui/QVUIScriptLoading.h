#pragma once

#include <cstdint>

class cIVXScriptableControlSet;
class cIVXWin;
class cIVXWinProc;

// How the program's screens, pickers and dialogs build their windows: the UI script of a script id, in
// the variant of the screen resolution when the UI package holds one, run under a parent window, with the
// created controls fixed up for keyboard use. Main thread only.
namespace nQVUI {

// The default group of UI scripts; resolution variants are kept under the group whose hexadecimal digits
// spell the resolution (1024 x 768: 0x10240768).
constexpr uint32_t kDefaultScriptGroup = 0xA99D8A11;

// Runs the script `scriptId` under `parent`: with `useResolution` and a resource manager, its variant of
// the current resolution when the package holds it, else the default group's. Framed windows lose their
// default keys, buttons the keyboard focus, and a text editor takes its child image scroll bars 0 and 1
// as its scroll bars by their orientation. `procedure` becomes control 0's window procedure when control 0
// is a framed window. With `controls` the caller gets the set (one reference; releasing it removes the
// windows); without, the windows stay under the parent. False, with nothing given back and `*controls`
// untouched, without the UI-script service or its legacy interface, or when the script makes no set.
bool LoadUIScript(uint32_t scriptId, cIVXWin* parent, cIVXWinProc* procedure,
                  cIVXScriptableControlSet** controls, bool useResolution);

// The resolution from the main window: its size, or 800 x 600 below 1024 x 768. Without a window manager
// or main window the kept values stay.
void UpdateUIScriptLoadResolution();
// The group of the kept resolution (0 for both 0 until the first update).
uint32_t GetUIScriptResolutionGroup();
// Forgets the kept resolution, for tests that start another program.
void ResetUIScriptLoadResolution();

// Ends the modal loop of `window` with `result` (posted to the window manager); nothing without a window or
// a window manager.
void VXEndDialog(cIVXWin* window, int32_t result);

} // namespace nQVUI
