#pragma once

#include <string>

namespace vx::host {

// An exclusive lock on a name, shared by every process of the user: the named mutexes of the
// framework and of the Win32 emulation, and the "is that program running" checks, rest on it.
//
// The lock is an flock() on a lock file in $XDG_RUNTIME_DIR (when it is an absolute path to a folder
// owned by the user), otherwise in a folder of the user's own under the temporary folder
// ($TMPDIR or /tmp). The file is named after the lock's name, encoded so that any name (separators,
// "..", control characters, any length) maps to one file inside that folder, and different names to
// different files. Lock files are never deleted.
//
// Contract:
// - While one ProcessLock holds a name, TryAcquire of that name fails and Acquire waits, in every
//   process of the user and also for other ProcessLock objects of the same process.
// - The lock ends with Release, with the object's destruction, or when the holding process ends
//   in any way (the kernel drops it with the last descriptor). A child forked while the lock is held
//   shares it until the parent releases it; exec'd programs never inherit it.
// - Holding is not counted: acquiring a lock this object already holds succeeds at once, and one
//   Release ends it. Callers that need recursion or thread ownership keep that themselves.
// - One object is used by one thread at a time; distinct objects may be used from any threads.
// - An empty name, or a lock folder that cannot be made or is not private to the user, makes every
//   acquisition fail. Nothing is logged; errors show only as false.
class ProcessLock {
public:
    explicit ProcessLock(std::string name);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // Takes the lock if no one holds it; false at once when someone else holds it or on an error.
    bool TryAcquire();
    // Waits until the lock is free and takes it; false only on an error.
    bool Acquire();
    // Gives the lock up; does nothing when it is not held.
    void Release();

    bool IsHeld() const { return mDescriptor >= 0; }
    const std::string& Name() const { return mName; }

    // The lock file of a name, in the folder described above (made when missing). False for an empty
    // name or when no usable folder exists; `path` is written only on success.
    static bool LockFilePath(const std::string& name, std::string& path);

private:
    bool Take(bool wait);

    std::string mName;
    int mDescriptor = -1;
};

} // namespace vx::host
