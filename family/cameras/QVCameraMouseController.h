#pragma once

#include <cstddef>
#include <cstdint>

#include "event/VXAttributeInfo.h"
#include "event/VXInputDeviceMap.h"
#include "event/VXSharedAttributes.h"
#include "family/cameras/QVCameraGenericControllerBase.h"
#include "numerics/VXLerpQuantity.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"

// The camera of the script's type "Mouse" (class id 0x8AF06940): the viewer looks at an object position
// from a heading, a pitch and an offset, changed by mouse drags. The left button rotates, Shift and the
// left button or the wheel zoom, Control and the left button or the middle button translate. A new update
// target frames the whole scene of that viewer.
//
// Angles are in half-turns: a value v means v x pi radians. The offset is in the camera's rotated frame:
// y the distance in front of the camera, x sideways, z upward. Drags change heading, pitch and offset at
// once; the object position eases toward its target on each Update. Main thread only.
class cQVCameraMouseController : public cQVCameraGenericController {
public:
    static constexpr uint32_t kCLSID = 0x8AF06940;
    // Pixels of drag for half a turn, or for four units of movement or zoom.
    static constexpr double kPixelsPerHalfTurn = 400.0;

    // The generic controller's attributes, the six drag requests and the canvas's mouse event, which the
    // controller receives (flags 4) and handles as every behaviour type does.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cIQVCameraGenericController> {
    public:
        VX_EVENT_ATTRIBUTE(StartRotMovement, nVXEvent::nAttributes::kStartRotMovement);
        VX_EVENT_ATTRIBUTE(ContinueRotMovement, nVXEvent::nAttributes::kContinueRotMovement);
        VX_EVENT_ATTRIBUTE(StartTransMovement, nVXEvent::nAttributes::kStartTransMovement);
        VX_EVENT_ATTRIBUTE(ContinueTransMovement, nVXEvent::nAttributes::kContinueTransMovement);
        VX_EVENT_ATTRIBUTE(StartZoomMovement, nVXEvent::nAttributes::kStartZoomMovement);
        VX_EVENT_ATTRIBUTE(ContinueZoomMovement, nVXEvent::nAttributes::kContinueZoomMovement);
        VX_EVENT_ATTRIBUTE(MouseEvent, nVXEvent::WithFlags(nVXEvent::nAttributes::kMouseEvent,
                                                           nVXEvent::cAttributeInfo::kFlowIn));
    };

    // Heading 1.275 and pitch 0.145 (Reset), field of view 60 degrees, clips 1 and 100; offset, drag
    // start and centre of interest zero.
    cQVCameraMouseController();

    // Heading 1.275, pitch 0.145, and the object position eases with period 5 and minimum change 0.01.
    // The offset, the positions, the field of view and the clips stay.
    void Reset() override;
    // The named parameters, and the first near and far clip when the definition gives them.
    void SetCameraSpec(const cQVCameraSpec& definition) override;
    // Frames the scene of the viewer's composition tree: the object target becomes the centre of its
    // geometry's box, the offset 1.2 box diagonals, pitch 35 and heading 205 degrees. A scene without
    // geometry, or whose box is not finite, counts as a unit box at the origin. Null changes nothing.
    void OnUpdateTargetSet(nVXSceneGraph::cIViewerRefNode* target) override;
    // Eases the object position, places a viewer that has views (view 0 gets the field of view and the
    // clips) and sends ViewerUpdated.
    void Update(uint32_t elapsedMilliseconds, nVXSceneGraph::cIViewerRefNode* target) override;
    // The twelve drag and wheel gestures.
    void FillDeviceMap(nVXEvent::cIInputDeviceMap& map) const override;
    // The drag requests; a body that is not a 2D position is refused (false). Others go to the base.
    bool HandleRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override;
    uint32_t NumAttributes() const override;
    nVXEvent::tAttributeIDSequence AttributeIDs() const override;
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override;

    // The target the object position eases toward; the first target ever given is taken at once.
    virtual void SetDesiredObjectPosition(const nVXNumerics::cVector3f& position);
    // Jumps: the current value and the target both.
    virtual void SetObjectPosition(const nVXNumerics::cVector3f& position);
    // Puts the camera at `relative` from the object position, looking at it, with `baseOffset` added to
    // the offset (its y lengthened by the distance). Also the start of the next drag.
    virtual void SetStartPosition(const nVXNumerics::cVector3f& relative,
                                  const nVXNumerics::cVector3f& baseOffset);
    virtual nVXNumerics::cVector3f ObjectPosition() const;
    virtual void SetCOI(const nVXNumerics::cVector3f& centre);
    virtual void SetCOIOffset(const nVXNumerics::cVector3f& offset);

    // One gesture of the device map: a button state, a phase and modifiers to a request, with the scale
    // of the position it carries.
    struct cMouseMapping {
        nVXEvent::cIInputDeviceMap::tMouseState state;
        nVXEvent::cIInputDeviceMap::tMouseAction action;
        nVXEvent::cIInputDeviceMap::tKeyModifier modifier;
        float scale;
        uint32_t attribute;
    };
    static void AddMouseMappings(nVXEvent::cIInputDeviceMap& map, const cMouseMapping* mappings,
                                 size_t count);

    // Read-outs of the camera's state.
    float Heading() const { return mHeading; }
    float Pitch() const { return mPitch; }
    const nVXNumerics::cVector3f& COI() const { return mCOI; }
    const nVXNumerics::cVector3f& COIOffset() const { return mCOIOffset; }
    float FieldOfViewDegrees() const { return mFOVDegrees; }
    float NearClip() const { return mNearClip; }
    float FarClip() const { return mFarClip; }
    const nVXNumerics::cVector3LerpQuantity& ObjectPositionLerp() const { return mObjectPosition; }

protected:
    ~cQVCameraMouseController() override;

    // The position of a drag request's body; false when the body is not a 2D position.
    static bool DragPosition(const nVXEvent::cIEventHeader& body, nVXNumerics::cVector2i* position);
    // (now - start) / 400, the difference as a signed integer, divided in double precision.
    static float DragFraction(int32_t now, int32_t start);

    nVXNumerics::cVector3f mCOI;
    nVXNumerics::cVector3f mCOIOffset;
    nVXNumerics::cVector2i mDragStartPosition;
    nVXNumerics::cVector3LerpQuantity mObjectPosition;
    // Set by the first target: until then a target is taken at once.
    bool mObjectPositionSet = false;
    float mHeading = 0.0f;
    float mPitch = 0.0f;
    float mDragStartHeading = 0.0f;
    float mDragStartPitch = 0.0f;
    nVXNumerics::cVector3f mDragStartOffset;
    float mFOVDegrees = 60.0f;
    float mNearClip = 1.0f;
    float mFarClip = 100.0f;
};

cIVXUnknown* VXCOM_CreatecQVCameraMouseController();
uint32_t VXCOM_cQVCameraMouseControllerCLSID();
