#pragma once

#include "shell/Win32Types.h"

namespace KRN::internal {
// Drops the update region of a window that goes, and ends its paint if one is open.
void ForgetWindowPaint(HWND hwnd);
} // namespace KRN::internal
