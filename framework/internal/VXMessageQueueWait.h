#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>

#include "system/KJCriticalSection.h"

namespace vx::framework {

// The longest single wait of a blocking queue getter before it looks at the queue again.
constexpr uint32_t kQueueWaitMilliseconds = 1000000;

// Lets a condition variable release and retake a queue's critical section. The section must be held
// exactly once by the waiting thread, so that releasing it once really frees it for the pushing thread.
class cSectionLockable {
public:
    explicit cSectionLockable(cKJCriticalSection& section) : mSection(section) {}
    void lock() { mSection.Lock(); }
    void unlock() { mSection.Unlock(); }

private:
    cKJCriticalSection& mSection;
};

// Waits until `ready` answers true, testing it under the held section, so a push between the test and the
// wait cannot be missed. `ready` runs with the section held; the section is held again on return.
template <typename Ready>
void WaitForMessage(std::condition_variable_any& condition, cKJCriticalSection& section, Ready&& ready) {
    cSectionLockable lockable(section);
    while (!ready()) {
        condition.wait_for(lockable, std::chrono::milliseconds(kQueueWaitMilliseconds));
    }
}

} // namespace vx::framework
