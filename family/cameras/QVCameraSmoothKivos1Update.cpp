/*
 * Moves a zooming, subject-following camera by one time step and frames the scene when a viewer is
 * attached. Update first settles the targets for distance, centre of interest, heading, clip
 * planes and field of view, then advances the smoothed values, repairs non-finite ones and places
 * the viewer from the current values. The zoom curve helpers turn a distance into a pair of
 * neighbouring levels and a blend, which the per-level lists share. They rely on the zoom
 * distances running from farthest to nearest. OnUpdateTargetSet gives the smoothed values their
 * starting point unless a stream has already supplied one.
 */
#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"

#include <cmath>

#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "family/cameras/QVEffectsManager.h"
#include "family/cameras/internal/QVCameraSmoothKivos1Support.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer2.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXSqMatrix.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/util/KJSceneGraphBranchTransforms.h"
#include "scenegraph/util/KJSceneGraphQueries.h"
#include "scenegraph/util/KJSceneGraphSkins.h"

using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;

namespace {

// The node-type bit the scene's box walk stops at.
constexpr int32_t kFramingStopMaskBit = 31;
// Below this speed the subject counts as standing still.
constexpr float kSubjectVelocityThreshold = 0.001f;
// The half-width of an orthographic view per unit of distance.
constexpr float kOrthographicHalfWidthPerDistance = 0.2f;

// The list must not be empty, since the index of the last entry is its size minus one; callers
// test for that first. With entries 10 and 20 and a blend of 0.25 the result is 12.5.
float Interpolate(const std::vector<float>& values, uint32_t lower, uint32_t upper, float blend) {
    // Lists set through the interface need not be one entry per level: the last entry stands for the rest.
    const size_t last = values.size() - 1;
    const float a = values[lower < last ? lower : last];
    const float b = values[upper < last ? upper : last];
    return a + blend * (b - a);
}

bool IsFinite(const cVector3f& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The comparison is exact, with no tolerance. A NaN element differs even from itself, so arrays
// holding one never count as the same.
bool SameElements(const float* a, const float* b, int count) {
    for (int i = 0; i < count; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

bool IsIdentity(const nVXCompGeom::cOrthogonalTransform& t) {
    // Three zeros for the translation, then the quaternion with its scalar part last, which is why
    // the rotation is compared from the fourth element on.
    const float identity[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    return SameElements(t.Translation().Elements(), identity, 3) &&
           SameElements(t.Rotation().Elements(), identity + 3, 4);
}

} // namespace

// ---- Zoom curve ----

float cQVCameraSmoothKivos1Controller::ConstrainDistanceAlongCurve(float distance) const {
    // Without levels there is no range to hold to, so the distance passes unchanged. With levels
    // at 100, 50 and 20, a distance of 10 becomes 20 and one of 150 becomes 100. A NaN fails both
    // comparisons and comes back as it is.
    if (mZoomDistances.empty()) {
        return distance;
    }
    if (distance < mZoomDistances.back()) {
        distance = mZoomDistances.back();
    }
    if (distance > mZoomDistances.front()) {
        distance = mZoomDistances.front();
    }
    return distance;
}

// Finds the two neighbouring levels around a distance and how far it lies from the farther to the
// nearer one. With levels at 100, 50 and 20 and a distance of 35, the search stops at index 2, so
// lower is 1, upper is 2 and the blend is (50 - 35) / 30 = 0.5.
void cQVCameraSmoothKivos1Controller::ZoomInterpolationParamsFromDistanceAlongCurve(uint32_t* lower,
                                                                                    uint32_t* upper,
                                                                                    float* blend,
                                                                                    float distance) const {
    const uint32_t count = static_cast<uint32_t>(mZoomDistances.size());
    if (count < 2) {
        *lower = 0;
        *upper = 0;
        *blend = 0.0f;
        return;
    }
    uint32_t i = 0;
    // The negated test also keeps going on NaN, so such a distance ends at the last level instead
    // of the first.
    while (i < count && !(mZoomDistances[i] <= distance)) {
        ++i;
    }
    // The search stops at the first level no farther than the distance, so the level before it
    // begins the span. At index 0 there is none before it, and the clamp below keeps the blend at
    // 0.
    if (i > 0) {
        --i;
    }
    *lower = i;
    *upper = i + 1 < count ? i + 1 : count - 1;
    const float span = mZoomDistances[*lower] - mZoomDistances[*upper];
    // Equal neighbours (and the last level with itself) have no span to blend across: the lower level holds.
    float t = span != 0.0f ? (mZoomDistances[*lower] - distance) / span : 0.0f;
    t = t < 0.0f ? 0.0f : t;
    t = t > 1.0f ? 1.0f : t;
    *blend = std::isfinite(t) ? t : 0.0f;
}

// Places the viewer on a slope around the centre of interest and turns it to look at that centre.
// useCurrent picks the smoothed values as they stand now; otherwise the values they are heading
// for are used. The distance is the caller's in both cases.
void cQVCameraSmoothKivos1Controller::ViewerPositionAndOrientationFromDistanceAlongCurve(
    cVector3f* position, cQuaternionf* orientation, float distance, bool useCurrent) const {
    float slope = mViewSlope;
    if (mAdjustablePitch && !mMinPitches.empty() && !mMaxPitches.empty()) {
        uint32_t lower = 0;
        uint32_t upper = 0;
        float t = 0.0f;
        ZoomInterpolationParamsFromDistanceAlongCurve(&lower, &upper, &t, distance);
        const float minimum = Interpolate(mMinPitches, lower, upper, t);
        const float maximum = Interpolate(mMaxPitches, lower, upper, t);
        const float s = useCurrent ? mPitchBlend.Current() : mPitchBlend.Target();
        const float pitch = minimum + s * (maximum - minimum);
        // The slope is the tangent of the pitch, height gained per unit of horizontal distance.
        // For a slope of 0.75 and a distance of 10 the root below is 1.25, so the camera stands 8
        // out and 6 up, which is again 10 from the centre.
        slope = static_cast<float>(std::tan(static_cast<double>(pitch)));
    }
    // Single precision: the placement is recomputed every tick and compared only with itself.
    const float h = distance / std::sqrt(slope * slope + 1.0f);
    const cVector3f centre = (useCurrent ? mCOI.Current() : mCOI.Target()) + mSubjectOffset;
    const float a = (useCurrent ? mHeading.Current() : mHeading.Target()) + mHeadingOffset;
    *position = cVector3f(centre[0] + h * std::cos(a), centre[1] + h * std::sin(a), centre[2] + slope * h);
    const cQuaternionf look = nVXNumerics::MatrixToQuaternion(
        nVXNumerics::cSqMatrixCreate<3>::LookAt(centre - *position, cVector3f(0.0f, 0.0f, 1.0f)));
    // Without an extra rotation the product would only renormalise the unit look-at rotation.
    const float* extra = mExtraOrientation.Elements();
    if (extra[0] == 0.0f && extra[1] == 0.0f && extra[2] == 0.0f && extra[3] == 1.0f) {
        *orientation = look;
        return;
    }
    *orientation = mExtraOrientation;
    *orientation *= look;
}

// Continuous zoom has its own distance, which also serves when there are no levels. A level index
// past the end takes the last, nearest level. The result is not limited here; Update passes it
// through ConstrainDistanceAlongCurve.
float cQVCameraSmoothKivos1Controller::ZoomTargetDistance() const {
    if (mContinuousZoom || mZoomDistances.empty()) {
        return mContinuousDistance;
    }
    return mZoomDistances[mZoomLevel < mZoomDistances.size() ? mZoomLevel : mZoomDistances.size() - 1];
}

// ---- Update ----

void cQVCameraSmoothKivos1Controller::UpdateSubjectMotion(uint32_t, nVXSceneGraph::cIViewerRefNode*) {
    // Squared lengths are compared, which spares a square root. For a moving subject the target is
    // led ahead of the current centre by the way covered in one zoom duration: a velocity of 0.01
    // and a duration of 500 give a lead of 5.
    if (Dot(mSubjectVelocity, mSubjectVelocity) > kSubjectVelocityThreshold * kSubjectVelocityThreshold) {
        SetBoundedCOIPosition(mCOI.Current() + mSubjectVelocity * static_cast<float>(mZoomDuration));
    } else {
        SetBoundedCOIPosition(mCOI.Target());
    }
}

void cQVCameraSmoothKivos1Controller::TrackSubject(nVXSceneGraph::cIViewerRefNode* viewer) {
    if (!mTracking || mSubject == nullptr || mSubjectTag.empty() || viewer == nullptr ||
        viewer->NumViews() < 1) {
        return;
    }
    // The found node is kept between calls and looked up again only when there is none or it no
    // longer lies under the subject. When the tag is not found, the subject itself is followed.
    if (mTrackedNode == nullptr ||
        (mTrackedNode != mSubject && !nKJSceneGraph::IsAncestorOf(mSubject, mTrackedNode))) {
        nVXSceneGraph::cICompositionTreeNode* bone =
            nKJSceneGraph::FindBoneTagInBranch(mSubjectTag.ToChar(), mSubject, mSubjectTagDepth);
        mTrackedNode = bone != nullptr ? bone : static_cast<nVXSceneGraph::cICompositionTreeNode*>(mSubject);
    }
    const cVector3f onScreen = viewer->ProjectToViewTargetSpace(mCOI.Target(), 0);
    // The offset is taken off because ViewerPositionAndOrientationFromDistanceAlongCurve adds it
    // back to the centre.
    const cVector3f bone = mTrackedNode->GlobalTransform().Translation() - mSubjectOffset;
    const cVector3f boneOnScreen = viewer->ProjectToViewTargetSpace(bone, 0);
    const float dx = onScreen[0] - boneOnScreen[0];
    const float dy = onScreen[1] - boneOnScreen[1];
    // The dead zone is measured on the view target, not in the world, so the same movement of the
    // bone counts for less when the camera is far away. Inside it the target stays as it was.
    if (std::sqrt(dx * dx + dy * dy) > mDeadZone) {
        SetBoundedCOIPosition(bone);
    }
}

// Relies on the last finite values that Update stores directly after this call, so they always
// stem from an earlier, already repaired step.
void cQVCameraSmoothKivos1Controller::KeepFiniteCameraState() {
    // A request body or a bone's transform may carry NaN or infinity; the camera stays where it last was
    // rather than placing the viewer nowhere. Run after the quantities advance: a non-finite target has made
    // its value non-finite by then, and both go back.
    if (!IsFinite(mCOI.Target())) {
        mCOI.SetTarget(IsFinite(mCOI.Current()) ? mCOI.Current() : mLastFiniteCOI);
    }
    if (!IsFinite(mCOI.Current())) {
        mCOI.SetCurrent(mLastFiniteCOI);
    }
    if (!std::isfinite(mDistance.Target())) {
        mDistance.SetTarget(std::isfinite(mDistance.Current()) ? mDistance.Current() : mLastFiniteDistance);
    }
    if (!std::isfinite(mDistance.Current())) {
        mDistance.SetCurrent(mLastFiniteDistance);
    }
    if (!std::isfinite(mHeading.Target())) {
        mHeading.SetTarget(std::isfinite(mHeading.Current()) ? mHeading.Current() : mLastFiniteHeading);
    }
    if (!std::isfinite(mHeading.Current())) {
        mHeading.SetCurrent(mLastFiniteHeading);
    }
}

void cQVCameraSmoothKivos1Controller::Update(uint32_t elapsedMilliseconds,
                                             nVXSceneGraph::cIViewerRefNode* target) {
    // Has to come before UpdateKeyboardMotion, so that motion is already stopped when the keyboard
    // step runs.
    if (mModalBlock) {
        StopKeyboardMotion();
    }
    UpdateKeyboardMotion(elapsedMilliseconds);
    UpdateSubjectMotion(elapsedMilliseconds, target);
    const float distance = ConstrainDistanceAlongCurve(ZoomTargetDistance());
    mDistance.SetTarget(distance);
    // Runs after UpdateSubjectMotion, so a bone outside the dead zone replaces the target set
    // there.
    TrackSubject(target);
    // The index has to be wrapped before it is used to read the orientation list below.
    WrapOrientationIndex();
    if (!mFreeHeading && !mOrientations.empty()) {
        mHeading.SetTarget(QVWrapAngle(mOrientations[mOrientationIndex]));
    }
    uint32_t lower = 0;
    uint32_t upper = 0;
    float t = 0.0f;
    // The blend comes from the target distance, not the current one, so clip planes and field of
    // view head straight for their values at the end of the zoom.
    ZoomInterpolationParamsFromDistanceAlongCurve(&lower, &upper, &t, distance);
    const size_t levels = mZoomDistances.size();
    float nearClip = kQVSmoothCameraFallbackNearClip;
    float farClip = kQVSmoothCameraFallbackFarClip;
    // Both lists need one entry per level. If either does not match, both planes fall back
    // together, so a near plane from the list is never paired with a fallback far plane.
    if (levels != 0 && mNearClips.size() == levels && mFarClips.size() == levels) {
        nearClip = Interpolate(mNearClips, lower, upper, t);
        farClip = Interpolate(mFarClips, lower, upper, t);
    }
    mNearClip.SetTarget(nearClip);
    mFarClip.SetTarget(farClip);
    float fov = kQVSmoothCameraFallbackFOV;
    if (levels != 0 && mFOVs.size() == levels) {
        fov = Interpolate(mFOVs, lower, upper, t);
    }
    mFOV.SetTarget(fov);
    ConstrainSubjectHeight();

    // Advancing comes after the last target is set, so changes made in this step already take
    // effect in it. It also goes on while the manager is suspended; only the placing of the viewer
    // is held back.
    mPitchBlend.Advance(elapsedMilliseconds);
    mDistance.Advance(elapsedMilliseconds);
    mCOI.Advance(elapsedMilliseconds);
    mHeading.Advance(elapsedMilliseconds);
    mNearClip.Advance(elapsedMilliseconds);
    mFarClip.Advance(elapsedMilliseconds);
    mFOV.Advance(elapsedMilliseconds);
    KeepFiniteCameraState();
    mLastFiniteCOI = mCOI.Current();
    mLastFiniteDistance = mDistance.Current();
    mLastFiniteHeading = mHeading.Current();

    if (mCOIMarker != nullptr) {
        mCOIMarker->SetTranslation(mCOI.Current());
    }
    const bool suspended = mManager != nullptr && mManager->IsSuspended();
    if (!suspended && target != nullptr && target->NumViews() > 0) {
        // The viewer's own transform is made its global one: every ancestor but the root is the identity.
        for (nVXSceneGraph::cICompositionTreeNode* node = target->Parent();
             node != nullptr && node->Parent() != nullptr; node = node->Parent()) {
            if (IsIdentity(node->Transform())) {
                continue;
            }
            cKJAutoRefCount<nVXSceneGraph::cITransformNode> transformNode;
            if (node->QueryInterface(nVXSceneGraph::cITransformNode::kIID, transformNode.AsPPVoidParam())) {
                transformNode->SetTransform(nVXCompGeom::cOrthogonalTransform());
            }
        }
        cVector3f position;
        cQuaternionf orientation;
        ViewerPositionAndOrientationFromDistanceAlongCurve(&position, &orientation, mDistance.Current(),
                                                           true);
        // A field of view of exactly 0 selects an orthographic view. The test uses the target, not
        // the smoothed value, so the projection switches at once. At a distance of 50 the
        // half-width is 10, giving a view 20 units across.
        if (fov == 0.0f) {
            const float w = kOrthographicHalfWidthPerDistance * mDistance.Current();
            target->SetOrthographicViewVolume(0, -w, w, -w, w, mNearClip.Current(), mFarClip.Current());
        } else {
            target->SetFieldOfView(0, mFOV.Current());
            target->SetNearFarClipPlanes(0, mNearClip.Current(), mFarClip.Current());
        }
        TransformCameraViewer(target, position, orientation);
        tBase::Update(elapsedMilliseconds, target);
    }
    if (mEffectsManager != nullptr) {
        // The blend is worked out anew from the current distance, so the effects follow the
        // visible zoom. Positions count from 1: lower level 1 with a blend of 0.5 gives 2.5.
        ZoomInterpolationParamsFromDistanceAlongCurve(&lower, &upper, &t, mDistance.Current());
        mEffectsManager->SetCameraZoomPosition(1.0f + static_cast<float>(lower) + t);
    }
}

void cQVCameraSmoothKivos1Controller::TransformCameraViewer(nVXSceneGraph::cIViewerRefNode* viewer,
                                                            const cVector3f& position,
                                                            const cQuaternionf& orientation) {
    SetTranslation(position);
    SetOrientation(orientation);
    if (viewer == nullptr) {
        return;
    }
    const nVXCompGeom::cOrthogonalTransform current = viewer->Transform();
    // An unchanged placement leaves the viewer alone and posts no message, so listeners hear only
    // of real moves.
    if (SameElements(current.Translation().Elements(), mTranslation.Elements(), 3) &&
        SameElements(current.Rotation().Elements(), mOrientation.Elements(), 4)) {
        return;
    }
    viewer->SetTransform(nVXCompGeom::cOrthogonalTransform(mTranslation, mOrientation));
    if (cIVXMessageServer2* server = KJ::MS2()) {
        cKJAutoRefCount<cKJMessage2Standard> moved(new cKJMessage2Standard());
        moved->SetType(kCameraMovedMessage);
        server->MessagePost(moved, false);
    }
}

// ---- Framing ----

void cQVCameraSmoothKivos1Controller::OnUpdateTargetSet(nVXSceneGraph::cIViewerRefNode* target) {
    if (target == nullptr) {
        return;
    }
    // A camera restored from a stream keeps its centre and zoom; only a fresh one is framed on the
    // scene's bounding box. An empty box leaves the centre at the origin.
    if (!mLoadedFromStream) {
        nVXSceneGraph::cICompositionTreeNode* root = target;
        while (root->Parent() != nullptr) {
            root = root->Parent();
        }
        nVXCompGeom::cBoundingBox box(nVXCompGeom::cEmptyBBoxTag{});
        nKJSceneGraph::GrowBranchGeomBBox(&box, kFramingStopMaskBit, root, root);
        cVector3f centre(0.0f);
        if (!box.IsEmpty()) {
            const cVector3f& minimum = box.Minimum();
            const cVector3f& maximum = box.Maximum();
            centre = minimum + (maximum - minimum) * 0.5f;
        }
        // Target and current value are set together, so the camera does not glide to the centre
        // from an older place.
        mCOI.SetTarget(centre);
        mCOI.SetCurrent(centre);
        if (!mZoomDistances.empty()) {
            // The camera starts at the farthest level and zooms in to the middle one.
            mDistance.SetCurrent(mZoomDistances.front());
            SetCurrentZoomLevel(static_cast<uint32_t>(mZoomDistances.size() / 2));
        }
    }
    if (!mOrientations.empty()) {
        WrapOrientationIndex();
        const float heading = mOrientations[mOrientationIndex];
        mHeading.SetTarget(QVWrapAngle(heading));
        mHeading.SetCurrent(heading);
    }
    SetCurrentZoomLevel(mZoomLevel);
}
