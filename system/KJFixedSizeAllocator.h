#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sanitizer/asan_interface.h>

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

namespace nKJFixedSize {

// One thread's spare blocks of one size, linked through their first bytes.
struct tFreeList {
    void* mHead;
    uint32_t mCount;
    uint8_t mState; // kUnregistered, kRegistered or kEnding
    tFreeList* mNextList;
};

constexpr uint8_t kUnregistered = 0;
constexpr uint8_t kRegistered = 1;
constexpr uint8_t kEnding = 2;
// The most bytes of spare blocks one thread keeps for one size.
constexpr uint32_t kSpareBytesPerSize = 256 * 1024;

// Keeps `block` on `list` when the list has room and its thread is not ending, else frees it to the C
// library heap. `list` belongs to the calling thread.
void Keep(tFreeList& list, void* block, uint32_t blockBytes, uint32_t maxCount);
// Frees every spare block of `list` to the C library heap.
void Release(tFreeList& list);

} // namespace nKJFixedSize

// Storage of N bytes from the C library heap. A class that uses it keeps one instance as a file-level
// static. Deleted blocks are kept per thread and size (up to 256 KiB of them) and handed out again
// before the heap is asked; the rest, and all of a thread's spare blocks when the thread ends, go back
// to the heap. Blocks are plain heap blocks either way: one from New may be given to free, and one of
// at least N bytes from malloc to Delete, on any thread. No lock is taken.
template <uint32_t N> class cKJFastFixedAllocator2 final : public cIVXFastFixedAllocator2 {
    static_assert(N >= sizeof(void*), "a spare block holds the link to the next one");

public:
    static constexpr uint32_t kSize = N;

    constexpr cKJFastFixedAllocator2() = default;

    void* New() override {
        nKJFixedSize::tFreeList& list = sSpare;
        void* block = list.mHead;
        if (block == nullptr) {
            return KJFastMalloc(kBlockBytes);
        }
        ASAN_UNPOISON_MEMORY_REGION(block, kBlockBytes);
        list.mHead = *static_cast<void**>(block);
        --list.mCount;
        return block;
    }
    void Delete(void* block) override {
        if (block == nullptr) {
            return;
        }
        nKJFixedSize::tFreeList& list = sSpare;
        if (list.mState != nKJFixedSize::kRegistered || list.mCount >= kMaxSpare) {
            nKJFixedSize::Keep(list, block, kBlockBytes, kMaxSpare);
            return;
        }
        *static_cast<void**>(block) = list.mHead;
        list.mHead = block;
        ++list.mCount;
        // Under the address sanitizer a spare block is off limits, so a use after Delete or a second
        // Delete is reported.
        ASAN_POISON_MEMORY_REGION(block, kBlockBytes);
    }

    // The calling thread's spare blocks of this size.
    static uint32_t SpareCount() { return sSpare.mCount; }
    static constexpr uint32_t kMaxSpare = nKJFixedSize::kSpareBytesPerSize / N;

private:
    static constexpr uint32_t kBlockBytes = N;
    static inline thread_local constinit nKJFixedSize::tFreeList sSpare{};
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
