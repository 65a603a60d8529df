#pragma once

#include <memory>

#include "text/KJString.h"

// A non-recursive mutex with a name. A mutex with a non-empty name is one lock for every process of
// the user that makes a mutex of that name (and for every such mutex of this process): while one holds
// it, TryLock on another returns false and Lock there waits until the holder unlocks it or ends.
// An unnamed mutex excludes the threads of this process only. Any thread may use it.
class cIVXMutex {
public:
    // Destroys a mutex made with new and returns 0. Never call it on a member or local object.
    virtual uint32_t Release() = 0;
    // Waits until the mutex is free and takes it. False on an error, which includes a Lock by the
    // thread that already holds it (it is refused rather than waiting for itself forever).
    virtual bool Lock() = 0;
    // Gives the mutex up; false when the calling thread does not hold it.
    virtual bool Unlock() = 0;
    // Takes the mutex only if it is free now; false when anyone holds it, the calling thread included.
    virtual bool TryLock() = 0;
    // True when the platform mutex was made.
    virtual bool IsValid() = 0;
    virtual ~cIVXMutex() = default;
    // Writes the address of the platform mutex (a pthread_mutex_t*, owned by this object) to
    // *static_cast<void**>(out); true. Locking it directly bypasses the lock shared between processes.
    virtual bool GetMutexHandle(void* out) = 0;
};

class cKJMutex : public cIVXMutex {
public:
    // Copies the name. The lock shared between processes is taken with the mutex, not here.
    explicit cKJMutex(const cIVXString& name);
    // The mutex must not be held.
    ~cKJMutex() override;
    cKJMutex(const cKJMutex&) = delete;
    cKJMutex& operator=(const cKJMutex&) = delete;

    uint32_t Release() override;
    bool Lock() override;
    bool Unlock() override;
    bool TryLock() override;
    bool IsValid() override;
    bool GetMutexHandle(void* out) override;

private:
    struct Record;
    std::unique_ptr<Record> mRecord;
};
