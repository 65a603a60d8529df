// Feeds arbitrary bytes to the folder-listing reader of the persistence library, as a damaged or foreign
// listing record would: it must refuse them or give entries that lie inside the listing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "family/persist/QVPersistDirectory.h"
#include "text/KJString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the folder the listing is checked against: a fixed one, or the listing's own
    // first text, so that the entry checks are reached.
    const uint8_t* listing = data + 1;
    const size_t length = size - 1;
    cKJString folder("/fuzz/Folder\\");
    if ((data[0] & 1) != 0) {
        const void* end = std::memchr(listing, 0, length);
        folder =
            cKJString(reinterpret_cast<const char*>(listing),
                      static_cast<uint32_t>(end != nullptr ? static_cast<const uint8_t*>(end) - listing : 0));
    }
    std::vector<size_t> entries;
    if (cQVPersistDirectory::ParseListing(listing, length, folder, &entries)) {
        for (size_t entry : entries) {
            if (entry + 2 >= length || (listing[entry] != 0x84 && listing[entry] != 0x88)) {
                std::abort();
            }
            const size_t nameLength = std::strlen(reinterpret_cast<const char*>(listing + entry + 1));
            if (nameLength == 0 || entry + 1 + nameLength >= length ||
                std::memchr(listing + entry + 1, '/', nameLength) != nullptr) {
                std::abort();
            }
        }
    }
    return 0;
}
