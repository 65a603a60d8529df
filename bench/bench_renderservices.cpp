// Two scene-graph helpers of the render services against their bounds, in one run:
// - the statistics traversal's Gather over a branch of 10,000 shape-reference nodes (each placing one real
//   shape whose highest level is a two-part geometry stand-in), against a bare recursive walk of the same
//   nodes' child lists that reads the same counts through the same interfaces;
// - 10,000 Effect look-ups by effect name, bone name and key id in a visual-effects extension holding
//   1,000 entries, against std::unordered_map with the same key type and hash, its keys made from the same
//   texts per look-up.
// The string pool is the process's; the effects come from the test effects manager behind the real common
// system.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/VXBenchGeometryStandIn.h"
#include "bench/VXBenchStringPool.h"
#include "family/cameras/QVCustomStatisticsTraversal.h"
#include "family/cameras/QVEffectsExtension.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTestEffects.h"

namespace {

using namespace nVXSceneGraph;

constexpr int kShapeRefs = 10000;
constexpr int kEntries = 1000;
constexpr int kLookUps = 10000;

using vx::bench::UseProcessStringPool;

// A root with 100 groups of 100 shape-reference nodes, all placing one shape.
struct cBranch {
    cKJAutoRefCount<cTransformNode> root{new cTransformNode()};
    cKJAutoRefCount<vx::bench::cBenchGeometry> geometry;
    cKJAutoRefCount<cShape> shape{new cShape()};

    cBranch() {
        UseProcessStringPool();
        geometry = new vx::bench::cBenchGeometry({"body", "head"});
        shape->AddGeometry(geometry, 0);
        for (int group = 0; group < kShapeRefs / 100; ++group) {
            cKJAutoRefCount<cTransformNode> node(new cTransformNode());
            root->AddChild(node);
            for (int i = 0; i < 100; ++i) {
                cKJAutoRefCount<cShapeRefNode> ref(new cShapeRefNode());
                ref->AddShape(shape);
                node->AddChild(ref);
            }
        }
    }
};

struct cCounts {
    int32_t shapeRefs = 0;
    int32_t shapes = 0;
    int32_t lods = 0;
    int32_t parts = 0;
    int32_t vertices = 0;
};

// The bound: the same nodes' child lists walked recursively, the same counts read from each shape
// reference, without the traversal's visits.
void BareWalk(const cICompositionTreeNode* node, cCounts& counts) {
    if (node->Supports(cIShapeRefNode::kIID)) {
        const auto* ref = static_cast<const cIShapeRefNode*>(node);
        ++counts.shapeRefs;
        counts.shapes += static_cast<int32_t>(ref->NumShapes());
        for (auto shapes = ref->Shapes(); !shapes.AtEnd();) {
            const cIShape* shape = shapes.ReadNext();
            counts.lods += static_cast<int32_t>(shape->Info().numLODs);
            const cIGeometryNode* geometry = shape->GeometryRepresentationForHighestLOD();
            const cIGeometryRender* render = geometry != nullptr ? geometry->AsIGeometryRender() : nullptr;
            const cGeomInfo* info = render != nullptr ? render->Info() : nullptr;
            if (info == nullptr) {
                continue;
            }
            counts.parts += static_cast<int32_t>(info->numParts);
            for (uint32_t part = 0; part < info->numParts; ++part) {
                counts.vertices += static_cast<int32_t>(render->PartInfo(part)->numVertices);
            }
        }
    }
    for (const cICompositionTreeNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        BareWalk(child, counts);
    }
}

void BM_StatisticsGather(benchmark::State& state) {
    cBranch branch;
    cKJAutoRefCount<nQVCommon::cCustomStatisticsTraversal> statistics(
        new nQVCommon::cCustomStatisticsTraversal());
    for (auto _ : state) {
        statistics->Gather(branch.root);
        benchmark::DoNotOptimize(statistics->NumVertices());
        if (statistics->NumShapeRefNodes() != kShapeRefs ||
            statistics->NumInstancedGeomParts() != 2 * kShapeRefs) {
            state.SkipWithError("the traversal missed nodes");
        }
    }
    state.SetItemsProcessed(state.iterations() * kShapeRefs);
}
BENCHMARK(BM_StatisticsGather)->Unit(benchmark::kMicrosecond);

void BM_BareWalkBound(benchmark::State& state) {
    cBranch branch;
    for (auto _ : state) {
        cCounts counts;
        BareWalk(branch.root, counts);
        benchmark::DoNotOptimize(counts.vertices);
        if (counts.shapeRefs != kShapeRefs || counts.parts != 2 * kShapeRefs) {
            state.SkipWithError("the walk missed nodes");
        }
    }
    state.SetItemsProcessed(state.iterations() * kShapeRefs);
}
BENCHMARK(BM_BareWalkBound)->Unit(benchmark::kMicrosecond);

// The 1,000 keys: 50 effect names on the owning node, each under 20 key ids, and the order of the
// look-ups (a fixed pseudo-random sequence).
struct cKeys {
    std::vector<std::string> effects;
    std::vector<uint32_t> ids;
    std::vector<int> order;

    cKeys() {
        for (int i = 0; i < kEntries; ++i) {
            effects.push_back("effect_" + std::to_string(i % 50));
            ids.push_back(static_cast<uint32_t>(i * 7));
        }
        uint32_t next = 12345;
        for (int i = 0; i < kLookUps; ++i) {
            next = next * 1103515245u + 12345u;
            order.push_back(static_cast<int>((next >> 8) % kEntries));
        }
    }
};

void BM_EffectLookUp(benchmark::State& state) {
    vx::testing::FakeFrameWork framework;
    vx::testing::cTestEffectsManager manager;
    vx::testing::CommonSystemWith common(framework, &manager);
    UseProcessStringPool();
    cKJAutoRefCount<cTransformNode> owner(new cTransformNode());
    cKJAutoRefCount<cQVEffectsExtension> extension(new cQVEffectsExtension());
    owner->AddExtension(extension);
    extension->SetDebugLevel(7);
    const cKeys keys;
    for (int i = 0; i < kEntries; ++i) {
        extension->AddEffect(3, keys.effects[i].c_str(), "", keys.ids[i]);
    }
    if (extension->Table().size() != kEntries) {
        state.SkipWithError("the table is not full");
    }
    for (auto _ : state) {
        int found = 0;
        for (int i : keys.order) {
            found += extension->Effect(keys.effects[i].c_str(), "", keys.ids[i]) != nullptr;
        }
        benchmark::DoNotOptimize(found);
        if (found != kLookUps) {
            state.SkipWithError("a look-up failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookUps);
    owner->RemoveExtension(extension);
}
BENCHMARK(BM_EffectLookUp)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapLookUp(benchmark::State& state) {
    using tKey = cQVEffectsExtension::cEffectKey;
    std::unordered_map<tKey, cIQVVisualEffect*, cQVEffectsExtension::cEffectKeyHash> table;
    const cKeys keys;
    for (int i = 0; i < kEntries; ++i) {
        table.emplace(tKey{cKJString(keys.effects[i].c_str()), cKJString(""), keys.ids[i]}, nullptr);
    }
    for (auto _ : state) {
        int found = 0;
        for (int i : keys.order) {
            found += table.find(tKey{cKJString(keys.effects[i].c_str()), cKJString(""), keys.ids[i]}) !=
                     table.end();
        }
        benchmark::DoNotOptimize(found);
        if (found != kLookUps) {
            state.SkipWithError("a look-up failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookUps);
}
BENCHMARK(BM_UnorderedMapLookUp)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
