#include "system/internal/KJVirtualMemory.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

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

std::size_t ResidentBytes(const void* address, std::size_t size) {
    const std::size_t pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(address) & ~(pageSize - 1);
    const auto end = reinterpret_cast<uintptr_t>(address) + size;
    std::size_t resident = 0;
    unsigned char pages[256];
    for (uintptr_t at = start; at < end;) {
        const std::size_t count = std::min<std::size_t>((end - at + pageSize - 1) / pageSize, sizeof pages);
        if (mincore(reinterpret_cast<void*>(at), count * pageSize, pages) != 0) {
            return resident;
        }
        for (std::size_t page = 0; page < count; ++page) {
            resident += (pages[page] & 1) * pageSize;
        }
        at += count * pageSize;
    }
    return resident;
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
