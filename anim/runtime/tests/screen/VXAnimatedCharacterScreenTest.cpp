// The test character animated end to end on screen: a lit box under each of its bones, the left hand's
// box green and the right hand's yellow, drawn through the viewer and the display list while its manager
// and timer (the timer's stopwatch set by the test) play an arm-raising animation, mirrored, blended with
// another at half weight each, and with a look-at showing its boxes. Run under xvfb-run -a.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/runtime/tests/LookAtTestSupport.h"
#include "anim/runtime/tests/RunningAnimTestSupport.h"
#include "anim/runtime/tests/screen/AnimScreenTestSupport.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"

namespace {

using namespace nVXSceneDBAnim;
using animscreen::cVector3f;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector4f;

// Where each bone stands in its parent's frame: a figure about 1.3 units tall facing -y (the camera), its
// arms hanging down from shoulders 0.2 to either side, the left arm on the +x side.
struct tBonePlace {
    const char* tag;
    cVector3f at;
};
const tBonePlace kPose[] = {
    {"root_trans", {0.0f, 0.0f, 0.0f}},    {"root_rot", {0.0f, 0.0f, 0.5f}},
    {"spine0", {0.0f, 0.0f, 0.1f}},        {"spine1", {0.0f, 0.0f, 0.15f}},
    {"spine2", {0.0f, 0.0f, 0.15f}},       {"neck", {0.0f, 0.0f, 0.15f}},
    {"head", {0.0f, 0.0f, 0.1f}},          {"head_grip", {0.0f, 0.0f, 0.1f}},
    {"l_upperarm", {0.2f, 0.0f, 0.1f}},    {"l_forearm", {0.0f, 0.0f, -0.25f}},
    {"l_hand", {0.0f, 0.0f, -0.25f}},      {"r_upperarm", {-0.2f, 0.0f, 0.1f}},
    {"r_forearm", {0.0f, 0.0f, -0.25f}},   {"r_hand", {0.0f, 0.0f, -0.25f}},
    {"l_thigh", {0.08f, 0.0f, 0.0f}},      {"l_calf", {0.0f, 0.0f, -0.22f}},
    {"l_foot", {0.0f, 0.0f, -0.22f}},      {"r_thigh", {-0.08f, 0.0f, 0.0f}},
    {"r_calf", {0.0f, 0.0f, -0.22f}},      {"r_foot", {0.0f, 0.0f, -0.22f}},
};
// The object node's place in the scene, and the left shoulder in the object's frame (root_rot, the three
// spine bones and l_upperarm's offset).
const cVector3f kObjectAt(0.05f, 0.0f, -0.65f);
const cVector3f kLeftShoulder(0.2f, 0.0f, 0.5f + 0.1f + 0.15f + 0.15f + 0.1f);

nVXSceneGraph::cIBoneDataExtension* BoneData(nVXSceneGraph::cTransformNode* bone) {
    cKJAutoRefCount<nVXSceneGraph::cIBoneDataExtension> data;
    bone->QIExtension(nVXSceneGraph::cIBoneDataExtension::kIID, data.AsPPVoidParam(), nullptr);
    return data;
}

// The rotation the shared channel gives at the tick, by the channel's own evaluation.
cQuaternionf ChannelRotation(const cISharedChannel* channel, float ticks) {
    cKJAutoRefCount<cIChannelData> data(new cChannelData());
    data->Init(cChannelTypeQ::GetChannelType());
    uint32_t hints[4] = {0, 0, 0, 0};
    EXPECT_TRUE(channel->ChannelData(ticks, hints, data));
    return cQuaternionf(cVector4f(data->Data(0), data->Data(1), data->Data(2), data->Data(3)));
}

// The blended rotation the rotation outlet on the bone gives at the tick.
cQuaternionf OutletRotation(nVXSceneGraph::cTransformNode* bone, int32_t ticks) {
    for (nVXSceneGraph::cIExtension* e = bone->Extensions(); e != nullptr; e = e->NextExtension()) {
        cKJAutoRefCount<cIChannelUberOutletQ> outlet;
        if (e->QueryInterface(cIChannelUberOutletQ::kIID, outlet.AsPPVoidParam()) && outlet != nullptr) {
            cQuaternionf q(cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
            EXPECT_TRUE(outlet->ChannelData(ticks, &q));
            return q;
        }
    }
    ADD_FAILURE() << "no rotation outlet on the bone";
    return cQuaternionf(cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

// The left hand in the scene from the upper arm's and the forearm's rotations, the other bones at rest.
cVector3f LeftHand(const cQuaternionf& upper, const cQuaternionf& fore) {
    const cVector3f segment(0.0f, 0.0f, -0.25f);
    return kObjectAt + kLeftShoulder + (segment + segment * fore) * upper;
}

// The same point mirrored through the character's middle plane.
cVector3f Mirrored(const cVector3f& point) {
    return cVector3f(2.0f * kObjectAt[0] - point[0], point[1], point[2]);
}

class AnimatedCharacterScreen : public animscreen::cScreenFixture {
protected:
    void SetUp() override {
        animscreen::cScreenFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        character = std::make_unique<runtimetest::cTestCharacter>();
        for (const tBonePlace& place : kPose) {
            nVXSceneGraph::cTransformNode* bone = character->Bone(place.tag);
            bone->SetTranslation(place.at);
            const std::string tag = place.tag;
            const char* material = tag == "l_hand"   ? "anim_screen_left_hand"
                                   : tag == "r_hand" ? "anim_screen_right_hand"
                                                     : "anim_screen_bone";
            cKJAutoRefCount<nVXSceneGraph::cShapeRefNode> box = Box(material, 0.04f);
            bone->AddChild(box);
            boxes.push_back(box);
        }
        // Mirrored channels turn about the same axis on the right side with the other two components of
        // the rotation negated: the mirror plane is x = 0.
        for (const char* tag : {"r_upperarm", "r_forearm", "r_hand"}) {
            BoneData(character->Bone(tag))->SetMirrorAxis(nVXSceneGraph::cIBoneDataExtension::kMirrorX);
        }
        character->object->SetTranslation(kObjectAt);
        timer = new animscreen::cSteppedTimer();
        character->manager->SetAnimTimer(timer);
        mScene->AddChild(character->object);
        // The whole figure, some 40 pixels a unit at its middle.
        PlaceCamera(cVector3f(0.0f, -4.0f, 0.05f), 0.4f);

        // Raises the left arm sideways (turning the upper arm about -y) and bends the elbow on the way.
        upper = runtimetest::Rotation(
            "l_upperarm", {{0.0f, {0.0f, 0.0f, 0.0f}}, {500.0f, {0.0f, -60.0f, 0.0f}}, {1000.0f, {0.0f, -120.0f, 0.0f}}});
        fore = runtimetest::Rotation(
            "l_forearm", {{0.0f, {0.0f, 0.0f, 0.0f}}, {500.0f, {0.0f, -20.0f, 0.0f}}, {1000.0f, {0.0f, -40.0f, 0.0f}}});
        raise = runtimetest::Animation(1000.0f, {runtimetest::Target(1, "", {upper, fore})});
    }
    void TearDown() override {
        for (size_t i = 0; i < boxes.size() && character != nullptr; ++i) {
            character->Bone(kPose[i].tag)->RemoveChild(boxes[i]);
        }
        boxes.clear();
        character.reset();
        timer = nullptr;
        animscreen::cScreenFixture::TearDown();
    }

    // The left hand where the raising animation's channels put it at the tick.
    cVector3f RaisedLeftHand(float ticks) const {
        return LeftHand(ChannelRotation(upper, ticks), ChannelRotation(fore, ticks));
    }
    // The hand bone's own place in the scene.
    cVector3f HandBone(const char* tag) const {
        return animscreen::GlobalPoint(character->Bone(tag), cVector3f(0.0f, 0.0f, 0.0f));
    }
    void ExpectNear(const cVector3f& actual, const cVector3f& expected, const char* what) const {
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << ", element " << i;
        }
    }

    std::unique_ptr<runtimetest::cTestCharacter> character;
    std::vector<cKJAutoRefCount<nVXSceneGraph::cShapeRefNode>> boxes;
    cKJAutoRefCount<animscreen::cSteppedTimer> timer;
    cKJAutoRefCount<cSharedChannelCubicKeys> upper;
    cKJAutoRefCount<cSharedChannelCubicKeys> fore;
    cKJAutoRefCount<cIAnimResource> raise;
};

TEST_F(AnimatedCharacterScreen, TheRaisedLeftHandIsWhereTheChannelsPutItAtEachTick) {
    cKJAutoRefCount<cIChoreoRequestAnim> request = runtimetest::Play(character->queue, raise);
    const cVector3f rightAtRest = Mirrored(LeftHand(cQuaternionf(cVector4f(0.0f, 0.0f, 0.0f, 1.0f)),
                                                    cQuaternionf(cVector4f(0.0f, 0.0f, 0.0f, 1.0f))));
    float previousY = 0.0f;
    for (int32_t ticks : {0, 500, 1000}) {
        SCOPED_TRACE("tick " + std::to_string(ticks));
        animscreen::RunTo(*timer, *character->manager, ticks);
        if (ticks == 0) {
            timer->UpdateFrameTime();
            character->manager->AnimUpdate(true, true);
        }
        ASSERT_EQ(timer->FrameTime(), ticks);
        const cVector3f hand = RaisedLeftHand(static_cast<float>(ticks));
        ExpectNear(HandBone("l_hand"), hand, "the hand bone");
        const animscreen::cPicture picture = Frame("character-raise-" + std::to_string(ticks));
        ExpectCentredOn(picture, animscreen::IsGreen, hand, "the left hand's box");
        ExpectCentredOn(picture, animscreen::IsYellow, rightAtRest, "the right hand's box at rest");
        if (ticks > 0) {
            EXPECT_GT(previousY - Project(hand)[1], 4.0f) << "the hand rises";
        }
        previousY = Project(hand)[1];
    }
}

TEST_F(AnimatedCharacterScreen, AMirroredRequestRaisesTheRightArm) {
    runtimetest::tPlay play;
    play.mirrored = true;
    cKJAutoRefCount<cIChoreoRequestAnim> request = runtimetest::Play(character->queue, raise, play);
    const cVector3f leftAtRest = RaisedLeftHand(0.0f);
    for (int32_t ticks : {500, 1000}) {
        SCOPED_TRACE("tick " + std::to_string(ticks));
        animscreen::RunTo(*timer, *character->manager, ticks);
        const cVector3f hand = Mirrored(RaisedLeftHand(static_cast<float>(ticks)));
        ExpectNear(HandBone("r_hand"), hand, "the right hand bone");
        const animscreen::cPicture picture = Frame("character-mirrored-" + std::to_string(ticks));
        ExpectCentredOn(picture, animscreen::IsYellow, hand, "the right hand's box");
        ExpectCentredOn(picture, animscreen::IsGreen, leftAtRest, "the left hand's box at rest");
    }
}

TEST_F(AnimatedCharacterScreen, TwoRequestsAtHalfWeightPutTheHandWhereTheOutletsBlendSays) {
    // The second animation swings the arm forward and bends the elbow the other way.
    auto forwardUpper = runtimetest::Rotation("l_upperarm", {{0.0f, {0.0f, 0.0f, 0.0f}}, {1000.0f, {70.0f, 0.0f, 0.0f}}});
    auto forwardFore = runtimetest::Rotation("l_forearm", {{0.0f, {0.0f, 0.0f, 0.0f}}, {1000.0f, {0.0f, 50.0f, 0.0f}}});
    cKJAutoRefCount<cIAnimResource> forward =
        runtimetest::Animation(1000.0f, {runtimetest::Target(1, "", {forwardUpper, forwardFore})});
    runtimetest::tPlay half;
    half.weight = 0.5f;
    cKJAutoRefCount<cIChoreoRequestAnim> first = runtimetest::Play(character->queue, raise, half);
    cKJAutoRefCount<cIChoreoRequestAnim> second = runtimetest::Play(character->queue, forward, half);
    animscreen::RunTo(*timer, *character->manager, 800);

    const cVector3f blended =
        LeftHand(OutletRotation(character->Bone("l_upperarm"), 800), OutletRotation(character->Bone("l_forearm"), 800));
    ExpectNear(HandBone("l_hand"), blended, "the hand bone");
    // Neither animation alone would put the hand there.
    const cVector3f alone[2] = {RaisedLeftHand(800.0f),
                                LeftHand(ChannelRotation(forwardUpper, 800.0f), ChannelRotation(forwardFore, 800.0f))};
    for (const cVector3f& other : alone) {
        const cVector3f a = Project(blended);
        const cVector3f b = Project(other);
        EXPECT_GT(std::hypot(a[0] - b[0], a[1] - b[1]), 3.0f);
    }
    const animscreen::cPicture picture = Frame("character-blend-800");
    ExpectCentredOn(picture, animscreen::IsGreen, blended, "the left hand's box");
}

TEST_F(AnimatedCharacterScreen, ALookAtShowsItsBoxesOnTheTargetAndPolePointsUntilSwitchedOff) {
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> target(new nVXSceneGraph::cTransformNode());
    character->object->AddChild(target);
    target->SetTranslation(cVector3f(0.6f, -0.3f, 1.9f));
    cKJAutoRefCount<cIChoreoRequestLookAt> request = runtimetest::QueueLookAt(*character, target);
    request->SetLookAtBoxesEnabled(true);
    cKJAutoRefCount<cIChoreoHandler> ik = runtimetest::IKHandler(*character);
    cActiveAnimLookAt* look = runtimetest::RunningLookAt(ik);
    ASSERT_NE(look, nullptr);
    // The head, the target and the pole a unit behind the head, seen from the left front so that the head
    // hides neither box.
    PlaceCamera(cVector3f(1.19f, -2.07f, 1.0f), 0.6f, 0.37f);
    timer->UpdateFrameTime();
    character->manager->AnimUpdate(true, true);
    for (int32_t ticks : {150, 300}) {
        SCOPED_TRACE("tick " + std::to_string(ticks));
        animscreen::RunTo(*timer, *character->manager, ticks);
        ASSERT_NE(look->LookAtBox(0), nullptr);
        const cVector3f aim = look->UberChannel(1)->AscChannelUberXYZ()->mValue;
        const cVector3f pole = look->UberChannel(2)->AscChannelUberXYZ()->mValue;
        const animscreen::cPicture picture = Frame("character-lookat-" + std::to_string(ticks));
        ExpectCentredOn(picture, animscreen::IsRed, animscreen::GlobalPoint(character->object, aim), "the red box");
        ExpectCentredOn(picture, animscreen::IsBlue, animscreen::GlobalPoint(character->object, pole), "the blue box");
    }
    request->SetLookAtBoxesEnabled(false);
    animscreen::RunTo(*timer, *character->manager, 316);
    const animscreen::cPicture picture = Frame("character-lookat-off");
    EXPECT_EQ(animscreen::Centroid(picture, animscreen::IsRed).count, 0u);
    EXPECT_EQ(animscreen::Centroid(picture, animscreen::IsBlue).count, 0u);
    EXPECT_GT(animscreen::Centroid(picture, animscreen::IsGrey).count, 0u) << "the head is still drawn";
    character->object->RemoveChild(target);
}

} // namespace
