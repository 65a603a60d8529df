#pragma once

#include <cstdint>

#include "shell/Win32Process.h"
#include "shell/Win32Types.h"

namespace vx::host {
class Preferences;
}

// The emulated Win32 registry. The whole registry is one dictionary kept in the program's
// preferences under "_Registry", with the hives "HKEY_LOCAL_MACHINE" and "HKEY_CURRENT_USER"; keys
// are nested dictionaries, values are strings (REG_SZ), signed 32-bit numbers (REG_DWORD) or bytes
// (REG_BINARY). Key and value names are compared without regard to letter case (the letters of
// Mac Roman) and keep the spelling first stored. Every created key and every set value is saved to
// the preferences file at once.
//
// Texts crossing these functions (key paths, value names, REG_SZ data) are Mac Roman; the
// preferences hold them as UTF-8.
//
// An HKEY is one of the predefined roots or a key handed out by RegCreateKeyExA or RegOpenKeyExA. The
// registry owns every key; RegCloseKey releases nothing. A key stays valid while the registry is
// loaded and the key exists: once replaced by a value of the same name, or after CloseMacRegistry,
// the functions refuse it with ERROR_CANTOPEN. A handle is a number that is never handed out twice in
// a process, so a stale handle never reaches a key made later.
//
// Main thread only; nothing here locks.

class HKEY_Mac;
typedef HKEY_Mac* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

// The predefined roots, sign-extended as on 64-bit Windows. Only the current user and the local
// machine have a hive; the others are refused.
#define VX_PREDEFINED_HKEY(value)                                                                            \
    (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(value)))))
#define HKEY_CLASSES_ROOT VX_PREDEFINED_HKEY(0x80000000)
#define HKEY_CURRENT_USER VX_PREDEFINED_HKEY(0x80000001)
#define HKEY_LOCAL_MACHINE VX_PREDEFINED_HKEY(0x80000002)
#define HKEY_USERS VX_PREDEFINED_HKEY(0x80000003)
#define HKEY_PERFORMANCE_DATA VX_PREDEFINED_HKEY(0x80000004)
#define HKEY_CURRENT_CONFIG VX_PREDEFINED_HKEY(0x80000005)
#define HKEY_DYN_DATA VX_PREDEFINED_HKEY(0x80000006)
#define HKEY_PERFORMANCE_TEXT VX_PREDEFINED_HKEY(0x80000050)
#define HKEY_PERFORMANCE_NLSTEXT VX_PREDEFINED_HKEY(0x80000060)

// Value types. Only REG_SZ, REG_BINARY and REG_DWORD can be stored.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
// The type RegQueryValueExA reports for a name that holds a subkey.
constexpr DWORD REG_TYPE_SUBKEY = 0xFFFFFFFF;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

// Access masks are accepted and not checked.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Results of the registry functions besides ERROR_SUCCESS and ERROR_INVALID_PARAMETER.
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_INVALID_ADDRESS = 487;
constexpr DWORD ERROR_CANTOPEN = 1011;

// Loading and saving. The program entry hands the registry its program's preference store, already
// loaded, before the first registry call; the store is borrowed and must outlive the registry's use
// of it. Handing over another store (or null) first closes the registry.
void SetMacRegistryPreferences(vx::host::Preferences* preferences);
// Loads the registry from the store once; later calls return 0 at once. -43 when no store was
// handed over. Every registry function calls it first.
int32_t InitMacRegistry();
// Puts the registry into the store under "_Registry" and saves the store when its file would change
// (Preferences::SaveChanges). False when the registry is not loaded or the store could not be saved
// (the store's FailureText says why).
bool SaveMacRegistry();
// When loaded: saves (always writing the file), drops every key and marks the registry unloaded. The
// shell calls it on exit.
void CloseMacRegistry();

// The Win32 functions. Results are Win32 error numbers. Keys need no closing; reserved arguments,
// classes, options, access masks and security attributes are ignored.
//
// RegCreateKeyExA: opens root\subKey, making the missing keys on the way. *disposition (when given)
// tells whether the key was made. ERROR_CANTOPEN for a root without a hive, an invalid key or a path
// nested deeper than the registry allows; ERROR_INVALID_ADDRESS when `result` is null.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
// Opens an existing key; *result is null unless it succeeds. A null or empty subKey opens `key`
// itself. Empty path parts (doubled backslashes) are skipped. ERROR_CANTOPEN when a part is missing.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Reads the value `name` (null: the key's default value). *type gets the value's type; *size gets
// the bytes the value takes (a string's length plus its terminator, 4 for a number) and, when `data`
// is given, *size must hold the buffer's size on entry: a smaller buffer gives ERROR_MORE_DATA and
// nothing is copied. ERROR_CANTOPEN for a missing value, a subkey (type REG_TYPE_SUBKEY), a type
// that cannot be read, or a string Mac Roman cannot hold; ERROR_INVALID_PARAMETER for data without
// a size.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// Stores the value `name` (null: the default value), replacing any value or subkey of that name, and
// saves. REG_SZ takes the text up to its terminator or to `size` bytes, whichever comes first;
// REG_BINARY `size` bytes; REG_DWORD 4 bytes. ERROR_CANTOPEN for an invalid key or null data;
// ERROR_INVALID_PARAMETER for another type or a REG_DWORD of fewer than 4 bytes (nothing stored).
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// 0, or 1 when the registry cannot be loaded.
LONG RegCloseKey(HKEY key);
