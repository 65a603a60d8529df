/*
 * Tests the orbit camera, which takes over the mouse camera's attributes, adds Reset, and replaces
 * the gesture bindings with ones that need Alt. Two tests look at the tables: the attribute map
 * and the rows written into a device map. The other two send window messages through a manager,
 * whose device map turns them into attribute requests for the controller, and then read heading,
 * pitch and offset. Drags are measured from the position where they began, so the messages within
 * one drag depend on each other.
 */
#include "family/cameras/QVCameraMayaController.h"

#include <gtest/gtest.h>

#include "event/tests/VXAttributeTestSupport.h"
#include "event/tests/VXEventTestSupport.h"
#include "family/cameras/tests/QVCameraSceneTestSupport.h"

using namespace nVXEvent;
using nVXNumerics::cVector3f;
using vx::testing::Input;

namespace {

using QVCameraMayaController = vx::testing::CameraSceneFixture;

// The orbit camera, counting the Reset requests that reach it.
class CountingMaya : public cQVCameraMayaController {
public:
    // Counts at the door and passes the request on unchanged, so the camera behaves as usual and a
    // refused Reset would be counted as well.
    bool HandleRequest(uint32_t attribute, uint32_t index, const cIEventHeader& body) override {
        resets += attribute == nAttributes::kReset.id ? 1 : 0;
        return cQVCameraMayaController::HandleRequest(attribute, index, body);
    }
    int resets = 0;
};

void ExpectNear(const cVector3f& got, const cVector3f& want) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], want[k], 1e-5f) << "component " << k;
    }
}

constexpr uint32_t kF = 70;

} // namespace

TEST_F(QVCameraMayaController, AttributesAreTheMouseCamerasAndReset) {
    cKJAutoRefCount<cIQVCameraGenericController> made;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xAAFC73D2, cIQVCameraGenericController::kIID, made.AsPPVoidParam()));
    // The smart pointer is first turned into a plain interface pointer; the dynamic_cast then
    // proves the concrete class behind the class id.
    auto* controller =
        dynamic_cast<cQVCameraMayaController*>(static_cast<cIQVCameraGenericController*>(made));
    ASSERT_NE(controller, nullptr);
    EXPECT_FLOAT_EQ(controller->Heading(), 1.275f);
    EXPECT_EQ(controller->FieldOfViewDegrees(), 60.0f);

    std::vector<uint32_t> ids = vx::testing::Ids(cQVCameraMouseController::cAttributes::Map());
    // Reset goes to the front because the ids ascend and 0x0AFC791D is below the mouse camera's
    // lowest, 0x1B637482. That makes 21 + 1 = 22 attributes.
    ids.insert(ids.begin(), 0x0AFC791D);
    EXPECT_EQ(controller->NumAttributes(), 22u);
    EXPECT_EQ(vx::testing::Elements(controller->AttributeIDs()), ids);
    EXPECT_EQ(vx::testing::Ids(cQVCameraMayaController::cAttributes::Map()), ids);
    vx::testing::ExpectDescriptor(controller->AttributeInfo(0x0AFC791D),
                                  {0x0AFC791D, "Reset", 1, 0x7B256782, cAttributeInfo::kRequest, 4});
    EXPECT_EQ(controller->AttributeInfo(0x1B637482).flags, 4u)
        << "the mouse event as the mouse camera has it";
    EXPECT_EQ(cQVCameraMouseController::cAttributes::Map().size(), 21u)
        << "the mouse camera's map is its own";
}

TEST_F(QVCameraMayaController, BindsSixAltGesturesAndTheKeyFInsteadOfTheMouseCamerasBindings) {
    cKJAutoRefCount<cQVCameraMayaController> controller(new cQVCameraMayaController());
    cKJAutoRefCount<vx::testing::NotingDeviceMap> map(new vx::testing::NotingDeviceMap());
    controller->FillDeviceMap(*map);
    using Row = vx::testing::NotingDeviceMap::MouseRow;
    // The rows come in pairs, a start request (second value 1) and its continue request (second
    // value 2). The third value is the modifier, 4 for Alt in all six. The first tells the button:
    // 0 left, 5 left and middle together, 2 middle.
    const std::vector<Row> expected = {
        {0, 1, 4, 1.0f, 153, 0x9C17E418}, {0, 2, 4, 1.0f, 162, 0xBC17E41C}, {5, 1, 4, 1.0f, 158, 0xBC17E412},
        {5, 2, 4, 1.0f, 167, 0x9C17E415}, {2, 1, 4, 1.0f, 155, 0x5C17E3EB}, {2, 2, 4, 1.0f, 164, 0x1C17E40E},
    };
    EXPECT_EQ(map->mouse, expected);
    // The single key row sends Reset with the empty body type.
    EXPECT_EQ(map->keys,
              (std::vector<vx::testing::NotingDeviceMap::KeyRow>{{kF, 0, 2, 0x0AFC791D, 0x7B256782}}));
}

TEST_F(QVCameraMayaController, DragsNeedAltAndZoomFollowsTheHorizontalMovement) {
    cKJAutoRefCount<cQVCameraMayaController> controller(new cQVCameraMayaController());
    cQVCameraControllerManager* manager = ManagerWith({controller});
    controller->SetCOIOffset(cVector3f(0, 10, 0));

    // Without Alt the left button and the wheel are not bound.
    EXPECT_EQ(Send(manager, {Input::LeftDown(0, 0), Input::Move(0, 0, Input::kLeft),
                             Input::Move(200, 200, Input::kLeft), Input::LeftUp(200, 200), Input::Wheel(120),
                             Input::Move(0, 0, 0)}),
              0);
    EXPECT_FLOAT_EQ(controller->Heading(), 1.275f);
    EXPECT_FLOAT_EQ(controller->Pitch(), 0.145f);
    ExpectNear(controller->COIOffset(), cVector3f(0, 10, 0));

    // With Alt the left button rotates as the mouse camera does.
    Send(manager, {Input::Move(0, 0, Input::kLeft, Input::kAlt),
                   Input::Move(200, 40, Input::kLeft, Input::kAlt), Input::Move(0, 0, 0)});
    // 400 pixels make one unit of angle: 200 / 400 = 0.5 is added to the heading and 40 / 400 =
    // 0.1 to the pitch.
    EXPECT_FLOAT_EQ(controller->Heading(), 1.775f);
    EXPECT_FLOAT_EQ(controller->Pitch(), 0.245f);

    // Left and middle with Alt zoom: 200 pixels right brings the camera 2 units closer; moving up and
    // down changes nothing.
    const uint32_t both = Input::kLeft | Input::kMiddle;
    // No final move without buttons here, so the drag begun at x = 50 stays open for the next two
    // sends.
    Send(manager, {Input::Move(50, 50, both, Input::kAlt), Input::Move(250, 50, both, Input::kAlt)});
    ExpectNear(controller->COIOffset(), cVector3f(0, 8, 0));
    Send(manager, {Input::Move(250, 350, both, Input::kAlt), Input::Move(250, -100, both, Input::kAlt)});
    ExpectNear(controller->COIOffset(), cVector3f(0, 8, 0));
    // Still the same drag, measured from its start and not from the last position: -150 - 50 =
    // -200 pixels is 2 units, added to the 10 the drag began with. Counting from the current 8
    // would give another result than 12.
    Send(manager, {Input::Move(-150, -100, both, Input::kAlt), Input::Move(0, 0, 0)});
    ExpectNear(controller->COIOffset(), cVector3f(0, 12, 0));
    EXPECT_FLOAT_EQ(controller->Heading(), 1.775f) << "zooming leaves the rotation's drag start alone";

    // The middle button with Alt translates.
    Send(manager, {Input::Move(0, 0, Input::kMiddle, Input::kAlt),
                   Input::Move(100, 100, Input::kMiddle, Input::kAlt), Input::Move(0, 0, 0)});
    // 100 pixels make one unit: right adds 1 to x, down takes 1 from z.
    ExpectNear(controller->COIOffset(), cVector3f(1, 12, -1));

    // A zoom request that carries no position is refused.
    EXPECT_FALSE(controller->HandleRequest(nAttributes::kStartZoomMovement.id, 0, cNullEvent()));
    EXPECT_FALSE(
        controller->HandleRequest(nAttributes::kContinueZoomMovement.id, 0, cScalarEventFloat(400.0f)));
    ExpectNear(controller->COIOffset(), cVector3f(1, 12, -1));
}

TEST_F(QVCameraMayaController, FResetsTheViewOncePerKeyDownMessageAndKeepsTheOffset) {
    cKJAutoRefCount<CountingMaya> controller(new CountingMaya());
    cQVCameraControllerManager* manager = ManagerWith({controller});
    // Turns the view away from its defaults: 120 pixels right add 0.3 to the heading, and 80 up
    // take 0.2 from the pitch. The last move, with no button held, ends the drag so that the next
    // turn starts afresh.
    const auto turn = [&] {
        Send(manager, {Input::Move(0, 0, Input::kLeft, Input::kAlt),
                       Input::Move(120, -80, Input::kLeft, Input::kAlt), Input::Move(0, 0, 0)});
    };
    controller->SetCOIOffset(cVector3f(2, 7, 1));
    controller->SetObjectPosition(cVector3f(3, 3, 3));
    turn();
    ASSERT_NE(controller->Heading(), 1.275f);

    const struct Case {
        const char* name;
        cVXMessage message;
        // Resets expected from one message. A repeat count of 3 still gives 1, as the count inside
        // the message is not multiplied out.
        int resets;
    } cases[] = {
        {"the first key-down of a press", Input::KeyDown(kF, 0, 1), 1},
        {"an auto-repeat", Input::KeyDown(kF, 0, 3), 1},
        {"an auto-repeat with the previous-state bit", Input::KeyDown(kF, 0x40000000, 2), 1},
        {"the key-up", Input::KeyUp(kF, 0), 0},
        {"Shift and F", Input::KeyDown(kF, Input::kShift, 1), 0},
        {"another key", Input::KeyDown(71, 0, 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Repeated for each row, since after a reset the view is at its defaults and another reset
        // could not be seen.
        turn();
        controller->resets = 0;
        // The message is reported as handled exactly when it led to a reset, so the key-up, Shift
        // with F and the other key remain free for others.
        EXPECT_EQ(manager->DoMessage(c.message), c.resets != 0);
        EXPECT_EQ(controller->resets, c.resets);
        if (c.resets != 0) {
            EXPECT_FLOAT_EQ(controller->Heading(), 1.275f);
            EXPECT_FLOAT_EQ(controller->Pitch(), 0.145f);
        } else {
            EXPECT_NE(controller->Heading(), 1.275f);
        }
        // Checked in both branches: Reset touches the angles and leaves the offset and the object
        // position as they were set before the loop.
        ExpectNear(controller->COIOffset(), cVector3f(2, 7, 1));
        ExpectNear(controller->ObjectPosition(), cVector3f(3, 3, 3));
    }
}
