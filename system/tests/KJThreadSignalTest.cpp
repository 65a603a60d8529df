/*
 * Exercises the timed wait of cKJThreadSignal: the result of a timeout, the result of a wake-up,
 * and how long each takes. A signal is not remembered, so the tests that need a waiter woken keep
 * signalling from the main thread until an atomic flag or counter shows that the waiters have
 * returned.
 */
#include "system/KJThreadSignal.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

TEST(cKJThreadSignal, WaitWithoutSignalTimesOut) {
    cKJThreadSignal signal(0);
    EXPECT_TRUE(signal.IsValid());
    EXPECT_TRUE(signal.Unsignal());

    auto before = Clock::now();
    // A timeout is reported as ETIMEDOUT plus one. A wait of zero milliseconds must report it
    // without blocking.
    EXPECT_EQ(signal.TimedWait(0), 1 + ETIMEDOUT);
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(500));

    // A signal sent while no one waits is lost.
    EXPECT_TRUE(signal.Signal());
    EXPECT_TRUE(signal.Broadcast());
    // A wait of 1300 ms crosses at least one second boundary, while 100 ms does so only if it
    // begins in the last tenth of a second.
    for (uint32_t milliseconds : {100u, 1300u}) {
        SCOPED_TRACE(milliseconds);
        before = Clock::now();
        EXPECT_EQ(signal.TimedWait(milliseconds), 1 + ETIMEDOUT);
        // The whole time passes, however far into the current second the wait began.
        EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(milliseconds));
    }
}

TEST(cKJThreadSignalMT, ThreadedSignalWakesAWaiter) {
    for (uint32_t limit : {10000u, cIVXThreadSignal::kWaitForever}) {
        SCOPED_TRACE(limit);
        cKJThreadSignal signal(0);
        std::atomic<bool> done{false};
        int32_t result = 0;
        auto before = Clock::now();
        std::thread waiter([&] {
            // `result` is a plain integer: it is written before `done` is set and read only after
            // the join.
            result = signal.TimedWait(limit);
            done = true;
        });
        // The waiter may not be waiting yet, and a signal before its wait is lost: repeat until it wakes.
        while (!done) {
            signal.Signal();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        waiter.join();
        EXPECT_EQ(result, cIVXThreadSignal::kSignalled);
        EXPECT_LT(Clock::now() - before, std::chrono::seconds(5));
    }
}

TEST(cKJThreadSignalMT, ThreadedBroadcastWakesEveryWaiter) {
    constexpr int kWaiters = 3;
    cKJThreadSignal signal(1);
    std::atomic<int> done{0};
    // Sized before the threads start and not resized later, so each waiter can write its own
    // element without a lock.
    std::vector<int32_t> results(kWaiters, 0);
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&, i] {
            results[i] = signal.TimedWait(10000);
            done.fetch_add(1);
        });
    }
    while (done.load() < kWaiters) {
        // One broadcast may come before some of the waiters are waiting, so it is repeated until
        // all three have counted themselves out.
        signal.Broadcast();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::thread& waiter : waiters)
        waiter.join();
    for (int32_t result : results)
        EXPECT_EQ(result, cIVXThreadSignal::kSignalled);
}
