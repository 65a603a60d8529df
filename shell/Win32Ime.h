#pragma once

#include "shell/Win32Types.h"

// The input-method functions. The host's input methods are not used: there is no input context and
// every call reports that nothing was done.

typedef void* HIMC;

HIMC ImmGetContext(HWND window); // null
BOOL ImmReleaseContext(HWND window, HIMC context);
DWORD ImmGetCandidateListW(HIMC context, DWORD index, void* list, DWORD size);
LONG ImmGetCompositionStringW(HIMC context, DWORD part, LPVOID buffer, DWORD size);
BOOL ImmSetCompositionStringW(HIMC context, DWORD action, LPVOID composition, DWORD compositionSize,
                              LPVOID reading, DWORD readingSize);
BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);
