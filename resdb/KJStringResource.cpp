/*
 * Joins the two bases: one interface id is answered by the resource side, the rest by the string,
 * and both count overrides use one counter.
 */
#include "resdb/KJStringResource.h"

bool cKJStringResource::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXPersistResource::kIID) {
        return cVXPersistResource::QueryInterface(iid, out);
    }
    return cKJString::QueryInterface(iid, out);
}

uint32_t cKJStringResource::AddRef() {
    return cVXPersistResource::AddRef();
}

uint32_t cKJStringResource::Release() {
    return cVXPersistResource::Release();
}
