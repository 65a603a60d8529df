/*
 * Runs real cKJCallbackTimer objects and watches them from the test thread. Callbacks run on the
 * timer's thread and leave their results in Firings, SelfDestroying or two file-level atomics; the
 * test polls those with WaitUntil, then sleeps a while to show that nothing more arrives.
 * CountedObject makes the timer's reference to a held object visible: 2 while it is held, 1 once
 * it is given back. Tests declare the recorder before the timer, so that the timer is destroyed
 * first and no callback can reach a dead recorder.
 */
#include "system/KJCallbackTimer.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "system/tests/CallbackTestSupport.h"

using vx::testing::CountedObject;
using vx::testing::SleepMilliseconds;
using vx::testing::WaitUntil;

namespace {

using Clock = std::chrono::steady_clock;

struct Firings {
    std::mutex mutex;
    std::vector<Clock::time_point> times;
    std::atomic<int> count{0};
    std::atomic<uint32_t> threadId{0};
};

// Runs on the timer's thread. The vector needs the mutex because the test thread may walk it while
// a late call appends; the id and the count are atomics and need none.
void RecordFiring(void* userValue) {
    auto* firings = static_cast<Firings*>(userValue);
    uint32_t id = 0;
    firings->threadId = cKJThread::GetCurrentThreadId(id);
    {
        std::lock_guard<std::mutex> guard(firings->mutex);
        firings->times.push_back(Clock::now());
    }
    // Raised last, so a test that has seen n firings also finds n times recorded and the thread id
    // set.
    ++firings->count;
}

std::atomic<uint32_t> sLastValue{0};
std::atomic<int> sValueCalls{0};

// A value function gets no pointer to test data, hence the file-level atomics. The value is stored
// before the count, so whoever sees the call counted reads the value it brought.
void RecordValue(uint32_t value) {
    sLastValue = value;
    ++sValueCalls;
}

// The call counter lives outside the timer, so it can still be raised and read after the callback
// has deleted the timer.
struct SelfDestroying {
    cKJCallbackTimer* timer = nullptr;
    std::atomic<int> calls{0};
};

void DestroyOwnTimer(void* userValue) {
    auto* self = static_cast<SelfDestroying*>(userValue);
    delete self->timer;
    ++self->calls; // Last: the test may end once it sees the call.
}

} // namespace

TEST(cKJCallbackTimer, ThreadedPeriodicTimerFiresOnItsThreadUntilStopped) {
    Firings firings;
    cKJCallbackTimer timer;
    ASSERT_TRUE(timer.SetCallbackFunction(&RecordFiring, &firings));
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(timer.StartPeriodic(100));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_FALSE(timer.StartPeriodic(100)); // Already running.

    ASSERT_TRUE(WaitUntil([&] { return firings.count.load() >= 4; }));
    EXPECT_TRUE(timer.Stop());
    EXPECT_FALSE(timer.IsRunning());
    const int atStop = firings.count.load();
    SleepMilliseconds(350);
    EXPECT_LE(firings.count.load(), atStop + 1); // Only a call collected before Stop may follow.

    uint32_t mainId = 0;
    cKJThread::GetCurrentThreadId(mainId);
    EXPECT_NE(firings.threadId.load(), mainId);
    EXPECT_EQ(firings.threadId.load(), timer.GetCallbackThread()->GetThreadId());

    // Each period is counted from the scan that fired the event, so the k-th firing comes at least k
    // periods after the start (less a millisecond of clock truncation); later is always allowed.
    std::lock_guard<std::mutex> guard(firings.mutex);
    // For k = 3 the firing must come at least 100 * 3 - 2 = 298 ms after the start. The lock stays
    // held over the loop because a call collected before Stop could still append to the vector.
    for (size_t k = 1; k <= firings.times.size(); ++k) {
        EXPECT_GE(firings.times[k - 1] - start, std::chrono::milliseconds(100 * k - 2)) << k;
    }
    uint32_t period = 0;
    EXPECT_TRUE(timer.GetPeriod(period));
    EXPECT_EQ(period, 100u);
}

TEST(cKJCallbackTimer, ThreadedOneShotFiresOnceAndGivesBackItsHeldObject) {
    Firings firings;
    CountedObject held;
    cKJCallbackTimer timer;
    timer.SetCallbackFunction(&RecordFiring, &firings);
    ASSERT_TRUE(timer.StartOneShot(50, &held));
    // One reference belongs to the test, the second to the timer while the shot is pending.
    EXPECT_EQ(held.Count(), 2u);

    // Waits for both conditions: the count rises inside the callback, and the timer may give the
    // object back at a different moment.
    ASSERT_TRUE(WaitUntil([&] { return firings.count.load() == 1 && held.Count() == 1; }));
    // Five times the delay, long enough for a wrongly repeated shot to show up in the count.
    SleepMilliseconds(250);
    EXPECT_EQ(firings.count.load(), 1);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(held.Count(), 1u);

    // The delay was not stored: the period is still the default.
    uint32_t period = 0;
    timer.GetPeriod(period);
    EXPECT_EQ(period, cKJCallbackTimer::kDefaultPeriod);
    EXPECT_TRUE(timer.Stop()); // Nothing scheduled any more.
}

TEST(cKJCallbackTimer, ThreadedValueFunctionReceivesItsValue) {
    // The counter outlives a single test run, so it is reset here; otherwise a repeated run in the
    // same process would start at 1.
    sValueCalls = 0;
    cKJCallbackTimer timer;
    timer.SetCallbackFunction(&RecordValue, 0xC0FFEEu);
    ASSERT_TRUE(timer.StartOneShot(10));
    ASSERT_TRUE(WaitUntil([] { return sValueCalls.load() == 1; }));
    EXPECT_EQ(sLastValue.load(), 0xC0FFEEu);
}

TEST(cKJCallbackTimer, StartingNeedsAFunctionAndAStoppedTimer) {
    CountedObject held;
    cKJCallbackTimer timer;
    // No function is set yet, so both starts are refused. A refused start must not keep a
    // reference either, which the count of 1 below confirms.
    EXPECT_FALSE(timer.StartPeriodic(100, &held));
    EXPECT_FALSE(timer.StartOneShot(100, &held));
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(held.Count(), 1u);
    EXPECT_TRUE(timer.Stop());

    uint32_t value = 0;
    EXPECT_TRUE(timer.GetResolution(value));
    EXPECT_EQ(value, cKJCallbackTimer::kDefaultResolution);
    EXPECT_TRUE(timer.SetResolution(25));
    EXPECT_TRUE(timer.GetResolution(value));
    EXPECT_EQ(value, 25u);
}

TEST(cKJCallbackTimer, ThreadedStopReleasesTheHeldObject) {
    Firings firings;
    CountedObject held;
    {
        cKJCallbackTimer timer;
        timer.SetCallbackFunction(&RecordFiring, &firings);
        // With a period of a minute no firing falls within the test, so each change of the count
        // comes from a start, a stop or the destructor.
        ASSERT_TRUE(timer.StartPeriodic(60000, &held));
        EXPECT_EQ(held.Count(), 2u);
        EXPECT_TRUE(timer.Stop());
        EXPECT_EQ(held.Count(), 1u);
        ASSERT_TRUE(timer.StartPeriodic(60000, &held));
        EXPECT_EQ(held.Count(), 2u);
    } // The destructor stops the timer too.
    EXPECT_EQ(held.Count(), 1u);
    EXPECT_EQ(firings.count.load(), 0);
}

TEST(cKJCallbackTimer, ThreadedSetPeriodRestartsARunningOneShot) {
    Firings firings;
    CountedObject held;
    cKJCallbackTimer timer;
    timer.SetCallbackFunction(&RecordFiring, &firings);
    // Ten minutes: a firing seen in this test can only come from the restart with 50 ms.
    ASSERT_TRUE(timer.StartOneShot(600000, &held));
    ASSERT_TRUE(timer.SetPeriod(50));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(held.Count(), 2u); // The restart keeps the held object.

    ASSERT_TRUE(WaitUntil([&] { return firings.count.load() == 1 && held.Count() == 1; }));
    SleepMilliseconds(200);
    EXPECT_EQ(firings.count.load(), 1); // Still a one-shot timer.
    EXPECT_FALSE(timer.IsRunning());
}

TEST(cKJCallbackTimer, ThreadedSetPeriodRestartsARunningPeriodicTimer) {
    Firings firings;
    cKJCallbackTimer timer;
    timer.SetCallbackFunction(&RecordFiring, &firings);
    ASSERT_TRUE(timer.StartPeriodic(600000));
    ASSERT_TRUE(timer.SetPeriod(20));
    // Three firings show that the restart stayed periodic; a one-shot restart would end after the
    // first.
    ASSERT_TRUE(WaitUntil([&] { return firings.count.load() >= 3; }));
    EXPECT_TRUE(timer.IsRunning());
    timer.Stop();
}

TEST(cKJCallbackTimer, ThreadedTimerMayDestroyItselfInItsCallback) {
    SelfDestroying self;
    self.timer = new cKJCallbackTimer;
    self.timer->SetCallbackFunction(&DestroyOwnTimer, &self);
    // Periodic on purpose: if the destroyed timer were still scheduled, the 200 ms sleep below
    // would leave room for about ten more calls.
    ASSERT_TRUE(self.timer->StartPeriodic(20));
    ASSERT_TRUE(WaitUntil([&] { return self.calls.load() == 1; }));
    SleepMilliseconds(200);
    EXPECT_EQ(self.calls.load(), 1); // Later scans no longer find the destroyed timer.
}

TEST(cKJCallbackTimer, WithoutTheServiceTimersShareTheClassWideThread) {
    cKJCallbackTimer first;
    cKJCallbackTimer second;
    EXPECT_NE(first.GetCallbackThread(), nullptr);
    EXPECT_EQ(first.GetCallbackThread(), second.GetCallbackThread());
    EXPECT_TRUE(first.EnableSharedTimerUse(false)); // Already the choice: nothing changes.
    EXPECT_FALSE(first.EnableSharedTimerUse(true)); // No service to share.
    EXPECT_EQ(first.GetCallbackThread(), second.GetCallbackThread());
}
