/*
 * Drives a bare referent node with traced managers and one connected recorder target, all writing
 * into the fixture's single trace, so the order in which they hear a call can be compared as a
 * list. Notifications and requests sent through the referent pass its manager list first and then
 * the target. SetUp makes the wire that the tests rely on, and TearDown undoes it before the
 * referent is released.
 */
#include "scenegraph/core/VXSGReferentNodeT.h"

#include <gtest/gtest.h>

#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "scenegraph/core/tests/VXSGReferentTestSupport.h"

using namespace nVXSceneGraph;
using nVXSGReferentTest::cPlainReferent;
using nVXSGReferentTest::cTracedManager;
using vx::testing::EventTrace;
using vx::testing::MakeRecorder;

namespace {

// An id the referent's own attribute map declares, so the same constant serves for sending and for
// the AttributeInfo lookup.
constexpr uint32_t kAttribute = 0xDD041F30;

class VXSGReferentNode : public nVXSGNodeTest::cNodeFixture {
protected:
    void SetUp() override {
        cNodeFixture::SetUp();
        referent = new cPlainReferent();
        // Traces look the sender up by its behaviour-type pointer, so the name has to be
        // registered for exactly that sub-object; under another address the sender would print as
        // "?".
        nVXSGReferentTest::Name(static_cast<nVXEvent::cIAbstractBehaviorType*>(
                                    static_cast<cIReferentNode*>(referent.operator->())),
                                "ref");
        target = MakeRecorder("t", &mTrace);
        referent->ConnectTarget(kAttribute, target, kAttribute);
    }
    void TearDown() override {
        referent->DisconnectTarget(kAttribute, target, kAttribute);
        referent = nullptr;
        cNodeFixture::TearDown();
    }
    cKJAutoRefCount<cTracedManager> Manager(const char* name) {
        // Each manager shares the fixture's trace, which is what makes the order between managers
        // and target visible.
        return cKJAutoRefCount<cTracedManager>(new cTracedManager(name, &mTrace));
    }

    cKJAutoRefCount<cPlainReferent> referent;
    cKJAutoRefCount<vx::testing::cRecorder> target;
};

TEST_F(VXSGReferentNode, ManagersHearEachNotificationInOrderBeforeTheTargets) {
    cKJAutoRefCount<cTracedManager> a = Manager("a");
    cKJAutoRefCount<cTracedManager> b = Manager("b");
    referent->AddReferentNodeManager(a);
    referent->AddReferentNodeManager(b);
    // A manager may be added twice: the list becomes a, b, a and each entry is notified
    // separately.
    referent->AddReferentNodeManager(a);
    EXPECT_EQ(referent->NumReferentNodeManagers(), 3u);

    mTrace.clear();
    referent->SendNotification(kAttribute, 0, nVXEvent::cNullEvent());
    EXPECT_EQ(mTrace, (EventTrace{"a<-N DD041F30 from ref", "b<-N DD041F30 from ref", "a<-N DD041F30 from ref",
                                  "t<-N DD041F30 0 from ref"}));

    // One removal takes the first entry only; a stranger changes nothing.
    cKJAutoRefCount<cTracedManager> stranger = Manager("s");
    referent->RemoveReferentNodeManager(stranger);
    referent->RemoveReferentNodeManager(nullptr);
    EXPECT_EQ(referent->NumReferentNodeManagers(), 3u);
    // The list a, b, a loses its first a and becomes b, a; the next trace shows b ahead of a,
    // which removal of the last entry would not give.
    referent->RemoveReferentNodeManager(a);
    EXPECT_EQ(referent->NumReferentNodeManagers(), 2u);
    mTrace.clear();
    referent->SendNotification(kAttribute, 0, nVXEvent::cNullEvent());
    EXPECT_EQ(mTrace, (EventTrace{"b<-N DD041F30 from ref", "a<-N DD041F30 from ref", "t<-N DD041F30 0 from ref"}));
    referent->RemoveReferentNodeManager(a);
    referent->RemoveReferentNodeManager(b);
    EXPECT_EQ(referent->NumReferentNodeManagers(), 0u);
}

TEST_F(VXSGReferentNode, RequestsGoToTheManagersThenAlwaysToTheTargetsWhichDecide) {
    cKJAutoRefCount<cTracedManager> a = Manager("a");
    cKJAutoRefCount<cTracedManager> b = Manager("b");
    struct Case {
        const char* name;
        bool withManagers;
        bool managersAnswer;
        bool targetAnswers;
        EventTrace trace;
    };
    // In the first case both managers answer true and the target false: the target is still asked
    // and the result is false.
    const Case cases[] = {
        {"managers that handle it do not end it", true, true, false,
         {"a<-R DD041F30", "b<-R DD041F30", "t<-R DD041F30 0"}},
        {"the target handles it", true, false, true, {"a<-R DD041F30", "b<-R DD041F30", "t<-R DD041F30 0"}},
        {"without managers only the target", false, true, true, {"t<-R DD041F30 0"}},
        {"without managers nobody handles it", false, true, false, {"t<-R DD041F30 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withManagers) {
            referent->AddReferentNodeManager(a);
            referent->AddReferentNodeManager(b);
        }
        a->answer = c.managersAnswer;
        b->answer = c.managersAnswer;
        target->answer = c.targetAnswers;
        mTrace.clear();
        EXPECT_EQ(referent->ForwardRequest(kAttribute, 0, nVXEvent::cNullEvent()), c.targetAnswers);
        EXPECT_EQ(mTrace, c.trace);
        // In the cases without managers these two find no entry and change nothing, so each case
        // starts from an empty list.
        referent->RemoveReferentNodeManager(a);
        referent->RemoveReferentNodeManager(b);
    }
    // Without managers a notification goes to the targets only, as from any object-graph node.
    mTrace.clear();
    referent->SendNotification(kAttribute, 0, nVXEvent::cNullEvent());
    EXPECT_EQ(mTrace, EventTrace{"t<-N DD041F30 0 from ref"});
}

TEST_F(VXSGReferentNode, AnswersTheReferentInterfaceAndItsAttributes) {
    void* out = nullptr;
    EXPECT_FALSE(referent->QueryInterface(cIReferentNode::kIID, nullptr));
    ASSERT_TRUE(referent->QueryInterface(cIReferentNode::kIID, &out));
    EXPECT_EQ(out, static_cast<cIReferentNode*>(referent.operator->()));
    // The successful query added a reference; giving it back leaves the fixture's own, hence 1.
    EXPECT_EQ(referent->Release(), 1u);
    void* node = nullptr;
    ASSERT_TRUE(referent->QueryInterface(cIObjectGraphNode::kIID, &node));
    EXPECT_EQ(node, static_cast<cIObjectGraphNode*>(referent.operator->()));
    referent->Release();
    EXPECT_TRUE(referent->Supports(cIReferentNode::kIID));
    EXPECT_TRUE(referent->Supports(cIObjectGraphNode::kIID));
    EXPECT_FALSE(referent->Supports(0x9C5ED164));

    EXPECT_EQ(referent->NumAttributes(), 5u);
    EXPECT_EQ(referent->AttributeInfo(kAttribute).id, kAttribute);
    // An unknown id yields an info whose id is 0 instead of a failure.
    EXPECT_EQ(referent->AttributeInfo(0x12345678).id, 0u);
    const cVXPersistTypeInfo info = referent->TypeInfo();
    // The plain referent does not override TypeInfo, so the name is that of the implementation
    // beneath it.
    EXPECT_STREQ(info.name->ToChar(), "cReferentNode");
    EXPECT_EQ(info.typeId, 0u);
    EXPECT_EQ(info.version, 1u);
}

} // namespace
