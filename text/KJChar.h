#pragma once

// The 8-bit framework character (UTF-8 bytes) and the 16-bit character: one UTF-16 code unit, which is
// also the wide character of the Win32 emulation (`WCHAR`).
typedef char KJChar;
typedef char16_t KJUnicodeChar;
