#pragma once

#include <cstdarg>
#include <cstdint>

#include "shell/Win32Types.h"

// The Win32 functions about the process and the machine: the last error, GUIDs, special folders,
// memory, the process, modules, names and version, environment and command line, file times and
// the performance counter, and the functions that are present so that callers link and go on.
// Every function may be called from any thread.

typedef LONG HRESULT;
typedef void* HGLOBAL;
typedef void* HLOCAL;
typedef void* HRSRC;
// A function of any type; the caller casts it back to the type it has.
typedef void (*FARPROC)();
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Last-error numbers set by the emulation.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr DWORD MAX_PATH = 260;

// The calling thread's last error; every thread has its own, 0 at its start.
DWORD GetLastError();
void SetLastError(DWORD error);
// Stores the mode and returns the previous one; nothing reads it.
UINT SetErrorMode(UINT mode);
struct EXCEPTION_POINTERS;
typedef LONG (*LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS* exception);
// Stores the filter and returns the previous one; nothing calls it.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// GUIDs and COM.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID UUID;
typedef LONG RPC_STATUS;
constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_UUID_LOCAL_ONLY = 1739;
// A random (version 4) UUID from the kernel's generator: RPC_S_OK. Should the generator fail, a
// value made of the time, the tick count and the microsecond clock: RPC_S_UUID_LOCAL_ONLY.
RPC_STATUS UuidCreate(UUID* uuid);
HRESULT CoCreateGuid(GUID* guid);
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower case and the terminator: 39, or 0 when
// `capacity` is below 39 (nothing written).
int StringFromGUID2(const GUID& guid, LPWSTR text, int capacity);

// Special folders. The CSIDL values the emulation knows; anything else is refused.
constexpr int CSIDL_PROGRAMS = 2;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_MYDOCUMENTS = 12;
constexpr int CSIDL_MYMUSIC = 13;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_COMMON_PROGRAMS = 23;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 25;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_COMMON_APPDATA = 35;
constexpr int CSIDL_PROFILE = 40;
constexpr int CSIDL_COMMON_DOCUMENTS = 46;
constexpr int CSIDL_COMMON_MUSIC = 53;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
// The folder of a CSIDL value as a DOS-style path (see shell/KRNFolders.h for where each one is).
// S_OK with the path; S_FALSE when the folder does not exist (and CSIDL_FLAG_CREATE was not given
// or it could not be made) or its path does not fit MAX_PATH; E_INVALIDARG for an unknown CSIDL or
// a null path. `path` holds MAX_PATH characters and is written only on S_OK.
HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);
// The same in UTF-16: S_OK, or E_FAIL for any failure.
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);

// Memory. Handles of the global and local heaps are the blocks' addresses.
constexpr UINT GMEM_ZEROINIT = 0x40;
constexpr UINT LMEM_ZEROINIT = 0x40;
constexpr DWORD HEAP_ZERO_MEMORY = 8;
HGLOBAL GlobalAlloc(UINT flags, SIZE_T size);                  // zero-filled with GMEM_ZEROINIT
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T size, UINT flags); // null for a null block
HGLOBAL GlobalFree(HGLOBAL block);                             // null
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block); // 0
HGLOBAL GlobalHandle(LPCVOID block);
SIZE_T GlobalSize(HGLOBAL block);           // 0: sizes are not kept
HLOCAL LocalAlloc(UINT flags, SIZE_T size); // zero-filled with LMEM_ZEROINIT
HLOCAL LocalFree(HLOCAL block);             // null
// The process heap is the pseudo-handle -1; there are no other heaps.
HANDLE GetProcessHeap();
DWORD GetProcessHeaps(DWORD capacity, HANDLE* heaps);    // 0
BOOL HeapDestroy(HANDLE heap);                           // 0
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size); // zero-filled with HEAP_ZERO_MEMORY
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);   // 0

// Virtual memory: anonymous mappings with the POSIX protection of the Win32 one (none for a value
// not listed). Every allocation commits; the allocation type is not looked at.
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;
constexpr DWORD MEM_COMMIT = 0x1000;
constexpr DWORD MEM_RESERVE = 0x2000;
constexpr DWORD MEM_DECOMMIT = 0x4000;
constexpr DWORD MEM_RELEASE = 0x8000;
struct MEMORY_BASIC_INFORMATION;
// `address` is a hint (null: anywhere). Null when the mapping or its protection fails.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
LPVOID VirtualAllocEx(HANDLE process, LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
// Unmaps a whole block that VirtualAlloc returned; FALSE, with nothing changed, for any other address.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
BOOL VirtualFreeEx(HANDLE process, LPVOID address, SIZE_T size, DWORD freeType);
// FALSE when the protection cannot be changed. `oldProtect` (optional) receives the protection the
// block was allocated with, when `address` starts a block of VirtualAlloc.
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD protect, LPDWORD oldProtect);
BOOL VirtualProtectEx(HANDLE process, LPVOID address, SIZE_T size, DWORD protect, LPDWORD oldProtect);
SIZE_T VirtualQuery(LPCVOID address, MEMORY_BASIC_INFORMATION* information, SIZE_T size); // 0
SIZE_T VirtualQueryEx(HANDLE process, LPCVOID address, MEMORY_BASIC_INFORMATION* information, SIZE_T size);
BOOL FlushInstructionCache(HANDLE process, LPCVOID address, SIZE_T size); // 0

// Process.
// The pseudo-handle -1.
HANDLE GetCurrentProcess_Win32();
DWORD GetCurrentProcessId();
// The current process (-1) ends at once with `exitCode`, running no exit handlers; 0 for others.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Does nothing and returns.
void ExitProcess(UINT exitCode);
// Kernel and user time of this process in 100-nanosecond units; creation time (when given) 0; the
// exit time is left alone. TRUE.
BOOL GetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user);

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
// Length 32, load 50, total physical memory and half of it as available, physical memory and swap
// as page file and virtual totals with half of that available; sizes above 4 GiB read 0xFFFFFFFF.
void GlobalMemoryStatus(MEMORYSTATUS* status);

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
// Fixed answers: architecture 0, page size 4096, addresses 0x10000-0x7FFEFFFF, one processor
// (mask 1) of type 586, level 6, revision 0x0803, allocation granularity 0x10000.
void GetSystemInfo(SYSTEM_INFO* information);

// Modules. The only module is the program itself; its handle answers the names of the system
// modules the emulation stands in for ("kernel32", "shell32", "user32", "tlhelp32", "rasapi32",
// "psapi", with any extension and in any case) and the program's own path. Nothing is ever loaded:
// any other name gives null.
HMODULE LoadLibraryA(LPCSTR name);
HMODULE LoadLibraryW(LPCWSTR name);
HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);
HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
// Null name: the program's module.
HMODULE GetModuleHandleA(LPCSTR name);
HMODULE GetModuleHandleW(LPCWSTR name);
// A function of the program's fixed export table, by name; null for any other name, a null
// argument or another module. Cast the result to the function's own type.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// FALSE for null, else TRUE.
BOOL FreeLibrary(HMODULE module);
// The program's path as a DOS-style path, cut to `size` - 1 characters and terminated; the length
// written, or 0 when `size` is 0 or the path is unknown. The module is not looked at.
DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size);

// Names (UTF-8; the W forms in UTF-16, sizes in units). When the name's length is at least *size:
// *size = the length and FALSE; else the name with its terminator, *size = the length, TRUE.
BOOL GetComputerNameA(LPSTR name, LPDWORD size);
BOOL GetComputerNameW(LPWSTR name, LPDWORD size);
BOOL GetUserNameA(LPSTR name, LPDWORD size);
BOOL GetUserNameW(LPWSTR name, LPDWORD size);

// Version: the emulation presents itself as Windows 5.1 of the non-NT platform.
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
BOOL GetVersionExA(OSVERSIONINFOA* information); // FALSE for null
BOOL GetVersionExW(OSVERSIONINFOW* information);
DWORD GetVersion(); // 0x80000105

// Environment and command line. The emulated environment block is empty: nothing is found there
// (the process's own environment is not consulted) and nothing is stored.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR value, DWORD size);             // 0
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);                         // 0
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);   // 0
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size); // 0
// The shell's command line (KRN::mAppCmdLine). The wide form is made on the first call.
LPSTR GetCommandLineA();
LPWSTR GetCommandLineW();

// Time. FILETIME counts 100-nanosecond units since 1601-01-01 UTC.
// The current time in whole seconds; zero when the clock cannot be read.
void GetSystemTimeAsFileTime(FILETIME* time);
// FALSE for null arguments and for dates before 1601. Milliseconds are ignored; months outside
// 1-12 and days, hours, minutes or seconds beyond their range carry into the next field.
BOOL SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* file);
// wDayOfWeek 0 = Sunday, wMilliseconds 0. FALSE for null arguments.
BOOL FileTimeToSystemTime(const FILETIME* file, SYSTEMTIME* system);
// Adds the local time zone's current offset from UTC; zero stays zero. FALSE for null arguments.
BOOL FileTimeToLocalFileTime(const FILETIME* file, FILETIME* local);
// -1, 0 or 1 by the unsigned 64-bit values; 0 for null arguments.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);
// The monotonic clock in nanoseconds, and its frequency (1e9). Null pointers are skipped; TRUE.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Miscellaneous.
// a * b / c over 64 bits, rounded towards zero and cut to 32 bits; -1 when c is 0.
int MulDiv(int a, int b, int c);
BOOL Beep(DWORD frequency, DWORD duration); // TRUE
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x100;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
// With FORMAT_MESSAGE_FROM_SYSTEM the text "Win32 error #<id>", otherwise an empty text. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER `buffer` is really an LPSTR* that receives a new block (freed with
// LocalFree); otherwise the text goes into `buffer` of `size` bytes, and a text that does not fit
// fails with 0 and ERROR_INSUFFICIENT_BUFFER. The result is the text's length.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);
void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);
void DebugBreak();
void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments);
BOOL IsDebuggerPresent(); // FALSE

// Present so that callers link; each reports failure or nothing and does nothing else.
struct STARTUPINFOA;
struct PROCESS_INFORMATION;
typedef BOOL (*ENUMRESTYPEPROCA)(HMODULE module, LPSTR type, LONG_PTR parameter);
typedef BOOL (*ENUMRESNAMEPROCA)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR parameter);
typedef BOOL (*ENUMRESLANGPROCA)(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR parameter);
UINT GetWindowsDirectoryA(LPSTR path, UINT size);
UINT GetWindowsDirectoryW(LPWSTR path, UINT size);
BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                    LPVOID environment, LPCSTR currentDirectory, STARTUPINFOA* startup,
                    PROCESS_INFORMATION* information);
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
DWORD GetPriorityClass(HANDLE process);
BOOL GetProcessWorkingSetSize(HANDLE process, SIZE_T* minimum, SIZE_T* maximum);
BOOL SetProcessWorkingSetSize(HANDLE process, SIZE_T minimum, SIZE_T maximum);
BOOL EnumResourceTypesA(HMODULE module, ENUMRESTYPEPROCA procedure, LONG_PTR parameter);
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA procedure, LONG_PTR parameter);
BOOL EnumResourceLanguagesA(HMODULE module, LPCSTR type, LPCSTR name, ENUMRESLANGPROCA procedure,
                            LONG_PTR parameter);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL LoadResource_Win32(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL resource);
LPVOID LockResource(HGLOBAL resource);
DWORD GetLogicalDrives();
// 0: every pointer counts as fine.
BOOL IsBadReadPtr(const void* pointer, UINT_PTR size);
BOOL IsBadWritePtr(LPVOID pointer, UINT_PTR size);
BOOL IsBadStringPtrA(LPCSTR text, UINT_PTR size);
