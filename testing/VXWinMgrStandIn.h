#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSystemService.h"
#include "framework/VXWinMgr.h"
#include "restypes/KJCursorManager.h"
#include "shell/Win32Cursor.h"
#include "testing/VXFakeFrameWork.h"

namespace vx::testing {

// The real cursor manager, started with its standard cursors (the arrow 1, the wait cursor 15 and the
// others), that also records every cursor id it is asked to show.
class RecordingCursorManager : public cKJCursorManager {
public:
    bool SetCursor(uint32_t id) override {
        mSetCursorIds.push_back(id);
        return cKJCursorManager::SetCursor(id);
    }
    bool SetCursor(cIVXCursor* cursor) override { return cKJCursorManager::SetCursor(cursor); }

    // The ids of the SetCursor (id) calls, in order, whether or not the id had a cursor.
    const std::vector<uint32_t>& SetCursorIds() const { return mSetCursorIds; }
    void ClearSetCursorIds() { mSetCursorIds.clear(); }

private:
    std::vector<uint32_t> mSetCursorIds;
};

// A window manager for tests of code that reaches the cursor manager through KJ::WM(): a system service
// under the window manager's id that answers its interface, with a started RecordingCursorManager. It has
// no windows: every other operation does nothing and answers false, null or zero. Header-only; the test
// program links vx_restypes and vx_shell.
class WinMgrStandIn : public cKJSystemService, public cIVXWinMgr {
public:
    WinMgrStandIn()
        : cKJSystemService(cIVXWinMgr::kServiceID, 1250000), mCursors(new RecordingCursorManager()) {
        mCursors->Init();
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXWinMgr::kIID) {
            *out = static_cast<cIVXWinMgr*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    // The cursor manager the manager hands out; GetCursorManager answers null while it is withheld.
    RecordingCursorManager& Cursors() { return *mCursors; }
    void WithholdCursorManager(bool withhold) { mWithholdCursors = withhold; }

    cIVXCursorManager* GetCursorManager() override {
        return mWithholdCursors ? nullptr : static_cast<cIVXCursorManager*>(mCursors.operator->());
    }

    cIVXWin* GetMainWindow() override { return nullptr; }
    bool SetMainWin(cIVXWin*) override { return false; }
    bool GetMainWinAs(uint32_t, void**) override { return false; }
    bool Plot() override { return false; }
    bool VXWinMsgPost(uint32_t, uintptr_t, uintptr_t) override { return false; }
    bool VXWinMsgPost_Mouse(uint32_t, int32_t, int32_t, uint32_t) override { return false; }
    bool VXWinMsgPost_Keyboard(uint32_t, uint32_t, uint32_t) override { return false; }
    bool SendMessageToTarget(cIVXWin*, cVXMessage&) override { return false; }
    bool SendMessageToTarget(cIVXWin*, uint32_t, uintptr_t, uintptr_t, uintptr_t) override { return false; }
    bool PostMessageToTarget(cIVXWin*, const cVXMessage&) override { return false; }
    bool PostMessageToTarget(cIVXWin*, uint32_t, uintptr_t, uintptr_t, uintptr_t) override { return false; }
    bool ProcessPostedMessages() override { return false; }
    bool ProcessMouseMessage(cVXMessage&) override { return false; }
    bool ProcessKeyboardMessage(cVXMessage&) override { return false; }
    bool FlushInputMessageQueue() override { return false; }
    bool AddWindowToValidList(cIVXWin*) override { return false; }
    bool RemoveWindowFromValidList(cIVXWin*) override { return false; }
    bool CleanUpWindowReferences(cIVXWin*) override { return false; }
    bool DestroyWindow(cIVXWin*) override { return false; }
    bool IsWindowValid(cIVXWin*) override { return false; }
    cIVXWin* GetWindowFromPoint(int32_t, int32_t) override { return nullptr; }
    bool SetCurrentMouseWin(cIVXWin*) override { return false; }
    cIVXWin* GetCurrentMouseWin() override { return nullptr; }
    cIVXCanvas* GetCanvas() override { return nullptr; }
    bool AddWindowToTickList(cIVXWin*) override { return false; }
    bool RemoveWindowFromTickList(cIVXWin*) override { return false; }
    cIVXWin* VXGetCapture() override { return nullptr; }
    bool VXSetCapture(cIVXWin*) override { return false; }
    bool VXReleaseCapture(cIVXWin*) override { return false; }
    bool VXShowCursor(bool) override { return false; }
    bool GetCursorScreenPosition(int32_t&, int32_t&) override { return false; }
    bool GetCursorRelativePosition(cIVXWin*, int32_t&, int32_t&) override { return false; }
    bool SetCursorPosition(int32_t, int32_t) override { return false; }
    cIVXWin* VXGetFocus() override { return nullptr; }
    cIVXWin* VXSetFocus(cIVXWin*) override { return nullptr; }
    cIVXKeyboard* GetKeyboard() override { return nullptr; }
    bool VXRegisterKeyFilter(cIVXWinMessageFilter*) override { return false; }
    bool VXUnregisterKeyFilter(cIVXWinMessageFilter*) override { return false; }
    int32_t DoModalWin(cIVXWin*) override { return kModalFailed; }
    bool IsModal() override { return false; }
    uint32_t GetModalNestCount() override { return 0; }
    int32_t VXMsgBox(const cIVXString&, const cIVXString&, uint32_t, bool, uint32_t) override { return -1; }
    bool SetVXMsgBoxCMDID(uint32_t, uint32_t, bool) override { return false; }
    bool GetVXMsgBoxCMDID(uint32_t&, uint32_t&, bool&) override { return false; }
    bool DebugIsFocusGadgetVisible() override { return false; }
    bool DebugSetFocusGadgetVisible(bool) override { return false; }
    bool DebugIsCaptureGadgetVisible() override { return false; }
    bool DebugSetCaptureGadgetVisible(bool) override { return false; }
    bool DebugIsInvalidateGadgetVisible() override { return false; }
    bool DebugSetInvalidateGadgetVisible(bool) override { return false; }
    bool DebugDumpWindowList() override { return false; }

    // Adds a window manager to `framework` for the scope and empties the service getters' caches on the
    // way in and out, so that KJ::WM finds exactly this one. On the way out, once the manager and its
    // cursors are gone, the Win32 emulation's shared system cursors are destroyed too: the test must hold
    // no other cursor by then.
    class Install {
    public:
        explicit Install(FakeFrameWork& framework) : mFramework(framework), mService(new WinMgrStandIn()) {
            KJ::ResetServiceCaches();
            mFramework.AddSystemService(mService);
        }
        ~Install() {
            mFramework.RemoveSystemService(mService);
            KJ::ResetServiceCaches();
            mService = nullptr;
            KRN::ResetCursorsForTesting();
        }
        Install(const Install&) = delete;
        Install& operator=(const Install&) = delete;

        WinMgrStandIn* operator->() const { return mService; }
        WinMgrStandIn& operator*() const { return *mService; }

    private:
        FakeFrameWork& mFramework;
        cKJAutoRefCount<WinMgrStandIn> mService;
    };

private:
    cKJAutoRefCount<RecordingCursorManager> mCursors;
    bool mWithholdCursors = false;
};

} // namespace vx::testing
