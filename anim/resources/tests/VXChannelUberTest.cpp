/*
 * Checks how the rotation, translation and attribute uber channels turn an input into a value and
 * a blend weight. A test typically builds an Owner, in which a fake animation points to a fake
 * request, creates a channel with Make, sets its public fields directly and compares the result
 * with numbers worked out by hand. Owner state is read when the channel is evaluated, so changing
 * a request field between two calls must change the next answer. Sources come from two helpers:
 * KeyedRotation for channels that are read as rotations, and Frames for plain values or for a
 * source that fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/resources/VXSharedChannelCubicKeysConst.h"
#include "anim/resources/VXSharedChannelUniformFrames.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "anim/resources/tests/AnimTestSupport.h"
#include "anim/resources/tests/UberTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;
using nVXUberTest::AnimStandIn;
using nVXUberTest::QueueStandIn;
using nVXUberTest::RequestStandIn;

// Absorbs the rounding of sines, cosines and float products. Tests whose values are only copied or
// negated compare with EXPECT_EQ instead.
constexpr float kEps = 1e-5f;

cQuaternionf Q(float x, float y, float z, float w) {
    return cQuaternionf(cVector4f(x, y, z, w));
}

// Builds the unit quaternion for a turn about one coordinate axis, with the vector part first and
// w last, from the half angle. For axis 2 and a quarter turn it gives (0, 0, 0.7071, 0.7071). The
// axis must be 0, 1 or 2, because 3 would overwrite w.
cQuaternionf AboutAxis(int axis, float radians) {
    cVector4f v(0.0f, 0.0f, 0.0f, std::cos(radians * 0.5f));
    v[axis] = std::sin(radians * 0.5f);
    return cQuaternionf(v);
}

// Compares component by component, so a quaternion and its negation count as different although
// they describe the same rotation. Expected values therefore need the sign that the channel
// produces.
void ExpectQuaternion(const cQuaternionf& actual, const cQuaternionf& expected) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], kEps) << "component " << i;
    }
}

void ExpectVector(const cVector3f& actual, const cVector3f& expected) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], kEps) << "component " << i;
    }
}

// A one-frame channel of `values` of the type: it evaluates at every tick to those values, and its rotation
// form always fails.
cKJAutoRefCount<cISharedChannel> Frames(cIChannelType* type, std::vector<float> values) {
    cKJAutoRefCount<cSharedChannelUniformFrames> channel(new cSharedChannelUniformFrames());
    channel->Init(type, 0);
    // With an empty list the channel gets its type but no frame. Tests use that as a source that
    // cannot be evaluated.
    if (!values.empty()) {
        channel->AddFrame(animtest::Value(type, values));
    }
    return cKJAutoRefCount<cISharedChannel>(channel.operator->());
}

// A keyed rotation channel holding the Euler angles (degrees) at every tick.
cKJAutoRefCount<cISharedChannel> KeyedRotation(float xDegrees, float yDegrees, float zDegrees) {
    // The angles go in as degrees, while the tests compare with radians: KeyedRotation(60, 0, 0)
    // must read back as a turn of pi/3 about X.
    cKJAutoRefCount<cSharedChannelCubicKeys> channel(new cSharedChannelCubicKeys());
    channel->Init(cChannelTypeQ::GetChannelType(), 0x9B5B3506);
    const float angles[3] = {xDegrees, yDegrees, zDegrees};
    // Each of the three angles gets its own pair of keys, at ticks 0 and 1000. Both keys hold the
    // same value, so the tick at which the channel is read does not affect the result.
    for (uint32_t component = 0; component < 3; ++component) {
        channel->AddKeyFrame(0.0f, angles[component], 0.0f, 0.0f, component, false);
        channel->AddKeyFrame(1000.0f, angles[component], 0.0f, 0.0f, component, false);
    }
    return cKJAutoRefCount<cISharedChannel>(channel.operator->());
}

// A running animation with its request; channels made by the fixture belong to it.
struct Owner {
    // The animation points at the request beside it in the same object, so a copied Owner would
    // still refer to the request of its source. Tests declare the owner before their channels,
    // which means it is destroyed after them.
    Owner() { anim.request = &request; }
    RequestStandIn request;
    AnimStandIn anim;
};

// Creates a channel of the wanted kind and input. With a null owner no animation is set, which is
// the state the ownerless test needs. Setting the animation is also when the channel picks up the
// IK interface, so mActiveAnimIK can be checked as soon as this returns.
template <class T> cKJAutoRefCount<T> Make(Owner* owner, tInputChannelType input) {
    cKJAutoRefCount<T> channel(new T());
    channel->mInputType = input;
    if (owner != nullptr) {
        channel->SetActiveAnim(&owner->anim);
    }
    return channel;
}

// The channel types come from the framework's component registry.
class ChannelUber : public animtest::AnimFixture {};

// Each case pairs a kind with its own interface id and with the id of another kind. The pairs form
// a ring, rotation to translation to attribute and back, so the id of each kind is accepted once
// and refused once.
TEST_F(ChannelUber, KindsAnswerTheirIdsAndCasts) {
    cKJAutoRefCount<cChannelUberQ> q(new cChannelUberQ());
    cKJAutoRefCount<cChannelUberXYZ> xyz(new cChannelUberXYZ());
    cKJAutoRefCount<cChannelUberAttribute> attribute(new cChannelUberAttribute());
    struct Case {
        cChannelUber* channel;
        uint32_t ownIID;
        uint32_t otherIID;
    };
    for (const Case& c : {Case{q, 0xAC704952, 0xCC70496E}, Case{xyz, 0xCC70496E, 0x6CE2E072},
                          Case{attribute, 0x6CE2E072, 0xAC704952}}) {
        SCOPED_TRACE(c.ownIID);
        // The first two ids are answered by all three kinds; the third is the kind's own.
        for (uint32_t iid : {1u, 0xEC70498Eu, c.ownIID}) {
            void* out = nullptr;
            EXPECT_TRUE(c.channel->QueryInterface(iid, &out));
            // The answer must be the address of the cChannelUber part itself, because callers get
            // an untyped pointer and cast it straight back.
            EXPECT_EQ(out, static_cast<void*>(c.channel));
            // A successful QueryInterface hands out a reference, which has to be given back here
            // or the channel would never be destroyed. The refused query below gives nothing to
            // release.
            c.channel->Release();
        }
        void* out = nullptr;
        EXPECT_FALSE(c.channel->QueryInterface(c.otherIID, &out));
    }
    EXPECT_EQ(q->AscChannelUberQ(), q.operator->());
    EXPECT_EQ(q->AscChannelUberXYZ(), nullptr);
    EXPECT_EQ(xyz->AscChannelUberXYZ(), xyz.operator->());
    EXPECT_EQ(xyz->AscChannelUberAttribute(), nullptr);
    EXPECT_EQ(attribute->AscChannelUberAttribute(), attribute.operator->());
    EXPECT_EQ(attribute->AscChannelUberQ(), nullptr);
    // The class ids are written out as literals so that a changed constant fails here.
    EXPECT_EQ(VXCOM_nVXSceneDBAnim_cChannelUberQCLSID(), 0x0BB543A3u);
    EXPECT_EQ(VXCOM_nVXSceneDBAnim_cChannelUberXYZCLSID(), 0x6BB93007u);
    EXPECT_EQ(VXCOM_nVXSceneDBAnim_cChannelUberAttributeCLSID(), 0x8CE2E07Bu);
}

TEST_F(ChannelUber, WithoutAnOwnerThereIsNeitherWeightNorValue) {
    auto q = Make<cChannelUberQ>(nullptr, kInputChannelDirect);
    auto xyz = Make<cChannelUberXYZ>(nullptr, kInputChannelDirect);
    auto attribute = Make<cChannelUberAttribute>(nullptr, kInputChannelDirect);
    // A component count of 0 makes an attribute fail by itself. With 2 set, the failures below can
    // only come from the missing owner.
    attribute->SetNumSourceComponents(2);
    cChannelUberInfo record;
    EXPECT_EQ(q->Weight(nullptr), 0.0f);
    EXPECT_EQ(q->ComputeCachedAttributes(0, record), 0.0f);
    cQuaternionf rotation;
    EXPECT_FALSE(q->ChannelData(0, &rotation));
    cVector3f translation;
    EXPECT_FALSE(xyz->ChannelData(0, &translation));
    EXPECT_EQ(xyz->ComputeCachedAttributes(0, record), 0.0f);
    float values[4];
    EXPECT_FALSE(attribute->ChannelData(0, values));
    EXPECT_EQ(attribute->ComputeCachedAttributes(0, record), 0.0f);
}

// An IK rotation has weight 1 when its solve succeeds and 0 when it fails, whatever the request's
// weight. The joint index selects the solver: the default index goes to the translation solve,
// index 5 to the rotation solve. A translation channel with the same input yields 0 even when the
// solver reports success.
TEST_F(ChannelUber, IKRotationWeighsOneWhileSolvedAndTranslationsNeverAre) {
    Owner owner;
    owner.anim.ik = true;
    // Differs from both 0 and 1, so a channel that used the request's weight by mistake would be
    // noticed.
    owner.request.weight = 0.3f;
    auto q = Make<cChannelUberQ>(&owner, kInputChannelIK);
    ASSERT_EQ(q->mActiveAnimIK, static_cast<cIActiveAnimIK*>(&owner.anim));
    // The solver delivers its answer by writing radians into the channel's mIKAngles, and its
    // return value says whether they are usable. A quarter turn in slot 2 must come out as a
    // rotation about Z.
    owner.anim.solve = [&](int32_t) {
        q->mIKAngles[2] = static_cast<float>(M_PI / 2);
        return true;
    };
    cChannelUberInfo record;
    EXPECT_EQ(q->ComputeCachedAttributes(10, record), 1.0f);
    ExpectQuaternion(record.mCachedRotation, AboutAxis(2, static_cast<float>(M_PI / 2)));
    EXPECT_EQ(owner.anim.translationSolves, 1);

    // Joints from index 5 on take the rotation solution.
    q->mIKJointIndex = 5;
    EXPECT_EQ(q->ComputeCachedAttributes(11, record), 1.0f);
    EXPECT_EQ(owner.anim.rotationSolves, 1);

    owner.anim.solve = [](int32_t) { return false; };
    EXPECT_EQ(q->ComputeCachedAttributes(12, record), 0.0f);

    // Without the IK interface the input cannot be evaluated.
    owner.anim.ik = false;
    // The IK interface is looked up when the animation is set, so the same animation is set again
    // after its flag has changed.
    q->SetActiveAnim(&owner.anim);
    EXPECT_EQ(q->mActiveAnimIK, nullptr);
    EXPECT_EQ(q->ComputeCachedAttributes(13, record), 0.0f);

    // Interface and solver both work again here, so the 0 below is due to the channel being a
    // translation.
    owner.anim.ik = true;
    owner.anim.solve = [](int32_t) { return true; };
    auto xyz = Make<cChannelUberXYZ>(&owner, kInputChannelIK);
    EXPECT_EQ(xyz->ComputeCachedAttributes(14, record), 0.0f);
}

// The weight channel's value v is clamped to 0..1 and combined with the request's weight of 0.8.
// Without a split the weight is 0.8 * (1 - v), so v = 0.25 gives 0.6. With a split the channel
// keeps 0.8 * v = 0.2 and passes on the remaining 0.6. Hence -3 acts as 0, 7 acts as 1, and NaN
// acts as 0, which leaves the whole 0.8 to be passed on.
TEST_F(ChannelUber, WeightChannelsScaleSplitAndClamp) {
    struct Case {
        float channelValue;
        bool split;
        float weight;
        float passedOn;
    };
    const Case cases[] = {
        {0.25f, false, 0.6f, -1.0f},
        {0.25f, true, 0.2f, 0.6f},
        {-3.0f, false, 0.8f, -1.0f},
        {7.0f, false, 0.0f, -1.0f},
        {-3.0f, true, 0.0f, 0.8f},
        {7.0f, true, 0.8f, 0.0f},
        {NAN, true, 0.0f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channelValue << (c.split ? " split" : ""));
        Owner owner;
        owner.request.weight = 0.8f;
        auto xyz = Make<cChannelUberXYZ>(&owner, kInputChannelShared);
        xyz->mWeightChannel1 = Frames(cChannelTypeF1::GetChannelType(), {c.channelValue});
        xyz->mSplitWeight = c.split;
        // This value survives when the weight is not split, which shows that Weight writes the
        // passed-on share only for a split.
        float passedOn = -1.0f;
        EXPECT_NEAR(xyz->Weight(&passedOn), c.weight, kEps);
        EXPECT_NEAR(passedOn, c.passedOn, kEps);
    }

    // The second weight channel of a dual input scales both the weight and the passed-on share.
    Owner owner;
    owner.request.weight = 0.8f;
    auto q = Make<cChannelUberQ>(&owner, kInputChannelSharedDual);
    q->mWeightChannel1 = Frames(cChannelTypeF1::GetChannelType(), {0.25f});
    q->mSplitWeight = true;
    q->mWeightChannel2 = Frames(cChannelTypeF1::GetChannelType(), {0.5f});
    float passedOn = 0.0f;
    // The first channel splits 0.8 into 0.2 and 0.6, and the second then halves both.
    EXPECT_NEAR(q->Weight(&passedOn), 0.1f, kEps);
    EXPECT_NEAR(passedOn, 0.3f, kEps);

    // Direct inputs take the request's weight alone.
    q->mInputType = kInputChannelDirect;
    // Both weight channels and the split flag are still set, so 0.8 shows that a direct input
    // ignores them. A null pointer is accepted when the caller does not want the passed-on share.
    EXPECT_NEAR(q->Weight(nullptr), 0.8f, kEps);
}

// Pins the order in which rotations are combined. In these products the left operand acts first:
// the secondary channel, then the keyed value, then the joint orientation or the heading offset.
// Each factor is tried alone, with the others at identity or 0, so a swapped order shows up in the
// step that covers it.
TEST_F(ChannelUber, SharedRotationTakesJointOrientationHeadingAndSecondaryChannel) {
    Owner owner;
    auto q = Make<cChannelUberQ>(&owner, kInputChannelShared);
    q->mSharedChannel = KeyedRotation(60.0f, 0.0f, 0.0f);
    const cQuaternionf source = AboutAxis(0, static_cast<float>(M_PI / 3));
    cQuaternionf out;

    // An identity joint orientation and a heading offset of 0 leave the keyed value.
    q->mHeadingOffsetAxis = 2;
    ASSERT_TRUE(q->ChannelData(0, &out));
    ExpectQuaternion(out, source);
    // The keyed value is also kept in mSourceValue when the channel is evaluated.
    ExpectQuaternion(q->mSourceValue, source);

    owner.request.headingOffset = static_cast<float>(M_PI / 2);
    ASSERT_TRUE(q->ChannelData(0, &out));
    cQuaternionf headed(source);
    headed *= AboutAxis(2, static_cast<float>(M_PI / 2));
    ExpectQuaternion(out, headed);

    // Putting the heading back to 0 isolates the joint orientation in the next check.
    owner.request.headingOffset = 0.0f;
    q->mJointOrientation = AboutAxis(1, 0.5f);
    ASSERT_TRUE(q->ChannelData(0, &out));
    cQuaternionf oriented(source);
    oriented *= AboutAxis(1, 0.5f);
    ExpectQuaternion(out, oriented);

    // The secondary channel acts before the keyed value; a failing one is skipped.
    q->mJointOrientation = Q(0.0f, 0.0f, 0.0f, 1.0f);
    q->mInputType = kInputChannelSharedDual;
    const cQuaternionf secondary = AboutAxis(2, 0.4f);
    // A Frames channel is enough here because the secondary is read as a plain quaternion value.
    // The primary source is read in rotation form, which Frames cannot supply, so that one stays a
    // KeyedRotation.
    q->mSecondaryChannel =
        Frames(cChannelTypeQ::GetChannelType(), {secondary[0], secondary[1], secondary[2], secondary[3]});
    ASSERT_TRUE(q->ChannelData(0, &out));
    cQuaternionf dual(secondary);
    dual *= source;
    ExpectQuaternion(out, dual);
    q->mSecondaryChannel = Frames(cChannelTypeQ::GetChannelType(), {});
    ASSERT_TRUE(q->ChannelData(0, &out));
    ExpectQuaternion(out, source);

    // Without a request the shared input has nothing to read at.
    owner.anim.request = nullptr;
    EXPECT_FALSE(q->ChannelData(0, &out));
}

// The resource's offset of -0.5 is added to the request's offset before the turn is applied. A
// request of 0.5 cancels it, 0 leaves -0.5, and 1.5 leaves a turn of 1.0 about Z. The channel
// reaches the resource through the compact shared channel, which was bound to it.
TEST_F(ChannelUber, HeadingOffsetsOfRequestAndResourceAdd) {
    // A compact rotation channel of the resource: 30 degrees about X at every tick.
    std::vector<uint8_t> record(cSharedChannelCubicKeysConst60::kRecordSize, 0);
    record[52] = 3;
    // One row per angle, each with two keys of four floats that start with the tick and the value
    // in degrees. The X row holds 30 at ticks 0 and 1000, the other two rows hold 0.
    const float keys[3][8] = {{0, 30, 0, 0, 1000, 30, 0, 0}, {0, 0, 0, 0, 1000, 0, 0, 0}, {0, 0, 0, 0, 1000, 0, 0, 0}};
    const sCompactComponent components[3] = {{2, reinterpret_cast<const uint8_t*>(keys[0])},
                                             {2, reinterpret_cast<const uint8_t*>(keys[1])},
                                             {2, reinterpret_cast<const uint8_t*>(keys[2])}};
    cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
    resource->SetHeadingOffset(-0.5f);
    cSharedChannelCubicKeysConstProxy compact;
    compact.Bind(record.data(), resource, cChannelTypeQ::GetChannelType(), "spine", "spine", "", components);

    struct Case {
        float requestOffset;
        float turn;
    };
    for (const Case& c : {Case{0.5f, 0.0f}, Case{0.0f, -0.5f}, Case{1.5f, 1.0f}}) {
        SCOPED_TRACE(c.requestOffset);
        Owner owner;
        owner.request.headingOffset = c.requestOffset;
        auto q = Make<cChannelUberQ>(&owner, kInputChannelShared);
        // The proxy is a local declared before the loop, so it outlives the channel that each pass
        // creates.
        q->mSharedChannel = &compact;
        q->mHeadingOffsetAxis = 2;
        cQuaternionf out;
        ASSERT_TRUE(q->ChannelData(0, &out));
        // The 30 degrees of the X row, as radians.
        cQuaternionf expected = AboutAxis(0, static_cast<float>(M_PI / 6));
        if (c.turn != 0.0f) {
            expected *= AboutAxis(2, c.turn);
        }
        ExpectQuaternion(out, expected);
    }
}

// Rotations and translations mirror in opposite ways. A rotation keeps the component of the mirror
// axis and w and negates the other two, while a translation negates only the component of the
// mirror axis.
TEST_F(ChannelUber, MirroringNegatesTheComponentsOfTheAxis) {
    Owner owner;
    auto q = Make<cChannelUberQ>(&owner, kInputChannelDirect);
    // This quaternion is not of unit length, and the comparisons below are exact. They hold only
    // if the channel passes the value on without normalizing it.
    q->mValue = Q(0.1f, 0.2f, 0.3f, 0.9f);
    q->mMirror = true;
    q->mMirrorAxis = 0;
    cQuaternionf rotation;
    ASSERT_TRUE(q->ChannelData(0, &rotation));
    EXPECT_EQ(rotation[0], 0.1f);
    EXPECT_EQ(rotation[1], -0.2f);
    EXPECT_EQ(rotation[2], -0.3f);
    EXPECT_EQ(rotation[3], 0.9f);

    auto xyz = Make<cChannelUberXYZ>(&owner, kInputChannelStatic);
    xyz->mValue = cVector3f(1.0f, 2.0f, 3.0f);
    xyz->mMirror = true;
    xyz->mMirrorAxis = 1;
    cVector3f translation;
    ASSERT_TRUE(xyz->ChannelData(0, &translation));
    ExpectVector(translation, cVector3f(1.0f, -2.0f, 3.0f));
}

// The sign of the Y component picks the rule, and the second axis follows the same rule whatever
// its own sign. With Y = -2 and second axis 2, Z goes from 3 to 2.8 by the displacement instead of
// growing to 3.6. A Y of exactly 0 falls under scaling and so stays 0.
TEST_F(ChannelUber, StretchMovesDisplacementSideAndScalesTheOther) {
    struct Case {
        cVector3f value;
        // A value of 3 lies past the last component, so no second axis is stretched.
        int32_t secondAxis;
        // Negative means that no damping channel is attached. With 0.5 the factor 1.2 shrinks to
        // 1.1, which turns 2 into 2.2.
        float damping;
        cVector3f expected;
    };
    // k = 1.2 with the displacement −1: a negative component moves by −0.2, any other grows by 1.2.
    const Case cases[] = {
        {cVector3f(1.0f, -2.0f, 3.0f), 3, -1.0f, cVector3f(1.0f, -2.2f, 3.0f)},
        {cVector3f(1.0f, 2.0f, 3.0f), 3, -1.0f, cVector3f(1.0f, 2.4f, 3.0f)},
        {cVector3f(1.0f, -2.0f, 3.0f), 2, -1.0f, cVector3f(1.0f, -2.2f, 2.8f)},
        {cVector3f(1.0f, 2.0f, 3.0f), 2, -1.0f, cVector3f(1.0f, 2.4f, 3.6f)},
        {cVector3f(1.0f, 0.0f, 3.0f), 3, -1.0f, cVector3f(1.0f, 0.0f, 3.0f)},
        // A damping channel of 0.5 halves the stretch.
        {cVector3f(1.0f, 2.0f, 3.0f), 3, 0.5f, cVector3f(1.0f, 2.2f, 3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value[1] << " second " << c.secondAxis << " damping " << c.damping);
        Owner owner;
        cKJAutoRefCount<QueueStandIn> queue(new QueueStandIn());
        queue->stretchFactor = 1.2f;
        auto xyz = Make<cChannelUberXYZ>(&owner, kInputChannelDirect);
        xyz->mValue = c.value;
        xyz->mChoreoQueue = queue;
        xyz->mSecondStretchAxis = c.secondAxis;
        if (c.damping >= 0.0f) {
            // For a direct input this field damps the stretch. For a dual shared input the same
            // field scales the weight, as the weight test shows.
            xyz->mWeightChannel2 = Frames(cChannelTypeF1::GetChannelType(), {c.damping});
        }
        cVector3f out;
        ASSERT_TRUE(xyz->ChannelData(0, &out));
        ExpectVector(out, c.expected);
    }
}

// The value (1, 0, 0) is turned about Z and then moved by the path location (5, 6, 7). A quarter
// turn makes it (0, 1, 0) and so (5, 7, 7); without a turn the result is (6, 6, 7). Normally the
// locomotion heading sets the turn and the start heading is ignored, but for kLocoSequenceNoEvents
// it is the start heading that counts.
TEST_F(ChannelUber, LocomotionTurnsByItsHeadingAndAlwaysAddsThePathLocation) {
    struct Case {
        uint32_t sequence;
        float startHeading;
        float locoHeading;
        cVector3f expected;
    };
    const float quarter = static_cast<float>(M_PI / 2);
    const Case cases[] = {
        {0, quarter, 0.0f, cVector3f(6.0f, 6.0f, 7.0f)},
        {0, 0.0f, quarter, cVector3f(5.0f, 7.0f, 7.0f)},
        {cIChoreoRequestLoco::kLocoSequenceNoEvents, quarter, 0.0f, cVector3f(5.0f, 7.0f, 7.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sequence " << c.sequence << " heading " << c.locoHeading);
        Owner owner;
        owner.request.locoSequence = c.sequence;
        owner.request.startHeading = c.startHeading;
        owner.request.locoHeading = c.locoHeading;
        owner.request.pathLocation = cVector3f(5.0f, 6.0f, 7.0f);
        auto xyz = Make<cChannelUberXYZ>(&owner, kInputChannelDirect);
        xyz->mValue = cVector3f(1.0f, 0.0f, 0.0f);
        xyz->mChoreoRequestLoco = &owner.request;
        // The locomotion turn uses the heading offset axis, here Z.
        xyz->mHeadingOffsetAxis = 2;
        cVector3f out;
        ASSERT_TRUE(xyz->ChannelData(0, &out));
        ExpectVector(out, c.expected);
    }
}

TEST_F(ChannelUber, RootDeltaFollowsTheRotation) {
    Owner owner;
    // The two deltas turn about different axes by different angles, so the result tells which of
    // them was applied.
    owner.request.rootTransDelta = nVXCompGeom::cOrthogonalTransform(cVector3f(0.0f, 0.0f, 1.0f), AboutAxis(2, 0.3f));
    owner.request.rootRotDelta = nVXCompGeom::cOrthogonalTransform(cVector3f(0.0f, 0.0f, 0.0f), AboutAxis(0, 0.7f));
    auto q = Make<cChannelUberQ>(&owner, kInputChannelDirect);
    q->mApplyRootDelta = true;
    cQuaternionf out;
    ASSERT_TRUE(q->ChannelData(0, &out));
    // mValue was never set on this channel, yet the result is the delta alone, so the default
    // value acts as an identity rotation.
    ExpectQuaternion(out, AboutAxis(0, 0.7f));
    // The flag makes a rotation channel take its turn from the translation delta, ignoring that
    // delta's offset.
    q->mRootDeltaFromTranslation = true;
    ASSERT_TRUE(q->ChannelData(0, &out));
    ExpectQuaternion(out, AboutAxis(2, 0.3f));

    auto xyz = Make<cChannelUberXYZ>(&owner, kInputChannelDirect);
    xyz->mValue = cVector3f(1.0f, 0.0f, 0.0f);
    xyz->mApplyRootDelta = true;
    cVector3f translation;
    ASSERT_TRUE(xyz->ChannelData(0, &translation));
    // A translation uses the translation delta without needing a flag. The point (1, 0, 0) is
    // turned by 0.3 about Z first, and the delta's offset of 1 along Z is added afterwards.
    ExpectVector(translation, cVector3f(std::cos(0.3f), std::sin(0.3f), 1.0f));
}

TEST_F(ChannelUber, ObjectInputNeedsQueueAndEvaluableSource) {
    Owner owner;
    cKJAutoRefCount<QueueStandIn> queue(new QueueStandIn());
    queue->objectTransform = nVXCompGeom::cOrthogonalTransform(cVector3f(4.0f, 5.0f, 6.0f), AboutAxis(1, 0.25f));
    auto q = Make<cChannelUberQ>(&owner, kInputChannelObject);
    // The sources hold values that differ from the object's transform, so a channel returning its
    // source instead of the object would fail the comparisons below.
    q->mSharedChannel = KeyedRotation(10.0f, 0.0f, 0.0f);
    auto xyz = Make<cChannelUberXYZ>(&owner, kInputChannelObject);
    xyz->mSharedChannel = Frames(cChannelTypeXYZ::GetChannelType(), {1.0f, 1.0f, 1.0f});
    cQuaternionf rotation;
    cVector3f translation;
    EXPECT_FALSE(q->ChannelData(0, &rotation));
    EXPECT_FALSE(xyz->ChannelData(0, &translation));

    // Object inputs find the queue through the request, unlike the stretch test, which sets
    // mChoreoQueue on the channel itself.
    owner.request.queue = queue;
    ASSERT_TRUE(q->ChannelData(0, &rotation));
    ExpectQuaternion(rotation, AboutAxis(1, 0.25f));
    ASSERT_TRUE(xyz->ChannelData(0, &translation));
    ExpectVector(translation, cVector3f(4.0f, 5.0f, 6.0f));

    // The value comes from the object, yet a source that cannot be evaluated fails the channel.
    q->mSharedChannel = Frames(cChannelTypeQ::GetChannelType(), {0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(q->ChannelData(0, &rotation));
    xyz->mSharedChannel = Frames(cChannelTypeXYZ::GetChannelType(), {});
    EXPECT_FALSE(xyz->ChannelData(0, &translation));
}

// Direct, static and shared inputs work, provided the count is between 1 and 4. The other inputs
// in the table are refused even with a valid count of 2, as are the counts 0 and 5.
TEST_F(ChannelUber, AttributesTakeOneToFourComponentsOfTheirInputs) {
    struct Case {
        tInputChannelType input;
        uint32_t n;
        bool ok;
    };
    const Case cases[] = {
        {kInputChannelDirect, 0, false},  {kInputChannelDirect, 3, true},    {kInputChannelStatic, 4, true},
        {kInputChannelShared, 2, true},   {kInputChannelIK, 2, false},       {kInputChannelSharedDual, 2, false},
        {kInputChannelObject, 2, false},  {kInputChannelFunction, 2, false}, {static_cast<tInputChannelType>(3), 2, false},
        {kInputChannelDirect, 5, false},  {kInputChannelShared, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << c.input << " n " << c.n);
        Owner owner;
        auto attribute = Make<cChannelUberAttribute>(&owner, c.input);
        attribute->SetNumSourceComponents(c.n);
        attribute->mValue[0] = 1.0f;
        attribute->mValue[1] = 2.0f;
        attribute->mValue[2] = 3.0f;
        attribute->mValue[3] = 4.0f;
        // Attached for every input, so a refused case cannot be blamed on a missing source.
        attribute->mSharedChannel = Frames(cChannelTypeF2::GetChannelType(), {7.0f, 8.0f});
        // Four slots for the largest valid count and two guard slots behind them. The guards are
        // checked for refused cases too, including those with a count of 5.
        float out[6] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
        EXPECT_EQ(attribute->ChannelData(0, out), c.ok);
        if (c.ok) {
            // Null marks the shared input, whose expected values are 7 and 8 from the frame
            // instead of mValue.
            const float* expected = c.input == kInputChannelShared ? nullptr : attribute->mValue;
            for (uint32_t i = 0; i < c.n; ++i) {
                EXPECT_EQ(out[i], expected != nullptr ? expected[i] : 7.0f + static_cast<float>(i));
            }
        }
        // Nothing past the components is touched.
        EXPECT_EQ(out[4], -1.0f);
        EXPECT_EQ(out[5], -1.0f);
    }
}

TEST_F(ChannelUber, AttributeMirrorAxisPastTheComponentsMirrorsNothing) {
    Owner owner;
    auto attribute = Make<cChannelUberAttribute>(&owner, kInputChannelDirect);
    attribute->SetNumSourceComponents(2);
    attribute->mValue[0] = 1.0f;
    attribute->mValue[1] = 2.0f;
    // A third value is stored although only two components count. Mirroring or copying past the
    // count would replace the -9 in out[2].
    attribute->mValue[2] = 3.0f;
    attribute->mMirror = true;
    float out[4] = {0.0f, 0.0f, -9.0f, -9.0f};
    for (int32_t axis : {2, 3}) {
        attribute->mMirrorAxis = axis;
        ASSERT_TRUE(attribute->ChannelData(0, out));
        EXPECT_EQ(out[0], 1.0f);
        EXPECT_EQ(out[1], 2.0f);
        EXPECT_EQ(out[2], -9.0f);
    }
    attribute->mMirrorAxis = 1;
    ASSERT_TRUE(attribute->ChannelData(0, out));
    EXPECT_EQ(out[1], -2.0f);
}

// A base value is carried from the anchor into the frame: (1, 0, 0) is turned to (0, 1, 0), moved
// by the anchor to (10, 1, 0) and expressed relative to the frame as (10, 1, -5). A delta has no
// position, so it is only turned and stays (0, 1, 0).
TEST_F(ChannelUber, FrameChangeMovesBaseValuesAndTurnsDeltas) {
    // The anchor stands at (10, 0, 0) turned a quarter about Z; the frame node at (0, 0, 5).
    const float quarter = static_cast<float>(M_PI / 2);
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> anchor(new nVXSceneGraph::cTransformNode());
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> frame(new nVXSceneGraph::cTransformNode());
    anchor->SetTransform(cVector3f(10.0f, 0.0f, 0.0f), AboutAxis(2, quarter));
    frame->SetTransform(cVector3f(0.0f, 0.0f, 5.0f), AboutAxis(2, 0.0f));
    Owner owner;
    auto xyz = Make<cChannelUberXYZ>(&owner, kInputChannelDirect);
    xyz->mValue = cVector3f(1.0f, 0.0f, 0.0f);
    xyz->mAnchorNode = anchor.operator->();
    cVector3f out;
    // One node alone changes nothing.
    ASSERT_TRUE(xyz->ChannelData(0, &out));
    ExpectVector(out, cVector3f(1.0f, 0.0f, 0.0f));
    xyz->mFrameNode = frame.operator->();
    ASSERT_TRUE(xyz->ChannelData(0, &out));
    ExpectVector(out, cVector3f(10.0f, 1.0f, -5.0f));
    xyz->mIsBase = false;
    ASSERT_TRUE(xyz->ChannelData(0, &out));
    ExpectVector(out, cVector3f(0.0f, 1.0f, 0.0f));

    auto q = Make<cChannelUberQ>(&owner, kInputChannelDirect);
    q->mValue = AboutAxis(0, quarter);
    q->mAnchorNode = anchor.operator->();
    q->mFrameNode = frame.operator->();
    cQuaternionf rotation;
    ASSERT_TRUE(q->ChannelData(0, &rotation));
    // For a base rotation the value acts first and the anchor's turn follows. The frame node has
    // no rotation of its own, so it adds nothing here.
    cQuaternionf expected = AboutAxis(0, quarter);
    expected *= AboutAxis(2, quarter);
    ExpectQuaternion(rotation, expected);
    // A delta keeps its angle and turns its axis: about X becomes about Y.
    q->mIsBase = false;
    ASSERT_TRUE(q->ChannelData(0, &rotation));
    ExpectQuaternion(rotation, AboutAxis(1, quarter));
}

// A channel function that only records which uber channel it feeds.
class FunctionStandIn final : public cIChannelFunction {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    // Only counts and never deletes, because the test keeps its instances on the stack and reads
    // the count after the last release.
    uint32_t AddRef() override { return ++count; }
    uint32_t Release() override { return --count; }
    bool Init(cIChoreoQueue*, cISharedChannelFunction*) override { return true; }
    void Shutdown() override {}
    void AnimUpdate(int32_t) override {}
    void TimeAdjustment(int32_t) override {}
    cIChoreoQueue* ChoreoQueue() override { return nullptr; }
    void SetUberChannel(cChannelUber* channel) override { uber = channel; }
    int32_t CurrentTicks() const override { return 0; }
    const cIChoreoQueue* ChoreoQueue() const override { return nullptr; }
    cISharedChannelFunction* SharedChannelFunction() const override { return nullptr; }
    cChannelUber* UberChannel() const override { return uber; }

    uint32_t count = 0;
    cChannelUber* uber = nullptr;
};

// The channel returns its own mValue but refuses to do so until a function is attached. Attaching
// takes one reference and gives the function a pointer back to the channel; replacing or clearing
// the function undoes both.
TEST_F(ChannelUber, FunctionInputNeedsItsFunctionWhichIsHandedOver) {
    Owner owner;
    auto xyz = Make<cChannelUberXYZ>(&owner, kInputChannelFunction);
    xyz->mValue = cVector3f(1.0f, 2.0f, 3.0f);
    cVector3f out;
    EXPECT_FALSE(xyz->ChannelData(0, &out));

    FunctionStandIn first;
    FunctionStandIn second;
    xyz->SetChannelFunction(&first);
    EXPECT_EQ(first.uber, xyz.operator->());
    EXPECT_EQ(first.count, 1u);
    ASSERT_TRUE(xyz->ChannelData(0, &out));
    ExpectVector(out, cVector3f(1.0f, 2.0f, 3.0f));

    xyz->SetChannelFunction(&second);
    EXPECT_EQ(first.uber, nullptr);
    EXPECT_EQ(first.count, 0u);
    EXPECT_EQ(second.uber, xyz.operator->());
    // The two functions are declared after the channel and so are destroyed before it. Detaching
    // the last one here leaves the channel with no pointer to a dead object.
    xyz->SetChannelFunction(nullptr);
    EXPECT_EQ(second.uber, nullptr);
    EXPECT_EQ(second.count, 0u);
}

} // namespace
