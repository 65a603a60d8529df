/*
 * Tests the node that refers to shapes, using a test class whose mix-in writes what reaches it to
 * the fixture's trace. Each test sets up a node, clears the trace where set-up entries would get
 * in the way, acts, and then compares state or the exact order of trace entries. Covered are the
 * shape list, the display list flags, the interfaces, the routing of requests and notifications,
 * and cloning with and without a context.
 */
#include "scenegraph/core/VXSGShapeRefNodeT.h"

#include <gtest/gtest.h>

#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "scenegraph/core/tests/VXSGRefNodeTestSupport.h"

using namespace nVXSceneGraph;
using nVXSGRefNodeTest::BitsOf;
using nVXSGRefNodeTest::cAskingCloneContext;
using nVXSGRefNodeTest::cShapeTokens;
using nVXSGRefNodeTest::cTestShapeRefNode;
using vx::testing::EventTrace;

namespace {

using VXSGShapeRefNode = nVXSGNodeTest::cNodeFixture;

TEST_F(VXSGShapeRefNode, ANewNodeHoldsNothingAndIsFinite) {
    cKJAutoRefCount<cTestShapeRefNode> node(new cTestShapeRefNode(&mTrace));
    // The const reference selects the const overload of Shapes, which returns a different sequence
    // type and is checked separately.
    const cIShapeRefNode& constNode = *node;
    EXPECT_EQ(node->NumShapes(), 0u);
    const cIShapeRefNode::tShapeSequence shapes = node->Shapes();
    // An empty node hands out null iterators, not an equal begin and end pair, so code that walks
    // the sequence has to allow for null.
    EXPECT_EQ(shapes.CurrentIterator(), nullptr);
    EXPECT_EQ(shapes.BeginIterator(), nullptr);
    EXPECT_EQ(shapes.EndIterator(), nullptr);
    const cIShapeRefNode::tConstShapeSequence constShapes = constNode.Shapes();
    EXPECT_EQ(constShapes.BeginIterator(), nullptr);
    EXPECT_EQ(constShapes.EndIterator(), nullptr);
    EXPECT_EQ(node->GeomDisplayListFlags(), 0u);
    EXPECT_FALSE(node->InfiniteSpatialExtent());
    EXPECT_EQ(BitsOf(node->Mask()), (std::vector<uint32_t>{0, 1, 4, 5, 10, 11}));
    EXPECT_EQ(node->RenderGroupIDCompareMode(), 2u);
    EXPECT_EQ(node->NumAttributes(), 20u);
}

TEST_F(VXSGShapeRefNode, TheFlagsKeepTheirLowHalfAndBitEightMakesTheExtentInfinite) {
    struct Case {
        uint32_t set;
        uint16_t stored;
        bool infinite;
    };
    // Only the low 16 bits are kept: 0x00010100 is stored as 0x0100, where bit 8 is set.
    // 0x000000FF fills bits 0 to 7 and stops just short of it, so the extent stays finite.
    const Case cases[] = {
        {0x00010100, 0x0100, true},
        {0xFFFF0000, 0x0000, false},
        {0x000000FF, 0x00FF, false},
        {0x0000FFFF, 0xFFFF, true},
    };
    // One node serves all cases, so each value must replace the one before; the second case has to
    // turn an infinite node finite again.
    cKJAutoRefCount<cTestShapeRefNode> node(new cTestShapeRefNode(&mTrace));
    mTrace.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        node->SetGeomDisplayListFlags(c.set);
        EXPECT_EQ(node->GeomDisplayListFlags(), c.stored);
        EXPECT_EQ(node->InfiniteSpatialExtent(), c.infinite);
    }
    // Setting the flags tells nobody.
    EXPECT_TRUE(mTrace.empty());
}

TEST_F(VXSGShapeRefNode, ShapesAreFoundByPointerAndLeaveFrontFirstWithTheNode) {
    cShapeTokens tokens;
    cIShape* a = tokens.Make("a");
    cIShape* b = tokens.Make("b");
    cIShape* c = tokens.Make("c");
    cIShape* stranger = tokens.Make("s");
    cKJAutoRefCount<cTestShapeRefNode> node(new cTestShapeRefNode(&mTrace));
    node->AddShape(a);
    node->AddShape(b);
    node->AddShape(c);
    EXPECT_TRUE(node->HasShape(b));
    EXPECT_FALSE(node->HasShape(stranger));
    EXPECT_FALSE(node->HasShape(nullptr));
    EXPECT_EQ(node->NumShapes(), 3u);
    EXPECT_TRUE(node->HasGeometries());
    cIShapeRefNode::tShapeSequence shapes = node->Shapes();
    // Shapes are listed in the order in which they were added, and listing them leaves the
    // sequence itself at its front.
    EXPECT_EQ(vx::testing::Elements(shapes), (std::vector<cIShape*>{a, b, c}));
    EXPECT_EQ(shapes.Current(), a);

    mTrace.clear();
    // Drops the only reference, so the trace, cleared just before, holds nothing but what the
    // node's destruction does to its shapes.
    node = nullptr;
    EXPECT_EQ(mTrace, (EventTrace{"remove a", "remove b", "remove c"}));
}

TEST_F(VXSGShapeRefNode, TheNodeIsKnownByEveryLevelWithOnePointer) {
    cKJAutoRefCount<cTestShapeRefNode> node(new cTestShapeRefNode(&mTrace));
    void* first = nullptr;
    ASSERT_TRUE(node->QueryInterface(cIShapeRefNode::kIID, &first));
    // A successful QueryInterface adds a reference, and a raw pointer does not give it back.
    // Without this release, and the one in the loop, the node would never be destroyed.
    node->Release();
    for (uint32_t iid : {0x5AEF607Bu, 0x4512DD13u, 0xE51C10F5u, 0x7D14EB66u, 0x1C585E30u, 0xA516CD10u}) {
        SCOPED_TRACE(iid);
        void* out = nullptr;
        ASSERT_TRUE(node->QueryInterface(iid, &out));
        // Every interface id must yield the same address, not merely a valid pointer to some other
        // base of the object.
        EXPECT_EQ(out, first);
        node->Release();
        EXPECT_TRUE(node->Supports(iid));
    }
    EXPECT_FALSE(node->QueryInterface(cIShapeRefNode::kIID, nullptr));
    // The variable holds its own address, a value that no answer could produce, so any write by
    // the failing call would show, even a null.
    void* untouched = &untouched;
    EXPECT_FALSE(node->QueryInterface(0x053D200A, &untouched));
    EXPECT_EQ(untouched, &untouched);

    // A plain transform node must deny one of the ids accepted above, which shows that Supports
    // can tell the node types apart.
    cKJAutoRefCount<cTransformNode> transform(new cTransformNode());
    EXPECT_FALSE(transform->Supports(0x7D14EB66));
}

TEST_F(VXSGShapeRefNode, RequestsGoToTheMixInFirstAndNotificationsAfterTheDefaults) {
    cKJAutoRefCount<cTestShapeRefNode> node(new cTestShapeRefNode(&mTrace));
    cKJAutoRefCount<vx::testing::cRecorder> target = vx::testing::MakeRecorder("t", &mTrace);
    constexpr uint32_t kRequest = 0x5555;
    node->ConnectTarget(kRequest, target, kRequest);
    struct Case {
        const char* name;
        bool mixInAnswer;
        bool targetAnswer;
        bool handled;
        EventTrace trace;
    };
    // The trace shows the route. When the mix-in answers true the request ends there and the
    // target is not called; when it answers false the target is asked next, and its answer becomes
    // the result.
    const Case cases[] = {
        {"the mix-in handles it", true, false, true, {"R 5555"}},
        {"the target handles it", false, true, true, {"R 5555", "t<-R 5555 0"}},
        {"nobody handles it", false, false, false, {"R 5555", "t<-R 5555 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->Recording().requestAnswer = c.mixInAnswer;
        target->answer = c.targetAnswer;
        mTrace.clear();
        EXPECT_EQ(node->HandleRequest(kRequest, 0, nVXEvent::cNullEvent()), c.handled);
        EXPECT_EQ(mTrace, c.trace);
    }
    // The target is disconnected so that in the next step it acts only as the sender of the
    // notification.
    node->DisconnectTarget(kRequest, target, kRequest);

    mTrace.clear();
    node->HandleNotification(0xDD041F30, 0, nVXEvent::cNullEvent(), target);
    EXPECT_EQ(mTrace, EventTrace{"N DD041F30 from t"});
}

TEST_F(VXSGShapeRefNode, ACloneIsMadeOrAskedForWithTheShapeReferenceInterface) {
    // Declared first and so destroyed last: the nodes still hold this shape at the end of the test
    // and touch it when they go.
    cShapeTokens tokens;
    cIShape* a = tokens.Make("a");
    cKJAutoRefCount<cTestShapeRefNode> node(new cTestShapeRefNode(&mTrace));
    node->AddShape(a);
    node->SetTag("placed");

    cKJAutoRefCount<cIShapeRefNode> made;
    // Without a context the node creates the copy itself. The copy must be of the same concrete
    // class, refer to the same shape and not a duplicate of it, and carry the tag.
    node->Clone(kCloneDeep, cIShapeRefNode::kIID, made.AsPPVoidParam(), nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<cTestShapeRefNode*>(made.operator->()), nullptr);
    EXPECT_TRUE(made->HasShape(a));
    EXPECT_STREQ(made->TagString(), "placed");

    cKJAutoRefCount<cTestShapeRefNode> counterpart(new cTestShapeRefNode());
    cKJAutoRefCount<cAskingCloneContext> context(new cAskingCloneContext());
    context->counterpart = counterpart;
    struct Case {
        uint32_t mode;
        bool filled;
    };
    // With a context the node asks it once for a counterpart and fills that object instead of
    // making one. Deep mode copies the shape into it; blank mode hands it out unfilled.
    for (const Case& c : {Case{kCloneDeep, true}, Case{kCloneBlank, false}}) {
        SCOPED_TRACE(c.mode);
        context->asked.clear();
        cKJAutoRefCount<cIShapeRefNode> asked;
        node->Clone(c.mode, cIShapeRefNode::kIID, asked.AsPPVoidParam(), context);
        EXPECT_EQ(context->asked, std::vector<uint32_t>{cIShapeRefNode::kIID});
        EXPECT_EQ(asked.operator->(), static_cast<cIShapeRefNode*>(counterpart.operator->()));
        EXPECT_EQ(counterpart->HasShape(a), c.filled);
        // Both cases share one counterpart. If the shape from the deep case stayed in it, the
        // blank case would find it there and fail.
        counterpart->RemoveShape(a);
    }
}

} // namespace
