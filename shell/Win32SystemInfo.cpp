/*
 * Answers Win32 queries about the process, machine, user and system version, partly from POSIX
 * calls and partly from fixed values. The computer and user names share one path: a reader fetches
 * the name and limits its length, then NarrowName or WideName copies it out through CopyName. The
 * environment functions return 0 and leave their buffers alone. The command line comes from
 * KRN::mAppCmdLine, with a wide copy made on first request.
 */
#include "shell/Win32Process.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/times.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "shell/KRNShellState.h"
#include "shell/internal/CodePages.h"

namespace {

constexpr size_t kMaxNameLength = 255;

// FILETIME holds a 64-bit value as two 32-bit halves; the first cast keeps the low one.
void SetFileTime(FILETIME* time, uint64_t value) {
    time->dwLowDateTime = static_cast<DWORD>(value);
    time->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

// Larger amounts stick at the 32-bit maximum. A plain cast would wrap, so that exactly 8 GiB would
// be reported as 0.
DWORD Clamped(uint64_t bytes) {
    return static_cast<DWORD>(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
}

// A name cut to the longest UTF-8 prefix of at most kMaxNameLength bytes.
std::string Limited(std::string name) {
    if (name.size() > kMaxNameLength) {
        // name[end] is the first byte to be dropped. While it is a continuation byte the cut would
        // split a character, so it moves back: for a two-byte character at 254 and 255, `end` goes
        // from 255 to 254 and the whole character is left out.
        size_t end = kMaxNameLength;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name.resize(end);
    }
    return name;
}

bool ComputerName(std::string* name) {
    utsname host;
    if (uname(&host) != 0)
        return false;
    *name = Limited(host.nodename);
    return true;
}

bool UserName(std::string* name) {
    // The record lies in storage that a later getpwuid call may overwrite, so the name is copied
    // at once.
    const passwd* account = getpwuid(geteuid());
    if (!account || !account->pw_name)
        return false;
    *name = Limited(account->pw_name);
    return true;
}

// On entry `size` is the buffer's capacity with the terminator; on return it is the length without
// it, whether or not the copy was made. A three-letter name fails with size 3 and fits with size
// 4, and both report 3, so a retry needs at least one more than the reported value.
template <typename Char> BOOL CopyName(const std::basic_string<Char>& name, Char* buffer, LPDWORD size) {
    if (name.size() >= *size) {
        *size = static_cast<DWORD>(name.size());
        return FALSE;
    }
    std::copy(name.c_str(), name.c_str() + name.size() + 1, buffer);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL NarrowName(bool (*read)(std::string*), LPSTR buffer, LPDWORD size) {
    std::string name;
    if (!buffer || !size || !read(&name))
        return FALSE;
    return CopyName(name, buffer, size);
}

BOOL WideName(bool (*read)(std::string*), LPWSTR buffer, LPDWORD size) {
    std::string name;
    if (!buffer || !size || !read(&name))
        return FALSE;
    // The 255-byte limit was applied to the UTF-8 name; from here the size counts UTF-16 units.
    return CopyName(KRN::internal::Utf8ToUtf16(name), buffer, size);
}

} // namespace

HANDLE GetCurrentProcess_Win32() {
    return INVALID_HANDLE_VALUE;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    // The pseudo-handle of the current process is the one handle accepted; another process is
    // never ended.
    if (process != GetCurrentProcess_Win32())
        return 0;
    // Ends the process at once, without atexit handlers, static destructors or flushing of stdio
    // buffers.
    _exit(static_cast<int>(exitCode));
}

void ExitProcess(UINT) {}

BOOL GetProcessTimes(HANDLE, FILETIME* creation, FILETIME*, FILETIME* kernel, FILETIME* user) {
    tms times;
    ::times(&times);
    const uint64_t ticksPerSecond = static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
    constexpr uint64_t kUnitsPerSecond = 10000000;
    // Converts clock ticks to the 100-nanosecond units of FILETIME. At 100 ticks per second, 250
    // ticks become 25,000,000 units, or 2.5 seconds; multiplying before dividing keeps the
    // fraction of a second.
    auto toUnits = [&](clock_t ticks) {
        return static_cast<uint64_t>(ticks) * kUnitsPerSecond / ticksPerSecond;
    };
    if (creation)
        SetFileTime(creation, 0);
    if (kernel)
        SetFileTime(kernel, toUnits(times.tms_stime));
    if (user)
        SetFileTime(user, toUnits(times.tms_utime));
    return TRUE;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (!status)
        return;
    // Zeroed first, so that a failing sysinfo call yields sizes of 0 instead of stray values.
    struct sysinfo host = {};
    sysinfo(&host);
    const uint64_t unit = host.mem_unit ? host.mem_unit : 1;
    const uint64_t physical = static_cast<uint64_t>(host.totalram) * unit;
    // Physical memory and swap together stand for the original's "logical memory".
    const uint64_t logical = physical + static_cast<uint64_t>(host.totalswap) * unit;
    status->dwLength = sizeof(MEMORYSTATUS);
    // A fixed load of 50 percent, which agrees with the halved "available" figures below; change
    // them together.
    status->dwMemoryLoad = 50;
    status->dwTotalPhys = Clamped(physical);
    status->dwAvailPhys = Clamped(physical / 2);
    status->dwTotalPageFile = Clamped(logical);
    status->dwAvailPageFile = Clamped(logical / 2);
    status->dwTotalVirtual = Clamped(logical);
    status->dwAvailVirtual = Clamped(logical / 2);
}

void GetSystemInfo(SYSTEM_INFO* information) {
    if (!information)
        return;
    *information = {};
    // These values are constants and do not follow the host: one processor, with bit 0 of the mask
    // standing for it.
    information->wProcessorArchitecture = 0;
    information->dwPageSize = 4096;
    information->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    information->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFEFFFF);
    information->dwActiveProcessorMask = 1;
    information->dwNumberOfProcessors = 1;
    information->dwProcessorType = 586;
    information->dwAllocationGranularity = 0x10000;
    information->wProcessorLevel = 6;
    information->wProcessorRevision = 0x0803;
}

BOOL GetComputerNameA(LPSTR name, LPDWORD size) {
    return NarrowName(ComputerName, name, size);
}

BOOL GetComputerNameW(LPWSTR name, LPDWORD size) {
    return WideName(ComputerName, name, size);
}

BOOL GetUserNameA(LPSTR name, LPDWORD size) {
    return NarrowName(UserName, name, size);
}

BOOL GetUserNameW(LPWSTR name, LPDWORD size) {
    return WideName(UserName, name, size);
}

namespace {

// One body serves the narrow and wide structures because their fields have the same names. Setting
// the first character to 0 makes the service pack text empty in either width.
template <typename Information> BOOL FillVersion(Information* information) {
    if (!information)
        return FALSE;
    information->dwMajorVersion = 5;
    information->dwMinorVersion = 1;
    information->dwBuildNumber = 0x05010000;
    information->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    information->szCSDVersion[0] = 0;
    return TRUE;
}

} // namespace

BOOL GetVersionExA(OSVERSIONINFOA* information) {
    return FillVersion(information);
}

BOOL GetVersionExW(OSVERSIONINFOW* information) {
    return FillVersion(information);
}

// The result is 0x80000105. FillVersion reports the same 5.1, so the two must change together.
DWORD GetVersion() {
    // Major 5, minor 1; the top bit marks the non-NT platform.
    return 0x80000000u | (1u << 8) | 5u;
}

DWORD GetEnvironmentVariableA(LPCSTR, LPSTR, DWORD) {
    return 0;
}

BOOL SetEnvironmentVariableA(LPCSTR, LPCSTR) {
    return 0;
}

DWORD ExpandEnvironmentStringsA(LPCSTR, LPSTR, DWORD) {
    return 0;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR, LPWSTR, DWORD) {
    return 0;
}

LPSTR GetCommandLineA() {
    // Hands out the shell's own buffer, not a copy.
    return KRN::mAppCmdLine;
}

LPWSTR GetCommandLineW() {
    static WCHAR sWide[KRN::kCommandLineSize];
    static std::once_flag sMade;
    // Runs once even when threads race to the first call. Later changes to mAppCmdLine therefore
    // show in GetCommandLineA but not here.
    std::call_once(sMade, [] {
        std::u16string wide = KRN::internal::Utf8ToUtf16(KRN::mAppCmdLine);
        // Leaves room for the terminator in the fixed buffer.
        wide.resize(std::min<size_t>(wide.size(), KRN::kCommandLineSize - 1));
        std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, sWide);
    });
    return sWide;
}
