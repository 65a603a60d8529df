#pragma once

#include <cstdint>

#include "framework/KJContainers.h"
#include "text/KJString.h"

class HANDLE_Mac;
class cKJDirectory;

// One folder search over the host's listing. Made by KJFileFindFirst, which owns nothing else; freed by
// KJFileFindFinish. Used by one thread at a time.
struct KJFileFindData {
    // The current entry's name, without its folder.
    cKJString name;
    bool isFolder = false;
    // The search pattern as given.
    cKJString pattern;
    HANDLE_Mac* handle = nullptr;
};

// Starts a search for a DOS-style pattern (a folder followed by a name that may hold '*' and '?'). Null
// when nothing is found; else a new search holding the first entry, which the caller frees with
// KJFileFindFinish.
KJFileFindData* KJFileFindFirst(const cIVXString& pattern);
// Moves to the next entry; false for null data and at the end of the search.
bool KJFileFindNext(KJFileFindData* data);
// Ends the search and frees it; null is ignored.
void KJFileFindFinish(KJFileFindData* data);

// One entry of a listing: a name and whether it is a folder or a file. The owning directory, when
// there is one, gives the folder part of GetPath and must outlive the entry.
class cKJDirectoryEntry {
public:
    static constexpr int32_t kKindFolder = 4;
    static constexpr int32_t kKindFile = 8;

    cKJDirectoryEntry(const cKJDirectory* directory, const cKJString& name, int32_t kind)
        : mDirectory(directory), mName(name), mKind(kind) {}

    // The owning directory's path (nothing when there is none) followed by the name.
    void GetPath(cIVXString& out) const;
    const cKJString& GetName() const { return mName; }
    int32_t GetKind() const { return mKind; }
    bool IsFolder() const { return mKind == kKindFolder; }

private:
    const cKJDirectory* mDirectory;
    cKJString mName;
    int32_t mKind;
};

// The entries of one folder, optionally filtered by a wildcard pattern, and the program's class-level
// folder operations. Paths are DOS-style in UTF-8; the directory's own path always ends with a separator
// (a backslash is added when it is missing). Names in listings and string lists are names, not paths.
//
// A cKJDirectory is used by one thread at a time. The class-level operations hold no state and may be
// called from any thread; they report failure as false and never throw.
class cKJDirectory {
public:
    enum SpecialDirectoryType : int32_t {
        kWindowsDirectory = 0,
        kRecycleBinDirectory = 1,
        kFontsDirectory = 2,
        kApplicationDirectory = 3,
        kDesktopDirectory = 4,
        kCommonDesktopDirectory = 5,
        kApplicationDataDirectory = 6,
        kCommonApplicationDataDirectory = 7,
        kDocumentsDirectory = 8,
        kCommonDocumentsDirectory = 9,
        kMusicDirectory = 10,
        kCommonMusicDirectory = 11,
        kProgramsDirectory = 12,
        kCommonProgramsDirectory = 13,
    };

    enum DriveType : int32_t {
        kDriveUnknown = 0,
        kDriveFixed = 1,
        kDriveRemovable = 2,
        kDriveOptical = 3,
        kDriveRAMDisk = 4,
        kDriveNetwork = 5,
    };

    // Selection bits of the string-list readers. "." and ".." count as folders: they are considered only
    // together with kSelectFolders.
    static constexpr uint32_t kSelectDot = 1;
    static constexpr uint32_t kSelectDotDot = 2;
    static constexpr uint32_t kSelectFolders = 4;
    static constexpr uint32_t kSelectFiles = 8;

    static constexpr bool kReadNow = true;
    static constexpr bool kIncludeDotDot = true;
    static constexpr bool kIncludeDot = true;

    // Lists the folder at once with `readNow`. The two flags keep the entries "." and ".." in listings.
    explicit cKJDirectory(const cIVXString& path, bool readNow = kReadNow, bool includeDotDot = false,
                          bool includeDot = false);
    cKJDirectory(const cKJDirectory&) = delete;
    cKJDirectory& operator=(const cKJDirectory&) = delete;
    ~cKJDirectory();

    cKJString GetPath() const;
    uint32_t GetDirectoryEntryCount() const;
    // Lists path + filter afresh: "." and ".." only as the constructor's flags say, every other folder
    // and file in the host's order. With the filter "*" a missing "." or ".." that the flags ask for is
    // put at the front. False when the search found nothing (the list is then empty).
    bool ReadDirectoryEntries();
    // The entry at `index` (from 0), or null when `index` is not below the count. Borrowed; valid until
    // the next listing. Stepping by one from the previous call is constant time.
    const cKJDirectoryEntry* GetNthEntry(uint32_t index);
    // Sets the wildcard filter ("*" when empty) and, with `reread`, lists the folder again; the result is
    // that of the listing, or true without one.
    bool SetNewDirectoryEntryFilter(const cIVXString& filter, bool reread);
    const cKJString& GetDirectoryEntryFilter() const { return mFilter; }
    void MakeSurePathEndsWithSeparator();
    // Moves to another folder and, with `reread`, lists it. True.
    bool ChangeDirectory(const cIVXString& path, bool reread);
    // Whether an entry of the last listing has exactly this name (case-sensitive).
    bool DoesDirectoryListContainEntry(const cIVXString& name) const;

    // Append the names of a fresh search of path + filter to `list` (which is not emptied), chosen by the
    // selection bits; "." and ".." that the selection asks for but the host did not report are put at the
    // front when the filter is "*". False when the search finds nothing.
    bool ReadDirectorySpecificEntriesIntoStringList(ilist<cKJString>& list, uint32_t selection);
    bool ReadDirectoryFileEntriesIntoStringList(ilist<cKJString>& list);
    // Folders only; of the selection only kSelectDot and kSelectDotDot count.
    bool ReadDirectoryDirectoryEntriesIntoStringList(ilist<cKJString>& list, uint32_t selection);
    // Appends the paths of the files that match the filter in every folder below `folder`, and with
    // `includeTopFiles` in `folder` itself. Leaves this directory on the last folder visited. True.
    bool ReadDirectoryFileEntriesIntoStringListRecursive(const cIVXString& folder, ilist<cKJString>& list,
                                                         bool includeTopFiles);

    // True when the folder exists (a listing of it finds an entry).
    static bool DoesDirectoryExist(const cIVXString& path);
    static bool DoesAnyEntryExistThatMatchesPattern(const cIVXString& pattern);
    // Creates the folder and every missing folder above it. On failure the folders this call made are
    // removed again, so nothing of its own making is left. The server and share of a network path
    // ("\\server\") are never created.
    static bool CreateDirectory(const cIVXString& path);
    static bool EnsureDirectoryExists(const cIVXString& path);
    // Removes an empty folder, or with `withContents` the folder and everything in it. Removal stops at
    // the first failure. Symbolic links inside are removed as links: nothing outside the folder is ever
    // touched, and a path that is itself a link is refused.
    static bool RemoveDirectory(const cIVXString& path, bool withContents);
    // Copies the folder's files and subfolders into `to`, which is created when the source has entries.
    // Goes on after a failed file; true when every step succeeded.
    static bool CopyDirectory(const cIVXString& from, const cIVXString& to, bool overwrite);
    // cKJFile::SetAttribute on every file below the folder (not on the folders); true when all succeeded.
    static bool SetDirectoryEntryAttributes(const cIVXString& path, uint32_t bits, bool on);
    // A special folder of the host, ending with a separator. With `create` a missing folder is made and
    // the result says whether it exists. False for an unknown type and a folder the host does not know.
    static bool GetSpecialDirectory(SpecialDirectoryType type, cIVXString& out, bool create);
    // A folder of the user's to put files in: the special folder, made when it is missing, else (when it
    // cannot be made) the user's home folder, ending with a separator. Never the program's folder or the
    // current one: false when not even the home folder is there, and `out` is then untouched.
    static bool GetSpecialDirectoryOrHome(SpecialDirectoryType type, cIVXString& out);
    // Both lists are emptied and filled with the host's drives and their types. False when the host
    // reports none, as this host, which has no drive letters, always does.
    static bool ReadAvailableDrivesIntoStringList(ilist<cKJString>& drives, ilist<DriveType>& types);
    // Sorts in ascending byte order (case-sensitive).
    static void AlphabetizeEntryList(ilist<cKJString>& list);

private:
    using tEntryList = ilist<cKJDirectoryEntry>;

    tEntryList mEntries;
    uint32_t mEntryCount = 0;
    cKJString mPath;
    cKJString mFilter;
    bool mIncludeDotDot;
    bool mIncludeDot;
    int32_t mRecursionDepth = 0;
    int32_t mCursorIndex = -1;
    tEntryList::iterator mCursor;
};
