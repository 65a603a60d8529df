#include "system/KJFixedSizeAllocator.h"

namespace nKJFixedSize {

namespace {

// Frees the thread's spare blocks when the thread ends. Its destructor is registered on first use,
// which happens only when a thread keeps its first spare block of some size.
struct cThreadLists {
    tFreeList* mFirst = nullptr;
    ~cThreadLists();
};

// Set once the thread's lists are released: blocks deleted later, by other objects' destructors at
// thread end, go straight to the heap. Trivial, so it stays usable after cThreadLists is gone.
thread_local constinit bool tEnding = false;
thread_local cThreadLists tLists;

cThreadLists::~cThreadLists() {
    tEnding = true;
    for (tFreeList* list = mFirst; list != nullptr; list = list->mNextList) {
        Release(*list);
        list->mState = kEnding;
    }
}

} // namespace

void Keep(tFreeList& list, void* block, uint32_t blockBytes, uint32_t maxCount) {
    if (list.mState == kUnregistered && !tEnding) {
        list.mNextList = tLists.mFirst;
        tLists.mFirst = &list;
        list.mState = kRegistered;
    }
    if (list.mState != kRegistered || list.mCount >= maxCount) {
        KJFastFree(block);
        return;
    }
    *static_cast<void**>(block) = list.mHead;
    list.mHead = block;
    ++list.mCount;
    ASAN_POISON_MEMORY_REGION(block, blockBytes);
}

void Release(tFreeList& list) {
    while (list.mHead != nullptr) {
        void* block = list.mHead;
        ASAN_UNPOISON_MEMORY_REGION(block, sizeof(void*));
        list.mHead = *static_cast<void**>(block);
        KJFastFree(block);
    }
    list.mCount = 0;
}

} // namespace nKJFixedSize
