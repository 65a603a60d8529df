/*
 * Registers the event library's three classes, each by class id and creation function, and
 * supplies the one director instance. Registration sits in the constructor, so it is complete
 * before OnStart can ask the passed COM object for the event system service and add it to the
 * framework.
 */
#include "event/VXEventCOMDirector.h"

#include "event/VXEventReflector.h"
#include "event/VXEventSystemService.h"
#include "event/VXInputDeviceMap.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"

namespace nVXEvent {

cEventCOMDirector::cEventCOMDirector() {
    AddCls(VXCOM_nVXEvent_cEventSystemServiceCLSID(), VXCOM_nVXEvent_CreatecEventSystemService);
    AddCls(VXCOM_cInputDeviceMapCLSID(), VXCOM_CreatecInputDeviceMap);
    AddCls(VXCOM_cVXEventReflectorCLSID(), VXCOM_CreatecVXEventReflector);
}

uint32_t cEventCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cEventCOMDirector::OnStart(cIVXCOM* com) {
    cIVXFrameWork* framework = KJGetFramework();
    if (com == nullptr || framework == nullptr) {
        // Without a COM object or framework the start still counts as successful; the service is
        // simply not added.
        return true;
    }
    cKJAutoRefCount<cIVXSystemService> service;
    com->GetClassObject(cEventSystemService::kCLSID, cIVXSystemService::kIID, service.AsPPVoidParam());
    // The framework refuses a null service and keeps its own reference to an accepted one.
    framework->AddSystemService(service);
    return true;
}

} // namespace nVXEvent

nVXEvent::cEventCOMDirector* GetEventCOMDirector() {
    static nVXEvent::cEventCOMDirector sDirector;
    return &sDirector;
}
