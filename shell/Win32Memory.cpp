/*
 * Maps the Win32 memory calls onto the C heap and onto mmap. The Global, Local and Heap functions
 * share malloc and free, and their handles are the block pointers themselves. The Virtual
 * functions record each mapping in one locked table, because unmapping needs a length that the
 * table alone supplies. Process and heap handles are ignored throughout.
 */
#include "shell/Win32Process.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <sys/mman.h>

namespace {

void* Allocate(SIZE_T size, bool zeroFilled) {
    return zeroFilled ? std::calloc(1, size) : std::malloc(size);
}

// The blocks of VirtualAlloc by address: length and the Win32 protection they were made with.
struct VirtualBlock {
    // Kept because VirtualFreeEx ignores its size argument and munmap needs the full length.
    SIZE_T length;
    DWORD protect;
};

// `lock` guards `byAddress`; hold it for every lookup and change, and for as long as an iterator
// is in use.
struct VirtualBlocks {
    std::mutex lock;
    std::map<uintptr_t, VirtualBlock> byAddress;
};

// Never deleted, so the table still works for calls made while static objects are being destroyed.
VirtualBlocks& Blocks() {
    static VirtualBlocks* blocks = new VirtualBlocks;
    return *blocks;
}

// Compares the whole value, not single bits; whatever is not listed gives PROT_NONE, and touching
// such pages faults.
int PosixProtection(DWORD protect) {
    switch (protect) {
    case PAGE_READONLY:
        return PROT_READ;
    case PAGE_READWRITE:
        return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE:
        return PROT_EXEC;
    case PAGE_EXECUTE_READ:
        return PROT_READ | PROT_EXEC;
    case PAGE_EXECUTE_READWRITE:
        return PROT_READ | PROT_WRITE | PROT_EXEC;
    default:
        return PROT_NONE;
    }
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T size) {
    return Allocate(size, (flags & GMEM_ZEROINIT) != 0);
}

// The block may move, so the old handle must not be used after a successful call. If realloc fails
// for lack of memory, the old block stays valid and still has to be freed. A null handle gives
// null, not a new block.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T size, UINT) {
    return block ? std::realloc(block, size) : nullptr;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    std::free(block);
    return nullptr;
}

// Nothing is pinned or counted: the handle already is the address, which GlobalHandle relies on
// for the way back.
LPVOID GlobalLock(HGLOBAL block) {
    return block;
}

BOOL GlobalUnlock(HGLOBAL) {
    return 0;
}

HGLOBAL GlobalHandle(LPCVOID block) {
    return const_cast<void*>(block);
}

SIZE_T GlobalSize(HGLOBAL) {
    return 0;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T size) {
    return Allocate(size, (flags & LMEM_ZEROINIT) != 0);
}

HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}

HANDLE GetProcessHeap() {
    return INVALID_HANDLE_VALUE;
}

DWORD GetProcessHeaps(DWORD, HANDLE*) {
    return 0;
}

BOOL HeapDestroy(HANDLE) {
    return 0;
}

LPVOID HeapAlloc(HANDLE, DWORD flags, SIZE_T size) {
    return Allocate(size, (flags & HEAP_ZERO_MEMORY) != 0);
}

BOOL HeapFree(HANDLE, DWORD, LPVOID block) {
    std::free(block);
    return 0;
}

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
    return VirtualAllocEx(GetCurrentProcess_Win32(), address, size, allocationType, protect);
}

LPVOID VirtualAllocEx(HANDLE, LPVOID address, SIZE_T size, DWORD, DWORD protect) {
    const int protection = PosixProtection(protect);
    // Without MAP_FIXED the address is only a hint, so the block may lie elsewhere and callers
    // must use the returned pointer.
    void* block = mmap(address, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    // On failure the mapping is undone here, since it is not in the table yet and VirtualFree
    // could not find it.
    if (mprotect(block, size, protection) != 0) {
        munmap(block, size);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(Blocks().lock);
    Blocks().byAddress[reinterpret_cast<uintptr_t>(block)] = {size, protect};
    return block;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
    return VirtualFreeEx(GetCurrentProcess_Win32(), address, size, freeType);
}

BOOL VirtualFreeEx(HANDLE, LPVOID address, SIZE_T, DWORD) {
    std::lock_guard<std::mutex> guard(Blocks().lock);
    auto found = Blocks().byAddress.find(reinterpret_cast<uintptr_t>(address));
    // Only the start address of a recorded block is found; an address inside one gives FALSE. The
    // lock is held across munmap and erase: another thread may be handed the same address at once,
    // but can record it only after the old entry is gone.
    if (found == Blocks().byAddress.end() || munmap(address, found->second.length) != 0)
        return FALSE;
    Blocks().byAddress.erase(found);
    return TRUE;
}

BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD protect, LPDWORD oldProtect) {
    return VirtualProtectEx(GetCurrentProcess_Win32(), address, size, protect, oldProtect);
}

BOOL VirtualProtectEx(HANDLE, LPVOID address, SIZE_T size, DWORD protect, LPDWORD oldProtect) {
    // Does not consult the table, so it can change part of a block; mprotect needs `address` to
    // lie on a page boundary.
    if (mprotect(address, size, PosixProtection(protect)) != 0)
        return FALSE;
    if (oldProtect) {
        std::lock_guard<std::mutex> guard(Blocks().lock);
        auto found = Blocks().byAddress.find(reinterpret_cast<uintptr_t>(address));
        if (found != Blocks().byAddress.end())
            *oldProtect = found->second.protect;
    }
    return TRUE;
}

SIZE_T VirtualQuery(LPCVOID, MEMORY_BASIC_INFORMATION*, SIZE_T) {
    return 0;
}

SIZE_T VirtualQueryEx(HANDLE, LPCVOID, MEMORY_BASIC_INFORMATION*, SIZE_T) {
    return 0;
}

BOOL FlushInstructionCache(HANDLE, LPCVOID, SIZE_T) {
    return 0;
}
