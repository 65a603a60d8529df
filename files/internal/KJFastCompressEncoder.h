#pragma once

#include <cstdint>

namespace nKJFastCompress {

// Writes the commands for `length` bytes of `in` (no stream header): the greedy parse over the nearest
// best-saving match in the 128 KiB window. With `quick` only the first position of each match is entered
// into the search tables. The output is fixed by the input and the mode alone.
//
// `out` must hold length + length / 4 + 4 bytes. Returns the number of bytes written (at least 1, the end
// command), or 0 with nothing written when the working tables can't be allocated. Reentrant: every call
// has its own tables.
uint32_t WriteCommands(const uint8_t* in, uint32_t length, uint8_t* out, bool quick);

// The stream header (flags 0x10, marker 0xFB, the length as 3 bytes big-endian) followed by the commands.
// `out` must hold length + length / 4 + 9 bytes. Returns the bytes written, or 0 with nothing written
// when the length doesn't fit in 24 bits or the tables can't be allocated.
uint32_t WriteStream(const uint8_t* in, uint32_t length, uint8_t* out, bool quick);

} // namespace nKJFastCompress
