#include "resdb/VXPersistResourceKeyFilter.h"

bool cVXPersistResourceKeyFilter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXPersistResourceKeyFilter::kIID && iid != cIVXUnknown::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistResourceKeyFilter*>(this);
    AddRef();
    return true;
}

uint32_t cVXPersistResourceKeyFilter::AddRef() {
    return ++mRefCount;
}

uint32_t cVXPersistResourceKeyFilter::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXPersistResourceKeyFilter::IsKeyIncluded(const cVXPersistResourceKey&) {
    return true;
}
