#include "system/KJThreadSignal.h"

#include <ctime>

#include <pthread.h>

struct cKJThreadSignal::Record {
    pthread_cond_t condition;
    int32_t mode = 0;
    // The signal's own lock, held around every wait and every signal. A plain mutex, since a
    // condition variable needs a lock that is held exactly once while it waits.
    pthread_mutex_t mutex;
    // Counts Signal and Broadcast calls. A waiter returns only when it changed during the wait, so a
    // spurious wake-up of the platform is not taken for a signal.
    uint64_t generation = 0;
};

cKJThreadSignal::cKJThreadSignal(int32_t mode) : mRecord(std::make_unique<Record>()) {
    mRecord->mode = mode;
    pthread_mutex_init(&mRecord->mutex, nullptr);
    // Deadlines on the monotonic clock, so that a change of the calendar time neither cuts a wait
    // short nor stretches it.
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&mRecord->condition, &attributes);
    pthread_condattr_destroy(&attributes);
}

cKJThreadSignal::~cKJThreadSignal() {
    pthread_cond_destroy(&mRecord->condition);
    pthread_mutex_destroy(&mRecord->mutex);
}

uint32_t cKJThreadSignal::Release() {
    delete this;
    return 0;
}

bool cKJThreadSignal::Signal() {
    pthread_mutex_lock(&mRecord->mutex);
    ++mRecord->generation;
    int result = pthread_cond_signal(&mRecord->condition);
    pthread_mutex_unlock(&mRecord->mutex);
    return result == 0;
}

bool cKJThreadSignal::Broadcast() {
    pthread_mutex_lock(&mRecord->mutex);
    ++mRecord->generation;
    int result = pthread_cond_broadcast(&mRecord->condition);
    pthread_mutex_unlock(&mRecord->mutex);
    return result == 0;
}

int32_t cKJThreadSignal::TimedWait(uint32_t milliseconds) {
    // The deadline counts from the full current time, fraction of the second included, so a short
    // wait lasts as long as it was asked to.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }

    pthread_mutex_lock(&mRecord->mutex);
    const uint64_t seen = mRecord->generation;
    int result = 0;
    while (mRecord->generation == seen && result == 0) {
        if (milliseconds == kWaitForever)
            result = pthread_cond_wait(&mRecord->condition, &mRecord->mutex);
        else
            result = pthread_cond_timedwait(&mRecord->condition, &mRecord->mutex, &deadline);
    }
    const bool signalled = mRecord->generation != seen;
    pthread_mutex_unlock(&mRecord->mutex);
    return signalled ? kSignalled : 1 + result;
}

bool cKJThreadSignal::GetEventHandle(void* out) {
    *static_cast<void**>(out) = &mRecord->condition;
    return true;
}
