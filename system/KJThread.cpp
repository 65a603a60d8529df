#include "system/KJThread.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>

#include <pthread.h>
#include <unistd.h>

#include "system/KJCriticalSection.h"

namespace {

constexpr uint32_t kPriorityNotSet = 0x12345678;
constexpr uint32_t kNormalPriority = 3;
constexpr uint32_t kJoinDelayMicroseconds = 500000;
// Linux keeps 15 bytes of a thread name plus the terminating zero.
constexpr size_t kPlatformNameLength = 15;

void ApplyName(pthread_t thread, const std::string& name) {
    size_t length = name.size();
    if (length > kPlatformNameLength) {
        length = kPlatformNameLength;
        // Do not cut a UTF-8 sequence in half.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    }
    pthread_setname_np(thread, name.substr(0, length).c_str());
}

} // namespace

struct cKJThread::Record {
    // Written by the ending thread, read by the owner without the lock.
    std::atomic<uint32_t> exitStatus{0};
    std::atomic<uint32_t> threadId{0};
    // Raised by each new thread once it has recorded its id, so that Begin returns a started thread.
    std::atomic<uint32_t> startCount{0};
    uint32_t priority = kPriorityNotSet;
    // Guarded by the lock: the handle and whether one is attached, the name, the reference count.
    cKJCriticalSection lock;
    pthread_t handle{};
    bool attached = false;
    std::string name;
    uint32_t referenceCount = 1;
};

struct cKJThread::StartBlock {
    Function function;
    void* context;
    cIVXThreadStartable* startable;
    cKJThread* thread;
    Record* record;
};

cKJThread::cKJThread() : mRecord(new Record) {}

cKJThread::~cKJThread() {
    bool last = false;
    {
        cKJLock lock(mRecord->lock);
        // No one can join the thread once its object is gone; let the platform free it when it ends.
        if (mRecord->attached)
            pthread_detach(mRecord->handle);
        if (mRecord->referenceCount >= 2)
            --mRecord->referenceCount;
        else
            last = true;
    }
    if (last)
        delete mRecord;
}

uint32_t cKJThread::Release() {
    delete this;
    return 0;
}

bool cKJThread::Begin(Function function, void* context) {
    return Start(function, context, nullptr);
}

bool cKJThread::Begin(cIVXThreadStartable* startable) {
    return Start(nullptr, nullptr, startable);
}

bool cKJThread::Start(Function function, void* context, cIVXThreadStartable* startable) {
    if (!function && !startable)
        return false;
    const uint32_t starts = mRecord->startCount.load(std::memory_order_acquire);
    {
        cKJLock lock(mRecord->lock);
        if (mRecord->attached)
            return false;
        auto* block = new StartBlock{function, context, startable, this, mRecord};
        // The new thread holds the record too; it waits for this lock, so it sees the handle stored.
        ++mRecord->referenceCount;
        pthread_t handle;
        if (pthread_create(&handle, nullptr, &Entry, block) != 0) {
            --mRecord->referenceCount;
            delete block;
            return false;
        }
        mRecord->handle = handle;
        mRecord->attached = true;
    }
    // The object still holds the record, so it outlives this wait even if the thread ends at once.
    mRecord->startCount.wait(starts, std::memory_order_acquire);
    return true;
}

void* cKJThread::Entry(void* raw) {
    StartBlock block = *static_cast<StartBlock*>(raw);
    delete static_cast<StartBlock*>(raw);
    Record* record = block.record;
    uint32_t id;
    {
        cKJLock lock(record->lock);
        record->threadId.store(GetCurrentThreadId(id), std::memory_order_release);
        if (!record->name.empty())
            ApplyName(pthread_self(), record->name);
    }
    record->startCount.fetch_add(1, std::memory_order_release);
    record->startCount.notify_all();
    uint32_t status =
        block.startable ? block.startable->StartFunction(block.thread) : block.function(block.context);
    Finish(record, status);
}

void cKJThread::Finish(Record* record, uint32_t status) {
    record->exitStatus.store(status, std::memory_order_release);
    bool last;
    {
        cKJLock lock(record->lock);
        record->threadId.store(0, std::memory_order_release);
        last = --record->referenceCount == 0;
    }
    if (last)
        delete record;
    pthread_exit(reinterpret_cast<void*>(static_cast<uintptr_t>(status)));
}

bool cKJThread::End(uint32_t status) {
    uint32_t self;
    if (mRecord->threadId.load(std::memory_order_acquire) != GetCurrentThreadId(self))
        return false;
    Finish(mRecord, status);
}

int32_t cKJThread::Join(uint32_t /*timeout*/) {
    uint32_t self;
    if (mRecord->threadId.load(std::memory_order_acquire) == GetCurrentThreadId(self))
        return 0;
    pthread_t handle;
    {
        cKJLock lock(mRecord->lock);
        if (!mRecord->attached)
            return ESRCH;
        handle = mRecord->handle;
    }
    SleepCurrentThread(kJoinDelayMicroseconds);
    void* value = nullptr;
    int result = pthread_join(handle, &value);
    if (result == 0)
        mRecord->exitStatus.store(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)),
                                  std::memory_order_release);
    cKJLock lock(mRecord->lock);
    mRecord->handle = pthread_t{};
    mRecord->attached = false;
    return result;
}

uint32_t cKJThread::GetPriority() {
    return mRecord->priority == kPriorityNotSet ? kNormalPriority : mRecord->priority;
}

bool cKJThread::SetPriority(uint32_t /*priority*/) {
    return false;
}

bool cKJThread::IsValid() {
    cKJLock lock(mRecord->lock);
    return mRecord->attached;
}

bool cKJThread::SetThreadName(const char* name) {
    cKJLock lock(mRecord->lock);
    mRecord->name = name ? name : "";
    // The running thread clears its id under this lock before it ends, so the thread is alive here.
    uint32_t running = mRecord->threadId.load(std::memory_order_acquire);
    if (running == 0)
        return false;
    uint32_t self;
    ApplyName(running == GetCurrentThreadId(self) ? pthread_self() : mRecord->handle, mRecord->name);
    return true;
}

bool cKJThread::GetExitStatus(uint32_t& status) {
    status = mRecord->exitStatus.load(std::memory_order_acquire);
    return !IsValid();
}

bool cKJThread::GetThreadId(uint32_t& id) {
    id = mRecord->threadId.load(std::memory_order_acquire);
    return IsValid();
}

bool cKJThread::GetThreadHandle(void* out) {
    cKJLock lock(mRecord->lock);
    *static_cast<pthread_t*>(out) = mRecord->handle;
    return true;
}

int32_t cKJThread::SleepCurrentThread(uint32_t microseconds) {
    timespec duration;
    duration.tv_sec = microseconds / 1000000;
    duration.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
    return nanosleep(&duration, nullptr);
}

uint32_t cKJThread::GetCurrentThreadId(uint32_t& id) {
    id = static_cast<uint32_t>(gettid());
    return id;
}
