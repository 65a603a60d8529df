#include "system/KJMutex.h"

#include <atomic>
#include <string>

#include <pthread.h>

#include "host/VXProcessLock.h"

struct cKJMutex::Record {
    pthread_mutex_t mutex;
    bool valid = false;
    cKJString name;
    // The holding thread, zero when free. Unlock needs it before it gives up the process lock, which
    // must be released while the platform mutex still keeps this process's other threads out.
    std::atomic<pthread_t> owner{0};
    // Present for a named mutex: the lock shared with the other processes of the user.
    std::unique_ptr<vx::host::ProcessLock> processLock;
};

cKJMutex::cKJMutex(const cIVXString& name) : mRecord(std::make_unique<Record>()) {
    mRecord->name.Copy(name);
    // Error-checking, so that a second Lock by the holder is refused instead of waiting for itself
    // forever, and an Unlock by another thread is refused.
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    mRecord->valid = pthread_mutex_init(&mRecord->mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    if (!mRecord->name.empty())
        mRecord->processLock = std::make_unique<vx::host::ProcessLock>(std::string(mRecord->name));
}

cKJMutex::~cKJMutex() {
    mRecord->processLock.reset();
    if (!mRecord->valid)
        return;
    // A mutex destroyed by its holder is left first: destroying a locked platform mutex is undefined.
    if (pthread_equal(mRecord->owner.load(std::memory_order_relaxed), pthread_self()))
        pthread_mutex_unlock(&mRecord->mutex);
    pthread_mutex_destroy(&mRecord->mutex);
}

uint32_t cKJMutex::Release() {
    delete this;
    return 0;
}

bool cKJMutex::Lock() {
    if (!mRecord->valid || pthread_mutex_lock(&mRecord->mutex) != 0)
        return false;
    if (mRecord->processLock && !mRecord->processLock->Acquire()) {
        pthread_mutex_unlock(&mRecord->mutex);
        return false;
    }
    mRecord->owner.store(pthread_self(), std::memory_order_relaxed);
    return true;
}

bool cKJMutex::TryLock() {
    if (!mRecord->valid || pthread_mutex_trylock(&mRecord->mutex) != 0)
        return false;
    if (mRecord->processLock && !mRecord->processLock->TryAcquire()) {
        pthread_mutex_unlock(&mRecord->mutex);
        return false;
    }
    mRecord->owner.store(pthread_self(), std::memory_order_relaxed);
    return true;
}

bool cKJMutex::Unlock() {
    // Only the holder ever stores its own identity, so this test needs no ordering.
    if (!mRecord->valid || !pthread_equal(mRecord->owner.load(std::memory_order_relaxed), pthread_self()))
        return false;
    mRecord->owner.store(0, std::memory_order_relaxed);
    if (mRecord->processLock)
        mRecord->processLock->Release();
    return pthread_mutex_unlock(&mRecord->mutex) == 0;
}

bool cKJMutex::IsValid() {
    return mRecord->valid;
}

bool cKJMutex::GetMutexHandle(void* out) {
    *static_cast<void**>(out) = &mRecord->mutex;
    return true;
}
