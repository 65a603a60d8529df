/*
 * Runs a real cQVCameraControllerManager against recording controllers, which write the calls they
 * receive into one trace, and compares that trace with the expected text. Reading the trace with
 * TakeTrace also empties it, so tests call it bare to drop the entries of their setup before the
 * step they check. The manager and its controllers hold references to one another, which is why a
 * manager goes through TearDownManager before its holder lets go.
 */
#include "family/cameras/QVCameraControllerManagerImpl.h"

#include <gtest/gtest.h>

#include "family/cameras/tests/QVCameraTestSupport.h"
#include "framework/VXMessage.h"
#include "graphics/device/VXGraphic4CanvasEvents.h"
#include "testing/VXGraphicsStandIns.h"
#include "testing/VXRefBalance.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"

using vx::testing::EventTrace;
using vx::testing::RecordingController;

namespace {

constexpr uint32_t kViewerUpdatedID = 0xEB0EC49A;
constexpr uint32_t kCanvasEventID = 0x1B637474;

// A manager with recording controllers named as given, none current; the owner's teardown at the end
// checks that the manager and every controller are gone.
class QVCameraControllerManager : public vx::testing::CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        mHolder = MakeManager();
        mManager = mHolder;
        ASSERT_NE(mManager, nullptr);
    }
    // The order matters. TearDownManager comes first because the controllers hold references to
    // the manager, and dropping the holder alone would leave both alive. The flags are read once
    // the last reference is gone.
    void TearDown() override {
        TearDownManager(*mManager);
        mManager = nullptr;
        mHolder = nullptr;
        for (size_t i = 0; i < mAlive.size(); ++i) {
            EXPECT_FALSE(*mAlive[i]) << "controller " << i << " outlived its manager";
        }
        CameraFixture::TearDown();
    }

    // Hands the new controller to the manager; the returned pointer holds no reference and is dead
    // once the manager has let go. The flag is a separate allocation because the controller keeps
    // its address, and a plain vector element would move when the vector grows.
    RecordingController* Add(const char* name) {
        mAlive.push_back(std::make_unique<bool>(false));
        auto* controller = new RecordingController(name, mAlive.back().get());
        mManager->AddController(controller);
        return controller;
    }
    // On an empty list A, B and C get the indexes 0, 1 and 2, and their flags the same places in
    // mAlive, which the tests rely on.
    void AddThree() {
        mA = Add("A");
        mB = Add("B");
        mC = Add("C");
        TakeTrace();
    }

    cKJAutoRefCount<cQVCameraControllerManager> mHolder;
    cQVCameraControllerManager* mManager = nullptr;
    std::vector<std::unique_ptr<bool>> mAlive;
    RecordingController* mA = nullptr;
    RecordingController* mB = nullptr;
    RecordingController* mC = nullptr;
};

cVXMessage MouseMessage(uint32_t x, uint32_t y, uint32_t buttons) {
    cVXMessage message;
    message.mType = 13;
    message.mData1 = x;
    message.mData2 = y;
    message.mData3 = buttons;
    return message;
}

constexpr uint32_t kLeftButton = 0x100000;

// The generic controller as it is, named.
class PlainController : public cQVCameraGenericController {
public:
    explicit PlainController(const char* name) { SetName(name); }
};

} // namespace

TEST_F(QVCameraControllerManager, SwitchingDeactivatesDisconnectsThenConnectsActivatesAndFillsANewMap) {
    AddThree();
    // There is no controller to leave yet, so the trace has only the entering half and the last
    // controller stays null.
    mManager->SetCurrentController(0);
    EXPECT_EQ(TakeTrace(), (EventTrace{"A Connect EB0EC49A", "A SetActive 1", "A FillDeviceMap"}));
    EXPECT_EQ(mManager->LastController(), nullptr);

    // A is told it is inactive while its wire still exists, then the wire is cut, and only then is
    // B connected and activated. The comparison of whole traces fails on any other order.
    mManager->SetCurrentController(1);
    EXPECT_EQ(TakeTrace(), (EventTrace{"A SetActive 0", "A Disconnect EB0EC49A", "B Connect EB0EC49A",
                                       "B SetActive 1", "B FillDeviceMap"}));
    EXPECT_EQ(mManager->LastController(), static_cast<cIQVCameraGenericController*>(mA));
    EXPECT_EQ(mManager->CurrentController(), static_cast<cIQVCameraGenericController*>(mB));
    ASSERT_EQ(mA->maps.size(), 1u);
    ASSERT_EQ(mB->maps.size(), 1u);
    EXPECT_NE(static_cast<nVXEvent::cIInputDeviceMap*>(mA->maps[0]), mB->maps[0]);

    // The index already current: nothing at all.
    mManager->SetCurrentController(1);
    EXPECT_EQ(TakeTrace(), EventTrace{});

    // None current: B leaves, and its map stays the one input goes to.
    mManager->SetCurrentController(-1);
    EXPECT_EQ(TakeTrace(), (EventTrace{"B SetActive 0", "B Disconnect EB0EC49A"}));
    EXPECT_EQ(mManager->CurrentControllerIndex(), -1);
    EXPECT_EQ(mManager->LastController(), static_cast<cIQVCameraGenericController*>(mB));
    // One reference is the manager's, the other is kept in mB->maps.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<nVXEvent::cIInputDeviceMap*>(mB->maps[0])), 2u)
        << "the manager still holds B's map";

    // Indexes outside the list change nothing.
    for (int32_t index : {-2, 3, 100}) {
        SCOPED_TRACE(index);
        // With three controllers the accepted range is -1 to 2, so -2 and 3 are the nearest values
        // outside it.
        mManager->SetCurrentController(index);
        EXPECT_EQ(TakeTrace(), EventTrace{});
        EXPECT_EQ(mManager->CurrentControllerIndex(), -1);
    }
}

TEST_F(QVCameraControllerManager, SelectionByName) {
    AddThree();
    // Names match without regard to case: b finds B at index 1.
    EXPECT_EQ(mManager->IndexOfController("b"), 1);
    EXPECT_EQ(mManager->IndexOfController("Z"), -1);
    EXPECT_TRUE(mManager->SetCurrentController("c"));
    EXPECT_EQ(mManager->CurrentControllerIndex(), 2);
    TakeTrace();
    // A failed lookup must not reach the selection as -1, since that index means none current; C
    // has to stay selected.
    EXPECT_FALSE(mManager->SetCurrentController("nobody"));
    EXPECT_EQ(mManager->CurrentControllerIndex(), 2);
    EXPECT_EQ(TakeTrace(), EventTrace{});
}

TEST_F(QVCameraControllerManager, AnEmptyListDoesNothing) {
    // Next and Prev meet a count of zero here, by which no remainder can be taken, and index 0 is
    // already out of range. The mouse message is refused because no controller has filled a device
    // map yet.
    mManager->SetControllerToNext();
    mManager->SetControllerToPrev();
    mManager->SetCurrentController(0);
    mManager->Update(16);
    mManager->RemoveController(0);
    mManager->SetFillColor(1, 2, 3);
    EXPECT_EQ(mManager->CurrentControllerIndex(), -1);
    EXPECT_FALSE(mManager->DoMessage(MouseMessage(1, 1, kLeftButton)));
    EXPECT_EQ(mManager->CurrentController(), nullptr);
    EXPECT_EQ(mManager->Controller(0), nullptr);
    EXPECT_EQ(mManager->Controller(-1), nullptr);
}

TEST_F(QVCameraControllerManager, NextAndPrevWrapAround) {
    AddThree();
    // Starting from none needs rows of its own. For Next, -1 + 1 = 0 happens to fit, but for Prev
    // the usual (-1 - 1 + 3) % 3 gives 1, not the expected last index 2.
    const struct Case {
        const char* name;
        int32_t from;
        bool next;
        int32_t expected;
    } cases[] = {
        {"next from none", -1, true, 0},    {"prev from none", -1, false, 2},
        {"next from the last", 2, true, 0}, {"prev from the first", 0, false, 2},
        {"next in the middle", 1, true, 2}, {"prev in the middle", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mManager->SetCurrentController(c.from);
        if (c.next) {
            mManager->SetControllerToNext();
        } else {
            mManager->SetControllerToPrev();
        }
        EXPECT_EQ(mManager->CurrentControllerIndex(), c.expected);
    }
}

TEST_F(QVCameraControllerManager, UpdateLimitsTheStepAndStopsWhileSuspended) {
    AddThree();
    mManager->Update(40);
    EXPECT_EQ(TakeTrace(), EventTrace{}) << "no controller is current";
    mManager->SetCurrentController(1);
    TakeTrace();
    // A step is capped at 100: 250 arrives as 100, while 40 and exactly 100 pass unchanged.
    mManager->Update(250);
    mManager->Update(40);
    mManager->Update(100);
    EXPECT_EQ(TakeTrace(), (EventTrace{"B Update 100", "B Update 40", "B Update 100"}));

    // Suspensions are counted: two Suspend calls and one Resume leave one, so updates and messages
    // are still refused.
    mManager->Suspend();
    mManager->Suspend();
    mManager->Resume();
    EXPECT_TRUE(mManager->IsSuspended());
    mManager->Update(40);
    EXPECT_FALSE(mManager->DoMessage(MouseMessage(1, 1, kLeftButton)));
    EXPECT_EQ(TakeTrace(), EventTrace{});
    // Selection still works meanwhile.
    mManager->SetCurrentController(0);
    EXPECT_EQ(mManager->CurrentControllerIndex(), 0);
    mManager->Resume();
    EXPECT_FALSE(mManager->IsSuspended());
    // An extra Resume at count zero. If the count fell to -1, the following Suspend would only
    // bring it back to 0 and the manager would keep running.
    mManager->Resume();
    mManager->Suspend();
    EXPECT_TRUE(mManager->IsSuspended()) << "a Resume at zero stays at zero";
    mManager->Resume();
    TakeTrace();
    mManager->Update(7);
    EXPECT_EQ(TakeTrace(), (EventTrace{"A Update 7"}));
}

TEST_F(QVCameraControllerManager, RemovingKeepsAValidSelection) {
    // Results are compared by name because removal shifts the indexes: with C current at 2,
    // removing 0 leaves B and C, and C is now at 1. Removing the current B leaves A and C, and the
    // selection goes to index 0, which is A.
    const struct Case {
        const char* name;
        int32_t current;
        int32_t removed;
        const char* currentAfter;
    } cases[] = {
        {"the current one: the first remaining", 1, 1, "A"},
        {"the current first one: the next", 0, 0, "B"},
        {"one before the current", 2, 0, "C"},
        {"one after the current", 0, 2, "A"},
        {"none current", -1, 1, nullptr},
        {"an index outside the list", 1, 3, "B"},
        {"a negative index", 1, -1, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddThree();
        mManager->SetCurrentController(c.current);
        const uint32_t before = mManager->NumControllers();
        mManager->RemoveController(c.removed);
        const bool valid = c.removed >= 0 && c.removed < 3;
        EXPECT_EQ(mManager->NumControllers(), valid ? before - 1 : before);
        cIQVCameraGenericController* current = mManager->CurrentController();
        if (c.currentAfter == nullptr) {
            EXPECT_EQ(current, nullptr);
            EXPECT_EQ(mManager->CurrentControllerIndex(), -1);
        } else {
            ASSERT_NE(current, nullptr);
            EXPECT_STREQ(current->Name(), c.currentAfter);
        }
        // Empties the list so that the next row starts again with A, B and C at 0, 1 and 2; the
        // manager itself is reused.
        TearDownManager(*mManager);
    }
}

TEST_F(QVCameraControllerManager, RemovingTheCurrentOneDeactivatesItAndDropsItsManager) {
    AddThree();
    mManager->SetCurrentController(1);
    // Taken while B is listed. B has to give up its reference to the manager when it is removed,
    // so the count below is exactly one less.
    const uint32_t managerRefs =
        vx::testing::CurrentRefs(static_cast<cIQVCameraControllerManager*>(mManager));
    TakeTrace();
    mManager->RemoveController(1);
    EXPECT_EQ(TakeTrace(), (EventTrace{"B SetActive 0", "B Disconnect EB0EC49A", "A Connect EB0EC49A",
                                       "A SetActive 1", "A FillDeviceMap"}));
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIQVCameraControllerManager*>(mManager)), managerRefs - 1);
    EXPECT_TRUE(*mAlive[1]) << "the last controller keeps B";
    // The list is now A and C, so index 1 is C. Leaving A makes A the last controller, and B loses
    // the reference that kept it.
    mManager->SetCurrentController(1);
    EXPECT_FALSE(*mAlive[1]) << "replacing the last controller lets B go";
}

TEST_F(QVCameraControllerManager, ListenersHearEveryUpdateOfTheCurrentControllerOnce) {
    AddThree();
    vx::testing::EventTrace heard;
    auto listener = vx::testing::MakeRecorder("L", &heard);
    // The wire starts at the manager, so the listener keeps hearing updates when the selection
    // moves to another controller. They arrive as the listener's attribute 5; the ? stands for a
    // sender without a registered name.
    mManager->ConnectTarget(kViewerUpdatedID, listener, 5);
    mManager->SetCurrentController(0);
    heard.clear();
    mManager->Update(10);
    mManager->Update(10);
    EXPECT_EQ(heard, (EventTrace{"L<-N 5 0 from ?", "L<-N 5 0 from ?"}));

    // A controller that is not current is not passed on.
    heard.clear();
    // Called directly, past the manager: B has no wire to it, so this notification goes nowhere.
    mB->Update(10, nullptr);
    EXPECT_EQ(heard, EventTrace{});
    mManager->SetCurrentController(1);
    heard.clear();
    // The switch disconnected A, so of these two updates only B's arrives. A wire left behind
    // would give two lines.
    mA->Update(10, nullptr);
    mManager->Update(10);
    EXPECT_EQ(heard, (EventTrace{"L<-N 5 0 from ?"}));
    mManager->DisconnectTarget(kViewerUpdatedID, listener, 5);
}

TEST_F(QVCameraControllerManager, CanvasActivationReachesEveryController) {
    AddThree();
    mManager->SetCurrentController(1);
    vx::testing::EventTrace unused;
    auto canvas = vx::testing::MakeRecorder("Canvas", &unused);
    canvas->ConnectTarget(kCanvasEventID, mManager, kCanvasEventID);
    // Code 1 gives the focus and code 2 takes it away; the other codes listed cause no call. The
    // calls follow the list order and include A and C, which are not current.
    const struct Case {
        uint32_t code;
        EventTrace expected;
    } cases[] = {
        {2, {"A SetFocus 0", "B SetFocus 0", "C SetFocus 0"}},
        {1, {"A SetFocus 1", "B SetFocus 1", "C SetFocus 1"}},
        {3, {}},
        {5, {}},
        {9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TakeTrace();
        canvas->SendNotification(kCanvasEventID, 0, nVXGraphic4::cCanvasEvent(c.code));
        EXPECT_EQ(TakeTrace(), c.expected);
    }
    canvas->DisconnectTarget(kCanvasEventID, mManager, kCanvasEventID);
}

TEST_F(QVCameraControllerManager, MouseMessagesReachTheCurrentControllerThroughItsMap) {
    AddThree();
    mManager->SetCurrentController(2);
    TakeTrace();
    // The result tells whether the map took the message. Two messages in a row with the same
    // button down become requests with different ids, both carrying the position as it was sent.
    EXPECT_TRUE(mManager->DoMessage(MouseMessage(20, 30, kLeftButton)));
    EXPECT_TRUE(mManager->DoMessage(MouseMessage(30, 30, kLeftButton)));
    EXPECT_EQ(TakeTrace(), (EventTrace{"C Request 9C17E418 (20,30)", "C Request BC17E41C (30,30)"}));
    // A move without a button is mapped by nothing.
    EXPECT_FALSE(mManager->DoMessage(MouseMessage(40, 30, 0)));
    // The key of a message the map does not take.
    cVXMessage other;
    other.mType = 2;
    EXPECT_FALSE(mManager->DoMessage(other));
}

TEST_F(QVCameraControllerManager, StateStreamWritesTheLiveControllersNameAndState) {
    AddThree();
    {
        // The first byte is written before the lookup, so a failed save still leaves 0x01 in the
        // stream.
        vx::testing::ByteOStream stream;
        EXPECT_FALSE(mManager->SaveToStream(stream)) << "no controller is named Live";
        EXPECT_EQ(stream.mBytes, (vx::testing::Bytes{0x01}));
    }
    // The base class writes no state of its own.
    mManager->AddController(new PlainController("live"));
    {
        vx::testing::ByteOStream stream;
        // After 0x01 come the length 4 and the name. The controller is called live, yet Live is
        // written: a fixed spelling goes out, not the controller's own.
        EXPECT_TRUE(mManager->SaveToStream(stream));
        EXPECT_EQ(stream.mBytes, (vx::testing::Bytes{0x01, 0x04, 'L', 'i', 'v', 'e'}));
    }
}

TEST_F(QVCameraControllerManager, StateStreamLoadsOnlyAWholeRecordOfAListedController) {
    AddThree();
    RecordingController* live = Add("LIVE");
    TakeTrace();
    // readTo is where the stream stands afterwards. A whole record takes 1 + 1 + 4 + 4 = 10 bytes;
    // a wrong first byte stops at 1, an unlisted name at 6, and a read past the end does not
    // advance, hence 2 and 6 in the cut rows. The order of the rows counts: the first sets the
    // live state to 7, and the later ones expect that 7 untouched.
    const struct Case {
        const char* name;
        vx::testing::Bytes bytes;
        bool ok;
        size_t readTo;
        uint32_t state;
    } cases[] = {
        {"the live state", {0x01, 0x04, 'l', 'i', 'v', 'e', 7, 0, 0, 0}, true, 10, 7},
        {"another version", {0x02, 0x04, 'L', 'i', 'v', 'e', 8, 0, 0, 0}, false, 1, 7},
        {"a name not in the list", {0x01, 0x04, 'D', 'e', 'a', 'd', 8, 0, 0, 0}, false, 6, 7},
        {"another listed controller", {0x01, 0x01, 'B', 9, 0, 0, 0}, true, 7, 7},
        {"empty", {}, false, 0, 7},
        {"cut in the name", {0x01, 0x04, 'L', 'i'}, false, 2, 7},
        {"cut in the state", {0x01, 0x04, 'L', 'i', 'v', 'e', 8, 0}, false, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vx::testing::ByteIStream stream(c.bytes);
        EXPECT_EQ(mManager->LoadFromStream(stream), c.ok);
        EXPECT_EQ(stream.mPosition, c.readTo);
        EXPECT_EQ(live->savedState, c.state);
    }
    // The seven-byte record named B was accepted, and its 9 went to B rather than to the live
    // controller.
    EXPECT_EQ(mB->savedState, 9u);
}

TEST_F(QVCameraControllerManager, InitConnectsTheCanvasToTheManagersCanvasEvent) {
    class RecordingCanvas : public vx::testing::StandInCanvas {
    public:
        // Keeps the arguments instead of connecting, so the test can inspect the wire and later
        // send along it by hand.
        void ConnectTarget(uint32_t attribute, nVXEvent::cIAbstractBehaviorType* target,
                           uint32_t targetAttribute) override {
            wires.push_back({attribute, target, targetAttribute});
        }
        struct cWire {
            uint32_t attribute;
            nVXEvent::cIAbstractBehaviorType* target;
            uint32_t targetAttribute;
        };
        std::vector<cWire> wires;
    } canvas;
    // The canvas has to be a system service before MakeManager runs, because the manager connects
    // to it while it is being made. The fixture's own manager was made earlier, so the single wire
    // comes from this one.
    ASSERT_TRUE(mLogging.Framework().AddSystemService(&canvas));
    cKJAutoRefCount<cQVCameraControllerManager> manager = MakeManager();
    mLogging.Framework().RemoveSystemService(&canvas);
    ASSERT_EQ(canvas.wires.size(), 1u);
    EXPECT_EQ(canvas.wires[0].attribute, kCanvasEventID);
    EXPECT_EQ(canvas.wires[0].targetAttribute, kCanvasEventID);
    EXPECT_EQ(canvas.wires[0].target, static_cast<nVXEvent::cIAbstractBehaviorType*>(
                                          static_cast<cIQVCameraControllerManager*>(manager)));
    // What the canvas sends along that wire reaches the controllers.
    bool alive = false;
    manager->AddController(new RecordingController("X", &alive));
    TakeTrace();
    canvas.wires[0].target->HandleNotification(canvas.wires[0].targetAttribute, 0,
                                               nVXGraphic4::cCanvasEvent(2), &canvas);
    EXPECT_EQ(TakeTrace(), (EventTrace{"X SetFocus 0"}));
    // alive is declared after manager and so ends first; X, which writes to it on destruction, has
    // to be gone before the scope closes.
    TearDownManager(*manager);
    EXPECT_FALSE(alive);
}

TEST_F(QVCameraControllerManager, EveryControllerHearsOfTheUpdateTarget) {
    AddThree();
    mManager->SetUpdateTarget(nullptr);
    // Setting the same target again is not filtered out: the three calls are made a second time.
    mManager->SetUpdateTarget(nullptr);
    EXPECT_EQ(TakeTrace(), (EventTrace{"A OnUpdateTargetSet null", "B OnUpdateTargetSet null",
                                       "C OnUpdateTargetSet null", "A OnUpdateTargetSet null",
                                       "B OnUpdateTargetSet null", "C OnUpdateTargetSet null"}));
    EXPECT_EQ(mManager->UpdateTarget(), nullptr);
    // Without a target there is no clear colour to set.
    mManager->SetFillColor(255, 0, 0);
}

TEST_F(QVCameraControllerManager, TheFillColourBecomesTheViewersOpaqueClearColour) {
    cKJAutoRefCount<nVXSceneGraph::cViewerRefNode> viewer(new nVXSceneGraph::cViewerRefNode());
    nVXSceneGraph::cIViewerRefNodeBase::cClearValues before;
    viewer->ClearValues(&before);
    // The first colour entry must change from 0.25 to 1, while flags, z and stencil must come back
    // as they went in, so a manager that wrote a fresh set of values would fail.
    before.flags = 7;
    before.color[0] = 0.25f;
    before.z = 0.5f;
    before.stencil = 3;
    viewer->SetClearValues(before);
    mManager->SetUpdateTarget(viewer);
    // Bytes become fractions of 255, and alpha stands first: 255, 128, 0 gives 1.0, 128 / 255
    // (about 0.502) and 0.0 in color[1] to color[3].
    mManager->SetFillColor(255, 128, 0);
    nVXSceneGraph::cIViewerRefNodeBase::cClearValues after;
    viewer->ClearValues(&after);
    EXPECT_EQ(after.color[0], 1.0f) << "opaque";
    EXPECT_EQ(after.color[1], 1.0f);
    EXPECT_FLOAT_EQ(after.color[2], 128.0f / 255.0f);
    EXPECT_EQ(after.color[3], 0.0f);
    EXPECT_EQ(after.flags, 7u) << "only the colour changes";
    EXPECT_EQ(after.z, 0.5f);
    EXPECT_EQ(after.stencil, 3u);
    mManager->SetUpdateTarget(nullptr);
}

TEST_F(QVCameraControllerManager, TheOwnersTeardownDestroysManagerStateAndControllers) {
    // A manager whose controllers came from a script, each holding it.
    cKJAutoRefCount<cQVCameraControllerManager> manager = MakeManager();
    ASSERT_NE(manager, nullptr);
    bool alive = false;
    manager->AddController(new RecordingController("X", &alive));
    // Selecting, leaving and selecting again also makes X the last controller on the way. Teardown
    // has to release what the selection holds as well as the list, otherwise alive would stay
    // true.
    manager->SetCurrentController(0);
    manager->SetCurrentController(-1);
    manager->SetCurrentController(0);
    // This local holds one of the state's two references and outlives the manager, so the drop to
    // 1 at the end shows that the manager released its own.
    cKJAutoRefCount<cIQVCameraParserState> state(manager->ParserState());
    auto* managerObject = static_cast<cIQVCameraControllerManager*>(manager);
    EXPECT_EQ(vx::testing::CurrentRefs(managerObject), 2u) << "the owner and the controller";
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXUnknown*>(state)), 2u);
    // Breaks the cycle: X gives up its reference, which leaves the holder's alone, so assigning
    // nullptr below destroys the manager.
    TearDownManager(*manager);
    EXPECT_EQ(vx::testing::CurrentRefs(managerObject), 1u) << "no controller holds the manager any more";
    manager = nullptr;
    EXPECT_FALSE(alive);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXUnknown*>(state)), 1u)
        << "the manager let its state go";
}
