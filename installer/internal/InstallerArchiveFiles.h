#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "installer/InstallerApp.h"
#include "text/KJString.h"

class cIQVArchiveReader;
class cIQVContentRegistry;

// The installer's use of the host's files for an installation: host paths of the program's folders, the
// names a folder holds, and the journal that makes an installation all or nothing.
namespace nInstallerArchive {

// The promotional packs the full product already holds, recognised by the archive's last file.
struct tPromotionalPack {
    uint32_t length;
    const char* name;
};
inline constexpr tPromotionalPack kPromotionalPacks[] = {
    {106729555, "QV2MorpheryStarter.package"},
    {2457658, "QV2MorpheryFenwickPack.package"},
    {2852712, "QV2MorpheryOxleyPack.package"},
};

inline constexpr const char* kImportExtension = ".Kivos2Import";
inline constexpr uint32_t kLastSuffix = 9999;

// Whether a packaged file's name from an archive names one file in a folder: not empty, at most 255 bytes,
// not "." or "..", and free of '/', '\', ':', NUL and the other control characters (DEL included).
bool IsBareFileName(const cIVXString& name);

// A program path as a host path, case resolved as the path layer does; false when it cannot be converted.
bool HostPath(const cIVXString& programPath, std::string& hostPath);
// Whether anything (a file, a folder, a link) has the host path.
bool HostEntryExists(const std::string& hostPath);

// Every entry name of a host folder, read in one pass; false when the folder cannot be read.
bool ReadFolderNames(const std::string& hostFolder, std::unordered_set<std::string>& names);

// The first suffix "_0001" ... "_9999" for which no listed file's checksum text + suffix + ".Kivos2Tmp" is
// among `names`; false, with `suffix` empty, when every one is taken.
bool FindFreeSuffix(const std::list<cInstallerApp::tPackageInfo>& packages,
                    const std::unordered_set<std::string>& names, cKJString& suffix);

class cChecksumCopy;

// What an installation created, so that a failed one leaves the folders as they were: files it wrote
// (never one that existed before) and folders it made. Without Keep, the destructor removes them, files
// first, then the folders that are empty, newest first.
class cInstallationJournal {
public:
    cInstallationJournal() = default;
    cInstallationJournal(const cInstallationJournal&) = delete;
    cInstallationJournal& operator=(const cInstallationJournal&) = delete;
    ~cInstallationJournal();

    // Makes the program folder (and the folders above it) where missing; records each one it made.
    bool EnsureFolder(const cIVXString& programFolder);
    // Extracts packaged file `index` to the program path; a file already there counts as extracted and
    // is left as it is. A file written is recorded.
    bool Extract(cIQVArchiveReader* reader, uint32_t index, const cKJString& programPath);
    // The same with the file's checksum copy moved into place, or extracted where it cannot be moved.
    bool Place(cChecksumCopy& copy, cIQVArchiveReader* reader, uint32_t index, const cKJString& programPath);
    // Writes the archive's description (signature, header length and manifest) to the program path unless
    // a file is there already.
    bool SaveDescription(cIQVArchiveReader* reader, const cKJString& programPath);
    bool WroteFiles() const { return !mFiles.empty(); }
    void Keep() { mKept = true; }

private:
    std::vector<std::string> mFiles;
    std::vector<std::string> mFolders;
    bool mKept = false;
};

// The checksum of a packaged file that the manifest does not give, from a copy of the file: the copy is
// extracted into a folder of the installer's own in the teleport folder (made with mkdtemp, so no other
// file is ever read or replaced), opened as a read-only package and checksummed by the content registry.
// The copy then serves as the installed file (MoveTo) instead of a second extraction; whatever is left of
// it, and its folder, go with the object.
class cChecksumCopy {
public:
    cChecksumCopy() = default;
    cChecksumCopy(const cChecksumCopy&) = delete;
    cChecksumCopy& operator=(const cChecksumCopy&) = delete;
    ~cChecksumCopy();

    // False when any step fails (a file that is no package, for one); `checksum` is written on success.
    bool Make(cIQVArchiveReader* reader, uint32_t index, const std::string& hostTeleport,
              cIQVContentRegistry* registry, cQVCrc128& checksum);
    enum class eMove { kMoved, kExists, kFailed };
    // Gives the copy the host path unless an entry is there already (then left as it is: kExists).
    // kFailed when it cannot be moved there (another file system, for one).
    eMove MoveTo(const std::string& hostDestination);

private:
    std::string mFolder;
    std::string mFile;
};

// Steps 4 and 5 of an installation: every packaged file into the downloads or the teleport folder, the
// manifest copy for the teleport files, the downloads packages announced to the registry once all is in
// place. All or nothing: on failure every file and folder the installation made is removed and the
// registry hears of nothing. `findSuffix` is the application's suffix search.
struct tInstallation {
    cIQVArchiveReader* reader = nullptr;
    const std::set<cKJString>* packageTypes = nullptr;
    cKJString downloads;
    cKJString teleport;
    bool (*findSuffix)(void* context, const std::list<cInstallerApp::tPackageInfo>& packages,
                       const cKJString& teleport, cKJString& suffix) = nullptr;
    void* context = nullptr;
};
bool InstallPackagedFiles(const tInstallation& installation, bool& wroteFiles);

} // namespace nInstallerArchive
