#pragma once

#include <cstdint>

// Adds `delta` to `value` as one atomic operation and returns the value after the addition
// (wrapping modulo 2^32). The thread-aware reference counts change only through it. It is inline
// because every AddRef and Release of a thread-aware object goes through it.
inline uint32_t KJThreadSafeAdd(volatile uint32_t& value, int32_t delta) {
    return __atomic_add_fetch(&value, static_cast<uint32_t>(delta), __ATOMIC_SEQ_CST);
}
