/*
 * Tests the mouse camera from its attribute table to the place where it puts a viewer. Window
 * messages pass through a manager and its device map, become drag or zoom requests, and change
 * heading, pitch and the offset from the centre of interest; Update then turns these into the
 * viewer's transform. Angles count in half turns, so 0.5 is a quarter turn. Framing tests use a
 * fixture of their own, because they need geometry on a real device, while the others do with the
 * scene fixture. Positions are compared with a tolerance, stored defaults mostly exactly.
 */
#include "family/cameras/QVCameraMouseController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "event/tests/VXAttributeTestSupport.h"
#include "event/tests/VXEventTestSupport.h"
#include "family/cameras/QVCameraDefinition.h"
#include "family/cameras/QVCameraMayaController.h"
#include "family/cameras/QVCameraAnimatedController.h"
#include "family/cameras/tests/QVCameraGraphicsHost.h"
#include "family/cameras/tests/QVCameraSceneTestSupport.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/util/KJSceneGraphBranchTransforms.h"

using namespace nVXEvent;
using nVXNumerics::cVector3f;
using vx::testing::Descriptor;
using vx::testing::EventTrace;
using vx::testing::Input;

namespace {

using QVCameraMouseController = vx::testing::CameraSceneFixture;
using tController = cKJAutoRefCount<cQVCameraMouseController>;

constexpr cAttributeInfo::tType kRequest = cAttributeInfo::kRequest;
constexpr cAttributeInfo::tType kNote = cAttributeInfo::kNotification;
constexpr uint32_t kNullBody = 0x7B256782;
constexpr uint32_t kVector3Body = 0x7B5B330C;
constexpr uint32_t kVector4Body = 0x5B5B331A;
constexpr uint32_t kFloatBody = 0xBB22DD17;
constexpr uint32_t kPositionBody = 0x5B661BFD;

// 1.2 x sqrt(12) and 1.2 x sqrt(3).
constexpr float kFramedUnitBox = 4.1569219f;
constexpr float kFramedEmpty = 2.0784610f;

void ExpectNear(const cVector3f& got, const cVector3f& want, float tolerance = 1e-5f) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], want[k], tolerance) << "component " << k;
    }
}

void ExpectIdentity(const nVXNumerics::cQuaternionf& q) {
    EXPECT_NEAR(q[0], 0.0f, 1e-6f);
    EXPECT_NEAR(q[1], 0.0f, 1e-6f);
    EXPECT_NEAR(q[2], 0.0f, 1e-6f);
    // A quaternion and its negative describe the same rotation, so a scalar part of -1 passes as
    // the identity too.
    EXPECT_NEAR(std::fabs(q[3]), 1.0f, 1e-6f);
}

// Framing needs geometry built on a real device, whose bounds the shape reference nodes take: the tests
// run on the program's graphics host under xvfb-run.
class QVCameraMouseFraming : public ::testing::Test {
protected:
    void SetUp() override {
        // The static makes this happen once for the program. SetUp runs for each test, and the
        // geometry director must not be chained again each time.
        static const bool sChained = [] {
            static vx::testing::CameraGeometryDirector sGeometry;
            KJGetCOMDllDirector()->AddDirector(&sGeometry);
            return true;
        }();
        (void)sChained;
        // The first framing test starts the graphics host here. The assertion ends SetUp early, so
        // the lines below can count on a framework.
        ASSERT_TRUE(nQVCameraGraphicsTest::Host().ready)
            << "no display or device: run the tests under xvfb-run";
        KJSetFramework(nQVCameraGraphicsTest::Host().framework);
        // Comes after the framework is set: service pointers cached from a fixture with another
        // framework would otherwise still be used.
        KJ::ResetServiceCaches();
        // Moved nodes mark their branch for a new bound through the partitioning support.
        nVXSceneGraph::InstallPartitioningSupport();
    }
    void TearDown() override {
        // Takes out the process-wide hook that SetUp installed, so it does not reach tests of
        // other fixtures.
        nVXSceneGraph::SetSpatialUpdate(nullptr);
        KJ::ResetServiceCaches();
    }
};

tController NewController() {
    return tController(new cQVCameraMouseController());
}

} // namespace

TEST_F(QVCameraMouseController, ConstructionResetsAndTheMapHoldsTwentyOneAttributes) {
    cKJAutoRefCount<cIQVCameraGenericController> made;
    // Made by class id through COM, which checks the registration as well as the constructor.
    ASSERT_TRUE(VXCOM()->GetClassObject(0x8AF06940, cIQVCameraGenericController::kIID, made.AsPPVoidParam()));
    auto* controller =
        dynamic_cast<cQVCameraMouseController*>(static_cast<cIQVCameraGenericController*>(made));
    ASSERT_NE(controller, nullptr);
    EXPECT_FLOAT_EQ(controller->Heading(), 1.275f);
    EXPECT_FLOAT_EQ(controller->Pitch(), 0.145f);
    EXPECT_EQ(controller->FieldOfViewDegrees(), 60.0f);
    EXPECT_EQ(controller->NearClip(), 1.0f);
    EXPECT_EQ(controller->FarClip(), 100.0f);
    EXPECT_EQ(controller->ObjectPositionLerp().mDuration, 5u);
    EXPECT_EQ(controller->ObjectPositionLerp().mMinimumStep, 0.01f);
    // Kept beside the plain step as its square, 0.01 x 0.01 = 0.0001; the two have to change
    // together.
    EXPECT_FLOAT_EQ(controller->ObjectPositionLerp().mMinimumSquaredStep, 0.0001f);
    EXPECT_EQ(controller->COIOffset(), cVector3f(0.0f));
    EXPECT_EQ(controller->ObjectPosition(), cVector3f(0.0f));

    // Ascending ids, written out from the camera tables.
    const std::vector<Descriptor> rows = {
        {0x1B637482, "MouseEvent", 1, 0xFB637610, kNote, 4},
        {0x1C17E40E, "ContinueTransMovement", 1, kPositionBody, kRequest, 4},
        {0x2C851DF7, "OrientRelative", 1, kVector4Body, kRequest, 4},
        vx::testing::kConnectionChangedRow,
        {0x5C17E3EB, "StartTransMovement", 1, kPositionBody, kRequest, 4},
        {0x6C8FFFA9, "ContHeadingRelative", 1, kFloatBody, kRequest, 4},
        {0x7B65FB6B, "ZoomOut", 1, kNullBody, kRequest, 4},
        {0x8C8EA211, "StartHeadingRelative", 1, kFloatBody, kRequest, 4},
        {0x9B65FB1F, "ZoomIn", 1, kNullBody, kRequest, 4},
        {0x9B66110A, "MoveToRelative", 1, kVector3Body, kRequest, 4},
        {0x9C17E415, "ContinueZoomMovement", 1, kPositionBody, kRequest, 4},
        {0x9C17E418, "StartRotMovement", 1, kPositionBody, kRequest, 4},
        {0xBB661105, "MoveTo", 1, kVector3Body, kRequest, 4},
        {0xBB661106, "MoveToImmediateAndStopMotion", 1, kVector3Body, kRequest, 4},
        {0xBC17E412, "StartZoomMovement", 1, kPositionBody, kRequest, 4},
        {0xBC17E41C, "ContinueRotMovement", 1, kPositionBody, kRequest, 4},
        {0xBCF566D5, "RotateRight", 1, kNullBody, kRequest, 4},
        {0xCCB772E6, "Orient", 1, kVector4Body, kRequest, 4},
        vx::testing::kAttributeInfosUpdatedRow,
        {0xEB0EC49A, "ViewerUpdated", 1, kNullBody, kNote, 12},
        {0xFCF566CD, "RotateLeft", 1, kNullBody, kRequest, 4},
    };
    // The map is compared as a whole and in order, so a new attribute needs its row here at the
    // place its id gives it.
    vx::testing::ExpectMaps({{"mouse controller", &cQVCameraMouseController::cAttributes::Map(), rows}});
    EXPECT_EQ(controller->NumAttributes(), 21u);
    EXPECT_EQ(vx::testing::Elements(controller->AttributeIDs()), vx::testing::Ids(rows));
    vx::testing::ExpectDescriptor(controller->AttributeInfo(0x1B637482), rows[0]);
    // An id of 0 is the mark of a descriptor that was not found.
    EXPECT_EQ(controller->AttributeInfo(0x0AFC791D).id, 0u) << "Reset is the orbit camera's";
    // The canvas's own descriptor keeps its direction.
    EXPECT_EQ(nAttributes::kMouseEvent.flags, 8u);
}

TEST_F(QVCameraMouseController, TheScriptsTypesMakeTheThreeControllers) {
    vx::testing::TempDir folder;
    const std::string path = folder / "cameras.txt";
    {
        // The inner block closes the file before the manager opens the same path, so that the
        // buffered text is on disk by then.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // The clip line follows the first camera and belongs to it; the other two have no
        // settings.
        std::fputs("camera Preview Mouse\nclip (0.5) (250)\ncamera Tool Maya\ncamera Film Animated\n", file);
        std::fclose(file);
    }
    cKJAutoRefCount<cQVCameraControllerManager> manager = MakeManager();
    manager->SetConfigPath(cKJString(path.c_str()));
    ASSERT_EQ(manager->NumControllers(), 3u);
    auto* preview = dynamic_cast<cQVCameraMouseController*>(manager->Controller(0));
    ASSERT_NE(preview, nullptr);
    // The cast above would accept a derived class as well, so this one rules out the orbit camera.
    EXPECT_EQ(dynamic_cast<cQVCameraMayaController*>(manager->Controller(0)), nullptr);
    EXPECT_STREQ(preview->Name(), "Preview");
    EXPECT_EQ(preview->NearClip(), 0.5f) << "the definition's first clips";
    EXPECT_EQ(preview->FarClip(), 250.0f);
    EXPECT_NE(dynamic_cast<cQVCameraMayaController*>(manager->Controller(1)), nullptr);
    void* animated = nullptr;
    // The animated controller is recognised by its interface. The successful query added a
    // reference, which the next line gives back.
    ASSERT_TRUE(manager->Controller(2)->QueryInterface(cIQVCameraAnimatedController::kIID, &animated));
    static_cast<cIQVCameraAnimatedController*>(animated)->Release();
    EXPECT_EQ(manager->CurrentControllerIndex(), 0);
    TearDownManager(*manager);
}

TEST_F(QVCameraMouseFraming, FramesTheBoxOfTheViewersSceneAndEasesLaterFramings) {
    vx::testing::CameraScene scene;
    // Centre (0, 0, 1) and sides of 2, hence the target and the distance of 1.2 x 3.4641 = 4.1569
    // expected below.
    nVXSceneGraph::cShapeRefNode* box =
        scene.AddBox(nVXCompGeom::cPoint(-1, -1, 0), nVXCompGeom::cPoint(1, 1, 2));
    tController controller = NewController();
    controller->OnUpdateTargetSet(scene.viewer);

    ExpectNear(controller->ObjectPositionLerp().mTarget, cVector3f(0, 0, 1));
    // The first target is taken at once.
    ExpectNear(controller->ObjectPosition(), cVector3f(0, 0, 1));
    ExpectNear(controller->COIOffset(), cVector3f(0, kFramedUnitBox, 0));
    // Framing also sets the view angles, in half turns: 0.19444443 is 35 degrees and, below,
    // 1.1388888 is 205.
    EXPECT_EQ(controller->Pitch(), 0.19444443f);
    EXPECT_EQ(controller->Heading(), 1.1388888f);

    // The box moves two units along x: the new centre is eased toward, period 5.
    box->SetTranslation(cVector3f(2, 0, 0));
    // A later framing moves just the target. The position follows in Update, which is why it still
    // reads (0, 0, 1) before that call.
    controller->OnUpdateTargetSet(scene.viewer);
    ExpectNear(controller->ObjectPositionLerp().mTarget, cVector3f(2, 0, 1));
    ExpectNear(controller->ObjectPosition(), cVector3f(0, 0, 1));
    // Easing goes on without a viewer. The x distance is 2, and a fifth of it is 0.4.
    controller->Update(50, nullptr);
    // A fifth of the way in 50 ms.
    ExpectNear(controller->ObjectPosition(), cVector3f(0.4f, 0, 1));
    ExpectNear(controller->COI(), cVector3f(0.4f, 0, 1));

    // Null changes nothing.
    controller->OnUpdateTargetSet(nullptr);
    ExpectNear(controller->ObjectPositionLerp().mTarget, cVector3f(2, 0, 1));

    // A position set before the first framing counts as the first: the framing is eased toward.
    tController placed = NewController();
    // Marks the position as already given, so the framing after it is treated as a later one and
    // does not make the view jump.
    placed->SetObjectPosition(cVector3f(5, 5, 5));
    placed->OnUpdateTargetSet(scene.viewer);
    ExpectNear(placed->ObjectPositionLerp().mTarget, cVector3f(2, 0, 1));
    ExpectNear(placed->ObjectPosition(), cVector3f(5, 5, 5));
    // And a desired position given first is taken at once.
    tController desired = NewController();
    desired->SetDesiredObjectPosition(cVector3f(-1, 0, 0));
    ExpectNear(desired->ObjectPosition(), cVector3f(-1, 0, 0));
    // The second desired position becomes the target, and without an Update the position stays at
    // the first.
    desired->SetDesiredObjectPosition(cVector3f(1, 0, 0));
    ExpectNear(desired->ObjectPosition(), cVector3f(-1, 0, 0));
}

TEST_F(QVCameraMouseFraming, ScenesThatGiveNoFiniteBoxAreFramedAsAUnitBoxAtTheOrigin) {
    // Close to the largest float, about 3.4e38. One such coordinate is still finite, but the
    // distance between +3e38 and -3e38 is 6e38 and overflows, and so does the square of a single
    // one in the diagonal.
    const float huge = 3.0e38f;
    const float infinity = std::numeric_limits<float>::infinity();
    const struct Case {
        const char* name;
        std::vector<cVector3f> boxes;
        bool shapeless;
        // Tells whether the walk alone finds a box. It differs between the rows although the
        // framing ends in the same fallback for each: the two rows with true have a box, but one
        // whose size or diagonal is not finite.
        bool expectFound;
    } cases[] = {
        {"nothing renderable", {}, true, false},
        {"a box at infinity", {cVector3f(infinity, 0, 0)}, false, false},
        {"boxes too far apart for a finite size",
         {cVector3f(huge, 0, 0), cVector3f(-huge, 0, 0)},
         false,
         true},
        {"a diagonal too long for a float", {cVector3f(huge, huge, huge), cVector3f(0, 0, 0)}, false, true},
        {"a box at NaN", {cVector3f(std::nanf(""), 0, 0)}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vx::testing::CameraScene scene;
        // With one view the viewer gets placed by Update, which the last checks depend on.
        scene.viewer->SetNumberOfViews(1);
        if (c.shapeless) {
            scene.AddEmptyNode();
        }
        for (const cVector3f& at : c.boxes) {
            scene.AddBox(nVXCompGeom::cPoint(-1, -1, -1), nVXCompGeom::cPoint(1, 1, 1), at);
        }
        // The walk finds the boxes at finite places; those at infinity or NaN come out of the transform as
        // NaN, which no comparison takes into the box.
        nVXCompGeom::cBoundingBox found(nVXCompGeom::cEmptyBBoxTag{});
        nKJSceneGraph::GrowBranchGeomBBox(&found, 31, scene.scene, scene.scene);
        // An empty box has its minimum above its maximum, so this comparison is false until
        // something has been taken in.
        EXPECT_EQ(found.Minimum()[0] <= found.Maximum()[0], c.expectFound);
        tController controller = NewController();
        controller->OnUpdateTargetSet(scene.viewer);
        EXPECT_EQ(controller->ObjectPositionLerp().mTarget, cVector3f(0.0f));
        EXPECT_EQ(controller->ObjectPosition(), cVector3f(0.0f));
        // The exact checks around this line leave no room for a small remainder of the huge
        // coordinates: centre at the origin and a distance of 2.0784610.
        EXPECT_FLOAT_EQ(controller->COIOffset()[1], kFramedEmpty);
        EXPECT_EQ(controller->COIOffset()[0], 0.0f);
        EXPECT_EQ(controller->Pitch(), 0.19444443f);
        controller->Update(16, scene.viewer);
        const nVXCompGeom::cOrthogonalTransform placed = scene.viewer->Transform();
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(placed.Translation()[k])) << "component " << k;
        }
        // The object is at the origin, so the length of the translation is the camera's distance,
        // whatever the angles are.
        EXPECT_NEAR(Magnitude(placed.Translation()), kFramedEmpty, 1e-5f);
    }
}

TEST_F(QVCameraMouseController, PlacesAViewerWithViewsAndOnlyNotifiesOneWithout) {
    vx::testing::CameraScene scene;
    scene.viewer->SetNumberOfViews(1);
    tController controller = NewController();
    EventTrace heard;
    auto listener = vx::testing::MakeRecorder("L", &heard);
    controller->ConnectTarget(nAttributes::kViewerUpdated.id, listener, 3);
    heard.clear();

    // Heading 0, pitch 0, offset (0, 10, 0): ten units behind the object along y.
    controller->SetObjectPosition(cVector3f(1, 2, 3));
    // The start position is relative to the object: (1, 2, 3) + (0, -10, 0) puts the viewer at (1,
    // -8, 3).
    controller->SetStartPosition(cVector3f(0, -10, 0), cVector3f(0.0f));
    // No time passes in this update; placing the viewer does not depend on easing.
    controller->Update(0, scene.viewer);
    const nVXCompGeom::cOrthogonalTransform straight = scene.viewer->Transform();
    ExpectNear(straight.Translation(), cVector3f(1, -8, 3));
    ExpectIdentity(straight.Rotation());
    const nVXSceneGraph::cIViewerRefNode::cDefEx& view = scene.viewer->ViewDefinition(0);
    // The controller keeps degrees and the view takes radians: 60 x pi / 180 = 1.0471975.
    EXPECT_FLOAT_EQ(view.fieldOfView, 1.0471975f);
    EXPECT_EQ(view.nearClip, 1.0f);
    EXPECT_EQ(view.farClip, 100.0f);
    EXPECT_EQ(heard, EventTrace{"L<-N 3 0 from ?"});

    // A quarter turn of heading swings the camera round to -x of the object.
    controller->SetObjectPosition(cVector3f(0.0f));
    controller->SetStartPosition(cVector3f(-10, 0, 0), cVector3f(0.0f));
    EXPECT_FLOAT_EQ(controller->Heading(), 0.5f);
    controller->Update(0, scene.viewer);
    ExpectNear(scene.viewer->Transform().Translation(), cVector3f(-10, 0, 0));

    // The definition's clips reach view 0.
    cQVCameraSpec definition;
    // The lists may differ in length. The first entry of each is used, so the 9 has no effect.
    definition.mNearClips = {0.25f, 9.0f};
    definition.mFarClips = {400.0f};
    controller->SetCameraSpec(definition);
    controller->Update(0, scene.viewer);
    EXPECT_EQ(scene.viewer->ViewDefinition(0).nearClip, 0.25f);
    EXPECT_EQ(scene.viewer->ViewDefinition(0).farClip, 400.0f);

    // Without views the viewer keeps its transform; ViewerUpdated is still sent once per update.
    vx::testing::CameraScene bare;
    // A transform unlike the defaults, so that a write by Update could not go unnoticed.
    const nVXCompGeom::cOrthogonalTransform before(
        cVector3f(5, 6, 7), nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0, 0.6f, 0, 0.8f)));
    bare.viewer->SetTransform(before);
    heard.clear();
    controller->Update(16, bare.viewer);
    EXPECT_EQ(bare.viewer->NumViews(), 0u);
    EXPECT_EQ(bare.viewer->Transform().Translation(), before.Translation());
    EXPECT_EQ(bare.viewer->Transform().Rotation(), before.Rotation());
    // A null viewer counts like one without views: nothing to place, and the notification still
    // goes out, the second in the trace.
    controller->Update(16, nullptr);
    EXPECT_EQ(heard, (EventTrace{"L<-N 3 0 from ?", "L<-N 3 0 from ?"}));
    controller->DisconnectTarget(nAttributes::kViewerUpdated.id, listener, 3);
}

TEST_F(QVCameraMouseController, StartPositionsPutTheViewerThereLookingAtTheObject) {
    vx::testing::CameraScene scene;
    scene.viewer->SetNumberOfViews(1);
    tController controller = NewController();
    controller->SetObjectPosition(cVector3f(4, 5, 6));
    controller->SetStartPosition(cVector3f(0, -10, 0), cVector3f(0.0f));
    EXPECT_EQ(std::fabs(controller->Heading()), 0.0f);
    EXPECT_EQ(controller->Pitch(), 0.0f);
    // The whole distance of 10 ends up on the offset's y, while the direction is kept in heading
    // and pitch.
    ExpectNear(controller->COIOffset(), cVector3f(0, 10, 0));
    controller->Update(0, scene.viewer);
    ExpectNear(scene.viewer->Transform().Translation(), cVector3f(4, -5, 6));

    const struct Case {
        const char* name;
        cVector3f relative;
    } cases[] = {
        {"above and to one side", cVector3f(3, -4, 5)},
        {"in front, below", cVector3f(-2, 7, -1)},
        {"straight behind along x", cVector3f(6, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row overwrites the angles and the offset of the one before; the object stays at (4,
        // 5, 6). The first row thus puts the viewer at (7, 1, 11).
        controller->SetStartPosition(c.relative, cVector3f(0.0f));
        controller->Update(0, scene.viewer);
        const nVXCompGeom::cOrthogonalTransform placed = scene.viewer->Transform();
        ExpectNear(placed.Translation(), cVector3f(4, 5, 6) + c.relative, 1e-4f);
        // The camera looks along its +y axis, which now points at the object.
        cVector3f forward(0, 1, 0);
        // Rotates forward in place by the viewer's rotation.
        nVXNumerics::SliceQuaternionProduct(forward.Elements(), placed.Rotation());
        // From the viewer to the object is the opposite of the relative position, divided by its
        // length because forward has length 1.
        ExpectNear(forward, -c.relative / Magnitude(c.relative), 1e-5f);
    }
    // Short distances keep the default direction; a base offset is added with the distance on its y.
    controller->SetStartPosition(cVector3f(0, 0, 1e-9f), cVector3f(1, 2, 3));
    // The last row had left another heading, so 0 shows that the default was set again and not
    // just kept. The distance of 1e-9 is lost in the tolerance of the offset's y.
    EXPECT_EQ(std::fabs(controller->Heading()), 0.0f);
    ExpectNear(controller->COIOffset(), cVector3f(1, 2, 3));
}

TEST_F(QVCameraMouseController, DragsThroughTheDeviceMap) {
    tController controller = NewController();
    // The manager fills its device map from the controller, so the messages below test the
    // bindings and the requests together.
    cQVCameraControllerManager* manager = ManagerWith({controller});

    // 200 pixels right with the left button: half a half-turn more heading.
    EXPECT_EQ(Send(manager, {Input::LeftDown(100, 100), Input::Move(100, 100, Input::kLeft),
                             Input::Move(300, 100, Input::kLeft), Input::LeftUp(300, 100)}),
              2);
    // Two of the four messages were taken: the move that starts the drag and the one that
    // continues it. The 200 pixels come to 200 / 400 = 0.5.
    EXPECT_FLOAT_EQ(controller->Heading(), 1.275f + 0.5f);
    EXPECT_FLOAT_EQ(controller->Pitch(), 0.145f);

    // 400 pixels down from 0.145 ends at the top of the range.
    Send(manager, {Input::LeftDown(10, 10), Input::Move(10, 10, Input::kLeft),
                   Input::Move(10, 410, Input::kLeft), Input::LeftUp(10, 410)});
    // 400 / 400 would give 0.145 + 1 = 1.145; the pitch is held at 0.5, a quarter turn.
    EXPECT_EQ(controller->Pitch(), 0.5f);
    EXPECT_FLOAT_EQ(controller->Heading(), 1.775f) << "a vertical drag keeps the heading";

    // Control-drag 100 right and 100 down translates: +1 on x, -1 on z.
    controller->SetCOIOffset(cVector3f(0.5f, 10, 2));
    Send(manager,
         {Input::LeftDown(50, 50, Input::kControl), Input::Move(50, 50, Input::kLeft, Input::kControl),
          Input::Move(150, 150, Input::kLeft, Input::kControl), Input::LeftUp(150, 150)});
    // 100 pixels to a unit: x goes from 0.5 to 1.5 and z from 2 to 1, while y, the distance, is
    // not touched by translating.
    ExpectNear(controller->COIOffset(), cVector3f(1.5f, 10, 1));
    // The middle button translates too; Shift-drag zooms by the vertical movement.
    Send(manager,
         {Input::Move(0, 0, Input::kMiddle), Input::Move(-200, 0, Input::kMiddle), Input::Move(0, 0, 0)});
    // A drag of 200 to the left takes 2 from x: 1.5 - 2 = -0.5.
    ExpectNear(controller->COIOffset(), cVector3f(-0.5f, 10, 1));
    Send(manager, {Input::Move(0, 0, Input::kLeft, Input::kShift),
                   Input::Move(300, -100, Input::kLeft, Input::kShift), Input::Move(0, 0, 0)});
    // 100 pixels up add 1 to the distance, and the 300 sideways do not count for this gesture.
    ExpectNear(controller->COIOffset(), cVector3f(-0.5f, 11, 1));

    // The wheel: +120 grows the offset's y by 0.6 from where the roll began, by 1.2 with Alt.
    EXPECT_TRUE(manager->DoMessage(Input::Wheel(120)));
    // The wheel goes through the zoom request with a factor of -0.5: 120 x -0.5 = -60, which works
    // like a drag of 60 pixels up and adds 0.6 to 11.
    EXPECT_NEAR(controller->COIOffset()[1], 11.6f, 1e-5f);
    // A move without buttons ends the roll, so the next one measures from 11.6. With Alt the
    // factor is -1, hence 1.2 more and 12.8.
    Send(manager, {Input::Move(0, 0, 0)});
    EXPECT_TRUE(manager->DoMessage(Input::Wheel(120, Input::kAlt)));
    EXPECT_NEAR(controller->COIOffset()[1], 12.8f, 1e-5f);
    // A drag with a modifier nothing binds does nothing.
    Send(manager, {Input::Move(0, 0, 0), Input::Move(0, 0, Input::kLeft, Input::kAlt),
                   Input::Move(300, 300, Input::kLeft, Input::kAlt)});
    EXPECT_NEAR(controller->COIOffset()[1], 12.8f, 1e-5f);
    EXPECT_FLOAT_EQ(controller->Heading(), 1.775f);
}

TEST_F(QVCameraMouseController, BindsTheTwelveGesturesInOrder) {
    tController controller = NewController();
    cKJAutoRefCount<vx::testing::NotingDeviceMap> map(new vx::testing::NotingDeviceMap());
    controller->FillDeviceMap(*map);
    using Row = vx::testing::NotingDeviceMap::MouseRow;
    // The values of a row begin with button (0 left, 2 middle, 4 wheel), 1 for start or 2 for
    // continue, and modifier (1 Shift, 2 Control, 4 Alt); the fourth is the factor on the
    // movement. The wheel's is negative, so that rolling forward moves the camera away. The
    // vectors are compared in order, so moving a binding fails as much as losing one.
    const std::vector<Row> expected = {
        {0, 1, 0, 1.0f, 9, 0x9C17E418},    {0, 2, 0, 1.0f, 18, 0xBC17E41C},
        {0, 1, 1, 1.0f, 45, 0xBC17E412},   {0, 2, 1, 1.0f, 54, 0x9C17E415},
        {0, 1, 2, 1.0f, 81, 0x5C17E3EB},   {0, 2, 2, 1.0f, 90, 0x1C17E40E},
        {2, 1, 0, 1.0f, 11, 0x5C17E3EB},   {2, 2, 0, 1.0f, 20, 0x1C17E40E},
        {4, 1, 0, -0.5f, 13, 0xBC17E412},  {4, 2, 0, -0.5f, 22, 0x9C17E415},
        {4, 1, 4, -1.0f, 157, 0xBC17E412}, {4, 2, 4, -1.0f, 166, 0x9C17E415},
    };
    EXPECT_EQ(map->mouse, expected);
    // The mouse camera binds no keys, which leaves F to the orbit camera.
    EXPECT_TRUE(map->keys.empty());
}

TEST_F(QVCameraMouseController, DragRequestsTakeOnlyPositions) {
    tController controller = NewController();
    const cVector2iEvent start(nVXNumerics::cVector2i(0, 0));
    const cVector2iEvent far(nVXNumerics::cVector2i(400, 400));
    const cNullEvent none;
    const cVector3fEvent point(cVector3f(400, 400, 0));
    const cScalarEventFloat scalar(400.0f);
    // Bodies of other types: empty, three floats and a single float. The point and the scalar hold
    // 400, so reading them as a position would move the camera visibly.
    const cIEventHeader* const wrong[] = {&none, &point, &scalar};
    const uint32_t drags[] = {nAttributes::kStartRotMovement.id,   nAttributes::kContinueRotMovement.id,
                              nAttributes::kStartTransMovement.id, nAttributes::kContinueTransMovement.id,
                              nAttributes::kStartZoomMovement.id,  nAttributes::kContinueZoomMovement.id};
    // Three different non-zero values, so that a change to one of the components would show.
    controller->SetCOIOffset(cVector3f(1, 2, 3));
    // Opens a drag at (0, 0) before the refused requests; the end of the test continues it.
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kStartRotMovement.id, 0, start));
    for (uint32_t drag : drags) {
        for (const cIEventHeader* body : wrong) {
            SCOPED_TRACE(std::to_string(drag) + " with body " + std::to_string(body->TypeID()));
            EXPECT_FALSE(controller->HandleRequest(drag, 0, *body));
            EXPECT_FLOAT_EQ(controller->Heading(), 1.275f);
            ExpectNear(controller->COIOffset(), cVector3f(1, 2, 3));
        }
    }
    // The drag start survived the refused requests.
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kContinueRotMovement.id, 0, far));
    // Measured from the (0, 0) set before the loop: 400 / 400 = 1 on top of 1.275. A refused start
    // request that had stored something would change this.
    EXPECT_FLOAT_EQ(controller->Heading(), 2.275f);
    // Requests the camera does not know go to the base.
    EXPECT_FALSE(controller->HandleRequest(nAttributes::kZoomIn.id, 0, none));
    EXPECT_FALSE(controller->HandleRequest(nAttributes::kReset.id, 0, none));
    // Extreme positions wrap as 32-bit differences instead of overflowing.
    const cVector2iEvent lowest(nVXNumerics::cVector2i(std::numeric_limits<int32_t>::min(), 0));
    const cVector2iEvent highest(nVXNumerics::cVector2i(std::numeric_limits<int32_t>::max(), 0));
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kStartRotMovement.id, 0, lowest));
    EXPECT_TRUE(controller->HandleRequest(nAttributes::kContinueRotMovement.id, 0, highest));
    EXPECT_FLOAT_EQ(controller->Heading(), 2.275f - 1.0f / 400.0f);
}
