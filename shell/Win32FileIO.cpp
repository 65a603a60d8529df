/*
 * Reads, writes, seeks in and measures the files behind FileHANDLE objects. The position is kept
 * in the FileHANDLE and not in the kernel: SetFilePointer sets it, Transfer hands it to pread or
 * pwrite and moves it on, and SetEndOfFile cuts the file there. The _l and _h calls are wrappers
 * that fold a BOOL and a count into one number, with -1 for failure. Handles opened as overlapped
 * leave for ReadFileEx or WriteFileEx before Transfer is reached.
 */
#include "shell/Win32File.h"

#include <cerrno>
#include <cstdint>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

#include "shell/Win32Process.h"

using KRN::AsFileHandle;

namespace {

constexpr uint64_t kLargestOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Moves `size` bytes at the handle's position with pread or pwrite, as far as they go; the
// position and *count follow the bytes moved, also when a failure stops it.
template <typename Move> BOOL Transfer(FileHANDLE* file, size_t size, LPDWORD count, Move move) {
    // The count is cleared before the first check so that a refused call reports 0 bytes.
    if (count)
        *count = 0;
    const uint64_t start = file->Position();
    // The test subtracts because start + size could overflow. At a start equal to kLargestOffset a
    // size of 0 passes and a size of 1 is refused.
    if (start > kLargestOffset - size)
        return Fail(ERROR_INVALID_PARAMETER);
    size_t done = 0;
    int error = 0;
    // One call may move less than was asked for. If the first moves 100 of 300 bytes, the next
    // begins at byte 100 of the buffer and at start + 100 in the file.
    while (done < size) {
        const ssize_t moved = move(done, static_cast<off_t>(start + done));
        // A signal came before any byte was moved, so the same piece is tried again.
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0) {
            error = errno;
            break;
        }
        // Without this exit a read at the end of the file would loop for ever.
        if (moved == 0)
            break;
        done += static_cast<size_t>(moved);
    }
    file->SetPosition(start + done);
    if (count)
        *count = static_cast<DWORD>(done);
    return error ? Fail(KRN::Win32ErrorFromErrno(error)) : TRUE;
}

} // namespace

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD count, LPOVERLAPPED overlapped) {
    FileHANDLE* file = AsFileHandle(handle);
    if (!file)
        return Fail(ERROR_INVALID_HANDLE);
    if (file->IsOverlapped())
        return ReadFileEx(handle, buffer, size, overlapped, nullptr);
    char* bytes = static_cast<char*>(buffer);
    // The end of the file ends the read; Win32 reports that as success with the bytes read, 0 at
    // the end itself, and callers stop on a count of 0.
    return Transfer(file, size, count, [&](size_t done, off_t offset) {
        return pread(file->Descriptor(), bytes + done, size - done, offset);
    });
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD count, LPOVERLAPPED overlapped) {
    FileHANDLE* file = AsFileHandle(handle);
    if (!file)
        return Fail(ERROR_INVALID_HANDLE);
    if (file->IsOverlapped())
        return WriteFileEx(handle, buffer, size, overlapped, nullptr);
    const char* bytes = static_cast<const char*>(buffer);
    return Transfer(file, size, count, [&](size_t done, off_t offset) {
        return pwrite(file->Descriptor(), bytes + done, size - done, offset);
    });
}

UINT _lread(HFILE file, LPVOID buffer, UINT size) {
    // A size of 0 returns before the handle is looked at, so even a bad handle gives 0 here.
    if (size == 0)
        return 0;
    DWORD count = 0;
    return ReadFile(file, buffer, size, &count, nullptr) ? count : static_cast<UINT>(-1);
}

LONG _hread(HFILE file, LPVOID buffer, LONG size) {
    if (size == 0)
        return 0;
    if (size < 0)
        return -1;
    DWORD count = 0;
    return ReadFile(file, buffer, static_cast<DWORD>(size), &count, nullptr) ? static_cast<LONG>(count) : -1;
}

LONG _hwrite(HFILE file, LPCSTR buffer, LONG size) {
    if (size < 0)
        return -1;
    // A size of 0 still goes to WriteFile, so a bad handle gives -1 where _hread would give 0.
    DWORD count = 0;
    return WriteFile(file, buffer, static_cast<DWORD>(size), &count, nullptr) ? static_cast<LONG>(count) : -1;
}

UINT _lwrite(HFILE file, LPCSTR buffer, UINT size) {
    DWORD count = 0;
    return WriteFile(file, buffer, size, &count, nullptr) ? count : static_cast<UINT>(-1);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    // An origin other than 0 or 1 counts from the end of the file.
    const DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
    return static_cast<LONG>(SetFilePointer(file, offset, nullptr, method));
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG high, DWORD method) {
    FileHANDLE* file = AsFileHandle(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high half the two parts form one signed 64-bit distance. The low half goes through
    // uint32_t so that its sign does not spread over the high bits: -1 and -16 give
    // 0xFFFFFFFFFFFFFFF0, which is -16. Without a high half the distance is an ordinary signed
    // 32-bit number.
    const int64_t move =
        high ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) |
                                    static_cast<uint32_t>(distance))
             : static_cast<int64_t>(distance);
    int64_t base = 0;
    switch (method) {
    case FILE_BEGIN:
        break;
    case FILE_CURRENT:
        base = static_cast<int64_t>(file->Position());
        break;
    case FILE_END: {
        struct stat info;
        if (fstat(file->Descriptor(), &info) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        base = info.st_size;
        break;
    }
    default:
        base = static_cast<int64_t>(file->Position());
        break;
    }
    int64_t position = 0;
    // An unknown method ignores the distance, keeps the position and succeeds, so the call acts as
    // a query.
    if (method > FILE_END) {
        position = base;
    } else if (__builtin_add_overflow(base, move, &position)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // The new position is stored only after this check, so a failed seek leaves the old one in
    // place.
    if (position < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    file->SetPosition(static_cast<uint64_t>(position));
    if (high)
        *high = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    // A position whose low half is 0xFFFFFFFF returns the same value as INVALID_SET_FILE_POINTER.
    // Callers tell the two apart by the last error, so it must be cleared here.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

BOOL SetEndOfFile(HANDLE handle) {
    FileHANDLE* file = AsFileHandle(handle);
    if (!file)
        return Fail(ERROR_INVALID_HANDLE);
    if (file->Position() > kLargestOffset)
        return Fail(ERROR_INVALID_PARAMETER);
    // A shorter file grows to the position and the gap reads as zeros; a longer one loses its
    // tail. The position itself does not move.
    if (ftruncate(file->Descriptor(), static_cast<off_t>(file->Position())) != 0)
        return Fail(errno == EINVAL || errno == EBADF ? ERROR_ACCESS_DENIED
                                                      : KRN::Win32ErrorFromErrno(errno));
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD high) {
    FileHANDLE* file = AsFileHandle(handle);
    struct stat info;
    if (!file || fstat(file->Descriptor(), &info) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_SIZE;
    }
    // A size of 0x140000000 puts 1 in *high and returns 0x40000000. As with SetFilePointer, the
    // cleared last error marks a low half of 0xFFFFFFFF as a real size.
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (high)
        *high = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE handle) {
    FileHANDLE* file = AsFileHandle(handle);
    if (!file)
        return Fail(ERROR_INVALID_HANDLE);
    return fsync(file->Descriptor()) == 0 ? TRUE : Fail(KRN::Win32ErrorFromErrno(errno));
}
