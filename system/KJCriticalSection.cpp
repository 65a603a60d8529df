#include "system/KJCriticalSection.h"

#include <atomic>

#include <pthread.h>

struct cKJCriticalSection::Block {
    pthread_mutex_t mutex;
    // Changed only by the holder, but TryLock and IsLocked read it from other threads; relaxed atomics
    // keep those reads defined without adding any ordering. Since only the thread inside the mutex writes
    // it, and the mutex orders one holder's writes before the next holder's, a plain load and store
    // change it: no read-modify-write instruction is needed.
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

namespace {

// Raises the count of a section the calling thread has just entered.
uint32_t Enter(std::atomic<uint32_t>& count, std::atomic<pthread_t>& owner) {
    owner.store(pthread_self(), std::memory_order_relaxed);
    const uint32_t raised = count.load(std::memory_order_relaxed) + 1;
    count.store(raised, std::memory_order_relaxed);
    return raised;
}

} // namespace

uint32_t cKJCriticalSection::Lock() {
    if (pthread_mutex_lock(&mBlock->mutex) != 0)
        return mBlock->count.load(std::memory_order_relaxed);
    return Enter(mBlock->count, mBlock->owner);
}

uint32_t cKJCriticalSection::TryLock() {
    if (pthread_mutex_trylock(&mBlock->mutex) != 0)
        return mBlock->count.load(std::memory_order_relaxed);
    return Enter(mBlock->count, mBlock->owner);
}

uint32_t cKJCriticalSection::Unlock() {
    // Only the holder ever stores its own identity, so this test needs no ordering.
    if (!pthread_equal(mBlock->owner.load(std::memory_order_relaxed), pthread_self()))
        return 0;
    // Lower the count before leaving, so that the next thread to enter finds it right.
    const uint32_t count = mBlock->count.load(std::memory_order_relaxed) - 1;
    mBlock->count.store(count, std::memory_order_relaxed);
    if (count == 0)
        mBlock->owner.store(0, std::memory_order_relaxed);
    if (pthread_mutex_unlock(&mBlock->mutex) != 0)
        return 0;
    return count;
}

uint32_t cKJCriticalSection::IsLocked() {
    return mBlock->count.load(std::memory_order_relaxed);
}
