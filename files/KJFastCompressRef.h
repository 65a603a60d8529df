#pragma once

#include <cstdint>

// The back-reference stream without the block around it: a 5-byte header (flags 0x10, marker 0xFB, the
// uncompressed length as 3 bytes big-endian) and the commands. Both functions are reentrant.

// Writes the stream for `length` bytes of `in` into `out` and returns the bytes written. A non-null
// `quick` pointing at a non-zero value selects the quick search, which enters only the first position of
// each match and so runs faster on repetitive data; the output of either search is fixed by its input.
// `out` must hold length × 15 / 10 + 1020 bytes. Returns 0, with nothing written, when `length` is above
// 16,777,215 (the header can't describe it) or the working tables (up to about 3.25 MiB, less for short
// inputs) can't be allocated.
uint32_t encoderef(const void* in, uint32_t length, void* out, const int32_t* quick);

// Expands the stream of `streamLength` bytes into `out`, which holds `capacity` bytes; a flags byte with
// bit 0 set means three more header bytes before the length. Returns the uncompressed length and stores
// the stream bytes used into `*consumed` when it is given. Returns -1, with `*consumed` untouched, when the
// stream is damaged: it ends early, a copy reaches before the start of the output, or the commands produce
// more or fewer bytes than the header says or more than `capacity`. Reads and writes stay inside the two
// buffers, which must not overlap.
int32_t decoderef(const void* stream, uint32_t streamLength, uint32_t* consumed, void* out,
                  uint32_t capacity);
