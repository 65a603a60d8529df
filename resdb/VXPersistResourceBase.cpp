#include "resdb/VXPersistResourceBase.h"

#include "system/KJThreadSafeAdd.h"

bool cVXPersistResource::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXPersistResource::kIID && iid != cIVXUnknown::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistResource*>(this);
    AddRef();
    return true;
}

uint32_t cVXPersistResource::AddRef() {
    return KJThreadSafeAdd(mRefCount, 1);
}

uint32_t cVXPersistResource::Release() {
    // The last reference may be dropped on another thread; decide on the atomic result.
    const uint32_t remaining = KJThreadSafeAdd(mRefCount, -1);
    if (remaining == 0) {
        delete this;
    }
    return remaining;
}

cVXPersistResourceKey cVXPersistResource::GetKey() {
    return mKey;
}

bool cVXPersistResource::SetKey(const cVXPersistResourceKey& key) {
    mKey = key;
    return true;
}

uint32_t cVXPersistResource::GetType() {
    return mKey.type;
}

uint32_t cVXPersistResource::GetGroup() {
    return mKey.group;
}

uint32_t cVXPersistResource::GetInstance() {
    return mKey.instance;
}

bool cVXPersistResource::SetType(uint32_t type) {
    mKey.type = type;
    return true;
}

bool cVXPersistResource::SetGroup(uint32_t group) {
    mKey.group = group;
    return true;
}

bool cVXPersistResource::SetInstance(uint32_t instance) {
    mKey.instance = instance;
    return true;
}

uint32_t cVXPersistResource::GetRefCount() {
    return __atomic_load_n(&mRefCount, __ATOMIC_SEQ_CST);
}

bool cVXPersistResource::DebugInstanceTag(cIVXString&) {
    return false;
}

bool cVXPersistResource::DebugTypeTag(cIVXString&) {
    return false;
}
