/*
 * Checks the reflector, which copies attributes of the objects it is connected to into its own
 * list and turns what arrives on them into messages for a single target. A request travels from
 * the canvas over the wire to the reflector and into cTarget::DoMessage, and the target's answer
 * returns as the result of the request. The wires live in the connection manager, which is reached
 * through the service that the base fixture registers. The tests empty the recorded messages with
 * Take before the step they examine.
 */
#include "event/VXEventReflector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event/VXSharedAttributes.h"
#include "event/tests/VXEventTestSupport.h"
#include "framework/KJUnknown.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"

using namespace nVXEvent;
using vx::testing::EventTrace;
using vx::testing::MakeRecorder;

namespace {

// A canvas-like sender with its close request and its key event.
struct cITestCanvas : cIAbstractBehaviorType {
    // The canvas offers only these two attributes of its own, so a connection on another one, such
    // as kZoomIn, has nothing to attach to.
    class cAttributes : public cAttributesBase<cAttributes, cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(CanvasCloseEvent, nAttributes::kCanvasCloseEvent);
        VX_EVENT_ATTRIBUTE(KeyEvent, nAttributes::kKeyEvent);
    };
};
class cTestCanvas : public cAbstractBehaviorTypeT<cITestCanvas, cRefSingleThreaded> {};

// A message target that records "type attr index" and answers as told.
class cTarget : public cIVXMessageTarget2, public cKJUnknown {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        // A null out pointer fails this test and goes on to the base, as does every other id. On
        // success the caller owns the added reference.
        if (out != nullptr && iid == cIVXMessageTarget2::kIID) {
            *out = static_cast<cIVXMessageTarget2*>(this);
            AddRef();
            return true;
        }
        return cKJUnknown::QueryInterface(iid, out);
    }
    // Both bases declare these calls. Forwarding them to cKJUnknown keeps one count, whichever
    // interface a caller holds.
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    bool DoMessage(cIVXMessage2* message) override {
        auto* standard = static_cast<cIVXMessage2Standard*>(message);
        messages.push_back(vx::testing::Hex(standard->GetType()) + " " +
                           vx::testing::Hex(static_cast<uint32_t>(standard->GetData1())) + " " +
                           std::to_string(standard->GetData2()));
        // The pointer is borrowed from the message and may be used only while the sender's body
        // exists; the request test compares just its address.
        lastBody = static_cast<const cIEventHeader*>(standard->GetVoid3());
        return answer;
    }

    EventTrace messages;
    const cIEventHeader* lastBody = nullptr;
    bool answer = true;
};

class cEventReflectorTest : public vx::testing::EventFixture {
protected:
    void SetUp() override {
        // The base registers the event system service, which must be there before anything is
        // connected.
        EventFixture::SetUp();
        mReflector = new cVXEventReflector();
        mTarget = new cTarget();
        mReflector->SetTarget(mTarget);
    }
    void TearDown() override {
        // The reflector goes first, so its last release can cut the wires while the canvas and the
        // service still exist. Left to the destructors, the members would go in reverse order of
        // declaration, with the canvas first.
        mReflector = nullptr;
        mCanvas = nullptr;
    }
    cIAbstractBehaviorType* Reflector() {
        // The reflector has more than one interface base, so the cast starts from the concrete
        // class to reach the right one.
        return static_cast<cIAbstractBehaviorType*>(mReflector.operator->());
    }
    EventTrace Take() {
        EventTrace messages = mTarget->messages;
        mTarget->messages.clear();
        return messages;
    }

    cKJAutoRefCount<cVXEventReflector> mReflector;
    cKJAutoRefCount<cTarget> mTarget;
    cKJAutoRefCount<cTestCanvas> mCanvas{new cTestCanvas()};
};

} // namespace

TEST_F(cEventReflectorTest, AnswersItsInterfaceAndTheBehaviourTypes) {
    cIVXEventReflector* view = mReflector;
    vx::testing::ExpectQueryInterface(view, view, {{"reflector", 0xAD6C43F1, true, true}});
    // The question goes to the reflector view, but the answer must be the address of the behaviour
    // type view, also for the unknown id.
    vx::testing::ExpectQueryInterface(view, Reflector(),
                                      {
                                          {"behaviour type", 0x3B253DC7, true, true},
                                          {"unknown", 1, true, true},
                                          {"other", 0x12345, true, false},
                                      });
}

TEST_F(cEventReflectorTest, InitListsTheCommonAttributes) {
    EXPECT_EQ(Reflector()->NumAttributes(), 0u);
    mReflector->Init();
    EXPECT_EQ(Reflector()->NumAttributes(), 2u);
    // The first id is the one that ConnectionChanged messages carry in the tests below.
    EXPECT_EQ(vx::testing::Elements(Reflector()->AttributeIDs()),
              (std::vector<uint32_t>{0x5B51E806, 0xE9DD42CF}));
}

TEST_F(cEventReflectorTest, MirrorsAConnectedAttributeOnceWithDirectionIn) {
    mReflector->Init();
    // Whoever listens to the reflector's attribute list hears of each addition.
    EventTrace trace;
    cKJAutoRefCount<vx::testing::cRecorder> listener = MakeRecorder("L", &trace);
    Reflector()->ConnectTarget(cIAbstractBehaviorType::kAttributeInfosUpdatedID, listener, 1);
    // Drops whatever wiring the listener itself produced, so that only the two connections below
    // are counted.
    Take();
    trace.clear();

    mReflector->Connect(mCanvas, nAttributes::kCanvasCloseEvent.id);
    cKJAutoRefCount<cTestCanvas> second(new cTestCanvas());
    mReflector->Connect(second, nAttributes::kCanvasCloseEvent.id);
    // Two canvases connect on the same attribute, but only the first adds it to the list, so the
    // listener hears once. Attribute 1 is the listener's end of the wire, and the sender reads "?"
    // because the reflector was never registered under a name.
    EXPECT_EQ(trace, (EventTrace{"L<-N 1 0 from ?"}));
    EXPECT_EQ(Reflector()->NumAttributes(), 3u);
    EXPECT_EQ(vx::testing::Elements(Reflector()->AttributeIDs()),
              (std::vector<uint32_t>{0x5B51E806, 0xE9DD42CF, 0xED016522}));
    cAttributeInfo expected = nAttributes::kCanvasCloseEvent;
    // The mirrored entry equals the canvas's own description except for its flags, which become 4.
    expected.flags = 4;
    EXPECT_EQ(Reflector()->AttributeInfo(0xED016522), expected);
    EXPECT_EQ(Reflector()->AttributeInfo(0x1234), cAttributeInfo());
    EXPECT_EQ(Manager().NumInputConnections(Reflector(), 0xED016522), 2u);
    // Both connections were reflected as ConnectionChanged messages.
    EXPECT_EQ(Take(), (EventTrace{"ED6C1159 5B51E806 0", "ED6C1159 5B51E806 0"}));

    // An attribute the object does not have connects nothing.
    mReflector->Connect(mCanvas, nAttributes::kZoomIn.id);
    EXPECT_EQ(Reflector()->NumAttributes(), 3u);
    EXPECT_FALSE(Manager().HasOutputConnections(listener));
    EXPECT_EQ(Manager().NumOutputConnections(mCanvas, nAttributes::kZoomIn.id), 0u);
    second = nullptr;
    // The listener and its trace are locals, while the reflector lives until TearDown, so this
    // wire is cut here.
    Reflector()->DisconnectTarget(cIAbstractBehaviorType::kAttributeInfosUpdatedID, listener, 1);
}

TEST_F(cEventReflectorTest, RequestsAreHandledWhenTheTargetHandlesThem) {
    mReflector->Init();
    mReflector->Connect(mCanvas, nAttributes::kCanvasCloseEvent.id);
    Take();
    const cNullEvent body;
    EXPECT_TRUE(mCanvas->ForwardRequest(nAttributes::kCanvasCloseEvent.id, 2, body));
    EXPECT_EQ(Take(), (EventTrace{"ED6C1159 ED016522 2"}));
    // The same address means that the body is handed through without being copied. The index 2
    // also arrives unchanged.
    EXPECT_EQ(mTarget->lastBody, &body);
    mTarget->answer = false;
    // The target's refusal reaches the requester as false, yet the message was still delivered
    // once.
    EXPECT_FALSE(mCanvas->ForwardRequest(nAttributes::kCanvasCloseEvent.id, 0, body));
    EXPECT_EQ(Take().size(), 1u);
}

TEST_F(cEventReflectorTest, NotificationsOnUnlistedAttributesMakeNoMessage) {
    mReflector->Init();
    mReflector->Connect(mCanvas, nAttributes::kKeyEvent.id);
    Take();
    mCanvas->SendNotification(nAttributes::kKeyEvent.id, 0, cNullEvent());
    EXPECT_EQ(Take(), (EventTrace{"ED6C1159 5B63748B 0"}));
    // No wire exists for this attribute, so the reflector is called directly. The attribute is not
    // in its list, and the target hears nothing.
    Reflector()->HandleNotification(nAttributes::kMouseEvent.id, 0, cNullEvent(), mCanvas);
    EXPECT_EQ(Take(), EventTrace{});
}

TEST_F(cEventReflectorTest, ShutdownBreaksItsWiresAndForgetsEverything) {
    mReflector->Init();
    mReflector->Connect(mCanvas, nAttributes::kCanvasCloseEvent.id);
    Take();
    mReflector->Shutdown();
    // The target still receives the ConnectionChanged message for the cut wire, so the wires must
    // be broken before the target is let go.
    EXPECT_EQ(Take(), (EventTrace{"ED6C1159 5B51E806 0"}));
    EXPECT_FALSE(Manager().HasOutputConnections(mCanvas));
    EXPECT_FALSE(mCanvas->HasOutputConnections());
    EXPECT_EQ(Reflector()->NumAttributes(), 0u);
    // The one remaining reference is the fixture's own; the reflector has given up its share.
    EXPECT_EQ(vx::testing::CurrentRefs(mTarget.operator->()), 1u);
    // Without a target nothing is reflected.
    EXPECT_FALSE(Reflector()->HandleRequest(nAttributes::kCanvasCloseEvent.id, 0, cNullEvent()));
}

TEST_F(cEventReflectorTest, ItsLastReleaseUnwiresIt) {
    mReflector->Init();
    mReflector->Connect(mCanvas, nAttributes::kCanvasCloseEvent.id);
    // Shutdown is not called here. The wire holds no counted reference to the reflector, so this
    // assignment destroys it, and its destruction must both cut the wire and release the target.
    mReflector = nullptr;
    EXPECT_FALSE(Manager().HasOutputConnections(mCanvas));
    EXPECT_EQ(vx::testing::CurrentRefs(mTarget.operator->()), 1u);
}
