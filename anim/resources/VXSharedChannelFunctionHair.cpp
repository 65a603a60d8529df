/*
 * Stores the parameters of one hair bone's dynamics in the persist stream and loads them back; no
 * channel value is computed here. Writing and reading mirror each other: the shared-channel block
 * comes first, then the parameters in one fixed order, so a field added on one side needs the same
 * place on the other. The rest rotation is a quaternion in memory and an axis with an angle in the
 * stream, so it is converted in both directions.
 */
#include "anim/resources/VXSharedChannelFunctionHair.h"

#include <cmath>
#include <limits>

#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXEventKey.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;

// Reads into a local array first, so a failed read leaves the caller's vector as it was.
bool ReadVector(cIVXPersistReader* reader, cVector3f& value) {
    float values[3] = {0.0f, 0.0f, 0.0f};
    if (!reader->SReadFloat32Array(values, 3) || ReadFailed(reader)) {
        return false;
    }
    value = cVector3f(values[0], values[1], values[2]);
    return true;
}

bool WriteVector(cIVXPersistWriter* writer, const cVector3f& value) {
    const float values[3] = {value[0], value[1], value[2]};
    return writer->SWriteFloat32Array(values, 3);
}

} // namespace

// The limits start at the widest finite float range, so a joint is in effect unbounded until
// limits are set.
cSharedChannelFunctionHair::cSharedChannelFunctionHair()
    : mMinLimit(-std::numeric_limits<float>::max()), mMaxLimit(std::numeric_limits<float>::max()) {}

bool cSharedChannelFunctionHair::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cISharedChannelFunctionHair::kIID) {
        *out = static_cast<cISharedChannelFunctionHair*>(this);
        AddRef();
        return true;
    }
    // Each interface needs its own cast, since the base subobjects may lie at different addresses.
    if (out != nullptr && iid == cISharedChannelFunction::kIID) {
        *out = static_cast<cISharedChannelFunction*>(this);
        AddRef();
        return true;
    }
    return cSharedChannel::QueryInterface(iid, out);
}

cVXPersistTypeInfo cSharedChannelFunctionHair::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cSharedChannelFunctionHair")), kCLSID, kVersion};
}

bool cSharedChannelFunctionHair::ComputeIsDataStatic() {
    // Even constant parameters give a value that moves at run time, so the flag is cleared without
    // looking at them.
    SetIsDataStatic(false);
    return false;
}

bool cSharedChannelFunctionHair::WriteTo(cIVXPersistWriter* writer) const {
    // The identity has no axis of its own; any unit axis with angle 0 reads back as the identity. The
    // clamp keeps a rotation that is not quite unit from giving acos a value outside its domain.
    const cQuaternionf& q = mRest.Rotation();
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    float axis[3] = {1.0f, 0.0f, 0.0f};
    float angle = 0.0f;
    if (length > 0.0f && std::isfinite(length)) {
        axis[0] = q[0] / length;
        axis[1] = q[1] / length;
        axis[2] = q[2] / length;
        // For q = (0, 0, 0.707, 0.707) the axis becomes (0, 0, 1) and the angle 2 × acos(0.707),
        // about 1.571.
        angle = 2.0f * std::acos(std::fmax(-1.0f, std::fmin(1.0f, q[3])));
    }
    const cVector3f& t = mRest.Translation();
    const float translation[3] = {t[0], t[1], t[2]};
    // The && chain stops at the first failed write, and its order is the stream layout.
    return writer->WriteTypeInfo(TypeInfo()) && cSharedChannel::WriteTo(writer) &&
           writer->SWriteSint32(mBoneType) && writer->SWriteFloat32(mMass) &&
           writer->SWriteFloat32Array(translation, 3) && writer->SWriteFloat32Array(axis, 3) &&
           writer->SWriteFloat32(angle) && WriteVector(writer, mMinLimit) && WriteVector(writer, mMaxLimit) &&
           WriteVector(writer, mCenterOfGravity) && WriteVector(writer, mSprings) && WriteVector(writer, mDamping) &&
           writer->SWriteBool(mWind) && writer->SWriteBool(mRestPose);
}

bool cSharedChannelFunctionHair::ReadFrom(cIVXPersistReader* reader) {
    const uint32_t version = reader->ReadTypeInfo().version;
    if (!cSharedChannel::ReadFrom(reader)) {
        return false;
    }
    const int32_t type = reader->SReadSint32();
    const float mass = reader->SReadFloat32();
    float translation[3] = {0.0f, 0.0f, 0.0f};
    float axis[3] = {0.0f, 0.0f, 0.0f};
    if (ReadFailed(reader) || !reader->SReadFloat32Array(translation, 3) ||
        !reader->SReadFloat32Array(axis, 3)) {
        return false;
    }
    const float angle = reader->SReadFloat32();
    if (ReadFailed(reader)) {
        return false;
    }
    mBoneType = static_cast<tBoneType>(type);
    mMass = mass;
    // An axis of length 0 (or one that is not finite) cannot be normalised; it stands for no turn.
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    cQuaternionf rotation(cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
    if (length > 0.0f && std::isfinite(length) && std::isfinite(angle)) {
        // Dividing by the length here normalises the axis: (0, 0, 2) with angle 1.571 gives s =
        // 0.707 / 2, hence the quaternion (0, 0, 0.707, 0.707).
        const float s = std::sin(angle * 0.5f) / length;
        rotation = cQuaternionf(cVector4f(axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle * 0.5f)));
    }
    mRest = nVXCompGeom::cOrthogonalTransform(cVector3f(translation[0], translation[1], translation[2]), rotation);
    if (!ReadVector(reader, mMinLimit) || !ReadVector(reader, mMaxLimit) || !ReadVector(reader, mCenterOfGravity) ||
        !ReadVector(reader, mSprings) || !ReadVector(reader, mDamping)) {
        return false;
    }
    const bool wind = reader->SReadBool();
    if (ReadFailed(reader)) {
        return false;
    }
    mWind = wind;
    // A version 1 block ends after the wind flag, and reading on would take bytes that belong to
    // whatever follows. The member then keeps its value, false on a new object.
    if (version >= 2) {
        const bool restPose = reader->SReadBool();
        if (ReadFailed(reader)) {
            return false;
        }
        mRestPose = restPose;
    }
    return true;
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecSharedChannelFunctionHair() {
    return static_cast<nVXSceneDBAnim::cISharedChannelFunctionHair*>(new nVXSceneDBAnim::cSharedChannelFunctionHair());
}

uint32_t VXCOM_nVXSceneDBAnim_cSharedChannelFunctionHairCLSID() {
    return nVXSceneDBAnim::cSharedChannelFunctionHair::kCLSID;
}
