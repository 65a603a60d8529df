#include "files/KJSetAside.h"

#include <string>

#include <sys/stat.h>

#include "files/internal/KJFileHost.h"
#include "host/VXFileAside.h"

namespace nKJSetAside {

bool SetFileAside(const cIVXString& path, std::string& asidePath) {
    std::string hostPath;
    if (!nKJFileHost::ToHostPath(path, hostPath)) {
        return false;
    }
    struct stat status {};
    if (::lstat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // The same naming as the preferences' damaged copies, through the same code.
    int error = 0;
    return vx::host::MoveAside(hostPath, kSuffix, asidePath, error);
}

} // namespace nKJSetAside
