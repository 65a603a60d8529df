/*
 * Decides which window receives each mouse and key message, and runs modal windows on top of that.
 * Mouse messages go to the capture window, else the modal window, else the main window; keys go to
 * the focus window or the main window, with filters and ancestors asked on the way. The capture,
 * focus, hover and modal fields are shared by all these paths, and changing one of the first three
 * sends messages whose handlers may destroy windows. That is why the code holds windows in local
 * references and tests them again after each send.
 */
#include <algorithm>

#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "ui/core/VXWinMgrBase.h"

namespace {

// Reads the low 32 bits of a message word as a signed value, so 0xFFFFFFFB becomes -5 even where
// the word is 64 bits wide.
int32_t Word32(uintptr_t word) {
    return static_cast<int32_t>(static_cast<uint32_t>(word));
}

// Converts the message's screen point to `window`'s coordinates in place.
void ToWindow(cIVXWin* window, cVXMessage& message) {
    int32_t x = Word32(message.mData1);
    int32_t y = Word32(message.mData2);
    window->ScreenToWindowCoordinates(x, y);
    // Going through uint32_t keeps the upper half of a 64-bit word zero for negative coordinates.
    message.mData1 = static_cast<uint32_t>(x);
    message.mData2 = static_cast<uint32_t>(y);
}

} // namespace

// Mouse routing.

bool cVXWinMgrBase::ProcessMouseMessage(cVXMessage& message) {
    if (message.mType == cIVXWin::kWinMsgMouseExit) {
        // While a window has the capture it stays the hover window, even when the mouse leaves.
        if (mCaptureWindow == nullptr) {
            SetCurrentMouseWin(nullptr);
        }
        return true;
    }
    const int32_t x = Word32(message.mData1);
    const int32_t y = Word32(message.mData2);
    // Kept in screen coordinates, before any conversion, for the cursor queries and for the move
    // that VXReleaseCapture posts.
    mLastMouseX = x;
    mLastMouseY = y;
    // The key flags sit in bits 16 to 31 of the third word: 0x00050000 gives 5.
    mLastKeyFlags = static_cast<uint32_t>(message.mData3 >> 16) & 0xFFFF;

    if (mCaptureWindow != nullptr) {
        // The focus and hover changes below run handlers that may change the capture; this
        // reference keeps the message going to the window chosen here.
        const cKJAutoRefCount<cIVXWin> capture = mCaptureWindow;
        // A disabled capture window still gets moves, but other messages are dropped after the
        // hover window is brought up to date.
        if (message.mType != cIVXWin::kWinMsgMouseMove && !capture->IsEnabled()) {
            if (mMainWindow != nullptr) {
                SetCurrentMouseWin(mMainWindow->GetChildWindowFromCursorPoint(x, y));
            }
            return false;
        }
        // The conversion is done in place, so the caller's message holds window coordinates
        // afterwards.
        ToWindow(capture, message);
        if (message.mType == cIVXWin::kWinMsgMouseDownL || message.mType == cIVXWin::kWinMsgMouseDownR) {
            capture->PullToFront();
            VXSetFocus(capture);
        }
        SetCurrentMouseWin(capture);
        return capture->DoMessage(message);
    }
    if (mModalWindow == nullptr) {
        if (mMainWindow == nullptr) {
            return false;
        }
        const cKJAutoRefCount<cIVXWin> main = mMainWindow;
        return main->ProcessCursorMessage(message);
    }
    const cKJAutoRefCount<cIVXWin> modal = mModalWindow;
    // With a modal window open, messages outside it go nowhere, which keeps the windows behind it
    // out of reach. A disabled modal window still receives moves, but no clicks.
    const bool reachable = modal->IsPointInWindowScreenCoordinates(x, y) && modal->IsVisible() &&
                           (message.mType == cIVXWin::kWinMsgMouseMove || modal->IsEnabled());
    if (!reachable) {
        return false;
    }
    return modal->ProcessCursorMessage(message);
}

bool cVXWinMgrBase::SetCurrentMouseWin(cIVXWin* window) {
    if (window == mCurrentMouseWindow) {
        return false;
    }
    // A stored window that is no longer live is dropped silently, without an exit message.
    if (mCurrentMouseWindow != nullptr && !IsWindowValid(mCurrentMouseWindow)) {
        mCurrentMouseWindow = nullptr;
    }
    if (!IsWindowValid(window)) {
        window = nullptr;
    }
    const cKJAutoRefCount<cIVXWin> previous = mCurrentMouseWindow;
    if (previous != nullptr) {
        // The exit message names the window being entered and the enter message the one being
        // left. The field changes only after both, so handlers still read the old hover window.
        SendMessageToTarget(previous, cIVXWin::kWinMsgMouseExit, reinterpret_cast<uintptr_t>(window), 0, 0);
    }
    if (window != nullptr) {
        SendMessageToTarget(window, cIVXWin::kWinMsgMouseEnter,
                            reinterpret_cast<uintptr_t>(previous.operator->()), 0, 0);
    }
    // Either handler may have destroyed the new window, so it is tested again before it is stored.
    mCurrentMouseWindow = IsWindowValid(window) ? window : nullptr;
    return true;
}

cIVXWin* cVXWinMgrBase::GetCurrentMouseWin() {
    return mCurrentMouseWindow;
}

// Keyboard routing.

bool cVXWinMgrBase::OfferToAncestors(cIVXWin* target, cVXMessage& notice, cIVXWin* stop) {
    for (cIVXWin* window = target; window != nullptr;) {
        // The reference keeps the window usable for GetParentWin below, even if its handler
        // destroyed it.
        const cKJAutoRefCount<cIVXWin> hold(window);
        cVXMessage copy = notice;
        if (SendMessageToTarget(window, copy)) {
            return true;
        }
        if (window == stop) {
            break;
        }
        window = window->GetParentWin();
    }
    return false;
}

bool cVXWinMgrBase::ProcessKeyboardMessage(cVXMessage& message) {
    const uint32_t key = static_cast<uint32_t>(message.mData1);
    if (message.mType == cIVXWin::kWinMsgKeyDown) {
        // The key state is updated before routing, so it stays right even when no window can take
        // the message.
        mKeyboard.ProcessKeyDown(key);
    } else if (message.mType == cIVXWin::kWinMsgKeyUp) {
        mKeyboard.ProcessKeyUp(key);
    }
    cKJAutoRefCount<cIVXWin> target;
    if (IsWindowValid(mFocusWindow) && mFocusWindow->IsEnabled()) {
        target = mFocusWindow;
    } else if (mMainWindow != nullptr && mMainWindow->IsEnabled()) {
        target = mMainWindow;
    } else {
        return false;
    }
    // The notice carries the target, the original type and the address of the original message.
    // Copies of the notice still point at that one message, so a filter that changes it changes
    // what the target receives.
    cVXMessage notice{cIVXWin::kWinMsgKeyFilter, reinterpret_cast<uintptr_t>(target.operator->()),
                      message.mType, reinterpret_cast<uintptr_t>(&message)};
    // The order matters: key filters, then the target and its ancestors as filters, then the
    // target with the real message. The first true ends the routing.
    if (RunKeyFilters(notice) || OfferToAncestors(target, notice, nullptr) ||
        SendMessageToTarget(target, message)) {
        return true;
    }
    notice.mType = cIVXWin::kWinMsgKeyUnhandled;
    // The unhandled notice stops at the modal window. For a field in a modal dialog under the main
    // window, the first notice can reach field, dialog and main window, but this one only field
    // and dialog.
    if (OfferToAncestors(target, notice, mModalWindow)) {
        return true;
    }
    return RunKeyFilters(notice);
}

bool cVXWinMgrBase::RunKeyFilters(cVXMessage& message) {
    // A copy, each filter held for its call: a filter may unregister itself or others.
    const std::vector<cKJAutoRefCount<cIVXWinMessageFilter>> filters = mKeyFilters;
    // Filters run in order of registration. Because of the copy, one unregistered during the pass
    // is still asked, and one registered meanwhile first sees the next message.
    for (const cKJAutoRefCount<cIVXWinMessageFilter>& filter : filters) {
        if (filter->DoMessage(nullptr, message)) {
            return true;
        }
    }
    return false;
}

bool cVXWinMgrBase::VXRegisterKeyFilter(cIVXWinMessageFilter* filter) {
    if (filter == nullptr || std::find(mKeyFilters.begin(), mKeyFilters.end(), filter) != mKeyFilters.end()) {
        return false;
    }
    // The list holds a reference until the filter is unregistered; the test above keeps a filter
    // from being entered twice.
    mKeyFilters.emplace_back(filter);
    return true;
}

bool cVXWinMgrBase::VXUnregisterKeyFilter(cIVXWinMessageFilter* filter) {
    auto found = std::find(mKeyFilters.begin(), mKeyFilters.end(), filter);
    if (found == mKeyFilters.end()) {
        return false;
    }
    mKeyFilters.erase(found);
    return true;
}

// Capture and focus.

cIVXWin* cVXWinMgrBase::VXGetCapture() {
    return mCaptureWindow;
}

bool cVXWinMgrBase::VXSetCapture(cIVXWin* window) {
    if (window == mCaptureWindow) {
        return true;
    }
    // A dead pointer must never be held.
    if (window != nullptr && !IsWindowValid(window)) {
        return false;
    }
    const cKJAutoRefCount<cIVXWin> previous = mCaptureWindow;
    // The field changes before the messages go out, so a handler that calls VXGetCapture already
    // sees the new window. Both windows get the same pair, old and new.
    mCaptureWindow = window;
    const uintptr_t before = reinterpret_cast<uintptr_t>(previous.operator->());
    const uintptr_t after = reinterpret_cast<uintptr_t>(window);
    if (previous != nullptr) {
        SendMessageToTarget(previous, cIVXWin::kWinMsgCaptureChanged, before, after, 0);
    }
    if (window != nullptr) {
        SendMessageToTarget(window, cIVXWin::kWinMsgCaptureChanged, before, after, 0);
    }
    return true;
}

bool cVXWinMgrBase::VXReleaseCapture(cIVXWin* window) {
    // Only the window that has the capture can release it; for null or another window nothing
    // changes.
    if (window == nullptr || window != mCaptureWindow) {
        return false;
    }
    VXSetCapture(nullptr);
    // The window under the mouse is found again by a move at the last position.
    VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseMove, mLastMouseX, mLastMouseY, mLastKeyFlags);
    return true;
}

cIVXWin* cVXWinMgrBase::VXGetFocus() {
    return mFocusWindow;
}

cIVXWin* cVXWinMgrBase::VXSetFocus(cIVXWin* window) {
    // Null clears the focus. A dead window, or one without the accept-focus flag, leaves the focus
    // where it is, so callers must look at the returned window to learn who has it.
    if (window != mFocusWindow && (window == nullptr || IsWindowValid(window)) &&
        (window == nullptr || window->GetFlag(cIVXWin::kWinFlagAcceptFocus))) {
        const cKJAutoRefCount<cIVXWin> previous = mFocusWindow;
        if (previous != nullptr) {
            SendMessageToTarget(previous, cIVXWin::kWinMsgKillFocus, reinterpret_cast<uintptr_t>(window), 0,
                                0);
        }
        // The kill-focus handler may have destroyed the new window; the focus is then left empty.
        mFocusWindow = IsWindowValid(window) ? window : nullptr;
        if (mFocusWindow != nullptr) {
            SendMessageToTarget(mFocusWindow, cIVXWin::kWinMsgSetFocus,
                                reinterpret_cast<uintptr_t>(previous.operator->()), 0, 0);
        }
    }
    return mFocusWindow;
}

// Modal loops.

int32_t cVXWinMgrBase::DoModalWin(cIVXWin* window) {
    cIVXMessageServer* server = KJ::MS();
    // The window must be live, have a live parent or main window to sit under, and the message
    // server must exist. Otherwise the call fails before anything is sent or changed.
    if (!IsWindowValid(window) || (!IsWindowValid(window->GetParentWin()) && !IsWindowValid(mMainWindow)) ||
        server == nullptr) {
        return kModalFailed;
    }
    const cKJAutoRefCount<cIVXWin> previousFocus = mFocusWindow;
    const cKJAutoRefCount<cIVXWin> previousModal = mModalWindow;
    const cKJAutoRefCount<cIVXWin> hold(window);
    // Remembered now, because ChildAdd below gives the window a parent and the clean-up must know
    // whether to undo that.
    const bool parentless = !IsWindowValid(window->GetParentWin());
    const uintptr_t id = window->GetID();
    const uintptr_t address = reinterpret_cast<uintptr_t>(window);

    // The begin and end messages carry the same nest count: 0 for an outermost loop, 1 for one
    // opened inside it. The end message is sent even when ChildAdd fails.
    cVXMessage begin{kMsgModalBegin, id, address, mModalNestCount};
    server->MessageSend(begin);
    int32_t result = kModalFailed;
    if (!parentless || mMainWindow->ChildAdd(window)) {
        VXSetFocus(window);
        if (mCaptureWindow != window) {
            // Capture is cleared directly and not through VXReleaseCapture, so no mouse move is
            // posted here.
            VXSetCapture(nullptr);
        }
        window->ShowWindow();
        window->PullToFront();
        mModalWindow = window;
        window->SetFlag(cIVXWin::kWinFlagModal, true);

        ++mModalNestCount;
        // The loop's passes over the posted queue are its own: a dialog opened while a posted message (a
        // button's command) is delivered must still get the posts of its own buttons.
        const size_t postedLeft = mPostedLeft;
        const uint32_t postedDepth = mPostedDepth;
        mPostedDepth = 0;
        result = ModalMessageLoop(window, mFramework, kModalFailed, kModalQuit);
        mPostedDepth = postedDepth;
        // The inner loop may have emptied entries of the outer pass. If that pass had three left
        // and only one is still queued, it goes on with one.
        mPostedLeft = std::min(postedLeft, mPostedQueue.size());
        --mModalNestCount;
        window->SetFlag(cIVXWin::kWinFlagModal, false);

        mModalWindow = previousModal;
        uint32_t code = 0;
        // An end request stored for the outer modal window is posted now that it is the current
        // one again.
        if (previousModal != nullptr && TakeDeferredEndModal(previousModal, code)) {
            EndModal(previousModal, code);
        }
        if (parentless && IsWindowValid(mMainWindow)) {
            mMainWindow->ChildRemove(window);
        }
        // Focus must not stay on the closing window or its descendants. It returns to the earlier
        // focus window, else to the outer modal window, and is cleared only if neither will do and
        // it still lies inside.
        auto inside = [&](cIVXWin* other) { return other == window || window->IsWinInChildChain(other); };
        if (IsWindowValid(previousFocus) && !inside(previousFocus)) {
            VXSetFocus(previousFocus);
        } else if (IsWindowValid(mModalWindow) && !inside(mModalWindow)) {
            VXSetFocus(mModalWindow);
        } else if (IsWindowValid(mFocusWindow) && inside(mFocusWindow)) {
            VXSetFocus(nullptr);
        }
        if (mFramework != nullptr) {
            mFramework->OnIdle();
        }
    }
    cVXMessage end{kMsgModalEnd, id, address, mModalNestCount};
    server->MessageSend(end);
    return result;
}

bool cVXWinMgrBase::EndModal(cIVXWin* window, uint32_t code) {
    // Only posts the request; the loop is still running when this returns.
    return VXWinMsgPost(cIVXWin::kWinMsgEndModal, reinterpret_cast<uintptr_t>(window), code);
}

bool cVXWinMgrBase::AddDeferredEndModal(cIVXWin* window, uint32_t code) {
    // A second request for the same window replaces the code of the first.
    mDeferredEndModal[window] = code;
    return true;
}

bool cVXWinMgrBase::TakeDeferredEndModal(cIVXWin* window, uint32_t& code) {
    auto found = mDeferredEndModal.find(window);
    if (found == mDeferredEndModal.end()) {
        return false;
    }
    code = found->second;
    // Reading a code removes it, so each stored request is used at most once; when there is none,
    // `code` is left untouched.
    mDeferredEndModal.erase(found);
    return true;
}

bool cVXWinMgrBase::IsModal() {
    return mModalNestCount > 0;
}

uint32_t cVXWinMgrBase::GetModalNestCount() {
    return mModalNestCount;
}

int32_t cVXWinMgrBase::VXMsgBox(const cIVXString& message, const cIVXString& title, uint32_t style, bool,
                                uint32_t) {
    int32_t result = -1;
    cIVXWinMsgBox* box = nullptr;
    // A box is sought in three places: a listener that fills `box` through the request, the
    // registered class, then the fallback factory. With none, or when CreateDlg fails, the answer
    // is -1.
    if (cIVXMessageServer2* server = KJ::MS2()) {
        cKJAutoRefCount<cKJMessage2Standard> request(new cKJMessage2Standard());
        request->SetType(kMsgMsgBoxRequest);
        request->SetData1(cIVXWinMsgBox::kIID);
        request->SetVoid2(&box);
        server->MessageSend(request);
    }
    if (box == nullptr) {
        cIVXCOM* com = VXCOM();
        if (com == nullptr || !com->GetClassObject(cIVXWinMsgBox::kCLSID, cIVXWinMsgBox::kIID,
                                                   reinterpret_cast<void**>(&box))) {
            // Whatever a failed request left in `box` is discarded before the fallback is tried.
            box = nullptr;
            if (mMsgBoxFallback != nullptr && !mMsgBoxFallback(&box)) {
                box = nullptr;
            }
        }
    }
    if (box == nullptr) {
        return result;
    }
    if (box->CreateDlg(message, title, style)) {
        if (cIVXWin* window = box->AsIVXWin()) {
            result = DoModalWin(window);
            // The window is shut down whatever DoModalWin returned, before the box's reference is
            // given up.
            window->Shutdown();
        }
    }
    box->Release();
    return result;
}
