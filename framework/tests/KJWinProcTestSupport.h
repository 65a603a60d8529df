/*
 * Test doubles for code that creates windows through a control factory and attaches procedures to
 * them. FakeWinCtrlMgr builds a FakeGenericWindow or a FakePlainControl by class id and hands it
 * out through the interface asked for. The window records what it is sent before its procedure
 * sees it, and a test sets its behaviour by writing its public fields. Both kinds of object start
 * at count zero and keep a tally of live instances, so a test can tell whether the last reference
 * was dropped.
 */
#pragma once

#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/KJUnknown.h"
#include "testing/VXWinCtrlMgrStandIn.h"
#include "testing/VXWinStandIn.h"

namespace vx::testing {

// A generic window standing in for the window system's: it records the messages it is given, hands
// them to its attached procedure as a real generic window does, and counts the live windows.
class FakeGenericWindow : public WinStandIn, public cIVXWinGen {
public:
    // A plain int, so windows must be made and destroyed on one thread at a time.
    static inline int sLive = 0;

    FakeGenericWindow() { ++sLive; }
    virtual ~FakeGenericWindow() { --sLive; }

    // A granted query adds a reference that the caller must release; a refused one leaves *out as
    // it was. The base id is answered with the cIVXWin part, the same part CreateCtrl starts from,
    // so both give one address for the object.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXUnknown::kIID) {
            *out = static_cast<cIVXWin*>(this);
        } else if (iid == cIVXWinGen::kIID) {
            *out = static_cast<cIVXWinGen*>(this);
        } else {
            return false;
        }
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        if (mCount <= 1) {
            // Cleared first, so that a procedure held only by this window ends while the window is
            // still whole. The delete that follows requires a heap object; a window on the stack
            // needs a spare AddRef.
            mProcedure = nullptr;
            delete this;
            return 0;
        }
        return --mCount;
    }

    bool DoMessage(cVXMessage& message) override {
        // The copy is stored before the procedure runs. It therefore shows the message as it was
        // sent, and messages sent from inside a handler come after it in the list.
        mMessages.push_back(message);
        return mProcedure && mProcedure->DoWinProcMessage(this, message);
    }
    void WindowToScreenCoordinates(int32_t& x, int32_t& y) override {
        x += mScreenX;
        y += mScreenY;
    }
    uint32_t GetID() override { return mId; }
    // True only if all the given bits are set: with mFlags at 0x1000, asking for 0x3000 is false.
    // Asking for 0 is true.
    bool GetFlag(uint32_t flags) override { return (mFlags & flags) == flags; }
    cIVXWin* GetParentWin() override { return mParent; }
    cIVXWin* GetChildWindowFromIDRecursive(uint32_t) override { return nullptr; }
    // Returns the whole new flag word, not the previous one: clearing 0x1000 from 0x1001 gives
    // 0x0001.
    uint32_t SetFlag(uint32_t flags, bool on) override {
        return mFlags = on ? (mFlags | flags) : (mFlags & ~flags);
    }

    bool SetWinProc(cIVXWinProc* procedure) override {
        // Logged before the refusal, so refused attempts are listed too. A refusal keeps the
        // previous procedure, and nullptr is never refused, so detaching works even with
        // mRefuseProcedure set.
        mSetWinProcCalls.push_back(procedure);
        if (procedure && mRefuseProcedure)
            return false;
        mProcedure = procedure;
        return true;
    }

    // The rest of the generic window is not needed by the procedure manager.
    cIVXWin* AsIVXWin() override { return this; }
    uint32_t GetCLSID() override { return 0; }
    bool GetWinGenFlag(uint32_t) override { return false; }
    bool SetWinGenFlag(uint32_t, bool) override { return false; }
    cIVXWinProc* GetWinProc() override { return mProcedure; }
    bool GetWinProcAs(uint32_t, void**) override { return false; }
    bool GetUserArea(cKJRect&) override { return false; }
    bool SetUserArea(const cKJRect&) override { return false; }
    bool SetBackgroundBitmap(int32_t, cIVXBuffer*) override { return false; }
    bool GetBackgroundBitmap(int32_t&, cIVXBuffer*&) override { return false; }
    bool SetBackgroundBitmap(cIVXBuffer*) override { return false; }
    bool GetBackgroundBitmap(cIVXBuffer**) override { return false; }
    bool SetBackgroundBlitType(int32_t) override { return false; }
    bool GetBackgroundBlitType(int32_t&) override { return false; }
    bool SetUserData(uint32_t, uint32_t) override { return false; }
    bool GetUserData(uint32_t, uint32_t&) override { return false; }
    bool SetUserData(uint32_t) override { return false; }
    uint32_t GetUserData() override { return 0; }
    bool SetUserData(uint32_t, cIVXUnknown*) override { return false; }
    bool GetUserData(uint32_t, uint32_t, void**) override { return false; }
    bool RemoveUserData(uint32_t) override { return false; }
    bool SetGutters(uint8_t, uint8_t) override { return false; }
    bool GetGutters(int32_t&, int32_t&) override { return false; }
    bool SetGutters(int8_t, int8_t, int8_t, int8_t) override { return false; }
    bool GetGutters(int32_t&, int32_t&, int32_t&, int32_t&) override { return false; }
    bool AddColorBar(uint32_t, int32_t, int32_t, const cKJRect&) override { return false; }
    bool AddDividerH(uint32_t, int32_t) override { return false; }
    bool RemoveColorBar(uint32_t) override { return false; }

    // Adds no reference; the pointer is good only while the window keeps the procedure.
    cIVXWinProc* Procedure() const { return mProcedure; }

    std::vector<cVXMessage> mMessages;
    // Raw pointers that may outlive their procedures: compare them, but don't call through them.
    std::vector<cIVXWinProc*> mSetWinProcCalls;
    int32_t mScreenX = 0;
    int32_t mScreenY = 0;
    uint32_t mId = 0;
    uint32_t mFlags = 0;
    // Not counted, so the parent has to outlive its use here.
    cIVXWin* mParent = nullptr;
    bool mRefuseProcedure = false;

private:
    uint32_t mCount = 0;
    cKJAutoRefCount<cIVXWinProc> mProcedure;
};

// A control without a generic window.
class FakePlainControl : public cKJUnknown {
public:
    static inline int sLive = 0;
    FakePlainControl() { ++sLive; }
    ~FakePlainControl() override { --sLive; }
};

// The control factory service: the generic window class makes a FakeGenericWindow, kPlainControlCLSID
// a control that is no generic window, every other class nothing.
class FakeWinCtrlMgr : public vx::testing::WinCtrlMgrStandIn {
public:
    static constexpr uint32_t kPlainControlCLSID = 0x1234;

    bool CreateCtrl(uint32_t clsid, uint32_t iid, cKJAutoRefCount<cIVXUnknown>& control) override {
        cIVXUnknown* made = nullptr;
        if (clsid == cIVXWinCtrlMgr::kGenericWindowCLSID) {
            mLastWindow = new FakeGenericWindow;
            made = static_cast<cIVXWin*>(mLastWindow);
            // Runs before the caller gets the window, so a test can set the id, the flags or a
            // refusal in time for the caller's first use.
            mConfigure(mLastWindow);
        } else if (clsid == kPlainControlCLSID) {
            made = new FakePlainControl;
        } else {
            return false;
        }
        // Owns the new object during the query. If the interface is refused, leaving the function
        // drops this only reference and destroys the object.
        cKJAutoRefCount<cIVXUnknown> holder(made);
        cIVXUnknown* asked = nullptr;
        if (!holder->QueryInterface(iid, reinterpret_cast<void**>(&asked)))
            return false;
        control = asked;
        // The query gave one reference and control took another, so the query's is returned here.
        // The count goes from 3 to 2, and to 1 when holder ends, leaving control as sole owner.
        asked->Release();
        return true;
    }

    // Not counted: use it only while something else holds the window.
    FakeGenericWindow* mLastWindow = nullptr;
    // The default does nothing, so CreateCtrl can call it without a null check. As a plain
    // function pointer it accepts only lambdas without captures.
    void (*mConfigure)(FakeGenericWindow*) = [](FakeGenericWindow*) {};
};

} // namespace vx::testing
