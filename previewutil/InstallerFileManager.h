#pragma once

#include <string>

namespace vx::preview {

// The receiver of a merge's progress and errors. Every call comes on the thread that runs the merge.
// The defaults stand for a handler that answers none of the questions: the merge goes on after every
// entry, and a copy error ends it.
class InstallerMergeHandler {
public:
    virtual ~InstallerMergeHandler() = default;

    // Asked after each entry; false ends the merge (with false) before the next entry.
    virtual bool ShouldProceed() { return true; }
    // Told before a file or link is copied, with the full source path.
    virtual void WillProcessPath(const std::string& path) { (void)path; }
    // Told of a failed copy: the path where it failed and what went wrong, one sentence. True passes over
    // the entry and the merge goes on; false ends the merge with false.
    virtual bool ShouldProceedAfterError(const std::string& path, const std::string& message) {
        (void)path;
        (void)message;
        return false;
    }
};

// The file operations of the preview utility: two existence tests and the merge of one folder tree
// into another.
class InstallerFileManager {
public:
    // True when the path names an entry. With `traverseLink` false a symbolic link is an entry that is
    // not a folder, whatever it points to. `isFolder` is written only when the result is true.
    static bool FileExistsAtPath(const std::string& path, bool* isFolder, bool traverseLink);
    static bool FileExistsAtPath(const std::string& path, bool traverseLink);

    // Brings every entry of the source tree into the destination tree: missing folders are created,
    // files and links are copied (links as links, never followed, their text never resolved), entries of
    // the destination that the source lacks stay. A folder always comes before its contents.
    //
    // A replaced file is copied under a temporary name in its folder first and renamed over the old one,
    // so a failed copy leaves the old file as it was. A folder meeting a file of the same name (at the
    // root or below) ends the merge with false and leaves that entry untouched; so do a folder that cannot
    // be created and a copy error the handler does not pass over. A source folder that cannot be read is
    // reported to the handler like a copy error; passed over, its contents are left out. Nothing is
    // rolled back: what was merged before a failure stays.
    //
    // A missing source, or a source that is not a folder, merges nothing and gives true. The merge never
    // leaves the destination tree: it never enters a link in either tree. It holds one open folder per
    // level of depth and nothing per entry, so its memory does not grow with the number of entries.
    // `handler` may be null.
    static bool MergePath(const std::string& source, const std::string& destination,
                          InstallerMergeHandler* handler);
};

} // namespace vx::preview
