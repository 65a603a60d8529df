/*
 * Publishes the connection manager as a framework service. The service holds no state of its own
 * for this: ConnectionManager returns the shared instance, and LookUpConnectionManager finds the
 * service by its id and asks it for that instance.
 */
#include "event/VXEventSystemService.h"

#include <new>

#include "framework/KJSysServPtr.h"

namespace nVXEvent {

cEventSystemService::cEventSystemService() : cKJSystemService(kServiceID, kPriority) {}

bool cEventSystemService::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIEventSystemService::kIID) {
        *out = static_cast<cIEventSystemService*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

// Both base classes declare reference counting; forwarding to the service base gives them one
// shared count.
uint32_t cEventSystemService::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cEventSystemService::Release() {
    return cKJSystemService::Release();
}

bool cEventSystemService::Init() {
    return true;
}

bool cEventSystemService::Shutdown() {
    return true;
}

cIConnectionManager* cEventSystemService::ConnectionManager() const {
    return &cConnectionManager::Instance();
}

cIConnectionManager* LookUpConnectionManager() {
    cKJSysServPtr<cIEventSystemService, cIEventSystemService::kIID, cIEventSystemService::kServiceID> service;
    if (service == nullptr) {
        return nullptr;
    }
    // The pointer stays usable after the local service reference is dropped on return, because the
    // manager is not owned by the service.
    return service->ConnectionManager();
}

} // namespace nVXEvent

cIVXUnknown* VXCOM_nVXEvent_CreatecEventSystemService() {
    // Handed out through the service side, whose QueryInterface answers every id.
    return static_cast<cIVXSystemService*>(new (std::nothrow) nVXEvent::cEventSystemService());
}

uint32_t VXCOM_nVXEvent_cEventSystemServiceCLSID() {
    return nVXEvent::cEventSystemService::kCLSID;
}
