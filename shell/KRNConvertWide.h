#pragma once

#include <cstdint>

// Copies between 32-bit wide texts (the host's wchar_t), 16-bit texts (UTF-16 code units) and
// Mac Roman texts. Every text is NUL-terminated; the caller's output must hold one unit per input
// character and the terminator. Null arguments do nothing. Any thread.

static_assert(sizeof(wchar_t) == 4, "the wide texts of these helpers are 32-bit");

// Each character cut to 16 bits; characters above 0xFFFF become 0xFFFD. Returns the number of
// characters copied, not counting the terminator (0 for null arguments).
int32_t strcpyWtoUniChar(char16_t* out, const wchar_t* in);
// Each 16-bit unit widened, the terminator included. Returns the position of the terminator in out
// (null for null arguments).
wchar_t* strcpyUniChartoW(wchar_t* out, const char16_t* in);
// The text as Mac Roman. When a character has no Mac Roman form, out is left as it was.
void strcpyWtoA(char* out, const wchar_t* in);
// The Mac Roman text widened; out receives an empty text when the text cannot be read.
void strcpyAtoW(wchar_t* out, const char* in);
