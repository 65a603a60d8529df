/*
 * Checks the generic camera controller through a subclass that adds nothing, together with the
 * descriptor constants the cameras share. The tests go from stored state (translation,
 * orientation, named parameters) to the interface side (QueryInterface, attribute lookup,
 * requests) and end with its links to others: listeners, the manager and the message server.
 * Reference counts are read before and after a call to show who holds what. Events and controller
 * calls are recorded as strings in a trace, so a test compares the whole sequence, and an extra
 * call fails it just as a lost one does.
 */
#include "family/cameras/QVCameraGenericControllerBase.h"

#include <gtest/gtest.h>

#include "event/VXSharedAttributes.h"
#include "event/tests/VXAttributeTestSupport.h"
#include "family/cameras/QVCameraDefinition.h"
#include "family/cameras/tests/QVCameraTestSupport.h"
#include "framework/KJMessage2Standard.h"
#include "testing/VXRefBalance.h"

using namespace nVXEvent;
using vx::testing::Descriptor;
using vx::testing::EventTrace;
using vx::testing::RecordingController;

namespace {

constexpr cAttributeInfo::tType kRequest = cAttributeInfo::kRequest;
// Body type ids, used as the fourth column of the descriptor rows below. They are spelled out as
// numbers here, so a changed type id shows up as a mismatch instead of changing both sides of the
// comparison.
constexpr uint32_t kNoData = 0x7B256782;
constexpr uint32_t k3Floats = 0x7B5B330C;
constexpr uint32_t k4Floats = 0x5B5B331A;
constexpr uint32_t kPosition = 0x5B661BFD;
constexpr uint32_t kFloat = 0xBB22DD17;
constexpr uint32_t kUint = 0x7B22DD0F;

// The generic controller as it is.
class PlainController : public cQVCameraGenericController {};

using QVCameraGenericController = vx::testing::CameraFixture;

} // namespace

TEST(QVCameraEvents, TheSharedDescriptorsAreTheCameraEvents) {
    // Written out from the camera event table.
    const struct Case {
        // Points at the shared constant, while the expected values beside it are literals; the row
        // fails if either side is edited alone.
        const cAttributeInfo* shared;
        Descriptor expected;
    } cases[] = {
        {&nAttributes::kZoomIn, {0x9B65FB1F, "ZoomIn", 1, kNoData, kRequest, 4}},
        {&nAttributes::kZoomInMax, {0xCBBD0C23, "ZoomInMax", 1, kNoData, kRequest, 4}},
        {&nAttributes::kZoomOut, {0x7B65FB6B, "ZoomOut", 1, kNoData, kRequest, 4}},
        {&nAttributes::kZoomOutMax, {0xCBBD0C3A, "ZoomOutMax", 1, kNoData, kRequest, 4}},
        {&nAttributes::kRotateLeft, {0xFCF566CD, "RotateLeft", 1, kNoData, kRequest, 4}},
        {&nAttributes::kRotateRight, {0xBCF566D5, "RotateRight", 1, kNoData, kRequest, 4}},
        {&nAttributes::kMoveTo, {0xBB661105, "MoveTo", 1, k3Floats, kRequest, 4}},
        {&nAttributes::kMoveToImmediateAndStopMotion,
         {0xBB661106, "MoveToImmediateAndStopMotion", 1, k3Floats, kRequest, 4}},
        {&nAttributes::kMoveToRelative, {0x9B66110A, "MoveToRelative", 1, k3Floats, kRequest, 4}},
        {&nAttributes::kOrient, {0xCCB772E6, "Orient", 1, k4Floats, kRequest, 4}},
        {&nAttributes::kOrientRelative, {0x2C851DF7, "OrientRelative", 1, k4Floats, kRequest, 4}},
        {&nAttributes::kStartRotMovement, {0x9C17E418, "StartRotMovement", 1, kPosition, kRequest, 4}},
        {&nAttributes::kContinueRotMovement, {0xBC17E41C, "ContinueRotMovement", 1, kPosition, kRequest, 4}},
        {&nAttributes::kEndRotMovement, {0xCBC63AAB, "EndRotMovement", 1, kNoData, kRequest, 4}},
        {&nAttributes::kStartTransMovement, {0x5C17E3EB, "StartTransMovement", 1, kPosition, kRequest, 4}},
        {&nAttributes::kContinueTransMovement,
         {0x1C17E40E, "ContinueTransMovement", 1, kPosition, kRequest, 4}},
        {&nAttributes::kStartZoomMovement, {0xBC17E412, "StartZoomMovement", 1, kPosition, kRequest, 4}},
        {&nAttributes::kContinueZoomMovement,
         {0x9C17E415, "ContinueZoomMovement", 1, kPosition, kRequest, 4}},
        {&nAttributes::kStartHeadingRelative, {0x8C8EA211, "StartHeadingRelative", 1, kFloat, kRequest, 4}},
        {&nAttributes::kContHeadingRelative, {0x6C8FFFA9, "ContHeadingRelative", 1, kFloat, kRequest, 4}},
        {&nAttributes::kReset, {0x0AFC791D, "Reset", 1, kNoData, kRequest, 4}},
        {&nAttributes::kAxis1, {0xBB6C7808, "Axis1", 1, kFloat, kRequest, 4}},
        {&nAttributes::kAxis2, {0x3B6C780F, "Axis2", 1, kFloat, kRequest, 4}},
        {&nAttributes::kAxis3, {0xFB6C7CDA, "Axis3", 1, kFloat, kRequest, 4}},
        {&nAttributes::kAxis4, {0xFB65FD4A, "Axis4", 1, kFloat, kRequest, 4}},
        {&nAttributes::kAxis5, {0x7B6600B9, "Axis5", 1, kFloat, kRequest, 4}},
        {&nAttributes::kAxis6, {0x7B65FD56, "Axis6", 1, kFloat, kRequest, 4}},
        {&nAttributes::kAxis7, {0xDB6600D0, "Axis7", 1, kFloat, kRequest, 4}},
        {&nAttributes::kAxis8, {0xBB66017F, "Axis8", 1, kFloat, kRequest, 4}},
        {&nAttributes::kSavePosition, {0xEBBD1A55, "SavePosition", 1, kUint, kRequest, 4}},
        {&nAttributes::kRestorePosition, {0x4BBD1A98, "RestorePosition", 1, kUint, kRequest, 4}},
        {&nAttributes::kRestorePositionWithoutInterpolation,
         {0xEDD2F89E, "RestorePositionWithoutInterpolation", 1, kUint, kRequest, 4}},
        {&nAttributes::kViewerUpdated,
         {0xEB0EC49A, "ViewerUpdated", 1, kNoData, cAttributeInfo::kNotification, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.name);
        vx::testing::ExpectDescriptor(*c.shared, c.expected);
    }
}

TEST_F(QVCameraGenericController, ANewControllerAndItsNamedParameters) {
    cKJAutoRefCount<PlainController> controller(new PlainController());
    EXPECT_EQ(controller->Translation(), nVXNumerics::cVector3f(0.0f, 0.0f, 0.0f));
    // The quaternion is copied into a four-component vector so that the comparison goes component
    // by component. The scalar part comes last, so no rotation reads (0, 0, 0, 1).
    const nVXNumerics::cQuaternionf orientation = controller->Orientation();
    EXPECT_EQ((nVXNumerics::cVector4f(orientation[0], orientation[1], orientation[2], orientation[3])),
              nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(controller->FOV(), 0.0f);
    EXPECT_FALSE(controller->HasNamedParam("Speed"));
    EXPECT_STREQ(controller->Name(), "");

    cQVCameraSpec definition;
    definition.mNamedParams[QVCameraParamKey("DefaultMinChange")] = 2.5f;
    controller->SetCameraSpec(definition);
    // Emptying the definition after it was handed over shows that the controller works from its
    // own copy: 2.5 is still found below.
    definition.mNamedParams.clear();
    const struct Case {
        const char* name;
        // Passes null instead of an output address. The lookup must still answer true for a known
        // name, and value then keeps its -1.
        bool nullPointer;
        bool found;
        float value;
    } cases[] = {
        {"defaultminchange", false, true, 2.5f},
        {"DEFAULTMINCHANGE", false, true, 2.5f},
        {"DefaultMinChange", true, true, -1.0f},
        {"DefaultMaxChange", false, false, -1.0f},
        {"", false, false, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from -1, which the definition does not hold, so a write made by a failed lookup
        // would show.
        float value = -1.0f;
        EXPECT_EQ(controller->GetNamedParam(c.name, c.nullPointer ? nullptr : &value), c.found);
        EXPECT_EQ(value, c.value) << "the float is left alone unless found";
        EXPECT_EQ(controller->HasNamedParam(c.name), c.found);
    }
}

TEST_F(QVCameraGenericController, OrientationsStayInOneHemisphere) {
    cKJAutoRefCount<PlainController> controller(new PlainController());
    auto orientation = [&controller] {
        const nVXNumerics::cQuaternionf q = controller->Orientation();
        return nVXNumerics::cVector4f(q[0], q[1], q[2], q[3]);
    };
    // The order of the rows matters, since one controller runs through them and the sign is chosen
    // against the orientation stored last. A negative dot product flips the new one: (0, 0, 0, -1)
    // against the identity gives -1 and is negated. In the third row the product is 0 and the
    // value is kept. In the last it is -0.6 x 0.8 = -0.48, so (-0.6, 0, 0, -0.8) is stored as
    // (0.6, 0, 0, 0.8).
    const struct Case {
        const char* name;
        nVXNumerics::cVector4f given;
        nVXNumerics::cVector4f stored;
    } cases[] = {
        {"the identity's opposite", {0, 0, 0, -1}, {0, 0, 0, 1}},
        {"the same side", {0, 0.6f, 0, 0.8f}, {0, 0.6f, 0, 0.8f}},
        {"a quarter turn from the last", {0.8f, 0, 0, 0}, {0.8f, 0, 0, 0}},
        {"the other side of the last", {-0.6f, 0, 0, -0.8f}, {0.6f, 0, 0, 0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->SetOrientation(nVXNumerics::cQuaternionf(c.given));
        EXPECT_EQ(orientation(), c.stored);
    }
    controller->SetTranslation(nVXNumerics::cVector3f(1, 2, 3));
    // Has two things to undo here: the translation just set and the (0.6, 0, 0, 0.8) left by the
    // last row.
    controller->Reset();
    EXPECT_EQ(controller->Translation(), nVXNumerics::cVector3f(0, 0, 0));
    EXPECT_EQ(orientation(), nVXNumerics::cVector4f(0, 0, 0, 1));
}

TEST_F(QVCameraGenericController, InterfaceAttributesAndRequests) {
    cKJAutoRefCount<PlainController> controller(new PlainController());
    void* asController = nullptr;
    ASSERT_TRUE(controller->QueryInterface(cIQVCameraGenericController::kIID, &asController));
    EXPECT_EQ(asController, static_cast<cIQVCameraGenericController*>(controller));
    // Two references: the one in the smart pointer and the one QueryInterface added for
    // asController. The second has to be released by hand, because a raw pointer does not give it
    // back.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIAbstractBehaviorType*>(controller)), 2u);
    static_cast<cIQVCameraGenericController*>(asController)->Release();

    EXPECT_EQ(controller->NumAttributes(), 14u);
    // An unknown id yields a default-built descriptor, so callers can tell it from a real one by
    // comparing.
    EXPECT_EQ(controller->AttributeInfo(0x12345678), cAttributeInfo());
    vx::testing::ExpectDescriptor(controller->AttributeInfo(nAttributes::kZoomIn.id),
                                  {0x9B65FB1F, "ZoomIn", 1, kNoData, kRequest, 4});
    // Being listed as an attribute does not mean being handled: the plain controller describes
    // ZoomIn and still refuses the request.
    EXPECT_FALSE(controller->HandleRequest(nAttributes::kZoomIn.id, 0, cNullEvent()));
}

TEST_F(QVCameraGenericController, UpdateSendsOneViewerUpdatedAndSetManagerHoldsOneReference) {
    cKJAutoRefCount<PlainController> controller(new PlainController());
    EventTrace heard;
    auto listener = vx::testing::MakeRecorder("L", &heard);
    controller->ConnectTarget(nAttributes::kViewerUpdated.id, listener, 3);
    // Drops whatever connecting recorded, so the comparison below sees just what Update sends.
    heard.clear();
    controller->Update(16, nullptr);
    EXPECT_EQ(heard, (EventTrace{"L<-N 3 0 from ?"}));
    controller->DisconnectTarget(nAttributes::kViewerUpdated.id, listener, 3);

    cKJAutoRefCount<cQVCameraControllerManager> manager = MakeManager();
    auto* managerObject = static_cast<cIQVCameraControllerManager*>(manager);
    // The counts are compared with this starting value, as the manager already has a holder of its
    // own.
    const uint32_t before = vx::testing::CurrentRefs(managerObject);
    controller->SetManager(manager);
    EXPECT_EQ(vx::testing::CurrentRefs(managerObject), before + 1);
    // Setting the same manager again must not add a reference; a second one would be left over
    // after the SetManager(nullptr) below.
    controller->SetManager(manager);
    EXPECT_EQ(vx::testing::CurrentRefs(managerObject), before + 1) << "the manager already held";
    EXPECT_EQ(controller->Manager(), manager);
    controller->SetManager(nullptr);
    EXPECT_EQ(vx::testing::CurrentRefs(managerObject), before);
}

TEST_F(QVCameraGenericController, AcceleratorMessagesArriveWhileActiveFromTheNextActivation) {
    constexpr uint32_t kFirst = 0x7E570010;
    constexpr uint32_t kSecond = 0x7E570011;
    cKJAutoRefCount<RecordingController> controller(new RecordingController("K"));
    auto send = [this](uint32_t type) {
        cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
        message->SetType(type);
        mServer->MessageSend(message);
    };
    controller->AddAcceleratorEvent(kFirst);
    // The same type is added twice on purpose: the trace further down has a single DoMessage for
    // kFirst, so duplicates do not lead to double delivery.
    controller->AddAcceleratorEvent(kFirst);
    // Sent before the first activation, and missing from the trace: adding a type does not
    // subscribe to it by itself.
    send(kFirst);
    controller->SetActive(true, nullptr);
    // Added while the controller is already active, so kSecond is not heard in this round.
    controller->AddAcceleratorEvent(kSecond);
    send(kFirst);
    send(kSecond);
    EXPECT_EQ(TakeTrace(), (EventTrace{"K SetActive 1", "K DoMessage 7E570010"}));
    // A second activation without a deactivation in between is enough to take up kSecond.
    controller->SetActive(true, nullptr);
    send(kSecond);
    controller->SetActive(false, nullptr);
    send(kFirst);
    send(kSecond);
    EXPECT_EQ(TakeTrace(), (EventTrace{"K SetActive 1", "K DoMessage 7E570011", "K SetActive 0"}));
    controller->SetActive(true, nullptr);
    // Shutting down while active ends delivery too. No "SetActive 0" is recorded on the way, so
    // code that relies on that call to clean up would miss this path.
    controller->Shutdown();
    send(kFirst);
    EXPECT_EQ(TakeTrace(), (EventTrace{"K SetActive 1", "K Shutdown"}));
}
