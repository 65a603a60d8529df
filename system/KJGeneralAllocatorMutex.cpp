// The mutex record of the allocator library, the bias of the allocator's mutex towards a single calling
// thread, and the host's mapping calls made with the mutex let go.
#include "system/KJGeneralAllocator.h"

#include <atomic>
#include <new>

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "shell/Win32Kernel.h"

namespace QB::Allocator {

// After the critical section and the count, the mutex may be biased towards one thread: while it is,
// that thread runs its short spells in the heap without entering the section (ZRVBiasEnter), and any
// other thread that enters the section first revokes the bias and waits until the favoured thread is out.
// The favoured thread's entry is a plain store and load; the revoking thread makes every thread of the
// process pass a memory barrier (membarrier), so that either it sees the favoured thread inside or that
// thread sees the revocation.
struct ZRVMutex {
    CRITICAL_SECTION mSection;
    int32_t mLockCount;
    std::atomic<bool> mBiasActive;
    std::atomic<bool> mBiasRevoked;
    std::atomic<bool> mBiasInside;
    bool mBiasDecided;
    const void* mBiasOwner;
};

static_assert(sizeof(ZRVMutex) <= kZRVMutexStorageSize && alignof(ZRVMutex) <= 16);

namespace {

// The identity of a thread for the bias, and whether it is inside a biased spell now.
constinit thread_local char tBiasToken = 0;

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer sees no process-wide barrier: its build orders the handshake with sequentially
// consistent operations alone, which are correct without one.
constexpr std::memory_order kBiasOrder = std::memory_order_seq_cst;
#else
constexpr std::memory_order kBiasOrder = std::memory_order_relaxed;
#endif

// Whether the host can make every thread of the process pass a barrier at once: 0 not asked yet, 1 yes,
// -1 no.
std::atomic<int> sProcessBarrier{0};

// The process signs up for the barrier while it has a single thread, where that costs a microsecond; once
// threads run, signing up waits for the scheduler of every processor, so a mutex made then gets no bias.
void PrepareProcessBarrier() {
    if (!__libc_single_threaded || sProcessBarrier.load(std::memory_order_relaxed) != 0) {
        return;
    }
    const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    const bool ready = commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
                       syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    sProcessBarrier.store(ready ? 1 : -1, std::memory_order_relaxed);
}

bool ProcessBarrierReady() {
    return sProcessBarrier.load(std::memory_order_relaxed) == 1;
}

// With the section entered by a thread that is not the favoured one.
void RevokeBias(ZRVMutex* mutex) {
    mutex->mBiasRevoked.store(true, kBiasOrder);
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
    while (mutex->mBiasInside.load(std::memory_order_acquire)) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    mutex->mBiasActive.store(false, std::memory_order_relaxed);
}

} // namespace

bool ZRVBiasEnter(ZRVMutex* mutex) {
    if (!mutex->mBiasActive.load(std::memory_order_acquire) || mutex->mBiasOwner != &tBiasToken) {
        return false;
    }
    mutex->mBiasInside.store(true, kBiasOrder);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (mutex->mBiasRevoked.load(kBiasOrder)) {
        mutex->mBiasInside.store(false, std::memory_order_release);
        return false;
    }
    tZRVInsideBias = true;
    return true;
}

void ZRVBiasLeave(ZRVMutex* mutex) {
    tZRVInsideBias = false;
    mutex->mBiasInside.store(false, std::memory_order_release);
}

void ZRVBiasOffer(ZRVMutex* mutex) {
    // Held by the caller; decided once, so a revoked bias never comes back.
    if (!mutex->mBiasDecided) {
        mutex->mBiasDecided = true;
        if (ProcessBarrierReady()) {
            mutex->mBiasOwner = &tBiasToken;
            mutex->mBiasActive.store(true, std::memory_order_release);
        }
    }
}

constinit thread_local bool tZRVInsideBias = false;

ZRVMutex* ZRVMutexCreate(void* storage) {
    if (storage == nullptr) {
        return nullptr;
    }
    auto* mutex = new (storage) ZRVMutex;
    mutex->mLockCount = 0;
    mutex->mBiasActive.store(false, std::memory_order_relaxed);
    mutex->mBiasRevoked.store(false, std::memory_order_relaxed);
    mutex->mBiasInside.store(false, std::memory_order_relaxed);
    mutex->mBiasDecided = false;
    mutex->mBiasOwner = nullptr;
    PrepareProcessBarrier();
    InitializeCriticalSection(&mutex->mSection);
    return mutex;
}

void ZRVMutexDestroy(ZRVMutex* mutex) {
    DeleteCriticalSection(&mutex->mSection);
    mutex->~ZRVMutex();
}

int32_t ZRVMutexLock(ZRVMutex* mutex) {
    // The heap holds its mutex for short spells: a waiter that tries again for a moment mostly gets it
    // without sleeping and without a wake-up call from the holder.
    bool entered = false;
    for (int attempt = 0; attempt < 64 && !entered; ++attempt) {
        entered = pthread_mutex_trylock(&mutex->mSection.mMutex) == 0;
#if defined(__x86_64__) || defined(__i386__)
        if (!entered) {
            __builtin_ia32_pause();
        }
#endif
    }
    if (!entered) {
        EnterCriticalSection(&mutex->mSection);
    }
    if (mutex->mBiasActive.load(std::memory_order_acquire) && mutex->mBiasOwner != &tBiasToken) {
        RevokeBias(mutex);
    }
    return ++mutex->mLockCount;
}

int32_t ZRVMutexUnlock(ZRVMutex* mutex) {
    const int32_t count = --mutex->mLockCount;
    LeaveCriticalSection(&mutex->mSection);
    return count;
}

void* GeneralAllocator::MapChunkMemory(std::size_t size, std::size_t* outSize) {
    ZRVMutex* const mutex = AllocationMutex();
    if (mutex == nullptr || mutex->mLockCount != 1) {
        return MMapAlloc(size, outSize);
    }
    ZRVMutexUnlock(mutex);
    void* const address = MMapAlloc(size, outSize);
    ZRVMutexLock(mutex);
    return address;
}

void GeneralAllocator::UnmapChunkMemory(void* address, std::size_t size) {
    ZRVMutex* const mutex = AllocationMutex();
    if (mutex == nullptr || mutex->mLockCount != 1 || mInitialised == 0) {
        MMapFree(address, size);
        return;
    }
    ZRVMutexUnlock(mutex);
    MMapFree(address, size);
    ZRVMutexLock(mutex);
}

} // namespace QB::Allocator
