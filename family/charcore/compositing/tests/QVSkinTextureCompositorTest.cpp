/*
 * Checks the skin compositor on small images whose results can be worked out by hand. Most tests
 * follow one path: Init takes a base level, Blend lays layers over it, and Extract writes DXT1. A
 * block is held either packed, as DXT1, or unpacked, as 16 ARGB pixels, and UnpackedCount shows
 * which layers forced a block open. The static decoding, weight and blend helpers are checked
 * directly and then serve to work out expected pixels. No test here starts the shared host.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "family/charcore/compositing/QVSkinTextureCompositor.h"
#include "family/charcore/compositing/tests/QVCompositingTestSupport.h"
#include "scenegraph/materials/VXSGImageData.h"

namespace {

using nQVSkinCompositionSupport::cQVSkinTextureCompositor;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cImageData;
using Compositor = cQVSkinTextureCompositor;
using Block = Compositor::DXT1Block;
using namespace nQVCompositingTest;

// Copies the level into a vector so that gtest can compare whole levels and print them. The level
// must exist, since its data pointer is used unchecked.
std::vector<uint8_t> LevelBytes(const cImageData& image, uint32_t level = 0) {
    const uint8_t* data = image.PixelData(level);
    return std::vector<uint8_t>(data, data + image.LevelDataSize(level));
}

TEST(QVSkinTextureCompositor, ADXT1BaseWithNoLayersExtractsToTheSameBytes) {
    cKJAutoRefCount<cImageData> base = GradientImage(64, 32, cIImageData::kFormatDXT1, 1);
    Compositor compositor;
    compositor.Init(*base, 0);
    // 64 x 32 pixels are 16 x 8 blocks. A DXT1 base is taken over packed, so nothing is unpacked.
    EXPECT_EQ(compositor.BlocksAcross(), 16u);
    EXPECT_EQ(compositor.BlocksDown(), 8u);
    EXPECT_EQ(compositor.UnpackedCount(), 0u);
    cKJAutoRefCount<cImageData> out = MakeImage(64, 32, cIImageData::kFormatDXT1);
    compositor.Extract(*out, 0);
    // The target began as 0xCD bytes, so equality shows that Extract wrote the whole level and did
    // not re-encode the blocks.
    EXPECT_EQ(LevelBytes(*out), LevelBytes(*base));
    compositor.Shutdown();
    EXPECT_EQ(compositor.BlockCount(), 0u);
}

TEST(QVSkinTextureCompositor, ADXT5LayerOfAlpha255ReplacesEveryBlockByItsColourPart) {
    cKJAutoRefCount<cImageData> base = GradientImage(32, 32, cIImageData::kFormatDXT1, 1);
    cKJAutoRefCount<cImageData> layer = MakeImage(32, 32, cIImageData::kFormatDXT5);
    // Colour 0 below colour 1: the part turns into a swapped four-colour block.
    FillDXT5(*layer, 255, 255, 0, Block::Make(0x001F, 0xF800, 0xE4E4E4E4));
    Compositor compositor;
    compositor.Init(*base, 0);
    compositor.Blend(*layer, 0);
    EXPECT_EQ(compositor.UnpackedCount(), 0u);
    for (uint32_t k = 0; k < compositor.BlockCount(); ++k) {
        // Swapping the two colours exchanges index 0 with 1 and 2 with 3, which flips the low bit
        // of each index: 0xE4 ^ 0x55 = 0xB1. Full alpha lets the block be replaced without
        // unpacking.
        ASSERT_EQ(compositor.PackedBlocks()[k], Block::Make(0xF800, 0x001F, 0xB1B1B1B1)) << k;
    }
    // Index 0 of an (alpha 0 > alpha 1) pair is alpha 0 as well: 255 everywhere.
    FillDXT5(*layer, 255, 0, 0, Block::Make(0x07E0, 0x0000, 0x55555555));
    // Blended over the previous result without a new Init. The colours are already in descending
    // order, so the block arrives unchanged.
    compositor.Blend(*layer, 0);
    EXPECT_EQ(compositor.UnpackedCount(), 0u);
    EXPECT_EQ(compositor.PackedBlocks()[3], Block::Make(0x07E0, 0x0000, 0x55555555));
}

TEST(QVSkinTextureCompositor, ADXT5LayerOfAlpha0LeavesTheBaseAndUnpacksNothing) {
    cKJAutoRefCount<cImageData> base = GradientImage(32, 32, cIImageData::kFormatDXT1, 1);
    cKJAutoRefCount<cImageData> layer = MakeImage(32, 32, cIImageData::kFormatDXT5);
    // White under alpha 0, so a layer that leaked through would be easy to see.
    FillDXT5(*layer, 0, 0, 0, Block::Make(0xFFFF, 0x0000, 0));
    Compositor compositor;
    compositor.Init(*base, 0);
    compositor.Blend(*layer, 0);
    EXPECT_EQ(compositor.UnpackedCount(), 0u);
    cKJAutoRefCount<cImageData> out = MakeImage(32, 32, cIImageData::kFormatDXT1);
    compositor.Extract(*out, 0);
    EXPECT_EQ(LevelBytes(*out), LevelBytes(*base));
}

TEST(QVSkinTextureCompositor, AThreeColourDXT1LayerKeepsTheBaseUnderItsTransparentPixels) {
    cKJAutoRefCount<cImageData> base = MakeImage(8, 4, cIImageData::kFormatDXT1);
    // Red, four-colour; every pixel colour 0.
    FillDXT1(*base, Block::Make(0xF800, 0x0000, 0));
    cKJAutoRefCount<cImageData> layer = MakeImage(8, 4, cIImageData::kFormatDXT1);
    // Three-colour blue/green: pixels 0-3 colour 0, 4-7 colour 1, 8-11 the mean, 12-15 transparent.
    FillDXT1(*layer, Block::Make(0x001F, 0x07E0, 0xFFAA5500));
    Compositor compositor;
    compositor.Init(*base, 0);
    compositor.Blend(*layer, 0);
    ASSERT_EQ(compositor.UnpackedCount(), 2u);
    // Mixed transparency forces both blocks open; the second is read to show that the work does
    // not stop at the first.
    const Compositor::UnpackedBlock& block = compositor.UnpackedBlocks()[1];
    for (uint32_t p = 0; p < 4; ++p) {
        EXPECT_EQ(block.pixels[p], 0xFF0000FFu);
        EXPECT_EQ(block.pixels[4 + p], 0xFF00FF00u);
        // Halfway between blue and green: the mean of 255 and 0 is 127.5 and is expected rounded
        // up to 0x80.
        EXPECT_EQ(block.pixels[8 + p], 0xFF008080u);
        EXPECT_EQ(block.pixels[12 + p], 0xFFFF0000u) << "the red base under a transparent pixel";
    }
    // Every pixel transparent: the block is left alone.
    FillDXT1(*layer, Block::Make(0x001F, 0x07E0, 0xFFFFFFFF));
    // A new Init discards the two blocks unpacked above, so the count starts from 0 again.
    compositor.Init(*base, 0);
    compositor.Blend(*layer, 0);
    EXPECT_EQ(compositor.UnpackedCount(), 0u);
    // A four-colour layer block replaces the block.
    FillDXT1(*layer, Block::Make(0x07E0, 0x001F, 0x12345678));
    // Four-colour blocks have no transparent index, so the layer's block is copied as it is,
    // indices included.
    compositor.Blend(*layer, 0);
    EXPECT_EQ(compositor.PackedBlocks()[0], Block::Make(0x07E0, 0x001F, 0x12345678));
}

TEST(QVSkinTextureCompositor, ColourPartsTurnIntoFourColourDXT1Blocks) {
    // The colour part of a DXT5 block is read as four-colour whatever the order of its colours,
    // while DXT1 decides by that order. The conversion therefore has to put the larger colour
    // first and adjust the indices.
    EXPECT_EQ(Compositor::ColorPartToDXT1(Block::Make(0x001F, 0xF800, 0xE4E4E4E4)),
              Block::Make(0xF800, 0x001F, 0xB1B1B1B1));
    EXPECT_EQ(Compositor::ColorPartToDXT1(Block::Make(0xF800, 0x001F, 0xE4E4E4E4)),
              Block::Make(0xF800, 0x001F, 0xE4E4E4E4));
    // Equal colours cannot be put in descending order, and DXT1 would read index 3 as transparent.
    // Clearing the indices makes every texel colour 0, which is the same colour.
    EXPECT_EQ(Compositor::ColorPartToDXT1(Block::Make(0x1234, 0x1234, 0xE4E4E4E4)),
              Block::Make(0x1234, 0x1234, 0));
    // The swapped block decodes in DXT1's four-colour mode to what the part decodes to.
    Compositor::DXT5Block part{};
    part.color = Block::Make(0x001F, 0xF800, 0xE4E4E4E4);
    Compositor::UnpackedBlock expected;
    Compositor::UnpackedBlock got;
    Compositor::DecompressDXT5(expected, part);
    Compositor::DecompressDXT1(got, Compositor::ColorPartToDXT1(part.color));
    // Compares whole pixels, so the alpha bytes have to agree too, although the alpha fields of
    // the part are zero.
    EXPECT_EQ(std::memcmp(&expected, &got, sizeof(got)), 0);
    // Fields are little-endian in memory.
    const Block block = Block::Make(0x001F, 0xF800, 0xE4E4E4E4);
    const uint8_t bytes[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    // 0x001F is stored as 1F 00, so a block can be copied straight to and from image memory.
    EXPECT_EQ(std::memcmp(block.bytes, bytes, 8), 0);
}

TEST(QVSkinTextureCompositor, DXT5AndDXT3WeightTables) {
    uint32_t weights[8];
    // Weights run from 0 to 256, so that 256 stands for full cover. With alpha 0 the larger, six
    // steps of a seventh lie between the ends: 256 * 6 / 7 = 219.4 gives 219, and 256 / 7 = 36.6
    // gives 37.
    Compositor::DXT5Weights(255, 0, weights);
    EXPECT_EQ(std::vector<uint32_t>(weights, weights + 8),
              (std::vector<uint32_t>{256, 0, 219, 183, 146, 110, 73, 37}));
    // With alpha 0 not the larger, four steps of a fifth lie between, such as 256 / 5 = 51.2
    // giving 51, and the last two entries are fixed at clear and opaque.
    Compositor::DXT5Weights(0, 255, weights);
    EXPECT_EQ(std::vector<uint32_t>(weights, weights + 8),
              (std::vector<uint32_t>{0, 256, 51, 102, 154, 205, 0, 256}));
    // A nibble is widened by 17 and its top bit added: 7 gives 119, 8 gives 136 + 1 = 137, and 15
    // gives 255 + 1 = 256.
    EXPECT_EQ(
        std::vector<uint32_t>(Compositor::kDXT3Weights, Compositor::kDXT3Weights + 16),
        (std::vector<uint32_t>{0, 17, 34, 51, 68, 85, 102, 119, 137, 154, 171, 188, 205, 222, 239, 256}));
}

TEST(QVSkinTextureCompositor, DXT3NibblesBlendEachPixel) {
    cKJAutoRefCount<cImageData> base = MakeImage(4, 4, cIImageData::kFormatDXT1);
    FillDXT1(*base, Block::Make(0x0000, 0x0000, 0));
    cKJAutoRefCount<cImageData> layer = MakeImage(4, 4, cIImageData::kFormatDXT3);
    uint8_t* data = layer->PixelData(0);
    // Pixel k has nibble k.
    for (uint32_t k = 0; k < 8; ++k) {
        // The low nibble belongs to the earlier pixel. Byte 3 holds pixels 6 and 7 and becomes
        // 0x76.
        data[k] = static_cast<uint8_t>((2 * k) | (2 * k + 1) << 4);
    }
    // Equal colours with index 0 make solid white, so the differences between pixels come from the
    // alpha alone.
    const Block white = Block::Make(0xFFFF, 0xFFFF, 0);
    std::memcpy(data + 8, white.bytes, 8);
    Compositor compositor;
    compositor.Init(*base, 0);
    compositor.Blend(*layer, 0);
    ASSERT_EQ(compositor.UnpackedCount(), 1u);
    for (uint32_t p = 0; p < 16; ++p) {
        // Pixel 0 has weight 0 and keeps the black base; pixel 15 has weight 256 and becomes
        // white.
        EXPECT_EQ(compositor.UnpackedBlocks()[0].pixels[p],
                  Compositor::BlendPixel(0xFF000000u, 0xFFFFFFFFu, Compositor::kDXT3Weights[p]));
    }
}

TEST(QVSkinTextureCompositor, ARGBLayersBlendByAlphaPlusItsTopBit) {
    // Alpha 0x80 gives weight 128 + 1 = 129. A colour channel is 255 * 129 / 256 = 128, or 0x80,
    // and the alpha is (255 * 127 + 128 * 129) / 256 = 191, or 0xBF.
    EXPECT_EQ(Compositor::BlendPixel(0xFF000000u, 0x80FFFFFFu, 129), 0xBF808080u);
    // Weights 0 and 256 must return one input bit for bit. The added top bit exists for this: it
    // turns alpha 255 into 256.
    EXPECT_EQ(Compositor::BlendPixel(0x12345678u, 0xFFFFFFFFu, 0), 0x12345678u);
    EXPECT_EQ(Compositor::BlendPixel(0x12345678u, 0x9ABCDEF0u, 256), 0x9ABCDEF0u);
    cKJAutoRefCount<cImageData> base = MakeImage(4, 4, cIImageData::kFormatDXT1);
    FillDXT1(*base, Block::Make(0x0000, 0x0000, 0));
    cKJAutoRefCount<cImageData> layer = MakeImage(4, 4, cIImageData::kFormatARGB8888);
    uint32_t pixels[16];
    for (uint32_t p = 0; p < 16; ++p) {
        // 0x80 and 0x7F lie on both sides of the top bit, so their weights are 129 and 127, and
        // 128 is skipped.
        pixels[p] = (p < 8 ? 0x80FFFFFFu : 0x7FFFFFFFu);
    }
    std::memcpy(layer->PixelData(0), pixels, sizeof(pixels));
    Compositor compositor;
    compositor.Init(*base, 0);
    compositor.Blend(*layer, 0);
    ASSERT_TRUE(compositor.IsUnpacked(0));
    EXPECT_EQ(compositor.UnpackedBlocks()[0].pixels[0], 0xBF808080u);
    EXPECT_EQ(compositor.UnpackedBlocks()[0].pixels[15],
              Compositor::BlendPixel(0xFF000000u, 0x7FFFFFFFu, 127));
    // The same through a level of several squares, whose squares are read straight from its rows.
    cKJAutoRefCount<cImageData> wide = MakeImage(8, 4, cIImageData::kFormatARGB8888);
    cKJAutoRefCount<cImageData> wideBase = MakeImage(8, 4, cIImageData::kFormatDXT1);
    FillDXT1(*wideBase, Block::Make(0x0000, 0x0000, 0));
    for (uint32_t y = 0; y < 4; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(wide->PixelData(0) + y * wide->Pitch(0));
        for (uint32_t x = 0; x < 8; ++x) {
            // The left square has weight 129 and the right one 127, so a mix-up between squares
            // changes the result.
            row[x] = x < 4 ? 0x80FFFFFFu : 0x7FFFFFFFu;
        }
    }
    compositor.Init(*wideBase, 0);
    compositor.Blend(*wide, 0);
    // Pixel 6 is column 2 of row 1 in its square. Code that took 16 pixels in a row, without the
    // pitch, would read x = 6 of row 0, which belongs to the other square.
    EXPECT_EQ(compositor.UnpackedBlocks()[0].pixels[6], 0xBF808080u);
    EXPECT_EQ(compositor.UnpackedBlocks()[1].pixels[6],
              Compositor::BlendPixel(0xFF000000u, 0x7FFFFFFFu, 127));
    // Opaque squares are taken as they are; clear ones change nothing.
    for (uint32_t& p : pixels) {
        p = 0xFF123456u;
    }
    std::memcpy(layer->PixelData(0), pixels, sizeof(pixels));
    compositor.Init(*base, 0);
    compositor.Blend(*layer, 0);
    // The block counts as unpacked although it was fully replaced, since ARGB pixels are kept as
    // they are until Extract.
    EXPECT_EQ(compositor.UnpackedBlocks()[0].pixels[5], 0xFF123456u);
    // 64 bytes are the 16 pixels of the level. Alpha 0 throughout leaves the DXT1 base packed.
    std::memset(layer->PixelData(0), 0, 64);
    compositor.Init(*base, 0);
    compositor.Blend(*layer, 0);
    EXPECT_EQ(compositor.UnpackedCount(), 0u);
}

TEST(QVSkinTextureCompositor, TheBlockBlendIsThePixelBlendOnEveryPixel) {
    // A fixed start makes the sequence the same on each run, so a failure can be repeated; the
    // multiplication wraps at 32 bits.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    // Goes through all 257 weights, both ends included.
    for (uint32_t weight = 0; weight <= 256; ++weight) {
        uint32_t dst[16];
        uint32_t src[16];
        uint32_t weights[16];
        uint32_t expected[16];
        for (uint32_t p = 0; p < 16; ++p) {
            dst[p] = next();
            // The first two pixels pin the channel extremes 255 and 0; the rest are pseudo-random.
            src[p] = p == 0 ? 0xFFFFFFFFu : p == 1 ? 0u : next();
            // Half of the block shares the weight under test and half has mixed weights, so code
            // that used one weight for several pixels would show.
            weights[p] = p < 8 ? weight : next() % 257;
            // Worked out before BlendBlock runs, because that call overwrites dst.
            expected[p] = Compositor::BlendPixel(dst[p], src[p], weights[p]);
        }
        Compositor::BlendBlock(dst, src, weights);
        ASSERT_EQ(std::vector<uint32_t>(dst, dst + 16), std::vector<uint32_t>(expected, expected + 16))
            << weight;
    }
}

TEST(QVSkinTextureCompositor, LayersOfAnotherSizeInBlocksOrIn24BitRGBAreIgnored) {
    cKJAutoRefCount<cImageData> base = GradientImage(32, 32, cIImageData::kFormatDXT1, 1);
    Compositor compositor;
    compositor.Init(*base, 0);
    // 36 pixels are 9 blocks across against the base's 8. The three layers are opaque or filled
    // with 0xFF, so one that was taken by mistake would change the output.
    cKJAutoRefCount<cImageData> wider = MakeImage(36, 32, cIImageData::kFormatARGB8888);
    std::memset(wider->PixelData(0), 0xFF, wider->LevelDataSize(0));
    compositor.Blend(*wider, 0);
    // 8 blocks across as in the base, but 4 down instead of 8.
    cKJAutoRefCount<cImageData> smaller = MakeImage(32, 16, cIImageData::kFormatDXT5);
    FillDXT5(*smaller, 255, 255, 0, Block::Make(0xFFFF, 0, 0));
    compositor.Blend(*smaller, 0);
    // The size matches here, so the format is the reason it is ignored.
    cKJAutoRefCount<cImageData> rgb = MakeImage(32, 32, cIImageData::kFormatRGB888);
    std::memset(rgb->PixelData(0), 0xFF, rgb->LevelDataSize(0));
    compositor.Blend(*rgb, 0);
    // Same size in blocks although not in pixels: taken.
    EXPECT_EQ(compositor.UnpackedCount(), 0u);
    cKJAutoRefCount<cImageData> out = MakeImage(32, 32, cIImageData::kFormatDXT1);
    compositor.Extract(*out, 0);
    EXPECT_EQ(LevelBytes(*out), LevelBytes(*base));
}

TEST(QVSkinTextureCompositor, ExtractIntoANonDXT1ImageOrOneOfAnotherSizeWritesNothing) {
    // An ARGB base leaves every block unpacked, which makes visible whether a refused Extract has
    // packed them.
    cKJAutoRefCount<cImageData> base = GradientImage(32, 32, cIImageData::kFormatARGB8888, 1);
    Compositor compositor;
    compositor.Init(*base, 0);
    cKJAutoRefCount<cImageData> dxt5 = MakeImage(32, 32, cIImageData::kFormatDXT5);
    cKJAutoRefCount<cImageData> other = MakeImage(32, 64, cIImageData::kFormatDXT1);
    compositor.Extract(*dxt5, 0);
    compositor.Extract(*other, 0);
    for (uint8_t byte : LevelBytes(*dxt5)) {
        ASSERT_EQ(byte, 0xCD);
    }
    for (uint8_t byte : LevelBytes(*other)) {
        ASSERT_EQ(byte, 0xCD);
    }
    // A successful Extract brings the count to 0, so a full count shows that both calls stopped
    // before encoding.
    EXPECT_EQ(compositor.UnpackedCount(), compositor.BlockCount()) << "nothing was packed";
}

TEST(QVSkinTextureCompositor, AnARGBBaseOf256Gives4096UnpackedBlocksAllRecompressed) {
    cKJAutoRefCount<cImageData> base = MakeImage(256, 256, cIImageData::kFormatARGB8888);
    // Solid 4 x 4 squares of colours exact in 5:6:5, so that the encoder gives them back exactly.
    for (uint32_t y = 0; y < 256; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(base->PixelData(0) + y * base->Pitch(0));
        for (uint32_t x = 0; x < 256; ++x) {
            // Numbers the squares 0 to 4095 and spreads the 12 bits over the channels: 5 to red, 6
            // to green and the last one to blue. Square 4095 is r 31, g 63, b 1, so no two squares
            // share a colour.
            const uint32_t square = (y / 4) * 64 + x / 4;
            const uint32_t r = square & 31;
            const uint32_t g = square >> 5 & 63;
            const uint32_t b = square >> 11;
            row[x] = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
        }
    }
    Compositor compositor;
    compositor.Init(*base, 0);
    EXPECT_EQ(compositor.BlockCount(), 4096u);
    EXPECT_EQ(compositor.UnpackedCount(), 4096u);
    cKJAutoRefCount<cImageData> out = MakeImage(256, 256, cIImageData::kFormatDXT1);
    compositor.Extract(*out, 0);
    // Extract keeps its encoded blocks: what was unpacked is packed afterwards.
    EXPECT_EQ(compositor.UnpackedCount(), 0u);
    Compositor::UnpackedBlock decoded;
    uint32_t wrong = 0;
    for (uint32_t k = 0; k < 4096; ++k) {
        Block block;
        std::memcpy(&block, out->PixelData(0) + k * 8, 8);
        Compositor::DecompressDXT1(decoded, block);
        // The top left pixel of square k: 64 squares in a row, each 4 rows high and 4 pixels wide.
        const uint32_t want = reinterpret_cast<const uint32_t*>(base->PixelData(0) +
                                                                (k / 64) * 4 * base->Pitch(0))[(k % 64) * 4];
        for (uint32_t p : decoded.pixels) {
            // The alpha is masked out. Differences are counted and checked once, which avoids up
            // to 65536 separate failures.
            wrong += (p & 0xFFFFFF) != (want & 0xFFFFFF) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(QVSkinTextureCompositor, SeparateRunsAreEncodedAsTheyWouldBeInOne) {
    // Four squares of varied pixels: all four unpacked from an ARGB base (one run), or only the first
    // and third laid over a DXT1 base by an opaque ARGB layer (two runs).
    cKJAutoRefCount<cImageData> pixels = MakeImage(16, 4, cIImageData::kFormatARGB8888);
    uint32_t seed = 99;
    for (uint32_t y = 0; y < 4; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels->PixelData(0) + y * pixels->Pitch(0));
        for (uint32_t x = 0; x < 16; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Uses the upper 24 bits of the generator as the colour under a full alpha, so the
            // encoder gets squares that are not solid.
            row[x] = 0xFF000000u | (seed >> 8);
        }
    }
    Compositor one;
    one.Init(*pixels, 0);
    cKJAutoRefCount<cImageData> all = MakeImage(16, 4, cIImageData::kFormatDXT1);
    one.Extract(*all, 0);
    cKJAutoRefCount<cImageData> layer = MakeImage(16, 4, cIImageData::kFormatARGB8888);
    std::memcpy(layer->PixelData(0), pixels->PixelData(0), pixels->LevelDataSize(0));
    for (uint32_t y = 0; y < 4; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(layer->PixelData(0) + y * layer->Pitch(0));
        // Clears columns 4 to 7 and 12 to 15, the second and fourth squares, so that the unpacked
        // blocks are no longer neighbours.
        for (uint32_t x = 4; x < 8; ++x) {
            row[x] = 0;
            row[x + 8] = 0;
        }
    }
    cKJAutoRefCount<cImageData> base = MakeImage(16, 4, cIImageData::kFormatDXT1);
    FillDXT1(*base, Block::Make(0x1234, 0x0042, 0x1B1B1B1B));
    Compositor two;
    two.Init(*base, 0);
    two.Blend(*layer, 0);
    ASSERT_EQ(two.UnpackedCount(), 2u);
    cKJAutoRefCount<cImageData> some = MakeImage(16, 4, cIImageData::kFormatDXT1);
    two.Extract(*some, 0);
    // Blocks are 8 bytes, so offsets 0 and 16 are the first and third. They must match the single
    // run, which shows that a block's encoding does not depend on its neighbours.
    EXPECT_EQ(std::memcmp(some->PixelData(0), all->PixelData(0), 8), 0);
    EXPECT_EQ(std::memcmp(some->PixelData(0) + 16, all->PixelData(0) + 16, 8), 0);
    // Offsets 8 and 24 lie under the clear squares and have to keep the base's bytes.
    EXPECT_EQ(std::memcmp(some->PixelData(0) + 8, base->PixelData(0) + 8, 8), 0);
    EXPECT_EQ(std::memcmp(some->PixelData(0) + 24, base->PixelData(0) + 24, 8), 0);
}

TEST(QVSkinTextureCompositor, AnRGBBaseBecomesOpaquePixels) {
    cKJAutoRefCount<cImageData> base = MakeImage(4, 4, cIImageData::kFormatRGB888);
    uint8_t* data = base->PixelData(0);
    for (uint32_t p = 0; p < 16; ++p) {
        // Memory order is blue, green, red. Red carries the pixel number, so a wrong order or
        // offset shows in the result.
        data[(p / 4) * base->Pitch(0) + (p % 4) * 3] = 0x11;
        data[(p / 4) * base->Pitch(0) + (p % 4) * 3 + 1] = 0x22;
        data[(p / 4) * base->Pitch(0) + (p % 4) * 3 + 2] = static_cast<uint8_t>(p);
    }
    Compositor compositor;
    compositor.Init(*base, 0);
    ASSERT_TRUE(compositor.IsUnpacked(0));
    // Pixel 7 has red 7, green 0x22 and blue 0x11, and gains alpha 0xFF because the format has
    // none.
    EXPECT_EQ(compositor.UnpackedBlocks()[0].pixels[7], 0xFF072211u);
}

// The squares of a level whose sides are not multiples of 4 stop at the level; pixels outside
// count as alpha 0.
TEST(QVSkinTextureCompositor, PixelsOutsideALevelNotAMultipleOf4CountAsAlpha0) {
    cKJAutoRefCount<cImageData> base = MakeImage(6, 6, cIImageData::kFormatARGB8888);
    for (uint32_t y = 0; y < 6; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(base->PixelData(0) + y * base->Pitch(0));
        for (uint32_t x = 0; x < 6; ++x) {
            // Each pixel records its own position, y in green and x in blue.
            row[x] = 0xFF000000u | (y << 8) | x;
        }
    }
    Compositor compositor;
    compositor.Init(*base, 0);
    // 6 pixels round up to 2 blocks each way.
    ASSERT_EQ(compositor.BlockCount(), 4u);
    const Compositor::UnpackedBlock& corner = compositor.UnpackedBlocks()[3];
    // Block 3 starts at (4, 4) and just its upper left 2 x 2 pixels are inside the level. Pixel 5
    // is (5, 5), while pixel 2 would be x = 6 and reads as 0.
    EXPECT_EQ(corner.pixels[0], 0xFF000404u);
    EXPECT_EQ(corner.pixels[5], 0xFF000505u);
    EXPECT_EQ(corner.pixels[2], 0u);
    EXPECT_EQ(corner.pixels[10], 0u);
    // An opaque 6 x 6 layer covers the full block and blends the edge ones, keeping what is outside.
    cKJAutoRefCount<cImageData> layer = MakeImage(6, 6, cIImageData::kFormatARGB8888);
    std::memset(layer->PixelData(0), 0xFF, layer->LevelDataSize(0));
    cKJAutoRefCount<cImageData> dxt = MakeImage(8, 8, cIImageData::kFormatDXT1);
    FillDXT1(*dxt, Block::Make(0x0000, 0x0000, 0));
    compositor.Init(*dxt, 0);
    // 6 x 6 and 8 x 8 are both 2 x 2 blocks, so the layer is accepted although the pixel sizes
    // differ.
    compositor.Blend(*layer, 0);
    EXPECT_EQ(compositor.UnpackedBlocks()[0].pixels[15], 0xFFFFFFFFu);
    EXPECT_EQ(compositor.UnpackedBlocks()[3].pixels[0], 0xFFFFFFFFu);
    // x = 6 is outside the layer, has weight 0 there and keeps the black base.
    EXPECT_EQ(compositor.UnpackedBlocks()[3].pixels[2], 0xFF000000u);
}

// A level whose data is shorter than its blocks or rows need is left alone.
TEST(QVSkinTextureCompositor, ALevelShorterThanItsBlocksOrRowsIsIgnored) {
    cKJAutoRefCount<cImageData> base = GradientImage(32, 32, cIImageData::kFormatDXT1, 1);
    cKJAutoRefCount<cImageData> shortDXT = MakeImage(32, 32, cIImageData::kFormatDXT5);
    FillDXT5(*shortDXT, 255, 255, 0, Block::Make(0xFFFF, 0, 0));
    // 64 bytes hold 4 DXT5 blocks, while 32 x 32 pixels need 64 blocks or 1024 bytes.
    shortDXT->Level(0)->AllocateBuffer(64, true);
    cKJAutoRefCount<cImageData> shortARGB = MakeImage(32, 32, cIImageData::kFormatARGB8888);
    // One row short: 31 of the 32 rows of 128 bytes.
    shortARGB->Level(0)->AllocateBuffer(32 * 4 * 31, true);
    Compositor compositor;
    compositor.Init(*base, 0);
    compositor.Blend(*shortDXT, 0);
    compositor.Blend(*shortARGB, 0);
    cKJAutoRefCount<cImageData> out = MakeImage(32, 32, cIImageData::kFormatDXT1);
    compositor.Extract(*out, 0);
    // Neither layer may be applied in part, so even the blocks whose data is present stay as in
    // the base.
    EXPECT_EQ(LevelBytes(*out), LevelBytes(*base));
    // As a base: every block stays zero.
    compositor.Init(*shortARGB, 0);
    // The size still sets up the 8 x 8 blocks, so later calls have a valid, empty grid to work on.
    EXPECT_EQ(compositor.BlockCount(), 64u);
    EXPECT_EQ(compositor.UnpackedCount(), 0u);
    EXPECT_EQ(compositor.PackedBlocks()[10], Block::Make(0, 0, 0));
    // And as the target of Extract: nothing written.
    cKJAutoRefCount<cImageData> shortOut = MakeImage(32, 32, cIImageData::kFormatDXT1);
    shortOut->Level(0)->AllocateBuffer(8, false);
    // Sets the marker again because the buffer was allocated anew. The first block of the base is
    // 0xA4B2 over 0x3965, so a write would put 0xB2 here, not 0xCD.
    shortOut->PixelData(0)[0] = 0xCD;
    compositor.Init(*base, 0);
    compositor.Extract(*shortOut, 0);
    EXPECT_EQ(shortOut->PixelData(0)[0], 0xCD);
}

} // namespace
