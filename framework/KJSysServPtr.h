#pragma once

#include <cstdint>

#include "framework/VXFrameWork.h"

// Looks a system service up when constructed: the service registered under `ServiceId`, asked for the
// interface `Iid` (interface id first, service id second). Empty when there is no framework object, no
// service under that id, or the service refuses the interface; callers test it before use. Destruction
// releases what it holds and never throws. Every construction repeats the look-up.
template <typename I, uint32_t Iid, uint32_t ServiceId> class cKJSysServPtr {
public:
    cKJSysServPtr() {
        if (cIVXFrameWork* framework = KJGetFramework()) {
            framework->GetSystemService(ServiceId, Iid, reinterpret_cast<void**>(&mPointer));
        }
    }
    ~cKJSysServPtr() {
        if (mPointer == nullptr) {
            return;
        }
        // A holder may be destroyed while an exception unwinds the stack; a second one would end the
        // program.
        try {
            mPointer->Release();
        } catch (...) {
        }
    }
    cKJSysServPtr(const cKJSysServPtr&) = delete;
    cKJSysServPtr& operator=(const cKJSysServPtr&) = delete;

    // The held pointer, without a check and without a reference.
    I* operator->() const { return mPointer; }
    operator I*() const { return mPointer; }

private:
    I* mPointer = nullptr;
};
