// A referent's notification fan-out against its peer, in one run: BoundsUpdated sent by one referent held
// by 1,000 reference nodes (plain tree nodes as managers; each hears the notification through its
// HandleNotification), against osg::Node::dirtyBound on one osg::Geode with 1,000 parent groups, whose
// bounds it marks dirty in turn (OpenSceneGraph). Each iteration first makes every parent's bound valid
// again, outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/ref_ptr>

#include "event/VXEventHeader.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGReferentNodeT.h"

namespace {

constexpr int kHolders = 1000;
constexpr uint32_t kBoundsUpdated = 0xDD041F30;

class cBenchReferent : public nVXSceneGraph::cReferentNodeT<nVXSceneGraph::cIReferentNode,
                                                             nVXSceneGraph::cReferentNodeImpl> {
public:
    cIVXPersistResource2* Resource() override { return nullptr; }
    void Clone(uint32_t, uint32_t, void**, nVXSceneGraph::cINodeCloneContext*) const override {}
};

void BM_ReferentBoundsUpdated(benchmark::State& state) {
    cKJAutoRefCount<cBenchReferent> referent(new cBenchReferent());
    std::vector<cKJAutoRefCount<nVXSceneGraph::cCompositionTreeNode>> holders;
    for (int i = 0; i < kHolders; ++i) {
        holders.emplace_back(new nVXSceneGraph::cCompositionTreeNode());
        referent->AddReferentNodeManager(holders.back());
    }
    const nVXEvent::cNullEvent body;
    for (auto _ : state) {
        referent->SendNotification(kBoundsUpdated, 0, body);
    }
    for (auto& holder : holders) {
        referent->RemoveReferentNodeManager(holder);
    }
}
BENCHMARK(BM_ReferentBoundsUpdated);

void BM_OsgDirtyBound(benchmark::State& state) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    std::vector<osg::ref_ptr<osg::Group>> parents;
    for (int i = 0; i < kHolders; ++i) {
        parents.push_back(new osg::Group());
        parents.back()->addChild(geode);
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& parent : parents) {
            parent->getBound();
        }
        geode->getBound();
        state.ResumeTiming();
        geode->dirtyBound();
    }
}
BENCHMARK(BM_OsgDirtyBound);

} // namespace

BENCHMARK_MAIN();
