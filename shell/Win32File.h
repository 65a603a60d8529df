#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>

#include "shell/Win32Kernel.h"
#include "shell/Win32Process.h"
#include "shell/Win32Types.h"

// The Win32 file functions: opening, reading, writing and seeking files, attributes, copying,
// moving and deleting, folders, temporary names and asynchronous reads and writes. Paths are
// DOS-style in the program's encoding (UTF-8) and are converted by shell/KRNPath.h, so a path
// whose letter case differs from the file on disk finds that file. Listings are in
// shell/Win32FileFind.h.
//
// No locks: a file handle is used by one thread at a time; callers that share one serialise their
// calls. Different handles may be used on different threads. The last error is per thread.

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// Last errors of the file functions (beyond those of shell/Win32Process.h).
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD STATUS_PENDING = 0x103;

// An open file. The handle keeps its own position, which ReadFile, WriteFile and SetFilePointer
// use and move; asynchronous requests name their offset and leave it alone. Closing the last
// reference (CloseHandle) closes the file.
class FileHANDLE final : public HANDLE_Mac {
public:
    // Takes over `descriptor`; `path` is the POSIX path it was opened by.
    FileHANDLE(int descriptor, std::string path, DWORD access, DWORD flags);

    int Descriptor() const { return mDescriptor; }
    const std::string& Path() const { return mPath; }
    DWORD Access() const { return mAccess; }
    DWORD Flags() const { return mFlags; }
    bool IsOverlapped() const { return (mFlags & FILE_FLAG_OVERLAPPED) != 0; }
    uint64_t Position() const { return mPosition; }
    void SetPosition(uint64_t position) { mPosition = position; }

private:
    ~FileHANDLE() override;

    const int mDescriptor;
    const std::string mPath;
    const DWORD mAccess;
    uint64_t mPosition = 0;
    const DWORD mFlags;
};

namespace KRN {

// The file behind a handle, or null for null, INVALID_HANDLE_VALUE and other kinds of handle.
// Borrowed.
FileHANDLE* AsFileHandle(HANDLE handle);
// The Win32 error number for a POSIX error number.
DWORD Win32ErrorFromErrno(int error);
// The attribute bits of a file of this POSIX mode and name: READONLY when nobody may write it,
// HIDDEN when its name begins with ".", DIRECTORY for a folder; NORMAL (with `normalWhenPlain`)
// when none of them.
DWORD FileAttributesOf(mode_t mode, const char* name, bool normalWhenPlain);

} // namespace KRN

// Opening. Access must be exactly GENERIC_READ, GENERIC_WRITE or both; the share mode, the
// security record and the template are not used. FILE_FLAG_OVERLAPPED makes ReadFile and WriteFile
// asynchronous. Null path, a bad access or disposition, or a failure: INVALID_HANDLE_VALUE, with
// the last error ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (the folder is missing),
// ERROR_FILE_EXISTS (CREATE_NEW on an existing file), ERROR_ACCESS_DENIED or
// ERROR_INVALID_PARAMETER. On success the last error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or
// OPEN_ALWAYS found the file, else 0. New files get the permissions 0666 less the umask.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);

// The legacy forms. An HFILE is a handle; HFILE_ERROR is INVALID_HANDLE_VALUE.
typedef HANDLE HFILE;
#define HFILE_ERROR INVALID_HANDLE_VALUE
constexpr UINT OF_READ = 0;
constexpr UINT OF_WRITE = 1;
constexpr UINT OF_READWRITE = 2;
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[128];
};
// CreateFileA (path, read and write, CREATE_ALWAYS).
HFILE _lcreat(LPCSTR path, int attributes);
// An existing file, for writing (OF_WRITE), reading and writing (OF_READWRITE) or else reading.
HFILE _lopen(LPCSTR path, int mode);
// -1 for HFILE_ERROR, else CloseHandle and 0.
HFILE _lclose(HFILE file);
// Not supported: HFILE_ERROR.
HFILE OpenFile(LPCSTR path, OFSTRUCT* information, UINT style);

// Asynchronous requests: the caller's record of one, and the routine it may name.
struct OVERLAPPED {
    // STATUS_PENDING while the request runs; then 0, or the Win32 error it ended with
    // (ERROR_HANDLE_EOF for a read that found nothing at its offset).
    ULONG_PTR Internal;
    // While the request runs, the address of its MacPendingIO; then the number of bytes moved.
    ULONG_PTR InternalHigh;
    union {
        struct {
            DWORD Offset;
            DWORD OffsetHigh;
        };
        LPVOID Pointer;
    };
    // An event, or null; see ReadFileEx.
    HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;
typedef void (*LPOVERLAPPED_COMPLETION_ROUTINE)(DWORD errorCode, DWORD bytesTransferred,
                                                LPOVERLAPPED overlapped);

// Reading and writing at the handle's position, which moves by the bytes moved; `count` (when
// given) receives them. A read at or past the end of the file succeeds with 0 bytes. A handle
// opened with FILE_FLAG_OVERLAPPED goes to ReadFileEx/WriteFileEx without a routine. A null or
// invalid handle: FALSE with ERROR_INVALID_HANDLE; a failure: FALSE with its error.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD count, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD count, LPOVERLAPPED overlapped);
// Starts a read (write) of `size` bytes at the record's 64-bit offset on a handle opened with
// FILE_FLAG_OVERLAPPED; FALSE for any other handle or a null record. The caller keeps the buffer
// and the record until the request has ended. With a routine, the request joins the calling
// thread's pending list and TRUE is returned; the routine is kept, not called, and the result is
// read from the record. Without one, the record's event (when given) is reset, and set when the
// request ends; the result is FALSE with ERROR_IO_PENDING. Requests run in order on one I/O thread.
BOOL ReadFileEx(HANDLE file, LPVOID buffer, DWORD size, LPOVERLAPPED overlapped,
                LPOVERLAPPED_COMPLETION_ROUTINE routine);
BOOL WriteFileEx(HANDLE file, LPCVOID buffer, DWORD size, LPOVERLAPPED overlapped,
                 LPOVERLAPPED_COMPLETION_ROUTINE routine);

// Legacy reading and writing: the bytes moved, or -1 on failure. _lread and _hread of 0 bytes: 0.
UINT _lread(HFILE file, LPVOID buffer, UINT size);
LONG _hread(HFILE file, LPVOID buffer, LONG size);
UINT _lwrite(HFILE file, LPCSTR buffer, UINT size);
LONG _hwrite(HFILE file, LPCSTR buffer, LONG size);
// SetFilePointer with origin 0 FILE_BEGIN, 1 FILE_CURRENT, anything else FILE_END.
LONG _llseek(HFILE file, LONG offset, int origin);

// Moves the position: `distance` is 64-bit with its high half in *high when `high` is given, else
// the sign-extended 32-bit value; from the start, the position or the end, or (another method) the
// position stays. Returns the low half of the new position (*high receives the high half) with
// the last error 0. A result below 0: INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, nothing moved.
// A null or invalid handle: INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method);
// The file ends at the handle's position (cut or extended).
BOOL SetEndOfFile(HANDLE file);
// The low half of the size (the high half through `high` when given) with the last error 0;
// INVALID_FILE_SIZE with ERROR_INVALID_PARAMETER on failure.
DWORD GetFileSize(HANDLE file, LPDWORD high);
// TRUE when the file's data reached the disk.
BOOL FlushFileBuffers(HANDLE file);

// Names and attributes.
// Deletes a file (or an empty folder).
BOOL DeleteFileA(LPCSTR path);
// FileAttributesOf with NORMAL; INVALID_FILE_ATTRIBUTES when the path does not exist.
DWORD GetFileAttributesA(LPCSTR path);
// Only READONLY is applied: with it every write permission is taken away, without it (or with
// NORMAL) the owner may write again. FALSE when the path does not exist or cannot be changed.
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
// Copies the file's data and permissions. The copy is written to a temporary file in the
// destination's folder and renamed over the destination, so a copy that fails leaves the old
// destination as it was. FALSE for a null path, a missing source, a folder on either side, an
// existing destination with `failIfExists`, or a failure. No last error is set.
BOOL CopyFileA(LPCSTR source, LPCSTR destination, BOOL failIfExists);
// Renames the file or folder; a destination that exists makes it fail. Across file systems a
// file is copied (CopyFileA, failing if it exists) and the source deleted after a copy that
// succeeded. Renaming to another letter case of the same name works. No last error is set.
BOOL MoveFileA(LPCSTR source, LPCSTR destination);
// The path unchanged when it fits (its length), else the size needed; 0 for null arguments.
DWORD GetLongPathNameA(LPCSTR path, LPSTR buffer, DWORD size);
DWORD GetShortPathNameA(LPCSTR path, LPSTR buffer, DWORD size); // 0

// Folders. Sizes count bytes with the terminator; results the length without it, or the size
// needed (length + 1) when the buffer is too small, in which case nothing is written.
// The current folder, DOS-style; 0 on failure.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// A name that starts with a separator, a drive letter and a separator, or a folder token is
// already absolute and comes back unchanged; any other is put after the current folder and "\".
// `filePart` (when given) points after the last separator of the text written. 0 for null names.
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart);
// Makes the folder and its missing parents; TRUE when the folder exists afterwards.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
// Removes an empty folder: TRUE with the last error 0. FALSE with ERROR_PATH_NOT_FOUND for null,
// ERROR_INVALID_PARAMETER when the path is not a folder, ERROR_ACCESS_DENIED when it is not empty
// or in use, else ERROR_GEN_FAILURE.
BOOL RemoveDirectoryA(LPCSTR path);
// Not supported: FALSE. Callers are written for folders that cannot be removed this way.
BOOL RemoveDirectoryW(LPCWSTR path);
// The temporary folder (shell/KRNPath.h), made when missing, DOS-style and ending in "\".
DWORD GetTempPathA(DWORD size, LPSTR buffer);
// Writes "<path>\<up to 3 characters of prefix><at least 4 hexadecimal digits>.TMP" (no "\" added when
// the path ends in one) into `buffer` of MAX_PATH bytes. A non-zero `unique` is the number, all of its
// digits, and nothing is created; it is returned. With 0 the numbers 1 to 31999 are tried, the
// first free name is created as an empty file and its number returned. 0 for null arguments, a
// name that does not fit MAX_PATH, a failure or no free number.
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR buffer);

// The volume of the path (of the current folder when the path is null or does not exist): one
// sector per cluster of the file system's block size, its free blocks (those the caller may use)
// and its total blocks, each at most 0xFFFFFFFF. A null output or a failure: FALSE,
// ERROR_INVALID_PARAMETER.
BOOL GetDiskFreeSpaceA(LPCSTR path, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters);
// Bytes free to the caller (reported for both free values) and in all, for each output given.
BOOL GetDiskFreeSpaceExA(LPCSTR path, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree);
// There are no drive letters: DRIVE_UNKNOWN (0), and 0 for the two others.
UINT GetDriveTypeA(LPCSTR root);
DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer);
BOOL GetVolumeInformationA(LPCSTR root, LPSTR name, DWORD nameSize, LPDWORD serial, LPDWORD maximumNameLength,
                           LPDWORD flags, LPSTR fileSystemName, DWORD fileSystemNameSize);
