/*
 * Backs the out-of-line allocation calls with the process heap and picks the heap that serves
 * standard containers.
 */
#include "system/KJFastAlloc.h"

#include "shell/Win32Process.h"
#include "system/VXAllocatorService.h"

void* KJOSAlloc(uint32_t size) {
    return HeapAlloc(GetProcessHeap(), 0, size);
}

void KJOSFree(void* block, uint32_t) {
    HeapFree(GetProcessHeap(), 0, block);
}

void* KJAllocateForContainer(eKJHeap heap, std::size_t count, std::size_t elementSize) {
    // Turns the run-time heap choice into a source object for the shared container helper.
    struct cHeap {
        eKJHeap mHeap;
        void* Allocate(uint32_t size) {
            return mHeap == eKJHeap::kFast ? KJFastMalloc(size) : KJOSAlloc(size);
        }
    } source{heap};
    return VXAllocateForContainer(&source, count, elementSize);
}
