#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/VXPreferences.h"

// The stored form of a preference store, an XML document of our own in the manner of a property list:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <preferences version="1">
//   <dict>
//       <key>Name</key> <string>text</string>
//       <key>Count</key> <integer>-12</integer>
//       <key>Bytes</key> <data>AAEC</data>
//       <key>Flag</key> <true/>            (or <false/>)
//       <key>List</key> <array> ...values... </array>
//       <key>Table</key> <dict> ...<key> and value pairs... </dict>
//   </dict>
//   </preferences>
//
// A <key> or <string> whose text XML cannot carry (bytes that are not UTF-8, control characters
// other than tab, line feed and carriage return) is written with encoding="base64" and its bytes in
// base64. Document type declarations are refused, so no entity can be defined.

namespace vx::host::internal {

// Reads a document. False with a reason (and the line) in `failure` for anything that is not a
// well-formed document of the form above, including duplicate keys, integers outside 32 bits, bad
// base64 and nesting deeper than Preferences::kMaxDepth; `values` is written only on success.
bool ParsePreferences(std::string_view text, PreferenceValue::Dictionary& values, std::string& failure);

// Writes a document. False when the values nest deeper than Preferences::kMaxDepth; `text` is
// written only on success.
bool WritePreferences(const PreferenceValue::Dictionary& values, std::string& text);

std::string EncodeBase64(const uint8_t* bytes, size_t length);
// Ignores ASCII white space; false for any other character outside the alphabet, a length that is
// not a multiple of four or misplaced padding. `bytes` is written only on success.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>& bytes);

} // namespace vx::host::internal
