#pragma once

#include <cstdint>

class cIVXWin;

// Helpers for screens that change a child window found by id anywhere below a parent. Each answers false,
// changing nothing, when the parent is null or has no such child. Main thread only.
namespace nsVXWinUtils {

// Shows or hides the child; a change with `repaint` invalidates the child and its parents.
bool SetWindowVisible(cIVXWin* parent, uint32_t identifier, bool visible, bool repaint);
// Enables or disables the child, without repainting.
bool SetWindowEnabled(cIVXWin* parent, uint32_t identifier, bool enabled);
// Toggles the child button on or off; false also when the child is no button.
bool SetButtonToggleState(cIVXWin* parent, uint32_t identifier, bool on);

} // namespace nsVXWinUtils
