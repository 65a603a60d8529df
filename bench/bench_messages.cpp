// Sending one message through the second-generation server to N registered targets (taking the current
// receiver table without a lock, one reference per target for the send, the removal check, one DoMessage
// each) against calling N std::function callbacks from a std::vector with the same message. Items are sends.
#include <cstdint>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/KJAutoRefCount.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJUnknown.h"
#include "framework/VXMessageServer2.h"

namespace {

// The message and the registrations must carry the same type, or the server would have no target
// to call for it. It must also be non-zero, because the receivers count only such messages.
constexpr uint32_t kBenchType = 0x7E57B005;

// The three reference-counting and interface functions are passed on to cKJUnknown, so calls made
// through the message-target interface reach the same count.
class cCountingTarget : public cIVXMessageTarget2, public cKJUnknown {
public:
    // The counter is borrowed, not owned, and shared by all targets of a run; it has to outlive
    // them.
    explicit cCountingTarget(uint64_t* received) : mReceived(received) {}

    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cIVXMessage2* message) override {
        *mReceived += message->GetType() != 0;
        return true;
    }

private:
    uint64_t* mReceived;
};

cKJAutoRefCount<cIVXMessage2> BenchMessage() {
    auto* message = new cKJMessage2Standard();
    message->SetType(kBenchType);
    return cKJAutoRefCount<cIVXMessage2>(message);
}

void BM_SendThroughServer(benchmark::State& state) {
    const auto targetCount = static_cast<int>(state.range(0));
    uint64_t received = 0;
    cKJAutoRefCount<cVXMessageServer2> server(new cVXMessageServer2());
    std::vector<cKJAutoRefCount<cCountingTarget>> targets;
    for (int i = 0; i < targetCount; ++i) {
        // This vector keeps a reference to every target, so each can still be named when it is
        // unregistered after the timed loop.
        targets.emplace_back(new cCountingTarget(&received));
        server->AddNotification(targets.back(), kBenchType);
    }
    cKJAutoRefCount<cIVXMessage2> message = BenchMessage();
    for (auto _ : state) {
        server->MessageSend(message);
    }
    benchmark::DoNotOptimize(received);
    // With 100 targets one item stands for 100 DoMessage calls, so rates for different arguments
    // do not compare as calls.
    state.SetItemsProcessed(state.iterations());
    for (auto& target : targets) {
        server->RemoveNotification(target, kBenchType);
    }
}

void BM_CallStdFunctions(benchmark::State& state) {
    const auto targetCount = static_cast<int>(state.range(0));
    uint64_t received = 0;
    std::vector<std::function<bool(cIVXMessage2*)>> callbacks;
    for (int i = 0; i < targetCount; ++i) {
        // The body does the same test and addition as DoMessage, which leaves the way of reaching
        // the receiver as the difference measured.
        callbacks.emplace_back([&received](cIVXMessage2* message) {
            received += message->GetType() != 0;
            return true;
        });
    }
    cKJAutoRefCount<cIVXMessage2> message = BenchMessage();
    for (auto _ : state) {
        for (const auto& callback : callbacks) {
            callback(message);
        }
        // Makes the compiler treat the counter as read and written after each pass, so the
        // additions of several passes cannot be merged.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(received);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_SendThroughServer)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_CallStdFunctions)->Arg(1)->Arg(10)->Arg(100);

BENCHMARK_MAIN();
