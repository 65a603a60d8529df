#pragma once

#include <cstdint>
#include <vector>

#include "family/cameras/QVCameraGenericController.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"

namespace nVXSceneGraph {
class cICompositionTreeNode;
class cIViewerRefNode;
} // namespace nVXSceneGraph

// One saved camera position of the smooth camera. Slot 0 of the controller is the exchange slot (the
// current camera when it is handed out or taken in); slots 1 to 6 are the user's positions.
struct tSavedCameraPosition {
    bool mValid = false;
    int32_t mZoomLevel = 0;
    bool mContinuousZoom = false;
    float mDistance = 0.0f;
    int32_t mOrientationIndex = 0;
    bool mFreeHeading = false;
    // Radians.
    float mHeading = 0.0f;
    float mNearClip = 0.0f;
    float mFarClip = 0.0f;
    // Radians.
    float mFOV = 0.0f;
    float mPitchBlend = 0.0f;
    nVXNumerics::cVector3f mCOI{0.0f};
    // Carried through the state stream, not interpreted.
    int32_t mReserved1 = -1;
    int32_t mReserved2 = -1;
};

// The editor's main camera: it circles a centre of interest (COI) on a zoom curve whose levels each give a
// distance, clip planes, a field of view and a pitch range; its heading snaps to a list of discrete
// headings or turns freely; every quantity glides to its target over periods of 50 milliseconds. It can
// follow a subject's bone with a dead zone on screen and take over another camera without a jump.
//
// Lists are copied in. Angles are radians unless a setter says degrees. Node pointers are borrowed by the
// caller; SetSubject holds a reference. Main thread only.
//
// The requests beyond the generic controller's: Axis1, Axis2 and Axis7 carry a nVXEvent::cScalarEventFloat,
// the drag requests a nVXEvent::cVector2iEvent (a position), EndRotMovement, ZoomInMax and ZoomOutMax none,
// and the three position requests a nVXEvent::cScalarEventUint32 (the key code of a digit 4 to 9).
class cIQVCameraSmoothKivos1Controller : public virtual cIQVCameraGenericController {
public:
    static constexpr uint32_t kIID = 0xEAF75329;

    // The generic controller's attributes and the fifteen requests of the smooth camera.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cIQVCameraGenericController> {
    public:
        VX_EVENT_ATTRIBUTE(Axis1, nVXEvent::nAttributes::kAxis1);
        VX_EVENT_ATTRIBUTE(Axis2, nVXEvent::nAttributes::kAxis2);
        VX_EVENT_ATTRIBUTE(Axis7, nVXEvent::nAttributes::kAxis7);
        VX_EVENT_ATTRIBUTE(StartTransMovement, nVXEvent::nAttributes::kStartTransMovement);
        VX_EVENT_ATTRIBUTE(ContinueTransMovement, nVXEvent::nAttributes::kContinueTransMovement);
        VX_EVENT_ATTRIBUTE(StartZoomMovement, nVXEvent::nAttributes::kStartZoomMovement);
        VX_EVENT_ATTRIBUTE(ContinueZoomMovement, nVXEvent::nAttributes::kContinueZoomMovement);
        VX_EVENT_ATTRIBUTE(StartRotMovement, nVXEvent::nAttributes::kStartRotMovement);
        VX_EVENT_ATTRIBUTE(ContinueRotMovement, nVXEvent::nAttributes::kContinueRotMovement);
        VX_EVENT_ATTRIBUTE(EndRotMovement, nVXEvent::nAttributes::kEndRotMovement);
        VX_EVENT_ATTRIBUTE(ZoomInMax, nVXEvent::nAttributes::kZoomInMax);
        VX_EVENT_ATTRIBUTE(ZoomOutMax, nVXEvent::nAttributes::kZoomOutMax);
        VX_EVENT_ATTRIBUTE(SavePosition, nVXEvent::nAttributes::kSavePosition);
        VX_EVENT_ATTRIBUTE(RestorePosition, nVXEvent::nAttributes::kRestorePosition);
        VX_EVENT_ATTRIBUTE(RestorePositionWithoutInterpolation,
                           nVXEvent::nAttributes::kRestorePositionWithoutInterpolation);
    };

    // Off also forgets the tracked node, so the next tracking searches the subject again.
    virtual void SetTracking(bool tracking) = 0;
    // With an adjustable pitch the pitch follows the zoom levels' pitch ranges, else the view slope.
    virtual void SetAdjustableCameraPitch(bool adjustable) = 0;
    // The node to follow (null for none), the bone tag to find in it (null for none) and the search depth.
    virtual void SetSubject(nVXSceneGraph::cICompositionTreeNode* subject, const char* tag,
                            int32_t depth) = 0;
    // The tracked point minus the COI.
    virtual void SetSubjectOffset(const nVXNumerics::cVector3f& offset) = 0;
    // The distance of each zoom level, farthest first, and a field of view per level. An empty distance
    // list changes nothing, so the curve always has a level.
    virtual void SetZoomLevels(const std::vector<float>& distances, const std::vector<float>& fovs) = 0;
    // Read as signed, a negative level becomes 0 and one past the last becomes the last; ends continuous
    // zoom.
    virtual void SetCurrentZoomLevel(uint32_t level) = 0;
    virtual void SetClipPlanes(const std::vector<float>& nearClips, const std::vector<float>& farClips) = 0;
    // Degrees, one maximum per minimum; stored in radians.
    virtual void SetPitchAngles(const std::vector<float>& minimumPitches,
                                const std::vector<float>& maximumPitches) = 0;
    // Height over horizontal distance when the pitch is not adjustable.
    virtual void SetViewSlope(float slope) = 0;
    virtual void SetWheelScaling(float scaling) = 0;
    virtual void SetOrientations(const std::vector<float>& headings) = 0;
    // Wrapped into the heading list (read as signed); ends free heading.
    virtual void SetCurrentDiscreteOrientation(uint32_t index) = 0;
    // In 50-millisecond periods: the glide of distance and clips, and of the heading.
    virtual void SetZoomDuration(uint32_t periods) = 0;
    virtual void SetSpinDuration(uint32_t periods) = 0;
    // Stored only when a + c < 1 and b + d < 1.
    virtual void SetEdgeConstraints(float a, float b, float c, float d) = 0;
    // Sets the state so that the zoom curve reproduces the viewer's current camera (view 0).
    virtual void MatchThisControllerWith(const nVXSceneGraph::cIViewerRefNode& viewer) = 0;
    virtual bool Tracking() const = 0;
    virtual bool AdjustableCameraPitch() const = 0;
    // 0 at or beyond the farthest level, 1 at or within the nearest.
    virtual float Zoom() const = 0;
    // The nearest and farthest distances; false, storing nothing, without zoom levels.
    virtual bool ZoomRange(float* nearest, float* farthest) const = 0;
    virtual uint32_t NumZoomLevels() const = 0;
    // The COI target and the current COI.
    virtual nVXNumerics::cVector3f DesiredSubject() const = 0;
    virtual nVXNumerics::cVector3f CurrentSubject() const = 0;
    virtual float DesiredHeading() const = 0;
    virtual float CurrentHeading() const = 0;
    virtual float CurrentDistance() const = 0;
    virtual float CurrentNearClip() const = 0;
    virtual float CurrentFarClip() const = 0;
    // Stores the placement as the controller's translation and orientation; a given viewer whose transform
    // differs gets it, and the camera-moved message (0xAD07F2CE) is posted.
    virtual void TransformCameraViewer(nVXSceneGraph::cIViewerRefNode* viewer,
                                       const nVXNumerics::cVector3f& position,
                                       const nVXNumerics::cQuaternionf& orientation) = 0;
    // Slot 0 refreshed with the current camera; valid as long as the controller lives.
    virtual const tSavedCameraPosition& GetSavedCamera() = 0;
    // Slot 0 becomes the position, and the camera glides to it.
    virtual void SetSavedCamera(const tSavedCameraPosition& position) = 0;

protected:
    ~cIQVCameraSmoothKivos1Controller() = default;
};
