#pragma once

#include <mutex>

namespace QB::Allocator {

// The lock of the registry of bound thread caches. It also guards every allocator's table of arenas and the
// thread counts of the arenas; it is taken before any cache's flag and before any heap's mutex.
std::mutex& CacheRegistryMutex();

} // namespace QB::Allocator
