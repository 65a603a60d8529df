/*
 * Tests overlapped reads and writes on a real file, where a call starts a request and the outcome
 * arrives later in the caller's OVERLAPPED record. A test opens the file through OpenOverlapped,
 * starts a request, waits on the event or polls Status until it is no longer STATUS_PENDING, and
 * then checks the record and the buffer. Both must stay alive until then, because the request
 * fills them in after the call has returned. The last test covers calls that are refused before a
 * request starts.
 */
#include "shell/Win32FileAsync.h"

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "shell/Win32Process.h"
#include "shell/tests/Win32FileTestSupport.h"
#include "shell/tests/Win32KernelTestSupport.h"

namespace {

using Win32FileAsync = vx::shelltest::InTempFolder;

// Reads the field atomically, as a request can change it while a test polls. Acquire order keeps
// the later reads of the buffer and byte count from moving ahead of this load.
ULONG_PTR Status(OVERLAPPED& overlapped) {
    return std::atomic_ref<ULONG_PTR>(overlapped.Internal).load(std::memory_order_acquire);
}

HANDLE OpenOverlapped(const char* path, DWORD disposition) {
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, FILE_FLAG_OVERLAPPED,
                       nullptr);
}

TEST_F(Win32FileAsync, ThreadedRequestsSignalTheirEvent) {
    Write(Posix("f.dat"), "0123456789");
    HANDLE file = OpenOverlapped("f.dat", OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Manual reset and already signalled, so the waits below could return with the request still
    // pending if starting a request did not reset the event.
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);

    struct Case {
        const char* name;
        DWORD offset;
        DWORD size;
        ULONG_PTR status;
        ULONG_PTR bytes;
        const char* data;
    };
    // The file holds ten bytes. Six bytes asked for at offset 8 reach past the end, so two arrive
    // and the status is still success; at offset 10 nothing is left, which gives ERROR_HANDLE_EOF.
    const Case kCases[] = {
        {"inside the file", 2, 4, ERROR_SUCCESS, 4, "2345"},
        {"across the end", 8, 6, ERROR_SUCCESS, 2, "89"},
        {"at the end", 10, 4, ERROR_HANDLE_EOF, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OVERLAPPED overlapped{};
        overlapped.Offset = c.offset;
        overlapped.hEvent = event;
        // Zeroed and longer than the largest read of six, so the text compared below has a
        // terminator.
        char buffer[8] = {};
        SetLastError(0);
        EXPECT_FALSE(ReadFile(file, buffer, c.size, nullptr, &overlapped));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
        ASSERT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
        EXPECT_EQ(Status(overlapped), c.status);
        EXPECT_EQ(overlapped.InternalHigh, c.bytes);
        EXPECT_EQ(std::string(buffer), c.data);
    }

    OVERLAPPED write{};
    write.Offset = 10;
    write.hEvent = event;
    EXPECT_FALSE(WriteFile(file, "AB", 2, nullptr, &write));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    ASSERT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(Status(write), ERROR_SUCCESS);
    // Asynchronous requests leave the handle's position alone.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 0u);

    // The request keeps the file open until it has ended, and holds its own reference to the
    // event, which the caller may close as soon as it has seen the result.
    OVERLAPPED last{};
    last.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    char buffer[4];
    EXPECT_FALSE(ReadFileEx(file, buffer, 4, &last, nullptr));
    CloseHandle(file);
    ASSERT_TRUE(vx::shelltest::WaitFor([&] { return Status(last) != STATUS_PENDING; }));
    CloseHandle(last.hEvent);
    EXPECT_EQ(Status(last), ERROR_SUCCESS);
    CloseHandle(event);
    EXPECT_EQ(Read(Posix("f.dat")), "0123456789AB");
}

void IgnoredRoutine(DWORD, DWORD, LPOVERLAPPED) {
    ADD_FAILURE() << "completion routines are kept, not called";
}

TEST_F(Win32FileAsync, ThreadedRequestsWithARoutineJoinThePendingList) {
    Write(Posix("f.dat"), "abcdef");
    HANDLE file = OpenOverlapped("f.dat", OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ThreadHANDLE* me = _FindThreadByMacID(1);
    ASSERT_NE(me, nullptr);
    const size_t pendingBefore = me->PendingIO().size();

    OVERLAPPED overlapped{};
    overlapped.Offset = 1;
    char buffer[3] = {};
    // With a routine a queued request returns TRUE, while the call without one in the test above
    // returns FALSE.
    EXPECT_TRUE(ReadFileEx(file, buffer, 3, &overlapped, IgnoredRoutine));
    ASSERT_EQ(me->PendingIO().size(), pendingBefore + 1);
    const MacPendingIO* request = me->PendingIO().back();
    EXPECT_EQ(request->overlapped, &overlapped);
    EXPECT_EQ(request->requested, 3u);
    ASSERT_TRUE(vx::shelltest::WaitFor([&] { return Status(overlapped) != STATUS_PENDING; }));
    EXPECT_EQ(Status(overlapped), ERROR_SUCCESS);
    EXPECT_EQ(overlapped.InternalHigh, 3u);
    EXPECT_EQ(std::string(buffer, 3), "bcd");
    CloseHandle(file);
}

TEST_F(Win32FileAsync, AsynchronousCallsNeedAnOverlappedHandleAndRecord) {
    Write(Posix("f.dat"), "abc");
    HANDLE plain = CreateFileA("f.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE overlappedFile = OpenOverlapped("f.dat", OPEN_EXISTING);
    // Starts at zero, so the last check would notice a refused call that had marked the record
    // STATUS_PENDING, which is not zero.
    OVERLAPPED overlapped{};
    char buffer[4];
    EXPECT_FALSE(ReadFileEx(plain, buffer, 1, &overlapped, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(WriteFileEx(plain, buffer, 1, &overlapped, nullptr));
    EXPECT_FALSE(ReadFileEx(overlappedFile, buffer, 1, nullptr, nullptr));
    EXPECT_FALSE(ReadFile(overlappedFile, buffer, 1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ReadFileEx(nullptr, buffer, 1, &overlapped, nullptr));
    EXPECT_EQ(overlapped.Internal, 0u) << "a refused request leaves the record alone";
    CloseHandle(plain);
    CloseHandle(overlappedFile);
}

} // namespace
