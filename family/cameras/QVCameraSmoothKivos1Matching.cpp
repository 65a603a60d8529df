/*
 * Puts the smooth camera into the pose of another camera, so that taking over does not start with
 * a glide. One overload works backwards from a viewer: it takes heading and pitch from the
 * rotation, divides the height by the sine of the pitch for the distance, and derives the COI,
 * zoom level, pitch blend and clip planes from these. The other copies targets and current values
 * from a controller of the same class, so a glide under way there goes on here.
 */
#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"

#include <cmath>

#include "family/cameras/internal/QVCameraSmoothKivos1Support.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXSqMatrix.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"

using nVXNumerics::cVector3f;

namespace {

// Turns the camera's yaw into a heading: yaw 0 looks along +y, and the heading -1.57 has (cos,
// sin) = (0, -1), the direction from the COI back to the camera.
constexpr float kQuarterTurn = 1.5707964f;

float Clamp(float value, float low, float high) {
    value = value < low ? low : value;
    return value > high ? high : value;
}

template <class Lerp, class Value> void Jump(Lerp& lerp, const Value& value) {
    lerp.SetTarget(value);
    lerp.SetCurrent(value);
}

} // namespace

void cQVCameraSmoothKivos1Controller::MatchThisControllerWith(const nVXSceneGraph::cIViewerRefNode& viewer) {
    const nVXCompGeom::cOrthogonalTransform camera = viewer.CameraToGlobalSpaceTransform(0);
    const cVector3f& position = camera.Translation();
    const float fov = viewer.ViewDefinition(0).fieldOfView;
    cVector3f euler = nVXNumerics::QuaternionToEuler(camera.Rotation());

    mExtraOrientation = nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
    mHeadingOffset = 0.0f;
    float pitch = 0.0f;
    if (mAdjustablePitch && !mMinPitches.empty() && !mMaxPitches.empty()) {
        // The pitch range of the nearest level.
        pitch = Clamp(-euler[0], mMinPitches.back(), mMaxPitches.back());
    } else {
        pitch = mViewSlope;
        euler[0] = -mViewSlope;
    }
    const float heading = euler[2] - kQuarterTurn;
    mHeading.SetTarget(QVWrapAngle(heading));
    mHeading.SetCurrent(heading);
    Jump(mFOV, fov);

    // A level view (sine 0) meets the ground nowhere: the distance stays what it is.
    const float sine = static_cast<float>(std::sin(static_cast<double>(pitch)));
    // At height 50 above the offset and a sine of 0.5 the distance is 100, before the clamp to the
    // zoom range.
    const float distance = sine != 0.0f
                               ? ConstrainDistanceAlongCurve((position[2] - mSubjectOffset[2]) / sine)
                               : mDistance.Current();
    mContinuousDistance = distance;
    Jump(mDistance, distance);

    // Row 1 of the rotation is the camera's viewing direction.
    const nVXNumerics::cSqMatrix3f rotation =
        nVXNumerics::cSqMatrixCreate<3>::RotateXYZ(euler[0], 0.0f, euler[2]);
    const cVector3f view(rotation(1, 0) * distance, rotation(1, 1) * distance, rotation(1, 2) * distance);
    // The tracked point is the COI plus the subject offset, so the offset is taken off again.
    Jump(mCOI, cVector3f(position[0] + view[0] - mSubjectOffset[0], position[1] + view[1] - mSubjectOffset[1],
                         0.0f));

    const uint32_t last = mZoomDistances.empty() ? 0 : static_cast<uint32_t>(mZoomDistances.size() - 1);
    uint32_t level = 0;
    // Stops at the first level not farther than the distance: levels 100, 60, 30 and distance 45
    // give level 2.
    while (level < last && distance < mZoomDistances[level]) {
        ++level;
    }
    SetCurrentZoomLevel(level);
    // Must follow SetCurrentZoomLevel, which ends continuous zoom; otherwise the level's own
    // distance would replace mContinuousDistance as the target.
    mContinuousZoom = true;

    if (level + 1 < mZoomDistances.size() && level + 1 < mMinPitches.size() &&
        level + 1 < mMaxPitches.size()) {
        const float span = mZoomDistances[level] - mZoomDistances[level + 1];
        const float t = span != 0.0f ? (mZoomDistances[level] - distance) / span : 0.0f;
        const float minimum = mMinPitches[level] - t * (mMinPitches[level] - mMinPitches[level + 1]);
        const float maximum = mMaxPitches[level] - t * (mMaxPitches[level] - mMaxPitches[level + 1]);
        const float clamped = Clamp(pitch, minimum, maximum);
        const float range = maximum - minimum;
        Jump(mPitchBlend, range != 0.0f ? (clamped - minimum) / range : 0.0f);
    }
    if (!mNearClips.empty() && !mFarClips.empty()) {
        // A clip list shorter than the level list lends its last entry to the remaining levels.
        mNearClip.SetTarget(mNearClips[level < mNearClips.size() ? level : mNearClips.size() - 1]);
        mFarClip.SetTarget(mFarClips[level < mFarClips.size() ? level : mFarClips.size() - 1]);
    }
    // The clip planes have only targets so far; this makes them current too.
    StopMotion();
}

void cQVCameraSmoothKivos1Controller::MatchThisControllerWith(const cIQVCameraSmoothKivos1Controller& other) {
    cKJAutoRefCount<cQVCameraSmoothKivos1Controller> source;
    // Asking for an interface changes nothing the other controller shows.
    auto& asked = const_cast<cIQVCameraSmoothKivos1Controller&>(other);
    // The query both proves the class, which opens the private members read below, and takes a
    // reference that source releases on return.
    if (!asked.QueryInterface(kSelfIID, source.AsPPVoidParam()) || source == nullptr) {
        return;
    }
    mExtraOrientation = source->mExtraOrientation;
    mHeadingOffset = source->mHeadingOffset;
    // The target goes first, because a quantity's first SetTarget also overwrites its current
    // value.
    mHeading.SetTarget(QVWrapAngle(source->mHeading.Target()));
    mHeading.SetCurrent(source->mHeading.Current());
    for (auto [mine, theirs] :
         {std::pair{&mDistance, &source->mDistance}, std::pair{&mNearClip, &source->mNearClip},
          std::pair{&mFarClip, &source->mFarClip}, std::pair{&mFOV, &source->mFOV},
          std::pair{&mPitchBlend, &source->mPitchBlend}}) {
        // The glide periods are not copied, so this controller finishes the glide at its own pace.
        mine->SetTarget(theirs->Target());
        mine->SetCurrent(theirs->Current());
    }
    mCOI.SetTarget(source->mCOI.Target());
    mCOI.SetCurrent(source->mCOI.Current());
}
