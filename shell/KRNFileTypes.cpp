/*
 * Keeps a table from filename extensions to creator and type codes, and writes such codes into a
 * file's Finder information. The lookups by extension and by name share one linear search, and
 * registering uses it too, so an extension is not entered twice. Looking up and writing are
 * separate steps: the caller passes the codes found on to SetFileType.
 */
#include "shell/KRNFileTypes.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/xattr.h>

#include "shell/internal/AsciiCase.h"

namespace KRN {

namespace {

constexpr int32_t kFileNotFound = -43;

// Allocated once and never freed, so it stays usable while static objects are destroyed at exit.
// Adding or erasing entries can invalidate references into it.
std::vector<ExtMapping>& Table() {
    static std::vector<ExtMapping>* table = new std::vector<ExtMapping>;
    return *table;
}

bool SameExtension(const std::string& stored, const char* extension) {
    const size_t length = std::strlen(extension);
    if (stored.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (internal::LowerAscii(stored[i]) != internal::LowerAscii(extension[i]))
            return false;
    }
    return true;
}

std::vector<ExtMapping>::iterator Find(const char* extension) {
    std::vector<ExtMapping>& table = Table();
    for (auto at = table.begin(); at != table.end(); ++at) {
        if (SameExtension(at->extension, extension))
            return at;
    }
    return table.end();
}

} // namespace

int32_t RegisterFilenameExtension(const char* extension, uint32_t creator, uint32_t type) {
    if (!extension)
        return 0;
    const auto found = Find(extension);
    if (found == Table().end()) {
        Table().push_back({extension, creator, type});
    } else if (creator == 0 && type == 0) {
        Table().erase(found);
    } else {
        found->creator = creator;
        found->type = type;
    }
    return 0;
}

int32_t MapExtensionToCreatorAndType(const char* extension, uint32_t* creator, uint32_t* type) {
    const auto found = extension ? Find(extension) : Table().end();
    const bool known = found != Table().end();
    if (creator)
        *creator = known ? found->creator : 0;
    if (type)
        *type = known ? found->type : 0;
    return known ? 0 : kFileNotFound;
}

void MapFileNameToCreatorAndType(const char* name, uint32_t* creator, uint32_t* type) {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    const char* slash = name ? std::strrchr(name, '/') : nullptr;
    // A dot before the last slash belongs to a folder: "a.b/file" has no extension, and the null
    // lookup sets both results to 0.
    if (!dot || (slash && slash > dot))
        dot = nullptr;
    MapExtensionToCreatorAndType(dot, creator, type);
}

size_t ExtensionTableSize() {
    return Table().size();
}

const ExtMapping& ExtensionTableEntry(size_t index) {
    // An index past the end throws std::out_of_range.
    return Table().at(index);
}

void ClearExtensionTableForTesting() {
    Table().clear();
}

int32_t SetFileType(const char* path, uint32_t creator, uint32_t type) {
    if (!path)
        return -EINVAL;
    // Replaces the whole attribute, so Finder flags stored there before are lost. Type 0x54455854
    // is written as the bytes 54 45 58 54.
    uint8_t information[32] = {};
    for (int i = 0; i < 4; ++i) {
        information[i] = static_cast<uint8_t>(type >> (24 - 8 * i));
        information[4 + i] = static_cast<uint8_t>(creator >> (24 - 8 * i));
    }
    if (setxattr(path, "user.FinderInfo", information, sizeof information, 0) != 0)
        return -errno;
    return 0;
}

} // namespace KRN
