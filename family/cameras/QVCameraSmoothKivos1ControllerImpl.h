#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "family/cameras/QVCameraGenericControllerBase.h"
#include "family/cameras/QVCameraSmoothKivos1Controller.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage.h"
#include "numerics/VXLerpQuantity.h"
#include "text/KJString.h"

class cIQVEffectsManager;

namespace nVXSceneGraph {
class cIShapeRefNode;
} // namespace nVXSceneGraph

// A smoothed camera quantity: the numerics library's lerp and whether it was ever given a target. The first
// target also becomes the current value, so a quantity starts where it is first aimed instead of gliding in
// from zero.
template <class Value, class Traits> struct cQVCameraLerp {
    nVXNumerics::cLerpQuantity<Value, Traits> mLerp;
    bool mHasValue = false;

    void SetTarget(const Value& target) {
        mLerp.mTarget = target;
        if (!mHasValue) {
            mLerp.mValue = target;
            mHasValue = true;
        }
    }
    void SetCurrent(const Value& value) { mLerp.mValue = value; }
    // Period in 50-millisecond units and the minimum step (its square is kept beside it).
    void SetPeriod(uint32_t period) { mLerp.mDuration = period; }
    void SetMinimumChange(float change) {
        mLerp.mMinimumStep = change;
        mLerp.mMinimumSquaredStep = change * change;
    }
    void Setup(uint32_t period, float change) {
        SetPeriod(period);
        SetMinimumChange(change);
    }
    // The current value takes the target.
    void Stop() { mLerp.mValue = mLerp.mTarget; }
    void Advance(uint32_t elapsed) { mLerp.Update(elapsed); }
    const Value& Current() const { return mLerp.mValue; }
    const Value& Target() const { return mLerp.mTarget; }
};

using cQVCameraScalarLerp = cQVCameraLerp<float, nVXNumerics::cScalarLerpTraits>;
using cQVCameraAngleLerp = cQVCameraLerp<float, nVXNumerics::cAngleLerpTraits>;
using cQVCameraVectorLerp = cQVCameraLerp<nVXNumerics::cVector3f, nVXNumerics::cVector3LerpTraits>;

// The smooth camera controller (class 0x0AF75334). Besides the controller interfaces it is a first-generation
// message target for the modal-window messages, and answers 0x4DDFFA06 with itself, so that one controller
// can take over another's state. The constructor leaves it inert: Init resets it to the defaults.
//
// Holds references on the subject, the tracked node, the COI marker and the effects manager. Main thread
// only.
class cQVCameraSmoothKivos1Controller : public cQVCameraGenericController,
                                        public virtual cIQVCameraSmoothKivos1Controller,
                                        public cIVXMessageTarget {
    using tBase = cQVCameraGenericController;

public:
    static constexpr uint32_t kCLSID = 0x0AF75334;
    // The object itself, as this class.
    static constexpr uint32_t kSelfIID = 0x4DDFFA06;
    static constexpr uint32_t kSavedPositionCount = 7;
    // The messages a modal window's start and end send on the first-generation server.
    static constexpr uint32_t kModalStartMessage = 0x62BA7B42;
    static constexpr uint32_t kModalEndMessage = 0x62BA7B43;
    // Posted whenever the controller moves the viewer.
    static constexpr uint32_t kCameraMovedMessage = 0xAD07F2CE;

    cQVCameraSmoothKivos1Controller();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Generic controller operations.
    bool Init() override;
    bool Shutdown() override;
    void Reset() override;
    void SetCameraSpec(const cQVCameraSpec& definition) override;
    void SetActive(bool active, nVXSceneGraph::cIViewerRefNode* target) override;
    // Whatever the argument, stops the keyboard motion.
    void SetFocus(bool focus) override;
    void OnUpdateTargetSet(nVXSceneGraph::cIViewerRefNode* target) override;
    void Update(uint32_t elapsedMilliseconds, nVXSceneGraph::cIViewerRefNode* target) override;
    float FOV() const override;
    // The requests of the attribute map; a body of another type than the request's is refused (false).
    // Declared requests the camera does not act on, and unknown ones, go to the generic controller (false).
    bool HandleRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override;
    uint32_t NumAttributes() const override;
    nVXEvent::tAttributeIDSequence AttributeIDs() const override;
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override;
    // The zoom, heading and arrow keys, the digits 4 to 9 and the wheel for every modifier (in place of the
    // generic controller's bindings).
    void FillDeviceMap(nVXEvent::cIInputDeviceMap& map) const override;
    // The camera state: 64 zero bytes, version 4, the seven slots (slot 0 refreshed with the current
    // camera first). False when the stream refuses a write.
    bool SaveToStream(cIVXOStream& stream) override;
    // Versions 1 to 4. A slot is stored only once it is read whole with finite values; a stream that ends
    // early or holds such a slot leaves that slot and the later ones as they were, moves no camera and
    // answers false.
    bool LoadFromStream(cIVXIStream& stream) override;
    // The accelerator messages: zoom and position keys become requests to the camera, the others ramp the
    // keyboard motion. True for every message.
    bool DoMessage(cIVXMessage2* message) override;

    // The smooth controller's interface.
    void SetTracking(bool tracking) override;
    void SetAdjustableCameraPitch(bool adjustable) override;
    void SetSubject(nVXSceneGraph::cICompositionTreeNode* subject, const char* tag, int32_t depth) override;
    void SetSubjectOffset(const nVXNumerics::cVector3f& offset) override;
    void SetZoomLevels(const std::vector<float>& distances, const std::vector<float>& fovs) override;
    void SetCurrentZoomLevel(uint32_t level) override;
    void SetClipPlanes(const std::vector<float>& nearClips, const std::vector<float>& farClips) override;
    void SetPitchAngles(const std::vector<float>& minimumPitches,
                        const std::vector<float>& maximumPitches) override;
    void SetViewSlope(float slope) override;
    void SetWheelScaling(float scaling) override;
    void SetOrientations(const std::vector<float>& headings) override;
    void SetCurrentDiscreteOrientation(uint32_t index) override;
    void SetZoomDuration(uint32_t periods) override;
    void SetSpinDuration(uint32_t periods) override;
    void SetEdgeConstraints(float a, float b, float c, float d) override;
    void MatchThisControllerWith(const nVXSceneGraph::cIViewerRefNode& viewer) override;
    bool Tracking() const override;
    bool AdjustableCameraPitch() const override;
    float Zoom() const override;
    bool ZoomRange(float* nearest, float* farthest) const override;
    uint32_t NumZoomLevels() const override;
    nVXNumerics::cVector3f DesiredSubject() const override;
    nVXNumerics::cVector3f CurrentSubject() const override;
    float DesiredHeading() const override;
    float CurrentHeading() const override;
    float CurrentDistance() const override;
    float CurrentNearClip() const override;
    float CurrentFarClip() const override;
    void TransformCameraViewer(nVXSceneGraph::cIViewerRefNode* viewer, const nVXNumerics::cVector3f& position,
                               const nVXNumerics::cQuaternionf& orientation) override;
    const tSavedCameraPosition& GetSavedCamera() override;
    void SetSavedCamera(const tSavedCameraPosition& position) override;

    // The first-generation modal-window messages: a modal window blocks keyboard motion while it is open.
    bool DoMessage(cVXMessage& message) override;
    // Sets the COI target; the place where a derived controller bounds the COI.
    virtual void SetBoundedCOIPosition(const nVXNumerics::cVector3f& position);
    // Moves the COI target by the subject velocity, or holds it.
    virtual void UpdateSubjectMotion(uint32_t elapsedMilliseconds, nVXSceneGraph::cIViewerRefNode* target);
    // Every camera quantity takes its target; the keyboard ramps are left alone.
    virtual void StopMotion();
    // Slots 0 to 6; other numbers do nothing.
    virtual void SaveCameraPosition(int32_t slot);
    virtual void RestoreCameraPosition(int32_t slot);
    // Copies another smooth controller's camera state (not its level, heading index, flags or tables);
    // nothing happens when the other is not of this class.
    virtual void MatchThisControllerWith(const cIQVCameraSmoothKivos1Controller& other);
    // The zoom levels around the distance and the blend t between them; (0, 0, 0) with fewer than two.
    virtual void ZoomInterpolationParamsFromDistanceAlongCurve(uint32_t* lower, uint32_t* upper, float* blend,
                                                               float distance) const;
    // The distance clamped to [nearest, farthest] level.
    virtual float ConstrainDistanceAlongCurve(float distance) const;
    // Called every update before the quantities advance; does nothing here.
    virtual void ConstrainSubjectHeight();
    // The camera's place on the curve at that distance, from the current values or the targets.
    virtual void ViewerPositionAndOrientationFromDistanceAlongCurve(nVXNumerics::cVector3f* position,
                                                                    nVXNumerics::cQuaternionf* orientation,
                                                                    float distance, bool useCurrent) const;

    // Read access for the controller's own requests and its tests.
    uint32_t ZoomLevel() const { return mZoomLevel; }
    uint32_t OrientationIndex() const { return mOrientationIndex; }
    const std::vector<float>& ZoomDistances() const { return mZoomDistances; }
    const std::vector<float>& ZoomFOVs() const { return mFOVs; }
    const std::vector<float>& Orientations() const { return mOrientations; }
    const std::vector<float>& NearClips() const { return mNearClips; }
    const std::vector<float>& FarClips() const { return mFarClips; }
    const std::vector<float>& MinPitches() const { return mMinPitches; }
    const std::vector<float>& MaxPitches() const { return mMaxPitches; }
    const std::vector<float>& EdgeConstraints() const { return mEdgeConstraints; }
    float ViewSlope() const { return mViewSlope; }
    float WheelScaling() const { return mWheelScaling; }
    float DeadZone() const { return mDeadZone; }
    bool ContinuousZoom() const { return mContinuousZoom; }
    bool FreeHeading() const { return mFreeHeading; }
    bool ModalBlock() const { return mModalBlock; }
    float PitchBlend() const { return mPitchBlend.Current(); }
    const tSavedCameraPosition& SavedPosition(uint32_t slot) const { return mSavedPositions[slot]; }
    cIQVEffectsManager* EffectsManager() const { return mEffectsManager; }
    nVXSceneGraph::cIShapeRefNode* COIMarker() const { return mCOIMarker; }
    nVXSceneGraph::cICompositionTreeNode* TrackedNode() const { return mTrackedNode; }
    // The ten smoothed quantities, for the requests that ramp or retune them.
    cQVCameraAngleLerp& HeadingLerp() { return mHeading; }
    cQVCameraScalarLerp& DistanceLerp() { return mDistance; }
    cQVCameraScalarLerp& NearClipLerp() { return mNearClip; }
    cQVCameraScalarLerp& FarClipLerp() { return mFarClip; }
    cQVCameraScalarLerp& FOVLerp() { return mFOV; }
    cQVCameraScalarLerp& PitchBlendLerp() { return mPitchBlend; }
    cQVCameraVectorLerp& COILerp() { return mCOI; }
    cQVCameraScalarLerp& KeyRotationLerp() { return mKeyRotation; }
    cQVCameraScalarLerp& KeyZoomLerp() { return mKeyZoom; }
    cQVCameraVectorLerp& KeyTranslationLerp() { return mKeyTranslation; }
    float KeyRotationSpeed() const { return mKeyRotationSpeed; }
    float KeyZoomSpeed() const { return mKeyZoomSpeed; }
    float KeyZoomScale() const { return mKeyZoomScale; }
    float KeyTranslationSpeed() const { return mKeyTranslationSpeed; }
    float RepeatAcceleration() const { return mRepeatAcceleration; }
    int32_t ZoomDragLast() const { return mZoomDragLast; }
    float HeadingOffset() const { return mHeadingOffset; }
    float ContinuousDistance() const { return mContinuousDistance; }
    const nVXNumerics::cVector3f& SubjectVelocity() const { return mSubjectVelocity; }
    const nVXNumerics::cQuaternionf& ExtraOrientation() const { return mExtraOrientation; }
    bool LoadedFromStream() const { return mLoadedFromStream; }

protected:
    ~cQVCameraSmoothKivos1Controller() override;

private:
    // The keyboard ramps and the subject velocity to rest.
    void StopKeyboardMotion();
    // Step 2 of the update: the held rotation, zoom and translation keys as requests to the camera.
    void UpdateKeyboardMotion(uint32_t elapsedMilliseconds);
    // The request handlers that need more than a line; all answer true.
    bool MoveToRelative(const nVXNumerics::cVector3f& move);
    bool MoveAlongAxis(float amount, bool secondAxis);
    void ContinueZoomMovement(int32_t y);
    void ContinueRotMovement(int32_t x, int32_t y);
    // The heading target, taking a first target unwrapped as the current value.
    void SetHeadingTarget(float heading);
    // A slot read from a state stream brought within the controller's tables.
    void MakeSlotConsistent(tSavedCameraPosition* slot) const;
    bool LoadOlderFormat(cIVXIStream& stream, uint8_t version);
    // mOrientationIndex wrapped into the heading list, as SetCurrentDiscreteOrientation does.
    void WrapOrientationIndex();
    // The distance of the current zoom level, or the free distance in continuous zoom.
    float ZoomTargetDistance() const;
    // Step 5 of the update: follows the subject's bone when it leaves the dead zone.
    void TrackSubject(nVXSceneGraph::cIViewerRefNode* viewer);
    // Replaces targets (and values) that are not finite by the last finite values.
    void KeepFiniteCameraState();
    // The COI marker out of the scene it was put in.
    void DetachCOIMarker();
    void BuildCOIMarker(nVXSceneGraph::cIViewerRefNode* viewer);

    std::vector<float> mEdgeConstraints;
    uint32_t mZoomLevel = 0;
    float mContinuousDistance = 0.0f;
    std::vector<float> mZoomDistances;
    std::vector<float> mNearClips;
    std::vector<float> mFarClips;
    std::vector<float> mMinPitches;
    std::vector<float> mMaxPitches;
    float mViewSlope = 0.0f;
    float mWheelScaling = 0.0f;
    cQVCameraAngleLerp mHeading;
    cQVCameraScalarLerp mDistance;
    cQVCameraScalarLerp mNearClip;
    cQVCameraScalarLerp mFarClip;
    cQVCameraScalarLerp mFOV;
    cQVCameraScalarLerp mPitchBlend;
    cQVCameraVectorLerp mCOI;
    cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> mCOIMarker;
    std::vector<float> mFOVs;
    std::vector<float> mOrientations;
    uint32_t mOrientationIndex = 0;
    nVXNumerics::cVector3f mSubjectVelocity{0.0f};
    uint32_t mZoomDuration = 0;
    float mRepeatAcceleration = 0.0f;
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> mSubject;
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> mTrackedNode;
    cKJString mSubjectTag;
    int32_t mSubjectTagDepth = 0;
    nVXNumerics::cVector3f mSubjectOffset{0.0f};
    nVXNumerics::cQuaternionf mExtraOrientation{nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)};
    float mHeadingOffset = 0.0f;
    bool mContinuousZoom = false;
    bool mFreeHeading = false;
    bool mTracking = false;
    bool mLoadedFromStream = false;
    bool mAdjustablePitch = true;
    bool mModalBlock = false;
    int32_t mZoomDragLast = 0;
    cQVCameraScalarLerp mKeyRotation;
    cQVCameraScalarLerp mKeyZoom;
    cQVCameraVectorLerp mKeyTranslation;
    float mKeyRotationSpeed = 0.0f;
    float mKeyZoomSpeed = 0.0f;
    float mKeyZoomScale = 0.0f;
    float mKeyTranslationSpeed = 0.0f;
    std::array<tSavedCameraPosition, kSavedPositionCount> mSavedPositions{};
    cKJAutoRefCount<cIQVEffectsManager> mEffectsManager;
    float mDeadZone = 0.0f;

    // The last finite COI, distance and heading an update ended with; what a non-finite target falls back to.
    nVXNumerics::cVector3f mLastFiniteCOI{0.0f};
    float mLastFiniteDistance = 0.0f;
    float mLastFiniteHeading = 0.0f;
};

cIVXUnknown* VXCOM_CreatecQVCameraSmoothKivos1Controller();
uint32_t VXCOM_cQVCameraSmoothKivos1ControllerCLSID();
