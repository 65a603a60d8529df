#include "files/KJFile.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/internal/KJFileHost.h"

using nKJFileHost::SyncFolderOf;
using nKJFileHost::ToHostPath;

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
