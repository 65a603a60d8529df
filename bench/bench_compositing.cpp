// The skin texture compositor (family/charcore/compositing) against the plain road through libsquish and
// pixman:
// - three 1024 x 1024 layers (a DXT1 base, a DXT5 shirt opaque on the top half with a half-transparent
//   hem of 16 pixel rows and clear below, an ARGB make-up layer clear but for two half-transparent
//   64 x 64 squares: 1,536 of the 65,536 blocks mix) composed
//   into DXT1, against decompressing every layer with squish::DecompressImage, blending them with
//   pixman_image_composite32 OVER and compressing with squish::CompressImage at kDxt1 | kColourRangeFit;
// - DecompressDXT1 against squish::Decompress, block by block over a 1024 x 1024 image;
// - the ARGB pixel blend (an ARGB layer with partial alpha everywhere over unpacked blocks) against
//   pixman_image_composite32 OVER on 1024 x 1024.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <pixman.h>
#include <squish.h>

#include "family/charcore/compositing/QVSkinTextureCompositor.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/materials/VXSGImageData.h"

namespace {

using nQVSkinCompositionSupport::cQVSkinTextureCompositor;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cImageData;
using Block = cQVSkinTextureCompositor::DXT1Block;

// Both image sides must stay a multiple of 4, because DXT data is stored in 4 x 4 pixel blocks:
// 1024 / 4 gives 256 blocks a side and 65,536 in all. The literal rows and columns in Layers are
// chosen for this size and do not follow it when it changes.
constexpr uint32_t kSize = 1024;
constexpr uint32_t kBlocks = kSize / 4;

// A linear congruential step, reduced modulo 2^32 by unsigned wraparound. The caller keeps the
// state, so a fixed seed gives every benchmark the same pixels. Multiplier and increment are both
// odd, so the lowest bit merely alternates; FourColor therefore takes its endpoints from the upper
// 16 bits.
uint32_t Random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

cKJAutoRefCount<cImageData> Image(cIImageData::tFormat format) {
    cKJAutoRefCount<cImageData> image(new cImageData());
    image->Init(kSize, kSize, 1, format, 1.0f, 1);
    std::memset(image->PixelData(0), 0, image->LevelDataSize(0));
    return image;
}

// In DXT1 the order of the endpoints picks the mode: c0 > c1 gives four opaque colours, anything
// else gives three plus transparent black. Keeping c0 strictly greater makes every base block
// opaque.
Block FourColor(uint32_t& seed) {
    uint16_t c0 = static_cast<uint16_t>(Random(seed) >> 16);
    uint16_t c1 = static_cast<uint16_t>(Random(seed) >> 16);
    if (c0 == c1) {
        // Equal endpoints cannot be ordered by a swap, so one bit is flipped first: 0x1234 twice
        // becomes 0x1234 and 0x1235, and the swap below then puts 0x1235 in front.
        c1 ^= 1;
    }
    if (c0 < c1) {
        std::swap(c0, c1);
    }
    return Block::Make(c0, c1, Random(seed));
}

// The three layers of a clothed body.
struct Layers {
    cKJAutoRefCount<cImageData> base = Image(cIImageData::kFormatDXT1);
    cKJAutoRefCount<cImageData> top = Image(cIImageData::kFormatDXT5);
    cKJAutoRefCount<cImageData> overlay = Image(cIImageData::kFormatARGB8888);

    // The member initialisers have already created the three zeroed images, so the body only fills
    // them. One seed runs through all the draws, so reordering them changes the picture.
    Layers() {
        uint32_t seed = 7;
        for (uint32_t k = 0; k < kBlocks * kBlocks; ++k) {
            const Block color = FourColor(seed);
            std::memcpy(base->PixelData(0) + k * 8, color.bytes, 8);
            // A shirt: opaque on the top half, a soft hem of 16 pixel rows, clear below.
            const uint32_t row = k / kBlocks;
            // Rows are counted in blocks here: block rows 128 to 131 are pixel rows 512 to 527.
            // That hem is 4 x 256 = 1,024 mixing blocks.
            const uint8_t alpha = row < 128 ? 255 : row >= 132 ? 0 : 128;
            uint8_t* at = top->PixelData(0) + k * 16;
            // A DXT5 block starts with two alpha endpoints and 48 bits of 3-bit indices. Index 0
            // selects the first endpoint, so zeroed indices give all 16 pixels the same alpha.
            at[0] = alpha;
            at[1] = alpha;
            std::memset(at + 2, 0, 6);
            const Block part = FourColor(seed);
            std::memcpy(at + 8, part.bytes, 8);
        }
        for (uint32_t y = 0; y < kSize; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(overlay->PixelData(0) + y * overlay->Pitch(0));
            for (uint32_t x = 0; x < kSize; ++x) {
                // The edges fall on multiples of 4, so each square covers exactly 16 x 16 whole
                // blocks. The two add 512 mixing blocks to the hem's 1,024, and they end at row
                // 447, above the hem, so no block is counted twice.
                const bool inside = y >= 384 && y < 448 && ((x >= 256 && x < 320) || (x >= 640 && x < 704));
                row[x] = (Random(seed) & 0xFFFFFF) | (inside ? 0x80000000u : 0u);
            }
        }
    }
};

void BM_CompositeThreeLayers(benchmark::State& state) {
    Layers layers;
    cKJAutoRefCount<cImageData> out = Image(cIImageData::kFormatDXT1);
    cQVSkinTextureCompositor compositor;
    for (auto _ : state) {
        // Init reloads the base on every pass, so each iteration composes the same picture instead
        // of blending onto the last one. The shirt must precede the make-up, since blending
        // depends on order. Setup and Shutdown are part of the measured time.
        compositor.Init(*layers.base, 0);
        compositor.Blend(*layers.top, 0);
        compositor.Blend(*layers.overlay, 0);
        compositor.Extract(*out, 0);
        compositor.Shutdown();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_CompositeThreeLayers)->Unit(benchmark::kMillisecond);

void BM_PlainRoadSquishPixman(benchmark::State& state) {
    Layers layers;
    std::vector<uint32_t> base(kSize * kSize);
    std::vector<uint32_t> top(kSize * kSize);
    std::vector<uint8_t> blocks(kBlocks * kBlocks * 8);
    // squish works on RGBA bytes: pixman's a8b8g8r8 on a little-endian host.
    pixman_image_t* baseImage =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kSize, kSize, base.data(), kSize * 4);
    pixman_image_t* topImage = pixman_image_create_bits(PIXMAN_a8b8g8r8, kSize, kSize, top.data(), kSize * 4);
    pixman_image_t* overlayImage = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, kSize, kSize, reinterpret_cast<uint32_t*>(layers.overlay->PixelData(0)), kSize * 4);
    for (auto _ : state) {
        // The base buffer is also the blend target, so it has to be decompressed afresh in each
        // iteration to remove the previous result.
        squish::DecompressImage(reinterpret_cast<squish::u8*>(base.data()), kSize, kSize,
                                layers.base->PixelData(0), squish::kDxt1);
        squish::DecompressImage(reinterpret_cast<squish::u8*>(top.data()), kSize, kSize,
                                layers.top->PixelData(0), squish::kDxt5);
        pixman_image_composite32(PIXMAN_OP_OVER, topImage, nullptr, baseImage, 0, 0, 0, 0, 0, 0, kSize,
                                 kSize);
        // The overlay is ARGB while the target is in squish's byte order; pixman reorders the
        // channels from the two format codes during the blend.
        pixman_image_composite32(PIXMAN_OP_OVER, overlayImage, nullptr, baseImage, 0, 0, 0, 0, 0, 0, kSize,
                                 kSize);
        squish::CompressImage(reinterpret_cast<const squish::u8*>(base.data()), kSize, kSize, blocks.data(),
                              squish::kDxt1 | squish::kColourRangeFit);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(baseImage);
    pixman_image_unref(topImage);
    pixman_image_unref(overlayImage);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_PlainRoadSquishPixman)->Unit(benchmark::kMillisecond);

void BM_DecompressDXT1(benchmark::State& state) {
    Layers layers;
    const auto* blocks = reinterpret_cast<const Block*>(layers.base->PixelData(0));
    cQVSkinTextureCompositor::UnpackedBlock out;
    for (auto _ : state) {
        for (uint32_t k = 0; k < kBlocks * kBlocks; ++k) {
            cQVSkinTextureCompositor::DecompressDXT1(out, blocks[k]);
            // The same block is overwritten each time, so every result must be made observable or
            // the compiler could drop the work.
            benchmark::DoNotOptimize(out);
        }
    }
    // Items are blocks here, 65,536 an iteration, whereas the compositing benchmarks count pixels;
    // the two rates differ by a factor of 16 in unit.
    state.SetItemsProcessed(state.iterations() * kBlocks * kBlocks);
}
BENCHMARK(BM_DecompressDXT1)->Unit(benchmark::kMillisecond);

void BM_SquishDecompress(benchmark::State& state) {
    Layers layers;
    const uint8_t* blocks = layers.base->PixelData(0);
    // Squish writes 16 pixels of 4 RGBA bytes each.
    squish::u8 out[64];
    for (auto _ : state) {
        for (uint32_t k = 0; k < kBlocks * kBlocks; ++k) {
            squish::Decompress(out, blocks + k * 8, squish::kDxt1);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlocks * kBlocks);
}
BENCHMARK(BM_SquishDecompress)->Unit(benchmark::kMillisecond);

// An ARGB layer whose every square mixes (alpha 1 to 254) over unpacked blocks.
cKJAutoRefCount<cImageData> PartialLayer() {
    cKJAutoRefCount<cImageData> layer = Image(cIImageData::kFormatARGB8888);
    uint32_t seed = 3;
    auto* pixels = reinterpret_cast<uint32_t*>(layer->PixelData(0));
    for (uint32_t i = 0; i < kSize * kSize; ++i) {
        // Alpha cycles from 1 to 254: i = 0 gives 1, i = 253 gives 254 and i = 254 gives 1 again.
        // Neither 0 nor 255 occurs, so no pixel is fully clear or fully opaque. The unsigned index
        // keeps the shift into the top byte from overflowing a signed int.
        pixels[i] = (Random(seed) & 0xFFFFFF) | (1 + i % 254) << 24;
    }
    return layer;
}

void BM_ARGBPixelBlend(benchmark::State& state) {
    cKJAutoRefCount<cImageData> base = Image(cIImageData::kFormatARGB8888);
    cKJAutoRefCount<cImageData> layer = PartialLayer();
    cQVSkinTextureCompositor compositor;
    // Init stays outside the loop so that only Blend is timed; each pass blends onto the result of
    // the one before.
    compositor.Init(*base, 0);
    for (auto _ : state) {
        compositor.Blend(*layer, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_ARGBPixelBlend)->Unit(benchmark::kMillisecond);

void BM_PixmanOver(benchmark::State& state) {
    // The target starts as opaque black and, as in BM_ARGBPixelBlend, accumulates from pass to
    // pass.
    std::vector<uint32_t> dest(kSize * kSize, 0xFF000000u);
    cKJAutoRefCount<cImageData> layer = PartialLayer();
    pixman_image_t* source = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, kSize, kSize, reinterpret_cast<uint32_t*>(layer->PixelData(0)), kSize * 4);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, dest.data(), kSize * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, 0, kSize, kSize);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    pixman_image_unref(target);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
