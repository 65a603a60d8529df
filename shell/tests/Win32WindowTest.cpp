/*
 * Tests window records without host windows: their lifetime, the choice of the main window, the
 * stored window longs, the window procedure and the focus. The fixture's MakeWindow gives the
 * records, whose procedure logs into sCalls unless a test passes another. Several tests destroy a
 * window and then check that its messages, timers, focus and handle went with it while a second
 * window keeps its own.
 */
#include "shell/Win32Window.h"

#include "shell/tests/Win32MessageTestSupport.h"

using vx::testing::MessageLoopTest;

namespace {

// Returns 77 so that a result from SendMessageA proves which procedure handled the message.
LRESULT OtherProcedure(HWND, UINT, WPARAM, LPARAM) {
    return 77;
}

} // namespace

using Win32Window = MessageLoopTest;

TEST_F(Win32Window, IsWindowFollowsTheWindowsLife) {
    EXPECT_FALSE(IsWindow(nullptr));
    HWND hwnd = MakeWindow();
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    // Destroying twice is harmless: the handle is no longer known, so the second call just reports
    // failure.
    EXPECT_FALSE(DestroyWindow(hwnd));
}

TEST_F(Win32Window, DestroyTellsTheWindowThenDropsItsMessages) {
    HWND hwnd = MakeWindow();
    HWND other = MakeWindow();
    PostMessageA(hwnd, WM_USER, 0, 0);
    PostMessageA(other, WM_USER, 0, 0);
    ASSERT_TRUE(DestroyWindow(hwnd));
    // The two messages are sent during the call, WM_DESTROY before WM_NCDESTROY. The posted
    // WM_USER never arrives, and only the other window's message survives in the queue.
    ASSERT_EQ(sCalls.size(), 2u);
    EXPECT_EQ(sCalls[0].message, WM_DESTROY);
    EXPECT_EQ(sCalls[1].message, WM_NCDESTROY);
    EXPECT_EQ(sCalls[0].hwnd, hwnd);
    const std::vector<tagMSG> left = DrainQueue();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].hwnd, other);
}

TEST_F(Win32Window, DestroyStopsTheWindowsTimers) {
    HWND hwnd = MakeWindow();
    HWND other = MakeWindow();
    UseFakeClock(0);
    SetTimer(hwnd, 1, 10, nullptr);
    SetTimer(hwnd, 2, 10, nullptr);
    SetTimer(other, 3, 10, nullptr);
    DestroyWindow(hwnd);
    // All three timers had a period of 10 and would be due by now, so one of the dead window's
    // could turn up here if it were still running.
    sNow = 100;
    tagMSG msg;
    ASSERT_TRUE(PeekTimerQueue(&msg, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, other);
    sNow = 200;
    ASSERT_TRUE(PeekTimerQueue(&msg, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, other) << "only the other window's timer is left";
    EXPECT_FALSE(KillTimer(hwnd, 1));
}

TEST_F(Win32Window, DestroyFromInsideDestroyRunsOnce) {
    static int sDestroyCalls;
    // Set again on each run because a static keeps its count when the test is repeated in one
    // process.
    sDestroyCalls = 0;
    const WNDPROC procedure = [](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_DESTROY) {
            ++sDestroyCalls;
            // The window is already being destroyed, so the nested call is refused and sends no
            // second WM_DESTROY; the outer call then finishes the work.
            EXPECT_FALSE(DestroyWindow(hwnd));
        }
        return 0;
    };
    HWND hwnd = MakeWindow(procedure);
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(sDestroyCalls, 1);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Win32Window, FirstWindowNotMarkedNotMainIsTheMainWindow) {
    // The second argument marks the window as not main, so it is passed over and there is no main
    // window yet.
    HWND helper = MakeWindow(&RecordingProcedure, true);
    EXPECT_EQ(HWND_Mac::GetMainHWND(), nullptr);
    HWND first = MakeWindow();
    HWND second = MakeWindow();
    EXPECT_EQ(HWND_Mac::GetMainHWND(), first);
    DestroyWindow(first);
    EXPECT_EQ(HWND_Mac::GetMainHWND(), nullptr) << "no other window takes over";
    // The role is given out at creation only: the second window did not inherit it, but the next
    // new window takes the empty place.
    HWND third = MakeWindow();
    EXPECT_EQ(HWND_Mac::GetMainHWND(), third);
    (void)helper;
    (void)second;
}

TEST_F(Win32Window, WindowLongsHoldPointersAndExtraBytes) {
    HWND hwnd = MakeWindow(&RecordingProcedure, false, 16);
    struct Case {
        const char* name;
        int index;
        bool stored;
    };
    // The value is 8 bytes long and the window has 16 extra bytes. Index 8 fills bytes 8 to 15,
    // the last that fit, while index 9 would need byte 16 and is refused.
    const Case kCases[] = {
        {"user data", GWLP_USERDATA, true},
        {"id", GWLP_ID, true},
        {"style", GWL_STYLE, true},
        {"extended style", GWL_EXSTYLE, true},
        {"instance", GWLP_HINSTANCE, true},
        {"parent slot", GWLP_HWNDPARENT, true},
        {"first extra bytes", 0, true},
        {"last extra bytes", 8, true},
        {"extra bytes running past the end", 9, false},
        {"unknown negative index", -2, false},
    };
    const LONG_PTR value = static_cast<LONG_PTR>(0x1122334455667788LL);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetWindowLongPtrA(hwnd, c.index, value), 0);
        EXPECT_EQ(GetWindowLongPtrA(hwnd, c.index), c.stored ? value : 0);
        // Writing 0 returns what was stored and also clears the slot before the next case.
        EXPECT_EQ(SetWindowLongPtrA(hwnd, c.index, 0), c.stored ? value : 0) << "returns the previous value";
    }
    EXPECT_EQ(GetWindowLongPtrA(nullptr, GWLP_USERDATA), 0);
}

TEST_F(Win32Window, SettingTheWindowProcedureRedirectsMessages) {
    HWND hwnd = MakeWindow();
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&RecordingProcedure));
    const LONG_PTR previous =
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OtherProcedure));
    EXPECT_EQ(previous, reinterpret_cast<LONG_PTR>(&RecordingProcedure));
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 77);
    EXPECT_TRUE(sCalls.empty());
}

TEST_F(Win32Window, FocusMovesWithMessagesToBothWindows) {
    HWND a = MakeWindow();
    HWND b = MakeWindow();
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(SetFocus(b), b) << "focusing the focus window again changes nothing";
    // Three calls gave three messages: one for the first focus, then a loss and a gain for the
    // move. Focusing b again sent nothing.
    ASSERT_EQ(sCalls.size(), 3u);
    EXPECT_EQ(sCalls[0].hwnd, a);
    EXPECT_EQ(sCalls[0].message, WM_SETFOCUS);
    EXPECT_EQ(sCalls[1].hwnd, a);
    EXPECT_EQ(sCalls[1].message, WM_KILLFOCUS);
    EXPECT_EQ(sCalls[2].hwnd, b);
    EXPECT_EQ(sCalls[2].message, WM_SETFOCUS);
    // Destroying the focused window leaves the focus empty; it does not fall back to the window
    // that had it before.
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), nullptr);
    SetFocus(a);
    EXPECT_EQ(SetFocus(b), nullptr) << "a destroyed window cannot take the focus";
    EXPECT_EQ(GetFocus(), a);
}
