/*
 * Sets up, configures and reads a camera whose distance, heading, clip planes, field of view,
 * pitch blend and centre of interest are ramps, each with a target and a current value. Init calls
 * Reset for the defaults and then subscribes to messages; SetCameraSpec lays a camera definition
 * over those defaults through the same setters that other callers use. Setters mostly move targets
 * or replace the per-level lists, while getters and saved positions mostly read the current
 * values. A list has to be set before the index into it, because the index setters clamp or wrap
 * against the list they find.
 */
#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"

#include <cmath>
#include <initializer_list>

#include "family/cameras/QVCameraDefinition.h"
#include "family/cameras/QVEffectsManager.h"
#include "family/cameras/internal/QVCameraSmoothKivos1Support.h"
#include "family/common/QVCommonSystem.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/util/KJSceneGraphMeshes.h"
#include "system/KJStd.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

using nVXNumerics::cVector3f;

namespace {

// Holds only between construction and the first Reset, which calls Setup on all ten ramps.
constexpr uint32_t kLerpConstructionPeriod = 10;
constexpr uint32_t kCommonSystemServiceID = 0x8AF76DC8;

// The accelerator messages the controller listens to while active, in the order they are added.
constexpr uint32_t kAcceleratorMessages[] = {
    0xCCA298C4, 0x2CA298E9, 0x6D41F7AB, 0xAD41F8D8, 0xED409660, 0xED40965A, 0x0CA29915,
    0x4CA2991E, 0x0CA29916, 0x4CA2991F, 0x4CA2994F, 0x8CA29985, 0xACA299BB, 0x2CA299BD,
    0x4CA29940, 0x8CA29986, 0xACA299BC, 0x2CA299BE, 0xACA2982A, 0xCCA29895, 0x6DD2FA03,
};

// Sent at once whenever a position is saved.
constexpr uint32_t kPositionSavedMessage = 0xED5059D3;

constexpr const char* kLogGroup = "CameraController";
constexpr int32_t kLogWarning = 3;
// A ramp's period is an unsigned 32-bit count: 2^32 is the first value it cannot hold.
constexpr float kPeriodLimit = 4294967296.0f;

// The list deduces one ramp type per call, so scalar ramps, vector ramps and the heading ramp
// cannot share a call.
template <class Lerp> void SetMinimumChange(float change, std::initializer_list<Lerp*> lerps) {
    for (Lerp* lerp : lerps) {
        lerp->SetMinimumChange(change);
    }
}

// The COI marker: a small sphere in the camera's marker material.
constexpr uint32_t kShapeRefNodeCLSID = 0x65245517;
constexpr uint32_t kShapeCLSID = 0xFC6EB1F7;
constexpr float kMarkerRadius = 0.1f;
constexpr uint32_t kMarkerTessellation = 32;
constexpr const char* kMarkerSubset = "subset0";
constexpr const char* kMarkerMaterial = "VisCameraCOI";

std::vector<float> Degrees(std::initializer_list<float> degrees) {
    std::vector<float> radians;
    for (float d : degrees) {
        radians.push_back(d * kQVDegreesToRadians);
    }
    return radians;
}

} // namespace

// Ordered from farthest to nearest: Zoom and ZoomRange take the front as the far end and the back
// as the near end, so level 0 is the widest view.
const std::vector<float>& QVSmoothCameraDefaultDistances() {
    static const std::vector<float> sDistances{56.0f, 40.0f, 20.0f, 15.0f, 10.0f};
    return sDistances;
}

// Has one entry for each of the five default distances, in the same order; change the two lists
// together.
const std::vector<float>& QVSmoothCameraDefaultFOVs() {
    static const std::vector<float> sFOVs{0.56199604f, 0.49916416f, 0.40142572f, 0.38920841f, 0.38048175f};
    return sFOVs;
}

// Eight headings 45 degrees apart, starting at 10 degrees and stored in radians. The list is built
// on the first call and shared by reference afterwards.
const std::vector<float>& QVSmoothCameraDefaultHeadings() {
    static const std::vector<float> sHeadings =
        Degrees({10.0f, 55.0f, 100.0f, 145.0f, 190.0f, 235.0f, 280.0f, 325.0f});
    return sHeadings;
}

// Works on its own copy of the angle, with the same normalisation the angle ramp's traits provide,
// so a wrapped target lies in the range that those traits use.
float QVWrapAngle(float angle) {
    nVXNumerics::cAngleLerpTraits::Normalize(angle);
    return angle;
}

bool QVSmoothCameraVisualizeCOI() {
    cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID>
        properties;
    if (properties == nullptr) {
        return false;
    }
    // Starts as false, because the result of the lookup below is not tested.
    AnyBoolean value(false);
    properties->Value(ibasic_string<char>("visualizeCOI"), &value);
    return value.Get();
}

cQVCameraSmoothKivos1Controller::cQVCameraSmoothKivos1Controller() {
    // These seven ramps share one type and fit in one loop; the heading and the two vector ramps
    // have other types and are set singly.
    for (auto* lerp : {&mDistance, &mNearClip, &mFarClip, &mFOV, &mPitchBlend, &mKeyRotation, &mKeyZoom}) {
        lerp->SetPeriod(kLerpConstructionPeriod);
    }
    mHeading.SetPeriod(kLerpConstructionPeriod);
    mCOI.SetPeriod(kLerpConstructionPeriod);
    mKeyTranslation.SetPeriod(kLerpConstructionPeriod);
}

cQVCameraSmoothKivos1Controller::~cQVCameraSmoothKivos1Controller() = default;

// Each case converts to the requested interface before storing, because a void pointer loses the
// type and the base subobjects can lie at different addresses. The cases here take one reference
// at the end; the default case returns early and leaves both the answer and its reference to the
// base class.
bool cQVCameraSmoothKivos1Controller::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    switch (iid) {
    case cIQVCameraSmoothKivos1Controller::kIID:
        *out = static_cast<cIQVCameraSmoothKivos1Controller*>(this);
        break;
    case cIVXMessageTarget2::kIID:
        *out = static_cast<cIVXMessageTarget2*>(this);
        break;
    case cIVXMessageTarget::kIID:
        *out = static_cast<cIVXMessageTarget*>(this);
        break;
    case kSelfIID:
        *out = this;
        break;
    default:
        return tBase::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

// Forwards to the base so that every interface of this object works on the one reference count.
uint32_t cQVCameraSmoothKivos1Controller::AddRef() {
    return tBase::AddRef();
}

uint32_t cQVCameraSmoothKivos1Controller::Release() {
    return tBase::Release();
}

bool cQVCameraSmoothKivos1Controller::Init() {
    // Runs first, so that the defaults are in place before any message can reach the controller.
    Reset();
    // Stays null when the framework or the common system service cannot be had; Init carries on
    // without it.
    mEffectsManager = nullptr;
    cKJAutoRefCount<cIQVCommonSystem> common;
    cIVXFrameWork* framework = KJGetFramework();
    if (framework != nullptr &&
        framework->GetSystemService(kCommonSystemServiceID, cIQVCommonSystem::kIID, common.AsPPVoidParam()) &&
        common != nullptr) {
        mEffectsManager = common->EffectsManager();
    }
    // DoMessage handles these two. Shutdown must remove the same pair, so a type added here needs
    // its counterpart there.
    if (cIVXMessageServer* server = KJ::MS()) {
        server->AddNotification(this, kModalStartMessage);
        server->AddNotification(this, kModalEndMessage);
    }
    for (uint32_t type : kAcceleratorMessages) {
        AddAcceleratorEvent(type);
    }
    return tBase::Init();
}

bool cQVCameraSmoothKivos1Controller::Shutdown() {
    if (cIVXMessageServer* server = KJ::MS()) {
        server->RemoveNotification(this, kModalStartMessage);
        server->RemoveNotification(this, kModalEndMessage);
    }
    // The generic controller unregisters every second-generation type the controller listens to.
    return tBase::Shutdown();
}

// Returns the controller to its defaults. The keyboard ramps get both target and current set to
// zero, while most view ramps get only a target and are then settled together by StopMotion near
// the end.
void cQVCameraSmoothKivos1Controller::Reset() {
    mKeyRotation.SetTarget(0.0f);
    mKeyRotation.SetCurrent(0.0f);
    mKeyRotation.Setup(20, 0.05f);
    mKeyRotationSpeed = 5.0f;
    mKeyTranslation.SetTarget(cVector3f(0.0f));
    mKeyTranslation.SetCurrent(cVector3f(0.0f));
    mKeyTranslation.Setup(20, 0.05f);
    mKeyTranslationSpeed = 0.0f;
    mKeyZoom.SetTarget(0.0f);
    mKeyZoom.SetCurrent(0.0f);
    mKeyZoom.Setup(20, 0.05f);
    mKeyZoomSpeed = 5.0f;
    mKeyZoomScale = 1.0f;
    // The null tag is stored as an empty string, and the call also drops the tracked node.
    SetSubject(nullptr, nullptr, 0);
    SetTracking(false);
    SetSubjectOffset(cVector3f(0.0f));
    mZoomDragLast = 0;
    mViewSlope = 0.6f;
    mWheelScaling = 2.0f;
    mOrientationIndex = 0;
    mSubjectVelocity = cVector3f(0.0f);
    mZoomDuration = 7;
    mRepeatAcceleration = 1.0f;
    mContinuousZoom = false;
    mFreeHeading = false;
    mLoadedFromStream = false;
    mModalBlock = false;
    mCOI.Setup(7, 0.01f);
    mHeading.Setup(8, 0.01f);
    mHeading.SetTarget(kQVSmoothCameraDefaultHeading);
    mDistance.Setup(7, 0.01f);
    mDistance.SetTarget(0.0f);
    mContinuousDistance = 0.0f;
    mNearClip.Setup(7, 0.01f);
    mNearClip.SetTarget(1.0f);
    mFarClip.Setup(7, 0.01f);
    mFarClip.SetTarget(100.0f);
    mFOV.Setup(7, 0.01f);
    mFOV.SetTarget(kQVSmoothCameraDefaultFOV);
    mPitchBlend.Setup(7, 0.01f);
    mPitchBlend.SetTarget(0.5f);
    mExtraOrientation = nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
    mHeadingOffset = 0.0f;
    // The lists come before the level: SetCurrentZoomLevel clamps against the distances present at
    // that moment. The orientations below follow the same order for their wrap.
    SetZoomLevels(QVSmoothCameraDefaultDistances(), QVSmoothCameraDefaultFOVs());
    SetCurrentZoomLevel(0);
    mNearClips.clear();
    mFarClips.clear();
    mMinPitches.clear();
    mMaxPitches.clear();
    SetOrientations(QVSmoothCameraDefaultHeadings());
    SetCurrentDiscreteOrientation(0);
    mSavedPositions.fill(tSavedCameraPosition{});
    mDeadZone = 1.0f;
    // Has to follow the targets set above and precede the three copies below, which take the
    // ramps' current values as the first known finite ones.
    StopMotion();
    mLastFiniteCOI = mCOI.Current();
    mLastFiniteDistance = mDistance.Current();
    mLastFiniteHeading = mHeading.Current();
}

// Applies a definition on top of the present state: an empty list, a zero duration or a slope or
// scaling that is not positive leaves the setting as it was. Clip planes and pitches are read only
// together with zoom distances, so a definition that gives near clips but no distances changes
// neither.
void cQVCameraSmoothKivos1Controller::SetCameraSpec(const cQVCameraSpec& definition) {
    tBase::SetCameraSpec(definition);
    if (!definition.mZoomDistances.empty()) {
        SetZoomLevels(definition.mZoomDistances, definition.mFOVs);
        SetCurrentZoomLevel(definition.mDefaultZoomIndex);
        if (!definition.mNearClips.empty()) {
            SetClipPlanes(definition.mNearClips, definition.mFarClips);
        }
        if (!definition.mMinPitches.empty()) {
            SetPitchAngles(definition.mMinPitches, definition.mMaxPitches);
        }
    }
    float value = 0.0f;
    // Covers all ten ramps, and so must come before the keyboard pairs further down, which replace
    // it for their own ramp.
    if (GetNamedParam("defaultminchange", &value)) {
        SetMinimumChange(value,
                         {&mKeyRotation, &mKeyZoom, &mDistance, &mNearClip, &mFarClip, &mFOV, &mPitchBlend});
        SetMinimumChange(value, {&mKeyTranslation, &mCOI});
        mHeading.SetMinimumChange(value);
    }
    if (!definition.mOrientations.empty()) {
        SetOrientations(definition.mOrientations);
        SetCurrentDiscreteOrientation(definition.mDefaultOrientationIndex);
    }
    if (definition.mZoomDuration != 0) {
        SetZoomDuration(definition.mZoomDuration);
    }
    if (definition.mSpinDuration != 0) {
        SetSpinDuration(definition.mSpinDuration);
    }
    if (definition.mViewSlope > 0.0f) {
        SetViewSlope(definition.mViewSlope);
    }
    if (definition.mWheelScaling > 0.0f) {
        SetWheelScaling(definition.mWheelScaling);
    }
    // The list counts only when it has exactly four entries; SetEdgeConstraints may still refuse
    // the values.
    if (definition.mEdgeConstraints.size() == 4) {
        const std::vector<float>& e = definition.mEdgeConstraints;
        SetEdgeConstraints(e[0], e[1], e[2], e[3]);
    }
    // A ramp's period and minimum change apply only as a pair. A script's period that the count cannot
    // hold (negative, too large, not a number) or a minimum change that is not a number is refused with
    // the pair, since converting it would be undefined.
    const auto ramp = [this](const char* steps, const char* change, auto& lerp) {
        float period = 0.0f;
        float minimum = 0.0f;
        // With just one of the two names present the condition fails and the ramp keeps both of
        // its old values.
        if (GetNamedParam(steps, &period) && GetNamedParam(change, &minimum)) {
            // The range test is written as a negated "inside" test because a not-a-number period
            // fails both comparisons and is thus refused; testing for "below 0 or too large" would
            // let it through.
            if (!(period >= 0.0f && period < kPeriodLimit) || std::isnan(minimum)) {
                cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                    .LogSprintf(kLogGroup, kLogWarning, "Ignored the camera parameters %s %g and %s %g\n",
                                steps, static_cast<double>(period), change, static_cast<double>(minimum));
                return;
            }
            // The conversion drops the fraction: a period of 12.7 becomes 12, and 0.4 becomes 0.
            lerp.SetPeriod(static_cast<uint32_t>(period));
            lerp.SetMinimumChange(minimum);
        }
    };
    GetNamedParam("keyboardrotationspeed", &mKeyRotationSpeed);
    ramp("keyboardrotationlerpsteps", "keyboardrotationlerpminchange", mKeyRotation);
    GetNamedParam("keyboardtranslationspeed", &mKeyTranslationSpeed);
    ramp("keyboardtranslationlerpsteps", "keyboardtranslationlerpminchange", mKeyTranslation);
    GetNamedParam("keyboardzoomspeed", &mKeyZoomSpeed);
    ramp("keyboardzoomlerpsteps", "keyboardzoomlerpminchange", mKeyZoom);
    GetNamedParam("keyboardzoomscale", &mKeyZoomScale);
    GetNamedParam("SubjectTrackingDeadZoneMagnitude", &mDeadZone);
}

// The old marker is detached on every call, including one that activates again, so that a marker
// from an earlier viewer does not linger in its tree. A new one is built only for activation with
// a target that has a scene node, which BuildCOIMarker relies on.
void cQVCameraSmoothKivos1Controller::SetActive(bool active, nVXSceneGraph::cIViewerRefNode* target) {
    DetachCOIMarker();
    if (active && target != nullptr && QVSmoothCameraVisualizeCOI() && target->SceneNode() != nullptr) {
        BuildCOIMarker(target);
    }
    tBase::SetActive(active, target);
}

// Gaining and losing focus are treated alike: the argument is ignored and keyboard motion ends
// either way.
void cQVCameraSmoothKivos1Controller::SetFocus(bool) {
    StopKeyboardMotion();
}

float cQVCameraSmoothKivos1Controller::FOV() const {
    return mFOV.Current();
}

// Zeroes current values as well as targets, so the keyboard ramps have nothing left to run out;
// setting the targets alone would let the motion fade instead of ending.
void cQVCameraSmoothKivos1Controller::StopKeyboardMotion() {
    mKeyRotation.SetTarget(0.0f);
    mKeyRotation.SetCurrent(0.0f);
    mKeyZoom.SetTarget(0.0f);
    mKeyZoom.SetCurrent(0.0f);
    mKeyTranslation.SetTarget(cVector3f(0.0f));
    mKeyTranslation.SetCurrent(cVector3f(0.0f));
    mSubjectVelocity = cVector3f(0.0f);
}

// Takes the marker out of its parent but leaves mCOIMarker set. A marker without a parent is
// passed over, so repeated calls do no harm.
void cQVCameraSmoothKivos1Controller::DetachCOIMarker() {
    if (mCOIMarker == nullptr) {
        return;
    }
    if (nVXSceneGraph::cICompositionTreeNode* parent = mCOIMarker->Parent()) {
        parent->RemoveChild(mCOIMarker);
    }
}

void cQVCameraSmoothKivos1Controller::BuildCOIMarker(nVXSceneGraph::cIViewerRefNode* viewer) {
    // Cleared first and assigned only at the end, so a failed creation leaves null and not the
    // marker of an earlier activation.
    mCOIMarker = nullptr;
    cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> marker;
    cKJAutoRefCount<nVXSceneGraph::cIShape> shape;
    if (!VXCOM()->GetClassObject(kShapeRefNodeCLSID, nVXSceneGraph::cIShapeRefNode::kIID,
                                 marker.AsPPVoidParam()) ||
        !VXCOM()->GetClassObject(kShapeCLSID, nVXSceneGraph::cIShape::kIID, shape.AsPPVoidParam()) ||
        marker == nullptr || shape == nullptr) {
        return;
    }
    marker->AddShape(shape);
    cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> sphere =
        nKJSceneGraph::BuildSphereMesh(kMarkerRadius, kMarkerTessellation, kMarkerSubset, false);
    // Without a sphere the marker is still added to the scene, only with a shape that has no
    // geometry from here.
    if (sphere != nullptr) {
        shape->AddGeometry(sphere, 0);
    }
    shape->SetMaterialBindingForAllSubsets(kMarkerMaterial);
    viewer->SceneNode()->AddChild(marker);
    mCOIMarker = marker;
}

// Tracks whether a modal state is on; other message types change nothing and also return true. It
// is a flag and not a count, so one end message clears it however many starts came before.
bool cQVCameraSmoothKivos1Controller::DoMessage(cVXMessage& message) {
    if (message.mType == kModalStartMessage) {
        mModalBlock = true;
    } else if (message.mType == kModalEndMessage) {
        mModalBlock = false;
    }
    return true;
}

// ---- Settings ----

void cQVCameraSmoothKivos1Controller::SetTracking(bool tracking) {
    mTracking = tracking;
    // Turning tracking off also forgets the node; turning it on leaves mTrackedNode as it is.
    if (!tracking) {
        mTrackedNode = nullptr;
    }
}

bool cQVCameraSmoothKivos1Controller::Tracking() const {
    return mTracking;
}

void cQVCameraSmoothKivos1Controller::SetAdjustableCameraPitch(bool adjustable) {
    mAdjustablePitch = adjustable;
}

bool cQVCameraSmoothKivos1Controller::AdjustableCameraPitch() const {
    return mAdjustablePitch;
}

void cQVCameraSmoothKivos1Controller::SetSubject(nVXSceneGraph::cICompositionTreeNode* subject,
                                                 const char* tag, int32_t depth) {
    mSubject = subject;
    // The node belonged to the previous subject and tag, so it must not outlive them.
    mTrackedNode = nullptr;
    mSubjectTag.FromChar(tag != nullptr ? tag : "");
    mSubjectTagDepth = depth;
}

void cQVCameraSmoothKivos1Controller::SetSubjectOffset(const cVector3f& offset) {
    mSubjectOffset = offset;
}

// Replaces the lists without touching mZoomLevel. Call SetCurrentZoomLevel afterwards, as Reset
// and SetCameraSpec do, or a shorter list can leave the level past its end.
void cQVCameraSmoothKivos1Controller::SetZoomLevels(const std::vector<float>& distances,
                                                    const std::vector<float>& fovs) {
    // The curve needs a level: an empty list would leave nothing to zoom along.
    if (distances.empty()) {
        return;
    }
    mZoomDistances = distances;
    mFOVs = fovs;
}

uint32_t cQVCameraSmoothKivos1Controller::NumZoomLevels() const {
    return static_cast<uint32_t>(mZoomDistances.size());
}

// Clamps the level to the list and leaves continuous zoom. With five levels, 7 becomes 4, and 0
// minus 1, which wraps to 0xFFFFFFFF, becomes 0.
void cQVCameraSmoothKivos1Controller::SetCurrentZoomLevel(uint32_t level) {
    mZoomLevel = level;
    // The signed view catches a step below zero; without it the wrapped value would count as huge
    // and be clamped to the last level, the opposite end.
    if (static_cast<int32_t>(mZoomLevel) < 0) {
        mZoomLevel = 0;
    }
    const uint32_t last = mZoomDistances.empty() ? 0 : static_cast<uint32_t>(mZoomDistances.size() - 1);
    if (mZoomLevel > last) {
        mZoomLevel = last;
    }
    mContinuousZoom = false;
}

void cQVCameraSmoothKivos1Controller::SetClipPlanes(const std::vector<float>& nearClips,
                                                    const std::vector<float>& farClips) {
    mNearClips = nearClips;
    mFarClips = farClips;
}

// Takes degrees and stores radians, in two lists that both have the length of the minimum list;
// surplus maxima are dropped. Minima {10, 20} with maxima {45} give the pairs 10 to 45 and 20 to
// 20.
void cQVCameraSmoothKivos1Controller::SetPitchAngles(const std::vector<float>& minimumPitches,
                                                     const std::vector<float>& maximumPitches) {
    mMinPitches.clear();
    mMaxPitches.clear();
    for (size_t i = 0; i < minimumPitches.size(); ++i) {
        mMinPitches.push_back(minimumPitches[i] * kQVDegreesToRadians);
        // A maximum list shorter than the minimum list has no angle to pair; the minimum stands for it.
        const float maximum = i < maximumPitches.size() ? maximumPitches[i] : minimumPitches[i];
        mMaxPitches.push_back(maximum * kQVDegreesToRadians);
    }
}

void cQVCameraSmoothKivos1Controller::SetViewSlope(float slope) {
    mViewSlope = slope;
}

void cQVCameraSmoothKivos1Controller::SetWheelScaling(float scaling) {
    mWheelScaling = scaling;
}

// Stores the headings without conversion, unlike SetPitchAngles; the defaults arrive already in
// radians. The index is not wrapped again here, so SetCurrentDiscreteOrientation should follow.
void cQVCameraSmoothKivos1Controller::SetOrientations(const std::vector<float>& headings) {
    mOrientations = headings;
}

// Brings the index into the list, going round in both directions. With eight headings, 9 becomes
// 1, and a step below zero reads as -1, whose remainder is -1, and ends as 7.
void cQVCameraSmoothKivos1Controller::WrapOrientationIndex() {
    // An empty list would mean a remainder by zero; the index is left alone.
    if (mOrientations.empty()) {
        return;
    }
    // Has to be signed: an unsigned count would turn the index unsigned too, and the negative case
    // would be lost.
    const int32_t count = static_cast<int32_t>(mOrientations.size());
    int32_t index = static_cast<int32_t>(mOrientationIndex);
    // The remainder gives what adding or subtracting the count until in range gives, in one step.
    index %= count;
    if (index < 0) {
        index += count;
    }
    mOrientationIndex = static_cast<uint32_t>(index);
}

// Choosing a listed heading ends the free heading, so a caller that wants to keep that flag must
// set it after this call.
void cQVCameraSmoothKivos1Controller::SetCurrentDiscreteOrientation(uint32_t index) {
    mOrientationIndex = index;
    WrapOrientationIndex();
    mFreeHeading = false;
}

// The distance and both clip planes get one period so that they change in step during a zoom; the
// other ramps keep their own.
void cQVCameraSmoothKivos1Controller::SetZoomDuration(uint32_t periods) {
    mZoomDuration = periods;
    mDistance.SetPeriod(periods);
    mNearClip.SetPeriod(periods);
    mFarClip.SetPeriod(periods);
}

void cQVCameraSmoothKivos1Controller::SetSpinDuration(uint32_t periods) {
    mHeading.SetPeriod(periods);
}

// Accepts the four values only when each opposite pair, a with c and b with d, sums to less than
// 1. With 0.5 for both a and c the sum is 1, so the whole call is ignored and the former
// constraints stay.
void cQVCameraSmoothKivos1Controller::SetEdgeConstraints(float a, float b, float c, float d) {
    if (a + c < 1.0f && b + d < 1.0f) {
        mEdgeConstraints = {a, b, c, d};
    }
}

// Maps the current distance to 0 at the first, farthest level and 1 at the last, nearest one, held
// at those ends outside the range. With the default levels of 56 to 10, a distance of 33 gives 1 -
// 23 / 46 = 0.5.
float cQVCameraSmoothKivos1Controller::Zoom() const {
    // Also keeps the division below from a zero span when the first and last distances are equal.
    if (mZoomDistances.empty() || mZoomDistances.front() == mZoomDistances.back()) {
        return 1.0f;
    }
    const float first = mZoomDistances.front();
    const float last = mZoomDistances.back();
    const float distance = mDistance.Current();
    if (distance > first) {
        return 0.0f;
    }
    if (distance < last) {
        return 1.0f;
    }
    return 1.0f - (distance - last) / std::fabs(first - last);
}

// On false the two outputs are left unwritten, so check the result before using them.
bool cQVCameraSmoothKivos1Controller::ZoomRange(float* nearest, float* farthest) const {
    if (mZoomDistances.empty()) {
        return false;
    }
    *nearest = mZoomDistances.back();
    *farthest = mZoomDistances.front();
    return true;
}

// The Desired getters return a ramp's target and the Current getters its value on the way there;
// the two differ while the camera is moving.
cVector3f cQVCameraSmoothKivos1Controller::DesiredSubject() const {
    return mCOI.Target();
}

cVector3f cQVCameraSmoothKivos1Controller::CurrentSubject() const {
    return mCOI.Current();
}

float cQVCameraSmoothKivos1Controller::DesiredHeading() const {
    return mHeading.Target();
}

float cQVCameraSmoothKivos1Controller::CurrentHeading() const {
    return mHeading.Current();
}

float cQVCameraSmoothKivos1Controller::CurrentDistance() const {
    return mDistance.Current();
}

float cQVCameraSmoothKivos1Controller::CurrentNearClip() const {
    return mNearClip.Current();
}

float cQVCameraSmoothKivos1Controller::CurrentFarClip() const {
    return mFarClip.Current();
}

// Moves only the target; the current centre is left to the ramp.
void cQVCameraSmoothKivos1Controller::SetBoundedCOIPosition(const cVector3f& position) {
    mCOI.SetTarget(position);
}

// Covers the seven view ramps only; StopKeyboardMotion deals with the keyboard ones.
void cQVCameraSmoothKivos1Controller::StopMotion() {
    mHeading.Stop();
    mDistance.Stop();
    mNearClip.Stop();
    mFarClip.Stop();
    mFOV.Stop();
    mPitchBlend.Stop();
    mCOI.Stop();
}

void cQVCameraSmoothKivos1Controller::ConstrainSubjectHeight() {}

// ---- Saved positions ----

void cQVCameraSmoothKivos1Controller::SaveCameraPosition(int32_t slot) {
    // Tested while still signed, since a negative slot would turn into a huge index once converted
    // to size_t.
    if (slot < 0 || slot >= static_cast<int32_t>(kSavedPositionCount)) {
        return;
    }
    tSavedCameraPosition& saved = mSavedPositions[static_cast<size_t>(slot)];
    saved.mValid = true;
    saved.mZoomLevel = static_cast<int32_t>(mZoomLevel);
    saved.mContinuousZoom = mContinuousZoom;
    // The ramps are saved by their current values, so a save in the middle of a move records the
    // view at that instant and not where it was heading.
    saved.mDistance = mDistance.Current();
    saved.mOrientationIndex = static_cast<int32_t>(mOrientationIndex);
    saved.mFreeHeading = mFreeHeading;
    saved.mHeading = mHeading.Current();
    saved.mNearClip = mNearClip.Current();
    saved.mFarClip = mFarClip.Current();
    saved.mFOV = mFOV.Current();
    saved.mPitchBlend = mPitchBlend.Current();
    saved.mCOI = mCOI.Current();
    // Sent after the slot is filled, so a listener that reads it finds the new position.
    // GetSavedCamera saves too, and so sends this as well.
    if (cIVXMessageServer2* server = KJ::MS2()) {
        cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
        message->SetType(kPositionSavedMessage);
        server->MessageSend(message);
    }
}

// Sets targets and not current values, so the view travels to the saved position. An invalid slot
// number or a slot never saved changes nothing.
void cQVCameraSmoothKivos1Controller::RestoreCameraPosition(int32_t slot) {
    if (slot < 0 || slot >= static_cast<int32_t>(kSavedPositionCount) ||
        !mSavedPositions[static_cast<size_t>(slot)].mValid) {
        return;
    }
    // A copy: the slot may be refreshed by what follows.
    const tSavedCameraPosition saved = mSavedPositions[static_cast<size_t>(slot)];
    // Clears mContinuousZoom, which is why the saved flag is put back after it; mFreeHeading below
    // follows SetCurrentDiscreteOrientation for the same reason. The level is clamped again, so a
    // saved level 4 becomes 2 if the list now has three entries.
    SetCurrentZoomLevel(static_cast<uint32_t>(saved.mZoomLevel));
    mContinuousZoom = saved.mContinuousZoom;
    // The zoom levels may have changed since the save, so the distance is constrained again, and
    // the one result serves both the continuous distance and the ramp's target.
    const float distance = ConstrainDistanceAlongCurve(saved.mDistance);
    mContinuousDistance = distance;
    SetCurrentDiscreteOrientation(static_cast<uint32_t>(saved.mOrientationIndex));
    mFreeHeading = saved.mFreeHeading;
    mHeading.SetTarget(QVWrapAngle(saved.mHeading));
    mNearClip.SetTarget(saved.mNearClip);
    mFarClip.SetTarget(saved.mFarClip);
    mFOV.SetTarget(saved.mFOV);
    mPitchBlend.SetTarget(saved.mPitchBlend);
    mDistance.SetTarget(distance);
    SetBoundedCOIPosition(saved.mCOI);
    // A restored position ends tracking, which also forgets the tracked node.
    SetTracking(false);
}

// Overwrites slot 0 with the present view before returning it, so whatever was saved there is
// lost. The result refers to the slot itself and changes with the next save into it; copy it to
// keep it.
const tSavedCameraPosition& cQVCameraSmoothKivos1Controller::GetSavedCamera() {
    SaveCameraPosition(0);
    return mSavedPositions[0];
}

// Replaces slot 0 even when the given position is not marked valid; in that case
// RestoreCameraPosition returns early and the camera stays put.
void cQVCameraSmoothKivos1Controller::SetSavedCamera(const tSavedCameraPosition& position) {
    mSavedPositions[0] = position;
    RestoreCameraPosition(0);
}

cIVXUnknown* VXCOM_CreatecQVCameraSmoothKivos1Controller() {
    // The cast names the base through which the new object is handed out as cIVXUnknown.
    return static_cast<nVXEvent::cIAbstractBehaviorType*>(new cQVCameraSmoothKivos1Controller());
}

uint32_t VXCOM_cQVCameraSmoothKivos1ControllerCLSID() {
    return cQVCameraSmoothKivos1Controller::kCLSID;
}
