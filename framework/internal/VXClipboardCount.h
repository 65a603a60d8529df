#pragma once

#include <cstdint>

#include "system/KJCriticalSection.h"

namespace vx::framework {

// The counts of the clipboard objects change under the object's own lock. AddReference returns the
// raised count. DropReference lowers a count above 1 and returns it; at 1 or below it leaves the count
// alone and returns 0, and the caller then shuts the object down and destroys it (outside the lock).
inline uint32_t AddReference(cKJCriticalSection& lock, uint32_t& count) {
    cKJLock hold(lock);
    return ++count;
}

inline uint32_t DropReference(cKJCriticalSection& lock, uint32_t& count) {
    cKJLock hold(lock);
    return count > 1 ? --count : 0;
}

} // namespace vx::framework
