// Material pieces against their peers, in one run:
// - interning 100,000 shader controllers, half of them equal to earlier ones, in the shader component
//   registry against a std::unordered_set with the same hash and equality;
// - ParameterValue over a 20-parameter material definition against std::map<std::string,
//   std::string>::find on the same texts.
// Each runs five times and reports its mean and median, as the machine is shared.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/materials/VXSGShaderComponentRegistry.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace {

using namespace nVXSceneGraph;

constexpr uint32_t kControllers = 100000;

// Borrows the ID of an existing controller interface, so the shared controller template has an
// interface ID to work with.
class cIBenchController : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kFFDepthOffset;
};

// A controller whose whole state is one number. Equal numbers give equal hashes and compare equal,
// which is what both the registry and the set need to recognise a duplicate.
class cBenchController : public cShaderControllerT<cIBenchController> {
public:
    explicit cBenchController(uint32_t config) : mConfig(config) {}

protected:
    uint32_t HashState() const override { return mConfig; }
    bool IsEqualToT(const cIBenchController* other) const override {
        // The cast is unchecked. It holds as long as cBenchController is the only class that uses
        // this interface here.
        return static_cast<const cBenchController*>(other)->mConfig == mConfig;
    }

private:
    uint32_t mConfig;
};

// 100,000 validated controllers: the first half distinct, the second half repeating the first.
std::vector<cKJAutoRefCount<cBenchController>> MakeControllers() {
    std::vector<cKJAutoRefCount<cBenchController>> controllers;
    controllers.reserve(kControllers);
    for (uint32_t i = 0; i < kControllers; ++i) {
        // 7919 shares no factor with 50,000, so the second half runs through every config of the
        // first exactly once, in scattered order: i = 50,000 gives 0, 50,001 gives 7919 and 50,002
        // gives 15,838. The largest product, 99,999 * 7919 = 791,892,081, still fits in 32 bits.
        const uint32_t config = i < kControllers / 2 ? i : (i * 7919) % (kControllers / 2);
        controllers.emplace_back(new cBenchController(config));
        // Passes a null device, as these controllers hold nothing but their number.
        controllers.back()->InitDeviceResourcesAndValidate(nullptr, cRenderShaderContext(), true, false);
    }
    return controllers;
}

void BM_RegistryInterning(benchmark::State& state) {
    const auto controllers = MakeControllers();
    cShaderComponentRegistry registry;
    for (auto _ : state) {
        for (const auto& controller : controllers) {
            void* out = nullptr;
            // For a repeated config, `out` is the equal controller registered earlier, not the one
            // passed in. It comes with a reference, which the next line gives back; otherwise the
            // counts would grow on every pass.
            registry.RegisterShaderComponent(controller, cIShaderController::kIID, &out);
            static_cast<cIShaderController*>(out)->Release();
        }
        benchmark::DoNotOptimize(registry.NumComponents());
        // Empties the registry so that each iteration again has 50,000 new controllers and 50,000
        // duplicates. Without it, later iterations would measure nothing but duplicates. The
        // clearing is timed, as it is for the set.
        registry.Clear(true);
    }
    state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_RegistryInterning)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// This and the equality below forward to the component's own methods, so the two containers differ
// in their structure and not in how they compare.
struct cHashComponent {
    size_t operator()(const cIShaderComponent* component) const { return component->Hash(); }
};
struct cEqualComponent {
    bool operator()(const cIShaderComponent* a, const cIShaderComponent* b) const { return a->IsEqualTo(b); }
};

void BM_UnorderedSetInterning(benchmark::State& state) {
    const auto controllers = MakeControllers();
    // Holds plain pointers. The controllers are owned by the vector above, which is declared first
    // and therefore destroyed after the set.
    std::unordered_set<cIShaderComponent*, cHashComponent, cEqualComponent> set;
    for (auto _ : state) {
        for (const auto& controller : controllers) {
            auto [used, inserted] = set.insert(static_cast<cIShaderComponent*>(controller));
            // An insertion that fails leaves `used` at the equal component already present, so the
            // code below hands out the shared one in both cases, and only a new one is marked as
            // registered.
            if (inserted) {
                (*used)->SetIsRegistered(true);
            }
            // QueryInterface and Release repeat the reference traffic of the registry's hand-out,
            // so the set is not given less work.
            void* out = nullptr;
            (*used)->QueryInterface(cIShaderController::kIID, &out);
            static_cast<cIShaderController*>(out)->Release();
        }
        benchmark::DoNotOptimize(set.size());
        // The marks are removed while the set still lists its components; after clear() they could
        // no longer be found from here, and the next pass would start with marked controllers.
        for (cIShaderComponent* component : set) {
            component->SetIsRegistered(false);
        }
        set.clear();
    }
    state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_UnorderedSetInterning)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Twenty parameter names and values as a material script gives them.
std::vector<std::pair<std::string, std::string>> Parameters() {
    std::vector<std::pair<std::string, std::string>> parameters;
    const char* stems[] = {"diffuse", "specular", "emissive", "ambient", "texture", "bump", "alpha", "stage",
                           "blend", "shininess"};
    // Ten stems with two parameters each make the twenty: "diffuse" gives diffuseCoef =
    // "0.5,0.5,1" and diffuseName = "diffuse_map".
    for (const char* stem : stems) {
        parameters.emplace_back(std::string(stem) + "Coef", "0.5,0.5,1");
        parameters.emplace_back(std::string(stem) + "Name", std::string(stem) + "_map");
    }
    return parameters;
}

void UseProcessPool() {
    // The static runs the start-up once, however often the benchmark function is entered for its
    // repetitions.
    static const bool sStarted = [] {
        cStringPool* pool = cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        return pool->Init();
    }();
    (void)sStarted;
}

void BM_DefinitionParameterValue(benchmark::State& state) {
    // Comes before the definition is made, so the pool is in place when the names and values are
    // set.
    UseProcessPool();
    const auto parameters = Parameters();
    cKJAutoRefCount<cMaterialDefinition> definition(new cMaterialDefinition());
    for (const auto& [name, value] : parameters) {
        definition->SetParameter(name.c_str(), value.c_str());
    }
    for (auto _ : state) {
        // Looks up each name that was set, so there are only hits, and one iteration counts as 20
        // items.
        for (const auto& parameter : parameters) {
            benchmark::DoNotOptimize(definition->ParameterValue(parameter.first.c_str()));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(parameters.size()));
}
BENCHMARK(BM_DefinitionParameterValue)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StdMapFind(benchmark::State& state) {
    const auto parameters = Parameters();
    std::map<std::string, std::string> map(parameters.begin(), parameters.end());
    for (auto _ : state) {
        for (const auto& parameter : parameters) {
            // Searches with the ready std::string, so no temporary string is built per look-up and
            // the time is that of the tree search.
            benchmark::DoNotOptimize(map.find(parameter.first));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(parameters.size()));
}
BENCHMARK(BM_StdMapFind)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
