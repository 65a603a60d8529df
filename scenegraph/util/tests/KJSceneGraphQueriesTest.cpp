/*
 * Tests the scene graph query helpers: ancestry, mask bit names, lookup of array attribute
 * entries, writing an attribute through a branch, filtered branch walks, and finding and removing
 * extensions. The trees are small and built by hand from plain, weights and transform nodes.
 * Results are read back as tags, as extension names, or as the writes that cWeightsNode records.
 * The branch writing tests also share a finder that carries state from one call to the next, and
 * their fixture must release it before it shuts the COM system down.
 */
#include "scenegraph/util/KJSceneGraphQueries.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "event/VXEventHeader.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJMemPtrIterator.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGTagExtension.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/core/VXSGFindTraversals.h"
#include "scenegraph/util/tests/KJSceneGraphSkinTestSupport.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRefBalance.h"

namespace {

using nVXSceneGraph::cArrayAttributeEntryName;
using nVXSceneGraph::cCompositionTreeNode;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIFindAttributeNodesTraversal;
using tWeight = nVXEvent::cScalarEvent<float>;

// cWeightsNode answers for the first attribute itself and leaves the second to its base class, so
// the second serves as one that no node in these trees carries.
constexpr uint32_t kWeights = 0x6E3A1105;
constexpr uint32_t kOther = 0x6E3A1106;

// A tree node with one array attribute, whose element names the test sets, recording what is written.
class cWeightsNode : public cCompositionTreeNode {
public:
    explicit cWeightsNode(std::vector<cArrayAttributeEntryName> names) : mNames(std::move(names)) {}

    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override {
        // A node without names falls through to the base class, as if it did not have the
        // attribute. Otherwise the number of names is the number of array elements.
        if (attribute == kWeights && !mNames.empty()) {
            return nVXEvent::cAttributeInfo(kWeights, "Weights", static_cast<uint32_t>(mNames.size()),
                                            tWeight::kTypeID, nVXEvent::cAttributeInfo::kValue,
                                            nVXEvent::cAttributeInfo::kFlowIn);
        }
        return cCompositionTreeNode::AttributeInfo(attribute);
    }
    tArrayAttributeNameSequence ArrayAttributeNames(uint32_t attribute) const override {
        if (attribute != kWeights) {
            return cCompositionTreeNode::ArrayAttributeNames(attribute);
        }
        // The iterators point straight into mNames, the second one past its end, so they are valid
        // only while the node lives. mNames is not changed after construction. The stride is in
        // bytes.
        const cArrayAttributeEntryName* first = mNames.data();
        constexpr uint32_t stride = sizeof(cArrayAttributeEntryName);
        return {new cKJMemPtrIterator<cArrayAttributeEntryName>(first, stride),
                new cKJMemPtrIterator<cArrayAttributeEntryName>(first + mNames.size(), stride)};
    }
    // A write to another attribute is recorded with index 0xFFFFFFFF, so that it cannot pass for
    // an expected one. The cast is unchecked: callers must send a float event, as the tests do
    // with tWeight.
    void WriteAttribute(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& value) override {
        written.emplace_back(attribute == kWeights ? index : 0xFFFFFFFF,
                             static_cast<const tWeight&>(value).value);
    }

    // Attribute writes in the order they came, as index and value. Nothing clears the list, so the
    // writes of a second call follow those of the first.
    std::vector<std::pair<uint32_t, float>> written;

private:
    std::vector<cArrayAttributeEntryName> mNames;
};

cKJAutoRefCount<cCompositionTreeNode> Plain() {
    return cKJAutoRefCount<cCompositionTreeNode>(new cCompositionTreeNode());
}
cKJAutoRefCount<cWeightsNode> Weights(std::vector<cArrayAttributeEntryName> names) {
    return cKJAutoRefCount<cWeightsNode>(new cWeightsNode(std::move(names)));
}

TEST(KJSceneGraphQueries, AncestorsAreTheNodesAboveOnTheParentChain) {
    auto root = Plain();
    auto middle = Plain();
    auto leaf = Plain();
    auto aside = Plain();
    root->AddChild(middle);
    root->AddChild(aside);
    middle->AddChild(leaf);
    struct Case {
        const char* what;
        const cICompositionTreeNode* ancestor;
        const cICompositionTreeNode* node;
        bool answer;
    };
    // A node is not its own ancestor. Null counts as an ancestor even of the root, as though it
    // were the last link of the parent chain, so a caller that means "no node" by null has to test
    // for that first.
    const Case cases[] = {
        {"the root above a leaf", root, leaf, true}, {"the parent", middle, leaf, true},
        {"the node itself", leaf, leaf, false},      {"the root itself", root, root, false},
        {"a child below", leaf, middle, false},      {"a sibling's branch", aside, leaf, false},
        {"null above a leaf", nullptr, leaf, true},  {"null above the root", nullptr, root, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nKJSceneGraph::IsAncestorOf(c.ancestor, c.node), c.answer);
    }
}

TEST(KJSceneGraphQueries, MaskBitNames) {
    struct Case {
        uint32_t bit;
        const char* name;
    };
    // The argument is the number of a bit and not a mask, so 4 means the fifth bit. Numbers
    // without a name, even 0xFFFFFFFF, must give the fallback text.
    const Case cases[] = {{0, "TransformNode"},     {4, "ShapeRefNode"},      {7, "SceneNode"},
                          {8, "ViewerRefNodeBase"}, {9, "ExplicitBoundNode"}, {10, "UNKNOWN"},
                          {0xFFFFFFFF, "UNKNOWN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        EXPECT_STREQ(nKJSceneGraph::NodeTypeMaskBitDisplayName(c.bit), c.name);
    }
}

TEST(KJSceneGraphQueries, AttributeIndexMatchesBothNamesWithoutRegardToCase) {
    // Entries 0 and 1 differ only in the second name and entries 0 and 2 only in the first, so a
    // lookup that compared one name alone would return the wrong index. For "body" and "SMILE" the
    // answer is 2, although entry 0 has the same second name. Entries 3 and 4 each hold a null.
    auto node = Weights(
        {{"Face", "Smile"}, {"face", "Frown"}, {"Body", "smile"}, {nullptr, "Blink"}, {"Face", nullptr}});
    struct Case {
        const char* what;
        uint32_t attribute;
        const char* first;
        const char* second;
        int32_t index;
    };
    const Case cases[] = {
        {"exact", kWeights, "Face", "Smile", 0},
        {"names in another case", kWeights, "FACE", "frown", 1},
        {"the second name decides among equal first names", kWeights, "body", "SMILE", 2},
        {"a first name of no entry", kWeights, "Legs", "Smile", -1},
        {"an attribute the node lacks", kOther, "Face", "Smile", -1},
        // Null names match nothing, neither given nor stored.
        {"a stored null first name", kWeights, nullptr, "Blink", -1},
        {"a given null second name", kWeights, "Face", nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nKJSceneGraph::AttributeIndexByName(*node, c.attribute, c.first, c.second), c.index);
    }
}

// Gives the COM system a factory for the attribute traversal under its class ID, so that the
// finder can be created through it.
class cQueriesTestDirector : public cKJCOMDllDirector {
public:
    cQueriesTestDirector() {
        AddCls(nVXSceneGraph::cFindAttributeNodesTraversal::kCLSID,
               VXCOM_nVXSceneGraph_CreatecFindAttributeNodesTraversal);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D11; }
};

class SetAttributesInBranch : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for each test, but the initializer of a static runs once, so the director is
        // chained a single time per process. The director is static as well because its address is
        // handed over and must outlive this function.
        static const bool sChained = [] {
            static cQueriesTestDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sChained;
        // On failure the rest of SetUp and the test body are skipped, but TearDown still runs,
        // with finder null.
        ASSERT_TRUE(mFramework.COM().RealInit());
        // root: a (Face/Smile, Face/Frown), hidden (mask bit 11: Face/Smile) with its child c, plain b
        // with child d (Face/Frown only).
        root->AddChild(b);
        root->AddChild(hidden);
        root->AddChild(a);
        hidden->AddChild(c);
        // Bit 11 is the one that Set passes as the mark of branches to leave out.
        hidden->SetMaskBit(11, true);
        b->AddChild(d);
    }
    void TearDown() override {
        // The finder goes before the shutdown, since its class came from the COM system. It is
        // null when no call has created it.
        if (finder != nullptr) {
            finder->Release();
            finder = nullptr;
        }
        mFramework.COM().RealShutdown();
    }

    // The first name is given as "face" while the nodes store "Face", so each call also relies on
    // matching without regard to case. The finder is passed by address: a call that meets null
    // fills it in, and later calls in the same test use it again. The result tells whether an
    // entry was written.
    bool Set(cICompositionTreeNode* from, uint32_t attribute, const char* second, float value) {
        return nKJSceneGraph::SetAttributesInBranch(from, 11, attribute, "face", second, tWeight(value),
                                                    &finder);
    }
    using tWritten = std::vector<std::pair<uint32_t, float>>;

    // Declared before the nodes, so it is constructed before them and destroyed after them.
    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cCompositionTreeNode> root = Plain();
    cKJAutoRefCount<cWeightsNode> a = Weights({{"Face", "Smile"}, {"Face", "Frown"}});
    cKJAutoRefCount<cWeightsNode> hidden = Weights({{"Face", "Smile"}});
    cKJAutoRefCount<cWeightsNode> c = Weights({{"Face", "Smile"}});
    cKJAutoRefCount<cCompositionTreeNode> b = Plain();
    cKJAutoRefCount<cWeightsNode> d = Weights({{"Face", "Frown"}});
    // An owned reference in a raw pointer, released in TearDown.
    cIFindAttributeNodesTraversal* finder = nullptr;
};

TEST_F(SetAttributesInBranch, WritesTheNamedEntryOfEveryCarrierOutsideMaskedBranches) {
    EXPECT_TRUE(Set(root, kWeights, "FROWN", 0.5f));
    ASSERT_NE(finder, nullptr);
    // The index is looked up for each node on its own: "Frown" is entry 1 of a but entry 0 of d.
    EXPECT_EQ(a->written, (tWritten{{1, 0.5f}}));
    EXPECT_EQ(d->written, (tWritten{{0, 0.5f}}));
    EXPECT_TRUE(hidden->written.empty());
    EXPECT_TRUE(c->written.empty());

    // No carrier has an entry of that name.
    EXPECT_FALSE(Set(root, kWeights, "Wink", 1.0f));
    EXPECT_EQ(a->written.size(), 1u);
}

// The finder keeps its list of nodes while the attribute stays the same and does not notice a new
// root. Code that moves on to another branch with the same attribute therefore needs a fresh
// finder, or a call for another attribute in between, as in the steps below.
TEST_F(SetAttributesInBranch, TheFinderCachesTheNodesOfOneAttribute) {
    // d is a leaf, so the finder's list now holds d alone.
    EXPECT_TRUE(Set(d, kWeights, "Frown", 0.25f));
    EXPECT_EQ(d->written, (tWritten{{0, 0.25f}}));
    // The same attribute from another root writes the nodes found under the first one, and only those.
    EXPECT_TRUE(Set(a, kWeights, "Frown", 0.75f));
    EXPECT_EQ(d->written, (tWritten{{0, 0.25f}, {0, 0.75f}}));
    EXPECT_TRUE(a->written.empty());

    // Another attribute walks the new root; no node carries it.
    EXPECT_FALSE(Set(a, kOther, "Frown", 1.0f));
    // The list for the first attribute has been replaced by an empty one, which is what forces the
    // new walk in the next call.
    EXPECT_EQ(finder->NumAttributeNodes(), 0);
    // Back to the first attribute: the walk is made anew, from this root.
    EXPECT_TRUE(Set(a, kWeights, "Smile", 2.0f));
    // The new list holds a and no longer d, and "Smile" is entry 0 of a.
    EXPECT_EQ(a->written, (tWritten{{0, 2.0f}}));
    EXPECT_EQ(d->written.size(), 2u);
}

// The nodes a filtered branch enumeration returns, by tag.
std::vector<std::string> Taken(cICompositionTreeNode* root,
                               const nVXSceneGraph::cIBranchNodesStrategy& filter) {
    std::vector<std::string> tags;
    // The loop has no step of its own because ReadNext moves on. The enumeration gets only the
    // filter's address, so the filter has to live as long as the loop.
    for (auto nodes = root->BranchNodes(cICompositionTreeNode::kPreorder, &filter); !nodes.AtEnd();) {
        // A node without a tag is still listed, as "?", so that an unexpected one shows up in the
        // comparison.
        const char* tag = nodes.ReadNext()->TagString();
        tags.emplace_back(tag != nullptr ? tag : "?");
    }
    return tags;
}

class KJSceneGraphBranchQueries : public ::testing::Test {
protected:
    void SetUp() override {
        // root (group) -> t1 (transform) -> marked (transform, mask bit 7) -> t3 (transform); root -> g2
        // (group) -> t4 (transform).
        root->SetTag("root");
        g2->SetTag("g2");
        t1->SetTag("t1");
        marked->SetTag("marked");
        t3->SetTag("t3");
        t4->SetTag("t4");
        // Children are visited with the latest added first: g2 is added before t1, and the
        // expected lists below still have t1's branch ahead of t4.
        root->AddChild(g2);
        root->AddChild(t1);
        t1->AddChild(marked);
        marked->AddChild(t3);
        marked->SetMaskBit(7, true);
        g2->AddChild(t4);
    }

    // Declared first, so that it is in place before the nodes are made and goes only after they
    // are destroyed.
    nKJSceneGraphSkinTest::cProcessPoolScope mPool;
    cKJAutoRefCount<cCompositionTreeNode> root = Plain();
    cKJAutoRefCount<cCompositionTreeNode> g2 = Plain();
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> t1{new nVXSceneGraph::cTransformNode()};
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> marked{new nVXSceneGraph::cTransformNode()};
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> t3{new nVXSceneGraph::cTransformNode()};
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> t4{new nVXSceneGraph::cTransformNode()};
};

TEST_F(KJSceneGraphBranchQueries, TheInterfaceFilterWalksPastOtherNodes) {
    const nKJSceneGraph::cBranchNodesIIDFilter transforms(nVXSceneGraph::cITransformNode::kIID);
    EXPECT_EQ(Taken(root, transforms), (std::vector<std::string>{"t1", "marked", "t3", "t4"}));
    // Skipping a node is not skipping its branch: root and g2 are no transforms, yet t4 is reached
    // through both of them.
    EXPECT_EQ(transforms.Test(root), nVXSceneGraph::cIBranchNodesStrategy::kSkipNode);
    EXPECT_EQ(transforms.Test(t1), nVXSceneGraph::cIBranchNodesStrategy::kTake);
}

TEST_F(KJSceneGraphBranchQueries, TheMaskBitFilterHidesAMarkedNodesWholeBranch) {
    const nKJSceneGraph::cBranchNodesMaskBitAndIIDFilter filter(7, nVXSceneGraph::cITransformNode::kIID);
    // marked is a transform itself, but its bit decides before its interface does. t3 is missing
    // although it does not have the bit, because the whole branch below marked is passed over.
    EXPECT_EQ(Taken(root, filter), (std::vector<std::string>{"t1", "t4"}));
    EXPECT_EQ(filter.Test(marked), nVXSceneGraph::cIBranchNodesStrategy::kSkipBranch);
}

cKJAutoRefCount<nVXSceneGraph::cDataListExtension> DataList(const char* name) {
    cKJAutoRefCount<nVXSceneGraph::cDataListExtension> list(new nVXSceneGraph::cDataListExtension());
    list->SetName(name);
    return list;
}

// Lists the kind of each extension, such as "data_list" or "tag", and not the name given with
// SetName. The order is that of the chain, with the latest added first.
std::vector<std::string> ExtensionNames(nVXSceneGraph::cIObjectGraphNode* node) {
    std::vector<std::string> names;
    for (nVXSceneGraph::cIExtension* extension = node->Extensions(); extension != nullptr;
         extension = extension->NextExtension()) {
        names.emplace_back(extension->ExtensionName());
    }
    return names;
}

TEST_F(KJSceneGraphBranchQueries, DataListsAreFoundAndRemovedByNameWithoutRegardToCase) {
    auto b = DataList("b");
    auto upper = DataList("A");
    auto lower = DataList("a");
    cKJAutoRefCount<nVXSceneGraph::cTagExtension> tag(new nVXSceneGraph::cTagExtension());
    t1->AddExtension(b);
    t1->AddExtension(tag);
    t1->AddExtension(upper);
    t1->AddExtension(lower); // chain: a, A, tag, b
    // Null starts the search at the head of the chain; passing the previous result goes on behind
    // it. Repeating this until null comes back visits the lists of that name in chain order.
    nVXSceneGraph::cIDataListExtension* first = nKJSceneGraph::NextDataList(t1, "a", nullptr);
    EXPECT_EQ(first, static_cast<nVXSceneGraph::cIDataListExtension*>(lower));
    nVXSceneGraph::cIDataListExtension* second = nKJSceneGraph::NextDataList(t1, "a", first);
    EXPECT_EQ(second, static_cast<nVXSceneGraph::cIDataListExtension*>(upper));
    EXPECT_EQ(nKJSceneGraph::NextDataList(t1, "a", second), nullptr);
    EXPECT_EQ(nKJSceneGraph::NextDataList(t1, "B", nullptr),
              static_cast<nVXSceneGraph::cIDataListExtension*>(b));
    // After the last extension: null; null names match nothing.
    EXPECT_EQ(nKJSceneGraph::NextDataList(t1, "b", b), nullptr);
    EXPECT_EQ(nKJSceneGraph::NextDataList(t1, nullptr, nullptr), nullptr);
    // Borrowed: the node keeps the only reference besides the test's.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<nVXSceneGraph::cIExtension*>(lower.operator->())), 2u);

    // The two matches stand next to each other at the head of the chain, so the removal has to
    // replace the head and still go on to the one behind it. The "data_list" that remains is b.
    nKJSceneGraph::RemoveDataListsByName(t1, "a");
    EXPECT_EQ(ExtensionNames(t1), (std::vector<std::string>{"tag", "data_list"}));
    EXPECT_EQ(nKJSceneGraph::NextDataList(t1, "b", nullptr),
              static_cast<nVXSceneGraph::cIDataListExtension*>(b));
}

TEST_F(KJSceneGraphBranchQueries, ExtensionsAreRemovedByInterfaceFromANodeOrABranch) {
    // The holders have different types, so each is cast to the common interface to form one list.
    for (nVXSceneGraph::cICompositionTreeNode* node :
         {static_cast<cICompositionTreeNode*>(root), static_cast<cICompositionTreeNode*>(t3),
          static_cast<cICompositionTreeNode*>(t4)}) {
        // The holder returned by DataList ends with the statement, which leaves the node's
        // reference as the only one, so removing the extension also frees it.
        node->AddExtension(DataList("x"));
        node->AddExtension(cKJAutoRefCount<nVXSceneGraph::cTagExtension>(new nVXSceneGraph::cTagExtension()));
        node->AddExtension(DataList("y"));
    }
    // Works on the given node only. The two data lists stand on either side of the tag, so a
    // removal that stopped at the first match would leave one behind.
    nKJSceneGraph::RemoveExtensionsByIID(nVXSceneGraph::cIDataListExtension::kIID, t4);
    EXPECT_EQ(ExtensionNames(t4), (std::vector<std::string>{"tag"}));
    EXPECT_EQ(ExtensionNames(t3), (std::vector<std::string>{"data_list", "tag", "data_list"}));
    nKJSceneGraph::RemoveExtensionsFromBranch(nVXSceneGraph::cITagExtension::kIID, root);
    EXPECT_EQ(ExtensionNames(root), (std::vector<std::string>{"data_list", "data_list"}));
    // t3 lies below marked, whose mask bit 7 is set: unlike the mask bit filter, the removal from
    // a branch does not stop at such a node.
    EXPECT_EQ(ExtensionNames(t3), (std::vector<std::string>{"data_list", "data_list"}));
    EXPECT_TRUE(ExtensionNames(t4).empty());
    // A null node is accepted and nothing is done; the call only has to return.
    nKJSceneGraph::RemoveExtensionsByIID(nVXSceneGraph::cIDataListExtension::kIID, nullptr);
}

// The accessor returns null when the framework has no such service, so callers have to check its
// result before using it.
TEST(KJSceneGraphDisplayListAccessor, IsNullWithoutTheService) {
    vx::testing::FakeFrameWork framework;
    EXPECT_EQ(nKJSceneGraph::DisplayList(), nullptr);
}

} // namespace
