/*
 * Makes UUIDs and writes them as text. UuidCreate fills one from the kernel's random generator and
 * falls back to clock values if that fails, telling the caller by its status; CoCreateGuid passes
 * that status on.
 */
#include "shell/Win32Process.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include <sys/random.h>

namespace {

// Seconds from 1904-01-01 (the epoch of the original's clock) to 1970-01-01.
constexpr int64_t kSeconds1904To1970 = 2082844800;

// From the time and clocks alone, when the kernel's generator cannot give bytes.
void LocalOnlyUuid(UUID* uuid) {
    using namespace std::chrono;
    const int64_t unixSeconds = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    const uint64_t milliseconds =
        duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
    const uint64_t microseconds =
        duration_cast<std::chrono::microseconds>(steady_clock::now().time_since_epoch()).count();
    // Only the low 32 bits of the seconds are kept, so the value wraps round once it passes
    // 4294967295.
    uuid->Data1 = static_cast<DWORD>(unixSeconds + kSeconds1904To1970);
    // Data2 and Data3 together hold the low 32 bits of the millisecond count: 0x00123456 gives
    // 0x0012 and 0x3456.
    uuid->Data2 = static_cast<WORD>(milliseconds >> 16);
    uuid->Data3 = static_cast<WORD>(milliseconds);
    std::memcpy(uuid->Data4, &microseconds, sizeof uuid->Data4);
}

// Reads bytes in the order the text shows them, whatever the host's byte order: 12 AB gives
// 0x12AB. The result holds at most four bytes.
uint32_t BigEndian(const BYTE* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

RPC_STATUS UuidCreate(UUID* uuid) {
    if (!uuid)
        return RPC_S_UUID_LOCAL_ONLY;
    uint8_t bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        LocalOnlyUuid(uuid);
        return RPC_S_UUID_LOCAL_ONLY;
    }
    std::memcpy(&uuid->Data1, bytes, 4);
    std::memcpy(&uuid->Data2, bytes + 4, 2);
    std::memcpy(&uuid->Data3, bytes + 6, 2);
    std::memcpy(uuid->Data4, bytes + 8, 8);
    // A random UUID: version 4, variant 10 (RFC 4122), as its text shows them.
    uuid->Data3 = static_cast<WORD>((uuid->Data3 & 0x0FFF) | 0x4000);
    // Keeps six random bits and sets the top two to 10, so 0xFF becomes 0xBF.
    uuid->Data4[0] = static_cast<BYTE>((uuid->Data4[0] & 0x3F) | 0x80);
    return RPC_S_OK;
}

HRESULT CoCreateGuid(GUID* guid) {
    return UuidCreate(guid);
}

HRESULT CoInitialize(LPVOID) {
    return S_OK;
}

void CoUninitialize() {}

int StringFromGUID2(const GUID& guid, LPWSTR text, int capacity) {
    // Counts 38 visible characters, braces and hyphens included, plus the terminating zero, which
    // the loop below copies too. A smaller buffer is left untouched and gives 0.
    constexpr int kLength = 39;
    if (!text || capacity < kLength)
        return 0;
    char narrow[kLength + 1];
    std::snprintf(narrow, sizeof narrow, "{%08x-%04x-%04x-%04x-%04x%08x}", guid.Data1, guid.Data2, guid.Data3,
                  BigEndian(guid.Data4, 2), BigEndian(guid.Data4 + 2, 2), BigEndian(guid.Data4 + 4, 4));
    for (int i = 0; i < kLength; ++i)
        text[i] = static_cast<WCHAR>(narrow[i]);
    return kLength;
}
