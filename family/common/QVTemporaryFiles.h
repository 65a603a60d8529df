#pragma once

#include <cstdint>
#include <string>

// The temporary files of the archive code (and of the installer that places its files): each is named
// "<final name>.~qv<process id>-<16 hex digits>.tmp" beside its final name and is locked (flock) by the
// process that writes it while it writes, so that a later process can tell what a dead one left.
namespace nQVHostFiles {

// Whether a bare name has the temporary files' pattern (the last ".~qv" of the name counts); `pid` gets the
// writing process's id.
bool IsTemporaryName(const char* name, int64_t* pid = nullptr);
// A fresh temporary name for a file that is to be named `name` (cut so that the result stays one component
// of at most 255 bytes).
std::string NewTemporaryName(const std::string& name);
// Whether no process of that id exists (an id out of the range of process ids counts as gone).
bool IsProcessGone(int64_t pid);

// Removes, in a host folder, the temporary files of dead processes: regular files (never a link or a
// folder) whose name has the pattern, whose process is gone and that nobody holds locked (a process in
// another process-id namespace still holds its lock). Nothing else is ever removed. The count removed.
uint32_t RemoveStaleTemporaries(const std::string& hostFolder);

// While an object of this class lives on a thread, a new file's commit on that thread (cNewFile::Commit)
// gives the file its name at once but leaves putting its data and its folder on disk to the object's
// owner, who must do that (SyncFileData, SyncFolder) before anything relies on the name: for files named
// only on the way to another name, so that the flushes of many files wait together. One per thread at a
// time; not nested.
class cDeferredSyncs {
public:
    cDeferredSyncs();
    cDeferredSyncs(const cDeferredSyncs&) = delete;
    cDeferredSyncs& operator=(const cDeferredSyncs&) = delete;
    ~cDeferredSyncs();

    // Whether such an object lives on the calling thread.
    static bool Active();
};

// Puts a file's data on disk (fdatasync through a descriptor of its own); false when it cannot be opened or
// synced.
bool SyncFileData(const std::string& hostPath);
// Puts a host folder's entries on disk; false when it cannot be opened or synced.
bool SyncFolder(const std::string& folder);

} // namespace nQVHostFiles
