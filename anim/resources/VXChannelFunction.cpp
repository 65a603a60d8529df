/*
 * Simulates a hair bone as a damped spring joint driven by the motion of a reference bone. The
 * base class ties a function to its queue and uber channel and undoes both ties in Shutdown; the
 * hair class adds the bones, timer and noise that Init looks up. AnimUpdate then differentiates
 * the reference transform twice, turns the result into accelerations in the rest frame, and passes
 * their sum to UpdateJoint, which integrates and limits the joint state. The previous reference
 * transform, velocities and joint state carry over between updates, so each step depends on the
 * one before.
 */
#include "anim/resources/VXChannelFunction.h"

#include <cmath>

#include "anim/resources/VXAnimServices.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXSharedChannelFunctionHair.h"
#include "framework/VXFrameWork.h"
#include "numerics/VXPerlinNoise.h"
#include "numerics/VXQuaternion.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "system/KJFixedSizeAllocator.h"

namespace nVXSceneDBAnim {

namespace {

using nVXCompGeom::cOrthogonalTransform;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;

const cKJFastFixedAllocator sAllocator(sizeof(cChannelFunctionHair));

struct Vec {
    float x, y, z;
};

struct Quat {
    float x, y, z, w;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec operator/(Vec a, float s) { return {a.x / s, a.y / s, a.z / s}; }
Vec operator-(Vec a) { return {-a.x, -a.y, -a.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Vec ToVec(const cVector3f& v) { return {v[0], v[1], v[2]}; }
cVector3f ToVector(Vec v) { return cVector3f(v.x, v.y, v.z); }
// The scalar part is component 3, and ToQuaternion relies on the same order.
Quat ToQuat(const cQuaternionf& q) { return {q[0], q[1], q[2], q[3]}; }
cQuaternionf ToQuaternion(Quat q) { return cQuaternionf(cVector4f(q.x, q.y, q.z, q.w)); }

// Equals the inverse only for unit quaternions, which is how the code below uses it.
Quat Conjugate(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }

// The Hamilton product a ⊗ b: b's turn followed by a's.
Quat Product(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat Normalised(Quat q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negated comparison so that a NaN length also ends in the identity.
    if (!(length > 0.0f)) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Vec Rotate(Quat q, Vec v) {
    // v + 2w (u × v) + 2 u × (u × v), with u the vector part of the unit quaternion.
    const Vec u{q.x, q.y, q.z};
    const Vec c = Cross(u, v) * 2.0f;
    return v + c * q.w + Cross(u, c);
}

struct Rigid {
    Vec t;
    Quat q;
};

Rigid ToRigid(const cOrthogonalTransform& transform) {
    return {ToVec(transform.Translation()), ToQuat(transform.Rotation())};
}

// Caps on the size of each component, applied symmetrically: a speed of 3.375 allows -3.375 to
// 3.375.
struct Limits {
    float acceleration;
    float speed;
};

// Indexed by bone type.
constexpr Limits kLimits[3] = {{22.5f, 3.375f}, {5.5f, 0.825f}, {11.25f, 1.6875f}};

constexpr float kSecondsPerTick = 0.001f;
constexpr float kRestingTimerSpeed = 1.25f;
constexpr float kCentripetalFactor = 1.5f;
constexpr float kTorqueFactor = 8.0f;
constexpr float kSignThreshold = -0.0001f;
constexpr float kSmallComponent = 0.0001f;
constexpr float kHardLimitFactor = 1.4f;
constexpr float kWindPeriods[3] = {4000.0f, 5000.0f, 3500.0f};
constexpr float kWindAmplitudes[3] = {8.0f, 7.0f, 1.5f};
constexpr float kWindPersistence = 0.5f;
constexpr uint32_t kWindOctaves = 5;
constexpr Vec kWindBias{-1.4f, -1.25f, 0.0f};
// Each axis starts at a different place in the noise, so the three wind components do not move in
// step.
constexpr int32_t kWindLattice[3] = {319, 638, 957};
constexpr float kWindPhases[3] = {0.2167f, 0.4334f, 0.6501f};

const Limits& LimitsOf(int32_t boneType) {
    // An unknown bone type uses the first row, which keeps the index inside the table.
    return kLimits[boneType >= 0 && boneType <= 2 ? boneType : 0];
}

} // namespace

void fsincos(float angle, float* sine, float* cosine) {
    *sine = static_cast<float>(std::sin(static_cast<double>(angle)));
    *cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
}

// ---- cChannelFunction ----

cChannelFunction::~cChannelFunction() {
    // The qualified call names this class's version, since the derived part is already destroyed
    // here. Running Shutdown again after an earlier call is harmless because the pointers it acts
    // on are null by then.
    cChannelFunction::Shutdown();
}

bool cChannelFunction::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIChannelFunction::kIID)) {
        return false;
    }
    *out = static_cast<cIChannelFunction*>(this);
    AddRef();
    return true;
}

uint32_t cChannelFunction::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

bool cChannelFunction::Init(cIChoreoQueue* queue, cISharedChannelFunction* function) {
    mChoreoQueue = queue;
    mSharedFunction = function;
    if (queue != nullptr) {
        queue->AddChannelFunction(this);
    }
    return true;
}

void cChannelFunction::Shutdown() {
    // The uber channel and the queue may hold the last references; a live object keeps itself until the
    // calls below are done, while the destructor's call (count 0) must not.
    const bool hold = mCount > 0;
    if (hold) {
        AddRef();
    }
    mSharedFunction = nullptr;
    if (cChannelUber* channel = mUberChannel) {
        // Cleared before the call out, so a nested Shutdown finds nothing left to detach; the
        // queue below is treated the same way.
        mUberChannel = nullptr;
        channel->SetChannelFunction(nullptr);
    }
    if (cIChoreoQueue* queue = mChoreoQueue) {
        mChoreoQueue = nullptr;
        const int32_t index = queue->IndexOfChannelFunction(this);
        if (index != -1) {
            queue->RemoveChannelFunction(static_cast<uint32_t>(index));
        }
    }
    if (hold) {
        Release();
    }
}

void cChannelFunction::TimeAdjustment(int32_t deltaTicks) {
    // An unset time stays unset, so the next update still counts as the first. Otherwise the
    // stored time moves with the clock: 1000 adjusted by -300 becomes 700. The unsigned addition
    // wraps where a signed one would overflow.
    if (mCurrentTicks != kUnsetTicks) {
        mCurrentTicks = static_cast<int32_t>(static_cast<uint32_t>(mCurrentTicks) + static_cast<uint32_t>(deltaTicks));
    }
}

// ---- cChannelFunctionHair ----

cChannelFunctionHair::cChannelFunctionHair() = default;

cChannelFunctionHair::~cChannelFunctionHair() {
    cChannelFunctionHair::Shutdown();
}

void* cChannelFunctionHair::operator new(std::size_t size) noexcept {
    return size <= sAllocator.ElementSize() ? sAllocator.New() : KJFastMalloc(static_cast<uint32_t>(size));
}

void cChannelFunctionHair::operator delete(void* block) noexcept {
    cKJFastFixedAllocator::Delete(block);
}

bool cChannelFunctionHair::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIChannelFunctionHair::kIID) {
        *out = static_cast<cIChannelFunctionHair*>(this);
        AddRef();
        return true;
    }
    return cChannelFunction::QueryInterface(iid, out);
}

// A false result does not undo the registration with the queue made by the base Init. With a bone
// missing, AnimUpdate only keeps the time, so such a function leaves its channel's value alone.
bool cChannelFunctionHair::Init(cIChoreoQueue* queue, cISharedChannelFunction* function) {
    cChannelFunction::Init(queue, function);
    if (function != nullptr) {
        cISharedChannelFunctionHair* hair = nullptr;
        if (function->QueryInterface(cISharedChannelFunctionHair::kIID, reinterpret_cast<void**>(&hair)) &&
            hair != nullptr) {
            // The shared function outlives this object's use of it; the answer's reference is not kept.
            mHair = hair;
            hair->Release();
        }
    }
    bool result = false;
    if (mHair != nullptr && queue != nullptr) {
        mHairBone = queue->BoneByHashID(mHair->HashID());
        if (mHairBone != nullptr) {
            mReferenceBone = queue->BoneByHashID(kReferenceBoneHashID);
            result = mReferenceBone != nullptr;
        }
    }
    if (queue != nullptr && queue->AnimManager() != nullptr) {
        mTimer = queue->AnimManager()->AnimTimer();
    }
    // Without wind the noise pointer stays null, and AnimUpdate takes that as the sign to leave
    // wind out.
    if (result && mHair->IsWindEnabled()) {
        cKJAutoRefCount<cISceneDBAnimSystem> system;
        cIVXFrameWork* framework = KJGetFramework();
        if (framework != nullptr &&
            framework->GetSystemService(cISceneDBAnimSystem::kServiceID, cISceneDBAnimSystem::kIID,
                                        system.AsPPVoidParam()) &&
            system != nullptr) {
            mNoise = system->Noise();
        }
        for (int i = 0; i < 3; ++i) {
            mWindLattice[i] = kWindLattice[i];
            mWindPhase[i] = kWindPhases[i];
        }
    }
    return result;
}

void cChannelFunctionHair::Shutdown() {
    mHair = nullptr;
    mHairBone = nullptr;
    mReferenceBone = nullptr;
    mTimer = nullptr;
    mNoise = nullptr;
    cChannelFunction::Shutdown();
}

void cChannelFunctionHair::SetJointState(const cVector3f& offset, const cVector3f& velocity) {
    mTheta = offset;
    mThetaDot = velocity;
}

void cChannelFunctionHair::ClampComponents(cVector3f& v, const cVector3f& minimum, const cVector3f& maximum) {
    for (int i = 0; i < 3; ++i) {
        // A NaN fails both comparisons and passes through unchanged.
        if (v[i] > maximum[i]) {
            v[i] = maximum[i];
        } else if (v[i] < minimum[i]) {
            v[i] = minimum[i];
        }
    }
}

void cChannelFunctionHair::ClampSmallComponentsToZero(cVector3f& v, float epsilon) {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(v[i]) < epsilon) {
            v[i] = 0.0f;
        }
    }
}

cVector3f cChannelFunctionHair::SoftClampComponents(const cVector3f& v, const cVector3f& lo, const cVector3f& hi,
                                                    cVector3f& speed, const cVector3f& speedMinimum,
                                                    const cVector3f& speedMaximum) {
    cVector3f out(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        const float upperKnee = 0.75f * hi[i];
        const float lowerKnee = 0.75f * lo[i];
        if (v[i] > upperKnee) {
            out[i] = upperKnee + 0.25f * hi[i] * std::sin(1.5707964f * (v[i] - upperKnee) / (0.65f * hi[i]));
            // Only speed towards the limit is reduced; speed back towards the middle is untouched,
            // so the joint can return freely. With a speed limit of 3.375 the cap is 0.50625.
            if (speed[i] > 0.15f * speedMaximum[i]) {
                speed[i] = 0.15f * speedMaximum[i];
            }
        } else if (v[i] < lowerKnee) {
            out[i] = lowerKnee + 0.25f * lo[i] * std::sin(1.5707964f * (v[i] - lowerKnee) / (0.65f * lo[i]));
            if (speed[i] < 0.15f * speedMinimum[i]) {
                speed[i] = 0.15f * speedMinimum[i];
            }
        } else {
            out[i] = v[i];
        }
    }
    return out;
}

// The speed is updated first and the new speed then moves the offset, an order that keeps a spring
// more stable than using the old speed. At an acceleration of 22.5, a step of 0.016 s adds 0.36 to
// the speed. The stored offset may reach 1.4 times the joint limits; only the returned copy is
// eased, so the easing does not feed back into the offset.
cVector3f cChannelFunctionHair::UpdateJoint(float seconds, const cVector3f& acceleration, int32_t boneType) {
    const Limits& limits = LimitsOf(boneType);
    const cVector3f maxAcceleration(limits.acceleration);
    const cVector3f minAcceleration(-limits.acceleration);
    const cVector3f maxSpeed(limits.speed);
    const cVector3f minSpeed(-limits.speed);
    cVector3f a = acceleration;
    ClampComponents(a, minAcceleration, maxAcceleration);
    mThetaDot = ToVector(ToVec(mThetaDot) + ToVec(a) * seconds);
    ClampComponents(mThetaDot, minSpeed, maxSpeed);
    ClampSmallComponentsToZero(mThetaDot, kSmallComponent);
    mTheta = ToVector(ToVec(mTheta) + ToVec(mThetaDot) * seconds);
    // Without a hair function the limits stay 0 and the offset is pinned to 0.
    cVector3f lo(0.0f, 0.0f, 0.0f);
    cVector3f hi(0.0f, 0.0f, 0.0f);
    cVector3f softLo(0.0f, 0.0f, 0.0f);
    cVector3f softHi(0.0f, 0.0f, 0.0f);
    if (mHair != nullptr) {
        softLo = mHair->MinJointLimit();
        softHi = mHair->MaxJointLimit();
        lo = ToVector(ToVec(softLo) * kHardLimitFactor);
        hi = ToVector(ToVec(softHi) * kHardLimitFactor);
    }
    ClampComponents(mTheta, lo, hi);
    ClampSmallComponentsToZero(mTheta, kSmallComponent);
    return SoftClampComponents(mTheta, softLo, softHi, mThetaDot, minSpeed, maxSpeed);
}

void cChannelFunctionHair::AdvanceWind(float ticks, float period, int32_t& lattice, float& phase) {
    phase += ticks / period;
    if (phase >= 1.0f) {
        // The whole periods at once: a long pause must not loop once per period.
        const float whole = std::floor(phase);
        // For example, 9000 ticks of a 4000-tick period add 2.25 to a phase of 0.2167; the lattice
        // moves on by 2 and 0.4667 remains.
        lattice += static_cast<int32_t>(whole);
        phase -= whole;
    }
}

void cChannelFunctionHair::AnimUpdate(int32_t ticks) {
    const int32_t previous = CurrentTicks();
    // The unsigned subtraction gives the right interval even when the tick counter wraps between
    // two updates.
    const float dt = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(ticks) - static_cast<uint32_t>(previous)));
    // Returning without storing the ticks is what lets short intervals add up. It also keeps zero
    // and negative intervals away from the division by s below; the first update is exempt because
    // it has no earlier time.
    if (dt < 1.0f && previous > kUnsetTicks) {
        return;
    }
    if (mHairBone == nullptr || mReferenceBone == nullptr || UberChannel() == nullptr || mHair == nullptr) {
        SetCurrentTicks(ticks);
        return;
    }
    cChannelUber* channel = UberChannel();
    // Being inactive does not stop the simulation: the reference history and joint state still
    // advance, and only the offset written out is zeroed. The motion therefore resumes without a
    // stale interval.
    bool active = !mHair->IsRestPoseEnabled();
    if (mTimer != nullptr && mTimer->Speed() > kRestingTimerSpeed) {
        active = false;
    }
    // A mass that is not a positive number would divide the spring into infinities; such a bone rests.
    const float mass = mHair->Mass();
    const bool massUsable = mass > 0.0f && std::isfinite(mass);
    if (!massUsable) {
        active = false;
    }

    // There is no earlier reference transform to measure against, so this update only records one
    // and outputs the bone's current local transform. Without it, the distance from the default
    // transform would count as motion.
    if (previous == kUnsetTicks && active) {
        mPreviousReference = mReferenceBone->GlobalTransform();
        const cOrthogonalTransform local = mHairBone->Transform();
        if (cChannelUberXYZ* translation = channel->AscChannelUberXYZ()) {
            translation->mValue = local.Translation();
        } else if (cChannelUberQ* rotation = channel->AscChannelUberQ()) {
            rotation->mValue = local.Rotation();
        }
        SetCurrentTicks(ticks);
        return;
    }

    const float s = dt * kSecondsPerTick;
    const float k = 1.0f / s;
    const Rigid p = ToRigid(mPreviousReference);
    const cOrthogonalTransform now = mReferenceBone->GlobalTransform();
    const Rigid n = ToRigid(now);
    mPreviousReference = now;
    const Quat pInverse = Conjugate(p.q);
    // Movement is expressed in the previous frame of the reference bone, so the forces do not
    // depend on which way the character faces.
    const Vec deltaT = Rotate(pInverse, n.t - p.t);
    const Quat deltaQ = Normalised(Product(pInverse, n.q));

    const Vec velocity = deltaT * k;
    Vec angularVelocity{0.0f, 0.0f, 0.0f};
    const float axisLength = std::sqrt(deltaQ.x * deltaQ.x + deltaQ.y * deltaQ.y + deltaQ.z * deltaQ.z);
    // A w of 1 or -1 leaves no axis to divide by, and the angular velocity stays 0. Otherwise the
    // angle is 2 acos(w): a w of 0.7071 is a quarter turn, about 1.571 radians.
    if (deltaQ.w > -1.0f && deltaQ.w < 1.0f && axisLength > 0.0f) {
        angularVelocity = Vec{deltaQ.x, deltaQ.y, deltaQ.z} / axisLength * (2.0f * std::acos(deltaQ.w) * k);
    }
    // Accelerations are the change from the stored velocities, so these lines must run before the
    // fields are overwritten below.
    const Vec a = (velocity - ToVec(mVelocity)) * k;
    Vec alpha = (angularVelocity - ToVec(mAngularVelocity)) * k;
    mVelocity = ToVector(velocity);
    mAngularVelocity = ToVector(angularVelocity);

    const Rigid rest = ToRigid(mHair->RestTransform());
    const Quat restInverse = Conjugate(rest.q);
    const Vec c = ToVec(mHair->CenterOfGravity());
    const Vec pc = Rotate(rest.q, c) + rest.t;
    const Vec w = angularVelocity;
    // Acceleration of the centre of gravity as a point fixed to the turning reference bone:
    // linear, tangential and centripetal parts, the last one weighted.
    const Vec ac = a + Cross(alpha, pc) + Cross(w, Cross(w, pc)) * kCentripetalFactor;
    // The sign is reversed because the hair lags behind: with an unrotated rest pose, a reference
    // accelerating at 2 along x gives -2 along x.
    const Vec f = -Rotate(restInverse, ac);

    const Vec d = pc - rest.t;
    const Vec tr = rest.t;
    // Each axis compares the rest translation and the centre-of-gravity offset within the plane
    // across that axis. For (0, 1, 0) and (0, -1, 0), x and z keep their sign, while y, with a sum
    // of 0, is flipped because the threshold lies just below 0.
    const bool flipX = tr.y * d.y + tr.z * d.z > kSignThreshold;
    const bool flipY = tr.x * d.x + tr.z * d.z > kSignThreshold;
    const bool flipZ = tr.x * d.x + tr.y * d.y > kSignThreshold;
    // Must come after ac, which needs the angular acceleration as measured.
    alpha = {flipX ? -alpha.x : alpha.x, flipY ? -alpha.y : alpha.y, flipZ ? -alpha.z : alpha.z};
    const Vec alphaRest = Rotate(restInverse, alpha);

    const int32_t boneType = mHair->BoneType();
    const float springGain = boneType == cISharedChannelFunctionHair::kBoneTranslation ? 35.0f : 25.0f;
    const float dampingGain = boneType == cISharedChannelFunctionHair::kBoneTranslation ? 10.0f : 5.0f;
    Vec spring{0.0f, 0.0f, 0.0f};
    if (massUsable) {
        // An offset of 0.1 at rest with a gain of 25 gives -2.5 for mass 1 and -1.25 for mass 2,
        // so heavier hair returns more slowly.
        spring = (ToVec(mTheta) * -springGain - ToVec(mThetaDot) * dampingGain) / mass;
    }

    Vec wind{0.0f, 0.0f, 0.0f};
    if (mNoise != nullptr) {
        float noise[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 3; ++i) {
            AdvanceWind(dt, kWindPeriods[i], mWindLattice[i], mWindPhase[i]);
            noise[i] = mNoise->PerlinNoise1(mWindLattice[i], mWindPhase[i], kWindAmplitudes[i], kWindPersistence,
                                            kWindOctaves);
        }
        // Noise and the steady bias are set in global axes, then turned into the reference frame
        // and from there into the rest frame, where the other terms are. The wind thus keeps its
        // direction as the character turns.
        wind = Rotate(restInverse, Rotate(Conjugate(n.q), Vec{noise[0], noise[1], noise[2]} + kWindBias));
    }

    if (boneType == cISharedChannelFunctionHair::kBoneTranslation) {
        const Vec acceleration = f + wind + spring;
        Vec offset = ToVec(UpdateJoint(s, ToVector(acceleration), boneType));
        if (!active) {
            offset = {0.0f, 0.0f, 0.0f};
        }
        if (cChannelUberXYZ* translation = channel->AscChannelUberXYZ()) {
            translation->mValue = ToVector(rest.t + offset);
        }
    } else if (boneType == cISharedChannelFunctionHair::kBoneRotation ||
               boneType == cISharedChannelFunctionHair::kBoneRotationTight) {
        // The centre of gravity is the lever arm, so forces become turning accelerations: an arm
        // of (0, -1, 0) and f of (-2, 0, 0) give -16 about z after the factor of 8.
        const Vec acceleration = alphaRest + Cross(c, f) * kTorqueFactor + Cross(c, wind) * kTorqueFactor + spring;
        Vec e = ToVec(UpdateJoint(s, ToVector(acceleration), boneType));
        if (!active) {
            e = {0.0f, 0.0f, 0.0f};
        }
        const Quat qx{std::sin(e.x * 0.5f), 0.0f, 0.0f, std::cos(e.x * 0.5f)};
        const Quat qy{0.0f, std::sin(e.y * 0.5f), 0.0f, std::cos(e.y * 0.5f)};
        const Quat qz{0.0f, 0.0f, std::sin(e.z * 0.5f), std::cos(e.z * 0.5f)};
        // Turns about x, then y, then z. A zero offset gives the identity, so an inactive bone
        // lands exactly on its rest rotation.
        const Quat qe = Product(qz, Product(qy, qx));
        if (cChannelUberQ* rotation = channel->AscChannelUberQ()) {
            rotation->mValue = ToQuaternion(Normalised(Product(rest.q, qe)));
        }
    }
    // Reached for an unknown bone type too, which moves neither the joint nor the channel value.
    SetCurrentTicks(ticks);
}

} // namespace nVXSceneDBAnim

// Until Init has found both bones, AnimUpdate does no more than keep the time. The count is 0
// here, so a Release before any AddRef would wrap it instead of destroying the object.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelFunctionHair() {
    return static_cast<nVXSceneDBAnim::cIChannelFunctionHair*>(new nVXSceneDBAnim::cChannelFunctionHair());
}

uint32_t VXCOM_nVXSceneDBAnim_cChannelFunctionHairCLSID() {
    return nVXSceneDBAnim::cChannelFunctionHair::kCLSID;
}
