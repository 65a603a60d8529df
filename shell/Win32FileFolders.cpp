/*
 * Answers the Win32 folder and volume calls with POSIX ones. A path that comes in passes through
 * ToPOSIX before a system call sees it. A path that goes out is built on the process's current
 * folder, with backslashes for slashes, and leaves through CopyOut. No state is kept between
 * calls: getcwd and statvfs are asked afresh each time. The drive type, drive list, volume
 * information and RemoveDirectoryW calls give a fixed 0 or FALSE.
 */
#include "shell/Win32File.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "shell/KRNPath.h"
#include "shell/KRNPathFiles.h"
#include "shell/Win32Process.h"
#include "shell/internal/CodePages.h"

namespace {

bool ToPOSIX(LPCSTR path, std::string* posix) {
    return KRN::ConvertDOSPath(path, kProgramPathEncoding, kProgramPathEncoding, KRN::CaseMatch::kWholePath,
                               posix);
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The Win32 convention for a text handed back in a caller's buffer.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    // Text that fits returns its length without the terminator; otherwise the result is the size
    // needed with it and the buffer is untouched. A 4-character text gives 4 for a size of 5, but
    // 5 for a size of 4.
    if (!buffer || text.size() >= size)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

bool CurrentFolder(std::string* folder) {
    char path[PATH_MAX];
    if (!getcwd(path, sizeof path))
        return false;
    *folder = path;
    std::replace(folder->begin(), folder->end(), '/', '\\');
    return true;
}

bool IsAbsoluteDOSPath(const char* name) {
    if (IsSeparator(name[0]) || KRN::StartsWithPathToken(name))
        return true;
    // The tests run left to right and stop at a terminator, so a one-letter name is not read past
    // its end.
    return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && IsSeparator(name[2]);
}

// A larger count saturates instead of wrapping: 0x100000001 gives 0xFFFFFFFF, not 1.
DWORD Clamp32(uint64_t value) {
    return static_cast<DWORD>(std::min<uint64_t>(value, 0xFFFFFFFF));
}

// The volume of the path, or of the current folder when it does not exist.
bool VolumeOf(LPCSTR path, struct statvfs* volume) {
    std::string posix;
    struct stat info;
    const bool exists = path && ToPOSIX(path, &posix) && stat(posix.c_str(), &info) == 0;
    return statvfs(exists ? posix.c_str() : ".", volume) == 0;
}

} // namespace

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::string folder;
    if (!CurrentFolder(&folder))
        return 0;
    return CopyOut(folder, buffer, size);
}

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
    if (!name)
        return 0;
    std::string full;
    if (IsAbsoluteDOSPath(name)) {
        full = name;
    } else {
        std::string folder;
        if (!CurrentFolder(&folder))
            return 0;
        // At the root the folder is "\" alone, and a second separator would make "\\name". A
        // successful getcwd gives at least that one character, so back() has something to read.
        const char* separator = IsSeparator(folder.back()) ? "" : "\\";
        full = folder + separator + name;
    }
    const DWORD result = CopyOut(full, buffer, size);
    // CopyOut returns exactly the text's length only after it has filled the buffer, so filePart
    // is not set for a null or short one. In "\A\B.TXT" the last separator is at 2 and filePart
    // becomes buffer + 3.
    if (result == full.size() && filePart) {
        const size_t separator = full.find_last_of("\\/");
        *filePart = buffer + (separator == std::string::npos ? 0 : separator + 1);
    }
    return result;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    std::string posix;
    if (!path || !ToPOSIX(path, &posix))
        return FALSE;
    return MacCreateDirectories(posix.c_str()) ? TRUE : FALSE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
    if (!path)
        return FALSE;
    return CreateDirectoryA(KRN::internal::Utf16ToUtf8(path).c_str(), security);
}

BOOL RemoveDirectoryA(LPCSTR path) {
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string posix;
    struct stat info;
    if (!ToPOSIX(path, &posix) || stat(posix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (rmdir(posix.c_str()) == 0) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    // POSIX lets rmdir report a folder that still has entries as either ENOTEMPTY or EEXIST, so
    // both count as busy.
    const bool busy = errno == ENOTEMPTY || errno == EEXIST || errno == EBUSY;
    SetLastError(busy ? ERROR_ACCESS_DENIED : ERROR_GEN_FAILURE);
    return FALSE;
}

BOOL RemoveDirectoryW(LPCWSTR) {
    return FALSE;
}

// A cluster is reported as one sector of f_frsize bytes, the unit in which statvfs counts its
// blocks. With 4096-byte units and 1000 of them available, callers multiply 1 * 4096 * 1000.
BOOL GetDiskFreeSpaceA(LPCSTR path, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters) {
    struct statvfs volume;
    if (!sectorsPerCluster || !bytesPerSector || !freeClusters || !totalClusters ||
        !VolumeOf(path, &volume)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *sectorsPerCluster = 1;
    *bytesPerSector = Clamp32(volume.f_frsize);
    *freeClusters = Clamp32(volume.f_bavail);
    *totalClusters = Clamp32(volume.f_blocks);
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR path, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree) {
    struct statvfs volume;
    if (!VolumeOf(path, &volume)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The cast comes before the multiplication so that the product is formed in 64 bits.
    const uint64_t freeBytes = static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
    if (freeToCaller)
        freeToCaller->QuadPart = freeBytes;
    if (total)
        total->QuadPart = static_cast<uint64_t>(volume.f_blocks) * volume.f_frsize;
    if (totalFree)
        totalFree->QuadPart = freeBytes;
    return TRUE;
}

UINT GetDriveTypeA(LPCSTR) {
    return 0;
}

DWORD GetLogicalDriveStringsA(DWORD, LPSTR) {
    return 0;
}

BOOL GetVolumeInformationA(LPCSTR, LPSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPSTR, DWORD) {
    return FALSE;
}
