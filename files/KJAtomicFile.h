#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/KJString.h"

// Saves a file through a temporary file in its folder, so that the target path names the old file or the
// whole new one at every moment, and two saves never touch each other's files.
//
//   cKJAtomicFile save(path);            // DOS-style program path of the file to save
//   if (!save.Begin())                   // the temporary file now exists, empty, and is ours alone
//       return false;
//   save.Write(bytes, size);             // or write through your own file object, see below
//   return save.Commit();                // on disk, renamed over the target, folder synced
//
// Contract:
// - Begin creates the temporary file exclusively (O_CREAT | O_EXCL, never through a link) in the target's
//   folder, named "<target name>.~vx<pid>-<16 hex digits>.tmp" from the process id, a per-process counter
//   and random bits. It is created readable by the owner only and holds an exclusive flock() for the life
//   of the save. Before that, Begin removes the leftovers of killed saves in the folder: names of this
//   pattern whose process is gone (no such process id, and nobody holds the file's lock). Nothing else is
//   ever removed.
// - Writing: either Write here, or open TemporaryPath() (a program path) with any file object, write, and
//   hand every byte to the system (cKJFile: Flush or Close) before Commit. A caller that writes elsewhere
//   and sees a write fail calls NoteFailedWrite. After any failed write Commit refuses.
// - Commit puts the file's data on disk (fsync), gives it the permission bits of the file it replaces (or
//   those of a newly created file), renames it over the target in one step and syncs the folder. False,
//   with the target as it was and the temporary file removed, when any step up to the rename fails. Once
//   the rename has happened nothing is removed by name again.
// - A save that is not committed (Abandon, the destructor, or a failed Commit) removes its temporary file,
//   which only this save can have created, and leaves the target as it was.
// - One thread per object; any number of objects in any threads and processes, in one folder or many.
class cKJAtomicFile {
public:
    explicit cKJAtomicFile(const cIVXString& targetPath);
    cKJAtomicFile(const cKJAtomicFile&) = delete;
    cKJAtomicFile& operator=(const cKJAtomicFile&) = delete;
    ~cKJAtomicFile();

    // False when the target's folder cannot be opened, no temporary file can be created, or the save has
    // begun already.
    bool Begin();
    // Appends to the temporary file through the save's own descriptor. False (and remembered) on failure or
    // when the save is not open.
    bool Write(const void* data, size_t size);
    // Marks the save as failed: Commit will refuse.
    void NoteFailedWrite() { mFailed = true; }
    bool HasFailed() const { return mFailed; }
    bool Commit();
    void Abandon();

    bool IsOpen() const { return mDescriptor >= 0; }
    // The temporary file while the save is open, as a program path; empty otherwise.
    const cKJString& TemporaryPath() const { return mTemporaryPath; }

    // Removes the leftovers of killed saves in a folder (a program path), as Begin does; the count removed.
    static uint32_t RemoveStaleLeftovers(const cIVXString& folder);
    // Whether a bare file name has the temporary files' pattern; `pid` gets the writing process's id.
    static bool IsTemporaryName(const char* name, int64_t* pid = nullptr);

private:
    void Close();

    cKJString mTargetPath;
    cKJString mTemporaryPath;
    std::string mHostFolder;
    std::string mHostTargetName;
    std::string mHostTemporaryName;
    int mFolderDescriptor = -1;
    int mDescriptor = -1;
    bool mFailed = false;
};
