#pragma once

#include "shell/Win32Types.h"

// String functions of the Microsoft run-time library and of the Win32 kernel that the C library
// lacks. 8-bit texts change case only for characters 0-127, and compare bytes as signed values
// after that, so bytes 0x80-0xFF order before every ASCII character. Wide texts are UTF-16 units.

// -1, 0 or 1, ignoring ASCII case; stops after the terminator.
int stricmp(const char* first, const char* second);
// The same over at most `count` characters.
int strnicmp(const char* first, const char* second, size_t count);
// The difference of the first pair of lower-cased units that differ (first minus second), or 0.
// Units are lower-cased by the C library's wide case mapping of the C.UTF-8 locale.
int _wcsicmp(const WCHAR* first, const WCHAR* second);
// In place; each returns `text`.
char* strrev(char* text);
char* strupr(char* text);
char* strlwr(char* text);
// The digits of |value| in `radix` (2 to 36, upper-case letters above 9), with "-" before them for a
// negative value in every radix; INT32_MIN included. Any other radix gives an empty text. The
// buffer must hold 34 characters. Returns `text`.
char* itoa(int value, char* text, int radix);
// 0: the text is not changed.
DWORD CharUpperBuffA(LPSTR text, DWORD length);
DWORD CharLowerBuffA(LPSTR text, DWORD length);

// Copies at most `count` - 1 characters and a terminator, then zeros up to `count` positions in
// all. Nothing happens for a count of 0 or less. Returns `destination`.
LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int count);
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int count);
LPSTR lstrcpyA(LPSTR destination, LPCSTR source);
LPWSTR lstrcpyW(LPWSTR destination, LPCWSTR source);
// 0 for null.
int lstrlenA(LPCSTR text);
int lstrlenW(LPCWSTR text);
// strcmp and stricmp.
int lstrcmpA(LPCSTR first, LPCSTR second);
int lstrcmpiA(LPCSTR first, LPCSTR second);
LPSTR lstrcatA(LPSTR destination, LPCSTR source);
LPWSTR lstrcatW(LPWSTR destination, LPCWSTR source);
// TRUE when `size` differs from the 8-bit length of the text and equals its length counted in 16-bit
// units; at most `size` + 1 units are read. `result` is not used.
BOOL IsTextUnicode(const void* text, int size, int* result);
