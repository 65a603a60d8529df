#pragma once

#include <string>
#include <string_view>

#include "host/VXPreferences.h"

namespace vx::host {

// Reads an XML property list (the "<plist>" documents that programs ship beside their resources):
// <dict> with <key>s, <array>, <string>, <integer> (32-bit), <true/>, <false/>; <real> and <date>
// are kept as their text. The root value must be a dictionary. Entity declarations are refused, and
// nesting is limited to Preferences::kMaxDepth. False with a reason in `failure` for anything else
// (also a file that cannot be read or is larger than Preferences::kMaxFileSize); `root` is written
// only on success. Any thread.
bool ParsePropertyList(std::string_view text, PreferenceValue::Dictionary& root, std::string& failure);
bool ReadPropertyListFile(const std::string& path, PreferenceValue::Dictionary& root, std::string& failure);

} // namespace vx::host
