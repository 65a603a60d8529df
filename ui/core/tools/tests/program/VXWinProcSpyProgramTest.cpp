/*
 * Drives the window inspector inside a running test program and compares what it shows with
 * windows the tests build themselves. The fixture adds named windows below the main window, opens
 * the inspector there, and reads its node list, tree control and status lines back as text. Later
 * tests send real key presses and pointer moves with xdotool, so they need a host window on
 * screen. Calls that run a modal loop block the test's thread, so two helper classes listen for
 * the message that a loop has begun and act from inside it. A watchdog thread in both posts an end
 * message to the host window if the loop does not finish.
 */
#include "ui/core/tools/VXWinProcSpy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXDrawSystem.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJUnknown.h"
#include "shell/KRNEventTranslation.h"
#include "testing/VXWindowProgram.h"
#include "text/KJString.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/core/VXWinMgrBase.h"
#include "ui/core/VXWinMgrW32.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/core/tools/VXToolsCOMDirector.h"
#include "ui/core/tools/tests/program/VXToolsProgram.h"
#include "ui/views/VXWinTreeView.h"

namespace {

using vx::toolstest::NamedWin;
using vx::toolstest::Program;
constexpr uint32_t kWidth = vx::toolstest::kWidth;
constexpr uint32_t kHeight = vx::toolstest::kHeight;

// A window answering the flat rectangle's and the title bar's interfaces, as a title bar does.
class TitleBarLike : public NamedWin {
public:
    using NamedWin::NamedWin;
    // Either id gets this window as a cIVXWin pointer, enough to tell a caller that the interface
    // is answered. Since both ids are answered, the kind shown for such a window depends on which
    // one the inspector prefers; the tree test expects FlatRect.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == 0xC2AFA76F || iid == 0x37C86704) {
            *out = static_cast<cIVXWin*>(this);
            // The pointer handed out carries its own reference, which the caller has to release.
            AddRef();
            return true;
        }
        return NamedWin::QueryInterface(iid, out);
    }
};

class VXWinProcSpyProgram : public vx::toolstest::ToolsProgram {
protected:
    // The node texts in list (pre-order) order.
    static std::vector<std::string> NodeTexts(cVXWinProcSpy* spy) {
        // Each text is looked up in the tree control through the entry's treeNode, so one
        // comparison checks the node list's order and the control's contents together.
        std::vector<std::string> texts;
        for (const cVXWinProcSpy::cWinNode& node : spy->Nodes()) {
            texts.push_back(spy->Tree()->GetNodeText(node.treeNode).Data());
        }
        return texts;
    }
    // The static cast does no check: the text control must be implemented by a cVXWin, and the
    // pointer must not be null.
    static std::string Text(cIVXWinText* text) {
        return static_cast<cVXWin*>(text->AsIVXWin())->GetCaption().Data();
    }
    // Gives the first window of the child list, which is the frontmost, or null when there are no
    // children. The parent must be a cVXWin. The result is borrowed, with no reference added.
    static cIVXWin* FrontChild(cIVXWin* parent) {
        auto* window = dynamic_cast<cVXWin*>(parent);
        cVXWin::tChildList* list = window->lock_child_list_read();
        // The front window is read out before the unlock, because the list may be used only
        // between the two lock calls.
        cIVXWin* front = list->windows.empty() ? nullptr : list->windows.front();
        window->unlock_child_list_read(list);
        return front;
    }
    // Counts the main window's direct children that carry the inspector's id, so a test can tell
    // one inspector from none or from two.
    size_t InspectorCount() {
        size_t count = 0;
        // The callback captures nothing, so the counter's address travels through the context
        // argument disguised as a window pointer and is cast back inside. It must never be used as
        // a window.
        main->EnumChildren(
            cIVXWin::kIID,
            [](cIVXWin*, uint32_t id, void*, cIVXWin* context) {
                if (id == cVXWinProcSpy::kSpyWindowID) {
                    ++*reinterpret_cast<size_t*>(context);
                }
                return true;
            },
            reinterpret_cast<cIVXWin*>(&count));
        return count;
    }
};

TEST_F(VXWinProcSpyProgram, TheTreeListsTheMainWindowsSubtreeInPreOrderWithoutTheInspectorsOwnWindows) {
    NamedWin* first = Add(main, new NamedWin(0x11, "A caption longer than sixteen"), {10, 10, 200, 200});
    Add(first, new NamedWin(0x12, "inner"), {5, 5, 50, 50});
    NamedWin* own = Add(main, new NamedWin(0x13, "own"), {300, 10, 400, 100});
    cKJAutoRefCount<cKJVariant> mark(new cKJVariant(true));
    // The mark sits on 0x13 alone, yet 0x14 below it is expected to stay out of the list too: a
    // marked window takes its whole subtree with it.
    own->SetParam(cVXWinProcSpy::kSpyOwnWindowParam, mark);
    Add(own, new NamedWin(0x14, "under own"), {0, 0, 10, 10});
    Add(main, new TitleBarLike(0x15, "bar"), {300, 300, 400, 320});
    // Added last, so in front: the first child walked.
    cIVXWin* frame = OpenInspector();
    ASSERT_NE(frame, nullptr);
    cVXWinProcSpy* spy = InspectorOf(frame);
    ASSERT_NE(spy, nullptr);
    EXPECT_STREQ(frame->GetCaption().Data(), "VXSpy++");
    EXPECT_EQ(frame->GetArea(), (cKJRect{700, 100, 1024, 400}));
    // With the focus cleared, the keyboard status line checked further down has to read "none".
    manager->VXSetFocus(nullptr);

    spy->UpdateTree();
    cKJString mainLine;
    // The expected text is eight hex digits of the id, the kind, and at most 16 characters of the
    // caption. The precision does the cutting: "A caption longer than sixteen" becomes "A caption
    // longer", exactly 16 characters.
    mainLine.Sprintf("%08lx [unknown] \"%-.16s\"", static_cast<unsigned long>(main->GetID()),
                     main->GetCaption().Data());
    // Siblings are listed front to back, so 0x15, added after 0x11, comes before it, and 0x12
    // follows its parent 0x11. The inspector's frame, in front of them, is not listed.
    EXPECT_EQ(NodeTexts(spy), (std::vector<std::string>{std::string(mainLine), "00000015 [FlatRect] \"bar\"",
                                                        "00000011 [unknown] \"A caption longer\"",
                                                        "00000012 [unknown] \"inner\""}));
    // Tree nodes follow the windows' nesting.
    const auto& nodes = spy->Nodes();
    // A fatal check, because the std::next calls below would step past the end of a shorter list.
    ASSERT_EQ(nodes.size(), 4u);
    // Entry 3 is "inner" and entry 2 its parent 0x11. The parent field holds the address of an
    // entry in this same list, so the comparison is by address and not by content.
    EXPECT_EQ(std::next(nodes.begin(), 3)->parent, &*std::next(nodes.begin(), 2));
    EXPECT_EQ(spy->Tree()->GetNodeParent(std::next(nodes.begin(), 3)->treeNode),
              std::next(nodes.begin(), 2)->treeNode);

    EXPECT_EQ(Text(spy->StatusText(1)), "Keyboard: none");
    EXPECT_EQ(Text(spy->StatusText(2)), "Capture: none");
    // The search may match only at position 0, so this tests the prefix and leaves the rest, which
    // depends on the pointer, open.
    EXPECT_EQ(Text(spy->StatusText(0)).rfind("Mouse: ", 0), 0u);
    uint32_t count = 0;
    uint32_t bytes = 0;
    void* out = nullptr;
    // The expected numbers come from the draw system itself. Without one, both stay 0. The
    // reference obtained here is released as soon as they are read.
    if (program->Framework().GetSystemService(cIVXDrawSystem::kServiceID, cIVXDrawSystem::kIID, &out)) {
        auto* system = static_cast<cIVXDrawSystem*>(out);
        system->GetBufferCacheStatus(count, bytes);
        system->Release();
    }
    cKJString caches;
    // Adding 1023 before the shift rounds up to whole kilobytes: 0 bytes give 0K, 1 byte gives 1K,
    // 1024 give 1K and 1025 give 2K.
    caches.Sprintf("%u caches (%uK)", count, (bytes + 1023) >> 10);
    EXPECT_EQ(Text(spy->StatusText(3)), std::string(caches));

    // No change, no rebuild; the last listed window destroyed: rebuilt on the next tick.
    EXPECT_FALSE(spy->CheckForChanges());
    cIVXWin* inner = first->GetChildWindowFromID(0x12);
    manager->DestroyWindow(inner);
    // True means that the list no longer matches the windows. UpdateTree then brings it from four
    // entries to three, after which the check is quiet again.
    EXPECT_TRUE(spy->CheckForChanges());
    spy->UpdateTree();
    EXPECT_EQ(NodeTexts(spy).size(), 3u);
    EXPECT_FALSE(spy->CheckForChanges());
}

TEST_F(VXWinProcSpyProgram, WithoutADrawSystemTheCachesLineCountsNothing) {
    void* out = nullptr;
    cKJAutoRefCount<cIVXSystemService> removed;
    // The service's pointer is written straight into the holder, which takes over the reference
    // just obtained. That keeps the draw system alive while the framework does not have it, so
    // that the same object can be added back at the end.
    if (program->Framework().GetSystemService(cIVXDrawSystem::kServiceID, cIVXSystemService::kIID, &out)) {
        *removed.AsPPTypeParam() = static_cast<cIVXSystemService*>(out);
        program->Framework().RemoveSystemService(removed);
    }
    cIVXWin* frame = OpenInspector();
    cVXWinProcSpy* spy = InspectorOf(frame);
    ASSERT_NE(spy, nullptr);
    spy->UpdateTree();
    EXPECT_EQ(Text(spy->StatusText(3)), "0 caches (0K)");
    if (removed != nullptr) {
        program->Framework().AddSystemService(removed);
    }
}

TEST_F(VXWinProcSpyProgram, ProfilingShowsPlotAndRedrawCountsOfTheLastSecond) {
    NamedWin* window = Add(main, new NamedWin(0x21, "painted"), {10, 10, 60, 60});
    // The window keeps its own buffer, so being plotted and being redrawn are counted as different
    // things: it is plotted in every pass but redrawn only after an invalidation.
    window->PrivateBuffer(true);
    cIVXWin* frame = OpenInspector();
    cVXWinProcSpy* spy = InspectorOf(frame);
    ASSERT_NE(spy, nullptr);
    frame->HideWindow();
    spy->SetProfiling(true);
    spy->Rebuild();
    for (int pass = 0; pass < 60; ++pass) {
        // Sixty passes with an invalidation before passes 0 and 20 make 60 plots and 2 redraws,
        // hence the "60(2) " expected below.
        if (pass == 0 || pass == 20) {
            window->InvalidateSelf();
        }
        manager->Plot();
    }
    spy->Rebuild();
    std::string line;
    // The line stays empty when the window is not in the list, and the prefix check below then
    // fails.
    for (const cVXWinProcSpy::cWinNode& node : spy->Nodes()) {
        if (node.window == window) {
            line = spy->Tree()->GetNodeText(node.treeNode).Data();
        }
    }
    EXPECT_EQ(line.rfind("60(2) ", 0), 0u) << line;
    // A time in milliseconds stands between the counts and the plain text. It varies from run to
    // run, so only the text that follows it is compared.
    EXPECT_NE(line.find("ms 00000021 [unknown] \"painted\""), std::string::npos) << line;
    // Profiling off: plain texts again.
    spy->SetProfiling(false);
    spy->Rebuild();
    for (const cVXWinProcSpy::cWinNode& node : spy->Nodes()) {
        if (node.window == window) {
            EXPECT_STREQ(spy->Tree()->GetNodeText(node.treeNode).Data(), "00000021 [unknown] \"painted\"");
        }
    }
}

TEST_F(VXWinProcSpyProgram, TheButtonCaptionsAreBlackOnAWhiteButtonImageAndWhiteOnABlackOne) {
    auto* factory = dynamic_cast<cVXWinCtrlMgr*>(KJ::WCM());
    ASSERT_NE(factory, nullptr);
    // Holding a reference keeps the original image alive while the test puts its own in its place,
    // so that it can be set again after the loop.
    cKJAutoRefCount<cIVXBuffer> saved(factory->SystemBMP(cVXWinProcSpy::kButtonImageID));
    // Pairs of ARGB values, the image's pixel first and the caption colour expected for it second:
    // opaque white asks for opaque black, and the reverse.
    for (const auto& [pixel, color] :
         {std::pair{0xFFFFFFFFu, 0xFF000000u}, std::pair{0xFF000000u, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(pixel);
        cKJAutoRefCount<cVXBuffer> image(new cVXBuffer());
        ASSERT_TRUE(image->Init(16, 16, {cVXBufferColorType::kColorTypeARGB8888, 32}));
        // Pixels are written between Lock and Unlock with the same write flag, and the image is
        // handed to the factory only after the unlock.
        image->Lock(cIVXBuffer::kLockWrite);
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                image->SetPixel(x, y, pixel);
            }
        }
        image->Unlock(cIVXBuffer::kLockWrite);
        // The image has to be in place before the inspector opens. Destroying the frame at the end
        // of the round lets the next colour be tested on an inspector opened with the next image.
        factory->SetSystemBMP(cVXWinProcSpy::kButtonImageID, image);
        cIVXWin* frame = OpenInspector();
        cVXWinProcSpy* spy = InspectorOf(frame);
        ASSERT_NE(spy, nullptr);
        EXPECT_EQ(spy->GetTextColor(), color);
        manager->DestroyWindow(frame);
    }
    factory->SetSystemBMP(cVXWinProcSpy::kButtonImageID, saved);
}

// The hot key typed with xdotool on the program's window.
class VXWinProcSpyHotKey : public VXWinProcSpyProgram {
protected:
    // The base set-up runs first because the program and main window used here come from it. A
    // failed xdotool check is fatal, so the test body is then not run.
    void SetUp() override {
        VXWinProcSpyProgram::SetUp();
        ASSERT_TRUE(program->PrepareXInput()) << "xdotool and the program's window are needed";
        program->Framework().SetCommandLine(cKJCmdLine("morphery -VXSpy"));
        // A function-local static is initialised once per process, so PostAppInit runs a single
        // time however many tests use this fixture. The command line with the switch has to be set
        // before that first call.
        static const bool sInstalled = cVXToolsCOMDirector::Get()->PostAppInit();
        (void)sInstalled;
    }
};

TEST_F(VXWinProcSpyHotKey, ShiftPauseOpensOneInspectorAndAgainBringsItToTheFront) {
    ASSERT_TRUE(program->XInput("key shift+Pause", [&] { return InspectorCount() == 1; }))
        << "the hot key never opened the inspector";
    cIVXWin* frame = main->GetChildWindowFromID(cVXWinProcSpy::kSpyWindowID);
    ASSERT_NE(frame, nullptr);
    EXPECT_STREQ(frame->GetCaption().Data(), "VXSpy++");
    NamedWin* cover = Add(main, new NamedWin(0x31, "cover"), {0, 0, 100, 100});
    // Confirms that the new window really covers the inspector; otherwise the second key press
    // would have nothing to prove.
    ASSERT_EQ(FrontChild(main), cover);
    ASSERT_TRUE(program->XInput("key shift+Pause", [&] { return FrontChild(main) == frame; }))
        << "the second press never brought the inspector to the front";
    // Still one inspector: the second press has to reuse the open window, which also takes the
    // focus, rather than create another.
    EXPECT_EQ(InspectorCount(), 1u);
    EXPECT_EQ(manager->VXGetFocus(), frame);
}

TEST_F(VXWinProcSpyHotKey, PauseAloneOpensNothing) {
    bool opened = false;
    // The result of XInput is ignored because the condition is expected never to come true. The
    // flag keeps what the condition last saw.
    program->XInput("key Pause", [&] {
        opened = InspectorCount() != 0;
        return opened;
    });
    EXPECT_FALSE(opened);
}

// Closes the inspector once the modal loop of the opening runs: at the loop's begin it posts itself a
// message, whose delivery inside the loop destroys the inspector's framed window. A watchdog ends a loop
// still running after 20 seconds, so that a lost end fails the test instead of hanging it.
class CloseInsideModalLoop : public cVXWin {
public:
    static constexpr uint32_t kMsgClose = 0x7E570010;
    static constexpr uint32_t kStuck = 0xDEADDEAD;

    // Holds a plain pointer to its owner, so the owner must outlive the registration. Run keeps to
    // this by adding and removing the notice within one call.
    class Notice : public cKJUnknown, public cIVXMessageTarget {
    public:
        explicit Notice(CloseInsideModalLoop* owner) : mOwner(owner) {}
        bool QueryInterface(uint32_t iid, void** out) override {
            return cKJUnknown::QueryInterface(iid, out);
        }
        uint32_t AddRef() override { return cKJUnknown::AddRef(); }
        uint32_t Release() override { return cKJUnknown::Release(); }
        bool DoMessage(cVXMessage& message) override {
            // Only the first loop counts: once the container is known, the begin of a further loop
            // changes nothing and posts no second close message.
            if (message.mType == cVXWinMgrBase::kMsgModalBegin && mOwner->container == nullptr) {
                // The message carries the modal window in mData2. It is stored before the close
                // message is posted, because the handler of that message reads it.
                mOwner->container = reinterpret_cast<cIVXWin*>(message.mData2);
                KJ::WM()->PostMessageToTarget(mOwner, kMsgClose, 0, 0, 0);
            }
            return true;
        }
        CloseInsideModalLoop* mOwner;
    };

    bool DoMessage(cVXMessage& message) override {
        if (message.mType != kMsgClose) {
            return cVXWin::DoMessage(message);
        }
        cIVXWinMgr* manager = KJ::WM();
        // Recorded before the frame is destroyed, since destroying it is what ends the loop.
        modal = manager->IsModal();
        cIVXWin* frame = container.load()->GetChildWindowFromID(cVXWinProcSpy::kSpyWindowID);
        if (frame != nullptr) {
            // Copied while the frame still exists. If no frame is found, the caption stays empty
            // and the test's comparison fails.
            caption = frame->GetCaption().Data();
            manager->DestroyWindow(frame);
        }
        return true;
    }
    // Runs `open` with the notice registered and the watchdog on the canvas's host window.
    void Run(HWND canvas, const std::function<void()>& open) {
        cKJAutoRefCount<Notice> notice(new Notice(this));
        KJ::MS()->AddNotification(notice, cVXWinMgrBase::kMsgModalBegin);
        std::atomic<bool> done{false};
        // The wait is 2000 steps of 10 ms, or 20 seconds, cut short within about one step once the
        // flag is set. It needs its own thread because the opening call does not return while the
        // loop runs. Posting a message is allowed from another thread, and the loop is then ended
        // by the thread that owns the window.
        std::thread watchdog([&] {
            for (int i = 0; i < 2000 && !done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!done && container != nullptr) {
                PostMessageA(canvas, cVXWinMgrW32::kHostEndModal, WPARAM(container.load()), LPARAM(kStuck));
            }
        });
        open();
        // The flag must be set before the join, or the join would wait out the full 20 seconds and
        // the watchdog could still post an end message.
        done = true;
        watchdog.join();
        KJ::MS()->RemoveNotification(notice, cVXWinMgrBase::kMsgModalBegin);
    }

    // Atomic because the thread handling messages writes it while the watchdog reads it. It is not
    // cleared when the loop ends, so by then it may only be compared with null.
    std::atomic<cIVXWin*> container{nullptr};
    bool modal = false;
    std::string caption;
};

TEST_F(VXWinProcSpyHotKey, ShiftAltPauseOpensTheInterruptInspectorInAModalLoopThatEndsWhenItCloses) {
    auto* closer = Add(main, new CloseInsideModalLoop(), {0, 0, 1, 1});
    // Taken after the closer was added, so the same number at the end means that the modal
    // container is gone and the closer is still there.
    const uint32_t children = main->GetChildCount();
    bool typed = false;
    closer->Run(program->DeviceCanvas()->Handle(), [&] {
        // The loop may have run to its end before this condition is looked at again. It still
        // holds then, because the container pointer keeps its value.
        typed = program->XInput("key shift+alt+Pause", [&] { return closer->container != nullptr; });
    });
    ASSERT_TRUE(typed) << "the hot key never opened the inspector";
    EXPECT_TRUE(closer->modal);
    EXPECT_EQ(closer->caption, "VXSpy++ [interrupt]");
    // The loop ended with the inspector, and the container went with it.
    EXPECT_FALSE(manager->IsModal());
    EXPECT_EQ(main->GetChildCount(), children);
    EXPECT_EQ(InspectorCount(), 0u);
}

// Runs xdotool actions on the program's window once a modal loop has begun, while the loop pumps the host
// queue; a watchdog ends a loop still running after 20 seconds.
class ModalActions : public cKJUnknown, public cIVXMessageTarget {
public:
    static constexpr uint32_t kStuck = 0xDEADDEAD;

    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage& message) override {
        // A thread already started means that an earlier loop has its actions under way, so a
        // further loop starts none.
        if (message.mType == cVXWinMgrBase::kMsgModalBegin && !mActor.joinable()) {
            mWindow = reinterpret_cast<cIVXWin*>(message.mData2);
            if (mMakeActions) {
                // The window exists by now, so actions can be computed from its real position.
                // They replace the text given to Run.
                mActions = mMakeActions(mWindow);
            }
            // Looks for the program's window up to 50 times, pausing 0.1 s after each miss, then
            // raises it, focuses it and runs the actions with $w as its id. The script ends with
            // xdotool's own status, or with 1 if no window was found. It is later wrapped in
            // single quotes, so the actions must not contain any.
            const std::string script = "for i in $(seq 50); do for w in $(xdotool search --onlyvisible "
                                       "--name \"vxtest tools inspector\" "
                                       "2>/dev/null); do xdotool windowraise $w windowfocus --sync $w " +
                                       mActions + "; exit $?; done; sleep 0.1; done; exit 1";
            // The actions run on another thread because this one has to return to the modal loop,
            // which must keep pumping to receive the input. The script is captured by copy, as the
            // local string is gone by then.
            mActor = std::thread([this, script] {
                mResult = std::system(("sh -c '" + script + "' > /dev/null 2>&1").c_str());
            });
        }
        return true;
    }
    void Run(HWND canvas, const std::string& actions, const std::function<void()>& modal) {
        mActions = actions;
        KJ::MS()->AddNotification(this, cVXWinMgrBase::kMsgModalBegin);
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 2000 && !done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!done && mWindow != nullptr) {
                PostMessageA(canvas, cVXWinMgrW32::kHostEndModal, WPARAM(mWindow.load()), LPARAM(kStuck));
            }
        });
        modal();
        done = true;
        watchdog.join();
        // Waiting for the script makes its result final before Run returns. If no loop began,
        // there is no thread to join and the result stays -1.
        if (mActor.joinable()) {
            mActor.join();
        }
        KJ::MS()->RemoveNotification(this, cVXWinMgrBase::kMsgModalBegin);
    }
    // Holds -1 until the script has finished, so a run in which no loop ever began cannot pass for
    // success, which is 0.
    std::atomic<int> mResult{-1};
    // When set, makes the actions from the modal window once its loop has begun.
    std::function<std::string(cIVXWin*)> mMakeActions;

private:
    std::string mActions;
    std::thread mActor;
    std::atomic<cIVXWin*> mWindow{nullptr};
};

TEST_F(VXWinProcSpyProgram, FindSelectsTheNodeOfTheWindowUnderThePointer) {
    // The shell's "command -v" gives status 0 only when xdotool can be found.
    ASSERT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is needed";
    // The program's window at the screen's top left at the main window's size.
    nVXGraphic4::cICanvasW32* canvas = program->DeviceCanvas();
    ASSERT_NE(canvas, nullptr);
    vx::testing::WindowProgram::InstallInput();
    // This title is what the script in ModalActions searches for, so the two texts must stay the
    // same.
    SetWindowTextA(canvas->Handle(), "vxtest tools inspector");
    ShowWindow_Win32(canvas->Handle(), 5);
    MoveWindow_Win32(canvas->Handle(), 0, 0, int(kWidth), int(kHeight), TRUE);
    vx::testing::WindowProgram::PumpHostQueue();
    NamedWin* outer = Add(main, new NamedWin(0x41, "outer"), {20, 20, 300, 300});
    // Child areas are relative to the parent: 20 + 100 to 20 + 200 puts the target at 120 to 220
    // in the main window on both axes.
    NamedWin* target = Add(outer, new NamedWin(0x42, "target"), {100, 100, 200, 200});
    Add(main, new NamedWin(0x43, "elsewhere"), {400, 20, 500, 100});
    // One more than now, for the inspector's frame opened on the next line.
    const uint32_t children = main->GetChildCount() + 1;
    cIVXWin* frame = OpenInspector();
    cVXWinProcSpy* spy = InspectorOf(frame);
    ASSERT_NE(spy, nullptr);
    spy->UpdateTree();
    // The target's centre in the program's window is (170, 170); the pointer comes from elsewhere first.
    cKJAutoRefCount<ModalActions> actions(new ModalActions());
    // The first stop, (450, 60), lies over "elsewhere", so a search that kept the first window it
    // met would select the wrong node. The click at the end finishes the search and lets Find
    // return.
    actions->Run(canvas->Handle(),
                 "mousemove --window $w 450 60 sleep 0.2 mousemove --window $w 165 165 sleep 0.2 "
                 "mousemove --window $w 170 170 sleep 0.3 click 1",
                 [&] { spy->Find(); });
    EXPECT_EQ(actions->mResult, 0) << "xdotool did not find the program's window";
    const int32_t selection = spy->Tree()->GetSelection();
    // A negative selection means none, so the check is fatal before the value is used as a node
    // index.
    ASSERT_GE(selection, 0) << "nothing selected";
    // The target is cast to cIVXWin before it becomes a void pointer, because a base part may sit
    // at another address than the whole object and the node stores the cIVXWin address.
    EXPECT_EQ(spy->Tree()->GetNodeUserData(selection), static_cast<void*>(static_cast<cIVXWin*>(target)));
    EXPECT_TRUE(frame->IsVisible()) << "shown again";
    EXPECT_EQ(main->GetChildCount(), children) << "the finder is gone";
}

TEST_F(VXWinProcSpyProgram, TheMoreMenuOpensNearThePointerEscapeChoosesNothingAndAClickChoosesALine) {
    ASSERT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is needed";
    nVXGraphic4::cICanvasW32* canvas = program->DeviceCanvas();
    ASSERT_NE(canvas, nullptr);
    vx::testing::WindowProgram::InstallInput();
    SetWindowTextA(canvas->Handle(), "vxtest tools inspector");
    ShowWindow_Win32(canvas->Handle(), 5);
    MoveWindow_Win32(canvas->Handle(), 0, 0, int(kWidth), int(kHeight), TRUE);
    cIVXWin* frame = OpenInspector();
    cVXWinProcSpy* spy = InspectorOf(frame);
    ASSERT_NE(spy, nullptr);
    frame->HideWindow();
    // The pointer near the bottom-right corner, known to the manager before the menu opens.
    int32_t x = -1;
    int32_t y = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The move is repeated until the manager itself reports the position, for at most 10 seconds.
    // Each round pumps the host queue, without which the manager would not learn of the move.
    while (std::chrono::steady_clock::now() < end && (x != 630 || y != 470)) {
        std::system(
            "xdotool search --onlyvisible --name 'vxtest tools inspector' mousemove --window %1 630 470 "
            "> /dev/null 2>&1");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        vx::testing::WindowProgram::PumpHostQueue();
        manager->GetCursorRelativePosition(main, x, y);
    }
    ASSERT_EQ(x, 630) << "the pointer never reached the corner";
    cKJRect box;
    cKJAutoRefCount<ModalActions> actions(new ModalActions());
    // Escape closes the menu without a choice.
    actions->mMakeActions = [&](cIVXWin* menu) {
        // The menu's area is noted while it is open, since the window no longer exists when
        // ShowMoreMenu returns.
        box = menu->GetArea();
        return std::string("key Escape");
    };
    const uint32_t children = main->GetChildCount();
    actions->Run(canvas->Handle(), "", [&] { spy->ShowMoreMenu(); });
    EXPECT_EQ(actions->mResult, 0) << "xdotool did not find the program's window";
    // With the pointer this near the corner, the menu has to lie to the left of it and above it,
    // and still inside the main window.
    EXPECT_LE(box.right, 630);
    EXPECT_LE(box.bottom, 470);
    EXPECT_GE(box.left, 0);
    EXPECT_GE(box.top, 0);
    EXPECT_GT(box.Width(), 0);
    // Closed without a choice: nothing changes.
    EXPECT_FALSE(spy->IsShowingAddresses());
    EXPECT_FALSE(spy->IsProfiling());
    EXPECT_EQ(main->GetChildCount(), children) << "the menu is gone";

    // One real click on a line chooses it.
    actions = new ModalActions();
    actions->mMakeActions = [&](cIVXWin* menu) {
        cKJAutoRefCount<cIVXWinListBox> list;
        menu->QueryInterface(cIVXWinListBox::kIID, list.AsPPVoidParam());
        const cKJRect area = menu->GetAreaAbsolute();
        const int32_t lineHeight = list != nullptr ? list->GetLineHeight() : 0;
        // Two full lines down and half a line more is the middle of the third line, with 2 pixels
        // added. A line height of 16 gives 32 + 8 + 2 = 42 pixels below the menu's top.
        const int32_t lineY = area.top + lineHeight * 2 + lineHeight / 2 + 2;
        return "mousemove --window $w " + std::to_string(area.left + 10) + " " + std::to_string(lineY) +
               " sleep 0.2 click 1";
    };
    actions->Run(canvas->Handle(), "", [&] { spy->ShowMoreMenu(); });
    EXPECT_EQ(actions->mResult, 0) << "xdotool did not find the program's window";
    EXPECT_TRUE(spy->IsShowingAddresses()) << "the third line was chosen";
    EXPECT_FALSE(spy->IsProfiling());
    EXPECT_EQ(main->GetChildCount(), children) << "the menu is gone";
}

} // namespace
