#pragma once

#include <cstdint>

// Holds one reference to a reference-counted object (anything with AddRef and Release), or nothing.
//
// Construction from a pointer and copying add a reference; destruction releases it. Assignment adds the
// new reference before it releases the old one, so assigning an object that only the old one keeps alive
// is safe; assigning the pointer already held changes nothing. AsPPVoidParam and AsPPTypeParam empty the
// holder (the field is cleared before the old object's Release runs) and hand out its slot to a call that
// fills an out-parameter with a pointer that already carries its reference, such as QueryInterface.
// Holders order by the address they hold. No lock: one thread at a time uses a holder.
template <typename T> class cKJAutoRefCount {
public:
    cKJAutoRefCount(T* pointer = nullptr) : mPointer(pointer) {
        if (mPointer != nullptr) {
            mPointer->AddRef();
        }
    }
    cKJAutoRefCount(const cKJAutoRefCount& other) : cKJAutoRefCount(other.mPointer) {}
    ~cKJAutoRefCount() {
        if (mPointer != nullptr) {
            mPointer->Release();
        }
    }

    cKJAutoRefCount& operator=(T* pointer) {
        if (pointer == mPointer) {
            return *this;
        }
        if (pointer != nullptr) {
            pointer->AddRef();
        }
        T* old = mPointer;
        mPointer = pointer;
        if (old != nullptr) {
            old->Release();
        }
        return *this;
    }
    cKJAutoRefCount& operator=(const cKJAutoRefCount& other) { return *this = other.mPointer; }

    void** AsPPVoidParam() { return reinterpret_cast<void**>(AsPPTypeParam()); }
    T** AsPPTypeParam() {
        if (T* old = mPointer) {
            mPointer = nullptr;
            old->Release();
        }
        return &mPointer;
    }

    // The held pointer, without a check and without a reference.
    T* operator->() const { return mPointer; }
    operator T*() const { return mPointer; }

    friend bool operator<(const cKJAutoRefCount& left, const cKJAutoRefCount& right) {
        return reinterpret_cast<uintptr_t>(left.mPointer) < reinterpret_cast<uintptr_t>(right.mPointer);
    }

private:
    T* mPointer;
};

// Asks `object` (not null) for the interface `iid` and returns it in a holder of To, empty when the object
// refuses. The last argument only selects To; its value is never read.
template <typename From, typename To>
cKJAutoRefCount<To> VXCOM_Interface(const From* object, uint32_t iid, cKJAutoRefCount<To>* /*typeTag*/) {
    cKJAutoRefCount<To> result;
    const_cast<From*>(object)->QueryInterface(iid, result.AsPPVoidParam());
    return result;
}
