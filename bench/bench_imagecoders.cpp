// The image library's block coders against their peers, on the kinds of bitmaps shape files hold.
//
// Corpus: a photograph-like 256 x 256 picture (shaded objects, texture, sensor noise), a 256 x 256 colour
// gradient and a 128 x 128 sprite; the block coders take them opaque and in block order, as the
// shape-file container hands them over.
//
// S3TC quality encoding (DXT1): ours against libsquish's cluster fit (uniform metric, one block per
// call, so single-threaded). Counter "rmse" is the RGB error of the result as libsquish decodes it (the
// hardware's thirds); bytes processed are the uncompressed pixels.
//
// DXT decoding (DXT1 and DXT5 streams of the same corpus, made by our encoder): ours against libsquish's
// Decompress, block by block. Bytes processed are the decoded pixels.
//
// RefPack decoding: each bitmap as its own block, as a shape stores it, against LZ4_decompress_safe on
// LZ4's default compression of the same bitmaps and zlib's inflate of level 9; argument 0 is the
// sprites and interface art (the 32-bit sprite with its alpha, a 96 x 96 8-bit palette sprite, a
// 256 x 64 5:6:5 strip), argument 1 the two full pictures. Counters "compressed" and "ratio" give each
// coder's total size; bytes processed are the uncompressed bytes.
//
// Peers are measured alternately in one run: unless told otherwise the program repeats every benchmark
// five times in random interleaved order and reports the medians.

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <squish.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "imagelib/PixovDXT.h"
#include "imagelib/PixovRefPack.h"
#include "imagelib/PixovS3TC.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Row-order 4-byte pixels (alpha, red, green, blue).
struct sPicture {
    int32_t width;
    int32_t height;
    Bytes pixels;
};

sPicture Photo() {
    constexpr int32_t kSide = 256;
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, 3.0);
    sPicture picture{kSide, kSide, Bytes(kSide * kSide * 4)};
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            const double u = double(x) / kSide, v = double(y) / kSide;
            double r = 90 + 80 * v + 20 * std::sin(u * 9), g = 120 + 60 * std::cos(u * 4 + v * 3), b = 170 - 90 * v;
            const double dx = u - 0.35, dy = v - 0.55;
            if (dx * dx + dy * dy < 0.05) {
                const double light = 1.2 - 3 * (dx + 0.1) * (dx + 0.1) - 3 * (dy + 0.1) * (dy + 0.1);
                r = 200 * light, g = 70 * light, b = 40 * light;
            }
            if (u > 0.6 && v > 0.2 && v < 0.8) {
                const double stripe = std::sin(y * 0.35) > 0 ? 1.0 : 0.75;
                r = 60 * stripe + 30 * u, g = 140 * stripe, b = 90 * stripe;
            }
            const double grain = 6 * std::sin(x * 1.7 + std::sin(y * 0.9) * 3);
            uint8_t* p = &picture.pixels[(y * kSide + x) * 4];
            p[0] = 255;
            p[1] = static_cast<uint8_t>(std::clamp(r + grain + noise(random), 0.0, 255.0));
            p[2] = static_cast<uint8_t>(std::clamp(g + grain + noise(random), 0.0, 255.0));
            p[3] = static_cast<uint8_t>(std::clamp(b + grain + noise(random), 0.0, 255.0));
        }
    }
    return picture;
}

sPicture Gradient() {
    constexpr int32_t kSide = 256;
    sPicture picture{kSide, kSide, Bytes(kSide * kSide * 4)};
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &picture.pixels[(y * kSide + x) * 4];
            p[0] = 255;
            p[1] = static_cast<uint8_t>(x);
            p[2] = static_cast<uint8_t>(y);
            p[3] = static_cast<uint8_t>((x + y) / 2);
        }
    }
    return picture;
}

sPicture Sprite() {
    constexpr int32_t kSide = 128;
    std::mt19937 random(2);
    sPicture picture{kSide, kSide, Bytes(kSide * kSide * 4, 0)};
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            const double d = std::hypot(x - 64.0, y - 60.0);
            if (d > 50) {
                continue;
            }
            uint8_t* p = &picture.pixels[(y * kSide + x) * 4];
            p[0] = static_cast<uint8_t>(d > 44 ? (50 - d) * 42 : 255);
            p[1] = static_cast<uint8_t>(150 + x / 2 + random() % 3);
            p[2] = static_cast<uint8_t>(90 + ((x / 8 + y / 8) % 2) * 60);
            p[3] = static_cast<uint8_t>(40 + y);
        }
    }
    return picture;
}

// Block-order pixels of a picture whose sides are multiples of 4.
Bytes BlockOrder(const sPicture& picture) {
    Bytes out;
    out.reserve(picture.pixels.size());
    for (int32_t by = 0; by < picture.height; by += 4) {
        for (int32_t bx = 0; bx < picture.width; bx += 4) {
            for (int32_t y = 0; y < 4; ++y) {
                const uint8_t* row = &picture.pixels[((by + y) * picture.width + bx) * 4];
                out.insert(out.end(), row, row + 16);
            }
        }
    }
    return out;
}

const std::vector<sPicture>& ColourCorpus() {
    static const std::vector<sPicture> corpus = {Photo(), Gradient(), Sprite()};
    return corpus;
}

// The colour corpus made opaque, for the colour coders (DXT1 has no partial alpha to compare).
const std::vector<sPicture>& OpaqueCorpus() {
    static const std::vector<sPicture> corpus = [] {
        std::vector<sPicture> result = ColourCorpus();
        for (sPicture& picture : result) {
            for (size_t p = 0; p < picture.pixels.size(); p += 4) {
                picture.pixels[p] = 255;
            }
        }
        return result;
    }();
    return corpus;
}

// Block-order pixels of the colour corpus, one buffer per picture.
const std::vector<Bytes>& BlockCorpus() {
    static const std::vector<Bytes> corpus = [] {
        std::vector<Bytes> result;
        for (const sPicture& picture : OpaqueCorpus()) {
            result.push_back(BlockOrder(picture));
        }
        return result;
    }();
    return corpus;
}

// The bitmaps a shape file stores, as raw bytes, in two groups: kind 0 sprites and interface art (a
// 32-bit sprite with a transparent border and soft edge, an 8-bit palette sprite, a 5:6:5 interface
// strip), kind 1 full pictures (the photograph and the gradient).
const std::vector<Bytes>& ShapeCorpus(int64_t kind) {
    static const std::vector<Bytes> sprites = [] {
        std::vector<Bytes> result;
        result.push_back(ColourCorpus()[2].pixels);
        Bytes indexed;
        for (int32_t y = 0; y < 96; ++y) {
            for (int32_t x = 0; x < 96; ++x) {
                const double d = std::hypot(x - 48.0, y - 48.0);
                indexed.push_back(static_cast<uint8_t>(d > 40 ? 0 : 1 + int(d / 5) * 8 + (x / 12) % 4));
            }
        }
        result.push_back(indexed);
        Bytes strip;
        for (int32_t y = 0; y < 64; ++y) {
            for (int32_t x = 0; x < 256; ++x) {
                const bool frame = y < 4 || y >= 60 || (x % 64) < 3;
                const uint16_t value = frame ? 0x8410 : static_cast<uint16_t>((y / 2) << 11 | (x / 4) << 5 | 12);
                strip.push_back(static_cast<uint8_t>(value));
                strip.push_back(static_cast<uint8_t>(value >> 8));
            }
        }
        result.push_back(strip);
        return result;
    }();
    static const std::vector<Bytes> pictures = {ColourCorpus()[0].pixels, ColourCorpus()[1].pixels};
    return kind == 0 ? sprites : pictures;
}

size_t TotalSize(const std::vector<Bytes>& buffers) {
    size_t total = 0;
    for (const Bytes& b : buffers) {
        total += b.size();
    }
    return total;
}

void Require(bool condition, const char* what) {
    if (!condition) {
        throw std::runtime_error(what);
    }
}

// RGB root-mean-square error of DXT1 blocks as libsquish decodes them.
double Rmse(const Bytes& blockPixels, const uint8_t* blocks) {
    double sum = 0;
    const size_t count = blockPixels.size() / 64;
    for (size_t b = 0; b < count; ++b) {
        uint8_t rgba[64];
        squish::Decompress(rgba, blocks + b * 8, squish::kDxt1);
        for (int i = 0; i < 16; ++i) {
            for (int c = 0; c < 3; ++c) {
                const double d = double(blockPixels[b * 64 + i * 4 + 1 + c]) - rgba[i * 4 + c];
                sum += d * d;
            }
        }
    }
    return std::sqrt(sum / (count * 48));
}

// ---- S3TC quality encoding ----

void BM_S3tcEncode(benchmark::State& state) {
    const std::vector<Bytes>& corpus = BlockCorpus();
    std::vector<Bytes> streams;
    for (const Bytes& pixels : corpus) {
        streams.emplace_back(S3TC_streamSize(static_cast<uint32_t>(pixels.size()), 0));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < corpus.size(); ++i) {
            S3TC_encode(streams[i].data(), corpus[i].data(), static_cast<uint32_t>(corpus[i].size()), nullptr);
        }
        benchmark::ClobberMemory();
    }
    double squared = 0, count = 0;
    for (size_t i = 0; i < corpus.size(); ++i) {
        const double rmse = Rmse(corpus[i], streams[i].data() + 8);
        squared += rmse * rmse * corpus[i].size();
        count += corpus[i].size();
    }
    state.counters["rmse"] = std::sqrt(squared / count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalSize(corpus)));
}

void BM_SquishClusterFit(benchmark::State& state) {
    const std::vector<Bytes>& corpus = BlockCorpus();
    std::vector<Bytes> rgba;
    std::vector<Bytes> blocks;
    for (const Bytes& pixels : corpus) {
        Bytes converted(pixels.size());
        for (size_t p = 0; p < pixels.size(); p += 4) {
            converted[p] = pixels[p + 1];
            converted[p + 1] = pixels[p + 2];
            converted[p + 2] = pixels[p + 3];
            converted[p + 3] = pixels[p];
        }
        rgba.push_back(converted);
        blocks.emplace_back(pixels.size() / 8);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < corpus.size(); ++i) {
            for (size_t b = 0; b < corpus[i].size() / 64; ++b) {
                squish::Compress(&rgba[i][b * 64], &blocks[i][b * 8], squish::kDxt1 | squish::kColourClusterFit);
            }
        }
        benchmark::ClobberMemory();
    }
    double squared = 0, count = 0;
    for (size_t i = 0; i < corpus.size(); ++i) {
        const double rmse = Rmse(corpus[i], blocks[i].data());
        squared += rmse * rmse * corpus[i].size();
        count += corpus[i].size();
    }
    state.counters["rmse"] = std::sqrt(squared / count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalSize(corpus)));
}

// ---- DXT decoding ----

const std::vector<Bytes>& DxtStreams(uint32_t flags) {
    static std::vector<Bytes> dxt1, dxt5;
    std::vector<Bytes>& streams = flags == 0 ? dxt1 : dxt5;
    if (streams.empty()) {
        for (const Bytes& pixels : BlockCorpus()) {
            Bytes stream(S3TC_streamSize(static_cast<uint32_t>(pixels.size()), flags));
            S3TC_encode(stream.data(), pixels.data(), static_cast<uint32_t>(pixels.size()), &flags);
            streams.push_back(stream);
        }
    }
    return streams;
}

void BM_DxtDecode(benchmark::State& state) {
    const std::vector<Bytes>& streams = DxtStreams(static_cast<uint32_t>(state.range(0)));
    const std::vector<Bytes>& corpus = BlockCorpus();
    Bytes out(corpus[0].size());
    for (auto _ : state) {
        for (size_t i = 0; i < streams.size(); ++i) {
            const int64_t size = DXT_decode(out.data(), out.size(), streams[i].data(), streams[i].size());
            benchmark::DoNotOptimize(size);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalSize(corpus)));
}

void BM_SquishDecode(benchmark::State& state) {
    const bool dxt5 = state.range(0) != 0;
    const std::vector<Bytes>& streams = DxtStreams(static_cast<uint32_t>(state.range(0)));
    const std::vector<Bytes>& corpus = BlockCorpus();
    const size_t blockBytes = dxt5 ? 16 : 8;
    Bytes out(corpus[0].size());
    for (auto _ : state) {
        for (size_t i = 0; i < streams.size(); ++i) {
            const size_t blocks = corpus[i].size() / 64;
            for (size_t b = 0; b < blocks; ++b) {
                squish::Decompress(&out[b * 64], streams[i].data() + 8 + b * blockBytes, dxt5 ? squish::kDxt5 : squish::kDxt1);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalSize(corpus)));
}

// ---- RefPack decoding ----

void Sizes(benchmark::State& state, size_t compressed) {
    const std::vector<Bytes>& corpus = ShapeCorpus(state.range(0));
    state.counters["compressed"] = static_cast<double>(compressed);
    state.counters["ratio"] = static_cast<double>(compressed) / TotalSize(corpus);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalSize(corpus)));
}

void BM_RefPackDecode(benchmark::State& state) {
    const std::vector<Bytes>& corpus = ShapeCorpus(state.range(0));
    std::vector<Bytes> blocks;
    size_t compressed = 0;
    for (const Bytes& raw : corpus) {
        Bytes block(REF_maxEncodedSize(raw.size()));
        block.resize(REF_encode(block.data(), raw.data(), static_cast<uint32_t>(raw.size())));
        compressed += block.size();
        blocks.push_back(block);
    }
    Bytes out(corpus[0].size() + 64);
    for (size_t i = 0; i < blocks.size(); ++i) {
        Require(REF_decode(out.data(), out.size(), blocks[i].data(), blocks[i].size()) == int64_t(corpus[i].size()) &&
                    std::memcmp(out.data(), corpus[i].data(), corpus[i].size()) == 0,
                "RefPack round trip");
    }
    for (auto _ : state) {
        for (const Bytes& block : blocks) {
            benchmark::DoNotOptimize(REF_decode(out.data(), out.size(), block.data(), block.size()));
        }
        benchmark::ClobberMemory();
    }
    Sizes(state, compressed);
}

void BM_LZ4Decode(benchmark::State& state) {
    const std::vector<Bytes>& corpus = ShapeCorpus(state.range(0));
    std::vector<Bytes> blocks;
    size_t compressed = 0;
    for (const Bytes& raw : corpus) {
        Bytes block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(raw.size()))));
        block.resize(static_cast<size_t>(LZ4_compress_default(reinterpret_cast<const char*>(raw.data()),
                                                              reinterpret_cast<char*>(block.data()),
                                                              static_cast<int>(raw.size()), static_cast<int>(block.size()))));
        compressed += block.size();
        blocks.push_back(block);
    }
    Bytes out(corpus[0].size() + 64);
    for (auto _ : state) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            benchmark::DoNotOptimize(LZ4_decompress_safe(reinterpret_cast<const char*>(blocks[i].data()),
                                                         reinterpret_cast<char*>(out.data()),
                                                         static_cast<int>(blocks[i].size()), static_cast<int>(out.size())));
        }
        benchmark::ClobberMemory();
    }
    Sizes(state, compressed);
}

void BM_ZlibInflate(benchmark::State& state) {
    const std::vector<Bytes>& corpus = ShapeCorpus(state.range(0));
    std::vector<Bytes> blocks;
    size_t compressed = 0;
    for (const Bytes& raw : corpus) {
        uLongf length = compressBound(raw.size());
        Bytes block(length);
        Require(compress2(block.data(), &length, raw.data(), raw.size(), 9) == Z_OK, "zlib");
        block.resize(length);
        compressed += block.size();
        blocks.push_back(block);
    }
    Bytes out(corpus[0].size() + 64);
    for (auto _ : state) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            uLongf length = out.size();
            benchmark::DoNotOptimize(uncompress(out.data(), &length, blocks[i].data(), blocks[i].size()));
        }
        benchmark::ClobberMemory();
    }
    Sizes(state, compressed);
}

} // namespace

BENCHMARK(BM_S3tcEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SquishClusterFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxtDecode)->Arg(0)->Arg(0x200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquishDecode)->Arg(0)->Arg(0x200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefPackDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LZ4Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int index = 1; index < argc; ++index) {
        repetitionsGiven = repetitionsGiven || std::strncmp(argv[index], "--benchmark_repetitions", 23) == 0;
    }
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) {
        arguments.insert(arguments.begin() + 1, {repetitions, interleave, aggregates});
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
