/*
 * Tests, creates and copies folders, sets attributes in them and looks up special ones through the
 * host's Win32-style calls, keeping no state between calls. The existence test is the base of the
 * rest: creating and copying ask it before they make a folder, and creating walks the path piece
 * by piece from the top. Copying and setting attributes list a folder, then call themselves for
 * each subfolder. Failures come back as false, and a special-folder lookup writes its output path
 * only once everything has succeeded.
 */
#include "files/KJDirectory.h"

#include <string>
#include <vector>

#include "files/KJFile.h"
#include "files/internal/KJFileHost.h"
#include "files/KJPathFunctions.h"
#include "shell/Win32File.h"
#include "shell/Win32FileFind.h"
#include "shell/Win32Process.h"
#include "text/KJEnvironment.h"

namespace {

// Folder ids the host's folder query does not know; asking for them fails, as the table expects.
constexpr int kCSIDLDesktop = 0;
constexpr int kCSIDLBitBucket = 10;
constexpr int kCSIDLFonts = 20;
constexpr int kCSIDLNone = -1;

bool IsSeparator(char character) {
    return character == '\\' || character == '/';
}

cKJString WithSeparator(const cIVXString& path) {
    cKJString result(path);
    if (result.empty() || !IsSeparator(result.back()))
        result.push_back('\\');
    return result;
}

// The length of the part of a network path ("\\server\share\") that names a machine and its share and
// cannot be created; 0 for any other path.
size_t NetworkPrefixLength(const cKJString& path) {
    // For "\\srv\share\a\" the server ends at index 5 and the share at 11, so the result is 12 and
    // creation starts at "a". A path with only a server, or with no separator after the share,
    // counts in full.
    if (path.size() < 3 || path[0] != '\\' || path[1] != '\\' || path[2] == '\\')
        return 0;
    const size_t serverEnd = path.find('\\', 2);
    if (serverEnd == cKJString::npos)
        return path.size();
    const size_t shareEnd = path.find('\\', serverEnd + 1);
    return shareEnd == cKJString::npos ? path.size() : shareEnd + 1;
}

bool QueryFolder(int csidl, bool create, cKJString& folder) {
    if (csidl == kCSIDLNone)
        return false;
    char path[MAX_PATH] = {};
    const int flags = create ? CSIDL_FLAG_CREATE : 0;
    if (SHGetFolderPathA(nullptr, csidl | flags, nullptr, 0, path) != S_OK || path[0] == '\0')
        return false;
    folder.FromChar(path);
    return true;
}

} // namespace

bool cKJDirectory::DoesDirectoryExist(const cIVXString& path) {
    cKJString pattern = WithSeparator(path);
    pattern.push_back('*');
    return DoesAnyEntryExistThatMatchesPattern(pattern);
}

bool cKJDirectory::DoesAnyEntryExistThatMatchesPattern(const cIVXString& pattern) {
    // The host answers without listing the folder, which for a folder test costs a read of every entry.
    return FindsAnyEntry(pattern.ToChar());
}

bool cKJDirectory::CreateDirectory(const cIVXString& path) {
    if (path.Strlen() == 0)
        return false;
    // The loop acts only at separators, so the closing one makes sure the last piece is reached:
    // "a\b" becomes "a\b\" and gives first "a", then "a\b".
    const cKJString chain = WithSeparator(path);
    // A share that is not there cannot be created; the host would make the folders of its name instead.
    const size_t prefixLength = NetworkPrefixLength(chain);
    if (prefixLength > 0 && !DoesDirectoryExist(cKJString(chain, 0, static_cast<uint32_t>(prefixLength))))
        return false;
    std::vector<cKJString> created;
    for (size_t index = prefixLength; index < chain.size(); ++index) {
        if (!IsSeparator(chain[index]))
            continue;
        // The root (or an empty piece between two separators) is nothing to create.
        if (index == 0 || IsSeparator(chain[index - 1]))
            continue;
        const cKJString folder(chain, 0, static_cast<uint32_t>(index + 1));
        if (DoesDirectoryExist(folder))
            continue;
        const cKJString name(chain, 0, static_cast<uint32_t>(index));
        if (!CreateDirectoryA(name.ToChar(), nullptr)) {
            // Leave nothing of this call's making behind, deepest folder first.
            for (auto undo = created.rbegin(); undo != created.rend(); ++undo)
                RemoveDirectoryA(undo->ToChar());
            return false;
        }
        // Only folders that were missing get here, so the undo never removes one that was there
        // before. The list grows from the top down, and RemoveDirectoryA takes only empty folders,
        // so the undo has to run backwards.
        created.push_back(name);
    }
    // A new folder's name lives in the folder above it: that one is synced, so that a file saved into the
    // new folder afterwards is not lost with the folder in a power cut.
    for (const cKJString& folder : created) {
        std::string hostPath;
        if (nKJFileHost::ToHostPath(folder, hostPath))
            nKJFileHost::SyncFolderOf(hostPath);
    }
    return true;
}

bool cKJDirectory::EnsureDirectoryExists(const cIVXString& path) {
    return DoesDirectoryExist(path) || CreateDirectory(path);
}

bool cKJDirectory::CopyDirectory(const cIVXString& from, const cIVXString& to, bool overwrite) {
    cKJString source(from);
    cKJString target(to);
    CanonicalizeDirectory(source, '\\');
    CanonicalizeDirectory(target, '\\');
    // A source that is not there is a failure, not an empty folder.
    if (!DoesDirectoryExist(source))
        return false;
    // Without "." and "..": the recursion below would otherwise copy the folder into itself or
    // climb to its parent.
    cKJDirectory listing(source, kReadNow, false, false);
    if (listing.GetDirectoryEntryCount() == 0)
        return true;
    if (!EnsureDirectoryExists(target))
        return false;
    bool ok = true;
    for (uint32_t index = 0; index < listing.GetDirectoryEntryCount(); ++index) {
        const cKJDirectoryEntry* entry = listing.GetNthEntry(index);
        const cKJString sourceEntry(source + entry->GetName());
        const cKJString targetEntry(target + entry->GetName());
        // Each call stands left of `&& ok`, so it runs even after an earlier failure; the other
        // way round, the first failure would skip all that follow.
        if (entry->IsFolder())
            ok = CopyDirectory(sourceEntry, targetEntry, overwrite) && ok;
        else
            ok = cKJFile::Copy(sourceEntry, targetEntry, overwrite) && ok;
    }
    return ok;
}

bool cKJDirectory::SetDirectoryEntryAttributes(const cIVXString& path, uint32_t bits, bool on) {
    const cKJString folder = WithSeparator(path);
    // A search that finds nothing gives an empty listing, so the loop does not run and the result
    // is true.
    cKJDirectory listing(folder, kReadNow, false, false);
    bool ok = true;
    for (uint32_t index = 0; index < listing.GetDirectoryEntryCount(); ++index) {
        const cKJDirectoryEntry* entry = listing.GetNthEntry(index);
        const cKJString entryPath(folder + entry->GetName());
        if (entry->IsFolder())
            ok = SetDirectoryEntryAttributes(entryPath, bits, on) && ok;
        else
            ok = cKJFile::SetAttribute(entryPath, bits, on) && ok;
    }
    return ok;
}

bool cKJDirectory::GetSpecialDirectory(SpecialDirectoryType type, cIVXString& out, bool create) {
    struct Folders {
        int first;
        int second;
    };
    // Indexed by `type`, so the rows must stay in the order of the enum. Each row has the id to
    // ask for and the one to fall back on: kApplicationDataDirectory (6) tries CSIDL_APPDATA, then
    // CSIDL_COMMON_APPDATA. Rows 0 and 3 hold none because those types are answered by other calls
    // below.
    static constexpr Folders kFolders[] = {
        {kCSIDLNone, kCSIDLNone},
        {kCSIDLBitBucket, kCSIDLDesktop},
        {kCSIDLFonts, kCSIDLDesktop},
        {kCSIDLNone, kCSIDLNone},
        {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY},
        {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY},
        {CSIDL_APPDATA, CSIDL_COMMON_APPDATA},
        {CSIDL_COMMON_APPDATA, CSIDL_APPDATA},
        {CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS},
        {CSIDL_COMMON_DOCUMENTS, CSIDL_PERSONAL},
        {CSIDL_MYMUSIC, CSIDL_COMMON_MUSIC},
        {CSIDL_COMMON_MUSIC, CSIDL_MYMUSIC},
        {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS},
        {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS},
    };
    if (type < 0 || type >= static_cast<int32_t>(sizeof(kFolders) / sizeof(kFolders[0])))
        return false;

    cKJString folder;
    if (type == kWindowsDirectory) {
        char path[MAX_PATH + 1] = {};
        const UINT length = GetWindowsDirectoryA(path, sizeof(path));
        // The call returns the size it needs when the buffer is too small, so a length above
        // MAX_PATH means `path` holds no usable result.
        if (length == 0 || length > MAX_PATH)
            return false;
        folder.FromChar(path);
    } else if (type == kApplicationDirectory) {
        cKJString application;
        if (KJGetCurrentAppPath(application) == 0 || !cKJFile::GetPathDirectory(application, folder))
            return false;
    } else if (!QueryFolder(kFolders[type].first, create, folder) &&
               !QueryFolder(kFolders[type].second, create, folder)) {
        return false;
    }
    folder = WithSeparator(folder);
    // Only the QueryFolder branch asked the host to create the folder; this covers the other two
    // as well.
    if (create && !EnsureDirectoryExists(folder))
        return false;
    out.Copy(folder);
    return true;
}

bool cKJDirectory::GetSpecialDirectoryOrHome(SpecialDirectoryType type, cIVXString& out) {
    if (GetSpecialDirectory(type, out, true))
        return true;
    cKJString home;
    if (!QueryFolder(CSIDL_PROFILE, false, home))
        return false;
    out.Copy(WithSeparator(home));
    return true;
}

bool cKJDirectory::ReadAvailableDrivesIntoStringList(ilist<cKJString>& drives, ilist<DriveType>& types) {
    drives.clear();
    types.clear();
    // Room for 26 drives of four bytes each ("C:\" and its null) plus the null that ends the list,
    // with one byte to spare.
    char buffer[4 * 26 + 2] = {};
    const DWORD length = GetLogicalDriveStringsA(sizeof(buffer), buffer);
    if (length == 0 || length >= sizeof(buffer))
        return false;
    // Each step skips a name and its null, 4 bytes for "C:\"; the empty string at the end stops
    // the loop.
    for (const char* drive = buffer; *drive; drive += cKJString(drive).size() + 1) {
        cKJString name(drive);
        if (name[0] < 'a')
            name[0] = static_cast<char>(name[0] + 32);
        drives.push_back(name);
        // The numbers are GetDriveTypeA's results. Every case, the default included, adds one
        // type, so both lists keep the same length and order.
        switch (GetDriveTypeA(drive)) {
        case 2:
            types.push_back(kDriveRemovable);
            break;
        case 3:
            types.push_back(kDriveFixed);
            break;
        case 4:
            types.push_back(kDriveNetwork);
            break;
        case 5:
            types.push_back(kDriveOptical);
            break;
        case 6:
            types.push_back(kDriveRAMDisk);
            break;
        default:
            types.push_back(kDriveUnknown);
            break;
        }
    }
    return true;
}

void cKJDirectory::AlphabetizeEntryList(ilist<cKJString>& list) {
    // std::string compares bytes as unsigned values, which is the byte order wanted.
    list.sort([](const cKJString& left, const cKJString& right) {
        // The casts select std::string's own comparison. "Z" (0x5A) therefore sorts before "a"
        // (0x61), and both before a UTF-8 "é", which starts with 0xC3.
        return static_cast<const std::string&>(left) < static_cast<const std::string&>(right);
    });
}
