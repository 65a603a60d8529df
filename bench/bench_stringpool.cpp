// The scene graph's string pool and its counted handle references against the containers a program would
// use in their place.
//
// HandleFromString over 10,000 resource-like names (4 to 40 bytes): hits look every name up in a full
// pool; misses enter every name into an empty one (a miss makes the entry). The peers do the same with
// std::unordered_map<std::string, uint32_t> given a std::string made per call, and absl::flat_hash_map
// looked up with a string view (Abseil's own). Copying and destroying handle references is measured against
// copying and destroying std::shared_ptr<const std::string>, one at a time and over 10,000 distinct entries.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>
#include <benchmark/benchmark.h>

#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/module/VXSGSystemService.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using nVXSceneGraph::cIStringPool;
using nVXSceneGraph::cStringPool;

constexpr size_t kNameCount = 10000;

const std::vector<std::string>& Names() {
    static const std::vector<std::string> sNames = [] {
        std::mt19937 random(20220623);
        std::uniform_int_distribution<size_t> length(4, 40);
        const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789_-";
        std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
        std::unordered_map<std::string, bool> seen;
        std::vector<std::string> names;
        while (names.size() < kNameCount) {
            std::string name(length(random), ' ');
            for (char& byte : name) {
                byte = alphabet[letter(random)];
            }
            if (seen.emplace(name, true).second) {
                names.push_back(name);
            }
        }
        return names;
    }();
    return sNames;
}

// The names in a shuffled order, as the callers' texts, so that look-ups do not walk memory in the order
// the entries were made.
const std::vector<const char*>& LookUpOrder() {
    static const std::vector<const char*> sOrder = [] {
        std::vector<const char*> order;
        for (const std::string& name : Names()) {
            order.push_back(name.c_str());
        }
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        return order;
    }();
    return sOrder;
}

// The three tables behind one face: Enter finds or makes a name's entry, Find finds one that is there.
struct tPoolTable {
    tPoolTable() { pool.Init(); }
    uint32_t Enter(const char* name) { return pool.HandleFromString(name, cIStringPool::kCaseSensitive); }
    uint32_t Find(const char* name) { return Enter(name); }

    cStringPool pool;
};

struct tStdTable {
    uint32_t Enter(const char* name) {
        return map.try_emplace(std::string(name), static_cast<uint32_t>(map.size())).first->second;
    }
    uint32_t Find(const char* name) { return map.find(std::string(name))->second; }

    std::unordered_map<std::string, uint32_t> map;
};

struct tAbslTable {
    uint32_t Enter(const char* name) {
        const absl::string_view text(name);
        auto found = map.find(text);
        if (found == map.end()) {
            found = map.emplace(std::string(text), static_cast<uint32_t>(map.size())).first;
        }
        return found->second;
    }
    uint32_t Find(const char* name) { return map.find(absl::string_view(name))->second; }

    absl::flat_hash_map<std::string, uint32_t> map;
};

template <typename Table> void BM_Hits(benchmark::State& state) {
    Table table;
    for (const std::string& name : Names()) {
        table.Enter(name.c_str());
    }
    for (auto _ : state) {
        for (const char* name : LookUpOrder()) {
            benchmark::DoNotOptimize(table.Find(name));
        }
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}

template <typename Table> void BM_Misses(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<Table>();
        state.ResumeTiming();
        for (const char* name : LookUpOrder()) {
            benchmark::DoNotOptimize(table->Enter(name));
        }
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}

// Handle references reach the pool through the scene-graph system service, as in the program.
void StartSystem() {
    static const bool sStarted = [] {
        static auto* framework = new vx::testing::FakeFrameWork();
        auto* system = new nVXSceneGraph::cSceneGraphSystem();
        framework->AddSystemService(system);
        system->Init();
        return nKJSceneGraph::StringPool() == cStringPool::Instance();
    }();
    if (!sStarted) {
        std::abort();
    }
}

void BM_HandleRef_CopyDestroy(benchmark::State& state) {
    StartSystem();
    const nKJSceneGraph::cStringHandleRef held(LookUpOrder()[0], nKJSceneGraph::kPoolAsWritten);
    for (auto _ : state) {
        nKJSceneGraph::cStringHandleRef copy(held);
        benchmark::DoNotOptimize(&copy);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SharedPtr_CopyDestroy(benchmark::State& state) {
    const auto held = std::make_shared<const std::string>(LookUpOrder()[0]);
    for (auto _ : state) {
        std::shared_ptr<const std::string> copy(held);
        benchmark::DoNotOptimize(&copy);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HandleRef_CopyDestroyMany(benchmark::State& state) {
    StartSystem();
    std::vector<nKJSceneGraph::cStringHandleRef> held;
    for (const char* name : LookUpOrder()) {
        held.emplace_back(name, nKJSceneGraph::kPoolAsWritten);
    }
    for (auto _ : state) {
        std::vector<nKJSceneGraph::cStringHandleRef> copies(held);
        benchmark::DoNotOptimize(copies.data());
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}

void BM_SharedPtr_CopyDestroyMany(benchmark::State& state) {
    std::vector<std::shared_ptr<const std::string>> held;
    for (const char* name : LookUpOrder()) {
        held.push_back(std::make_shared<const std::string>(name));
    }
    for (auto _ : state) {
        std::vector<std::shared_ptr<const std::string>> copies(held);
        benchmark::DoNotOptimize(copies.data());
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}

BENCHMARK_TEMPLATE(BM_Hits, tPoolTable);
BENCHMARK_TEMPLATE(BM_Hits, tStdTable);
BENCHMARK_TEMPLATE(BM_Hits, tAbslTable);
BENCHMARK_TEMPLATE(BM_Misses, tPoolTable);
BENCHMARK_TEMPLATE(BM_Misses, tStdTable);
BENCHMARK_TEMPLATE(BM_Misses, tAbslTable);
BENCHMARK(BM_HandleRef_CopyDestroy);
BENCHMARK(BM_SharedPtr_CopyDestroy);
BENCHMARK(BM_HandleRef_CopyDestroyMany);
BENCHMARK(BM_SharedPtr_CopyDestroyMany);

} // namespace

BENCHMARK_MAIN();
