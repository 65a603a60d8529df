/*
 * Checks the behaviour of the Win32-style mutex calls: recursion, ownership, queueing, time-outs,
 * abandoned owners and names. The threaded tests pin down who holds the mutex first, then start
 * other threads and poll the mutex's own count of waiting threads, so that a step starts when the
 * earlier one has visibly happened. Worker threads leave their results in captured locals, which
 * the main thread reads after join. The named tests go further and look at the same name from a
 * child process and through a process lock.
 */
#include "shell/Win32Kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "host/VXProcessLock.h"
#include "shell/Win32Process.h"
#include "testing/VXChildProcess.h"
#include "shell/tests/Win32KernelTestSupport.h"
#include "testing/VXTempHome.h"

namespace {

using vx::shelltest::WaitFor;

// Opens up the opaque handle so a test can read WaitingThreadCount or Name. The cast is unchecked,
// so pass it a handle that came from CreateMutexA and is still open.
MutexHANDLE* AsMutex(HANDLE handle) {
    return static_cast<MutexHANDLE*>(handle);
}

TEST(Win32Mutex, RecursionNeedsAsManyReleases) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    // The owner takes it a second time with a zero timeout, so a mutex that blocked its own owner
    // would show as a time-out here and not as a hang. Two waits now need two releases, and the
    // third release below has to fail.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

TEST(Win32Mutex, ThreadedOtherThreadCannotTakeOrRelease) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    DWORD waitResult = 0;
    BOOL released = TRUE;
    DWORD releaseError = 0;
    std::thread other([&] {
        // The main thread owns the mutex from its creation, so a zero timeout must fail at once
        // instead of blocking the join. The error is stored right after the failed release, on the
        // thread that caused it.
        waitResult = WaitForSingleObject(mutex, 0);
        released = ReleaseMutex(mutex);
        releaseError = GetLastError();
    });
    other.join();
    EXPECT_EQ(waitResult, WAIT_TIMEOUT);
    EXPECT_FALSE(released);
    EXPECT_EQ(releaseError, ERROR_NOT_OWNER);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(Win32Mutex, ThreadedReleaseHandsOverInWaitingOrder) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    std::mutex orderLock;
    std::vector<int> order;
    auto waiter = [&](int number) {
        EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
        {
            // The mutex under test should already keep the waiters apart. The separate lock keeps
            // the vector intact even if it does not, so a fault shows up as a wrong order and not
            // as a data race.
            std::lock_guard<std::mutex> guard(orderLock);
            order.push_back(number);
        }
        ReleaseMutex(mutex);
    };
    std::vector<std::thread> threads;
    for (int number = 1; number <= 3; ++number) {
        threads.emplace_back(waiter, number);
        // The next thread starts once this one is counted as waiting. With number 2, the loop goes
        // on when the count reaches 2, which fixes the queue as 1, 2, 3 whatever the scheduler
        // does.
        ASSERT_TRUE(
            WaitFor([&] { return AsMutex(mutex)->WaitingThreadCount() == static_cast<size_t>(number); }));
    }
    EXPECT_TRUE(ReleaseMutex(mutex));
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    CloseHandle(mutex);
}

TEST(Win32Mutex, ThreadedTimedOutWaiterLeavesTheQueue) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    DWORD timedResult = 0;
    std::chrono::steady_clock::duration waited{};
    std::thread timed([&] {
        // Timed inside the thread, so that starting and joining it do not count towards the wait.
        // Just the lower bound is checked later, since a busy machine may return well after 50 ms.
        const auto start = std::chrono::steady_clock::now();
        timedResult = WaitForSingleObject(mutex, 50);
        waited = std::chrono::steady_clock::now() - start;
    });
    timed.join();
    EXPECT_EQ(timedResult, WAIT_TIMEOUT);
    EXPECT_GE(waited, std::chrono::milliseconds(50));
    EXPECT_EQ(AsMutex(mutex)->WaitingThreadCount(), 0u);

    // The release finds no one queued, so the mutex is free for a newcomer.
    EXPECT_TRUE(ReleaseMutex(mutex));
    DWORD laterResult = 0;
    // The newcomer must be another thread: the main thread could also succeed by recursion if its
    // own release had not worked.
    std::thread later([&] {
        laterResult = WaitForSingleObject(mutex, 0);
        ReleaseMutex(mutex);
    });
    later.join();
    EXPECT_EQ(laterResult, WAIT_OBJECT_0);
    CloseHandle(mutex);
}

TEST(Win32Mutex, ThreadedTimedOutWaiterIsSkippedByTheHandOver) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    DWORD timedResult = 0;
    DWORD patientResult = 0;
    std::thread timed([&] { timedResult = WaitForSingleObject(mutex, 30); });
    ASSERT_TRUE(WaitFor([&] { return AsMutex(mutex)->WaitingThreadCount() == 1; }));
    std::thread patient([&] {
        patientResult = WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    });
    timed.join();
    // The timed thread has been joined, so a count of 1 can now mean just the patient one.
    // Releasing before this point could find the queue empty and would not test the hand-over.
    ASSERT_TRUE(WaitFor([&] { return AsMutex(mutex)->WaitingThreadCount() == 1; }));
    EXPECT_TRUE(ReleaseMutex(mutex));
    patient.join();
    EXPECT_EQ(timedResult, WAIT_TIMEOUT);
    EXPECT_EQ(patientResult, WAIT_OBJECT_0);
    CloseHandle(mutex);
}

TEST(Win32Mutex, ThreadedEndedOwnerIsTakenOverWithAbandoned) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    // The thread ends while it still owns the mutex; it leaves out the release on purpose.
    std::thread owner([&] { EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0); });
    owner.join();
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    // The new owner holds it like any other owner; later waits are ordinary.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(Win32Mutex, ThreadedQueuedWaiterIsToldWhenTheOwnerEnds) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    // Held by the main thread to keep the owner alive. The owner blocks on it after taking the
    // mutex, and its thread ends without a release once the gate opens. Without the gate it could
    // end before the waiter has queued, which is the case of the test above.
    std::mutex gate;
    gate.lock();
    std::atomic<bool> taken{false};
    std::thread owner([&] {
        WaitForSingleObject(mutex, INFINITE);
        taken = true;
        std::lock_guard<std::mutex> hold(gate);
    });
    ASSERT_TRUE(WaitFor([&] { return taken.load(); }));
    DWORD waiterResult = 0;
    BOOL waiterReleased = FALSE;
    std::thread waiter([&] {
        waiterResult = WaitForSingleObject(mutex, INFINITE);
        waiterReleased = ReleaseMutex(mutex);
    });
    // The gate may open only when the waiter is really queued; the abandoned result must then
    // reach a thread that is already blocked, not one that arrives later.
    ASSERT_TRUE(WaitFor([&] { return AsMutex(mutex)->WaitingThreadCount() == 1; }));
    gate.unlock();
    owner.join();
    waiter.join();
    EXPECT_EQ(waiterResult, WAIT_ABANDONED);
    EXPECT_TRUE(waiterReleased);
    CloseHandle(mutex);
}

TEST(Win32Mutex, SecurityAttributesAreRefused) {
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    EXPECT_EQ(CreateMutexA(&security, FALSE, nullptr), nullptr);
}

TEST(Win32Mutex, UnnamedMutexesAreSeparateAndLeaveTheLastError) {
    // A marker value: if either creation touched the last error, 1234 would be gone. Named
    // creation differs, as it reports through the last error whether the name was new.
    SetLastError(1234);
    HANDLE first = CreateMutexA(nullptr, TRUE, nullptr);
    HANDLE second = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_NE(first, second);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    ReleaseMutex(second);
    ReleaseMutex(first);
    CloseHandle(first);
    CloseHandle(second);
}

TEST(Win32Mutex, NameIsOneMutexWithinTheProcess) {
    vx::testing::TempHome home;
    HANDLE first = CreateMutexA(nullptr, FALSE, "vx-shell-test-same-name");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexA(nullptr, FALSE, "vx-shell-test-same-name");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Both calls give the same handle value, yet each creation counts as one opening and needs its
    // own CloseHandle.
    EXPECT_EQ(first, second);
    EXPECT_EQ(AsMutex(first)->Name(), u"vx-shell-test-same-name");
    CloseHandle(second);
    CloseHandle(first);

    // Once the last handle is closed the name is free again.
    HANDLE third = CreateMutexA(nullptr, FALSE, "vx-shell-test-same-name");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(third);
}

TEST(Win32Mutex, NameHeldByAnotherProcessIsReported) {
    vx::testing::TempHome home;
    vx::testing::ChildProcess child([](const std::function<void()>& readyAndWait) {
        HANDLE mutex = CreateMutexA(nullptr, FALSE, "vx-shell-test-other-process");
        // The last error is read before readyAndWait, as later calls could change it. The exit
        // code then tells the parent whether the child really was the first to create the name.
        const bool created = mutex != nullptr && GetLastError() == ERROR_SUCCESS;
        readyAndWait();
        CloseHandle(mutex);
        return created ? 0 : 1;
    });
    ASSERT_TRUE(child.WaitReady());
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "vx-shell-test-other-process");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_NE(mutex, nullptr);
    // Still a working mutex of this process.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
    child.Release();
    EXPECT_EQ(child.Join(), 0);

    // Both the parent and the child have closed the name by now, so it counts as new again.
    HANDLE after = CreateMutexA(nullptr, FALSE, "vx-shell-test-other-process");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(after);
}

TEST(Win32Mutex, NamedMutexHoldsTheLockFileOfItsName) {
    vx::testing::TempHome home;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "vx-shell-test-lock-file");
    vx::host::ProcessLock sameName("vx-shell-test-lock-file");
    // The open mutex alone blocks the lock, although no thread has waited on it: the name is held
    // from creation until CloseHandle, whoever owns the mutex.
    EXPECT_FALSE(sameName.TryAcquire());
    CloseHandle(mutex);
    EXPECT_TRUE(sameName.TryAcquire());
}

TEST(Win32Mutex, ReleaseOfNullFails) {
    EXPECT_FALSE(ReleaseMutex(nullptr));
}

} // namespace
