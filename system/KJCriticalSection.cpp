#include "system/KJCriticalSection.h"

#include <atomic>

#include <pthread.h>

struct cKJCriticalSection::Block {
    pthread_mutex_t mutex;
    // Changed only by the holder, but TryLock and IsLocked read it from other threads; relaxed atomics
    // keep those reads defined without adding any ordering.
    std::atomic<uint32_t> count{0};
    // The holding thread, so that an Unlock from a thread that does not hold the section cannot
    // corrupt the holder's count. Zero when free.
    std::atomic<pthread_t> owner{0};
};

cKJCriticalSection::cKJCriticalSection() : mBlock(std::make_unique<Block>()) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mBlock->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

cKJCriticalSection::~cKJCriticalSection() {
    pthread_mutex_destroy(&mBlock->mutex);
}

uint32_t cKJCriticalSection::Release() {
    delete this;
    return 0;
}

uint32_t cKJCriticalSection::Lock() {
    if (pthread_mutex_lock(&mBlock->mutex) != 0)
        return mBlock->count.load(std::memory_order_relaxed);
    mBlock->owner.store(pthread_self(), std::memory_order_relaxed);
    return mBlock->count.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t cKJCriticalSection::TryLock() {
    if (pthread_mutex_trylock(&mBlock->mutex) != 0)
        return mBlock->count.load(std::memory_order_relaxed);
    mBlock->owner.store(pthread_self(), std::memory_order_relaxed);
    return mBlock->count.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t cKJCriticalSection::Unlock() {
    // Only the holder ever stores its own identity, so this test needs no ordering.
    if (!pthread_equal(mBlock->owner.load(std::memory_order_relaxed), pthread_self()))
        return 0;
    // Lower the count before leaving, so that the next thread to enter finds it right.
    uint32_t count = mBlock->count.fetch_sub(1, std::memory_order_relaxed) - 1;
    if (count == 0)
        mBlock->owner.store(0, std::memory_order_relaxed);
    if (pthread_mutex_unlock(&mBlock->mutex) != 0)
        return 0;
    return count;
}

uint32_t cKJCriticalSection::IsLocked() {
    return mBlock->count.load(std::memory_order_relaxed);
}
