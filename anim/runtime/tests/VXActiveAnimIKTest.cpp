/*
 * Tests the IK animations that a character's queue runs for the IK chains of its clips. The
 * queue's IK handler holds an animation per request, which feeds target, pole and rotation
 * channels, and one without a request per chain, which the requests of that chain share and which
 * carries the solved angles for the bones. The first tests call the strategies directly on
 * hand-made animations; the later ones play clips and look at the shared animation, the bone
 * outlets and the final pose. SharedAnims, Requesting and BoneOutlet return borrowed pointers, so
 * the character must outlive their use.
 */
#include "anim/runtime/VXActiveAnimIK.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXIKChain.h"
#include "anim/runtime/VXIKStrategy.h"
#include "anim/runtime/tests/RunningAnimTestSupport.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"
#include "scenegraph/util/KJSceneGraphBranchTransforms.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cVector3f;
using runtimetest::cTestCharacter;
using runtimetest::tPlay;

class ActiveAnimIK : public runtimetest::CharacterFixture {};

// A strategy that counts its solutions and hands them to the two-segment solver.
class cCountingStrategy final : public cIIKStrategy {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID && iid != cIIKStrategy::kIID) {
            return false;
        }
        *out = static_cast<cIIKStrategy*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        // The count is copied before the delete, since mCount must not be read afterwards.
        const uint32_t count = --mCount;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    bool ComputeIKTranslationSolution(cIActiveAnimIK* a, const float* target, const float* twist) override {
        // Counted before the solver runs, so a failed attempt counts as well. A query answered
        // from the animation's cache does not get here, which is how the caching test tells the
        // two apart.
        ++translations;
        return mSolver->ComputeIKTranslationSolution(a, target, twist);
    }
    bool ComputeIKRotationSolution(cIActiveAnimIK* a, const float* rotation) override {
        ++rotations;
        return mSolver->ComputeIKRotationSolution(a, rotation);
    }
    // Labelling is passed on without being counted.
    void SetUberChannelIKTypes(cIActiveAnimIK* a) override { mSolver->SetUberChannelIKTypes(a); }

    int translations = 0;
    int rotations = 0;

private:
    uint32_t mCount = 0;
    // Does the real solving; it is held by this strategy and released with it.
    cKJAutoRefCount<cIIKStrategy> mSolver{new cIKStrategy7DOF()};
};

// Hands back a plain pointer after the local reference is gone, so it is valid as long as the
// queue keeps its handler. The lookup's return value is not read: a failure shows as null, which
// the loops in SharedAnims and Requesting check for.
cIChoreoHandler* IKHandler(cTestCharacter& character) {
    cKJAutoRefCount<cIChoreoHandlerIK> handler;
    character.queue->QIChoreoHandler(cIChoreoHandlerIK::kIID, handler.AsPPVoidParam(), 0);
    return handler;
}

// The handler's IK animations without a request.
std::vector<cIActiveAnimIK*> SharedAnims(cTestCharacter& character) {
    // Collects borrowed pointers in the handler's order. The handler also holds animations that
    // belong to a request, so the missing request is what marks a shared one, and the interface is
    // queried after that test.
    std::vector<cIActiveAnimIK*> found;
    cIChoreoHandler* handler = IKHandler(character);
    for (uint32_t i = 0; handler != nullptr && i < handler->NumActiveAnims(); ++i) {
        cIActiveAnim* animation = handler->ActiveAnim(i);
        cKJAutoRefCount<cIActiveAnimIK> ik;
        if (animation->ChoreoRequest() == nullptr &&
            animation->QueryInterface(cIActiveAnimIK::kIID, ik.AsPPVoidParam())) {
            found.push_back(ik);
        }
    }
    return found;
}

// Returns the first IK animation that runs for this request, or null if there is none. A null
// request would match the shared animations, so callers pass a real one.
cIActiveAnimIK* Requesting(cTestCharacter& character, const cIChoreoRequest* request) {
    cIChoreoHandler* handler = IKHandler(character);
    for (uint32_t i = 0; handler != nullptr && i < handler->NumActiveAnims(); ++i) {
        cIActiveAnim* animation = handler->ActiveAnim(i);
        cKJAutoRefCount<cIActiveAnimIK> ik;
        if (animation->ChoreoRequest() == request &&
            animation->QueryInterface(cIActiveAnimIK::kIID, ik.AsPPVoidParam())) {
            return ik;
        }
    }
    return nullptr;
}

// The bone's origin in the space of the character's object, which is the space the tests give
// their targets and poles in.
cVector3f Position(cTestCharacter& character, const char* bone) {
    return nKJSceneGraph::NodeToNodeTransform(character.Bone(bone), character.object).Translation();
}

cChannelUberQ* Q(cIActiveAnim* animation, uint32_t index) {
    return animation->UberChannel(index)->AscChannelUberQ();
}

// Compares the three solved angles of one bone channel, in radians.
void ExpectAngles(const cChannelUberQ* channel, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(channel->mIKAngles[0], x, tolerance);
    EXPECT_NEAR(channel->mIKAngles[1], y, tolerance);
    EXPECT_NEAR(channel->mIKAngles[2], z, tolerance);
}

// An IK chain of the character by its begin and end bones, with a strategy.
cKJAutoRefCount<cIKChain> Chain(const char* name, const char* begin, const char* end,
                                cIIKStrategy* strategy) {
    // No twist vector name and no target is set here; tArmAnimation adds them afterwards, and the
    // head chain test relies on their absence.
    cKJAutoRefCount<cIKChain> chain(new cIKChain());
    chain->SetName(name);
    chain->SetBeginBoneName(begin);
    chain->SetEndBoneName(end);
    chain->SetIKStrategy(strategy);
    return chain;
}

// A shared IK animation of the chain, set up on the character's IK handler (its bone side only).
cIActiveAnimIK* SharedOn(cTestCharacter& character, cIIKChain* chain) {
    cKJAutoRefCount<cActiveAnimIK> shared(new cActiveAnimIK());
    // The chain is set first because adding the animation is what builds its bone channels: the
    // tests find them in place straight after this function.
    shared->SetIKChain(chain);
    // The null request is what makes this a shared animation in the sense of SharedAnims.
    IKHandler(character)->AddActiveAnim(shared, nullptr);
    return shared;
}

TEST_F(ActiveAnimIK, StrategiesLabelTheBoneChannels) {
    // The number of bone channels picks the row of labels. The last figure is the zero-based
    // channel expected to take the rotation: with the 7DOF strategy, the third of three or the
    // fourth of six.
    const struct {
        bool lookAt;
        uint32_t channels;
        std::vector<int32_t> labels;
        uint32_t index;
    } cases[] = {
        {false, 3, {1, 4, 6}, 2},
        {false, 6, {2, 3, 4, 7, 8, 0}, 3},
        {true, 2, {1, 9}, 1},
        {true, 3, {6, 6, 6}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.lookAt ? "look-at " : "7DOF ") << c.channels);
        // The two strategy classes offer the conditional operator no common pointer type, so one
        // branch is cast to the interface and the other converts to it.
        cKJAutoRefCount<cIIKStrategy> strategy(c.lookAt ? static_cast<cIIKStrategy*>(new cIKStrategyLookAt())
                                                        : new cIKStrategy7DOF());
        cKJAutoRefCount<cActiveAnimIK> animation(new cActiveAnimIK());
        for (uint32_t i = 0; i < c.channels; ++i) {
            animation->AddUberChannel(cKJAutoRefCount<cChannelUber>(new cChannelUberQ()));
        }
        strategy->SetUberChannelIKTypes(animation);
        EXPECT_EQ(animation->IndexIKRotationUberChannel(), c.index);
        for (uint32_t i = 0; i < c.channels; ++i) {
            EXPECT_EQ(Q(animation, i)->mIKJointIndex, c.labels[i]) << "channel " << i;
        }

        // An animation with a request keeps its labels.
        cKJAutoRefCount<cActiveAnimIK> requesting(new cActiveAnimIK());
        // A request without a queue or an animation is enough here; what counts is that one is
        // attached.
        cKJAutoRefCount<cIChoreoRequestAnim> request = runtimetest::Play(nullptr, nullptr);
        requesting->SetChoreoRequest(request);
        for (uint32_t i = 0; i < c.channels; ++i) {
            requesting->AddUberChannel(cKJAutoRefCount<cChannelUber>(new cChannelUberQ()));
        }
        // 5 is in none of the label lists above, so a relabelling would show. In the last case the
        // expected index is 0 for both animations, and this label alone tells them apart.
        Q(requesting, 0)->mIKJointIndex = 5;
        strategy->SetUberChannelIKTypes(requesting);
        EXPECT_EQ(requesting->IndexIKRotationUberChannel(), 0u);
        EXPECT_EQ(Q(requesting, 0)->mIKJointIndex, 5);
        // The request is detached before the local references to both objects go out of scope.
        requesting->SetChoreoRequest(nullptr);
    }
}

TEST_F(ActiveAnimIK, TwoSegmentTranslationSolveByReach) {
    cTestCharacter character;
    // Two segments of length 1 make the expected angles easy to work out by hand.
    character.Bone("l_forearm")->SetTranslation(cVector3f(0.0f, 1.0f, 0.0f));
    character.Bone("l_hand")->SetTranslation(cVector3f(0.0f, 1.0f, 0.0f));
    cKJAutoRefCount<cIIKStrategy> strategy(new cIKStrategy7DOF());
    cIActiveAnimIK* shared = SharedOn(character, Chain("l_arm", "l_upperarm", "l_hand", strategy));
    ASSERT_EQ(shared->NumUberChannels(), 3u);
    EXPECT_EQ(Q(shared, 0)->mIKJointIndex, 1);
    EXPECT_EQ(Q(shared, 1)->mIKJointIndex, 4);
    EXPECT_EQ(shared->BeginBone(), character.Bone("l_upperarm"));

    const cVector3f begin = Position(character, "l_upperarm");
    // The pole lies one unit from the shoulder along -z, at a right angle to the plane that holds
    // the targets, so the plane in which the arm bends is well defined.
    const float twist[3] = {begin[0], begin[1], begin[2] - 1.0f};
    // The hinge angle is 0 for a straight arm. With segments of length 1, a reach of sqrt(2)
    // closes a right-angled triangle and needs a bend of pi/2; a reach of 2 is the full length; 3
    // is too far and leaves the arm straight, and the solve still succeeds.
    const struct {
        float reach;
        float hinge;
    } cases[] = {{std::sqrt(2.0f), 1.5707964f}, {2.0f, 0.0f}, {3.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reach);
        // The direction (0.6, 0.8) has length 1, as 0.36 + 0.64 = 1, so the target's distance from
        // the shoulder is the reach of the case.
        const float target[3] = {begin[0] + c.reach * 0.6f, begin[1] + c.reach * 0.8f, begin[2]};
        ASSERT_TRUE(strategy->ComputeIKTranslationSolution(shared, target, twist));
        ExpectAngles(Q(shared, 1), c.hinge, 0.0f, 0.0f);
    }

    // A twist vector on the line of the target leaves the solution as it was.
    Q(shared, 1)->mIKAngles[0] = 9.0f;
    const float target[3] = {begin[0] + 1.0f, begin[1], begin[2]};
    // Both points lie along x from the shoulder, so together they span no plane for the arm to
    // bend in.
    const float collinear[3] = {begin[0] + 2.0f, begin[1], begin[2]};
    EXPECT_FALSE(strategy->ComputeIKTranslationSolution(shared, target, collinear));
    EXPECT_EQ(Q(shared, 1)->mIKAngles[0], 9.0f);

    // A segment of length 0 fails instead of writing angles that are not numbers.
    character.Bone("l_hand")->SetTranslation(cVector3f(0.0f, 0.0f, 0.2f));
    EXPECT_FALSE(strategy->ComputeIKTranslationSolution(shared, target, twist));
    // The 9 written above is still there, so neither refused solve touched the elbow's angle.
    EXPECT_EQ(Q(shared, 1)->mIKAngles[0], 9.0f);
}

TEST_F(ActiveAnimIK, LookAtRotationSpreadsTheTurnOverFourBones) {
    cTestCharacter character;
    cKJAutoRefCount<cIIKStrategy> strategy(new cIKStrategyLookAt());
    cIActiveAnimIK* four = SharedOn(character, Chain("look4", "spine1", "head", strategy));
    ASSERT_EQ(four->NumUberChannels(), 4u);
    // A turn of 90 degrees about y in the order x, y, z, w: the sine and cosine of half the angle.
    const float quarterTurn[4] = {0.0f, std::sin(3.1415927f / 4.0f), 0.0f, std::cos(3.1415927f / 4.0f)};
    ASSERT_TRUE(strategy->ComputeIKRotationSolution(four, quarterTurn));
    // These are 0.2, 0.08, 0.05 and 0.1 of pi/2, from the first bone of the chain to the last. The
    // fractions add up to 0.43, so the angles of the four bones do not amount to the full turn.
    const float expected[4] = {0.31415927f, 0.12566371f, 0.07853982f, 0.15707963f};
    for (uint32_t i = 0; i < 4; ++i) {
        ExpectAngles(Q(four, i), 0.0f, expected[i], 0.0f);
    }
    // A rotation a little longer than unit length still gives numbers.
    const float overLong[4] = {0.0f, 1.0000002f, 0.0f, 0.0f};
    ASSERT_TRUE(strategy->ComputeIKRotationSolution(four, overLong));
    // A w of 0 means a half turn, so the first bone takes 0.2 of pi. The y just above 1 lies
    // outside the domain of an inverse sine, which would not return a number for it.
    ExpectAngles(Q(four, 0), 0.0f, 0.2f * 3.1415927f, 0.0f);

    cIActiveAnimIK* three = SharedOn(character, Chain("look3", "spine2", "head", strategy));
    ASSERT_EQ(three->NumUberChannels(), 3u);
    // The split is laid out for four bones. Three channels can be labelled, as the table in the
    // first test shows, but the rotation solve refuses them.
    EXPECT_FALSE(strategy->ComputeIKRotationSolution(three, quarterTurn));
}

// An animation whose skeletal target carries an arm chain aimed by a target translation channel and a
// pole channel, with a rotation channel for the hand.
struct tArmAnimation {
    explicit tArmAnimation(const cVector3f& target, const cVector3f& pole, cIIKStrategy* strategy,
                           const char* name = "l_arm", const char* twistBone = nullptr) {
        // The bones are those of the left arm whatever the name, so a chain called r_arm differs
        // by its name alone until a test changes its bones through the chain member.
        chain = Chain(name, "l_upperarm", "l_hand", strategy);
        // The chain finds its channels by name: the pole, translation and rotation names set here
        // have to match those of the channels created below, or the chain has nothing to aim at.
        chain->SetTwistVectorName("l_arm_ikpole");
        if (twistBone != nullptr) {
            chain->SetTwistVectorBoneName(twistBone);
        }
        cKJAutoRefCount<cIKTarget> ikTarget(new cIKTarget());
        ikTarget->SetTargetType(cIIKTarget::kNone);
        ikTarget->SetTranslationName("l_hand_ikctr");
        ikTarget->SetRotationName("l_hand_ikrot");
        chain->AddIKTarget(ikTarget);
        // Target and pole hold the same value at 0 and at 1000, so the solution does not depend on
        // the tick at which it is taken.
        auto position =
            runtimetest::Translation("l_hand_ikctr", {{0.0f, {target[0], target[1], target[2]}},
                                                      {1000.0f, {target[0], target[1], target[2]}}});
        auto twist = runtimetest::Translation(
            "l_arm_ikpole", {{0.0f, {pole[0], pole[1], pole[2]}}, {1000.0f, {pole[0], pole[1], pole[2]}}});
        // The angles are in degrees; the test of the hand's rotation converts 30 to radians before
        // it compares.
        auto turn = runtimetest::Rotation("l_hand_ikrot",
                                          {{0.0f, {0.0f, 30.0f, 0.0f}}, {1000.0f, {0.0f, 30.0f, 0.0f}}});
        auto animTarget = runtimetest::Target(1, "", {position, twist, turn});
        animTarget->AddIKChain(chain);
        resource = runtimetest::Animation(1000.0f, {animTarget});
    }

    // Kept so that a test can change the chain before it plays the resource, and can compare it
    // with the chain that the shared animation holds.
    cKJAutoRefCount<cIKChain> chain;
    cKJAutoRefCount<cIAnimResource> resource;
};

void ArmBones(cTestCharacter& character) {
    character.Bone("l_forearm")->SetTranslation(cVector3f(0.0f, 0.3f, 0.0f));
    character.Bone("l_hand")->SetTranslation(cVector3f(0.0f, 0.25f, 0.0f));
}

TEST_F(ActiveAnimIK, AnArmChainBringsTheHandToAReachableTarget) {
    cTestCharacter character;
    ArmBones(character);
    const cVector3f begin = Position(character, "l_upperarm");
    // The offset (0.2, 0.3, 0.1) is about 0.37 long. ArmBones makes the segments 0.3 and 0.25
    // long, a reach of 0.55, so the hand can get there.
    const cVector3f target(begin[0] + 0.2f, begin[1] + 0.3f, begin[2] + 0.1f);
    const cVector3f pole(begin[0], begin[1], begin[2] - 1.0f);
    cKJAutoRefCount<cIIKStrategy> strategy(new cIKStrategy7DOF());
    tArmAnimation arm(target, pole, strategy);
    auto request = runtimetest::Play(character.queue, arm.resource);
    ASSERT_NE(request, nullptr);
    // Playing the clip is enough to create the shared animation; no update has run yet.
    ASSERT_EQ(SharedAnims(character).size(), 1u);
    for (int32_t ticks : {0, 100}) {
        // The queue is updated twice per tick, with the second argument 0 and then 1, and the pose
        // is read after both.
        character.queue->AnimUpdate(ticks, 0, true, false, 0);
        character.queue->AnimUpdate(ticks, 1, true, false, 0);
    }
    const cVector3f hand = Position(character, "l_hand");
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(hand[k], target[k], 1e-3f) << "axis " << k;
    }
    // The elbow bends towards the pole's side.
    EXPECT_LT(Position(character, "l_forearm")[2], begin[2]);
    // The hand takes the rotation of its rotation channel, in the character's space.
    const nVXNumerics::cQuaternionf wanted =
        nVXNumerics::EulerToQuaternion(cVector3f(0.0f, 30.0f * 3.1415927f / 180.0f, 0.0f));
    const nVXNumerics::cQuaternionf turned =
        nKJSceneGraph::NodeToNodeTransform(character.Bone("l_hand"), character.object).Rotation();
    float dot = 0.0f;
    for (int k = 0; k < 4; ++k) {
        dot += wanted[k] * turned[k];
    }
    // A quaternion and its negative stand for the same rotation, so the dot product may come out
    // as 1 or -1 and its absolute value is compared.
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

TEST_F(ActiveAnimIK, RequestsOfOneChainShareOneAnimation) {
    cTestCharacter character;
    ArmBones(character);
    cKJAutoRefCount<cIIKStrategy> strategy(new cIKStrategy7DOF());
    const cVector3f target(0.2f, 0.3f, 0.6f);
    const cVector3f pole(0.0f, 0.0f, -1.0f);
    // The two clips have chain objects of their own. What ties their requests to one shared
    // animation is the chain's name, not the identity of the object.
    tArmAnimation first(target, pole, strategy);
    tArmAnimation second(target, pole, strategy);
    auto a = runtimetest::Play(character.queue, first.resource);
    auto b = runtimetest::Play(character.queue, second.resource);
    std::vector<cIActiveAnimIK*> shared = SharedAnims(character);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0]->NumAssociatedChoreoRequests(), 2u);
    EXPECT_EQ(shared[0]->IKChain()->NameHashID(), nKJSceneDBAnim::ComputeHashID("l_arm"));
    ASSERT_NE(Requesting(character, a), nullptr);
    // Rotation, translation and twist vector channels into the shared animation's outlets.
    EXPECT_EQ(Requesting(character, a)->NumUberChannels(), 3u);
    EXPECT_NE(shared[0]->TranslationChannelOutlet(), nullptr);
    EXPECT_NE(shared[0]->TwistVectorChannelOutlet(), nullptr);
    EXPECT_NE(shared[0]->RotationChannelOutlet(), nullptr);

    // A mirrored request of the right arm's chain looks the left one up by its mirror name.
    tArmAnimation mirrored(target, pole, strategy, "r_arm");
    tPlay play;
    play.mirrored = true;
    auto c = runtimetest::Play(character.queue, mirrored.resource, play);
    // Still one shared animation, now with a third request: the mirrored r_arm was matched to the
    // existing l_arm and did not create an animation of its own.
    shared = SharedAnims(character);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0]->NumAssociatedChoreoRequests(), 3u);

    // A chain whose twist-vector bone the skeleton lacks connects nothing.
    tArmAnimation clawed(target, pole, strategy, "l_arm", "l_claw");
    // The request still gets its IK animation, but one without channels, so it contributes nothing
    // to the shared one.
    auto d = runtimetest::Play(character.queue, clawed.resource);
    ASSERT_NE(Requesting(character, d), nullptr);
    EXPECT_EQ(Requesting(character, d)->NumUberChannels(), 0u);
}

// The rotation outlet of the character's queue on the bone.
cChannelUberOutletQ* BoneOutlet(cTestCharacter& character, const char* bone) {
    // A bone can carry extensions of other kinds and outlets of other queues, so both the
    // interface and the queue have to match. The first match is returned as a borrowed pointer;
    // null means that the bone has none.
    for (nVXSceneGraph::cIExtension* e = character.Bone(bone)->Extensions(); e != nullptr;
         e = e->NextExtension()) {
        cKJAutoRefCount<cIChannelUberOutletQ> outlet;
        if (e->QueryInterface(cIChannelUberOutletQ::kIID, outlet.AsPPVoidParam()) &&
            outlet->ChoreoQueue() == character.queue.operator->()) {
            return dynamic_cast<cChannelUberOutletQ*>(outlet.operator->());
        }
    }
    return nullptr;
}

TEST_F(ActiveAnimIK, SharedChainsCopyHashIdsAndTreatHeadAndSpineChainsApart) {
    cTestCharacter character;
    ArmBones(character);
    cKJAutoRefCount<cIIKStrategy> strategy(new cIKStrategy7DOF());
    cKJAutoRefCount<cIIKStrategy> lookAt(new cIKStrategyLookAt());

    // Mirrored: the copy takes the mirror hash ids as its own and the source's as mirrors.
    {
        tArmAnimation right(cVector3f(0.2f, 0.3f, 0.6f), cVector3f(0.0f, 0.0f, -1.0f), strategy, "r_arm");
        // The bones are switched to the right side before the clip is played, because playing it
        // is what copies the chain into the shared animation. The mirrored copy then has to name
        // the left bones.
        right.chain->SetBeginBoneName("r_upperarm");
        right.chain->SetEndBoneName("r_hand");
        tPlay play;
        play.mirrored = true;
        auto request = runtimetest::Play(character.queue, right.resource, play);
        std::vector<cIActiveAnimIK*> shared = SharedAnims(character);
        ASSERT_EQ(shared.size(), 1u);
        const cIIKChain* copy = shared[0]->IKChain();
        // The shared animation works on a chain of its own, so names and mirror names are not
        // exchanged on the clip's chain.
        EXPECT_NE(copy, static_cast<cIIKChain*>(right.chain.operator->()));
        EXPECT_EQ(copy->NameHashID(), nKJSceneDBAnim::ComputeHashID("l_arm"));
        EXPECT_EQ(copy->NameMirrorHashID(), nKJSceneDBAnim::ComputeHashID("r_arm"));
        EXPECT_EQ(copy->BeginBoneHashID(), nKJSceneDBAnim::ComputeHashID("l_upperarm"));
        EXPECT_EQ(copy->BeginBoneMirrorHashID(), nKJSceneDBAnim::ComputeHashID("r_upperarm"));
        EXPECT_EQ(copy->EndBoneHashID(), nKJSceneDBAnim::ComputeHashID("l_hand"));
        // The strategy is not duplicated with the chain: both chains point to the same object.
        EXPECT_EQ(copy->IKStrategy(), strategy.operator->());
        EXPECT_EQ(shared[0]->BeginBone(), character.Bone("l_upperarm"));
        EXPECT_EQ(shared[0]->EndBone(), character.Bone("l_hand"));
        // Bone channels from the begin bone to the end bone, each the IK input of its bone's outlet.
        ASSERT_EQ(shared[0]->NumUberChannels(), 3u);
        EXPECT_EQ(Q(shared[0], 0)->mIKBone.operator->(),
                  static_cast<nVXSceneGraph::cIObjectGraphNode*>(character.Bone("l_upperarm")));
        cChannelUberOutletQ* outlet = BoneOutlet(character, "l_forearm");
        ASSERT_NE(outlet, nullptr);
        // Index 0 says that the IK channel is a base channel of the forearm's outlet, and the
        // first one there.
        EXPECT_EQ(outlet->IndexOfBaseChannel(shared[0]->UberChannel(1)), 0);
        EXPECT_FALSE(outlet->ApplyDeltaDataToIK());
    }
    // The head chain gets the head's target and pole names; its bone outlets apply deltas to the result.
    {
        cKJAutoRefCount<cIKChain> head = Chain("head_ikchain", "head", "head_grip", lookAt);
        // The head chain is recognised by this hash of its name. The assertion stops the test at
        // once if name and number no longer agree, since the search below relies on the number.
        ASSERT_EQ(head->NameHashID(), 0x833D8054u);
        auto target = runtimetest::Target(1, "", {});
        target->AddIKChain(head);
        auto request = runtimetest::Play(character.queue, runtimetest::Animation(1000.0f, {target}));
        cIActiveAnimIK* shared = nullptr;
        // The arm's shared animation from the block above may still be on the handler, so the
        // head's is picked by its name hash and not by its place in the list.
        for (cIActiveAnimIK* ik : SharedAnims(character)) {
            shared = ik->IKChain()->NameHashID() == 0x833D8054u ? ik : shared;
        }
        ASSERT_NE(shared, nullptr);
        const cIIKChain* copy = shared->IKChain();
        // Chain set neither a twist vector name nor a target, so the pole, the target and its
        // translation name were filled in when the shared copy was made.
        EXPECT_EQ(copy->TwistVectorHashID(), nKJSceneDBAnim::ComputeHashID("head_ikpole"));
        ASSERT_EQ(copy->NumIKTargets(), 1u);
        EXPECT_EQ(copy->IKTarget(0)->TargetType(), cIIKTarget::kNone);
        EXPECT_EQ(copy->IKTarget(0)->TranslationHashID(), nKJSceneDBAnim::ComputeHashID("head_ikctr"));
        // One channel each for head and head_grip.
        EXPECT_EQ(shared->NumUberChannels(), 2u);
        ASSERT_NE(BoneOutlet(character, "head_grip"), nullptr);
        EXPECT_TRUE(BoneOutlet(character, "head_grip")->ApplyDeltaDataToIK());
    }
    // A chain from the spine's first bone feeds its bone outlets as deltas of order 8.
    {
        cKJAutoRefCount<cIKChain> spine = Chain("spine_ik", "spine0", "spine1", lookAt);
        auto target = runtimetest::Target(1, "", {});
        target->AddIKChain(spine);
        auto request = runtimetest::Play(character.queue, runtimetest::Animation(1000.0f, {target}));
        cChannelUberOutletQ* outlet = BoneOutlet(character, "spine1");
        ASSERT_NE(outlet, nullptr);
        // Because the chain begins at spine0, its channel enters the outlet as a delta and not as
        // a base, unlike the forearm's channel above.
        EXPECT_EQ(outlet->NumBaseChannels(), 0u);
        EXPECT_EQ(outlet->NumDeltaChannels(), 1u);
    }
}

TEST_F(ActiveAnimIK, TheSolutionIsCachedPerTickAndMovesWithTime) {
    cTestCharacter character;
    ArmBones(character);
    cKJAutoRefCount<cCountingStrategy> strategy(new cCountingStrategy());
    tArmAnimation arm(cVector3f(0.2f, 0.3f, 0.6f), cVector3f(0.0f, 0.0f, -1.0f), strategy);
    auto request = runtimetest::Play(character.queue, arm.resource);
    // This update may already solve the chain, so the checks below compare counts before and after
    // a query instead of fixed totals.
    character.queue->AnimUpdate(40, 0, true, false, 0);
    std::vector<cIActiveAnimIK*> shared = SharedAnims(character);
    ASSERT_EQ(shared.size(), 1u);
    cIActiveAnimIK* ik = shared[0];

    const int before = strategy->rotations;
    // Tick 500 has not been solved yet, so this query runs the strategy once.
    const bool first = ik->ComputeIKRotationSolution(500);
    EXPECT_TRUE(first);
    EXPECT_EQ(strategy->rotations, before + 1);
    // The same tick again returns the remembered result without reaching the strategy, so the
    // count stays.
    EXPECT_EQ(ik->ComputeIKRotationSolution(500), first);
    EXPECT_EQ(strategy->rotations, before + 1);
    EXPECT_EQ(ik->CurrentRotationTicks(), 500);

    EXPECT_TRUE(ik->ComputeIKTranslationSolution(500));
    const int translations = strategy->translations;
    // Shifting the time by 250 moves the solved ticks along, from 500 to 750. A query for 750 then
    // asks for the solution already held and must not solve again.
    ik->TimeAdjustment(250);
    EXPECT_EQ(ik->CurrentTranslationTicks(), 750);
    EXPECT_EQ(ik->CurrentRotationTicks(), 750);
    EXPECT_TRUE(ik->ComputeIKTranslationSolution(750));
    EXPECT_EQ(strategy->translations, translations);

    ik->ResetCurrentIKSolutionTicks();
    ik->TimeAdjustment(250);
    // For the translation the unset mark is not shifted, as it could no longer be recognised
    // afterwards.
    EXPECT_EQ(ik->CurrentTranslationTicks(), cActiveAnimIK::kUnsetTicks);
    EXPECT_EQ(ik->CurrentRotationTicks(), static_cast<int32_t>(0x80000100u));
    // 750 was answered from the cache a moment ago; after the reset the same tick has to be solved
    // again.
    EXPECT_TRUE(ik->ComputeIKTranslationSolution(750));
    EXPECT_EQ(strategy->translations, translations + 1);
}

} // namespace
