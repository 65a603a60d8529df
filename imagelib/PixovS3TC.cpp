#include "imagelib/PixovS3TC.h"

#include <algorithm>
#include <cstring>

#include "files/KJByteOrder.h"
#include "imagelib/PixovDXT.h"
#include "imagelib/internal/PixovDXTStream.h"
#include "imagelib/internal/PixovS3TCFit.h"

namespace {

constexpr uint32_t kAlphaExplicit = 0x100;
constexpr uint32_t kAlphaInterpolated = 0x200;
constexpr uint8_t kOpaqueAbove = 64;
constexpr float kWeights[3] = {0.3f, 0.4f, 0.3f};

struct sBlock {
    const uint8_t* pixels[16];  // null for pixels outside the picture
};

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
        const bool chosen = selection <= 1 || (selection == kS3tcSelectOpaque && pixel[0] > kOpaqueAbove);
        if (chosen) {
            for (int32_t c = 0; c < 3; ++c) {
                points.colours[points.count][c] = pixel[1 + c] / 255.0 * weights[c];
            }
            pointOf[i] = points.count++;
        }
    }
    points.transparent = points.count < present;

    nPixovS3tc::sColourFit fit{};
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
    if ((mode == 4) != (colour0 > colour1)) {
        std::swap(colour0, colour1);
        for (int32_t i = 0; i < 16; ++i) {
            if (pointOf[i] < 0) {
                continue;
            }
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
            const int32_t shift = bigEndian ? 6 - 2 * x : 2 * x;
            bits = static_cast<uint8_t>(bits | indices[row * 4 + x] << shift);
        }
        out[4 + row] = bits;
    }
}

} // namespace

uint32_t S3TCencode(int32_t width, int32_t height, int32_t pitch, const void* pixels, void* output, uint32_t mode,
                    const float weights[3], bool colours1555, bool bigEndian) {
    if (width <= 0 || height <= 0 || pixels == nullptr || output == nullptr) {
        return 0;
    }
    double channelWeights[3];
    for (int32_t c = 0; c < 3; ++c) {
        channelWeights[c] = std::max(0.0, static_cast<double>(weights[c]));
    }
    const uint32_t alphaKind = (mode & kAlphaExplicit) != 0 ? kAlphaExplicit : (mode & kAlphaInterpolated);
    const uint32_t selection = mode & kS3tcSelectionMask & ~(kDxtFlag1555 | kDxtFlagBigEndian);
    const auto* const source = static_cast<const uint8_t*>(pixels);
    auto* out = static_cast<uint8_t*>(output);
    uint8_t* const start = out;
    for (int32_t by = 0; by < height; by += 4) {
        for (int32_t bx = 0; bx < width; bx += 4) {
            sBlock block;
            for (int32_t i = 0; i < 16; ++i) {
                const int32_t x = bx + i % 4;
                const int32_t y = by + i / 4;
                block.pixels[i] = (x < width && y < height) ? source + static_cast<size_t>(y) * pitch + x * 4 : nullptr;
            }
            if (alphaKind == kAlphaExplicit) {
                WriteExplicitAlpha(block, out);
                out += 8;
            } else if (alphaKind == kAlphaInterpolated) {
                WriteInterpolatedAlpha(block, mode, out);
                out += 8;
            }
            WriteColourBlock(block, selection, channelWeights, colours1555, bigEndian, out);
            out += 8;
        }
    }
    return static_cast<uint32_t>(out - start);
}

uint32_t S3TC_encode(void* stream, const void* pixels, uint32_t size, const uint32_t* flags) {
    const uint32_t word = flags != nullptr ? *flags : 0;
    const uint8_t kind = (word & kDxtFlagDxt3) != 0   ? kDxtKind3
                         : (word & kDxtFlagDxt5) != 0 ? kDxtKind5
                         : (word & kDxtFlagBigEndian) != 0 ? kDxtKind1B
                                                           : kDxtKind1;
    const uint8_t streamFlags = nPixovDxt::StreamFlags(word, (word & kDxtFlag1555) != 0);
    auto* const out = static_cast<uint8_t*>(stream);
    nPixovDxt::WriteHeader(out, kind, size, streamFlags);
    const uint32_t rows = size / 16;
    if (rows == 0) {
        return kDxtHeaderSize;
    }
    // The blocks follow what the header says, so a decoder reads them as they were written.
    const uint32_t mode = word & ~(kDxtFlag1555 | kDxtFlagBigEndian);
    return kDxtHeaderSize + S3TCencode(4, static_cast<int32_t>(rows), 16, pixels, out + kDxtHeaderSize, mode, kWeights,
                                       (streamFlags & kDxtStream1555) != 0, kind == kDxtKind1B);
}
