#include "system/internal/KJVirtualMemory.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <sys/mman.h>

namespace nKJVirtualMemory {

namespace {

// Reserved space must not count against the commit limit until it is committed.
constexpr int kReserveFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;

void* Map(std::size_t size, int protection, int flags) {
    void* block = mmap(nullptr, size, protection, flags, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

} // namespace

void* Reserve(std::size_t size) {
    return Map(size, PROT_NONE, kReserveFlags);
}

bool Commit(void* address, std::size_t size) {
    return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

bool Decommit(void* address, std::size_t size) {
    // A fresh mapping over the range drops its pages at once and leaves it reserved.
    return mmap(address, size, PROT_NONE, kReserveFlags | MAP_FIXED, -1, 0) != MAP_FAILED;
}

bool Release(void* address, std::size_t size) {
    return munmap(address, size) == 0;
}

void* ReserveAndCommit(std::size_t size) {
    return Map(size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS);
}

bool IsReservedOnly(const void* address) {
    // The host keeps a page's protection only in its list of mappings.
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) {
        return false;
    }
    const auto wanted = reinterpret_cast<uintptr_t>(address);
    bool reservedOnly = false;
    uintmax_t start = 0;
    uintmax_t end = 0;
    char permissions[8] = {};
    char line[256];
    bool lineStart = true;
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        // Only the start of a line holds the range and the protection; a long path runs on.
        const bool parse = lineStart;
        lineStart = std::strchr(line, '\n') != nullptr;
        if (parse && std::sscanf(line, "%jx-%jx %7s", &start, &end, permissions) == 3 && start <= wanted &&
            wanted < end) {
            reservedOnly = permissions[0] == '-' && permissions[1] == '-' && permissions[2] == '-';
            break;
        }
    }
    std::fclose(maps);
    return reservedOnly;
}

} // namespace nKJVirtualMemory
