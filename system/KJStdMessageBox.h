#pragma once

#include <cstdint>

// The message box that the debug and exception code of this library asks its questions with. The style and
// the answer are those of the Win32 MessageBoxA: the button set in the low four bits, the default button in
// bits 8 to 11, the answer a button id (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
//
// Until a window layer installs a real box, KJStdMessageBox shows nothing and answers with the style's
// default button, as a user pressing Return would.

using tKJStdMessageBoxFunction = int32_t (*)(const char* text, const char* caption, uint32_t style);

// Shows the box through the installed function; any thread may call it.
int32_t KJStdMessageBox(const char* text, const char* caption, uint32_t style);
// Installs `function` (null restores the default) and returns the one it replaces. Meant for start-up and
// tests; the swap itself is atomic.
tKJStdMessageBoxFunction KJStdSetMessageBoxFunction(tKJStdMessageBoxFunction function);
// The answer of the default button of `style`.
int32_t KJStdDefaultMessageBoxAnswer(uint32_t style);
