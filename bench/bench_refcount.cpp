// AddRef/Release pairs on the thread-aware interface base against the bare atomic pair a hand-written
// reference count would use. "shared" runs every thread on one object (the count's cache line bounces
// between cores); "private" gives each thread an object of its own.
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "framework/KJUnknown.h"

namespace {

class cBenchObject : public cKJUnknownMT {};

struct alignas(64) PaddedCounter {
    std::atomic<uint32_t> count{1};
};

cIVXUnknown* SharedObject() {
    static cBenchObject* const sObject = [] {
        auto* object = new cBenchObject();
        object->AddRef();
        return object;
    }();
    return sObject;
}

PaddedCounter& SharedCounter() {
    static PaddedCounter sCounter;
    return sCounter;
}

void RunUnknownPairs(benchmark::State& state, cIVXUnknown* object) {
    benchmark::DoNotOptimize(object);
    for (auto _ : state) {
        object->AddRef();
        benchmark::DoNotOptimize(object->Release());
    }
    state.SetItemsProcessed(state.iterations());
}

void RunAtomicPairs(benchmark::State& state, std::atomic<uint32_t>& count) {
    for (auto _ : state) {
        count.fetch_add(1, std::memory_order_relaxed);
        // A real count tests the result of its decrement.
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::abort();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UnknownMT_Shared(benchmark::State& state) {
    RunUnknownPairs(state, SharedObject());
}

void BM_Atomic_Shared(benchmark::State& state) {
    RunAtomicPairs(state, SharedCounter().count);
}

void BM_UnknownMT_Private(benchmark::State& state) {
    auto* object = new cBenchObject();
    object->AddRef();
    RunUnknownPairs(state, object);
    object->Release();
}

void BM_Atomic_Private(benchmark::State& state) {
    PaddedCounter counter;
    RunAtomicPairs(state, counter.count);
}

} // namespace

BENCHMARK(BM_UnknownMT_Shared)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Atomic_Shared)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_UnknownMT_Private)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Atomic_Private)->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK_MAIN();
