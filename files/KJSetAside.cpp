#include "files/KJSetAside.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/KRNPath.h"

namespace nKJSetAside {
namespace {

std::string AsideName(const std::string& hostPath, unsigned copy) {
    return copy <= 1 ? hostPath + kSuffix : hostPath + kSuffix + "-" + std::to_string(copy);
}

// Renames without ever replacing `to`. Where the file system has no such rename, a hard link (which fails
// on an existing name as well) and the removal of the old name do the same.
bool RenameNoReplace(const std::string& from, const std::string& to, int& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    error = errno;
    if (error != EINVAL && error != ENOSYS) {
        return false;
    }
    if (::link(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

} // namespace

bool SetFileAside(const cIVXString& path, std::string& asidePath) {
    std::string hostPath;
    if (!KRN::ConvertDOSPath(path.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                             KRN::CaseMatch::kWholePath, &hostPath) ||
        hostPath.empty()) {
        return false;
    }
    struct stat status {};
    if (::lstat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    for (unsigned copy = 1; copy <= kMaxSetAsideCopies; ++copy) {
        const std::string candidate = AsideName(hostPath, copy);
        int error = 0;
        if (RenameNoReplace(hostPath, candidate, error)) {
            asidePath = candidate;
            return true;
        }
        if (error != EEXIST) {
            return false;
        }
    }
    return false;
}

} // namespace nKJSetAside
