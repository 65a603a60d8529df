// The running look-at's debug boxes on screen: the test character's look drawn through the viewer and the
// display list, with the two box materials of the material script (red and blue), its manager and timer
// driving the look frame by frame. Run under xvfb-run -a.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anim/resources/VXChannelUber.h"
#include "anim/runtime/tests/LookAtTestSupport.h"
#include "anim/runtime/tests/screen/AnimScreenTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using animscreen::cVector3f;

class LookAtScreen : public animscreen::cScreenFixture {};

TEST_F(LookAtScreen, TheRedAndBlueBoxesSitOnTheTargetAndPolePointsFollowTheTurnAndGoWhenSwitchedOff) {
    runtimetest::cTestCharacter character;
    runtimetest::PoseHeadBaseAtOrigin(character);
    // The owner away from the scene's origin, so that the boxes show the owner's frame too.
    character.object->SetTranslation(cVector3f(-0.4f, 0.0f, -0.3f));
    cKJAutoRefCount<animscreen::cSteppedTimer> timer(new animscreen::cSteppedTimer());
    character.manager->SetAnimTimer(timer);
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> target(new nVXSceneGraph::cTransformNode());
    character.object->AddChild(target);
    mScene->AddChild(character.object);
    // Some 58 pixels a unit where the head target starts, so that a box is three to four pixels wide.
    PlaceCamera(cVector3f(-0.2f, -2.5f, 0.1f), 0.43f);

    // 0.8 units away and 40 degrees to the side (in the picture's plane): the head takes a few frames to
    // turn there. The pole point lies a unit behind the head, away from the camera.
    const float yaw = 40.0f * 0.017453292f;
    target->SetTranslation(cVector3f(0.8f * std::sin(yaw), 0.0f, 0.8f * std::cos(yaw)));
    cKJAutoRefCount<cIChoreoHandler> ik = runtimetest::IKHandler(character);
    cKJAutoRefCount<cIChoreoRequestLookAt> request = runtimetest::QueueLookAt(character, target);
    request->SetLookAtBoxesEnabled(true);
    cActiveAnimLookAt* look = runtimetest::RunningLookAt(ik);
    ASSERT_NE(look, nullptr);

    float previousX = 0.0f;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        animscreen::RunTo(*timer, *character.manager, 100 * frame);
        if (frame == 0) {
            // The first frame starts the look.
            timer->UpdateFrameTime();
            character.manager->AnimUpdate(true, true);
        }
        ASSERT_NE(look->LookAtBox(0), nullptr);
        ASSERT_NE(look->LookAtBox(1), nullptr);
        // The points the look wrote into its head target and head pole channels, in the owner's frame.
        const cVector3f aim = look->UberChannel(1)->AscChannelUberXYZ()->mValue;
        const cVector3f pole = look->UberChannel(2)->AscChannelUberXYZ()->mValue;
        const animscreen::cPicture picture = Frame("lookat-frame" + std::to_string(frame));
        const cVector3f aimOnScreen = animscreen::GlobalPoint(character.object, aim);
        ExpectCentredOn(picture, animscreen::IsRed, aimOnScreen, "the red box");
        ExpectCentredOn(picture, animscreen::IsBlue, animscreen::GlobalPoint(character.object, pole), "the blue box");
        const float x = Project(aimOnScreen)[0];
        if (frame > 0) {
            EXPECT_GT(x - previousX, 1.5f) << "the red box follows the head turning to the side";
        }
        previousX = x;
    }
    EXPECT_EQ(look->CurrentActiveLookState(), cIChoreoRequestLookAt::kLookStateTurnTowards) << "still turning";

    request->SetLookAtBoxesEnabled(false);
    animscreen::RunTo(*timer, *character.manager, 216);
    const animscreen::cPicture picture = Frame("lookat-switched-off");
    EXPECT_EQ(animscreen::Centroid(picture, animscreen::IsRed).count, 0u);
    EXPECT_EQ(animscreen::Centroid(picture, animscreen::IsBlue).count, 0u);
    EXPECT_EQ(look->LookAtBox(0), nullptr);

    character.object->RemoveChild(target);
}

} // namespace
