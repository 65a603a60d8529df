/*
 * Tests a hair channel at two levels: the shared description stored in blocks, and the running
 * function that turns it into a bone's rotation or translation. SharedHair tests write and read
 * byte blocks and compare the fields. HairDynamics tests wire bones, a queue, a manager and a
 * timer, then Start initialises a function against the queue and hooks it to an uber channel,
 * where AnimUpdate leaves its result in mValue. The first AnimUpdate sets the starting ticks and
 * later ones step the joint, so expected numbers depend on call order. A started function stays
 * registered with the queue until Shutdown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "anim/resources/VXAnimServices.h"
#include "anim/resources/VXChannelFunction.h"
#include "anim/resources/VXSharedChannelFunctionHair.h"
#include "anim/resources/tests/AnimTestSupport.h"
#include "anim/resources/tests/BlockTestSupport.h"
#include "anim/resources/tests/HairTestSupport.h"
#include "scenegraph/core/VXSGTransformNodeT.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXCompGeom::cOrthogonalTransform;
using nVXHairTest::HairQueue;
using nVXHairTest::ManagerStandIn;
using nVXHairTest::TimerStandIn;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;
using nVXSceneGraph::cTransformNode;

// The joint limits of a new channel are plus and minus this value, so in practice they hold
// nothing back until they are set.
constexpr float kMaxFloat = std::numeric_limits<float>::max();

// The order is x, y, z and then w, so the identity is Q(0, 0, 0, 1).
cQuaternionf Q(float x, float y, float z, float w) {
    return cQuaternionf(cVector4f(x, y, z, w));
}

// The turn by `angle` about the unit axis.
cQuaternionf AxisAngle(float x, float y, float z, float angle) {
    // A quaternion holds the sine and cosine of half the angle. A quarter turn about z gives (0,
    // 0, 0.7071, 0.7071). The axis has to be of unit length, or the result is not a unit
    // quaternion.
    const float s = std::sin(angle / 2.0f);
    return Q(x * s, y * s, z * s, std::cos(angle / 2.0f));
}

// The angle between two rotations.
float AngleBetween(const cQuaternionf& a, const cQuaternionf& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped; otherwise such a
    // pair would come out a full turn apart.
    const float dot = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
    // Rounding can push the dot product just above 1, where acos gives a NaN, so it is capped. The
    // cap also turns a NaN dot into 1 and so into an angle of 0, which means that finiteness has
    // to be checked separately.
    return 2.0f * std::acos(std::fmin(1.0f, dot));
}

// A tolerance of 0 asks for exact equality, which the tests use for values that must not have been
// touched.
void ExpectVector(const cVector3f& v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

// Compares element by element, so -q does not pass for q here, although AngleBetween treats the
// two as equal.
void ExpectQuaternion(const cQuaternionf& q, float x, float y, float z, float w, float tolerance = 1e-6f) {
    EXPECT_NEAR(q[0], x, tolerance);
    EXPECT_NEAR(q[1], y, tolerance);
    EXPECT_NEAR(q[2], z, tolerance);
    EXPECT_NEAR(q[3], w, tolerance);
}

// Fixture for the shared description on its own. Block spells out the stored layout field by
// field, so it can produce old versions and odd axes, while RoundTrip goes through the channel's
// own WriteTo and ReadFrom.
class SharedHair : public animtest::AnimFixture {
protected:
    // A hair block of `version` whose rest rotation is stored as the axis and angle given.
    static std::vector<uint8_t> Block(uint32_t version, const float axis[3], float angle, bool restPose) {
        // This channel supplies just the base part of the block, meaning its type and name; the
        // hair fields are written by hand below.
        cKJAutoRefCount<cSharedChannelFunctionHair> head(new cSharedChannelFunctionHair());
        head->Init(cChannelTypeQ::GetChannelType(), 0x9B5B3506);
        head->SetName("hair_1");
        return animtest::WriteBlock([&](cIVXPersistWriter* w) {
            const float translation[3] = {0.0f, -0.1f, 0.0f};
            const float limit[3] = {0.5f, 0.5f, 0.5f};
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            // The order of these writes is the stored layout and has to match what ReadFrom
            // expects: base part, bone type, mass, translation, axis, angle, two joint limits,
            // three more vectors and the wind flag. The && chain stops at the first write that
            // fails, and that result is returned to WriteBlock.
            bool ok = w->WriteTypeInfo({animtest::TypeName("cSharedChannelFunctionHair"), 0x8C1EB8DC, version}) &&
                      head->cSharedChannel::WriteTo(w) && w->SWriteSint32(0) && w->SWriteFloat32(2.0f) &&
                      w->SWriteFloat32Array(translation, 3) && w->SWriteFloat32Array(axis, 3) &&
                      w->SWriteFloat32(angle) && w->SWriteFloat32Array(limit, 3) &&
                      w->SWriteFloat32Array(limit, 3) && w->SWriteFloat32Array(zero, 3) &&
                      w->SWriteFloat32Array(zero, 3) && w->SWriteFloat32Array(zero, 3) && w->SWriteBool(true);
            // Version 1 ends after the wind flag; the rest pose flag is a trailing field from
            // version 2 on. For version 1 the restPose argument therefore has no effect.
            if (version >= 2) {
                ok = ok && w->SWriteBool(restPose);
            }
            return ok;
        });
    }

    static cKJAutoRefCount<cSharedChannelFunctionHair> RoundTrip(const cSharedChannelFunctionHair& channel) {
        const std::vector<uint8_t> bytes =
            animtest::WriteBlock([&](cIVXPersistWriter* w) { return channel.WriteTo(w); });
        cKJAutoRefCount<cSharedChannelFunctionHair> read(new cSharedChannelFunctionHair());
        // An ASSERT cannot be used in a function that returns a value, so a failed read is
        // reported here and the caller still gets the channel, filled as far as the read came.
        EXPECT_TRUE(animtest::ReadBlock(bytes, [&](cIVXPersistReader* r) { return read->ReadFrom(r); }));
        return read;
    }
};

TEST_F(SharedHair, NewChannelHasTheDefaultsAndNoValueOfItsOwn) {
    cKJAutoRefCount<cSharedChannelFunctionHair> hair(new cSharedChannelFunctionHair());
    EXPECT_EQ(hair->BoneType(), cISharedChannelFunctionHair::kBoneTranslation);
    EXPECT_EQ(hair->Mass(), 1.0f);
    ExpectVector(hair->RestTransform().Translation(), 0.0f, 0.0f, 0.0f, 0.0f);
    ExpectQuaternion(hair->RestTransform().Rotation(), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hair->MinJointLimit()[i], -kMaxFloat);
        EXPECT_EQ(hair->MaxJointLimit()[i], kMaxFloat);
        EXPECT_EQ(hair->CenterOfGravity()[i], 0.0f);
        EXPECT_EQ(hair->SpringConstants()[i], 35.0f);
        EXPECT_EQ(hair->DampingCoefficients()[i], 10.0f);
    }
    EXPECT_FALSE(hair->IsWindEnabled());
    EXPECT_FALSE(hair->IsRestPoseEnabled());
    EXPECT_EQ(hair->ChannelFunctionClassID(), 0xCC1E854Cu);
    EXPECT_TRUE(hair->IsBaseDataReturned());
    // The value is 2^31 - 256, which a float holds exactly, so the comparison can be exact. It
    // also still fits in an int32_t, which 2^31 itself would not.
    EXPECT_EQ(hair->DurationTicks(), 2147483392.0f);
    EXPECT_FALSE(hair->ComputeIsDataStatic());
    EXPECT_FALSE(hair->IsDataStatic());

    // The outputs start at -7 so that a write would show. The shared channel has no value to give:
    // ChannelData must return false and leave the output as it was, in both of its forms.
    cKJAutoRefCount<cIChannelData> out = animtest::Value(cChannelTypeF1::GetChannelType(), {-7.0f});
    EXPECT_FALSE(hair->ChannelData(0.0f, nullptr, out));
    EXPECT_EQ(animtest::Values(out), std::vector<float>{-7.0f});
    float quaternion[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
    EXPECT_FALSE(hair->ChannelData(0.0f, nullptr, nullptr, quaternion));
    EXPECT_EQ(quaternion[0], -7.0f);

    for (uint32_t iid : {cISharedChannelFunctionHair::kIID, cISharedChannelFunction::kIID, cISharedChannel::kIID}) {
        void* answer = nullptr;
        EXPECT_TRUE(hair->QueryInterface(iid, &answer)) << std::hex << iid;
        EXPECT_NE(answer, nullptr);
        // A successful QueryInterface hands out a reference, which is given back here so that the
        // count is level again before the next id is tried.
        hair->Release();
    }
}

TEST_F(SharedHair, BlocksGiveTheRestRotationFromItsAxisAndAngle) {
    struct Case {
        const char* name;
        float axis[3];
        float angle;
        float x, y, z, w;
    };
    const float pi = 3.14159265f;
    // The axis of length 2 must be normalised first: sin(pi / 2) = 1 along z gives (0, 0, 1, 0),
    // where the raw axis would give z = 2. An axis of length 0 has no direction, so the result
    // must be the identity whatever the angle, here 1.
    const Case cases[] = {
        {"half turn about a long z axis", {0.0f, 0.0f, 2.0f}, pi, 0.0f, 0.0f, 1.0f, 0.0f},
        {"no turn about x", {1.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {"an axis of length 0", {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cSharedChannelFunctionHair> hair(new cSharedChannelFunctionHair());
        EXPECT_TRUE(animtest::ReadBlock(Block(2, c.axis, c.angle, true),
                                        [&](cIVXPersistReader* r) { return hair->ReadFrom(r); }));
        ExpectQuaternion(hair->RestTransform().Rotation(), c.x, c.y, c.z, c.w);
        ExpectVector(hair->RestTransform().Translation(), 0.0f, -0.1f, 0.0f);
        // Block stores the bone type as 0, and this is the value it has to read back as.
        EXPECT_EQ(hair->BoneType(), cISharedChannelFunctionHair::kBoneRotation);
        EXPECT_EQ(hair->Mass(), 2.0f);
        ExpectVector(hair->MaxJointLimit(), 0.5f, 0.5f, 0.5f);
        EXPECT_TRUE(hair->IsWindEnabled());
        EXPECT_TRUE(hair->IsRestPoseEnabled());
        EXPECT_STREQ(hair->Name(), "hair_1");
    }
}

TEST_F(SharedHair, VersionOneBlocksHaveNoRestPoseAndCutBlocksFail) {
    const float axis[3] = {1.0f, 0.0f, 0.0f};
    cKJAutoRefCount<cSharedChannelFunctionHair> hair(new cSharedChannelFunctionHair());
    // Block is asked for a rest pose, but version 1 does not store one, so the flag must stay at
    // its default of false while the wind flag, the last stored field, still arrives.
    EXPECT_TRUE(animtest::ReadBlock(Block(1, axis, 0.0f, true), [&](cIVXPersistReader* r) { return hair->ReadFrom(r); }));
    EXPECT_FALSE(hair->IsRestPoseEnabled());
    EXPECT_TRUE(hair->IsWindEnabled());

    std::vector<uint8_t> cut = Block(2, axis, 0.0f, true);
    // With the last 20 bytes gone the data ends before the reader has all its fields. The read
    // must then report failure instead of filling in defaults as it does for version 1.
    cut.resize(cut.size() - 20);
    cKJAutoRefCount<cSharedChannelFunctionHair> partial(new cSharedChannelFunctionHair());
    EXPECT_FALSE(animtest::ReadBlock(cut, [&](cIVXPersistReader* r) { return partial->ReadFrom(r); }));
}

TEST_F(SharedHair, WrittenRestRotationsReadBackAsTheSameRotation) {
    struct Case {
        const char* name;
        cQuaternionf rotation;
    };
    // The rotation is stored as an axis and an angle, and these rows are the hard cases for that
    // form. The identity has no axis of its own, a w just above 1 lies outside the domain of acos,
    // and for a turn of 0.01 w is about 0.9999875, so sin(angle / 2) is only 0.005.
    const Case cases[] = {
        {"90 degrees about y", AxisAngle(0.0f, 1.0f, 0.0f, 1.5707964f)},
        {"the identity", Q(0.0f, 0.0f, 0.0f, 1.0f)},
        {"w just above 1", Q(0.0f, 0.0f, 0.0f, 1.0000001f)},
        {"a small turn about a slanted axis", AxisAngle(0.6f, 0.0f, 0.8f, 0.01f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cSharedChannelFunctionHair> hair(new cSharedChannelFunctionHair());
        hair->Init(cChannelTypeQ::GetChannelType(), 0x9B5B3506);
        hair->SetName("hair_2");
        hair->SetRestTransform(cOrthogonalTransform(cVector3f(1.0f, 2.0f, 3.0f), c.rotation));
        hair->SetBoneType(cISharedChannelFunctionHair::kBoneRotationTight);
        hair->SetCenterOfGravity(cVector3f(0.0f, -1.0f, 0.0f));
        hair->SetRestPoseEnabled(true);
        cKJAutoRefCount<cSharedChannelFunctionHair> read = RoundTrip(*hair);
        const cQuaternionf& q = read->RestTransform().Rotation();
        for (int i = 0; i < 4; ++i) {
            // This has to be tested apart from the angle below, because AngleBetween gives 0 for a
            // quaternion of NaNs and would let it pass.
            EXPECT_TRUE(std::isfinite(q[i]));
        }
        // The bound cannot be much tighter for a computed rotation: the first float below 1
        // already gives 2 * acos(1 - 6e-8), about 7e-4.
        EXPECT_LT(AngleBetween(q, c.rotation), 1e-3f);
        ExpectVector(read->RestTransform().Translation(), 1.0f, 2.0f, 3.0f);
        ExpectVector(read->CenterOfGravity(), 0.0f, -1.0f, 0.0f);
        EXPECT_EQ(read->BoneType(), cISharedChannelFunctionHair::kBoneRotationTight);
        EXPECT_TRUE(read->IsRestPoseEnabled());
        // The hash is the key under which a hair finds its bone in the queue's map, so it has to
        // survive storage.
        EXPECT_EQ(read->HashID(), hair->HashID());
    }
}

// A hair function over a reference bone and a hair bone, both real transform nodes in the queue's map.
class HairDynamics : public animtest::AnimFixture {
protected:
    void SetUp() override {
        // The base fixture is set up before anything here is created, and TearDown mirrors this by
        // calling the base last.
        AnimFixture::SetUp();
        mHair = new cSharedChannelFunctionHair();
        mHair->Init(cChannelTypeQ::GetChannelType(), 0x9B5B3506);
        mHair->SetName("hair_bone");
        mHair->SetBoneType(cISharedChannelFunctionHair::kBoneRotation);
        mReference->AddChild(mBone);
        mQueue->bones[cChannelFunctionHair::kReferenceBoneHashID] = mReference;
        // The key is the hash as it stands now, after Init and SetName. A later change of the hash
        // would leave Init unable to find the bone.
        mQueue->bones[mHair->HashID()] = mBone;
        mManager.timer = &mTimer;
        mQueue->manager = &mManager;
    }

    void TearDown() override {
        // A test may never have called Start or may have cleared mFunction itself. Otherwise
        // Shutdown unhooks the function from the queue and the uber channel while both still
        // exist.
        if (mFunction != nullptr) {
            mFunction->Shutdown();
        }
        mFunction = nullptr;
        AnimFixture::TearDown();
    }

    // Makes the function, initialises it and attaches it to a rotation or translation uber channel.
    void Start(bool translation = false) {
        // Assigning drops the fixture's hold on an earlier function but does not unregister it, so
        // a test that calls Start again has to shut the old function down first.
        mFunction = new cChannelFunctionHair();
        // A failing ASSERT leaves only Start, not the test that called it, and mUber is then not
        // renewed.
        ASSERT_TRUE(mFunction->Init(mQueue, mHair));
        if (translation) {
            mUber = new cChannelUberXYZ();
        } else {
            mUber = new cChannelUberQ();
        }
        mUber->SetChannelFunction(mFunction);
    }

    // Valid after Start() for a rotation; after Start(true) the uber channel is of the XYZ kind
    // and the tests read its value through AscChannelUberXYZ.
    cQuaternionf Rotation() const { return mUber->AscChannelUberQ()->mValue; }

    cKJAutoRefCount<cSharedChannelFunctionHair> mHair;
    cKJAutoRefCount<cTransformNode> mReference{new cTransformNode()};
    cKJAutoRefCount<cTransformNode> mBone{new cTransformNode()};
    cKJAutoRefCount<HairQueue> mQueue{new HairQueue()};
    TimerStandIn mTimer;
    ManagerStandIn mManager;
    // This reference keeps the function alive when Shutdown makes the queue and the uber channel
    // let go, so tests can go on asking it questions afterwards.
    cKJAutoRefCount<cChannelFunctionHair> mFunction;
    cKJAutoRefCount<cChannelUber> mUber;
};

TEST_F(HairDynamics, BaseRegistersWithTheQueueAndShutsDownTwiceWithoutHarm) {
    Start();
    EXPECT_EQ(mQueue->NumChannelFunctions(), 1u);
    EXPECT_EQ(mFunction->ChoreoQueue(), static_cast<cIChoreoQueue*>(mQueue));
    EXPECT_EQ(mFunction->SharedChannelFunction(), static_cast<cISharedChannelFunction*>(mHair));
    EXPECT_EQ(mFunction->UberChannel(), mUber.operator cChannelUber*());
    EXPECT_EQ(mFunction->CurrentTicks(), cChannelFunction::kUnsetTicks);
    // Before the first update there is no time to shift. Adding 500 to the unset mark would turn
    // it into what looks like a real tick count.
    mFunction->TimeAdjustment(500);
    EXPECT_EQ(mFunction->CurrentTicks(), cChannelFunction::kUnsetTicks);

    mFunction->Shutdown();
    EXPECT_EQ(mQueue->NumChannelFunctions(), 0u);
    EXPECT_EQ(mUber->mChannelFunction, nullptr);
    EXPECT_EQ(mFunction->UberChannel(), nullptr);
    EXPECT_EQ(mFunction->ChoreoQueue(), nullptr);
    EXPECT_EQ(mFunction->SharedChannelFunction(), nullptr);
    // The second call finds the queue and uber pointers already cleared and must change nothing.
    mFunction->Shutdown();
    EXPECT_EQ(mQueue->NumChannelFunctions(), 0u);

    void* answer = nullptr;
    EXPECT_TRUE(mFunction->QueryInterface(cIChannelFunctionHair::kIID, &answer));
    // The answer is compared with the cast pointer because the interfaces are separate base
    // classes, whose addresses within one object may differ.
    EXPECT_EQ(answer, static_cast<cIChannelFunctionHair*>(mFunction));
    mFunction->Release();
    EXPECT_TRUE(mFunction->QueryInterface(cIChannelFunction::kIID, &answer));
    EXPECT_EQ(answer, static_cast<cIChannelFunction*>(mFunction));
    mFunction->Release();
    // The shared channel's interface belongs to the description, not to the running function. A
    // refused query hands out no reference, so no Release follows.
    EXPECT_FALSE(mFunction->QueryInterface(cISharedChannel::kIID, &answer));
}

TEST_F(HairDynamics, ShutdownByTheLastHoldersDoesNotOutliveTheObject) {
    cKJAutoRefCount<cChannelFunctionHair> function(new cChannelFunctionHair());
    ASSERT_TRUE(function->Init(mQueue, mHair));
    cKJAutoRefCount<cChannelUber> uber(new cChannelUberQ());
    uber->SetChannelFunction(function);
    cChannelFunctionHair* raw = function;
    // From here on the object may be destroyed inside Shutdown, so raw is not used after that call
    // and the checks look at the queue and the uber channel instead.
    function = nullptr;
    // Only the queue and the uber channel hold it now; both let go inside the call.
    raw->Shutdown();
    EXPECT_EQ(mQueue->NumChannelFunctions(), 0u);
    EXPECT_EQ(uber->mChannelFunction, nullptr);
}

TEST_F(HairDynamics, InitNeedsBothBonesInTheBoneMap) {
    mQueue->bones.erase(cChannelFunctionHair::kReferenceBoneHashID);
    cKJAutoRefCount<cChannelFunctionHair> function(new cChannelFunctionHair());
    EXPECT_FALSE(function->Init(mQueue, mHair));
    // Shutdown must also be possible after an Init that failed halfway.
    function->Shutdown();

    mQueue->bones[cChannelFunctionHair::kReferenceBoneHashID] = mReference;
    mQueue->bones.erase(mHair->HashID());
    function = new cChannelFunctionHair();
    EXPECT_FALSE(function->Init(mQueue, mHair));
    // Without its bones a step only keeps the ticks.
    function->AnimUpdate(40);
    EXPECT_EQ(function->CurrentTicks(), 40);
    function->Shutdown();
}

TEST_F(HairDynamics, FirstActiveUpdateCopiesTheLocalPoseAndRunsNoDynamics) {
    const cOrthogonalTransform local(cVector3f(1.0f, 2.0f, 3.0f), AxisAngle(0.0f, 0.0f, 1.0f, 0.3f));
    mBone->SetTransform(local);
    for (bool translation : {false, true}) {
        SCOPED_TRACE(translation ? "translation" : "rotation");
        // The second pass finds the function of the first one still registered.
        if (mFunction != nullptr) {
            mFunction->Shutdown();
        }
        // The bone type and the kind of uber channel are switched together, since Start picks the
        // channel that the type writes to.
        mHair->SetBoneType(translation ? cISharedChannelFunctionHair::kBoneTranslation
                                       : cISharedChannelFunctionHair::kBoneRotation);
        Start(translation);
        // A joint offset away from 0 would be pulled back by the spring in a real step. That it is
        // still exactly 0.1 after the update shows that no step was run.
        mFunction->SetJointState(cVector3f(0.1f, 0.0f, 0.0f), cVector3f(0.0f, 0.0f, 0.0f));
        mFunction->AnimUpdate(100);
        EXPECT_EQ(mFunction->CurrentTicks(), 100);
        ExpectVector(mFunction->JointOffset(), 0.1f, 0.0f, 0.0f, 0.0f);
        if (translation) {
            ExpectVector(mUber->AscChannelUberXYZ()->mValue, 1.0f, 2.0f, 3.0f);
        } else {
            EXPECT_LT(AngleBetween(Rotation(), local.Rotation()), 1e-5f);
        }
    }
}

TEST_F(HairDynamics, OneStepUnderAStillReferenceFollowsTheSpring) {
    Start();
    // This update just sets the starting ticks, so the next one, at 110, covers 10 ticks or 0.01
    // seconds.
    mFunction->AnimUpdate(100);
    mFunction->SetJointState(cVector3f(0.1f, 0.0f, 0.0f), cVector3f(0.0f, 0.0f, 0.0f));
    mFunction->AnimUpdate(110);
    // A = (-2.5, 0, 0) over s = 0.01; a still reference bone (w = 1) adds no turn.
    ExpectVector(mFunction->JointVelocity(), -0.025f, 0.0f, 0.0f);
    // The offset moves with the new velocity: 0.1 + 0.01 * -0.025 = 0.09975. With the old velocity
    // of 0 it would have stayed at 0.1.
    ExpectVector(mFunction->JointOffset(), 0.09975f, 0.0f, 0.0f);
    EXPECT_LT(AngleBetween(Rotation(), AxisAngle(1.0f, 0.0f, 0.0f, 0.09975f)), 1e-5f);
    EXPECT_EQ(mFunction->CurrentTicks(), 110);
}

TEST_F(HairDynamics, IntervalsBelowOneTickAddUpUntilAWholeTickHasPassed) {
    Start();
    mFunction->AnimUpdate(100);
    mFunction->SetJointState(cVector3f(0.1f, 0.0f, 0.0f), cVector3f(0.0f, 0.0f, 0.0f));
    // An interval of zero and two that run backwards. None of them may step the joint or move the
    // stored ticks; if 99 were stored, the update at 101 would cover two ticks instead of one.
    for (int32_t ticks : {100, 99, -5}) {
        SCOPED_TRACE(ticks);
        mFunction->AnimUpdate(ticks);
        EXPECT_EQ(mFunction->CurrentTicks(), 100);
        ExpectVector(mFunction->JointOffset(), 0.1f, 0.0f, 0.0f, 0.0f);
    }
    mFunction->AnimUpdate(101);
    EXPECT_EQ(mFunction->CurrentTicks(), 101);
    // One tick is 0.001 seconds, so the velocity is -2.5 * 0.001 = -0.0025 and the offset changes
    // by just 2.5e-6. That is close to the default tolerance of 1e-6, hence the tighter one.
    ExpectVector(mFunction->JointVelocity(), -0.0025f, 0.0f, 0.0f, 1e-7f);
    ExpectVector(mFunction->JointOffset(), 0.0999975f, 0.0f, 0.0f, 1e-7f);
    // Once the ticks are set an adjustment shifts them without a step: 101 + 500 = 601.
    mFunction->TimeAdjustment(500);
    EXPECT_EQ(mFunction->CurrentTicks(), 601);
}

TEST_F(HairDynamics, RestingOutputsTheRestTransformWhileTheJointRunsOn) {
    struct Case {
        const char* name;
        bool restPose;
        float timerSpeed;
        float mass;
        bool translation;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three separate reasons to rest: the rest pose flag, a timer running at 1.5, and a mass that
    // is zero, negative or not a number. The NaN row matters because a NaN fails every ordered
    // comparison, so a check written as mass <= 0 would let it through.
    const Case cases[] = {
        {"rest pose, rotation", true, 1.0f, 1.0f, false},
        {"rest pose, translation", true, 1.0f, 1.0f, true},
        {"fast timer, rotation", false, 1.5f, 1.0f, false},
        {"fast timer, translation", false, 1.5f, 1.0f, true},
        {"zero mass", false, 1.0f, 0.0f, false},
        {"negative mass", false, 1.0f, -1.0f, true},
        {"mass not a number", false, 1.0f, nan, false},
    };
    const cOrthogonalTransform rest(cVector3f(0.0f, -0.2f, 0.0f), AxisAngle(0.0f, 1.0f, 0.0f, 0.4f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (mFunction != nullptr) {
            mFunction->Shutdown();
        }
        // The description is shared by all rows, so each one sets all the fields that vary and
        // nothing carries over from the row before.
        mHair->SetRestTransform(rest);
        mHair->SetRestPoseEnabled(c.restPose);
        mHair->SetMass(c.mass);
        mHair->SetBoneType(c.translation ? cISharedChannelFunctionHair::kBoneTranslation
                                         : cISharedChannelFunctionHair::kBoneRotation);
        mTimer.speed = c.timerSpeed;
        // The bone's own pose is far from the rest transform, so copying the local pose, as a
        // first active update does, would be noticed.
        mBone->SetTransform(cOrthogonalTransform(cVector3f(5.0f, 5.0f, 5.0f), AxisAngle(1.0f, 0.0f, 0.0f, 1.0f)));
        Start(c.translation);
        mFunction->SetJointState(cVector3f(0.1f, 0.1f, 0.1f), cVector3f(0.0f, 0.0f, 0.0f));
        const std::vector<int32_t> ticks{0, 10, 20, 30};
        // The output must be the rest transform from the first update on, including the one at 0
        // that just sets the clock.
        for (int32_t t : ticks) {
            mFunction->AnimUpdate(t);
            if (c.translation) {
                ExpectVector(mUber->AscChannelUberXYZ()->mValue, 0.0f, -0.2f, 0.0f);
            } else {
                EXPECT_LT(AngleBetween(Rotation(), rest.Rotation()), 1e-5f);
            }
        }
        // With a usable mass the joint keeps moving behind the resting output; with the others the
        // offset must still be exactly 0.1. The comparison is false for the NaN mass too.
        const bool springs = c.mass == 1.0f;
        EXPECT_EQ(mFunction->JointOffset()[0] != 0.1f, springs);
        for (int i = 0; i < 3; ++i) {
            // A division by a mass of zero or NaN would show up here as an infinity or a NaN.
            EXPECT_TRUE(std::isfinite(mFunction->JointOffset()[i]));
            EXPECT_TRUE(std::isfinite(mFunction->JointVelocity()[i]));
        }
    }
}

TEST_F(HairDynamics, SoftClampEasesToTheLimitAndCapsTheSpeed) {
    struct Case {
        float v;
        float out;
        float speed;
    };
    const cVector3f lo(-1.0f);
    const cVector3f hi(1.0f);
    const cVector3f speedMin(-3.375f);
    const cVector3f speedMax(3.375f);
    // 1.075 lies halfway from 0.75 to 1.4, and its result equals 0.75 + 0.25 * sin(45 degrees) =
    // 0.9267767; 1.4 ends on the limit itself. The speed in both rows is cut to 0.15 * 3.375 =
    // 0.50625. At -1.4 the speed of 1 points back into the range and is left alone.
    for (const Case& c : {Case{0.75f, 0.75f, 1.0f}, Case{1.075f, 0.9267767f, 0.50625f}, Case{1.4f, 1.0f, 0.50625f},
                          Case{-1.4f, -1.0f, 1.0f}, Case{0.2f, 0.2f, 1.0f}}) {
        SCOPED_TRACE(c.v);
        cVector3f speed(1.0f);
        const cVector3f out =
            cChannelFunctionHair::SoftClampComponents(cVector3f(c.v), lo, hi, speed, speedMin, speedMax);
        EXPECT_NEAR(out[0], c.out, 1e-6f);
        EXPECT_NEAR(speed[0], c.speed, 1e-6f);
    }
    // Below the lower knee a speed under the cap is raised to it.
    cVector3f speed(-1.0f);
    cChannelFunctionHair::SoftClampComponents(cVector3f(-1.2f), lo, hi, speed, speedMin, speedMax);
    EXPECT_NEAR(speed[0], -0.50625f, 1e-6f);
}

TEST_F(HairDynamics, WindPhasesWrapIntoTheNextLatticePosition) {
    struct Case {
        float phase;
        float ticks;
        float period;
        float expectedPhase;
        int32_t latticeSteps;
    };
    // The phase grows by ticks / period and its whole part moves the lattice. 0.9 + 800 / 4000 =
    // 1.1 leaves 0.1 and one step, while 0.5 + 35000 / 3500 = 10.5 takes ten steps in one call, so
    // a single subtraction of 1 would not be enough.
    for (const Case& c : {Case{0.9f, 800.0f, 4000.0f, 0.1f, 1}, Case{0.2f, 500.0f, 5000.0f, 0.3f, 0},
                          Case{0.5f, 35000.0f, 3500.0f, 0.5f, 10}}) {
        SCOPED_TRACE(c.ticks);
        int32_t lattice = 319;
        float phase = c.phase;
        cChannelFunctionHair::AdvanceWind(c.ticks, c.period, lattice, phase);
        EXPECT_NEAR(phase, c.expectedPhase, 1e-5f);
        EXPECT_EQ(lattice, 319 + c.latticeSteps);
    }
}

TEST_F(HairDynamics, SwungHairSettlesBackToRestWithinItsHardLimits) {
    const cQuaternionf restRotation = AxisAngle(1.0f, 0.0f, 0.0f, 0.2f);
    mHair->SetRestTransform(cOrthogonalTransform(cVector3f(0.0f, -0.1f, 0.05f), restRotation));
    mHair->SetCenterOfGravity(cVector3f(0.0f, -0.3f, 0.0f));
    mHair->SetMinJointLimit(cVector3f(-0.6f));
    mHair->SetMaxJointLimit(cVector3f(0.6f));
    Start();
    const int32_t frame = 33;
    const int32_t swingEnd = 500;
    float largest = 0.0f;
    // The last update falls on tick 2970, which leaves the hair about 2.4 seconds to settle after
    // the swing.
    for (int32_t t = 0; t <= 3000; t += frame) {
        // Half a turn about y over the first half second, with a sideways shift, then still.
        const float u = std::fmin(1.0f, float(t) / float(swingEnd));
        mReference->SetTransform(
            cOrthogonalTransform(cVector3f(0.3f * u, 0.0f, 0.0f), AxisAngle(0.0f, 1.0f, 0.0f, 3.1415927f * u)));
        mFunction->AnimUpdate(t);
        for (int i = 0; i < 3; ++i) {
            // The offset may pass the joint limit of 0.6 but not 1.4 times that limit, 0.84. The
            // ASSERT ends the test at the first tick that breaks this.
            ASSERT_LE(std::fabs(mFunction->JointOffset()[i]), 1.4f * 0.6f + 1e-6f) << t;
            largest = std::fmax(largest, std::fabs(mFunction->JointOffset()[i]));
        }
    }
    // Without this a hair that never moved would pass the settling check below.
    EXPECT_GT(largest, 0.05f);
    // The reference ends half a turn away from where it began, yet the output has to come back to
    // the rest rotation alone, so the turn of the reference must not remain in it.
    EXPECT_LT(AngleBetween(Rotation(), restRotation), 0.01f);
}

TEST(ChannelFunctionMath, SineAndCosineInSinglePrecision) {
    for (float angle : {0.0f, 0.5f, -2.0f, 3.1415927f}) {
        float s = 0.0f;
        float c = 0.0f;
        fsincos(angle, &s, &c);
        // The expected value is worked out in double and rounded once, and the match has to be
        // exact. For 3.1415927f, which lies slightly above pi, the sine is about -8.7e-8 and not
        // 0.
        EXPECT_EQ(s, static_cast<float>(std::sin(double(angle))));
        EXPECT_EQ(c, static_cast<float>(std::cos(double(angle))));
    }
}

TEST_F(HairDynamics, WindFromTheServiceNoiseMovesAHairUnderAStillReference) {
    cKJAutoRefCount<nVXHairTest::AnimSystemService> system(new nVXHairTest::AnimSystemService());
    // The noise service has to be in place before the function with wind is started and updated.
    ASSERT_TRUE(mFramework.AddSystemService(system));
    mHair->SetCenterOfGravity(cVector3f(0.0f, -0.3f, 0.0f));
    for (bool wind : {false, true}) {
        SCOPED_TRACE(wind ? "wind" : "no wind");
        if (mFunction != nullptr) {
            mFunction->Shutdown();
        }
        mHair->SetWindEnabled(wind);
        Start();
        // Eleven updates, of which the first sets the clock, leave ten steps of 33 ticks.
        for (int32_t t = 0; t <= 330; t += 33) {
            mFunction->AnimUpdate(t);
        }
        const float moved = std::fabs(mFunction->JointOffset()[0]) + std::fabs(mFunction->JointOffset()[1]) +
                            std::fabs(mFunction->JointOffset()[2]);
        // Comparing with the flag tests both directions: the hair must move with wind and must
        // stay put without it, so the movement cannot come from the spring or the still reference.
        EXPECT_EQ(moved > 0.001f, wind);
        EXPECT_EQ(AngleBetween(Rotation(), Q(0.0f, 0.0f, 0.0f, 1.0f)) > 0.001f, wind);
    }
    // The function is shut down before its noise service is removed, and clearing the pointer
    // leaves TearDown nothing to do.
    mFunction->Shutdown();
    mFunction = nullptr;
    mFramework.RemoveSystemService(system);
}

} // namespace
