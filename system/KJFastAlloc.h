#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The allocation entry points of the whole system: the C library heap, with nothing added (no header,
// no statistics, no lock). Any thread may call them.

// A new block of `size` bytes, aligned for any basic type, or null when the heap is exhausted.
inline void* KJFastMalloc(uint32_t size) {
    return std::malloc(size);
}

// Frees a block of KJFastMalloc or KJFastRealloc; null is allowed.
inline void KJFastFree(void* block) {
    std::free(block);
}

// Resizes a block, keeping its contents up to the smaller size. Null on failure, the block then staying
// valid. A null block allocates.
inline void* KJFastRealloc(void* block, uint32_t size) {
    return std::realloc(block, size);
}

// A block of the host's process heap, for bookkeeping that must stay apart from what the fast entry
// points hand out. Null when the heap is exhausted.
void* KJOSAlloc(uint32_t size);
// Frees a block of KJOSAlloc; `size` is not used. Null is allowed.
void KJOSFree(void* block, uint32_t size);

enum class eKJHeap {
    kFast, // KJFastMalloc and KJFastFree
    kOS,   // KJOSAlloc and KJOSFree
};

// Storage for `count` elements of `elementSize` bytes for a standard container. A container cannot take
// null, so a size beyond 32 bits or an exhausted heap ends the process.
void* KJAllocateForContainer(eKJHeap heap, std::size_t count, std::size_t elementSize);

// A standard allocator over one of the heaps above, for containers that store their elements there.
template <typename T, eKJHeap kHeap> class cKJHeapSTLAllocator {
public:
    using value_type = T;
    template <typename U> struct rebind { using other = cKJHeapSTLAllocator<U, kHeap>; };

    cKJHeapSTLAllocator() noexcept = default;
    template <typename U> cKJHeapSTLAllocator(const cKJHeapSTLAllocator<U, kHeap>&) noexcept {}

    T* allocate(std::size_t count) {
        static_assert(alignof(T) <= alignof(std::max_align_t),
                      "the heaps align blocks for the basic types only");
        return static_cast<T*>(KJAllocateForContainer(kHeap, count, sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept {
        if constexpr (kHeap == eKJHeap::kFast) {
            KJFastFree(block);
        } else {
            KJOSFree(block, static_cast<uint32_t>(count * sizeof(T)));
        }
    }

    template <typename U>
    friend bool operator==(const cKJHeapSTLAllocator&, const cKJHeapSTLAllocator<U, kHeap>&) {
        return true;
    }
};

template <typename T> using cKJFastSTLAllocator = cKJHeapSTLAllocator<T, eKJHeap::kFast>;
// The C library heap is thread-safe, so the thread-safe form needs no lock of its own.
template <typename T> using cKJFastSTLAllocatorThreadSafe = cKJHeapSTLAllocator<T, eKJHeap::kFast>;
template <typename T> using cKJOSHeapSTLAllocator = cKJHeapSTLAllocator<T, eKJHeap::kOS>;
