#pragma once

#include "framework/KJUnknownImplT.h"
#include "framework/VXUnknown.h"

// Makes any object answer cIVXUnknown through a wrapper with its own reference count, so that it can be
// handed on as an interface (to a window parameter or a variant).
//
// The wrapper owns the object when it is made with a non-null pointer (the object must come from new) and
// deletes it when the Release that finds the count at 1 or below destroys the wrapper; made over null it
// owns nothing and that Release frees only the wrapper. The count starts at 0; QueryInterface answers id 1
// only. Not synchronised: one thread at a time.
template <typename T> class cKJUnknownAutoPtr : public cKJUnknownImplT<cIVXUnknown> {
public:
    explicit cKJUnknownAutoPtr(T* object) : mObject(object), mOwnsObject(object != nullptr) {}
    ~cKJUnknownAutoPtr() override {
        if (mOwnsObject) {
            // The field is cleared first, so nothing reached from the object's destructor sees it half gone.
            T* object = mObject;
            mObject = nullptr;
            delete object;
        }
    }

    // The wrapped object, without a transfer of ownership; null when made over null.
    T* Object() const { return mObject; }
    bool OwnsObject() const { return mOwnsObject; }

private:
    T* mObject;
    bool mOwnsObject;
};
