#pragma once

#include <cstdint>
#include <cstdlib>

// The heap under every allocator object of this library: the C library heap, reached from this one place.
namespace nVXAllocatorHeap {

inline void* Allocate(uint32_t size) {
    return std::malloc(size);
}

inline void Free(void* block) {
    std::free(block);
}

inline void* Reallocate(void* block, uint32_t size) {
    return std::realloc(block, size);
}

} // namespace nVXAllocatorHeap
