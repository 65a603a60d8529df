// The smooth camera's update on real viewer nodes: placement on the zoom curve (checked against GLM), clip
// and field-of-view fallbacks, the orthographic view, the cases that leave the viewer alone, matching
// another camera, and non-finite inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "event/tests/VXEventTestSupport.h"
#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "family/cameras/QVCameraDefinition.h"
#include "family/cameras/tests/QVCameraSmoothTestSupport.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/core/VXSGTransformNodeT.h"

namespace {

using namespace nQVSmoothCameraTest;
using nVXSceneGraph::cViewerRefNode;

// NotificationsDuring connects and disconnects its listener under this same id; with two different
// ids the listener would stay connected after the measured action.
constexpr uint32_t kViewerUpdatedID = 0xEB0EC49A;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares the three elements one by one. A tolerance of 0.0f asks for exactly equal values, which
// the tests use to show that a transform was left alone. A NaN element fails at any tolerance,
// because no comparison with NaN holds.
void ExpectNear(const cVector3f& actual, const cVector3f& expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
}

bool IsFinite(const cVector3f& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Counts the branch-extent notices a node's transform changes give, and passes every call on to the
// partitioning support installed before it.
class cCountingSpatialUpdate final : public nVXSceneGraph::cISpatialUpdate {
public:
    // The support already installed is read before this object replaces it. In the other order
    // mPrevious would be this object itself, and a forwarded call would recurse without end.
    explicit cCountingSpatialUpdate(const nVXSceneGraph::cICompositionTreeNode* watched) : mWatched(watched) {
        mPrevious = nVXSceneGraph::SpatialUpdate();
        nVXSceneGraph::SetSpatialUpdate(this);
    }
    // Puts the earlier support back, so an instance must live in a scope that closes before
    // anything installed ahead of it goes away. As a local in a test body it is gone before
    // TearDown releases the viewer it watches.
    ~cCountingSpatialUpdate() { nVXSceneGraph::SetSpatialUpdate(mPrevious); }
    void UpdateBranchCachedSpatialData(const nVXSceneGraph::cICompositionTreeNode* node) override {
        mPrevious->UpdateBranchCachedSpatialData(node);
    }
    void NodeSpatialExtentModified(nVXSceneGraph::cICompositionTreeNode* node) override {
        mPrevious->NodeSpatialExtentModified(node);
    }
    void BranchSpatialExtentModified(nVXSceneGraph::cICompositionTreeNode* node) override {
        // Only notices for the watched node count, so changes to other nodes in the graph do not
        // disturb the number. The notice is still forwarded, which keeps the real partitioning up
        // to date while the test counts.
        moves += node == mWatched ? 1 : 0;
        mPrevious->BranchSpatialExtentModified(node);
    }
    void SetNodePartitioningUpdateReq(nVXSceneGraph::cIBoundedNode* node) override {
        mPrevious->SetNodePartitioningUpdateReq(node);
    }
    void NodeAddedToParent(nVXSceneGraph::cICompositionTreeNode* node) override {
        mPrevious->NodeAddedToParent(node);
    }
    void PreRemoveBranchFromParent(nVXSceneGraph::cICompositionTreeNode* node) override {
        mPrevious->PreRemoveBranchFromParent(node);
    }

    // Public so that a test can set it back to 0 between two phases and count the second one by
    // itself.
    int moves = 0;

private:
    const nVXSceneGraph::cICompositionTreeNode* mWatched;
    nVXSceneGraph::cISpatialUpdate* mPrevious = nullptr;
};

// Gives each test an initialised controller and a viewer that is not yet attached to it. A test
// sets levels, clips or orientations, then drives the controller with Settle or Update and reads
// the result from both the viewer's transform and definition and the controller's own state.
class QVCameraSmoothKivos1Update : public cSmoothFixture {
protected:
    void SetUp() override {
        // The base fixture comes up first and goes down last, so the controller is created and
        // shut down while the base is in place.
        cSmoothFixture::SetUp();
        mController = MakeInitialised();
        ASSERT_NE(mController, nullptr);
        mViewer = MakeViewer();
    }
    void TearDown() override {
        // The manager is detached before the shutdown, and both references are dropped before the
        // base fixture is torn down.
        mController->SetManager(nullptr);
        mController->Shutdown();
        mController = nullptr;
        mViewer = nullptr;
        cSmoothFixture::TearDown();
    }

    // The ViewerUpdated notifications a listener connected to the controller got while `action` ran.
    template <class Action> int NotificationsDuring(Action action) {
        // The listener writes into this trace through a pointer, so the trace is declared first
        // and is destroyed after the listener.
        vx::testing::EventTrace trace;
        cKJAutoRefCount<vx::testing::cRecorder> listener = vx::testing::MakeRecorder("L", &trace);
        mController->ConnectTarget(kViewerUpdatedID, listener, 5);
        action();
        mController->DisconnectTarget(kViewerUpdatedID, listener, 5);
        // The trace may hold other entries, so only those that begin with the listener's name and
        // the notification mark are counted. Calling rfind with position 0 is a starts-with test:
        // it can match at the front of the entry and nowhere else.
        return static_cast<int>(std::count_if(trace.begin(), trace.end(), [](const std::string& entry) {
            return entry.rfind("L<-N ", 0) == 0;
        }));
    }

    cKJAutoRefCount<tSmooth> mController;
    cKJAutoRefCount<cViewerRefNode> mViewer;
};

TEST_F(QVCameraSmoothKivos1Update, TheViewerSitsOnTheCurveAndLooksAtTheCentreAsGLMComputesIt) {
    // The heading is pi/4, so x and y of the expected position are equal and both non-zero; a
    // swapped or dropped axis in the orientation check below would show up.
    mController->SetOrientations({0.7853982f});
    mController->SetCurrentZoomLevel(2);
    const int notifications = NotificationsDuring([&] { Settle(*mController, mViewer); });
    EXPECT_EQ(notifications, 1) << "one ViewerUpdated per placing update";
    ASSERT_EQ(mController->CurrentDistance(), 20.0f);

    // The curve rises 0.6 for each unit of horizontal distance h, so h * sqrt(1 + 0.36) is the
    // full distance. For 20 that gives h = 17.150, x = y = 12.127 and z = 10.290.
    const float h = 20.0f / std::sqrt(0.36f + 1.0f);
    const cVector3f expected(h * std::cos(0.7853982f), h * std::sin(0.7853982f), 0.6f * h);
    const nVXCompGeom::cOrthogonalTransform placed = mViewer->Transform();
    ExpectNear(placed.Translation(), expected);
    ExpectNear(mController->Translation(), expected);

    // GLM's view matrix has the right, up and backward axes as its rows; the camera's local x is right,
    // y forward and z up.
    const glm::mat4 view = glm::lookAt(glm::vec3(expected[0], expected[1], expected[2]), glm::vec3(0.0f),
                                       glm::vec3(0.0f, 0.0f, 1.0f));
    // GLM indexes by column first, so a row of the matrix is gathered by changing the first index
    // and holding the second.
    const cVector3f right(view[0][0], view[1][0], view[2][0]);
    const cVector3f up(view[0][1], view[1][1], view[2][1]);
    // The third row points backward, from the centre to the camera, so it is negated to get the
    // viewing direction.
    const cVector3f forward(-view[0][2], -view[1][2], -view[2][2]);
    const cQuaternionf& rotation = placed.Rotation();
    // Multiplying a local axis by the rotation gives its world direction. Checking the three axes
    // separately pins the whole orientation, including roll, which a check of the forward axis
    // alone would miss.
    ExpectNear(cVector3f(1.0f, 0.0f, 0.0f) * rotation, right);
    ExpectNear(cVector3f(0.0f, 1.0f, 0.0f) * rotation, forward);
    ExpectNear(cVector3f(0.0f, 0.0f, 1.0f) * rotation, up);

    const nVXSceneGraph::cIViewerRefNode::cDefEx& definition = mViewer->ViewDefinition(0);
    EXPECT_EQ(definition.projectionKind, nVXSceneGraph::cIViewerRefNode::kPerspective);
    // 0.40142572 radians is 23 degrees, the field of view of level 2. The clips 1 and 100 below
    // are the fallback values, since this test sets no clip planes.
    EXPECT_FLOAT_EQ(definition.fieldOfView, 0.40142572f);
    EXPECT_EQ(definition.nearClip, 1.0f);
    EXPECT_EQ(definition.farClip, 100.0f);

    // The same place from the curve's own operation, from targets.
    cVector3f position;
    cQuaternionf orientation;
    mController->ViewerPositionAndOrientationFromDistanceAlongCurve(&position, &orientation, 20.0f, false);
    ExpectNear(position, expected);
}

TEST_F(QVCameraSmoothKivos1Update, ClipsAndFieldsOfViewFollowTheLevelsOrFallBack) {
    const std::vector<float>& distances = mController->ZoomDistances();
    // The three lists are the input; the three single values are what the viewer must show at
    // level 2.
    struct Case {
        const char* name;
        std::vector<float> nearClips;
        std::vector<float> farClips;
        std::vector<float> fovs;
        float nearClip;
        float farClip;
        float fov;
    };
    // Levels count from 0, so level 2 takes the third entry: near 3 and far 30. The clip lists are
    // used as a pair: in the third case the near list has the right length, but a far list of one
    // entry sends both back to 1 and 100. A field-of-view list of the wrong length gives
    // 1.0471975, which is 60 degrees, and does not disturb the clips.
    const std::vector<Case> cases = {
        {"clips per level",
         {1, 2, 3, 4, 5},
         {10, 20, 30, 40, 50},
         mController->ZoomFOVs(),
         3,
         30,
         0.40142572f},
        {"clips of another length", {2, 3}, {50, 60}, mController->ZoomFOVs(), 1, 100, 0.40142572f},
        {"far clips of another length", {1, 2, 3, 4, 5}, {50}, mController->ZoomFOVs(), 1, 100, 0.40142572f},
        {"fields of view of another length", {}, {}, {0.3f, 0.4f}, 1, 100, 1.0471975f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mController->SetClipPlanes(c.nearClips, c.farClips);
        // The explicit copy hands over a list separate from the one that `distances` names. Clips
        // and levels are set again for each case because the controller is not reset between them.
        mController->SetZoomLevels(std::vector<float>(distances), c.fovs);
        mController->SetCurrentZoomLevel(2);
        Settle(*mController, mViewer);
        const nVXSceneGraph::cIViewerRefNode::cDefEx& definition = mViewer->ViewDefinition(0);
        EXPECT_FLOAT_EQ(definition.nearClip, c.nearClip);
        EXPECT_FLOAT_EQ(definition.farClip, c.farClip);
        EXPECT_FLOAT_EQ(definition.fieldOfView, c.fov);
        EXPECT_FLOAT_EQ(mController->FOV(), c.fov);
    }
}

TEST_F(QVCameraSmoothKivos1Update, FieldsOfViewOfZeroGiveAnOrthographicViewOfTheDistance) {
    // Five zeros match the number of levels, so this is a valid list and not the wrong-length
    // case, which would fall back to 60 degrees and stay in perspective.
    mController->SetZoomLevels(std::vector<float>(mController->ZoomDistances()), {0, 0, 0, 0, 0});
    mController->SetClipPlanes({1, 2, 3, 4, 5}, {10, 20, 30, 40, 50});
    mController->SetCurrentZoomLevel(2);
    Settle(*mController, mViewer);
    const nVXSceneGraph::cIViewerRefNode::cDefEx& definition = mViewer->ViewDefinition(0);
    EXPECT_EQ(definition.projectionKind, nVXSceneGraph::cIViewerRefNode::kOrthographic);
    // Level 2 lies at distance 20, and the view reaches 4 to either side on both axes, a fifth of
    // that distance. The clips still come from the third entries of their lists, as in
    // perspective.
    EXPECT_FLOAT_EQ(definition.orthographic[0], -4.0f);
    EXPECT_FLOAT_EQ(definition.orthographic[1], 4.0f);
    EXPECT_FLOAT_EQ(definition.orthographic[2], -4.0f);
    EXPECT_FLOAT_EQ(definition.orthographic[3], 4.0f);
    EXPECT_FLOAT_EQ(definition.nearClip, 3.0f);
    EXPECT_FLOAT_EQ(definition.farClip, 30.0f);
}

TEST_F(QVCameraSmoothKivos1Update, ASuspendedManagerOrAViewerWithoutViewsLeavesTheViewerAlone) {
    cKJAutoRefCount<cQVCameraControllerManager> manager(new cQVCameraControllerManager());
    cKJAutoRefCount<cViewerRefNode> viewless = MakeViewer(0);
    struct Case {
        const char* name;
        cViewerRefNode* viewer;
        bool suspend;
    };
    // The suspended case resumes the manager at its end, so the viewless case runs with an active
    // manager and tests the missing views alone.
    const Case cases[] = {{"suspended manager", mViewer, true}, {"no views", viewless, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mController->SetManager(manager);
        if (c.suspend) {
            manager->Suspend();
        }
        // Taking on a viewer starts the camera at the far distance with a nearer target, so the
        // update below has a glide to advance.
        mController->OnUpdateTargetSet(c.viewer);
        const float before = mController->CurrentDistance();
        // The transform is kept as a value, not a reference, so it still holds the old placement
        // after the update.
        const nVXCompGeom::cOrthogonalTransform untouched = c.viewer->Transform();
        // The queue is not drained here, so the checks compare with this starting size and not
        // with 0.
        const uint32_t queued = mServer->GetMessageQueueSize();
        const int notifications = NotificationsDuring([&] { mController->Update(50, c.viewer); });
        EXPECT_LT(mController->CurrentDistance(), before) << "the lerps still advance";
        EXPECT_EQ(notifications, 0);
        ExpectNear(c.viewer->Transform().Translation(), untouched.Translation(), 0.0f);
        EXPECT_EQ(mServer->GetMessageQueueSize(), queued);
        if (c.suspend) {
            manager->Resume();
            // The same call on the same viewer now gives one notification and one message. This
            // shows that the suspension held them back, and not some other part of the setup.
            EXPECT_EQ(NotificationsDuring([&] { mController->Update(50, c.viewer); }), 1);
            EXPECT_EQ(mServer->GetMessageQueueSize(), queued + 1) << "the camera-moved message";
        }
        mController->SetManager(nullptr);
    }
}

TEST_F(QVCameraSmoothKivos1Update, AViewerAlreadyInPlaceGetsNoTransformAndNoMovedMessage) {
    // Installed before the first placement, so that the move made by Settle is counted too.
    cCountingSpatialUpdate spatial(mViewer);
    mController->SetCurrentZoomLevel(2);
    Settle(*mController, mViewer);
    EXPECT_EQ(spatial.moves, 1);
    EXPECT_EQ(mServer->GetMessageQueueSize(), 1u);
    // Empties the queue, so that a message found after the next update can only come from that
    // update.
    mServer->OnTick(0);
    ASSERT_EQ(mServer->GetMessageQueueSize(), 0u);

    spatial.moves = 0;
    // The camera has settled, so this update computes the placement the viewer already has. The
    // transform and the message are skipped for an equal placement, while the notification does
    // not depend on a change.
    const int notifications = NotificationsDuring([&] { mController->Update(50, mViewer); });
    EXPECT_EQ(spatial.moves, 0);
    EXPECT_EQ(mServer->GetMessageQueueSize(), 0u);
    EXPECT_EQ(notifications, 1) << "the update is still announced";

    // Any change moves it again.
    mController->SetSubjectOffset(cVector3f(0.0f, 0.0f, 1.0f));
    mController->Update(50, mViewer);
    EXPECT_EQ(spatial.moves, 1);
    EXPECT_EQ(mServer->GetMessageQueueSize(), 1u);
}

TEST_F(QVCameraSmoothKivos1Update, AncestorsOfTheViewerBelowTheRootBecomeTheIdentity) {
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> root(new nVXSceneGraph::cTransformNode());
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> rig(new nVXSceneGraph::cTransformNode());
    const nVXCompGeom::cOrthogonalTransform moved(
        cVector3f(5.0f, 0.0f, 0.0f), cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)));
    // Both ancestors start with the same offset, so the different results below come from their
    // place in the tree: the rig between root and viewer is cleared, the root keeps its (5, 0, 0).
    root->SetTransform(moved);
    rig->SetTransform(moved);
    root->AddChild(rig);
    rig->AddChild(mViewer);
    Settle(*mController, mViewer);
    ExpectNear(rig->Transform().Translation(), cVector3f(0.0f), 0.0f);
    ExpectNear(root->Transform().Translation(), cVector3f(5.0f, 0.0f, 0.0f), 0.0f);
    // The tree is taken apart from the bottom up before the local nodes are released, since the
    // viewer belongs to the fixture and outlives them.
    rig->RemoveChild(mViewer);
    root->RemoveChild(rig);
}

TEST_F(QVCameraSmoothKivos1Update, FramingAnEmptySceneStartsFarAndGlidesInWithoutOvershooting) {
    // Target and current value both get a position away from the origin, so the zeros expected
    // below must come from OnUpdateTargetSet and not from the starting state.
    mController->COILerp().SetTarget(cVector3f(4.0f, 5.0f, 6.0f));
    mController->COILerp().SetCurrent(cVector3f(4.0f, 5.0f, 6.0f));
    mController->OnUpdateTargetSet(mViewer);
    EXPECT_EQ(mController->CurrentSubject(), cVector3f(0.0f));
    EXPECT_EQ(mController->DesiredSubject(), cVector3f(0.0f));
    // The current distance starts at 56, the distance of level 0, while the selected level is
    // already 2, whose distance is 20. That gap is what the loop glides through.
    EXPECT_EQ(mController->CurrentDistance(), 56.0f);
    EXPECT_EQ(mController->ZoomLevel(), 2u);
    EXPECT_FLOAT_EQ(mController->CurrentHeading(), 0.17453292f);
    float previous = mController->CurrentDistance();
    int ticks = 0;
    // The loop ends only on exactly 20, so the glide has to land on its target and not just come
    // close. The limit of 400 ticks stops a glide that never arrives, and the check after the loop
    // then fails.
    for (; ticks < 400 && mController->CurrentDistance() != 20.0f; ++ticks) {
        mController->Update(50, mViewer);
        const float now = mController->CurrentDistance();
        // Strictly smaller on each tick rules out stalls and reversals; the lower bound on the
        // next line rules out passing the target and coming back.
        ASSERT_LT(now, previous) << "tick " << ticks;
        ASSERT_GE(now, 20.0f) << "tick " << ticks;
        previous = now;
    }
    EXPECT_EQ(mController->CurrentDistance(), 20.0f);
    EXPECT_GT(ticks, 10) << "a glide, not a jump";
    // Nothing happens for no viewer.
    mController->OnUpdateTargetSet(nullptr);
    EXPECT_EQ(mController->ZoomLevel(), 2u);
}

TEST_F(QVCameraSmoothKivos1Update, MatchingAViewerReproducesItsCameraOnTheCurve) {
    struct Case {
        const char* name;
        cVector3f position;
        float distance;
        uint32_t level;
    };
    // Without pitch ranges the pitch is the view slope, 0.6 radians.
    const float sine = std::sin(0.6f);
    const Case cases[] = {
        {"within the curve", cVector3f(3.0f, 4.0f, 10.0f), 10.0f / sine, 3},
        {"too high: the farthest level", cVector3f(3.0f, 4.0f, 100.0f), 56.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mController->Reset();
        // Tilts the camera 0.6 radians down about its x axis and then turns it a quarter circle
        // about z, which carries the local forward axis y to -x.
        const cQuaternionf rotation =
            nVXNumerics::MatrixToQuaternion(nVXNumerics::cSqMatrixCreate<3>::RotateXYZ(-0.6f, 0.0f, kPi / 2));
        mViewer->SetTransform(nVXCompGeom::cOrthogonalTransform(c.position, rotation));
        // 0.7 differs from the 0.40142572 of the level, so finding it in the controller shows that
        // it was taken from the viewer.
        mViewer->SetFieldOfView(0, 0.7f);
        mController->MatchThisControllerWith(*mViewer);
        EXPECT_NEAR(mController->CurrentHeading(), 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(mController->FOV(), 0.7f);
        EXPECT_NEAR(mController->CurrentDistance(), c.distance, 1e-3f);
        // Target and current value must agree, or the next updates would glide away from the
        // matched camera.
        EXPECT_EQ(mController->DistanceLerp().Target(), mController->CurrentDistance());
        EXPECT_EQ(mController->ZoomLevel(), c.level);
        EXPECT_TRUE(mController->ContinuousZoom());
        // Heading 0 puts the camera on the +x side of the COI, looking along -x down to the ground.
        const float ahead = c.distance * std::cos(0.6f);
        ExpectNear(mController->CurrentSubject(), cVector3f(3.0f - ahead, 4.0f, 0.0f), 1e-3f);
        EXPECT_EQ(mController->DesiredSubject()[2], 0.0f);
    }
}

TEST_F(QVCameraSmoothKivos1Update, MatchingWithPitchRangesBlendsThePitchAndALevelViewKeepsTheDistance) {
    // The ranges are in degrees and equal at all five levels, so the expected blend does not
    // depend on which level the match selects.
    mController->SetPitchAngles({20, 20, 20, 20, 20}, {60, 60, 60, 60, 60});
    // One heading, the one matched, so that the next update keeps it.
    mController->SetOrientations({0.0f});
    const float pitch = 0.5f;
    mViewer->SetTransform(nVXCompGeom::cOrthogonalTransform(
        cVector3f(0.0f, 0.0f, 10.0f),
        nVXNumerics::MatrixToQuaternion(nVXNumerics::cSqMatrixCreate<3>::RotateXYZ(-pitch, 0.0f, kPi / 2))));
    mController->MatchThisControllerWith(*mViewer);
    EXPECT_NEAR(mController->CurrentDistance(), 10.0f / std::sin(pitch), 1e-3f);
    const float minimum = 20.0f * 0.017453292f;
    const float maximum = 60.0f * 0.017453292f;
    // 0.5 radians lies between 0.3491 (20 degrees) and 1.0472 (60 degrees), so the blend is 0.1509
    // / 0.6981 = 0.216.
    EXPECT_NEAR(mController->PitchBlend(), (pitch - minimum) / (maximum - minimum), 1e-4f);
    // Placed from the matched state, the camera stands where the viewer stood.
    mController->Update(0, mViewer);
    ExpectNear(mViewer->Transform().Translation(), cVector3f(0.0f, 0.0f, 10.0f), 1e-3f);

    // A level camera (pitch 0, sine 0) meets the ground nowhere: the distance stays.
    mController->Reset();
    mController->SetPitchAngles({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
    mController->SetCurrentZoomLevel(1);
    // Without a viewer the lerps still run to their targets and nothing is placed; this brings the
    // distance to the 40 of level 1.
    Settle(*mController, nullptr);
    ASSERT_EQ(mController->CurrentDistance(), 40.0f);
    mViewer->SetTransform(nVXCompGeom::cOrthogonalTransform(
        cVector3f(0.0f, 0.0f, 0.0f),
        nVXNumerics::MatrixToQuaternion(nVXNumerics::cSqMatrixCreate<3>::RotateXYZ(0.0f, 0.0f, kPi / 2))));
    mController->MatchThisControllerWith(*mViewer);
    // Height and sine are both 0 here, and dividing them would give NaN. The earlier distance is
    // kept instead, and the finite checks that follow make sure no NaN reaches the subject or the
    // viewer.
    EXPECT_EQ(mController->CurrentDistance(), 40.0f);
    EXPECT_TRUE(IsFinite(mController->CurrentSubject()));
    mController->Update(50, mViewer);
    EXPECT_TRUE(IsFinite(mViewer->Transform().Translation()));
}

// Refuses to be taken for the smooth controller class.
class cDisguisedSmooth : public tSmooth {
public:
    // Only the query for the class's own id is refused; other interfaces are answered as usual.
    // The object therefore works as a controller, but a match that asks for the concrete class
    // gets nothing to copy from.
    bool QueryInterface(uint32_t iid, void** out) override {
        return iid == kSelfIID ? false : tSmooth::QueryInterface(iid, out);
    }

protected:
    // Protected, so the object cannot be a local or be deleted directly; its lifetime is left to
    // the reference count.
    ~cDisguisedSmooth() override = default;
};

TEST_F(QVCameraSmoothKivos1Update, MatchingAnotherSmoothCameraCopiesItsCameraButNotItsSelections) {
    cKJAutoRefCount<tSmooth> other = MakeInitialised();
    other->SetCurrentZoomLevel(4);
    other->SetCurrentDiscreteOrientation(5);
    other->SetClipPlanes({1, 2, 3, 4, 5}, {10, 20, 30, 40, 50});
    other->COILerp().SetTarget(cVector3f(7.0f, 8.0f, 9.0f));
    other->PitchBlendLerp().SetTarget(0.9f);
    // One step without a viewer leaves the lerps part of the way to their targets. Current and
    // target values then differ, so a copy that took one for the other would be noticed.
    other->Update(50, nullptr);
    // A heading target outside [0, 2 pi), as a turn by request leaves it.
    other->HeadingLerp().SetTarget(-0.5f);

    mController->SetCurrentZoomLevel(1);
    mController->SetCurrentDiscreteOrientation(2);
    // The cast names the overload that takes a controller, as opposed to the one for a viewer node
    // used in the tests above.
    mController->MatchThisControllerWith(static_cast<const cIQVCameraSmoothKivos1Controller&>(*other));
    EXPECT_EQ(mController->CurrentDistance(), other->CurrentDistance());
    EXPECT_EQ(mController->DistanceLerp().Target(), other->DistanceLerp().Target());
    EXPECT_EQ(mController->CurrentNearClip(), other->CurrentNearClip());
    EXPECT_EQ(mController->CurrentFarClip(), other->CurrentFarClip());
    EXPECT_EQ(mController->FarClipLerp().Target(), other->FarClipLerp().Target());
    EXPECT_EQ(mController->FOV(), other->FOV());
    EXPECT_EQ(mController->PitchBlend(), other->PitchBlend());
    EXPECT_EQ(mController->CurrentSubject(), other->CurrentSubject());
    EXPECT_EQ(mController->DesiredSubject(), cVector3f(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(mController->CurrentHeading(), other->CurrentHeading());
    // -0.5 plus one full turn is 5.783, the same direction brought into the range [0, 2 pi).
    EXPECT_NEAR(mController->DesiredHeading(), 2.0f * kPi - 0.5f, 1e-5f) << "the target wrapped";
    // The selections made on this controller survive the match. The current clip values were
    // copied, but the clip lists they came from were not, so this controller's list is still
    // empty.
    EXPECT_EQ(mController->ZoomLevel(), 1u);
    EXPECT_EQ(mController->OrientationIndex(), 2u);
    EXPECT_TRUE(mController->NearClips().empty());

    cKJAutoRefCount<cDisguisedSmooth> disguised(new cDisguisedSmooth());
    ASSERT_TRUE(disguised->Init());
    // A distance that differs from this controller's, so that an accidental copy would change the
    // value compared below.
    disguised->DistanceLerp().SetCurrent(33.0f);
    const float before = mController->CurrentDistance();
    mController->MatchThisControllerWith(static_cast<const cIQVCameraSmoothKivos1Controller&>(*disguised));
    EXPECT_EQ(mController->CurrentDistance(), before);
    other->Shutdown();
    disguised->Shutdown();
}

TEST_F(QVCameraSmoothKivos1Update, NonFiniteTargetsKeepTheLastFiniteCamera) {
    mController->SetCurrentZoomLevel(2);
    Settle(*mController, mViewer);
    const cVector3f placed = mViewer->Transform().Translation();
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing and work
        // only on the controller they are given.
        void (*spoil)(tSmooth&);
    };
    const Case cases[] = {
        {"COI target", [](tSmooth& c) { c.SetBoundedCOIPosition(cVector3f(kNaN, 0.0f, 0.0f)); }},
        {"current COI", [](tSmooth& c) { c.COILerp().SetCurrent(cVector3f(0.0f, kNaN, 0.0f)); }},
        {"distance",
         [](tSmooth& c) {
             c.SetZoomLevels({kNaN, kNaN, kNaN, kNaN, kNaN}, {});
             // The level is selected again after the list is replaced, so that the NaN entry is
             // offered as the distance target.
             c.SetCurrentZoomLevel(2);
         }},
        {"heading", [](tSmooth& c) { c.SetOrientations({std::numeric_limits<float>::infinity()}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(*mController);
        mController->Update(50, mViewer);
        EXPECT_TRUE(IsFinite(mViewer->Transform().Translation()));
        // Finite is not enough: the viewer must still stand where it was placed before the loop,
        // within 1e-3, so a jump to some default position fails as well.
        ExpectNear(mViewer->Transform().Translation(), placed, 1e-3f);
        EXPECT_TRUE(IsFinite(mController->DesiredSubject()));
        EXPECT_TRUE(std::isfinite(mController->DistanceLerp().Target()));
        EXPECT_TRUE(std::isfinite(mController->DesiredHeading()));
        // Undoes the spoiled values before the next case. `placed` was taken once before the loop,
        // so the controller has to settle at that same level 2 placement again or the next
        // comparison would fail for the wrong reason.
        mController->Reset();
        mController->SetCurrentZoomLevel(2);
        Settle(*mController, mViewer);
    }
}

} // namespace
