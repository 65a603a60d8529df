/*
 * Holds the state that camera controllers share and gives each operation a plain default.
 * SetActive and Shutdown switch the accelerator messages on and off, SetCameraSpec fills the map
 * that the named-parameter queries search, and the pose setters store what Translation and
 * Orientation return. Update moves nothing and only announces the update, while HandleRequest
 * declines each request, so movement has to come from derived classes.
 */
#include "family/cameras/QVCameraGenericControllerBase.h"

#include "event/VXEventHeader.h"
#include "event/VXInputDeviceMap.h"
#include "event/VXSharedAttributes.h"
#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "family/cameras/QVCameraDefinition.h"

// The quaternion is stored x, y, z, w, so (0, 0, 0, 1) is the identity rotation.
cQVCameraGenericController::cQVCameraGenericController()
    : mTranslation(0.0f, 0.0f, 0.0f), mOrientation(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)) {}

cQVCameraGenericController::~cQVCameraGenericController() {
    // Gives back the reference on the manager; inside a destructor this call reaches this class's
    // SetManager, not an override further down.
    SetManager(nullptr);
}

bool cQVCameraGenericController::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIQVCameraGenericController::kIID) {
        *out = static_cast<cIQVCameraGenericController*>(this);
        AddRef();
        return true;
    }
    return tBase::QueryInterface(iid, out);
}

bool cQVCameraGenericController::DoMessage(cIVXMessage2*) {
    return true;
}

bool cQVCameraGenericController::Init() {
    return true;
}

bool cQVCameraGenericController::Shutdown() {
    mAcceleratorEvents.RemoveAllNotifications(this, nullptr);
    return true;
}

void cQVCameraGenericController::Reset() {
    mTranslation = nVXNumerics::cVector3f(0.0f, 0.0f, 0.0f);
    mOrientation = nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

void cQVCameraGenericController::SetManager(cQVCameraControllerManager* manager) {
    // Setting the same manager again leaves its count untouched.
    if (manager == mManager) {
        return;
    }
    // The new one is held before the old one goes, which may be the last reference on either.
    if (manager != nullptr) {
        manager->AddRef();
    }
    cQVCameraControllerManager* old = mManager;
    // The member changes before the release, so code that runs during the release already sees the
    // new manager, or null.
    mManager = manager;
    if (old != nullptr) {
        old->Release();
    }
}

void cQVCameraGenericController::SetName(const char* name) {
    mName.FromChar(name);
}

void cQVCameraGenericController::SetCameraSpec(const cQVCameraSpec& definition) {
    // The whole map is replaced: a parameter set by an earlier definition and absent from this one
    // is gone afterwards.
    mNamedParams = definition.mNamedParams;
}

void cQVCameraGenericController::SetActive(bool active, nVXSceneGraph::cIViewerRefNode*) {
    if (active) {
        mAcceleratorEvents.AddAllNotifications(this, nullptr);
    } else {
        mAcceleratorEvents.RemoveAllNotifications(this, nullptr);
    }
}

void cQVCameraGenericController::SetFocus(bool) {}

void cQVCameraGenericController::OnUpdateTargetSet(nVXSceneGraph::cIViewerRefNode*) {}

void cQVCameraGenericController::Update(uint32_t, nVXSceneGraph::cIViewerRefNode*) {
    // A derived Update that ends by calling this should move the viewer first, so that receivers
    // of the event read the new pose.
    SendNotification(nVXEvent::nAttributes::kViewerUpdated.id, 0, nVXEvent::cNullEvent());
}

bool cQVCameraGenericController::SaveToStream(cIVXOStream&) {
    return true;
}

bool cQVCameraGenericController::LoadFromStream(cIVXIStream&) {
    return true;
}

const char* cQVCameraGenericController::Name() const {
    return mName.ToChar();
}

void cQVCameraGenericController::FillDeviceMap(nVXEvent::cIInputDeviceMap& map) const {
    using tMap = nVXEvent::cIInputDeviceMap;
    // Both gestures are bound without a modifier key. HandleRequest in this class answers neither,
    // so a derived class must handle them for a drag to have an effect.
    map.AddMouseAttribMapping(tMap::kMouseLeft, tMap::kMouseBegin, tMap::kModNone,
                              nVXEvent::nAttributes::kStartRotMovement.id);
    map.AddMouseAttribMapping(tMap::kMouseLeft, tMap::kMouseContinue, tMap::kModNone,
                              nVXEvent::nAttributes::kContinueRotMovement.id);
}

nVXNumerics::cVector3f cQVCameraGenericController::Translation() const {
    return mTranslation;
}

nVXNumerics::cQuaternionf cQVCameraGenericController::Orientation() const {
    return mOrientation;
}

float cQVCameraGenericController::FOV() const {
    return 0.0f;
}

bool cQVCameraGenericController::HasNamedParam(const char* name) const {
    return mNamedParams.count(QVCameraParamKey(name)) != 0;
}

bool cQVCameraGenericController::GetNamedParam(const char* name, float* value) const {
    const auto found = mNamedParams.find(QVCameraParamKey(name));
    if (found == mNamedParams.end()) {
        return false;
    }
    // A null pointer turns the call into a presence test; the result is still true for a known
    // name.
    if (value != nullptr) {
        *value = found->second;
    }
    return true;
}

bool cQVCameraGenericController::HandleRequest(uint32_t, uint32_t, const nVXEvent::cIEventHeader&) {
    return false;
}

void cQVCameraGenericController::SetTranslation(const nVXNumerics::cVector3f& translation) {
    mTranslation = translation;
}

// A quaternion and its negation describe the same rotation, so flipping the sign changes the path
// of a later interpolation but not the pose. With (0, 0, 0, 1) stored, passing (0, 0, 0, -1) gives
// a dot product of -1 and (0, 0, 0, 1) is stored. A dot product of exactly 0 keeps the value as
// given.
void cQVCameraGenericController::SetOrientation(const nVXNumerics::cQuaternionf& orientation) {
    float dot = 0.0f;
    for (int i = 0; i < 4; ++i) {
        dot += orientation[i] * mOrientation[i];
    }
    if (dot >= 0.0f) {
        mOrientation = orientation;
        return;
    }
    for (int i = 0; i < 4; ++i) {
        mOrientation[i] = -orientation[i];
    }
}

void cQVCameraGenericController::AddAcceleratorEvent(uint32_t messageType) {
    mAcceleratorEvents.AddMessageType(messageType);
}

nVXEvent::tAttributeIDSequence cQVCameraGenericController::IDsOf(const nVXEvent::tAttributeMap& map) {
    cKJAutoRefCount<nVXEvent::cAttributeIDIterator::tIDVector> ids(
        new nVXEvent::cAttributeIDIterator::tIDVector());
    for (const auto& entry : map) {
        ids->push_back(entry.first);
    }
    return nVXEvent::AttributeIDSequence(ids);
}

nVXEvent::cAttributeInfo cQVCameraGenericController::InfoOf(const nVXEvent::tAttributeMap& map,
                                                            uint32_t attribute) {
    const auto found = map.find(attribute);
    // An unknown id yields a default-constructed info instead of an error.
    return found != map.end() ? found->second : nVXEvent::cAttributeInfo();
}
