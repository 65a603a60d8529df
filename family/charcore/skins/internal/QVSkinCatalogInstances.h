#pragma once

#include <cstdint>

namespace nQVMKRCore::nSkinCatalog {

// Every instance number, once: the counter runs through all 2^32 values before the search gives up.
constexpr uint64_t kInstanceTries = uint64_t(1) << 32;

// Advances `counter` and takes it as the instance until `taken(instance)` is false, at most `tries` times.
// True with `instance` set when a free one was found.
template <typename Taken>
bool FindFreeInstance(uint32_t& counter, uint64_t tries, uint32_t& instance, Taken&& taken) {
    for (uint64_t attempt = 0; attempt < tries; ++attempt) {
        const uint32_t candidate = ++counter;
        if (!taken(candidate)) {
            instance = candidate;
            return true;
        }
    }
    return false;
}

} // namespace nQVMKRCore::nSkinCatalog
