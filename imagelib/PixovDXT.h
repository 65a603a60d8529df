#pragma once

#include <cstddef>
#include <cstdint>

// Block-compressed bitmaps (DXT1, DXT3, DXT5 and the big-endian DXT1B) as a self-describing stream: an
// 8-byte header naming the kind and the decoded size, then the blocks. The uncompressed side is
// block-order pixels: 4 bytes each (alpha, then the three colour channels, red, green, blue for 5:6:5
// data), the 16 pixels of a block together as 4 rows of 4, blocks in stream order; a bitmap of W x H
// pixels is handed over as a picture 4 pixels wide and W x H / 4 rows high. Putting a real bitmap's
// blocks into that order and back is the caller's business. Every function here is reentrant.

// Kinds in the header's first byte; bit 7 marks the large form (32-bit size).
constexpr uint8_t kDxtKind1 = 0x18;
constexpr uint8_t kDxtKind3 = 0x1A;
constexpr uint8_t kDxtKind5 = 0x1C;
constexpr uint8_t kDxtKind1B = 0x28;
constexpr uint8_t kDxtLargeForm = 0x80;
constexpr uint8_t kDxtMarker = 0xFB;
constexpr size_t kDxtHeaderSize = 8;
// Sizes above this use the large header form.
constexpr uint32_t kDxtLargestSmallSize = 16000000;

// Bits of the header's flags byte.
constexpr uint8_t kDxtStreamAskedDxt3 = 0x01;
constexpr uint8_t kDxtStream1555 = 0x04;
constexpr uint8_t kDxtStreamPremultiplied = 0x08;

// Bits of the encoders' flags word.
constexpr uint32_t kDxtFlag1555 = 0x04;
constexpr uint32_t kDxtFlagBigEndian = 0x08;
constexpr uint32_t kDxtFlagDxt3 = 0x100;
constexpr uint32_t kDxtFlagDxt5 = 0x200;

// Recognisers over the first two bytes of a stream (fewer than two bytes give 0). DXT_is gives 1 for
// any of the eight ids; the others give 100 for the small or large id of their kind. A stream that
// DXT_is accepts and none of the other three does is DXT1.
int32_t DXT_is(const void* stream, size_t streamLength);
int32_t DXT3_is(const void* stream, size_t streamLength);
int32_t DXT5_is(const void* stream, size_t streamLength);
int32_t DXT1B_is(const void* stream, size_t streamLength);

// Returned by DXT_decode for a stream it cannot decode.
constexpr int64_t kDxtDamaged = -1;

// Decodes the stream into block-order pixels and returns the decoded size from the header. Exactly
// that many bytes of `pixels` are written (a last partial block is cut at the size), so `pixelsSize`
// must be at least the decoded size. `*consumed`, when given, receives the bytes of block data read
// after the header: 8 per block for DXT1 and DXT1B, 16 for DXT3 and DXT5. Returns kDxtDamaged, with
// nothing written, when the stream is shorter than its header and blocks or `pixelsSize` is below the
// decoded size.
int64_t DXT_decode(void* pixels, size_t pixelsSize, const void* stream, size_t streamLength,
                   uint32_t* consumed = nullptr);

// Number of compressed blocks for `size` bytes of block-order pixels (whole 4-pixel rows only).
constexpr uint32_t DXT_blockCount(uint32_t size) { return (size / 16 + 3) / 4; }

// Writes the header and one 8-byte colour block per 16 pixels for `size` bytes of block-order pixels
// into `stream`, which must hold 8 + 8 x DXT_blockCount(size) bytes, and returns that count. `flags`
// points to the flags word or is null. The stream is DXT1B when kDxtFlagBigEndian alone chooses the
// kind, else DXT1 (these blocks carry no alpha, so asking for DXT3 or DXT5 still gives DXT1); colours are
// always 5:6:5. A last block with fewer than 4 rows has zero index bytes for its missing rows.
uint32_t DXT_encode(void* stream, const void* pixels, uint32_t size, const uint32_t* flags);

// Compresses a picture of width x height 32-bit pixels in row order into consecutive 8-byte DXT1 colour
// blocks, block rows from the top, blocks from the left; the last block row and column may be partial.
void CompressData(const void* pixels, void* blocks, int32_t width, int32_t height);

// Compresses one block of width x height pixels (each 1 to 4), rows `stride` pixels apart, into one
// 8-byte DXT1 colour block. Missing pixels take index 0.
void CompressBlock(const void* pixels, void* block, int32_t stride, int32_t width, int32_t height);
