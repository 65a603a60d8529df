/*
 * Turns resource names into keys and builds the prefixed or level-of-detail names that are later
 * turned into keys. CreateKeyFromName splits a name at its first '!', takes the group from the
 * prefix, and hashes the body for the instance words. CreateAbsolutePrefix and RelocateName write
 * the numeric prefixes that CreateKeyFromName reads back, so the prefix syntax and the group
 * hashing must stay the same in all three.
 */
#include "scenegraph/util/KJSceneGraphNames.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "files/KJHash.h"
#include "text/KJNumberText.h"
#include "text/KJString.h"

namespace nKJSceneGraph {

namespace {

// Fills the byte above a 24-bit hash.
constexpr uint32_t kHashedInstanceBits = 0xFF000000;

struct tSuffix {
    const char* text;
    uint32_t type;
};

// Tried in this order; the first ending that matches decides.
constexpr tSuffix kSuffixes[] = {
    {"_scen", 0x25232B11}, {"_cres", 0xE519C933}, {"_shpe", 0xFC6EB1F7}, {"_lght", 0},
    {"_view", 0xBCA76DDC}, {"_gmnd", 0x7BA3838C}, {"_gmdc", 0xAC4F8687}, {"_txmt", 0x49596978},
    {"_txtr", 0x1C4A276C}, {"_anim", 0xFB00791E}, {"_ansc", 0x499743E5}, {"_lifo", 0xED534136},
};

// The instance is listed with its top byte set, as it stands in the key at the time of the
// look-up.
struct tConflict {
    uint32_t instance;
    const char* name;
};

// Names whose keys were stored before the instance got its top byte: they keep the older form.
constexpr tConflict kOriginalConflicts[] = {
    {0xFF099215, "paintinghorizontallandscape_canvasback_txmt"},
    {0xFF1780DC, "aftophalter-dots0_lifo"},
    {0xFF216BE1, "aftophalter-dots1_lifo"},
    {0xFF287E4F, "afhairmeg_black_txmt"},
    {0xFF3529CE, "ambodysuperchef_japanblack_reflected_txmt"},
    {0xFF3AC8A6, "a-teach-see_anim"},
    {0xFF44B838, "o2a-counter-sandwich2tray-door-counter-animation_anim"},
    {0xFF633703, "o-accessorytoolswrench-maintain-stop-lhand_anim"},
    {0xFF795B54, "afhairhatfirefighter_kinky_red_txmt"},
    {0xFF879A2F, "wall-wallpaperwcoffer-bump_txtr"},
    {0xFF952348, "afhairmeg_blond_txmt"},
    {0xFFA7C99F, "amhairpgskater_black_alpha3_txmt"},
    {0xFFCD70B3, "wall-wallpaperwcoffer-bump0_lifo"},
    {0xFFFB9B8E, "wall-wallpaperwcoffer-bump1_lifo"},
};

// The match is exact in case, although the hashes fold it: "chair_txmt" gets a type, "chair_TXMT"
// gets 0. A body shorter than an ending is turned away first, since the pointer would start before
// the text.
uint32_t TypeFromSuffix(const std::string& body) {
    if (body.size() < 5) {
        return 0;
    }
    const char* ending = body.c_str() + body.size() - 5;
    for (const tSuffix& suffix : kSuffixes) {
        if (std::memcmp(ending, suffix.text, 5) == 0) {
            return suffix.type;
        }
    }
    return 0;
}

// The instance is a cheap first test; the name must match as well, because different names can
// share a 24-bit hash. Case is ignored, as in the hash.
bool IsOriginalConflict(uint32_t instance, const char* body) {
    for (const tConflict& conflict : kOriginalConflicts) {
        if (conflict.instance == instance && ::strcasecmp(conflict.name, body) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool CreateKeyFromName(cVXPersistResourceKey* key, const char* name, uint32_t type, const char* contextName) {
    const char* bang = std::strchr(name, '!');
    uint32_t group = kDefaultGroup;
    std::string body;
    if (bang == nullptr) {
        body = name;
    } else {
        body = bang + 1;
        if (bang == name) {
            // The order of these tests matters: "##" must come before "#", or the second '#' would
            // be handed to the number conversion. A "*" prefix without a context name reaches the
            // last branch and is hashed as ordinary text.
            group = kDefaultGroup;
        } else if (name[0] == '*' && bang == name + 1 && contextName != nullptr && contextName[0] != '\0') {
            group = nKJHash::CRC24(contextName, nKJHash::kFoldCase) | kHashedGroupBits;
        } else if (name[0] == '#' && name[1] == '#') {
            group = KJConvertToUint32A(name + 2);
        } else if (name[0] == '#') {
            group = KJConvertToUint32A(name + 1);
        } else {
            const std::string prefix(name, bang);
            group = nKJHash::CRC24(prefix.c_str(), nKJHash::kFoldCase) | kHashedGroupBits;
        }
    }
    key->group = group;
    if (body.empty()) {
        key->instance = 0;
        key->resource = 0;
    } else {
        key->instance = nKJHash::CRC24(body.c_str(), nKJHash::kFoldCase) | kHashedInstanceBits;
        key->resource = nKJHash::CRC32(body.c_str(), nKJHash::kFoldCase);
    }
    key->type = type != 0 ? type : TypeFromSuffix(body);
    // Must follow the hashing, since the table holds the full value. For "afhairmeg_black_txmt"
    // the instance 0xFF287E4F becomes 0x00287E4F; the other words stay.
    if (IsOriginalConflict(key->instance, body.c_str())) {
        key->instance &= 0x00FFFFFF;
    }
    return true;
}

bool CreateAbsolutePrefix(cIVXString& prefix, uint32_t group, const char* groupName, uint32_t highBits,
                          uint32_t* groupOut) {
    // A group name replaces the number passed in; highBits plays no part without one. Group
    // 0x1C0532FA alone gives "##0x1c0532fa!".
    if (groupName != nullptr) {
        group = nKJHash::CRC24(groupName, nKJHash::kFoldCase) | highBits;
    }
    prefix.Sprintf("%c%c0x%08x%c", '#', '#', group, '!');
    if (groupOut != nullptr) {
        *groupOut = group;
    }
    return true;
}

bool RelocateName(cIVXString& relocated, const char* name, uint32_t group, const char* groupName) {
    if (name != nullptr && name[0] == '#' && name[1] == '#') {
        relocated.FromChar(name);
        return true;
    }
    if (groupName != nullptr) {
        group = nKJHash::CRC24(groupName, nKJHash::kFoldCase) | kHashedGroupBits;
    }
    // CreateKeyFromName gives a name without a prefix the default group, so leaving the prefix out
    // yields the same key. Zero thus means "no prefix" below, also when the caller passes 0
    // itself.
    if (group == kDefaultGroup) {
        group = 0;
    }
    // The last '!', so that a name carrying several prefixes keeps only its base name.
    const char* baseName = name;
    if (name != nullptr) {
        if (const char* bang = std::strrchr(name, '!')) {
            baseName = bang + 1;
        }
    }
    if (group != 0) {
        if (baseName != nullptr) {
            // A single '#' keeps the name relocatable: a later call replaces this prefix, whereas
            // "##" would make it return the name unchanged.
            relocated.Sprintf("%c0x%08x%c%s", '#', group, '!', baseName);
        } else {
            relocated.Sprintf("%c0x%08x%c", '#', group, '!');
        }
    } else {
        relocated.FromChar(baseName);
    }
    return true;
}

void GenerateLODName(const char* name, int32_t level, cKJString& lodName) {
    if (level == 0) {
        lodName.Strcpy(name);
        return;
    }
    const std::string text = name != nullptr ? name : "";
    const size_t underscore = text.find('_');
    // Without an underscore the position is npos and substr takes the whole text. Level 2 turns
    // "chair_red_txmt" into "chairLOD2_red_txmt" and "chair" into "chairLOD2". The tail points
    // into text, which must therefore outlive the Sprintf call.
    const std::string head = text.substr(0, underscore);
    const char* tail = underscore == std::string::npos ? "" : text.c_str() + underscore;
    lodName.Sprintf("%sLOD%d%s", head.c_str(), level, tail);
}

} // namespace nKJSceneGraph
