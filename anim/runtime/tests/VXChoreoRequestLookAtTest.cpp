/*
 * Tests the look-at request: its defaults, its remaining time, its stored block in versions 2 to
 * 5, and which handlers turn it down. A look-at fixes its speed and loop count, and takes its
 * remaining time from the look-at running in its queue instead of from a duration. The stream
 * tests write older blocks by hand, because saving produces only version 5.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "anim/runtime/VXChoreoRequestLookAt.h"
#include "anim/runtime/tests/RuntimeTestSupport.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "text/KJString.h"

namespace {

using namespace nVXSceneDBAnim;

class ChoreoRequestLookAt : public runtimetest::CharacterFixture {
protected:
    static cKJAutoRefCount<cIChoreoRequestLookAt> Make() {
        return runtimetest::Create<cIChoreoRequestLookAt>(cChoreoRequestLookAt::kCLSID,
                                                           cIChoreoRequestLookAt::kIID);
    }
};

TEST_F(ChoreoRequestLookAt, DefaultsAlwaysOnceAtSpeedOneAndAnEmptyNameForNull) {
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Make();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->ChoreoType(), cIChoreoRequest::kChoreoTypeLookAt);
    // 2.3561945 radians per second is 135 degrees per second, the same for turning towards the
    // target and away from it.
    EXPECT_FLOAT_EQ(request->TurnTowardsRateRPS(), 2.3561945f);
    EXPECT_FLOAT_EQ(request->TurnAwayRateRPS(), 2.3561945f);
    EXPECT_EQ(request->HoldTicks(), 1000);
    EXPECT_EQ(request->RemainingHoldTicks(), 1000);
    EXPECT_EQ(request->LookState(), cIChoreoRequestLookAt::kLookStateInactive);
    EXPECT_FALSE(request->HoldAtJointLimits() || request->IsSpineTwistEnabled() ||
                 request->AreLookAtBoxesEnabled());
    // The look-at answers as an animation request too.
    cKJAutoRefCount<cIChoreoRequestAnim> anim;
    EXPECT_TRUE(request->QueryInterface(cIChoreoRequestAnim::kIID, anim.AsPPVoidParam()));

    // Both setters are accepted but have no effect: a look-at runs once at speed 1, whatever it is
    // given.
    request->SetSpeed(2.0f);
    request->SetNumLoops(5);
    EXPECT_EQ(request->Speed(), 1.0f);
    EXPECT_EQ(request->NumLoops(), 1u);
    request->SetName("glance");
    EXPECT_STREQ(request->Name(), "glance");
    // A null name is stored as an empty one, so Name() can be compared as a string afterwards.
    request->SetName(nullptr);
    EXPECT_STREQ(request->Name(), "");
}

// Before the start tick of 100 the remaining time is unknown and reads as never ending. Once
// started, a request for which no look-at is running has 0 ticks left, with or without a queue.
// Its end is then the current tick, 150 + 0.
TEST_F(ChoreoRequestLookAt, RemainingTicksComeFromTheRunningLookAtOnly) {
    runtimetest::cTestCharacter character;
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Make();
    request->SetStartTicks(100);
    // Not yet updated: unknown.
    EXPECT_EQ(request->RemainingTicks(true), cIChoreoRequest::kNeverEndingTicks);
    EXPECT_EQ(request->EndTicks(true), cIChoreoRequest::kNeverEndingTicks);
    request->AnimUpdate(50);
    EXPECT_EQ(request->RemainingTicks(true), cIChoreoRequest::kNeverEndingTicks);
    EXPECT_EQ(request->RemainingTicks(300.0f), cIChoreoRequest::kNeverEndingTicks);
    request->AnimUpdate(150);
    // Started without a queue, then in a queue that runs no look-at of it.
    EXPECT_EQ(request->RemainingTicks(true), 0);
    request->SetChoreoQueue(character.queue.operator->());
    EXPECT_EQ(request->RemainingTicks(true), 0);
    EXPECT_EQ(request->RemainingTicks(300.0f), 0);
    EXPECT_EQ(request->RemainingTicks(0.0f), 0);
    EXPECT_EQ(request->EndTicks(true), 150);
    // Detaches the request from the queue while the character that owns it still exists.
    request->SetChoreoQueue(nullptr);
}

// A block of `version` written field by field, the way each version laid it out.
std::vector<uint8_t> Block(uint32_t version, int32_t holdAtLimits) {
    cKJAutoRefCount<cKJSerializableStream> out = runtimetest::NewStream();
    cIVXOStream& s = *out->AsIVXOStream();
    cKJAutoRefCount<cIChoreoRequest> anim =
        runtimetest::Create<cIChoreoRequest>(cChoreoRequestAnim::kCLSID, cIChoreoRequest::kIID);
    // The && chain writes from left to right and stops at the first failure, so the fields cannot
    // change places. The animation request's own block sits between the header and the name.
    EXPECT_TRUE(s.SetUint32(0x2A6F2E97) && s.SetUint32(version) && anim->SaveToStream(s));
    EXPECT_TRUE(s.SetVXStr(cKJString("nod")));
    if (version == 2) {
        // 7, 8 and 9 match none of the expected values, so a loader that fails to skip them shows
        // up in the rates.
        EXPECT_TRUE(s.SetFloat32(7.0f) && s.SetFloat32(8.0f) && s.SetFloat32(9.0f));
    }
    EXPECT_TRUE(s.SetFloat32(1.5f));
    if (version >= 5) {
        EXPECT_TRUE(s.SetFloat32(0.5f));
    }
    // The hold ticks, the look state and the remaining hold ticks; 9902 is the stored form of
    // kLookStateHold.
    EXPECT_TRUE(s.SetSint32(250) && s.SetSint32(9902) && s.SetSint32(40));
    if (version >= 4) {
        EXPECT_TRUE(s.SetSint32(holdAtLimits));
    }
    return runtimetest::Bytes(*out);
}

// Before version 5 one rate serves both directions, so turning away also gets 1.5. Versions 2 and
// 3 carry no flag and leave the request's own value alone, while versions 4 and 5 overwrite it.
TEST_F(ChoreoRequestLookAt, OlderBlocksLoadWithTheFieldsTheyLack) {
    struct Case {
        uint32_t version;
        float awayRate;
        bool holdAtLimits; // read from a request whose flag was set beforehand
    };
    for (const Case& c : {Case{2, 1.5f, true}, Case{3, 1.5f, true}, Case{4, 1.5f, false}, Case{5, 0.5f, false}}) {
        SCOPED_TRACE(c.version);
        cKJAutoRefCount<cIChoreoRequestLookAt> request = Make();
        // Set to true beforehand because the blocks store 0: a flag that is still true was not
        // read, and a false one was.
        request->SetHoldAtJointLimits(true);
        cKJAutoRefCount<cKJSerializableStream> in = runtimetest::Reader(Block(c.version, 0));
        ASSERT_TRUE(request->LoadFromStream(*in->AsIVXIStream()));
        EXPECT_STREQ(request->Name(), "nod");
        EXPECT_EQ(request->TurnTowardsRateRPS(), 1.5f);
        EXPECT_EQ(request->TurnAwayRateRPS(), c.awayRate);
        EXPECT_EQ(request->HoldTicks(), 250);
        EXPECT_EQ(request->LookState(), cIChoreoRequestLookAt::kLookStateHold);
        EXPECT_EQ(request->RemainingHoldTicks(), 40);
        EXPECT_EQ(request->HoldAtJointLimits(), c.holdAtLimits);
    }
}

TEST_F(ChoreoRequestLookAt, SavesVersionFiveAndReadsItBackAndACutBlockChangesNothing) {
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Make();
    request->SetName("stare");
    request->SetTurnTowardsRateRPS(1.0f);
    request->SetTurnAwayRateRPS(2.0f);
    request->SetHoldTicks(cIChoreoRequestLookAt::kHoldForeverTicks);
    request->SetRemainingHoldTicks(77);
    request->SetLookState(cIChoreoRequestLookAt::kLookStateTurnAway);
    request->SetHoldAtJointLimits(true);
    cKJAutoRefCount<cKJSerializableStream> out = runtimetest::NewStream();
    ASSERT_TRUE(request->SaveToStream(*out->AsIVXOStream()));
    std::vector<uint8_t> bytes = runtimetest::Bytes(*out);
    ASSERT_GE(bytes.size(), 8u);
    // The words are stored with the low byte first, so the tag 0x2A6F2E97 begins with 0x97 and the
    // version 5 with 0x05.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{0x97, 0x2E, 0x6F, 0x2A, 0x05, 0x00, 0x00, 0x00}));

    cKJAutoRefCount<cIChoreoRequestLookAt> copy = Make();
    cKJAutoRefCount<cKJSerializableStream> in = runtimetest::Reader(bytes);
    ASSERT_TRUE(copy->LoadFromStream(*in->AsIVXIStream()));
    EXPECT_STREQ(copy->Name(), "stare");
    EXPECT_EQ(copy->TurnTowardsRateRPS(), 1.0f);
    EXPECT_EQ(copy->TurnAwayRateRPS(), 2.0f);
    EXPECT_EQ(copy->HoldTicks(), cIChoreoRequestLookAt::kHoldForeverTicks);
    EXPECT_EQ(copy->RemainingHoldTicks(), 77);
    EXPECT_EQ(copy->LookState(), cIChoreoRequestLookAt::kLookStateTurnAway);
    EXPECT_TRUE(copy->HoldAtJointLimits());

    // The last field missing: the look keeps its own values.
    bytes.resize(bytes.size() - 4);
    cKJAutoRefCount<cIChoreoRequestLookAt> cut = Make();
    cKJAutoRefCount<cKJSerializableStream> short_ = runtimetest::Reader(bytes);
    EXPECT_FALSE(cut->LoadFromStream(*short_->AsIVXIStream()));
    EXPECT_STREQ(cut->Name(), "");
    EXPECT_FLOAT_EQ(cut->TurnTowardsRateRPS(), 2.3561945f);
    EXPECT_EQ(cut->LookState(), cIChoreoRequestLookAt::kLookStateInactive);
}

TEST_F(ChoreoRequestLookAt, OnlyTheIKHandlerTakesIt) {
    cKJAutoRefCount<cIChoreoRequestLookAt> request = Make();
    cKJAutoRefCount<cChoreoHandlerAnim> anim(new cChoreoHandlerAnim());
    cKJAutoRefCount<cChoreoHandlerEvent> event(new cChoreoHandlerEvent());
    cKJAutoRefCount<cChoreoHandlerLoco> loco(new cChoreoHandlerLoco());
    // The element type is spelled out because the three handlers have different types, from which
    // a plain braced list could not deduce a common one.
    for (cIChoreoHandler* handler : std::initializer_list<cIChoreoHandler*>{anim, event, loco}) {
        EXPECT_FALSE(handler->HandleChoreoRequest(request, true));
        // A refusal must also leave nothing behind in the handler's list of running animations.
        EXPECT_EQ(handler->NumActiveAnims(), 0u);
    }
}

} // namespace
