/*
 * Answers the _findfirst and FindFirstFile families, narrow and wide, from one snapshot of a
 * search. OpenListing converts the path, then either reads, filters and sorts a folder through
 * ListFolder or looks up the single name, and returns a listing with at least one entry. The first
 * call hands out entry one and gives the caller the listing itself as the handle. Next calls only
 * advance the listing's cursor and convert the stored entry into the caller's record, so they read
 * no folder. The listing stays allocated after its last entry is out, until a close call.
 * FindsAnyEntry applies the same matching rules but builds no listing for a pattern.
 */
#include "shell/Win32FileFind.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/KRNConvertTime.h"
#include "shell/KRNPath.h"
#include "shell/internal/AsciiCase.h"
#include "shell/internal/CodePages.h"

std::atomic<int32_t> FileEntryListHeader::refCon{0};

FileEntryListHeader::FileEntryListHeader() {
    // Relaxed order is enough because the counter is a bare tally: no other data is published
    // through it.
    refCon.fetch_add(1, std::memory_order_relaxed);
}

FileEntryListHeader::~FileEntryListHeader() {
    refCon.fetch_sub(1, std::memory_order_relaxed);
}

namespace {

using KRN::internal::LowerAscii;

// Null for the two failure values and for a handle of another kind, which the dynamic_cast
// detects. The cast reads the object's type information, so a handle must still be open when it
// comes here.
FileEntryListHeader* AsListing(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return dynamic_cast<FileEntryListHeader*>(handle);
}

HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Byte order of the names with letters folded; names that differ only in case in byte order.
// Most names differ in a byte that is not a letter of another case, so the bytes are compared as
// they are up to the first difference and folded only from there.
bool Before(const FileEntry& first, const FileEntry& second) {
    const std::string& a = first.name;
    const std::string& b = second.name;
    const size_t common = std::min(a.size(), b.size());
    size_t i = static_cast<size_t>(
        std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin()).first -
        a.begin());
    // Folding changes the order of letters against the signs between the two cases: "a_b" comes
    // before "aBc", since '_' (0x5F) is below 'b' (0x62), although it is above 'B' (0x42). The
    // unsigned casts put UTF-8 bytes from 0x80 up after ASCII.
    for (; i < common; ++i) {
        const unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
        const unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x < y;
    }
    // Reached when the common part is equal after folding. The shorter name goes first, so "save"
    // precedes "save1"; at equal length the raw bytes decide, so "README" precedes "Readme".
    // Different names thus never compare as equal, and the sorted order does not depend on the
    // order readdir gave.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// `folder` is a descriptor of the folder that holds `name`, or AT_FDCWD with a whole path.
bool MakeEntry(int folder, const char* path, const char* name, FileEntry* entry) {
    constexpr unsigned kWanted =
        STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;
    // The first call follows links, so a link to a folder is listed as a folder. When both calls
    // fail, for instance because the entry was deleted after readdir returned it, the result is
    // false and `entry` is untouched.
    struct statx info;
    // A link that leads nowhere is still listed, as itself.
    if (statx(folder, path, AT_STATX_SYNC_AS_STAT, kWanted, &info) != 0 &&
        statx(folder, path, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, kWanted, &info) != 0)
        return false;
    const bool isFolder = S_ISDIR(info.stx_mode);
    constexpr bool kNormalWhenPlain = false;
    entry->attributes = KRN::FileAttributesOf(info.stx_mode, name, kNormalWhenPlain);
    entry->creationTime = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
    entry->modificationTime = info.stx_mtime.tv_sec;
    // The cast keeps the size modulo 2^32: a file of 5368709120 bytes is listed with 1073741824.
    entry->size = isFolder ? 0 : static_cast<uint32_t>(info.stx_size);
    entry->name = name;
    return true;
}

// Fills `listing` with the matches of a lower-case pattern. False means that the folder could not
// be opened, and then nothing was appended; a folder without a match gives true and leaves the
// listing empty.
bool ListFolder(const std::string& folder, const std::string& pattern, FileEntryListHeader* listing) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    DIR* dir = fdopendir(descriptor);
    if (!dir) {
        // Only a failed fdopendir leaves the descriptor to this function. After success the stream
        // owns it and closedir closes it, so a second close here would be wrong.
        close(descriptor);
        return false;
    }
    if (pattern == "*" || pattern == "?") {
        listing->Append({FILE_ATTRIBUTE_DIRECTORY, 0, 0, 0, "."});
        listing->Append({FILE_ATTRIBUTE_DIRECTORY, 0, 0, 0, ".."});
    }
    std::vector<FileEntry>& entries = listing->Entries();
    // Sorting starts behind the entries already present. For the pattern "*" that is index 2,
    // which keeps "." and ".." in front whatever the other names are.
    const size_t first = entries.size();
    while (const dirent* item = readdir(dir)) {
        if (item->d_name[0] == '.' || !MatchName(item->d_name, pattern.c_str()))
            continue;
        FileEntry entry;
        if (MakeEntry(dirfd(dir), item->d_name, item->d_name, &entry))
            entries.push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(), Before);
    return true;
}

// The folder and the lower-case pattern of a search that holds a wildcard, as a listing reads them.
bool SplitPattern(const char* search, std::string& folder, std::string& pattern) {
    std::string posix;
    if (!KRN::ConvertDOSPath(search, kProgramPathEncoding, kProgramPathEncoding, KRN::CaseMatch::kParentOnly,
                             &posix))
        return false;
    const size_t slash = posix.rfind('/');
    folder = slash == std::string::npos ? "./" : posix.substr(0, slash + 1);
    pattern = slash == std::string::npos ? posix : posix.substr(slash + 1);
    std::transform(pattern.begin(), pattern.end(), pattern.begin(), LowerAscii);
    return true;
}

// The listing of a search, or null with the last error set.
FileEntryListHeader* OpenListing(const char* search) {
    if (!search) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool isPattern = std::strpbrk(search, "*?") != nullptr;
    std::string posix;
    std::string folder;
    std::string pattern;
    const bool converted = isPattern ? SplitPattern(search, folder, pattern)
                                     : KRN::ConvertDOSPath(search, kProgramPathEncoding, kProgramPathEncoding,
                                                           KRN::CaseMatch::kWholePath, &posix);
    if (!converted) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    auto* listing = new FileEntryListHeader;
    if (isPattern) {
        if (!ListFolder(folder, pattern, listing)) {
            // The listing is closed before the error is set, here and below, so that nothing done
            // while closing can replace the code the caller is to see. The destructor is private,
            // so CloseHandle is the way to drop it.
            listing->CloseHandle();
            SetLastError(ERROR_PATH_NOT_FOUND);
            return nullptr;
        }
    } else {
        std::string path = posix;
        // Without this, "/saves/" would yield an empty name instead of "saves". The length test
        // keeps the root as "/"; its name is then empty, so it gets no entry and the search ends
        // with ERROR_NO_MORE_FILES.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        struct stat info;
        if (stat(path.c_str(), &info) != 0) {
            // Tells a missing file from a missing folder: for "/saves/slot1" the folder "/saves/"
            // is checked, and ERROR_FILE_NOT_FOUND is reported only if it exists and is a folder.
            const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
            const bool folderExists = stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            listing->CloseHandle();
            SetLastError(folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            return nullptr;
        }
        FileEntry entry;
        if (!name.empty() && name[0] != '.' && MakeEntry(AT_FDCWD, path.c_str(), name.c_str(), &entry))
            listing->Append(std::move(entry));
    }
    if (listing->Entries().empty()) {
        listing->CloseHandle();
        SetLastError(ERROR_NO_MORE_FILES);
        return nullptr;
    }
    return listing;
}

// N is deduced from the array, so the cut follows the record: an array of 260 takes at most 259
// bytes and the terminator. The stored UTF-8 bytes are copied as they are.
template <size_t N> void CopyName(const std::string& name, char (&out)[N]) {
    const size_t length = std::min(name.size(), N - 1);
    std::memcpy(out, name.data(), length);
    out[length] = '\0';
}

// Chosen by overload when the record's name is an array of WCHAR. The name is converted before it
// is cut, so the limit counts UTF-16 units, not UTF-8 bytes.
template <size_t N> void CopyName(const std::string& name, WCHAR (&out)[N]) {
    const std::u16string wide = KRN::internal::Utf8ToUtf16(name);
    const size_t length = std::min(wide.size(), N - 1);
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(length), out);
    out[length] = u'\0';
}

template <typename Data> void FillFindData(const FileEntry& entry, Data* data) {
    // Also clears the part of the name array behind the terminator, so nothing from an earlier
    // entry remains when the caller reuses its record.
    std::memset(data, 0, sizeof *data);
    data->attrib = entry.attributes;
    data->time_create = static_cast<int32_t>(entry.creationTime);
    // An entry stores no access time, so the modification time stands in for it.
    data->time_access = static_cast<int32_t>(entry.modificationTime);
    data->time_write = static_cast<int32_t>(entry.modificationTime);
    data->size = entry.size;
    CopyName(entry.name, data->name);
}

template <typename Data> void FillWin32Data(const FileEntry& entry, Data* data) {
    // The fields not set below, such as nFileSizeHigh and cAlternateFileName, get their zeros
    // here.
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = entry.attributes;
    TimetToFileTime(entry.creationTime, &data->ftCreationTime);
    TimetToFileTime(entry.modificationTime, &data->ftLastAccessTime);
    TimetToFileTime(entry.modificationTime, &data->ftLastWriteTime);
    data->nFileSizeLow = entry.size;
    CopyName(entry.name, data->cFileName);
}

template <typename Data> intptr_t FindFirst(const char* search, Data* data) {
    // Tested before the listing is made, so that this failure leaves no handle to close.
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    FileEntryListHeader* listing = OpenListing(search);
    if (!listing)
        return -1;
    FillFindData(*listing->Next(), data);
    SetLastError(ERROR_SUCCESS);
    // The conversion to HANDLE comes before the one to an integer because AsHandle turns the
    // integer back into a HANDLE. Both directions must use the same pointer type for AsListing to
    // find the object again.
    return reinterpret_cast<intptr_t>(static_cast<HANDLE>(listing));
}

template <typename Data> int FindNext(intptr_t handle, Data* data) {
    FileEntryListHeader* listing = handle == 0 || handle == -1 ? nullptr : AsListing(AsHandle(handle));
    if (!listing) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // At the end the cursor stays where it is, so further calls keep failing with
    // ERROR_NO_MORE_FILES, and the handle must still be closed.
    const FileEntry* entry = listing->Next();
    if (!entry) {
        SetLastError(ERROR_NO_MORE_FILES);
        return -1;
    }
    FillFindData(*entry, data);
    SetLastError(ERROR_SUCCESS);
    return 0;
}

// The Win32 form of FindFirst: it returns the handle as a pointer and, unlike FindFirst, does not
// reset the last error on success.
template <typename Data> HANDLE FindFirstWin32(const char* search, Data* data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    FileEntryListHeader* listing = OpenListing(search);
    if (!listing)
        return INVALID_HANDLE_VALUE;
    FillWin32Data(*listing->Next(), data);
    return listing;
}

template <typename Data> BOOL FindNextWin32(HANDLE handle, Data* data) {
    FileEntryListHeader* listing = AsListing(handle);
    if (!listing) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const FileEntry* entry = listing->Next();
    if (!entry) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    FillWin32Data(*entry, data);
    return TRUE;
}

// `text` must not be null; the callers test for that first.
std::string Narrow(const WCHAR* text) {
    return KRN::internal::Utf16ToUtf8(text);
}

} // namespace

namespace {

// May change the last error through OpenListing; FindsAnyEntry restores it.
bool FindsAnyEntryIn(const char* search) {
    if (!search)
        return false;
    if (!std::strpbrk(search, "*?")) {
        // A plain path is one status look-up either way.
        FileEntryListHeader* listing = OpenListing(search);
        if (!listing)
            return false;
        listing->CloseHandle();
        return true;
    }
    std::string folder;
    std::string pattern;
    if (!SplitPattern(search, folder, pattern))
        return false;
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // The folder has to open first, as it does in ListFolder. After that "." is certain to be
    // listed, so no entry needs to be read.
    if (pattern == "*" || pattern == "?") {
        close(descriptor);
        return true;
    }
    DIR* dir = fdopendir(descriptor);
    if (!dir) {
        close(descriptor);
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* item = readdir(dir);
        if (!item)
            break;
        if (item->d_name[0] == '.' || !MatchName(item->d_name, pattern.c_str()))
            continue;
        FileEntry entry;
        // A matching name whose status cannot be read does not count, just as ListFolder drops it,
        // and the loop goes on to the next one.
        found = MakeEntry(dirfd(dir), item->d_name, item->d_name, &entry);
    }
    closedir(dir);
    return found;
}

} // namespace

// Saving and restoring around the inner function covers all of its return paths at once.
bool FindsAnyEntry(const char* search) {
    const DWORD error = GetLastError();
    const bool found = FindsAnyEntryIn(search);
    SetLastError(error);
    return found;
}

intptr_t _findfirst(const char* search, _finddata_t* data) {
    return FindFirst(search, data);
}

int _findnext(intptr_t handle, _finddata_t* data) {
    return FindNext(handle, data);
}

int _findclose(intptr_t handle) {
    FileEntryListHeader* listing = handle == 0 || handle == -1 ? nullptr : AsListing(AsHandle(handle));
    if (!listing)
        return -1;
    // Ends the handle: the caller must not pass it to any of these functions again. Unlike
    // FindClose, a refused handle sets no last error here.
    listing->CloseHandle();
    return 0;
}

intptr_t _wfindfirst(const WCHAR* search, _wfinddata_t* data) {
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // throughout the call. It would dangle if c_str() were stored first and used in a later
    // statement.
    return FindFirst(search ? Narrow(search).c_str() : nullptr, data);
}

int _wfindnext(intptr_t handle, _wfinddata_t* data) {
    return FindNext(handle, data);
}

HANDLE FindFirstFileA(LPCSTR search, WIN32_FIND_DATAA* data) {
    return FindFirstWin32(search, data);
}

HANDLE FindFirstFileW(LPCWSTR search, WIN32_FIND_DATAW* data) {
    return FindFirstWin32(search ? Narrow(search).c_str() : nullptr, data);
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    return FindNextWin32(handle, data);
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data) {
    return FindNextWin32(handle, data);
}

BOOL FindClose(HANDLE handle) {
    // A handle of another kind is refused and left open, not closed by mistake.
    FileEntryListHeader* listing = AsListing(handle);
    if (!listing) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    listing->CloseHandle();
    return TRUE;
}
