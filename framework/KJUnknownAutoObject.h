#pragma once

#include "framework/KJUnknownImplT.h"
#include "framework/VXUnknown.h"

// A value held as a member of a reference-counted framework object, so that it can be handed on as a
// cIVXUnknown (to a window or a variant) and shared.
//
// The value is default-constructed and the count starts at 0: the producer holds the object at once (or
// AddRefs it), fills the value and passes the interface on. QueryInterface answers id 1 only. The Release
// that finds the count at 1 or below destroys the object with its value and returns 0. Not synchronised:
// one thread at a time.
template <typename T> class cKJUnknownAutoObject : public cKJUnknownImplT<cIVXUnknown> {
public:
    cKJUnknownAutoObject() = default;

    T& Object() { return mObject; }
    const T& Object() const { return mObject; }

private:
    T mObject{};
};
