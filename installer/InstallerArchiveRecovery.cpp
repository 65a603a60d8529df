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
#include "system/KJStd.h"

// What the next installation does with what killed ones left: the journals it finds (see
// InstallerArchiveJournal.cpp for their form), then the temporary files and folders of dead processes.

namespace nInstallerArchive {

namespace {

constexpr size_t kMostJournalBytes = 16u << 20;
constexpr char kLogGroup[] = "Installer";
constexpr int32_t kErrorLevel = 2;
constexpr int32_t kWarningLevel = 3;

// A journal in the teleport folder that nobody else holds, opened and locked, with its bytes.
struct tFoundJournal {
    std::string path;
    int descriptor = -1;
    struct stat opened {};
    std::string bytes;
};

enum class eEntry { kJournal, kHeld, kOther };

// What the entry at a journal's name is: a journal (then `journal` holds it, locked), one that another
// process holds (a live installation's), or something else, which `found` then describes for the log.
// Only a regular file is ever opened, and only for reading.
eEntry OpenJournal(const std::string& path, tFoundJournal& journal, std::string& found) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        found = std::string("cannot be looked at (") + std::strerror(errno) + ")";
        return eEntry::kOther;
    }
    if (S_ISDIR(named.st_mode)) {
        found = "is a folder";
        return eEntry::kOther;
    }
    if (S_ISLNK(named.st_mode)) {
        found = "is a symbolic link";
        return eEntry::kOther;
    }
    if (!S_ISREG(named.st_mode)) {
        found = "is no regular file";
        return eEntry::kOther;
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        found = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return eEntry::kOther;
    }
    struct stat opened {};
    eEntry entry = eEntry::kOther;
    std::string bytes;
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        found = "is no regular file";
    } else if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            entry = eEntry::kHeld;
        } else {
            found = std::string("cannot be locked (") + std::strerror(errno) + ")";
        }
    } else if (uint64_t(opened.st_size) > kMostJournalBytes) {
        found = "is larger than any journal (" + std::to_string(opened.st_size) + " bytes)";
    } else {
        bytes.resize(size_t(opened.st_size));
        size_t read = 0;
        int error = 0;
        while (read < bytes.size()) {
            const ssize_t got = ::pread(descriptor, bytes.data() + read, bytes.size() - read, off_t(read));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                error = got < 0 ? errno : 0;
                break;
            }
            read += size_t(got);
        }
        bytes.resize(read);
        if (error != 0) {
            found = std::string("cannot be read (") + std::strerror(error) + ")";
        } else if (bytes.size() < sizeof kJournalHeader ||
                   bytes.compare(0, sizeof kJournalHeader, kJournalHeader, sizeof kJournalHeader) != 0) {
            found = "does not begin as an installation journal";
        } else {
            entry = eEntry::kJournal;
        }
    }
    if (entry != eEntry::kJournal) {
        ::close(descriptor);
        return entry;
    }
    journal.path = path;
    journal.descriptor = descriptor;
    journal.opened = opened;
    journal.bytes.swap(bytes);
    return entry;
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

// Follows a journal that nobody holds (opened and locked by OpenJournal): its files that are still the ones
// it names, then the journal, then the folders it names, newest first, where empty. Only files directly in
// the two folders and only those folders and the ones above them are taken, whatever else a journal names.
void UndoJournal(const std::string& hostDownloads, const std::string& hostTeleport, tFoundJournal& journal) {
    std::vector<std::string> records;
    for (size_t at = 0, end; (end = journal.bytes.find('\0', at)) != std::string::npos; at = end + 1) {
        records.push_back(journal.bytes.substr(at, end - at));
    }
    std::vector<std::string> folders;
    for (const std::string& record : records) {
        cInstallationJournal::tIdentity identity;
        int consumed = 0;
        if (StartsWith(record, kJournalFileRecord) &&
            std::sscanf(record.c_str() + std::strlen(kJournalFileRecord),
                        "%" SCNu64 " %" SCNu64 " %" SCNd64 " %" SCNd64 " %n", &identity.device,
                        &identity.inode, &identity.length, &identity.modified, &consumed) == 4 &&
            consumed > 0) {
            const std::string file = record.substr(std::strlen(kJournalFileRecord) + size_t(consumed));
            const std::string folder = FolderOf(file);
            if (folder == hostDownloads || folder == hostTeleport) {
                RemoveIfSame(file, identity);
            }
        } else if (StartsWith(record, kJournalFolderRecord)) {
            const std::string folder = record.substr(std::strlen(kJournalFolderRecord));
            if (HoldsOrIs(folder, hostDownloads) || HoldsOrIs(folder, hostTeleport)) {
                folders.push_back(folder);
            }
        }
    }
    // Only the journal that was read goes, not one that took its name meanwhile.
    struct stat named {};
    if (::lstat(journal.path.c_str(), &named) == 0 && named.st_dev == journal.opened.st_dev &&
        named.st_ino == journal.opened.st_ino) {
        ::unlink(journal.path.c_str());
    }
    ::close(journal.descriptor);
    journal.descriptor = -1;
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

bool RecoverInterruptedInstallations(const std::string& hostDownloads, const std::string& hostTeleport) {
    const std::string downloads = WithoutTrailingSlash(hostDownloads);
    const std::string teleport = WithoutTrailingSlash(hostTeleport);
    // Every journal is opened and locked before any is followed: while one is held, none is.
    std::unordered_set<std::string> names;
    ReadFolderNames(teleport, names);
    std::vector<tFoundJournal> journals;
    bool live = false;
    for (const std::string& name : std::set<std::string>(names.begin(), names.end())) {
        if (!IsJournalName(name)) {
            continue;
        }
        const std::string path = teleport + "/" + name;
        tFoundJournal journal;
        std::string found;
        switch (OpenJournal(path, journal, found)) {
        case eEntry::kJournal:
            journals.push_back(std::move(journal));
            break;
        case eEntry::kHeld:
            live = true;
            cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                .LogSprintf(kLogGroup, kErrorLevel,
                            "Another installation is under way (a running process holds its journal \"%s\"); "
                            "nothing is installed meanwhile.",
                            path.c_str());
            break;
        case eEntry::kOther:
            cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                .LogSprintf(kLogGroup, kWarningLevel,
                            "\"%s\" %s, so it is no installation journal; it is left as it is.", path.c_str(),
                            found.c_str());
            break;
        }
    }
    if (live) {
        for (const tFoundJournal& journal : journals) {
            ::close(journal.descriptor);
        }
        return false;
    }
    for (tFoundJournal& journal : journals) {
        UndoJournal(downloads, teleport, journal);
    }
    for (const std::string& folder : {downloads, teleport}) {
        nQVHostFiles::RemoveStaleTemporaries(folder);
    }
    // The manifest copy is saved as the atomic file saves, with temporary names of its own.
    cKJAtomicFile::RemoveStaleLeftovers(cKJString(teleport.c_str()));
    RemoveStaleChecksumFolders(teleport);
    return true;
}

} // namespace nInstallerArchive
