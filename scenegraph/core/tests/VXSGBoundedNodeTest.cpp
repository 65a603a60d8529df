/*
 * Exercises the scene nodes that carry a spatial bound and the partition nodes that hold them,
 * through their public interfaces. Most tests place a node with BoxAt, change its bound, transform
 * or flags, and compare the box, the hit or the stored bytes with figures worked out by hand.
 * Record tests send a node's block through the scene-graph factory by way of the harness resource,
 * whose callbacks hand the writer or reader to the node. Partition tests depend on order: a change
 * to the include flag is queued on the scene and takes effect when UpdatePartitioning runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scenegraph/core/VXSGCompositionTreeTraversalT.h"
#include "scenegraph/core/tests/VXSGSceneTestSupport.h"

namespace {

using namespace nVXSGSceneTest;
using nVXCompGeom::cAffineTransform;
using nVXCompGeom::cDirection;
using nVXCompGeom::cRay;
using nVXCompGeom::cRay3;
using nVXSceneGraph::cIExplicitBoundNode;
using nVXSceneGraph::cITransformNode;
using nVXSGRecordTest::tBytes;

constexpr uint32_t kIncludeBit = cICompositionTreeNode::kIncludeInPartitionMaskBit;

cAffineTransform Shift(float x, float y, float z) {
    cAffineTransform shift;
    shift.SetTranslation(cVector3f(x, y, z));
    return shift;
}

cRay3 RayFrom(const cPoint& origin, const cDirection& direction) {
    cRay3 ray;
    ray.DataRef() = cRay(origin, direction);
    return ray;
}

// The blocks the node writes, and a reading of them into `into`.
tBytes BlocksOf(const cICompositionTreeNode* node) {
    // The harness resource lends its place in the record to the node: its write callback passes
    // the writer straight on, so what follows the frame is the node's block alone. The callback
    // holds the node by plain pointer, which is enough because it runs only inside WrittenBlocks.
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> resource(new nVXSGBlockTest::cHarnessResource());
    resource->mWrite = [node](cIVXPersistWriter* writer) { return node->AsIVXPersistSerializableReferent()->WriteTo(writer); };
    return nVXSGBlockTest::WrittenBlocks(resource);
}

// The counterpart of BlocksOf. The answer is the factory's, so a block the node refuses should
// surface here as false, and callers assert it before looking at the node.
bool ReadInto(cICompositionTreeNode* into, const tBytes& blocks) {
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> resource(new nVXSGBlockTest::cHarnessResource());
    resource->mRead = [into](cIVXPersistReader* reader) { return into->AsIVXPersistSerializableReferent()->ReadFrom(reader); };
    return nVXSGBlockTest::ReadBlocks(resource, blocks);
}

class VXSGBoundedNode : public cSceneFixture {};

TEST_F(VXSGBoundedNode, ANewExplicitBoundNodeIsPartitionedAndAnswersItsLevels) {
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecExplicitBoundNode());
    cKJAutoRefCount<cIExplicitBoundNode> node;
    ASSERT_TRUE(made->QueryInterface(cIExplicitBoundNode::kIID, node.AsPPVoidParam()));
    EXPECT_EQ(VXCOM_nVXSceneGraph_cExplicitBoundNodeCLSID(), 0x5D3A239Cu);
    // Bits 0, 1, 9 and 11.
    EXPECT_EQ(node->Mask(), 0xA03u);
    EXPECT_EQ(node->Bound(), nullptr);
    EXPECT_FALSE(node->InfiniteSpatialExtent());
    EXPECT_EQ(node->Partition(), nullptr);
    EXPECT_EQ(node->PartitionInfoHandle(), 0u);
    // Every level is asked for in both ways, because Supports and QueryInterface have to agree on
    // which interfaces the node has.
    for (uint32_t iid : {cIExplicitBoundNode::kIID, cIBoundedNode::kIID, cITransformNode::kIID,
                         cICompositionTreeNode::kIID}) {
        SCOPED_TRACE(vx::testing::Hex(iid));
        EXPECT_TRUE(node->Supports(iid));
        cKJAutoRefCount<cIVXUnknown> asked;
        EXPECT_TRUE(node->QueryInterface(iid, asked.AsPPVoidParam()));
    }
    // Without a place to put the pointer the query answers false, even for an interface the node
    // supports.
    EXPECT_FALSE(node->QueryInterface(cIBoundedNode::kIID, nullptr));
    EXPECT_FALSE(node->Supports(cIPartitionNode::kIID));
}

TEST_F(VXSGBoundedNode, BoxesFollowTheCachedGlobalTransform) {
    struct Case {
        const char* name;
        float cube;
        bool underParent;
        cPoint minimum, maximum, shiftedMinimum, shiftedMaximum;
    };
    // Without a bound the box shrinks to the point where the node stands, so minimum and maximum
    // are equal. A cube of size 2 reaches 1 to each side: around (1, 2, 3) it runs from (0, 1, 2)
    // to (2, 3, 4), and a further shift of 10 along x gives 10 to 12 there.
    const Case cases[] = {
        {"no bound", 0.0f, false, {1, 2, 3}, {1, 2, 3}, {11, 2, 3}, {11, 2, 3}},
        {"no bound, placed by its parent", 0.0f, true, {1, 2, 3}, {1, 2, 3}, {11, 2, 3}, {11, 2, 3}},
        {"a cube of size 2", 2.0f, false, {0, 1, 2}, {2, 3, 4}, {10, 1, 2}, {12, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Under a parent the node stays at its own origin and the parent carries (1, 2, 3). The
        // expected boxes are the same as for a node placed directly, which shows that the global
        // transform is used and not the local one.
        cKJAutoRefCount<cExplicitBoundNode> node = c.underParent ? BoxAt(0, 0, 0, c.cube) : BoxAt(1, 2, 3, c.cube);
        cKJAutoRefCount<nVXSceneGraph::cTransformNode> parent(new nVXSceneGraph::cTransformNode());
        if (c.underParent) {
            parent->SetTranslation(cVector3f(1, 2, 3));
            parent->AddChild(node);
        }
        // The cached spatial data starts out stale. The first box query brings it up to date and
        // clears the bit, so the bit has to be checked on both sides of that query.
        EXPECT_TRUE(node->TestMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit));
        EXPECT_TRUE(SameBox(node->NodeBoundingBox(), c.minimum, c.maximum));
        EXPECT_FALSE(node->TestMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit));
        // The given transform is applied on top of the node's global one for this answer only; the
        // next line checks that the global translation has not moved.
        EXPECT_TRUE(SameBox(node->NodeBoundingBox(Shift(10, 0, 0)), c.shiftedMinimum, c.shiftedMaximum));
        EXPECT_TRUE(node->GlobalTransform().Translation() == cVector3f(1, 2, 3));
        // A move is seen by the next query.
        (c.underParent ? static_cast<cITransformNode*>(parent.operator->()) : node.operator->())
            ->SetTranslation(cVector3f(1, 2, 4));
        // The move raises z from 3 to 4, so the cube's upper z goes from 4 to 5. Moving the parent
        // must make the child's cached data stale as well.
        EXPECT_EQ(node->NodeBoundingBox().Maximum()[2], c.maximum[2] + 1.0f);
    }
}

TEST_F(VXSGBoundedNode, IntersectionsMeetTheBoundWhereTheNodeStands) {
    cKJAutoRefCount<cExplicitBoundNode> node = BoxAt(5, 0, 0, 2.0f);
    const cRay3 alongX = RayFrom(cPoint(0, 0, 0), cDirection(1, 0, 0));
    const cRay3 alongY = RayFrom(cPoint(0, 0, 0), cDirection(0, 1, 0));
    // The cube of size 2 at x = 5 covers x from 4 to 6 and y and z from -1 to 1. The ray along x
    // runs through it, while the ray along y stays at x = 0 and misses.
    EXPECT_TRUE(node->Intersect(alongX));
    EXPECT_FALSE(node->Intersect(alongY));
    auto other = Cube(1.0f);
    // The other cube has size 1, so at 5.5 it covers 5 to 6 and overlaps the node; at -5 it covers
    // -5.5 to -4.5 and lies clear of it.
    EXPECT_TRUE(node->Intersect(*other, Shift(5.5f, 0, 0)));
    EXPECT_FALSE(node->Intersect(*other, Shift(-5, 0, 0)));

    // The near face is hit at 4.
    struct Case {
        float t;
        bool nearer;
        float after;
    };
    // The distance goes in as the best hit so far and is replaced only by a strictly nearer one.
    // From 10 it drops to 4; a tie at 4 answers false, and 3 is kept.
    for (const Case& c : {Case{10.0f, true, 4.0f}, Case{4.0f, false, 4.0f}, Case{3.0f, false, 3.0f}}) {
        SCOPED_TRACE(c.t);
        float t = c.t;
        EXPECT_EQ(node->NearerIntersection(&t, alongX), c.nearer);
        EXPECT_EQ(t, c.after);
    }

    // A quarter turn about z lays a bar along x onto y.
    cKJAutoRefCount<cExplicitBoundNode> bar = BoxAt(5, 0, 0, 0.0f);
    // The bar's sizes are 4, 1 and 1, so it first covers y from -0.5 to 0.5 and the ray at y = 1.5
    // passes beside it. After the turn it covers y from -2 to 2 and x from 4.5 to 5.5, and the
    // same ray hits.
    bar->SetBound(cKJAutoRefCount<nVXCompGeom::cTranslatedCuboidShape>(
        new nVXCompGeom::cTranslatedCuboidShape(cVector3f(4, 1, 1), cVector3f(0, 0, 0))));
    const cRay3 besideAxis = RayFrom(cPoint(0, 1.5f, 0), cDirection(1, 0, 0));
    EXPECT_FALSE(bar->Intersect(besideAxis));
    // The quaternion's scalar part comes last: sine and cosine of 45 degrees, half the quarter
    // turn. The values are rounded, hence the tolerance in the box checks below.
    bar->SetOrientation(nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.70710678f, 0.70710678f)));
    EXPECT_TRUE(bar->Intersect(besideAxis));
    const cBoundingBox turned = bar->NodeBoundingBox();
    EXPECT_NEAR(turned.Maximum()[1], 2.0f, 1e-5f);
    EXPECT_NEAR(turned.Maximum()[0], 5.5f, 1e-5f);

    cKJAutoRefCount<cExplicitBoundNode> empty = BoxAt(5, 0, 0, 0.0f);
    float t = 10.0f;
    // The ray passes right through the node's position, yet a node without a bound is never hit
    // and leaves the distance as it was.
    EXPECT_FALSE(empty->Intersect(alongX));
    EXPECT_FALSE(empty->Intersect(*other, Shift(5, 0, 0)));
    EXPECT_FALSE(empty->NearerIntersection(&t, alongX));
    EXPECT_EQ(t, 10.0f);
}

TEST_F(VXSGBoundedNode, TheNodeKeepsItsOwnCopyOfTheBound) {
    auto cube = Cube(2.0f);
    cKJAutoRefCount<cExplicitBoundNode> node = BoxAt(0, 0, 0, 0.0f);
    node->SetBound(cube);
    ASSERT_NE(node->Bound(), nullptr);
    EXPECT_NE(node->Bound(), static_cast<const nVXCompGeom::cIBound*>(cube.operator->()));
    // Growing the caller's cube afterwards must not reach the node, whose box stays at 1 to each
    // side.
    cube->DataRef().Solid().HalfExtents() = cVector3f(5, 5, 5);
    EXPECT_TRUE(SameBox(node->NodeBoundingBox(), cPoint(-1, -1, -1), cPoint(1, 1, 1)));

    // Given its own bound, the node copies it before letting the old one go.
    node->SetBound(node->Bound());
    ASSERT_NE(node->Bound(), nullptr);
    EXPECT_TRUE(SameBox(node->NodeBoundingBox(), cPoint(-1, -1, -1), cPoint(1, 1, 1)));

    node->SetBound(nullptr);
    EXPECT_EQ(node->Bound(), nullptr);
    EXPECT_TRUE(SameBox(node->NodeBoundingBox(), cPoint(0, 0, 0), cPoint(0, 0, 0)));
}

TEST_F(VXSGBoundedNode, ClonesAndStoredNodesHaveNoBound) {
    cKJAutoRefCount<cExplicitBoundNode> node = BoxAt(1, 2, 3, 2.0f);
    // The flag is on by default, so it is switched off here; otherwise a clone or a read that lost
    // it would look correct.
    node->SetIncludeInPartition(false);
    for (uint32_t mode : {nVXSceneGraph::kCloneShallow, nVXSceneGraph::kCloneDeep}) {
        SCOPED_TRACE(mode);
        cKJAutoRefCount<cIExplicitBoundNode> clone;
        node->Clone(mode, cIExplicitBoundNode::kIID, clone.AsPPVoidParam(), nullptr);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->Bound(), nullptr);
        EXPECT_TRUE(clone->Transform().Translation() == cVector3f(1, 2, 3));
        EXPECT_FALSE(clone->TestMaskBit(kIncludeBit));
        EXPECT_TRUE(clone->TestMaskBit(cICompositionTreeNode::kExplicitBoundNodeMaskBit));
    }

    const tBytes blocks = BlocksOf(node);
    // Each class level opens with the length of its name, the name, a type id and a version, from
    // the most derived class inward. The lengths are 18, 12 and 14, and the bounded level has id 0
    // and version 5.
    tBytes header = {18};
    nVXSGRecordTest::AppendText(header, "cExplicitBoundNode");
    nVXSGRecordTest::AppendWord(header, 0x5D3A239C);
    nVXSGRecordTest::AppendWord(header, 1);
    header.push_back(12);
    nVXSGRecordTest::AppendText(header, "cBoundedNode");
    nVXSGRecordTest::AppendWord(header, 0);
    nVXSGRecordTest::AppendWord(header, 5);
    header.push_back(14);
    nVXSGRecordTest::AppendText(header, "cTransformNode");
    // Stops the test on a short block, since the comparison below copies that many bytes from its
    // start.
    ASSERT_GT(blocks.size(), header.size());
    EXPECT_EQ(tBytes(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    // The include flag closes the block.
    EXPECT_EQ(blocks.back(), 0);

    cKJAutoRefCount<cExplicitBoundNode> read(new cExplicitBoundNode());
    ASSERT_TRUE(ReadInto(read, blocks));
    EXPECT_EQ(read->Bound(), nullptr);
    EXPECT_FALSE(read->TestMaskBit(kIncludeBit));
    EXPECT_TRUE(read->Transform().Translation() == cVector3f(1, 2, 3));

    // A partition node drops the stored flag: the partition block is the same bounded block.
    cKJAutoRefCount<cBoxPartition> partition(new cBoxPartition(cBoundingBox()));
    ASSERT_TRUE(ReadInto(partition, blocks));
    EXPECT_TRUE(partition->TestMaskBit(kIncludeBit));
}

TEST_F(VXSGBoundedNode, IncludeInPartitionQueuesAndAnnouncesOnlyAChange) {
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    cKJAutoRefCount<nVXSGNodeTest::cTracedNode> group = nVXSGNodeTest::MakeNode("group", &mTrace);
    cKJAutoRefCount<cExplicitBoundNode> node = BoxAt(0, 0, 0);
    scene->AddChild(group);
    group->AddChild(node);
    scene->UpdatePartitioning();
    ASSERT_EQ(node->Partition(), static_cast<cIPartitionNode*>(scene.operator->()));
    // Building the tree leaves entries of its own in the trace; they are dropped so that only the
    // flag's effects are compared.
    mTrace.clear();

    node->SetIncludeInPartition(true);
    EXPECT_TRUE(mTrace.empty());
    EXPECT_TRUE(scene->NodeUpdateList().empty());

    node->SetIncludeInPartition(false);
    EXPECT_FALSE(node->TestMaskBit(kIncludeBit));
    // The node is queued once, and its parent's trace shows two entries in this order. Setting the
    // value it already had, above, did neither.
    EXPECT_EQ(scene->NodeUpdateList(), std::vector<cIBoundedNode*>{node.operator->()});
    EXPECT_EQ(mTrace, (vx::testing::EventTrace{"group<-N A884A15", "group<-N CC6C9992"}));
    // Working off the queue takes the node out of the scene's partition, though it is still a
    // child of the group.
    scene->UpdatePartitioning();
    EXPECT_EQ(node->Partition(), nullptr);
}

TEST_F(VXSGBoundedNode, PartitionNodesAnswerTheirLevelAndTraversal) {
    cKJAutoRefCount<cBoxPartition> partition(new cBoxPartition(cBoundingBox()));
    // Bits 0, 1, 6 and 11.
    EXPECT_EQ(partition->Mask(), 0x843u);
    for (uint32_t iid : {cIPartitionNode::kIID, cIBoundedNode::kIID}) {
        SCOPED_TRACE(vx::testing::Hex(iid));
        EXPECT_TRUE(partition->Supports(iid));
        cKJAutoRefCount<cIVXUnknown> asked;
        EXPECT_TRUE(partition->QueryInterface(iid, asked.AsPPVoidParam()));
    }
    tBytes header = {14};
    nVXSGRecordTest::AppendText(header, "cPartitionNode");
    nVXSGRecordTest::AppendWord(header, 0);
    nVXSGRecordTest::AppendWord(header, 3);
    const tBytes blocks = BlocksOf(partition);
    EXPECT_EQ(tBytes(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(header.size())), header);

    // Records which handler each node picks. The scene is a partition node too, so a node that
    // also called the handler of a more general level would add an extra entry to the list.
    struct cKinds : nVXSceneGraph::cCompositionTreeTraversalT<nVXSceneGraph::cICompositionTreeTraversal> {
        void TraverseBounded(cIBoundedNode*) override { seen.push_back("bounded"); }
        void TraversePartition(cIPartitionNode*) override { seen.push_back("partition"); }
        void TraverseExplicitBound(cIExplicitBoundNode*) override { seen.push_back("explicit"); }
        void TraverseScene(cISceneNode*) override { seen.push_back("scene"); }
        std::vector<std::string> seen;
    } kinds;
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    partition->TraverseNode(&kinds);
    BoxAt(0, 0, 0)->TraverseNode(&kinds);
    scene->TraverseNode(&kinds);
    EXPECT_EQ(kinds.seen, (std::vector<std::string>{"partition", "explicit", "scene"}));
}

} // namespace
