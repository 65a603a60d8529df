/*
 * Drives the Win32 window manager through a fake canvas and framework and checks what it passes on
 * in both directions. Canvas, mouse and key messages go in through the message server and must
 * come out as window areas, routed input, focus changes and paints. Synthetic input, modal ends
 * and quits travel through the thread's real host queue, which is therefore drained before and
 * after each test. The services must be registered and the canvas handed over before the manager
 * is initialised, and they are taken down in reverse.
 */
#include "ui/core/VXWinMgrW32.h"

#include <gtest/gtest.h>

#include <functional>

#include "draw/draw2d/VXCanvas.h"
#include "draw/draw2d/VXCanvasMessages.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32Message.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJVariant.h"
#include "ui/core/tests/VXWinTestSupport.h"

using vx::uitest::RecordingWin;

namespace {

// The canvas as the bridge uses it: an area, the Win32 host window (a stand-in handle) that its
// PostSystemMessage posts to as the real canvas does, and the message server it delivers its input on.
class TestCanvas : public cIVXCanvas, public cIVXCanvasW32, public cIVXCanvasMessaging {
public:
    explicit TestCanvas(cIVXMessageServer2* server) : mServer(server) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXCanvas::kIID || iid == cIVXUnknown::kIID) {
            *out = static_cast<cIVXCanvas*>(this);
        } else if (iid == cIVXCanvasW32::kIID) {
            *out = static_cast<cIVXCanvasW32*>(this);
        } else if (iid == cIVXCanvasMessaging::kIID) {
            *out = static_cast<cIVXCanvasMessaging*>(this);
        } else {
            return false;
        }
        // The caller gets a counted reference, so a successful query has to be paired with a
        // Release; a refused one leaves both the count and the out pointer alone.
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefs; }
    // Reaching zero deletes nothing, because the canvas is a plain member of the fixture and lives
    // as long as the test does.
    uint32_t Release() override { return --mRefs; }

    bool Init(const cKJRect&) override { return true; }
    bool Init(uint32_t, uint32_t, uint32_t) override { return true; }
    bool IsInitialized() override { return true; }
    bool Shutdown() override { return true; }
    bool Uninitialize() override { return true; }
    bool Restore() override { return true; }
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
        mArea = {left, top, right, bottom};
        return true;
    }
    cKJRect GetArea() override { return mArea; }
    void ShowWindow() override {}
    void HideWindow() override {}
    void SetCaption(const cIVXString&) override {}
    void Paint() override {}
    void ForceFullSystemRedraw() override {}
    int32_t LastCursorPositionX() override { return 0; }
    int32_t LastCursorPositionY() override { return 0; }
    bool FlushInputMessageQueue() override { return true; }
    bool PostSystemMessage(cIVXVariant* message) override {
        // The elements are the host message number, wParam and lParam in that order. Anything but
        // an array of at least three 32-bit values is refused before an element is read.
        if (message == nullptr || message->GetType() != tagKJVariant::ArrayOf(tagKJVariant::kUint32) ||
            message->GetCount() < 3) {
            return false;
        }
        const uint32_t* elements = message->RefUint32();
        return PostMessageA(Handle(), elements[0], elements[1], elements[2]) != FALSE;
    }
    HWND* GetSystemCanvasIdentifier() override { return nullptr; }
    cIVXCanvas* AsIVXCanvas() override { return this; }
    // The address of a member serves as a handle that is not null. No window stands behind it, so
    // these tests read posted messages back out of the queue instead of dispatching them.
    HWND Handle() override { return reinterpret_cast<HWND>(&mHandle); }
    ATOM Class() override { return 0; }
    bool AddWinProcFilter(cIVXWinProcFilterW32*, bool) override { return false; }
    cIVXMessageServer2* MessageServer() override { return mServer; }

    cKJRect mArea{0, 0, 320, 200};
    uint32_t mRefs = 1;
    int mHandle = 0;
    cIVXMessageServer2* mServer;
};

// A framework whose idle call runs the test's script: the modal loop idles once a pass.
class IdleFrameWork : public vx::testing::FakeFrameWork {
public:
    bool OnIdle() override {
        // Outside a modal test the script is empty, and calling an empty std::function would
        // throw.
        if (mIdle) {
            mIdle();
        }
        return true;
    }
    std::function<void()> mIdle;
};

// Takes every message out of the host queue; the quit and end messages are kept apart.
std::vector<MSG> DrainHostQueue() {
    std::vector<MSG> messages;
    MSG message{};
    // A null window and an open message range take whatever is queued for this thread, a quit
    // included, so the queue is empty when the loop ends.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        messages.push_back(message);
    }
    return messages;
}

// Holds the manager and its surroundings for one test. The message server is declared before the
// canvas that takes it in its initialiser; swapping the two would hand the canvas a pointer that
// is not set yet.
class VXWinMgrW32 : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages left by an earlier test in the same thread would otherwise be read by this
        // one's modal loop or counted by its queue checks.
        DrainHostQueue();
        KJ::ResetServiceCaches();
        mFramework.AddSystemService(mServer);
        mFramework.AddSystemService(mServer2);
        mManager->UseCanvas(&mCanvas);
        mFramework.AddSystemService(mManager);
        ASSERT_TRUE(mManager->Init());
        main = mManager->GetMainWindow();
    }
    void TearDown() override {
        // The script captures locals of the test body by reference, and those are gone by now, so
        // an idle call during the shutdown must not run it.
        mFramework.mIdle = nullptr;
        mManager->Shutdown();
        mFramework.RemoveSystemService(mManager);
        mFramework.RemoveSystemService(mServer2);
        mFramework.RemoveSystemService(mServer);
        KJ::ResetServiceCaches();
        DrainHostQueue();
        KRN::ResetCursorsForTesting();
    }
    // Holds the message with its own reference over the send and drops it afterwards. Callers pass
    // a message fresh from new and must not touch it once this returns.
    template <class Message> void Send(Message* message) {
        message->AddRef();
        mServer2->MessageSend(message);
        message->Release();
    }
    void Canvas(cIVXCanvasMessage::CanvasEvent event) {
        auto* message = new nVXGraphic4::cVXCanvasMessage();
        message->Initialize(event);
        Send(message);
    }
    cKJAutoRefCount<RecordingWin> Make(uint32_t id, cKJRect area, cIVXWin* parent) {
        cKJAutoRefCount<RecordingWin> window(new RecordingWin(mManager, id));
        // The area is set before the window joins the tree and is relative to the parent.
        window->SetArea(area);
        EXPECT_TRUE(parent->ChildAdd(window));
        return window;
    }

    IdleFrameWork mFramework;
    cKJAutoRefCount<cVXMessageServer> mServer{new cVXMessageServer()};
    cKJAutoRefCount<cVXMessageServer2> mServer2{new cVXMessageServer2()};
    TestCanvas mCanvas{mServer2};
    cKJAutoRefCount<cVXWinMgrW32> mManager{new cVXWinMgrW32()};
    cIVXWin* main = nullptr;
};

} // namespace

TEST_F(VXWinMgrW32, CanvasInputReachesTheWindowsUnderIt) {
    Canvas(cIVXCanvasMessage::kCanvasEventDeviceSetUp);
    EXPECT_EQ(main->GetArea(), (cKJRect{0, 0, 320, 200}));
    mCanvas.mArea = {10, 10, 650, 490};
    // A deliberately wrong area shows that the next event really sets it again: the canvas spans
    // 10 to 650 by 10 to 490, so the main window must become 640 by 480 with its corner at zero.
    main->SetArea(5, 5, 6, 6);
    Canvas(static_cast<cIVXCanvasMessage::CanvasEvent>(0));
    EXPECT_EQ(main->GetArea(), (cKJRect{0, 0, 640, 480}));

    cKJAutoRefCount<RecordingWin> window = Make(1, {100, 50, 200, 150}, main);
    auto* click = new nVXGraphic4::cVXMouseMessage();
    // The point 130, 70 lies in the window at 100, 50, so the window must see it as 30, 20.
    click->Initialize(cIVXMouseMessage::kMouseLeftButtonDown, {130, 70}, cIVXMouseMessage::kKeyFlagLeftButton,
                      0);
    Send(click);
    ASSERT_EQ(window->mMouse.size(), 1u);
    EXPECT_EQ(window->mMouse[0].x, 30);
    EXPECT_EQ(window->mMouse[0].y, 20);
    EXPECT_EQ(window->mMouse[0].flags, uint32_t(cIVXWin::kKeyFlagButtonL));
    // The click also moves the focus here. The key message below has no point to be routed by and
    // relies on this.
    EXPECT_EQ(mManager->VXGetFocus(), window.operator->());

    auto* key = new nVXGraphic4::cVXKeyMessage();
    key->Initialize(static_cast<cIVXKeyMessage::KeyEvent>(cIVXWin::kWinMsgKeyDown), 0x41, 0, 1);
    Send(key);
    const std::vector<cVXMessage> keys = window->Of(cIVXWin::kWinMsgKeyDown);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].mData1, 0x41u);
}

// Deactivation drops the capture at once, while the activation messages wait for the tick. Both
// must then arrive in the order of the events, with 1 for activated and 0 for deactivated.
TEST_F(VXWinMgrW32, ActivationReachesEveryWindowOnLaterTicksAndDeactivationEndsTheCapture) {
    cKJAutoRefCount<RecordingWin> window = Make(1, {0, 0, 10, 10}, main);
    ASSERT_TRUE(mManager->VXSetCapture(window));
    Canvas(cIVXCanvasMessage::kCanvasEventActivated);
    Canvas(cIVXCanvasMessage::kCanvasEventDeactivated);
    EXPECT_EQ(mManager->VXGetCapture(), nullptr);
    EXPECT_TRUE(window->Of(cIVXWin::kWinMsgAppActivate).empty());
    mManager->OnTick(1);
    const std::vector<cVXMessage> activations = window->Of(cIVXWin::kWinMsgAppActivate);
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].mData1, 1u);
    EXPECT_EQ(activations[1].mData1, 0u);
}

TEST_F(VXWinMgrW32, TheCanvasDrawEventPlotsTheTree) {
    int paints = 0;
    class PaintCounter : public RecordingWin {
    public:
        PaintCounter(cIVXWinMgr* manager, int* paints) : RecordingWin(manager, 1), mPaints(paints) {}
        // The count has just been raised, so the comparison is true and the paint reports success.
        bool VXPaint() override { return ++*mPaints > 0; }
        int* mPaints;
    };
    cKJAutoRefCount<PaintCounter> window(new PaintCounter(mManager, &paints));
    ASSERT_TRUE(main->ChildAdd(window));
    Canvas(cIVXCanvasMessage::kCanvasEventDraw);
    EXPECT_EQ(paints, 1);
    // Not every canvas event paints: this one must leave the count at 1.
    Canvas(cIVXCanvasMessage::kCanvasEventDevice);
    EXPECT_EQ(paints, 1);
}

TEST_F(VXWinMgrW32, SyntheticInputGoesIntoTheHostQueueWithHostNumbersAndFlags) {
    DrainHostQueue();
    // The point is packed with y, 20, in the high half and x, 30, in the low half, and passes
    // unchanged. The flags do not: 0x15 must arrive as 0x05, without its 0x10 bit.
    ASSERT_TRUE(mManager->VXWinMsgPost(cIVXWin::kWinMsgMouseDownL, 0x15, (uintptr_t(20) << 16) | 30));
    ASSERT_TRUE(mManager->VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseDownM, 1, 2, cIVXWin::kKeyFlagButtonM));
    const std::vector<MSG> queued = DrainHostQueue();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].message, 0x0201u);
    EXPECT_EQ(queued[0].wParam, 0x05u);
    EXPECT_EQ(queued[0].lParam, LPARAM((20 << 16) | 30));
    // 0x0207 is the host's middle button press, and the manager's middle button flag becomes 0x10,
    // the host's bit for that button.
    EXPECT_EQ(queued[1].message, 0x0207u);
    EXPECT_EQ(queued[1].wParam, 0x10u);
    // A type with no host counterpart maps to 0.
    EXPECT_EQ(cVXWinMgrW32::HostMessageOf(0x77), 0u);
}

TEST_F(VXWinMgrW32, NestedModalLoopsEndInOrderAndAQuitEndsBoth) {
    cKJAutoRefCount<RecordingWin> a = Make(1, {0, 0, 100, 100}, main);
    cKJAutoRefCount<RecordingWin> b = Make(2, {0, 0, 50, 50}, main);
    int step = 0;
    int32_t inner = 0;
    mFramework.mIdle = [&] {
        if (step == 0) {
            // The step moves on before the nested loop starts, because that loop idles through
            // this same script; still at 0, it would open another loop on every pass.
            step = 1;
            inner = mManager->DoModalWin(b);
        } else if (step == 1) {
            step = 2;
            // The pointer travels whole through the host queue.
            mManager->EndModal(a, 7);
        } else if (step == 2) {
            step = 3;
            mManager->EndModal(b, 3);
        }
    };
    EXPECT_EQ(mManager->DoModalWin(a), 7);
    EXPECT_EQ(inner, 3);

    step = 0;
    mFramework.mIdle = [&] {
        if (step == 0) {
            step = 1;
            inner = mManager->DoModalWin(b);
        } else if (step == 1) {
            step = 2;
            PostQuitMessage(0);
        }
    };
    EXPECT_EQ(mManager->DoModalWin(a), cVXWinMgrBase::kModalQuit);
    EXPECT_EQ(inner, cVXWinMgrBase::kModalQuit);
    MSG left{};
    // The quit is still queued after both loops have returned, so the loop around them can see it
    // too; 0x0012 is WM_QUIT. It is only peeked at here, and the teardown removes it.
    ASSERT_TRUE(PeekMessageA(&left, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(left.message, 0x0012u);
}

TEST_F(VXWinMgrW32, SettingTheCurrentMainWindowChangesNothing) {
    cKJAutoRefCount<RecordingWin> window = Make(1, {0, 0, 10, 10}, main);
    mManager->VXSetFocus(window);
    mManager->VXSetCapture(window);
    EXPECT_TRUE(mManager->SetMainWin(main));
    EXPECT_EQ(mManager->VXGetFocus(), window.operator->());
    EXPECT_EQ(mManager->VXGetCapture(), window.operator->());

    cKJAutoRefCount<RecordingWin> other(new RecordingWin(mManager, 9));
    // A different main window clears the capture, takes the focus, is sized to the canvas and is
    // initialised.
    EXPECT_TRUE(mManager->SetMainWin(other));
    EXPECT_EQ(mManager->VXGetCapture(), nullptr);
    EXPECT_EQ(mManager->VXGetFocus(), other.operator->());
    EXPECT_EQ(other->GetArea(), (cKJRect{0, 0, 320, 200}));
    EXPECT_TRUE(other->GetFlag(cIVXWin::kWinFlagInitialized));
    EXPECT_TRUE(mManager->SetMainWin(nullptr));
    cVXMessage move{cIVXWin::kWinMsgMouseMove, 1, 1, 0};
    // With no main window there is no tree to search, so the mouse message goes unanswered.
    EXPECT_FALSE(mManager->ProcessMouseMessage(move));
}
