/*
 * Composes one mip level of a skin texture from stacked layers and delivers it as DXT1. The level
 * is a grid of 4 x 4 pixel blocks, and a flag bit per block tells whether its packed or its
 * unpacked form is the current one. Init sets the grid and the bottom layer, Blend puts further
 * layers over it in call order, and Extract encodes the unpacked blocks and copies the result out.
 * Blocks that a layer covers fully or not at all skip the pixel blend, so in compressed layers
 * they avoid a lossy decode and encode.
 */
#include "family/charcore/compositing/QVSkinTextureCompositor.h"

#include <algorithm>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "draw/KJRect.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/materials/VXSGImageData.h"

namespace nQVSkinCompositionSupport {

namespace {

using nVXSceneGraph::cIImageData;
using Compositor = cQVSkinTextureCompositor;

// Widens the channels to 8 bits by repeating their top bits at the bottom, so that full scale
// stays full: red 31 gives 248 | 7 = 255, and red 16 gives 128 | 4 = 132. Alpha is set to 255.
uint32_t Expand565(uint16_t c) {
    const uint32_t r = c >> 11 & 0x1F;
    const uint32_t g = c >> 5 & 0x3F;
    const uint32_t b = c & 0x1F;
    return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// (a x + b y + 128) >> 8 per channel.
uint32_t Mix(uint32_t x, uint32_t y, uint32_t a, uint32_t b) {
    // The weights must add up to 256. A channel then reaches at most 255 * 256 + 128 = 65408,
    // which is 255 after the shift, so nothing spills into the next channel.
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const uint32_t cx = x >> shift & 0xFF;
        const uint32_t cy = y >> shift & 0xFF;
        out |= ((a * cx + b * cy + 128) >> 8 & 0xFF) << shift;
    }
    return out;
}

// (x + y + 1) >> 1 per channel.
uint32_t Average(uint32_t x, uint32_t y) {
    // Averages four channels at once without carries between them. The mask drops the low bit of
    // each byte, which the shift would push into its neighbour. For 3 and 6: 3 | 6 is 7, 3 ^ 6 is
    // 5, masked and halved 2, and 7 - 2 = 5, the average rounded up.
    return (x | y) - (((x ^ y) & 0xFEFEFEFEu) >> 1);
}

// Builds the four colors a block's indices choose from. In DXT1 the order of the endpoints selects
// the mode: color 0 above color 1 means two blends at about thirds, otherwise one midpoint and a
// transparent entry. For channel values 255 and 0 the blends give 170 and 85.
void Palette(const Compositor::DXT1Block& block, bool allowThreeColor, uint32_t palette[4]) {
    const uint16_t c0 = block.Color0();
    const uint16_t c1 = block.Color1();
    palette[0] = Expand565(c0);
    palette[1] = Expand565(c1);
    if (!allowThreeColor || c0 > c1) {
        palette[2] = Mix(palette[0], palette[1], 171, 85);
        palette[3] = Mix(palette[0], palette[1], 85, 171);
    } else {
        palette[2] = Average(palette[0], palette[1]);
        // The transparent entry is zero in all channels. The other entries have alpha 255, so a
        // decoded pixel is zero only when it is transparent; BlendFromDXT1 depends on this.
        palette[3] = 0;
    }
}

void DecodeColor(Compositor::UnpackedBlock& out, const Compositor::DXT1Block& block, bool allowThreeColor) {
    uint32_t palette[4];
    Palette(block, allowThreeColor, palette);
    const uint32_t indices = block.Indices();
    for (uint32_t k = 0; k < 16; ++k) {
        // Indices take two bits each, lowest bits first: pixel 0 uses bits 0 and 1, pixel 5 uses
        // bits 10 and 11.
        out.pixels[k] = palette[indices >> (2 * k) & 3];
    }
}

// Copies the bytes because the address need not be aligned for a 32-bit read, for instance when
// the pitch is not a multiple of four.
uint32_t LoadWord(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

nVXGraphic4::cIPixelFormatsManager& Formats() {
    if (nVXGraphic4::cIPixelFormatsManager* manager = nKJGraphic4::PixelFormatsManager()) {
        return *manager;
    }
    return nVXGraphic4::cPixelFormatsManagerDX::Instance();
}

// Uses the device's image manipulation when there is one and the DX singleton otherwise, so
// packing does not depend on a current device.
const nVXGraphic4::cIImageManip& Manip() {
    if (const nVXGraphic4::cIImageManip* manip = nKJGraphic4::ImageManipulation()) {
        return *manip;
    }
    return nVXGraphic4::cImageManipDX::Instance();
}

} // namespace

#if defined(__SSE2__)
namespace {

// Per channel BlendPixel is dst + floor((w (src - dst) + 128) / 256) = ((256 - w) dst + w src + 128) >> 8,
// whose terms never leave 16 bits: four pixels, two per 16-bit vector, with their weights in 32 bits.
inline __m128i Blend4(__m128i d, __m128i s, __m128i w32) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i round = _mm_set1_epi16(128);
    {
        // Spreads each pixel's weight over its four channels. Weights w0 to w3 are narrowed to 16
        // bits, doubled to w0 w0 w1 w1 and so on, then doubled again, leaving w0 and w1 four times
        // each in wLow and w2 and w3 in wHigh.
        const __m128i w16 = _mm_packs_epi32(w32, w32);
        const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
        const __m128i wLow = _mm_unpacklo_epi32(pairs, pairs);
        const __m128i wHigh = _mm_unpackhi_epi32(pairs, pairs);
        const __m128i dLow = _mm_unpacklo_epi8(d, zero);
        const __m128i dHigh = _mm_unpackhi_epi8(d, zero);
        const __m128i sLow = _mm_unpacklo_epi8(s, zero);
        const __m128i sHigh = _mm_unpackhi_epi8(s, zero);
        // The sum can reach 65408, which is negative as a signed 16-bit value, so the shift has to
        // be the logical one. The results are at most 255, and the saturating pack below leaves
        // them unchanged.
        const __m128i low =
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(dLow, _mm_sub_epi16(full, wLow)),
                                                       _mm_mullo_epi16(sLow, wLow)),
                                         round),
                           8);
        const __m128i high =
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(dHigh, _mm_sub_epi16(full, wHigh)),
                                                       _mm_mullo_epi16(sHigh, wHigh)),
                                         round),
                           8);
        return _mm_packus_epi16(low, high);
    }
}

} // namespace
#endif

// Blends 16 pixels in place, alpha included. Weights run from 0, which keeps the destination, to
// 256, which gives the source exactly. For 100 under 200 at weight 128 a channel becomes (12800 +
// 25600 + 128) >> 8 = 150.
void cQVSkinTextureCompositor::BlendBlock(uint32_t* dst, const uint32_t* src, const uint32_t* weights) {
#if defined(__SSE2__)
    for (uint32_t p = 0; p < 16; p += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + p));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p));
        const __m128i w32 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + p), Blend4(d, s, w32));
    }
#else
    for (uint32_t p = 0; p < 16; ++p) {
        dst[p] = BlendPixel(dst[p], src[p], weights[p]);
    }
#endif
}

// Maps a 4-bit alpha to a weight out of 256: the nibble times 17, plus 1 from 8 upward. So 7 gives
// 119, 8 gives 137, and 15 reaches 256, which makes a full nibble replace the pixel completely.
const uint32_t cQVSkinTextureCompositor::kDXT3Weights[16] = {0,   17,  34,  51,  68,  85,  102, 119,
                                                             137, 154, 171, 188, 205, 222, 239, 256};

// Fills the eight weights that a block's 3-bit indices choose from, interpolating in 16.16 fixed
// point. The scaling takes 0 to 0, 127 to 127, 128 to 129 and 255 to 256, the same mapping
// BlendFromARGB applies to its alphas.
void cQVSkinTextureCompositor::DXT5Weights(uint8_t alpha0, uint8_t alpha1, uint32_t weights[8]) {
    const uint32_t f = alpha0 * 65793u + 32768u;
    const uint32_t g = alpha1 * 65793u + 32768u;
    weights[0] = f >> 16;
    weights[1] = g >> 16;
    // The order of the endpoints selects the mode, and either branch subtracts the smaller from
    // the larger, so the unsigned difference cannot wrap. With 255 and 0, weights[2] is 219 and
    // weights[7] is 37. Equal endpoints go to the other branch with a step of 0.
    if (alpha0 > alpha1) {
        const uint32_t step = (f - g) / 7;
        for (uint32_t k = 1; k <= 6; ++k) {
            weights[1 + k] = (f - k * step) >> 16;
        }
    } else {
        const uint32_t step = (g - f) / 5;
        for (uint32_t k = 1; k <= 4; ++k) {
            weights[1 + k] = (f + k * step) >> 16;
        }
        // In this mode the last two indices are fixed at clear and opaque, whatever the endpoints
        // are.
        weights[6] = 0;
        weights[7] = 256;
    }
}

void cQVSkinTextureCompositor::DecompressDXT1(UnpackedBlock& out, const DXT1Block& block) {
    DecodeColor(out, block, true);
}

// The color part of DXT3 and DXT5 uses four colors whichever endpoint is larger, hence the false.
// The pixels come out with alpha 255; the block's own alpha is applied separately, as blend
// weights.
void cQVSkinTextureCompositor::DecompressDXT3(UnpackedBlock& out, const DXT3Block& block) {
    DecodeColor(out, block.color, false);
}

void cQVSkinTextureCompositor::DecompressDXT5(UnpackedBlock& out, const DXT5Block& block) {
    DecodeColor(out, block.color, false);
}

// Rewrites a color part so that it decodes to the same colors as a DXT1 block, where only color 0
// above color 1 means four colors. No pixels are decoded, so nothing is lost.
cQVSkinTextureCompositor::DXT1Block cQVSkinTextureCompositor::ColorPartToDXT1(const DXT1Block& part) {
    const uint16_t c0 = part.Color0();
    const uint16_t c1 = part.Color1();
    if (c0 > c1) {
        return part;
    }
    // Equal endpoints make all four colors the same but cannot be ordered for four-color mode.
    // Index 0 is used throughout, because index 3 would turn transparent in DXT1.
    if (c0 == c1) {
        return DXT1Block::Make(c0, c1, 0);
    }
    // Swapping the endpoints swaps entries 0 with 1 and 2 with 3, and flipping the low bit of each
    // index undoes that.
    return DXT1Block::Make(c1, c0, part.Indices() ^ 0x55555555u);
}

uint32_t cQVSkinTextureCompositor::UnpackedCount() const {
    uint32_t count = 0;
    for (uint32_t word : mFlags) {
        count += static_cast<uint32_t>(__builtin_popcount(word));
    }
    return count;
}

// Brings a block into pixel form on first use and returns it for writing. From then on
// mPacked[block] is out of date until the block is encoded again or replaced whole.
cQVSkinTextureCompositor::UnpackedBlock& cQVSkinTextureCompositor::Unpack(uint32_t block) {
    if (!IsUnpacked(block)) {
        DecompressDXT1(mUnpacked[block], mPacked[block]);
        SetUnpacked(block);
    }
    return mUnpacked[block];
}

// Starts a new level and discards the previous one. A level the image does not have gives an empty
// grid; an unhandled format or unusable data leaves default blocks in a grid of the right size.
void cQVSkinTextureCompositor::Init(const cIImageData& image, uint32_t level) {
    const bool present = level < image.NumMipLevels();
    const uint32_t width = present ? image.Width(level) : 0;
    const uint32_t height = present ? image.Height(level) : 0;
    // Rounds up, so a partly filled block counts: 5 pixels take two blocks, and a 1 x 1 level
    // still takes one.
    mAcross = (width + 3) / 4;
    mDown = (height + 3) / 4;
    const uint32_t count = mAcross * mDown;
    mPacked.assign(count, DXT1Block{});
    // The pixel buffer only grows, so repeated use avoids allocation. Old pixels may remain in it,
    // but the cleared flags below mean that a block is written before it is read.
    if (mUnpackedCapacity < count) {
        mUnpacked.reset(new UnpackedBlock[count]);
        mUnpackedCapacity = count;
    }
    // One bit per block in 32-bit words, rounded up: 33 blocks need two words.
    mFlags.assign((count + 31) / 32, 0);
    if (count == 0) {
        return;
    }
    switch (image.Format()) {
    case cIImageData::kFormatDXT1:
        InitFromDXT1(image, level);
        break;
    case cIImageData::kFormatDXT3:
        InitFromDXT3(image, level);
        break;
    case cIImageData::kFormatDXT5:
        InitFromDXT5(image, level);
        break;
    case cIImageData::kFormatARGB8888:
        InitFromARGB(image, level);
        break;
    case cIImageData::kFormatRGB888:
        InitFromRGB(image, level);
        break;
    default:
        break;
    }
}

// Checks that a block-compressed layer fits the grid and holds enough data, and returns null when
// it does not. `pitch` is the distance in bytes between rows of blocks, and is meaningful only
// with a non-null result.
const uint8_t* cQVSkinTextureCompositor::LayerBlocks(const cIImageData& layer, uint32_t level,
                                                     uint32_t blockSize, uint32_t& pitch) const {
    if (level >= layer.NumMipLevels()) {
        return nullptr;
    }
    if ((layer.Width(level) + 3) / 4 != mAcross || (layer.Height(level) + 3) / 4 != mDown ||
        BlockCount() == 0) {
        return nullptr;
    }
    pitch = layer.Pitch(level);
    const uint8_t* data = layer.PixelData(level);
    // The last row needs only its own blocks, not a full pitch: 8 blocks of 8 bytes across, 4 rows
    // and a pitch of 80 need 3 * 80 + 64 = 304 bytes. The empty grid is ruled out above, so mDown
    // - 1 does not wrap, and 64 bits keep the product from overflowing.
    const uint64_t need =
        static_cast<uint64_t>(pitch) * (mDown - 1) + static_cast<uint64_t>(mAcross) * blockSize;
    if (data == nullptr || pitch < mAcross * blockSize || layer.LevelDataSize(level) < need) {
        return nullptr;
    }
    return data;
}

void cQVSkinTextureCompositor::InitFromDXT1(const cIImageData& image, uint32_t level) {
    uint32_t pitch = 0;
    const uint8_t* data = LayerBlocks(image, level, 8, pitch);
    if (data == nullptr) {
        return;
    }
    // Copied row by row because the pitch may exceed the row's blocks, while mPacked has no gaps.
    // The blocks stay packed.
    for (uint32_t row = 0; row < mDown; ++row) {
        std::memcpy(&mPacked[row * mAcross], data + static_cast<size_t>(row) * pitch,
                    static_cast<size_t>(mAcross) * 8);
    }
}

void cQVSkinTextureCompositor::InitFromDXT3(const cIImageData& image, uint32_t level) {
    uint32_t pitch = 0;
    const uint8_t* data = LayerBlocks(image, level, 16, pitch);
    if (data == nullptr) {
        return;
    }
    for (uint32_t row = 0; row < mDown; ++row) {
        for (uint32_t column = 0; column < mAcross; ++column) {
            DXT3Block block;
            std::memcpy(&block, data + static_cast<size_t>(row) * pitch + column * 16, 16);
            // The alpha part is dropped: with nothing beneath the bottom layer, only its colors
            // are kept. InitFromDXT5 does the same.
            mPacked[row * mAcross + column] = ColorPartToDXT1(block.color);
        }
    }
}

void cQVSkinTextureCompositor::InitFromDXT5(const cIImageData& image, uint32_t level) {
    uint32_t pitch = 0;
    const uint8_t* data = LayerBlocks(image, level, 16, pitch);
    if (data == nullptr) {
        return;
    }
    for (uint32_t row = 0; row < mDown; ++row) {
        for (uint32_t column = 0; column < mAcross; ++column) {
            DXT5Block block;
            std::memcpy(&block, data + static_cast<size_t>(row) * pitch + column * 16, 16);
            mPacked[row * mAcross + column] = ColorPartToDXT1(block.color);
        }
    }
}

// Gathers one 4 x 4 square into 32-bit pixels, with a quick path for squares wholly inside the
// image and a checked one for those over the right or bottom edge.
void cQVSkinTextureCompositor::ReadSquare(const uint8_t* pixels, uint32_t pitch, uint32_t width,
                                          uint32_t height, uint32_t bytesPerPixel, uint32_t bx, uint32_t by,
                                          uint32_t out[16]) {
    const uint32_t x0 = bx * 4;
    const uint32_t y0 = by * 4;
    if (x0 + 4 <= width && y0 + 4 <= height) {
        for (uint32_t y = 0; y < 4; ++y) {
            const uint8_t* row =
                pixels + static_cast<size_t>(y0 + y) * pitch + static_cast<size_t>(x0) * bytesPerPixel;
            if (bytesPerPixel == 4) {
                std::memcpy(&out[y * 4], row, 16);
            } else {
                for (uint32_t x = 0; x < 4; ++x) {
                    const uint8_t* p = row + x * 3;
                    // Three-byte pixels are stored blue, green, red and have no alpha, so they get
                    // 255.
                    out[y * 4 + x] = 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 |
                                     static_cast<uint32_t>(p[1]) << 8 | p[0];
                }
            }
        }
        return;
    }
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            // Pixels beyond the edge read as zero, alpha included. In an image 6 wide, the square
            // at bx 1 has two real columns and two zero ones.
            uint32_t value = 0;
            if (x0 + x < width && y0 + y < height) {
                const uint8_t* p = pixels + static_cast<size_t>(y0 + y) * pitch +
                                   static_cast<size_t>(x0 + x) * bytesPerPixel;
                value = bytesPerPixel == 4 ? LoadWord(p)
                                           : 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 |
                                                 static_cast<uint32_t>(p[1]) << 8 | p[0];
            }
            out[y * 4 + x] = value;
        }
    }
}

// Writes the pixels directly into the unpacked form and flags the blocks, so encoding waits until
// PackAllBlocks. Init has already returned for an empty grid, so height is at least 1 in the size
// check.
void cQVSkinTextureCompositor::InitFromPixels(const cIImageData& image, uint32_t level,
                                              uint32_t bytesPerPixel) {
    if (level >= image.NumMipLevels()) {
        return;
    }
    const uint32_t width = image.Width(level);
    const uint32_t height = image.Height(level);
    const uint32_t pitch = image.Pitch(level);
    const uint8_t* data = image.PixelData(level);
    const uint64_t need =
        static_cast<uint64_t>(pitch) * (height - 1) + static_cast<uint64_t>(width) * bytesPerPixel;
    if (data == nullptr || pitch < width * bytesPerPixel || image.LevelDataSize(level) < need) {
        return;
    }
    for (uint32_t by = 0; by < mDown; ++by) {
        for (uint32_t bx = 0; bx < mAcross; ++bx) {
            const uint32_t k = by * mAcross + bx;
            ReadSquare(data, pitch, width, height, bytesPerPixel, bx, by, mUnpacked[k].pixels);
            SetUnpacked(k);
        }
    }
}

void cQVSkinTextureCompositor::InitFromARGB(const cIImageData& image, uint32_t level) {
    InitFromPixels(image, level, 4);
}

void cQVSkinTextureCompositor::InitFromRGB(const cIImageData& image, uint32_t level) {
    InitFromPixels(image, level, 3);
}

// Puts one layer over what the grid holds, so layers must come bottom first, after Init. A layer
// that does not match the grid, or is in a format not listed here, changes nothing.
void cQVSkinTextureCompositor::Blend(const cIImageData& layer, uint32_t level) {
    switch (layer.Format()) {
    case cIImageData::kFormatDXT1:
        BlendFromDXT1(layer, level);
        break;
    case cIImageData::kFormatDXT3:
        BlendFromDXT3(layer, level);
        break;
    case cIImageData::kFormatDXT5:
        BlendFromDXT5(layer, level);
        break;
    case cIImageData::kFormatARGB8888:
        BlendFromARGB(layer, level);
        break;
    default:
        break;
    }
}

void cQVSkinTextureCompositor::BlendFromDXT1(const cIImageData& layer, uint32_t level) {
    uint32_t pitch = 0;
    const uint8_t* data = LayerBlocks(layer, level, 8, pitch);
    if (data == nullptr) {
        return;
    }
    for (uint32_t row = 0; row < mDown; ++row) {
        for (uint32_t column = 0; column < mAcross; ++column) {
            const uint32_t k = row * mAcross + column;
            DXT1Block block;
            std::memcpy(&block, data + static_cast<size_t>(row) * pitch + column * 8, 8);
            // Four-color mode has no transparent entry, so the block hides everything below and is
            // taken over as it is. Clearing the flag is essential: otherwise the old pixels would
            // count as current and overwrite it when packing.
            if (block.Color0() > block.Color1()) {
                mPacked[k] = block;
                ClearUnpacked(k);
                continue;
            }
            // All indices are 3, the transparent entry, so the target stays as it is and need not
            // be unpacked.
            if (block.Indices() == 0xFFFFFFFFu) {
                continue;
            }
            UnpackedBlock& target = Unpack(k);
            UnpackedBlock source;
            DecompressDXT1(source, block);
            for (uint32_t p = 0; p < 16; ++p) {
                // Transparency is all or nothing here, so pixels are copied, not mixed. Opaque
                // black is 0xFF000000 and still passes the test.
                if (source.pixels[p] != 0) {
                    target.pixels[p] = source.pixels[p];
                }
            }
        }
    }
}

void cQVSkinTextureCompositor::BlendFromDXT3(const cIImageData& layer, uint32_t level) {
    uint32_t pitch = 0;
    const uint8_t* data = LayerBlocks(layer, level, 16, pitch);
    if (data == nullptr) {
        return;
    }
    for (uint32_t row = 0; row < mDown; ++row) {
        for (uint32_t column = 0; column < mAcross; ++column) {
            const uint32_t k = row * mAcross + column;
            DXT3Block block;
            std::memcpy(&block, data + static_cast<size_t>(row) * pitch + column * 16, 16);
            bool allOpaque = true;
            bool allClear = true;
            for (uint8_t byte : block.alpha) {
                allOpaque = allOpaque && byte == 0xFF;
                allClear = allClear && byte == 0;
            }
            // With full alpha throughout, the color part replaces the block without decoding.
            if (allOpaque) {
                mPacked[k] = ColorPartToDXT1(block.color);
                ClearUnpacked(k);
                continue;
            }
            if (allClear) {
                continue;
            }
            // Unpacked only after both shortcuts have failed, since an unpacked block has to be
            // encoded again later.
            UnpackedBlock& target = Unpack(k);
            UnpackedBlock source;
            DecompressDXT3(source, block);
            uint32_t weights[16];
            for (uint32_t p = 0; p < 16; ++p) {
                weights[p] = kDXT3Weights[block.Nibble(p)];
            }
            BlendBlock(target.pixels, source.pixels, weights);
        }
    }
}

void cQVSkinTextureCompositor::BlendFromDXT5(const cIImageData& layer, uint32_t level) {
    uint32_t pitch = 0;
    const uint8_t* data = LayerBlocks(layer, level, 16, pitch);
    if (data == nullptr) {
        return;
    }
    for (uint32_t row = 0; row < mDown; ++row) {
        for (uint32_t column = 0; column < mAcross; ++column) {
            const uint32_t k = row * mAcross + column;
            DXT5Block block;
            std::memcpy(&block, data + static_cast<size_t>(row) * pitch + column * 16, 16);
            uint32_t table[8];
            DXT5Weights(block.alpha0, block.alpha1, table);
            // Three bits per pixel, lowest first, 48 bits in all; pixel 5 uses bits 15 to 17.
            const uint64_t bits = block.IndexBits();
            uint32_t weights[16];
            bool allOpaque = true;
            bool allClear = true;
            for (uint32_t p = 0; p < 16; ++p) {
                weights[p] = table[bits >> (3 * p) & 7];
                // Tested on the looked-up weights, not on the endpoints, because opaque and clear
                // can also come from the fixed indices 6 and 7.
                allOpaque = allOpaque && weights[p] == 256;
                allClear = allClear && weights[p] == 0;
            }
            if (allOpaque) {
                mPacked[k] = ColorPartToDXT1(block.color);
                ClearUnpacked(k);
                continue;
            }
            if (allClear) {
                continue;
            }
            UnpackedBlock& target = Unpack(k);
            UnpackedBlock source;
            DecompressDXT5(source, block);
            BlendBlock(target.pixels, source.pixels, weights);
        }
    }
}

void cQVSkinTextureCompositor::BlendFromARGB(const cIImageData& layer, uint32_t level) {
    if (level >= layer.NumMipLevels() || BlockCount() == 0) {
        return;
    }
    const uint32_t width = layer.Width(level);
    const uint32_t height = layer.Height(level);
    // Repeats the grid check of LayerBlocks, whose size arithmetic counts rows of blocks and does
    // not suit rows of pixels. With a non-empty grid, a match also means height is at least 1.
    if ((width + 3) / 4 != mAcross || (height + 3) / 4 != mDown) {
        return;
    }
    const uint32_t pitch = layer.Pitch(level);
    const uint8_t* data = layer.PixelData(level);
    const uint64_t need = static_cast<uint64_t>(pitch) * (height - 1) + static_cast<uint64_t>(width) * 4;
    if (data == nullptr || pitch < width * 4 || layer.LevelDataSize(level) < need) {
        return;
    }
    for (uint32_t by = 0; by < mDown; ++by) {
        for (uint32_t bx = 0; bx < mAcross; ++bx) {
            const uint32_t k = by * mAcross + bx;
#if defined(__SSE2__)
            // Squares inside the level straight from its rows.
            if (bx * 4 + 4 <= width && by * 4 + 4 <= height) {
                const uint8_t* at = data + static_cast<size_t>(by) * 4 * pitch + static_cast<size_t>(bx) * 16;
                __m128i rows[4];
                for (uint32_t r = 0; r < 4; ++r) {
                    rows[r] = _mm_loadu_si128(
                        reinterpret_cast<const __m128i*>(at + static_cast<size_t>(r) * pitch));
                }
                // Combines the four rows so that one comparison covers 16 pixels: the AND keeps
                // alpha 255 only if all have it, and the OR keeps alpha 0 only if none has any.
                const __m128i all =
                    _mm_and_si128(_mm_and_si128(rows[0], rows[1]), _mm_and_si128(rows[2], rows[3]));
                const __m128i any =
                    _mm_or_si128(_mm_or_si128(rows[0], rows[1]), _mm_or_si128(rows[2], rows[3]));
                const __m128i top = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
                // The square is replaced whole, so the old content need not be unpacked first;
                // setting the flag makes the new pixels current.
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, top), top)) == 0xFFFF) {
                    for (uint32_t r = 0; r < 4; ++r) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(mUnpacked[k].pixels + 4 * r), rows[r]);
                    }
                    SetUnpacked(k);
                    continue;
                }
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, top), _mm_setzero_si128())) ==
                    0xFFFF) {
                    continue;
                }
                UnpackedBlock& target = Unpack(k);
                for (uint32_t r = 0; r < 4; ++r) {
                    const __m128i alpha = _mm_srli_epi32(rows[r], 24);
                    // Stretches 0..255 to 0..256 so that full alpha replaces the pixel exactly:
                    // 127 stays 127, 128 becomes 129 and 255 becomes 256.
                    const __m128i weights = _mm_add_epi32(alpha, _mm_srli_epi32(alpha, 7));
                    __m128i* row = reinterpret_cast<__m128i*>(target.pixels + 4 * r);
                    _mm_storeu_si128(row, Blend4(_mm_loadu_si128(row), rows[r], weights));
                }
                continue;
            }
#endif
            // With SSE2 only squares over an edge get here; without it, all squares do. The zero
            // pixels outside the image keep an edge square from counting as opaque, and their
            // weight of 0 leaves the target unchanged there.
            uint32_t source[16];
            ReadSquare(data, pitch, width, height, 4, bx, by, source);
            uint32_t andAlpha = 0xFFFFFFFFu;
            uint32_t orAlpha = 0;
            for (uint32_t p = 0; p < 16; ++p) {
                andAlpha &= source[p];
                orAlpha |= source[p];
            }
            if ((andAlpha >> 24) == 0xFF) {
                std::memcpy(mUnpacked[k].pixels, source, sizeof(source));
                SetUnpacked(k);
                continue;
            }
            if ((orAlpha >> 24) == 0) {
                continue;
            }
            UnpackedBlock& target = Unpack(k);
            uint32_t weights[16];
            for (uint32_t p = 0; p < 16; ++p) {
                const uint32_t alpha = source[p] >> 24;
                weights[p] = alpha + (alpha >> 7);
            }
            BlendBlock(target.pixels, source, weights);
        }
    }
}

void cQVSkinTextureCompositor::Extract(cIImageData& image, uint32_t level) {
    if (image.Format() != cIImageData::kFormatDXT1) {
        return;
    }
    ExtractDXT1(image, level);
}

// Requires the level to measure exactly 4 pixels per block in both directions, and leaves the
// image untouched otherwise. The blocks are written as one run without gaps between rows.
void cQVSkinTextureCompositor::ExtractDXT1(cIImageData& image, uint32_t level) {
    if (level >= image.NumMipLevels() || image.Width(level) != 4 * mAcross ||
        image.Height(level) != 4 * mDown) {
        return;
    }
    uint8_t* data = image.PixelData(level);
    const size_t bytes = static_cast<size_t>(BlockCount()) * 8;
    if (data == nullptr || image.LevelDataSize(level) < bytes) {
        return;
    }
    // Must come before the copy, since mPacked is out of date for blocks still flagged as
    // unpacked. The checks come first so that a rejected image costs no encoding.
    PackAllBlocks();
    if (bytes != 0) {
        std::memcpy(data, mPacked.data(), bytes);
    }
}

void cQVSkinTextureCompositor::PackAllBlocks() {
    const uint32_t unpacked = UnpackedCount();
    if (unpacked == 0) {
        return;
    }
    nVXGraphic4::cIPixelFormat* source = Formats().PixelFormatARGB(32, 0, 8, 8, 8);
    nVXGraphic4::cIPixelFormat* dest = Formats().PixelFormatDXT(1);
    const nVXGraphic4::cIImageManip& manip = Manip();
    // The blocks of every row lie one after another, so the unpacked blocks are one column of 4 x 4
    // squares (16 bytes a pixel row) and the packed blocks one column of DXT1 blocks (8 bytes a block
    // row). The encoder encodes each block on its own, so the bytes are those of one call per run of a
    // row whatever the calls: one run (a band of rows, or every block) is encoded in place; several are
    // gathered into one column first and scattered back, so that the encoder gets them in one call, which
    // it shares out over its threads when it is long enough.
    const uint32_t count = BlockCount();
    std::vector<uint32_t> blocks;
    blocks.reserve(unpacked);
    uint32_t runs = 0;
    // Has no step in the loop head because it moves at two speeds: at a word boundary an all-zero
    // flag word skips 32 blocks, otherwise one block at a time.
    for (uint32_t k = 0; k < count;) {
        if ((k & 31) == 0 && mFlags[k >> 5] == 0) {
            k += 32;
            continue;
        }
        if (IsUnpacked(k)) {
            // A run begins wherever the block does not directly follow the last one collected:
            // blocks 3, 4, 5 and 9 make two runs.
            if (blocks.empty() || blocks.back() + 1 != k) {
                ++runs;
            }
            blocks.push_back(k);
            ClearUnpacked(k);
        }
        ++k;
    }
    const uint32_t n = static_cast<uint32_t>(blocks.size());
    // At least one block is flagged here, so blocks[0] exists. The surfaces address the arrays by
    // pitch alone, which relies on UnpackedBlock being exactly 64 bytes and DXT1Block 8; three
    // blocks form a surface 4 wide and 12 high.
    if (runs == 1) {
        cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> from(new nKJGraphic4::cMemBlockAsSurface(
            reinterpret_cast<uint8_t*>(&mUnpacked[blocks[0]]), source, 4, 4 * n, 16));
        cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> to(new nKJGraphic4::cMemBlockAsSurface(
            reinterpret_cast<uint8_t*>(&mPacked[blocks[0]]), dest, 4, 4 * n, 8));
        manip.CopySurfaceToSurface(from, to);
        return;
    }
    std::unique_ptr<UnpackedBlock[]> gathered(new UnpackedBlock[n]);
    std::vector<DXT1Block> encoded(n);
    for (uint32_t i = 0; i < n; ++i) {
        gathered[i] = mUnpacked[blocks[i]];
    }
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> from(new nKJGraphic4::cMemBlockAsSurface(
        reinterpret_cast<uint8_t*>(gathered.get()), source, 4, 4 * n, 16));
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> to(
        new nKJGraphic4::cMemBlockAsSurface(reinterpret_cast<uint8_t*>(encoded.data()), dest, 4, 4 * n, 8));
    if (!manip.CopySurfaceToSurface(from, to)) {
        return;
    }
    // Position i in the column belongs to blocks[i], the same mapping that was used for gathering.
    for (uint32_t i = 0; i < n; ++i) {
        mPacked[blocks[i]] = encoded[i];
    }
}

void cQVSkinTextureCompositor::Shutdown() {
    mAcross = 0;
    mDown = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not have to do.
    std::vector<DXT1Block>().swap(mPacked);
    mUnpacked.reset();
    // Has to go to 0 together with the buffer; otherwise the next Init would find enough capacity,
    // skip the allocation and work on a null pointer.
    mUnpackedCapacity = 0;
    std::vector<uint32_t>().swap(mFlags);
}

} // namespace nQVSkinCompositionSupport
