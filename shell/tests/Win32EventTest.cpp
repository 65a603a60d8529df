/*
 * Tests the emulated Win32 events and the waits on one or several handles, first by polling with a
 * time-out of zero and then with real threads. A successful wait changes its object: it uses up
 * the signal of an auto-reset event and takes ownership of a mutex, while a manual-reset event
 * stays signalled. The order of the waits within a test therefore matters, and a wait is often
 * what brings an object into its next state.
 */
#include "shell/Win32Kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "shell/Win32Process.h"
#include "shell/tests/Win32KernelTestSupport.h"

namespace {

using namespace std::chrono_literals;
using vx::shelltest::TimeOf;
using vx::shelltest::WaitFor;

// Polls each event twice in a row to tell the two kinds apart: with auto-reset the first wait uses
// up the signal and the second times out, with manual reset both succeed.
TEST(Win32Event, SignalResetAndTimeOut) {
    struct Case {
        const char* name;
        BOOL manualReset;
        BOOL initialState;
        DWORD first;
        DWORD second;
    };
    const Case kCases[] = {
        {"manual, signalled", TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"auto, signalled", FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"manual, unsignalled", TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"auto, unsignalled", FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HANDLE event = CreateEventA(nullptr, c.manualReset, c.initialState, nullptr);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.first);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.second);
        EXPECT_TRUE(SetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        // Signalled again because the wait just above has already reset an auto-reset event.
        // Without this, ResetEvent would have nothing to clear in that case.
        EXPECT_TRUE(SetEvent(event));
        EXPECT_TRUE(ResetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        CloseHandle(event);
    }
}

TEST(Win32Event, UnsignalledWaitLastsItsTime) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD result = 0;
    // Only the lower limit is checked, as a busy machine can make any wait longer.
    EXPECT_GE(TimeOf([&] { result = WaitForSingleObject(event, 40); }), 40ms);
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_GE(TimeOf([&] { result = WaitForSingleObjectEx(event, 20, TRUE); }), 20ms);
    EXPECT_EQ(result, WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Win32Event, NullHandlesAreIgnoredAndOtherKindsRefused) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_FALSE(SetEvent(mutex));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ResetEvent(INVALID_HANDLE_VALUE));
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_FALSE(ReleaseMutex(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
    CloseHandle(mutex);
    EXPECT_TRUE(SetEvent(nullptr));
    EXPECT_TRUE(ResetEvent(nullptr));
    // The two calls differ on null: this one succeeds at once even with INFINITE, while the Ex
    // form fails.
    EXPECT_EQ(WaitForSingleObject(nullptr, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObjectEx(nullptr, 0, FALSE), WAIT_FAILED);
}

TEST(Win32Event, ThreadedSetWakesABlockedWaiter) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
        woke = true;
    });
    // Gives the thread time to block. The check after it holds even if the thread has not started,
    // and a signal set early would stay for it, so a slow start cannot break the test.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(woke);
    SetEvent(event);
    waiter.join();
    EXPECT_TRUE(woke);
    CloseHandle(event);
}

TEST(Win32Event, ThreadedAutoResetReleasesOneWaiterPerSignal) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0)
                ++woken;
        });
    }
    for (int signal = 1; signal <= 3; ++signal) {
        SetEvent(event);
        // The next signal must wait until this one is taken. An auto-reset event holds only one,
        // so two quick SetEvent calls could merge, and a thread left without a signal would block
        // the join forever.
        ASSERT_TRUE(WaitFor([&] { return woken.load() == signal; }));
        // Leaves time for a second waiter to show up if one signal released more than one.
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(woken.load(), signal);
    }
    for (std::thread& waiter : waiters)
        waiter.join();
    CloseHandle(event);
}

TEST(Win32Event, ThreadedManualResetReleasesEveryWaiter) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0)
                ++woken;
        });
    }
    // No pause is needed before this: the event stays signalled, so a thread that reaches its wait
    // late gets through as well.
    SetEvent(event);
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 4);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

class Win32MultipleWait : public ::testing::Test {
protected:
    // Index 0 is an auto-reset event, 1 a manual-reset event and 2 a mutex without an owner. A
    // free mutex counts as signalled, so the tests that need a wait for any object to block or
    // time out pass a count of 2 and leave it out.
    void SetUp() override {
        mHandles[0] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        mHandles[1] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        mHandles[2] = CreateMutexA(nullptr, FALSE, nullptr);
    }
    void TearDown() override {
        for (HANDLE handle : mHandles)
            CloseHandle(handle);
    }
    HANDLE mHandles[3];
};

TEST_F(Win32MultipleWait, AnyAnswersTheFirstSignalledIndex) {
    EXPECT_EQ(WaitForMultipleObjects(2, mHandles, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(mHandles[1]);
    EXPECT_EQ(WaitForMultipleObjects(2, mHandles, FALSE, 0), 1u);
    SetEvent(mHandles[0]);
    // Both events are signalled now, and the lower index wins.
    EXPECT_EQ(WaitForMultipleObjectsEx(2, mHandles, FALSE, 0, TRUE), 0u);
    // Only the object that ended the wait was taken: the auto-reset event is reset, the other not.
    EXPECT_EQ(WaitForSingleObject(mHandles[0], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(mHandles[1], 0), WAIT_OBJECT_0);
}

TEST_F(Win32MultipleWait, AllTakesEveryObjectOrNone) {
    SetEvent(mHandles[0]);
    // The event at 0 and the mutex are ready; the event at 1 holds up the whole wait.
    EXPECT_EQ(WaitForMultipleObjects(3, mHandles, TRUE, 10), WAIT_TIMEOUT);
    // Nothing was taken while one object was missing.
    EXPECT_EQ(WaitForSingleObject(mHandles[0], 0), WAIT_OBJECT_0);
    // The wait just above used up this signal, so it has to be set again.
    SetEvent(mHandles[0]);
    SetEvent(mHandles[1]);
    EXPECT_EQ(WaitForMultipleObjectsEx(3, mHandles, TRUE, 0, FALSE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mHandles[0], 0), WAIT_TIMEOUT);
    // The mutex is owned now, once by the wait for all, once by this wait.
    EXPECT_EQ(WaitForSingleObject(mHandles[2], 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mHandles[2]));
    EXPECT_TRUE(ReleaseMutex(mHandles[2]));
    // Two waits took the mutex and two releases gave it back, so the third finds no ownership
    // left.
    EXPECT_FALSE(ReleaseMutex(mHandles[2]));
}

TEST_F(Win32MultipleWait, ThreadedWaitBlocksUntilASignal) {
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitForMultipleObjects(2, mHandles, FALSE, INFINITE); });
    std::this_thread::sleep_for(20ms);
    SetEvent(mHandles[1]);
    // The join also makes the thread's write to the plain result variable visible here.
    waiter.join();
    EXPECT_EQ(result, 1u);
}

TEST_F(Win32MultipleWait, BadArgumentsFail) {
    struct Case {
        const char* name;
        DWORD count;
        const HANDLE* handles;
    };
    const HANDLE invalid[] = {INVALID_HANDLE_VALUE};
    // The array has three handles, so the case with a count above the maximum must be refused by
    // its count, before any handle past the end is read.
    const Case kCases[] = {
        {"no handles", 0, mHandles},
        {"null array", 1, nullptr},
        {"too many", MAXIMUM_WAIT_OBJECTS + 1, mHandles},
        {"invalid handle", 1, invalid},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // INFINITE makes a call that waits instead of failing hang the test, so it cannot pass
        // unnoticed.
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, FALSE, INFINITE), WAIT_FAILED);
    }
}

TEST_F(Win32MultipleWait, TimeOutLastsItsTime) {
    DWORD result = 0;
    EXPECT_GE(TimeOf([&] { result = WaitForMultipleObjects(2, mHandles, FALSE, 30); }), 30ms);
    EXPECT_EQ(result, WAIT_TIMEOUT);
}

} // namespace
