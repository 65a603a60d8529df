#include "shell/KRNPathFiles.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kKernelCopyChunk = size_t{1} << 30;
constexpr size_t kPage = 4096;

// The errors with which the kernel declines to copy between these two files itself.
bool KernelCannotCopy(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

bool WriteAll(int descriptor, const char* bytes, size_t count, off_t* offset) {
    while (count > 0) {
        const ssize_t written = pwrite(descriptor, bytes, count, *offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
        *offset += written;
    }
    return true;
}

} // namespace

int32_t FSCopyFork(int sourceDescriptor, int destinationDescriptor, void* buffer, size_t bufferSize) {
    if (!buffer || bufferSize == 0)
        return kHostParamError;
    struct stat source;
    if (fstat(sourceDescriptor, &source) != 0 || ftruncate(destinationDescriptor, source.st_size) != 0)
        return KRN::HostErrorFromErrno(errno);
    if (bufferSize >= kPage)
        bufferSize -= bufferSize % kPage;

    off_t in = 0;
    off_t out = 0;
    // The kernel copies without the data passing through this process, and shares the blocks
    // where the file system can.
    for (;;) {
        const ssize_t copied =
            copy_file_range(sourceDescriptor, &in, destinationDescriptor, &out, kKernelCopyChunk, 0);
        if (copied > 0)
            continue;
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && !KernelCannotCopy(errno))
            return KRN::HostErrorFromErrno(errno);
        break;
    }
    // What the kernel left (all of it when it declined; files whose size says nothing, as in
    // /proc, read as empty to it) goes through the buffer.
    char* bytes = static_cast<char*>(buffer);
    for (;;) {
        const ssize_t got = pread(sourceDescriptor, bytes, bufferSize, in);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return KRN::HostErrorFromErrno(errno);
        if (got == 0)
            break;
        in += got;
        if (!WriteAll(destinationDescriptor, bytes, static_cast<size_t>(got), &out))
            return KRN::HostErrorFromErrno(errno ? errno : EIO);
    }
    // A source that shrank while it was copied leaves no stale tail.
    if (out != source.st_size && ftruncate(destinationDescriptor, out) != 0)
        return KRN::HostErrorFromErrno(errno);
    return kHostNoError;
}
