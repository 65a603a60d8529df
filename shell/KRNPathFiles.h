#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// File references and the file helpers that the Win32 file functions build on. Paths given to the
// "Mac path" forms are POSIX paths in the program's encoding (UTF-8); the DOS forms convert first
// (shell/KRNPath.h). Every look-up resolves letter case (shell/KRNPathCase.h). Any thread.
//
// Results are host result codes: 0 for success, a negative number for the failure.

constexpr int32_t kHostNoError = 0;
constexpr int32_t kHostIOError = -36;
constexpr int32_t kHostFileNotFound = -43;
constexpr int32_t kHostDuplicateName = -48;
constexpr int32_t kHostParamError = -50;
constexpr int32_t kHostPermissionError = -54;
constexpr int32_t kHostOutOfMemory = -108;

// A file or folder that existed when the reference was made: its absolute POSIX path, with letter
// case as found on disk.
struct FSRef {
    std::string path;
};

// A file that may not exist yet: the folder that holds it, which exists, and its name (UTF-8, one
// component of at most 255 bytes).
struct XFSRef {
    FSRef parent;
    std::string name;
};

namespace KRN {

// The host result code for a POSIX error number.
int32_t HostErrorFromErrno(int error);

} // namespace KRN

// The program's executable, whose folder the shell makes the current folder. kHostParamError for a
// null argument.
int32_t GetMyBundleFSRef(FSRef* ref);
// The reference of an existing path and whether it is a folder (either output may be null; both
// are written only on success).
int32_t MacPath2FSRef(const char* path, FSRef* ref, bool* isFolder);
int32_t DOSPath2FSRef(const char* dosPath, FSRef* ref, bool* isFolder);
// Makes a folder the process's current folder, handing back the one before when `previous` is
// given. kHostParamError when the reference is not a folder.
int32_t FSRefSetCurrentDirectory(const FSRef& folder, FSRef* previous);

// Splits a path at its last "/" (one trailing "/" is dropped first; without a "/" the folder is
// ".") and makes the folder's reference. kHostParamError when the folder is not a folder or the
// name is empty or longer than 255 bytes; the folder's look-up error when it does not exist.
int32_t MacPath2XFSRef(const char* path, XFSRef* ref);
int32_t DOSPath2XFSRef(const char* dosPath, XFSRef* ref);
// The name, terminated, in `size` bytes; kHostParamError when it does not fit.
int32_t XFSRefGetFilename(const XFSRef& ref, char* buffer, size_t size);
// The reference of the named file, which must exist (its name may differ in letter case).
int32_t XFSRefGetFSRef(const XFSRef& ref, FSRef* file);
// Creates the named file, empty, with the POSIX permission `mode` (0: 0666), both less the
// process's umask. kHostDuplicateName when something of that name exists. `file` may be null.
int32_t XFSRefCreateFile(const XFSRef& ref, FSRef* file, uint32_t mode);

// Makes the destination a copy of the whole source, from the start of both, whatever their
// positions. The kernel copies when it can (copy_file_range); otherwise the data go through
// `buffer`. kHostParamError for a null buffer or a size of 0; else the first read or write error.
int32_t FSCopyFork(int sourceDescriptor, int destinationDescriptor, void* buffer, size_t bufferSize);

// Makes a folder and its missing parents (mode 0777 less the umask). True when the folder exists
// afterwards; false for a null path and for a relative path of one component that cannot be made.
bool MacCreateDirectories(const char* path);
