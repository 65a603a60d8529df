#pragma once

#include <cstddef>
#include <cstdint>

// IDEC, the image library's lossy still-image format: 16 x 16 macroblocks coded like the intra
// macroblocks of MPEG-1 video (YCbCr 4:2:0, 8 x 8 DCT blocks, the default intra quantiser matrix, zigzag
// scan and the standard variable-length codes), with an optional 8- or 4-bit alpha plane after them.
// Pixels on both sides are 4 bytes, alpha, red, green, blue, rows `pitch` bytes apart. Every call keeps
// its working state to itself, so several threads may decode and encode at once.
//
// Stream: the magic 0x4D 0x47, the width and height in macroblocks (one byte each), a big-endian packed
// word (bits 12-31 the stream length, 10-11 the alpha depth, 5-9 the quantiser scale, 0-4 flags, bit 0 =
// alpha plane present), then the coded macroblocks.

constexpr size_t kIdecHeaderSize = 8;
constexpr uint32_t kIdecMaxLength = 0xFFFFF;      // the packed word's 20-bit length field
constexpr int32_t kIdecMaxMacroblocks = 255;      // per side, one header byte each
constexpr int32_t kIdecFlagAlpha = 0x01;          // encoder and packed word: an alpha plane follows
constexpr int32_t kIdecDecodeRowOrder = 0x01;     // decoder: macroblocks row by row (other writers)
constexpr int32_t kIdecDecodeLongEscape = 0x02;   // decoder, row order: 12-bit escape levels
constexpr int32_t kIdecDecodeAlternativeTable = 0x04;  // decoder, with the two above: MPEG-2's alternative
                                                       // intra coefficient codes

// 1 when the first two bytes are 0x4D 0x47, else 0 (also for fewer than two bytes).
int32_t IDEC_is_idec(const void* stream, size_t streamLength);

// Reads the header: width and height (macroblocks x 16), alpha bits (0 without a plane, else 8 or 4),
// the first macroblock's quantiser scale and the stream length. Returns 1, or 0 with nothing written
// when the stream is shorter than 9 bytes or the magic does not match. Null outputs are skipped.
int32_t IDEC_decodeinfo(const void* stream, size_t streamLength, int32_t* width, int32_t* height,
                        int32_t* alphaBits, int32_t* quantiser, int32_t* length);

// Decodes the macroblocks into `pixels`, writing only the width x height pixels the caller asks for
// (rows `pitch` bytes apart, pitch >= 4 x width). Width and height rounded up to multiples of 16 must
// match the header's macroblock counts. Decoding starts from the header's quantiser scale; the alpha
// plane, when the stream has one, gives the pixels' alpha (4-bit samples v as v x 17), else alpha is
// 255. Returns 1, or 0 for a null stream, a size or header mismatch, or data that runs past the end of
// the stream or its stated length (the pixels may then be partly written). Damaged coefficient data
// ends its block early.
int32_t IDEC_decode(void* pixels, int32_t pitch, const void* stream, size_t streamLength, int32_t width,
                    int32_t height, int32_t flags);

// Encodes width x height pixels (rows `pitch` bytes apart; the last macroblocks are padded by repeating
// the edge pixels) into `stream`, which holds `capacity` bytes, and returns the stream length. `flags`
// bit 0 adds the alpha plane, in 8-bit samples for alpha depth 0 and 4-bit samples for depth 1; the low
// five bits of `flags` are stored in the header. Returns 0 when the quantiser scale is outside 1-31, the
// depth is not 0 or 1, the picture is empty or wider or taller than 255 macroblocks, or the stream would
// pass `capacity` or kIdecMaxLength bytes.
uint32_t IDEC_encode(const void* pixels, void* stream, size_t capacity, int32_t width, int32_t height,
                     int32_t pitch, int32_t flags, int32_t quantiser, int32_t alphaDepth);
