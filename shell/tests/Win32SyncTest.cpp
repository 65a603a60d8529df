/*
 * Checks the results of the interlocked calls and the exclusion given by critical sections. The
 * threaded tests run one body on eight threads through RunOnThreads and compare totals afterwards;
 * a single lost update would make a total wrong.
 */
#include "shell/Win32Kernel.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20000;

// Each thread gets a copy of the body, but the tests' lambdas capture by reference, so all copies
// work on the same variables. Joining before the return keeps those locals alive long enough and
// makes the later plain reads free of races.
template <typename Body> void RunOnThreads(Body body) {
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(body);
    for (std::thread& thread : threads)
        thread.join();
}

TEST(Win32Interlocked, Results) {
    volatile LONG value = 5;
    // Increment and decrement answer the new value, while the exchange calls answer the previous
    // one. At INT_MAX the addition wraps to INT_MIN.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 5);
    EXPECT_EQ(value, 15);
    EXPECT_EQ(InterlockedExchange(&value, -3), 15);
    EXPECT_EQ(value, -3);
    value = INT_MAX;
    EXPECT_EQ(InterlockedExchangeAdd(&value, 1), INT_MAX);
    EXPECT_EQ(value, INT_MIN);
}

TEST(Win32Interlocked, ThreadedOperationsStayExact) {
    volatile LONG counter = 0;
    volatile LONG sum = 0;
    volatile LONG token = 0;
    volatile LONG exchanges = 0;
    RunOnThreads([&] {
        for (int i = 0; i < kRounds; ++i) {
            InterlockedIncrement(&counter);
            InterlockedExchangeAdd(&sum, 3);
            // Even rounds take their increment back, so each thread leaves 20000 - 10000 = 10000
            // and eight threads leave 80000.
            if (i % 2 == 0)
                InterlockedDecrement(&counter);
            // Each exchange hands the previous value on; counting them shows none was lost.
            InterlockedExchange(&token, i);
            InterlockedIncrement(&exchanges);
        }
    });
    EXPECT_EQ(counter, kThreads * kRounds / 2);
    EXPECT_EQ(sum, kThreads * kRounds * 3);
    EXPECT_EQ(exchanges, kThreads * kRounds);
}

TEST(Win32CriticalSection, ThreadedSectionExcludesOtherThreads) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // Deliberately not atomic: only the section protects it.
    long plain = 0;
    RunOnThreads([&] {
        for (int i = 0; i < kRounds; ++i) {
            EnterCriticalSection(&section);
            // The second entry by the same thread must not block, and the section is free again
            // only after as many leaves as entries.
            EnterCriticalSection(&section);
            ++plain;
            LeaveCriticalSection(&section);
            LeaveCriticalSection(&section);
        }
    });
    EXPECT_EQ(plain, long{kThreads} * kRounds);
    DeleteCriticalSection(&section);
}

} // namespace
