#include "shell/KRNFirstRun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KRN {

namespace {

bool MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
        struct stat status;
        return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }
    return false;
}

// The parent folders of `path` (not `path` itself), made when missing.
bool MakeParents(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (!MakeFolder(path.substr(0, slash)))
            return false;
    }
    return true;
}

// Copies the rest of `from` to `to` from their current positions.
bool CopyContents(int from, int to) {
    // The kernel copies within the file system without passing the bytes through this process.
    for (;;) {
        const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
        if (copied > 0)
            continue;
        if (copied == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Refused (another file system, an old kernel): reads and writes from where it stopped.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

// Copies the open regular file `source` into the folder `toFolder` as `name`. A file of that name
// with the source's size stays as it is; one of another size can only be the cut-off copy of an
// earlier start that was killed (the folder is the copy's own until it is renamed into place), and
// is written again.
bool CopyOpenFileAt(int source, int toFolder, const char* name) {
    int target = openat(toFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (target < 0) {
        struct stat existing;
        struct stat original;
        if (errno != EEXIST || fstatat(toFolder, name, &existing, AT_SYMLINK_NOFOLLOW) != 0 ||
            fstat(source, &original) != 0)
            return false;
        if (!S_ISREG(existing.st_mode) || existing.st_size == original.st_size)
            return true;
        target = openat(toFolder, name, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
        if (target < 0)
            return false;
    }
    const bool ok = CopyContents(source, target);
    return close(target) == 0 && ok;
}

// A regular file of the folder `fromFolder` (the caller read its type) into `toFolder`.
bool CopyFileAt(int fromFolder, int toFolder, const char* name) {
    const int source = openat(fromFolder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (source < 0)
        return false;
    const bool ok = CopyOpenFileAt(source, toFolder, name);
    close(source);
    return ok;
}

int OpenFolder(int parent, const char* name) {
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

// The tree of the open folder `from` into the open folder `to`. Takes ownership of `from`.
bool CopyTreeAt(int from, int to, const std::atomic<bool>* stop) {
    DIR* folder = fdopendir(from);
    if (!folder) {
        close(from);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = readdir(folder)) {
        if (stop != nullptr && stop->load()) {
            ok = false;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (fstatat(from, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                ok = false;
                continue;
            }
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_DIR) {
            if (mkdirat(to, name, 0755) != 0 && errno != EEXIST) {
                ok = false;
                continue;
            }
            const int sourceFolder = OpenFolder(from, name);
            const int targetFolder = OpenFolder(to, name);
            if (sourceFolder < 0 || targetFolder < 0) {
                if (sourceFolder >= 0)
                    close(sourceFolder);
                ok = false;
            } else {
                ok = CopyTreeAt(sourceFolder, targetFolder, stop) && ok;
            }
            if (targetFolder >= 0)
                close(targetFolder);
        } else if (type == DT_REG) {
            if (!CopyFileAt(from, to, name)) {
                std::fprintf(stderr, "First-run copy: %s failed\n", name);
                ok = false;
            }
        }
        // Links and special files are not copied: the default data holds neither.
    }
    closedir(folder);
    return ok;
}

} // namespace

bool CopyFileWithoutOverwriting(const std::string& from, const std::string& to) {
    const size_t slash = to.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
    const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const int target = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    bool ok = source >= 0 && target >= 0 && fstat(source, &status) == 0 && S_ISREG(status.st_mode) &&
              CopyOpenFileAt(source, target, name.c_str());
    if (source >= 0)
        close(source);
    if (target >= 0)
        close(target);
    if (!ok)
        std::fprintf(stderr, "First-run copy: %s failed\n", to.c_str());
    return ok;
}

bool CopyTreeWithoutOverwriting(const std::string& from, const std::string& to,
                                const std::atomic<bool>* stop) {
    if (!MakeFolder(to))
        return false;
    const int source = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source < 0)
        return false;
    const int target = open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target < 0) {
        close(source);
        return false;
    }
    const bool ok = CopyTreeAt(source, target, stop);
    close(target);
    return ok;
}

FirstRunCopy::FirstRunCopy(std::vector<FirstRunItem> items, std::string sourceRoot, std::string destination)
    : mItems(std::move(items)), mSourceRoot(std::move(sourceRoot)), mDestination(std::move(destination)) {
    while (mDestination.size() > 1 && mDestination.back() == '/')
        mDestination.pop_back();
}

std::string FirstRunCopy::CurrentItem() const {
    std::lock_guard<std::mutex> guard(mCurrentLock);
    return mCurrentItem;
}

void FirstRunCopy::SetCurrentItem(const std::string& text) {
    std::lock_guard<std::mutex> guard(mCurrentLock);
    mCurrentItem = text;
}

bool FirstRunCopy::Run() {
    const std::string incomplete = IncompleteFolder();
    bool complete = MakeParents(incomplete) && MakeFolder(incomplete);
    if (complete) {
        for (const FirstRunItem& item : mItems) {
            if (mStopped.load()) {
                complete = false;
                break;
            }
            SetCurrentItem(item.shown);
            std::string source = item.source;
            for (char& c : source) {
                if (c == '\\')
                    c = '/';
            }
            source = mSourceRoot.empty() ? source : mSourceRoot + "/" + source;
            // An item the installation does not hold has nothing to copy.
            struct stat status;
            if (lstat(source.c_str(), &status) != 0 && errno == ENOENT)
                continue;
            const size_t slash = source.rfind('/');
            const std::string name = !item.target.empty()         ? item.target
                                     : slash == std::string::npos ? source
                                                                  : source.substr(slash + 1);
            const std::string target = incomplete + "/" + name;
            const bool copied =
                MakeParents(target) && (item.folder ? CopyTreeWithoutOverwriting(source, target, &mStopped)
                                                    : CopyFileWithoutOverwriting(source, target));
            // The other items are still copied; the folder is put in place only when all are.
            if (!copied) {
                std::fprintf(stderr, "First-run copy: %s is incomplete\n", item.shown.c_str());
                complete = false;
            }
        }
    }
    bool placed = false;
    if (complete) {
        placed = rename(incomplete.c_str(), mDestination.c_str()) == 0;
        if (!placed)
            std::fprintf(stderr, "First-run copy: cannot put %s in place\n", mDestination.c_str());
    }
    mBusy.store(false);
    return placed;
}

bool FirstRunProgress::Tick(std::string* shown) {
    ++mTicks;
    if (shown)
        *shown = mCopy.CurrentItem();
    return !mCopy.Busy();
}

} // namespace KRN
