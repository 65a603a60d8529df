// The fast mip-chain generation of the graphics resources on a 1024 x 1024 A8R8G8B8 texture over
// memory, against pixman's 2:1 box downscale per level (bilinear sampling at the corner between four
// texels, which is their 2 x 2 average); and the DXT1 decoder against libsquish's DecompressImage on
// a 1024 x 1024 image.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <pixman.h>
#include <squish.h>

#include "framework/KJAutoRefCount.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/resources/KJGraphic4ImageFast.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

namespace {

using namespace nVXGraphic4;

// Measures two kinds of work on 1024 x 1024 images: filling a mip chain from its top level, and
// decoding DXT1 blocks. The three mip benchmarks each build their own Chain, whose memory serves
// both the texture and the pixman images, and overwrite its smaller levels on every pass. The two
// decoders read the same pseudo-random blocks from Blocks. All five report throughput as the bytes
// of one full-size 32-bit image per pass, so the rates within each group can be compared directly.
constexpr uint32_t kSize = 1024;
// A full chain down to one texel: 1024 >> 10 is 1, so the levels run from 0 to 10.
constexpr uint32_t kLevels = 11;

// Unsigned arithmetic wraps modulo 2^32, and a fixed seed gives the same data on every run. From
// state 1 the first result is 0x3C88596C.
uint32_t Random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

struct Chain {
    std::vector<std::vector<uint32_t>> levels;
    // Declared after levels, so it is destroyed first, while the memory it was given still exists.
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> texture;

    Chain() {
        cIPixelFormat* format = cPixelFormatsManagerDX::Instance().PixelFormatARGB(32, 8, 8, 8, 8);
        texture = new nKJGraphic4::cMemBlockAsTexture();
        uint32_t seed = 1;
        for (uint32_t level = 0; level < kLevels; ++level) {
            const uint32_t size = kSize >> level;
            // Growing the outer vector moves the inner ones, whose heap blocks stay where they
            // are, so the pointers already given to the texture remain valid. Only level 0 gets
            // random data; the others start at zero.
            levels.emplace_back(static_cast<size_t>(size) * size);
            if (level == 0) {
                for (uint32_t& word : levels.back()) {
                    word = Random(seed);
                }
                texture->Initialize(reinterpret_cast<uint8_t*>(levels.back().data()), format, size, size,
                                    static_cast<int32_t>(size * 4));
            } else {
                texture->AddMipSurfaceData(reinterpret_cast<uint8_t*>(levels.back().data()), size, size,
                                           static_cast<int32_t>(size * 4));
            }
        }
    }
};

void BM_MipChainFast4Tap(benchmark::State& state) {
    Chain chain;
    for (auto _ : state) {
        // The texture is both source and destination. The last argument is the only difference
        // from BM_MipChainFastBox.
        benchmark::DoNotOptimize(CopyTextureMipsFast(chain.texture, chain.texture, true));
        benchmark::ClobberMemory();
    }
    // Only the top level is counted, 4,194,304 bytes, although the whole chain has 5,592,404. The
    // iteration count comes first and is 64-bit, which keeps the product from overflowing.
    state.SetBytesProcessed(state.iterations() * kSize * kSize * 4);
}
BENCHMARK(BM_MipChainFast4Tap)->Unit(benchmark::kMillisecond);

void BM_MipChainFastBox(benchmark::State& state) {
    Chain chain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CopyTextureMipsFast(chain.texture, chain.texture, false));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSize * kSize * 4);
}
BENCHMARK(BM_MipChainFastBox)->Unit(benchmark::kMillisecond);

void BM_MipChainPixmanBox(benchmark::State& state) {
    Chain chain;
    std::vector<pixman_image_t*> images;
    for (uint32_t level = 0; level < kLevels; ++level) {
        const int size = static_cast<int>(kSize >> level);
        // Pixman neither copies nor owns these bits, so the chain must outlive the images.
        images.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size, chain.levels[level].data(), size * 4));
    }
    // Destination pixel centre x + 0.5 samples the source at 2x + 1, the corner of four texels.
    pixman_transform_t transform;
    // The transform maps destination to source coordinates, so a factor of 2 halves the picture.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
    // The last level is only ever a destination and needs no transform.
    for (uint32_t level = 0; level + 1 < kLevels; ++level) {
        pixman_image_set_transform(images[level], &transform);
        pixman_image_set_filter(images[level], PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    for (auto _ : state) {
        // The order matters, since each level is read from the one just written.
        for (uint32_t level = 1; level < kLevels; ++level) {
            const int size = static_cast<int>(kSize >> level);
            pixman_image_composite32(PIXMAN_OP_SRC, images[level - 1], nullptr, images[level], 0, 0, 0, 0, 0, 0, size,
                                     size);
        }
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* image : images) {
        pixman_image_unref(image);
    }
    state.SetBytesProcessed(state.iterations() * kSize * kSize * 4);
}
BENCHMARK(BM_MipChainPixmanBox)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> Blocks() {
    std::vector<uint8_t> blocks((kSize / 4) * (kSize / 4) * 8);
    uint32_t seed = 9;
    for (uint8_t& byte : blocks) {
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods. With seed 9 the first byte is 0x3D.
        byte = static_cast<uint8_t>(Random(seed) >> 24);
    }
    return blocks;
}

void BM_DXT1DecodeFast(benchmark::State& state) {
    const std::vector<uint8_t> blocks = Blocks();
    std::vector<uint32_t> out(static_cast<size_t>(kSize) * kSize);
    for (auto _ : state) {
        // The source pitch covers a row of blocks, not of pixels: 256 blocks of 8 bytes are 2048
        // bytes.
        nImageFast::DecodeDXT(1, blocks.data(), static_cast<int32_t>((kSize / 4) * 8), kSize, kSize, out.data(),
                              static_cast<int32_t>(kSize * 4));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSize * kSize * 4);
}
BENCHMARK(BM_DXT1DecodeFast)->Unit(benchmark::kMillisecond);

void BM_DXT1DecodeSquish(benchmark::State& state) {
    const std::vector<uint8_t> blocks = Blocks();
    // Squish writes tightly packed bytes in red, green, blue, alpha order, so it takes no pitch.
    std::vector<uint8_t> out(static_cast<size_t>(kSize) * kSize * 4);
    for (auto _ : state) {
        squish::DecompressImage(out.data(), static_cast<int>(kSize), static_cast<int>(kSize), blocks.data(),
                                squish::kDxt1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSize * kSize * 4);
}
BENCHMARK(BM_DXT1DecodeSquish)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
