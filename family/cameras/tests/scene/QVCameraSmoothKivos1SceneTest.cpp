// The smooth camera over a real scene on a device of the emulation (the X server of xvfb-run): framing a
// box of real geometry when it gets its viewer, following a subject's bone with a dead zone in pixels, and
// the COI marker the global property asks for.
#include <gtest/gtest.h>

#include <cstdint>

#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"
#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "event/VXEventHeader.h"
#include "event/VXSharedAttributes.h"
#include "framework/KJMessage2Standard.h"
#include "framework/VXMessageServer2.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

using namespace nVXSceneGraph;
using nVXNumerics::cVector3f;
using tSmooth = cQVCameraSmoothKivos1Controller;

// Allows for rounding in positions that went through float arithmetic. On a miss the message names
// the element.
void ExpectNear3(const cVector3f& actual, const cVector3f& expected) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "element " << i;
    }
}

// Puts the camera's controller, a scene root with the viewer under it, and the message and
// property services on top of the device fixture. Tests add their geometry to mScene, next to the
// viewer, and drive the controller by calling Update themselves.
class QVCameraSmoothKivos1Scene : public nVXSGGeometryTest::cDeviceFixture {
protected:
    void SetUp() override {
        cDeviceFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before anything uses the device.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(mFramework.AddSystemService(mServer));
        ASSERT_TRUE(mFramework.AddSystemService(mProperties));
        KJ::ResetServiceCaches();
        InstallPartitioningSupport();
        void* out = nullptr;
        ASSERT_TRUE(GetQVCameraCOMDirector()->GetClassObject(tSmooth::kCLSID,
                                                             cIQVCameraSmoothKivos1Controller::kIID, &out));
        // The pointer is cast to the interface that was asked for and from there to the class,
        // whose own methods the tests call. mController takes its own reference, so the one from
        // GetClassObject is released.
        auto* made = static_cast<cIQVCameraSmoothKivos1Controller*>(out);
        mController = dynamic_cast<tSmooth*>(made);
        made->Release();
        ASSERT_TRUE(mController->Init());
        mViewer->SetNumberOfViews(1);
        mScene->AddChild(mViewer);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, and then there may be no controller.
        // Otherwise it is made inactive before it is shut down, while the scene and the services
        // it may use still exist.
        if (mController != nullptr) {
            mController->SetActive(false, nullptr);
            mController->Shutdown();
        }
        mController = nullptr;
        // The first child is asked for anew in each round, because removing a child changes the
        // list being walked.
        for (cICompositionTreeNode* child = mScene->FirstChild(); child != nullptr;
             child = mScene->FirstChild()) {
            mScene->RemoveChild(child);
        }
        SetSpatialUpdate(nullptr);
        mServer->OnTick(0);
        mFramework.RemoveSystemService(mProperties);
        mFramework.RemoveSystemService(mServer);
        KJ::ResetServiceCaches();
        cDeviceFixture::TearDown();
    }

    // A shape-reference node with one box of real geometry between the corners, built on the device.
    cKJAutoRefCount<cShapeRefNode> Box(const cVector3f& low, const cVector3f& high) {
        cKJAutoRefCount<cGeometryNode> geometry(new cGeometryNode());
        cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
        geometry->AddGeometryBuilder(builder);
        builder->Begin(false);
        // The bits of the number choose the corner: bit 0 the x, bit 1 the y and bit 2 the z, each
        // low when clear and high when set. Corner 5, binary 101, is thus high x, low y, high z.
        for (int corner = 0; corner < 8; ++corner) {
            builder->AddPosition(cVector3f((corner & 1) ? high[0] : low[0], (corner & 2) ? high[1] : low[1],
                                           (corner & 4) ? high[2] : low[2]));
        }
        builder->AddNormal(cVector3f(0.0f, 0.0f, 1.0f));
        builder->SetSubset("box");
        // Each row walks round one side, in the order low z, high z, low y, high y, low x, high x.
        // Neighbours in a row differ in one bit, so the outline follows the edges and doesn't
        // cross itself.
        const int32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                     {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        // All corners share the one normal added above. The tests look at where the box is and not
        // at how it is lit.
        const int32_t normals[4] = {0, 0, 0, 0};
        for (const auto& face : faces) {
            builder->BeginPolygon();
            builder->AddPositionIndices(4, face, 0);
            builder->AddNormalIndices(4, normals, 0);
            builder->EndPolygon();
        }
        builder->End();
        EXPECT_GE(geometry->Info()->numParts, 1u) << "the box was built";
        cKJAutoRefCount<cShape> shape(new cShape());
        shape->AddGeometry(geometry, 0);
        cKJAutoRefCount<cShapeRefNode> node(new cShapeRefNode());
        node->AddShape(shape);
        return node;
    }

    cKJAutoRefCount<cVXMessageServer2> mServer{new cVXMessageServer2()};
    cKJAutoRefCount<cVXPropertyManager> mProperties{new cVXPropertyManager()};
    cKJAutoRefCount<cSceneNode> mScene{new cSceneNode()};
    cKJAutoRefCount<cViewerRefNode> mViewer{new cViewerRefNode()};
    cKJAutoRefCount<tSmooth> mController;
};

TEST_F(QVCameraSmoothKivos1Scene, TheFirstViewerFramesTheSceneAndTheCameraGlidesInFromAfar) {
    cKJAutoRefCount<cShapeRefNode> box = Box(cVector3f(2.0f, -1.0f, 0.0f), cVector3f(4.0f, 1.0f, 2.0f));
    // The box reaches from (2, -1, 0) to (4, 1, 2) and is moved up y by 3, so its centre in the
    // scene is (3, 3, 1). Framing that left out the node's transform would give (3, 0, 1).
    box->SetTranslation(cVector3f(0.0f, 3.0f, 0.0f));
    mScene->AddChild(box);

    mController->OnUpdateTargetSet(mViewer);
    const cVector3f centre(3.0f, 3.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(mController->CurrentSubject()[i], centre[i]) << "element " << i;
        EXPECT_FLOAT_EQ(mController->DesiredSubject()[i], centre[i]) << "element " << i;
    }
    // The subject is in place at once, but the distance starts far out at 56 and has yet to glide
    // to the 20 of zoom level 2.
    EXPECT_EQ(mController->CurrentDistance(), 56.0f);
    EXPECT_EQ(mController->ZoomLevel(), 2u);

    float previous = mController->CurrentDistance();
    int ticks = 0;
    // The distance must shrink on every tick, never pass 20 and end on exactly 20, which is why
    // the comparison is exact. The limit of 400 ticks keeps a glide that never arrives from
    // hanging the test.
    for (; ticks < 400 && mController->CurrentDistance() != 20.0f; ++ticks) {
        mController->Update(50, mViewer);
        ASSERT_LT(mController->CurrentDistance(), previous) << "tick " << ticks;
        ASSERT_GE(mController->CurrentDistance(), 20.0f) << "tick " << ticks;
        previous = mController->CurrentDistance();
    }
    EXPECT_EQ(mController->CurrentDistance(), 20.0f);
    // The box's centre is the middle of the picture.
    const cVector3f onScreen = mViewer->ProjectToViewTargetSpace(centre, 0);
    EXPECT_NEAR(onScreen[0], nVXSGGeometryTest::kPictureSize / 2.0f, 0.01f);
    EXPECT_NEAR(onScreen[1], nVXSGGeometryTest::kPictureSize / 2.0f, 0.01f);

    // A scene without geometry frames the origin.
    mScene->RemoveChild(box);
    mController->Reset();
    // Puts the subject back on the old centre, so that the zero below has to come from the new
    // framing and can't be left over from the reset.
    mController->COILerp().SetCurrent(centre);
    mController->OnUpdateTargetSet(mViewer);
    EXPECT_EQ(mController->CurrentSubject(), cVector3f(0.0f));
}

TEST_F(QVCameraSmoothKivos1Scene, TheCOIMarkerIsShownWhenThePropertyAsksForIt) {
    mController->SetActive(true, mViewer);
    EXPECT_EQ(mController->COIMarker(), nullptr) << "the property is not set";
    // The marker is made on activation, so the camera has to leave and come back before the
    // property shows an effect.
    mController->SetActive(false, nullptr);

    ASSERT_TRUE(mProperties->SetValue(ibasic_string<char>("visualizeCOI"), AnyBoolean(true)));
    mController->SetActive(true, mViewer);
    // This reference keeps the first marker alive after the controller lets go of it. Its parent
    // can then still be asked for, and a new marker can't get the same address, which would spoil
    // the comparison at the end.
    cKJAutoRefCount<cIShapeRefNode> marker(mController->COIMarker());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Parent(), static_cast<cICompositionTreeNode*>(mScene));
    ASSERT_EQ(marker->NumShapes(), 1u);
    cIShape* shape = marker->Shapes().Current();
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(shape->GeometryRepresentationForHighestLOD(), nullptr) << "a sphere at level 0";

    mController->COILerp().SetTarget(cVector3f(1.0f, 2.0f, 3.0f));
    // Stop ends the glide on its target, so a single update puts the marker at exactly (1, 2, 3)
    // and the elements can be compared without a tolerance.
    mController->COILerp().Stop();
    mController->Update(50, mViewer);
    const cVector3f placed = marker->Transform().Translation();
    EXPECT_EQ(placed[0], 1.0f);
    EXPECT_EQ(placed[1], 2.0f);
    EXPECT_EQ(placed[2], 3.0f);

    // Leaving takes it out of the scene; coming back builds a new one.
    mController->SetActive(false, nullptr);
    EXPECT_EQ(marker->Parent(), nullptr);
    mController->SetActive(true, mViewer);
    ASSERT_NE(mController->COIMarker(), nullptr);
    EXPECT_NE(mController->COIMarker(), static_cast<cIShapeRefNode*>(marker));
    EXPECT_EQ(mController->COIMarker()->Parent(), static_cast<cICompositionTreeNode*>(mScene));
}

TEST_F(QVCameraSmoothKivos1Scene, TrackingFollowsTheBoneOnlyBeyondTheDeadZone) {
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> subject(new nVXSceneGraph::cTransformNode());
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> bone(new nVXSceneGraph::cTransformNode());
    subject->AddChild(bone);
    // The tag is "Head" while SetSubject below asks for "head": the bone is found without regard
    // to case.
    nKJSceneGraph::SetTag(bone, "Head");
    mController->SetCurrentZoomLevel(2);
    // Settles the camera at level 2 before tracking starts. The number of pixels per unit depends
    // on the distance, so a glide still running would change the size of the dead zone during the
    // cases.
    mController->Update(0, nullptr);
    mController->StopMotion();
    mController->Update(0, mViewer);
    mController->SetSubject(subject, "head", -1);
    mController->SetSubjectOffset(cVector3f(0.0f, 0.0f, 1.0f));
    mController->SetTracking(true);

    // The picture is 64 pixels across, some 8 pixels per unit at the COI: the dead zone is one pixel.
    struct Case {
        const char* name;
        cVector3f bone;
        cVector3f target;
    };
    // The cases build on each other and must stay in this order. Less the offset, the bone is
    // first 0.1 units from the target, about 0.8 pixels, and nothing moves. At 3 units, about 24
    // pixels, the target jumps to it. The last is some 0.07 units from that new target, about 0.6
    // pixels, so it stays at (3, 0, 0).
    const Case cases[] = {
        {"inside the dead zone", cVector3f(0.1f, 0.0f, 1.0f), cVector3f(0.0f)},
        {"beyond it: the bone minus the offset", cVector3f(3.0f, 0.0f, 1.0f), cVector3f(3.0f, 0.0f, 0.0f)},
        {"back inside the zone around the new target", cVector3f(3.05f, 0.05f, 1.0f),
         cVector3f(3.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bone->SetTranslation(c.bone);
        mController->Update(50, mViewer);
        EXPECT_EQ(mController->TrackedNode(), static_cast<nVXSceneGraph::cICompositionTreeNode*>(bone));
        ExpectNear3(mController->DesiredSubject(), c.target);
    }
    EXPECT_NE(mController->CurrentSubject()[0], 0.0f) << "the COI glides after its target";

    // Without the tag in the subject, the subject itself is followed; tracking off forgets it.
    mController->SetSubject(subject, "tail", -1);
    // The bone still hangs under the subject at x = 3.05, so it is now near x = -2.95. A target at
    // x = -6 therefore shows that the subject is followed and not its bone.
    subject->SetTranslation(cVector3f(-6.0f, 0.0f, 1.0f));
    mController->Update(50, mViewer);
    EXPECT_EQ(mController->TrackedNode(), static_cast<nVXSceneGraph::cICompositionTreeNode*>(subject));
    ExpectNear3(mController->DesiredSubject(), cVector3f(-6.0f, 0.0f, 0.0f));
    mController->SetTracking(false);
    // The subject moves 12 units, far beyond the dead zone, so an unchanged target can only mean
    // that it is no longer followed.
    subject->SetTranslation(cVector3f(6.0f, 0.0f, 1.0f));
    mController->Update(50, mViewer);
    ExpectNear3(mController->DesiredSubject(), cVector3f(-6.0f, 0.0f, 0.0f));
    subject->RemoveChild(bone);
}

// The camera listed in a manager whose update target is the viewer, settled at level 2 over the origin.
class cListed {
public:
    // The first update runs without a viewer, StopMotion ends the glides it leaves, and the last
    // update places the viewer at the settled camera. Tests can then project points right away.
    cListed(tSmooth* controller, cViewerRefNode* viewer) : mManager(new cQVCameraControllerManager()) {
        mManager->AddController(controller);
        mManager->SetUpdateTarget(viewer);
        controller->Update(0, nullptr);
        controller->StopMotion();
        controller->Update(0, viewer);
    }
    // Undoes the constructor while the fixture's controller and viewer still exist, since a local
    // of the test goes before TearDown runs. The index is 0 because the manager was given one
    // controller.
    ~cListed() {
        mManager->SetUpdateTarget(nullptr);
        mManager->RemoveController(0);
    }
    // A copy would share the manager, and its destructor would take the controller out a second
    // time.
    cListed(const cListed&) = delete;
    cListed& operator=(const cListed&) = delete;

private:
    cKJAutoRefCount<cQVCameraControllerManager> mManager;
};

TEST_F(QVCameraSmoothKivos1Scene, AMoveOnScreenBecomesAGroundVelocityThatMovesTheCOIAcrossThePicture) {
    cListed listed(mController, mViewer);
    // Tracking is on so that the first request can be seen to switch it off: a move by hand takes
    // the camera away from its subject.
    mController->SetTracking(true);
    const cVector3f coi = mController->CurrentSubject();
    const cVector3f before = mViewer->ProjectToViewTargetSpace(coi, 0);
    ASSERT_NEAR(before[0], nVXSGGeometryTest::kPictureSize / 2.0f, 0.01f);
    struct Case {
        const char* name;
        float x;
        float y;
    };
    // There is no update between the requests, so the COI and its projection stay valid for all
    // three. Each velocity is measured from the same start, which shows that a request replaces
    // the last velocity and doesn't add to it.
    for (const Case& c : {Case{"right", 10.0f, 0.0f}, Case{"left", -4.0f, 0.0f}, Case{"down", 0.0f, 6.0f}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(mController->HandleRequest(nVXEvent::nAttributes::kMoveToRelative.id, 0,
                                               nVXEvent::cVector3fEvent(cVector3f(c.x, c.y, 0.0f))));
        EXPECT_FALSE(mController->Tracking());
        const cVector3f velocity = mController->SubjectVelocity();
        EXPECT_EQ(velocity[2], 0.0f) << "the COI slides on the ground";
        const cVector3f after = mViewer->ProjectToViewTargetSpace(coi + velocity, 0);
        if (c.y == 0.0f) {
            // Sideways moves are parallel to the picture: the COI lands the asked pixels away.
            EXPECT_NEAR(after[0] - before[0], c.x, 1e-2f);
            EXPECT_NEAR(after[1] - before[1], 0.0f, 1e-2f);
        } else {
            // Moving in depth changes the scale of the picture, so the distance in pixels is not
            // exact here and just the direction is checked.
            EXPECT_NEAR(after[0] - before[0], 0.0f, 1e-2f);
            EXPECT_GT(after[1] - before[1], 0.0f)
                << "a move down the picture slides the COI toward the camera";
        }
    }
    // The update carries the COI target along the velocity over the zoom duration.
    const cVector3f velocity = mController->SubjectVelocity();
    // The velocity left over is that of the last case, "down". A tick of length 0 is enough,
    // because the target is set ahead by 7 times the velocity and not by the time that has passed.
    mController->Update(0, mViewer);
    const cVector3f target = mController->DesiredSubject();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(target[i], coi[i] + 7.0f * velocity[i], 1e-4f) << i;
    }
}

TEST_F(QVCameraSmoothKivos1Scene, AHeldTranslationRampSlidesTheCameraAndStopsWhenReleased) {
    cListed listed(mController, mViewer);
    const cVector3f start = mController->CurrentSubject();
    mController->KeyTranslationLerp().SetTarget(cVector3f(2.0f, 0.0f, 0.0f));
    mController->Update(50, mViewer);
    EXPECT_EQ(mController->SubjectVelocity(), cVector3f(0.0f)) << "the ramp was at rest when the tick began";
    // Ten more ticks let the ramp rise, so that the COI has left its start and the viewer has
    // moved with it. The projections below use the viewer as the last of these updates placed it.
    for (int tick = 0; tick < 10; ++tick) {
        mController->Update(50, mViewer);
    }
    // The velocity slides the COI to the right of the picture as the camera now stands.
    const cVector3f coi = mController->CurrentSubject();
    const cVector3f velocity = mController->SubjectVelocity();
    EXPECT_GT(Magnitude(velocity), 0.0f);
    EXPECT_NE(coi, start) << "the camera followed";
    const cVector3f here = mViewer->ProjectToViewTargetSpace(coi, 0);
    const cVector3f there = mViewer->ProjectToViewTargetSpace(coi + velocity, 0);
    EXPECT_GT(there[0] - here[0], 0.1f);
    EXPECT_NEAR(there[1] - here[1], 0.0f, 1e-2f);

    mController->KeyTranslationLerp().SetTarget(cVector3f(0.0f));
    // Leaves the ramp just short of rest, so the next tick begins with a value that is not zero.
    // The velocity must still come out as exactly zero, or the camera would creep on after the key
    // is let go.
    mController->KeyTranslationLerp().SetCurrent(cVector3f(0.01f, 0.0f, 0.0f));
    mController->Update(50, mViewer);
    EXPECT_EQ(mController->SubjectVelocity(), cVector3f(0.0f)) << "the released ramp stops the slide";
}

} // namespace
