// Notification delivery of behaviour objects against libsigc++ signals with the same number of slots, and
// the cost of a notification nobody listens to against an empty out-of-line virtual call.
#include <benchmark/benchmark.h>

#include <sigc++/sigc++.h>

#include <memory>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXEventSystemService.h"
#include "testing/VXFakeFrameWork.h"

using namespace nVXEvent;

// The peer: a virtual call of the same shape to a function that does nothing, defined out of line. The
// classes have external linkage, so the compiler cannot see the whole hierarchy and must call through the
// table.
class cIEmpty {
public:
    virtual ~cIEmpty() = default;
    virtual void Call(uint32_t attribute, uint32_t index, const cIEventHeader& body) = 0;
};
class cEmpty : public cIEmpty {
public:
    void Call(uint32_t attribute, uint32_t index, const cIEventHeader& body) override;
};
[[gnu::noinline]] void cEmpty::Call(uint32_t, uint32_t, const cIEventHeader&) {
    asm volatile("");
}

namespace {

constexpr uint32_t kAttribute = 0x1B637482;
constexpr uint32_t kTargetAttribute = 0x5B63748B;

// A framework with the event system service, for the whole run.
void EnsureEventSystem() {
    static vx::testing::FakeFrameWork* sFramework = [] {
        auto* framework = new vx::testing::FakeFrameWork();
        cKJAutoRefCount<cIVXSystemService> service(new cEventSystemService());
        framework->AddSystemService(service);
        return framework;
    }();
    (void)sFramework;
}

class cSender : public cAbstractBehaviorTypeT<cIAbstractBehaviorType, cRefSingleThreaded> {};

// Counts what it receives; the same work as a sigc++ slot below.
class cTarget : public cAbstractBehaviorTypeT<cIAbstractBehaviorType, cRefSingleThreaded> {
public:
    void HandleNotification(uint32_t attribute, uint32_t index, const cIEventHeader& body,
                            cIAbstractBehaviorType* sender) override {
        if (attribute == kTargetAttribute) {
            mReceived += index + 1;
            return;
        }
        cAbstractBehaviorTypeT::HandleNotification(attribute, index, body, sender);
    }
    uint64_t mReceived = 0;
};

class cSlotTarget : public sigc::trackable {
public:
    void OnEvent(uint32_t attribute, uint32_t index, const cIEventHeader&) {
        if (attribute == kAttribute) {
            mReceived += index + 1;
        }
    }
    uint64_t mReceived = 0;
};

void BM_SendNotification(benchmark::State& state) {
    EnsureEventSystem();
    const int count = static_cast<int>(state.range(0));
    cKJAutoRefCount<cSender> sender(new cSender());
    std::vector<cKJAutoRefCount<cTarget>> targets;
    for (int i = 0; i < count; ++i) {
        targets.emplace_back(new cTarget());
        sender->ConnectTarget(kAttribute, targets.back(), kTargetAttribute);
    }
    cIAbstractBehaviorType* source = sender;
    benchmark::DoNotOptimize(source);
    const cScalarEventFloat body(1.0f);
    for (auto _ : state) {
        source->SendNotification(kAttribute, 0, body);
    }
    uint64_t received = 0;
    for (const auto& target : targets) {
        received += target->mReceived;
    }
    benchmark::DoNotOptimize(received);
    state.SetItemsProcessed(state.iterations() * count);
    sender = nullptr;
}

void BM_SigcSignalEmit(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    sigc::signal<void, uint32_t, uint32_t, const cIEventHeader&> emitter;
    std::vector<std::unique_ptr<cSlotTarget>> targets;
    for (int i = 0; i < count; ++i) {
        targets.push_back(std::make_unique<cSlotTarget>());
        emitter.connect(sigc::mem_fun(*targets.back(), &cSlotTarget::OnEvent));
    }
    const cScalarEventFloat body(1.0f);
    for (auto _ : state) {
        emitter.emit(kAttribute, 0, body);
    }
    uint64_t received = 0;
    for (const auto& target : targets) {
        received += target->mReceived;
    }
    benchmark::DoNotOptimize(received);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_SendNotificationUnconnected(benchmark::State& state) {
    EnsureEventSystem();
    cKJAutoRefCount<cSender> sender(new cSender());
    cIAbstractBehaviorType* source = sender;
    const cScalarEventFloat body(1.0f);
    for (auto _ : state) {
        // The compiler may not know the class behind the pointer, as with a real caller.
        benchmark::DoNotOptimize(source);
        source->SendNotification(kAttribute, 0, body);
    }
}

void BM_EmptyVirtualCall(benchmark::State& state) {
    cEmpty empty;
    cIEmpty* callee = &empty;
    const cScalarEventFloat body(1.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(callee);
        callee->Call(kAttribute, 0, body);
    }
}

} // namespace

BENCHMARK(BM_SendNotification)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_SigcSignalEmit)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_SendNotificationUnconnected);
BENCHMARK(BM_EmptyVirtualCall);

BENCHMARK_MAIN();
