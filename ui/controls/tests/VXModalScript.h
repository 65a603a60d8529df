#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/KJServiceGetters.h"
#include "framework/KJUnknown.h"
#include "framework/VXMessageServer.h"
#include "ui/core/VXWinMgrBase.h"
#include "ui/core/VXWinMgrW32.h"

namespace vx::controlstest {

// Runs a script when a modal loop begins (the box is made but not yet shown) and ends a loop that is still
// running after the patience given with kStuck, so that a lost input fails the test instead of hanging it.
class ModalScript : public cKJUnknown, public cIVXMessageTarget {
public:
    static constexpr uint32_t kStuck = 0xDEADDEAD;

    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == cVXWinMgrBase::kMsgModalBegin) {
            window = reinterpret_cast<cIVXWin*>(message.mData2);
            if (script) {
                script(window);
            }
        }
        return true;
    }
    // Runs `modal` on the main thread while a watchdog waits for it.
    int32_t Run(HWND canvas, std::chrono::milliseconds patience, const std::function<int32_t()>& modal) {
        KJ::MS()->AddNotification(this, cVXWinMgrBase::kMsgModalBegin);
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> held(lock);
            if (!finished.wait_for(held, patience, [&] { return done; }) && window != nullptr) {
                PostMessageA(canvas, cVXWinMgrW32::kHostEndModal, WPARAM(window.load()), LPARAM(kStuck));
            }
        });
        const int32_t result = modal();
        {
            std::lock_guard<std::mutex> held(lock);
            done = true;
        }
        finished.notify_one();
        watchdog.join();
        KJ::MS()->RemoveNotification(this, cVXWinMgrBase::kMsgModalBegin);
        return result;
    }
    std::function<void(cIVXWin*)> script;
    std::atomic<cIVXWin*> window{nullptr};
};

} // namespace vx::controlstest
