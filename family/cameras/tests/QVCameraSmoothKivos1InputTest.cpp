// The smooth camera's requests, key and wheel bindings, accelerator messages and keyboard motion, driven
// through a real manager and its real input device map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "event/tests/VXAttributeTestSupport.h"
#include "family/cameras/QVCameraDefinition.h"
#include "family/cameras/tests/QVCameraSmoothInputTestSupport.h"

namespace {

using namespace nQVSmoothInputTest;
using namespace nVXEvent;
using tKeyRow = vx::testing::NotingDeviceMap::KeyRow;
using tMouseRow = vx::testing::NotingDeviceMap::MouseRow;

// These tests drive one smooth camera in three ways: direct HandleRequest calls, input events sent
// through the manager's device map, and accelerator messages. MakeSmooth builds the camera, and
// Drive makes it current in a manager, without which neither keys nor accelerators reach it. The
// requests change targets, and Update or StopMotion then brings the current values along. The
// expected numbers rest on a shared table of five zoom levels at distances 56, 40, 20, 15 and 10
// and on eight discrete headings, the first at pi/4. StopMotion puts each current value on its
// target, so tests call it to get a settled starting point.
class QVCameraSmoothKivos1Input : public cSmoothInputFixture {};

// Ids of the body types, as the attribute descriptors and the key rows report them: no value for
// the zoom steps, a float for the axes, an unsigned number for the saved positions.
constexpr uint32_t kNull = 0x7B256782;
constexpr uint32_t kFloat = 0xBB22DD17;
constexpr uint32_t kUnsigned = 0x7B22DD0F;

// Notes the repeat acceleration after every ground move that reaches it.
class cAxisSmooth : public tSmooth {
public:
    bool HandleRequest(uint32_t attribute, uint32_t index, const cIEventHeader& body) override {
        const bool handled = tSmooth::HandleRequest(attribute, index, body);
        // The base class has already run, so the value noted is the one this move left behind. It
        // is noted whether or not the request was handled.
        if (attribute == nAttributes::kAxis1.id) {
            accelerations.push_back(RepeatAcceleration());
        }
        return handled;
    }
    std::vector<float> accelerations;

protected:
    // The camera is reference counted and is released through cKJAutoRefCount; the protected
    // destructor keeps a test from deleting it or putting it on the stack.
    ~cAxisSmooth() override = default;
};

TEST_F(QVCameraSmoothKivos1Input, TheMapHoldsTheGenericAttributesAndFifteenRequests) {
    tSmooth* controller = MakeSmooth();
    // 14 generic attributes plus the 15 requests listed below.
    EXPECT_EQ(controller->NumAttributes(), 29u);
    std::vector<uint32_t> expected = vx::testing::Ids(cIQVCameraGenericController::cAttributes::Map());
    ASSERT_EQ(expected.size(), 14u);
    for (uint32_t id : {0xBB6C7808u, 0x3B6C780Fu, 0xDB6600D0u, 0x5C17E3EBu, 0x1C17E40Eu, 0xBC17E412u,
                        0x9C17E415u, 0x9C17E418u, 0xBC17E41Cu, 0xCBC63AABu, 0xCBBD0C23u, 0xCBBD0C3Au,
                        0xEBBD1A55u, 0x4BBD1A98u, 0xEDD2F89Eu}) {
        expected.push_back(id);
    }
    // AttributeIDs is expected in ascending id order, so the appended requests have to be sorted
    // in among the generic ids before the comparison.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(vx::testing::Elements(controller->AttributeIDs()), expected);
    vx::testing::ExpectDescriptor(controller->AttributeInfo(0xBB6C7808),
                                  {0xBB6C7808, "Axis1", 1, kFloat, cAttributeInfo::kRequest, 4});
    // This type id differs from the three constants above: the drag requests carry a pair of
    // integers.
    vx::testing::ExpectDescriptor(
        controller->AttributeInfo(0x9C17E415),
        {0x9C17E415, "ContinueZoomMovement", 1, 0x5B661BFD, cAttributeInfo::kRequest, 4});
    vx::testing::ExpectDescriptor(
        controller->AttributeInfo(0xEDD2F89E),
        {0xEDD2F89E, "RestorePositionWithoutInterpolation", 1, kUnsigned, cAttributeInfo::kRequest, 4});
    vx::testing::ExpectDescriptor(controller->AttributeInfo(0xCBBD0C3A),
                                  {0xCBBD0C3A, "ZoomOutMax", 1, kNull, cAttributeInfo::kRequest, 4});
    EXPECT_EQ(controller->AttributeInfo(0x12345678).id, 0u) << "an unknown id has the empty descriptor";
    // Checked last, when the camera's larger map has been built and used: building it must not add
    // entries to the generic map it starts from.
    EXPECT_EQ(cIQVCameraGenericController::cAttributes::Map().size(), 14u) << "the generic map is its own";
}

TEST_F(QVCameraSmoothKivos1Input, BindsTheKeysInTheirOrderAndTheWheelForEveryModifier) {
    // This map only records the rows it is given, so the bindings can be compared without a
    // manager or any input.
    cKJAutoRefCount<vx::testing::NotingDeviceMap> map(new vx::testing::NotingDeviceMap());
    MakeSmooth()->FillDeviceMap(*map);
    // A row is key, modifier, state, attribute and body type. The attribute is 0 here and is
    // filled in from the next table.
    std::vector<tKeyRow> expected = {
        {187, 0, 2, 0, kNull}, {187, 1, 2, 0, kNull}, {189, 0, 2, 0, kNull}, {189, 1, 2, 0, kNull},
        {107, 0, 2, 0, kNull}, {109, 0, 2, 0, kNull}, {188, 0, 2, 0, kNull}, {190, 0, 2, 0, kNull},
    };
    // Runs parallel to the eight rows above, index by index, so a key added to one table needs its
    // attribute at the same place in the other.
    const uint32_t plainAttributes[] = {nAttributes::kZoomIn.id,     nAttributes::kZoomIn.id,
                                        nAttributes::kZoomOut.id,    nAttributes::kZoomOut.id,
                                        nAttributes::kZoomIn.id,     nAttributes::kZoomOut.id,
                                        nAttributes::kRotateLeft.id, nAttributes::kRotateRight.id};
    for (size_t i = 0; i < expected.size(); ++i) {
        expected[i].attribute = plainAttributes[i];
    }
    // Left and right (37, 39) share Axis1, up and down (38, 40) share Axis2. Each arrow is bound
    // in three states, with and without modifier 1, where the zoom keys have one state; this lets
    // the press, the repeats and the release all reach the camera. That makes 4 x 2 x 3 = 24 rows.
    for (uint32_t key : {37u, 39u, 38u, 40u}) {
        const uint32_t axis = key == 37 || key == 39 ? 0xBB6C7808 : 0x3B6C780F;
        for (uint32_t modifier : {0u, 1u}) {
            for (uint32_t state : {1u, 2u, 4u}) {
                expected.push_back({key, modifier, state, axis, kFloat});
            }
        }
    }
    // Keys 52 to 57 are the digits 4 to 9. Modifier 2 saves, no modifier restores with a glide,
    // and modifier 1 restores at once. The rows come grouped by modifier, not by key, and the
    // comparison below depends on that order.
    for (auto [modifier, attribute] :
         {std::pair{2u, 0xEBBD1A55u}, std::pair{0u, 0x4BBD1A98u}, std::pair{1u, 0xEDD2F89Eu}}) {
        for (uint32_t key = 52; key <= 57; ++key) {
            expected.push_back({key, modifier, 2, attribute, kUnsigned});
        }
    }
    EXPECT_EQ(map->keys, expected);
    std::vector<tMouseRow> wheel;
    // Eight values cover each combination of three modifier bits, so the wheel zooms whatever is
    // held down. The factor 0.008333334 is 1/120, which turns a wheel step of 120 into one drag
    // unit. The fifth field differs for each action and modifier: action 2 with modifier 3 gives 4
    // + (2 + 12) x 9 = 130.
    for (uint32_t modifier = 0; modifier < 8; ++modifier) {
        for (uint32_t action : {1u, 2u}) {
            wheel.push_back({4, action, modifier, 0.008333334f, 4 + (action + modifier * 4) * 9,
                             action == 1 ? 0xBC17E412u : 0x9C17E415u});
        }
    }
    EXPECT_EQ(map->mouse, wheel);
}

TEST_F(QVCameraSmoothKivos1Input, ZoomAndHeadingKeysStepAndStopOrWrapAtTheEnds) {
    tSmooth* controller = MakeSmooth();
    cQVCameraControllerManager* manager = Drive(controller);
    // The level and the heading are both listed before and after, so a row also shows that a zoom
    // key leaves the heading alone and a heading key leaves the level alone.
    struct Case {
        const char* name;
        uint32_t key;
        uint32_t modifiers;
        uint32_t levelBefore;
        uint32_t levelAfter;
        uint32_t headingBefore;
        uint32_t headingAfter;
    };
    // Levels stop at 0 and 4, while headings wrap modulo eight: the comma key adds one, so 7
    // becomes 0, and the period key takes one away, so 0 becomes 7.
    const Case cases[] = {
        {"=", 187, 0, 1, 2, 0, 0},
        {"+ (Shift and =)", 187, Input::kShift, 2, 3, 0, 0},
        {"keypad +", 107, 0, 3, 4, 0, 0},
        {"= at the last level", 187, 0, 4, 4, 0, 0},
        {"keypad + at the last level", 107, 0, 4, 4, 0, 0},
        {"-", 189, 0, 2, 1, 0, 0},
        {"keypad -", 109, 0, 1, 0, 0, 0},
        {"- at level 0", 189, 0, 0, 0, 0, 0},
        {"_ (Shift and -) at level 0", 189, Input::kShift, 0, 0, 0, 0},
        {", from the last heading", 188, 0, 0, 0, 7, 0},
        {",", 188, 0, 0, 0, 3, 4},
        {". from heading 0", 190, 0, 0, 0, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are set anew for each row, so the rows do not depend on one another or on
        // their order.
        controller->SetCurrentZoomLevel(c.levelBefore);
        controller->SetCurrentDiscreteOrientation(c.headingBefore);
        // The answer is 1 even in the rows where nothing changes: a zoom key at the end of its
        // range still counts as handled, unlike the unbound combination below, which answers 0.
        EXPECT_EQ(Send(manager, {Input::KeyDown(c.key, c.modifiers, 1)}), 1);
        EXPECT_EQ(controller->ZoomLevel(), c.levelAfter);
        EXPECT_EQ(controller->OrientationIndex(), c.headingAfter);
    }
    // Control is not bound to the zoom keys.
    controller->SetCurrentZoomLevel(1);
    EXPECT_EQ(Send(manager, {Input::KeyDown(187, Input::kControl, 1)}), 0);
    EXPECT_EQ(controller->ZoomLevel(), 1u);
    // The requests to the ends, and the declared ones the camera does not act on.
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kZoomInMax.id, 0, cNullEvent()));
    EXPECT_EQ(controller->ZoomLevel(), 4u);
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kZoomOutMax.id, 0, cNullEvent()));
    EXPECT_EQ(controller->ZoomLevel(), 0u);
    // Each id is tried with a vector body and with an empty one, which shows that the refusal
    // comes from the id and not from the type of the body.
    for (uint32_t id : {0xDB6600D0u, 0x5C17E3EBu, 0x1C17E40Eu, 0x9C17E418u, 0xCBC63AABu, 0xCCB772E6u}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(controller->HandleRequest(id, 0, cVector2iEvent(nVXNumerics::cVector2i(1, 1))));
        EXPECT_FALSE(controller->HandleRequest(id, 0, cNullEvent()));
    }
}

TEST_F(QVCameraSmoothKivos1Input, HoldingTheRightArrowSlidesFasterOnEveryRepeatUntilItIsReleased) {
    cKJAutoRefCount<cAxisSmooth> made(new cAxisSmooth());
    // Adopt hands back the camera as its base type; the cast is needed to read the accelerations
    // noted by the derived class.
    auto* controller = static_cast<cAxisSmooth*>(Adopt(made, "Live"));
    cQVCameraControllerManager* manager = Drive(controller);
    vx::testing::CameraScene scene;
    // Ground moves need a viewer with at least one view, because the step is scaled by the field
    // of view; without one the arrows would change nothing.
    scene.viewer->SetNumberOfViews(1);
    scene.viewer->SetFieldOfView(0, 0.5f);
    manager->SetUpdateTarget(scene.viewer);
    controller->SetTracking(true);
    // Target and current are set together so that no glide is pending and the step is computed
    // from a distance of exactly 40.
    controller->DistanceLerp().SetTarget(40.0f);
    controller->DistanceLerp().SetCurrent(40.0f);
    controller->COILerp().SetTarget(cVector3f(1.0f, 2.0f, 0.0f));
    controller->COILerp().SetCurrent(cVector3f(1.0f, 2.0f, 0.0f));
    const float h = controller->CurrentHeading();

    // The first key-down of a press is both the press and a down.
    EXPECT_EQ(Send(manager, {Input::KeyDown(39, 0, 1)}), 1);
    // One key event yields two Axis1 requests. The acceleration starts at 1 and grows by 1 with
    // each of them, hence 2 and then 3.
    EXPECT_EQ(controller->accelerations, (std::vector<float>{2.0f, 3.0f}));
    EXPECT_FALSE(controller->Tracking());
    // Axis1 with -1 moves the COI sideways by distance x 0.002 x sqrt(30 x fov) x the acceleration.
    const float step = 40.0f * 0.002f * std::sqrt(30.0f * 0.5f) * 3.0f;
    // The direction is a unit vector in the ground plane at right angles to (cos h, sin h), so the
    // height stays at 0. The step is about 0.93, for the second request alone: its target replaces
    // that of the first, where adding both would give about 1.55.
    const cVector3f expected =
        cVector3f(1.0f, 2.0f, 0.0f) + cVector3f(-std::sin(h), std::cos(h), 0.0f) * step;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(controller->DesiredSubject()[k], expected[k], 1e-5f) << k;
    }
    // Each repeated key-down sends a single request, so the list grows by 4 and 5 only.
    Send(manager, {Input::KeyDown(39, 0, 2), Input::KeyDown(39, 0, 3)});
    EXPECT_EQ(controller->accelerations, (std::vector<float>{2.0f, 3.0f, 4.0f, 5.0f}));
    // Brings the centre of interest onto its target, so that any movement caused by the release
    // would show as a difference from the resting point.
    controller->StopMotion();
    const cVector3f resting = controller->CurrentSubject();
    EXPECT_EQ(Send(manager, {Input::KeyUp(39, 0)}), 1);
    EXPECT_EQ(controller->accelerations.back(), 1.0f) << "the release resets the acceleration";
    EXPECT_EQ(controller->DesiredSubject(), resting) << "the release moves nothing";
    // The scene is local to this test while the fixture keeps the manager, so the viewer has to be
    // detached before the scene goes away.
    manager->SetUpdateTarget(nullptr);
}

TEST_F(QVCameraSmoothKivos1Input, GroundMovesWithoutAViewerWithViewsChangeNothing) {
    tSmooth* controller = MakeSmooth();
    cQVCameraControllerManager* manager = Drive(controller);
    vx::testing::CameraScene scene;
    scene.viewer->SetNumberOfViews(0);
    // The casts give both list entries the same type, which the loop needs to deduce its list. The
    // two entries are the two ways to have no view to scale a step by.
    for (nVXSceneGraph::cIViewerRefNode* viewer :
         {static_cast<nVXSceneGraph::cIViewerRefNode*>(nullptr),
          static_cast<nVXSceneGraph::cIViewerRefNode*>(scene.viewer)}) {
        SCOPED_TRACE(viewer == nullptr ? "no update target" : "a viewer without views");
        manager->SetUpdateTarget(viewer);
        // A ground move that takes effect ends tracking, so tracking is switched on first and must
        // still be on at the end of the pass.
        controller->SetTracking(true);
        controller->COILerp().SetTarget(cVector3f(3.0f, 4.0f, 5.0f));
        // The requests answer true although nothing moves: their bodies have the right type, and
        // the lack of a view is not a refusal.
        EXPECT_TRUE(controller->HandleRequest(nAttributes::kAxis1.id, 0, cScalarEventFloat(-1.0f)));
        EXPECT_TRUE(controller->HandleRequest(nAttributes::kAxis2.id, 0, cScalarEventFloat(2.0f)));
        EXPECT_TRUE(controller->HandleRequest(nAttributes::kMoveToRelative.id, 0,
                                              cVector3fEvent(cVector3f(10.0f, 10.0f, 0.0f))));
        EXPECT_EQ(controller->DesiredSubject(), cVector3f(3.0f, 4.0f, 5.0f));
        EXPECT_EQ(controller->SubjectVelocity(), cVector3f(0.0f));
        EXPECT_EQ(controller->RepeatAcceleration(), 1.0f);
        EXPECT_TRUE(controller->Tracking());
    }
    manager->SetUpdateTarget(nullptr);
    // Bodies of another type are refused.
    EXPECT_FALSE(controller->HandleRequest(nAttributes::kAxis1.id, 0, cNullEvent()));
    // MoveTo wants a three-part vector, and SavePosition an unsigned key code: 52.0f as a float is
    // refused even though 52 is a bound digit.
    EXPECT_FALSE(controller->HandleRequest(nAttributes::kMoveTo.id, 0, cScalarEventFloat(1.0f)));
    EXPECT_FALSE(controller->HandleRequest(nAttributes::kContinueZoomMovement.id, 0, cNullEvent()));
    EXPECT_FALSE(controller->HandleRequest(nAttributes::kSavePosition.id, 0, cScalarEventFloat(52.0f)));
}

TEST_F(QVCameraSmoothKivos1Input, TheWheelZoomsFreelyAndTheZoomKeysReturnToTheLevels) {
    tSmooth* controller = MakeSmooth();
    cQVCameraControllerManager* manager = Drive(controller);
    controller->SetCurrentZoomLevel(1);
    // The distances worked out below hold only for this scaling, so the test stops here if it
    // differs.
    ASSERT_EQ(controller->WheelScaling(), 2.0f);
    EXPECT_EQ(Send(manager, {Input::Wheel(120)}), 1);
    // 40 - (40 + 10) x 2 x 1 / 50: levels 0 and 1 are farther than 38, level 2 is not.
    EXPECT_EQ(controller->ContinuousDistance(), 38.0f);
    EXPECT_EQ(controller->ZoomLevel(), 2u);
    EXPECT_TRUE(controller->ContinuousZoom());
    // An update with no elapsed time hands the free distance to the glide as its target without
    // moving the camera.
    controller->Update(0, nullptr);
    EXPECT_EQ(controller->DistanceLerp().Target(), 38.0f);

    // From 38 the next nearer level is 2, at 20, which the wheel has already selected. Zooming in
    // therefore keeps the index and only leaves free zoom; a step to level 3 would skip a level.
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kZoomIn.id, 0, cNullEvent()));
    EXPECT_EQ(controller->ZoomLevel(), 2u);
    EXPECT_FALSE(controller->ContinuousZoom());
    controller->Update(0, nullptr);
    EXPECT_EQ(controller->DistanceLerp().Target(), 20.0f);

    // The same wheel step, then ZoomOut instead.
    controller->SetCurrentZoomLevel(1);
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kStartZoomMovement.id, 0,
                                          cVector2iEvent(nVXNumerics::cVector2i(0, 5))));
    // The drag remembers the last vertical position, so going from 5 to 6 is one unit, the same as
    // the wheel step of 120 above.
    EXPECT_EQ(controller->ZoomDragLast(), 5);
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kContinueZoomMovement.id, 0,
                                          cVector2iEvent(nVXNumerics::cVector2i(0, 6))));
    EXPECT_EQ(controller->ContinuousDistance(), 38.0f);
    // Zooming out from 38 goes from level 2 to level 1, at 40, the next farther level.
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kZoomOut.id, 0, cNullEvent()));
    EXPECT_EQ(controller->ZoomLevel(), 1u);
    EXPECT_FALSE(controller->ContinuousZoom());
    controller->Update(0, nullptr);
    EXPECT_EQ(controller->DistanceLerp().Target(), 40.0f);
    // A long drag stops at the nearest level's distance.
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kContinueZoomMovement.id, 0,
                                          cVector2iEvent(nVXNumerics::cVector2i(0, 1000))));
    // One unit took 2 off the distance at 40, so a drag of this length would go far past zero if
    // it were not held at level 4's distance.
    EXPECT_EQ(controller->ContinuousDistance(), 10.0f);
    EXPECT_EQ(controller->ZoomLevel(), 4u);
}

TEST_F(QVCameraSmoothKivos1Input, DragRotationTurnsAtMostThreeRadiansAndKeepsTheLargerMovement) {
    tSmooth* controller = MakeSmooth();
    // The pair is a movement and not a position: after (2000, 0), the call with (10, 20) still
    // counts as 10 across and 20 down.
    const auto rotate = [&](int32_t x, int32_t y) {
        EXPECT_TRUE(controller->HandleRequest(nAttributes::kContinueRotMovement.id, 0,
                                              cVector2iEvent(nVXNumerics::cVector2i(x, y))));
    };
    const float start = controller->CurrentHeading();
    rotate(2000, 0);
    // A unit across turns by 0.003 radians, so 2000 would give 6 and is cut to 3. Starting at pi/4
    // the result is about -2.21, and one full turn is added to bring it back above zero, to about
    // 4.07.
    const float turned = start - 3.0f + 2.0f * 3.14159265f;
    EXPECT_NEAR(controller->DesiredHeading(), turned, 1e-5f) << "3 radians, not 6";
    EXPECT_TRUE(controller->FreeHeading());
    // The first heading not below pi/4 - 3 (negative) is heading 0.
    EXPECT_EQ(controller->OrientationIndex(), 0u);
    controller->Update(0, nullptr);
    EXPECT_NEAR(controller->DesiredHeading(), turned, 1e-5f) << "a free heading is left alone";

    controller->StopMotion();
    const float heading = controller->CurrentHeading();
    rotate(10, 20);
    EXPECT_EQ(controller->DesiredHeading(), heading) << "the smaller horizontal movement is dropped";
    // A unit down takes 0.005 off the pitch blend: 0.5 - 20 x 0.005 = 0.4.
    EXPECT_FLOAT_EQ(controller->PitchBlendLerp().Target(), 0.4f);
    controller->StopMotion();
    rotate(-20, 10);
    // 20 units to the left add 20 x 0.003 = 0.06 radians.
    EXPECT_NEAR(controller->DesiredHeading(), heading + 0.06f, 1e-5f);
    EXPECT_FLOAT_EQ(controller->PitchBlendLerp().Target(), 0.4f)
        << "the smaller vertical movement is dropped";
    rotate(0, -1000);
    EXPECT_EQ(controller->PitchBlendLerp().Target(), 1.0f) << "the pitch blend stops at 1";
    controller->StopMotion();
    // On a tie neither movement is dropped: the pitch blend falls by 7 x 0.005 = 0.035 from 1, and
    // the heading gains 7 x 0.003 = 0.021.
    rotate(-7, 7);
    EXPECT_FLOAT_EQ(controller->PitchBlendLerp().Target(), 0.965f) << "equal movements do both";
    EXPECT_NEAR(controller->DesiredHeading(), heading + 0.06f + 0.021f, 1e-5f);
}

TEST_F(QVCameraSmoothKivos1Input, AcceleratorMessagesRampTheKeyboardMotionOnlyWhileActive) {
    tSmooth* controller = MakeSmooth();
    cQVCameraSpec definition;
    // The speed multiplies the number sent with a translation message, so a count of 4 becomes 2.
    definition.mNamedParams[QVCameraParamKey("keyboardtranslationspeed")] = 0.5f;
    controller->SetCameraSpec(definition);
    Accelerate(0x6D41F7AB);
    EXPECT_EQ(controller->KeyZoomLerp().Target(), 0.0f) << "not yet current: no accelerator arrives";
    Drive(controller);
    struct Case {
        uint32_t type;
        uint32_t data1;
        float zoom;
        float rotation;
        cVector3f translation;
    };
    // The rows build on each other and have to stay in this order, since each expects the targets
    // left by the rows before it. A start message sets its ramp to 5 or -5 and the stop message
    // puts it back to 0. Translation axes stop independently: after x and y are both running,
    // stopping x leaves y alone. The count is unsigned, so 0xFFFFFFFF is 4294967295 and not -1.
    // The last row is an unknown message and changes nothing.
    const Case cases[] = {
        {0x6D41F7AB, 0, 5.0f, 0.0f, cVector3f(0.0f)},
        {0xED409660, 0, 0.0f, 0.0f, cVector3f(0.0f)},
        {0xAD41F8D8, 0, -5.0f, 0.0f, cVector3f(0.0f)},
        {0xED40965A, 0, 0.0f, 0.0f, cVector3f(0.0f)},
        {0x0CA29915, 0, 0.0f, -5.0f, cVector3f(0.0f)},
        {0x0CA29916, 0, 0.0f, 0.0f, cVector3f(0.0f)},
        {0x4CA2991E, 0, 0.0f, 5.0f, cVector3f(0.0f)},
        {0x4CA2991F, 0, 0.0f, 0.0f, cVector3f(0.0f)},
        {0x4CA2994F, 4, 0.0f, 0.0f, cVector3f(-2.0f, 0.0f, 0.0f)},
        {0xACA299BB, 0xFFFFFFFF, 0.0f, 0.0f, cVector3f(-2.0f, -0.5f * 4294967295.0f, 0.0f)},
        {0x4CA29940, 0, 0.0f, 0.0f, cVector3f(0.0f, -0.5f * 4294967295.0f, 0.0f)},
        {0x2CA299BE, 0, 0.0f, 0.0f, cVector3f(0.0f)},
        {0x8CA29985, 2, 0.0f, 0.0f, cVector3f(1.0f, 0.0f, 0.0f)},
        {0x2CA299BD, 6, 0.0f, 0.0f, cVector3f(1.0f, 3.0f, 0.0f)},
        {0x8CA29986, 0, 0.0f, 0.0f, cVector3f(0.0f, 3.0f, 0.0f)},
        {0xACA299BC, 0, 0.0f, 0.0f, cVector3f(0.0f)},
        {0x12345678, 9, 0.0f, 0.0f, cVector3f(0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type));
        Accelerate(c.type, c.data1);
        EXPECT_EQ(controller->KeyZoomLerp().Target(), c.zoom);
        EXPECT_EQ(controller->KeyRotationLerp().Target(), c.rotation);
        EXPECT_EQ(controller->KeyTranslationLerp().Target(), c.translation);
    }
    Accelerate(0xCCA298C4);
    // The first message steps in from level 0; after the second the level is 2, and the other
    // message steps back out to 1.
    EXPECT_EQ(controller->ZoomLevel(), 1u);
    Accelerate(0xCCA298C4);
    Accelerate(0x2CA298E9);
    EXPECT_EQ(controller->ZoomLevel(), 1u);
    // Position 0 of the message is the digit 4, the saved position 1.
    Accelerate(0xACA2982A, 0);
    EXPECT_TRUE(controller->SavedPosition(1).mValid);
    // Moving to another level first makes the restore visible. Both restore messages are expected
    // to bring back level 1.
    controller->SetCurrentZoomLevel(4);
    Accelerate(0xCCA29895, 0);
    EXPECT_EQ(controller->ZoomLevel(), 1u);
    controller->SetCurrentZoomLevel(4);
    Accelerate(0x6DD2FA03, 0);
    EXPECT_EQ(controller->ZoomLevel(), 1u);
}

TEST_F(QVCameraSmoothKivos1Input, HeldRampsTurnAndZoomTheCameraEveryTick) {
    tSmooth* controller = MakeSmooth();
    Drive(controller);
    controller->SetCurrentZoomLevel(1);
    // The update passes level 1's distance to the glide and StopMotion completes it, so later
    // changes of heading and distance come from the ramps alone.
    controller->Update(0, nullptr);
    controller->StopMotion();
    const float heading = controller->CurrentHeading();
    Accelerate(0x4CA2991E);
    // The ramp climbs from 0 by (5 - v) x 50 / 50 / 20 per tick of 50 ms: below 1 the drag rounds to 0.
    std::vector<float> ramp;
    for (int tick = 0; tick < 8; ++tick) {
        controller->Update(50, nullptr);
        ramp.push_back(controller->KeyRotationLerp().Current());
    }
    // After n ticks the ramp is 5 x (1 - 0.95^n): about 0.93 after four, 1.13 after five and 1.68
    // after eight. Fewer than five ticks would leave the heading as it was.
    EXPECT_GT(ramp.back(), 1.0f);
    EXPECT_LT(ramp.back(), 5.0f);
    EXPECT_TRUE(controller->FreeHeading()) << "the ramp turned the camera";
    EXPECT_LT(std::fabs(controller->DesiredHeading() - heading), 0.2f);
    EXPECT_NE(controller->DesiredHeading(), heading);

    // The rotation ramp has not been stopped, so both ramps run together from here on.
    Accelerate(0x6D41F7AB);
    for (int tick = 0; tick < 8; ++tick) {
        controller->Update(50, nullptr);
    }
    EXPECT_TRUE(controller->ContinuousZoom()) << "the zoom ramp drags along the curve";
    EXPECT_LT(controller->ContinuousDistance(), 40.0f);
    // A scaling left changed by the ramp would alter the size of the user's next wheel step.
    EXPECT_EQ(controller->WheelScaling(), 2.0f) << "the wheel scaling is restored after each tick";
}

TEST_F(QVCameraSmoothKivos1Input, AModalWindowStopsHeldRampsEveryTickUntilItEnds) {
    tSmooth* controller = MakeSmooth();
    Drive(controller);
    SendFirst(0x62BA7B42);
    ASSERT_TRUE(controller->ModalBlock());
    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        // The ramps are started again on each pass, which shows that every update during the modal
        // state clears them and not just the first.
        Accelerate(0x4CA2991E);
        Accelerate(0x6D41F7AB);
        controller->KeyTranslationLerp().SetTarget(cVector3f(3.0f, 0.0f, 0.0f));
        controller->Update(50, nullptr);
        EXPECT_EQ(controller->KeyRotationLerp().Current(), 0.0f);
        EXPECT_EQ(controller->KeyRotationLerp().Target(), 0.0f);
        EXPECT_EQ(controller->KeyZoomLerp().Current(), 0.0f);
        EXPECT_EQ(controller->KeyTranslationLerp().Target(), cVector3f(0.0f));
        EXPECT_EQ(controller->SubjectVelocity(), cVector3f(0.0f));
        // The flags show that the ramps were cleared before they could turn or zoom the camera,
        // not after one last step.
        EXPECT_FALSE(controller->FreeHeading());
        EXPECT_FALSE(controller->ContinuousZoom());
    }
    SendFirst(0x62BA7B43);
    EXPECT_FALSE(controller->ModalBlock());
    // The earlier targets were wiped, so motion begins again only with a new message; one tick of
    // 50 ms then takes the ramp from 0 to 0.25.
    Accelerate(0x4CA2991E);
    controller->Update(50, nullptr);
    EXPECT_GT(controller->KeyRotationLerp().Current(), 0.0f);
}

TEST_F(QVCameraSmoothKivos1Input, MoveRequestsOrientAndHeadingOffsets) {
    tSmooth* controller = MakeSmooth();
    controller->SetTracking(true);
    // The first COI target is taken at once; later ones glide.
    controller->COILerp().SetTarget(cVector3f(0.0f));
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kMoveTo.id, 0, cVector3fEvent(cVector3f(1, 2, 3))));
    EXPECT_FALSE(controller->Tracking());
    EXPECT_EQ(controller->DesiredSubject(), cVector3f(1, 2, 3));
    EXPECT_EQ(controller->CurrentSubject(), cVector3f(0.0f)) << "MoveTo glides";
    // Leaves a heading glide pending, to show that the immediate move completes the other
    // quantities as well as the position.
    controller->HeadingLerp().SetTarget(1.0f);
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kMoveToImmediateAndStopMotion.id, 0,
                                          cVector3fEvent(cVector3f(4, 5, 6))));
    EXPECT_EQ(controller->CurrentSubject(), cVector3f(4, 5, 6));
    EXPECT_EQ(controller->CurrentHeading(), 1.0f) << "and every quantity stops";
    // 0.6 and 0.8 form a vector of length 1, so the values read back are the same whether or not
    // the camera normalizes it.
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kOrientRelative.id, 0,
                                          cVector4fEvent(nVXNumerics::cVector4f(0.0f, 0.0f, 0.6f, 0.8f))));
    EXPECT_EQ(controller->ExtraOrientation()[2], 0.6f);
    EXPECT_EQ(controller->ExtraOrientation()[3], 0.8f);

    EXPECT_TRUE(controller->HandleRequest(nAttributes::kContHeadingRelative.id, 0, cScalarEventFloat(0.5f)));
    EXPECT_EQ(controller->HeadingOffset(), 0.5f);
    // A new turn folds the last offset into the heading.
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kStartHeadingRelative.id, 0, cScalarEventFloat(6.0f)));
    // The old offset goes into both the target and the current heading, 1.0 + 0.5 = 1.5, so the
    // turn does not start a glide. The new offset replaces the old one: it is 6.0, not 6.5.
    EXPECT_FLOAT_EQ(controller->DesiredHeading(), 1.5f);
    EXPECT_FLOAT_EQ(controller->CurrentHeading(), 1.5f);
    EXPECT_EQ(controller->HeadingOffset(), 6.0f);
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kStartHeadingRelative.id, 0, cScalarEventFloat(0.0f)));
    EXPECT_NEAR(controller->DesiredHeading(), 7.5f - 2.0f * 3.14159265f, 1e-5f) << "wrapped";
}

} // namespace
