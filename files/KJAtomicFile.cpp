#include "files/KJAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/KJStaleTemporaries.h"
#include "shell/KRNPath.h"

namespace {

constexpr char kNameMarker[] = ".~vx";
constexpr char kNameExtension[] = ".tmp";
constexpr int kUniqueDigits = 16;
constexpr int kNameAttempts = 100;
// Room for the marker, a process id, the unique part and the extension within a 255-byte name.
constexpr size_t kMaxTargetNameBytes = 200;
constexpr mode_t kCreationMode = S_IRUSR | S_IWUSR;

// A 64-bit value that no other call in this process returns, and that another process with the same id
// (after the first one died) is unlikely to return.
uint64_t NextUniqueValue() {
    static const uint64_t seed = [] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }();
    static std::atomic<uint64_t> counter{0};
    // splitmix64 spreads consecutive counts over the whole range.
    uint64_t value = seed + (counter.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// The mode a newly created file gets under this process's umask. The umask is read from the kernel's
// status file, because umask() can only be read by changing it, which would race with other threads.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        unsigned mask = 0;
        if (std::sscanf(line.c_str(), "Umask: %o", &mask) == 1)
            return static_cast<mode_t>(0666 & ~mask);
    }
    return 0644;
}

// The first `limit` bytes of a UTF-8 name, shortened further so that no character is cut in two.
std::string CutAtCharacter(const std::string& name, size_t limit) {
    if (name.size() <= limit)
        return name;
    size_t length = limit;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return name.substr(0, length);
}

bool ToHostPath(const cIVXString& path, std::string& hostPath) {
    return KRN::ConvertDOSPath(path.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                               KRN::CaseMatch::kWholePath, &hostPath) &&
           !hostPath.empty();
}

int OpenFolder(const std::string& hostFolder) {
    return ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

cKJAtomicFile::cKJAtomicFile(const cIVXString& targetPath) : mTargetPath(targetPath) {}

cKJAtomicFile::~cKJAtomicFile() {
    Abandon();
}

bool cKJAtomicFile::IsTemporaryName(const char* name, int64_t* pid) {
    if (name == nullptr)
        return false;
    const char* marker = std::strstr(name, kNameMarker);
    if (marker == nullptr)
        return false;
    // The last marker counts: a target's own name may contain one.
    for (const char* next = marker; (next = std::strstr(next + 1, kNameMarker)) != nullptr;)
        marker = next;
    const char* cursor = marker + sizeof(kNameMarker) - 1;
    int64_t value = 0;
    int digits = 0;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor, ++digits) {
        if (digits >= 10)
            return false;
        value = value * 10 + (*cursor - '0');
    }
    if (digits == 0 || *cursor++ != '-')
        return false;
    for (int index = 0; index < kUniqueDigits; ++index, ++cursor) {
        if (!((*cursor >= '0' && *cursor <= '9') || (*cursor >= 'a' && *cursor <= 'f')))
            return false;
    }
    if (std::strcmp(cursor, kNameExtension) != 0)
        return false;
    if (pid != nullptr)
        *pid = value;
    return true;
}

uint32_t cKJAtomicFile::RemoveStaleLeftovers(const cIVXString& folder) {
    std::string hostFolder;
    if (!ToHostPath(folder, hostFolder))
        return 0;
    const int descriptor = OpenFolder(hostFolder);
    if (descriptor < 0)
        return 0;
    const uint32_t removed = nKJStaleTemporaries::RemoveIn(descriptor, &cKJAtomicFile::IsTemporaryName);
    ::close(descriptor);
    return removed;
}

bool cKJAtomicFile::Begin() {
    if (IsOpen())
        return false;
    std::string hostTarget;
    if (!ToHostPath(mTargetPath, hostTarget) || hostTarget.back() == '/')
        return false;
    const std::string::size_type slash = hostTarget.rfind('/');
    mHostFolder = slash == std::string::npos ? std::string(".")
                  : slash == 0               ? std::string("/")
                                             : hostTarget.substr(0, slash);
    mHostTargetName = slash == std::string::npos ? hostTarget : hostTarget.substr(slash + 1);
    mFolderDescriptor = OpenFolder(mHostFolder);
    if (mFolderDescriptor < 0)
        return false;
    nKJStaleTemporaries::RemoveIn(mFolderDescriptor, &cKJAtomicFile::IsTemporaryName);

    const std::string stem = CutAtCharacter(mHostTargetName, kMaxTargetNameBytes) + kNameMarker +
                             std::to_string(static_cast<long long>(::getpid())) + "-";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char unique[kUniqueDigits + 1];
        std::snprintf(unique, sizeof(unique), "%016" PRIx64, NextUniqueValue());
        const std::string name = stem + unique + kNameExtension;
        const int descriptor = ::openat(mFolderDescriptor, name.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCreationMode);
        if (descriptor < 0) {
            if (errno == EEXIST || errno == EINTR)
                continue;
            break;
        }
        // Only a brief moment passes between creation and lock, and in it the process id in the name
        // protects the file from other saves' clean-up.
        ::flock(descriptor, LOCK_EX | LOCK_NB);
        // Forward slashes pass through the program's path conversion as they are, so the host path serves
        // as the program path; a relative one is relative to the same current folder.
        const std::string hostPath = (mHostFolder == "/" ? std::string() : mHostFolder) + "/" + name;
        mDescriptor = descriptor;
        mHostTemporaryName = name;
        mTemporaryPath.FromChar(hostPath.c_str());
        mFailed = false;
        return true;
    }
    Close();
    return false;
}

bool cKJAtomicFile::Write(const void* data, size_t size) {
    if (!IsOpen()) {
        mFailed = true;
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && !mFailed) {
        const ssize_t written = ::write(mDescriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            mFailed = true;
            break;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return !mFailed;
}

bool cKJAtomicFile::Commit() {
    if (!IsOpen())
        return false;
    // A file that only its owner may read must stay that way, and a new file gets the usual mode.
    struct stat target;
    const mode_t mode = ::fstatat(mFolderDescriptor, mHostTargetName.c_str(), &target, 0) == 0
                            ? (target.st_mode & 07777)
                            : NewFileMode();
    if (mFailed || ::fsync(mDescriptor) != 0 || ::fchmod(mDescriptor, mode) != 0 ||
        ::renameat(mFolderDescriptor, mHostTemporaryName.c_str(), mFolderDescriptor,
                   mHostTargetName.c_str()) != 0) {
        Abandon();
        return false;
    }
    // The rename is done; a folder that cannot be synced weakens durability only, not the result.
    ::fsync(mFolderDescriptor);
    Close();
    return true;
}

void cKJAtomicFile::Abandon() {
    if (IsOpen())
        ::unlinkat(mFolderDescriptor, mHostTemporaryName.c_str(), 0);
    Close();
}

void cKJAtomicFile::Close() {
    if (mDescriptor >= 0)
        ::close(mDescriptor);
    if (mFolderDescriptor >= 0)
        ::close(mFolderDescriptor);
    mDescriptor = -1;
    mFolderDescriptor = -1;
    mTemporaryPath.clear();
    mHostTemporaryName.clear();
}
