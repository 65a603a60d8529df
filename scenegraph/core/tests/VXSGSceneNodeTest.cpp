#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "scenegraph/core/tests/VXSGSceneTestSupport.h"

namespace {

using namespace nVXSGSceneTest;
using nVXCompGeom::cDirection;
using nVXCompGeom::cRay;
using nVXCompGeom::cRay3;

// The query strategies take a cILinear3, so the plain ray is stored as the data of the cRay3
// object that is passed to them.
cRay3 RayFrom(const cPoint& origin, const cDirection& direction) {
    cRay3 ray;
    ray.DataRef() = cRay(origin, direction);
    return ray;
}

// The handles of the nodes of the scene's node table, free slots as -1.
std::vector<int64_t> Handles(const cSceneNode& scene) {
    std::vector<int64_t> handles;
    for (const cIBoundedNode* node : scene.NodeTable()) {
        // The handle is read from the node and not from the loop position, so a comparison with
        // Count shows that each node knows its own slot. The wider signed type keeps -1 apart from
        // every 32-bit handle.
        handles.push_back(node != nullptr ? int64_t{node->PartitionInfoHandle()} : -1);
    }
    return handles;
}

// The handles expected of a table without gaps whose nodes all know their slots: Count(3) gives 0,
// 1, 2.
std::vector<int64_t> Count(size_t n) {
    std::vector<int64_t> handles(n);
    for (size_t i = 0; i < n; ++i) {
        handles[i] = static_cast<int64_t>(i);
    }
    return handles;
}

class VXSGSceneNode : public cSceneFixture {};

TEST_F(VXSGSceneNode, ANewSceneIsEverywhereAndRegisteredWhileItLives) {
    {
        // The inner block ends the life of both references, so that the scene is gone when the
        // service's set is checked after it.
        cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecSceneNode());
        cKJAutoRefCount<cISceneNode> scene;
        ASSERT_TRUE(made->QueryInterface(cISceneNode::kIID, scene.AsPPVoidParam()));
        EXPECT_EQ(mSystem->scenes, std::set<cISceneNode*>{scene.operator->()});
        EXPECT_EQ(VXCOM_nVXSceneGraph_cSceneNodeCLSID(), 0x25232B11u);
        // Bits 0, 1, 6, 7 and 11; bone id 0.
        EXPECT_EQ(scene->Mask(), 0x8C3u);
        EXPECT_EQ(scene->BoneID(), 0u);
        EXPECT_EQ(scene->SceneNode(), scene.operator->());
        EXPECT_TRUE(scene->InfiniteSpatialExtent());
        // The ray starts far from the origin and points away to the side, yet it must hit, since
        // the scene has no bounds to miss.
        const cRay3 ray = RayFrom(cPoint(100, 0, 0), cDirection(0, 1, 0));
        EXPECT_TRUE(scene->Intersect(ray));
        EXPECT_TRUE(scene->Intersect(*Cube(1.0f), nVXCompGeom::cAffineTransform()));
        // The value passed in is the nearest distance so far. A scene that is everywhere already
        // contains the ray's origin, so 5 drops to 0.
        float t = 5.0f;
        EXPECT_TRUE(scene->NearerIntersection(&t, ray));
        EXPECT_EQ(t, 0.0f);
        const cBoundingBox box = scene->NodeBoundingBox();
        // The corners are compared as bit patterns to demand exactly the lowest and the highest
        // finite float, not infinities or rounded values.
        EXPECT_EQ(std::bit_cast<uint32_t>(box.Minimum()[0]), 0xFF7FFFFFu);
        EXPECT_EQ(std::bit_cast<uint32_t>(box.Maximum()[2]), 0x7F7FFFFFu);
        EXPECT_STREQ(scene->AsISGResource()->NameSuffix(), "_scen");
        EXPECT_STREQ(scene->AsISGResource()->NameExtension(), "5sc");
        for (uint32_t iid : {cISceneNode::kIID, cIPartitionNode::kIID, cIBoundedNode::kIID,
                             nVXSceneGraph::cISGResource::kIID}) {
            SCOPED_TRACE(vx::testing::Hex(iid));
            cKJAutoRefCount<cIVXUnknown> asked;
            EXPECT_TRUE(scene->QueryInterface(iid, asked.AsPPVoidParam()));
        }
        // A scene cannot be cloned.
        void* clone = nullptr;
        scene->Clone(nVXSceneGraph::kCloneDeep, cISceneNode::kIID, &clone, nullptr);
        EXPECT_EQ(clone, nullptr);
    }
    EXPECT_TRUE(mSystem->scenes.empty());

    // Without the service the scene neither registers nor fails.
    mFramework.RemoveSystemService(mSystem);
    // Creating and releasing a scene here runs its constructor and destructor with no service to
    // be found. The fixture still holds the service object, so its set can be read afterwards.
    cKJAutoRefCount<cSceneNode> alone(new cSceneNode());
    alone = nullptr;
    EXPECT_TRUE(mSystem->scenes.empty());
}

// Four nodes taken from twenty leave 20 percent of the slots free, so the table shrinks to
// sixteen. Three leave exactly 15 percent, which is not past the limit, so the gaps stay.
TEST_F(VXSGSceneNode, NodesTakenOutOfPartitioningLeaveTheTableCompactedPastFifteenPercent) {
    struct Case {
        size_t taken;
        std::vector<int64_t> after;
    };
    std::vector<int64_t> withGaps = Count(20);
    withGaps[3] = withGaps[8] = withGaps[13] = -1;
    for (const Case& c : {Case{4, Count(16)}, Case{3, withGaps}}) {
        SCOPED_TRACE(c.taken);
        cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
        std::vector<cKJAutoRefCount<cExplicitBoundNode>> nodes;
        for (int i = 0; i < 20; ++i) {
            nodes.push_back(BoxAt(static_cast<float>(10 * i), 0, 0));
            scene->AddChild(nodes.back());
        }
        scene->UpdatePartitioning();
        ASSERT_EQ(Handles(*scene), Count(20));
        for (size_t i = 0; i < 20; ++i) {
            // Slots are given out in the order in which the children were added; the removals
            // below count on this when they name slots by node index.
            EXPECT_EQ(scene->NodeTable()[i], static_cast<cIBoundedNode*>(nodes[i].operator->()));
        }
        for (size_t k = 0; k < c.taken; ++k) {
            // Picks nodes 3, 8, 13 and, in the case of four, 18, so the free slots are spread out
            // and not all at the end.
            nodes[3 + 5 * k]->SetIncludeInPartition(false);
        }
        scene->UpdatePartitioning();
        // For the compacted table this also proves that moved nodes were given new handles, since
        // a stale one would break the run from 0 to 15.
        EXPECT_EQ(Handles(*scene), c.after);
        EXPECT_EQ(nodes[3]->Partition(), nullptr);
        // Node 19 is never taken out. In the case of four its old slot no longer exists, but it
        // must still belong to the scene.
        EXPECT_EQ(nodes[19]->Partition(), static_cast<cIPartitionNode*>(scene.operator->()));
        EXPECT_TRUE(scene->NodeUpdateList().empty());
        EXPECT_FALSE(nodes[3]->TestMaskBit(cICompositionTreeNode::kPartitioningUpdateReqMaskBit));
    }
}

TEST_F(VXSGSceneNode, AnInfiniteNodeIsHeldByTheSceneAndNeverOffered) {
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    // This box is large enough to take any ordinary node, and it is put in place first, so that
    // only the node's infinite extent can keep it out.
    cKJAutoRefCount<cBoxPartition> everywhere(
        new cBoxPartition(cBoundingBox(cPoint(-1e30f, -1e30f, -1e30f), cPoint(1e30f, 1e30f, 1e30f))));
    scene->AddChild(everywhere);
    scene->UpdatePartitioning();
    cKJAutoRefCount<cInfiniteNode> infinite(new cInfiniteNode());
    scene->AddChild(infinite);
    scene->UpdatePartitioning();
    // The counter rises on each offer, even a refused one, so zero means that the scene did not
    // ask the partition at all.
    EXPECT_EQ(everywhere->offered, 0);
    EXPECT_EQ(scene->NodeTable(), std::vector<cIBoundedNode*>{infinite.operator->()});
    // Moving it keeps it where it is.
    infinite->SetTranslation(cVector3f(1, 0, 0));
    scene->UpdatePartitioning();
    EXPECT_EQ(everywhere->offered, 0);
    EXPECT_EQ(infinite->Partition(), static_cast<cIPartitionNode*>(scene.operator->()));
}

TEST_F(VXSGSceneNode, APartitionThatTakesBothTopPartitionsTakesTheNewestFreedSlot) {
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    cKJAutoRefCount<cBoxPartition> left(new cBoxPartition(cBoundingBox(cPoint(-20, -1, -1), cPoint(-10, 1, 1))));
    cKJAutoRefCount<cBoxPartition> right(new cBoxPartition(cBoundingBox(cPoint(10, -1, -1), cPoint(20, 1, 1))));
    // The unit cube spans -0.5 to 0.5 on x, outside both partitions, which end at -10 and begin at
    // 10, so the scene itself has to hold it.
    cKJAutoRefCount<cExplicitBoundNode> middle = BoxAt(0, 0, 0);
    scene->AddChild(left);
    scene->AddChild(right);
    scene->AddChild(middle);
    scene->UpdatePartitioning();
    ASSERT_EQ(scene->PartitionTable(), (std::vector<cIPartitionNode*>{left.operator->(), right.operator->()}));
    ASSERT_EQ(scene->NodeTable(), std::vector<cIBoundedNode*>{middle.operator->()});

    cKJAutoRefCount<cBoxPartition> all(new cBoxPartition(cBoundingBox(cPoint(-30, -5, -5), cPoint(30, 5, 5))));
    scene->AddChild(all);
    // The new box encloses all three. Left and right leave slots 0 and 1, and the newcomer takes
    // slot 1. One free slot of two is past the compaction limit, so it moves to slot 0 and is told
    // its place a second time.
    scene->UpdatePartitioning();
    // The order shows that the top partitions are offered to the newcomer before the scene's own
    // nodes.
    EXPECT_EQ(all->held, (std::vector<cIBoundedNode*>{left.operator->(), right.operator->(), middle.operator->()}));
    EXPECT_EQ(left->Partition(), static_cast<cIPartitionNode*>(all.operator->()));
    // Slot 1 was freed last; the compaction then moves the partition to slot 0.
    const std::vector<std::pair<cIPartitionNode*, uint32_t>> places = {{scene.operator->(), 1},
                                                                       {scene.operator->(), 0}};
    EXPECT_EQ(all->places, places);
    EXPECT_EQ(scene->PartitionTable(), std::vector<cIPartitionNode*>{all.operator->()});
    // The node the scene held was flagged, so the new partition took it.
    EXPECT_EQ(middle->Partition(), static_cast<cIPartitionNode*>(all.operator->()));
    EXPECT_TRUE(scene->NodeTable().empty());

    // A flush hands everything back to the update lists.
    scene->FlushPartition();
    // The flush leaves an empty slot behind and does not shorten the table; the partition now
    // waits on a list separate from that of the nodes.
    EXPECT_EQ(scene->PartitionTable(), std::vector<cIPartitionNode*>{nullptr});
    EXPECT_EQ(scene->PartitionUpdateList(), std::vector<cIBoundedNode*>{all.operator->()});
}

TEST_F(VXSGSceneNode, QueriesOfferTheNodesAndFindTheNearest) {
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    const cRay3 alongX = RayFrom(cPoint(0, 0, 0), cDirection(1, 0, 0));
    cKJAutoRefCount<cNearestStrategy> nearest(new cNearestStrategy());
    float distance = 50.0f;
    // With nothing in the scene the result is null and the caller's distance stays as it was, so
    // 50 is still the limit for the next nearest query.
    EXPECT_EQ(scene->QueryNearer(&distance, nearest, alongX), nullptr);
    EXPECT_EQ(distance, 50.0f);

    // With size 2 the boxes reach 1 to each side. The ray along x enters the first at 29 and the
    // second at 9, and passes below the third, which spans 4 to 6 on y.
    std::vector<cKJAutoRefCount<cExplicitBoundNode>> nodes = {BoxAt(30, 0, 0, 2), BoxAt(10, 0, 0, 2),
                                                               BoxAt(20, 5, 0, 2)};
    for (const auto& node : nodes) {
        scene->AddChild(node);
    }
    cKJAutoRefCount<cCollectStrategy> collect(new cCollectStrategy());
    // The test makes no UpdatePartitioning call after adding the children; a query has to find
    // them all the same.
    scene->Query(collect, alongX);
    EXPECT_EQ(collect->found, (std::vector<cIBoundedNode*>{nodes[0].operator->(), nodes[1].operator->()}));
    // The farther box was added first, so the answer must come from comparing distances and not
    // from the order of the children.
    EXPECT_EQ(scene->QueryNearer(&distance, nearest, alongX), static_cast<cIBoundedNode*>(nodes[1].operator->()));
    EXPECT_EQ(distance, 9.0f);
    collect->Reset();
    // This cube spans -1 to 1 around the origin, while the nearest box begins at 9 on x.
    scene->Query(collect, *Cube(2.0f), nVXCompGeom::cAffineTransform());
    EXPECT_TRUE(collect->found.empty());
}

TEST_F(VXSGSceneNode, RemovalsActOnlyOnTheSlotThatHoldsTheNode) {
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    cKJAutoRefCount<cExplicitBoundNode> held = BoxAt(0, 0, 0);
    scene->AddChild(held);
    scene->UpdatePartitioning();
    cKJAutoRefCount<cExplicitBoundNode> stranger = BoxAt(0, 0, 0);
    // The stranger now claims slot 0, which belongs to the held node. RemoveNode has to compare
    // the pointer in the slot, as trusting the handle would throw out the wrong node.
    stranger->SetPartitionInfo(scene, 0);
    scene->RemoveNode(stranger);
    cKJAutoRefCount<cBoxPartition> partition(new cBoxPartition(cBoundingBox()));
    // No partition was ever added, so handle 0 lies beyond the end of an empty partition table and
    // the removal must cope with that.
    partition->SetPartitionInfo(scene, 0);
    scene->RemovePartition(partition);
    EXPECT_EQ(scene->NodeTable(), std::vector<cIBoundedNode*>{held.operator->()});
    EXPECT_EQ(held->Partition(), static_cast<cIPartitionNode*>(scene.operator->()));

    // Taking a node off the update list that is not on it changes nothing.
    held->SetTranslation(cVector3f(1, 0, 0));
    ASSERT_EQ(scene->NodeUpdateList().size(), 1u);
    scene->RemoveNodeFromPartitioningUpdateList(stranger);
    EXPECT_EQ(scene->NodeUpdateList().size(), 1u);
    // A branch leaving the scene leaves its tables and lists.
    scene->RemoveChild(held);
    EXPECT_TRUE(scene->NodeUpdateList().empty());
    EXPECT_EQ(held->Partition(), nullptr);
}

TEST_F(VXSGSceneNode, VisibleRenderablesHeldByTheSceneReachTheDisplayList) {
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    cKJAutoRefCount<cTestRenderable> shown(new cTestRenderable());
    cKJAutoRefCount<cTestRenderable> hidden(new cTestRenderable());
    // Clearing this bit is the only difference between the two renderables, so it alone must
    // decide which one is shown.
    hidden->SetMaskBit(cICompositionTreeNode::kAddToDisplayListMaskBit, false);
    // A node that is not renderable has to be passed over without disturbing the others.
    cKJAutoRefCount<cExplicitBoundNode> plain = BoxAt(0, 0, 0);
    scene->AddChild(shown);
    scene->AddChild(hidden);
    scene->AddChild(plain);
    nVXSceneGraph::cRenderQueryContext context;
    scene->QueryPotentiallyVisible(context);
    EXPECT_EQ(shown->shown, 1);
    EXPECT_EQ(hidden->shown, 0);
}

TEST_F(VXSGSceneNode, ItsBlockIsTheResourceAndPartitionBlocks) {
    // This registers the segment and the factory's classes with the resource manager, so it comes
    // before the scene is named, written and read.
    StartManager();
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    scene->AddChild(BoxAt(1, 2, 3));
    ASSERT_TRUE(scene->SetNameAndSegment("stage_scen", mSegment));
    scene->SetDirty(true);
    cKJAutoRefCount<cIVXPersistDBRecord> record = NewRecord(scene->GetKey());
    ASSERT_TRUE(nVXSceneGraph::cSceneGraphFactory::Instance()->Write(scene.operator->(), record));
    ASSERT_TRUE(record->Close());
    const nVXSGRecordTest::tBytes bytes = StoredBytes(scene->GetKey());
    // Names are stored behind their length: 10 for cSceneNode, 11 for cSGResource. The resource
    // block has to follow the scene's class id and the next word directly, with no fields of the
    // scene in between.
    nVXSGRecordTest::tBytes header = {10};
    nVXSGRecordTest::AppendText(header, "cSceneNode");
    nVXSGRecordTest::AppendWord(header, 0x25232B11);
    nVXSGRecordTest::AppendWord(header, 4);
    header.push_back(11);
    nVXSGRecordTest::AppendText(header, "cSGResource");
    // The header is searched for anywhere in the record, so the test does not depend on what is
    // stored before it.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), header.begin(), header.end()), bytes.end());

    cKJAutoRefCount<cSceneNode> read(new cSceneNode());
    read->SetKey(scene->GetKey());
    record = OpenForReading(scene->GetKey());
    ASSERT_TRUE(nVXSceneGraph::cSceneGraphFactory::Instance()->Read(read.operator->(), record));
    EXPECT_STREQ(read->Name(), "stage_scen");
    ASSERT_NE(read->FirstChild(), nullptr);
    EXPECT_TRUE(read->TestMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit));
    read->UpdatePartitioning();
    // The child that was read back must have been queued for partitioning like one added by hand,
    // or the table would stay empty.
    EXPECT_EQ(read->NodeTable().size(), 1u);
}

} // namespace
