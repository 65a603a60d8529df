/*
 * Creates host files so that the final name appears only once the contents are written, and checks
 * names before they are used for files. cNewFile writes under a temporary name in the target
 * folder and Commit renames it; Park may come between the two to give up the descriptors while the
 * file waits. Temporary names carry the process id, by which leftovers can be recognised and
 * removed. Within a cDeferredSyncs scope Commit leaves out its syncs, and SyncFileData and
 * SyncFolder can make up for them.
 */
#include "family/common/internal/QVHostFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/KJStaleTemporaries.h"
#include "host/VXUtf8.h"
#include "shell/KRNPath.h"
#include "system/KJStd.h"

namespace nQVHostFiles {

namespace {

constexpr size_t kMaxComponentLength = 255;
// Bounds each kernel copy and also the size to which CopyRange grows its buffer.
constexpr uint64_t kCopyChunk = 8u << 20;
// A temporary name is the file's name, this marker, the process id, '-', 16 hexadecimal digits and
// the extension. NewTemporaryName and IsTemporaryName must agree on that form.
constexpr char kTemporaryMarker[] = ".~qv";
constexpr char kTemporaryExtension[] = ".tmp";
constexpr int kUniqueDigits = 16;
// Room for the marker, a process id, the unique digits and the extension.
constexpr size_t kTemporarySuffixRoom = 40;

// Kept per thread, so a scope on one thread leaves the commits of others synced.
thread_local bool tDeferredSyncs = false;

// A write may take fewer bytes than asked or be interrupted by a signal, so this goes on until
// everything is written or a real error comes up.
bool WriteBytes(int descriptor, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

} // namespace

bool IsTemporaryName(const char* name, int64_t* pid) {
    if (name == nullptr) {
        return false;
    }
    const char* marker = std::strstr(name, kTemporaryMarker);
    if (marker == nullptr) {
        return false;
    }
    // The last marker counts, since the file's own name in front of it may hold the same
    // characters.
    for (const char* next = marker; (next = std::strstr(next + 1, kTemporaryMarker)) != nullptr;) {
        marker = next;
    }
    const char* cursor = marker + sizeof kTemporaryMarker - 1;
    int64_t value = 0;
    int digits = 0;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor, ++digits) {
        // At most ten digits are taken, which an int64_t holds without overflow.
        if (digits >= 10) {
            return false;
        }
        value = value * 10 + (*cursor - '0');
    }
    if (digits == 0 || *cursor++ != '-') {
        return false;
    }
    // Only lower-case digits match, as the name is made with %llx. A name that ends early fails
    // here on its terminating zero.
    for (int index = 0; index < kUniqueDigits; ++index, ++cursor) {
        if (!((*cursor >= '0' && *cursor <= '9') || (*cursor >= 'a' && *cursor <= 'f'))) {
            return false;
        }
    }
    if (std::strcmp(cursor, kTemporaryExtension) != 0) {
        return false;
    }
    // Written only after the whole name has matched, so the caller's value is untouched on false.
    if (pid != nullptr) {
        *pid = value;
    }
    return true;
}

std::string NewTemporaryName(const std::string& name) {
    static std::mt19937_64 sGenerator{std::random_device{}()};
    char suffix[48];
    // The number is padded with zeros to the 16 digits that IsTemporaryName insists on. With a
    // ten-digit process id the suffix takes 4 + 10 + 1 + 16 + 4 = 35 bytes, which fits both the
    // array and the room of 40.
    std::snprintf(suffix, sizeof suffix, "%s%d-%0*llx%s", kTemporaryMarker, int(::getpid()), kUniqueDigits,
                  static_cast<unsigned long long>(sGenerator()), kTemporaryExtension);
    // The temporary name must stay one component of legal length.
    return name.substr(0, kMaxComponentLength - kTemporarySuffixRoom) + suffix;
}

bool IsProcessGone(int64_t pid) {
    return nKJStaleTemporaries::IsProcessGone(pid);
}

// A folder that cannot be opened gives 0, the same as one with nothing to remove.
uint32_t RemoveStaleTemporaries(const std::string& hostFolder) {
    const int folder = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return 0;
    }
    const uint32_t removed = nKJStaleTemporaries::RemoveIn(folder, &IsTemporaryName);
    ::close(folder);
    return removed;
}

// The state is a flag and not a count, so scopes on one thread must not nest: the end of an inner
// one switches the syncs on again for the outer one.
cDeferredSyncs::cDeferredSyncs() {
    tDeferredSyncs = true;
}

cDeferredSyncs::~cDeferredSyncs() {
    tDeferredSyncs = false;
}

bool cDeferredSyncs::Active() {
    return tDeferredSyncs;
}

// Pays no heed to the deferral flag, so it can sync a file whose Commit left that out. A link as
// the last component is refused.
bool SyncFileData(const std::string& hostPath) {
    const int descriptor = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = ::fdatasync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

// An empty path gives false without a log entry; a failed conversion is logged with the first 200
// bytes of the path.
bool HostPath(const cIVXString& programPath, std::string& hostPath) {
    if (programPath.Strlen() == 0) {
        return false;
    }
    if (!KRN::ConvertDOSPath(programPath.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                             KRN::CaseMatch::kWholePath, &hostPath)) {
        // Only a path longer than the host layer takes fails here; say so rather than fail in silence.
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .LogSprintf("Archive", 2, "The path is too long to be used (%u bytes): %.200s...",
                        unsigned(programPath.Strlen()), programPath.ToChar());
        return false;
    }
    return true;
}

// The result is null for a usable name, else a phrase that continues a sentence about the name.
// The phrases are literals, so the caller has nothing to free.
const char* BareComponentProblem(const cIVXString& name) {
    const uint32_t length = name.Strlen();
    if (length == 0) {
        return "is empty";
    }
    if (length > kMaxComponentLength) {
        return "is longer than 255 bytes";
    }
    if (name.IsEqual(".", cIVXString::kCaseSensitive) || name.IsEqual("..", cIVXString::kCaseSensitive)) {
        return "names a folder (\".\" or \"..\")";
    }
    const char* data = name.Data();
    for (uint32_t i = 0; i < length; ++i) {
        // Without the unsigned type, bytes of 0x80 and above could be negative and would pass for
        // control characters, refusing names in UTF-8.
        const auto c = static_cast<unsigned char>(data[i]);
        if (c == '/' || c == '\\') {
            return "holds a folder separator";
        }
        if (c == ':') {
            return "holds ':', which reads as a drive";
        }
        if (c < 0x20 || c == 0x7F) {
            return "holds a control character";
        }
    }
    return nullptr;
}

bool IsBareComponent(const cIVXString& name) {
    return BareComponentProblem(name) == nullptr;
}

// Tightens BareComponentProblem, which runs first and has already refused empty names and the
// control characters below 0x20.
const char* ArchiveNameProblem(const cIVXString& name) {
    if (const char* problem = BareComponentProblem(name)) {
        return problem;
    }
    // The manifest is XML in UTF-8: its writer replaces what XML cannot hold by U+FFFD, so such a name
    // would come back as another one.
    const char* data = name.Data();
    const uint32_t length = name.Strlen();
    for (uint32_t i = 0; i < length;) {
        uint32_t codePoint = 0;
        // The decoder gives the number of bytes taken, and 0 ends the check, so the loop cannot
        // stand still.
        const size_t sequence = vx::host::DecodeUtf8(data + i, length - i, codePoint);
        if (sequence == 0) {
            return "is not valid UTF-8";
        }
        if (codePoint == 0xFFFE || codePoint == 0xFFFF) {
            return "holds U+FFFE or U+FFFF, which XML cannot hold";
        }
        i += uint32_t(sequence);
    }
    return nullptr;
}

// A file that was begun but not committed disappears with its object, parked or not.
cNewFile::~cNewFile() {
    Abandon();
}

// Starts a new file, giving up one that is still under way. The folder stays open so that
// creating, renaming and removing all refer to the same folder, even if its path changes
// meanwhile.
bool cNewFile::Begin(const std::string& folder, const std::string& name) {
    Abandon();
    mFolderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFolderDescriptor < 0) {
        return false;
    }
    mFolder = folder;
    mName = name;
    // Only a name that is already taken is worth another draw; other errors would come back with
    // any name.
    for (int attempt = 0; attempt < 8 && mDescriptor < 0; ++attempt) {
        mTemporaryName = NewTemporaryName(name);
        mDescriptor = ::openat(mFolderDescriptor, mTemporaryName.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (mDescriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (mDescriptor >= 0) {
        // Held until the descriptor closes: a clean-up in another process-id namespace, which cannot see
        // this process, then leaves the file alone.
        ::flock(mDescriptor, LOCK_EX | LOCK_NB);
    }
    if (mDescriptor < 0) {
        Abandon();
        return false;
    }
    return true;
}

// False before Begin and after Park, as there is no open descriptor then.
bool cNewFile::Write(const void* data, size_t size) {
    return mDescriptor >= 0 && WriteBytes(mDescriptor, static_cast<const uint8_t*>(data), size);
}

void cNewFile::StartWriteback() {
    nQVHostFiles::StartWriteback(mDescriptor);
}

bool WriteAll(int descriptor, const void* data, size_t size) {
    return WriteBytes(descriptor, static_cast<const uint8_t*>(data), size);
}

// Starts writing the whole file's dirty pages without waiting for them. That spreads the work out
// but does not make the data durable; the sync in Commit is still needed.
void StartWriteback(int descriptor) {
    if (descriptor >= 0) {
        ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
}

// Leaves the temporary file in place but closes both descriptors, so that many finished files can
// wait for their Commit. The lock taken in Begin ends with the descriptor.
bool cNewFile::Park() {
    if (mDescriptor < 0) {
        return false;
    }
    const bool closed = ::close(mDescriptor) == 0;
    mDescriptor = -1;
    ::close(mFolderDescriptor);
    mFolderDescriptor = -1;
    // Set before the result of the close is looked at: the folder's descriptor is gone, so Abandon
    // can remove the file only by its path.
    mParked = true;
    if (!closed) {
        Abandon();
    }
    return closed;
}

// Gives the finished file its final name. Without `replace`, an existing file of that name is kept
// and the result is kExists; the temporary file is then removed.
cNewFile::eCommit cNewFile::Commit(bool replace, bool syncFolder) {
    if (mParked) {
        // Opened again as it was left; a file that is gone or was replaced by a link fails.
        mParked = false;
        mFolderDescriptor = ::open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (mFolderDescriptor >= 0) {
            mDescriptor =
                ::openat(mFolderDescriptor, mTemporaryName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (mDescriptor < 0) {
            Abandon();
            return eCommit::kFailed;
        }
    }
    if (mDescriptor < 0) {
        return eCommit::kFailed;
    }
    // The data goes to disk before the rename, since otherwise a crash could leave the final name
    // on a file without its contents. Deferral skips this sync and the folder's.
    const bool deferred = cDeferredSyncs::Active();
    if ((!deferred && ::fdatasync(mDescriptor) != 0) || ::close(mDescriptor) != 0) {
        mDescriptor = -1;
        Abandon();
        return eCommit::kFailed;
    }
    mDescriptor = -1;
    const int result =
        replace ? ::renameat(mFolderDescriptor, mTemporaryName.c_str(), mFolderDescriptor, mName.c_str())
                : ::renameat2(mFolderDescriptor, mTemporaryName.c_str(), mFolderDescriptor, mName.c_str(),
                              RENAME_NOREPLACE);
    if (result != 0) {
        // Read before Abandon, whose own system calls may change errno.
        const bool exists = errno == EEXIST;
        Abandon();
        return exists ? eCommit::kExists : eCommit::kFailed;
    }
    // The rename is an entry in the folder, so the folder has to be synced for the new name to
    // outlast a crash.
    if (syncFolder && !deferred) {
        ::fsync(mFolderDescriptor);
    }
    // The temporary name no longer exists, so there must be nothing left for a later Abandon to
    // remove.
    mTemporaryName.clear();
    ::close(mFolderDescriptor);
    mFolderDescriptor = -1;
    return eCommit::kDone;
}

// May be called in any state and more than once. A parked file is removed by its path, an open one
// through the folder's descriptor, which is closed last.
void cNewFile::Abandon() {
    if (mDescriptor >= 0) {
        ::close(mDescriptor);
        mDescriptor = -1;
    }
    if (mParked) {
        mParked = false;
        if (!mTemporaryName.empty()) {
            ::unlink((mFolder + "/" + mTemporaryName).c_str());
        }
    }
    if (mFolderDescriptor >= 0) {
        if (!mTemporaryName.empty()) {
            ::unlinkat(mFolderDescriptor, mTemporaryName.c_str(), 0);
        }
        ::close(mFolderDescriptor);
        mFolderDescriptor = -1;
    }
    mTemporaryName.clear();
}

// Makes renames in the folder durable; one call can serve for several commits that left out their
// own folder sync.
bool SyncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

// Copies from the given offset of the source to the target's current position, without moving the
// source's own. A length of 20 MiB goes in steps of 8, 8 and 4 MiB at most. On false the target
// may already hold a part.
bool CopyRange(int source, uint64_t offset, int target, uint64_t length, std::vector<uint8_t>& buffer) {
    auto position = static_cast<off_t>(offset);
    bool kernelCopy = true;
    while (length > 0) {
        const size_t chunk = size_t(std::min(length, kCopyChunk));
        if (kernelCopy) {
            // The kernel advances `position` and the target's own offset, so the fallback below
            // can take over in the middle of a copy.
            const ssize_t copied = ::copy_file_range(source, &position, target, nullptr, chunk, 0);
            if (copied > 0) {
                length -= uint64_t(copied);
                continue;
            }
            // The source ended before the whole length was copied, which counts as a failure.
            if (copied == 0) {
                return false;
            }
            if (errno == EINTR) {
                continue;
            }
            // These errors mean that the kernel cannot copy between these two files; the rest then
            // goes through the buffer. Others are final.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
                return false;
            }
            kernelCopy = false;
        }
        // The buffer only grows, so a caller that passes the same one again saves the allocation.
        if (buffer.size() < chunk) {
            buffer.resize(chunk);
        }
        const ssize_t read = ::pread(source, buffer.data(), chunk, position);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 bytes is again a source that is too short.
        if (read <= 0 || !WriteBytes(target, buffer.data(), size_t(read))) {
            return false;
        }
        position += read;
        length -= uint64_t(read);
    }
    return true;
}

} // namespace nQVHostFiles
