/*
 * Deletes files by name, reads and changes their attributes, and copies out long path names. The
 * attribute calls convert the path, stat it, and map between mode bits and Win32 flags.
 * GetShortPathNameA gives a fixed 0.
 */
#include "shell/Win32File.h"

#include <cstring>
#include <string>

#include <sys/stat.h>

#include "shell/KRNPath.h"
#include "shell/KRNPathCalls.h"

namespace {

bool ToPOSIX(LPCSTR path, std::string* posix) {
    return KRN::ConvertDOSPath(path, kProgramPathEncoding, kProgramPathEncoding, KRN::CaseMatch::kWholePath,
                               posix);
}

const char* LeafName(const std::string& path) {
    // The search starts before the last character to step over a trailing slash: "/a/b/" gives
    // "b/".
    const size_t slash = path.rfind('/', path.size() > 1 ? path.size() - 2 : 0);
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

} // namespace

BOOL DeleteFileA(LPCSTR path) {
    return path && remove_DOS(path) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributesA(LPCSTR path) {
    std::string posix;
    struct stat info;
    if (!ToPOSIX(path, &posix) || stat(posix.c_str(), &info) != 0)
        return INVALID_FILE_ATTRIBUTES;
    constexpr bool kNormalWhenPlain = true;
    return KRN::FileAttributesOf(info.st_mode, LeafName(posix), kNormalWhenPlain);
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
    std::string posix;
    struct stat info;
    if (!ToPOSIX(path, &posix) || stat(posix.c_str(), &info) != 0)
        return FALSE;
    // The file type bits are dropped, as chmod takes only the permissions.
    mode_t mode = info.st_mode & 07777;
    if (attributes == FILE_ATTRIBUTE_NORMAL || !(attributes & FILE_ATTRIBUTE_READONLY))
        mode |= S_IWUSR;
    // Setting read-only turns 0644 into 0444; clearing it gives write access back to the owner
    // alone, so 0444 becomes 0644.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(0222);
    return chmod(posix.c_str(), mode) == 0 ? TRUE : FALSE;
}

DWORD GetLongPathNameA(LPCSTR path, LPSTR buffer, DWORD size) {
    if (!path || !buffer)
        return 0;
    const size_t length = std::strlen(path);
    if (length >= size)
        return static_cast<DWORD>(length + 1);
    // memmove allows the buffer to be the path itself.
    std::memmove(buffer, path, length + 1);
    return static_cast<DWORD>(length);
}

DWORD GetShortPathNameA(LPCSTR, LPSTR, DWORD) {
    return 0;
}
