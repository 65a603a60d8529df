// The fast compressor against zlib (level 6, and level 1 for size) and LZ4 on a corpus of the data the
// package records hold: a 512 x 512 RGBA texture (smooth colour with fine noise and transparent patches),
// float arrays (a mesh's positions, normals and texture coordinates, then a morph target's deltas, most of
// them zero) and text (XML property lists with comments), 1 MiB each. Every kind is measured as a whole
// buffer and as 16 KiB records, each compressed on its own; "Mixed" is all three kinds in one pass.
//
// Compression: the full and the quick search (the package segment uses the quick one for records of more
// than 250,000 bytes), zlib's deflate at levels 6 and 1 and LZ4's default. The counter "compressed" is the
// total output size and "ratio" the output over the input. zlib keeps one stream and resets it between
// records, as a caller that cares about speed would.
//
// Decompression: our reader on the streams as the package segment writes them (quick search for the whole
// buffers, full for the records) against zlib's inflate of the level-6 data. The output buffer starts 0,
// 1 or 16 bytes past a 64-byte boundary while the compressed data stays 16-byte aligned, so source and
// destination are misaligned against each other. Bytes processed are always the uncompressed bytes.
//
// Peers are measured alternately in one run: unless told otherwise the program repeats every benchmark
// five times in random interleaved order and reports the medians.

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/KJFastCompressRef.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kRecordSize = 16384;
// Above this the package segment compresses with the quick search.
constexpr size_t kQuickAbove = 250000;

Bytes Texture() {
    std::mt19937 random(7);
    constexpr int kSide = 512;
    Bytes bytes(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* pixel = &bytes[(y * kSide + x) * 4];
            const bool clear = ((x / 64) + (y / 48)) % 7 == 0;
            const double u = x / 40.0;
            const double v = y / 55.0;
            const double base = 120 + 60 * std::sin(u) * std::cos(v) + 30 * std::sin(u * 0.3 + v * 0.7);
            const auto channel = [&](double value) {
                return clear ? uint8_t{0} : static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
            };
            pixel[0] = channel(base + static_cast<int>(random() % 5) - 2);
            pixel[1] = channel(base * 0.8 + 20 + random() % 3);
            pixel[2] = channel(base * 0.6 + 40 + random() % 3);
            pixel[3] = clear ? 0 : 255;
        }
    }
    return bytes;
}

void PutFloat(Bytes& bytes, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
}

Bytes Floats() {
    std::mt19937 random(11);
    constexpr int kSide = 160;
    Bytes bytes;
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i) {
            const float u = i / float(kSide - 1);
            const float v = j / float(kSide - 1);
            PutFloat(bytes, u * 2 - 1);
            PutFloat(bytes, v * 2 - 1);
            PutFloat(bytes, 0.2f * std::sin(u * 6.0f) * std::cos(v * 4.0f));
            const float nx = -1.2f * std::cos(u * 6.0f) * std::cos(v * 4.0f);
            const float ny = 0.8f * std::sin(u * 6.0f) * std::sin(v * 4.0f);
            const float length = std::sqrt(nx * nx + ny * ny + 1);
            PutFloat(bytes, nx / length);
            PutFloat(bytes, ny / length);
            PutFloat(bytes, 1 / length);
            PutFloat(bytes, u);
            PutFloat(bytes, v);
        }
    }
    for (int vertex = 0; vertex < kSide * kSide; ++vertex) {
        const bool moved = random() % 10 < 3;
        for (int axis = 0; axis < 3; ++axis) {
            PutFloat(bytes, moved ? static_cast<float>(random() % 2000) / 10000.0f - 0.1f : 0.0f);
        }
    }
    bytes.resize(1 << 20);
    return bytes;
}

Bytes Text() {
    std::mt19937 random(13);
    static const char* const kSyllables[] = {"ka",  "ri",  "mo",  "sen", "ta",  "lo", "vi",
                                             "ne",  "dra", "ul",  "es",  "tor", "am", "pi",
                                             "quo", "shi", "ber", "gan", "ix",  "ye"};
    std::vector<std::string> words;
    for (int w = 0; w < 600; ++w) {
        std::string word;
        for (int s = 0, count = 1 + static_cast<int>(random() % 3); s < count; ++s) {
            word += kSyllables[random() % 20];
        }
        words.push_back(word);
    }
    static const char* const kTypes[] = {"uint32", "float", "string", "bool", "key"};
    std::geometric_distribution<int> common(0.02);
    auto word = [&] { return words[static_cast<size_t>(std::min(common(random), 599))]; };
    std::string text;
    while (text.size() < (1 << 20)) {
        const int kind = static_cast<int>(random() % 4);
        if (kind < 3) {
            text += "  <Property name=\"" + word() + words[random() % 60] + "\" type=\"" +
                    kTypes[random() % 5] + "\" value=\"" +
                    std::to_string(random() % (kind == 0 ? 100 : 4000000000u)) + "\"/>\r\n";
        } else {
            text += "  <!-- ";
            for (int w = 0, count = 5 + static_cast<int>(random() % 20); w < count; ++w) {
                text += word() + (w + 1 < count ? " " : ". -->\r\n");
            }
        }
    }
    return Bytes(text.begin(), text.begin() + (1 << 20));
}

enum eKind { kTexture, kFloats, kText, kMixed };
enum eShape { kWhole, kRecords };

struct cPiece {
    const uint8_t* data;
    size_t size;
    Bytes ours;
    Bytes zlib;
};

// The pieces of one kind and shape, with their compressed forms for the reading benchmarks.
struct cCorpus {
    std::vector<cPiece> pieces;
    size_t bytes = 0;
    size_t largest = 0;
};

const Bytes& Source(eKind kind) {
    static const Bytes kSources[] = {Texture(), Floats(), Text()};
    return kSources[kind];
}

Bytes CompressOurs(const uint8_t* data, size_t size, int32_t quick) {
    Bytes stream(size * 15 / 10 + 1020);
    stream.resize(encoderef(data, static_cast<uint32_t>(size), stream.data(), &quick));
    return stream;
}

Bytes CompressZlib(const uint8_t* data, size_t size, int level) {
    uLongf length = compressBound(size);
    Bytes out(length);
    if (compress2(out.data(), &length, data, size, level) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    out.resize(length);
    return out;
}

const cCorpus& Corpus(eKind kind, eShape shape) {
    static cCorpus corpora[4][2];
    cCorpus& corpus = corpora[kind][shape];
    if (!corpus.pieces.empty()) {
        return corpus;
    }
    for (int k = kTexture; k <= kText; ++k) {
        if (kind != kMixed && k != kind) {
            continue;
        }
        const Bytes& source = Source(static_cast<eKind>(k));
        const size_t step = shape == kWhole ? source.size() : kRecordSize;
        for (size_t offset = 0; offset < source.size(); offset += step) {
            cPiece piece{source.data() + offset, std::min(step, source.size() - offset), {}, {}};
            piece.ours = CompressOurs(piece.data, piece.size, piece.size > kQuickAbove ? 1 : 0);
            piece.zlib = CompressZlib(piece.data, piece.size, 6);
            corpus.bytes += piece.size;
            corpus.largest = std::max(corpus.largest, piece.size);
            corpus.pieces.push_back(std::move(piece));
        }
    }
    return corpus;
}

void Report(benchmark::State& state, const cCorpus& corpus, size_t compressed) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.bytes));
    state.counters["compressed"] = static_cast<double>(compressed);
    state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(corpus.bytes);
}

const cCorpus& CorpusOf(const benchmark::State& state) {
    return Corpus(static_cast<eKind>(state.range(0)), static_cast<eShape>(state.range(1)));
}

void CompressFast(benchmark::State& state, int32_t quick) {
    const cCorpus& corpus = CorpusOf(state);
    Bytes out(corpus.largest * 15 / 10 + 1024);
    size_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        for (const cPiece& piece : corpus.pieces) {
            compressed += encoderef(piece.data, static_cast<uint32_t>(piece.size), out.data(), &quick);
        }
        benchmark::ClobberMemory();
    }
    Report(state, corpus, compressed);
}

void BM_CompressFull(benchmark::State& state) {
    CompressFast(state, 0);
}

void BM_CompressQuick(benchmark::State& state) {
    CompressFast(state, 1);
}

void CompressZlibLevel(benchmark::State& state, int level) {
    const cCorpus& corpus = CorpusOf(state);
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK) {
        state.SkipWithError("deflateInit failed");
        return;
    }
    Bytes out(compressBound(corpus.largest));
    size_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        for (const cPiece& piece : corpus.pieces) {
            deflateReset(&stream);
            stream.next_in = const_cast<Bytef*>(piece.data);
            stream.avail_in = static_cast<uInt>(piece.size);
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
                state.SkipWithError("deflate failed");
                break;
            }
            compressed += stream.total_out;
        }
        benchmark::ClobberMemory();
    }
    deflateEnd(&stream);
    Report(state, corpus, compressed);
}

void BM_CompressZlib6(benchmark::State& state) {
    CompressZlibLevel(state, 6);
}

void BM_CompressZlib1(benchmark::State& state) {
    CompressZlibLevel(state, 1);
}

void BM_CompressLZ4(benchmark::State& state) {
    const cCorpus& corpus = CorpusOf(state);
    Bytes out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(corpus.largest))));
    size_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        for (const cPiece& piece : corpus.pieces) {
            compressed += static_cast<size_t>(LZ4_compress_default(
                reinterpret_cast<const char*>(piece.data), reinterpret_cast<char*>(out.data()),
                static_cast<int>(piece.size), static_cast<int>(out.size())));
        }
        benchmark::ClobberMemory();
    }
    Report(state, corpus, compressed);
}

// An output buffer `misalignment` bytes past a 64-byte boundary.
class cOutput {
public:
    cOutput(size_t size, size_t misalignment) : mBytes(size + 128) {
        const auto address = reinterpret_cast<uintptr_t>(mBytes.data());
        mStart = mBytes.data() + ((64 - address % 64) % 64) + misalignment;
    }
    uint8_t* Start() const { return mStart; }

private:
    Bytes mBytes;
    uint8_t* mStart;
};

void BM_DecompressFast(benchmark::State& state) {
    const cCorpus& corpus = CorpusOf(state);
    const cOutput out(corpus.largest, static_cast<size_t>(state.range(2)));
    for (const cPiece& piece : corpus.pieces) {
        if (decoderef(piece.ours.data(), static_cast<uint32_t>(piece.ours.size()), nullptr, out.Start(),
                      static_cast<uint32_t>(piece.size)) != static_cast<int32_t>(piece.size) ||
            std::memcmp(out.Start(), piece.data, piece.size) != 0) {
            state.SkipWithError("the stream did not expand to its input");
            return;
        }
    }
    for (auto _ : state) {
        for (const cPiece& piece : corpus.pieces) {
            benchmark::DoNotOptimize(decoderef(piece.ours.data(), static_cast<uint32_t>(piece.ours.size()),
                                               nullptr, out.Start(), static_cast<uint32_t>(piece.size)));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.bytes));
}

void BM_DecompressZlib(benchmark::State& state) {
    const cCorpus& corpus = CorpusOf(state);
    const cOutput out(corpus.largest, static_cast<size_t>(state.range(2)));
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        state.SkipWithError("inflateInit failed");
        return;
    }
    for (auto _ : state) {
        for (const cPiece& piece : corpus.pieces) {
            inflateReset(&stream);
            stream.next_in = const_cast<Bytef*>(piece.zlib.data());
            stream.avail_in = static_cast<uInt>(piece.zlib.size());
            stream.next_out = out.Start();
            stream.avail_out = static_cast<uInt>(piece.size);
            if (inflate(&stream, Z_FINISH) != Z_STREAM_END) {
                state.SkipWithError("inflate failed");
                break;
            }
        }
        benchmark::ClobberMemory();
    }
    inflateEnd(&stream);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.bytes));
}

void CompressionArguments(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"kind", "shape"});
    for (int kind = kTexture; kind <= kMixed; ++kind) {
        for (int shape = kWhole; shape <= kRecords; ++shape) {
            benchmark->Args({kind, shape});
        }
    }
    benchmark->Unit(benchmark::kMillisecond);
}

// Every kind aligned; the mixed corpus also misaligned by 1 and 16 bytes.
void DecompressionArguments(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"kind", "shape", "misaligned"});
    for (int kind = kTexture; kind <= kMixed; ++kind) {
        for (int shape = kWhole; shape <= kRecords; ++shape) {
            for (int misalignment : {0, 1, 16}) {
                if (misalignment == 0 || kind == kMixed) {
                    benchmark->Args({kind, shape, misalignment});
                }
            }
        }
    }
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CompressFull)->Apply(CompressionArguments);
BENCHMARK(BM_CompressQuick)->Apply(CompressionArguments);
BENCHMARK(BM_CompressZlib6)->Apply(CompressionArguments);
BENCHMARK(BM_CompressZlib1)->Apply(CompressionArguments);
BENCHMARK(BM_CompressLZ4)->Apply(CompressionArguments);
BENCHMARK(BM_DecompressFast)->Apply(DecompressionArguments);
BENCHMARK(BM_DecompressZlib)->Apply(DecompressionArguments);

} // namespace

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
