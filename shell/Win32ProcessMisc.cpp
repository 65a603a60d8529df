#include "shell/Win32Process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    // C++ division rounds towards zero.
    return static_cast<int>(static_cast<int64_t>(a) * b / c);
}

BOOL Beep(DWORD, DWORD) {
    return TRUE;
}

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*) {
    char text[32] = "";
    if (flags & FORMAT_MESSAGE_FROM_SYSTEM)
        std::snprintf(text, sizeof text, "Win32 error #%d", static_cast<int>(messageId));
    const size_t length = std::strlen(text);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        if (!buffer)
            return 0;
        char* block = static_cast<char*>(LocalAlloc(0, length + 1));
        if (!block)
            return 0;
        std::memcpy(block, text, length + 1);
        *reinterpret_cast<LPSTR*>(buffer) = block;
        return static_cast<DWORD>(length);
    }
    if (!buffer || size < length + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, length + 1);
    return static_cast<DWORD>(length);
}

void OutputDebugStringA(LPCSTR) {}

void OutputDebugStringW(LPCWSTR) {}

void DebugBreak() {}

void RaiseException(DWORD, DWORD, DWORD, const ULONG_PTR*) {}

BOOL IsDebuggerPresent() {
    return FALSE;
}
