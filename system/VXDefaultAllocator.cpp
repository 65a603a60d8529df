/*
 * Provides the reference-counted default allocator, whose blocks come from the shared heap
 * functions, and one process-wide instance of it. The standard container allocator's static
 * pointer refers to that instance. Both are set up at compile time, so containers in static
 * storage can allocate whatever the order of static constructors.
 */
#include "system/VXDefaultAllocator.h"

#include "system/internal/VXAllocatorHeap.h"

namespace {

class cProcessAllocator final : public cVXDefaultAllocator {
public:
    constexpr cProcessAllocator() : cVXDefaultAllocator(1) {}
};

// Constant-initialised, so that it exists before any static constructor runs, and never destroyed, so that
// static containers destroyed at exit can still free into it.
union uProcessAllocatorStorage {
    constexpr uProcessAllocatorStorage() : mAllocator() {}
    // A union does not destroy its members by itself, so this empty body leaves mAllocator intact
    // at exit.
    ~uProcessAllocatorStorage() {}

    cProcessAllocator mAllocator;
};

constinit uProcessAllocatorStorage sProcessAllocator;

} // namespace

constinit cIVXAllocator* const cVXStandardSTLAllocator<void>::mAllocator = &sProcessAllocator.mAllocator;

bool cVXDefaultAllocator::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXAllocator::kIID && iid != cIVXUnknown::kIID)) {
        return false;
    }
    *out = static_cast<cIVXAllocator*>(this);
    // The caller receives its own reference and must Release it; a refused request leaves *out
    // unwritten.
    AddRef();
    return true;
}

uint32_t cVXDefaultAllocator::AddRef() {
    return ++mRefCount;
}

uint32_t cVXDefaultAllocator::Release() {
    // A count of 2 drops to 1, but a count of 1 or 0 deletes the object, so only an allocator made
    // with new may get here with its last reference.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void* cVXDefaultAllocator::Allocate(uint32_t size) {
    return nVXAllocatorHeap::Allocate(size);
}

void cVXDefaultAllocator::Deallocate(void* block) {
    if (block != nullptr) {
        nVXAllocatorHeap::Free(block);
    }
}

void* cVXDefaultAllocator::Reallocate(void* block, uint32_t size) {
    return nVXAllocatorHeap::Reallocate(block, size);
}
