/*
 * Checks the recursive lock cKJCriticalSection through the depth its calls return: Lock and
 * TryLock give the depth after entering, Unlock the depth that remains. The first tests stay on
 * one thread and cover nesting, a surplus Unlock, the scoped cKJLock and Release. The
 * cKJCriticalSectionMT tests add further threads to show that the depth belongs to the holder and
 * that the section keeps others out.
 */
#include "system/KJCriticalSection.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(cKJCriticalSection, NestedEntriesCountTheDepth) {
    cKJCriticalSection section;
    EXPECT_EQ(section.IsLocked(), 0u);
    EXPECT_EQ(section.Lock(), 1u);
    EXPECT_EQ(section.Lock(), 2u);
    EXPECT_EQ(section.Lock(), 3u);
    EXPECT_EQ(section.IsLocked(), 3u);
    EXPECT_EQ(section.TryLock(), 4u) << "the holder enters again without waiting";
    EXPECT_EQ(section.Unlock(), 3u);
    EXPECT_EQ(section.Unlock(), 2u);
    EXPECT_EQ(section.Unlock(), 1u);
    EXPECT_EQ(section.Unlock(), 0u);
    EXPECT_EQ(section.IsLocked(), 0u);
    EXPECT_EQ(section.TryLock(), 1u);
    EXPECT_EQ(section.Unlock(), 0u);
}

TEST(cKJCriticalSection, UnlockOfAFreeSectionChangesNothing) {
    cKJCriticalSection section;
    EXPECT_EQ(section.Unlock(), 0u);
    EXPECT_EQ(section.IsLocked(), 0u);
    EXPECT_EQ(section.Lock(), 1u) << "the count did not wrap below zero";
    EXPECT_EQ(section.Unlock(), 0u);
}

TEST(cKJCriticalSection, LockHolderRestoresTheCount) {
    cKJCriticalSection section;
    // Starts from a free section and from depths 1 and 2, so the holder must add exactly one level
    // and take off only its own.
    for (uint32_t before : {0u, 1u, 2u}) {
        SCOPED_TRACE(before);
        for (uint32_t i = 0; i < before; ++i)
            section.Lock();
        {
            cKJLock lock(section);
            EXPECT_EQ(section.IsLocked(), before + 1);
        }
        EXPECT_EQ(section.IsLocked(), before);
        for (uint32_t i = 0; i < before; ++i)
            section.Unlock();
    }
}

TEST(cKJCriticalSection, ReleaseDestroysAHeapSection) {
    // On the heap because the final Release destroys the object; deleting it here as well would
    // free it twice.
    cIVXCriticalSection* section = new cKJCriticalSection;
    EXPECT_TRUE(section->IsValid());
    EXPECT_EQ(section->Release(), 0u);
}

TEST(cKJCriticalSectionMT, ThreadedTryLockWhileHeldReturnsTheHolderDepth) {
    cKJCriticalSection section;
    ASSERT_EQ(section.Lock(), 1u);
    ASSERT_EQ(section.Lock(), 2u);
    uint32_t whileHeld = 0;
    // 99 is a value no call here returns, so the expected 0 must have come from Unlock and not
    // from the initialization.
    uint32_t unlockByOther = 99;
    // Joining at once orders the thread's writes before the checks below, so plain variables are
    // enough.
    std::thread([&] {
        whileHeld = section.TryLock();
        // Not entered, so this thread has nothing to leave.
        unlockByOther = section.Unlock();
    }).join();
    // The other thread is told the holder's depth of 2 instead of entering. A nonzero result of
    // TryLock alone therefore does not prove entry.
    EXPECT_EQ(whileHeld, 2u);
    EXPECT_EQ(unlockByOther, 0u);
    EXPECT_EQ(section.IsLocked(), 2u);
    EXPECT_EQ(section.Unlock(), 1u);
    EXPECT_EQ(section.Unlock(), 0u);

    uint32_t whenFree = 0;
    uint32_t left = 99;
    std::thread([&] {
        whenFree = section.TryLock();
        left = section.Unlock();
    }).join();
    EXPECT_EQ(whenFree, 1u);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(section.IsLocked(), 0u);
}

TEST(cKJCriticalSectionMT, ThreadedSectionKeepsThreadsApart) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    cKJCriticalSection section;
    int counter = 0; // Deliberately not atomic: only the section protects it.
    std::atomic<bool> depthWrong{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                cKJLock lock(section);
                // The holder above has already entered once, so this entry must be the second.
                // Another number would mean that entries of different threads were counted
                // together.
                if (section.Lock() != 2)
                    depthWrong = true;
                ++counter;
                section.Unlock();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 20000 rounds make 80000; a smaller number means that two threads raised the
    // counter at once and lost an update.
    EXPECT_EQ(counter, kThreads * kRounds);
    EXPECT_FALSE(depthWrong);
    EXPECT_EQ(section.IsLocked(), 0u);
}
