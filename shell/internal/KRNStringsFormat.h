#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace KRN::internal {

// Reads a string table in the ".strings" form: entries `"key" = "value";` (or `"key";`, whose
// value is the key), keys and values quoted with the escapes \" \\ \n \r \t \a \b \f \v, \ooo
// (octal) and \Uxxxx (UTF-16), or unquoted words of letters, digits and _$+/:.-; comments /* */
// and //. The text is UTF-8, or UTF-16 with its byte-order mark. A later entry of a key wins.
// False, with `error` saying where, for anything else; `table` then holds nothing.
bool ParseStringsTable(const char* data, size_t size, std::map<std::string, std::string>& table, std::string& error);

} // namespace KRN::internal
