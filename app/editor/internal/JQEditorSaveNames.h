#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace nPendra {

// The name of a new character's package: "%x_%x" of the creator-id hash and an id from `draw`, drawn
// again while "<folder><name>.package" exists, at most `tries` times. Empty when every drawn name is
// taken or `draw` fails. `folder` ends with "/".
std::string FreePackageName(const std::string& folder, uint32_t creatorHash,
                            const std::function<bool(uint32_t*)>& draw, int tries);

} // namespace nPendra
