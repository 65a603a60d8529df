#pragma once

#include <cstdint>
#include <memory>

// A recursive lock owned by one object. Results are the lock count: the number of entries not yet
// left, which while one thread holds the section is that thread's nesting depth, and 0 when free.
// Any thread may use a section; every Lock or successful TryLock is matched by one Unlock.
// Objects that call out (listeners, services, callbacks) copy what they need under the section and
// call out after leaving it.
class cIVXCriticalSection {
public:
    // Destroys a section made with new and returns 0. Never call it on a member or local object.
    virtual uint32_t Release() = 0;
    // Waits until the section is entered and returns the raised count; returns the count unchanged
    // only when the platform refuses the entry (an error, not contention).
    virtual uint32_t Lock() = 0;
    // Lowers the count and leaves the section; returns the lowered count, or 0 with nothing changed
    // when the calling thread does not hold the section.
    virtual uint32_t Unlock() = 0;
    // Enters only if that is possible without waiting and returns the raised count. When another
    // thread holds the section it returns the holder's depth and does not enter, so the result alone
    // does not tell a failed attempt from a success.
    virtual uint32_t TryLock() = 0;
    virtual bool IsValid() = 0;
    // The current count; non-zero while any thread holds the section.
    virtual uint32_t IsLocked() = 0;
    virtual ~cIVXCriticalSection() = default;
};

class cKJCriticalSection : public cIVXCriticalSection {
public:
    cKJCriticalSection();
    // The section must not be held.
    ~cKJCriticalSection() override;
    cKJCriticalSection(const cKJCriticalSection&) = delete;
    cKJCriticalSection& operator=(const cKJCriticalSection&) = delete;

    uint32_t Release() override;
    uint32_t Lock() override;
    uint32_t Unlock() override;
    uint32_t TryLock() override;
    bool IsValid() override { return true; }
    uint32_t IsLocked() override;

private:
    struct Block;
    std::unique_ptr<Block> mBlock;
};

// Holds a section for the lifetime of a local object: Lock when made, Unlock when destroyed.
// Code that must call out without holding the section ends the block first.
class cKJLock {
public:
    explicit cKJLock(cKJCriticalSection& section) : mSection(&section) { mSection->Lock(); }
    virtual ~cKJLock() { mSection->Unlock(); }
    cKJLock(const cKJLock&) = delete;
    cKJLock& operator=(const cKJLock&) = delete;

private:
    cKJCriticalSection* mSection;
};
