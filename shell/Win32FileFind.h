#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "shell/Win32File.h"
#include "shell/Win32Process.h"

// Folder listings of the run-time library (_findfirst) and of Win32 (FindFirstFile). A search is a
// DOS-style path (shell/KRNPath.h); it is a pattern when it holds "*" or "?", and then lists the
// entries of its folder whose names match the last component. Letters A-Z match without regard to
// case, "*" matches any run of characters (none included), "?" any one character, and "*.*"
// matches every name. Names that begin with "." are left out, except that the patterns "*" and
// "?" list the entries "." and ".." first. Entries come in byte order of their names, letter case
// folded. A search without a wildcard lists the one file or folder it names.
//
// A listing captures its entries when it is made; later changes to the folder do not show. Its
// handle is the listing object and lives until _findclose or FindClose. A listing is used by one
// thread at a time.

struct _finddata_t {
    uint32_t attrib;
    // Seconds since 1970.
    int32_t time_create;
    int32_t time_access;
    int32_t time_write;
    // The low 32 bits of the size; 0 for a folder.
    uint32_t size;
    char name[MAX_PATH];
};

struct _wfinddata_t {
    uint32_t attrib;
    int32_t time_create;
    int32_t time_access;
    int32_t time_write;
    uint32_t size;
    WCHAR name[MAX_PATH];
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh; // always 0
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14]; // always empty
};

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};

// One listed entry: attributes without NORMAL (KRN::FileAttributesOf), the low 32 bits of the size
// (0 for a folder), creation time (the time of the last status change where the file system keeps
// no creation time) and modification time in seconds since 1970, and the name in UTF-8.
struct FileEntry {
    uint32_t attributes;
    uint32_t size;
    time_t creationTime;
    time_t modificationTime;
    std::string name;
};

class FileEntryListHeader final : public HANDLE_Mac {
public:
    FileEntryListHeader();

    // The number of listings alive.
    static std::atomic<int32_t> refCon;

    void Append(FileEntry entry) { mEntries.push_back(std::move(entry)); }
    std::vector<FileEntry>& Entries() { return mEntries; }
    // The entry to hand out next, moving on; null once every entry is out.
    const FileEntry* Next() { return mCurrent < mEntries.size() ? &mEntries[mCurrent++] : nullptr; }

private:
    ~FileEntryListHeader() override;

    std::vector<FileEntry> mEntries;
    size_t mCurrent = 0;
};

// Whether a name matches a pattern that is already lower-case (A-Z of the name are folded).
bool MatchName(const char* name, const char* pattern);

// The listing handle, or -1 with the last error ERROR_INVALID_PARAMETER (null data),
// ERROR_PATH_NOT_FOUND (no such folder), ERROR_FILE_NOT_FOUND (no such file) or
// ERROR_NO_MORE_FILES (nothing listed). The first entry goes into `data`.
intptr_t _findfirst(const char* search, _finddata_t* data);
// 0 with the next entry and the last error 0; -1 with ERROR_FILE_NOT_FOUND for a null or -1
// handle, ERROR_NO_MORE_FILES at the end.
int _findnext(intptr_t handle, _finddata_t* data);
// 0, or -1 for a null or -1 handle.
int _findclose(intptr_t handle);
intptr_t _wfindfirst(const WCHAR* search, _wfinddata_t* data);
int _wfindnext(intptr_t handle, _wfinddata_t* data);

// Whether FindFirstFileA(search) would list an entry, answered without making the listing: the folder
// of a pattern is read only up to its first listed entry (not at all for "*" and "?", which list "."
// first), so that testing for a folder does not read every entry of it. The last error is left as it was.
bool FindsAnyEntry(const char* search);

// As _findfirst, with INVALID_HANDLE_VALUE for failure. Times are file times.
HANDLE FindFirstFileA(LPCSTR search, WIN32_FIND_DATAA* data);
HANDLE FindFirstFileW(LPCWSTR search, WIN32_FIND_DATAW* data);
// TRUE with the next entry; FALSE with ERROR_INVALID_HANDLE for a handle that is not a listing,
// ERROR_NO_MORE_FILES at the end.
BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data);
BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data);
// TRUE; FALSE with ERROR_INVALID_HANDLE for a handle that is not a listing.
BOOL FindClose(HANDLE handle);
