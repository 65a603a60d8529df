/*
 * Answers questions about files by path and creates, changes, copies and removes them, without
 * using the state of an open file object. Most of the work goes to Win32-style calls, while times
 * come from the host's stat after the path is converted. The path methods split a path into local
 * texts and fill the caller's text only on success. Failure is reported in the return value:
 * false, -1 for a length, 0 for a time or free space.
 */
#include <string>

#include <sys/stat.h>

#include "files/KJFile.h"
#include "files/KJPathFunctions.h"
#include "files/internal/KJFileHost.h"
#include "shell/KRNPath.h"
#include "shell/Win32FileFind.h"
#include "shell/Win32Kernel.h"

namespace {

constexpr DWORD kHostArchive = 0x20;
constexpr DWORD kHostSystem = 0x04;

bool HasLinkExtension(const cIVXString& path) {
    cKJString extension;
    Splitpath(path, nullptr, nullptr, nullptr, &extension);
    return extension.IsEqual(".lnk", cIVXString::kIgnoreCase);
}

} // namespace

bool cKJFile::FileExists(const cIVXString& path) {
    return GetFileAttributesA(path.ToChar()) != INVALID_FILE_ATTRIBUTES;
}

bool cKJFile::FileCreate(const cIVXString& path, bool truncate) {
    SECURITY_ATTRIBUTES security = {12, nullptr, FALSE};
    // Cutting the file needs write access; a plain creation asks only for read access, so that it also
    // succeeds on an existing file that may not be written.
    const DWORD access = truncate ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    // OPEN_ALWAYS opens an existing file or creates a missing one, so without `truncate` an
    // existing file keeps its content and the call still succeeds.
    HANDLE handle = CreateFileA(path.ToChar(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    // The file is cut at the pointer, so the pointer must be at 0 before SetEndOfFile.
    if (truncate)
        ok = SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(handle);
    CloseHandle(handle);
    return ok;
}

// Takes the size from the directory entry, so the file is not opened here. Only the low 32 bits
// are used.
int32_t cKJFile::GetLength(const cIVXString& path) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path.ToChar(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return -1;
    FindClose(search);
    return static_cast<int32_t>(data.nFileSizeLow);
}

// True only if every requested test holds; with no tests it just reports that the path exists.
// Asking for kAttributeWritable and kAttributeHidden on a hidden read-only file gives false,
// because the first test wants the read-only bit clear.
bool cKJFile::GetAttribute(const cIVXString& path, uint32_t tests) {
    const DWORD attributes = GetFileAttributesA(path.ToChar());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    struct Test {
        uint32_t bit;
        DWORD hostBit;
        bool whenSet;
    };
    static constexpr Test kTests[] = {
        {kAttributeWritable, FILE_ATTRIBUTE_READONLY, false},
        {kAttributeDirectory, FILE_ATTRIBUTE_DIRECTORY, true},
        {kAttributeArchive, kHostArchive, true},
        {kAttributeHidden, FILE_ATTRIBUTE_HIDDEN, true},
        {kAttributeSystem, kHostSystem, true},
        {kAttributeReadOnly, FILE_ATTRIBUTE_READONLY, true},
    };
    for (const Test& test : kTests) {
        if ((tests & test.bit) && ((attributes & test.hostBit) != 0) != test.whenSet)
            return false;
    }
    // A link is recognised by its extension alone, whatever its case, and kAttributeNoLinkTest
    // switches this test off.
    if ((tests & kAttributeLink) && !(tests & kAttributeNoLinkTest) && !HasLinkExtension(path))
        return false;
    return true;
}

bool cKJFile::SetAttribute(const cIVXString& path, uint32_t bits, bool on) {
    const DWORD attributes = GetFileAttributesA(path.ToChar());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // Being a directory or a link cannot be switched by an attribute. One such bit rejects the
    // whole request before anything is changed.
    if (bits & (kAttributeDirectory | kAttributeLink))
        return false;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is taken out while bits are combined
    // and put back at the end if no other bit is left.
    DWORD changed = attributes & ~FILE_ATTRIBUTE_NORMAL;
    auto apply = [&changed](DWORD hostBit, bool set) {
        changed = set ? changed | hostBit : changed & ~hostBit;
    };
    if (bits & kAttributeWritable)
        apply(FILE_ATTRIBUTE_READONLY, !on);
    if (bits & kAttributeArchive)
        apply(kHostArchive, on);
    if (bits & kAttributeHidden)
        apply(FILE_ATTRIBUTE_HIDDEN, on);
    if (bits & kAttributeSystem)
        apply(kHostSystem, on);
    // Runs after the kAttributeWritable step on the same host bit, so it decides when both are
    // requested: with `on` true the file ends up read-only.
    if (bits & kAttributeReadOnly)
        apply(FILE_ATTRIBUTE_READONLY, on);
    // Nothing would change, so the host call is skipped.
    if (changed == (attributes & ~FILE_ATTRIBUTE_NORMAL))
        return true;
    return SetFileAttributesA(path.ToChar(), changed == 0 ? FILE_ATTRIBUTE_NORMAL : changed);
}

int64_t cKJFile::GetTime(const cIVXString& path, TimeType which) {
    std::string posixPath;
    struct stat status;
    // stat knows no drive letters or backslashes, so the path is first converted to its host form.
    // A failed conversion and a missing file both give 0.
    if (!KRN::ConvertDOSPath(path.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                             KRN::CaseMatch::kWholePath, &posixPath) ||
        ::stat(posixPath.c_str(), &status) != 0)
        return 0;
    switch (which) {
    case kTimeCreation:
        return status.st_ctime;
    case kTimeModification:
        return status.st_mtime;
    case kTimeAccess:
        return status.st_atime;
    }
    return 0;
}

// Finds out by trying. An existing file is opened for writing without being cut; a missing one is
// created and removed again, so the probe briefly leaves an empty file in the folder.
bool cKJFile::IsFileWritable(const cIVXString& path) {
    if (FileExists(path)) {
        cKJFile file(path);
        return file.Open(kAccessWrite, kOpenExisting, kShareRead);
    }
    if (!FileCreate(path, false))
        return false;
    Remove(path);
    return true;
}

bool cKJFile::Remove(const cIVXString& path) {
    return DeleteFileA(path.ToChar());
}

bool cKJFile::Rename(const cIVXString& from, const cIVXString& to) {
    return MoveFileA(from.ToChar(), to.ToChar());
}

bool cKJFile::Copy(const cIVXString& source, const cIVXString& target, bool overwrite) {
    // The host's last argument means "fail if the target exists", the opposite of `overwrite`.
    return CopyFileA(source.ToChar(), target.ToChar(), overwrite ? FALSE : TRUE);
}

bool cKJFile::GetPathExtension(const cIVXString& path, cIVXString& out) {
    // Splitting into a local text leaves `out` untouched when there is no extension, and lets
    // `path` and `out` be the same object.
    cKJString extension;
    Splitpath(path, nullptr, nullptr, nullptr, &extension);
    if (extension.empty())
        return false;
    out.Copy(extension);
    return true;
}

bool cKJFile::GetPathDirectory(const cIVXString& path, cIVXString& out) {
    cKJString drive;
    cKJString directory;
    Splitpath(path, &drive, &directory, nullptr, nullptr);
    // The result keeps the drive in front of the directory. A bare file name has neither and gives
    // false.
    drive.Append(directory);
    if (drive.empty())
        return false;
    out.Copy(drive);
    return true;
}

bool cKJFile::GetPathName(const cIVXString& path, cIVXString& out, bool withExtension) {
    cKJString name;
    cKJString extension;
    Splitpath(path, nullptr, nullptr, &name, &extension);
    if (withExtension)
        name.Append(extension);
    if (name.empty())
        return false;
    out.Copy(name);
    return true;
}

bool cKJFile::GetPathDrive(const cIVXString& path, cIVXString& out) {
    cKJString drive;
    Splitpath(path, &drive, nullptr, nullptr, nullptr);
    if (drive.empty())
        return false;
    out.Copy(drive);
    return true;
}

bool cKJFile::GetVolumeName(const cIVXString& path, cIVXString& out) {
    cKJString drive;
    Splitpath(path, &drive, nullptr, nullptr, nullptr);
    if (drive.empty())
        return false;
    char name[MAX_PATH] = {};
    char fileSystem[MAX_PATH] = {};
    if (!GetVolumeInformationA(drive.ToChar(), name, MAX_PATH, nullptr, nullptr, nullptr, fileSystem,
                               MAX_PATH))
        return false;
    // The system code page is UTF-8, as the framework's texts are.
    out.FromChar(name);
    return true;
}

uint64_t cKJFile::GetFreeDiskSpace(const cIVXString& path) {
    cKJString root;
    Splitpath(path, &root, nullptr, nullptr, nullptr);
    // The host expects a root folder, so "C:" becomes "C:\". A path without a drive leaves a lone
    // backslash, the root of the current drive.
    root.Append("\\", 1);
    ULARGE_INTEGER freeToCaller;
    // This figure respects a quota set for the caller; the cluster count below is the fallback
    // when the call fails.
    if (GetDiskFreeSpaceExA(root.ToChar(), &freeToCaller, nullptr, nullptr))
        return freeToCaller.QuadPart;
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    if (!GetDiskFreeSpaceA(root.ToChar(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0;
    // Widening the first factor makes the whole product 64-bit: 8 sectors of 512 bytes and
    // 4,000,000 free clusters give 16,384,000,000, which 32 bits cannot hold.
    return uint64_t{sectorsPerCluster} * bytesPerSector * freeClusters;
}
