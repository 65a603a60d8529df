#include "framework/KJRefCount.h"

#include "system/KJThreadSafeAdd.h"

uint32_t cKJRefCount::Release() {
    // The count is not lowered first: a count of 0 means the creator never handed the object on.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32_t cKJRefCount::AddRef() {
    return ++mRefCount;
}

uint32_t cKJRefCount::RemoveRef() {
    if (mRefCount != 0) {
        --mRefCount;
    }
    return mRefCount;
}

uint32_t cKJRefCount::RefCount() {
    return mRefCount;
}

uint32_t cKJRefCountMT::AddRef() {
    return KJThreadSafeAdd(mRefCount, 1);
}

uint32_t cKJRefCountMT::Release() {
    // The last reference may be dropped on another thread; decide on the atomic result.
    const uint32_t remaining = KJThreadSafeAdd(mRefCount, -1);
    if (remaining != 0) {
        return remaining;
    }
    delete this;
    return 0;
}
