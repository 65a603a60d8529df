#pragma once

#include <cstddef>
#include <cstdint>

// The high-quality encoder for the block-compressed stream of PixovDXT.h (same header, kinds and
// block-order pixels). It writes real DXT3 and DXT5 alpha blocks, fits colour endpoints by weighted
// least squares (principal axis, then an iterated cluster fit), picks endpoint levels and the three- or
// four-colour mode by the smallest weighted error, uses exact tables for one-colour blocks and can mark
// pixels below an alpha threshold transparent. Each call keeps its working state to itself, so encodes
// may run on several threads at once. A large picture is shared out over up to eight threads of its own
// call in fixed ranges of block rows; the output does not depend on how many there are.

// Flags word bits beyond those of PixovDXT.h.
constexpr uint32_t kS3tcSelectionMask = 0xFF;          // colour selection, see below
constexpr uint32_t kS3tcSelectOpaque = 2;              // only pixels with alpha above 64 take part
constexpr uint32_t kS3tcKeepZeroAlpha = 0x10000;       // DXT5: an alpha of 0 must stay exact
constexpr uint32_t kS3tcKeepFullAlpha = 0x20000;       // DXT5: an alpha of 255 must stay exact

// Room the stream needs for `size` bytes of block-order pixels.
constexpr size_t S3TC_streamSize(uint32_t size, uint32_t flags) {
    return 8 + size_t{(size / 16 + 3) / 4} * ((flags & 0x300) != 0 ? 16 : 8);
}

// Writes the header (as DXT_encode chooses it: 0x100 DXT3, else 0x200 DXT5, else 0x08 DXT1B, else DXT1)
// and the blocks for `size` bytes of block-order pixels into `stream` (S3TC_streamSize bytes) and
// returns the bytes written: 8 plus 8 per block for DXT1 and DXT1B, 16 for DXT3 and DXT5. `flags` points
// to the flags word or is null. Its low byte selects the pixels of the colour fit: 0 or 1 every pixel, 2
// only those with alpha above 64 (the others become transparent), any other value none. The colour
// blocks follow the header written: 1:5:5:5 colours when its flags byte says so (0x04 asked, not DXT1B),
// big-endian layout for DXT1B only.
uint32_t S3TC_encode(void* stream, const void* pixels, uint32_t size, const uint32_t* flags);

// Encodes a picture of width x height 4-byte pixels (alpha, red, green, blue) in row order, rows `pitch`
// bytes apart, into consecutive blocks (block rows from the top, blocks from the left; the last row and
// column of blocks may be partial) and returns the bytes written. `mode` bits 8-15 choose the alpha
// block (0x100 explicit, 0x200 interpolated, 0 none), its low byte the colour selection and bits 16 and
// 17 the exactness requests. `weights` are the red, green and blue channel weights (negative counts as
// 0); `colours1555` packs endpoints as 1:5:5:5, `bigEndian` writes the DXT1B layout.
uint32_t S3TCencode(int32_t width, int32_t height, int32_t pitch, const void* pixels, void* output, uint32_t mode,
                    const float weights[3], bool colours1555, bool bigEndian);
