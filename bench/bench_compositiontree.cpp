// The composition tree against its peers, in one run:
// - building a tree of 100,000 nodes (a root, 1,000 groups of 99 leaves each) by AddChild and tearing it
//   down by dropping the root, with the partitioning support installed as the module installs it, against
//   osg::Group::addChild and the release of the same tree in OpenSceneGraph;
// - QIExtension finding the last of a chain of 8 extensions, against a dynamic_cast scan of a
//   std::vector<std::shared_ptr<Base>>;
// - UpdateBranchCachedSpatialData of a stale 60-bone skeleton with 3 skinned nodes, counting the heap
//   allocations it makes once the shared lists have their room (the "allocations" counter).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <osg/Group>
#include <osg/ref_ptr>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/core/VXSGTagExtension.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"

namespace {

std::atomic<uint64_t> gAllocations{0};

} // namespace

// The replaced operators pair malloc with free; GCC takes the free of a pointer from operator new, inlined
// into the callers, for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using nVXSceneGraph::cCompositionTreeNode;
using nVXSceneGraph::cICompositionTreeNode;

constexpr int kGroups = 1000;
constexpr int kLeavesPerGroup = 99;
constexpr int kChainLength = 8;
constexpr int kBones = 60;
constexpr int kSkins = 3;

void BM_AddChildTree(benchmark::State& state) {
    nVXSceneGraph::InstallPartitioningSupport();
    for (auto _ : state) {
        cKJAutoRefCount<cCompositionTreeNode> root(new cCompositionTreeNode());
        for (int g = 0; g < kGroups; ++g) {
            cKJAutoRefCount<cCompositionTreeNode> group(new cCompositionTreeNode());
            for (int leaf = 0; leaf < kLeavesPerGroup; ++leaf) {
                group->AddChild(new cCompositionTreeNode());
            }
            root->AddChild(group);
        }
        benchmark::DoNotOptimize(root.operator->());
        root = nullptr;
    }
    nVXSceneGraph::SetSpatialUpdate(nullptr);
    state.SetItemsProcessed(state.iterations() * (kGroups * (kLeavesPerGroup + 1) + 1));
}
BENCHMARK(BM_AddChildTree)->Unit(benchmark::kMillisecond);

void BM_OsgAddChildTree(benchmark::State& state) {
    for (auto _ : state) {
        osg::ref_ptr<osg::Group> root = new osg::Group();
        for (int g = 0; g < kGroups; ++g) {
            osg::ref_ptr<osg::Group> group = new osg::Group();
            for (int leaf = 0; leaf < kLeavesPerGroup; ++leaf) {
                group->addChild(new osg::Group());
            }
            root->addChild(group.get());
        }
        benchmark::DoNotOptimize(root.get());
        root = nullptr;
    }
    state.SetItemsProcessed(state.iterations() * (kGroups * (kLeavesPerGroup + 1) + 1));
}
BENCHMARK(BM_OsgAddChildTree)->Unit(benchmark::kMillisecond);

void BM_QIExtension(benchmark::State& state) {
    cKJAutoRefCount<cCompositionTreeNode> node(new cCompositionTreeNode());
    // The sought kind is added first, so it ends the chain.
    node->AddExtension(new nVXSceneGraph::cTagExtension());
    for (int i = 1; i < kChainLength; ++i) {
        node->AddExtension(new nVXSceneGraph::cDataListExtension());
    }
    for (auto _ : state) {
        nVXSceneGraph::cITagExtension* found = nullptr;
        node->QIExtension(nVXSceneGraph::cITagExtension::kIID, reinterpret_cast<void**>(&found), nullptr);
        benchmark::DoNotOptimize(found);
        found->Release();
    }
}
BENCHMARK(BM_QIExtension);

struct cBase {
    virtual ~cBase() = default;
};
struct cOther : cBase {
    int value = 1;
};
struct cSought : cBase {
    int value = 2;
};

void BM_DynamicCastScan(benchmark::State& state) {
    std::vector<std::shared_ptr<cBase>> chain;
    for (int i = 1; i < kChainLength; ++i) {
        chain.push_back(std::make_shared<cOther>());
    }
    chain.push_back(std::make_shared<cSought>());
    for (auto _ : state) {
        std::shared_ptr<cSought> found;
        for (const std::shared_ptr<cBase>& entry : chain) {
            if (auto* sought = dynamic_cast<cSought*>(entry.get())) {
                found = std::shared_ptr<cSought>(entry, sought);
                break;
            }
        }
        benchmark::DoNotOptimize(found.get());
    }
}
BENCHMARK(BM_DynamicCastScan);

// A transform node with a bone id, composing its local translation with its parent's global transform;
// the mask's shape-reference bit makes it a skinned node of its pass.
class cBenchTransformNode
    : public nVXSceneGraph::cCompositionTreeNodeT<nVXSceneGraph::cITransformNode,
                                                  nVXSceneGraph::cCompositionTreeNodeImpl> {
public:
    cBenchTransformNode(uint32_t bone, float offset) : mBone(bone) {
        mLocal.Translation() = nVXNumerics::cVector3f(offset, 0.0f, 0.0f);
    }
    void Clone(uint32_t, uint32_t, void**, nVXSceneGraph::cINodeCloneContext*) const override {}
    void TraverseNode(nVXSceneGraph::cICompositionTreeTraversal*) override {}
    void TraverseNodeReadOnly(nVXSceneGraph::cICompositionTreeReadOnlyTraversal*) const override {}
    uint32_t BoneID() const override { return mBone; }
    void PreMultNodeTransform(nVXCompGeom::cOrthogonalTransform* out,
                              const nVXCompGeom::cOrthogonalTransform& in) const override {
        *out = mLocal;
        *out *= in;
    }
    void UpdateCachedSpatialData(const nVXCompGeom::cOrthogonalTransform& global, const tBoneTransform* bones,
                                 uint32_t count) const override {
        mGlobal = global;
        mBoneCount = count;
        benchmark::DoNotOptimize(bones);
        cCompositionTreeNodeT::UpdateCachedSpatialData(global, bones, count);
    }
    void SetBoneID(uint32_t bone) override { mBone = bone; }
    void SetTransform(const nVXCompGeom::cOrthogonalTransform& transform) override { mLocal = transform; }
    void SetTransform(const nVXNumerics::cVector3f& translation, const nVXNumerics::cQuaternionf& rotation) override {
        mLocal = nVXCompGeom::cOrthogonalTransform(translation, rotation);
    }
    void SetTranslation(const nVXNumerics::cVector3f& translation) override { mLocal.Translation() = translation; }
    void SetOrientation(const nVXNumerics::cQuaternionf& rotation) override { mLocal.Rotation() = rotation; }

private:
    uint32_t mBone;
    nVXCompGeom::cOrthogonalTransform mLocal;
    mutable nVXCompGeom::cOrthogonalTransform mGlobal;
    mutable uint32_t mBoneCount = 0;
};

void BM_SkeletonUpdate(benchmark::State& state) {
    constexpr uint32_t kUnrecordedBone = 0x7FFFFFFF;
    cKJAutoRefCount<cBenchTransformNode> skeleton(new cBenchTransformNode(0, 1.0f));
    // Bones in chains of ten below the skeleton node, the skinned nodes directly below it.
    cICompositionTreeNode* chainTop = skeleton;
    for (int bone = 1; bone <= kBones; ++bone) {
        auto* node = new cBenchTransformNode(static_cast<uint32_t>(bone), 0.5f);
        (bone % 10 == 1 ? static_cast<cICompositionTreeNode*>(skeleton) : chainTop)->AddChild(node);
        chainTop = node;
    }
    for (int skin = 0; skin < kSkins; ++skin) {
        auto* node = new cBenchTransformNode(kUnrecordedBone, 0.0f);
        node->SetMaskBit(cICompositionTreeNode::kShapeRefNodeMaskBit, true);
        skeleton->AddChild(node);
    }
    auto markStale = [&skeleton] {
        for (auto nodes = skeleton->BranchNodes(cICompositionTreeNode::kPreorder, nullptr); !nodes.AtEnd();
             nodes.Next()) {
            nodes.Current()->SetMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit, true);
        }
    };
    // The first update gives the shared lists their room.
    markStale();
    nVXSceneGraph::UpdateBranchCachedSpatialData(skeleton);
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        markStale();
        state.ResumeTiming();
        const uint64_t before = gAllocations.load(std::memory_order_relaxed);
        nVXSceneGraph::UpdateBranchCachedSpatialData(skeleton);
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_SkeletonUpdate);

} // namespace

BENCHMARK_MAIN();
