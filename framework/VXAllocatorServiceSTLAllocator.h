#pragma once

#include <cstddef>

#include "system/VXAllocatorService.h"

template <typename T> class cVXAllocatorServiceSTLAllocator;

// The allocator service that every adapted container, of any element type, allocates and frees through.
template <> class cVXAllocatorServiceSTLAllocator<void> {
public:
    using value_type = void;

    // The service found by KJGetAllocatorService on the first call, kept without a reference and handed
    // out until sResetAS; never null. Any thread may call it.
    static cIVXAllocatorService* AS();
    // Makes the next AS() look the service up again. A registered allocator service calls it when it
    // starts, when it shuts down and when it is destroyed, so that containers never call a service that
    // has gone; blocks it made are then freed through the fallback, which shares its heap.
    static void sResetAS();
};

// A standard allocator over the allocator service. All instances are equal: a block made through one may
// be freed through any other. A failed allocation ends the process (VXAllocatorOutOfMemory), because a
// standard container cannot take a null block.
template <typename T> class cVXAllocatorServiceSTLAllocator {
public:
    using value_type = T;

    cVXAllocatorServiceSTLAllocator() noexcept = default;
    template <typename U>
    cVXAllocatorServiceSTLAllocator(const cVXAllocatorServiceSTLAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        static_assert(alignof(T) <= alignof(std::max_align_t),
                      "the heap aligns blocks for the basic types only");
        return static_cast<T*>(
            VXAllocateForContainer(cVXAllocatorServiceSTLAllocator<void>::AS(), count, sizeof(T)));
    }
    void deallocate(T* block, std::size_t) noexcept {
        cVXAllocatorServiceSTLAllocator<void>::AS()->Deallocate(block);
    }

    template <typename U>
    friend bool operator==(const cVXAllocatorServiceSTLAllocator&,
                           const cVXAllocatorServiceSTLAllocator<U>&) {
        return true;
    }
};
