#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "family/cameras/QVCameraGenericController.h"

class cIVXIStream;
class cIVXOStream;
class cKJString;
struct cVXMessage;

namespace nVXSceneGraph {
class cIViewerRefNode;
} // namespace nVXSceneGraph

// The camera controller manager: an ordered list of named camera controllers built from the camera
// definition script, one of which is current. The current controller gets the elapsed time and the input
// messages and moves one viewer node, the update target. The manager passes on every ViewerUpdated of the
// current controller to its own listeners, and tells every controller when the application window becomes
// active or inactive (the canvas's CanvasEvent).
//
// Indexes are signed: -1 is "no controller". Accessors hand out borrowed pointers (no reference added).
// Main thread only.
class cIQVCameraControllerManager : public nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0x8AFA11D4;
    // The manager class, created by the game family's common system behind this interface.
    static constexpr uint32_t kManagerCLSID = 0x6AFA13BE;

    // The update it passes on, and the canvas's window event, received.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(ViewerUpdated, nVXEvent::nAttributes::kViewerUpdated);
        VX_EVENT_ATTRIBUTE(CanvasEvent, nVXEvent::WithFlags(nVXEvent::nAttributes::kCanvasEvent,
                                                            nVXEvent::cAttributeInfo::kFlowIn));
    };

    // Creates the script machinery and connects to the canvas; always succeeds.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Reads the camera definition script at `path`, fills the list and makes the first controller current.
    // The script is watched: an Update after it changed reads it again, keeping the selection.
    virtual void SetConfigPath(const cKJString& path) = 0;
    // Selection: the next or previous controller, wrapping around; by index (-1 deactivates the current
    // one); by name, without regard to case (false, with nothing changed, for an unknown name).
    virtual void SetControllerToNext() = 0;
    virtual void SetControllerToPrev() = 0;
    virtual void SetCurrentController(int32_t index) = 0;
    virtual bool SetCurrentController(const char* name) = 0;
    // Appends a controller (one reference held) and makes the manager its manager; it is not made current.
    virtual void AddController(cIQVCameraGenericController* controller) = 0;
    virtual void RemoveController(int32_t index) = 0;
    // The viewer node the controllers move (a reference is held); null allowed. Every controller is told.
    virtual void SetUpdateTarget(nVXSceneGraph::cIViewerRefNode* target) = 0;
    // Passes the elapsed time, limited to 100 milliseconds, to the current controller unless suspended.
    virtual void Update(uint32_t elapsedMilliseconds) = 0;
    // Updates and input stop while Suspend calls outnumber Resume calls.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // Hands a key or mouse message to the current controller's input mappings; true when it was handled.
    virtual bool DoMessage(const cVXMessage& message) = 0;
    // Sets the update target's clear colour (opaque).
    virtual void SetFillColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
    // The camera state stream: a version byte, then the name and the state of the controller named "Live".
    virtual bool SaveToStream(cIVXOStream& stream) = 0;
    virtual bool LoadFromStream(cIVXIStream& stream) = 0;
    // Adds a controller type name of the camera script with the class id it creates.
    virtual void AddControllerType(const char* typeName, uint32_t classID) = 0;
    virtual nVXSceneGraph::cIViewerRefNode* UpdateTarget() const = 0;
    virtual uint32_t NumControllers() const = 0;
    // The index of the first controller of that name, without regard to case; -1 when there is none.
    virtual int32_t IndexOfController(const char* name) const = 0;
    // Null for an index outside the list.
    virtual cIQVCameraGenericController* Controller(int32_t index) const = 0;
    virtual cIQVCameraGenericController* CurrentController() const = 0;
    virtual int32_t CurrentControllerIndex() const = 0;
    virtual bool IsSuspended() const = 0;
    // The controller that was current before the present one; null until one was replaced.
    virtual cIQVCameraGenericController* LastController() const = 0;

protected:
    ~cIQVCameraControllerManager() = default;
};
