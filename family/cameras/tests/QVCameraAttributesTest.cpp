/*
 * Checks the attribute maps of the camera manager and the generic controller against rows written
 * out by hand, then checks that a live object answers from those maps. The first tests read only
 * the static maps: contents, direction flags, absent ids and build order. The last two build
 * cTestController, a minimal controller over a shared virtual base, to show that its interfaces
 * lead to one behaviour sub-object and one reference count, and that the last Release cuts its
 * wires.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXEventHeader.h"
#include "event/VXSharedAttributes.h"
#include "event/tests/VXAttributeTestSupport.h"
#include "event/tests/VXEventTestSupport.h"
#include "family/cameras/QVCameraControllerManager.h"
#include "family/cameras/QVCameraGenericController.h"
#include "graphics/device/VXGraphic4CanvasEvents.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"

using namespace nVXEvent;
using vx::testing::cRecorder;
using vx::testing::Descriptor;
using vx::testing::EventTrace;
using vx::testing::Ids;
using vx::testing::MakeRecorder;

namespace {

// The descriptors as an interface must register them, written out from the camera tables.
constexpr cAttributeInfo::tType kRequest = cAttributeInfo::kRequest;
constexpr cAttributeInfo::tType kNote = cAttributeInfo::kNotification;

// Ids of the event classes that carry an attribute's value. A later test compares the vector,
// float and canvas ones, as they stand in the maps, with the event library's own kTypeID
// constants.
constexpr uint32_t kNullBody = 0x7B256782;
constexpr uint32_t kVector3Body = 0x7B5B330C;
constexpr uint32_t kVector4Body = 0x5B5B331A;
constexpr uint32_t kFloatBody = 0xBB22DD17;
constexpr uint32_t kCanvasBody = 0x7B637514;

constexpr uint32_t kCanvasEventID = 0x1B637474;
constexpr uint32_t kViewerUpdatedID = 0xEB0EC49A;
constexpr uint32_t kZoomInID = 0x9B65FB1F;

// In ascending unsigned id order; every count is 1.
const std::vector<Descriptor> kManagerMap = {
    {kCanvasEventID, "CanvasEvent", 1, kCanvasBody, kNote, 4},
    vx::testing::kConnectionChangedRow,
    vx::testing::kAttributeInfosUpdatedRow,
    {kViewerUpdatedID, "ViewerUpdated", 1, kNullBody, kNote, 12},
};
// Twelve rows are the controller's own and two come from the behaviour type. The last number is
// the direction: 4 receives, 8 sends, and 12 is both (4 + 8). The order is unsigned: 0x8C8EA211
// stands after 0x7B65FB6B, while a signed comparison would take it as negative and put it first.
const std::vector<Descriptor> kControllerMap = {
    {0x2C851DF7, "OrientRelative", 1, kVector4Body, kRequest, 4},
    vx::testing::kConnectionChangedRow,
    {0x6C8FFFA9, "ContHeadingRelative", 1, kFloatBody, kRequest, 4},
    {0x7B65FB6B, "ZoomOut", 1, kNullBody, kRequest, 4},
    {0x8C8EA211, "StartHeadingRelative", 1, kFloatBody, kRequest, 4},
    {kZoomInID, "ZoomIn", 1, kNullBody, kRequest, 4},
    {0x9B66110A, "MoveToRelative", 1, kVector3Body, kRequest, 4},
    {0xBB661105, "MoveTo", 1, kVector3Body, kRequest, 4},
    {0xBB661106, "MoveToImmediateAndStopMotion", 1, kVector3Body, kRequest, 4},
    {0xBCF566D5, "RotateRight", 1, kNullBody, kRequest, 4},
    {0xCCB772E6, "Orient", 1, kVector4Body, kRequest, 4},
    vx::testing::kAttributeInfosUpdatedRow,
    {kViewerUpdatedID, "ViewerUpdated", 1, kNullBody, kNote, 12},
    {0xFCF566CD, "RotateLeft", 1, kNullBody, kRequest, 4},
};

using tControllerBase = cAbstractBehaviorTypeT<cGenericControllerV, cRefSingleThreaded>;
using tManagerBase = cAbstractBehaviorTypeT<cIQVCameraControllerManager, cRefSingleThreaded>;

// A second controller interface, as the animated and smooth controllers add one: it extends the generic
// controller through the same virtual base.
class cITestAnimatedController : public virtual cIQVCameraGenericController {
public:
    static constexpr uint32_t kIID = 0x7E570001;
    virtual uint32_t Frames() const = 0;

protected:
    // Protected, so code holding this interface cannot delete the object through it and has to
    // give up its reference with Release.
    ~cITestAnimatedController() = default;
};

// The smallest controller over the instance, built the way the controller classes are: the instance as a
// shared virtual base, beside a further controller interface. Its update sends ViewerUpdated, as the
// generic controller's does.
class cTestController : public virtual tControllerBase, public cITestAnimatedController {
public:
    // The flag belongs to the test and must outlive the object, because the destructor writes to
    // it. It shows the destruction without a look into freed memory.
    explicit cTestController(bool* alive) : mAlive(alive) { *mAlive = true; }
    ~cTestController() override { *mAlive = false; }

    // Answers for three interfaces and leaves other ids to the base. The cast comes before the
    // store into void* because the sub-objects can lie at different addresses, so a caller has to
    // cast the result back to exactly the interface it asked for. A hit adds one reference that
    // the caller must release. With a null out no branch matches and the base decides.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cIQVCameraGenericController::kIID) {
            *out = static_cast<cIQVCameraGenericController*>(this);
            AddRef();
            return true;
        }
        if (out != nullptr && iid == cITestAnimatedController::kIID) {
            *out = static_cast<cITestAnimatedController*>(this);
            AddRef();
            return true;
        }
        if (out != nullptr && iid == cIVXMessageTarget2::kIID) {
            *out = static_cast<cIVXMessageTarget2*>(this);
            AddRef();
            return true;
        }
        return tControllerBase::QueryInterface(iid, out);
    }

    bool DoMessage(cIVXMessage2*) override { return true; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void SetManager(cQVCameraControllerManager*) override {}
    void SetName(const char*) override {}
    void SetCameraSpec(const cQVCameraSpec&) override {}
    void SetActive(bool, nVXSceneGraph::cIViewerRefNode*) override {}
    void SetFocus(bool) override {}
    void Reset() override {}
    void OnUpdateTargetSet(nVXSceneGraph::cIViewerRefNode*) override {}
    // The arguments are ignored; the notification with its empty body is enough to show where a
    // wire leads.
    void Update(uint32_t, nVXSceneGraph::cIViewerRefNode*) override {
        SendNotification(kViewerUpdatedID, 0, cNullEvent());
    }
    bool SaveToStream(cIVXOStream&) override { return true; }
    bool LoadFromStream(cIVXIStream&) override { return true; }
    const char* Name() const override { return "Test"; }
    void FillDeviceMap(cIInputDeviceMap&) const override {}
    nVXNumerics::cVector3f Translation() const override { return nVXNumerics::cVector3f(); }
    nVXNumerics::cQuaternionf Orientation() const override { return nVXNumerics::cQuaternionf(); }
    bool HasNamedParam(const char*) const override { return false; }
    bool GetNamedParam(const char*, float*) const override { return false; }
    float FOV() const override { return 0.0f; }
    uint32_t Frames() const override { return 0; }

    cIAbstractBehaviorType* Behavior() { return static_cast<cIAbstractBehaviorType*>(this); }

private:
    bool* mAlive;
};

using QVCameraControllerObject = vx::testing::EventFixture;

} // namespace

TEST(QVCameraAttributes, MapsHoldTheBehaviourTypesAttributesAndTheirOwnInIdOrder) {
    vx::testing::ExpectMaps({
        {"cIQVCameraControllerManager", &cIQVCameraControllerManager::cAttributes::Map(), kManagerMap},
        {"cIQVCameraGenericController", &cIQVCameraGenericController::cAttributes::Map(), kControllerMap},
    });
}

TEST(QVCameraAttributes, TheManagerReceivesTheCanvasEventThatTheCanvasSends) {
    // The canvas registers the descriptor as its sender (8); the manager registers it with its own
    // direction, which changes neither the canvas's map nor the shared constant.
    EXPECT_EQ(cIQVCameraControllerManager::cAttributes::Map().at(kCanvasEventID).flags, 4u);
    EXPECT_EQ(cIQVCameraControllerManager::cAttributes::CanvasEvent().flags, 4u);
    EXPECT_EQ(nVXGraphic4::cCanvasAttributes::Map().at(kCanvasEventID).flags, 8u);
    EXPECT_EQ(nAttributes::kCanvasEvent.flags, 8u);
    // ViewerUpdated is sent and received by both: the controller sends it, the manager passes it on.
    EXPECT_EQ(cIQVCameraControllerManager::cAttributes::Map().at(kViewerUpdatedID).flags, 12u);
    EXPECT_EQ(cIQVCameraGenericController::cAttributes::Map().at(kViewerUpdatedID).flags, 12u);
    // The request bodies are the event library's.
    EXPECT_EQ(cIQVCameraGenericController::cAttributes::MoveTo().eventTypeID, cVector3fEvent::kTypeID);
    EXPECT_EQ(cIQVCameraGenericController::cAttributes::Orient().eventTypeID, cVector4fEvent::kTypeID);
    EXPECT_EQ(cIQVCameraGenericController::cAttributes::StartHeadingRelative().eventTypeID,
              cScalarEventFloat::kTypeID);
    EXPECT_EQ(cIQVCameraControllerManager::cAttributes::CanvasEvent().eventTypeID,
              nVXGraphic4::cCanvasEvent::kTypeID);
}

TEST(QVCameraAttributes, IdsOfOtherInterfacesAndIdZeroAreNotInTheMaps) {
    // Apart from id 0, the rows take an id that is valid elsewhere and look for it where it does
    // not belong, which would reveal the registrations of two interfaces running into one map.
    vx::testing::ExpectAbsent({
        {"id 0 of the manager", &cIQVCameraControllerManager::cAttributes::Map(), 0},
        {"id 0 of the controller", &cIQVCameraGenericController::cAttributes::Map(), 0},
        {"a controller request on the manager", &cIQVCameraControllerManager::cAttributes::Map(), kZoomInID},
        {"the canvas event on the controller", &cIQVCameraGenericController::cAttributes::Map(),
         kCanvasEventID},
        {"a mouse gesture on the controller", &cIQVCameraGenericController::cAttributes::Map(),
         nAttributes::kStartRotMovement.id},
    });
}

TEST(QVCameraAttributes, FirstUseOfAControllerMapBuildsTheBaseMapFirst) {
    // Needs a fresh process because other tests in this program use the maps too, and a map that
    // is already built would hide a wrong build order.
    vx::testing::ExpectInFreshProgram([] {
        // Nothing in this process has touched a map yet: the first one asked for is a derived one.
        const tAttributeMap& controller = cIQVCameraGenericController::cAttributes::Map();
        // 12 own rows plus the 2 of the behaviour type, whose ids are counted next. Without the
        // base rows the size would be 12.
        EXPECT_EQ(controller.size(), 14u);
        EXPECT_EQ(controller.count(0x5B51E806), 1u);
        EXPECT_EQ(controller.count(0xE9DD42CF), 1u);
        EXPECT_EQ(cIAbstractBehaviorType::cAttributes::Map().size(), 2u);
        EXPECT_EQ(cIQVCameraControllerManager::cAttributes::Map().size(), 4u);
    });
}

TEST(QVCameraAttributes, EachInstanceReadsTheMapOfItsDeclaringInterface) {
    vx::testing::ExpectInstancesRead({
        {"cIQVCameraControllerManager", &tManagerBase::InterfaceAttributeMap(),
         &cIQVCameraControllerManager::cAttributes::Map(), 4},
        // cGenericControllerV declares no attribute class: it reads the generic controller's.
        {"cGenericControllerV", &tControllerBase::InterfaceAttributeMap(),
         &cIQVCameraGenericController::cAttributes::Map(), 14},
    });
}

TEST_F(QVCameraControllerObject, IsKnownByItsOneBehaviourTypeSubObject) {
    bool alive = false;
    cKJAutoRefCount<cTestController> controller(new cTestController(&alive));
    cIAbstractBehaviorType* self = controller->Behavior();
    // Every path to the behaviour type ends at the same sub-object.
    EXPECT_EQ(static_cast<cIAbstractBehaviorType*>(static_cast<cIQVCameraGenericController*>(controller)),
              self);
    EXPECT_EQ(static_cast<cIAbstractBehaviorType*>(static_cast<cITestAnimatedController*>(controller)), self);
    // A row holds the id asked for, whether an out pointer is passed, and whether the query should
    // succeed. The behaviour type's id therefore succeeds in one row and fails in the null out
    // row.
    vx::testing::ExpectQueryInterface(self, self,
                                      {
                                          {"unknown", 1, true, true},
                                          {"behaviour type", cIAbstractBehaviorType::kIID, true, true},
                                          {"null out", cIAbstractBehaviorType::kIID, false, false},
                                          {"configuration manager", 0xED1A2513, true, false},
                                      });
    // A query by kBorrowIID hands out the pointer without adding a reference, so nothing is
    // released for it and the count checked next is still 1.
    void* borrowed = nullptr;
    EXPECT_TRUE(self->QueryInterface(cIAbstractBehaviorType::kBorrowIID, &borrowed));
    EXPECT_EQ(borrowed, self);
    // The interfaces it adds share the one count.
    EXPECT_EQ(vx::testing::CurrentRefs(self), 1u);
    // The count is moved through different interfaces: 2 after the query, 3 after AddRef, 2 after
    // the Release on the animated interface, and 1 after the Release on the controller interface.
    // A second counter in one of the sub-objects would break this sequence.
    void* asController = nullptr;
    ASSERT_TRUE(self->QueryInterface(cIQVCameraGenericController::kIID, &asController));
    EXPECT_EQ(static_cast<cIQVCameraGenericController*>(asController)->AddRef(), 3u);
    EXPECT_EQ(static_cast<cITestAnimatedController*>(controller)->Release(), 2u);
    EXPECT_EQ(controller->GetRefCount(), 2u);
    static_cast<cIQVCameraGenericController*>(asController)->Release();
    // The void pointer is cast back to the animated interface, the type it was stored as, before
    // it is converted to the behaviour type. The query raised the count to 2, so the Release
    // returns 1.
    void* asAnimated = nullptr;
    ASSERT_TRUE(self->QueryInterface(cITestAnimatedController::kIID, &asAnimated));
    EXPECT_EQ(static_cast<cIAbstractBehaviorType*>(static_cast<cITestAnimatedController*>(asAnimated)), self);
    EXPECT_EQ(static_cast<cITestAnimatedController*>(asAnimated)->Release(), 1u);

    // Attribute answers come from the generic controller's map.
    EXPECT_EQ(self->NumAttributes(), 14u);
    EXPECT_EQ(vx::testing::Elements(self->AttributeIDs()), Ids(kControllerMap));
    // Names are compared by their text: a program may hold several copies of one descriptor's name.
    vx::testing::ExpectDescriptor(self->AttributeInfo(kViewerUpdatedID),
                                  {kViewerUpdatedID, "ViewerUpdated", 1, kNullBody, kNote, 12});
    // An id outside the map yields a default descriptor. The canvas event is such an id here, as
    // it is in the manager's map and not in the controller's.
    EXPECT_EQ(self->AttributeInfo(0), cAttributeInfo());
    EXPECT_EQ(self->AttributeInfo(kCanvasEventID), cAttributeInfo());
}

TEST_F(QVCameraControllerObject, WiresCarryTheSubObjectAndTheLastReleaseCutsThem) {
    bool alive = false;
    // Held by a raw pointer so that the test itself makes the last Release and can read its
    // result. One AddRef matched by a Release that returns 0 also shows that the wires hold no
    // reference to the controller.
    auto* controller = new cTestController(&alive);
    controller->AddRef();
    cIAbstractBehaviorType* self = controller->Behavior();
    cRecorder::Names()[self] = "Cam";
    cKJAutoRefCount<cRecorder> manager = MakeRecorder("Mgr", &mTrace);
    cKJAutoRefCount<cRecorder> input = MakeRecorder("In", &mTrace);

    // Wired through the controller interface, as the manager does.
    static_cast<cIQVCameraGenericController*>(controller)
        ->ConnectTarget(kViewerUpdatedID, manager, kViewerUpdatedID);
    // Attribute 7 of the recorder drives ZoomIn, so the controller is the target of one wire and
    // the source of the other, and its end has to break both.
    input->ConnectTarget(7, self, kZoomInID);
    EXPECT_TRUE(controller->HasOutputConnections());
    // Manager() belongs to the fixture and keeps track of the wires; it is not the recorder in the
    // local variable manager.
    EXPECT_TRUE(Manager().HasInputConnections(self));
    mTrace.clear();
    static_cast<cITestAnimatedController*>(controller)->Update(16, nullptr);
    EXPECT_EQ(mTrace, (EventTrace{"Mgr<-N EB0EC49A 0 from Cam"}));

    mTrace.clear();
    // Releases through another interface than the one that added the reference; the shared count
    // still reaches 0 and the destructor clears alive.
    EXPECT_EQ(static_cast<cIQVCameraGenericController*>(controller)->Release(), 0u);
    EXPECT_FALSE(alive);
    // Both ends of both wires heard the break, each named by the one sub-object.
    EXPECT_EQ(mTrace, (EventTrace{"Mgr<-CC 1 Cam:EB0EC49A Mgr:EB0EC49A refs 1",
                                  "In<-CC 1 In:7 Cam:9B65FB1F refs 1"}));
    EXPECT_FALSE(Manager().HasInputConnections(manager));
    EXPECT_FALSE(Manager().HasOutputConnections(input));
    EXPECT_FALSE(input->HasOutputConnections());
    // The object is gone, so self serves only as a key here. A later object could get the same
    // address and would otherwise appear in traces as Cam.
    cRecorder::Names().erase(self);
}
