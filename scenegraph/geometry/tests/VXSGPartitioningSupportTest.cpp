#include "scenegraph/geometry/VXSGPartitioningSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/tests/VXSGPartitioningTestSupport.h"

namespace {

using namespace nVXSGPartitioningTest;
using nVXSceneGraph::HandleNodeSpatialExtentModified;
using nVXSceneGraph::UpdateBranchCachedSpatialData;

constexpr uint32_t kStale = cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit;
constexpr uint32_t kListed = cICompositionTreeNode::kPartitioningUpdateReqMaskBit;
constexpr uint32_t kUnrecordedBone = 0x7FFFFFFF;

tTransform Moved(float x, float y, float z) {
    tTransform moved;
    moved.Translation() = nVXNumerics::cVector3f(x, y, z);
    return moved;
}

bool Same(const tTransform& left, const tTransform& right) {
    return left.Translation() == right.Translation() && left.Rotation() == right.Rotation();
}

// The composition trees are edited with the support installed, as the module installs it.
class VXSGPartitioningSupport : public vx::testing::EventFixture {
protected:
    void SetUp() override {
        EventFixture::SetUp();
        nVXSceneGraph::InstallPartitioningSupport();
    }
    void TearDown() override { nVXSceneGraph::SetSpatialUpdate(nullptr); }

    // Brings the whole tree of `node` up to date and forgets what the trace holds.
    void Settle(const cICompositionTreeNode* node) {
        UpdateBranchCachedSpatialData(node);
        mTrace.clear();
    }
};

// A scene S with a skeleton K (bone id 0) whose bones B1 and B2 (ids 1 and 2) hang one below the other,
// and a skinned shape reference R under K. Below B2, Q (bone id 0) roots a skeleton of its own with bone
// C (id 5) and the shape reference R2.
struct cSkeletonScene {
    explicit cSkeletonScene(EventTrace* trace)
        : scene(Make<cSceneStandIn>("S", trace)), skeleton(Make<cTransformStandIn>("K", trace)),
          b1(Make<cTransformStandIn>("B1", trace)), b2(Make<cTransformStandIn>("B2", trace)),
          skin(Make<cBoundedStandIn>("R", trace, true)), inner(Make<cTransformStandIn>("Q", trace)),
          innerBone(Make<cTransformStandIn>("C", trace)), innerSkin(Make<cBoundedStandIn>("R2", trace, true)) {
        skeleton->local = Moved(10, 0, 0);
        b1->bone = 1;
        b1->local = Moved(0, 1, 0);
        b2->bone = 2;
        b2->local = Moved(0, 0, 1);
        skin->bone = kUnrecordedBone;
        inner->local = Moved(0, 0, 100);
        innerBone->bone = 5;
        innerBone->local = Moved(1, 0, 0);
        innerSkin->bone = kUnrecordedBone;
        // Children are added last first.
        scene->AddChild(skeleton);
        skeleton->AddChild(skin);
        skeleton->AddChild(b1);
        b1->AddChild(b2);
        b2->AddChild(inner);
        inner->AddChild(innerSkin);
        inner->AddChild(innerBone);
    }

    cKJAutoRefCount<cSceneStandIn> scene;
    cKJAutoRefCount<cTransformStandIn> skeleton, b1, b2;
    cKJAutoRefCount<cBoundedStandIn> skin;
    cKJAutoRefCount<cTransformStandIn> inner, innerBone;
    cKJAutoRefCount<cBoundedStandIn> innerSkin;
};

TEST_F(VXSGPartitioningSupport, MovingABoneRecomputesItsSkeletonAndHandsTheSkinsTheirBones) {
    cSkeletonScene tree(&mTrace);
    // Joining the scene listed the two skins, once each.
    EXPECT_EQ(tree.scene->listed, (std::vector<cIBoundedNode*>{tree.skin, tree.innerSkin}));
    Settle(tree.scene);

    tree.b2->local = Moved(0, 0, 2);
    HandleNodeSpatialExtentModified(tree.b2);
    // The whole skeleton below K is stale; the scene is not, and the listed skin is not listed again.
    for (const cICompositionTreeNode* node :
         {static_cast<cICompositionTreeNode*>(tree.skeleton), static_cast<cICompositionTreeNode*>(tree.b1),
          static_cast<cICompositionTreeNode*>(tree.b2), static_cast<cICompositionTreeNode*>(tree.skin),
          static_cast<cICompositionTreeNode*>(tree.innerBone)}) {
        SCOPED_TRACE(NameOf(node));
        EXPECT_TRUE(node->TestMaskBit(kStale));
    }
    EXPECT_FALSE(tree.scene->TestMaskBit(kStale));
    EXPECT_TRUE(mTrace.empty());
    // A second change while the skeleton is stale does nothing.
    HandleNodeSpatialExtentModified(tree.b1);
    EXPECT_TRUE(mTrace.empty());

    UpdateBranchCachedSpatialData(tree.skin);
    // K's pass first, its skin last with K's bones; then Q's pass, whose skin gets Q's bones only.
    EXPECT_EQ(mTrace, (EventTrace{"K updated", "B1 updated", "B2 updated", "R updated 0 1 2", "Q updated",
                                  "C updated", "R2 updated 0 5"}));
    ASSERT_EQ(tree.skin->receivedBones.size(), 3u);
    EXPECT_TRUE(Same(tree.skin->receivedBones[0].second, Moved(10, 0, 0)));
    EXPECT_TRUE(Same(tree.skin->receivedBones[1].second, Moved(10, 1, 0)));
    EXPECT_TRUE(Same(tree.skin->receivedBones[2].second, Moved(10, 1, 2)));
    EXPECT_TRUE(Same(tree.skin->cachedGlobal, Moved(10, 0, 0)));
    ASSERT_EQ(tree.innerSkin->receivedBones.size(), 2u);
    EXPECT_TRUE(Same(tree.innerSkin->receivedBones[0].second, Moved(10, 1, 102)));
    EXPECT_TRUE(Same(tree.innerSkin->receivedBones[1].second, Moved(11, 1, 102)));
    for (const cICompositionTreeNode* node : {static_cast<cICompositionTreeNode*>(tree.scene),
                                              static_cast<cICompositionTreeNode*>(tree.skeleton),
                                              static_cast<cICompositionTreeNode*>(tree.innerSkin)}) {
        EXPECT_FALSE(node->TestMaskBit(kStale)) << NameOf(node);
    }

    // A bone under the scene with no skeleton node above it marks only its own branch.
    cKJAutoRefCount<cTransformStandIn> loose = Make<cTransformStandIn>("L", &mTrace);
    loose->bone = 3;
    tree.scene->AddChild(loose);
    Settle(tree.scene);
    HandleNodeSpatialExtentModified(loose);
    EXPECT_TRUE(loose->TestMaskBit(kStale));
    EXPECT_FALSE(tree.skeleton->TestMaskBit(kStale));
    EXPECT_FALSE(tree.scene->TestMaskBit(kStale));
}

TEST_F(VXSGPartitioningSupport, APartitionWhoseExtentChangesIsFlushed) {
    cKJAutoRefCount<cSceneStandIn> scene = Make<cSceneStandIn>("S", &mTrace);
    cKJAutoRefCount<cPartitionStandIn> partition = Make<cPartitionStandIn>("P", &mTrace);
    cKJAutoRefCount<cBoundedStandIn> held = Make<cBoundedStandIn>("X", &mTrace);
    partition->AddChild(held);
    scene->AddChild(partition);
    // Joining: the branch is stale, its bounded nodes listed with the scene, the partition flushed.
    EXPECT_EQ(mTrace, (EventTrace{"S lists P", "P sends", "P flushed", "S lists X", "X sends"}));
    EXPECT_TRUE(held->TestMaskBit(kListed));
    Settle(scene);

    // Taken off the list by the scene's update, the nodes are listed again by the next change.
    partition->SetMaskBit(kListed, false);
    held->SetMaskBit(kListed, false);
    scene->listed.clear();
    HandleNodeSpatialExtentModified(partition);
    EXPECT_EQ(mTrace, (EventTrace{"S lists P", "P sends", "P flushed", "S lists X", "X sends"}));
}

TEST_F(VXSGPartitioningSupport, ANodeWithoutASceneIsNeverListed) {
    cKJAutoRefCount<cTransformStandIn> root = Make<cTransformStandIn>("T", &mTrace);
    cKJAutoRefCount<cBoundedStandIn> node = Make<cBoundedStandIn>("X", &mTrace);
    root->AddChild(node);
    EXPECT_TRUE(node->TestMaskBit(kStale));
    nVXSceneGraph::SetNodePartitioningUpdateReq(node);
    EXPECT_FALSE(node->TestMaskBit(kListed));
    EXPECT_TRUE(mTrace.empty());

    // In a scene the node is listed once, with one notification.
    cKJAutoRefCount<cSceneStandIn> scene = Make<cSceneStandIn>("S", &mTrace);
    cKJAutoRefCount<cBoundedStandIn> inScene = Make<cBoundedStandIn>("Y", &mTrace);
    inScene->SetMaskBit(cICompositionTreeNode::kBoundedNodeMaskBit, false);
    scene->AddChild(inScene);
    inScene->SetMaskBit(cICompositionTreeNode::kBoundedNodeMaskBit, true);
    mTrace.clear();
    nVXSceneGraph::SetNodePartitioningUpdateReq(inScene);
    nVXSceneGraph::SetNodePartitioningUpdateReq(inScene);
    EXPECT_EQ(mTrace, (EventTrace{"S lists Y", "Y sends"}));
    EXPECT_TRUE(inScene->TestMaskBit(kListed));
}

TEST_F(VXSGPartitioningSupport, RemovingABranchWithdrawsItsBoundedNodes) {
    cKJAutoRefCount<cSceneStandIn> scene = Make<cSceneStandIn>("S", &mTrace);
    cKJAutoRefCount<cTransformStandIn> group = Make<cTransformStandIn>("G", &mTrace);
    cKJAutoRefCount<cPartitionStandIn> partition = Make<cPartitionStandIn>("P", &mTrace);
    cKJAutoRefCount<cBoundedStandIn> filed = Make<cBoundedStandIn>("X", &mTrace);
    cKJAutoRefCount<cBoundedStandIn> waiting = Make<cBoundedStandIn>("Y", &mTrace);
    partition->AddChild(filed);
    group->AddChild(waiting);
    group->AddChild(partition);
    scene->AddChild(group);
    Settle(scene);
    // The scene's update filed P in the scene and X in P, and took both off the list; Y still waits.
    partition->SetPartitionInfo(scene, 1);
    filed->SetPartitionInfo(partition, 7);
    partition->SetMaskBit(kListed, false);
    filed->SetMaskBit(kListed, false);

    scene->RemoveChild(group);
    EXPECT_EQ(mTrace, (EventTrace{"S removes partition P", "P removes node X", "S unlists Y", "Y sends"}));
    EXPECT_EQ(scene->listed, (std::vector<cIBoundedNode*>{partition, filed}));
    for (const cICompositionTreeNode* node : {static_cast<cICompositionTreeNode*>(group),
                                              static_cast<cICompositionTreeNode*>(partition),
                                              static_cast<cICompositionTreeNode*>(filed),
                                              static_cast<cICompositionTreeNode*>(waiting)}) {
        SCOPED_TRACE(NameOf(node));
        EXPECT_TRUE(node->TestMaskBit(kStale));
        EXPECT_FALSE(node->TestMaskBit(kListed));
    }
}

TEST_F(VXSGPartitioningSupport, AnUpdateEnteredAgainReturnsAtOnce) {
    static cBoundedStandIn* sOther = nullptr;
    cKJAutoRefCount<cTransformStandIn> root = Make<cTransformStandIn>("T", &mTrace);
    cKJAutoRefCount<cTransformStandIn> reentering = Make<cTransformStandIn>("E", &mTrace);
    cKJAutoRefCount<cBoundedStandIn> skin = Make<cBoundedStandIn>("R", &mTrace, true);
    cKJAutoRefCount<cTransformStandIn> bone = Make<cTransformStandIn>("B", &mTrace);
    bone->bone = 4;
    reentering->bone = kUnrecordedBone;
    skin->bone = kUnrecordedBone;
    root->AddChild(skin);
    root->AddChild(bone);
    root->AddChild(reentering);
    root->SetMaskBit(kStale, true);
    sOther = skin;
    reentering->onUpdate = [] { UpdateBranchCachedSpatialData(sOther); };
    UpdateBranchCachedSpatialData(root);
    // The inner call did nothing, and the shared lists still gave the skin its bones.
    EXPECT_EQ(mTrace, (EventTrace{"T updated", "E updated", "B updated", "R updated 0 4"}));
    reentering->onUpdate = nullptr;
    mTrace.clear();
    root->SetMaskBit(kStale, true);
    UpdateBranchCachedSpatialData(skin);
    EXPECT_EQ(mTrace, (EventTrace{"T updated", "E updated", "B updated", "R updated 0 4"}));
}

TEST_F(VXSGPartitioningSupport, ThePlainTreeNodeReachesTheSupportThroughTheHook) {
    cKJAutoRefCount<cSceneStandIn> scene = Make<cSceneStandIn>("S", &mTrace);
    cKJAutoRefCount<nVXSceneGraph::cCompositionTreeNode> group(new nVXSceneGraph::cCompositionTreeNode());
    cKJAutoRefCount<cBoundedStandIn> node = Make<cBoundedStandIn>("X", &mTrace);
    group->AddChild(node);
    EXPECT_TRUE(mTrace.empty());
    scene->AddChild(group);
    EXPECT_EQ(mTrace, (EventTrace{"S lists X", "X sends"}));
    EXPECT_TRUE(group->TestMaskBit(kStale));
    nVXSceneGraph::SetSpatialUpdate(nullptr);
    mTrace.clear();
    scene->RemoveChild(group);
    EXPECT_TRUE(mTrace.empty());
}

} // namespace
