#pragma once

#include <cstdint>
#include <map>

#include "event/VXAbstractBehaviorTypeT.h"
#include "family/cameras/QVCameraGenericController.h"
#include "framework/KJMessageAutoNotification.h"
#include "text/KJString.h"

// What every camera controller class shares, and the default of every controller operation: a name, the
// manager that lists it (one reference held), a translation and an orientation kept for derived
// controllers, the named parameters of its camera definition, and the second-generation message types it
// receives while active. It has no class id; concrete controllers derive from it and replace what they need.
//
// The behaviour-type instance is a shared virtual base, so an interface that extends the controller
// interface in a derived class shares its one count and identity. The count is the behaviour type's:
// the last Release cuts every wire of the controller and deletes it. Main thread only.
class cQVCameraGenericController
    : public virtual nVXEvent::cAbstractBehaviorTypeT<cGenericControllerV, nVXEvent::cRefSingleThreaded> {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<cGenericControllerV, nVXEvent::cRefSingleThreaded>;

public:
    cQVCameraGenericController();

    // 0xCAF06982 answers the controller interface with one reference; other ids are the behaviour type's.
    bool QueryInterface(uint32_t iid, void** out) override;
    // Accepts every message and does nothing with it.
    bool DoMessage(cIVXMessage2* message) override;
    bool Init() override;
    // Stops receiving the accelerator message types.
    bool Shutdown() override;
    // Back to translation (0, 0, 0) and orientation (0, 0, 0, 1).
    void Reset() override;
    void SetManager(cQVCameraControllerManager* manager) override;
    void SetName(const char* name) override;
    // Takes a copy of the camera definition's named parameters.
    void SetCameraSpec(const cQVCameraSpec& definition) override;
    // Registers for the accelerator message types while active; the target is not used.
    void SetActive(bool active, nVXSceneGraph::cIViewerRefNode* target) override;
    void SetFocus(bool focus) override;
    void OnUpdateTargetSet(nVXSceneGraph::cIViewerRefNode* target) override;
    // Sends one ViewerUpdated and leaves the target alone.
    void Update(uint32_t elapsedMilliseconds, nVXSceneGraph::cIViewerRefNode* target) override;
    // The base writes and reads nothing.
    bool SaveToStream(cIVXOStream& stream) override;
    bool LoadFromStream(cIVXIStream& stream) override;
    const char* Name() const override;
    // The left button's start and continue gestures to StartRotMovement and ContinueRotMovement.
    void FillDeviceMap(nVXEvent::cIInputDeviceMap& map) const override;
    nVXNumerics::cVector3f Translation() const override;
    nVXNumerics::cQuaternionf Orientation() const override;
    float FOV() const override;
    bool HasNamedParam(const char* name) const override;
    bool GetNamedParam(const char* name, float* value) const override;
    // The base handles no request.
    bool HandleRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override;

    virtual void SetTranslation(const nVXNumerics::cVector3f& translation);
    // Stores the quaternion, negated when it lies in the other hemisphere from the present one, so that
    // successive orientations interpolate the short way.
    virtual void SetOrientation(const nVXNumerics::cQuaternionf& orientation);
    // Takes effect at the next SetActive with true; a type already added is ignored.
    virtual void AddAcceleratorEvent(uint32_t messageType);

    // The manager held, borrowed; null when none.
    cQVCameraControllerManager* Manager() const { return mManager; }

protected:
    ~cQVCameraGenericController() override;

    // The attribute operations over a derived class's map.
    static nVXEvent::tAttributeIDSequence IDsOf(const nVXEvent::tAttributeMap& map);
    static nVXEvent::cAttributeInfo InfoOf(const nVXEvent::tAttributeMap& map, uint32_t attribute);

    cKJString mName;
    cQVCameraControllerManager* mManager = nullptr;
    nVXNumerics::cVector3f mTranslation;
    nVXNumerics::cQuaternionf mOrientation;
    std::map<uint32_t, float> mNamedParams;
    cKJAutoMsg2Notification mAcceleratorEvents;
};
