#pragma once

#include <cstdint>

namespace nKJFastCompress {

// Expands the stream of `streamLength` bytes at `stream` into `out`, which holds `capacity` bytes. The
// header's flags byte selects the 5- or 8-byte header; the marker byte is not checked.
//
// Returns the uncompressed length from the header and stores the stream bytes used (through the end
// command's literals) into `*consumed` when it is given. Returns -1 when the header doesn't fit, the length
// exceeds `capacity`, a command runs past the stream's end, copies from before the start of the output or
// would produce more than the length, or the stream ends short of it; `*consumed` is then untouched and
// the output holds whatever was expanded. Nothing outside the stream and the first `length` bytes of `out`
// is read or written. The two buffers must not overlap.
int32_t ReadStream(const uint8_t* stream, uint32_t streamLength, uint32_t* consumed, uint8_t* out,
                   uint32_t capacity);

} // namespace nKJFastCompress
