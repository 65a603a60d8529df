#pragma once

#include <cstdint>

#include "text/KJString.h"

// A path kept split into drive, directory, file name and extension, beside a buffer that holds the
// whole path as last resolved or rebuilt. Paths follow files/KJPathFunctions.h; the drive piece is
// always empty unless a caller sets one.
//
// Pieces are kept as split and repaired whenever they are read: a drive is made two characters, a
// letter and ':' (a first character that is not a letter becomes 'C'); a directory gets a leading '\'
// unless it begins with a separator and a trailing '\' unless it ends with one; an extension gets a
// leading '.'. The file name is never changed.
//
// A plain value owned by one thread at a time. References returned by the accessors stay valid until
// the object next changes.
class cKJPath {
public:
    // Arguments of SetFileName and SetExtension.
    static constexpr bool kSplitText = true;
    static constexpr bool kTakeAsGiven = false;
    // Arguments of ComparePath and CompareDriveAndDirectory.
    static constexpr bool kCompareByParts = true;
    static constexpr bool kCompareWholePaths = false;

    cKJPath() = default;
    // SetPath.
    explicit cKJPath(const cIVXString& path);
    explicit cKJPath(const char* path);
    cKJPath(const cKJPath& other) = default;
    cKJPath& operator=(const cKJPath& other) = default;

    // The buffer becomes ResolvePath(path) against the current directory, or keeps its old text when
    // that fails; then the buffer is split into the four pieces. Always true.
    bool SetPath(const cIVXString& path);
    bool SetPath(const char* path);

    const cKJString& GetDrive() const;
    const cKJString& GetDirectory() const;
    const cKJString& GetFileName() const;
    const cKJString& GetExtension() const;

    // The repaired pieces joined: everything, drive and directory, or name and extension. GetPath also
    // leaves the whole path in the buffer.
    cKJString GetPath() const;
    cKJString GetDriveAndDirectory() const;
    cKJString GetFileNameAndExtension() const;

    // Each setter changes nothing when the text equals what the matching getter returns, and returns
    // true. The flags of SetDriveAndDirectory and SetFileNameAndExtension have no effect.
    // The drive and directory of Splitpath(text): a last component without a trailing separator is a
    // file name and is dropped.
    bool SetDriveAndDirectory(const cIVXString& text, bool unused = false);
    // With kSplitText the name piece of Splitpath(name), else the name as given.
    bool SetFileName(const cIVXString& name, bool split);
    // The name and extension pieces of Splitpath(text).
    bool SetFileNameAndExtension(const cIVXString& text, bool unused = false);
    // With kSplitText the extension piece of Splitpath(extension) ("txt" gives none, ".txt" and "a.txt"
    // give ".txt"), else the text as given.
    bool SetExtension(const cIVXString& extension, bool split);

    // Whether the host has a file (or folder) at GetPath().
    bool FileExists() const;
    // Whether the host has a folder at GetPath(), or at `path`.
    bool DirectoryExists() const;
    static bool DirectoryExists(const cIVXString& path);

    // A name piece and a full path; a directory piece, no name or extension, and a full path.
    bool IsFullFilePath() const;
    bool IsFullDirectoryPath() const;

    // Orders of the repaired pieces without case: the first differing byte, then the length.
    int32_t CompareDrive(const cKJPath& other) const;
    int32_t CompareFileName(const cKJPath& other) const;
    int32_t CompareExtension(const cKJPath& other) const;
    // Directories that mix separator kinds, or use different kinds where both have separators, are
    // compared without case with every '\' read as '/'; others are compared as they are, with case.
    int32_t CompareDirectory(const cKJPath& other) const;
    // kCompareByParts: the first non-zero comparison of the pieces in order. kCompareWholePaths: the
    // joined texts without case, with the separator rule of CompareDirectory.
    int32_t ComparePath(const cKJPath& other, bool byParts) const;
    int32_t CompareDriveAndDirectory(const cKJPath& other, bool byParts) const;

    // The buffer, rebuilt from all pieces, for the caller to change; SplitPath applies a change.
    cKJString& Path();
    // The piece for the caller to change. An empty piece is first taken again from the buffer (when it
    // is not empty); the drive and directory are repaired.
    cKJString& Drive();
    cKJString& Directory();
    cKJString& FileName();
    // Splits the buffer into all four pieces, unless it is empty.
    void SplitPath();
    // The buffer becomes ResolvePath(path) against the current directory (or keeps its old text when
    // that fails); then SplitPath.
    void FullPath(const cIVXString& path);

private:
    static constexpr uint32_t kSelectDrive = 1;
    static constexpr uint32_t kSelectDirectory = 2;
    static constexpr uint32_t kSelectFileName = 4;
    static constexpr uint32_t kSelectExtension = 8;
    static constexpr uint32_t kSelectAll = 15;

    cKJString Join(uint32_t selection) const;
    void ResolveIntoBuffer(const cIVXString& path);

    // Repaired in place when read, so the returned references always show the repaired form.
    mutable cKJString mDrive;
    mutable cKJString mDirectory;
    cKJString mFileName;
    mutable cKJString mExtension;
    mutable cKJString mPath;
};
