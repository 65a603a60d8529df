#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "family/common/QVArchiveReader.h"
#include "installer/InstallerApp.h"
#include "text/KJString.h"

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

// The journals of installations in the teleport folder are named kJournalName + "-" + the process id + "-"
// + 16 hexadecimal digits, a new name for each; kJournalName alone is the one name earlier installations
// gave theirs, which are followed too.
inline constexpr const char* kJournalName = ".parcelor-journal";
// Whether a bare name is a journal's name (either form).
bool IsJournalName(const std::string& name);
// The journal's records (see InstallerArchiveJournal.cpp): the first, and the leading words of the others.
inline constexpr char kJournalHeader[] = "Parcelor installation journal 1";
inline constexpr char kJournalFileRecord[] = "file ";
inline constexpr char kJournalFolderRecord[] = "folder ";
// The checksum copies' folders in the teleport folder: the prefix, the process id, "-" and six characters.
inline constexpr const char* kChecksumFolderPrefix = ".parcelor-";
// The name the checksum copy takes inside its folder.
inline constexpr const char* kChecksumCopyName = "package.Kivos2Tmp";

// The folder part of a host path (empty without a '/'), and a folder's host path without trailing
// separators (a lone "/" stays).
std::string FolderOf(const std::string& hostPath);
std::string WithoutTrailingSlash(std::string path);

// What an installation writes, made all or nothing also when its process dies. Each file is first written
// (staged) under a temporary name beside its final name; Commit then puts every staged file on disk,
// writes the journal (each final name with the identity of the file that is to bear it: device, inode,
// length and modification time) and puts it on disk, syncs the folder above each folder it made, names
// the journal, gives the files their final names (never over an existing entry), syncs each folder once,
// drops the journal and puts its removal on disk; any sync that fails fails the commit. Without a successful
// Commit the destructor takes back what this installation made: the files that still bear their final names
// (only when they are still the files it placed), the staged files, the journal and the folders it made (when
// empty). A process killed before the journal is on disk leaves only temporary names (RemoveStaleTemporaries
// takes them); one killed later leaves the journal, which RecoverInterruptedInstallations follows.
class cInstallationJournal {
public:
    explicit cInstallationJournal(std::string hostTeleport);
    cInstallationJournal(const cInstallationJournal&) = delete;
    cInstallationJournal& operator=(const cInstallationJournal&) = delete;
    ~cInstallationJournal();

    // Makes the program folder (and the folders above it) where missing; records each one it made.
    bool EnsureFolder(const cIVXString& programFolder);
    // Stages packaged file `index` for the program path; a file already there counts as placed and is left
    // as it is. The archive reader's files are written and checked together at the start of Commit (see
    // cQVArchiveReader::ExtractPackages), so a damaged one fails the commit.
    bool Extract(cIQVArchiveReader* reader, uint32_t index, const cKJString& programPath);
    // The same with the file's checksum copy staged, or extracted where it cannot be moved.
    bool Place(cChecksumCopy& copy, cIQVArchiveReader* reader, uint32_t index, const cKJString& programPath);
    // Stages the archive's description (signature, header length and manifest) for the program path unless
    // a file is there already.
    bool SaveDescription(cIQVArchiveReader* reader, const cKJString& programPath);
    // Places every staged file as described above; false (and nothing placed) when a step fails.
    bool Commit();
    bool WroteFiles() const { return !mPlaced.empty(); }

    // The identity of a file as the journal keeps it.
    struct tIdentity {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t length = 0;
        int64_t modified = 0;
        bool operator==(const tIdentity&) const = default;
    };

private:
    struct tStaged {
        std::string staged;
        std::string final;
        tIdentity identity;
    };
    enum class eStaging { kStage, kExists, kFailed };
    // The final host path of the program path and a new temporary path beside it (kStage), or kExists when
    // an entry has the final path already.
    eStaging StagingPath(const cKJString& programPath, std::string& final, std::string& staged);
    // The journal under a temporary name (locked, not yet on disk), then under its name, on disk.
    bool WriteJournal();
    bool NameJournal();
    void DropJournal();

    std::string mTeleport;
    // The extractions that Commit makes first, all through the one reader.
    cQVArchiveReader* mPendingReader = nullptr;
    std::vector<cQVArchiveReader::tExtraction> mPending;
    std::vector<tStaged> mStaged;
    std::vector<tStaged> mPlaced;
    std::vector<std::string> mFolders;
    int mJournal = -1;
    std::string mJournalTemporary;
    std::string mJournalPath;
    bool mCommitted = false;
};

// The identity of the file at a host path (never following a link); false when there is no regular file.
bool FileIdentity(const std::string& hostPath, cInstallationJournal::tIdentity& identity);
// Removes the file at the host path only while it is the file of that identity.
void RemoveIfSame(const std::string& hostPath, const cInstallationJournal::tIdentity& identity);

// Takes back what installations killed before their end left in the downloads and teleport folders (host
// paths): the files of each journal that nobody holds (each only while it is still the file that the
// journal names), the journal, the folders it names when empty, the temporary files of dead processes and
// the checksum copies' folders of dead processes. Nothing else is removed; a live installation's files
// stay. An entry at a journal's name that is no journal (anything but a regular file of at most 16 MiB that
// begins with the journal's header) is left as it is, and the log says what it is. False, with nothing done,
// when a running process holds a journal: another installation is under way.
bool RecoverInterruptedInstallations(const std::string& hostDownloads, const std::string& hostTeleport);

// The checksum of a packaged file that the manifest does not give, from a copy of the file: the copy is
// extracted into a folder of the installer's own in the teleport folder (".parcelor-<process id>-" and six
// characters of mkdtemp, so no other file is ever read or replaced, and a dead process's folder is known),
// opened as a read-only package and checksummed by the content registry. The copy then serves as the
// installed file (MoveTo) instead of a second extraction; whatever is left of it, and its folder, go with
// the object.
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
    // kFailed when it cannot be moved there (another file system, for one). Nothing is synced here.
    eMove MoveTo(const std::string& hostDestination);

private:
    std::string mFolder;
    std::string mFile;
};

// Steps 4 and 5 of an installation: every packaged file into the downloads or the teleport folder, the
// manifest copy for the teleport files, the downloads packages announced to the registry once all is in
// place. All or nothing, through cInstallationJournal: on failure every file and folder the installation
// made is removed and the registry hears of nothing. What killed installations left is taken back first;
// while another installation is under way nothing is done and the result is false.
// `findSuffix` is the application's suffix search.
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
