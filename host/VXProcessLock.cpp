#include "host/VXProcessLock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::host {

namespace {

constexpr const char* kFilePrefix = "vx-lock-";
constexpr const char* kFileSuffix = ".lock";
// Encoded names are kept well below NAME_MAX once the prefix, suffix and hash are added.
constexpr size_t kMaxEncodedLength = 200;
constexpr size_t kKeptEncodedLength = 180;

bool IsPlainByte(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == ' ' || byte == '-' || byte == '_';
}

uint64_t HashName(const std::string& name) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : name) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Every byte outside a small safe set becomes %XX, so the result is one path component that can
// never be "." or "..", and distinct names stay distinct. Long names keep a prefix and gain a hash
// of the whole name.
std::string EncodeName(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char byte : name) {
        if (IsPlainByte(byte)) {
            encoded += static_cast<char>(byte);
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    if (encoded.size() <= kMaxEncodedLength)
        return encoded;
    size_t kept = kKeptEncodedLength;
    // Do not cut an escape in half.
    if (encoded[kept - 1] == '%')
        kept -= 1;
    else if (encoded[kept - 2] == '%')
        kept -= 2;
    char hash[24];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(HashName(name)));
    return encoded.substr(0, kept) + hash;
}

// The folder must belong to the user and be writable by no one else, or another user could take
// or fake our locks.
bool IsPrivateFolder(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool RuntimeFolder(std::string& folder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && IsPrivateFolder(info)) {
        folder = runtime;
        return true;
    }
    const char* temp = std::getenv("TMPDIR");
    std::string base = (temp && temp[0] == '/') ? temp : "/tmp";
    std::string own = base + "/vx-locks-" + std::to_string(geteuid());
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // lstat: a link planted under the shared temporary folder must not redirect our locks.
    if (lstat(own.c_str(), &info) != 0 || !IsPrivateFolder(info) || (info.st_mode & S_IRWXO) != 0)
        return false;
    folder = own;
    return true;
}

} // namespace

ProcessLock::ProcessLock(std::string name) : mName(std::move(name)) {}

ProcessLock::~ProcessLock() {
    Release();
}

bool ProcessLock::LockFilePath(const std::string& name, std::string& path) {
    if (name.empty())
        return false;
    std::string folder;
    if (!RuntimeFolder(folder))
        return false;
    path = folder + "/" + kFilePrefix + EncodeName(name) + kFileSuffix;
    return true;
}

bool ProcessLock::TryAcquire() {
    return Take(false);
}

bool ProcessLock::Acquire() {
    return Take(true);
}

bool ProcessLock::Take(bool wait) {
    if (mDescriptor >= 0)
        return true;
    std::string path;
    if (!LockFilePath(mName, path))
        return false;
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return false;
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(descriptor);
        return false;
    }
    int result;
    do {
        result = flock(descriptor, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        close(descriptor);
        return false;
    }
    mDescriptor = descriptor;
    return true;
}

void ProcessLock::Release() {
    if (mDescriptor < 0)
        return;
    // Unlock explicitly: a forked child may still hold a copy of the descriptor, and closing ours
    // alone would leave the lock with it.
    flock(mDescriptor, LOCK_UN);
    close(mDescriptor);
    mDescriptor = -1;
}

} // namespace vx::host
