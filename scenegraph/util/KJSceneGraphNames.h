#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceKey.h"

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

} // namespace nKJSceneGraph
