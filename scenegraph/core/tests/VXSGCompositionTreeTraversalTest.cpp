#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KJNullRandomAccessIterator.h"
#include "scenegraph/core/VXSGFindTraversals.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace nVXSGNodeTest;
using nVXSceneGraph::cCompositionTreeTraversalT;
using nVXSceneGraph::cFindAttributeNodesTraversal;
using nVXSceneGraph::cFindBonesTraversal;
using nVXSceneGraph::cICompositionTreeTraversal;
using nVXSceneGraph::cIFindAttributeNodesTraversal;
using nVXSceneGraph::cIFindBonesTraversal;
using nVXSceneGraph::cIShapeRefNode;
using nVXSceneGraph::cITransformNode;
using nVXSceneGraph::cTransformNode;
using nVXSceneGraph::cTransformNodeImpl;

// This is a bit position, not a mask value: the same number goes to SetMaskBit on nodes and to
// SetMaskBitPosition on finders, and the two must agree for pruning to happen. Being constexpr
// also lets it initialise the signed maskBit field of the case tables inside braces, where a
// run-time uint32_t would be a narrowing error.
constexpr uint32_t kPruneBit = 20;

// The bounded operations of a kind stand-in, answering nothing.
template <class I> class cBoundedKindT : public nVXSceneGraph::cTransformNodeT<I, cTransformNodeImpl> {
public:
    // The output pointer is not written, so a caller must not read a result from it.
    void Clone(uint32_t, uint32_t, void**, nVXSceneGraph::cINodeCloneContext*) const override {}

    void SetIncludeInPartition(bool) override {}
    void SetPartitionInfo(nVXSceneGraph::cIPartitionNode*, uint32_t) override {}
    nVXSceneGraph::cIPartitionNode* Partition() override { return nullptr; }
    bool InfiniteSpatialExtent() const override { return false; }
    // Both overloads give a default-constructed box and both Intersect overloads answer false, so
    // these nodes suit walks over the tree but not tests of bounds or hits.
    nVXCompGeom::cBoundingBox NodeBoundingBox() const override { return {}; }
    nVXCompGeom::cBoundingBox NodeBoundingBox(const nVXCompGeom::cAffineTransform&) const override {
        return {};
    }
    bool Intersect(const nVXCompGeom::cILinear3&) const override { return false; }
    bool Intersect(const nVXCompGeom::cIBound&, const nVXCompGeom::cAffineTransform&) const override {
        return false;
    }
    bool NearerIntersection(float*, const nVXCompGeom::cILinear3&) const override { return false; }
    const nVXSceneGraph::cIPartitionNode* Partition() const override { return nullptr; }
    uint32_t PartitionInfoHandle() const override { return 0; }
};

// A node of the shape-reference kind with nothing behind its renderable and shape operations: enough to
// be visited as the kind it is.
class cShapeRefKindNode : public cBoundedKindT<cIShapeRefNode> {
public:
    // The node picks the traversal method for its own kind, so a caller holding only a general
    // node pointer still arrives at TraverseShapeRef. Without this override the visit would not
    // start at the shape-reference kind, and the five-step chain expected for node "s" would lose
    // its first entries.
    void TraverseNode(cICompositionTreeTraversal* traversal) override { traversal->TraverseShapeRef(this); }

    void AddToRenderGroup(const char*) override {}
    void AddToRenderGroups(uint32_t) override {}
    void RemoveFromRenderGroup(const char*) override {}
    void RemoveFromRenderGroups(uint32_t) override {}
    void SetRenderGroupID(uint32_t) override {}
    void AddSelfToDisplayList(const nVXSceneGraph::cRenderQueryContext&, uint8_t) override {}
    void AddElementsToDisplayList(const nVXSceneGraph::cRenderQueryContext&, uint8_t) override {}
    uint32_t NumRenderGroups() const override { return 0; }
    // Each call allocates two new null iterators and keeps neither, so they belong to whoever
    // receives the sequence.
    tRenderGroupNameSequence RenderGroupNames() const override {
        return {new cKJNullRandomAccessIterator<const char*>(),
                new cKJNullRandomAccessIterator<const char*>()};
    }
    tRenderGroupInfo RenderGroupInfo() const override { return {0, 0}; }
    uint8_t RenderGroupIDCompareMode() const override { return 0; }
    uint32_t LastModifiedFrame() const override { return 0; }
    void SetGeomDisplayListFlags(uint32_t) override {}
    // Unlike RenderGroupNames, this hands back nulls in place of iterator objects, so the node
    // fits only walks that do not step through its shapes.
    tShapeSequence Shapes() override { return {nullptr, nullptr}; }
    void AddShape(nVXSceneGraph::cIShape*) override {}
    void RemoveShape(nVXSceneGraph::cIShape*) override {}
    uint16_t GeomDisplayListFlags() const override { return 0; }
    bool HasGeometries() const override { return false; }
    tConstShapeSequence Shapes() const override { return {nullptr, nullptr}; }
    uint32_t NumShapes() const override { return 0; }
    bool HasShape(const nVXSceneGraph::cIShape*) const override { return false; }
};

// A node of the scene kind with nothing behind its partition and scene operations.
class cSceneKindNode : public cBoundedKindT<nVXSceneGraph::cISceneNode> {
public:
    void TraverseNode(cICompositionTreeTraversal* traversal) override { traversal->TraverseScene(this); }

    void FlushPartition() override {}
    void RemovePartition(nVXSceneGraph::cIPartitionNode*) override {}
    void RemoveNode(nVXSceneGraph::cIBoundedNode*) override {}
    bool PartitioningUpdateForSubpartition(nVXSceneGraph::cIPartitionNode*) override { return false; }
    bool PartitioningUpdateAddPartition(nVXSceneGraph::cIPartitionNode*) override { return false; }
    bool PartitioningUpdateForNode(nVXSceneGraph::cIBoundedNode*) override { return false; }
    bool PartitioningUpdateAddNode(nVXSceneGraph::cIBoundedNode*) override { return false; }
    uint32_t SubQuery(nVXSceneGraph::cIIntersectionQueryStrategy*, const nVXCompGeom::cILinear3&) override {
        return 0;
    }
    uint32_t SubQuery(nVXSceneGraph::cIIntersectionQueryStrategy*, const nVXCompGeom::cIBound&,
                      const nVXCompGeom::cAffineTransform&) override {
        return 0;
    }
    void SubQueryNearer(float*, nVXSceneGraph::cIBoundedNode**,
                        nVXSceneGraph::cINearerIntersectionQueryStrategy*,
                        const nVXCompGeom::cILinear3&) override {}
    void SubQueryPotentiallyVisible(const nVXSceneGraph::cRenderQueryContext&) override {}
    nVXSceneGraph::cISGResource* AsISGResource() override { return nullptr; }
    void Query(nVXSceneGraph::cIIntersectionQueryStrategy*, const nVXCompGeom::cILinear3&) override {}
    void Query(nVXSceneGraph::cIIntersectionQueryStrategy*, const nVXCompGeom::cIBound&,
               const nVXCompGeom::cAffineTransform&) override {}
    nVXSceneGraph::cIBoundedNode* QueryNearer(float*, nVXSceneGraph::cINearerIntersectionQueryStrategy*,
                                              const nVXCompGeom::cILinear3&) override {
        return nullptr;
    }
    void QueryPotentiallyVisible(const nVXSceneGraph::cRenderQueryContext&) override {}
    void UpdatePartitioning() override {}
    void AddNodeToPartitioningUpdateList(nVXSceneGraph::cIBoundedNode*) override {}
    void RemoveNodeFromPartitioningUpdateList(nVXSceneGraph::cIBoundedNode*) override {}
    const nVXSceneGraph::cISGResource* AsISGResource() const override { return nullptr; }
};

// Writes each kind operation it reaches, then passes on as the template does.
class cRecordingTraversal : public cCompositionTreeTraversalT<cICompositionTreeTraversal> {
public:
    using tBase = cCompositionTreeTraversalT<cICompositionTreeTraversal>;

    // Like the other overrides here, this notes the visit before calling tBase, so a specific kind
    // is written ahead of the general ones it passes on to: "ShapeRef s" comes before "Renderable
    // s". Swapping the two lines would reverse that order, and dropping the tBase call would end
    // the chain at this kind.
    void TraverseComposition(cICompositionTreeNode* node) override {
        Note("Composition", node);
        tBase::TraverseComposition(node);
    }
    void TraverseTransform(cITransformNode* node) override {
        Note("Transform", node);
        tBase::TraverseTransform(node);
    }
    void TraverseBounded(nVXSceneGraph::cIBoundedNode* node) override {
        Note("Bounded", node);
        tBase::TraverseBounded(node);
    }
    void TraverseRenderable(nVXSceneGraph::cIRenderableNode* node) override {
        Note("Renderable", node);
        tBase::TraverseRenderable(node);
    }
    void TraverseShapeRef(cIShapeRefNode* node) override {
        Note("ShapeRef", node);
        tBase::TraverseShapeRef(node);
    }
    void TraversePartition(nVXSceneGraph::cIPartitionNode* node) override {
        Note("Partition", node);
        tBase::TraversePartition(node);
    }
    void TraverseScene(nVXSceneGraph::cISceneNode* node) override {
        Note("Scene", node);
        tBase::TraverseScene(node);
    }

    // Entries pile up over successive traversals, so a test that reuses the object clears this
    // list between runs.
    std::vector<std::string> calls;

private:
    // A node without a tag is written as "-", so the untagged root gives "Transform -". Wrapping
    // kind in std::string first is what makes + join text, since two char pointers cannot be
    // added.
    void Note(const char* kind, const cICompositionTreeNode* node) {
        calls.push_back(std::string(kind) + " " + (node->TagString() != nullptr ? node->TagString() : "-"));
    }
};

// The read-only form: writes the kind operations of const nodes it reaches.
class cReadOnlyRecordingTraversal : public nVXSceneGraph::cCompositionTreeReadOnlyTraversalT<
                                        nVXSceneGraph::cICompositionTreeReadOnlyTraversal> {
public:
    using tBase =
        nVXSceneGraph::cCompositionTreeReadOnlyTraversalT<nVXSceneGraph::cICompositionTreeReadOnlyTraversal>;

    // Only the composition and transform kinds are recorded here, which is enough for the branch
    // under "p": the plain node leaves one entry and the transform "t2" leaves two.
    void TraverseComposition(const cICompositionTreeNode* node) override {
        calls.push_back(std::string("Composition ") +
                        (node->TagString() != nullptr ? node->TagString() : "-"));
        tBase::TraverseComposition(node);
    }
    void TraverseTransform(const cITransformNode* node) override {
        calls.push_back(std::string("Transform ") + (node->TagString() != nullptr ? node->TagString() : "-"));
        tBase::TraverseTransform(node);
    }

    std::vector<std::string> calls;
};

// A null tag skips SetTag, leaving the node untagged. The returned holder keeps the node alive
// until a parent or variable takes it. When the result is passed straight to AddChild, the
// temporary holder ends with that statement and the tree keeps the node from then on.
template <class tNode> cKJAutoRefCount<tNode> Tagged(const char* tag) {
    cKJAutoRefCount<tNode> node(new tNode());
    if (tag != nullptr) {
        node->SetTag(tag);
    }
    return node;
}

class VXSGCompositionTreeTraversal : public cNodeFixture {
protected:
    // r (transform, untagged, prune bit set) with children p (plain, tagged) holding t2 (transform), t1
    // (transform), m (transform, prune bit) holding t3 (transform); so pre-order r, p, t2, t1, m, t3.
    void SetUp() override {
        cNodeFixture::SetUp();
        r = Tagged<cTransformNode>(nullptr);
        // The root carries the bit too, yet the pruning cases still list it as "-". This pins down
        // that the bit is tested on children and not on the node where the traversal starts.
        r->SetMaskBit(kPruneBit, true);
        cKJAutoRefCount<cCompositionTreeNode> p = Tagged<cCompositionTreeNode>("p");
        p->AddChild(Tagged<cTransformNode>("t2"));
        cKJAutoRefCount<cTransformNode> m = Tagged<cTransformNode>("m");
        // Only "m" is marked and "t3" below it is not, so a missing "t3" in the results shows that
        // the whole branch was skipped and not just the marked node.
        m->SetMaskBit(kPruneBit, true);
        m->AddChild(Tagged<cTransformNode>("t3"));
        // Children are added in the reverse of the order in which they are visited, because a new
        // child goes in front of the earlier ones: adding m, t1, p gives p, t1, m. Reordering
        // these calls changes each expected list.
        r->AddChild(m);
        r->AddChild(Tagged<cTransformNode>("t1"));
        r->AddChild(p);
    }
    void TearDown() override {
        // The tree is released before the base teardown, mirroring SetUp, which prepares the base
        // before any node is made.
        r = nullptr;
        cNodeFixture::TearDown();
    }

    cKJAutoRefCount<cTransformNode> r;
};

// A null pointer becomes "null", so an unexpected empty result shows up as a readable mismatch in
// the compared lists instead of a crash.
std::string TagOf(const cICompositionTreeNode* node) {
    return node == nullptr ? "null" : node->TagString() != nullptr ? node->TagString() : "-";
}

TEST_F(VXSGCompositionTreeTraversal, EachKindPassesOnToTheMoreGeneralKinds) {
    cKJAutoRefCount<cRecordingTraversal> traversal(new cRecordingTraversal());
    cKJAutoRefCount<cShapeRefKindNode> shape = Tagged<cShapeRefKindNode>("s");
    // The shape has no children, so the five entries are all for one node and show the chain from
    // the most specific kind to the most general.
    traversal->TraverseOver(shape);
    EXPECT_EQ(traversal->calls, (std::vector<std::string>{"ShapeRef s", "Renderable s", "Bounded s",
                                                          "Transform s", "Composition s"}));
    // Over a branch, every node once, depth first.
    traversal->calls.clear();
    // Five transforms leave two entries each and the plain node "p" leaves one, eleven in total.
    // The prune bit has no effect on this traversal, so "m" and "t3" appear.
    traversal->TraverseOver(r);
    EXPECT_EQ(traversal->calls,
              (std::vector<std::string>{"Transform -", "Composition -", "Composition p", "Transform t2",
                                        "Composition t2", "Transform t1", "Composition t1", "Transform m",
                                        "Composition m", "Transform t3", "Composition t3"}));
    // The list must be emptied first, or the check below could not show that a null start adds
    // nothing.
    traversal->calls.clear();
    traversal->TraverseOver(nullptr);
    EXPECT_TRUE(traversal->calls.empty());
    // The read-only form visits the same nodes through their const side.
    cKJAutoRefCount<cReadOnlyRecordingTraversal> readOnly(new cReadOnlyRecordingTraversal());
    // FirstChild is "p", the child added last. Starting there covers "p" and its child "t2" but
    // not the siblings "t1" and "m", so a traversal stays within the branch it is given.
    const cICompositionTreeNode* constant = r->FirstChild();
    readOnly->TraverseOver(constant);
    EXPECT_EQ(readOnly->calls, (std::vector<std::string>{"Composition p", "Transform t2", "Composition t2"}));
    cKJAutoRefCount<cIVXUnknown> asked;
    EXPECT_TRUE(readOnly->QueryInterface(nVXSceneGraph::cICompositionTreeReadOnlyTraversal::kIID,
                                         asked.AsPPVoidParam()));
    // The variable starts out holding its own address, a known non-null value, so the check after
    // the refused query can tell that the output was left untouched and not set to null.
    void* out = &out;
    EXPECT_FALSE(traversal->QueryInterface(cIFindBonesTraversal::kIID, &out));
    EXPECT_EQ(out, &out);
}

TEST_F(VXSGCompositionTreeTraversal, TheAttributeFinderListsCarriersInPreorderAndPrunesChildren) {
    // A maskBit of -1 turns pruning off; any other value is the bit position tested on children.
    struct Case {
        const char* name;
        int32_t maskBit;
        uint32_t attribute;
        std::vector<std::string> found;
    };
    // The plain node "p" is missing from the bone id cases because only transforms offer that
    // attribute, though its child "t2" is still reached through it. With the prune bit, "m" and
    // "t3" drop out and "-", "t2", "t1" remain. The last case matches nothing and expects an empty
    // list.
    const Case cases[] = {
        {"every transform carries its bone id", -1, cITransformNode::kBoneIDID, {"-", "t2", "t1", "m", "t3"}},
        {"a marked child is left out with its branch",
         kPruneBit,
         cITransformNode::kBoneIDID,
         {"-", "t2", "t1"}},
        {"every node carries the tree's events",
         -1,
         cICompositionTreeNode::kPartitioningUpdateReqStateChangedID,
         {"-", "p", "t2", "t1", "m", "t3"}},
        {"an attribute no node offers", -1, 0x29DE3049, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecFindAttributeNodesTraversal());
        cKJAutoRefCount<cIFindAttributeNodesTraversal> finder;
        // ASSERT is used here because a failed query leaves no finder to call; it ends the test
        // before the next line would use it. Each case makes its own finder, so no setting or
        // result carries over.
        ASSERT_TRUE(made->QueryInterface(cIFindAttributeNodesTraversal::kIID, finder.AsPPVoidParam()));
        finder->SetMaskBitPosition(c.maskBit);
        finder->ClearAttributeNodeList();
        finder->SetAttributeGUID(c.attribute);
        EXPECT_EQ(finder->AttributeGUID(), c.attribute);
        // The expected list grows along with the finder's: in the pruning case the first run is
        // compared with three entries and the second with six, the same three repeated.
        std::vector<std::string> expected = c.found;
        for (int run = 0; run < 2; ++run) {
            finder->TraverseOver(r);
            std::vector<std::string> found;
            for (int32_t i = 0; i < finder->NumAttributeNodes(); ++i) {
                found.push_back(TagOf(finder->AttributeNode(i)));
            }
            EXPECT_EQ(found, expected);
            // A second run appends to the list.
            expected.insert(expected.end(), c.found.begin(), c.found.end());
        }
        // Reading one past the end or at -1 gives null, not a failure. For the case with no
        // matches the count is 0, so this also covers index 0 of an empty list.
        EXPECT_EQ(finder->AttributeNode(finder->NumAttributeNodes()), nullptr);
        EXPECT_EQ(finder->AttributeNode(-1), nullptr);
        finder->ClearAttributeNodeList();
        EXPECT_EQ(finder->NumAttributeNodes(), 0);
    }
    // By now the finders of all cases are gone, so the one remaining reference is the fixture's
    // own. A higher count would mean that a traversal or a result list had failed to give back a
    // reference to the root.
    EXPECT_EQ(vx::testing::CurrentRefs(r.operator->()), 1u);
}

TEST_F(VXSGCompositionTreeTraversal, TheBoneFinderListsTransformKindsOnly) {
    cKJAutoRefCount<cShapeRefKindNode> shape = Tagged<cShapeRefKindNode>("s");
    // The shape goes in front of "t2" under "p", which is why "s" comes before "t2" in the lists
    // below. It counts as a bone because its kind builds on the transform kind.
    r->FirstChild()->AddChild(shape);
    struct Case {
        const char* name;
        int32_t maskBit;
        bool untagged;
        std::vector<std::string> bones;
    };
    // With untagged bones off, the root is left out but its descendants are still listed, so that
    // setting filters results without cutting branches, unlike the prune bit. The plain node "p"
    // has a tag but is no transform, so it appears in none of the lists.
    const Case cases[] = {
        {"tagged bones", -1, false, {"s", "t2", "t1", "m", "t3"}},
        {"untagged bones too", -1, true, {"-", "s", "t2", "t1", "m", "t3"}},
        {"a marked child is left out with its branch", kPruneBit, true, {"-", "s", "t2", "t1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecFindBonesTraversal());
        cKJAutoRefCount<cIFindBonesTraversal> finder;
        ASSERT_TRUE(made->QueryInterface(cIFindBonesTraversal::kIID, finder.AsPPVoidParam()));
        // A new finder must start with pruning off, so this check has to come before the case sets
        // its own position.
        EXPECT_EQ(finder->MaskBitPosition(), -1);
        finder->SetMaskBitPosition(c.maskBit);
        finder->SetUntaggedBonesEnabled(c.untagged);
        EXPECT_EQ(finder->IsUntaggedBonesEnabled(), c.untagged);
        finder->TraverseOver(r);
        std::vector<std::string> bones;
        for (int32_t i = 0; i < finder->NumBones(); ++i) {
            bones.push_back(TagOf(finder->Bone(i)));
        }
        EXPECT_EQ(bones, c.bones);
        EXPECT_EQ(finder->Bone(finder->NumBones()), nullptr);
        finder->ClearBoneList();
        EXPECT_EQ(finder->NumBones(), 0);
    }
    // The class table makes both finders.
    std::vector<uint32_t> rows;
    // Rows are collected in table order, so the comparison after the loop fails if a finder is
    // absent, listed twice or moved. Each matching entry is also created and asked for the general
    // traversal interface, which shows that the create function yields a usable traversal.
    for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::CoreClasses()) {
        if (entry.clsid == cFindBonesTraversal::kCLSID ||
            entry.clsid == cFindAttributeNodesTraversal::kCLSID) {
            rows.push_back(entry.row);
            cKJAutoRefCount<cIVXUnknown> object(entry.create());
            cKJAutoRefCount<cICompositionTreeTraversal> traversal;
            EXPECT_TRUE(object->QueryInterface(cICompositionTreeTraversal::kIID, traversal.AsPPVoidParam()));
        }
    }
    EXPECT_EQ(rows, (std::vector<uint32_t>{32, 33}));
}

} // namespace
