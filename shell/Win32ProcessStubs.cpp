#include "shell/Win32Process.h"

// The functions here exist so that callers link and go on; the host has nothing to give them.

UINT GetWindowsDirectoryA(LPSTR, UINT) {
    return 0;
}

UINT GetWindowsDirectoryW(LPWSTR, UINT) {
    return 0;
}

BOOL CreateProcessA(LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCSTR,
                    STARTUPINFOA*, PROCESS_INFORMATION*) {
    return 0;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD) {
    return nullptr;
}

BOOL GetExitCodeProcess(HANDLE, LPDWORD) {
    return 0;
}

BOOL SetPriorityClass(HANDLE, DWORD) {
    return 0;
}

DWORD GetPriorityClass(HANDLE) {
    return 0;
}

BOOL GetProcessWorkingSetSize(HANDLE, SIZE_T*, SIZE_T*) {
    return 0;
}

BOOL SetProcessWorkingSetSize(HANDLE, SIZE_T, SIZE_T) {
    return 0;
}

BOOL EnumResourceTypesA(HMODULE, ENUMRESTYPEPROCA, LONG_PTR) {
    return 0;
}

BOOL EnumResourceNamesA(HMODULE, LPCSTR, ENUMRESNAMEPROCA, LONG_PTR) {
    return 0;
}

BOOL EnumResourceLanguagesA(HMODULE, LPCSTR, LPCSTR, ENUMRESLANGPROCA, LONG_PTR) {
    return 0;
}

HRSRC FindResourceA(HMODULE, LPCSTR, LPCSTR) {
    return nullptr;
}

HRSRC FindResourceExA(HMODULE, LPCSTR, LPCSTR, WORD) {
    return nullptr;
}

HGLOBAL LoadResource_Win32(HMODULE, HRSRC) {
    return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC) {
    return 0;
}

BOOL FreeResource(HGLOBAL) {
    return 0;
}

LPVOID LockResource(HGLOBAL) {
    return nullptr;
}

DWORD GetLogicalDrives() {
    return 0;
}

BOOL IsBadReadPtr(const void*, UINT_PTR) {
    return 0;
}

BOOL IsBadWritePtr(LPVOID, UINT_PTR) {
    return 0;
}

BOOL IsBadStringPtrA(LPCSTR, UINT_PTR) {
    return 0;
}
