/*
 * Merges one folder tree into another with a loop over a stack of open folder pairs instead of
 * recursion. MergePath settles the cases of missing or unlike roots by path, then a Merge opens
 * both roots and repeats: read a name, bring that entry over, ask the handler, and push a new pair
 * when the entry is a folder. The relative path kept along the way serves the paths told to the
 * handler, while entries are reached by name inside their open folders. A false from a step ends
 * the walk.
 */
#include "previewutil/InstallerFileManager.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "previewutil/internal/InstallerFileCopy.h"

namespace vx::preview {

namespace {

// With these flags the open fails when the last component is a link or no longer a folder. Links
// higher up in a root's path are still followed.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One folder of the deep enumeration: the open source folder, the matching destination folder, and the
// length of the relative path of the folder (its entries' names follow it).
struct Level {
    DIR* source = nullptr;
    int destination = -1;
    // For the folder "a/b" this is 3: cutting mRelative back to 3 turns "a/b/x" into "a/b" before
    // "/y" is added.
    size_t pathLength = 0;
    std::string spare; // See internal::CopyEntry.
};

// Walks the source tree depth first, a folder before its contents. Each level is a pair of open folders,
// so entries are reached by name inside their folder: no path is resolved again, and a link put in place
// of a folder after it was looked at is never entered.
class Merge {
public:
    Merge(const std::string& source, const std::string& destination, InstallerMergeHandler* handler)
        : mSource(source), mDestination(destination), mHandler(handler) {}
    // A merge that ends early leaves levels on the stack, and their folders are closed here.
    ~Merge() {
        while (!mLevels.empty())
            Pop();
    }
    Merge(const Merge&) = delete;
    Merge& operator=(const Merge&) = delete;

    bool Run();

private:
    enum class Entered { kYes, kPassedOver, kFailed };
    Entered Push(int parentSource, const char* sourceName, int parentDestination, const char* destinationName,
                 size_t pathLength);
    // The spare file is removed through the destination folder, so that folder must still be open.
    // closedir also closes the descriptor that fdopendir took over in Push.
    void Pop() {
        internal::RemoveSpare(mLevels.back().destination, &mLevels.back().spare);
        closedir(mLevels.back().source);
        close(mLevels.back().destination);
        mLevels.pop_back();
    }
    bool MergeEntry(const char* name, bool* enter);
    bool CopyError(bool atDestination, const std::string& message);
    std::string FullPath(const std::string& root) const {
        return mRelative.empty() ? root : root + "/" + mRelative;
    }

    // Both roots are references to the caller's strings, which must outlive this object.
    const std::string& mSource;
    const std::string& mDestination;
    InstallerMergeHandler* mHandler;
    std::vector<Level> mLevels;
    std::string mRelative; // The entry being merged, relative to both roots.
};

// A folder whose contents cannot be listed is a failed copy of those contents: the handler decides
// whether the merge goes on without them.
Merge::Entered Merge::Push(int parentSource, const char* sourceName, int parentDestination,
                           const char* destinationName, size_t pathLength) {
    bool atDestination = false;
    int error = 0;
    DIR* listing = nullptr;
    int source = openat(parentSource, sourceName, kFolderFlags);
    // Once fdopendir succeeds the listing owns the descriptor, so it is closed by hand only on
    // failure, after errno has been saved.
    if (source < 0)
        error = errno;
    else if ((listing = fdopendir(source)) == nullptr)
        error = errno, close(source);
    if (listing != nullptr) {
        int destination = openat(parentDestination, destinationName, kFolderFlags);
        if (destination >= 0) {
            mLevels.push_back({listing, destination, pathLength, {}});
            return Entered::kYes;
        }
        error = errno, atDestination = true;
        closedir(listing);
    }
    std::string message = std::string("Could not open the folder: ") + std::strerror(error) + ".";
    return CopyError(atDestination, message) ? Entered::kPassedOver : Entered::kFailed;
}

bool Merge::CopyError(bool atDestination, const std::string& message) {
    std::string path = FullPath(atDestination ? mDestination : mSource);
    return mHandler != nullptr && mHandler->ShouldProceedAfterError(path, message);
}

// False ends the whole merge. A folder is only made or found here; enter tells Run to push it
// afterwards.
bool Merge::MergeEntry(const char* name, bool* enter) {
    Level& level = mLevels.back();
    int sourceFolder = dirfd(level.source);
    struct stat source;
    bool sourceFound = fstatat(sourceFolder, name, &source, AT_SYMLINK_NOFOLLOW) == 0;
    struct stat destination;
    bool destinationFound = fstatat(level.destination, name, &destination, AT_SYMLINK_NOFOLLOW) == 0;
    bool destinationIsFolder = destinationFound && S_ISDIR(destination.st_mode);

    // An entry that fstatat could not find, such as one deleted since readdir, also goes this way,
    // so that CopyEntry reports the failure and the handler can pass over it.
    if (!sourceFound || !S_ISDIR(source.st_mode)) {
        // A folder in the way ends the merge without asking the handler.
        if (destinationIsFolder)
            return false;
        if (mHandler != nullptr)
            mHandler->WillProcessPath(FullPath(mSource));
        internal::CopyFailure failure;
        if (internal::CopyEntry(sourceFolder, level.destination, name, sourceFound ? &source : nullptr,
                                destinationFound, &level.spare, &failure))
            return true;
        return CopyError(failure.atDestination, failure.message);
    }
    if (!destinationFound) {
        if (mkdirat(level.destination, name, 0777) != 0)
            return false;
        *enter = true;
        return true;
    }
    if (!destinationIsFolder)
        return false;
    *enter = true;
    return true;
}

bool Merge::Run() {
    // The roots are named by their whole paths.
    Entered root = Push(AT_FDCWD, mSource.c_str(), AT_FDCWD, mDestination.c_str(), 0);
    if (root != Entered::kYes)
        return root == Entered::kPassedOver;
    bool result = true;
    while (result && !mLevels.empty()) {
        // The reference holds for one round only: Push may move the vector's elements and Pop
        // removes this one.
        Level& level = mLevels.back();
        // readdir returns null both at the end and on an error; only a changed errno tells them
        // apart.
        errno = 0;
        const dirent* entry = readdir(level.source);
        if (entry == nullptr) {
            if (errno != 0) {
                // mRelative may still name the last entry or something deeper, and the error must
                // name the folder itself.
                mRelative.resize(level.pathLength);
                result =
                    CopyError(false, std::string("Could not read the folder: ") + std::strerror(errno) + ".");
            }
            Pop();
            continue;
        }
        const char* name = entry->d_name;
        // Entering these would walk the same folder again or climb out of the tree.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        mRelative.resize(level.pathLength);
        if (!mRelative.empty())
            mRelative += '/';
        mRelative += name;

        bool enter = false;
        result = MergeEntry(name, &enter);
        if (result && mHandler != nullptr)
            result = mHandler->ShouldProceed();
        // The handler has been asked by now, so a stop can leave a new folder empty. A folder that
        // is passed over counts as success, and the next round goes on with its siblings.
        if (result && enter)
            result = Push(dirfd(level.source), name, level.destination, name, mRelative.size()) !=
                     Entered::kFailed;
    }
    return result;
}

} // namespace

bool InstallerFileManager::FileExistsAtPath(const std::string& path, bool* isFolder, bool traverseLink) {
    struct stat status;
    int found = traverseLink ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
    if (found != 0)
        return false;
    if (isFolder != nullptr)
        *isFolder = S_ISDIR(status.st_mode);
    return true;
}

bool InstallerFileManager::FileExistsAtPath(const std::string& path, bool traverseLink) {
    return FileExistsAtPath(path, nullptr, traverseLink);
}

bool InstallerFileManager::MergePath(const std::string& source, const std::string& destination,
                                     InstallerMergeHandler* handler) {
    bool sourceIsFolder = false;
    bool destinationIsFolder = false;
    bool sourceFound = FileExistsAtPath(source, &sourceIsFolder, false);
    bool destinationFound = FileExistsAtPath(destination, &destinationIsFolder, false);
    // A link counts as not a folder here. A link as the source with a folder as the destination
    // gives false, while the same link with no destination merges nothing and gives true.
    if (sourceFound && destinationFound && sourceIsFolder != destinationIsFolder)
        return false;
    if (!sourceFound || !sourceIsFolder)
        return true;
    if (!destinationFound && mkdir(destination.c_str(), 0777) != 0)
        return false;
    Merge merge(source, destination, handler);
    return merge.Run();
}

} // namespace vx::preview
