// The composition tree's walks and copies against OpenSceneGraph 3.6, in one run:
// - a pre-order BranchNodes walk of a 100,000-node tree (each node has up to 4 children, filled level by
//   level), against an osg::NodeVisitor with TRAVERSE_ALL_CHILDREN over the same tree of osg::Group;
// - a deep Clone of a 10,000-node skeleton of transform nodes (same shape, each with a translation and a
//   rotation), with the partitioning support installed as the module installs it, against
//   osg::Node::clone(osg::CopyOp::DEEP_COPY_NODES) of the same tree of osg::MatrixTransform;
// - GlobalTransform of the leaf of a 20-deep chain of transform nodes, against osg::computeLocalToWorld
//   over the node path of the same chain of osg::MatrixTransform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/Transform>
#include <osg/ref_ptr>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"

namespace {

using nVXSceneGraph::cCompositionTreeNode;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cTransformNode;

constexpr int kWalkNodes = 100000;
constexpr int kSkeletonNodes = 10000;
constexpr int kBranching = 4;
constexpr int kChainDepth = 20;

// The parent of node i (i > 0) when nodes are filled level by level with kBranching children each.
int ParentOf(int index) {
    // Nodes 1 to 4 get parent 0 and nodes 5 to 8 get parent 1. Index 0 would yield itself, because
    // -1 / 4 truncates to 0, so callers must stop before the root.
    return (index - 1) / kBranching;
}

// Children are added at the front, so each node's children are added last to first.
template <class tNode, class tMake> std::vector<tNode*> BuildTree(int count, tMake make) {
    std::vector<tNode*> nodes;
    nodes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        nodes.push_back(make(i));
    }
    // Going backwards also means that a node's children, which have higher indices, are attached
    // before the node itself is. The root receives 4, 3, 2, 1 and ends up with them in the order
    // 1, 2, 3, 4, matching the OpenSceneGraph tree.
    for (int i = count - 1; i > 0; --i) {
        nodes[static_cast<size_t>(ParentOf(i))]->AddChild(nodes[static_cast<size_t>(i)]);
    }
    // The vector holds plain pointers and releases nothing. Callers put the first entry, the root,
    // into a counted reference that governs the tree's lifetime.
    return nodes;
}

// The vector's references keep unattached nodes alive during building. When it is destroyed, each
// child survives through its parent and the root through the returned reference. addChild appends,
// so this version links forwards.
osg::ref_ptr<osg::Group> BuildOsgTree(int count, bool transforms) {
    std::vector<osg::ref_ptr<osg::Group>> nodes;
    nodes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (transforms) {
            osg::ref_ptr<osg::MatrixTransform> node = new osg::MatrixTransform();
            // The angle is twice the one in BoneTransform, which is a quaternion half-angle, so
            // both trees carry the same rotations. OpenSceneGraph multiplies row vectors, so the
            // left factor, the rotation, applies first.
            node->setMatrix(osg::Matrix::rotate(0.1 * i, osg::Vec3(0, 0, 1)) * osg::Matrix::translate(1, 0, 0));
            nodes.push_back(node);
        } else {
            nodes.push_back(new osg::Group());
        }
    }
    for (int i = 1; i < count; ++i) {
        nodes[static_cast<size_t>(ParentOf(i))]->addChild(nodes[static_cast<size_t>(i)]);
    }
    return nodes.front();
}

nVXCompGeom::cOrthogonalTransform BoneTransform(int index) {
    // A quaternion holds the sine and cosine of half the rotation about z, so index 10 gives 0.5
    // here and a turn of 1.0 radian. Sine and cosine of one angle keep it at unit length, and
    // index 0 gives no rotation.
    const float angle = 0.05f * static_cast<float>(index);
    return nVXCompGeom::cOrthogonalTransform(
        nVXNumerics::cVector3f(1.0f, 0.0f, 0.0f),
        nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, std::sin(angle), std::cos(angle))));
}

void BM_BranchNodesPreorderWalk(benchmark::State& state) {
    std::vector<cCompositionTreeNode*> nodes =
        BuildTree<cCompositionTreeNode>(kWalkNodes, [](int) { return new cCompositionTreeNode(); });
    cKJAutoRefCount<cCompositionTreeNode> root(nodes.front());
    for (auto _ : state) {
        int64_t visited = 0;
        for (auto walk = root->BranchNodes(cICompositionTreeNode::kPreorder, nullptr); !walk.AtEnd(); walk.Next()) {
            benchmark::DoNotOptimize(walk.Current());
            ++visited;
        }
        // A walk that stops early would look fast, so a wrong count is reported as an error
        // instead of a time.
        if (visited != kWalkNodes) {
            state.SkipWithError("the walk missed nodes");
        }
    }
    state.SetItemsProcessed(state.iterations() * kWalkNodes);
}
BENCHMARK(BM_BranchNodesPreorderWalk)->Unit(benchmark::kMicrosecond);

class cCountingVisitor : public osg::NodeVisitor {
public:
    cCountingVisitor() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {}
    // The visitor's overloads for derived node types fall back to this one by default, so groups
    // arrive here too. Without the traverse call the visit would end at the root.
    void apply(osg::Node& node) override {
        benchmark::DoNotOptimize(&node);
        ++visited;
        traverse(node);
    }
    int64_t visited = 0;
};

void BM_OsgNodeVisitorWalk(benchmark::State& state) {
    osg::ref_ptr<osg::Group> root = BuildOsgTree(kWalkNodes, false);
    for (auto _ : state) {
        // A new visitor for each iteration starts the count at zero again.
        cCountingVisitor visitor;
        root->accept(visitor);
        if (visitor.visited != kWalkNodes) {
            state.SkipWithError("the visitor missed nodes");
        }
    }
    state.SetItemsProcessed(state.iterations() * kWalkNodes);
}
BENCHMARK(BM_OsgNodeVisitorWalk)->Unit(benchmark::kMicrosecond);

void BM_DeepCloneSkeleton(benchmark::State& state) {
    nVXSceneGraph::InstallPartitioningSupport();
    std::vector<cTransformNode*> nodes = BuildTree<cTransformNode>(kSkeletonNodes, [](int i) {
        auto* node = new cTransformNode();
        node->SetTransform(BoneTransform(i));
        // Ids run from 1 to 10,000, so they are distinct and none is 0.
        node->SetBoneID(static_cast<uint32_t>(i + 1));
        return node;
    });
    cKJAutoRefCount<cTransformNode> root(nodes.front());
    for (auto _ : state) {
        cKJAutoRefCount<cICompositionTreeNode> copy;
        // The result passes through an untyped pointer, so the interface id must match the type
        // held by copy.
        root->Clone(nVXSceneGraph::kCloneDeep, cICompositionTreeNode::kIID, copy.AsPPVoidParam(), nullptr);
        benchmark::DoNotOptimize(copy.operator->());
        // Releasing the 10,000 copied nodes is kept out of the time, so the figure covers copying
        // alone; BM_OsgDeepCopyNodes does the same.
        state.PauseTiming();
        copy = nullptr;
        state.ResumeTiming();
    }
    // The skeleton is dropped explicitly because the local reference would otherwise release it
    // only at the end of the function, after the spatial update has been cleared.
    root = nullptr;
    nVXSceneGraph::SetSpatialUpdate(nullptr);
    state.SetItemsProcessed(state.iterations() * kSkeletonNodes);
}
BENCHMARK(BM_DeepCloneSkeleton)->Unit(benchmark::kMicrosecond);

void BM_OsgDeepCopyNodes(benchmark::State& state) {
    osg::ref_ptr<osg::Group> root = BuildOsgTree(kSkeletonNodes, true);
    for (auto _ : state) {
        // clone returns a plain osg::Object pointer, hence the cast; the ref_ptr takes the first
        // reference and so owns the copy.
        osg::ref_ptr<osg::Node> copy = static_cast<osg::Node*>(root->clone(osg::CopyOp::DEEP_COPY_NODES));
        benchmark::DoNotOptimize(copy.get());
        state.PauseTiming();
        copy = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSkeletonNodes);
}
BENCHMARK(BM_OsgDeepCopyNodes)->Unit(benchmark::kMicrosecond);

void BM_GlobalTransformOfChainLeaf(benchmark::State& state) {
    cKJAutoRefCount<cTransformNode> root(new cTransformNode());
    root->SetTransform(BoneTransform(0));
    // A plain pointer suffices for the leaf, since root holds the chain. The loop makes levels 1
    // to 19, which with the root gives 20 transforms.
    cTransformNode* leaf = root;
    for (int level = 1; level < kChainDepth; ++level) {
        auto* node = new cTransformNode();
        node->SetTransform(BoneTransform(level));
        leaf->AddChild(node);
        leaf = node;
    }
    for (auto _ : state) {
        nVXCompGeom::cOrthogonalTransform global = leaf->GlobalTransform();
        benchmark::DoNotOptimize(global);
    }
}
BENCHMARK(BM_GlobalTransformOfChainLeaf);

void BM_OsgComputeLocalToWorld(benchmark::State& state) {
    // The path stores plain pointers, so root must stay alive while it is used. Entries are pushed
    // from the root downwards, the order computeLocalToWorld expects.
    osg::NodePath path;
    osg::ref_ptr<osg::MatrixTransform> root;
    osg::Group* parent = nullptr;
    for (int level = 0; level < kChainDepth; ++level) {
        const float angle = 0.05f * static_cast<float>(level);
        osg::ref_ptr<osg::MatrixTransform> node = new osg::MatrixTransform();
        // Doubling the angle turns BoneTransform's half-angle into the full rotation: level 10 has
        // 0.5 and turns by 1.0 radian.
        node->setMatrix(osg::Matrix::rotate(2.0 * angle, osg::Vec3(0, 0, 1)) * osg::Matrix::translate(1, 0, 0));
        if (parent == nullptr) {
            root = node;
        } else {
            // Attaching the node before the local reference goes out of scope is what keeps it
            // alive; otherwise the path would hold a dangling pointer.
            parent->addChild(node);
        }
        parent = node.get();
        path.push_back(node.get());
    }
    for (auto _ : state) {
        osg::Matrix global = osg::computeLocalToWorld(path);
        benchmark::DoNotOptimize(global);
    }
}
BENCHMARK(BM_OsgComputeLocalToWorld);

} // namespace

BENCHMARK_MAIN();
