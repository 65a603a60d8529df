/*
 * Checks the timer table, which has ten slots numbered from 1. A timer with a window is found by
 * its window and id, a windowless one by its slot. The timing tests replace the clock with
 * UseFakeClock, move sNow by hand and ask PeekTimerQueue or TimeUntilNextTimer what is due, which
 * makes the results exact to the millisecond. The last test follows a timer through PeekMessageA
 * and DispatchMessageA to its procedure.
 */
#include "shell/Win32Timer.h"

#include "shell/tests/Win32MessageTestSupport.h"

using vx::testing::MessageLoopTest;

namespace {

// Does nothing; the tests need only its address, to find it again in a message.
void TimerProcedure(HWND, UINT, UINT_PTR, DWORD) {}

} // namespace

using Win32Timer = MessageLoopTest;

TEST_F(Win32Timer, WindowlessTimersAreKilledBySlotNumber) {
    UseFakeClock(500);
    EXPECT_EQ(SetTimer(nullptr, 0, 100, &TimerProcedure), 1u);
    EXPECT_EQ(SetTimer(nullptr, 42, 100, &TimerProcedure), 2u) << "the id of a windowless timer is its slot";
    EXPECT_TRUE(KillTimer(nullptr, 1));
    // The first call freed the slot, so the second finds nothing there. The requested id 42 was
    // never a valid key for a windowless timer.
    EXPECT_FALSE(KillTimer(nullptr, 1));
    EXPECT_FALSE(KillTimer(nullptr, 42));
    EXPECT_TRUE(KillTimer(nullptr, 2));
}

TEST_F(Win32Timer, KillTimerRefusesWhatItDoesNotOwn) {
    HWND hwnd = MakeWindow();
    ASSERT_EQ(SetTimer(hwnd, 5, 100, nullptr), 5u);
    struct Case {
        const char* name;
        HWND hwnd;
        UINT_PTR id;
    };
    // The window's timer occupies slot 1, yet neither that slot number nor id 5 reaches it without
    // the window. Number 11 is just past the last slot. The successful call after the loop shows
    // that no refused one removed the timer.
    const Case kCases[] = {
        {"slot 0", nullptr, 0},
        {"slot beyond the table", nullptr, 11},
        {"window timer's slot without the window", nullptr, 1},
        {"another id of the window", hwnd, 6},
        {"the id without the window", nullptr, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(KillTimer(c.hwnd, c.id));
    }
    EXPECT_TRUE(KillTimer(hwnd, 5));
}

TEST_F(Win32Timer, WindowTimersAnswerTheirIdAndReplaceTheirTwin) {
    HWND hwnd = MakeWindow();
    EXPECT_EQ(SetTimer(hwnd, 7, 50, nullptr), 7u);
    // The same window and id reuse the existing timer, so both calls together take one slot.
    EXPECT_EQ(SetTimer(hwnd, 7, 50, nullptr), 7u);
    // SetTimer answers 0 for failure, so a timer with id 0 needs another value to report success.
    EXPECT_EQ(SetTimer(hwnd, 0, 50, nullptr), 1u) << "a window's timer 0 answers 1";
    // Two slots are taken, so eight remain.
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(SetTimer(nullptr, 0, 50, nullptr), 0u) << i;
    EXPECT_EQ(SetTimer(nullptr, 0, 50, nullptr), 0u) << "all ten slots are in use";
    EXPECT_TRUE(KillTimer(hwnd, 7));
    EXPECT_FALSE(KillTimer(hwnd, 7)) << "the replaced twin is gone too";
}

TEST_F(Win32Timer, TimerDueAtTFiresOnFirstPassAfterT) {
    UseFakeClock(1000);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &TimerProcedure);
    struct Case {
        DWORD now;
        bool fires;
    };
    // Set at 1000 for 50 ms, the timer is due at 1050 but fires only when the clock is past that,
    // at 1051. Since the table is only peeked at, the message checked below is the one from the
    // last row.
    const Case kCases[] = {{1000, false}, {1049, false}, {1050, false}, {1051, true}};
    tagMSG msg;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.now);
        sNow = c.now;
        EXPECT_EQ(PeekTimerQueue(&msg, PM_NOREMOVE), c.fires);
    }
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 0u) << "wParam is the id given to SetTimer";
    EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(&TimerProcedure));
    EXPECT_EQ(msg.time, 1050u) << "a timer message carries its due time";
    KillTimer(nullptr, timer);
}

TEST_F(Win32Timer, TakingATimerReschedulesItFromNow) {
    UseFakeClock(1000);
    SetTimer(nullptr, 0, 50, nullptr);
    struct Case {
        const char* name;
        DWORD now;
        UINT remove;
        bool fires;
    };
    // Rows build on each other. Taken at 1060, ten milliseconds late, the timer is next due at
    // 1060 + 50 = 1110 and fires at 1111. Taken there, it is due again at 1161, so 1112 finds
    // nothing.
    const Case kCases[] = {
        {"peeking does not reschedule", 1060, PM_NOREMOVE, true},
        {"so the next pass sees it again and takes it", 1060, PM_REMOVE, true},
        {"lateness is not carried over", 1110, PM_REMOVE, false},
        {"due one interval after it was taken", 1111, PM_REMOVE | PM_NOYIELD, true},
        {"PM_NOYIELD does not keep it due", 1112, PM_REMOVE, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        sNow = c.now;
        tagMSG msg;
        EXPECT_EQ(PeekTimerQueue(&msg, c.remove), c.fires);
    }
}

TEST_F(Win32Timer, MostOverdueTimerWinsAndLowerSlotBreaksTies) {
    UseFakeClock(1000);
    HWND hwnd = MakeWindow();
    SetTimer(hwnd, 1, 30, nullptr); // slot 1, due 1030
    SetTimer(hwnd, 2, 10, nullptr); // slot 2, due 1010
    SetTimer(hwnd, 3, 10, nullptr); // slot 3, due 1010
    // At 1040 slots 2 and 3 are 30 ms late and slot 1 is 10 ms late, so the order is 2, 3, 1. Each
    // timer taken moves its due time beyond 1040, which leaves the queue empty for the fourth
    // call.
    sNow = 1040;
    tagMSG msg;
    ASSERT_TRUE(PeekTimerQueue(&msg, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(msg.hwnd, hwnd);
    ASSERT_TRUE(PeekTimerQueue(&msg, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    ASSERT_TRUE(PeekTimerQueue(&msg, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_FALSE(PeekTimerQueue(&msg, PM_REMOVE));
}

TEST_F(Win32Timer, DueTimesHoldAcrossTheClockWrap) {
    struct Case {
        const char* name;
        DWORD setAt;
        UINT elapse;
        DWORD now;
        bool fires;
    };
    // Due times are taken modulo 2^32: 0xFFFFFFF0 + 32 is 0x10, which is 17 ms ahead at 0xFFFFFFFF
    // and 1 ms late at 0x11. In the last row a plain sum would be 0x0F, just behind the clock, so
    // the longest interval needs care not to look overdue.
    const Case kCases[] = {
        {"due after the wrap, clock before it", 0xFFFFFFF0u, 32, 0xFFFFFFFFu, false},
        {"due after the wrap, clock past it", 0xFFFFFFF0u, 32, 0x11u, true},
        {"due before the wrap, clock past it", 0xFFFFFFF0u, 8, 0x05u, true},
        {"longest interval stays ahead", 0x10u, 0xFFFFFFFFu, 0x20u, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UseFakeClock(c.setAt);
        const UINT_PTR timer = SetTimer(nullptr, 0, c.elapse, nullptr);
        sNow = c.now;
        tagMSG msg;
        EXPECT_EQ(PeekTimerQueue(&msg, PM_NOREMOVE), c.fires);
        // Frees the slot so that the next row's result comes from its own timer alone.
        KillTimer(nullptr, timer);
    }
}

TEST_F(Win32Timer, TimeUntilNextTimerCountsToTheFirstOverdueMillisecond) {
    UseFakeClock(2000);
    EXPECT_EQ(KRN::TimeUntilNextTimer(), vx::host::EventSource::kWaitForever);
    SetTimer(nullptr, 0, 100, nullptr);
    SetTimer(nullptr, 0, 40, nullptr);
    // The nearer timer is due at 2040 and fires from 2041 on, so the wait from 2000 is 41 ms. A
    // wait of only 40 ms would wake up before anything could fire.
    EXPECT_EQ(KRN::TimeUntilNextTimer(), 41u);
    sNow = 2040;
    EXPECT_EQ(KRN::TimeUntilNextTimer(), 1u);
    sNow = 2041;
    EXPECT_EQ(KRN::TimeUntilNextTimer(), 0u);
}

TEST_F(Win32Timer, PeekMessageDeliversTimerThroughDefaultProcedure) {
    // A lambda with captures cannot become a TIMERPROC, so the results go through static
    // variables. They outlive the test, hence the reset before use.
    static HWND sFiredWindow;
    static UINT_PTR sFiredId;
    sFiredWindow = nullptr;
    sFiredId = 0;
    const TIMERPROC procedure = [](HWND hwnd, UINT message, UINT_PTR id, DWORD) {
        EXPECT_EQ(message, WM_TIMER);
        sFiredWindow = hwnd;
        sFiredId = id;
    };
    // The window uses the default procedure, which is what passes the timer message on to the
    // TIMERPROC.
    HWND hwnd = MakeWindow(&DefWindowProcA);
    UseFakeClock(100);
    SetTimer(hwnd, 9, 5, procedure);
    // Set at 100 for 5 ms, the timer is due at 105, and 106 is the first moment it can fire.
    sNow = 106;
    tagMSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_EQ(sFiredWindow, hwnd);
    EXPECT_EQ(sFiredId, 9u);
}
