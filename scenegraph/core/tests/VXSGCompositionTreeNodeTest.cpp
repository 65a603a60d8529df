/*
 * Builds small trees and checks the rules a composition tree node keeps: links between children,
 * refused edits, ownership, the order of notifications, mask bits, attributes, branch walks,
 * records and clones. Traced nodes, recorders and the spatial hook write into one shared list of
 * strings, mTrace, which a test clears after its set-up and then compares as a whole. Since
 * AddChild puts each child at the front, expected lists run against the order of adding. For the
 * reading tests, records are put together byte by byte, so that broken ones can be fed to the
 * factory as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace nVXSGNodeTest;
using nVXSGBlockTest::cHarnessResource;
using nVXSGRecordTest::AppendText;
using nVXSGRecordTest::AppendWord;
using nVXSGRecordTest::tBytes;
using nVXSceneGraph::cIBranchNodesStrategy;
using vx::testing::Elements;
using vx::testing::MakeRecorder;

// This id is also among the six attributes a plain node lists, and it shows up in the traces as
// 7B54C99C.
constexpr uint32_t kGraphConnChanged = 0x7B54C99C;
// A bit position, not a mask. The values checked below put it at 12: together with bits 3 and 31
// it gives 0x80001008.
constexpr uint32_t kStaleBit = cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit;

// An interface with an attribute whose count depends on the node, and a node that answers 3 for it.
class cICountingNode : public cICompositionTreeNode {
public:
    static constexpr uint32_t kIID = 0x7E5C1001;
    static constexpr uint32_t kSlotsID = 0x7E5C1002;

    // Adds one attribute to those of the parent interface, so a node of this kind reports 7
    // instead of 6.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cICompositionTreeNode> {
    public:
        // The third argument is the declared count. Being 0, it makes the descriptor take its
        // count from the node's AttributeCount.
        VX_EVENT_ATTRIBUTE(Slots, nVXEvent::cAttributeInfo(kSlotsID, "Slots", 0, 0xBB22DD17,
                                                           nVXEvent::cAttributeInfo::kValue, 12));
    };

protected:
    // Protected, so outside code cannot delete a node through this interface and has to release it
    // instead.
    ~cICountingNode() = default;
};

class cCountingNode : public cCompositionTreeNodeT<cICountingNode, cCompositionTreeNodeImpl> {
public:
    // The three overrides are empty because this class is only asked about its attributes.
    void Clone(uint32_t, uint32_t, void**, nVXSceneGraph::cINodeCloneContext*) const override {}
    void TraverseNode(nVXSceneGraph::cICompositionTreeTraversal*) override {}
    void TraverseNodeReadOnly(nVXSceneGraph::cICompositionTreeReadOnlyTraversal*) const override {}

protected:
    // The 7 must not appear in any descriptor checked here: attribute 0x0A884A15 has a declared
    // count of 1, and that one wins.
    uint32_t AttributeCount(uint32_t attribute) const override { return attribute == kSlotsID ? 3 : 7; }
};

// Answers kSkipNode or kSkipBranch for the node of one name, kTake for the others.
class cSkipOne : public cIBranchNodesStrategy {
public:
    cSkipOne(std::string name, uint32_t answer) : mName(std::move(name)), mAnswer(answer) {}
    // Names exist on traced nodes only, so a node of another class is taken.
    uint32_t Test(const cICompositionTreeNode* node) const override {
        const auto* traced = dynamic_cast<const cTracedNode*>(node);
        return traced != nullptr && traced->mName == mName ? mAnswer : kTake;
    }

private:
    std::string mName;
    uint32_t mAnswer;
};

// Compares without a tolerance, which suits values that are copied or passed through unchanged.
bool Same(const nVXCompGeom::cOrthogonalTransform& left, const nVXCompGeom::cOrthogonalTransform& right) {
    return left.Translation() == right.Translation() && left.Rotation() == right.Rotation();
}

// The descriptor of an id no declaration registers.
bool IsEmpty(const nVXEvent::cAttributeInfo& info) {
    // The name is tested for null before its first character is read; && stops at the first false
    // operand.
    return info.id == 0 && info.name != nullptr && info.name[0] == '\0' && info.count == 0 && info.eventTypeID == 0 &&
           info.type == nVXEvent::cAttributeInfo::kNone && info.flags == 0;
}

// Looping with a const pointer lets this serve the sequences of both the mutable and the const
// calls.
template <class tSequence> std::vector<std::string> NamesOf(tSequence sequence) {
    std::vector<std::string> names;
    for (const cICompositionTreeNode* node : Elements(sequence)) {
        const auto* traced = dynamic_cast<const cTracedNode*>(node);
        names.push_back(traced != nullptr ? traced->mName : "?");
    }
    return names;
}

class VXSGCompositionTreeNode : public cNodeFixture {
protected:
    // A parent p with children c, b, a (a added first).
    void BuildFamily() {
        // Assigning p lets go of an earlier family, so a loop can call this once per case.
        p = MakeNode("p", &mTrace);
        for (const char* name : {"a", "b", "c"}) {
            // The local pointer ends with each pass, which leaves the tree as the only owner of
            // the child.
            cKJAutoRefCount<cTracedNode> child = MakeNode(name, &mTrace);
            p->AddChild(child);
        }
        // Building the family writes to the trace as well; clearing it leaves only what the test
        // itself causes.
        mTrace.clear();
    }
    // Looks at direct children only. The pointer returned is not counted, so it is good only while
    // p or someone else keeps the child.
    cICompositionTreeNode* Child(const char* name) {
        for (cICompositionTreeNode* child = p->FirstChild(); child != nullptr; child = child->NextSibling()) {
            // Every child of p must be a cTracedNode here, since the cast's result is used
            // directly.
            if (dynamic_cast<cTracedNode*>(child)->mName == name) {
                return child;
            }
        }
        return nullptr;
    }
    // A record whose object 0 refers to object 1, a plain node with the block.
    static tBytes RecordOfNode(const tBytes& nodeBlock, const std::vector<uint32_t>& more = {}) {
        tBytes record = {0x01, 0x00, 0xFF, 0xFF};
        AppendWord(record, 0);
        // The number of class ids that follow. With one id in `more` it is 3, and the extra class
        // becomes object 2, which the node block can then refer to.
        AppendWord(record, static_cast<uint32_t>(2 + more.size()));
        AppendWord(record, cHarnessResource::kCLSID);
        AppendWord(record, cCompositionTreeNode::kCLSID);
        for (uint32_t clsid : more) {
            AppendWord(record, clsid);
        }
        // These six bytes are object 0's reference to object 1, in the same form as the reference
        // to object 2 used further down. The block of object 1 follows at once; a caller that
        // passes more classes has to append their blocks itself.
        record.insert(record.end(), {0x01, 0x00, 0x01, 0x00, 0x00, 0x00});
        record.insert(record.end(), nodeBlock.begin(), nodeBlock.end());
        return record;
    }
    // A composition-tree block with no extensions and no tag, then `tail` (count and references).
    static tBytes NodeBlock(const tBytes& tail) {
        // Each class name is preceded by a byte with its length, 20 for this one and 16 for
        // cObjectGraphNode, so name and byte must change together.
        tBytes block = {20};
        AppendText(block, "cCompositionTreeNode");
        AppendWord(block, 0);
        AppendWord(block, 11);
        block.push_back(16);
        AppendText(block, "cObjectGraphNode");
        AppendWord(block, 0);
        AppendWord(block, 4);
        // The extension count, which the test with 500 extensions varies; the zero byte after it
        // stands for the absent tag.
        AppendWord(block, 0);
        block.push_back(0);
        block.insert(block.end(), tail.begin(), tail.end());
        return block;
    }
    // Reads the record; the factory's answer and the node read.
    static bool ReadRecord(const tBytes& record, cKJAutoRefCount<cICompositionTreeNode>& node) {
        cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
        // Runs while the factory reads the resource and writes into the caller's pointer. It
        // returns true whatever the reference gave, so a failed Read is the reader's verdict and
        // not this callback's.
        resource->mRead = [&node](cIVXPersistReader* reader) {
            reader->SReadObjectRef(cICompositionTreeNode::kIID, node.AsPPVoidParam());
            return true;
        };
        // The key has to be set before the record is made, because the record is built from
        // GetKey().
        resource->SetKey(cVXPersistResourceKey(cHarnessResource::kCLSID, 1, 2));
        cKJAutoRefCount<cVXMemoryRecord> memory(new cVXMemoryRecord(resource->GetKey(), nullptr, record));
        return nVXSceneGraph::cSceneGraphFactory::Instance()->Read(resource, memory);
    }

    cKJAutoRefCount<cTracedNode> p;
};

// Follows the links in both directions: c, b, a forwards, the same backwards, with null at either
// end.
TEST_F(VXSGCompositionTreeNode, EachNewChildComesFirst) {
    BuildFamily();
    EXPECT_EQ(ChildrenOf(*p), (std::vector<std::string>{"c", "b", "a"}));
    cICompositionTreeNode* a = Child("a");
    cICompositionTreeNode* b = Child("b");
    cICompositionTreeNode* c = Child("c");
    EXPECT_EQ(p->FirstChild(), c);
    EXPECT_EQ(c->PrevSibling(), nullptr);
    EXPECT_EQ(c->NextSibling(), b);
    EXPECT_EQ(b->PrevSibling(), c);
    EXPECT_EQ(b->NextSibling(), a);
    EXPECT_EQ(a->PrevSibling(), b);
    EXPECT_EQ(a->NextSibling(), nullptr);
    for (cICompositionTreeNode* child : {a, b, c}) {
        EXPECT_EQ(child->Parent(), p.operator->());
        // The tree's one reference.
        EXPECT_EQ(vx::testing::CurrentRefs(child), 1u);
    }
    // The sequence from Children() must agree with the sibling links followed above.
    EXPECT_EQ(NamesOf(p->Children()), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(p->HasChildren());
    EXPECT_FALSE(a->HasChildren());
}

// The first, middle, last and only child are each removed once, because each position needs
// different links repaired: the parent's first child, both neighbours, or the end of the list.
TEST_F(VXSGCompositionTreeNode, RemovingAChildJoinsItsNeighbours) {
    struct Case {
        const char* removed;
        std::vector<std::string> left;
    };
    const Case cases[] = {{"c", {"b", "a"}}, {"b", {"c", "a"}}, {"a", {"c", "b"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        BuildFamily();
        // Taken before the removal: the tree holds the only other reference, so without this one
        // the child would be destroyed and the checks on it below would read freed memory.
        cKJAutoRefCount<cICompositionTreeNode> removed(Child(c.removed));
        p->RemoveChild(removed);
        EXPECT_EQ(ChildrenOf(*p), c.left);
        cICompositionTreeNode* first = p->FirstChild();
        cICompositionTreeNode* second = first->NextSibling();
        EXPECT_EQ(first->PrevSibling(), nullptr);
        EXPECT_EQ(second->PrevSibling(), first);
        EXPECT_EQ(second->NextSibling(), nullptr);
        EXPECT_EQ(removed->Parent(), nullptr);
        EXPECT_EQ(removed->PrevSibling(), nullptr);
        EXPECT_EQ(removed->NextSibling(), nullptr);
        // The tree has given its reference back, which leaves the one held by `removed`.
        EXPECT_EQ(vx::testing::CurrentRefs(removed.operator->()), 1u);
    }
    // The only child.
    cKJAutoRefCount<cTracedNode> parent = MakeNode("parent", nullptr);
    cKJAutoRefCount<cTracedNode> only = MakeNode("only", nullptr);
    parent->AddChild(only);
    parent->RemoveChild(only);
    EXPECT_FALSE(parent->HasChildren());
    EXPECT_EQ(parent->FirstChild(), nullptr);
}

TEST_F(VXSGCompositionTreeNode, ARemovedChildNothingHoldsDiesWithItsBranch) {
    bool childAlive = false;
    bool grandchildAlive = false;
    cKJAutoRefCount<cTracedNode> parent = MakeNode("parent", nullptr);
    {
        // MakeNode's last argument points to a flag that tells whether the node is alive. The
        // inner scope drops the local pointer, so afterwards only the parent keeps the child.
        cKJAutoRefCount<cTracedNode> child = MakeNode("child", nullptr, &childAlive);
        child->AddChild(MakeNode("grandchild", nullptr, &grandchildAlive));
        parent->AddChild(child);
    }
    ASSERT_TRUE(childAlive && grandchildAlive);
    // Gives up the last reference to the child, which takes the grandchild with it.
    parent->RemoveChild(parent->FirstChild());
    EXPECT_FALSE(childAlive);
    EXPECT_FALSE(grandchildAlive);

    // A branch held elsewhere survives its parent's destruction as a root with its own children.
    cKJAutoRefCount<cTracedNode> kept = MakeNode("kept", nullptr, &childAlive);
    kept->AddChild(MakeNode("below", nullptr, &grandchildAlive));
    parent->AddChild(kept);
    // This was the parent's last reference. Its end must clear the link in `kept`, which would
    // otherwise point to a destroyed node.
    parent = nullptr;
    EXPECT_TRUE(childAlive && grandchildAlive);
    EXPECT_EQ(kept->Parent(), nullptr);
    EXPECT_EQ(ChildrenOf(*kept), std::vector<std::string>{"below"});
}

TEST_F(VXSGCompositionTreeNode, EditsThatWouldCorruptATreeAreRefused) {
    BuildFamily();
    // Placed two levels below p, so that the last case has to be caught by climbing from g over b
    // to p and not by looking at the direct parent alone.
    cKJAutoRefCount<cTracedNode> grandchild = MakeNode("g", &mTrace);
    Child("b")->AddChild(grandchild);
    cKJAutoRefCount<cTracedNode> other = MakeNode("other", &mTrace);
    mTrace.clear();
    struct Case {
        const char* name;
        cICompositionTreeNode* parent;
        cICompositionTreeNode* child;
    };
    // Since p has no parent, the cases that add p can't be refused for having one; the ancestors
    // have to be checked. Child("a") is the opposite case: no cycle, but already owned by p.
    const Case cases[] = {
        {"null", p, nullptr},
        {"a child that has a parent", other, Child("a")},
        {"the node itself", p, p},
        {"its parent", Child("b"), p},
        {"its grandparent", grandchild, p},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.parent->AddChild(c.child);
        EXPECT_EQ(ChildrenOf(*p), (std::vector<std::string>{"c", "b", "a"}));
        EXPECT_EQ(p->Parent(), nullptr);
        EXPECT_FALSE(other->HasChildren());
    }
    // Removing a node that is not a child, or a grandchild, changes nothing.
    p->RemoveChild(other);
    // The grandchild is in the tree, but its parent is b, so p has to leave it alone.
    p->RemoveChild(grandchild);
    p->RemoveChild(nullptr);
    EXPECT_EQ(ChildrenOf(*p), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(grandchild->Parent(), Child("b"));
    // Refused edits announce nothing. The message after << is evaluated only when the check fails,
    // so front() is not called on an empty list.
    EXPECT_TRUE(mTrace.empty()) << mTrace.front();
}

TEST_F(VXSGCompositionTreeNode, EditsAnnounceThemselvesInTheirOrder) {
    cRecordingSpatialUpdate hook(&mTrace);
    nVXSceneGraph::SetSpatialUpdate(&hook);
    p = MakeNode("p", &mTrace);
    cKJAutoRefCount<cTracedNode> c = MakeNode("c", &mTrace);
    cKJAutoRefCount<vx::testing::cRecorder> target = MakeRecorder("t", &mTrace);
    // The recorder listens to c itself, so its line in the trace shows when the child announces
    // its change relative to the parent's messages and the hook.
    c->ConnectTarget(kGraphConnChanged, target, kGraphConnChanged);
    mTrace.clear();

    p->AddChild(c);
    // The parent hears of the addition first; the hook then finds c already linked, the child's
    // own event follows, and the parent gets the closing message last.
    EXPECT_EQ(mTrace, (EventTrace{"p<-SLC 0 4512DD13", "p<-GCC 0 p c 4512DD13", "hook added c linked",
                                  "t<-N 7B54C99C 0 from c", "p<-SLC 2 4512DD13"}));
    mTrace.clear();
    p->RemoveChild(c);
    // On removal the hook runs while c is still linked, so it can still look at the child in its
    // place. Both SLC messages come after it.
    EXPECT_EQ(mTrace, (EventTrace{"p<-GCC 1 p c 4512DD13", "hook removing c linked", "t<-N 7B54C99C 0 from c",
                                  "p<-SLC 1 4512DD13", "p<-SLC 3 4512DD13"}));

    // A parent that goes removes its children front first, each with its notifications.
    cKJAutoRefCount<cTracedNode> b = MakeNode("b", &mTrace);
    b->ConnectTarget(kGraphConnChanged, target, kGraphConnChanged);
    p->AddChild(b);
    // Added last, c is now the first child and therefore the first to be removed below.
    p->AddChild(c);
    mTrace.clear();
    p = nullptr;
    // No line starts with "p<-": a parent being destroyed is not notified of its own changes,
    // while the hook and the children's targets still are.
    EXPECT_EQ(mTrace, (EventTrace{"hook removing c linked", "t<-N 7B54C99C 0 from c", "hook removing b linked",
                                  "t<-N 7B54C99C 0 from b"}));
    // Both children outlived p through the test's own pointers and are still connected to the
    // recorder, so the connections are undone here.
    c->DisconnectTarget(kGraphConnChanged, target, kGraphConnChanged);
    b->DisconnectTarget(kGraphConnChanged, target, kGraphConnChanged);
}

TEST_F(VXSGCompositionTreeNode, NotificationsGoOneLevelUpAndRequestsClimbToTheRoot) {
    cKJAutoRefCount<cTracedNode> root = MakeNode("r", &mTrace);
    cKJAutoRefCount<cTracedNode> child = MakeNode("c", &mTrace);
    cKJAutoRefCount<cTracedNode> grandchild = MakeNode("g", &mTrace);
    root->AddChild(child);
    child->AddChild(grandchild);
    mTrace.clear();
    grandchild->SendNotification(0x1234, 0, nVXEvent::cNullEvent());
    // The root has no line here, since a notification stops at the direct parent.
    EXPECT_EQ(mTrace, EventTrace{"c<-N 1234"});

    constexpr uint32_t kRequest = 0x5555;
    cKJAutoRefCount<vx::testing::cRecorder> rootTarget = MakeRecorder("rt", &mTrace);
    cKJAutoRefCount<vx::testing::cRecorder> ownTarget = MakeRecorder("gt", &mTrace);
    root->ConnectTarget(kRequest, rootTarget, kRequest);
    grandchild->ConnectTarget(kRequest, ownTarget, kRequest);
    struct Case {
        const char* name;
        bool rootAnswers;
        bool handled;
        EventTrace trace;
    };
    // The request first climbs from c to r, then the targets are asked from the root downwards. A
    // root target that answers true ends it, so gt is missing from the first trace; when it
    // declines, gt is asked next.
    const Case cases[] = {
        {"the root's target handles it", true, true, {"c<-R 5555", "r<-R 5555", "rt<-R 5555 0"}},
        {"nobody handles it", false, false, {"c<-R 5555", "r<-R 5555", "rt<-R 5555 0", "gt<-R 5555 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders keep their answers between cases, so both are set again each time.
        rootTarget->answer = c.rootAnswers;
        ownTarget->answer = false;
        mTrace.clear();
        EXPECT_EQ(grandchild->ForwardRequest(kRequest, 0, nVXEvent::cNullEvent()), c.handled);
        EXPECT_EQ(mTrace, c.trace);
    }
    root->DisconnectTarget(kRequest, rootTarget, kRequest);
    grandchild->DisconnectTarget(kRequest, ownTarget, kRequest);
}

TEST_F(VXSGCompositionTreeNode, MaskBitsAndThePlainSpatialDefaults) {
    cKJAutoRefCount<cCompositionTreeNode> node(new cCompositionTreeNode());
    EXPECT_EQ(node->Mask(), 0u);
    EXPECT_EQ(node->BoneID(), 0x7FFFFFFFu);
    EXPECT_EQ(node->SceneNode(), nullptr);
    EXPECT_EQ(node->Resource(), nullptr);
    // A default-constructed transform is what a plain node is expected to report.
    const nVXCompGeom::cOrthogonalTransform identity;
    EXPECT_TRUE(Same(node->Transform(), identity));
    EXPECT_TRUE(Same(node->GlobalTransform(), identity));

    node->SetMaskBit(3, true);
    node->SetMaskBit(kStaleBit, true);
    node->SetMaskBit(31, true);
    EXPECT_TRUE(node->TestMaskBit(kStaleBit));
    EXPECT_EQ(node->Mask(), 0x80001008u);
    // A position past 31 is ignored and not wrapped around: 40 modulo 32 is 8, and bit 8 stays
    // clear in the mask.
    node->SetMaskBit(40, true);
    EXPECT_FALSE(node->TestMaskBit(40));
    EXPECT_EQ(node->Mask(), 0x80001008u);
    // Brings the cached data up to date and clears only the stale bit, which takes the mask from
    // 0x80001008 to 0x80000008.
    node->UpdateCachedSpatialData(identity, nullptr, 0);
    EXPECT_EQ(node->Mask(), 0x80000008u);
    node->SetMaskBit(31, false);
    EXPECT_EQ(node->Mask(), 0x8u);

    // Without a transform of its own a node passes transforms through.
    nVXCompGeom::cOrthogonalTransform moved;
    moved.Translation() = nVXNumerics::cVector3f(1, 2, 3);
    nVXCompGeom::cOrthogonalTransform out;
    node->PreMultNodeTransform(&out, moved);
    EXPECT_TRUE(Same(out, moved));
    // Reset between the two calls, so the second can't pass on the result of the first.
    out = identity;
    node->PostMultNodeTransform(&out, moved);
    EXPECT_TRUE(Same(out, moved));
}

TEST_F(VXSGCompositionTreeNode, APlainNodeAnswersItsSixAttributesAndInterfaces) {
    cKJAutoRefCount<cCompositionTreeNode> node(new cCompositionTreeNode());
    EXPECT_EQ(node->NumAttributes(), 6u);
    // The ids are expected in ascending order, so the comparison fixes their order as well as the
    // set.
    EXPECT_EQ(Elements(node->AttributeIDs()),
              (std::vector<uint32_t>{0x0A884A15, 0x1D05597B, 0x5B51E806, 0x7B54C99C, 0xCC6C9992, 0xE9DD42CF}));
    EXPECT_EQ(node->AttributeInfo(0xCC6C9992).count, 1u);
    // An unknown id gives an empty descriptor rather than an error, so callers have to look at its
    // fields to tell.
    EXPECT_TRUE(IsEmpty(node->AttributeInfo(0)));
    EXPECT_TRUE(IsEmpty(node->AttributeInfo(0x9B59FB00)));
    EXPECT_TRUE(Elements(node->ArrayAttributeNames(0x0A884A15)).empty());

    // A node answers its own count only where the declared count is 0.
    cKJAutoRefCount<cCountingNode> counting(new cCountingNode());
    // The six attributes of a plain node plus Slots.
    EXPECT_EQ(counting->NumAttributes(), 7u);
    const nVXEvent::cAttributeInfo slots = counting->AttributeInfo(cICountingNode::kSlotsID);
    EXPECT_EQ(slots.count, 3u);
    EXPECT_STREQ(slots.name, "Slots");
    EXPECT_EQ(slots.eventTypeID, 0xBB22DD17u);
    // Declared with a count of 1, so the 7 that AttributeCount would answer is not used.
    EXPECT_EQ(counting->AttributeInfo(0x0A884A15).count, 1u);
    EXPECT_TRUE(IsEmpty(counting->AttributeInfo(0x12345678)));

    struct Case {
        uint32_t iid;
        bool offered;
    };
    const Case cases[] = {{1, true},          {0x3B253DC7, true}, {0x5AEF607B, true}, {0x4512DD13, true},
                          {0x5B0AAA74, true}, {0xBB11A53E, true}, {0xE51C10F5, false}, {0x7D14EB66, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iid);
        // Supports and QueryInterface have to agree on every id, offered or refused.
        EXPECT_EQ(node->Supports(c.iid), c.offered);
        void* out = nullptr;
        EXPECT_EQ(node->QueryInterface(c.iid, &out), c.offered);
        if (out != nullptr) {
            // A successful query took a reference. The void pointer may lead to any of several
            // interfaces, so the release goes through the node, whose type is known.
            static_cast<cIVXUnknown*>(static_cast<cICompositionTreeNode*>(node.operator->()))->Release();
        }
    }
    // Back at 1 after all the queries: each reference taken was returned, and the refused queries
    // took none.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cICompositionTreeNode*>(node.operator->())), 1u);
}

TEST_F(VXSGCompositionTreeNode, BranchEnumerationsFollowTheirOrderAndFilter) {
    BuildFamily();
    // Gives c a child, so that skipping the node c and skipping its branch lead to different
    // lists.
    Child("c")->AddChild(MakeNode("g", nullptr));
    struct Case {
        const char* name;
        // Kept as a plain number so the table can hold 7, a value outside the two named styles,
        // which is expected to act as post-order.
        uint32_t style;
        const cIBranchNodesStrategy* strategy;
        std::vector<std::string> nodes;
    };
    // The table below stores the addresses of these four, so they have to be declared before it
    // and outlive the loop.
    const cSkipOne skipNode("c", cIBranchNodesStrategy::kSkipNode);
    const cSkipOne skipBranch("c", cIBranchNodesStrategy::kSkipBranch);
    const cSkipOne skipRoot("p", cIBranchNodesStrategy::kSkipBranch);
    const cSkipOne skipRootNode("p", cIBranchNodesStrategy::kSkipNode);
    const Case cases[] = {
        {"pre-order", 0, nullptr, {"p", "c", "g", "b", "a"}},
        {"post-order", 1, nullptr, {"g", "c", "b", "a", "p"}},
        {"any other style", 7, nullptr, {"g", "c", "b", "a", "p"}},
        {"pre-order skipping a node", 0, &skipNode, {"p", "g", "b", "a"}},
        {"pre-order skipping a branch", 0, &skipBranch, {"p", "b", "a"}},
        {"post-order skipping a node", 1, &skipNode, {"g", "b", "a", "p"}},
        {"post-order skipping a branch", 1, &skipBranch, {"b", "a", "p"}},
        // The root's own answer does not stop a pre-order walk of its children.
        {"pre-order with the root's branch skipped", 0, &skipRoot, {"c", "g", "b", "a"}},
        {"post-order with the root's branch skipped", 1, &skipRoot, {}},
        {"post-order with the root skipped", 1, &skipRootNode, {"g", "c", "b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto style = static_cast<cICompositionTreeNode::tTravStyle>(c.style);
        EXPECT_EQ(NamesOf(p->BranchNodes(style, c.strategy)), c.nodes);
        // Sends the same case through the const overload, which must give the same nodes.
        const cICompositionTreeNode& constant = *p;
        EXPECT_EQ(NamesOf(constant.BranchNodes(style, c.strategy)), c.nodes);
    }
    // A branch below the root ends at its own root.
    EXPECT_EQ(NamesOf(Child("c")->BranchNodes(cICompositionTreeNode::kPreorder, nullptr)),
              (std::vector<std::string>{"c", "g"}));
}

TEST_F(VXSGCompositionTreeNode, ATreeStoredInARecordReadsBackAsItWas) {
    cKJAutoRefCount<cResourceRootNode> root(new cResourceRootNode("root", nullptr));
    root->SetTag("root");
    for (const char* name : {"a", "b", "c"}) {
        cKJAutoRefCount<cCompositionTreeNode> child(new cCompositionTreeNode());
        child->SetTag(name);
        root->AddChild(child);
    }
    // The first child is c. Its extension chain lists the newest first, which is why "second"
    // comes before "first" in the check below.
    root->FirstChild()->AddExtension(NamedList("first"));
    root->FirstChild()->AddExtension(NamedList("second"));
    cKJAutoRefCount<cCompositionTreeNode> grandchild(new cCompositionTreeNode());
    grandchild->SetTag("g");
    // The grandchild goes under b, the middle child, so nodes put on the wrong level or under the
    // wrong parent would show.
    root->FirstChild()->NextSibling()->AddChild(grandchild);

    const cKJAutoRefCount<cICompositionTreeNode> read = StoredAndRead(root);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->TagString(), "root");
    // The order has to be kept although AddChild puts new children first; simply adding them in
    // list order would give a, b, c.
    EXPECT_EQ(ChildrenOf(*read), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(ChainOf(*read->FirstChild()), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(ChildrenOf(*read->FirstChild()->NextSibling()), std::vector<std::string>{"g"});
    for (const cICompositionTreeNode* node : Elements(read->BranchNodes(cICompositionTreeNode::kPreorder, nullptr))) {
        SCOPED_TRACE(node->TagString() != nullptr ? node->TagString() : "?");
        // A node that was read has the stale bit set and no other.
        EXPECT_EQ(node->Mask(), 1u << kStaleBit);
        // Comparing two truth values covers both sides: the root must have no parent, and every
        // other node must have one.
        EXPECT_EQ(node->Parent() == nullptr, node == read.operator->());
    }
}

TEST_F(VXSGCompositionTreeNode, ReadingRefusesBrokenListsAndSkipsReferencesToNothing) {
    tBytes tooMany;
    // Claims 1000 children with only two bytes left to hold them.
    AppendWord(tooMany, 1000);
    tooMany.insert(tooMany.end(), {0x00, 0x00});
    tBytes cutShort;
    // One child is announced, but only three of the six bytes of its reference follow.
    AppendWord(cutShort, 1);
    cutShort.insert(cutShort.end(), {0x01, 0x00, 0x02});
    // A null reference, then one to object 2.
    tBytes skipped;
    // The null reference counts as an entry, so the count is 2 although at most one child can
    // result.
    AppendWord(skipped, 2);
    skipped.insert(skipped.end(), {0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00});
    tBytes noChildren;
    AppendWord(noChildren, 0);
    // The length bytes are 13 for cTagExtension and 10 for cExtension. This block serves as object
    // 2 in the last case.
    tBytes tagBlock = {13};
    AppendText(tagBlock, "cTagExtension");
    AppendWord(tagBlock, nVXSceneGraph::cTagExtension::kCLSID);
    AppendWord(tagBlock, 2);
    tagBlock.push_back(10);
    AppendText(tagBlock, "cExtension");
    AppendWord(tagBlock, 0);
    AppendWord(tagBlock, 3);
    tagBlock.push_back(0);
    // An object-graph block that claims more extensions than the record holds.
    tBytes manyExtensions = {20};
    AppendText(manyExtensions, "cCompositionTreeNode");
    AppendWord(manyExtensions, 0);
    AppendWord(manyExtensions, 11);
    manyExtensions.push_back(16);
    AppendText(manyExtensions, "cObjectGraphNode");
    AppendWord(manyExtensions, 0);
    AppendWord(manyExtensions, 4);
    AppendWord(manyExtensions, 500);
    manyExtensions.insert(manyExtensions.end(), {0x00, 0x00, 0x00, 0x00});
    struct Case {
        const char* name;
        tBytes record;
        bool read;
    };
    // The extra class id makes object 2 a plain node, whose block without children is appended
    // after that of object 1.
    tBytes toNode = RecordOfNode(NodeBlock(skipped), {cCompositionTreeNode::kCLSID});
    const tBytes second = NodeBlock(noChildren);
    toNode.insert(toNode.end(), second.begin(), second.end());
    // The same child list, but object 2 is now a tag extension, which can't become a child.
    tBytes toTag = RecordOfNode(NodeBlock(skipped), {nVXSceneGraph::cTagExtension::kCLSID});
    toTag.insert(toTag.end(), tagBlock.begin(), tagBlock.end());
    const Case cases[] = {
        {"a child count larger than the record", RecordOfNode(NodeBlock(tooMany)), false},
        {"an extension count larger than the record", RecordOfNode(manyExtensions), false},
        {"a reference cut short", RecordOfNode(NodeBlock(cutShort)), false},
        {"a null reference is skipped", toNode, true},
        {"a reference to an object that is no node is skipped", toTag, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pointer for each case, so the result of an earlier read can't be mistaken for
        // this one's.
        cKJAutoRefCount<cICompositionTreeNode> node;
        EXPECT_EQ(ReadRecord(c.record, node), c.read);
        if (c.read) {
            ASSERT_NE(node, nullptr);
            // Both records that can be read hold the same child list. Only in toNode is object 2 a
            // node, so comparing the bytes tells which result to expect.
            const bool nodeChild = c.record == toNode;
            EXPECT_EQ(node->HasChildren(), nodeChild);
            if (nodeChild) {
                // Exactly one child: the null reference left no trace in the list.
                EXPECT_EQ(node->FirstChild()->NextSibling(), nullptr);
            }
        }
    }
}

TEST_F(VXSGCompositionTreeNode, ClonesCopyTheStateOfTheirMode) {
    cKJAutoRefCount<cCompositionTreeNode> source(new cCompositionTreeNode());
    source->SetTag("source");
    source->AddExtension(NamedList("list"));
    // This bit must be missing from every copy, while the neutral bit 20 set next must survive in
    // the shallow and deep ones.
    source->SetMaskBit(cICompositionTreeNode::kPartitioningUpdateReqMaskBit, true);
    source->SetMaskBit(20, true);
    for (const char* name : {"a", "b", "c"}) {
        cKJAutoRefCount<cCompositionTreeNode> child(new cCompositionTreeNode());
        child->SetTag(name);
        source->AddChild(child);
    }
    // A grandchild below c, the first child, shows whether deep mode goes beyond the first level.
    source->FirstChild()->AddChild(new cCompositionTreeNode());
    struct Case {
        const char* name;
        uint32_t mode;
        const char* tag;
        uint32_t mask;
        std::vector<std::string> children;
    };
    // Shallow and deep copies share tag, mask and extensions and differ only in the children. A
    // blank plain node starts with mask 0.
    const Case cases[] = {
        {"shallow", 0, "source", (1u << 20) | (1u << kStaleBit), {}},
        // The copy keeps the source's order of children.
        {"deep", 1, "source", (1u << 20) | (1u << kStaleBit), {"c", "b", "a"}},
        {"blank", 2, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cICompositionTreeNode* clone = nullptr;
        source->Clone(c.mode, cICompositionTreeNode::kIID, reinterpret_cast<void**>(&clone), nullptr);
        ASSERT_NE(clone, nullptr);
        EXPECT_STREQ(clone->TagString(), c.tag);
        EXPECT_EQ(clone->Mask(), c.mask);
        EXPECT_EQ(ChildrenOf(*clone), c.children);
        EXPECT_EQ(ChainOf(*clone), c.mode == 2 ? std::vector<std::string>{} : std::vector<std::string>{"list"});
        if (c.mode == 1) {
            EXPECT_TRUE(clone->FirstChild()->HasChildren());
        }
        EXPECT_EQ(vx::testing::CurrentRefs(clone), 1u);
        // Clone handed its reference to a plain pointer, so the test has to release it itself.
        clone->Release();
    }
    // An interface the clone lacks leaves the out pointer as it was.
    void* untouched = &untouched;
    // A plain node refuses this interface id, so the new clone can't be handed out under it.
    source->Clone(0, 0xE51C10F5, &untouched, nullptr);
    EXPECT_EQ(untouched, &untouched);
}

} // namespace
