#include "framework/KJUnknown.h"

#include "system/KJThreadSafeAdd.h"

namespace {

bool AnswerBaseInterface(cIVXUnknown* object, uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID) {
        return false;
    }
    *out = object;
    object->AddRef();
    return true;
}

} // namespace

bool cKJUnknown::QueryInterface(uint32_t iid, void** out) {
    return AnswerBaseInterface(this, iid, out);
}

uint32_t cKJUnknown::AddRef() {
    return ++mRefCount;
}

uint32_t cKJUnknown::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32_t cKJUnknown::RemoveRef() {
    if (mRefCount != 0) {
        --mRefCount;
    }
    return mRefCount;
}

uint32_t cKJUnknown::RefCount() {
    return mRefCount;
}

bool cKJUnknownMT::QueryInterface(uint32_t iid, void** out) {
    return AnswerBaseInterface(this, iid, out);
}

uint32_t cKJUnknownMT::AddRef() {
    return KJThreadSafeAdd(mRefCount, 1);
}

uint32_t cKJUnknownMT::Release() {
    // The last reference may be dropped on another thread; decide on the atomic result. One atomic
    // decrement tells each caller the count it found: only the holder of the last reference (or the
    // creator of an object nobody referenced) finds it below 2, and no other thread may touch the object
    // after that, so the decremented value is never seen.
    const uint32_t before = __atomic_fetch_sub(&mRefCount, 1u, __ATOMIC_ACQ_REL);
    if (before >= 2) {
        return before - 1;
    }
    delete this;
    return 0;
}

uint32_t cKJUnknownMT::RemoveRef() {
    // Test and decrement in one step, so two threads cannot both lower a count of 1 and wrap it.
    uint32_t count = __atomic_load_n(&mRefCount, __ATOMIC_RELAXED);
    while (count != 0) {
        if (__atomic_compare_exchange_n(&mRefCount, &count, count - 1, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_RELAXED)) {
            return count - 1;
        }
    }
    return 0;
}

uint32_t cKJUnknownMT::RefCount() {
    return __atomic_load_n(&mRefCount, __ATOMIC_ACQUIRE);
}
