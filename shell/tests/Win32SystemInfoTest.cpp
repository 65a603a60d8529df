/*
 * Checks the calls that report on the process and its host: last error, error mode, GUIDs,
 * computer and user name, version, memory, process times, command line, MulDiv and message texts.
 * Some answers are compared with the host's own calls, such as uname and getpid, while others are
 * fixed values expected on any machine. Where a call must leave a buffer alone or overwrite it,
 * the test fills it with a marker first. Process-wide settings such as the error mode and
 * exception filter are put back by a second call, which also checks the returned previous value.
 */
#include "shell/Win32Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>

#include <pwd.h>
#include <sys/wait.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "shell/KRNShellState.h"
#include "shell/Win32Kernel.h"

namespace {

TEST(Win32LastError, ThreadedEachThreadHasItsOwn) {
    SetLastError(ERROR_ALREADY_EXISTS);
    // Starts at 1 so that the expected 0 must have been read by the other thread, whose last error
    // is untouched by the value set above.
    DWORD seenByOther = 1;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    });
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST(Win32LastError, ModeAndFilterReturnThePreviousOne) {
    const UINT first = SetErrorMode(3);
    EXPECT_EQ(SetErrorMode(first), 3u);
    auto filter = [](EXCEPTION_POINTERS*) -> LONG { return 1; };
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(filter);
    // The cast turns the lambda without captures into the same function pointer that was
    // installed, so the two can be compared.
    EXPECT_EQ(SetUnhandledExceptionFilter(previous), static_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(filter));
}

TEST(Win32Guid, UuidsAreRandomVersionFour) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 64; ++i) {
        GUID guid;
        ASSERT_EQ(UuidCreate(&guid), RPC_S_OK);
        // The version number sits in the top four bits of Data3. The variant is the top two bits
        // of Data4[0], which must be binary 10, so that byte lies between 0x80 and 0xBF.
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
        // 32 digits, four hyphens and two braces make 38 characters; the terminator makes 39, and
        // the return value counts it.
        WCHAR text[39];
        ASSERT_EQ(StringFromGUID2(guid, text, 39), 39);
        EXPECT_TRUE(seen.insert(text).second);
    }
    GUID guid;
    EXPECT_EQ(CoCreateGuid(&guid), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
}

TEST(Win32Guid, TextReadsTheLastBytesBigEndian) {
    // The first three fields are printed as numbers and the last eight bytes in memory order, so
    // 0x10, 0x32 reads "1032". A buffer of 38 is one short and gives 0.
    const GUID guid = {0x01234567, 0x89AB, 0xCDEF, {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}};
    WCHAR text[40];
    EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
    ASSERT_EQ(StringFromGUID2(guid, text, 40), 39);
    EXPECT_EQ(std::u16string(text), u"{01234567-89ab-cdef-1032-547698badcfe}");
}

TEST(Win32SystemInfo, NamesComeFromTheHost) {
    utsname host;
    ASSERT_EQ(uname(&host), 0);
    const std::string computer = host.nodename;
    // getpwuid answers a pointer to storage that a later call may overwrite, so the name is copied
    // at once.
    const std::string user = getpwuid(geteuid())->pw_name;
    struct Case {
        const char* name;
        // Function pointers let the computer and user calls, which share one signature, go through
        // the same checks.
        BOOL (*narrow)(LPSTR, LPDWORD);
        BOOL (*wide)(LPWSTR, LPDWORD);
        std::string expected;
    };
    const Case kCases[] = {
        {"computer", GetComputerNameA, GetComputerNameW, computer},
        {"user", GetUserNameA, GetUserNameW, user},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char buffer[300];
        DWORD size = sizeof buffer;
        ASSERT_TRUE(c.narrow(buffer, &size));
        EXPECT_EQ(std::string(buffer), c.expected);
        // The size is the buffer's capacity on the way in and the name's length without the
        // terminator on the way out.
        EXPECT_EQ(size, c.expected.size());

        // A buffer of exactly the name's length has no room for the terminator.
        size = static_cast<DWORD>(c.expected.size());
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_FALSE(c.narrow(buffer, &size));
        // After a refusal the size still reads as the bare length, so a caller needs that plus one
        // for a second try. The marker shows that no part of the name was written.
        EXPECT_EQ(size, c.expected.size());
        EXPECT_EQ(buffer[0], 'x');

        WCHAR wide[300];
        // The capacity of the wide call counts characters, not bytes.
        size = 300;
        ASSERT_TRUE(c.wide(wide, &size));
        EXPECT_EQ(size, c.expected.size());
        EXPECT_FALSE(c.narrow(nullptr, &size));
    }
}

TEST(Win32SystemInfo, VersionIsTheNonNtPlatform) {
    // The lowest byte is the major version 5, the next byte the minor version 1, and the set top
    // bit marks a platform other than NT.
    EXPECT_EQ(GetVersion(), 0x80000105u);
    EXPECT_NE(GetVersion() & 0x80000000u, 0u);
    // The structure's size goes in first, as Win32 requires of the caller. The "junk" text shows
    // that the call really clears the last field.
    OSVERSIONINFOA information = {sizeof information, 0, 0, 0, 0, "junk"};
    ASSERT_TRUE(GetVersionExA(&information));
    EXPECT_EQ(information.dwMajorVersion, 5u);
    EXPECT_EQ(information.dwMinorVersion, 1u);
    EXPECT_EQ(information.dwBuildNumber, 0x05010000u);
    EXPECT_EQ(information.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_STREQ(information.szCSDVersion, "");
    EXPECT_FALSE(GetVersionExA(nullptr));
}

TEST(Win32SystemInfo, MemoryStatusAndSystemInfo) {
    MEMORYSTATUS status = {};
    GlobalMemoryStatus(&status);
    // The structure starts zeroed, so the call itself must write the length: eight fields of four
    // bytes, as on 32-bit Windows.
    EXPECT_EQ(status.dwLength, 32u);
    EXPECT_EQ(status.dwMemoryLoad, 50u);
    EXPECT_GT(status.dwTotalPhys, 0u);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_GE(status.dwTotalVirtual, status.dwTotalPhys);
    GlobalMemoryStatus(nullptr);

    SYSTEM_INFO information;
    GetSystemInfo(&information);
    // These values are constants and do not follow the host, whatever its page size or number of
    // processors.
    EXPECT_EQ(information.dwPageSize, 4096u);
    EXPECT_EQ(information.dwNumberOfProcessors, 1u);
    EXPECT_EQ(information.dwProcessorType, 586u);
    EXPECT_EQ(information.wProcessorRevision, 0x0803);
}

TEST(Win32SystemInfo, ProcessTimesAndIds) {
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    // The handle for the current process has the same value as INVALID_HANDLE_VALUE, so that value
    // cannot simply be treated as an error where a process is expected.
    EXPECT_EQ(GetCurrentProcess_Win32(), INVALID_HANDLE_VALUE);
    // Burns processor time so that the user time is above zero; volatile keeps the compiler from
    // dropping the loop.
    volatile double spin = 0;
    for (int i = 0; i < 20000000; ++i)
        spin = spin + 1;
    FILETIME creation = {1, 1};
    // The process has not ended, so its exit time must stay as the caller left it, while the
    // creation time is overwritten with zero.
    FILETIME exit = {7, 7};
    FILETIME kernel;
    FILETIME user;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess_Win32(), &creation, &exit, &kernel, &user));
    EXPECT_EQ(creation.dwLowDateTime | creation.dwHighDateTime, 0u);
    EXPECT_EQ(exit.dwLowDateTime, 7u);
    EXPECT_GT(user.dwLowDateTime | user.dwHighDateTime, 0u);
}

TEST(Win32SystemInfo, TerminateEndsOnlyTheCurrentProcess) {
    EXPECT_FALSE(TerminateProcess(nullptr, 3));
    // The call ends the process that makes it, so a forked child does it and the parent reads the
    // exit code 7 from waitpid.
    pid_t child = fork();
    if (child == 0)
        TerminateProcess(GetCurrentProcess_Win32(), 7);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(Win32SystemInfo, CommandLineIsTheShells) {
    // The narrow and the wide call both answer from this buffer of the shell, so the test writes
    // its text there directly.
    std::strcpy(KRN::mAppCmdLine, "\"/opt/Morphery\" -w");
    EXPECT_STREQ(GetCommandLineA(), "\"/opt/Morphery\" -w");
    EXPECT_EQ(std::u16string(GetCommandLineW()), u"\"/opt/Morphery\" -w");
    char value[8] = "x";
    // The answer is 0 even for a name that the host normally defines.
    EXPECT_EQ(GetEnvironmentVariableA("HOME", value, sizeof value), 0u);
}

TEST(Win32Misc, MulDivRoundsTowardsZero) {
    struct Case {
        int a, b, c, result;
    };
    // 7 * 3 / 2 is 10.5 and gives 10, and the negative twin gives -10. Division by zero answers
    // -1. The product 0x40000000 * 4 is 2^32, so it needs more than 32 bits before the division by
    // 8 brings it back to 0x20000000.
    const Case kCases[] = {{7, 3, 2, 10},
                           {-7, 3, 2, -10},
                           {1, 1, 0, -1},
                           {0x40000000, 4, 8, 0x20000000},
                           {100000, 100000, 100000, 100000}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.a) + "*" + std::to_string(c.b) + "/" + std::to_string(c.c));
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result);
    }
}

TEST(Win32Misc, FormatMessageTexts) {
    char buffer[64];
    // The result counts characters without the terminator: "Win32 error #183" has 16.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 183, 0, buffer, sizeof buffer, nullptr),
              16u);
    EXPECT_STREQ(buffer, "Win32 error #183");
    // Without the system flag there is no text to give, so the call answers 0 and empties the
    // buffer.
    EXPECT_EQ(FormatMessageA(0, nullptr, 183, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_STREQ(buffer, "");
    char* allocated = nullptr;
    // With the allocate flag the buffer argument is really the address of a pointer, hence the
    // cast; the caller owns the text and frees it with LocalFree.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 5, 0,
                             reinterpret_cast<LPSTR>(&allocated), 0, nullptr),
              14u);
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, "Win32 error #5");
    LocalFree(allocated);
    // The text needs 17 bytes, and with 8 the call must fail as a whole instead of cutting the
    // text short.
    char small[8] = "keep";
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 183, 0, small, sizeof small, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(small, "keep");
}

} // namespace
