/*
 * Opens files as Win32 handles, and translates errno values and POSIX modes into Win32 errors and
 * attributes for the other file calls. CreateFileA checks its arguments, converts the path, takes
 * one branch for a new file and one for an existing file, and wraps the descriptor in a
 * FileHANDLE. That object owns the descriptor from then on and closes it in its destructor.
 * _lcreat and _lopen are CreateFileA with most arguments fixed.
 */
#include "shell/Win32File.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/KRNPath.h"
#include "shell/Win32Process.h"

FileHANDLE::FileHANDLE(int descriptor, std::string path, DWORD access, DWORD flags)
    : mDescriptor(descriptor), mPath(std::move(path)), mAccess(access), mFlags(flags) {}

FileHANDLE::~FileHANDLE() {
    close(mDescriptor);
}

namespace KRN {

FileHANDLE* AsFileHandle(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    // INVALID_HANDLE_VALUE is not the address of an object, so it has to be turned away before the
    // cast reads through the pointer. A live handle of another kind gives null here.
    return dynamic_cast<FileHANDLE*>(handle);
}

DWORD Win32ErrorFromErrno(int error) {
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    // An errno without a closer match, such as EIO, still becomes an error and not ERROR_SUCCESS.
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The name must be the last part of the path, as only its first characters are tested; null skips
// the hidden test. Mode 0444 with ".profile" gives READONLY and HIDDEN together.
DWORD FileAttributesOf(mode_t mode, const char* name, bool normalWhenPlain) {
    DWORD attributes = 0;
    // Win32's read-only file is one that cannot be written at all, which is what taking away
    // every write permission (SetFileAttributesA) makes of it.
    if ((mode & 0222) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // A name that begins with "." is hidden, but "." and ".." are the folders themselves.
    const bool dots =
        name && name[0] == '.' &&
        (name[1] == '\0' || name[1] == '/' || (name[1] == '.' && (name[2] == '\0' || name[2] == '/')));
    if (name && name[0] == '.' && !dots)
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (S_ISDIR(mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // FILE_ATTRIBUTE_NORMAL is valid only when it stands alone, so it is used just when no other
    // bit was set.
    if (attributes == 0 && normalWhenPlain)
        attributes = FILE_ATTRIBUTE_NORMAL;
    return attributes;
}

} // namespace KRN

namespace {

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// The access value must match as a whole: 0, or a generic right with another bit added, is
// refused.
bool OpenFlagsOf(DWORD access, int* flags) {
    switch (access) {
    case GENERIC_READ:
        *flags = O_RDONLY;
        return true;
    case GENERIC_WRITE:
        *flags = O_WRONLY;
        return true;
    case GENERIC_READ | GENERIC_WRITE:
        *flags = O_RDWR;
        return true;
    default:
        return false;
    }
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags,
                   HANDLE) {
    int openFlags = 0;
    // The dispositions are consecutive numbers from CREATE_NEW to TRUNCATE_EXISTING, so a range
    // test covers them.
    if (!path || !OpenFlagsOf(access, &openFlags) || disposition < CREATE_NEW ||
        disposition > TRUNCATE_EXISTING)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string posix;
    if (!KRN::ConvertDOSPath(path, kProgramPathEncoding, kProgramPathEncoding, KRN::CaseMatch::kWholePath,
                             &posix))
        return Fail(ERROR_PATH_NOT_FOUND);
    openFlags |= O_CLOEXEC;

    struct stat info;
    const bool found = stat(posix.c_str(), &info) == 0;
    // A read-only open of a folder would succeed in POSIX, so folders are refused before it is
    // tried.
    if (found && S_ISDIR(info.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    bool existed = found;
    int descriptor = -1;
    if (!existed) {
        const size_t slash = posix.rfind('/');
        // The slash is kept so that "/x" gives "/" and not an empty name. Testing the folder first
        // separates a missing folder (ERROR_PATH_NOT_FOUND) from a missing file in a folder that
        // exists (ERROR_FILE_NOT_FOUND).
        const std::string folder = slash == std::string::npos ? "." : posix.substr(0, slash + 1);
        if (!IsFolder(folder))
            return Fail(ERROR_PATH_NOT_FOUND);
        if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)
            return Fail(ERROR_FILE_NOT_FOUND);
        // With O_EXCL a descriptor from this open belongs to a file that is new and empty, so this
        // branch needs no truncation.
        descriptor = open(posix.c_str(), openFlags | O_CREAT | O_EXCL, 0666);
        // Made by someone else since the look-up: carry on as with a file that was there.
        if (descriptor < 0 && errno == EEXIST && disposition != CREATE_NEW)
            existed = true;
        else if (descriptor < 0)
            return Fail(KRN::Win32ErrorFromErrno(errno));
    }
    if (existed) {
        if (disposition == CREATE_NEW)
            return Fail(ERROR_FILE_EXISTS);
        // The open does not wait for the other end of a FIFO (nor for a device), as a Win32 open of a pipe
        // does not: a FIFO without a reader cannot be opened for writing. Reads and writes then wait as
        // on any handle.
        descriptor = open(posix.c_str(), openFlags | O_NONBLOCK);
        if (descriptor < 0)
            return Fail(KRN::Win32ErrorFromErrno(errno));
        const int statusFlags = fcntl(descriptor, F_GETFL);
        if (statusFlags == -1 || fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) == -1) {
            // The error is saved first because close may overwrite errno.
            const int error = errno;
            close(descriptor);
            return Fail(KRN::Win32ErrorFromErrno(error));
        }
        // The file is cut only after the open has succeeded. ftruncate reports a descriptor that
        // is not open for writing as EINVAL or EBADF, so TRUNCATE_EXISTING with GENERIC_READ ends
        // in ERROR_ACCESS_DENIED.
        if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) &&
            ftruncate(descriptor, 0) != 0) {
            const int error = errno;
            close(descriptor);
            return Fail(error == EINVAL || error == EBADF ? ERROR_ACCESS_DENIED
                                                          : KRN::Win32ErrorFromErrno(error));
        }
    }
    // The last error is set on success too: with CREATE_ALWAYS and OPEN_ALWAYS it is how callers
    // learn that the file was already there.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return new FileHANDLE(descriptor, std::move(posix), access, flags);
}

HFILE _lcreat(LPCSTR path, int) {
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Only the two lowest bits of the mode choose the access; a value that is neither write nor
// read-write opens for reading.
HFILE _lopen(LPCSTR path, int mode) {
    DWORD access = GENERIC_READ;
    if ((mode & 3) == OF_WRITE)
        access = GENERIC_WRITE;
    else if ((mode & 3) == OF_READWRITE)
        access = GENERIC_READ | GENERIC_WRITE;
    return CreateFileA(path, access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// HFILE is a pointer here, so the zero that means success is a null pointer.
HFILE _lclose(HFILE file) {
    if (file == HFILE_ERROR)
        return HFILE_ERROR;
    CloseHandle(file);
    return nullptr;
}

HFILE OpenFile(LPCSTR, OFSTRUCT*, UINT) {
    return HFILE_ERROR;
}
