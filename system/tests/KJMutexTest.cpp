/*
 * Exercises cKJMutex on one thread, between objects, between threads and between processes.
 * Objects with the same name exclude each other, even across processes, while unnamed ones are
 * independent. In the process tests a child takes the lock, reports ready and waits for the
 * parent's release, so both sides move in known steps.
 */
#include "system/KJMutex.h"

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

namespace {

// Every named mutex of a test lives in a temporary runtime folder.
class cKJMutexTest : public ::testing::Test {
protected:
    vx::testing::TempHome mHome;
};

struct NameCase {
    const char* label;
    const char* name;
};
// An empty name makes an unnamed mutex. The loops over this table hold both kinds to the same
// ownership rules.
const NameCase kNames[] = {{"unnamed", ""}, {"named", "Morphery"}};

} // namespace

TEST_F(cKJMutexTest, HolderCannotTakeItAgain) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.label);
        cKJMutex mutex{cKJString(c.name)};
        ASSERT_TRUE(mutex.IsValid());
        ASSERT_TRUE(mutex.TryLock());
        EXPECT_FALSE(mutex.TryLock());
        EXPECT_FALSE(mutex.Lock()) << "refused rather than waiting for itself";
        // One Unlock is enough although two more attempts were made, so a refused attempt adds no
        // lock count.
        EXPECT_TRUE(mutex.Unlock());
        EXPECT_FALSE(mutex.Unlock()) << "not held any more";
        EXPECT_TRUE(mutex.Lock());
        EXPECT_TRUE(mutex.Unlock());
        EXPECT_TRUE(mutex.TryLock());
        EXPECT_TRUE(mutex.Unlock());
    }
}

TEST_F(cKJMutexTest, NamedMutexesOfOneNameShareTheLock) {
    cKJMutex game{cKJString("The Kivos 2")};
    cKJMutex sameName{cKJString("The Kivos 2")};
    cKJMutex otherName{cKJString("Morphery")};
    cKJMutex unnamed{cKJString("")};
    cKJMutex otherUnnamed{cKJString("")};
    ASSERT_TRUE(game.TryLock());
    EXPECT_FALSE(sameName.TryLock());
    EXPECT_TRUE(otherName.TryLock());
    ASSERT_TRUE(unnamed.TryLock());
    EXPECT_TRUE(otherUnnamed.TryLock()) << "unnamed mutexes are independent";
    // The lock now passes from one object to the other: sameName takes it and game becomes the one
    // refused.
    EXPECT_TRUE(game.Unlock());
    EXPECT_TRUE(sameName.TryLock());
    EXPECT_FALSE(game.TryLock());
    EXPECT_TRUE(sameName.Unlock());
    EXPECT_TRUE(otherName.Unlock());
    EXPECT_TRUE(unnamed.Unlock());
    EXPECT_TRUE(otherUnnamed.Unlock());
}

TEST_F(cKJMutexTest, DestroyingAHeldNamedMutexFreesTheName) {
    cIVXMutex* held = new cKJMutex(cKJString("Morphery"));
    ASSERT_TRUE(held->TryLock());
    cKJMutex other{cKJString("Morphery")};
    EXPECT_FALSE(other.TryLock());
    // A result of 0 means the last reference is gone. No Unlock came before it, so destruction
    // alone has to free the name, and held must not be used afterwards.
    EXPECT_EQ(held->Release(), 0u);
    EXPECT_TRUE(other.TryLock());
    EXPECT_TRUE(other.Unlock());
}

TEST_F(cKJMutexTest, ThreadedOtherThreadsWaitAndCannotUnlock) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.label);
        cKJMutex mutex{cKJString(c.name)};
        ASSERT_TRUE(mutex.Lock());
        // Both flags start with the wrong answer, so the checks fail if the thread does not store
        // a result.
        bool triedWhileHeld = true;
        bool unlockedByOther = true;
        std::thread([&] {
            triedWhileHeld = mutex.TryLock();
            unlockedByOther = mutex.Unlock();
        }).join();
        EXPECT_FALSE(triedWhileHeld);
        EXPECT_FALSE(unlockedByOther);
        EXPECT_FALSE(mutex.TryLock()) << "still held by this thread";

        // Lock on another thread waits for the holder.
        std::atomic<bool> entered{false};
        std::thread waiter([&] {
            if (mutex.Lock()) {
                entered = true;
                mutex.Unlock();
            }
        });
        // Gives the waiter time to reach Lock. One that starts late leaves entered false as well,
        // so a slow machine cannot make the next check fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(entered);
        EXPECT_TRUE(mutex.Unlock());
        // The waiter holds references to mutex and entered, so it must end before this round of
        // the loop destroys them.
        waiter.join();
        EXPECT_TRUE(entered);
    }
}

TEST_F(cKJMutexTest, NameHeldInAnotherProcessUntilItUnlocksOrEnds) {
    enum class End { Unlocks, Exits, Killed };
    struct Case {
        const char* name;
        End end;
    };
    const Case kCases[] = {{"unlocks", End::Unlocks}, {"exits", End::Exits}, {"killed", End::Killed}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The child's return value becomes its exit code, which Join reports below: 1 when the
        // lock was not free, 2 when Unlock failed, 0 when all went well.
        vx::testing::ChildProcess child([&c](const std::function<void()>& readyAndWait) {
            cKJMutex mutex{cKJString("The Kivos 2")};
            if (!mutex.TryLock())
                return 1;
            readyAndWait();
            if (c.end == End::Exits)
                _exit(0); // No destructor runs: the kernel must drop the lock.
            if (!mutex.Unlock())
                return 2;
            // Keeps the child alive after its Unlock, so that the parent's TryLock shows the
            // effect of Unlock and not of the process ending.
            readyAndWait();
            return 0;
        });
        ASSERT_TRUE(child.WaitReady());
        cKJMutex mutex{cKJString("The Kivos 2")};
        EXPECT_FALSE(mutex.TryLock());
        cKJMutex otherName{cKJString("Morphery")};
        EXPECT_TRUE(otherName.TryLock()) << "other names are free";
        otherName.Unlock();
        switch (c.end) {
        case End::Unlocks:
            child.Release();
            // This second ready signal comes after the child's Unlock; without waiting for it, the
            // TryLock below could run too early.
            ASSERT_TRUE(child.WaitReady());
            break;
        case End::Exits:
            child.Release();
            EXPECT_EQ(child.Join(), 0);
            break;
        case End::Killed:
            child.Kill();
            // A killed child has no exit code, hence -1. Joining first also makes sure the process
            // has ended before the lock is tried.
            EXPECT_EQ(child.Join(), -1);
            break;
        }
        EXPECT_TRUE(mutex.TryLock());
        EXPECT_TRUE(mutex.Unlock());
        // Only in this case is the child still waiting, at its second readyAndWait.
        if (c.end == End::Unlocks) {
            child.Release();
            EXPECT_EQ(child.Join(), 0);
        }
    }
}

TEST_F(cKJMutexTest, LockWaitsForTheHoldingProcess) {
    vx::testing::ChildProcess child([](const std::function<void()>& readyAndWait) {
        cKJMutex mutex{cKJString("Morphery")};
        if (!mutex.Lock())
            return 1;
        readyAndWait();
        usleep(200 * 1000);
        return mutex.Unlock() ? 0 : 2;
    });
    ASSERT_TRUE(child.WaitReady());
    cKJMutex mutex{cKJString("Morphery")};
    // The clock starts before the release, so the child's whole 200 ms sleep falls inside the
    // measured time; the bound of 150 ms leaves a margin.
    auto start = std::chrono::steady_clock::now();
    child.Release();
    EXPECT_TRUE(mutex.Lock());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_EQ(child.Join(), 0);
}
