#pragma once

#include "shell/Win32Types.h"

// Version information of the program's module, from its information values (shell/KRNBundleInfo.h).
// A version block is kVersionInfoSize bytes of the caller's: a mark of the module, four 256-byte
// text slots (file description, legal notice, product name, executable name), a 32-byte version
// slot and a 32-bit translation word. VerQueryValueA fills the slot it answers from.

constexpr DWORD kVersionInfoSize = 1064;

// kVersionInfoSize when `name` names the program's module (GetModuleHandleA) and the program has a
// version ("CFBundleVersion"), else 0; *handle = 0. Null arguments: 0 with error 87.
DWORD GetFileVersionInfoSizeA(LPCSTR name, LPDWORD handle);
// Prepares `block` of `size` bytes (at least kVersionInfoSize) for that module. FALSE when it is
// too small or the module or its version is missing; null arguments: FALSE with error 87.
BOOL GetFileVersionInfoA(LPCSTR name, DWORD handle, DWORD size, LPVOID block);
// "\VarFileInfo\Translation": the translation word (GetUserDefaultLangID in the low 16 bits, GetACP
// in the high ones), length 4. A query beginning with "\StringFileInfo\" that contains
// "FileVersion" or "ProductVersion": the version in the 32-byte slot (length 32); "FileDescription"
// or "ProductName": the name ("CFBundleName"); "OriginalFilename": the executable's name
// ("CFBundleExecutable"); "LegalCopyright": that value; text slots report length 256. Texts are
// UTF-8 and cut to their slot. Anything else, or a missing value: *value null, *length 0, FALSE.
// All four arguments are required.
BOOL VerQueryValueA(LPCVOID block, LPCSTR query, LPVOID* value, UINT* length);
