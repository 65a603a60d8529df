/*
 * Converts text between the bytes of a code page and UTF-16 units, with Win32's results and
 * last-error codes. Both directions check the arguments, map the code page to an encoding, let the
 * internal codec do the work and then hold the count against the caller's buffer. Counts are
 * returned as int, so anything above INT32_MAX is refused.
 */
#include "shell/Win32CodePage.h"

#include <cstring>

#include "shell/Win32Process.h"
#include "shell/internal/CodePages.h"

using KRN::internal::EncodingOfCodePage;

namespace {

// Returns 0, the failure result of both conversions, so that a caller can set the error and leave
// in one statement.
int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

size_t WideLength(const WCHAR* text) {
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationLength) {
    if (!source || sourceLength == 0 || destinationLength < 0)
        return Fail(ERROR_INVALID_PARAMETER);
    // For "ab" with length -1 this gives 3; the terminator check cuts it to 2 for decoding, and
    // the total is 3 again.
    size_t length = sourceLength < 0 ? std::strlen(source) + 1 : static_cast<size_t>(sourceLength);
    // The terminator is counted but not converted.
    const bool terminated = source[length - 1] == 0;
    if (terminated)
        --length;

    const auto* bytes = reinterpret_cast<const uint8_t*>(source);
    const size_t capacity = destination ? static_cast<size_t>(destinationLength) : 0;
    size_t units = 0;
    // Runs for size queries too: the unit count must cover the whole text even when the capacity
    // is 0.
    if (!KRN::internal::DecodeText(EncodingOfCodePage(codePage), bytes, length, destination, capacity,
                                   &units))
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    const size_t total = units + (terminated ? 1 : 0);
    if (total > static_cast<size_t>(INT32_MAX))
        return Fail(ERROR_INVALID_PARAMETER);
    if (destinationLength == 0)
        return static_cast<int>(total);
    if (!destination)
        return Fail(ERROR_INVALID_PARAMETER);
    if (total > capacity)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (terminated)
        destination[units] = 0;
    return static_cast<int>(total);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationLength, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    if (!source || sourceLength == 0 || destinationLength < 0)
        return Fail(ERROR_INVALID_PARAMETER);
    const size_t length = sourceLength < 0 ? WideLength(source) + 1 : static_cast<size_t>(sourceLength);
    // A null default would put NUL bytes into the text and cut it short; Win32's own default is '?'.
    const char replacement = defaultChar ? defaultChar[0] : '?';
    const auto encoding = EncodingOfCodePage(codePage);
    bool replaced = false;
    // This pass writes nothing. It yields the exact size first, so a buffer that is too small
    // stays untouched.
    const size_t needed =
        KRN::internal::EncodeText(encoding, source, length, replacement, nullptr, 0, &replaced);
    if (needed > static_cast<size_t>(INT32_MAX))
        return Fail(ERROR_INVALID_PARAMETER);
    // Set ahead of the size checks, so a size query reports replacements as well.
    if (usedDefaultChar)
        *usedDefaultChar = replaced ? TRUE : FALSE;
    if (destinationLength == 0)
        return static_cast<int>(needed);
    if (static_cast<size_t>(destinationLength) < needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (!destination)
        return Fail(ERROR_INVALID_PARAMETER);
    KRN::internal::EncodeText(encoding, source, length, replacement, destination, needed, nullptr);
    return static_cast<int>(needed);
}

UINT GetACP() {
    return CP_UTF8;
}
