#include "app/core/application/JQUserFolders.h"

#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "shell/KRNPath.h"

// The user's folders may hold links the user made, also to folders outside the user data. Everything
// here works relative to folder descriptors that were opened without following links, so a link, or one
// swapped in while the walk runs, can never lead a forced reinstall out of the folder it clears.

namespace nPendra {
namespace {

// Deeper trees are refused rather than risking the descriptor limit.
constexpr int kMaxDepth = 128;
constexpr size_t kMaxFolderNameBytes = 255;

std::string HostPath(const cKJString& path) {
    std::string host;
    if (!KRN::ConvertDOSPath(path.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                             KRN::CaseMatch::kWholePath, &host)) {
        return {};
    }
    // With a trailing separator a link in the folder's place would be followed.
    while (host.size() > 1 && host.back() == '/') {
        host.pop_back();
    }
    return host;
}

bool MakeWritable(int folder, int depth) {
    if (depth > kMaxDepth) {
        return false;
    }
    const int listingDescriptor = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listingDescriptor < 0) {
        return false;
    }
    DIR* listing = fdopendir(listingDescriptor);
    if (listing == nullptr) {
        close(listingDescriptor);
        return false;
    }
    std::vector<std::string> subfolders;
    bool ok = true;
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (std::string_view(name) == "." || std::string_view(name) == "..") {
            continue;
        }
        struct stat status;
        if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISLNK(status.st_mode)) {
            continue;
        }
        const mode_t wanted = status.st_mode | (S_ISDIR(status.st_mode) ? S_IRWXU : S_IWUSR);
        // AT_SYMLINK_NOFOLLOW refuses an entry that became a link since it was looked at.
        if (wanted != status.st_mode && fchmodat(folder, name, wanted & 07777, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
        }
        if (S_ISDIR(status.st_mode)) {
            subfolders.emplace_back(name);
        }
    }
    closedir(listing);
    for (const std::string& name : subfolders) {
        const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            ok = false;
            continue;
        }
        ok = MakeWritable(child, depth + 1) && ok;
        close(child);
    }
    return ok;
}

} // namespace

bool MakeFolderContentsWritable(const cKJString& folder) {
    const std::string host = HostPath(folder);
    if (host.empty() || host == "/") {
        return false;
    }
    const int descriptor = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool ok = MakeWritable(descriptor, 0);
    close(descriptor);
    return ok;
}

bool RemoveUserFolder(const cKJString& folder) {
    const std::string host = HostPath(folder);
    if (host.empty() || host == "/") {
        return false;
    }
    struct stat status;
    if (lstat(host.c_str(), &status) != 0) {
        return true;
    }
    if (!S_ISDIR(status.st_mode)) {
        // A link (or a file) in the folder's place goes itself; its target stays as it is.
        return unlink(host.c_str()) == 0;
    }
    MakeFolderContentsWritable(folder);
    return cKJDirectory::RemoveDirectory(folder, true);
}

void InstallUserFolder(eUserFolderKind kind, const cKJString& templatePath, const cKJString& userPath,
                       bool forced) {
    switch (kind) {
    case eUserFolderKind::kFolder:
        if (forced) {
            RemoveUserFolder(userPath);
        }
        if (!cKJDirectory::DoesDirectoryExist(userPath)) {
            // What a partly failed copy brought is made writable too.
            cKJDirectory::CopyDirectory(templatePath, userPath, true);
            MakeFolderContentsWritable(userPath);
        }
        break;
    case eUserFolderKind::kFile:
        if (forced && cKJFile::FileExists(userPath)) {
            cKJFile::Remove(userPath);
        }
        if (!cKJFile::FileExists(userPath)) {
            cKJFile::Copy(templatePath, userPath, false);
        }
        break;
    case eUserFolderKind::kConfiguration:
        if (forced) {
            RemoveUserFolder(userPath);
        }
        // Files the user removed come back at every start; the user's own versions stay.
        cKJDirectory::EnsureDirectoryExists(userPath);
        cKJDirectory::CopyDirectory(templatePath, userPath, false);
        MakeFolderContentsWritable(userPath);
        break;
    }
}

bool IsOneFolderName(const cIVXString& name) {
    const std::string_view text(name.Data(), name.Strlen());
    if (text.empty() || text.size() > kMaxFolderNameBytes || text == "." || text == "..") {
        return false;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

} // namespace nPendra
