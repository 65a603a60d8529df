/*
 * Walks small trees with the pre-order and post-order iterators, mutable and const, and compares
 * the names met with the expected order. A strategy object can take a node, drop it, or drop it
 * with its whole branch, and the two orders react differently when the root is dropped. Current()
 * gives the node at hand and null at the end, and Next() moves on; the helpers rely on nothing
 * else. Further tests cover null roots, stepping past the end, a deep chain and cloned iterators.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenegraph/core/VXSGCompositionTreeIterators.h"
#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace nVXSGNodeTest;
using nVXSceneGraph::cCompositionTreePostorderIterator;
using nVXSceneGraph::cCompositionTreePreorderIterator;
using nVXSceneGraph::cConstCompositionTreePostorderIterator;
using nVXSceneGraph::cConstCompositionTreePreorderIterator;
using nVXSceneGraph::cIBranchNodesStrategy;

// Gives one answer for the node of one name and takes every other node.
class cAnswerFor : public cIBranchNodesStrategy {
public:
    cAnswerFor(std::string name, uint32_t answer) : mName(std::move(name)), mAnswer(answer) {}
    // A node of another class fails the cast and is taken. An empty mName matches no node of the
    // fixture's tree, which makes the strategy take everything.
    uint32_t Test(const cICompositionTreeNode* node) const override {
        const auto* traced = dynamic_cast<const cTracedNode*>(node);
        return traced != nullptr && traced->mName == mName ? mAnswer : kTake;
    }

private:
    std::string mName;
    uint32_t mAnswer;
};

std::string NameOf(const cICompositionTreeNode* node) {
    const auto* traced = dynamic_cast<const cTracedNode*>(node);
    return traced != nullptr ? traced->mName : "?";
}

// The names from the iterator's position to its end, stepping the iterator itself.
template <class tIterator> std::vector<std::string> Walk(tIterator& iterator) {
    // The iterator is taken by reference and left at its end, so a caller can go on to test the
    // exhausted state.
    std::vector<std::string> names;
    while (iterator.Current() != nullptr) {
        names.push_back(NameOf(iterator.Current()));
        iterator.Next();
    }
    return names;
}

// Makes an iterator of the class from the ordinary new expression, held, and walks it.
template <class tIterator>
std::vector<std::string> WalkNew(cICompositionTreeNode* root, const cIBranchNodesStrategy* strategy) {
    // The counted pointer frees the iterator after the walk. The strategy is not owned here, so it
    // has to live at least as long as this call.
    cKJAutoRefCount<tIterator> iterator(new tIterator(root, strategy));
    return Walk(*iterator);
}

class VXSGCompositionTreeIterators : public cNodeFixture {
protected:
    // R with children A then B; A with children C then D.
    void SetUp() override {
        cNodeFixture::SetUp();
        r = MakeNode("R", nullptr);
        // AddChild puts each child at the front, so D goes in before C and B before A.
        cKJAutoRefCount<cTracedNode> a = MakeNode("A", nullptr);
        a->AddChild(MakeNode("D", nullptr));
        a->AddChild(MakeNode("C", nullptr));
        r->AddChild(MakeNode("B", nullptr));
        r->AddChild(a);
    }
    void TearDown() override {
        // Releases the tree before the base class tears down; left to the destructor, it would
        // outlive TearDown.
        r = nullptr;
        cNodeFixture::TearDown();
    }

    cKJAutoRefCount<cTracedNode> r;
};

// Answer 1 on A removes A but keeps C and D, while answer 2 leaves only R and B. On the root,
// answer 2 acts like answer 1 in pre-order, which goes on to the children, but ends a post-order
// walk with nothing.
TEST_F(VXSGCompositionTreeIterators, EachOrderAppliesTheStrategysThreeAnswers) {
    struct Case {
        const char* name;
        const char* node;
        uint32_t answer;
        std::vector<std::string> preorder;
        std::vector<std::string> postorder;
    };
    const Case cases[] = {
        {"no filter", "", 0, {"R", "A", "C", "D", "B"}, {"C", "D", "A", "B", "R"}},
        {"A skipped", "A", 1, {"R", "C", "D", "B"}, {"C", "D", "B", "R"}},
        {"A's branch skipped", "A", 2, {"R", "B"}, {"B", "R"}},
        {"the root's branch skipped", "R", 2, {"A", "C", "D", "B"}, {}},
        {"the root skipped", "R", 1, {"A", "C", "D", "B"}, {"C", "D", "A", "B"}},
        {"a leaf's branch skipped", "C", 2, {"R", "A", "D", "B"}, {"D", "A", "B", "R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop but before every walk, so it outlives the iterators and
        // sequences that point to it.
        const cAnswerFor strategy(c.node, c.answer);
        EXPECT_EQ(WalkNew<cCompositionTreePreorderIterator>(r, &strategy), c.preorder);
        EXPECT_EQ(WalkNew<cConstCompositionTreePreorderIterator>(r, &strategy), c.preorder);
        EXPECT_EQ(WalkNew<cCompositionTreePostorderIterator>(r, &strategy), c.postorder);
        EXPECT_EQ(WalkNew<cConstCompositionTreePostorderIterator>(r, &strategy), c.postorder);
        // BranchNodes hands out the same walks.
        std::vector<std::string> names;
        for (cICompositionTreeNode* node :
             vx::testing::Elements(r->BranchNodes(cICompositionTreeNode::kPreorder, &strategy))) {
            names.push_back(NameOf(node));
        }
        EXPECT_EQ(names, c.preorder);
        names.clear();
        // The const reference selects the const overload of BranchNodes. The mutable overload is
        // checked in pre-order above, the const one in post-order here.
        const cICompositionTreeNode& constant = *r;
        for (const cICompositionTreeNode* node :
             vx::testing::Elements(constant.BranchNodes(cICompositionTreeNode::kPostorder, &strategy))) {
            names.push_back(NameOf(node));
        }
        EXPECT_EQ(names, c.postorder);
    }
}

TEST_F(VXSGCompositionTreeIterators, ANullRootAndAnExhaustedIteratorStayAtTheEnd) {
    const cAnswerFor skipBranch("R", 2);
    // The casts give both list elements the same type, without which the braced list has no type
    // to deduce.
    for (const cIBranchNodesStrategy* strategy : {static_cast<const cIBranchNodesStrategy*>(nullptr),
                                                  static_cast<const cIBranchNodesStrategy*>(&skipBranch)}) {
        SCOPED_TRACE(strategy == nullptr ? "no filter" : "a filter");
        EXPECT_TRUE(WalkNew<cCompositionTreePreorderIterator>(nullptr, strategy).empty());
        EXPECT_TRUE(WalkNew<cCompositionTreePostorderIterator>(nullptr, strategy).empty());
    }
    cKJAutoRefCount<cCompositionTreePreorderIterator> preorder(
        new cCompositionTreePreorderIterator(r, nullptr));
    cKJAutoRefCount<cCompositionTreePostorderIterator> postorder(
        new cCompositionTreePostorderIterator(r, nullptr));
    Walk(*preorder);
    Walk(*postorder);
    // Stepping past the end changes nothing, and the walks release every node they held.
    preorder->Next();
    postorder->Next();
    EXPECT_EQ(preorder->Current(), nullptr);
    EXPECT_EQ(postorder->Current(), nullptr);
    // Both iterators still exist here, so a count of 1 shows that an exhausted one no longer holds
    // the root; only the fixture does.
    EXPECT_EQ(vx::testing::CurrentRefs(r.operator->()), 1u);
    // An iterator made without a root stands at the end from the start. One that walked there must
    // equal it, whichever side is asked.
    cKJAutoRefCount<cCompositionTreePreorderIterator> end(new cCompositionTreePreorderIterator());
    EXPECT_TRUE(preorder->Equal(end));
    EXPECT_TRUE(end->Equal(preorder));
    cKJAutoRefCount<cCompositionTreePreorderIterator> fresh(new cCompositionTreePreorderIterator(r, nullptr));
    // A new iterator on r stands on R, so it must differ from the end.
    EXPECT_FALSE(fresh->Equal(end));
}

// Each of the 20 nodes has at most one child, so pre-order gives 0 to 19 and post-order 19 to 0.
TEST_F(VXSGCompositionTreeIterators, AChainDeeperThanTheInlineStackIsWalkedBothWays) {
    constexpr int kLevels = 20;
    cKJAutoRefCount<cTracedNode> top = MakeNode("0", nullptr);
    cICompositionTreeNode* bottom = top;
    std::vector<std::string> down;
    down.push_back("0");
    for (int level = 1; level < kLevels; ++level) {
        cKJAutoRefCount<cTracedNode> node = MakeNode(std::to_string(level).c_str(), nullptr);
        bottom->AddChild(node);
        // The plain pointer stays valid after the local counted one is gone, because the parent
        // now holds the node.
        bottom = node;
        down.push_back(std::to_string(level));
    }
    const std::vector<std::string> up(down.rbegin(), down.rend());
    // The deepest node is the one watched: both walks have to reach it and give back whatever they
    // took.
    EXPECT_TRUE(vx::testing::RefsBalanced(bottom, [&top, &down, &up] {
        EXPECT_EQ(WalkNew<cCompositionTreePreorderIterator>(top, nullptr), down);
        EXPECT_EQ(WalkNew<cCompositionTreePostorderIterator>(top, nullptr), up);
    }));
}

TEST_F(VXSGCompositionTreeIterators, AClonePicksUpWhereItsSourceStands) {
    struct Case {
        const char* name;
        bool preorder;
        std::vector<std::string> rest;
    };
    const Case cases[] = {
        {"pre-order", true, {"C", "D", "B"}},
        {"post-order", false, {"A", "B", "R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shared base type lets one body of checks serve both orders.
        cKJAutoRefCount<nVXSceneGraph::tMutableNodeIterator> iterator;
        if (c.preorder) {
            iterator = new cCompositionTreePreorderIterator(r, nullptr);
        } else {
            iterator = new cCompositionTreePostorderIterator(r, nullptr);
        }
        // Two steps lead from R over A to C in pre-order, and from C over D to A in post-order,
        // which is where each expected rest begins.
        iterator->Next();
        iterator->Next();
        cKJAutoRefCount<nVXSceneGraph::tMutableNodeIterator> clone(iterator->Clone());
        EXPECT_TRUE(clone->Equal(iterator));
        EXPECT_EQ(Walk(*clone), c.rest);
        // The clone has already run to its end, so an unchanged rest proves that the two positions
        // are independent.
        EXPECT_EQ(Walk(*iterator), c.rest);
        // The pointer's own address serves as a marker: a refused query must neither set nor clear
        // it.
        void* out = &out;
        EXPECT_FALSE(iterator->QueryInterface(cICompositionTreeNode::kIID, &out));
        EXPECT_EQ(out, &out);
        cKJAutoRefCount<cIVXUnknown> unknown;
        EXPECT_TRUE(iterator->QueryInterface(cIVXUnknown::kIID, unknown.AsPPVoidParam()));
    }
}

} // namespace
