#pragma once

#include <cstddef>
#include <cstdint>

// The image library's lossless byte-stream coder for compressed shapes. A block is a big-endian header
// (flags with the marker 0xFB, optionally a skipped size field, then the uncompressed size in 3 or 4
// bytes) followed by commands that copy literals from the block and matches from the output already
// written. All three functions are reentrant and keep no state between calls.

// 1 when the first two bytes of `block` are one of the four headers this coder reads (0x10FB, 0x11FB,
// 0x90FB, 0x91FB), else 0. Fewer than two bytes give 0.
int32_t REF_is(const void* block, size_t blockLength);

// Returned by REF_decode for a damaged block.
constexpr int64_t kRefDamaged = -1;

// Expands `block` (blockLength bytes) into `output`, which holds `outputSize` bytes. Returns the
// uncompressed size from the header; `*consumed`, when given, receives the block bytes used, header
// included, up to and including the stop command's literals. A null block gives 0 with 0 consumed.
// Returns kRefDamaged, with `*consumed` untouched, when the header is not one of the four, the header's
// size is above `outputSize`, a command runs past the end of the block, a match reaches before the start
// of the output, or the commands produce more or fewer bytes than the header says. Reads and writes stay
// inside the two buffers, which must not overlap; a damaged block may leave output partly written.
int64_t REF_decode(void* output, size_t outputSize, const void* block, size_t blockLength,
                   uint32_t* consumed = nullptr);

// Room REF_encode needs for `length` input bytes: the input, one byte per 112 literals, the header and
// the stop command.
constexpr size_t REF_maxEncodedSize(size_t length) { return length + length / 112 + 16; }

// Writes a block for `length` bytes of `input` into `output` (at least REF_maxEncodedSize(length)
// bytes) and returns its size, header included. The output depends only on the input. Returns 0 when
// the working tables (768 KiB) cannot be allocated.
uint32_t REF_encode(void* output, const void* input, uint32_t length);
