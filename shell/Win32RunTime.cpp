/*
 * Compares, copies, converts and measures null-terminated text, both 8-bit and UTF-16. The
 * case-blind narrow comparisons end in strnicmp, the bounded copies in CopyBounded, and the wide
 * copies and lengths rest on WideLength. Narrow text folds ASCII letters, while wide text goes
 * through LowerWide and its fixed locale. Results are written into the caller's buffers, whose
 * size is known here just where a count is passed.
 */
#include "shell/Win32RunTime.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include <locale.h>

#include "shell/internal/AsciiCase.h"

using KRN::internal::FoldedByte;

namespace {

size_t WideLength(const WCHAR* text) {
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// The wide case mapping of one fixed locale, so that the result does not depend on what the
// process set with setlocale.
wint_t LowerWide(WCHAR unit) {
    // Made once, on first use, and kept for the life of the process. Without C.UTF-8 the plain "C"
    // mapping serves, and if that fails too, towlower follows the process locale.
    static const locale_t sLocale = [] {
        locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return locale ? locale : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return sLocale ? towlower_l(unit, sLocale) : towlower(unit);
}

} // namespace

int stricmp(const char* first, const char* second) {
    // The count is never the limit here: the terminator ends the loop first.
    return strnicmp(first, second, SIZE_MAX);
}

int strnicmp(const char* first, const char* second, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int a = FoldedByte(first[i]);
        const int b = FoldedByte(second[i]);
        if (a != b)
            return a < b ? -1 : 1;
        // Both bytes are equal at this point, so a zero means both texts have ended; going on
        // would read past their terminators.
        if (a == 0)
            break;
    }
    return 0;
}

int _wcsicmp(const WCHAR* first, const WCHAR* second) {
    for (size_t i = 0;; ++i) {
        const int a = static_cast<int>(LowerWide(first[i]));
        const int b = static_cast<int>(LowerWide(second[i]));
        if (a != b)
            return a - b;
        if (a == 0)
            return 0;
    }
}

char* strrev(char* text) {
    std::reverse(text, text + std::strlen(text));
    return text;
}

char* strupr(char* text) {
    for (char* at = text; *at; ++at)
        *at = KRN::internal::UpperAscii(*at);
    return text;
}

char* strlwr(char* text) {
    for (char* at = text; *at; ++at)
        *at = KRN::internal::LowerAscii(*at);
    return text;
}

char* itoa(int value, char* text, int radix) {
    if (radix < 2 || radix > 36) {
        text[0] = 0;
        return text;
    }
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The magnitude as unsigned, so that INT32_MIN has one too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Radix 2 needs the most room, 32 digits for a 32-bit magnitude. The sign goes straight into
    // `text`.
    char digits[33];
    int count = 0;
    // Digits come out lowest first and are copied back in reverse: -254 in radix 16 gives E, then
    // F, and ends as "-FE". Testing after the body lets 0 produce one digit.
    do {
        digits[count++] = kDigits[magnitude % static_cast<uint32_t>(radix)];
        magnitude /= static_cast<uint32_t>(radix);
    } while (magnitude != 0);
    char* at = text;
    if (value < 0)
        *at++ = '-';
    while (count > 0)
        *at++ = digits[--count];
    *at = 0;
    return text;
}

DWORD CharUpperBuffA(LPSTR, DWORD) {
    return 0;
}

DWORD CharLowerBuffA(LPSTR, DWORD) {
    return 0;
}

namespace {

template <typename Char> Char* CopyBounded(Char* destination, const Char* source, int count) {
    if (!destination || count <= 0)
        return destination;
    // One position is kept for the terminator: count 5 with "abcdef" copies "abcd" and one zero,
    // while "ab" is followed by three zeros. A null source fills the whole buffer with zeros.
    const size_t limit = static_cast<size_t>(count) - 1;
    size_t copied = 0;
    while (source && copied < limit && source[copied] != 0) {
        destination[copied] = source[copied];
        ++copied;
    }
    std::fill(destination + copied, destination + count, Char(0));
    return destination;
}

} // namespace

LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int count) {
    return CopyBounded(destination, source, count);
}

LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int count) {
    return CopyBounded(destination, source, count);
}

LPSTR lstrcpyA(LPSTR destination, LPCSTR source) {
    return std::strcpy(destination, source);
}

LPWSTR lstrcpyW(LPWSTR destination, LPCWSTR source) {
    std::copy(source, source + WideLength(source) + 1, destination);
    return destination;
}

int lstrlenA(LPCSTR text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

int lstrlenW(LPCWSTR text) {
    return text ? static_cast<int>(WideLength(text)) : 0;
}

int lstrcmpA(LPCSTR first, LPCSTR second) {
    return std::strcmp(first, second);
}

int lstrcmpiA(LPCSTR first, LPCSTR second) {
    return stricmp(first, second);
}

LPSTR lstrcatA(LPSTR destination, LPCSTR source) {
    return std::strcat(destination, source);
}

LPWSTR lstrcatW(LPWSTR destination, LPCWSTR source) {
    // The copy starts on the old terminator, so the buffer must hold both lengths plus one unit.
    lstrcpyW(destination + WideLength(destination), source);
    return destination;
}

BOOL IsTextUnicode(const void* text, int size, int*) {
    if (!text || size < 0)
        return FALSE;
    const char* bytes = static_cast<const char*>(text);
    if (std::strlen(bytes) == static_cast<size_t>(size))
        return FALSE;
    // Units read with memcpy: the text need not be aligned for 16-bit reads.
    for (int i = 0; i <= size; ++i) {
        WCHAR unit;
        std::memcpy(&unit, bytes + 2 * static_cast<size_t>(i), sizeof unit);
        if (unit == 0)
            return i == size;
    }
    return FALSE;
}
