#pragma once

#include <cstddef>
#include <string>

namespace KRN::internal {

// Converts `length` bytes of text from the iconv encoding `fromCode` to `toCode`. False when an
// encoding is unknown or a character is malformed or has no counterpart; `output` is written only
// on success. Any thread.
bool ConvertWithIconv(const char* toCode, const char* fromCode, const void* input, size_t length,
                      std::string& output);

} // namespace KRN::internal
