/*
 * Turns paths into file references and runs the operations built on them, reporting most failures
 * as host result codes. The DOS forms convert the path and hand it to the Mac forms. MacPath2FSRef
 * resolves letter case and checks existence; an XFSRef goes through it for its parent folder when
 * made, and for the whole path when the file itself is looked up. Relative paths are completed
 * from the process's current folder, so FSRefSetCurrentDirectory changes what later ones mean.
 */
#include "shell/KRNPathFiles.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/KRNPath.h"
#include "shell/KRNPathCalls.h"

namespace KRN {

int32_t HostErrorFromErrno(int error) {
    // An errno without a case, such as ENOSPC, becomes kHostIOError, and 0 becomes kHostNoError,
    // so pass only the errno of a call that has just failed.
    switch (error) {
    case 0:
        return kHostNoError;
    // ENOTDIR arises when a path runs through a plain file, as "a.txt/b" does; nothing can exist
    // there, so it counts as not found.
    case ENOENT:
    case ENOTDIR:
        return kHostFileNotFound;
    case EEXIST:
    case ENOTEMPTY:
        return kHostDuplicateName;
    case EACCES:
    case EPERM:
    case EROFS:
        return kHostPermissionError;
    case EINVAL:
    case ENAMETOOLONG:
        return kHostParamError;
    case ENOMEM:
        return kHostOutOfMemory;
    default:
        return kHostIOError;
    }
}

} // namespace KRN

namespace {

constexpr size_t kMaxNameBytes = 255;

// Prefixes the current folder; the path comes back unchanged when that folder cannot be read.
std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder))
        return path;
    if (path.empty() || path == ".")
        return folder;
    // getcwd gives just "/" at the root, where folder[1] is the terminator: "a" then becomes "/a"
    // and not "//a".
    return std::string(folder) + (folder[1] ? "/" : "") + path;
}

bool MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    struct stat info;
    // EEXIST also covers a plain file of that name, hence the stat. Accepting an existing folder
    // lets two threads make the same path at once. errno is tested first because stat may
    // overwrite it.
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int32_t GetMyBundleFSRef(FSRef* ref) {
    if (!ref)
        return kHostParamError;
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return KRN::HostErrorFromErrno(errno);
    // readlink does not terminate the text, so its returned length sets the end.
    ref->path.assign(path, static_cast<size_t>(length));
    return kHostNoError;
}

int32_t MacPath2FSRef(const char* path, FSRef* ref, bool* isFolder) {
    if (!path)
        return kHostParamError;
    const std::string resolved = KRN::ResolvePathCase(path);
    struct stat info;
    if (stat(resolved.c_str(), &info) != 0)
        return KRN::HostErrorFromErrno(errno);
    if (ref)
        ref->path = Absolute(resolved);
    if (isFolder)
        *isFolder = S_ISDIR(info.st_mode);
    return kHostNoError;
}

int32_t DOSPath2FSRef(const char* dosPath, FSRef* ref, bool* isFolder) {
    std::string path;
    if (!KRN::ConvertDOSPath(dosPath, kProgramPathEncoding, kProgramPathEncoding, KRN::CaseMatch::kWholePath,
                             &path))
        return kHostParamError;
    return MacPath2FSRef(path.c_str(), ref, isFolder);
}

int32_t FSRefSetCurrentDirectory(const FSRef& folder, FSRef* previous) {
    struct stat info;
    if (stat(folder.path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return kHostParamError;
    // Taken before the change, since afterwards "." would name the new folder.
    FSRef before{Absolute(".")};
    if (internal_chdir(folder.path.c_str()) != 0)
        return KRN::HostErrorFromErrno(errno);
    if (previous)
        *previous = std::move(before);
    return kHostNoError;
}

int32_t MacPath2XFSRef(const char* path, XFSRef* ref) {
    if (!path || !ref)
        return kHostParamError;
    std::string copy(path);
    if (copy.size() > 1 && copy.back() == '/')
        copy.pop_back();
    const size_t slash = copy.rfind('/');
    // "a/b" gives folder "a" and name "b", "/b" gives "/" and "b", and "b" gives "." and "b". The
    // path "/" leaves an empty name and is refused below.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : copy.substr(0, slash);
    const std::string name = slash == std::string::npos ? copy : copy.substr(slash + 1);
    if (name.empty() || name.size() > kMaxNameBytes)
        return kHostParamError;
    FSRef parent;
    bool isFolder = false;
    if (const int32_t error = MacPath2FSRef(folder.c_str(), &parent, &isFolder); error != kHostNoError)
        return error;
    if (!isFolder)
        return kHostParamError;
    ref->parent = std::move(parent);
    ref->name = name;
    return kHostNoError;
}

int32_t DOSPath2XFSRef(const char* dosPath, XFSRef* ref) {
    std::string path;
    // The name keeps the spelling asked for; XFSRefGetFSRef finds the file whatever its case.
    if (!KRN::ConvertDOSPath(dosPath, kProgramPathEncoding, kProgramPathEncoding, KRN::CaseMatch::kParentOnly,
                             &path))
        return kHostParamError;
    return MacPath2XFSRef(path.c_str(), ref);
}

int32_t XFSRefGetFilename(const XFSRef& ref, char* buffer, size_t size) {
    // A size equal to the name's length is refused too, as the terminator needs one more byte: a
    // 255-byte name needs 256.
    if (!buffer || ref.name.size() >= size)
        return kHostParamError;
    std::memcpy(buffer, ref.name.c_str(), ref.name.size() + 1);
    return kHostNoError;
}

int32_t XFSRefGetFSRef(const XFSRef& ref, FSRef* file) {
    return MacPath2FSRef((ref.parent.path + "/" + ref.name).c_str(), file, nullptr);
}

int32_t XFSRefCreateFile(const XFSRef& ref, FSRef* file, uint32_t mode) {
    const std::string path = ref.parent.path + "/" + ref.name;
    // O_EXCL makes the existence check and the creation one step, so an existing file is never
    // opened or emptied; EEXIST comes back as kHostDuplicateName.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? mode : 0666);
    if (descriptor < 0)
        return KRN::HostErrorFromErrno(errno);
    close(descriptor);
    if (file)
        file->path = path;
    return kHostNoError;
}

bool MacCreateDirectories(const char* path) {
    if (!path)
        return false;
    std::string folder(path);
    if (folder.empty() || folder == "/")
        return true;
    // The whole path is tried first, so one mkdir is enough when the parents exist. Only ENOENT, a
    // missing parent, leads on to the loop.
    if (MakeFolder(folder))
        return true;
    if (errno != ENOENT)
        return false;
    if (folder.back() == '/')
        folder.pop_back();
    if (folder.find('/', 1) == std::string::npos)
        return false;
    // Every prefix that ends before a "/", then the whole path.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        if (!MakeFolder(folder.substr(0, slash)))
            return false;
    }
    // For "a/b/c" the loop has made "a" and "a/b", and this makes "a/b/c". The search starts at
    // index 1 so that a leading "/" yields no empty prefix.
    return MakeFolder(folder);
}
