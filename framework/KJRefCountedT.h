#pragma once

#include "framework/KJUnknownImplT.h"
#include "framework/VXUnknown.h"

// A value made into a reference-counted framework object by being one: the object is a T (usually a
// container) and a cIVXUnknown, so it is used directly as the container and shared through holders, for
// instance by the iterators that walk it.
//
// T is default-constructed and the count starts at 0: the producer holds the object at once (or AddRefs
// it), fills it and passes the interface on. QueryInterface answers id 1 only. The Release that finds the
// count at 1 or below destroys the object with its T and returns 0. Not synchronised: one thread at a time.
template <typename T> class cKJRefCountedT : public cKJUnknownImplT<cIVXUnknown>, public T {
public:
    cKJRefCountedT() = default;
};
