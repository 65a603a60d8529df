/*
 * Keeps the set of live windows and builds start and stop, destruction, ticking and message
 * delivery on it. A message sent from here goes through SendMessageToTarget, which checks the
 * pointer against the set and holds the window for the call, so callers may pass a pointer whose
 * window has already gone. OnTick is the driver: it delivers the posted queue, then ticks the
 * listed windows. DestroyWindow acts at once while the busy count is zero; otherwise the window is
 * condemned and goes when DecrementBusyCount brings the count back to zero.
 */
#include "ui/core/VXWinMgrBase.h"

#include <algorithm>

#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "restypes/KJCursorManager.h"
#include "ui/core/VXWin.h"

cVXWinMgrBase::cVXWinMgrBase()
    : cKJSystemService(kServiceID, kInitPriority, kTickPriority), mTickTimer(cKJTimer::kMilliseconds) {
    mTickPosition = mTickSet.end();
}

cVXWinMgrBase::~cVXWinMgrBase() {
    // Windows that outlive the manager must not call it any more.
    const std::vector<cIVXWin*> remaining(mValidSet.begin(), mValidSet.end());
    // The set and its one-entry cache are emptied before the windows are told, so a call made back
    // during the loop finds no window valid.
    mValidSet.clear();
    mLastValid = nullptr;
    for (cIVXWin* window : remaining) {
        window->SetWindowManager(nullptr);
    }
}

bool cVXWinMgrBase::QueryInterface(uint32_t iid, void** out) {
    // The object has two bases, so the cast picks the cIVXWinMgr part before the pointer becomes
    // untyped.
    if (iid == cIVXWinMgr::kIID) {
        *out = static_cast<cIVXWinMgr*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXWinMgrBase::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXWinMgrBase::Release() {
    return cKJSystemService::Release();
}

// Start and stop.

bool cVXWinMgrBase::Init() {
    if (mInitialised) {
        return true;
    }
    mInitialised = true;
    // A main window that is already set is kept; a new one is made only when the field is empty.
    if (mMainWindow == nullptr) {
        mMainWindow = new cVXWin(this, &mKeyboard);
        mMainWindow->Init();
    }
    mFramework = KJGetFramework();
    if (mFramework != nullptr) {
        mFramework->AddToTick(this);
    }
    if (mCursorManager == nullptr) {
        // A registered cursor manager class is preferred; cKJCursorManager is built when there is
        // no object registry or the request to it fails.
        cIVXCOM* com = VXCOM();
        if (com == nullptr || !com->GetClassObject(kCursorManagerCLSID, cIVXCursorManager::kIID,
                                                   mCursorManager.AsPPVoidParam())) {
            mCursorManager = new cKJCursorManager();
        }
    }
    mCursorManager->Init();
    // Tick messages carry the time since this restart, in milliseconds.
    mTickTimer.Restart();
    return true;
}

bool cVXWinMgrBase::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    mInitialised = false;
    // These local references keep the windows alive to the end of the method, while the fields are
    // cleared around them.
    const cKJAutoRefCount<cIVXWin> capture = mCaptureWindow;
    const cKJAutoRefCount<cIVXWin> focus = mFocusWindow;
    const cKJAutoRefCount<cIVXWin> modal = mModalWindow;
    const cKJAutoRefCount<cIVXWin> mouse = mCurrentMouseWindow;
    const cKJAutoRefCount<cIVXWin> main = mMainWindow;
    // The fields are cleared directly, so no capture or mouse exit messages go out during the
    // stop.
    mCaptureWindow = nullptr;
    mModalWindow = nullptr;
    mCurrentMouseWindow = nullptr;
    if (main != nullptr) {
        main->Shutdown();
    }
    mMainWindow = nullptr;
    if (mCursorManager != nullptr) {
        mCursorManager->Shutdown();
        mCursorManager = nullptr;
    }
    // Focus is cleared after the main window's shutdown because CleanUpWindowReferences, if it
    // runs during that shutdown, can set it again.
    mFocusWindow = nullptr;
    if (mFramework != nullptr) {
        mFramework->RemoveFromTick(this);
    }
    return true;
}

bool cVXWinMgrBase::OnTick(uint32_t) {
    // Posted messages come first, so a window that one of them adds to the tick list is already
    // ticked in this call.
    ProcessPostedMessages();
    TickAllWindows();
    return true;
}

bool cVXWinMgrBase::Plot() {
    if (!mPlottingEnabled || mMainWindow == nullptr) {
        return false;
    }
    const cKJAutoRefCount<cIVXWin> main = mMainWindow;
    return main->PlotBegin();
}

// Main window, lookups and simple state.

cIVXWin* cVXWinMgrBase::GetMainWindow() {
    return mMainWindow;
}

bool cVXWinMgrBase::GetMainWinAs(uint32_t iid, void** out) {
    return mMainWindow != nullptr && mMainWindow->QueryInterface(iid, out);
}

cIVXWin* cVXWinMgrBase::GetWindowFromPoint(int32_t x, int32_t y) {
    return mMainWindow != nullptr ? mMainWindow->GetChildWindowFromPoint(x, y) : nullptr;
}

cIVXKeyboard* cVXWinMgrBase::GetKeyboard() {
    return &mKeyboard;
}

cIVXCursorManager* cVXWinMgrBase::GetCursorManager() {
    return mCursorManager;
}

bool cVXWinMgrBase::GetCursorScreenPosition(int32_t& x, int32_t& y) {
    // This is the position stored from the last mouse message, not a fresh query of the host.
    x = mLastMouseX;
    y = mLastMouseY;
    return true;
}

bool cVXWinMgrBase::GetCursorRelativePosition(cIVXWin* window, int32_t& x, int32_t& y) {
    x = mLastMouseX;
    y = mLastMouseY;
    // For a window that is not live the outputs still hold the screen position, and the result is
    // false.
    if (!IsWindowValid(window)) {
        return false;
    }
    window->ScreenToWindowCoordinates(x, y);
    return true;
}

bool cVXWinMgrBase::SetCursorPosition(int32_t, int32_t) {
    return false;
}

bool cVXWinMgrBase::VXShowCursor(bool show) {
    cIVXGraphicSystem* graphics = KJ::GS();
    return graphics != nullptr && graphics->ShowCursor(show);
}

bool cVXWinMgrBase::InvalidateAllWindows() {
    // A copy: invalidating may not change the set, but nothing here relies on that.
    const std::vector<cIVXWin*> windows(mValidSet.begin(), mValidSet.end());
    for (cIVXWin* window : windows) {
        if (IsWindowValid(window)) {
            window->InvalidateSelf();
        }
    }
    return true;
}

bool cVXWinMgrBase::SetVXMsgBoxCMDID(uint32_t, uint32_t, bool) {
    return false;
}
bool cVXWinMgrBase::GetVXMsgBoxCMDID(uint32_t&, uint32_t&, bool&) {
    return false;
}
bool cVXWinMgrBase::DebugIsFocusGadgetVisible() {
    return false;
}
bool cVXWinMgrBase::DebugSetFocusGadgetVisible(bool) {
    return true;
}
bool cVXWinMgrBase::DebugIsCaptureGadgetVisible() {
    return false;
}
bool cVXWinMgrBase::DebugSetCaptureGadgetVisible(bool) {
    return true;
}
bool cVXWinMgrBase::DebugIsInvalidateGadgetVisible() {
    return false;
}
bool cVXWinMgrBase::DebugSetInvalidateGadgetVisible(bool) {
    return true;
}
bool cVXWinMgrBase::DebugDumpWindowList() {
    return true;
}

// Valid windows.

bool cVXWinMgrBase::AddWindowToValidList(cIVXWin* window) {
    if (window == nullptr || mValidSet.count(window) != 0) {
        return false;
    }
    // Zero means that no ID has been given yet; IDs are handed out from 1, and a window that
    // already has one keeps it.
    if (window->GetInstanceID() == 0) {
        window->SetInstanceID(mNextInstanceID++);
    }
    mValidSet.insert(window);
    return true;
}

bool cVXWinMgrBase::RemoveWindowFromValidList(cIVXWin* window) {
    if (mValidSet.erase(window) == 0) {
        return false;
    }
    // The cache may name the window that just left, and IsWindowValid would then accept it without
    // looking at the set.
    mLastValid = nullptr;
    mCondemned.erase(std::remove(mCondemned.begin(), mCondemned.end(), window), mCondemned.end());
    RemoveWindowFromTickList(window);
    mDeferredEndModal.erase(window);
    return true;
}

bool cVXWinMgrBase::IsWindowValid(cIVXWin* window) {
    if (window == nullptr) {
        return false;
    }
    // Only positive answers are cached, so a window added later is never refused because of an
    // earlier miss.
    if (window == mLastValid) {
        return true;
    }
    if (mValidSet.count(window) == 0) {
        return false;
    }
    mLastValid = window;
    return true;
}

// Takes capture, focus and hover away from `window` and its descendants before it goes. With null
// nothing held matches, so only a stale hover is dropped and a missing focus is repaired.
bool cVXWinMgrBase::CleanUpWindowReferences(cIVXWin* window) {
    auto concerns = [&](cIVXWin* held) {
        return held == window || (window != nullptr && held->IsWinInParentChain(window));
    };
    if (IsWindowValid(mCaptureWindow) && concerns(mCaptureWindow)) {
        VXReleaseCapture(mCaptureWindow);
    }
    if (IsWindowValid(mFocusWindow)) {
        if (concerns(mFocusWindow)) {
            // Focus passes to the window's notification target, or to the main window when there
            // is none; `operator->` fetches the raw pointer so that both branches have one type.
            cIVXWin* target = IsWindowValid(window) ? window->GetNotificationTarget() : nullptr;
            VXSetFocus(target != nullptr ? target : mMainWindow.operator->());
        }
    } else {
        VXSetFocus(mMainWindow);
    }
    if (mCurrentMouseWindow != nullptr &&
        (!IsWindowValid(mCurrentMouseWindow) || concerns(mCurrentMouseWindow))) {
        mCurrentMouseWindow = nullptr;
    }
    return true;
}

// Destruction.

bool cVXWinMgrBase::DestroyWindow(cIVXWin* window) {
    if (mBusyCount <= 0) {
        return DestroyWindowAbsolute(window);
    }
    // A window under a condemned ancestor is not listed, since it goes with that ancestor. If a
    // dialog is condemned first and then its button, only the dialog is stored.
    if (!IsWindowOrParentInCondemnedList(window)) {
        mCondemned.push_back(window);
    }
    return true;
}

bool cVXWinMgrBase::DestroyWindowAbsolute(cIVXWin* window) {
    CleanUpWindowReferences(window);
    // Validity is tested after the clean-up and not before, because the focus and capture messages
    // it sends run handlers that may already have removed the window.
    if (IsWindowValid(window)) {
        cIVXWin* parent = window->GetParentWin();
        if (IsWindowValid(parent)) {
            const cKJAutoRefCount<cIVXWin> hold(parent);
            // A live parent does the deletion itself, held for the call; only a window without one
            // is shut down directly below.
            return parent->ChildDeleteAbsolute(window);
        }
    }
    if (!IsWindowValid(window)) {
        return false;
    }
    const cKJAutoRefCount<cIVXWin> hold(window);
    window->Shutdown();
    return true;
}

bool cVXWinMgrBase::IsWindowOrParentInCondemnedList(cIVXWin* window) {
    for (cIVXWin* condemned : mCondemned) {
        // Condemned entries are compared only as addresses; `window` must be live before its
        // parent chain may be asked.
        if (condemned == window || (IsWindowValid(window) && window->IsWinInParentChain(condemned))) {
            return true;
        }
    }
    return false;
}

int32_t cVXWinMgrBase::IncrementBusyCount() {
    return ++mBusyCount;
}

int32_t cVXWinMgrBase::DecrementBusyCount() {
    // A decrement without a matching increment leaves the count at zero and does not start a
    // destruction pass.
    if (mBusyCount <= 0) {
        mBusyCount = 0;
        return 0;
    }
    if (--mBusyCount == 0) {
        DestroyCondemnedWindows();
    }
    return mBusyCount;
}

bool cVXWinMgrBase::DestroyCondemnedWindows() {
    // Handlers run by a destruction can raise and lower the busy count again; this flag stops them
    // from starting a second pass inside the first.
    if (mDestroyingCondemned) {
        return false;
    }
    mDestroyingCondemned = true;
    if (mBusyCount <= 0) {
        // Destroying a window drops it (and others) from the list: take the front each time.
        while (!mCondemned.empty()) {
            cIVXWin* window = mCondemned.front();
            // The entry leaves the list before the call, so the loop moves on even when the window
            // is no longer live and the destruction returns false.
            mCondemned.erase(mCondemned.begin());
            DestroyWindowAbsolute(window);
        }
    }
    mDestroyingCondemned = false;
    return true;
}

// Ticks.

bool cVXWinMgrBase::AddWindowToTickList(cIVXWin* window) {
    if (window == nullptr) {
        return false;
    }
    mTickSet.insert(window);
    return true;
}

bool cVXWinMgrBase::RemoveWindowFromTickList(cIVXWin* window) {
    auto found = mTickSet.find(window);
    if (found == mTickSet.end()) {
        return false;
    }
    // Erasing the element that the walk would visit next would leave its iterator dangling, so the
    // walk steps past it first.
    if (mTickWalking && found == mTickPosition) {
        ++mTickPosition;
    }
    mTickSet.erase(found);
    return true;
}

bool cVXWinMgrBase::TickAllWindows() {
    // A tick handler that gets back here does not start a second walk, because there is only one
    // shared position.
    if (mTickSet.empty() || mTickWalking) {
        return true;
    }
    const uint32_t now = mTickTimer.GetElapsedTime();
    mTickWalking = true;
    mTickPosition = mTickSet.begin();
    while (mTickPosition != mTickSet.end()) {
        cIVXWin* window = *mTickPosition;
        // The position moves on before the send, so the handler may take its own window off the
        // list. A window added meanwhile is ticked in this walk only if its address sorts after
        // the position.
        ++mTickPosition;
        SendMessageToTarget(window, cIVXWin::kWinMsgTick, now, 0, 0);
    }
    mTickWalking = false;
    return true;
}

// Deliveries.

bool cVXWinMgrBase::SendMessageToTarget(cIVXWin* window, cVXMessage& message) {
    // The qualified name makes this a direct call rather than a virtual one.
    if (!cVXWinMgrBase::IsWindowValid(window)) {
        return false;
    }
    const cKJAutoRefCount<cIVXWin> hold(window);
    return window->DoMessage(message);
}

bool cVXWinMgrBase::SendMessageToTarget(cIVXWin* window, uint32_t type, uintptr_t data1, uintptr_t data2,
                                        uintptr_t data3) {
    cVXMessage message{type, data1, data2, data3};
    return SendMessageToTarget(window, message);
}

bool cVXWinMgrBase::PostMessageToTarget(cIVXWin* window, const cVXMessage& message) {
    mQueueLock.Lock();
    // The target is stored as a plain pointer and checked only at delivery, so a message to a
    // window that has gone by then is dropped. A null target addresses every live window.
    mPostedQueue.push_back({window, message});
    mQueueLock.Unlock();
    return true;
}

bool cVXWinMgrBase::PostMessageToTarget(cIVXWin* window, uint32_t type, uintptr_t data1, uintptr_t data2,
                                        uintptr_t data3) {
    return PostMessageToTarget(window, cVXMessage{type, data1, data2, data3});
}

bool cVXWinMgrBase::ProcessPostedMessages() {
    mQueueLock.Lock();
    // The outermost call fixes the length of the pass. With three entries queued, a message posted
    // by the first handler waits for the next pass. A nested call takes the remaining two, and the
    // outer loop then ends.
    if (mPostedDepth++ == 0) {
        mPostedLeft = mPostedQueue.size();
    }
    mQueueLock.Unlock();
    while (true) {
        mQueueLock.Lock();
        if (mPostedLeft == 0 || mPostedQueue.empty()) {
            mQueueLock.Unlock();
            break;
        }
        tPosted entry = mPostedQueue.front();
        mPostedQueue.pop_front();
        --mPostedLeft;
        // The lock is released before delivery, so other threads can post while a handler runs.
        mQueueLock.Unlock();
        if (entry.target != nullptr) {
            SendMessageToTarget(entry.target, entry.message);
            continue;
        }
        // Every live window: a copy of the set, each window checked again before its delivery.
        IncrementBusyCount();
        const std::vector<cIVXWin*> windows(mValidSet.begin(), mValidSet.end());
        for (cIVXWin* window : windows) {
            // Handlers receive the message by reference, so each window gets a fresh copy that
            // earlier ones cannot have changed.
            cVXMessage copy = entry.message;
            SendMessageToTarget(window, copy);
        }
        // Windows that handlers asked to destroy during the broadcast go here, unless an outer
        // caller still holds the busy count up.
        DecrementBusyCount();
    }
    --mPostedDepth;
    return true;
}

bool cVXWinMgrBase::VXWinMsgPost_Mouse(uint32_t type, int32_t x, int32_t y, uint32_t keyFlags) {
    // Packs y into the high half and x into the low half: x = 10, y = 20 gives 0x0014000A. The
    // mask keeps the sign bits of a negative x out of y, so x = -1, y = 2 gives 0x0002FFFF.
    const uintptr_t point = (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF);
    return VXWinMsgPost(type, keyFlags, point);
}

bool cVXWinMgrBase::VXWinMsgPost_Keyboard(uint32_t type, uint32_t key, uint32_t flags) {
    return VXWinMsgPost(type, key, flags);
}
