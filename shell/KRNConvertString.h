#pragma once

#include <cstdint>

// Small text helpers of the shell. Any thread.

// The system's BCD version 0xMMmbSSSS (major, minor, fix level, stage) as text: "10.3.8" for
// 0x10380000, "3.4" for 0x03400000; the fix level is left out when it is 0. `out` holds 8 bytes.
void NumVersion2Str(uint32_t version, char* out);

// The last character of `text` that occurs in `set`, or null (also for null arguments).
const char* strrpbrk(const char* text, const char* set);
char* strrpbrk(char* text, const char* set);

// A NUL-terminated text made a length-prefixed one in place, and back; both return the text.
// A length-prefixed text holds at most 255 characters, so c2pstr keeps only the first 255.
// Null does nothing.
unsigned char* c2pstr(char* text);
char* p2cstr(unsigned char* text);
