#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXWinMgr.h"
#include "restypes/KJKeyboard.h"
#include "system/KJCriticalSection.h"
#include "system/KJTimer.h"
#include "ui/core/VXWinMessageFilter.h"
#include "ui/core/VXWinMsgBox.h"

class cIVXFrameWork;

// The window manager (service 0xA417445E, interface cIVXWinMgr): owns the main window, keeps the set of
// live windows, routes mouse and key messages into the tree with capture, focus and hover, queues posted
// messages and delivers them on its tick, ticks the windows of its tick list, destroys windows safely
// (deferred while a delivery is running) and runs modal loops and the message box.
//
// Abstract: the bridge to the host implements SetMainWin, VXWinMsgPost, FlushInputMessageQueue, GetCanvas
// and ModalMessageLoop. The manager holds each window it delivers to for the call, so a handler that
// destroys its own window returns into a live object. Main thread, except PostMessageToTarget.
class cVXWinMgrBase : public cIVXWinMgr, public cKJSystemService {
public:
    static constexpr int32_t kInitPriority = 1250000;
    static constexpr int32_t kTickPriority = 5000001;
    // The cursor manager's class.
    static constexpr uint32_t kCursorManagerCLSID = 0x4352FEF3;
    // Sent around every modal loop through the first-generation server: data 1 the window id, data 2 the
    // window, data 3 the modal nest count before (begin) or after (end) the loop.
    static constexpr uint32_t kMsgModalBegin = 0x62BA7B42;
    static constexpr uint32_t kMsgModalEnd = 0x62BA7B43;
    // Sent through the second-generation server by VXMsgBox: Data1 = cIVXWinMsgBox::kIID, Void2 = the
    // address of a cIVXWinMsgBox* holder that a receiver may fill (with a reference).
    static constexpr uint32_t kMsgMsgBoxRequest = 0x62BA7B44;
    // The answer of DoModalWin when the loop ended because the application quits.
    static constexpr int32_t kModalQuit = static_cast<int32_t>(0x80000001u);

    // Makes a message box when no listener supplied one; true with `*out` holding one reference.
    using tMsgBoxFactory = bool (*)(cIVXWinMsgBox** out);

    cVXWinMgrBase();
    ~cVXWinMgrBase() override;
    cVXWinMgrBase(const cVXWinMgrBase&) = delete;
    cVXWinMgrBase& operator=(const cVXWinMgrBase&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cIVXWin* GetMainWindow() override;
    bool GetMainWinAs(uint32_t iid, void** out) override;
    bool Plot() override;
    bool VXWinMsgPost_Mouse(uint32_t type, int32_t x, int32_t y, uint32_t keyFlags) override;
    bool VXWinMsgPost_Keyboard(uint32_t type, uint32_t key, uint32_t flags) override;
    bool SendMessageToTarget(cIVXWin* window, cVXMessage& message) override;
    bool SendMessageToTarget(cIVXWin* window, uint32_t type, uintptr_t data1, uintptr_t data2,
                             uintptr_t data3) override;
    bool PostMessageToTarget(cIVXWin* window, const cVXMessage& message) override;
    bool PostMessageToTarget(cIVXWin* window, uint32_t type, uintptr_t data1, uintptr_t data2,
                             uintptr_t data3) override;
    bool ProcessPostedMessages() override;
    bool ProcessMouseMessage(cVXMessage& message) override;
    bool ProcessKeyboardMessage(cVXMessage& message) override;
    bool AddWindowToValidList(cIVXWin* window) override;
    // Also forgets the window in the condemned list, the tick list and the deferred end requests, so that a
    // later window at the same address inherits none of them.
    bool RemoveWindowFromValidList(cIVXWin* window) override;
    bool CleanUpWindowReferences(cIVXWin* window) override;
    bool DestroyWindow(cIVXWin* window) override;
    bool IsWindowValid(cIVXWin* window) override;
    cIVXWin* GetWindowFromPoint(int32_t x, int32_t y) override;
    bool SetCurrentMouseWin(cIVXWin* window) override;
    cIVXWin* GetCurrentMouseWin() override;
    bool AddWindowToTickList(cIVXWin* window) override;
    bool RemoveWindowFromTickList(cIVXWin* window) override;
    cIVXWin* VXGetCapture() override;
    // False, with nothing changed, for a window that is not null and not live.
    bool VXSetCapture(cIVXWin* window) override;
    bool VXReleaseCapture(cIVXWin* window) override;
    bool VXShowCursor(bool show) override;
    cIVXCursorManager* GetCursorManager() override;
    bool GetCursorScreenPosition(int32_t& x, int32_t& y) override;
    bool GetCursorRelativePosition(cIVXWin* window, int32_t& x, int32_t& y) override;
    // Does nothing here; the bridge moves the host cursor.
    bool SetCursorPosition(int32_t x, int32_t y) override;
    cIVXWin* VXGetFocus() override;
    cIVXWin* VXSetFocus(cIVXWin* window) override;
    cIVXKeyboard* GetKeyboard() override;
    bool VXRegisterKeyFilter(cIVXWinMessageFilter* filter) override;
    bool VXUnregisterKeyFilter(cIVXWinMessageFilter* filter) override;
    int32_t DoModalWin(cIVXWin* window) override;
    bool IsModal() override;
    uint32_t GetModalNestCount() override;
    int32_t VXMsgBox(const cIVXString& message, const cIVXString& title, uint32_t style, bool unused,
                     uint32_t unusedValue) override;
    bool SetVXMsgBoxCMDID(uint32_t firstId, uint32_t secondId, bool flag) override;
    bool GetVXMsgBoxCMDID(uint32_t& firstId, uint32_t& secondId, bool& flag) override;
    bool DebugIsFocusGadgetVisible() override;
    bool DebugSetFocusGadgetVisible(bool visible) override;
    bool DebugIsCaptureGadgetVisible() override;
    bool DebugSetCaptureGadgetVisible(bool visible) override;
    bool DebugIsInvalidateGadgetVisible() override;
    bool DebugSetInvalidateGadgetVisible(bool visible) override;
    bool DebugDumpWindowList() override;

    // The operations the manager adds.
    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32_t frame) override;
    virtual bool EndModal(cIVXWin* window, uint32_t code);
    virtual bool InvalidateAllWindows();
    virtual bool DestroyWindowAbsolute(cIVXWin* window);
    virtual bool DestroyCondemnedWindows();
    virtual bool IsWindowOrParentInCondemnedList(cIVXWin* window);
    virtual int32_t IncrementBusyCount();
    virtual int32_t DecrementBusyCount();
    virtual bool TickAllWindows();
    virtual bool RunKeyFilters(cVXMessage& message);
    virtual bool AddDeferredEndModal(cIVXWin* window, uint32_t code);
    // Runs the host's message loop for `window` until its end request (or a quit) arrives.
    virtual int32_t ModalMessageLoop(cIVXWin* window, cIVXFrameWork* framework, int32_t defaultResult,
                                     int32_t quitResult) = 0;

    // The maker of the message box used when no listener of kMsgMsgBoxRequest supplies one and the class
    // cIVXWinMsgBox::kCLSID is not registered; installed by the window library's director.
    void SetMsgBoxFallback(tMsgBoxFactory factory) { mMsgBoxFallback = factory; }
    tMsgBoxFactory GetMsgBoxFallback() const { return mMsgBoxFallback; }
    void SetPlottingEnabled(bool enabled) { mPlottingEnabled = enabled; }
    int32_t GetBusyCount() const { return mBusyCount; }
    bool IsInitialised() const { return mInitialised; }

protected:
    // The main window field; the bridge's SetMainWin changes it.
    cKJAutoRefCount<cIVXWin>& MainWindowField() { return mMainWindow; }
    cIVXFrameWork* FrameWork() const { return mFramework; }
    // The deferred end code of `window`; false when none is stored.
    bool TakeDeferredEndModal(cIVXWin* window, uint32_t& code);
    void StoreLastMousePosition(int32_t x, int32_t y) {
        mLastMouseX = x;
        mLastMouseY = y;
    }

private:
    struct tPosted {
        cIVXWin* target;
        cVXMessage message;
    };
    // Offers a key notice to `target` and its ancestors (up to `stop` when it is not null).
    bool OfferToAncestors(cIVXWin* target, cVXMessage& notice, cIVXWin* stop);

    std::deque<tPosted> mPostedQueue;
    cKJCriticalSection mQueueLock;
    bool mInitialised = false;
    cKJAutoRefCount<cIVXWin> mCaptureWindow;
    cKJAutoRefCount<cIVXWin> mFocusWindow;
    cKJAutoRefCount<cIVXWin> mModalWindow;
    cKJAutoRefCount<cIVXWin> mCurrentMouseWindow;
    cKJAutoRefCount<cIVXWin> mMainWindow;
    std::unordered_set<cIVXWin*> mValidSet;
    // The last window found valid; cleared whenever a window leaves the set. Sends to one window in a row
    // skip the hash look-up.
    cIVXWin* mLastValid = nullptr;
    cIVXFrameWork* mFramework = nullptr;
    cKJKeyboard mKeyboard;
    cKJAutoRefCount<cIVXCursorManager> mCursorManager;
    int32_t mLastMouseX = 0;
    int32_t mLastMouseY = 0;
    uint32_t mLastKeyFlags = 0;
    uint32_t mModalNestCount = 0;
    bool mPlottingEnabled = true;
    int32_t mBusyCount = 0;
    std::vector<cIVXWin*> mCondemned;
    uint32_t mNextInstanceID = 1;
    std::map<cIVXWin*, uint32_t> mDeferredEndModal;
    std::vector<cKJAutoRefCount<cIVXWinMessageFilter>> mKeyFilters;
    std::set<cIVXWin*> mTickSet;
    // The next window of the tick walk; a removal of that window moves it on.
    std::set<cIVXWin*>::iterator mTickPosition;
    bool mTickWalking = false;
    cKJTimer mTickTimer;
    // Entries left in the posted pass; shared by nested calls so that they go on with the same pass.
    size_t mPostedLeft = 0;
    // Calls of ProcessPostedMessages running; an inner call goes on with the outer call's pass.
    uint32_t mPostedDepth = 0;
    bool mDestroyingCondemned = false;
    tMsgBoxFactory mMsgBoxFallback = nullptr;
};
