/*
 * Drives the look-at animation of a test character through its IK handler and checks its states,
 * angles, channels and events. `Start` hands a request to the handler, which keeps one look-at for
 * all of them; `Look` fetches it, and a test calls `AnimUpdate` with rising ticks. The look-at
 * writes its results into direct channels, which feed the IK chains it shares with other IK
 * animations. State changes come back through the requests' event handler, where a recorder
 * collects them. A test that returns its requests to the handler itself has to clear `made`, as
 * `TearDown` stops whatever is still listed there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/resources/VXEventKey.h"
#include "anim/runtime/VXActiveAnimLookAt.h"
#include "anim/runtime/VXChoreoRequestLookAt.h"
#include "anim/runtime/VXIKChain.h"
#include "anim/runtime/VXIKStrategy.h"
#include "anim/runtime/tests/LookAtTestSupport.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "framework/VXCOM.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "text/KJString.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cVector3f;
using runtimetest::Create;
using tLook = cIChoreoRequestLookAt;

// Radians in one degree, so that cases can state their angles in degrees.
constexpr float kDeg = 0.017453292f;

// An event handler that keeps the "look_state" field of every key it is handed, and how many keys the
// look-at's list held at the time.
class cLookStateRecorder final : public cIEventHandler {
public:
    // Accepts its own interface id and id 1, and refuses a null `out`. On success the caller owns
    // a new reference; on refusal `out` isn't written.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != 1 && iid != cIEventHandler::kIID)) {
            return false;
        }
        *out = static_cast<cIEventHandler*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    // The last release deletes the object. Together with the private destructor this means a
    // recorder has to be made with `new` and held by a counted pointer; the count starts at 0, and
    // the first holder brings it to 1.
    uint32_t Release() override {
        if (--mCount == 0) {
            delete this;
            return 0;
        }
        return mCount;
    }
    void HandleEvents(int32_t, int32_t, float, float, float, bool, cIEventKeyList* keys, uint32_t first,
                      cIChoreoRequest*) override {
        // Starts at `first`, not at 0, so keys that stand before this batch in the list aren't
        // recorded again.
        for (uint32_t i = first; i < keys->NumEventKeys(); ++i) {
            cKJString text;
            keys->EventKey(i)->GetField("look_state", text);
            // Copied into a string of its own, because `text` ends with each turn of the loop.
            states.emplace_back(text.ToChar());
            types.push_back(keys->EventKey(i)->Type());
            if (look != nullptr) {
                // Read during the event, in the middle of the look-at's update. Once the update
                // has returned, the head may have turned further.
                yaws.push_back(look->CurrentActiveLookAtAngles()[1]);
            }
        }
    }

    std::vector<std::string> states;
    std::vector<uint32_t> types;
    // When set, the look's yaw at each event.
    const cIActiveAnimLookAt* look = nullptr;
    std::vector<float> yaws;

private:
    ~cLookStateRecorder() = default;
    uint32_t mCount = 0;
};

// The test character with its bones moved so that the head base frame (the neck's frame carried to the
// head's end bone) sits at the object's origin, and a target node below the object.
class LookAt : public runtimetest::CharacterFixture {
protected:
    // The target hangs below the character's object, so its translation is in the object's frame,
    // the one in which the head base sits at the origin.
    void SetUp() override {
        runtimetest::CharacterFixture::SetUp();
        character = std::make_unique<runtimetest::cTestCharacter>();
        runtimetest::PoseHeadBaseAtOrigin(*character);
        target = new nVXSceneGraph::cTransformNode();
        character->object->AddChild(target);
        ik = runtimetest::IKHandler(*character);
        ASSERT_NE(ik, nullptr);
    }
    void TearDown() override {
        // Requests are stopped while the handler and the character still exist; the references to
        // handler and target go next and the character last.
        for (cIChoreoRequestLookAt* request : made) {
            runtimetest::StopLookAt(ik, request);
        }
        made.clear();
        ik = nullptr;
        target = nullptr;
        character.reset();
    }

    // A started look-at request at `start` towards the target node, handed to the IK handler.
    cKJAutoRefCount<cIChoreoRequestLookAt> Start(int32_t start = 0) {
        cKJAutoRefCount<cIChoreoRequestLookAt> request = runtimetest::StartLookAt(*character, ik, target, start);
        // Remembered so that a test that ends early, even on a failed assertion, still has its
        // request stopped.
        made.push_back(request);
        return request;
    }

    // Looked up afresh on each call, and null once the handler has dropped the look-at, which
    // several tests check for.
    cActiveAnimLookAt* Look() const { return runtimetest::RunningLookAt(ik); }

    // Places the target at `distance` from the head base, `yaw` to the side.
    void Aim(float distance, float yaw) {
        // A yaw of 0 is straight ahead along +z and a positive one leans towards +x. The height is
        // 0, so no pitch comes into the angles.
        target->SetTranslation(cVector3f(distance * std::sin(yaw), 0.0f, distance * std::cos(yaw)));
    }

    std::unique_ptr<runtimetest::cTestCharacter> character;
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> target;
    cKJAutoRefCount<cIChoreoHandler> ik;
    std::vector<cKJAutoRefCount<cIChoreoRequestLookAt>> made;
};

// The nodes form a linked list of siblings, so the count is made by walking it. Tests compare it
// before and after an update to see boxes come and go.
uint32_t ChildCount(nVXSceneGraph::cICompositionTreeNode* node) {
    uint32_t n = 0;
    for (nVXSceneGraph::cICompositionTreeNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        ++n;
    }
    return n;
}

// The running IK animations of the handler without a request (the shared ones).
std::vector<cIActiveAnimIK*> Shared(cIChoreoHandler* handler) {
    std::vector<cIActiveAnimIK*> shared;
    for (uint32_t i = 0; i < handler->NumActiveAnims(); ++i) {
        cIActiveAnim* anim = handler->ActiveAnim(i);
        cKJAutoRefCount<cIActiveAnimLookAt> look;
        // The look-at itself has no request either, so it has to be ruled out by its interface.
        if (anim->ChoreoRequest() != nullptr || anim->QueryInterface(cIActiveAnimLookAt::kIID, look.AsPPVoidParam())) {
            continue;
        }
        cKJAutoRefCount<cIActiveAnimIK> one;
        if (anim->QueryInterface(cIActiveAnimIK::kIID, one.AsPPVoidParam())) {
            // The local counted pointer lets go at the end of the loop body. The pointers returned
            // are therefore borrowed and last as long as the handler keeps the animations.
            shared.push_back(one);
        }
    }
    return shared;
}

// Two requests lead to one look-at that lists both. The first removal leaves the same object with
// one request; the second takes it away.
TEST_F(LookAt, TheIKHandlerSharesOneLookAtAndDropsItWithTheLastRequest) {
    cKJAutoRefCount<cIChoreoRequestLookAt> first = Start();
    cKJAutoRefCount<cIChoreoRequestLookAt> second = Start();
    cActiveAnimLookAt* look = Look();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->NumChoreoRequestLookAts(), 2u);
    EXPECT_EQ(look->NumAssociatedChoreoRequests(), 2u);
    EXPECT_EQ(look->UpdateOrder(), 1u);
    EXPECT_EQ(look->IndexOfChoreoRequestLookAt(second), 1);
    // The look-at and its two shared IK animations. The second request added none.
    EXPECT_EQ(ik->NumActiveAnims(), 3u);

    ik->HandleChoreoRequest(first, false);
    ASSERT_EQ(Look(), look);
    EXPECT_EQ(look->NumChoreoRequestLookAts(), 1u);
    ik->HandleChoreoRequest(second, false);
    EXPECT_EQ(Look(), nullptr);
    // The shared IK animations that served only the look-at leave with it.
    EXPECT_EQ(ik->NumActiveAnims(), 0u);
    // Both requests have already been returned, so `TearDown` must not stop them again.
    made.clear();
}

// Pins down the layout other tests rely on. Shared animation 0 aims the head and has a target and
// a twist vector; number 1 turns the spine and has no target. Channel 0 holds the spine rotation,
// channel 1 the aim point and channel 2 the pole point.
TEST_F(LookAt, TheNetworkMakesTwoSharedChainsAndThreeDirectChannelsInOrder) {
    Start();
    cActiveAnimLookAt* look = Look();
    ASSERT_NE(look, nullptr);
    const std::vector<cIActiveAnimIK*> shared = Shared(ik);
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0]->IKChain()->NameHashID(), 0x833D8054u);
    EXPECT_EQ(shared[0]->IKChain()->BeginBoneHashID(), 0x42CD1793u);
    EXPECT_EQ(shared[0]->IKChain()->EndBoneHashID(), 0xD08F50DBu);
    EXPECT_STREQ(shared[0]->IKChain()->TwistVectorName(), "head_ikpole");
    ASSERT_EQ(shared[0]->IKChain()->NumIKTargets(), 1u);
    EXPECT_STREQ(shared[0]->IKChain()->IKTarget(0)->TranslationName(), "head_ikctr");
    EXPECT_EQ(shared[1]->IKChain()->NameHashID(), 0x171B63B7u);
    EXPECT_EQ(shared[1]->IKChain()->NumIKTargets(), 0u);
    for (cIActiveAnimIK* one : shared) {
        EXPECT_EQ(one->NumAssociatedChoreoRequests(), 1u);
        cKJAutoRefCount<cIIKStrategy> strategy;
        EXPECT_TRUE(one->IKChain()->IKStrategy()->QueryInterface(cIKStrategyLookAt::kIID, strategy.AsPPVoidParam()));
    }

    ASSERT_EQ(look->NumUberChannels(), 3u);
    cChannelUber* spine = look->UberChannel(0);
    cChannelUber* aim = look->UberChannel(1);
    cChannelUber* pole = look->UberChannel(2);
    EXPECT_NE(spine->AscChannelUberQ(), nullptr);
    EXPECT_NE(aim->AscChannelUberXYZ(), nullptr);
    EXPECT_NE(pole->AscChannelUberXYZ(), nullptr);
    // Each channel must sit on the very outlet its chain reads from; with a separate one the
    // look-at's values would never reach the bones.
    EXPECT_EQ(spine->mOutlet, shared[1]->RotationChannelOutlet());
    EXPECT_EQ(aim->mOutlet, shared[0]->TranslationChannelOutlet());
    EXPECT_EQ(pole->mOutlet, shared[0]->TwistVectorChannelOutlet());
    for (cChannelUber* channel : {spine, aim, pole}) {
        EXPECT_TRUE(channel->mIsBase);
        EXPECT_EQ(channel->mInputType, kInputChannelDirect);
        // Index 0 means that no other base channel comes before it on that outlet.
        EXPECT_EQ(channel->mOutlet->IndexOfBaseChannel(channel), 0);
    }
}

// The look-at must find this animation and use it, rather than add a second one for the same
// bones. Besides the spine chain no new animation appears, the count of users goes from 1 to 2,
// and the outlets made here are those its channels end up on.
TEST_F(LookAt, AHeadChainAnimationOfARequestingIKAnimationIsReusedWithItsOutlets) {
    // A shared head-chain animation as a requesting IK animation leaves it: its bone side built, its
    // target and twist outlets made, counted once.
    cKJAutoRefCount<cIActiveAnimIK> existing = Create<cIActiveAnimIK>(cActiveAnimIK::kCLSID, cIActiveAnimIK::kIID);
    cKJAutoRefCount<cIIKChain> chain = Create<cIIKChain>(cIIKChain::kCLSID, cIIKChain::kIID);
    // The same three ids that the look-at's own head chain has in the test above. They have to
    // agree for the animation to count as the head chain.
    chain->SetNameHashID(0x833D8054);
    chain->SetBeginBoneHashID(0x42CD1793);
    chain->SetEndBoneHashID(0xD08F50DB);
    chain->SetIKStrategy(Create<cIIKStrategy>(cIKStrategyLookAt::kCLSID, cIIKStrategy::kIID));
    // The head chain's names a requesting IK animation gives its copy.
    cKJAutoRefCount<cIIKTarget> headTarget = Create<cIIKTarget>(cIIKTarget::kCLSID, cIIKTarget::kIID);
    headTarget->SetTranslationName("head_ikctr");
    chain->AddIKTarget(headTarget);
    chain->SetTwistVectorName("head_ikpole");
    existing->SetIKChain(chain);
    // The chain is set before this call, because adding the animation builds its bone side, as the
    // channel check below confirms.
    ik->AddActiveAnim(existing, nullptr);
    ASSERT_GT(existing->NumUberChannels(), 0u);
    cKJAutoRefCount<cIChannelUberOutletXYZ> translation =
        Create<cIChannelUberOutletXYZ>(cChannelUberOutletXYZ::kCLSID, cIChannelUberOutletXYZ::kIID);
    cKJAutoRefCount<cIChannelUberOutletXYZ> twist =
        Create<cIChannelUberOutletXYZ>(cChannelUberOutletXYZ::kCLSID, cIChannelUberOutletXYZ::kIID);
    existing->SetTranslationChannelOutlet(translation);
    existing->SetTwistVectorChannelOutlet(twist);
    // Stands for the first user. When the look-at leaves, the count comes back to 1 and not to 0,
    // which keeps the animation alive.
    existing->SetNumAssociatedChoreoRequests(1);

    cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
    cActiveAnimLookAt* look = Look();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(Shared(ik).size(), 2u);
    EXPECT_EQ(existing->NumAssociatedChoreoRequests(), 2u);
    // The cast turns the pointer into the interface type the getter returns, so that two pointers
    // of one type are compared.
    EXPECT_EQ(existing->TranslationChannelOutlet(), static_cast<cIChannelUberOutlet*>(translation.operator->()));
    ASSERT_EQ(look->NumUberChannels(), 3u);
    EXPECT_EQ(look->UberChannel(1)->mOutlet, static_cast<cIChannelUberOutlet*>(translation.operator->()));
    EXPECT_EQ(look->UberChannel(2)->mOutlet, static_cast<cIChannelUberOutlet*>(twist.operator->()));

    // Removing the look-at leaves the reused one to its first user and drops the spine chain.
    ik->HandleChoreoRequest(request, false);
    made.clear();
    EXPECT_EQ(existing->NumAssociatedChoreoRequests(), 1u);
    EXPECT_EQ(ik->IndexOfActiveAnim(existing), 0);
    EXPECT_EQ(ik->NumActiveAnims(), 1u);
    // The look-at's aim channel has to leave the outlet together with the look-at; left behind, it
    // would go on feeding an old point to the remaining user.
    EXPECT_EQ(translation->NumBaseChannels(), 0u);
    // This animation was added directly by the test and isn't covered by `made`, so it is removed
    // here.
    ik->RemoveAllActiveAnims();
}

// With the target 2 units straight ahead, the aim point is (0, 0, 2) and the pole point lies one
// unit above the head base, at (0, 1, 0). Box 0 marks the first and box 1 the second.
TEST_F(LookAt, OutputWritesTheTargetAndPolePointsAndTheBoxesFollowThem) {
    Aim(2.0f, 0.0f);
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
    request->SetLookAtBoxesEnabled(true);
    character->queue->SetMaskBitPosition(3);
    cActiveAnimLookAt* look = Look();
    // Counted before the first update, since that update is what creates the boxes.
    const uint32_t children = ChildCount(character->object);
    look->AnimUpdate(0);
    // The target is straight ahead, so there is nothing to turn and the first update already
    // reaches the hold.
    EXPECT_EQ(look->CurrentActiveLookState(), tLook::kLookStateHold);
    const cVector3f aim = look->UberChannel(1)->AscChannelUberXYZ()->mValue;
    const cVector3f pole = look->UberChannel(2)->AscChannelUberXYZ()->mValue;
    EXPECT_NEAR(aim[0], 0.0f, 1e-5f);
    EXPECT_NEAR(aim[1], 0.0f, 1e-5f);
    EXPECT_NEAR(aim[2], 2.0f, 1e-5f);
    EXPECT_NEAR(pole[0], 0.0f, 1e-5f);
    EXPECT_NEAR(pole[1], 1.0f, 1e-5f);
    EXPECT_NEAR(pole[2], 0.0f, 1e-5f);
    ASSERT_NE(look->LookAtBox(0), nullptr);
    ASSERT_NE(look->LookAtBox(1), nullptr);
    EXPECT_EQ(ChildCount(character->object), children + 2);
    EXPECT_EQ(look->LookAtBox(0)->Parent(), static_cast<nVXSceneGraph::cICompositionTreeNode*>(character->object.operator->()));
    EXPECT_NEAR(look->LookAtBox(0)->Transform().Translation()[2], 2.0f, 1e-5f);
    EXPECT_NEAR(look->LookAtBox(1)->Transform().Translation()[1], 1.0f, 1e-5f);

    // Boxes switched off: detached in the same update.
    request->SetLookAtBoxesEnabled(false);
    look->AnimUpdate(16);
    EXPECT_EQ(look->LookAtBox(0), nullptr);
    EXPECT_EQ(look->LookAtBox(1), nullptr);
    EXPECT_EQ(ChildCount(character->object), children);
}

// A negative position must set no bit. The cases are chosen to expose a plain shift: where the
// shift count is cut to five bits, -1 would set bit 31, -2 bit 30, -31 bit 1 and -32 bit 0. 20 and
// 31 are valid, 31 being the top bit of the mask.
TEST_F(LookAt, TheBoxesTakeTheQueuesMaskBitOnlyWhenItsPositionIsZeroOrMore) {
    // The mask bits of a shape-reference node as made, against which a box's own bits are compared.
    cKJAutoRefCount<nVXSceneGraph::cShapeRefNode> plain(new nVXSceneGraph::cShapeRefNode());
    struct Case {
        int32_t position;
        int32_t setBit; // -1: none beyond a plain node's
    };
    for (const Case& c : {Case{-1, -1}, Case{-2, -1}, Case{-31, -1}, Case{-32, -1}, Case{20, 20}, Case{31, 31}}) {
        SCOPED_TRACE(c.position);
        Aim(2.0f, 0.0f);
        cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
        request->SetLookAtBoxesEnabled(true);
        // Set before the update, because the boxes take the bit when that update makes them.
        character->queue->SetMaskBitPosition(c.position);
        cActiveAnimLookAt* look = Look();
        look->AnimUpdate(0);
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(look->LookAtBox(i), nullptr);
            for (uint32_t bit = 0; bit < 32; ++bit) {
                // Bits 10 to 13 are state the scene graph keeps as the node is placed and moved.
                if (bit >= nVXSceneGraph::cICompositionTreeNode::kAddToDisplayListMaskBit &&
                    bit <= nVXSceneGraph::cICompositionTreeNode::kPartitioningUpdateReqMaskBit) {
                    continue;
                }
                // A bit is expected if the queue asked for it or if a new node has it anyway.
                const bool expected = static_cast<int32_t>(bit) == c.setBit || plain->TestMaskBit(bit);
                EXPECT_EQ(look->LookAtBox(i)->TestMaskBit(bit), expected) << "box " << i << ", bit " << bit;
            }
        }
        // Ends the look-at, boxes included, so that the next case can't pass on boxes made for
        // this one.
        runtimetest::StopLookAt(ik, request);
        made.clear();
        EXPECT_EQ(Look(), nullptr);
    }
}

// Checks the quaternion by numbers. A twist of 0.2 at weight 0.5 turns the spine by 0.1 radians
// about y, which gives sin(0.05) = 0.04998 for the y part and cos(0.05) = 0.99875 for the last.
TEST_F(LookAt, TheSpineRotationTurnsByTheTwistTimesTheWeight) {
    // Held 10 degrees past a twist of 0.2 to the side, the twist reaches 0.2 in the next update.
    const float yaw = 0.2f + 10.0f * kDeg;
    Aim(2.0f, yaw);
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
    request->SetSpineTwistEnabled(true);
    cActiveAnimLookAt* look = Look();
    request->AnimUpdate(0);
    request->SetLookState(tLook::kLookStateHold);
    // Puts the head at the target's yaw in the hold state, so no time goes into turning it and the
    // updates below move the spine alone.
    look->InitActiveChoreoRequestFromLoad(request, cVector3f(0.0f, yaw, 0.0f), tLook::kLookStateHold, 0, 1000.0f);
    look->AnimUpdate(10);
    request->SetWeight(0.5f);
    // 100 ticks after the previous update, long enough for the twist to arrive.
    look->AnimUpdate(110);
    EXPECT_NEAR(look->SpineTwist(), 0.2f, 1e-6f);
    EXPECT_EQ(request->Weight(), 0.5f);
    const nVXNumerics::cQuaternionf q = look->UberChannel(0)->AscChannelUberQ()->mValue;
    EXPECT_NEAR(q[0], 0.0f, 1e-7f);
    EXPECT_NEAR(q[1], 0.04997917f, 1e-6f);
    EXPECT_NEAR(q[2], 0.0f, 1e-7f);
    EXPECT_NEAR(q[3], 0.99875026f, 1e-6f);
}

// Takes the request from the look-at directly and not through the handler. The handler therefore
// keeps the look-at, and the pointer can still be used for an update with an empty list.
TEST_F(LookAt, WithoutRequestsTheLookIsInactiveAndItsBoxesGone) {
    Aim(2.0f, 0.0f);
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
    request->SetLookAtBoxesEnabled(true);
    cActiveAnimLookAt* look = Look();
    look->AnimUpdate(0);
    ASSERT_NE(look->LookAtBox(0), nullptr);
    const uint32_t children = ChildCount(character->object);
    look->RemoveChoreoRequestLookAt(0);
    look->AnimUpdate(10);
    EXPECT_EQ(look->CurrentActiveLookState(), tLook::kLookStateInactive);
    EXPECT_EQ(look->ActiveChoreoRequestLookAt(), nullptr);
    EXPECT_EQ(look->EstimatedRemainingTicks(), 0.0f);
    EXPECT_EQ(look->LookAtBox(0), nullptr);
    EXPECT_EQ(ChildCount(character->object), children - 2);
}

// By tick 10 both requests have started, and the one that started at 5 takes over from the one
// that started at 0. The recorder hangs on the loser alone, so the single event must be its early
// end.
TEST_F(LookAt, TheLaterStartWinsAndTheOtherIsCutOffWithAnEvent) {
    Aim(2.0f, 0.0f);
    cKJAutoRefCount<cIChoreoRequestLookAt> early = Start(0);
    cKJAutoRefCount<cIChoreoRequestLookAt> late = Start(5);
    cKJAutoRefCount<cLookStateRecorder> recorder(new cLookStateRecorder());
    early->SetEventHandler(recorder);
    cActiveAnimLookAt* look = Look();
    look->AnimUpdate(10);
    EXPECT_EQ(look->ActiveChoreoRequestLookAt(), late.operator->());
    EXPECT_EQ(early->LookState(), tLook::kLookStateDoneEarly);
    EXPECT_EQ(recorder->states, std::vector<std::string>{"9906"});
    EXPECT_EQ(recorder->types, std::vector<uint32_t>{4u});
    // The list is empty again after the update, so the same key can't be delivered a second time.
    EXPECT_EQ(look->LookStateEventList()->NumEventKeys(), 0u);
}

// The target is 0.2 from the head base. The request passes from turning towards to turning away
// within one update, and both events are still sent, in that order.
TEST_F(LookAt, ATargetTooCloseTurnsAwayAtOnceAtTheFastRate) {
    Aim(0.2f, 0.0f);
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
    cKJAutoRefCount<cLookStateRecorder> recorder(new cLookStateRecorder());
    request->SetEventHandler(recorder);
    Look()->AnimUpdate(0);
    // Towards, then at once away; the head is still at rest, so the same update also finishes early.
    ASSERT_GE(recorder->states.size(), 2u);
    EXPECT_EQ(recorder->states[0], "9901");
    EXPECT_EQ(recorder->states[1], "9904");
    // 200 degrees a second in radians, written into the request's own rate.
    EXPECT_FLOAT_EQ(request->TurnAwayRateRPS(), 3.4906585f);
}

// The target stands at 80 degrees and the head may turn to 70. It goes as far as the limit, then
// gives up and returns, instead of holding there while looking past the target.
TEST_F(LookAt, BeyondTheYawLimitTheHeadStopsAtTheLimitAndTurnsBack) {
    Aim(2.0f, 80.0f * kDeg);
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
    cActiveAnimLookAt* look = Look();
    cKJAutoRefCount<cLookStateRecorder> recorder(new cLookStateRecorder());
    // Lets the recorder note the yaw at each event, the one way to see the head exactly at the
    // limit.
    recorder->look = look;
    request->SetEventHandler(recorder);
    look->AnimUpdate(0);
    int32_t t = 16;
    // Stops at the first change of state, or at 3000 ticks if there is none. `t` is kept for the
    // loop further down, so that time keeps rising.
    for (; t <= 3000 && request->LookState() == tLook::kLookStateTurnTowards; t += 16) {
        look->AnimUpdate(t);
    }
    EXPECT_EQ(request->LookState(), tLook::kLookStateTurnAwayEarly);
    // The head arrived at the limit when the turn-away began.
    ASSERT_EQ(recorder->states, (std::vector<std::string>{"9901", "9904"}));
    EXPECT_NEAR(recorder->yaws[1], 70.0f * kDeg, 1e-5f);
    // The update that reached the limit spent the rest of its time turning back, so the yaw has
    // dropped below the limit by the time it returns.
    EXPECT_LT(look->CurrentActiveLookAtAngles()[1], 70.0f * kDeg);
    // It comes back to rest and finishes early.
    for (; t <= 6000 && request->LookState() == tLook::kLookStateTurnAwayEarly; t += 16) {
        look->AnimUpdate(t);
    }
    EXPECT_EQ(request->LookState(), tLook::kLookStateDoneEarly);
}

// 20000 ticks go by without the hold ending. The marker value must not be counted down like an
// ordinary duration, and the estimate must show it both as a float and in the request's whole
// ticks.
TEST_F(LookAt, AHoldForeverNeverRunsOut) {
    Aim(2.0f, 10.0f * kDeg);
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
    request->SetRemainingHoldTicks(tLook::kHoldForeverTicks);
    cActiveAnimLookAt* look = Look();
    for (int32_t t = 0; t <= 20000; t += 100) {
        look->AnimUpdate(t);
    }
    EXPECT_EQ(request->LookState(), tLook::kLookStateHold);
    EXPECT_EQ(look->EstimatedRemainingTicks(), cActiveAnimLookAt::kForeverTicksF);
    EXPECT_EQ(request->RemainingHoldTicks(), tLook::kHoldForeverTicks);
    EXPECT_EQ(request->RemainingTicks(true), cIChoreoRequest::kNeverEndingTicks);
}

// The factor fits angle / 30 degrees, held between 0.3 and 1: 15 degrees give 0.5, 45 are cut to
// 1, and 5 and 2 are raised to 0.3. The ramp fits the angle divided by that factor: 45 / 1 gives
// 83.33 ticks, 15 / 0.5 = 30 gives 55.56 and 5 / 0.3 = 16.67 gives 30.86. For 2 degrees it would
// be about 12.3 and is raised to 25.
TEST_F(LookAt, SmallTurnsAreSlowerAndRampTicksStayInRange) {
    struct Case {
        float degrees;
        float factor;
        float rampTicks;
    };
    for (const Case& c : {Case{45.0f, 1.0f, 83.33333f}, Case{15.0f, 0.5f, 55.55556f}, Case{5.0f, 0.3f, 30.86420f},
                          Case{2.0f, 0.3f, 25.0f}}) {
        SCOPED_TRACE(c.degrees);
        Aim(2.0f, c.degrees * kDeg);
        cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
        cActiveAnimLookAt* look = Look();
        look->AnimUpdate(0);
        EXPECT_NEAR(look->TowardsFactor(), c.factor, 1e-5f);
        EXPECT_NEAR(look->RampTicks(), c.rampTicks, 1e-3f);
        // Ends the look-at so that the next case starts with a head at rest; the size of a turn is
        // measured from where the head is.
        ik->HandleChoreoRequest(request, false);
        made.clear();
    }
}

// The twist asked for is the head's yaw less 10 degrees. At 5 degrees that is -5: it isn't cut off
// at 0, so the spine turns a little the other way.
TEST_F(LookAt, ASpineTwistInsideTheDeadAngleReachesThroughZero) {
    Aim(2.0f, 5.0f * kDeg);
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
    request->SetSpineTwistEnabled(true);
    cActiveAnimLookAt* look = Look();
    request->AnimUpdate(0);
    request->SetLookState(tLook::kLookStateHold);
    look->InitActiveChoreoRequestFromLoad(request, cVector3f(0.0f, 5.0f * kDeg, 0.0f), tLook::kLookStateHold, 0,
                                          1000.0f);
    look->AnimUpdate(16);
    EXPECT_NEAR(look->SpineTwistTarget(), -5.0f * kDeg, 1e-5f);
}

// Loading puts state, angles, tick and estimate straight into the look-at without an update, and
// they must be readable at once.
TEST_F(LookAt, ALoadedLookResumesItsStateAndTicksShiftUnlessUnset) {
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
    cActiveAnimLookAt* look = Look();
    // No tick has been set yet. The marker for that must not be shifted, or it would pass for a
    // real time afterwards.
    look->TimeAdjustment(50);
    EXPECT_EQ(look->CurrentTicks(), cActiveAnimIK::kUnsetTicks);
    const cVector3f angles(0.1f, -0.2f, 0.0f);
    look->InitActiveChoreoRequestFromLoad(request, angles, tLook::kLookStateTurnAway, 300, 420.0f);
    EXPECT_EQ(look->ActiveChoreoRequestLookAt(), request.operator->());
    EXPECT_EQ(look->CurrentActiveLookState(), tLook::kLookStateTurnAway);
    EXPECT_EQ(look->CurrentActiveLookAtAngles()[1], -0.2f);
    EXPECT_EQ(look->EstimatedRemainingTicks(), 420.0f);
    const nVXNumerics::cQuaternionf q = look->CurrentRotation();
    const nVXNumerics::cQuaternionf expected = cActiveAnimLookAt::QuaternionOfAngles(angles);
    for (int i = 0; i < 4; ++i) {
        // Compared exactly, since both sides come from the same conversion of the same angles.
        EXPECT_EQ(q[i], expected[i]);
    }
    // Pitch first, then yaw: (0.1, 0, 0) alone is a turn about x.
    const nVXNumerics::cQuaternionf pitch = cActiveAnimLookAt::QuaternionOfAngles(cVector3f(0.1f, 0.0f, 0.0f));
    EXPECT_NEAR(pitch[0], std::sin(0.05f), 1e-7f);
    EXPECT_NEAR(pitch[3], std::cos(0.05f), 1e-7f);
    look->TimeAdjustment(50);
    // The loaded tick 300 plus the shift of 50.
    EXPECT_EQ(look->CurrentTicks(), 350);
    // While it is the look-at's active request, the request reads the estimate.
    request->AnimUpdate(350);
    EXPECT_EQ(request->RemainingTicks(true), 420);
}

// Calls the trigger directly to test which changes it lets through. Going on from the hold to
// turning away is allowed and clears the remaining hold. Going back to the hold is refused without
// an event, while starting to turn towards the target is accepted from there.
TEST_F(LookAt, LookStateEventsCarryTheStateInDecimalAndLowerStatesAreRefused) {
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
    cKJAutoRefCount<cLookStateRecorder> recorder(new cLookStateRecorder());
    request->SetEventHandler(recorder);
    cActiveAnimLookAt* look = Look();
    look->TriggerLookStateEvent(request, tLook::kLookStateHold, 10, 10, 0);
    EXPECT_EQ(recorder->states, std::vector<std::string>{"9902"});
    EXPECT_EQ(look->LookStateEventList()->NumEventKeys(), 0u);

    look->TriggerLookStateEvent(request, tLook::kLookStateTurnAway, 20, 10, 0);
    EXPECT_EQ(request->LookState(), tLook::kLookStateTurnAway);
    EXPECT_EQ(request->RemainingHoldTicks(), 0);
    // Back to the hold: refused, no event.
    look->TriggerLookStateEvent(request, tLook::kLookStateHold, 30, 10, 0);
    EXPECT_EQ(request->LookState(), tLook::kLookStateTurnAway);
    // Still two entries, which shows that the refused change didn't reach the handler.
    EXPECT_EQ(recorder->states.size(), 2u);
    // Turning towards again is allowed.
    look->TriggerLookStateEvent(request, tLook::kLookStateTurnTowards, 40, 10, 0);
    EXPECT_EQ(request->LookState(), tLook::kLookStateTurnTowards);
}

// Covers two ways for an update to get stuck. The head is already on target, but the request
// refuses the arrival, so the look-at can't move on; and with both rates at 0 the time for a turn
// has no finite value. The update must return all the same and report the largest estimate.
TEST_F(LookAt, ARefusedArrivalAndAZeroRateStillEndTheUpdateWithASaturatedEstimate) {
    Aim(2.0f, 0.0f);
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Start();
    request->SetTurnTowardsRateRPS(0.0f);
    request->SetTurnAwayRateRPS(0.0f);
    cActiveAnimLookAt* look = Look();
    request->AnimUpdate(0);
    // The controller turns towards while the request already stands further on: every arrival is refused.
    look->InitActiveChoreoRequestFromLoad(request, cVector3f(0.0f, 0.0f, 0.0f), tLook::kLookStateTurnTowards, 0,
                                          0.0f);
    // Moves the request ahead of the look-at after loading, so the two disagree and the change to
    // the hold is refused.
    request->SetLookState(tLook::kLookStateTurnAway);
    look->AnimUpdate(50);
    // The look-at's own state stays where it was, because the refused change isn't taken over on
    // its side either.
    EXPECT_EQ(look->CurrentActiveLookState(), tLook::kLookStateTurnTowards);
    EXPECT_EQ(look->EstimatedRemainingTicks(), cActiveAnimLookAt::kForeverTicksF);
    EXPECT_EQ(request->RemainingTicks(true), cIChoreoRequest::kNeverEndingTicks);
}

} // namespace
