#include "shell/Win32File.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/KRNPath.h"
#include "shell/KRNPathFiles.h"
#include "shell/internal/AsciiCase.h"

namespace {

constexpr size_t kCopyBufferSize = 16 * 1024;

// Fails when `to` exists, also when it appears at the last moment.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link is made only where no name exists.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

bool SameSpellingIgnoringCase(const std::string& first, const std::string& second) {
    if (first.size() != second.size())
        return false;
    for (size_t i = 0; i < first.size(); ++i) {
        if (KRN::internal::LowerAscii(first[i]) != KRN::internal::LowerAscii(second[i]))
            return false;
    }
    return true;
}

// The destination as it is on disk when it exists (in any letter case), else as asked.
bool DestinationPath(LPCSTR destination, std::string* asked, std::string* onDisk) {
    XFSRef target;
    if (DOSPath2XFSRef(destination, &target) != kHostNoError)
        return false;
    *asked = target.parent.path + "/" + target.name;
    *onDisk = KRN::ResolvePathCase(*asked);
    return true;
}

} // namespace

BOOL CopyFileA(LPCSTR source, LPCSTR destination, BOOL failIfExists) {
    if (!source || !destination)
        return FALSE;
    std::string from;
    if (!KRN::ConvertDOSPath(source, kProgramPathEncoding, kProgramPathEncoding, KRN::CaseMatch::kWholePath,
                             &from))
        return FALSE;
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FALSE;
    struct stat sourceInfo;
    std::string asked, to;
    struct stat destinationInfo;
    bool exists = false;
    bool ok = fstat(in, &sourceInfo) == 0 && !S_ISDIR(sourceInfo.st_mode) &&
              DestinationPath(destination, &asked, &to);
    if (ok) {
        exists = stat(to.c_str(), &destinationInfo) == 0;
        ok = !(exists && (S_ISDIR(destinationInfo.st_mode) || failIfExists));
    }
    if (!ok) {
        close(in);
        return FALSE;
    }

    // The old destination stays untouched until the copy is complete: the data go to a new file
    // beside it, which then takes its place in one rename.
    const size_t slash = to.rfind('/');
    std::string temporary = to.substr(0, slash + 1) + ".vxcopy-XXXXXX";
    const int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        close(in);
        return FALSE;
    }
    char buffer[kCopyBufferSize];
    ok = fchmod(out, sourceInfo.st_mode & 0777) == 0 &&
         FSCopyFork(in, out, buffer, sizeof buffer) == kHostNoError;
    // Data that replace a file reach the disk before the rename, so that a crash cannot leave the
    // destination empty.
    if (ok && exists)
        ok = fdatasync(out) == 0;
    ok = close(out) == 0 && ok;
    close(in);
    if (ok)
        ok = failIfExists ? RenameNoReplace(temporary, to) : rename(temporary.c_str(), to.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok ? TRUE : FALSE;
}

BOOL MoveFileA(LPCSTR source, LPCSTR destination) {
    if (!source || !destination)
        return FALSE;
    XFSRef origin;
    if (DOSPath2XFSRef(source, &origin) != kHostNoError)
        return FALSE;
    const std::string from = KRN::ResolvePathCase(origin.parent.path + "/" + origin.name);
    std::string asked, to;
    struct stat fromInfo, toInfo;
    if (lstat(from.c_str(), &fromInfo) != 0 || !DestinationPath(destination, &asked, &to))
        return FALSE;
    if (lstat(to.c_str(), &toInfo) == 0) {
        // The same file under another letter case: the rename changes only the spelling.
        const bool sameFile = fromInfo.st_dev == toInfo.st_dev && fromInfo.st_ino == toInfo.st_ino;
        if (sameFile && SameSpellingIgnoringCase(from, to))
            return rename(from.c_str(), asked.c_str()) == 0 ? TRUE : FALSE;
        return FALSE;
    }
    if (RenameNoReplace(from, asked))
        return TRUE;
    if (errno != EXDEV)
        return FALSE;
    // Another file system: copy, and delete the source only once the copy is complete.
    if (!CopyFileA(source, destination, TRUE))
        return FALSE;
    DeleteFileA(source);
    return TRUE;
}
