#pragma once

#include "shell/Win32Types.h"

// Code pages and locale queries of the Win32 emulation. Wide characters are UTF-16 units (WCHAR);
// characters above U+FFFF are surrogate pairs.
//
// Code pages and their encodings:
//   CP_ACP (0), 8, CP_UTF8 (65001)   UTF-8 (the system code page of this port)
//   1252                             Windows Latin 1 (iconv "CP1252")
//   28591                            ISO Latin 1 (iconv "ISO-8859-1")
//   874, 1250, 1251, 1253 to 1258    the other single-byte Windows code pages (iconv "CP874", "CP1250" …)
//   932, 936, 949, 950               the double-byte Windows code pages (iconv "CP932" …)
//   CP_MACCP (2), 10000, any other   Mac Roman (iconv "MACINTOSH")
// The code pages convert exactly as glibc's iconv does; UTF-8 is read strictly.
// All functions are reentrant. Failures set the last error (87, 122 or 1113) and return 0.

constexpr UINT CP_ACP = 0;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_UTF8 = 65001;

// Bytes to UTF-16; `flags` are not used.
// - Null `source` or `sourceLength` 0: error 87. `sourceLength` < 0: the text is NUL-terminated and
//   the count includes the terminator; otherwise a last byte 0 is a terminator (counted, not converted).
// - Bytes the code page does not define: error 1113.
// - `destinationLength` 0: the count of units needed. A null destination: error 87.
// - Otherwise the first `destinationLength` units are written; when the whole text and its
//   terminator fit, the terminator is added and the count returned, else error 122 (what fitted
//   stays written).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationLength);

// UTF-16 to bytes; `flags` are not used.
// - Null `source` or `sourceLength` 0: error 87. `sourceLength` < 0: the text is NUL-terminated and
//   the terminator is converted too.
// - Characters the code page cannot hold, and unpaired surrogates, become the first byte of
//   `defaultChar` ('?' when it is null); `usedDefaultChar`, when given, tells whether that happened.
// - `destinationLength` 0: the count of bytes needed. Too small: error 122, nothing written. A null
//   destination: error 87. Otherwise the bytes are written and counted.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationLength, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// The ANSI code page: CP_UTF8.
UINT GetACP();

// Locale. The language is the shell's (KRN::GetCurrentLanguage: 1 English, 2 German, 3 French,
// 4 Japanese); the number, currency and date formats and the names of days and months come from the
// user's locale (LC_ALL, LC_MONETARY, LC_NUMERIC, LC_TIME, LC_MEASUREMENT and LANG, as for setlocale).
typedef WORD LANGID;
typedef DWORD LCID;
typedef DWORD LCTYPE;
constexpr LCID LOCALE_USER_DEFAULT = 0x400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;
// 0x0409, 0x0407, 0x040C and 0x0409 for the four languages.
LANGID GetUserDefaultLangID();
// 0x0409 for the four languages, LOCALE_USER_DEFAULT for any other.
LCID GetUserDefaultLCID();

constexpr DWORD NORM_IGNORECASE = 1;
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;
// Compares without regard to ASCII case (flags exactly NORM_IGNORECASE, as stricmp) or byte by byte.
// A length of -1 means NUL-terminated, any other the most bytes to look at. The locale is not used.
// 0 with error 87 for a null text.
int CompareStringA(LCID locale, DWORD flags, LPCSTR first, int firstLength, LPCSTR second, int secondLength);

constexpr LCTYPE LOCALE_ILANGUAGE = 0x01;
constexpr LCTYPE LOCALE_IMEASURE = 0x0D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0F;
constexpr LCTYPE LOCALE_SGROUPING = 0x10;
constexpr LCTYPE LOCALE_ILZERO = 0x12;
constexpr LCTYPE LOCALE_SCURRENCY = 0x14;
constexpr LCTYPE LOCALE_SMONDECIMALSEP = 0x16;
constexpr LCTYPE LOCALE_SMONTHOUSANDSEP = 0x17;
constexpr LCTYPE LOCALE_SMONGROUPING = 0x18;
constexpr LCTYPE LOCALE_ICURRENCY = 0x1B;
constexpr LCTYPE LOCALE_INEGCURR = 0x1C;
constexpr LCTYPE LOCALE_SDATE = 0x1D;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x1F;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x2A; // Monday; ...6 Saturday, 7 (0x30) Sunday
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x31;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x38;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x44;
constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x51;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;
// One text about the locale (LOCALE_USER_DEFAULT or LOCALE_SYSTEM_DEFAULT only, else 0); 0 for a
// type it does not know. With a buffer and a size, the text is copied, NUL-padded to `size` and
// always terminated within it (cut to size - 1 characters when longer). The result is the smaller of
// `size` and the text's length + 1, so a size of 0 gives 0.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int size);
