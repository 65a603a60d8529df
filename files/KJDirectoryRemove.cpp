#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/KJDirectory.h"
#include "shell/KRNPath.h"
#include "shell/Win32File.h"
#include "shell/Win32Process.h"

// Removing contents works on open folder descriptors rather than on paths: every entry is opened or
// unlinked relative to the folder that was checked, and never through a link (O_NOFOLLOW, unlinkat on
// the link itself), so a link inside the tree, or one swapped in while the removal runs, cannot lead it
// out of the folder it was asked to clear. The host's own listing hides names that begin with a dot;
// these are removed as well, or the folder could never become empty.

namespace {

// Deeper trees are refused rather than risking the descriptor limit; the program never makes such trees.
constexpr int kMaxDepth = 128;

bool ClearFolder(int folder, int depth) {
    if (depth > kMaxDepth)
        return false;
    const int listingDescriptor = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listingDescriptor < 0)
        return false;
    DIR* listing = fdopendir(listingDescriptor);
    if (!listing) {
        close(listingDescriptor);
        return false;
    }
    std::vector<std::string> subfolders;
    std::vector<std::string> files;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status;
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            closedir(listing);
            return false;
        }
        (S_ISDIR(status.st_mode) ? subfolders : files).push_back(name);
    }
    closedir(listing);

    for (const std::string& name : subfolders) {
        const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            return false;
        const bool cleared = ClearFolder(child, depth + 1);
        close(child);
        if (!cleared || unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
            return false;
    }
    for (const std::string& name : files) {
        if (unlinkat(folder, name.c_str(), 0) != 0)
            return false;
    }
    return true;
}

} // namespace

bool cKJDirectory::RemoveDirectory(const cIVXString& path, bool withContents) {
    if (path.Strlen() == 0)
        return false;
    cKJString folder(path);
    if (folder.back() != '\\' && folder.back() != '/')
        folder.push_back('\\');
    if (RemoveDirectoryA(folder.ToChar()))
        return true;
    const DWORD error = ::GetLastError();
    if (!withContents || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_WRITE_PROTECT || !DoesDirectoryExist(folder))
        return false;

    std::string posixPath;
    if (!KRN::ConvertDOSPath(folder.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                             KRN::CaseMatch::kWholePath, &posixPath))
        return false;
    // With its trailing separators the path would be followed even if it is a link.
    while (posixPath.size() > 1 && posixPath.back() == '/')
        posixPath.pop_back();
    // Clearing the root of the file system is never what a caller meant.
    if (posixPath.empty() || posixPath == "/")
        return false;
    const int descriptor = open(posixPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool cleared = ClearFolder(descriptor, 0);
    close(descriptor);
    return cleared && RemoveDirectoryA(folder.ToChar());
}
