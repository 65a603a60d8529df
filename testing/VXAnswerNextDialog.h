#pragma once

// Answers the next modal dialog from inside its modal loop, as the user would: when the window manager
// begins its next modal loop, the button of that id (searched below the modal window) reports its press
// to its notification target, and the loop goes on from there. A loop that is still running after the
// patience is ended with kStuck, so that a press that does not close the dialog fails the test instead of
// hanging it. Register before the call that runs the dialog; only the first loop after construction is
// answered. Header-only; main thread; the test program links the window libraries (vx_ui_controls,
// vx_ui_core) and runs the real window manager under xvfb-run -a.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/KJServiceGetters.h"
#include "framework/KJUnknown.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "draw/draw2d/VXCanvas.h"
#include "shell/Win32Message.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/core/VXWinMgrBase.h"
#include "ui/core/VXWinMgrW32.h"

namespace vx::testing {

class AnswerNextDialog : public cKJUnknown, public cIVXMessageTarget {
public:
    // The modal result of a loop that the patience ended.
    static constexpr int32_t kStuck = static_cast<int32_t>(0xDEADDEADu);
    static constexpr std::chrono::milliseconds kDefaultPatience{10000};

    explicit AnswerNextDialog(uint32_t buttonId, std::chrono::milliseconds patience = kDefaultPatience)
        : mButtonId(buttonId), mPatience(patience) {
        cKJUnknown::AddRef();
        if (cIVXMessageServer* server = KJ::MS()) {
            server->AddNotification(this, cVXWinMgrBase::kMsgModalBegin);
            server->AddNotification(this, cVXWinMgrBase::kMsgModalEnd);
            mRegistered = true;
        }
    }
    ~AnswerNextDialog() override {
        Unregister();
        StopWatchdog();
    }
    AnswerNextDialog(const AnswerNextDialog&) = delete;
    AnswerNextDialog& operator=(const AnswerNextDialog&) = delete;

    // Runs with the modal window when its loop begins, before the press.
    std::function<void(cIVXWin*)> beforePress;

    // Whether a loop began, and whether the button was found and pressed in it.
    bool Began() const { return mWindow != nullptr; }
    bool Pressed() const { return mPressed; }
    // The modal window of the answered loop (borrowed; it may be gone by now), or null.
    cIVXWin* Window() const { return mWindow; }

    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    bool DoMessage(cVXMessage& message) override {
        cIVXWin* window = reinterpret_cast<cIVXWin*>(message.mData2);
        if (message.mType == cVXWinMgrBase::kMsgModalEnd) {
            if (window == mWindow && window != nullptr) {
                StopWatchdog();
            }
            return true;
        }
        if (message.mType != cVXWinMgrBase::kMsgModalBegin || mWindow != nullptr || window == nullptr) {
            return true;
        }
        mWindow = window;
        StartWatchdog(window);
        if (beforePress) {
            beforePress(window);
        }
        if (auto* button = dynamic_cast<cVXWinBtn*>(window->GetChildWindowFromIDRecursive(mButtonId))) {
            // What a click does once the button takes it: the button posts its command.
            mPressed = button->ButtonActivated();
        }
        return true;
    }

private:
    void Unregister() {
        if (mRegistered) {
            if (cIVXMessageServer* server = KJ::MS()) {
                server->RemoveNotification(this, cVXWinMgrBase::kMsgModalBegin);
                server->RemoveNotification(this, cVXWinMgrBase::kMsgModalEnd);
            }
            mRegistered = false;
        }
    }
    // The watchdog posts the end straight to the host queue that the loop reads, as the manager would:
    // the canvas's handle is taken here, on the main thread.
    void StartWatchdog(cIVXWin* window) {
        HWND canvas = nullptr;
        auto* manager = dynamic_cast<cVXWinMgrW32*>(KJ::WM());
        cKJAutoRefCount<cIVXCanvasW32> host;
        if (manager != nullptr && manager->GetCanvas() != nullptr &&
            manager->GetCanvas()->QueryInterface(cIVXCanvasW32::kIID, host.AsPPVoidParam())) {
            canvas = host->Handle();
        }
        mWatchdog = std::thread([this, window, canvas] {
            std::unique_lock<std::mutex> held(mLock);
            if (!mFinished.wait_for(held, mPatience, [this] { return mDone; }) && canvas != nullptr) {
                PostMessageA(canvas, cVXWinMgrW32::kHostEndModal, WPARAM(window), LPARAM(uint32_t(kStuck)));
            }
        });
    }
    void StopWatchdog() {
        {
            std::lock_guard<std::mutex> held(mLock);
            mDone = true;
        }
        mFinished.notify_one();
        if (mWatchdog.joinable()) {
            mWatchdog.join();
        }
    }

    uint32_t mButtonId;
    std::chrono::milliseconds mPatience;
    bool mRegistered = false;
    cIVXWin* mWindow = nullptr;
    bool mPressed = false;
    std::mutex mLock;
    std::condition_variable mFinished;
    bool mDone = false;
    std::thread mWatchdog;
};

} // namespace vx::testing
