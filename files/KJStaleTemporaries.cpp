/*
 * Deletes temporary files left behind by ended processes. RemoveIn lists the folder and passes
 * each name to RemoveIfStale, which tests the name and the writer's id before it opens, locks and
 * unlinks the file. Names are resolved against the caller's folder descriptor, so renaming the
 * folder meanwhile does no harm.
 */
#include "files/KJStaleTemporaries.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nKJStaleTemporaries {

namespace {

// Removes one stale file if it is still unlocked and is still the file that was checked.
bool RemoveIfStale(int folderDescriptor, const char* name, bool (*isTemporary)(const char*, int64_t*)) {
    int64_t pid = 0;
    if (!isTemporary(name, &pid) || pid == ::getpid() || !IsProcessGone(pid))
        return false;
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer.
    const int descriptor = ::openat(folderDescriptor, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    // The name is looked up again under the lock, since another file may have taken it after the
    // open.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &opened) == 0 &&
        S_ISREG(opened.st_mode) && ::fstatat(folderDescriptor, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
        removed = ::unlinkat(folderDescriptor, name, 0) == 0;
    }
    ::close(descriptor);
    return removed;
}

} // namespace

bool IsProcessGone(int64_t pid) {
    if (pid <= 0 || pid > INT32_MAX)
        return true;
    // Signal 0 only probes. EPERM means the process exists under another user, so ESRCH alone
    // counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

uint32_t RemoveIn(int folderDescriptor, bool (*isTemporary)(const char* name, int64_t* pid)) {
    // A separate descriptor, because closedir closes the one it was given.
    const int listing = ::openat(folderDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return 0;
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return 0;
    }
    uint32_t removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (RemoveIfStale(folderDescriptor, entry->d_name, isTemporary))
            ++removed;
    }
    ::closedir(folder);
    return removed;
}

} // namespace nKJStaleTemporaries
