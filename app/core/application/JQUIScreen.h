#pragma once

#include <cstdint>

#include "ui/core/VXWin.h"

namespace nPendra {

class cIJQUIController;

// What every top screen shares: a window that implements its screen interface `tInterface` (which
// declares AsIVXWin and GetUIController), the initialised flag that Init sets and Shutdown clears, and the
// UI controller that Init finds (not counted). QueryInterface answers the interface's id with a reference to
// the window and passes every other id to cVXWin; the count is the window's. Main thread only.
template <typename tInterface> class cJQUIScreen : public cVXWin, public tInterface {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != tInterface::kIID || out == nullptr) {
            return cVXWin::QueryInterface(iid, out);
        }
        *out = static_cast<tInterface*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }

    // When initialised: forgets the controller, clears the flag and shuts the window down; otherwise true.
    bool Shutdown() override {
        if (!mInitialised) {
            return true;
        }
        mUIController = nullptr;
        mInitialised = false;
        return cVXWin::Shutdown();
    }
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override { return cVXWin::VXOnKeyDown(key, flags); }

    // The screen's window (the object itself), borrowed.
    cIVXWin* AsIVXWin() override { return this; }
    // The controller found by Init, borrowed; null before Init and after Shutdown.
    cIJQUIController* GetUIController() override { return mUIController; }

protected:
    ~cJQUIScreen() override = default;

    bool mInitialised = false;
    cIJQUIController* mUIController = nullptr;
};

} // namespace nPendra
