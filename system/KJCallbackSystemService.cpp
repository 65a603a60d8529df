/*
 * Creates a callback thread together with the service, lends it to callers and drops the service's
 * reference when the service ends.
 */
#include "system/KJCallbackSystemService.h"

cKJCallbackSystemService::cKJCallbackSystemService()
    : cKJSystemService(kServiceID, kPriority),
      mCallbackThread(new cKJCallbackThread(cKJCallbackThread::kReferenceCounted)) {
    // A counted thread starts at 0, so this makes the service its first owner.
    mCallbackThread->AddRef();
}

cKJCallbackSystemService::~cKJCallbackSystemService() {
    mCallbackThread->Release();
}

bool cKJCallbackSystemService::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && (iid == cIVXUnknown::kIID || iid == cIVXCallbackSystemService::kIID)) {
        *out = static_cast<cIVXCallbackSystemService*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

// Both bases declare the reference calls; forwarding them keeps one count for the whole object.
uint32_t cKJCallbackSystemService::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cKJCallbackSystemService::Release() {
    return cKJSystemService::Release();
}

cIVXCallbackThread* cKJCallbackSystemService::AsIVXCallbackThread() {
    return mCallbackThread;
}
