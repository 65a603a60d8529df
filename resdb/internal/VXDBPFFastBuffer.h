#pragma once

#include <cstdint>

#include "system/KJFastAlloc.h"

// A fast-heap buffer held for the length of a call; `bytes` is null when the allocation failed.
struct tVXDBPFFastBuffer {
    uint8_t* bytes = nullptr;
    tVXDBPFFastBuffer() = default;
    explicit tVXDBPFFastBuffer(uint32_t size)
        : bytes(static_cast<uint8_t*>(KJFastMalloc(size == 0 ? 1 : size))) {}
    tVXDBPFFastBuffer(const tVXDBPFFastBuffer&) = delete;
    tVXDBPFFastBuffer& operator=(const tVXDBPFFastBuffer&) = delete;
    ~tVXDBPFFastBuffer() { KJFastFree(bytes); }
};
