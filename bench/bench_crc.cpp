// CRC-32 of the hash functions against zlib's crc32 on the same buffers. zlib computes the reflected
// CRC-32 of a different polynomial, but it is the same class of table-driven algorithm, so its rate is
// the yardstick. Every benchmark reports bytes processed.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "files/KJHash.h"

namespace {

std::vector<uint8_t> MakeBuffer(size_t size) {
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(42);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

void BM_KJHashCRC32(benchmark::State& state) {
    const std::vector<uint8_t> bytes = MakeBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uint32_t crc = nKJHash::CRC32(bytes.data(), static_cast<uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibCRC32(benchmark::State& state) {
    const std::vector<uint8_t> bytes = MakeBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uLong crc = crc32(0L, bytes.data(), static_cast<uInt>(bytes.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Short names, the common case of resource keys.
void BM_KJHashCRC32Text(benchmark::State& state) {
    const char* const kName = "CharacterEditor_TopsFemaleShirtCasual";
    for (auto _ : state) {
        uint32_t crc = nKJHash::CRC32(kName, nKJHash::kFoldCase);
        benchmark::DoNotOptimize(crc);
    }
}

} // namespace

BENCHMARK(BM_KJHashCRC32)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_ZlibCRC32)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_KJHashCRC32Text);

BENCHMARK_MAIN();
