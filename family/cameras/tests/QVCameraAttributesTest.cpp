#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXEventHeader.h"
#include "event/VXSharedAttributes.h"
#include "event/tests/VXEventTestSupport.h"
#include "family/cameras/QVCameraControllerManager.h"
#include "family/cameras/QVCameraGenericController.h"
#include "graphics/device/VXGraphic4CanvasEvents.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"
#include "testing/VXTestData.h"

using namespace nVXEvent;
using vx::testing::cRecorder;
using vx::testing::EventTrace;
using vx::testing::MakeRecorder;

namespace {

// One descriptor as an interface must register it, written out from the camera tables (count is 1).
struct Expected {
    uint32_t id;
    const char* name;
    uint32_t bodyType;
    uint32_t kind;
    uint32_t flags;
};

constexpr uint32_t kNullBody = 0x7B256782;
constexpr uint32_t kVector3Body = 0x7B5B330C;
constexpr uint32_t kVector4Body = 0x5B5B331A;
constexpr uint32_t kFloatBody = 0xBB22DD17;
constexpr uint32_t kCanvasBody = 0x7B637514;
constexpr uint32_t kConnectionBody = 0xDB27D6D4;

constexpr uint32_t kCanvasEventID = 0x1B637474;
constexpr uint32_t kViewerUpdatedID = 0xEB0EC49A;
constexpr uint32_t kZoomInID = 0x9B65FB1F;

// In ascending unsigned id order.
const std::vector<Expected> kManagerMap = {
    {kCanvasEventID, "CanvasEvent", kCanvasBody, 2, 4},
    {0x5B51E806, "ConnectionChanged", kConnectionBody, 2, 4},
    {0xE9DD42CF, "AttributeInfosUpdated", kNullBody, 2, 12},
    {kViewerUpdatedID, "ViewerUpdated", kNullBody, 2, 12},
};
const std::vector<Expected> kControllerMap = {
    {0x2C851DF7, "OrientRelative", kVector4Body, 1, 4},
    {0x5B51E806, "ConnectionChanged", kConnectionBody, 2, 4},
    {0x6C8FFFA9, "ContHeadingRelative", kFloatBody, 1, 4},
    {0x7B65FB6B, "ZoomOut", kNullBody, 1, 4},
    {0x8C8EA211, "StartHeadingRelative", kFloatBody, 1, 4},
    {kZoomInID, "ZoomIn", kNullBody, 1, 4},
    {0x9B66110A, "MoveToRelative", kVector3Body, 1, 4},
    {0xBB661105, "MoveTo", kVector3Body, 1, 4},
    {0xBB661106, "MoveToImmediateAndStopMotion", kVector3Body, 1, 4},
    {0xBCF566D5, "RotateRight", kNullBody, 1, 4},
    {0xCCB772E6, "Orient", kVector4Body, 1, 4},
    {0xE9DD42CF, "AttributeInfosUpdated", kNullBody, 2, 12},
    {kViewerUpdatedID, "ViewerUpdated", kNullBody, 2, 12},
    {0xFCF566CD, "RotateLeft", kNullBody, 1, 4},
};

void ExpectMap(const tAttributeMap& map, const std::vector<Expected>& expected) {
    ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end(),
                               [](const Expected& a, const Expected& b) { return a.id < b.id; }));
    ASSERT_EQ(map.size(), expected.size());
    auto entry = map.begin();
    for (const Expected& want : expected) {
        SCOPED_TRACE(want.name);
        const cAttributeInfo& got = entry->second;
        EXPECT_EQ(entry->first, want.id);
        EXPECT_EQ(got.id, want.id);
        EXPECT_STREQ(got.name, want.name);
        EXPECT_EQ(got.count, 1u);
        EXPECT_EQ(got.eventTypeID, want.bodyType);
        EXPECT_EQ(static_cast<uint32_t>(got.type), want.kind);
        EXPECT_EQ(got.flags, want.flags);
        ++entry;
    }
}

// Runs this test program again with only `test` selected and kFreshVariable set, so that the test's body
// runs in a process in which no attribute map has been built yet. Returns the child's exit status.
constexpr const char* kFreshVariable = "QV_CAMERA_FRESH_MAPS";
int RunInFreshProgram(const char* test) {
    const std::string command = std::string(kFreshVariable) + "=1 '" + vx::testing::TestBinaryPath() +
                                "' --gtest_filter=" + test + " > /dev/null 2>&1";
    return std::system(command.c_str());
}

using tControllerBase = cAbstractBehaviorTypeT<cGenericControllerV, cRefSingleThreaded>;
using tManagerBase = cAbstractBehaviorTypeT<cIQVCameraControllerManager, cRefSingleThreaded>;

// A second controller interface, as the animated and smooth controllers add one: it extends the generic
// controller through the same virtual base.
class cITestAnimatedController : public virtual cIQVCameraGenericController {
public:
    static constexpr uint32_t kIID = 0x7E570001;
    virtual uint32_t Frames() const = 0;

protected:
    ~cITestAnimatedController() = default;
};

// The smallest controller over the instance, built the way the controller classes are: the instance as a
// shared virtual base, beside a further controller interface. Its update sends ViewerUpdated, as the
// generic controller's does.
class cTestController : public virtual tControllerBase, public cITestAnimatedController {
public:
    explicit cTestController(bool* alive) : mAlive(alive) { *mAlive = true; }
    ~cTestController() override { *mAlive = false; }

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
    {
        SCOPED_TRACE("cIQVCameraControllerManager");
        ExpectMap(cIQVCameraControllerManager::cAttributes::Map(), kManagerMap);
    }
    {
        SCOPED_TRACE("cIQVCameraGenericController");
        ExpectMap(cIQVCameraGenericController::cAttributes::Map(), kControllerMap);
    }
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
    struct Case {
        const char* name;
        const tAttributeMap* map;
        uint32_t id;
    };
    const Case cases[] = {
        {"id 0 of the manager", &cIQVCameraControllerManager::cAttributes::Map(), 0},
        {"id 0 of the controller", &cIQVCameraGenericController::cAttributes::Map(), 0},
        {"a controller request on the manager", &cIQVCameraControllerManager::cAttributes::Map(), kZoomInID},
        {"the canvas event on the controller", &cIQVCameraGenericController::cAttributes::Map(),
         kCanvasEventID},
        {"a mouse gesture on the controller", &cIQVCameraGenericController::cAttributes::Map(),
         nAttributes::kStartRotMovement.id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.map->count(c.id), 0u);
    }
}

TEST(QVCameraAttributes, FirstUseOfAControllerMapBuildsTheBaseMapFirst) {
    if (std::getenv(kFreshVariable) == nullptr) {
        EXPECT_EQ(RunInFreshProgram("QVCameraAttributes.FirstUseOfAControllerMapBuildsTheBaseMapFirst"), 0);
        return;
    }
    // Nothing in this process has touched a map yet: the first one asked for is a derived one.
    const tAttributeMap& controller = cIQVCameraGenericController::cAttributes::Map();
    EXPECT_EQ(controller.size(), 14u);
    EXPECT_EQ(controller.count(0x5B51E806), 1u);
    EXPECT_EQ(controller.count(0xE9DD42CF), 1u);
    EXPECT_EQ(cIAbstractBehaviorType::cAttributes::Map().size(), 2u);
    EXPECT_EQ(cIQVCameraControllerManager::cAttributes::Map().size(), 4u);
}

TEST(QVCameraAttributes, EachInstanceReadsTheMapOfItsDeclaringInterface) {
    struct Case {
        const char* name;
        const tAttributeMap* read;
        const tAttributeMap* declared;
        size_t size;
    };
    const Case cases[] = {
        {"cIQVCameraControllerManager", &tManagerBase::InterfaceAttributeMap(),
         &cIQVCameraControllerManager::cAttributes::Map(), 4},
        // cGenericControllerV declares no attribute class: it reads the generic controller's.
        {"cGenericControllerV", &tControllerBase::InterfaceAttributeMap(),
         &cIQVCameraGenericController::cAttributes::Map(), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read, c.declared);
        EXPECT_EQ(c.read->size(), c.size);
    }
}

TEST_F(QVCameraControllerObject, IsKnownByItsOneBehaviourTypeSubObject) {
    bool alive = false;
    cKJAutoRefCount<cTestController> controller(new cTestController(&alive));
    cIAbstractBehaviorType* self = controller->Behavior();
    // Every path to the behaviour type ends at the same sub-object.
    EXPECT_EQ(static_cast<cIAbstractBehaviorType*>(static_cast<cIQVCameraGenericController*>(controller)),
              self);
    EXPECT_EQ(static_cast<cIAbstractBehaviorType*>(static_cast<cITestAnimatedController*>(controller)), self);
    vx::testing::ExpectQueryInterface(self, self,
                                      {
                                          {"unknown", 1, true, true},
                                          {"behaviour type", cIAbstractBehaviorType::kIID, true, true},
                                          {"null out", cIAbstractBehaviorType::kIID, false, false},
                                          {"configuration manager", 0xED1A2513, true, false},
                                      });
    void* borrowed = nullptr;
    EXPECT_TRUE(self->QueryInterface(cIAbstractBehaviorType::kBorrowIID, &borrowed));
    EXPECT_EQ(borrowed, self);
    // The interfaces it adds share the one count.
    EXPECT_EQ(vx::testing::CurrentRefs(self), 1u);
    void* asController = nullptr;
    ASSERT_TRUE(self->QueryInterface(cIQVCameraGenericController::kIID, &asController));
    EXPECT_EQ(static_cast<cIQVCameraGenericController*>(asController)->AddRef(), 3u);
    EXPECT_EQ(static_cast<cITestAnimatedController*>(controller)->Release(), 2u);
    EXPECT_EQ(controller->GetRefCount(), 2u);
    static_cast<cIQVCameraGenericController*>(asController)->Release();
    void* asAnimated = nullptr;
    ASSERT_TRUE(self->QueryInterface(cITestAnimatedController::kIID, &asAnimated));
    EXPECT_EQ(static_cast<cIAbstractBehaviorType*>(static_cast<cITestAnimatedController*>(asAnimated)), self);
    EXPECT_EQ(static_cast<cITestAnimatedController*>(asAnimated)->Release(), 1u);

    // Attribute answers come from the generic controller's map.
    EXPECT_EQ(self->NumAttributes(), 14u);
    std::vector<uint32_t> ids;
    for (const Expected& entry : kControllerMap) {
        ids.push_back(entry.id);
    }
    EXPECT_EQ(vx::testing::Elements(self->AttributeIDs()), ids);
    EXPECT_EQ(self->AttributeInfo(kViewerUpdatedID), nAttributes::kViewerUpdated);
    EXPECT_EQ(self->AttributeInfo(0), cAttributeInfo());
    EXPECT_EQ(self->AttributeInfo(kCanvasEventID), cAttributeInfo());
}

TEST_F(QVCameraControllerObject, WiresCarryTheSubObjectAndTheLastReleaseCutsThem) {
    bool alive = false;
    auto* controller = new cTestController(&alive);
    controller->AddRef();
    cIAbstractBehaviorType* self = controller->Behavior();
    cRecorder::Names()[self] = "Cam";
    cKJAutoRefCount<cRecorder> manager = MakeRecorder("Mgr", &mTrace);
    cKJAutoRefCount<cRecorder> input = MakeRecorder("In", &mTrace);

    // Wired through the controller interface, as the manager does.
    static_cast<cIQVCameraGenericController*>(controller)
        ->ConnectTarget(kViewerUpdatedID, manager, kViewerUpdatedID);
    input->ConnectTarget(7, self, kZoomInID);
    EXPECT_TRUE(controller->HasOutputConnections());
    EXPECT_TRUE(Manager().HasInputConnections(self));
    mTrace.clear();
    static_cast<cITestAnimatedController*>(controller)->Update(16, nullptr);
    EXPECT_EQ(mTrace, (EventTrace{"Mgr<-N EB0EC49A 0 from Cam"}));

    mTrace.clear();
    EXPECT_EQ(static_cast<cIQVCameraGenericController*>(controller)->Release(), 0u);
    EXPECT_FALSE(alive);
    // Both ends of both wires heard the break, each named by the one sub-object.
    EXPECT_EQ(mTrace, (EventTrace{"Mgr<-CC 1 Cam:EB0EC49A Mgr:EB0EC49A refs 1",
                                  "In<-CC 1 In:7 Cam:9B65FB1F refs 1"}));
    EXPECT_FALSE(Manager().HasInputConnections(manager));
    EXPECT_FALSE(Manager().HasOutputConnections(input));
    EXPECT_FALSE(input->HasOutputConnections());
    cRecorder::Names().erase(self);
}
