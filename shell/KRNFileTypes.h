#pragma once

#include <cstdint>
#include <string>

// The file creator and type that new files get by their extension: an ordered table, empty at
// start, extensions (with their dot) compared without regard to ASCII case, the first equal entry
// counting. Main thread.

namespace KRN {

struct ExtMapping {
    std::string extension;
    uint32_t creator;
    uint32_t type;
};

// An entry for the extension gets the creator and type when either is non-zero, and is removed
// when both are 0; without one, a new entry is appended (also with both 0). Returns 0.
int32_t RegisterFilenameExtension(const char* extension, uint32_t creator, uint32_t type);
// 0 with the entry's creator and type; otherwise -43 (not found) with both 0.
int32_t MapExtensionToCreatorAndType(const char* extension, uint32_t* creator, uint32_t* type);
// The creator and type for a file's name by its last extension; both 0 when none is registered.
void MapFileNameToCreatorAndType(const char* name, uint32_t* creator, uint32_t* type);
// The table's entries, in order.
size_t ExtensionTableSize();
const ExtMapping& ExtensionTableEntry(size_t index);
void ClearExtensionTableForTesting();

// Records a file's creator and type in its extended attribute "user.FinderInfo" (the 32 bytes of
// Finder information: type and creator as big-endian codes, the rest zero). 0, or -errno.
int32_t SetFileType(const char* path, uint32_t creator, uint32_t type);

} // namespace KRN
