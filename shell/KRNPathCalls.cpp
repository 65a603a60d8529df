/*
 * Wraps C library file calls so that they accept DOS-style paths. Each wrapper that converts does
 * so through ToPOSIX, which sets errno on failure, and then passes the result to the system call;
 * fopen_DOS also creates missing folders under a lock.
 */
#include "shell/KRNPathCalls.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "shell/KRNPath.h"
#include "shell/KRNPathFiles.h"

namespace {

bool ToPOSIX(const char* path, std::string* posix) {
    if (!path) {
        errno = EINVAL;
        return false;
    }
    if (!KRN::ConvertDOSPath(path, kProgramPathEncoding, kProgramPathEncoding, KRN::CaseMatch::kWholePath,
                             posix)) {
        // Null was handled above, so excess length is the only failure left.
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

// The mutex is never destroyed, so files can still be opened during process exit.
std::recursive_mutex& FileTableLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

} // namespace

int open_DOS(const char* path, int flags, mode_t mode) {
    std::string posix;
    if (!ToPOSIX(path, &posix))
        return -1;
    // O_CLOEXEC is added to the caller's flags so that programs started with exec do not inherit
    // the descriptor.
    return open(posix.c_str(), flags | O_CLOEXEC, mode);
}

int unlink_DOS(const char* path) {
    std::string posix;
    return ToPOSIX(path, &posix) ? unlink(posix.c_str()) : -1;
}

int access_DOS(const char* path, int mode) {
    std::string posix;
    return ToPOSIX(path, &posix) ? access(posix.c_str(), mode) : -1;
}

int stat_DOS(const char* path, struct stat* info) {
    std::string posix;
    return ToPOSIX(path, &posix) ? stat(posix.c_str(), info) : -1;
}

int mkdir_DOS(const char* path, mode_t mode) {
    std::string posix;
    return ToPOSIX(path, &posix) ? mkdir(posix.c_str(), mode) : -1;
}

FILE* fopen_DOS(const char* path, const char* mode) {
    if (!mode) {
        errno = EINVAL;
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(FileTableLock());
    std::string posix;
    if (!ToPOSIX(path, &posix))
        return nullptr;
    if (FILE* file = fopen(posix.c_str(), mode))
        return file;
    // Modes such as "r" and "r+" need an existing file, so making folders could not help them.
    if (!std::strchr(mode, 'w') && !std::strchr(mode, 'a'))
        return nullptr;
    // Making the folders may change errno; the caller should see why the open failed.
    const int openError = errno;
    const size_t slash = posix.rfind('/');
    // "a/b/c.txt" makes "a/b". A bare name, or a file directly under the root, has no folder to
    // make.
    if (slash == std::string::npos || slash == 0 || !MacCreateDirectories(posix.substr(0, slash).c_str())) {
        errno = openError;
        return nullptr;
    }
    return fopen(posix.c_str(), mode);
}

int remove_DOS(const char* path) {
    std::string posix;
    return ToPOSIX(path, &posix) && remove(posix.c_str()) == 0 ? 0 : -1;
}

int internal_chdir(const char* path) {
    return path ? chdir(path) : -1;
}
