/*
 * Evaluates animation channels that yield a rotation, a translation or up to four attribute
 * floats, together with a blend weight. ComputeCachedAttributes asks Weight first and, if the
 * result is positive, lets ChannelData fill the record; a failed evaluation turns the weight into
 * 0. ChannelData picks a source by mInputType. Rotations and translations then pass through
 * mirroring, a change of frame, the locomotion heading and the root delta, in that order.
 * SetActiveAnim has to come first, because without an animation the channels yield nothing.
 * Evaluation also updates key hints and scratch data kept in the channel.
 */
#include "anim/resources/VXChannelUber.h"

#include <cmath>

#include "anim/resources/VXActiveAnim.h"
#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChannelUberOutlet.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXSharedChannel.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "system/KJFixedSizeAllocator.h"

namespace nVXSceneDBAnim {

namespace {

using nVXCompGeom::cOrthogonalTransform;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;

const cKJFastFixedAllocator sAllocatorQ(sizeof(cChannelUberQ));
const cKJFastFixedAllocator sAllocatorXYZ(sizeof(cChannelUberXYZ));
const cKJFastFixedAllocator sAllocatorAttribute(sizeof(cChannelUberAttribute));

// A class derived from a pooled one can ask for more than the pool's element size, and such a
// request goes to the general heap instead.
void* AllocateFrom(const cKJFastFixedAllocator& allocator, std::size_t size) {
    return size <= allocator.ElementSize() ? allocator.New() : KJFastMalloc(static_cast<uint32_t>(size));
}

// Not-a-number counts as 0.
float Clamp01(float value) {
    // The negated test is what catches not-a-number, since every ordered comparison with it is
    // false. Written as value <= 0, it would fall through to the last line and come out as 1.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value < 1.0f ? value : 1.0f;
}

// The turn by `angle` about axis 0, 1 or 2; false for any other axis.
bool HeadingRotation(int32_t axis, float angle, cQuaternionf* out) {
    // This also rejects 3, the value mHeadingOffsetAxis uses for no axis, and keeps the subscript
    // below inside the vector part.
    if (axis < 0 || axis > 2) {
        return false;
    }
    // A unit quaternion holds half the angle, in radians. A quarter turn about axis 1 gives (0,
    // 0.7071, 0, 0.7071).
    cVector4f v(0.0f, 0.0f, 0.0f, std::cos(angle * 0.5f));
    v[axis] = std::sin(angle * 0.5f);
    out->Set(v);
    return true;
}

// q := q · h, the heading turn applied after q.
void ApplyHeading(int32_t axis, float angle, cQuaternionf* q) {
    cQuaternionf h;
    if (HeadingRotation(axis, angle, &h)) {
        *q *= h;
    }
}

// Turns the three floats at v in place; an axis outside 0 to 2 leaves them as they are.
void RotateByHeading(int32_t axis, float angle, float* v) {
    cQuaternionf h;
    if (HeadingRotation(axis, angle, &h)) {
        nVXNumerics::SliceQuaternionProduct(v, h);
    }
}

bool IsValidAxis(int32_t axis) {
    return axis >= 0 && axis <= 2;
}

} // namespace

// One float is enough, because a weight curve yields a single value. Both weight curves and the
// stretch code evaluate into this same object, so a value must be read before the next evaluation.
cChannelUber::cChannelUber() : mWeightData(new cChannelData()) {
    mWeightData->Init(cChannelTypeF1::GetChannelType());
}

cChannelUber::~cChannelUber() = default;

bool cChannelUber::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cChannelUber::kIID)) {
        return false;
    }
    *out = this;
    AddRef();
    return true;
}

// The return value comes from the local copy, as the member no longer exists after the delete.
uint32_t cChannelUber::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// Passing null detaches the channel. The IK pointer is cleared before the query, so one from the
// previous animation cannot survive when the new animation has no IK interface.
void cChannelUber::SetActiveAnim(cIActiveAnim* animation) {
    mActiveAnim = animation;
    mActiveAnimIK = nullptr;
    void* found = nullptr;
    if (animation != nullptr && animation->QueryInterface(cIActiveAnimIK::kIID, &found) && found != nullptr) {
        // Borrowed like the animation itself: the answer's reference goes back at once.
        mActiveAnimIK = static_cast<cIActiveAnimIK*>(found);
        // The pointer stays in use after this, so it is good only while the animation lives. Call
        // SetActiveAnim again before the animation goes away.
        mActiveAnimIK->Release();
    }
}

// Keeps the link two-way. The old function loses its back pointer before the new one gets it, so
// setting the same function again still ends with the link in place.
void cChannelUber::SetChannelFunction(cIChannelFunction* function) {
    if (mChannelFunction != nullptr) {
        mChannelFunction->SetUberChannel(nullptr);
    }
    mChannelFunction = function;
    if (function != nullptr) {
        function->SetUberChannel(this);
    }
}

// The position to evaluate at comes from the animation's request, so an animation without one
// cannot drive a shared channel. Hints are passed in because they belong to one particular curve
// and must not be mixed between curves.
bool cChannelUber::EvaluateShared(const cISharedChannel* channel, uint32_t* hints, cIChannelData* data) const {
    if (mActiveAnim == nullptr || channel == nullptr || data == nullptr) {
        return false;
    }
    const cIChoreoRequest* request = mActiveAnim->ChoreoRequest();
    if (request == nullptr) {
        return false;
    }
    return channel->ChannelData(request->CurrentDataSourceParam(), hints, data);
}

// Starts from the request's weight and scales it by up to two curves. passedOn is assigned only
// when the weight is split, yet the second curve multiplies it in place, so the caller must give
// it a value beforehand.
float cChannelUber::Weight(float* passedOn) const {
    if (mActiveAnim == nullptr) {
        return 0.0f;
    }
    const cIChoreoRequest* request = mActiveAnim->ChoreoRequest();
    float weight = 0.0f;
    if (request != nullptr) {
        weight = request->Weight();
    } else {
        // Without an ordinary request, the weight can still come from the active request of a
        // look-at animation. No weight curve applies on this path.
        void* found = nullptr;
        if (mActiveAnim->QueryInterface(cIActiveAnimLookAt::kIID, &found) && found != nullptr) {
            auto* lookAt = static_cast<cIActiveAnimLookAt*>(found);
            if (const cIChoreoRequestLookAt* active = lookAt->ActiveChoreoRequestLookAt()) {
                weight = active->Weight();
            }
            lookAt->Release();
        }
        return weight;
    }
    // Weight curves count only for static and shared inputs; direct, function, IK and object
    // inputs keep the request's weight.
    if (mInputType != kInputChannelShared && mInputType != kInputChannelStatic &&
        mInputType != kInputChannelSharedDual) {
        return weight;
    }
    if (mWeightChannel1 != nullptr) {
        // A failed evaluation leaves the last value in place.
        EvaluateShared(mWeightChannel1, &mWeightKeyHint1, mWeightData);
        const float b = Clamp01(mWeightData->Data(0));
        // With a weight of 0.8 and a curve value of 0.25, splitting keeps 0.2 here and passes on
        // 0.6. Without the split the curve acts as a reduction and 0.6 stays here.
        if (mSplitWeight) {
            if (passedOn != nullptr) {
                *passedOn = weight * (1.0f - b);
            }
            weight *= b;
        } else {
            weight *= 1.0f - b;
        }
    }
    // The second curve scales both shares. Continuing the split example, a value of 0.5 turns 0.2
    // and 0.6 into 0.1 and 0.3. The scratch data can be reused because the first value has already
    // been consumed.
    if (mInputType == kInputChannelSharedDual && mWeightChannel2 != nullptr) {
        EvaluateShared(mWeightChannel2, &mWeightKeyHint2, mWeightData);
        const float b2 = Clamp01(mWeightData->Data(0));
        weight *= b2;
        if (passedOn != nullptr) {
            *passedOn *= b2;
        }
    }
    return weight;
}

// Adds the request's offset to that of the animation resource behind the shared channel; whichever
// is absent adds 0. mActiveAnim is not tested, so callers must have done so, as both ChannelData
// methods that use this do.
float cChannelUber::HeadingOffset() const {
    float offset = 0.0f;
    if (const cIChoreoRequest* request = mActiveAnim->ChoreoRequest()) {
        offset = request->HeadingOffset();
    }
    if (mSharedChannel != nullptr) {
        if (cIVXPersistResource2* resource = mSharedChannel->Resource()) {
            void* found = nullptr;
            if (resource->QueryInterface(cIAnimResource::kIID, &found) && found != nullptr) {
                auto* animation = static_cast<cIAnimResource*>(found);
                offset += animation->HeadingOffset();
                // The query added a reference, which is returned once the offset has been read.
                animation->Release();
            }
        }
    }
    return offset;
}

// Factors apply from left to right: the offset, then the anchor's global transform, then the
// inverse of the frame node's. With no offset and no rotation, an anchor at x = 5 and a frame node
// at x = 2 give a shift of 3. If either node is absent, change is not written, so callers test
// both nodes first.
bool cChannelUber::FrameChange(cOrthogonalTransform* change) const {
    if (mAnchorNode == nullptr || mFrameNode == nullptr) {
        return false;
    }
    *change = mOffsetTransform;
    *change *= mAnchorNode->GlobalTransform();
    *change *= cOrthogonalTransform::Inverse(mFrameNode->GlobalTransform());
    return true;
}

// Until the request has seen locomotion events its start heading is used, afterwards its current
// one. A true result also tells the caller that mChoreoRequestLoco is set, which the translation
// channel relies on.
bool cChannelUber::LocoHeading(float* heading) const {
    if (mChoreoRequestLoco == nullptr || mHeadingOffsetAxis == 3) {
        return false;
    }
    *heading = mChoreoRequestLoco->LocoSequence() == cIChoreoRequestLoco::kLocoSequenceNoEvents
                   ? mChoreoRequestLoco->StartHeading()
                   : mChoreoRequestLoco->CurrentLocoHeading();
    return true;
}

// Rotation channel.

cChannelUberQ::cChannelUberQ() : mChannelData(new cChannelData()) {
    // Receives the secondary channel of a dual input; the primary rotation goes into mSourceValue
    // instead.
    mChannelData->Init(cChannelTypeQ::GetChannelType());
}

cChannelUberQ::~cChannelUberQ() = default;

// As the operator is noexcept, a null block makes the new expression yield null without running
// the constructor.
void* cChannelUberQ::operator new(std::size_t size) noexcept {
    return AllocateFrom(sAllocatorQ, size);
}

void cChannelUberQ::operator delete(void* block) noexcept {
    cKJFastFixedAllocator::Delete(block);
}

// Handles its own id and leaves the ids common to all channels to the base class.
bool cChannelUberQ::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == kIID) {
        *out = this;
        AddRef();
        return true;
    }
    return cChannelUber::QueryInterface(iid, out);
}

float cChannelUberQ::ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record) {
    return ComputeCachedAttributes(ticks, record, nullptr);
}

// An IK channel skips Weight and leaves passedOn alone: it counts fully when the solve succeeds
// and not at all when it fails. For other inputs a weight of 0 skips the evaluation, so the record
// keeps its old rotation.
float cChannelUberQ::ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record, float* passedOn) {
    const bool ik = mInputType == kInputChannelIK;
    float weight = ik ? 1.0f : Weight(passedOn);
    if ((weight > 0.0f || ik) && !ChannelData(ticks, &record.mCachedRotation)) {
        weight = 0.0f;
    }
    return weight;
}

// The result is built in a local and stored at the very end, so a false return leaves out
// untouched.
bool cChannelUberQ::ChannelData(int32_t ticks, cQuaternionf* out) {
    if (mActiveAnim == nullptr || out == nullptr) {
        return false;
    }
    const cIChoreoRequest* request = mActiveAnim->ChoreoRequest();
    // Direct, static and function inputs use this value as it stands.
    cQuaternionf q = mValue;
    switch (mInputType) {
    case kInputChannelDirect:
    case kInputChannelStatic:
        break;
    // The function is not called here. It merely has to be set, and the value is taken from
    // mValue.
    case kInputChannelFunction:
        if (mChannelFunction == nullptr) {
            return false;
        }
        break;
    case kInputChannelIK: {
        if (mActiveAnimIK == nullptr) {
            return false;
        }
        // Joint indices 0 to 4 ask for the translation solution and higher ones for the rotation
        // solution. The solve must come before the loop below reads mIKAngles.
        const bool solved = mIKJointIndex < 5 ? mActiveAnimIK->ComputeIKTranslationSolution(ticks)
                                              : mActiveAnimIK->ComputeIKRotationSolution(ticks);
        if (!solved) {
            return false;
        }
        // Only the axes whose angle moved get new trigonometry.
        cRotationTemporalCoherencyData::tHalf& record = mCoherencyData.a;
        bool changed = false;
        for (int axis = 0; axis < 3; ++axis) {
            // The comparison is exact, so even a tiny change is recomputed and no error builds up.
            // If all three angles match, the stored quaternion is used again.
            if (mIKAngles[axis] != record.angles[axis]) {
                record.angles[axis] = mIKAngles[axis];
                // Each axis owns two neighbouring slots, sine then cosine of the half angle; axis
                // 2 uses slots 4 and 5.
                record.sinCos[2 * axis] = std::sin(mIKAngles[axis] * 0.5f);
                record.sinCos[2 * axis + 1] = std::cos(mIKAngles[axis] * 0.5f);
                changed = true;
            }
        }
        if (changed) {
            const float sx = record.sinCos[0];
            const float cx = record.sinCos[1];
            const float sy = record.sinCos[2];
            const float cy = record.sinCos[3];
            const float sz = record.sinCos[4];
            const float cz = record.sinCos[5];
            // The closed form of turning about X, then Y, then Z. If only X is a quarter turn, sx
            // and cx are 0.7071, cy and cz are 1, and the result is (0.7071, 0, 0, 0.7071).
            record.quaternion[0] = cz * sx * cy - sz * cx * sy;
            record.quaternion[1] = cz * cx * sy + sz * sx * cy;
            record.quaternion[2] = sz * cx * cy - cz * sx * sy;
            record.quaternion[3] = cz * cx * cy + sz * sx * sy;
        }
        q.Set(cVector4f(record.quaternion[0], record.quaternion[1], record.quaternion[2], record.quaternion[3]));
        break;
    }
    case kInputChannelShared:
    case kInputChannelSharedDual: {
        if (request == nullptr || mSharedChannel == nullptr ||
            !mSharedChannel->ChannelData(request->CurrentDataSourceParam(), mKeyHints, &mCoherencyData,
                                         mSourceValue.Elements())) {
            return false;
        }
        q = mSourceValue;
        // A unit quaternion with w equal to 1 is the identity, so the product can be skipped.
        if (mJointOrientation[3] != 1.0f) {
            q *= mJointOrientation;
        }
        // The heading comes after the joint orientation, because these products do not commute.
        if (mHeadingOffsetAxis != 3) {
            const float offset = HeadingOffset();
            if (offset != 0.0f) {
                ApplyHeading(mHeadingOffsetAxis, offset, &q);
            }
        }
        // The secondary rotation is optional: if it cannot be evaluated, the primary one stands
        // alone.
        if (mInputType == kInputChannelSharedDual && mSecondaryChannel != nullptr &&
            mSecondaryChannel->ChannelData(request->CurrentDataSourceParam(), mSecondaryKeyHints, mChannelData)) {
            cQuaternionf d(cVector4f(mChannelData->Data(0), mChannelData->Data(1), mChannelData->Data(2),
                                     mChannelData->Data(3)));
            // The product is built in d so that the secondary rotation is applied first and the
            // primary after it.
            d *= q;
            q = d;
        }
        break;
    }
    // The rotation comes from the queue's object. The shared channel is still evaluated and must
    // succeed, but its value is not used.
    case kInputChannelObject: {
        if (request == nullptr) {
            return false;
        }
        const cIChoreoQueue* queue = request->ChoreoQueue();
        if (queue == nullptr || mSharedChannel == nullptr ||
            !mSharedChannel->ChannelData(request->CurrentDataSourceParam(), mKeyHints, &mCoherencyData,
                                         mSourceValue.Elements())) {
            return false;
        }
        q = queue->ObjectTransform().Rotation();
        break;
    }
    default:
        return false;
    }
    // Mirroring a rotation keeps the component along the mirror axis and negates the other two.
    // For axis 0, (x, y, z, w) becomes (x, -y, -z, w).
    if (mMirror) {
        for (int axis = 0; axis < 3; ++axis) {
            if (axis != mMirrorAxis) {
                q[axis] = -q[axis];
            }
        }
    }
    if (mAnchorNode != nullptr && mFrameNode != nullptr) {
        cOrthogonalTransform change;
        FrameChange(&change);
        // A base channel gets the change as a further rotation. For the others just the vector
        // part is turned and w stays, which keeps the angle and re-expresses the axis in the new
        // frame.
        if (mIsBase) {
            q *= change.Rotation();
        } else {
            nVXNumerics::SliceQuaternionProduct(q.Elements(), change.Rotation());
        }
    }
    float heading = 0.0f;
    if (LocoHeading(&heading) && heading != 0.0f) {
        ApplyHeading(mHeadingOffsetAxis, heading, &q);
    }
    // The flag chooses which of the request's two root deltas supplies the rotation; the
    // translation of either is ignored here.
    if (mApplyRootDelta && request != nullptr) {
        q *= (mRootDeltaFromTranslation ? request->RootTransDeltaTransform() : request->RootRotDeltaTransform())
                 .Rotation();
    }
    *out = q;
    return true;
}

// Translation channel.

cChannelUberXYZ::cChannelUberXYZ() : mChannelData(new cChannelData()) {
    mChannelData->Init(cChannelTypeXYZ::GetChannelType());
}

cChannelUberXYZ::~cChannelUberXYZ() = default;

void* cChannelUberXYZ::operator new(std::size_t size) noexcept {
    return AllocateFrom(sAllocatorXYZ, size);
}

void cChannelUberXYZ::operator delete(void* block) noexcept {
    cKJFastFixedAllocator::Delete(block);
}

bool cChannelUberXYZ::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == kIID) {
        *out = this;
        AddRef();
        return true;
    }
    return cChannelUber::QueryInterface(iid, out);
}

float cChannelUberXYZ::ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record) {
    return ComputeCachedAttributes(ticks, record, nullptr);
}

// Follows the same rules as the rotation channel. Since ChannelData refuses IK input, such a
// channel ends with weight 0.
float cChannelUberXYZ::ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record, float* passedOn) {
    const bool ik = mInputType == kInputChannelIK;
    float weight = ik ? 1.0f : Weight(passedOn);
    if ((weight > 0.0f || ik) && !ChannelData(ticks, &record.mCachedTranslation)) {
        weight = 0.0f;
    }
    return weight;
}

// The tick count goes unused, since the sampling position comes from the request.
bool cChannelUberXYZ::ChannelData(int32_t, cVector3f* out) {
    if (mActiveAnim == nullptr || out == nullptr) {
        return false;
    }
    const cIChoreoRequest* request = mActiveAnim->ChoreoRequest();
    cVector3f v = mValue;
    switch (mInputType) {
    case kInputChannelDirect:
    case kInputChannelStatic:
        break;
    case kInputChannelFunction:
        if (mChannelFunction == nullptr) {
            return false;
        }
        break;
    case kInputChannelShared:
    case kInputChannelSharedDual: {
        if (request == nullptr || mSharedChannel == nullptr ||
            !mSharedChannel->ChannelData(request->CurrentDataSourceParam(), mKeyHints, mChannelData)) {
            return false;
        }
        v = cVector3f(mChannelData->Data(0), mChannelData->Data(1), mChannelData->Data(2));
        // The offset is a turn, so it swings the sampled position about the origin and does not
        // move it along an axis.
        if (mHeadingOffsetAxis != 3) {
            const float offset = HeadingOffset();
            if (offset != 0.0f) {
                RotateByHeading(mHeadingOffsetAxis, offset, v.Elements());
            }
        }
        break;
    }
    case kInputChannelObject: {
        if (request == nullptr) {
            return false;
        }
        const cIChoreoQueue* queue = request->ChoreoQueue();
        // As for rotations, the shared channel has to evaluate successfully although the object's
        // position is what gets used.
        if (queue == nullptr || !EvaluateShared(mSharedChannel, mKeyHints, mChannelData)) {
            return false;
        }
        v = queue->ObjectTransform().Translation();
        break;
    }
    default:
        // No IK translations either.
        return false;
    }
    if (IsValidAxis(mStretchAxis) && mChoreoQueue != nullptr) {
        // Divides out the stretch already present, to the degree set by mBoneStretchFactor. A
        // stretch of 1.5 with a previous factor of 1.25 gives 1.5 / 1.25 - 1 = 0.2 at bone factor
        // 1, and 0.5 at bone factor 0.
        float s = mChoreoQueue->StretchFactor() / ((mPreStretchFactor - 1.0f) * mBoneStretchFactor + 1.0f) - 1.0f;
        if (mWeightChannel2 != nullptr) {
            EvaluateShared(mWeightChannel2, &mWeightKeyHint2, mWeightData);
            // The curve fades the stretch out: at 0.25 an excess of 0.2 shrinks to 0.15, and at 1
            // nothing is left of it.
            s *= 1.0f - Clamp01(mWeightData->Data(0));
        }
        const float k = s + 1.0f;
        const float c = v[mStretchAxis];
        const bool second = IsValidAxis(mSecondStretchAxis);
        // When displacement and component share a sign, the component is shifted by the growth of
        // the displacement instead of being scaled. With displacement 10, component 4 and k = 1.2
        // the shift is 2, giving 6. A displacement of 0 always takes the scaling branch, where 4
        // becomes 4.8.
        if (mRootStretchDisplacement * c > 0.0f) {
            const float shift = mRootStretchDisplacement * (k - 1.0f);
            v[mStretchAxis] = c + shift;
            if (second) {
                // The second axis gets the same shift as the first, whatever its own sign.
                v[mSecondStretchAxis] += shift;
            }
        } else {
            v[mStretchAxis] = c * k;
            if (second) {
                v[mSecondStretchAxis] *= k;
            }
        }
    }
    // A position is mirrored by negating the one component along the axis, the reverse of the
    // rotation case. This has to follow the stretch, which tests the sign of the unmirrored
    // component.
    if (mMirror && IsValidAxis(mMirrorAxis)) {
        v[mMirrorAxis] = -v[mMirrorAxis];
    }
    if (mAnchorNode != nullptr && mFrameNode != nullptr) {
        cOrthogonalTransform change;
        FrameChange(&change);
        // A base channel goes through the whole transform. The others are only rotated, so the
        // distance between the nodes is not added to them.
        if (mIsBase) {
            change.ImplTransformH1(v);
        } else {
            nVXNumerics::SliceQuaternionProduct(v.Elements(), change.Rotation());
        }
    }
    float heading = 0.0f;
    // Unlike in the rotation channel, a heading of 0 must still enter this block, because the path
    // location is due either way.
    if (LocoHeading(&heading)) {
        if (heading != 0.0f) {
            RotateByHeading(mHeadingOffsetAxis, heading, v.Elements());
        }
        // Added after the turn, otherwise the path location itself would be swung about the
        // origin.
        const cVector3f& location = mChoreoRequestLoco->CurrentPathLocation();
        v = cVector3f(v[0] + location[0], v[1] + location[1], v[2] + location[2]);
    }
    // Applied last, so the delta also moves the path location. Translations use the translation
    // delta whatever mRootDeltaFromTranslation says.
    if (mApplyRootDelta && request != nullptr) {
        request->RootTransDeltaTransform().ImplTransformH1(v);
    }
    *out = v;
    return true;
}

// Attribute channel.

cChannelUberAttribute::cChannelUberAttribute() = default;

cChannelUberAttribute::~cChannelUberAttribute() = default;

void* cChannelUberAttribute::operator new(std::size_t size) noexcept {
    return AllocateFrom(sAllocatorAttribute, size);
}

void cChannelUberAttribute::operator delete(void* block) noexcept {
    cKJFastFixedAllocator::Delete(block);
}

bool cChannelUberAttribute::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == kIID) {
        *out = this;
        AddRef();
        return true;
    }
    return cChannelUber::QueryInterface(iid, out);
}

float cChannelUberAttribute::ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record) {
    return ComputeCachedAttributes(ticks, record, nullptr);
}

// IK has no special case here: ChannelData rejects it, along with object and dual shared inputs,
// and the weight becomes 0.
float cChannelUberAttribute::ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record, float* passedOn) {
    float weight = Weight(passedOn);
    if (weight > 0.0f && !ChannelData(ticks, record.mCachedValues)) {
        weight = 0.0f;
    }
    return weight;
}

// Allocates fresh data on every call, even for an unchanged count, and gives it the scalar type of
// that width.
void cChannelUberAttribute::SetNumSourceComponents(uint32_t n) {
    mNumSourceComponents = n;
    if (n > 4) {
        // No data at all: evaluation must never touch more than four values.
        mChannelData = nullptr;
        return;
    }
    mChannelData = new cChannelData();
    switch (n) {
    case 1:
        mChannelData->Init(cChannelTypeF1::GetChannelType());
        break;
    case 2:
        mChannelData->Init(cChannelTypeF2::GetChannelType());
        break;
    case 3:
        mChannelData->Init(cChannelTypeF3::GetChannelType());
        break;
    case 4:
        mChannelData->Init(cChannelTypeF4::GetChannelType());
        break;
    // Reached for 0 alone, which leaves the data without a type; ChannelData refuses that count as
    // well.
    default:
        break;
    }
}

// Both limits on n are checked before anything is written, so out needs room for n floats, four at
// most.
bool cChannelUberAttribute::ChannelData(int32_t, float* out) {
    const uint32_t n = mNumSourceComponents;
    if (mActiveAnim == nullptr || out == nullptr || n == 0 || n > 4) {
        return false;
    }
    switch (mInputType) {
    case kInputChannelDirect:
    case kInputChannelStatic:
        break;
    case kInputChannelFunction:
        if (mChannelFunction == nullptr) {
            return false;
        }
        break;
    case kInputChannelShared:
        // Of the inputs handled here, this is the one that reads mChannelData; the others work
        // without it.
        if (mChannelData == nullptr || mChannelData->ChannelType() == nullptr ||
            !EvaluateShared(mSharedChannel, mKeyHints, mChannelData)) {
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            out[i] = mChannelData->DataBlock()[i];
        }
        // The axis must lie within the components in use: axis 2 negates the third value of a
        // three-float attribute and is ignored for a two-float one.
        if (mMirror && mMirrorAxis >= 0 && static_cast<uint32_t>(mMirrorAxis) < n) {
            out[mMirrorAxis] = -out[mMirrorAxis];
        }
        return true;
    default:
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = mValue[i];
    }
    if (mMirror && mMirrorAxis >= 0 && static_cast<uint32_t>(mMirrorAxis) < n) {
        out[mMirrorAxis] = -out[mMirrorAxis];
    }
    return true;
}

} // namespace nVXSceneDBAnim

// Makes a separate channel on every call, unlike the channel type factories, which share one
// instance. No reference is added here.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberQ() {
    return new nVXSceneDBAnim::cChannelUberQ();
}

uint32_t VXCOM_nVXSceneDBAnim_cChannelUberQCLSID() {
    return nVXSceneDBAnim::cChannelUberQ::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberXYZ() {
    return new nVXSceneDBAnim::cChannelUberXYZ();
}

uint32_t VXCOM_nVXSceneDBAnim_cChannelUberXYZCLSID() {
    return nVXSceneDBAnim::cChannelUberXYZ::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberAttribute() {
    return new nVXSceneDBAnim::cChannelUberAttribute();
}

uint32_t VXCOM_nVXSceneDBAnim_cChannelUberAttributeCLSID() {
    return nVXSceneDBAnim::cChannelUberAttribute::kCLSID;
}
