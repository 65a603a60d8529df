/*
 * Checks how a loose octree files scene nodes into cells and how queries walk those cells. The
 * filing tests build small octrees, add, move and remove nodes of known size, and compare each
 * node's cell, path and partition with values worked out by hand. The query tests share a fixture
 * with a thousand random boxes and compare every answer with a plain loop over all of them. Filing
 * has to happen before querying: nodes added as children reach a cell only once the scene runs
 * UpdatePartitioning, while the direct PartitioningUpdate calls file at once. Counting strategies
 * record which nodes a query offers, so that early stopping and skipped cells show up as well as
 * the results.
 */
#include "scenegraph/geometry/VXSGLooseOctreePartitionNodeClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "numerics/VXCompGeomSolidIntersect.h"
#include "scenegraph/core/tests/VXSGSceneTestSupport.h"

namespace {

using namespace nVXSGSceneTest;
using nVXCompGeom::cAffineTransform;
using nVXCompGeom::cDirection;
using nVXSceneGraph::cLooseOctreeNode;
using nVXSceneGraph::cLooseOctreePartitionNode;
using nVXSceneGraph::cQueryAnyStrategy;

using tOctree = cKJAutoRefCount<cLooseOctreePartitionNode>;
using tNode = cKJAutoRefCount<cExplicitBoundNode>;

// The size is the full edge of the root cube, centred on the node's own origin: size 8 reaches
// from -4 to 4 on each axis, before the translation is applied.
tOctree Octree(float size, const cVector3f& at = cVector3f(0.0f, 0.0f, 0.0f)) {
    tOctree octree(new cLooseOctreePartitionNode());
    octree->SetTranslation(at);
    octree->Setup(size);
    return octree;
}

// An explicit-bound node whose box has the centre and whose bounding sphere the radius.
tNode SphereBoxAt(const cVector3f& centre, float radius) {
    // A cube of edge e has a half diagonal of e * sqrt(3) / 2, so an edge of 2r / sqrt(3) gives a
    // bounding sphere of radius r. For r = 0.25 the edge is about 0.289.
    return BoxAt(centre[0], centre[1], centre[2], 2.0f * radius / std::sqrt(3.0f));
}

// Counts the cell itself and recurses into the children that exist, so a lone root gives 1 and a
// single chain down to depth 4 gives 5. The cell must not be null.
int CellCount(const cLooseOctreeNode* cell) {
    int count = 1;
    for (const cLooseOctreeNode* child : cell->children) {
        count += child != nullptr ? CellCount(child) : 0;
    }
    return count;
}

// Searches the parent's child slots for the cell. The cell must have a parent, so the root may not
// be passed. A result of -1 means that the parent and child links disagree, and it would show up
// in a path comparison.
int ChildIndex(const cLooseOctreeNode* cell) {
    for (int i = 0; i < 8; ++i) {
        if (cell->parent->children[i] == cell) {
            return i;
        }
    }
    return -1;
}

// The child indexes from the root down to the cell.
std::vector<int> PathTo(const cLooseOctreeNode* cell) {
    std::vector<int> path;
    // The walk goes upwards, so each index is put in front of the ones found before it. The root
    // has no parent and yields an empty path.
    for (; cell->parent != nullptr; cell = cell->parent) {
        path.insert(path.begin(), ChildIndex(cell));
    }
    return path;
}

using VXSGLooseOctreePartitionNode = cSceneFixture;

// The class id must agree in three places: the exported id function, the type information written
// with a block, and the literal here. A change to it would make stored blocks name a different
// class.
TEST_F(VXSGLooseOctreePartitionNode, AnswersItsIdentitiesAndStoresOnlyItsTypeInformation) {
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecLooseOctreePartitionNode());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(VXCOM_nVXSceneGraph_cLooseOctreePartitionNodeCLSID(), 0xEBFDA967u);
    void* octree = nullptr;
    ASSERT_TRUE(made->QueryInterface(nVXSceneGraph::cILooseOctreePartitionNode::kIID, &octree));
    auto* node = static_cast<nVXSceneGraph::cILooseOctreePartitionNode*>(octree);
    EXPECT_TRUE(node->Supports(nVXSceneGraph::cILooseOctreePartitionNode::kIID));
    EXPECT_TRUE(node->Supports(cIPartitionNode::kIID));
    EXPECT_TRUE(node->TestMaskBit(cICompositionTreeNode::kPartitionNodeMaskBit));
    EXPECT_FALSE(node->InfiniteSpatialExtent());
    const cVXPersistTypeInfo info = static_cast<cLooseOctreePartitionNode*>(node)->TypeInfo();
    EXPECT_STREQ(info.name->ToChar(), "cLooseOctreePartitionNode");
    EXPECT_EQ(info.typeId, 0xEBFDA967u);
    EXPECT_EQ(info.version, 1u);
    // A successful QueryInterface hands out a reference of its own, which is given back here. The
    // object lives on through the reference that made holds.
    node->Release();

    EXPECT_EQ(VXCOM_nVXSceneGraph_cQueryAnyStrategyCLSID(), 0x2A5FE3E7u);
    cKJAutoRefCount<cIVXUnknown> strategy(VXCOM_nVXSceneGraph_CreatecQueryAnyStrategy());
    for (uint32_t iid : {1u, 0x2A5FE3E2u, 0xEA5F7522u}) {
        SCOPED_TRACE(iid);
        void* out = nullptr;
        ASSERT_TRUE(strategy->QueryInterface(iid, &out));
        // Each accepted id adds a reference, so each turn of the loop releases one. The refused
        // query further down has nothing to release.
        static_cast<nVXSceneGraph::cIIntersectionQueryStrategy*>(out)->Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(strategy->QueryInterface(cIBoundedNode::kIID, &out));
}

// Writes an octree through the harness resource and reads the bytes into a fresh one. The tag and
// the partition mask bit must survive. Neither octree is given a size, so the test says nothing
// about one.
TEST_F(VXSGLooseOctreePartitionNode, ItsBlockReadsBackAndACutOneIsRefused) {
    tOctree written(new cLooseOctreePartitionNode());
    written->SetTag("town");
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> writer(new nVXSGBlockTest::cHarnessResource());
    writer->mWrite = [&](cIVXPersistWriter* out) { return written->WriteTo(out); };
    const nVXSGRecordTest::tBytes blocks = nVXSGBlockTest::WrittenBlocks(writer);
    ASSERT_FALSE(blocks.empty());

    tOctree read(new cLooseOctreePartitionNode());
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> reader(new nVXSGBlockTest::cHarnessResource());
    reader->mRead = [&](cIVXPersistReader* in) { return read->ReadFrom(in); };
    ASSERT_TRUE(nVXSGBlockTest::ReadBlocks(reader, blocks));
    ASSERT_NE(read->TagString(), nullptr);
    EXPECT_STREQ(read->TagString(), "town");
    EXPECT_TRUE(read->TestMaskBit(cICompositionTreeNode::kPartitionNodeMaskBit));

    // Dropping the last three bytes leaves a block that starts correctly and ends too early, so
    // the read has to notice the missing end and report failure.
    const nVXSGRecordTest::tBytes cut(blocks.begin(), blocks.end() - 3);
    tOctree refused(new cLooseOctreePartitionNode());
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> cutReader(new nVXSGBlockTest::cHarnessResource());
    cutReader->mRead = [&](cIVXPersistReader* in) { return refused->ReadFrom(in); };
    EXPECT_FALSE(nVXSGBlockTest::ReadBlocks(cutReader, cut));
}

// An unusable size has to leave the octree as if it had never been set up: root edge 0 and a
// bounding box shrunk to the origin. Not-a-number needs its own case because it fails every
// ordered comparison, so a check written only as "size <= 0" would let it through.
TEST_F(VXSGLooseOctreePartitionNode, FilesNothingWithExtentWithoutAPositiveFiniteSize) {
    struct Case {
        const char* name;
        bool setUp;
        float size;
    };
    const Case cases[] = {{"never set up", false, 0.0f},
                          {"zero", true, 0.0f},
                          {"negative", true, -8.0f},
                          {"not a number", true, std::numeric_limits<float>::quiet_NaN()},
                          {"infinite", true, std::numeric_limits<float>::infinity()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tOctree octree(new cLooseOctreePartitionNode());
        if (c.setUp) {
            octree->Setup(c.size);
        }
        // This also catches a stored not-a-number, which compares unequal to everything, itself
        // included.
        EXPECT_EQ(octree->RootSize(), 0.0f);
        tNode box = BoxAt(0, 0, 0, 0.5f);
        EXPECT_FALSE(octree->PartitioningUpdateAddNode(box));
        EXPECT_EQ(box->Partition(), nullptr);
        const cBoundingBox own = octree->NodeBoundingBox();
        EXPECT_TRUE(SameBox(own, cPoint(0, 0, 0), cPoint(0, 0, 0)));
        // A point at the origin still fits the point cube.
        tNode point = BoxAt(0, 0, 0, 0.0f);
        EXPECT_TRUE(octree->PartitioningUpdateAddNode(point));
        // The point is taken out again so that it is not still filed when the octree of this turn
        // is released.
        octree->RemoveNode(point);
    }
}

// A loose cube is twice as wide as its cell, so it reaches one cell edge from the centre on each
// axis. A node goes down a level as long as its offset from the child's centre plus its radius
// stays within that reach.
TEST_F(VXSGLooseOctreePartitionNode, FilesANodeInTheDeepestLooseCubeThatHoldsItsSphere) {
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    tOctree octree = Octree(8.0f);
    scene->AddChild(octree);
    tNode box = SphereBoxAt(cVector3f(1.2f, 1.2f, 1.2f), 0.25f);
    octree->AddChild(box);
    scene->UpdatePartitioning();
    ASSERT_EQ(box->Partition(), octree.operator->());
    const cLooseOctreeNode* cell = octree->CellOf(box);
    ASSERT_NE(cell, nullptr);
    // At depth 4 the centre is 1.25 and the edge 0.5: 0.05 + 0.25 = 0.3 fits. At depth 5 the
    // centre would be 1.125 and the edge 0.25: 0.075 + 0.25 = 0.325 does not.
    EXPECT_EQ(cell->depth, 4);
    // Child 7 is the positive side on all three axes and child 0 the negative. The centres go from
    // 0 to 2, 1, 1.5 and 1.25, as 1.2 lies above, below, above and below the centre of each level
    // before.
    EXPECT_EQ(PathTo(cell), (std::vector<int>{7, 0, 7, 0}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(cell->centre[k], 1.25f);
    }
    EXPECT_EQ(octree->CellEdge(cell->depth), 0.5f);
    EXPECT_EQ(cell->nodeCount, 1u);

    // A centre on a cell's centre goes to the negative side: (2, 2, 2) is the centre of root child 7.
    tNode onCentre = BoxAt(2, 2, 2, 0.01f);
    ASSERT_TRUE(octree->PartitioningUpdateAddNode(onCentre));
    const std::vector<int> path = PathTo(octree->CellOf(onCentre));
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path[0], 7);
    EXPECT_EQ(path[1], 0);
    // The depth limit holds the smallest nodes at depth 8.
    tNode tiny = BoxAt(-3.3f, 0.7f, 2.1f, 0.0001f);
    ASSERT_TRUE(octree->PartitioningUpdateAddNode(tiny));
    // Eight halvings of an edge of 8 give cells of 0.03125, still far larger than this box, so it
    // is the limit and not the fit that stops the descent.
    EXPECT_EQ(octree->CellOf(tiny)->depth, 8);
    // A node that leaves the cube is refused and no longer filed.
    tNode outside = BoxAt(3.9f, 0, 0, 0.5f);
    // The box reaches 3.9 + 0.25 = 4.15 and the root cube ends at 4. The root is not loosened, so
    // the node is refused though its centre lies inside.
    EXPECT_FALSE(octree->PartitioningUpdateAddNode(outside));
    EXPECT_EQ(outside->Partition(), nullptr);
    octree->RemoveNode(onCentre);
    octree->RemoveNode(tiny);
}

// All three nodes share one centre and differ only in radius, so their cells lie on a single chain
// and each removal shows exactly how far the pruning climbs.
TEST_F(VXSGLooseOctreePartitionNode, PrunesEmptyCellsUpToTheFirstCellInUse) {
    tOctree octree = Octree(8.0f);
    tNode big = SphereBoxAt(cVector3f(1.2f, 1.2f, 1.2f), 2.5f);
    tNode deep = SphereBoxAt(cVector3f(1.2f, 1.2f, 1.2f), 0.25f);
    tNode sibling = SphereBoxAt(cVector3f(1.2f, 1.2f, 1.2f), 1.5f);
    for (const tNode& node : {big, deep, sibling}) {
        ASSERT_TRUE(octree->PartitioningUpdateAddNode(node));
    }
    const cLooseOctreeNode* bigCell = octree->CellOf(big);
    // With radius 2.5 the node fits at depth 1, where 0.8 + 2.5 = 3.3 is within 4, but not at
    // depth 2, where 0.2 + 2.5 = 2.7 is over 2. Radius 1.5 gives 1.7 at depth 2 and fits there.
    EXPECT_EQ(bigCell->depth, 1);
    EXPECT_EQ(octree->CellOf(sibling)->depth, 2);
    // The root and one cell at each of the depths 1 to 4. The cell at depth 3 holds no node itself
    // and exists only to lead to the deep one.
    EXPECT_EQ(CellCount(octree->RootCell()), 5);

    // The deep chain goes up to the cell that still holds a node.
    octree->RemoveNode(deep);
    EXPECT_EQ(deep->Partition(), nullptr);
    // Depths 4 and 3 go, and the climb stops at depth 2, which still holds the sibling.
    EXPECT_EQ(CellCount(octree->RootCell()), 3);
    octree->RemoveNode(sibling);
    EXPECT_EQ(CellCount(octree->RootCell()), 2);
    // Pruning below a cell must not move or replace it: nodes still filed there refer to the same
    // cell object.
    EXPECT_EQ(octree->CellOf(big), bigCell);
    octree->RemoveNode(big);
    // Never the root.
    EXPECT_EQ(CellCount(octree->RootCell()), 1);
    EXPECT_EQ(octree->RootCell()->nodeCount, 0u);
    EXPECT_EQ(octree->RootCell()->firstNode, nullptr);
}

// A cell knows only its first record and a count, so its records have to follow one another
// directly in the linked list. Filing alternately into two cells and then moving a node between
// them would break the runs if records were simply appended.
TEST_F(VXSGLooseOctreePartitionNode, KeepsEachCellsNodesInOneRunAcrossRefiling) {
    tOctree octree = Octree(16.0f);
    std::vector<tNode> nodes;
    for (int i = 0; i < 6; ++i) {
        // Even indexes land at x = -2 and odd ones at x = 2, so three nodes start in each of two
        // cells.
        nodes.push_back(BoxAt(static_cast<float>(i % 2) * 4.0f - 2.0f, 1.0f, 1.0f, 0.5f));
        ASSERT_TRUE(octree->PartitioningUpdateAddNode(nodes.back()));
    }
    // Move one from the negative to the positive cell and refile it.
    nodes[0]->SetTranslation(cVector3f(2.0f, 1.0f, 1.0f));
    ASSERT_TRUE(octree->PartitioningUpdateForNode(nodes[0]));
    EXPECT_EQ(octree->CellOf(nodes[0]), octree->CellOf(nodes[1]));
    for (const tNode& node : nodes) {
        const cLooseOctreeNode* cell = octree->CellOf(node);
        ASSERT_NE(cell, nullptr);
        std::set<cIBoundedNode*> run;
        const nVXSceneGraph::cLooseOctreePartitionedNodeInfo* record = cell->firstNode;
        // The count ends the walk, not a null link. A record of another cell inside the run would
        // fail the cell comparison.
        for (uint32_t i = 0; i < cell->nodeCount; ++i, record = record->next) {
            EXPECT_EQ(record->cell, cell);
            run.insert(record->node);
        }
        EXPECT_TRUE(run.count(node.operator->()));
    }
    // The three odd nodes and the one that moved over.
    EXPECT_EQ(octree->CellOf(nodes[1])->nodeCount, 4u);
    // Moved out of the cube it is dropped.
    nodes[2]->SetTranslation(cVector3f(50.0f, 0.0f, 0.0f));
    EXPECT_FALSE(octree->PartitioningUpdateForNode(nodes[2]));
    EXPECT_EQ(nodes[2]->Partition(), nullptr);
    octree->FlushPartition();
    for (const tNode& node : nodes) {
        EXPECT_EQ(node->Partition(), nullptr);
    }
    EXPECT_EQ(CellCount(octree->RootCell()), 1);
}

// A node carries its partition and a handle into that partition's records. The handle alone does
// not prove membership, so removal and update have to check that the record really belongs to the
// node passed in.
TEST_F(VXSGLooseOctreePartitionNode, LeavesNodesAndPartitionsItDoesNotHold) {
    tOctree octree = Octree(8.0f);
    tOctree other = Octree(8.0f);
    tNode held = BoxAt(1, 1, 1, 0.5f);
    tNode stranger = BoxAt(1, 1, 1, 0.5f);
    ASSERT_TRUE(octree->PartitioningUpdateAddNode(held));
    ASSERT_TRUE(other->PartitioningUpdateAddNode(stranger));
    // The stranger claims this partition with the handle the held node has.
    const uint32_t handle = held->PartitionInfoHandle();
    stranger->SetPartitionInfo(octree, handle);
    // Partition and handle both match here, and only the node stored in the record tells the two
    // apart. Without that comparison this call would take out the held node instead.
    octree->RemoveNode(stranger);
    EXPECT_FALSE(octree->PartitioningUpdateForNode(stranger));
    EXPECT_EQ(octree->CellOf(held)->nodeCount, 1u);
    EXPECT_EQ(held->Partition(), octree.operator->());
    // A node of another partition is left there.
    tNode elsewhere = BoxAt(1, 1, 1, 0.5f);
    ASSERT_TRUE(other->PartitioningUpdateAddNode(elsewhere));
    octree->RemoveNode(elsewhere);
    EXPECT_FALSE(octree->PartitioningUpdateForNode(elsewhere));
    EXPECT_EQ(elsewhere->Partition(), other.operator->());
    EXPECT_NE(other->CellOf(elsewhere), nullptr);

    tOctree sub = Octree(2.0f);
    ASSERT_TRUE(octree->PartitioningUpdateAddPartition(sub));
    tOctree strangerPartition = Octree(2.0f);
    // The same false claim made by a sub-partition: it names the parent and the slot of sub, yet
    // sub must stay in the list.
    strangerPartition->SetPartitionInfo(octree, sub->PartitionInfoHandle());
    octree->RemovePartition(strangerPartition);
    EXPECT_EQ(octree->Subpartitions(), std::vector<cIPartitionNode*>{sub.operator->()});
    EXPECT_EQ(sub->Partition(), octree.operator->());
    octree->RemoveNode(held);
    other->FlushPartition();
    octree->FlushPartition();
}

// Sub-partitions sit in numbered slots, and the slot number is their handle. Freed slots are
// filled again before new ones are added, which keeps the handles of the remaining sub-partitions
// valid.
TEST_F(VXSGLooseOctreePartitionNode, ASubPartitionAdoptsTheOnesThatFitAndSlotsAreReused) {
    tOctree outer = Octree(32.0f);
    tOctree small = Octree(2.0f, cVector3f(5, 5, 5));
    tOctree away = Octree(2.0f, cVector3f(-8, -8, -8));
    ASSERT_TRUE(outer->PartitioningUpdateAddPartition(small));
    ASSERT_TRUE(outer->PartitioningUpdateAddPartition(away));
    EXPECT_EQ(small->PartitionInfoHandle(), 0u);
    EXPECT_EQ(away->PartitionInfoHandle(), 1u);

    // The newcomer holds the small one; the freed slot 0 is the one it takes.
    tOctree big = Octree(8.0f, cVector3f(4, 4, 4));
    ASSERT_TRUE(outer->PartitioningUpdateAddPartition(big));
    EXPECT_EQ(outer->Subpartitions(), (std::vector<cIPartitionNode*>{big.operator->(), away.operator->()}));
    EXPECT_EQ(big->PartitionInfoHandle(), 0u);
    EXPECT_EQ(small->Partition(), big.operator->());
    EXPECT_EQ(big->Subpartitions(), std::vector<cIPartitionNode*>{small.operator->()});

    // Nodes go to the deepest partition that holds them.
    tNode inSmall = BoxAt(5, 5, 5, 0.5f);
    tNode inBig = BoxAt(2, 2, 2, 0.5f);
    tNode inOuter = BoxAt(-2, 0, 0, 0.5f);
    for (const tNode& node : {inSmall, inBig, inOuter}) {
        // Each node is offered to the outermost partition only, which passes it down. The first
        // goes through big into small, the second stops in big, and the third lies on the negative
        // side, where neither reaches.
        ASSERT_TRUE(outer->PartitioningUpdateAddNode(node));
    }
    EXPECT_EQ(inSmall->Partition(), small.operator->());
    EXPECT_EQ(inBig->Partition(), big.operator->());
    EXPECT_EQ(inOuter->Partition(), outer.operator->());

    // A removed sub-partition's slot is taken by the next one.
    outer->RemovePartition(away);
    EXPECT_EQ(away->Partition(), nullptr);
    tOctree next = Octree(2.0f, cVector3f(-8, 8, -8));
    ASSERT_TRUE(outer->PartitioningUpdateAddPartition(next));
    EXPECT_EQ(next->PartitionInfoHandle(), 1u);
    // Updating a sub-partition answers false and leaves it without a partition, even though it has
    // not moved and would still fit.
    EXPECT_FALSE(outer->PartitioningUpdateForSubpartition(next));
    EXPECT_EQ(next->Partition(), nullptr);
    // A partition that does not fit is refused.
    tOctree huge = Octree(64.0f);
    EXPECT_FALSE(outer->PartitioningUpdateAddPartition(huge));
    outer->FlushPartition();
    big->FlushPartition();
    small->FlushPartition();
    EXPECT_EQ(big->Partition(), nullptr);
}

// Nodes filed before a smaller partition appears have to be looked at again, or they would stay in
// the parent although the newcomer could hold them.
TEST_F(VXSGLooseOctreePartitionNode, ANewSubPartitionSendsTheParentsNodesToBeRefiled) {
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    tOctree outer = Octree(32.0f);
    scene->AddChild(outer);
    tNode near = BoxAt(1, 1, 1, 0.5f);
    tNode far = BoxAt(10, 10, 10, 0.5f);
    outer->AddChild(near);
    outer->AddChild(far);
    scene->UpdatePartitioning();
    ASSERT_EQ(near->Partition(), outer.operator->());

    tOctree inner = Octree(4.0f);
    outer->AddChild(inner);
    scene->UpdatePartitioning();
    EXPECT_EQ(inner->Partition(), outer.operator->());
    // The inner cube reaches from -2 to 2 and the near box from 0.75 to 1.25, so it changes hands.
    // The far box lies outside and stays.
    EXPECT_EQ(near->Partition(), inner.operator->());
    EXPECT_EQ(far->Partition(), outer.operator->());
    EXPECT_FALSE(near->TestMaskBit(cICompositionTreeNode::kPartitioningUpdateReqMaskBit));

    // Setup flushes: every node is listed again and filed against the new size.
    inner->Setup(1.0f);
    EXPECT_TRUE(near->TestMaskBit(cICompositionTreeNode::kPartitioningUpdateReqMaskBit));
    scene->UpdatePartitioning();
    EXPECT_EQ(near->Partition(), outer.operator->());
    // Taking the octree out of the scene also has to release the nodes below it from their
    // partition, not only the octree itself.
    scene->RemoveChild(outer);
    EXPECT_EQ(near->Partition(), nullptr);
    EXPECT_EQ(far->Partition(), nullptr);
}

// Notes every node offered, and stops at the first hit through a query-any strategy.
class cCountingAnyStrategy : public cKJUnknownImplT<nVXSceneGraph::cIIntersectionQueryStrategy> {
public:
    cCountingAnyStrategy() : any(new cQueryAnyStrategy()) {}
    uint32_t DoQueryNode(cIBoundedNode* node, const nVXCompGeom::cILinear3& linear) override {
        // The node is noted before the real strategy decides, so misses are recorded too. The
        // strategy's answer is passed back unchanged, because it is what tells the traversal to
        // stop.
        offered.push_back(node);
        return any->DoQueryNode(node, linear);
    }
    uint32_t DoQueryNode(cIBoundedNode* node, const nVXCompGeom::cIBound& bound,
                         const cAffineTransform& transform) override {
        offered.push_back(node);
        return any->DoQueryNode(node, bound, transform);
    }
    // Clears only the hit state. The list of offered nodes stays until a test empties it.
    void Reset() override { any->Reset(); }
    bool StatusAndReset() override { return any->StatusAndReset(); }
    bool Status() const override { return any->Status(); }

    cKJAutoRefCount<cQueryAnyStrategy> any;
    std::vector<cIBoundedNode*> offered;
};

// Counts the nodes a nearest-hit query offers.
class cCountingNearestStrategy : public cNearestStrategy {
public:
    void DoQueryNode(cIBoundedNode** nearest, float* distance, cIBoundedNode* node,
                     const nVXCompGeom::cILinear3& linear) override {
        ++offered;
        cNearestStrategy::DoQueryNode(nearest, distance, node, linear);
    }
    int offered = 0;
};

// Turns a result list into a set of plain node pointers, so that comparisons do not depend on the
// order in which cells are visited. Duplicates vanish here, which is why the tests compare the
// list's size as well.
template <class T> std::set<cIBoundedNode*> AsSet(const std::vector<T>& nodes) {
    std::set<cIBoundedNode*> set;
    for (const T& node : nodes) {
        set.insert(node);
    }
    return set;
}

// A scene with a moved and turned loose octree of size 64 holding 1,000 random boxes, and a few boxes
// outside it that the scene keeps.
class VXSGLooseOctreeQueries : public cSceneFixture {
protected:
    void SetUp() override {
        cSceneFixture::SetUp();
        scene = new cSceneNode();
        octree = Octree(64.0f, cVector3f(3.0f, -2.0f, 1.0f));
        // The quaternion holds the sine and cosine of 22.5 degrees, a turn of 45 degrees about the
        // y axis. A query that forgot to bring its shape into the octree's space would give wrong
        // results.
        octree->SetOrientation(
            nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.3826834f, 0.0f, 0.9238795f)));
        scene->AddChild(octree);
        std::uniform_real_distribution<float> place(-30.0f, 30.0f);
        std::uniform_real_distribution<float> size(0.1f, 3.0f);
        for (int i = 0; i < 1000; ++i) {
            // In the octree's own axes a box reaches at most 30 + 1.5 = 31.5 from the centre,
            // inside the 32 of the root cube, so all of them can be filed.
            nodes.push_back(BoxAt(place(random), place(random), place(random), size(random)));
            octree->AddChild(nodes.back());
        }
        for (float x : {-80.0f, 90.0f}) {
            // Even the turned cube's corners reach only about 45 from its centre along x, so these
            // two stay outside and test the nodes that the scene handles itself.
            nodes.push_back(BoxAt(x, 0.0f, 0.0f, 2.0f));
            scene->AddChild(nodes.back());
        }
        scene->UpdatePartitioning();
    }
    void TearDown() override {
        // The fixture's references are dropped before the base class tears down, so no node
        // outlives what the base set up.
        nodes.clear();
        octree = nullptr;
        scene = nullptr;
        cSceneFixture::TearDown();
    }

    cPoint RandomPoint(float extent) {
        std::uniform_real_distribution<float> place(-extent, extent);
        return cPoint(place(random), place(random), place(random));
    }

    // Compares the collecting, nearest and any-hit queries with a loop over all nodes. The start
    // value is the best distance the nearest query begins with, and only hits nearer than it
    // count.
    template <class L> void CheckLinear(const L& linear, float start) {
        std::set<cIBoundedNode*> expected;
        float bestExpected = start;
        cIBoundedNode* nearestExpected = nullptr;
        // A segment's best distance drops to its end once it enters the octree.
        if (linear.IID() == nVXCompGeom::cISegment3::kIID && octree->Intersect(linear)) {
            bestExpected = std::min(bestExpected, 1.0f);
        }
        for (const tNode& node : nodes) {
            if (node->Intersect(linear)) {
                expected.insert(node.operator->());
            }
            // Each success lowers bestExpected, so the last node to succeed is the nearest one.
            // The segment limit above must already be in place, since later nodes are measured
            // against it.
            if (node->NearerIntersection(&bestExpected, linear)) {
                nearestExpected = node.operator->();
            }
        }
        cKJAutoRefCount<cCollectStrategy> collect(new cCollectStrategy());
        scene->Query(collect, linear);
        EXPECT_EQ(AsSet(collect->found), expected);
        // The sets can agree while a node was reported twice. The size comparison rules that out.
        EXPECT_EQ(collect->found.size(), expected.size());
        cKJAutoRefCount<cNearestStrategy> nearest(new cNearestStrategy());
        float best = start;
        EXPECT_EQ(scene->QueryNearer(&best, nearest, linear), nearestExpected);
        EXPECT_EQ(best, bestExpected);
        cKJAutoRefCount<cCountingAnyStrategy> any(new cCountingAnyStrategy());
        const bool octreeHit = std::any_of(expected.begin(), expected.end(), [&](cIBoundedNode* node) {
            return node->Partition() == octree.operator->();
        });
        // SubQuery asks the octree alone, so the expectation counts only hits filed in it and
        // leaves out the two boxes kept by the scene.
        EXPECT_EQ(octree->SubQuery(any, linear), octreeHit ? 1u : 0u);
        EXPECT_EQ(any->StatusAndReset(), octreeHit);
        // StatusAndReset cleared the hit but not the recorded nodes. Without this the entries of
        // the first query would spoil the check of the second.
        any->offered.clear();
        scene->Query(any, linear);
        EXPECT_EQ(any->Status(), !expected.empty());
        if (!expected.empty()) {
            // Stopped at the first hit: it is the last node offered and the only one hit.
            ASSERT_FALSE(any->offered.empty());
            EXPECT_TRUE(expected.count(any->offered.back()));
            // Writing i + 1 on the left leaves out the last entry and avoids subtracting from an
            // unsigned size.
            for (size_t i = 0; i + 1 < any->offered.size(); ++i) {
                EXPECT_FALSE(expected.count(any->offered[i]));
            }
        }
    }

    // The seed is fixed and each test gets a new fixture, so a failing round can be repeated. The
    // checks compare against brute force and do not depend on particular positions.
    std::mt19937 random{20261228};
    cKJAutoRefCount<cSceneNode> scene;
    tOctree octree;
    std::vector<tNode> nodes;
};

TEST_F(VXSGLooseOctreeQueries, RaysSegmentsAndLinesFindWhatABruteForceCheckFinds) {
    int filed = 0;
    for (const tNode& node : nodes) {
        filed += node->Partition() == octree.operator->() ? 1 : 0;
    }
    // Guards the comparison itself: if boxes were left with the scene, the queries could still
    // agree without the octree being exercised.
    EXPECT_EQ(filed, 1000);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const cPoint from = RandomPoint(40.0f);
        const cPoint to = RandomPoint(40.0f);
        nVXCompGeom::cRay3 ray;
        ray.DataRef() = nVXCompGeom::cRay(from, cDirection(to - from));
        CheckLinear(ray, 1000.0f);
        nVXCompGeom::cSegment3 segment;
        // The segment ends 30 percent of the way to the second point, so many boxes on the same
        // ray lie beyond its end and must not be found.
        segment.DataRef() = nVXCompGeom::cSegment(from, cPoint(from + (to - from) * 0.3f));
        CheckLinear(segment, 50.0f);
        nVXCompGeom::cLine3 line;
        line.DataRef() = nVXCompGeom::cLine(from, cDirection(to - from));
        CheckLinear(line, 1000.0f);
    }
}

TEST_F(VXSGLooseOctreeQueries, BoundsFindWhatABruteForceCheckFinds) {
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        cAffineTransform at;
        at.SetTranslation(RandomPoint(35.0f));
        // The index modulo 7 varies the cube's size argument from 0.5 to 6.5, which gives queries
        // that touch few cells and queries that touch many.
        const cKJAutoRefCount<nVXCompGeom::cTranslatedCuboidShape> cube =
            Cube(static_cast<float>(i % 7) + 0.5f);
        std::set<cIBoundedNode*> expected;
        for (const tNode& node : nodes) {
            if (node->Intersect(*cube, at)) {
                expected.insert(node.operator->());
            }
        }
        cKJAutoRefCount<cCollectStrategy> collect(new cCollectStrategy());
        scene->Query(collect, *cube, at);
        EXPECT_EQ(AsSet(collect->found), expected);
        EXPECT_EQ(collect->found.size(), expected.size());
        cKJAutoRefCount<cCountingAnyStrategy> any(new cCountingAnyStrategy());
        scene->Query(any, *cube, at);
        EXPECT_EQ(any->StatusAndReset(), !expected.empty());
        // The call before this one has already cleared the hit, so the status must now be false
        // whatever was found.
        EXPECT_FALSE(any->Status());
        if (!expected.empty()) {
            EXPECT_TRUE(expected.count(any->offered.back()));
            // Exactly one hit among all the offered nodes shows that the query went no further
            // after it.
            EXPECT_EQ(std::count_if(any->offered.begin(), any->offered.end(),
                                    [&](cIBoundedNode* node) { return expected.count(node) != 0; }),
                      1);
        }
    }
}

TEST_F(VXSGLooseOctreeQueries, ASegmentSkipsCellsBeyondItsEndAndALineVisitsCellsBehindItsSource) {
    // Along the octree's axis through its middle: a segment ending at once meets no box and the start
    // distance drops to its end.
    const cPoint from(3.0f, -2.0f, 1.0f);
    nVXCompGeom::cSegment3 shortSegment;
    shortSegment.DataRef() = nVXCompGeom::cSegment(from, cPoint(from + cVector3f(0.001f, 0.0f, 0.0f)));
    nVXCompGeom::cRay3 ray;
    // Source and direction are those of the segment, so any difference in the number of offered
    // nodes comes from the segment's end.
    ray.DataRef() = nVXCompGeom::cRay(from, cDirection(0.001f, 0.0f, 0.0f));
    cKJAutoRefCount<cCountingNearestStrategy> segmentCount(new cCountingNearestStrategy());
    cKJAutoRefCount<cCountingNearestStrategy> rayCount(new cCountingNearestStrategy());
    float segmentBest = 50.0f;
    float rayBest = 1.0e9f;
    scene->QueryNearer(&segmentBest, segmentCount, shortSegment);
    scene->QueryNearer(&rayBest, rayCount, ray);
    EXPECT_LE(segmentBest, 1.0f);
    EXPECT_LT(segmentCount->offered, rayCount->offered);

    // A box behind the source: the ray misses it, the line finds it.
    cKJAutoRefCount<cSceneNode> alone(new cSceneNode());
    tOctree box = Octree(16.0f);
    alone->AddChild(box);
    tNode behind = BoxAt(-5.0f, 0.0f, 0.0f, 1.0f);
    box->AddChild(behind);
    alone->UpdatePartitioning();
    // Makes sure that the octree holds the box. Otherwise the scene would answer the queries and
    // the cell traversal would go untested.
    ASSERT_EQ(behind->Partition(), box.operator->());
    nVXCompGeom::cLine3 line;
    line.DataRef() = nVXCompGeom::cLine(cPoint(0, 0, 0), cDirection(1, 0, 0));
    nVXCompGeom::cRay3 forward;
    forward.DataRef() = nVXCompGeom::cRay(cPoint(0, 0, 0), cDirection(1, 0, 0));
    cKJAutoRefCount<cNearestStrategy> nearest(new cNearestStrategy());
    float best = 100.0f;
    EXPECT_EQ(alone->QueryNearer(&best, nearest, forward), nullptr);
    // The query writes its result through this pointer, so the start value is set again before the
    // second query.
    best = 100.0f;
    EXPECT_EQ(alone->QueryNearer(&best, nearest, line), static_cast<cIBoundedNode*>(behind.operator->()));
    // Distances along a line are signed from its source, and the box lies around x = -5, so the
    // hit is negative.
    EXPECT_LT(best, 0.0f);
}

// Notes each call with its clip mask.
class cMaskRenderable : public cTestRenderable {
public:
    void AddSelfToDisplayList(const nVXSceneGraph::cRenderQueryContext&, uint8_t clipMask) override {
        // Only records the call, so the number of entries is also the number of times the node was
        // added in a query.
        masks.push_back(clipMask);
    }
    std::vector<uint8_t> masks;
};

TEST_F(VXSGLooseOctreeQueries, AVisibilityQueryAddsTheRenderableNodesInTheFrustum) {
    std::vector<cKJAutoRefCount<cMaskRenderable>> renderables;
    for (int i = 0; i < 400; ++i) {
        renderables.emplace_back(new cMaskRenderable());
        renderables.back()->SetTranslation(RandomPoint(25.0f));
        octree->AddChild(renderables.back());
    }
    // One deep inside the view (at (3.14, -1.9, 1) in the world), and one that keeps out of display lists.
    renderables.emplace_back(new cMaskRenderable());
    // Must stay the 401st entry, because the checks at the end reach it as index 400.
    renderables.back()->SetTranslation(cVector3f(0.1f, 0.1f, 0.1f));
    octree->AddChild(renderables.back());
    renderables.emplace_back(new cMaskRenderable());
    renderables.back()->SetTranslation(cVector3f(0.5f, 0.5f, 10.0f));
    renderables.back()->SetMaskBit(cICompositionTreeNode::kAddToDisplayListMaskBit, false);
    octree->AddChild(renderables.back());
    scene->UpdatePartitioning();
    for (const auto& node : renderables) {
        ASSERT_EQ(node->Partition(), octree.operator->());
    }

    nVXSceneGraph::cRenderQueryContext context;
    context.globalToClip = nVXNumerics::cSqMatrixCreate<4>::Identity();
    // A scale of 0.1 puts the frustum's side planes at 10 on x and y. The node placed at (3.14,
    // -1.9, 1) comes out at about (0.31, -0.19, 0.05) in clip space, well inside.
    context.globalToClip(0, 0) = 0.1f;
    context.globalToClip(1, 1) = 0.1f;
    context.globalToClip(2, 2) = 0.05f;
    scene->QueryPotentiallyVisible(context);
    // Every node a brute-force test keeps is added; an added node lies in a cell whose loose cube the
    // frustum does not cull (the node itself decides with the clip mask), and the planes its mask names
    // hold it inside.
    nVXCompGeom::cFrustum frustum;
    frustum.ExtractPlanesFromMatrix(context.globalToClip);
    const cAffineTransform placement = nVXCompGeom::AffineFrom(octree->GlobalTransform());
    int shown = 0;
    int kept = 0;
    for (const auto& node : renderables) {
        uint8_t mask = 0;
        const bool displayed = node->TestMaskBit(cICompositionTreeNode::kAddToDisplayListMaskBit);
        // A positive answer from Cull means outside. The box is already in world space, so it is
        // tested with an identity transform.
        const bool visible = frustum.Cull(&mask, node->NodeBoundingBox(), cAffineTransform()) <= 0;
        const cLooseOctreeNode* cell = octree->CellOf(node);
        uint8_t cellMask = 0;
        // The cell's centre is given in octree space, so the translation to it is applied first
        // and the octree's placement in the world after it.
        const bool cellKept =
            frustum.Cull(&cellMask, nVXCompGeom::cCuboid(cVector3f(octree->CellEdge(cell->depth))),
                         nVXCompGeom::PlaceAfter(nVXCompGeom::cTranslation(cell->centre), placement)) <= 0;
        if (!displayed) {
            EXPECT_TRUE(node->masks.empty());
            continue;
        }
        kept += visible ? 1 : 0;
        // The check runs one way only: a visible node must be added, while an added node may lie
        // outside as long as its cell was kept.
        if (visible) {
            ASSERT_EQ(node->masks.size(), 1u);
        }
        if (node->masks.empty()) {
            continue;
        }
        ASSERT_EQ(node->masks.size(), 1u);
        EXPECT_TRUE(cellKept);
        ++shown;
        for (int plane = 0; plane < 6; ++plane) {
            // A set bit claims that the node is wholly inside that plane, so the box's minimum
            // corner has to lie on the inner side, where the plane evaluates to zero or less.
            if ((node->masks[0] & (1u << plane)) != 0) {
                EXPECT_LE(frustum.Plane(plane).Evaluate(node->NodeBoundingBox().Minimum()), 0.0f);
            }
        }
    }
    // These two limits keep the test from passing on an empty view or on one that shows nearly
    // everything.
    EXPECT_GT(kept, 10);
    EXPECT_LT(shown, 300);
    EXPECT_EQ(renderables[400]->masks, std::vector<uint8_t>{nVXCompGeom::cFrustum::kAllPlanesInside});

    // The viewer's filter keeps nodes out.
    class cRefuseAll : public cKJUnknownImplT<nVXSceneGraph::cIVisibilityQueryFilter> {
    public:
        bool Test(cIBoundedNode*, const nVXSceneGraph::cRenderQueryContext&) override { return false; }
    };
    cKJAutoRefCount<cRefuseAll> refuse(new cRefuseAll());
    context.visibilityQueryFilter = refuse;
    // The first query left its mask here, so the list is emptied before an empty list can mean
    // that the filter kept the node out.
    renderables[400]->masks.clear();
    scene->QueryPotentiallyVisible(context);
    EXPECT_TRUE(renderables[400]->masks.empty());
}

} // namespace
