/*
 * Checks how threads appear as waitable objects: their ids, the lookup by id, waiting for a
 * thread's end, the count of ready threads, and duplicated handles. Tests with a second thread
 * steer it through a mutex or an event and poll an atomic flag with WaitFor, so the checks do not
 * depend on scheduling luck. Handles are counted references to shared objects, so each successful
 * duplicate needs its own CloseHandle.
 */
#include "shell/Win32Kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "shell/Win32Process.h"
#include "shell/tests/Win32KernelTestSupport.h"

namespace {

using namespace std::chrono_literals;
using vx::shelltest::TimeOf;
using vx::shelltest::WaitFor;

TEST(Win32Thread, CallingThreadIsKnownByItsId) {
    MacPrepareMainThread();
    const DWORD id = GetCurrentThreadId();
    EXPECT_GT(id, 1u);
    EXPECT_EQ(_GetCurrentMacThreadID(), id);
    // Id 1 stands for whichever thread is asking and 0 for none. The calling thread's real id is
    // above 1, so it cannot be mistaken for either.
    ThreadHANDLE* self = _FindThreadByMacID(1);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self, _FindThreadByMacID(id));
    EXPECT_EQ(static_cast<HANDLE>(self), GetCurrentThread_Win32());
    EXPECT_EQ(self->ThreadId(), id);
    EXPECT_EQ(_FindThreadByMacID(0), nullptr);
}

TEST(Win32Thread, ThreadedIdsAreDistinctAndNeverReused) {
    std::mutex lock;
    // The set begins with the calling thread's id; four rounds of four threads add 16, which makes
    // 17.
    std::set<DWORD> ids = {GetCurrentThreadId()};
    for (int round = 0; round < 4; ++round) {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&] {
                const DWORD id = GetCurrentThreadId();
                std::lock_guard<std::mutex> guard(lock);
                EXPECT_TRUE(ids.insert(id).second);
            });
        }
        // The threads of a round end before the next round starts, so an id given out a second
        // time would be caught there.
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(ids.size(), 17u);
}

TEST(Win32Thread, ThreadedWaitOnAThreadEndsWhenItEnds) {
    HANDLE handle = nullptr;
    DWORD threadId = 0;
    // Held by the test, this mutex keeps the worker from ending, so the wait of 20 ms below has to
    // time out.
    std::mutex gate;
    gate.lock();
    std::atomic<bool> started{false};
    std::thread worker([&] {
        // Kept beyond the thread's end through a duplicate.
        EXPECT_TRUE(DuplicateHandle(GetCurrentProcess_Win32(), GetCurrentThread_Win32(),
                                    GetCurrentProcess_Win32(), &handle, 0, FALSE, 0));
        threadId = GetCurrentThreadId();
        // Set last: the atomic store makes the handle and id written before it visible to the test
        // thread once it sees true.
        started = true;
        std::lock_guard<std::mutex> hold(gate);
    });
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));
    EXPECT_EQ(_FindThreadByMacID(threadId), handle);
    EXPECT_EQ(WaitForSingleObject(handle, 20), WAIT_TIMEOUT);
    gate.unlock();
    EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    worker.join();
    // A finished thread can no longer be found by its id, but the duplicate keeps its object,
    // which stays signalled for later waits.
    EXPECT_EQ(_FindThreadByMacID(threadId), nullptr);
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
    CloseHandle(handle);
}

TEST(Win32Thread, ThreadedBlockedThreadsAreNotReady) {
    // Makes the calling thread known before the first count, so that it is part of the count from
    // the start.
    GetCurrentThreadId();
    const DWORD before = _CountReadyThreads();
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> known{false};
    std::thread waiter([&] {
        GetCurrentThreadId();
        known = true;
        WaitForSingleObject(event, INFINITE);
    });
    ASSERT_TRUE(WaitFor([&] { return known.load(); }));
    // The waiter sets its flag while still running, so the count may be one higher for a moment;
    // it returns to the old value once the waiter blocks.
    ASSERT_TRUE(WaitFor([&] { return _CountReadyThreads() == before; }));
    SetEvent(event);
    waiter.join();
    EXPECT_EQ(_CountReadyThreads(), before);
    CloseHandle(event);
}

TEST(Win32Thread, SleepSuspendsTheThread) {
    EXPECT_GE(TimeOf([] { Sleep(30); }), 30ms);
    EXPECT_LT(TimeOf([] { Sleep(0); }), 1s);
}

TEST(Win32Thread, DuplicateHandleSharesTheObject) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(nullptr, event, nullptr, &copy, 0, FALSE, 0));
    // The duplicate is the same pointer with one more reference, not a new object.
    EXPECT_EQ(copy, event);
    CloseHandle(event);
    // The copy's reference keeps the object alive.
    SetEvent(copy);
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
    HANDLE moved = nullptr;
    ASSERT_TRUE(DuplicateHandle(nullptr, copy, nullptr, &moved, 0, FALSE, DUPLICATE_CLOSE_SOURCE));
    // Closing the source balanced the new reference, so one was left and AddRef answers 2. The two
    // CloseHandle calls then release both.
    EXPECT_EQ(moved->AddRef(), 2u);
    CloseHandle(moved);
    CloseHandle(moved);
    EXPECT_FALSE(DuplicateHandle(nullptr, nullptr, nullptr, &moved, 0, FALSE, 0));
    EXPECT_FALSE(DuplicateHandle(nullptr, INVALID_HANDLE_VALUE, nullptr, &moved, 0, FALSE, 0));
}

TEST(Win32Thread, HandleOddities) {
    EXPECT_TRUE(CloseHandle(nullptr));
    EXPECT_TRUE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), nullptr);
    EXPECT_EQ(SetThreadExecutionState(0x80000001u), 0x80000001u);
}

void* AddOne(void* value) {
    return static_cast<char*>(value) + 1;
}

TEST(Win32Thread, StaticEntryRunsTheProcedure) {
    char text[2];
    MacThreadStart start = {AddOne, text};
    // The entry hands the argument to the procedure and passes its result on. Without a start
    // record the answer is -1 as a pointer.
    EXPECT_EQ(StaticMacThreadEntry(&start), text + 1);
    EXPECT_EQ(StaticMacThreadEntry(nullptr), reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
}

TEST(Win32Thread, PendingRequestsKeepTheirOrder) {
    ThreadHANDLE* self = _FindThreadByMacID(1);
    ASSERT_NE(self, nullptr);
    // Earlier tests may have left requests on this thread, so positions are counted from the
    // present size.
    const size_t before = self->PendingIO().size();
    // Made-up addresses are enough, as the test only compares them and never follows them.
    auto* first = reinterpret_cast<MacPendingIO*>(0x1000);
    auto* second = reinterpret_cast<MacPendingIO*>(0x2000);
    self->AddPendingIO(first);
    self->AddPendingIO(second);
    ASSERT_EQ(self->PendingIO().size(), before + 2);
    EXPECT_EQ(self->PendingIO()[before], first);
    EXPECT_EQ(self->PendingIO()[before + 1], second);
}

} // namespace
