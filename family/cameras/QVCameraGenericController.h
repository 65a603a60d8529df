#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "framework/VXMessage2.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"

class cIVXIStream;
class cIVXOStream;
class cQVCameraControllerManager;
class cQVCameraSpec;

namespace nVXEvent {
class cIInputDeviceMap;
} // namespace nVXEvent

namespace nVXSceneGraph {
class cIViewerRefNode;
} // namespace nVXSceneGraph

// A camera controller of the camera controller manager. While it is the manager's current controller it
// moves the manager's viewer node (the update target), driven by the elapsed time and by the camera
// requests that the input device map sends it; every update ends with one ViewerUpdated notification.
//
// The behaviour-type part is a virtual base, so that a controller class that also implements an interface
// extending this one has one behaviour object, one reference count and one identity for the connection
// manager.
//
// The request bodies: MoveTo, MoveToImmediateAndStopMotion and MoveToRelative carry a
// nVXEvent::cVector3fEvent (a position), Orient and OrientRelative a nVXEvent::cVector4fEvent (a quaternion
// x, y, z, w), StartHeadingRelative and ContHeadingRelative a nVXEvent::cScalarEventFloat; the others carry
// none (nVXEvent::cNullEvent).
class cIQVCameraGenericController : public virtual nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0xCAF06982;

    // The requests every controller receives and the update notification it sends and passes on.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(ZoomIn, nVXEvent::nAttributes::kZoomIn);
        VX_EVENT_ATTRIBUTE(ZoomOut, nVXEvent::nAttributes::kZoomOut);
        VX_EVENT_ATTRIBUTE(RotateLeft, nVXEvent::nAttributes::kRotateLeft);
        VX_EVENT_ATTRIBUTE(RotateRight, nVXEvent::nAttributes::kRotateRight);
        VX_EVENT_ATTRIBUTE(MoveTo, nVXEvent::nAttributes::kMoveTo);
        VX_EVENT_ATTRIBUTE(MoveToImmediateAndStopMotion,
                           nVXEvent::nAttributes::kMoveToImmediateAndStopMotion);
        VX_EVENT_ATTRIBUTE(MoveToRelative, nVXEvent::nAttributes::kMoveToRelative);
        VX_EVENT_ATTRIBUTE(Orient, nVXEvent::nAttributes::kOrient);
        VX_EVENT_ATTRIBUTE(OrientRelative, nVXEvent::nAttributes::kOrientRelative);
        VX_EVENT_ATTRIBUTE(StartHeadingRelative, nVXEvent::nAttributes::kStartHeadingRelative);
        VX_EVENT_ATTRIBUTE(ContHeadingRelative, nVXEvent::nAttributes::kContHeadingRelative);
        VX_EVENT_ATTRIBUTE(ViewerUpdated, nVXEvent::nAttributes::kViewerUpdated);
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // The manager that lists the controller; the controller holds a reference on it. Null drops it.
    virtual void SetManager(cQVCameraControllerManager* manager) = 0;
    virtual void SetName(const char* name) = 0;
    // Takes what the camera definition script says about this camera (its named parameters among it).
    virtual void SetCameraSpec(const cQVCameraSpec& definition) = 0;
    // Called when the controller becomes the current one (true) and when it stops being it. While active,
    // the controller receives the message types it listens to. The target may be null.
    virtual void SetActive(bool active, nVXSceneGraph::cIViewerRefNode* target) = 0;
    // Whether the application window is active; every controller hears it, current or not.
    virtual void SetFocus(bool focus) = 0;
    virtual void Reset() = 0;
    // The manager's update target changed; it may be null.
    virtual void OnUpdateTargetSet(nVXSceneGraph::cIViewerRefNode* target) = 0;
    // Advances by the elapsed milliseconds, moves the target (may be null) and sends ViewerUpdated.
    virtual void Update(uint32_t elapsedMilliseconds, nVXSceneGraph::cIViewerRefNode* target) = 0;
    // The controller's part of the camera state stream; false when it cannot be written or read.
    virtual bool SaveToStream(cIVXOStream& stream) = 0;
    virtual bool LoadFromStream(cIVXIStream& stream) = 0;
    // The name by which the manager finds the controller; borrowed, valid until the next SetName.
    virtual const char* Name() const = 0;
    // Binds the controller's keys and mouse gestures to its requests; the manager calls it with a new map
    // each time the controller becomes current.
    virtual void FillDeviceMap(nVXEvent::cIInputDeviceMap& map) const = 0;
    virtual nVXNumerics::cVector3f Translation() const = 0;
    virtual nVXNumerics::cQuaternionf Orientation() const = 0;
    // The named parameters of the camera definition; names match without regard to case. GetNamedParam
    // stores the value unless `value` is null; for an unknown name it returns false and stores nothing.
    virtual bool HasNamedParam(const char* name) const = 0;
    virtual bool GetNamedParam(const char* name, float* value) const = 0;
    virtual float FOV() const = 0;

protected:
    ~cIQVCameraGenericController() = default;
};

// What every controller class is: a camera controller and a receiver of second-generation messages (the
// accelerator messages it listens to while active). Both share the controller's one behaviour object.
class cGenericControllerV : public virtual cIQVCameraGenericController, public cIVXMessageTarget2 {
protected:
    ~cGenericControllerV() = default;
};
