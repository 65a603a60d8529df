// A change of a watched rendering property whose reaction only lets the replacement render strategy make
// its surfaces again ("useTurboRect"), delivered to the configuration targets through the real property
// manager, against its bound: the same manager's SetValue of a key nobody watches, in one run. The watched
// change should reach at least 0.5 of the bound's speed.

#include <benchmark/benchmark.h>

#include "family/config/QVConfigTargets.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "testing/VXFakeFrameWork.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

using tKey = ibasic_string<char>;

// The framework with the global property set and the targets watching their eleven keys, for the whole run.
struct Setup {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXPropertyManager> properties;
    cKJAutoRefCount<cQVConfigTargets> targets;
    bool ok = false;

    Setup() {
        KJ::ResetServiceCaches();
        properties = new cVXPropertyManager();
        if (!framework.AddSystemService(properties)) {
            return;
        }
        targets = new cQVConfigTargets();
        targets->Init();
        targets->RegisterProperties();
        properties->SetValue(tKey("unwatchedRenderingKey"), AnyBoolean(false));
        ok = targets->Registered();
    }
    ~Setup() {
        if (targets != nullptr) {
            targets->Shutdown();
        }
        framework.RemoveSystemService(properties);
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void Toggle(benchmark::State& run, const char* name) {
    Setup& setup = TheSetup();
    if (!setup.ok) {
        run.SkipWithError("the property manager or the targets could not be set up");
        return;
    }
    const tKey key(name);
    const AnyBoolean on(true);
    const AnyBoolean off(false);
    bool state = false;
    for (auto _ : run) {
        state = !state;
        benchmark::DoNotOptimize(setup.properties->SetValue(key, state ? on : off));
    }
    run.SetItemsProcessed(static_cast<int64_t>(run.iterations()));
}

void BM_WatchedChange(benchmark::State& run) {
    Toggle(run, "useTurboRect");
}

void BM_UnwatchedSetValue(benchmark::State& run) {
    Toggle(run, "unwatchedRenderingKey");
}

} // namespace

BENCHMARK(BM_WatchedChange);
BENCHMARK(BM_UnwatchedSetValue);

BENCHMARK_MAIN();
