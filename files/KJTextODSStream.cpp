/*
 * Hands each text straight to OutputDebugStringA, so nothing waits for a flush.
 */
#include "files/KJTextODSStream.h"

#include "shell/Win32Process.h"

cKJTextODSStream::cKJTextODSStream() = default;

bool cKJTextODSStream::Flush() {
    return true;
}

bool cKJTextODSStream::SetKJCharStr(const char* text) {
    if (text != nullptr) {
        OutputDebugStringA(text);
    }
    return true;
}
