#pragma once

#include <cstddef>
#include <cstring>

namespace vx::host {

// Copies the NUL-terminated UTF-8 `source` into `target` of `size` bytes (at least 1), cutting it after
// the last whole character that fits with its terminator.
inline void CopyUTF8Cut(const char* source, char* target, size_t size) {
    const size_t length = strnlen(source, size);
    size_t end = length;
    if (length >= size) {
        end = size - 1;
        // Step back over continuation bytes to the lead byte of the character that does not fit.
        while (end > 0 && (static_cast<unsigned char>(source[end]) & 0xC0) == 0x80)
            --end;
    }
    std::memcpy(target, source, end);
    target[end] = '\0';
}

} // namespace vx::host
