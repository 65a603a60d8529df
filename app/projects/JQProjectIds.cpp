/*
 * Makes fresh 32-bit and 128-bit ids from the 16 bytes of a new GUID, hashing them for the short
 * id and regrouping them into four words for the long one. Both get their bytes through NewGuid,
 * which uses the source in sGuidSource when one is set and CoCreateGuid otherwise. That pointer is
 * shared by all callers without a lock.
 */
#include "app/projects/JQProjectIds.h"

#include <cstring>

#include "files/KJHash.h"
#include "shell/Win32Process.h"

namespace nPendra {

namespace {

bool ShellGuid(uint8_t (&bytes)[16]) {
    GUID guid{};
    if (CoCreateGuid(&guid) != S_OK) {
        return false;
    }
    static_assert(sizeof(guid) == 16);
    std::memcpy(bytes, &guid, sizeof(bytes));
    return true;
}

tGuidSource sGuidSource = nullptr;

bool NewGuid(uint8_t (&bytes)[16]) {
    return sGuidSource != nullptr ? sGuidSource(bytes) : ShellGuid(bytes);
}

// Shifts build the word, so the host's byte order plays no part: bytes 78 56 34 12 give
// 0x12345678.
uint32_t LittleEndianWord(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

} // namespace

tGuidSource SetGuidSource(tGuidSource source) {
    const tGuidSource previous = sGuidSource;
    sGuidSource = source;
    return previous;
}

bool CreateUintGUID(uint32_t* id) {
    uint8_t bytes[16];
    if (id == nullptr || !NewGuid(bytes)) {
        return false;
    }
    *id = nKJHash::CRC32(static_cast<const void*>(bytes), static_cast<uint32_t>(sizeof(bytes)));
    return true;
}

bool CreateQVLID(cQVLID& id) {
    uint8_t bytes[16];
    if (!NewGuid(bytes)) {
        return false;
    }
    const uint32_t words[4] = {LittleEndianWord(bytes), LittleEndianWord(bytes + 4),
                               LittleEndianWord(bytes + 8), LittleEndianWord(bytes + 12)};
    id = cQVLID(words);
    return true;
}

} // namespace nPendra
