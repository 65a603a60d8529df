#include "shell/Win32Process.h"

#include <atomic>

namespace {

// Per thread, as on Win32: a failure on one thread must not show up as another thread's error.
thread_local DWORD tLastError = ERROR_SUCCESS;
std::atomic<UINT> sErrorMode{0};
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> sCurrentExceptionFilter{nullptr};

} // namespace

DWORD GetLastError() {
    return tLastError;
}

void SetLastError(DWORD error) {
    tLastError = error;
}

UINT SetErrorMode(UINT mode) {
    return sErrorMode.exchange(mode);
}

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    return sCurrentExceptionFilter.exchange(filter);
}
