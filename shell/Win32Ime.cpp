#include "shell/Win32Ime.h"

HIMC ImmGetContext(HWND) {
    return nullptr;
}

BOOL ImmReleaseContext(HWND, HIMC) {
    return 0;
}

DWORD ImmGetCandidateListW(HIMC, DWORD, void*, DWORD) {
    return 0;
}

LONG ImmGetCompositionStringW(HIMC, DWORD, LPVOID, DWORD) {
    return 0;
}

BOOL ImmSetCompositionStringW(HIMC, DWORD, LPVOID, DWORD, LPVOID, DWORD) {
    return 0;
}

BOOL ImmNotifyIME(HIMC, DWORD, DWORD, DWORD) {
    return 0;
}
