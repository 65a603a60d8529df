/*
 * Turns animation target names into ids and swaps their side prefix, in two independent helpers
 * that share no state.
 */
#include "scenegraph/util/KJSceneDBAnimNames.h"

#include <string>

#include "files/KJHash.h"
#include "text/KJString.h"

namespace nKJSceneDBAnim {

uint32_t ComputeHashID(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    return nKJHash::CRC32(name, true);
}

void ComputeMirrorName(const char* name, cIVXString& mirror) {
    if (name == nullptr) {
        mirror.FromChar("");
        return;
    }
    // The second character is read only when the first matches, so an empty name is never read
    // past its terminator.
    const bool left = name[0] == 'l' && name[1] == '_';
    const bool right = name[0] == 'r' && name[1] == '_';
    if (!left && !right) {
        mirror.FromChar(name);
        return;
    }
    std::string swapped(name);
    swapped[0] = left ? 'r' : 'l';
    mirror.FromChar(swapped.c_str(), static_cast<uint32_t>(swapped.size()));
}

} // namespace nKJSceneDBAnim
