#include "previewutil/internal/InstallerFileCopy.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <unistd.h>

namespace vx::preview::internal {

namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : mFd(fd) {}
    ~Descriptor() {
        if (mFd >= 0)
            close(mFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return mFd; }
    void Reset(int fd) {
        Close();
        mFd = fd;
    }
    // Closes now and tells whether the close succeeded (a late write error shows here).
    bool Close() {
        int fd = mFd;
        mFd = -1;
        return fd < 0 || close(fd) == 0;
    }

private:
    int mFd;
};

std::string Sentence(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error) + ".";
}

bool Fail(CopyFailure* failure, bool atDestination, const char* what, int error) {
    failure->atDestination = atDestination;
    failure->message = Sentence(what, error);
    return false;
}

// A name for the copy in progress. It begins with a dot so that a folder view hides it, and it is short so
// that it fits whatever the final name's length.
std::string TemporaryName() {
    static std::atomic<uint32_t> counter{0};
    static const int process = static_cast<int>(getpid());
    char name[64];
    std::snprintf(name, sizeof name, ".merge-%d-%u.partial", process,
                  counter.fetch_add(1, std::memory_order_relaxed));
    return name;
}

// Moves the finished copy over the final name; the old entry of that name is replaced in one step.
bool Install(int destinationFolder, const std::string& temporary, const char* name, CopyFailure* failure) {
    if (renameat(destinationFolder, temporary.c_str(), destinationFolder, name) == 0)
        return true;
    int error = errno;
    unlinkat(destinationFolder, temporary.c_str(), 0);
    return Fail(failure, true, "Could not replace the file", error);
}

// The kernel copies between the two files when it can (copy_file_range, then sendfile); plain reads and
// writes are the last resort for file systems that offer neither. The copy runs to the end of the file as
// it is while copied, so a file that grows or shrinks meanwhile is still copied whole.
bool CopyData(int in, int out, int* error) {
    constexpr size_t kChunk = size_t{1} << 30;
    enum class Way { kCopyRange, kSendFile, kReadWrite } way = Way::kCopyRange;
    bool started = false;
    std::vector<char> buffer;
    for (;;) {
        ssize_t copied = -1;
        if (way == Way::kCopyRange) {
            copied = copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
            if (copied < 0 && !started &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                 errno == EBADF)) {
                way = Way::kSendFile;
                continue;
            }
        } else if (way == Way::kSendFile) {
            copied = sendfile(out, in, nullptr, kChunk);
            if (copied < 0 && !started && (errno == EINVAL || errno == ENOSYS)) {
                way = Way::kReadWrite;
                continue;
            }
        } else {
            buffer.resize(size_t{1} << 17);
            copied = read(in, buffer.data(), buffer.size());
            for (ssize_t written = 0; copied > 0 && written < copied;) {
                ssize_t step = write(out, buffer.data() + written, static_cast<size_t>(copied - written));
                if (step < 0 && errno != EINTR) {
                    *error = errno;
                    return false;
                }
                written += step > 0 ? step : 0;
            }
        }
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        if (copied == 0)
            return true;
        started = true;
    }
}

bool CopyLink(int sourceFolder, int destinationFolder, const char* name, const struct stat& status,
              bool replacing, CopyFailure* failure) {
    std::vector<char> text(static_cast<size_t>(status.st_size) + 2);
    ssize_t length = -1;
    for (;;) {
        length = readlinkat(sourceFolder, name, text.data(), text.size());
        if (length < 0)
            return Fail(failure, false, "Could not read the link", errno);
        if (static_cast<size_t>(length) < text.size())
            break;
        text.resize(text.size() * 2); // The link changed since it was looked at.
    }
    text[static_cast<size_t>(length)] = '\0';
    if (!replacing) {
        if (symlinkat(text.data(), destinationFolder, name) == 0)
            return true;
        if (errno != EEXIST)
            return Fail(failure, true, "Could not create the link", errno);
        // An entry of that name came meanwhile; it is replaced as any other.
    }
    for (int attempt = 0;; ++attempt) {
        std::string temporary = TemporaryName();
        if (symlinkat(text.data(), destinationFolder, temporary.c_str()) == 0)
            return Install(destinationFolder, temporary, name, failure);
        if (errno != EEXIST || attempt == 100)
            return Fail(failure, true, "Could not create the link", errno);
    }
}

// The folder's spare file, opened empty for a copy; -1 (and no spare any more) when it is not a plain file of
// its own: a file with other links must keep its contents, and a link or anything else is only removed.
int OpenSpare(int destinationFolder, std::string* spare) {
    if (spare->empty())
        return -1;
    int fd =
        openat(destinationFolder, spare->c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat status;
    if (fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
        ftruncate(fd, 0) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    RemoveSpare(destinationFolder, spare);
    return -1;
}

bool CopyFile(int sourceFolder, int destinationFolder, const char* name, bool replacing, std::string* spare,
              CopyFailure* failure) {
    // Not blocking: a special file put in the file's place since it was looked at must not stall the copy.
    Descriptor in(openat(sourceFolder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (in.Get() < 0)
        return Fail(failure, false, "Could not open the file", errno);
    struct stat status;
    if (fstat(in.Get(), &status) != 0)
        return Fail(failure, false, "Could not read the file", errno);
    if (!S_ISREG(status.st_mode))
        return Fail(failure, false, "Could not copy the entry", EINVAL);
    // O_NONBLOCK stays: it has no effect on the reads of a regular file.

    std::string temporary;
    Descriptor out;
    if (!replacing) {
        out.Reset(openat(destinationFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.Get() >= 0)
            temporary = name;
        else if (errno != EEXIST)
            return Fail(failure, true, "Could not create the file", errno);
        // An entry of that name came meanwhile: it is replaced as any other.
    }
    if (out.Get() < 0) {
        out.Reset(OpenSpare(destinationFolder, spare));
        if (out.Get() >= 0)
            temporary = *spare, spare->clear();
    }
    for (int attempt = 0; out.Get() < 0; ++attempt) {
        temporary = TemporaryName();
        int fd = openat(destinationFolder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            out.Reset(fd);
            break;
        }
        if (errno != EEXIST || attempt == 100)
            return Fail(failure, true, "Could not create the file", errno);
    }
    int error = 0;
    bool copied = CopyData(in.Get(), out.Get(), &error);
    if (copied) {
        // Permission bits only: set-id bits are not carried into the user's folder.
        if (fchmod(out.Get(), status.st_mode & 0777) != 0)
            error = errno, copied = false;
    }
    if (copied) {
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        futimens(out.Get(), times);
    }
    if (!out.Close() && copied)
        error = errno, copied = false;
    if (!copied) {
        unlinkat(destinationFolder, temporary.c_str(), 0);
        return Fail(failure, true, "Could not write the file", error);
    }
    if (temporary == name)
        return true;
    // Exchanged in one step, the old file stays under the temporary name and becomes the folder's spare.
    if (renameat2(destinationFolder, temporary.c_str(), destinationFolder, name, RENAME_EXCHANGE) == 0) {
        RemoveSpare(destinationFolder, spare);
        *spare = temporary;
        return true;
    }
    return Install(destinationFolder, temporary, name, failure);
}

} // namespace

void RemoveSpare(int destinationFolder, std::string* spare) {
    if (!spare->empty())
        unlinkat(destinationFolder, spare->c_str(), 0);
    spare->clear();
}

bool CopyEntry(int sourceFolder, int destinationFolder, const char* name, const struct stat* sourceStatus,
               bool replacing, std::string* spare, CopyFailure* failure) {
    if (sourceStatus == nullptr)
        return Fail(failure, false, "Could not find the file", ENOENT);
    if (S_ISLNK(sourceStatus->st_mode))
        return CopyLink(sourceFolder, destinationFolder, name, *sourceStatus, replacing, failure);
    if (S_ISREG(sourceStatus->st_mode))
        return CopyFile(sourceFolder, destinationFolder, name, replacing, spare, failure);
    failure->atDestination = false;
    failure->message = "Could not copy the entry: it is not a file, a folder or a link.";
    return false;
}

} // namespace vx::preview::internal
