#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/VXUnknown.h"
#include "system/VXAllocatorService.h"

// A plain allocator object: the same operations and the same heap as cIVXAllocatorService, without being
// a system service.
class cIVXAllocator : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3AE4BEAA;

    // A new block of at least `size` bytes, or null when the heap is exhausted.
    virtual void* Allocate(uint32_t size) = 0;
    // Frees a block of this heap; null is ignored.
    virtual void Deallocate(void* block) = 0;
    // Resizes a block, keeping its contents; null when it fails, the old block then staying valid.
    virtual void* Reallocate(void* block, uint32_t size) = 0;

protected:
    ~cIVXAllocator() = default;
};

// QueryInterface answers cIVXAllocator::kIID and id 1. The count is a plain counter that starts at 0;
// Release destroys the object when it finds the count below 2. Allocation may be called from any thread.
class cVXDefaultAllocator : public cIVXAllocator {
public:
    constexpr cVXDefaultAllocator() = default;
    cVXDefaultAllocator(const cVXDefaultAllocator&) = delete;
    cVXDefaultAllocator& operator=(const cVXDefaultAllocator&) = delete;
    virtual ~cVXDefaultAllocator() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void* Allocate(uint32_t size) override;
    void Deallocate(void* block) override;
    void* Reallocate(void* block, uint32_t size) override;

protected:
    // For an allocator that holds references of its own from the start.
    explicit constexpr cVXDefaultAllocator(uint32_t initialCount) : mRefCount(initialCount) {}

private:
    uint32_t mRefCount = 0;
};

template <typename T> class cVXStandardSTLAllocator;

// Holds the class-wide allocator object of every cVXStandardSTLAllocator.
template <> class cVXStandardSTLAllocator<void> {
public:
    using value_type = void;

    // The class-wide allocator. It exists before any dynamic initialisation runs and is never destroyed,
    // so containers with static storage may allocate and free through it at any time, also at exit. It
    // holds a reference of its own, so that the AddRef and Release pair of a caller's holder never ends it.
    static cIVXAllocator* const mAllocator;
};

// A standard allocator over the class-wide cVXDefaultAllocator. A failed allocation ends the process.
template <typename T> class cVXStandardSTLAllocator {
public:
    using value_type = T;

    cVXStandardSTLAllocator() noexcept = default;
    template <typename U> cVXStandardSTLAllocator(const cVXStandardSTLAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        static_assert(alignof(T) <= alignof(std::max_align_t),
                      "the heap aligns blocks for the basic types only");
        return static_cast<T*>(
            VXAllocateForContainer(cVXStandardSTLAllocator<void>::mAllocator, count, sizeof(T)));
    }
    void deallocate(T* block, std::size_t) noexcept {
        cVXStandardSTLAllocator<void>::mAllocator->Deallocate(block);
    }

    template <typename U>
    friend bool operator==(const cVXStandardSTLAllocator&, const cVXStandardSTLAllocator<U>&) {
        return true;
    }
};
