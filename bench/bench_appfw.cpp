// Morphery's start-up hooks: the framework's sInit with the application object, whose three hooks add the
// twelve system services with the directory and logging set-up, chain the application's director and start
// it (the application-level services and every library director's own), against the same framework started
// with the COM object alone (the bound). Both applications refuse PreFrameWorkInit, so that sInit stops
// after the hooks: no service band runs, and the COM object is shut down again.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "app/core/application/JQAppFW.h"
#include "family/common/QVServiceAccessors.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXApp.h"
#include "framework/VXFrameworkObject.h"
#include "system/KJCmdLine.h"
#include "testing/VXTempHome.h"

namespace {

// The application with its folders in the benchmark's home, stopping before the service bands.
class BenchApp : public nPendra::cJQAppFW {
public:
    explicit BenchApp(std::string folder) : cJQAppFW(kServiceID, ""), mFolder(std::move(folder)) {}
    bool PreFrameWorkInit() override { return false; }

protected:
    void directory_accessor_set_base_dirs() override {
        mAppDir = mFolder;
        mGameDataDir = mFolder;
        mViewerDataDir = mFolder;
        mAppDataDir = mFolder;
    }

private:
    std::string mFolder;
};

class BareApp : public cVXApp {
public:
    BareApp() : cVXApp(0x0C3F4085, "") {}
    bool PreFrameWorkInit() override { return false; }
};

// Whether every service of `ids` was added.
bool HasServices(cVXFramework& framework, std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) {
        void* out = nullptr;
        if (!framework.GetSystemService(id, cIVXSystemService::kIID, &out)) {
            return false;
        }
        static_cast<cIVXSystemService*>(out)->Release();
    }
    return true;
}

// One sInit on a fresh framework with the application `make` returns; only sInit is timed. False when the
// services `expected` were not all added.
template <typename tMake>
bool StartOnce(benchmark::State& state, const tMake& make, std::initializer_list<uint32_t> expected) {
    state.PauseTiming();
    auto framework = std::make_unique<cVXFramework>();
    cVXFramework::sSetFrameWork(framework.get());
    auto app = make();
    cVXFramework::sSetApplication(app.get());
    state.ResumeTiming();
    cVXFramework::sInit(cKJCmdLine(""), true);
    state.PauseTiming();
    const bool complete = HasServices(*framework, expected);
    // The refused start-up ran no band, so there is nothing to shut down: the framework uninstalls itself.
    cVXFramework::mpApp = nullptr;
    framework.reset();
    KJ::ResetServiceCaches();
    // The next framework may take this one's address, under which the directory table is kept.
    QV::ResetServiceCaches();
    app.reset();
    state.ResumeTiming();
    return complete;
}

void ApplicationHooksWithTheDirectorsStart(benchmark::State& state) {
    vx::testing::TempHome home;
    const std::string folder = home.Path() + "/";
    for (auto _ : state) {
        // The twelve services' first and last, the console, and what the director's start adds: the
        // language manager, the project system, the scene factory and the window manager.
        if (!StartOnce(
                state, [&] { return std::make_unique<BenchApp>(folder); },
                {0x3AE4BEA3, 0xA76C78E7, 0x67780399, 0x441E5070, 0x0CA398CA, 0xECBF23D2, 0xA417445E})) {
            state.SkipWithError("a service of the start-up is missing");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(ApplicationHooksWithTheDirectorsStart)->Unit(benchmark::kMillisecond);

void FrameworkWithTheCOMObjectAlone(benchmark::State& state) {
    vx::testing::TempHome home;
    for (auto _ : state) {
        if (!StartOnce(state, [] { return std::make_unique<BareApp>(); }, {})) {
            state.SkipWithError("the bare start-up failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(FrameworkWithTheCOMObjectAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
