// Feeds arbitrary bytes to the reader of key-to-name map records, as a damaged package would give them:
// the names it keeps must fit in the bytes it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "family/persist/QVPersistRecordFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<nQVPersistRecordFormats::tNamedKey> names;
    nQVPersistRecordFormats::ParseNameMap(data, size, names);
    size_t held = names.empty() ? 0 : 4;
    for (const auto& named : names) {
        held += 12 + named.name.size();
    }
    if (held > size) {
        std::abort();
    }
    return 0;
}
