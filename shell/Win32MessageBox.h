#pragma once

#include "shell/Win32Types.h"

// The Win32 message box, shown as the shell's stop alert through its answer hook (shell/KRNAlert.h),
// so that tests and unattended runs answer it at once. Main thread.

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONSTOP = 0x10;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The alert's message is the caption (the program's "CFBundleName" when the caption is empty), its
// explanation the text. The low four bits of `type` choose the buttons: MB_OKCANCEL OK and Cancel,
// MB_YESNO "Yes" and "No" (from the string tables when they have them), any other OK alone; the
// first is the default. While it shows, the game display is suspended and the arrow is shown at
// cursor level 0; both are restored after. IDOK, IDCANCEL, IDYES or IDNO. `hwnd` is not used.
int MessageBoxA(HWND hwnd, LPCSTR text, LPCSTR caption, UINT type);

// The largest text wsprintfA writes, terminator included (the limit of the Win32 function).
constexpr size_t kWsprintfBufferSize = 1024;

// Formats with the run-time library's conversions into `buffer`, which must hold
// kWsprintfBufferSize bytes; a longer text is cut there. The length of the text written.
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
