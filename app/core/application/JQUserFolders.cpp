#include "app/core/application/JQUserFolders.h"

#include <string>
#include <string_view>
#include <vector>

#include <cerrno>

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
constexpr size_t kCopyBufferBytes = size_t{1} << 16;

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

// A listing of the open folder on a descriptor of its own, so that the folder's stays usable; closed with
// closedir. Null on failure.
DIR* OpenListing(int folder) {
    const int listingDescriptor = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listingDescriptor < 0) {
        return nullptr;
    }
    DIR* listing = fdopendir(listingDescriptor);
    if (listing == nullptr) {
        close(listingDescriptor);
    }
    return listing;
}

bool MakeWritable(int folder, int depth) {
    if (depth > kMaxDepth) {
        return false;
    }
    DIR* listing = OpenListing(folder);
    if (listing == nullptr) {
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

// The bytes of one open file into a new one: by the kernel where it can, through the buffer for what it
// declines or what the file grew by.
bool CopyData(int in, int out, off_t size, std::vector<char>& buffer) {
    off_t copied = 0;
    while (copied < size) {
        const ssize_t count =
            copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - copied), 0);
        if (count > 0) {
            copied += count;
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
            return false;
        }
        break;
    }
    if (copied == size) {
        return true;
    }
    for (;;) {
        const ssize_t count = read(in, buffer.data(), buffer.size());
        if (count == 0) {
            return true;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        for (ssize_t written = 0; written < count;) {
            const ssize_t step = write(out, buffer.data() + written, static_cast<size_t>(count - written));
            if (step < 0 && errno != EINTR) {
                return false;
            }
            written += step > 0 ? step : 0;
        }
    }
}

// The template's files and folders into `to`, a folder this copy made, so every name is new there. The
// template is the game's own data: links in it are copied as what they lead to, as the program's folder
// copy does, and names beginning with a dot, which its listings hide, are left out. Each file and folder is
// made with the owner's write access. Goes on after a failed entry; true when all were copied.
bool CopyNewFolder(int from, int to, int depth, std::vector<char>& buffer) {
    if (depth > kMaxDepth) {
        return false;
    }
    DIR* listing = OpenListing(from);
    if (listing == nullptr) {
        return false;
    }
    bool ok = true;
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (name[0] == '.') {
            continue;
        }
        const int in = openat(from, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat status;
        if (in < 0 || fstat(in, &status) != 0) {
            ok = false;
        } else if (S_ISDIR(status.st_mode)) {
            int out = -1;
            if (mkdirat(to, name, (status.st_mode & 07777) | S_IRWXU) == 0) {
                out = openat(to, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            ok = out >= 0 && CopyNewFolder(in, out, depth + 1, buffer) && ok;
            if (out >= 0) {
                close(out);
            }
        } else if (S_ISREG(status.st_mode)) {
            const int out = openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   (status.st_mode & 0777) | S_IWUSR);
            ok = out >= 0 && CopyData(in, out, status.st_size, buffer) && ok;
            if (out >= 0) {
                ok = close(out) == 0 && ok;
            }
        }
        if (in >= 0) {
            close(in);
        }
    }
    closedir(listing);
    return ok;
}

// The first-run copy of a template folder into a user folder that does not exist yet.
bool CopyTemplateFolder(const cKJString& templatePath, const cKJString& userPath) {
    const std::string source = HostPath(templatePath);
    const int from = source.empty() ? -1 : open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (from < 0) {
        return false;
    }
    bool ok = false;
    if (cKJDirectory::EnsureDirectoryExists(userPath)) {
        const std::string target = HostPath(userPath);
        const int to =
            target.empty() ? -1 : open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (to >= 0) {
            std::vector<char> buffer(kCopyBufferBytes);
            ok = CopyNewFolder(from, to, 0, buffer);
            close(to);
        }
    }
    close(from);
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
            CopyTemplateFolder(templatePath, userPath);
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
