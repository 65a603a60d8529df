// The material manager's ShaderFromHandle, hitting over 100 materials x 10 render-shader contexts (1,000,000
// calls per iteration through the manager interface), against std::unordered_map look-ups of the same
// shaders keyed by the handle and the three context words. The shaders are made without a device (empty
// shaders), as only the look-up is measured. Each runs five times and reports its mean and median, as the
// machine is shared.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace {

using namespace nVXSceneGraph;

// One walk over all pairs takes 100 * 10 = 1,000 calls, so the 1,000,000 calls of an iteration go
// round the whole set 1,000 times.
constexpr uint32_t kMaterials = 100;
constexpr uint32_t kContexts = 10;
constexpr uint32_t kCalls = 1000000;

// Owns the parser and the manager, and holds the handles and contexts that both benchmarks index
// into.
struct tSetUp {
    cKJAutoRefCount<cMaterialParser> parser;
    cKJAutoRefCount<cMaterialManager> manager;
    std::vector<uint32_t> handles;
    std::vector<cRenderShaderContext> contexts;
};

// The manager with every material's shader made for every context.
tSetUp& SetUp() {
    // The static makes the set-up run once, on first use, and both benchmarks and all their
    // repetitions share it. The object is never deleted, so the parser and manager published in
    // the manager cache stay alive until the process ends.
    static tSetUp* const sSetUp = [] {
        auto* setUp = new tSetUp();
        cStringPool* pool = cStringPool::Instance();
        // The order matters for reading this: the string pool is published and started first, then
        // the parser, then the manager, and the materials come last because they go through all
        // three.
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        pool->Init();
        setUp->parser = new cMaterialParser();
        setUp->parser->Init(true);
        nKJSceneGraph::nManagerCache::gMaterialParser.store(setUp->parser);
        setUp->manager = new cMaterialManager();
        setUp->manager->Init();
        nKJSceneGraph::nManagerCache::gMaterialManager.store(setUp->manager);
        for (uint32_t c = 0; c < kContexts; ++c) {
            cRenderShaderContext context;
            // The transform counts 0, 3, ... 27 all differ, so the ten contexts are distinct
            // although the render type repeats after four: context 5 has 15 transforms and type 1,
            // the type that context 1 has too.
            context.SetNumTransforms(c * 3);
            context.SetViewerRenderType(c % 4);
            context.SetFlag(cRenderShaderContext::kFlagHardwareVertexProcessing, true);
            setUp->contexts.push_back(context);
        }
        for (uint32_t m = 0; m < kMaterials; ++m) {
            cKJAutoRefCount<cMaterialDefinition> definition(new cMaterialDefinition());
            definition->SetMaterialName(("material" + std::to_string(m)).c_str());
            const uint32_t handle = setUp->manager->RegisterMaterialDefinition(definition, cMaterialManager::kScriptFlags);
            setUp->manager->DuplicateHandle(handle);
            setUp->handles.push_back(handle);
            for (const cRenderShaderContext& context : setUp->contexts) {
                // The result is ignored; the call is made so that the shader for this pair exists
                // before any timing starts.
                setUp->manager->ShaderFromHandle(handle, context, false, 0, 0);
            }
        }
        return setUp;
    }();
    return *sSetUp;
}

void BM_ShaderFromHandle(benchmark::State& state) {
    tSetUp& setUp = SetUp();
    // Calls go through the interface pointer, as they would from code that knows the manager only
    // by its interface.
    cIMaterialManager* manager = setUp.manager;
    uint64_t found = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kCalls; ++i) {
            // The material changes on every call and the context after each 100 calls: call 1234
            // asks for material 34 with context 2, as 1234 / 100 = 12 and 12 % 10 = 2.
            const uint32_t handle = setUp.handles[i % kMaterials];
            const cRenderShaderContext& context = setUp.contexts[(i / kMaterials) % kContexts];
            found += manager->ShaderFromHandle(handle, context, false, 0, 0) != nullptr;
        }
    }
    benchmark::DoNotOptimize(found);
    // Checked once after the loop, so it costs no measured time. The sum is 64 bits wide because
    // 5,000 iterations would already reach 5,000,000,000, more than 32 bits hold.
    if (found != static_cast<uint64_t>(state.iterations()) * kCalls) {
        state.SkipWithError("a look-up missed");
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ShaderFromHandle)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

struct tHandleContext {
    uint32_t handle;
    uint32_t words[3];
    // Equality and the hash below cover the same four values. They must be changed together, or
    // equal keys could land in different buckets and be missed.
    bool operator==(const tHandleContext& other) const {
        return handle == other.handle && words[0] == other.words[0] && words[1] == other.words[1] &&
               words[2] == other.words[2];
    }
};
struct tHashHandleContext {
    size_t operator()(const tHandleContext& key) const {
        // Each word is mixed into the hash so far together with shifted copies of it, so the
        // position of a word matters and swapping two words normally gives another hash.
        size_t hash = std::hash<uint32_t>()(key.handle);
        for (uint32_t word : key.words) {
            hash ^= std::hash<uint32_t>()(word) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
        }
        return hash;
    }
};

void BM_StdUnorderedMapFind(benchmark::State& state) {
    tSetUp& setUp = SetUp();
    std::unordered_map<tHandleContext, cIShader*, tHashHandleContext> map;
    for (uint32_t handle : setUp.handles) {
        for (const cRenderShaderContext& context : setUp.contexts) {
            // The map stores the plain pointers that the manager returns and takes no references
            // of its own; the manager in the shared set-up outlives it.
            map[{handle, {context.Word(0), context.Word(1), context.Word(2)}}] =
                setUp.manager->ShaderFromHandle(handle, context, false, 0, 0);
        }
    }
    uint64_t found = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kCalls; ++i) {
            const uint32_t handle = setUp.handles[i % kMaterials];
            const cRenderShaderContext& context = setUp.contexts[(i / kMaterials) % kContexts];
            // The key is put together from the context inside the timed loop, so its cost is part
            // of the look-up, as a caller holding a handle and a context would have to pay it.
            const auto at = map.find({handle, {context.Word(0), context.Word(1), context.Word(2)}});
            // Adds 1 only for an entry that exists and holds a shader, the same test of success as
            // in the manager's benchmark.
            found += at != map.end() && at->second != nullptr;
        }
    }
    benchmark::DoNotOptimize(found);
    if (found != static_cast<uint64_t>(state.iterations()) * kCalls) {
        state.SkipWithError("a look-up missed");
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_StdUnorderedMapFind)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
