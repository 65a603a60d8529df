/*
 * Supplies the defaults a system service inherits: a stored id and priorities, a running flag that
 * only SetServiceRunning changes, and start, stop, tick and idle steps that succeed at once.
 */
#include "framework/KJSystemService.h"

cKJSystemService::cKJSystemService(uint32_t serviceId, int32_t priority)
    : cKJSystemService(serviceId, priority, priority) {}

cKJSystemService::cKJSystemService(uint32_t serviceId, int32_t priority, int32_t tickPriority)
    : mServiceId(serviceId), mPriority(priority), mTickPriority(tickPriority) {}

bool cKJSystemService::QueryInterface(uint32_t iid, void** out) {
    // The cast must come before the store: the object has two bases, and a void pointer can no
    // longer be adjusted to the right one.
    if (iid == cIVXSystemService::kIID) {
        *out = static_cast<cIVXSystemService*>(this);
        AddRef();
        return true;
    }
    return cKJUnknownMT::QueryInterface(iid, out);
}

uint32_t cKJSystemService::AddRef() {
    // The qualified name calls the base directly; an unqualified call would re-enter this override
    // without end.
    return cKJUnknownMT::AddRef();
}

uint32_t cKJSystemService::Release() {
    // The object may be gone once this returns, so no member may be used afterwards.
    return cKJUnknownMT::Release();
}

uint32_t cKJSystemService::GetServiceID() {
    return mServiceId;
}

void cKJSystemService::SetServiceID(uint32_t serviceId) {
    mServiceId = serviceId;
}

int32_t cKJSystemService::GetServicePriority() {
    return mPriority;
}

bool cKJSystemService::IsServiceRunning() {
    return mRunning;
}

void cKJSystemService::SetServiceRunning(bool running) {
    mRunning = running;
}

bool cKJSystemService::Init() {
    return true;
}

bool cKJSystemService::Shutdown() {
    return true;
}

bool cKJSystemService::OnTick(uint32_t) {
    return true;
}

bool cKJSystemService::OnIdle(uint32_t) {
    return true;
}

int32_t cKJSystemService::GetServiceTickPriority() {
    return mTickPriority;
}
