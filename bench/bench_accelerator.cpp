// The key-accelerator table's ProcessAccelerator on key messages against a table of 200 entries, against
// std::map<uint32_t, cVXMessage>::find of the same built keys (the bound: the table is that map with the
// key built from the message). The table runs without a message server, so nothing is sent and the two do
// the same work; a second form sends every hit through a real first-generation server with one target.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

#include "framework/KJUnknown.h"
#include "framework/VXMessageServer.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/core/KJWinKeyAccelerator.h"

namespace {

constexpr uint32_t kEntries = 200;
constexpr uint32_t kMessages = 1024;

// 200 keys: letters and digits with each of the modifier sets, some on release.
std::vector<uint32_t> EntryKeys() {
    std::vector<uint32_t> keys;
    const uint32_t modifiers[] = {0, 0x10000, 0x20000, 0x30000, 0x40000, 0x10000000};
    for (uint32_t vk = 0x30; keys.size() < kEntries; ++vk) {
        for (uint32_t modifier : modifiers) {
            if (keys.size() < kEntries) {
                keys.push_back(vk | modifier);
            }
        }
    }
    return keys;
}

// Key-down and key-up messages over the same keys, about half of them with an entry, some with mouse
// buttons held.
std::vector<cVXMessage> KeyMessages() {
    std::mt19937 random(7);
    std::vector<cVXMessage> messages;
    for (uint32_t i = 0; i < kMessages; ++i) {
        const uint32_t vk = 0x30 + random() % 70;
        const uint32_t flags = (random() % 4) | ((random() % 4 == 0) ? 0x10 : 0);
        const uint32_t type = random() % 5 == 0 ? 6 : 5;
        messages.push_back({type, vk, flags, 0});
    }
    return messages;
}

void ProcessAccelerator(benchmark::State& state) {
    cKJAutoRefCount<cKJWinKeyAccelerator> table(new cKJWinKeyAccelerator());
    for (uint32_t key : EntryKeys()) {
        table->RegisterAccelerator(key, 0x7E570000 + key);
    }
    const std::vector<cVXMessage> messages = KeyMessages();
    uint64_t hits = 0;
    for (auto _ : state) {
        for (const cVXMessage& message : messages) {
            hits += table->ProcessAccelerator(message) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMessages);
}
BENCHMARK(ProcessAccelerator);

void StdMapFindOfBuiltKeys(benchmark::State& state) {
    std::map<uint32_t, cVXMessage> map;
    for (uint32_t key : EntryKeys()) {
        map.emplace(key, cVXMessage{0x7E570000 + key, 0, 0, 0});
    }
    std::vector<uint32_t> built;
    for (const cVXMessage& message : KeyMessages()) {
        built.push_back(cKJWinKeyAccelerator::MakeKey(uint32_t(message.mData1), uint32_t(message.mData2),
                                                      message.mType == 5));
    }
    uint64_t hits = 0;
    for (auto _ : state) {
        for (uint32_t key : built) {
            hits += map.find(key) != map.end() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMessages);
}
BENCHMARK(StdMapFindOfBuiltKeys);

// A target that counts what the server gives it.
class cCountingTarget : public cKJUnknown, public cIVXMessageTarget {
public:
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage&) override {
        ++count;
        return true;
    }
    uint64_t count = 0;
};

void ProcessAcceleratorThroughTheServer(benchmark::State& state) {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXMessageServer> server(new cVXMessageServer());
    framework.AddSystemService(server);
    cKJAutoRefCount<cCountingTarget> target(new cCountingTarget());
    cKJAutoRefCount<cKJWinKeyAccelerator> table(new cKJWinKeyAccelerator());
    table->Init();
    for (uint32_t key : EntryKeys()) {
        table->RegisterAccelerator(key, 0x7E57);
    }
    server->AddNotification(target, 0x7E57);
    const std::vector<cVXMessage> messages = KeyMessages();
    for (auto _ : state) {
        for (const cVXMessage& message : messages) {
            benchmark::DoNotOptimize(table->ProcessAccelerator(message));
        }
    }
    server->RemoveNotification(target, 0x7E57);
    table->Shutdown();
    state.SetItemsProcessed(int64_t(state.iterations()) * kMessages);
    state.counters["sent"] = double(target->count) / double(state.iterations());
}
BENCHMARK(ProcessAcceleratorThroughTheServer);

} // namespace

BENCHMARK_MAIN();
