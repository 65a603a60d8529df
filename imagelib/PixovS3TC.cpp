/*
 * Compresses pictures of four-byte pixels, alpha first, into S3TC blocks of 4 by 4 pixels. The
 * block rows are divided among threads; for each block the pixel pointers are gathered, an
 * optional 8-byte alpha part is written, and the 8-byte colour part follows it. The fitting
 * functions choose end points and codes, and the writers here then put the end points in the order
 * that tells a decoder which palette to use, renumbering the codes to match. A second entry point
 * writes a stream header and encodes its pixels as a strip four pixels wide.
 */
#include "imagelib/PixovS3TC.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "files/KJByteOrder.h"
#include "imagelib/PixovDXT.h"
#include "imagelib/internal/PixovDXTStream.h"
#include "imagelib/internal/PixovS3TCFit.h"

namespace {

constexpr uint32_t kAlphaExplicit = 0x100;
constexpr uint32_t kAlphaInterpolated = 0x200;
// Alpha 64 still counts as transparent and 65 as opaque when opaque pixels are selected.
constexpr uint8_t kOpaqueAbove = 64;
constexpr float kWeights[3] = {0.3f, 0.4f, 0.3f};

// Blocks each thread is given at least; fewer are not worth a thread's start.
constexpr size_t kBlocksPerThread = 512;
constexpr size_t kMaxThreads = 8;

// What every block of one call is encoded with.
struct sEncoding {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    const uint8_t* source = nullptr;
    uint32_t mode = 0;
    double weights[3] = {};
    uint32_t alphaKind = 0;
    uint32_t selection = 0;
    bool colours1555 = false;
    bool bigEndian = false;
};

// Pointers into the source picture in row order, so the pixel at column x of a row is entry row *
// 4 + x. The picture has to outlive the block.
struct sBlock {
    const uint8_t* pixels[16];  // null for pixels outside the picture
};

// Stores four bits of alpha per pixel, the first pixel of a row in the lowest bits. Rounding is to
// the nearest of 16 levels: 128 gives 2048 / 255 = 8. Pixels outside the picture get 0.
void WriteExplicitAlpha(const sBlock& block, uint8_t* out) {
    for (int32_t row = 0; row < 4; ++row) {
        uint16_t value = 0;
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t* pixel = block.pixels[row * 4 + x];
            if (pixel != nullptr) {
                value = static_cast<uint16_t>(value | ((pixel[0] * 15 + 128) / 255) << (4 * x));
            }
        }
        nKJByteOrder::StoreLittleEndian(value, out + row * 2);
    }
}

void WriteInterpolatedAlpha(const sBlock& block, uint32_t mode, uint8_t* out) {
    float values[16];
    // Maps a pixel to its place in `values`, which holds just the pixels inside the picture; -1
    // marks the others.
    int32_t valueOf[16];
    int32_t count = 0;
    for (int32_t i = 0; i < 16; ++i) {
        valueOf[i] = -1;
        if (const uint8_t* pixel = block.pixels[i]) {
            values[count] = pixel[0] == 255 ? 1.0f : pixel[0] / 255.0f;
            valueOf[i] = count++;
        }
    }
    nPixovS3tc::sAlphaFit fit{};
    if (count > 0) {
        nPixovS3tc::FitAlpha(values, count, (mode & kS3tcKeepZeroAlpha) != 0, (mode & kS3tcKeepFullAlpha) != 0, fit);
    }
    int32_t e0 = fit.endpoints[0];
    int32_t e1 = fit.endpoints[1];
    uint8_t codes[16] = {};
    for (int32_t i = 0; i < 16; ++i) {
        codes[i] = valueOf[i] >= 0 ? fit.codes[valueOf[i]] : 0;
    }
    if (count == 0 || e0 == e1) {
        // Equal endpoints: the second one up by one (as a byte) and everything on code 0, except the
        // exact 0 and 255 codes of a six-level set, which keep their values.
        const bool exactCodes = fit.levels == 6 && std::any_of(codes, codes + 16, [](uint8_t c) { return c >= 6; });
        for (uint8_t& code : codes) {
            code = exactCodes && code >= 6 ? code : 0;
        }
        // Raising 255 would wrap to 0 and put the pair in eight-level order, where codes 6 and 7
        // are blends instead of exact 0 and 255. Leaving both at 255 keeps the six-level order.
        if (!(exactCodes && e0 == 255)) {
            e1 = (e0 + 1) & 0xFF;
        }
    } else if ((fit.levels == 6) != (e0 <= e1)) {
        std::swap(e0, e1);
        for (int32_t i = 0; i < 16; ++i) {
            uint8_t& code = codes[i];
            if (code < 2) {
                code ^= 1;
            } else if (fit.levels == 8) {
                // The six blends run from one end point to the other, so swapping mirrors them: 2
                // becomes 7 and 3 becomes 6. With six levels the blends are 2 to 5, and 6 and 7 do
                // not depend on the end points.
                code = static_cast<uint8_t>(9 - code);
            } else if (code < 6) {
                code = static_cast<uint8_t>(7 - code);
            }
        }
        // Absent pixels keep code 0.
        for (int32_t i = 0; i < 16; ++i) {
            if (valueOf[i] < 0) {
                codes[i] = 0;
            }
        }
    }
    out[0] = static_cast<uint8_t>(e0);
    out[1] = static_cast<uint8_t>(e1);
    // Sixteen 3-bit codes are packed as two groups of 24 bits, low byte first. The third code of a
    // group covers bits 6 to 8 and so crosses a byte boundary.
    for (int32_t half = 0; half < 2; ++half) {
        uint32_t bits = 0;
        for (int32_t i = 0; i < 8; ++i) {
            bits |= uint32_t{codes[half * 8 + i]} << (3 * i);
        }
        out[2 + half * 3] = static_cast<uint8_t>(bits);
        out[3 + half * 3] = static_cast<uint8_t>(bits >> 8);
        out[4 + half * 3] = static_cast<uint8_t>(bits >> 16);
    }
}

// The 1555 form sets the top bit, puts levels[2] highest and drops the lowest bit of levels[1], so
// different levels can give the same word: 20 and 21 both store 10. Callers therefore have to
// compare packed words, not levels.
uint16_t Pack(const int32_t* levels, bool colours1555) {
    if (colours1555) {
        return static_cast<uint16_t>(0x8000 | levels[2] << 10 | (levels[1] >> 1) << 5 | levels[0]);
    }
    return static_cast<uint16_t>(levels[0] << 11 | levels[1] << 5 | levels[2]);
}

void WriteColourBlock(const sBlock& block, uint32_t selection, const double* weights, bool colours1555,
                      bool bigEndian, uint8_t* out) {
    nPixovS3tc::sColourPoints points;
    std::copy_n(weights, 3, points.weights);
    int32_t pointOf[16];
    int32_t present = 0;
    for (int32_t i = 0; i < 16; ++i) {
        pointOf[i] = -1;
        const uint8_t* pixel = block.pixels[i];
        if (pixel == nullptr) {
            continue;
        }
        ++present;
        // Selection 0 or 1 takes every pixel present; the opaque selection goes by alpha, and
        // other values take none.
        const bool chosen = selection <= 1 || (selection == kS3tcSelectOpaque && pixel[0] > kOpaqueAbove);
        if (chosen) {
            for (int32_t c = 0; c < 3; ++c) {
                points.colours[points.count][c] = pixel[1 + c] / 255.0 * weights[c];
            }
            pointOf[i] = points.count++;
        }
    }
    // Pixels outside the picture do not count here; only a present pixel that was left out makes
    // the block transparent.
    points.transparent = points.count < present;

    nPixovS3tc::sColourFit fit{};
    // With no pixel chosen, both colours pack to the same word and the indices stay 3, so the
    // block comes out in three-colour order and fully transparent.
    fit.mode = 3;
    if (points.count > 0) {
        nPixovS3tc::FitColours(points, fit);
    }
    uint16_t colour0 = Pack(fit.levels[0], colours1555);
    uint16_t colour1 = Pack(fit.levels[1], colours1555);
    uint8_t indices[16];
    for (int32_t i = 0; i < 16; ++i) {
        indices[i] = pointOf[i] >= 0 ? fit.indices[pointOf[i]] : 3;
    }
    int32_t mode = fit.mode;
    if (colour0 == colour1) {
        for (int32_t i = 0; i < 16; ++i) {
            if (pointOf[i] >= 0) {
                indices[i] = 0;
            }
        }
        mode = 3;
        // At the top value the second end point wraps round to 0; the swap below puts the pair back into
        // three-colour order, with the colour at index 1.
        colour1 = static_cast<uint16_t>(colour0 + 1);
    }
    // A decoder reads colour0 > colour1 as four colours and anything else as three colours plus
    // transparent, so the order has to agree with the mode.
    if ((mode == 4) != (colour0 > colour1)) {
        std::swap(colour0, colour1);
        for (int32_t i = 0; i < 16; ++i) {
            if (pointOf[i] < 0) {
                continue;
            }
            // With four colours the swap exchanges 0 with 1 and 2 with 3. With three, index 2 is
            // the midpoint and 3 is transparent, so neither changes.
            if (mode == 4) {
                indices[i] ^= 1;
            } else if (indices[i] < 2) {
                indices[i] ^= 1;
            }
        }
    }
    nKJByteOrder::Store(colour0, out, !bigEndian);
    nKJByteOrder::Store(colour1, out + 2, !bigEndian);
    for (int32_t row = 0; row < 4; ++row) {
        uint8_t bits = 0;
        for (int32_t x = 0; x < 4; ++x) {
            // Indices 0, 1, 2, 3 in a row give 0xE4 with the first pixel in the low bits, and 0x1B
            // in the big-endian form, which starts at the high bits.
            const int32_t shift = bigEndian ? 6 - 2 * x : 2 * x;
            bits = static_cast<uint8_t>(bits | indices[row * 4 + x] << shift);
        }
        out[4 + row] = bits;
    }
}

// Encodes the block rows [rowFrom, rowTo) into `out`, which points at the first of them.
void EncodeBlockRows(const sEncoding& e, int32_t rowFrom, int32_t rowTo, uint8_t* out) {
    for (int32_t by = rowFrom * 4; by < rowTo * 4 && by < e.height; by += 4) {
        for (int32_t bx = 0; bx < e.width; bx += 4) {
            sBlock block;
            for (int32_t i = 0; i < 16; ++i) {
                const int32_t x = bx + i % 4;
                const int32_t y = by + i / 4;
                // A picture 5 pixels wide has a second block with only its first column inside;
                // the other pixels are null.
                block.pixels[i] = (x < e.width && y < e.height)
                                      ? e.source + static_cast<size_t>(y) * e.pitch + static_cast<size_t>(x) * 4
                                      : nullptr;
            }
            if (e.alphaKind == kAlphaExplicit) {
                WriteExplicitAlpha(block, out);
                out += 8;
            } else if (e.alphaKind == kAlphaInterpolated) {
                WriteInterpolatedAlpha(block, e.mode, out);
                out += 8;
            }
            WriteColourBlock(block, e.selection, e.weights, e.colours1555, e.bigEndian, out);
            out += 8;
        }
    }
}

// Threads for `blocks` blocks: one per kBlocksPerThread, at most kMaxThreads and the cores there are.
int32_t ThreadsFor(size_t blocks, int32_t blockRows) {
    // hardware_concurrency may return 0 when the number is unknown.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // Limiting by block rows gives each thread at least one row. Fewer than 512 blocks divide to
    // 0, which is raised to 1 below.
    const size_t wanted = std::min({blocks / kBlocksPerThread, cores, kMaxThreads, static_cast<size_t>(blockRows)});
    return static_cast<int32_t>(std::max<size_t>(1, wanted));
}

} // namespace

uint32_t S3TCencode(int32_t width, int32_t height, int32_t pitch, const void* pixels, void* output, uint32_t mode,
                    const float weights[3], bool colours1555, bool bigEndian) {
    if (width <= 0 || height <= 0 || pixels == nullptr || output == nullptr) {
        return 0;
    }
    sEncoding e;
    e.width = width;
    e.height = height;
    e.pitch = pitch;
    e.source = static_cast<const uint8_t*>(pixels);
    e.mode = mode;
    for (int32_t c = 0; c < 3; ++c) {
        // Negative weights become 0, and so does NaN, because std::max returns its first argument
        // when the comparison fails.
        e.weights[c] = std::max(0.0, static_cast<double>(weights[c]));
    }
    // Explicit alpha wins when both alpha bits are set.
    e.alphaKind = (mode & kAlphaExplicit) != 0 ? kAlphaExplicit : (mode & kAlphaInterpolated);
    e.selection = mode & kS3tcSelectionMask & ~(kDxtFlag1555 | kDxtFlagBigEndian);
    e.colours1555 = colours1555;
    e.bigEndian = bigEndian;

    const int32_t blockRows = (height + 3) / 4;
    const size_t blocksWide = static_cast<size_t>((width + 3) / 4);
    const size_t rowBytes = blocksWide * (e.alphaKind != 0 ? 16 : 8);
    auto* const out = static_cast<uint8_t*>(output);
    // Every block is encoded on its own, so the block rows are shared out in fixed, contiguous ranges
    // and the threads write apart: the output is the same whatever the number of threads.
    const int32_t threads = ThreadsFor(blocksWide * static_cast<size_t>(blockRows), blockRows);
    auto rangeStart = [&](int32_t part) {
        // The end of one part is the start of the next, so no row is missed or encoded twice: 10
        // rows on 4 threads start at 0, 2, 5 and 7. The product is taken in 64 bits so it cannot
        // overflow.
        return static_cast<int32_t>(int64_t{blockRows} * part / threads);
    };
    std::vector<std::thread> workers;
    // Parts handed to threads start at 1, so 0 means that every thread started.
    int32_t inlineFrom = 0;
    for (int32_t part = 1; part < threads; ++part) {
        const int32_t from = rangeStart(part);
        const int32_t to = rangeStart(part + 1);
        try {
            // The thread refers to `e` on this stack frame, which is why the workers must be
            // joined before the function returns.
            workers.emplace_back(EncodeBlockRows, std::cref(e), from, to, out + static_cast<size_t>(from) * rowBytes);
        } catch (const std::system_error&) {
            // No thread to be had: the ranges left are encoded here.
            inlineFrom = part;
            break;
        }
    }
    // The calling thread encodes part 0 itself, so one worker fewer than `threads` is started.
    EncodeBlockRows(e, 0, rangeStart(1), out);
    if (inlineFrom > 0) {
        const int32_t from = rangeStart(inlineFrom);
        EncodeBlockRows(e, from, blockRows, out + static_cast<size_t>(from) * rowBytes);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return static_cast<uint32_t>(rowBytes * static_cast<size_t>(blockRows));
}

uint32_t S3TC_encode(void* stream, const void* pixels, uint32_t size, const uint32_t* flags) {
    // Null flags count as 0. When several kind flags are set, DXT3 goes before DXT5, and
    // big-endian output is chosen only if neither is set.
    const uint32_t word = flags != nullptr ? *flags : 0;
    const uint8_t kind = (word & kDxtFlagDxt3) != 0   ? kDxtKind3
                         : (word & kDxtFlagDxt5) != 0 ? kDxtKind5
                         : (word & kDxtFlagBigEndian) != 0 ? kDxtKind1B
                                                           : kDxtKind1;
    const uint8_t streamFlags = nPixovDxt::StreamFlags(word, (word & kDxtFlag1555) != 0);
    auto* const out = static_cast<uint8_t*>(stream);
    nPixovDxt::WriteHeader(out, kind, size, streamFlags);
    // `size` is in bytes and a strip row takes 16, four pixels of 4 bytes; a remainder is dropped.
    // 100 bytes give 6 rows and so two blocks, the second half filled.
    const uint32_t rows = size / 16;
    if (rows == 0) {
        return kDxtHeaderSize;
    }
    // The blocks follow what the header says, so a decoder reads them as they were written.
    const uint32_t mode = word & ~(kDxtFlag1555 | kDxtFlagBigEndian);
    return kDxtHeaderSize + S3TCencode(4, static_cast<int32_t>(rows), 16, pixels, out + kDxtHeaderSize, mode, kWeights,
                                       (streamFlags & kDxtStream1555) != 0, kind == kDxtKind1B);
}
