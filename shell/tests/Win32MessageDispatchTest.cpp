/*
 * Checks how messages travel after they leave the queue. TranslateMessage posts a character
 * message for a key-down, while DispatchMessageA and SendMessageA call the window procedure
 * directly. DefWindowProcA supplies the answers for messages a procedure passes on, and may itself
 * send further messages. The test procedure records its calls in sCalls and returns sResult, so
 * each test can see both who was called and whose result came back.
 */
#include "shell/Win32MessageDispatch.h"

#include "shell/tests/Win32MessageTestSupport.h"

using vx::testing::MessageLoopTest;

using Win32MessageDispatch = MessageLoopTest;

TEST_F(Win32MessageDispatch, TranslateMakesCharacterMessagesOfKeyDowns) {
    HWND hwnd = MakeWindow();
    constexpr uint16_t kCommand = vx::host::kModifierCommand;
    struct Case {
        const char* name;
        UINT message;
        int32_t charCode;
        uint16_t modifiers;
        bool remap;
        BOOL result;
        UINT posted; // 0: nothing posted
        intptr_t character;
    };
    // Characters are posted as signed bytes in Latin-1. Mac Roman 0x8E is e-acute, 0xE9 in
    // Latin-1, which is -23 as a signed byte; -114 is the same 0x8E already sign-extended. 0xF0
    // has no counterpart and passes through as -16. With the remap on, Command and a letter give
    // the control code of its place in the alphabet, so both 'c' and 'C' become 0x03, while digits
    // and Return give nothing.
    const Case kCases[] = {
        {"letter", WM_KEYDOWN, 'a', 0, false, TRUE, WM_CHAR, 'a'},
        {"system key-down makes WM_SYSCHAR", WM_SYSKEYDOWN, 'a', 0, false, TRUE, WM_SYSCHAR, 'a'},
        {"Delete makes nothing", WM_KEYDOWN, 0x7F, 0, false, TRUE, 0, 0},
        {"other control characters make nothing", WM_KEYDOWN, 0x1C, 0, false, TRUE, 0, 0},
        {"Enter becomes a carriage return", WM_KEYDOWN, 0x03, 0, false, TRUE, WM_CHAR, 0x0D},
        {"Backspace", WM_KEYDOWN, 0x08, 0, false, TRUE, WM_CHAR, 0x08},
        {"Return", WM_KEYDOWN, 0x0D, 0, false, TRUE, WM_CHAR, 0x0D},
        {"Escape", WM_KEYDOWN, 0x1B, 0, false, TRUE, WM_CHAR, 0x1B},
        {"Command-C as Control", WM_KEYDOWN, 'c', kCommand, true, TRUE, WM_CHAR, 0x03},
        {"Command-shift-C as Control", WM_KEYDOWN, 'C', kCommand, true, TRUE, WM_CHAR, 0x03},
        {"Command-digit makes nothing when remapped", WM_KEYDOWN, '1', kCommand, true, TRUE, 0, 0},
        {"Command-Return makes nothing when remapped", WM_KEYDOWN, 0x0D, kCommand, true, TRUE, 0, 0},
        {"Command-C without the remap", WM_KEYDOWN, 'c', kCommand, false, TRUE, WM_CHAR, 'c'},
        {"remap needs the Command key", WM_KEYDOWN, 'c', 0, true, TRUE, WM_CHAR, 'c'},
        {"Mac Roman e-acute arrives as signed Latin-1", WM_KEYDOWN, 0x8E, 0, false, TRUE, WM_CHAR, -23},
        {"sign-extended char code", WM_KEYDOWN, -114, 0, false, TRUE, WM_CHAR, -23},
        {"Mac Roman bullet", WM_KEYDOWN, 0xA5, 0, false, TRUE, WM_CHAR, static_cast<signed char>(0x95)},
        {"character Latin-1 lacks arrives unconverted", WM_KEYDOWN, 0xF0, 0, false, TRUE, WM_CHAR, -16},
        {"key-up", WM_KEYUP, 'a', 0, false, TRUE, 0, 0},
        {"system key-up", WM_SYSKEYUP, 'a', 0, false, TRUE, 0, 0},
        {"not a key message", WM_MOUSEMOVE, 'a', 0, false, FALSE, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A message left over from the row before would be counted as this row's.
        PurgeMSGQueue(nullptr);
        KRN::mRemapCommandToControl = c.remap;
        // The key code is 0x41 in every row, so the posted character can only come from charCode.
        tagMSG key = Message(hwnd, c.message, 0x41, 0x001E0001);
        key.charCode = c.charCode;
        key.modifiers = c.modifiers;
        // The result says that this was a key message, not that something was posted: Delete and
        // key-ups give TRUE with an empty queue.
        EXPECT_EQ(TranslateMessage(&key), c.result);
        const std::vector<tagMSG> posted = DrainQueue();
        if (c.posted == 0) {
            EXPECT_TRUE(posted.empty());
            continue;
        }
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].message, c.posted);
        EXPECT_EQ(posted[0].hwnd, hwnd);
        // The cast sign-extends, so -23 is compared at the full width of WPARAM.
        EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(c.character));
        EXPECT_EQ(posted[0].lParam, 0x001E0001) << "the key's lParam goes along";
    }
    EXPECT_FALSE(TranslateMessage(nullptr));
}

TEST_F(Win32MessageDispatch, DispatchReachesTheRightProcedure) {
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
    // This must run before the first window is made, since that window becomes the main window and
    // would receive thread messages.
    const tagMSG threadMessage = Message(nullptr, WM_USER, 1, 2);
    EXPECT_EQ(DispatchMessageA(&threadMessage), 0) << "without a main window a thread message goes nowhere";

    HWND main = MakeWindow();
    HWND other = MakeWindow();
    HWND silent = MakeWindow(nullptr);
    // 42 cannot be confused with the 0 that dispatch gives when no procedure is called.
    sResult = 42;
    struct Case {
        const char* name;
        HWND target;
        LRESULT result;
        bool called;
        HWND calledWith;
    };
    // All the windows with a procedure share one, so the recorded handle is what tells them apart.
    // A thread message keeps its null handle even though the main window's procedure handles it.
    const Case kCases[] = {
        {"window message", other, 42, true, other},
        {"thread message goes to the main window with no handle", nullptr, 42, true, nullptr},
        {"window without procedure", silent, 0, false, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        sCalls.clear();
        const tagMSG msg = Message(c.target, WM_USER + 5, 6, 7);
        EXPECT_EQ(DispatchMessageA(&msg), c.result);
        ASSERT_EQ(sCalls.size(), c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(sCalls[0].hwnd, c.calledWith);
            EXPECT_EQ(sCalls[0].message, WM_USER + 5);
            EXPECT_EQ(sCalls[0].wParam, 6u);
            EXPECT_EQ(sCalls[0].lParam, 7);
        }
    }
    (void)main;
}

TEST_F(Win32MessageDispatch, MessagesForDestroyedWindowsAreDropped) {
    HWND hwnd = MakeWindow();
    // The message is built while the window exists, so it holds a stale handle once the window is
    // destroyed.
    const tagMSG msg = Message(hwnd, WM_USER);
    DestroyWindow(hwnd);
    // Calls recorded up to and during the destruction are dropped, so the empty list at the end
    // speaks only for the two calls below.
    sCalls.clear();
    sResult = 5;
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 0);
    EXPECT_TRUE(sCalls.empty());
}

TEST_F(Win32MessageDispatch, SendCallsTheProcedureAtOnce) {
    HWND hwnd = MakeWindow();
    sResult = -3;
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 8, 9), -3);
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), -3);
    // Sending to a null handle does not fall back to the main window as dispatching does, which is
    // why only two calls are counted.
    EXPECT_EQ(SendMessageA(nullptr, WM_USER, 0, 0), 0);
    ASSERT_EQ(sCalls.size(), 2u);
    EXPECT_EQ(sCalls[0].wParam, 8u);
    EXPECT_TRUE(DrainQueue().empty()) << "sending queues nothing";
}

TEST_F(Win32MessageDispatch, DefaultProcedureAnswers) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LRESULT result;
        bool active;
        bool focused;
    };
    // Only the low word of wParam selects the activation, so 0x00010001 acts like 1. A result of 1
    // means the message was not handled, and the click activation 2 gives it with both states
    // untouched.
    const Case kCases[] = {
        {"activated", WM_ACTIVATE, 1, 0, true, true},
        {"activated with a minimised flag in the high word", WM_ACTIVATE, 0x00010001, 0, true, true},
        {"deactivated", WM_ACTIVATE, 0, 0, false, false},
        {"click activation is left alone", WM_ACTIVATE, 2, 1, false, false},
        {"paint", WM_PAINT, 0, 0, false, false},
        {"unknown message", WM_USER, 0, 1, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh window, so an activation from an earlier row cannot show up here.
        HWND hwnd = MakeWindow();
        EXPECT_EQ(DefWindowProcA(hwnd, c.message, c.wParam, 0), c.result);
        EXPECT_EQ(HWND_Mac::FromHandle(hwnd)->IsActive(), c.active);
        EXPECT_EQ(GetFocus() == hwnd, c.focused);
        DestroyWindow(hwnd);
    }
}

TEST_F(Win32MessageDispatch, DeactivationTakesTheFocusOnlyFromItsWindow) {
    HWND a = MakeWindow();
    HWND b = MakeWindow();
    DefWindowProcA(a, WM_ACTIVATE, 1, 0);
    // The focus is with the first window, so deactivating the second must leave it there.
    DefWindowProcA(b, WM_ACTIVATE, 0, 0);
    EXPECT_EQ(GetFocus(), a);
    DefWindowProcA(a, WM_ACTIVATE, 0, 0);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(HWND_Mac::FromHandle(a)->IsActive());
}

TEST_F(Win32MessageDispatch, DefaultCloseDestroysTheWindow) {
    HWND hwnd = MakeWindow();
    EXPECT_EQ(DefWindowProcA(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(DefWindowProcA(nullptr, WM_CLOSE, 0, 0), 0);
}

TEST_F(Win32MessageDispatch, DefaultPositionChangeSendsSizeThenMove) {
    HWND hwnd = MakeWindow();
    // Both values are chosen to strain the 16-bit packing: -5 becomes 0xFFFB, and the height 70000
    // loses its high bits and becomes 4464.
    WINDOWPOS position{hwnd, nullptr, -5, 300, 640, 70000, 0};
    EXPECT_EQ(DefWindowProcA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position)), 0);
    // Both messages have arrived when the call returns, so they were sent and not posted.
    ASSERT_EQ(sCalls.size(), 2u);
    EXPECT_EQ(sCalls[0].message, WM_SIZE);
    EXPECT_EQ(sCalls[0].lParam, static_cast<LPARAM>(640 | ((70000 & 0xFFFF) << 16)));
    EXPECT_EQ(sCalls[1].message, WM_MOVE);
    EXPECT_EQ(LOWORD(sCalls[1].lParam), 0xFFFB) << "a negative x arrives as a 16-bit two's complement";
    // The sign of x must not spill into the high word, which holds y.
    EXPECT_EQ(HIWORD(sCalls[1].lParam), 300);
    EXPECT_EQ(DefWindowProcA(hwnd, WM_WINDOWPOSCHANGED, 0, 0), 0) << "no position, nothing sent";
    EXPECT_EQ(sCalls.size(), 2u);
}
