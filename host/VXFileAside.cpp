#include "host/VXFileAside.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::host {

namespace {

// Beyond this many copies of one file the folder is treated as full.
constexpr int kMaxCopies = 1000;

// Renames without replacing; EEXIST when `to` is taken. File systems without RENAME_NOREPLACE get a
// check before the rename.
bool RenameWithoutReplacing(const std::string& from, const std::string& to, int& error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS)
        return false;
    struct stat taken;
    if (lstat(to.c_str(), &taken) == 0) {
        error = EEXIST;
        return false;
    }
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
    error = errno;
    return false;
}

} // namespace

bool MoveAside(const std::string& path, std::string_view suffix, std::string& movedTo, int& error) {
    const std::string base = path + std::string(suffix);
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        const std::string candidate = copy == 1 ? base : base + "-" + std::to_string(copy);
        int failure = 0;
        if (RenameWithoutReplacing(path, candidate, failure)) {
            movedTo = candidate;
            return true;
        }
        if (failure != EEXIST) {
            error = failure;
            return false;
        }
    }
    error = EEXIST;
    return false;
}

} // namespace vx::host
