/*
 * Answers the animated camera's own interface id, leaves other ids to the generic controller, and
 * mirrors the controller's activity in a global property. SetActive is the one override that acts
 * outside the object; the other camera hooks are empty or just report success.
 */
#include "family/cameras/QVCameraAnimatedController.h"

#include <new>

#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameWork.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

bool cQVCameraAnimatedController::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIQVCameraAnimatedController::kIID) {
        *out = static_cast<cIQVCameraAnimatedController*>(this);
        AddRef();
        return true;
    }
    return cQVCameraGenericController::QueryInterface(iid, out);
}

bool cQVCameraAnimatedController::Init() {
    return true;
}

bool cQVCameraAnimatedController::Shutdown() {
    return true;
}

void cQVCameraAnimatedController::Reset() {}

void cQVCameraAnimatedController::SetActive(bool active, nVXSceneGraph::cIViewerRefNode*) {
    // Looked up on each call and released on return, so no reference to the property set is kept.
    // It stays null without a framework.
    cKJAutoRefCount<cIVXPropertySetString> global;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(cVXPropertyManager::kServiceID, cIVXPropertySetString::kIID,
                                    global.AsPPVoidParam());
    }
    if (global != nullptr) {
        global->SetValue(tVXPropertyKeyStringTraits::tKey(kPostProcessingKey), AnyBoolean(active));
    }
}

void cQVCameraAnimatedController::OnUpdateTargetSet(nVXSceneGraph::cIViewerRefNode*) {}

void cQVCameraAnimatedController::FillDeviceMap(nVXEvent::cIInputDeviceMap&) const {}

cIVXUnknown* VXCOM_CreatecQVCameraAnimatedController() {
    // A failed allocation gives null instead of an exception. The cast fixes which base the
    // unknown pointer comes from, and no reference is added here.
    return static_cast<nVXEvent::cIAbstractBehaviorType*>(new (std::nothrow) cQVCameraAnimatedController());
}

uint32_t VXCOM_cQVCameraAnimatedControllerCLSID() {
    return cQVCameraAnimatedController::kCLSID;
}
