#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceKey.h"

class cIVXString;
class cKJString;

// The rule that turns a resource name into its resource key, shared by everything that names resources.
// Stored keys depend on it bit for bit.
namespace nKJSceneGraph {

// The group of names without a group prefix.
constexpr uint32_t kDefaultGroup = 0x1C0532FA;

// Fills all four words of `key` from `name` (never null): the group from the prefix before the first
// '!' (none or empty: the default group; "#" or "##" followed by a number: that number; "*!" with a
// non-empty `contextName`: that name's hash; any other prefix: its case-folded CRC-24 OR 0x7F000000),
// the instance and second instance from the case-folded CRC-24 (OR 0xFF000000) and CRC-32 of the body
// (both 0 for an empty body), and the type from `type`, or from the body's suffix when `type` is 0.
// Always true.
bool CreateKeyFromName(cVXPersistResourceKey* key, const char* name, uint32_t type, const char* contextName);

// The high bits that make a hashed group prefix the group CreateKeyFromName gives that prefix.
constexpr uint32_t kHashedGroupBits = 0x7F000000;

// Writes the absolute prefix "##0x<group>!" (eight lower-case hexadecimal digits) into `prefix`. With a
// `groupName` the group is its case-folded CRC-24 OR `highBits`; otherwise `group` as given. `groupOut`,
// when given, receives the group. Always true.
bool CreateAbsolutePrefix(cIVXString& prefix, uint32_t group, const char* groupName, uint32_t highBits,
                          uint32_t* groupOut);

// Writes `name` re-based onto a group into `relocated`: the text after the name's last '!' (the whole
// name without one) behind "#0x<group>!", or alone when the group is the default one. With a `groupName`
// the group is its hash, as a prefix of that text names it. A name that begins with "##" is absolute and
// comes back unchanged; a null name gives the bare prefix (or the empty text). Always true.
bool RelocateName(cIVXString& relocated, const char* name, uint32_t group, const char* groupName);

// The name of a level of detail: "LOD" and the level inserted before the first '_' (appended when there is
// none); level 0 is the name itself.
void GenerateLODName(const char* name, int32_t level, cKJString& lodName);

} // namespace nKJSceneGraph
