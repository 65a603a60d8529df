#pragma once

#include <cstdint>
#include <memory>

// A wake-up object that threads wait on. It keeps no signalled state: a Signal or Broadcast while no
// thread waits is lost, so a waiter that must not miss a wake-up tests its own condition (under its
// own lock) in a loop around a TimedWait with a time limit. Any thread may use it.
class cIVXThreadSignal {
public:
    static constexpr uint32_t kWaitForever = 0xFFFFFFFF;
    // TimedWait's result when a Signal or Broadcast ended the wait.
    static constexpr int32_t kSignalled = 1;

    // Destroys a signal made with new and returns 0. Never call it on a member or local object.
    virtual uint32_t Release() = 0;
    // Wakes one thread that is waiting now; true on success.
    virtual bool Signal() = 0;
    // Wakes every thread that is waiting now; true on success.
    virtual bool Broadcast() = 0;
    // Waits for the next Signal or Broadcast, at most `milliseconds` (kWaitForever: no limit).
    // Returns kSignalled when woken by one, otherwise 1 plus the platform's error number (1 + ETIMEDOUT
    // when the time ran out). Callers test only for kSignalled.
    virtual int32_t TimedWait(uint32_t milliseconds) = 0;
    virtual bool IsValid() = 0;
    virtual ~cIVXThreadSignal() = default;
    // Does nothing: there is no signalled state to clear. True.
    virtual bool Unsignal() = 0;
    // Writes the address of the platform condition variable (a pthread_cond_t*, owned by this object)
    // to *static_cast<void**>(out); true.
    virtual bool GetEventHandle(void* out) = 0;
};

class cKJThreadSignal : public cIVXThreadSignal {
public:
    // The mode is stored and has no effect on this host.
    explicit cKJThreadSignal(int32_t mode = 0);
    // No thread may be waiting.
    ~cKJThreadSignal() override;
    cKJThreadSignal(const cKJThreadSignal&) = delete;
    cKJThreadSignal& operator=(const cKJThreadSignal&) = delete;

    uint32_t Release() override;
    bool Signal() override;
    bool Broadcast() override;
    int32_t TimedWait(uint32_t milliseconds) override;
    bool IsValid() override { return true; }
    bool Unsignal() override { return true; }
    bool GetEventHandle(void* out) override;

private:
    struct Record;
    std::unique_ptr<Record> mRecord;
};
