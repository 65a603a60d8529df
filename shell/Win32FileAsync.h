#pragma once

#include <cstdint>

#include "shell/Win32File.h"

// One asynchronous request of ReadFileEx or WriteFileEx. The request holds a reference to its file
// until it has ended. While it runs, the caller's record (OVERLAPPED) holds STATUS_PENDING and the
// request's address; when it ends, OverlappedCompletionProc writes the result and the byte count
// into the record and sets the record's event when the request has no routine.
//
// A request without a routine is freed once it has ended. A request with one stays on its
// thread's pending list (ThreadHANDLE::PendingIO), and so lives until the process ends.
struct MacPendingIO {
    enum class Kind { kRead, kWrite };

    Kind kind = Kind::kRead;
    FileHANDLE* file = nullptr;
    void* buffer = nullptr;
    DWORD requested = 0;
    DWORD actual = 0;
    uint64_t offset = 0;
    // 0, or the Win32 error the request ended with.
    DWORD result = 0;
    OVERLAPPED* overlapped = nullptr;
    LPOVERLAPPED_COMPLETION_ROUTINE routine = nullptr;
    // The record's event with a reference of the request's own, or null.
    HANDLE event = nullptr;

    // Runs on the I/O thread when the transfer is done: a read that reached the end of the file
    // after at least one byte counts as success; the result goes into the record.
    static void OverlappedCompletionProc(MacPendingIO* request);
};
