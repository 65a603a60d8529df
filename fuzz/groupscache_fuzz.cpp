// Feeds arbitrary bytes to the readers of the "Groups.cache" records (the version-4 record and its detail
// record), as a damaged cache file would give them: whatever they keep must fit in the bytes they read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "family/persist/QVPersistRecordFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nQVPersistRecordFormats;
    tCacheEntries entries;
    ParseCache(data, size, entries);
    size_t held = 8;
    for (const auto& [path, entry] : entries) {
        held += 16 + path.size() + 4 * entry.groups.size();
    }
    if (!entries.empty() && held > size) {
        std::abort();
    }
    tCacheEntries details;
    ParseCacheDetail(data, size, details);
    held = 8;
    for (const auto& [path, entry] : details) {
        held += 20 + path.size();
    }
    if (!details.empty() && held > size) {
        std::abort();
    }
    return 0;
}
