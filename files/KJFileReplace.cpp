#include "files/KJFile.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/KRNPath.h"

namespace {

bool ToHostPath(const cIVXString& path, std::string& hostPath) {
    return KRN::ConvertDOSPath(path.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                               KRN::CaseMatch::kWholePath, &hostPath) &&
           !hostPath.empty();
}

// Puts a rename in the folder on disk, so that the new name survives a power loss.
void SyncFolderOf(const std::string& hostPath) {
    const std::string::size_type slash = hostPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : hostPath.substr(0, slash);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

// The program's own Rename refuses an existing target, which is exactly the case here, so this goes to
// the host directly.
bool cKJFile::ReplaceFile(const cIVXString& from, const cIVXString& to) {
    std::string hostFrom;
    std::string hostTo;
    if (!ToHostPath(from, hostFrom) || !ToHostPath(to, hostTo)) {
        return false;
    }
    // A file that only its owner may read must stay that way.
    struct stat status;
    if (::stat(hostTo.c_str(), &status) == 0 && ::chmod(hostFrom.c_str(), status.st_mode & 07777) != 0) {
        return false;
    }
    if (std::rename(hostFrom.c_str(), hostTo.c_str()) != 0) {
        return false;
    }
    // The rename is done; a folder that cannot be synced weakens durability only, not the result.
    SyncFolderOf(hostTo);
    return true;
}
