#include "installer/internal/InstallerArchiveFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>

#include "family/common/QVTemporaryFiles.h"
#include "files/KJAtomicFile.h"

// The journal on disk: records that each end with a NUL byte (a host path may hold any other byte), the
// first one the header, then one per file to be placed and one per folder the installation made:
//   "Parcelor installation journal 1"
//   "file <device> <inode> <length> <modified, ns> <final host path>"
//   "folder <host path>"
// It is written whole and put on disk under a temporary name, then renamed to its name, so that a journal
// found under its name is complete. Its writer holds a lock on it for as long as it runs.

namespace nInstallerArchive {

namespace {

constexpr char kJournalHeader[] = "Parcelor installation journal 1";
constexpr char kFileRecord[] = "file ";
constexpr char kFolderRecord[] = "folder ";
constexpr size_t kMostJournalBytes = 16u << 20;

std::string JournalPath(const std::string& hostTeleport) {
    return WithoutTrailingSlash(hostTeleport) + "/" + kJournalName;
}

bool WriteWhole(int descriptor, const std::string& bytes) {
    const char* data = bytes.data();
    size_t size = bytes.size();
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Removes the file at the host path only while it is the file of that identity.
void RemoveIfSame(const std::string& hostPath, const cInstallationJournal::tIdentity& identity) {
    cInstallationJournal::tIdentity found;
    if (FileIdentity(hostPath, found) && found == identity) {
        ::unlink(hostPath.c_str());
    }
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Whether `folder` is `inner` or a folder above it.
bool HoldsOrIs(const std::string& folder, const std::string& inner) {
    return folder == inner ||
           (!folder.empty() && inner.compare(0, folder.size(), folder) == 0 &&
            (folder.back() == '/' || (inner.size() > folder.size() && inner[folder.size()] == '/')));
}

// Follows a journal that nobody holds: its files that are still the ones it names, then the journal, then
// the folders it names, newest first, where empty. Only files directly in the two folders and only those
// folders and the ones above them are taken, whatever else a journal names.
void UndoJournal(const std::string& hostDownloads, const std::string& hostTeleport) {
    const std::string path = JournalPath(hostTeleport);
    const int journal = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (journal < 0) {
        return;
    }
    struct stat opened {};
    if (::flock(journal, LOCK_EX | LOCK_NB) != 0 || ::fstat(journal, &opened) != 0 ||
        !S_ISREG(opened.st_mode) || uint64_t(opened.st_size) > kMostJournalBytes) {
        ::close(journal);
        return;
    }
    std::string bytes(size_t(opened.st_size), '\0');
    size_t read = 0;
    while (read < bytes.size()) {
        const ssize_t got = ::pread(journal, bytes.data() + read, bytes.size() - read, off_t(read));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        read += size_t(got);
    }
    bytes.resize(read);
    std::vector<std::string> records;
    for (size_t at = 0, end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1) {
        records.push_back(bytes.substr(at, end - at));
    }
    std::vector<std::string> folders;
    if (!records.empty() && records[0] == kJournalHeader) {
        for (const std::string& record : records) {
            cInstallationJournal::tIdentity identity;
            int consumed = 0;
            if (StartsWith(record, kFileRecord) &&
                std::sscanf(record.c_str() + std::strlen(kFileRecord),
                            "%" SCNu64 " %" SCNu64 " %" SCNd64 " %" SCNd64 " %n", &identity.device,
                            &identity.inode, &identity.length, &identity.modified, &consumed) == 4 &&
                consumed > 0) {
                const std::string file = record.substr(std::strlen(kFileRecord) + size_t(consumed));
                const std::string folder = FolderOf(file);
                if (folder == hostDownloads || folder == hostTeleport) {
                    RemoveIfSame(file, identity);
                }
            } else if (StartsWith(record, kFolderRecord)) {
                const std::string folder = record.substr(std::strlen(kFolderRecord));
                if (HoldsOrIs(folder, hostDownloads) || HoldsOrIs(folder, hostTeleport)) {
                    folders.push_back(folder);
                }
            }
        }
    }
    // Only the journal that was read goes, not one that took its name meanwhile.
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
        ::unlink(path.c_str());
    }
    ::close(journal);
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        ::rmdir(folder->c_str());
    }
}

// The checksum copies' folders of dead processes: the copy and temporary files in them, then the folder
// (which stays when anything else is in it).
void RemoveStaleChecksumFolders(const std::string& hostTeleport) {
    DIR* folder = ::opendir(hostTeleport.c_str());
    if (folder == nullptr) {
        return;
    }
    std::vector<std::string> stale;
    const size_t prefix = std::strlen(kChecksumFolderPrefix);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        const size_t dash = name.find('-', prefix);
        if (name.compare(0, prefix, kChecksumFolderPrefix) != 0 || dash == std::string::npos ||
            dash == prefix || name.size() != dash + 7 ||
            name.find_first_not_of("0123456789", prefix) != dash) {
            continue;
        }
        const int64_t pid = std::strtoll(name.c_str() + prefix, nullptr, 10);
        if (pid != ::getpid() && nQVHostFiles::IsProcessGone(pid)) {
            stale.push_back(WithoutTrailingSlash(hostTeleport) + "/" + name);
        }
    }
    ::closedir(folder);
    for (const std::string& path : stale) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            continue;
        }
        nQVHostFiles::RemoveStaleTemporaries(path);
        const std::string copy = path + "/" + kChecksumCopyName;
        if (::lstat(copy.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            ::unlink(copy.c_str());
        }
        ::rmdir(path.c_str());
    }
}

} // namespace

bool FileIdentity(const std::string& hostPath, cInstallationJournal::tIdentity& identity) {
    struct stat status {};
    if (::lstat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    identity.device = uint64_t(status.st_dev);
    identity.inode = uint64_t(status.st_ino);
    identity.length = int64_t(status.st_size);
    identity.modified = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return true;
}

void RecoverInterruptedInstallations(const std::string& hostDownloads, const std::string& hostTeleport) {
    const std::string downloads = WithoutTrailingSlash(hostDownloads);
    const std::string teleport = WithoutTrailingSlash(hostTeleport);
    UndoJournal(downloads, teleport);
    for (const std::string& folder : {downloads, teleport}) {
        nQVHostFiles::RemoveStaleTemporaries(folder);
    }
    // The manifest copy is saved as the atomic file saves, with temporary names of its own.
    cKJAtomicFile::RemoveStaleLeftovers(cKJString(teleport.c_str()));
    RemoveStaleChecksumFolders(teleport);
}

cInstallationJournal::~cInstallationJournal() {
    if (mCommitted) {
        return;
    }
    for (auto file = mPlaced.rbegin(); file != mPlaced.rend(); ++file) {
        RemoveIfSame(file->final, file->identity);
    }
    for (auto file = mStaged.rbegin(); file != mStaged.rend(); ++file) {
        ::unlink(file->staged.c_str());
    }
    DropJournal();
    // Only folders this installation made, and only when empty: rmdir refuses anything else.
    for (auto folder = mFolders.rbegin(); folder != mFolders.rend(); ++folder) {
        ::rmdir(folder->c_str());
    }
}

bool cInstallationJournal::WriteJournal() {
    std::string bytes(kJournalHeader, sizeof kJournalHeader);
    for (const tStaged& file : mStaged) {
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "%" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 " ",
                      file.identity.device, file.identity.inode, file.identity.length,
                      file.identity.modified);
        bytes.append(kFileRecord).append(numbers).append(file.final).push_back('\0');
    }
    for (const std::string& folder : mFolders) {
        bytes.append(kFolderRecord).append(folder).push_back('\0');
    }
    const std::string temporary = mTeleport + "/" + nQVHostFiles::NewTemporaryName(kJournalName);
    const int journal = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (journal < 0) {
        return false;
    }
    mJournal = journal;
    mJournalTemporary = temporary;
    // Held to the end: a recovery in another process leaves a live installation's journal alone.
    return ::flock(journal, LOCK_EX | LOCK_NB) == 0 && WriteWhole(journal, bytes);
}

bool cInstallationJournal::NameJournal() {
    if (::renameat2(AT_FDCWD, mJournalTemporary.c_str(), AT_FDCWD, JournalPath(mTeleport).c_str(),
                    RENAME_NOREPLACE) != 0) {
        return false;
    }
    mJournalTemporary.clear();
    // The journal's name must be on disk before any final name is.
    return nQVHostFiles::SyncFolder(mTeleport);
}

void cInstallationJournal::DropJournal() {
    if (mJournal < 0) {
        return;
    }
    ::unlink(mJournalTemporary.empty() ? JournalPath(mTeleport).c_str() : mJournalTemporary.c_str());
    ::close(mJournal);
    mJournal = -1;
    mJournalTemporary.clear();
}

bool cInstallationJournal::Commit() {
    if (!mPending.empty()) {
        std::vector<cQVArchiveReader::tExtraction> pending;
        pending.swap(mPending);
        if (!mPendingReader->ExtractPackages(pending)) {
            return false;
        }
    }
    if (mStaged.empty()) {
        mCommitted = true;
        return true;
    }
    for (tStaged& file : mStaged) {
        if (!FileIdentity(file.staged, file.identity)) {
            return false;
        }
    }
    // Every file's data and the journal's on disk before the journal's name and any final name. The
    // files' flushes started as they were written, so the journal's flush mostly finds them written and
    // takes their allocations along into the same commit of the file system; the files' own flushes then
    // have little left to wait for.
    if (!WriteJournal() || ::fdatasync(mJournal) != 0) {
        return false;
    }
    for (const tStaged& file : mStaged) {
        if (!nQVHostFiles::SyncFileData(file.staged)) {
            return false;
        }
    }
    if (!NameJournal()) {
        return false;
    }
    std::set<std::string> folders;
    std::vector<tStaged> staged;
    staged.swap(mStaged);
    for (size_t index = 0; index < staged.size(); ++index) {
        const tStaged& file = staged[index];
        if (::renameat2(AT_FDCWD, file.staged.c_str(), AT_FDCWD, file.final.c_str(), RENAME_NOREPLACE) == 0) {
            mPlaced.push_back(file);
            folders.insert(FolderOf(file.final));
            continue;
        }
        // An entry that took the name meanwhile stays as it is, as if it had been there before.
        const bool exists = errno == EEXIST;
        ::unlink(file.staged.c_str());
        if (!exists) {
            mStaged.assign(staged.begin() + ptrdiff_t(index) + 1, staged.end());
            return false;
        }
    }
    for (const std::string& folder : folders) {
        if (!nQVHostFiles::SyncFolder(folder)) {
            return false;
        }
    }
    DropJournal();
    mCommitted = true;
    // A journal that came back after a power loss would take back this installation.
    nQVHostFiles::SyncFolder(mTeleport);
    return true;
}

} // namespace nInstallerArchive
