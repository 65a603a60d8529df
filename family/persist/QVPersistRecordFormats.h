#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "resdb/VXPersistResourceKey.h"

// The byte forms of two records the persistence system keeps inside packages: the group-map cache
// ("Groups.cache") and the key-to-name maps. All numbers are little-endian. The readers take a record's
// bytes as they are: they stop at the first field that does not fit in what is left, keep only entries
// read whole, and never allocate more than the bytes hold.
namespace nQVPersistRecordFormats {

// One entry of the group-map cache: the stamp (modification time in seconds, never 0 when made here), the
// default group and the group list (ascending, no repeats). The detail (time in nanoseconds and size) is
// kept in a record of its own; an entry without it is judged by the seconds alone.
struct tGroupMapCacheEntry {
    uint32_t stamp = 0;
    uint32_t defaultGroup = 0;
    std::vector<uint32_t> groups;
    bool hasDetail = false;
    uint64_t nanoseconds = 0;
    uint64_t size = 0;
};

constexpr uint32_t kCacheType = 0x51565053; // "QVPS"
constexpr uint32_t kCacheGroup = 1;
constexpr uint32_t kCacheInstance = 1;
constexpr uint32_t kCacheDetailInstance = 2;
constexpr uint32_t kCacheVersion = 4;
constexpr uint32_t kCacheDetailVersion = 1;
// Longest path text accepted in a record.
constexpr uint32_t kMaxPathLength = 200000;

inline cVXPersistResourceKey CacheKey() {
    return cVXPersistResourceKey(kCacheType, kCacheGroup, kCacheInstance);
}
inline cVXPersistResourceKey CacheDetailKey() {
    return cVXPersistResourceKey(kCacheType, kCacheGroup, kCacheDetailInstance);
}

using tCacheEntries = std::vector<std::pair<std::string, tGroupMapCacheEntry>>;

// Version 4: version, entry count, then per entry path, stamp, default group, group count and groups.
// False when the version is not 4 (nothing is read) or the bytes end inside an entry (the entries read
// whole before it are in `entries`).
bool ParseCache(const uint8_t* bytes, size_t size, tCacheEntries& entries);
void WriteCache(const tCacheEntries& entries, std::vector<uint8_t>& bytes);

// The detail record: version 1, entry count, then per entry path, time in nanoseconds (8 bytes) and size
// (8 bytes). Parsed entries carry hasDetail, nanoseconds and size; entries without detail are left out
// when written.
bool ParseCacheDetail(const uint8_t* bytes, size_t size, tCacheEntries& entries);
void WriteCacheDetail(const tCacheEntries& entries, std::vector<uint8_t>& bytes);

// A name-map record: count, then per entry group, instance, name length and the name's bytes.
struct tNamedKey {
    uint32_t group = 0;
    uint32_t instance = 0;
    std::string name;
};
constexpr uint32_t kNameMapType = 0x4E6D6150;
constexpr uint32_t kNameMapGroup = 0x52737256;

bool ParseNameMap(const uint8_t* bytes, size_t size, std::vector<tNamedKey>& names);
void WriteNameMap(const std::vector<tNamedKey>& names, std::vector<uint8_t>& bytes);

} // namespace nQVPersistRecordFormats
