#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// Implements cIVXUnknown directly on `Interface` (cIVXUnknown or an interface derived from it) for objects
// used by one thread at a time: the iterators and the value holders of the framework.
//
// The count is a plain counter that starts at 0. QueryInterface answers id 1 only, with the object itself;
// it refuses every other id and a null out-parameter. Release destroys the object (through the virtual
// destructor) when it finds the count at 1 or below and returns 0, so an object that was never held dies
// on its first Release; otherwise it returns the lowered count.
template <typename Interface> class cKJUnknownImplT : public Interface {
public:
    cKJUnknownImplT() = default;
    cKJUnknownImplT(const cKJUnknownImplT&) = delete;
    cKJUnknownImplT& operator=(const cKJUnknownImplT&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || iid != cIVXUnknown::kIID) {
            return false;
        }
        *out = static_cast<cIVXUnknown*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }
    virtual ~cKJUnknownImplT() = default;

private:
    uint32_t mRefCount = 0;
};
