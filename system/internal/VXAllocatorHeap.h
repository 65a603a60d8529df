#pragma once

#include <cstdint>

#include "system/KJFastAlloc.h"

// The heap under every allocator object of this library: the fast allocation entry points, reached from
// this one place.
namespace nVXAllocatorHeap {

inline void* Allocate(uint32_t size) {
    return KJFastMalloc(size);
}

inline void Free(void* block) {
    KJFastFree(block);
}

inline void* Reallocate(void* block, uint32_t size) {
    return KJFastRealloc(block, size);
}

} // namespace nVXAllocatorHeap
