#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"

#include <cmath>

#include "family/cameras/internal/QVCameraSmoothKivos1Support.h"
#include "files/VXStream.h"

using nVXNumerics::cVector3f;

namespace {

// The camera state: a reserved block of zeros, the format version and the slots.
constexpr uint32_t kReservedBytes = 64;
constexpr uint8_t kStreamVersion = 4;
// From this version on the stream holds the slots; from version 4 on their reserved words.
constexpr uint8_t kSlotsVersion = 3;
constexpr uint8_t kReservedWordsVersion = 4;
// Version 2 of the older format adds the pitch blend.
constexpr uint8_t kPitchBlendVersion = 2;

bool Finite(const cVector3f& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool GetFlag(cIVXIStream& stream, bool* flag) {
    uint8_t byte = 0;
    if (!stream.GetUint8(byte)) {
        return false;
    }
    *flag = byte != 0;
    return true;
}

bool GetVector(cIVXIStream& stream, cVector3f* v) {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    if (!stream.GetFloat32(x) || !stream.GetFloat32(y) || !stream.GetFloat32(z)) {
        return false;
    }
    *v = cVector3f(x, y, z);
    return true;
}

// The fields of a valid slot, in stream order; false when the stream ends first.
bool GetSlot(cIVXIStream& stream, uint8_t version, tSavedCameraPosition* slot) {
    if (!stream.GetSint32(slot->mZoomLevel) || !GetFlag(stream, &slot->mContinuousZoom) ||
        !stream.GetFloat32(slot->mDistance) || !stream.GetSint32(slot->mOrientationIndex) ||
        !GetFlag(stream, &slot->mFreeHeading) || !stream.GetFloat32(slot->mHeading) ||
        !stream.GetFloat32(slot->mPitchBlend) || !GetVector(stream, &slot->mCOI)) {
        return false;
    }
    slot->mReserved1 = -1;
    slot->mReserved2 = -1;
    if (version >= kReservedWordsVersion) {
        return stream.GetSint32(slot->mReserved1) && stream.GetSint32(slot->mReserved2);
    }
    return true;
}

} // namespace

bool cQVCameraSmoothKivos1Controller::SaveToStream(cIVXOStream& stream) {
    const uint8_t zeros[kReservedBytes] = {};
    bool written = stream.SetVoid(zeros, kReservedBytes);
    SaveCameraPosition(0);
    written = stream.SetUint8(kStreamVersion) && written;
    written = stream.SetUint8(static_cast<uint8_t>(kSavedPositionCount)) && written;
    for (const tSavedCameraPosition& slot : mSavedPositions) {
        written = stream.SetUint8(slot.mValid ? 1 : 0) && written;
        if (!slot.mValid) {
            continue;
        }
        // Near clip, far clip and field of view follow from the level when the slot is read back.
        written = stream.SetSint32(slot.mZoomLevel) && stream.SetUint8(slot.mContinuousZoom ? 1 : 0) &&
                  stream.SetFloat32(slot.mDistance) && stream.SetSint32(slot.mOrientationIndex) &&
                  stream.SetUint8(slot.mFreeHeading ? 1 : 0) && stream.SetFloat32(slot.mHeading) &&
                  stream.SetFloat32(slot.mPitchBlend) && stream.SetFloat32(slot.mCOI[0]) &&
                  stream.SetFloat32(slot.mCOI[1]) && stream.SetFloat32(slot.mCOI[2]) &&
                  stream.SetSint32(slot.mReserved1) && stream.SetSint32(slot.mReserved2) && written;
    }
    return written;
}

void cQVCameraSmoothKivos1Controller::MakeSlotConsistent(tSavedCameraPosition* slot) const {
    const auto levels = static_cast<int32_t>(mZoomDistances.size());
    if (slot->mZoomLevel < 0) {
        slot->mZoomLevel = 0;
    }
    if (levels > 0 && slot->mZoomLevel > levels - 1) {
        slot->mZoomLevel = levels - 1;
    }
    if (!mZoomDistances.empty()) {
        slot->mDistance = std::fmax(slot->mDistance, mZoomDistances.back());
        slot->mDistance = std::fmin(slot->mDistance, mZoomDistances.front());
    }
    if (!mOrientations.empty()) {
        const auto count = static_cast<int32_t>(mOrientations.size());
        slot->mOrientationIndex %= count;
        if (slot->mOrientationIndex < 0) {
            slot->mOrientationIndex += count;
        }
    }
    slot->mNearClip = kQVSmoothCameraFallbackNearClip;
    slot->mFarClip = kQVSmoothCameraFallbackFarClip;
    if (!mNearClips.empty()) {
        slot->mNearClip = mNearClips.front();
        slot->mFarClip = mFarClips.empty() ? kQVSmoothCameraFallbackFarClip : mFarClips.front();
    }
    slot->mFOV = mFOVs.empty() ? kQVSmoothCameraFallbackFOV : mFOVs.front();
}

bool cQVCameraSmoothKivos1Controller::LoadOlderFormat(cIVXIStream& stream, uint8_t version) {
    // Every value is read before any is applied, so a stream that ends early changes nothing.
    uint32_t level = 0;
    uint32_t headingIndex = 0;
    cVector3f coi(0.0f);
    float pitchBlend = 0.0f;
    if (!stream.GetUint32(level) || !stream.GetUint32(headingIndex) || !GetVector(stream, &coi) ||
        (version == kPitchBlendVersion && !stream.GetFloat32(pitchBlend))) {
        return false;
    }
    if (!Finite(coi) || !std::isfinite(pitchBlend)) {
        return false;
    }
    SetCurrentZoomLevel(level);
    if (!mZoomDistances.empty()) {
        mDistance.SetCurrent(mZoomDistances.front());
    }
    if (!mNearClips.empty()) {
        mNearClip.SetCurrent(mNearClips.front());
        mFarClip.SetCurrent(mFarClips.empty() ? kQVSmoothCameraFallbackFarClip : mFarClips.front());
    }
    SetCurrentDiscreteOrientation(headingIndex);
    if (!mOrientations.empty()) {
        mHeading.SetCurrent(mOrientations[mOrientationIndex]);
    }
    mCOI.SetTarget(coi);
    mCOI.SetCurrent(coi);
    if (version == kPitchBlendVersion) {
        pitchBlend = pitchBlend < 0.0f ? 0.0f : pitchBlend;
        pitchBlend = pitchBlend > 1.0f ? 1.0f : pitchBlend;
        mPitchBlend.SetTarget(pitchBlend);
        mPitchBlend.SetCurrent(pitchBlend);
    }
    for (tSavedCameraPosition& slot : mSavedPositions) {
        slot.mValid = false;
    }
    return true;
}

bool cQVCameraSmoothKivos1Controller::LoadFromStream(cIVXIStream& stream) {
    uint8_t version = 0;
    if (!stream.Skip(kReservedBytes) || !stream.GetUint8(version)) {
        return false;
    }
    if (version < kSlotsVersion) {
        if (!LoadOlderFormat(stream, version)) {
            return false;
        }
        mLoadedFromStream = true;
        return true;
    }
    uint8_t count = 0;
    if (!stream.GetUint8(count)) {
        return false;
    }
    // Slots beyond the seven the camera has are not read.
    if (count > kSavedPositionCount) {
        count = static_cast<uint8_t>(kSavedPositionCount);
    }
    for (uint32_t index = 0; index < count; ++index) {
        // Read whole into a copy first: a slot the stream cuts short or that holds no real camera is not
        // stored, and neither are the ones after it.
        tSavedCameraPosition slot = mSavedPositions[index];
        if (!GetFlag(stream, &slot.mValid)) {
            return false;
        }
        if (slot.mValid) {
            if (!GetSlot(stream, version, &slot) || !std::isfinite(slot.mDistance) ||
                !std::isfinite(slot.mHeading) || !std::isfinite(slot.mPitchBlend) || !Finite(slot.mCOI)) {
                return false;
            }
            MakeSlotConsistent(&slot);
        }
        mSavedPositions[index] = slot;
    }
    RestoreCameraPosition(0);
    StopMotion();
    // The camera zooms in from afar to the restored distance.
    if (!mZoomDistances.empty()) {
        mDistance.SetCurrent(mZoomDistances.front());
    }
    mLoadedFromStream = true;
    return true;
}
