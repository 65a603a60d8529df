/*
 * Drives the window manager without a real host and checks whom it tells what, and in which order.
 * Messages go in through its Process, Send and Post calls; RecordingWin keeps what reaches it, and
 * a hook on a window lets a test act in the middle of a delivery. DoModalWin returns only after
 * its loop has been ended, so checks inside a loop are made from mScript, which must call
 * EndModal. Many tests turn on lifetime: a window may be destroyed while messages for it are
 * queued or being delivered.
 */
#include "ui/core/VXWinMgrBase.h"

#include <gtest/gtest.h>

#include "framework/KJMessage2Standard.h"
#include "framework/KJUnknown.h"
#include "testing/VXRefBalance.h"
#include "ui/core/tests/VXWinTestSupport.h"

using vx::testing::CurrentRefs;
using vx::uitest::HostPost;
using vx::uitest::RecordingWin;
using vx::uitest::WinTest;

namespace {

class VXWinMgrBase : public WinTest {};

// A key filter that records the notices it sees and may answer one type.
class KeyFilter : public cKJUnknown, public cIVXWinMessageFilter {
public:
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    // The message is recorded before the answer is chosen, so an answered one is seen too. True
    // means handled. With mAnswer at its initial 0 the filter lets the key notices through.
    bool DoMessage(cIVXWin* window, cVXMessage& message) override {
        mSeen.push_back({message.mType, window});
        return message.mType == mAnswer;
    }
    struct Seen {
        uint32_t type;
        // Kept only for comparing; it holds no reference.
        cIVXWin* window;
    };
    std::vector<Seen> mSeen;
    uint32_t mAnswer = 0;
};

// A first-generation target that records the modal notifications.
class ModalListener : public cKJUnknown, public cIVXMessageTarget {
public:
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage& message) override {
        // A copy is stored, since the reference is good only for the call.
        mMessages.push_back(message);
        return true;
    }
    std::vector<cVXMessage> mMessages;
};

} // namespace

TEST_F(VXWinMgrBase, CountsInstanceIdsFromOneAndAnswersItsInterface) {
    EXPECT_EQ(main->GetInstanceID(), 1u);
    // A window counts as known to the manager, and gets its number, even without a parent. Main
    // was made first and has 1.
    cKJAutoRefCount<RecordingWin> second = Make(0, {});
    cKJAutoRefCount<RecordingWin> third = Make(0, {});
    EXPECT_EQ(second->GetInstanceID(), 2u);
    EXPECT_EQ(third->GetInstanceID(), 3u);
    // The window was entered when it was made, so a second entry is refused.
    EXPECT_FALSE(mManager->AddWindowToValidList(second));
    // The cast makes both sides pointers to the same interface before they are compared.
    EXPECT_EQ(KJ::WM(), static_cast<cIVXWinMgr*>(mManager.operator->()));
    EXPECT_FALSE(mManager->IsWindowValid(nullptr));
}

TEST_F(VXWinMgrBase, KeyFiltersSeeAKeyFirstAndAgainWhenNobodyHandledIt) {
    cKJAutoRefCount<KeyFilter> filter(new KeyFilter());
    ASSERT_TRUE(mManager->VXRegisterKeyFilter(filter));
    EXPECT_FALSE(mManager->VXRegisterKeyFilter(filter));
    cKJAutoRefCount<RecordingWin> outer = Make(1, {0, 0, 300, 300}, main);
    cKJAutoRefCount<RecordingWin> modal = Make(2, {0, 0, 200, 200}, outer);
    cKJAutoRefCount<RecordingWin> field = Make(3, {0, 0, 100, 20}, modal);

    bool checked = false;
    // The script runs inside the modal loop, possibly several times and for more than one window;
    // checked limits the body to one run for modal.
    mManager->mScript = [&](cIVXWin* window, int) {
        if (checked || window != modal) {
            return;
        }
        checked = true;
        // Keys go to the focus window. The messages that led up to this point are cleared from
        // outer and modal so that only the traffic of this key is counted.
        mManager->VXSetFocus(field);
        outer->mMessages.clear();
        modal->mMessages.clear();
        cVXMessage key{cIVXWin::kWinMsgKeyDown, 65, 0, 1};
        EXPECT_FALSE(mManager->ProcessKeyboardMessage(key));
        // Nothing else ends the loop, so without this DoModalWin wouldn't return.
        mManager->EndModal(modal, 0);
    };
    EXPECT_EQ(mManager->DoModalWin(modal), 0);
    ASSERT_TRUE(checked);
    ASSERT_EQ(filter->mSeen.size(), 2u);
    EXPECT_EQ(filter->mSeen[0].type, cIVXWin::kWinMsgKeyFilter);
    // Filters are asked before a window is involved, so the window is null. The second entry comes
    // after the key went through field and its ancestors unhandled.
    EXPECT_EQ(filter->mSeen[0].window, nullptr);
    EXPECT_EQ(filter->mSeen[1].type, cIVXWin::kWinMsgKeyUnhandled);
    // The field and its ancestors hear the notice and then the key; the unhandled notice stops at the
    // modal window.
    const std::vector<cVXMessage> fieldNotices = field->Of(cIVXWin::kWinMsgKeyFilter);
    ASSERT_EQ(fieldNotices.size(), 1u);
    // The notice names the target window and the type of the key message it announces.
    EXPECT_EQ(fieldNotices[0].mData1, W(field));
    EXPECT_EQ(fieldNotices[0].mData2, cIVXWin::kWinMsgKeyDown);
    EXPECT_EQ(field->Of(cIVXWin::kWinMsgKeyDown).size(), 1u);
    EXPECT_EQ(modal->Of(cIVXWin::kWinMsgKeyUnhandled).size(), 1u);
    EXPECT_EQ(outer->Of(cIVXWin::kWinMsgKeyFilter).size(), 1u);
    EXPECT_EQ(outer->Of(cIVXWin::kWinMsgKeyUnhandled).size(), 0u);

    // A filter that answers the first notice consumes the key: the call reports it as handled and
    // field hears neither the notice nor the key.
    filter->mAnswer = cIVXWin::kWinMsgKeyFilter;
    field->mMessages.clear();
    cVXMessage key{cIVXWin::kWinMsgKeyDown, 66, 0, 1};
    EXPECT_TRUE(mManager->ProcessKeyboardMessage(key));
    EXPECT_TRUE(field->mMessages.empty());
    EXPECT_TRUE(mManager->VXUnregisterKeyFilter(filter));
}

TEST_F(VXWinMgrBase, FocusAndCapture) {
    cKJAutoRefCount<RecordingWin> a = Make(1, {0, 0, 10, 10}, main);
    cKJAutoRefCount<RecordingWin> b = Make(2, {0, 0, 10, 10}, main);
    // VXSetFocus returns the window that has the focus afterwards. For b, which doesn't accept it,
    // that is still a, and b isn't told anything.
    ASSERT_EQ(mManager->VXSetFocus(a), a.operator->());
    b->SetFlag(cIVXWin::kWinFlagAcceptFocus, false);
    EXPECT_EQ(mManager->VXSetFocus(b), a.operator->());
    EXPECT_TRUE(b->Of(cIVXWin::kWinMsgSetFocus).empty());
    a->mMessages.clear();
    EXPECT_EQ(mManager->VXSetFocus(nullptr), nullptr);
    ASSERT_EQ(a->Of(cIVXWin::kWinMsgKillFocus).size(), 1u);
    // mData1 is 0 because the focus goes to no window.
    EXPECT_EQ(a->Of(cIVXWin::kWinMsgKillFocus)[0].mData1, 0u);

    a->mMessages.clear();
    ASSERT_TRUE(mManager->VXSetCapture(a));
    ASSERT_TRUE(mManager->VXSetCapture(b));
    // The window losing the capture and the one gaining it get the same message, with the old
    // holder first and the new one second.
    const cVXMessage changed{cIVXWin::kWinMsgCaptureChanged, W(a), W(b), 0};
    EXPECT_EQ(a->Of(cIVXWin::kWinMsgCaptureChanged).back(), changed);
    EXPECT_EQ(b->Of(cIVXWin::kWinMsgCaptureChanged).back(), changed);
    // A pointer the manager does not know is never held.
    EXPECT_FALSE(mManager->VXSetCapture(reinterpret_cast<cIVXWin*>(uintptr_t(0x2000))));
    EXPECT_EQ(mManager->VXGetCapture(), b.operator->());

    // The point (30, 40) is outside b's 10 by 10 area; it reaches b only because b has the
    // capture.
    cVXMessage move{cIVXWin::kWinMsgMouseMove, 30, 40, 0x00010000};
    mManager->ProcessMouseMessage(move);
    EXPECT_EQ(b->Of(cIVXWin::kWinMsgMouseMove).back().mData1, 30u);
    EXPECT_FALSE(mManager->VXReleaseCapture(a));
    ASSERT_TRUE(mManager->VXReleaseCapture(b));
    ASSERT_FALSE(mManager->mHostQueue.empty());
    // Releasing the capture posts a mouse move to the host at the last known place. The state
    // 0x00010000 comes back as its upper half, 1, and the position is packed as y in the upper and
    // x in the lower 16 bits.
    const HostPost post = mManager->mHostQueue.back();
    EXPECT_EQ(post.type, cIVXWin::kWinMsgMouseMove);
    EXPECT_EQ(post.word1, 1u);
    EXPECT_EQ(post.word2, (40u << 16) | 30u);
    EXPECT_EQ(mManager->VXGetCapture(), nullptr);
}

TEST_F(VXWinMgrBase, RoutesClicksIntoTheTreeAndDropsThemOutsideTheModalWindow) {
    cKJAutoRefCount<RecordingWin> back = Make(1, {0, 0, 300, 300}, main);
    cKJAutoRefCount<RecordingWin> front = Make(2, {100, 100, 200, 200}, main);
    cKJAutoRefCount<RecordingWin> inner = Make(3, {10, 10, 50, 50}, front);
    cVXMessage press{cIVXWin::kWinMsgMouseDownL, 120, 125, 0x00100000};
    EXPECT_TRUE(mManager->ProcessMouseMessage(press));
    ASSERT_EQ(inner->mMouse.size(), 1u);
    // Inner's corner lies at 100 + 10 = 110 in both directions, so the press at (120, 125) arrives
    // as (10, 15). The press also gives inner the focus.
    EXPECT_EQ(inner->mMouse[0].x, 10);
    EXPECT_EQ(inner->mMouse[0].y, 15);
    EXPECT_EQ(mManager->VXGetFocus(), inner.operator->());
    EXPECT_EQ(mManager->GetCurrentMouseWin(), inner.operator->());
    EXPECT_EQ(mManager->GetWindowFromPoint(50, 50), back.operator->());

    bool checked = false;
    mManager->mScript = [&](cIVXWin* window, int) {
        if (checked) {
            return;
        }
        checked = true;
        // The point is over back, which isn't inside the modal window. The press is dropped, and
        // so is the move after it, which leaves the current mouse window as it was.
        cVXMessage outside{cIVXWin::kWinMsgMouseDownL, 50, 50, 0};
        EXPECT_FALSE(mManager->ProcessMouseMessage(outside));
        cVXMessage moveOutside{cIVXWin::kWinMsgMouseMove, 60, 60, 0};
        EXPECT_FALSE(mManager->ProcessMouseMessage(moveOutside));
        EXPECT_EQ(mManager->GetCurrentMouseWin(), inner.operator->());
        // Inside front this is (50, 50), just past inner's exclusive edge, so front itself becomes
        // the mouse window. The move was routed though the result is false: no window handled it.
        cVXMessage moveInside{cIVXWin::kWinMsgMouseMove, 150, 150, 0};
        EXPECT_FALSE(mManager->ProcessMouseMessage(moveInside));
        EXPECT_EQ(mManager->GetCurrentMouseWin(), front.operator->());
        mManager->EndModal(window, 4);
    };
    EXPECT_EQ(mManager->DoModalWin(front), 4);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(back->mMouse.empty());
    // The window that the pointer leaves is told which window it entered.
    EXPECT_EQ(inner->Of(cIVXWin::kWinMsgMouseExit).back().mData1, W(front));
}

TEST_F(VXWinMgrBase, PostedMessagesWaitForTheNextTickAndDeadTargetsAreDropped) {
    cKJAutoRefCount<RecordingWin> a = Make(1, {}, main);
    // A plain pointer, so the tree alone keeps b alive. DestroyWindow deletes it at once and b
    // mustn't be used after that; the counter outside the window shows that it went.
    RecordingWin* b = Make(2, {}, main);
    int destroyed = 0;
    b->mDestroyed = &destroyed;
    a->mHook = [&](RecordingWin*, cVXMessage& message) {
        if (message.mType == 0x1001) {
            // Posted while the first tick is emptying the queue, so it waits for the second. A
            // handler that posts to itself therefore can't keep one tick running for ever.
            mManager->PostMessageToTarget(a, 0x1002, 0, 0, 0);
        }
        return false;
    };
    mManager->PostMessageToTarget(a, 0x1001, 0, 0, 0);
    mManager->PostMessageToTarget(b, 0x1003, 0, 0, 0);
    // The message for b is still queued here, and the tick has to drop it instead of delivering it
    // to a deleted window.
    ASSERT_TRUE(mManager->DestroyWindow(b));
    EXPECT_EQ(destroyed, 1);
    mManager->OnTick(1);
    EXPECT_EQ(a->Of(0x1001).size(), 1u);
    EXPECT_TRUE(a->Of(0x1002).empty());
    mManager->OnTick(2);
    EXPECT_EQ(a->Of(0x1002).size(), 1u);
}

TEST_F(VXWinMgrBase, BroadcastsCondemnWindowsTheyDestroyAndSkipWindowsThatDied) {
    cKJAutoRefCount<RecordingWin> parent = Make(1, {}, main);
    RecordingWin* child = Make(2, {}, parent);
    cKJAutoRefCount<RecordingWin> loose = Make(3, {});
    RecordingWin* looseWindow = loose;
    int childDestroyed = 0;
    int parentDestroyed = 0;
    child->mDestroyed = &childDestroyed;
    parent->mDestroyed = &parentDestroyed;
    bool once = false;
    // The three windows get copies of one hook that share the flag once, so the first window
    // reached does the destroying and the others only listen.
    parent->mHook = [&](RecordingWin*, cVXMessage& message) {
        if (message.mType != 0x2001 || once) {
            return false;
        }
        once = true;
        EXPECT_TRUE(mManager->DestroyWindow(parent));
        EXPECT_TRUE(mManager->DestroyWindow(child));
        EXPECT_TRUE(mManager->IsWindowOrParentInCondemnedList(child));
        // During a broadcast DestroyWindow reports success but only condemns the window. The
        // objects go after the broadcast, so the walk over the windows doesn't meet a deleted one.
        EXPECT_EQ(childDestroyed + parentDestroyed, 0);
        // The last reference of a window that the broadcast has not reached yet goes.
        loose = nullptr;
        return false;
    };
    child->mHook = parent->mHook;
    looseWindow->mHook = parent->mHook;
    // A null target makes the message a broadcast.
    mManager->PostMessageToTarget(nullptr, 0x2001, 0, 0, 0);
    mManager->OnTick(1);
    EXPECT_TRUE(once);
    EXPECT_EQ(mManager->GetBusyCount(), 0);
    EXPECT_FALSE(mManager->IsWindowValid(child));
    // The test's own reference keeps parent alive and known, but it has lost its child and its
    // place in main. It goes when that reference does.
    EXPECT_TRUE(mManager->IsWindowValid(parent));
    EXPECT_EQ(parent->GetChildCount(), 0u);
    EXPECT_EQ(childDestroyed, 1);
    EXPECT_EQ(main->GetChildCount(), 0u);
    parent = nullptr;
    EXPECT_EQ(parentDestroyed, 1);
}

TEST_F(VXWinMgrBase, AWindowDestroyedByItsOwnHandlerReturnsIntoALiveObject) {
    // No reference is kept here, so the destruction inside the handler would be the end of the
    // window if the manager didn't hold one. The counter then shows that it went once the delivery
    // was over.
    RecordingWin* window = Make(1, {}, main);
    int destroyed = 0;
    window->mDestroyed = &destroyed;
    window->mHook = [&](RecordingWin* self, cVXMessage& message) {
        if (message.mType != 0x3001) {
            return false;
        }
        mManager->DestroyWindow(self);
        // Still alive: the manager holds the window for the delivery.
        self->mMessages.push_back(message);
        return true;
    };
    EXPECT_TRUE(mManager->SendMessageToTarget(window, 0x3001, 0, 0, 0));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(VXWinMgrBase, TicksReachTickingWindowsUntilTheyGo) {
    cKJAutoRefCount<RecordingWin> a = Make(1, {}, main);
    RecordingWin* b = Make(2, {}, main);
    a->SetFlag(cIVXWin::kWinFlagTick, true);
    b->SetFlag(cIVXWin::kWinFlagTick, true);
    mManager->OnTick(1);
    EXPECT_EQ(a->Of(cIVXWin::kWinMsgTick).size(), 1u);
    // B is destroyed with its tick flag still set, and the next tick must no longer reach it.
    // Clearing the flag on a later stops its ticks while it lives on.
    mManager->DestroyWindow(b);
    mManager->OnTick(2);
    EXPECT_EQ(a->Of(cIVXWin::kWinMsgTick).size(), 2u);
    a->SetFlag(cIVXWin::kWinFlagTick, false);
    mManager->OnTick(3);
    EXPECT_EQ(a->Of(cIVXWin::kWinMsgTick).size(), 2u);
}

TEST_F(VXWinMgrBase, ModalLoops) {
    // An unknown pointer is refused with the failure value before a loop starts.
    EXPECT_EQ(mManager->DoModalWin(reinterpret_cast<cIVXWin*>(uintptr_t(0x3000))), cIVXWinMgr::kModalFailed);
    cKJAutoRefCount<ModalListener> listener(new ModalListener());
    mServer->AddNotification(listener, cVXWinMgrBase::kMsgModalBegin);
    mServer->AddNotification(listener, cVXWinMgrBase::kMsgModalEnd);

    // Both are made without a parent. DoModalWin places such a window under main for the length of
    // its loop and takes it out again afterwards.
    cKJAutoRefCount<RecordingWin> a = Make(11, {0, 0, 100, 100});
    cKJAutoRefCount<RecordingWin> b = Make(12, {0, 0, 50, 50});
    std::vector<uint32_t> nest;
    mManager->mScript = [&](cIVXWin* window, int pass) {
        if (pass != 0) {
            return;
        }
        nest.push_back(mManager->GetModalNestCount());
        if (window == a) {
            EXPECT_EQ(a->GetParentWin(), main);
            EXPECT_TRUE(a->GetFlag(cIVXWin::kWinFlagModal));
            EXPECT_EQ(mManager->DoModalWin(b), 3);
            return;
        }
        // The outer loop is told to end first, while the inner one is still running. Each result
        // is kept for its own window: b's loop returns 3, and only then does a's return 7.
        mManager->EndModal(a, 7);
        mManager->EndModal(b, 3);
    };
    EXPECT_EQ(mManager->DoModalWin(a), 7);
    EXPECT_EQ(nest, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(a->GetParentWin(), nullptr);
    EXPECT_FALSE(a->GetFlag(cIVXWin::kWinFlagModal));
    EXPECT_FALSE(mManager->IsModal());
    // The notifications nest like the loops. They carry the window's id, the window and the number
    // of modal loops already around it: 0 for a and 1 for b.
    const std::vector<cVXMessage> expected{{cVXWinMgrBase::kMsgModalBegin, 11, W(a), 0},
                                           {cVXWinMgrBase::kMsgModalBegin, 12, W(b), 1},
                                           {cVXWinMgrBase::kMsgModalEnd, 12, W(b), 1},
                                           {cVXWinMgrBase::kMsgModalEnd, 11, W(a), 0}};
    EXPECT_EQ(listener->mMessages, expected);
    mServer->RemoveNotification(listener, cVXWinMgrBase::kMsgModalBegin);
    mServer->RemoveNotification(listener, cVXWinMgrBase::kMsgModalEnd);
}

namespace {

// A message box whose dialog ends at once with the button given.
class ScriptedMsgBox : public cKJUnknown, public cIVXWinMsgBox {
public:
    ScriptedMsgBox(cVXWinMgrBase* manager, int32_t button) : mManager(manager), mButton(button) {
        // The window has no parent; the box holds a reference to it for its own lifetime.
        mWindow = new RecordingWin(manager, 0x57C);
    }
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool CreateDlg(const cIVXString& message, const cIVXString&, uint32_t) override {
        mText = message.ToChar();
        // The result is given while the dialog is still being created, so VXMsgBox gets its button
        // without any input.
        mManager->EndModal(mWindow, static_cast<uint32_t>(mButton));
        return true;
    }
    cIVXWin* AsIVXWin() override { return mWindow; }
    bool CreateDlg(const cIVXString&, uint32_t) override { return false; }
    bool DestroyDlg() override { return true; }
    bool SetTitleFillColor(uint32_t) override { return true; }
    bool SetTitleFillColor(uint8_t, uint8_t, uint8_t) override { return true; }
    cIVXWinBtn* GetDefaultButton() override { return nullptr; }
    cIVXWinBtn* GetCancelButton() override { return nullptr; }
    cIVXWinText* GetTitleText() override { return nullptr; }
    cIVXWinText* GetMessageText() override { return nullptr; }

    // Not owned; the manager has to outlive the box.
    cVXWinMgrBase* mManager;
    int32_t mButton;
    std::string mText;
    cKJAutoRefCount<RecordingWin> mWindow;
};

// Stands for the component that supplies message boxes: it answers the manager's request by
// writing its box into the slot the request carries.
class MsgBoxSupplier : public cKJUnknown, public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cIVXMessage2* message) override {
        cIVXMessage2Standard* request = nullptr;
        // A message without this interface is declined. A successful query yields a reference that
        // has to be released below.
        if (!message->QueryInterface(cIVXMessage2Standard::kIID, reinterpret_cast<void**>(&request))) {
            return false;
        }
        if (request->GetData1() == cIVXWinMsgBox::kIID) {
            auto** holder = static_cast<cIVXWinMsgBox**>(request->GetVoid2());
            *holder = mBox;
            // The slot is a plain pointer, so the reference handed to the requester is added by
            // hand.
            mBox->AddRef();
        }
        request->Release();
        return true;
    }
    cKJAutoRefCount<ScriptedMsgBox> mBox;
};

} // namespace

TEST_F(VXWinMgrBase, MessageBoxComesFromTheRequestOrIsMissing) {
    const cKJString text("Delete?");
    const cKJString title("Morphery");
    // Nobody listens for the request yet, so no box is found and the answer is -1.
    EXPECT_EQ(mManager->VXMsgBox(text, title, 4, false, 0), -1);

    cKJAutoRefCount<MsgBoxSupplier> supplier(new MsgBoxSupplier());
    supplier->mBox = new ScriptedMsgBox(mManager, 6);
    mServer2->AddNotification(supplier, cVXWinMgrBase::kMsgMsgBoxRequest);
    EXPECT_EQ(mManager->VXMsgBox(text, title, 4, false, 0), 6);
    EXPECT_EQ(supplier->mBox->mText, "Delete?");
    // The box's window has been shut down by the time the call returns.
    EXPECT_FALSE(supplier->mBox->mWindow->GetFlag(cIVXWin::kWinFlagInitialized));
    // Only the supplier's reference is left, so the manager gave back the one it received through
    // the slot.
    EXPECT_EQ(CurrentRefs(supplier->mBox.operator->()), 1u);
    mServer2->RemoveNotification(supplier, cVXWinMgrBase::kMsgMsgBoxRequest);
}
