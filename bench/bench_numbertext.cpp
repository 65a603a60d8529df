// The locale-free number text functions against the standard library on the same values:
// KJFtoaEnglishA (24 exact decimals, the variant's text form) against std::to_chars in its shortest
// form and with 24 fixed decimals, and KJStrtodEnglishA against strtod and std::from_chars reading the
// shortest texts of the same values. Every benchmark counts one item per number.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/KJNumberText.h"

namespace {

constexpr size_t kValueCount = 4096;
constexpr int kDecimals = 24;
constexpr int kTextSize = 64;

// Values of the sizes that settings, scripts and property sets hold: fractions, small integers and
// measurements from 1e-3 to 1e6, both signs. A fixed sequence keeps them the same from run to run.
const std::vector<double>& Values() {
    static const std::vector<double> values = [] {
        std::vector<double> made;
        uint64_t state = 0x9E3779B97F4A7C15u;
        for (size_t i = 0; i < kValueCount; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
            const double exponent = static_cast<double>((state >> 3) % 10) - 3.0;
            double value = unit * std::pow(10.0, exponent);
            if (i % 4 == 1) {
                value = std::round(value);
            }
            made.push_back((state & 1) != 0 ? -value : value);
        }
        return made;
    }();
    return values;
}

const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (const double value : Values()) {
            char buffer[kTextSize];
            const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
            made.emplace_back(buffer, written.ptr);
        }
        return made;
    }();
    return texts;
}

void BM_KJFtoaEnglishA(benchmark::State& state) {
    char buffer[kTextSize];
    for (auto _ : state) {
        for (const double value : Values()) {
            benchmark::DoNotOptimize(KJFtoaEnglishA(value, buffer, kTextSize, kDecimals));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValueCount));
}
BENCHMARK(BM_KJFtoaEnglishA);

void BM_ToCharsShortest(benchmark::State& state) {
    char buffer[kTextSize];
    for (auto _ : state) {
        for (const double value : Values()) {
            benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, value));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValueCount));
}
BENCHMARK(BM_ToCharsShortest);

void BM_ToCharsFixed24(benchmark::State& state) {
    char buffer[kTextSize];
    for (auto _ : state) {
        for (const double value : Values()) {
            benchmark::DoNotOptimize(
                std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, kDecimals));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValueCount));
}
BENCHMARK(BM_ToCharsFixed24);

void BM_KJStrtodEnglishA(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : Texts()) {
            benchmark::DoNotOptimize(KJStrtodEnglishA(text.c_str(), nullptr));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValueCount));
}
BENCHMARK(BM_KJStrtodEnglishA);

void BM_Strtod(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : Texts()) {
            benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValueCount));
}
BENCHMARK(BM_Strtod);

void BM_FromChars(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : Texts()) {
            double value = 0;
            benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValueCount));
}
BENCHMARK(BM_FromChars);

} // namespace

BENCHMARK_MAIN();
