#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "system/KJFastAlloc.h"

// Storage of one fixed size for objects of a class. Any thread may use these.
class cIVXFastFixedAllocator2 {
public:
    // Fresh storage of the allocator's size, or null when the heap is exhausted.
    virtual void* New() = 0;
    // Frees storage from New; null is allowed.
    virtual void Delete(void* block) = 0;

protected:
    ~cIVXFastFixedAllocator2() = default;
};

// Storage of N bytes from the C library heap. A class that uses it keeps one instance as a file-level
// static.
template <uint32_t N> class cKJFastFixedAllocator2 final : public cIVXFastFixedAllocator2 {
public:
    static constexpr uint32_t kSize = N;

    constexpr cKJFastFixedAllocator2() = default;

    void* New() override { return KJFastMalloc(N); }
    void Delete(void* block) override { KJFastFree(block); }
};

// Gives a class of N-byte objects its operator new and operator delete on the C library heap. A larger
// request (an object of a derived class) gets its own size. Allocation never throws: a failed new
// expression gives null.
template <uint32_t N> class cKJFastFixedAllocated {
public:
    static void* operator new(std::size_t size) noexcept { return std::malloc(size > N ? size : N); }
    static void operator delete(void* block) noexcept {
        if (block != nullptr) {
            std::free(block);
        }
    }

protected:
    ~cKJFastFixedAllocated() = default;
};

// An element size for storage that users take from the C library heap themselves.
class cKJFastFixedAllocator {
public:
    explicit constexpr cKJFastFixedAllocator(uint32_t elementSize) : mElementSize(elementSize) {}
    ~cKJFastFixedAllocator() {}

    uint32_t ElementSize() const { return mElementSize; }
    // Fresh storage of the element size, or null when the heap is exhausted.
    void* New() const { return KJFastMalloc(mElementSize); }
    // Frees storage from New; null is allowed.
    static void Delete(void* block) { KJFastFree(block); }

private:
    uint32_t mElementSize;
};
