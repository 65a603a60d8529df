#include "installer/internal/InstallerArchiveFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>

#include "family/common/QVTemporaryFiles.h"

// The journal on disk: records that each end with a NUL byte (a host path may hold any other byte), the
// first one the header, then one per file to be placed and one per folder the installation made:
//   "Parcelor installation journal 1"
//   "file <device> <inode> <length> <modified, ns> <final host path>"
//   "folder <host path>"
// It is written whole and put on disk under a temporary name, then renamed to a journal name of its own, so
// that a journal found under such a name is complete. Its writer holds a lock on it for as long as it runs.
// Each installation takes a new name, so that nothing else at a journal's name stands in its way.

namespace nInstallerArchive {

namespace {

constexpr int kJournalUniqueDigits = 16;
constexpr int kJournalNameAttempts = 8;

// A journal name that no installation took before (in all likelihood: the caller renames without
// replacing and tries another on a clash).
std::string NewJournalName() {
    thread_local std::mt19937_64 tGenerator{std::random_device{}()};
    char name[64];
    std::snprintf(name, sizeof name, "%s-%d-%0*llx", kJournalName, int(::getpid()), kJournalUniqueDigits,
                  static_cast<unsigned long long>(tGenerator()));
    return name;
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

} // namespace

void RemoveIfSame(const std::string& hostPath, const cInstallationJournal::tIdentity& identity) {
    cInstallationJournal::tIdentity found;
    if (FileIdentity(hostPath, found) && found == identity) {
        ::unlink(hostPath.c_str());
    }
}

bool IsJournalName(const std::string& name) {
    const size_t prefix = std::strlen(kJournalName);
    if (name.compare(0, prefix, kJournalName) != 0) {
        return false;
    }
    if (name.size() == prefix) {
        return true;
    }
    const size_t dash = name.find('-', prefix + 1);
    return name[prefix] == '-' && dash != std::string::npos && dash > prefix + 1 &&
           name.find_first_not_of("0123456789", prefix + 1) == dash &&
           name.size() == dash + 1 + kJournalUniqueDigits &&
           name.find_first_not_of("0123456789abcdef", dash + 1) == std::string::npos;
}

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
        bytes.append(kJournalFileRecord).append(numbers).append(file.final).push_back('\0');
    }
    for (const std::string& folder : mFolders) {
        bytes.append(kJournalFolderRecord).append(folder).push_back('\0');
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
    for (int attempt = 0; attempt < kJournalNameAttempts; ++attempt) {
        const std::string path = mTeleport + "/" + NewJournalName();
        if (::renameat2(AT_FDCWD, mJournalTemporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
            mJournalPath = path;
            mJournalTemporary.clear();
            // The journal's name must be on disk before any final name is.
            return nQVHostFiles::SyncFolder(mTeleport);
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

void cInstallationJournal::DropJournal() {
    if (mJournal < 0) {
        return;
    }
    ::unlink(mJournalTemporary.empty() ? mJournalPath.c_str() : mJournalTemporary.c_str());
    ::close(mJournal);
    mJournal = -1;
    mJournalTemporary.clear();
    mJournalPath.clear();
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
    // A folder made here is on disk once the folder above it is synced. Before that, a power cut could
    // take the teleport folder with the journal in it and leave the files placed in the other folder.
    std::set<std::string> above;
    for (const std::string& folder : mFolders) {
        const std::string parent = FolderOf(folder);
        above.insert(parent.empty() ? "/" : parent);
    }
    for (const std::string& folder : above) {
        if (!nQVHostFiles::SyncFolder(folder)) {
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
    // A journal that came back after a power loss would take back this installation; when its removal
    // cannot be put on disk, the installation fails and the destructor takes it back now.
    if (!nQVHostFiles::SyncFolder(mTeleport)) {
        return false;
    }
    mCommitted = true;
    return true;
}

} // namespace nInstallerArchive
