#pragma once

#include <cstddef>
#include <cstdint>

// Re-encoding of NUL-terminated 8-bit texts between the text encodings of the shell. Any thread.

constexpr uint32_t kTextEncodingMacRoman = 0;
constexpr uint32_t kTextEncodingWindowsLatin1 = 0x0500;
constexpr uint32_t kTextEncodingUTF8 = 0x08000100;

// Re-encodes `source` from encoding `from` into `destination` in encoding `to`, terminated, in at
// most `size` bytes. Source and destination may be the same buffer; when they are and the
// encodings are equal, nothing happens and the result is true. False for null buffers, a size of
// 0, an unknown encoding, a character that `from` does not define or `to` cannot hold, or a result
// that does not fit; the destination is then left as it was.
bool ConvertEncodedCString(const char* source, char* destination, size_t size, uint32_t from, uint32_t to);
