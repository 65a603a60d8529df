/*
 * Exercises the callback service together with timers that run either on its thread or on the
 * class-wide one. Timers find the service through the framework, so the inner scopes that hold a
 * FakeFrameWork decide when a look-up can succeed. Turning shared use off and on again makes an
 * existing timer repeat its choice. Each test owns one reference to the service and expects its
 * last Release to return 0, while a timer can keep the service's thread alive beyond that.
 */
#include "system/KJCallbackSystemService.h"

#include <atomic>

#include <gtest/gtest.h>

#include "framework/VXFrameWork.h"
#include "system/KJCallbackTimer.h"
#include "system/tests/CallbackTestSupport.h"
#include "testing/VXFakeFrameWork.h"

using vx::testing::SleepMilliseconds;
using vx::testing::WaitUntil;

namespace {

// Written by a callback thread and read by the test, hence the atomics.
struct ThreadCheck {
    std::atomic<int> calls{0};
    std::atomic<uint32_t> threadId{0};
};

void RecordThread(void* userValue) {
    auto* check = static_cast<ThreadCheck*>(userValue);
    uint32_t id = 0;
    check->threadId = cKJThread::GetCurrentThreadId(id);
    // Raised after the id is stored, so a test that has seen the call counted also reads an id
    // that a call has recorded.
    ++check->calls;
}

struct SelfDestroying {
    cKJCallbackTimer* timer = nullptr;
    std::atomic<bool> done{false};
};

// Runs as the timer's own callback and deletes that timer from inside it. The flag is set only
// after the destructor has returned, so it lives in the test's object and not in the timer.
void DestroyOwnTimer(void* userValue) {
    auto* self = static_cast<SelfDestroying*>(userValue);
    delete self->timer;
    self->done = true;
}

// A new service starts with a count of 0, so this AddRef makes the caller the owner of the first
// reference.
cKJCallbackSystemService* NewService() {
    auto* service = new cKJCallbackSystemService;
    service->AddRef();
    return service;
}

// Reads the count by raising and dropping it. Another reference must exist meanwhile, or the
// Release here would destroy the object.
template <typename T> uint32_t Refs(T* object) {
    object->AddRef();
    return object->Release();
}

} // namespace

TEST(cKJCallbackSystemService, AnswersItsInterfacesAndServiceIdentity) {
    cKJCallbackSystemService* service = NewService();
    EXPECT_EQ(service->GetServiceID(), 0xA76C78E7u);
    EXPECT_EQ(service->GetServicePriority(), 2999999);
    EXPECT_EQ(service->GetServiceTickPriority(), 2999999);
    EXPECT_FALSE(service->IsServiceRunning());
    EXPECT_TRUE(service->Init());
    EXPECT_TRUE(service->Shutdown());

    // Three queries succeed and each adds a reference to the first one, making 4. The first
    // Release below therefore returns 3, and two more leave only the test's own.
    void* out = nullptr;
    ASSERT_TRUE(service->QueryInterface(cIVXCallbackSystemService::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXCallbackSystemService*>(service));
    ASSERT_TRUE(service->QueryInterface(cIVXSystemService::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXSystemService*>(service));
    ASSERT_TRUE(service->QueryInterface(cIVXUnknown::kIID, &out));
    // Cleared because the query before left a pointer in it; otherwise the null check after the
    // failed query would prove nothing.
    out = nullptr;
    EXPECT_FALSE(service->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(service->Release(), 3u);
    service->Release();
    service->Release();

    // Asking for the thread adds no reference to the service: the count is 1 before this call, and
    // the Release after it returns 0.
    EXPECT_NE(service->AsIVXCallbackThread(), nullptr);
    EXPECT_EQ(service->Release(), 0u);
}

TEST(cKJCallbackSystemService, ThreadedTimersMadeWhileRegisteredUseTheServiceThread) {
    cKJCallbackSystemService* service = NewService();
    cIVXCallbackThread* serviceThread = service->AsIVXCallbackThread();
    cKJCallbackTimer before; // Made before the service is registered.
    ThreadCheck check;
    {
        // Declared before the inner timer, so the framework is destroyed after it. The framework's
        // hold on the service ends with this scope, which lets the final Release reach 0.
        vx::testing::FakeFrameWork framework;
        ASSERT_TRUE(framework.AddSystemService(service));
        const uint32_t serviceRefs = Refs(service);
        cKJCallbackTimer timer;
        EXPECT_EQ(timer.GetCallbackThread(), serviceThread);
        EXPECT_EQ(Refs(service), serviceRefs); // The look-up's reference was given back.

        timer.SetCallbackFunction(&RecordThread, &check);
        ASSERT_TRUE(timer.StartOneShot(20));
        ASSERT_TRUE(WaitUntil([&] { return check.calls.load() == 1; }));
        EXPECT_EQ(check.threadId.load(), serviceThread->GetThreadId());

        // The earlier timer keeps the class-wide thread until it is switched off and on again.
        EXPECT_NE(before.GetCallbackThread(), serviceThread);
        // From this count on, switching off costs no look-up, switching on costs one and repeating
        // the choice costs none, so the total grows by exactly one.
        const int lookUps = framework.LookUps();
        EXPECT_TRUE(before.EnableSharedTimerUse(false));
        EXPECT_EQ(framework.LookUps(), lookUps);
        EXPECT_NE(before.GetCallbackThread(), serviceThread);
        EXPECT_TRUE(before.EnableSharedTimerUse(true));
        EXPECT_EQ(before.GetCallbackThread(), serviceThread);
        EXPECT_TRUE(before.EnableSharedTimerUse(true)); // Same choice: no change, no look-up.
        EXPECT_EQ(framework.LookUps(), lookUps + 1);
        EXPECT_TRUE(before.EnableSharedTimerUse(false));
        EXPECT_NE(before.GetCallbackThread(), serviceThread);
    }
    EXPECT_EQ(service->Release(), 0u);
}

TEST(cKJCallbackSystemService, ThreadedRunningTimerMovesWithItsThreadChoice) {
    cKJCallbackSystemService* service = NewService();
    cIVXCallbackThread* serviceThread = service->AsIVXCallbackThread();
    ThreadCheck check;
    vx::testing::CountedObject held;
    cKJCallbackTimer timer;
    timer.SetCallbackFunction(&RecordThread, &check);
    // Started while no framework exists, so the timer cannot find the service yet and begins on
    // another thread.
    ASSERT_TRUE(timer.StartPeriodic(20, &held));
    ASSERT_TRUE(WaitUntil([&] { return check.calls.load() >= 1; }));
    EXPECT_NE(check.threadId.load(), 0u);
    {
        vx::testing::FakeFrameWork framework;
        ASSERT_TRUE(framework.AddSystemService(service));
        // Both switches happen while the timer runs. Off alone would leave it where it is; the
        // following on makes the look-up that now finds the service.
        EXPECT_TRUE(timer.EnableSharedTimerUse(false));
        ASSERT_TRUE(timer.EnableSharedTimerUse(true));
    }
    EXPECT_TRUE(timer.IsRunning());
    // One reference is the object's own and one is the running timer's, so the move has neither
    // lost nor doubled the timer's hold.
    EXPECT_EQ(held.Count(), 2u);
    // Waiting for three further calls keeps a call that was already under way during the move from
    // deciding the thread check.
    const int moved = check.calls.load();
    ASSERT_TRUE(WaitUntil([&] { return check.calls.load() >= moved + 3; }));
    EXPECT_EQ(check.threadId.load(), serviceThread->GetThreadId());

    EXPECT_TRUE(timer.Stop()); // Finds the event on the thread it moved to.
    EXPECT_EQ(held.Count(), 1u);
    // One call may already be under way when Stop returns. Beyond that, a timer still running
    // every 20 ms would add about ten calls in the 200 ms wait and fail the check.
    const int stopped = check.calls.load();
    SleepMilliseconds(200);
    EXPECT_LE(check.calls.load(), stopped + 1);
    EXPECT_TRUE(timer.EnableSharedTimerUse(false));
    EXPECT_EQ(service->Release(), 0u);
}

TEST(cKJCallbackSystemService, ThreadedServiceThreadOutlivesTheService) {
    cKJCallbackSystemService* service = NewService();
    cIVXCallbackThread* serviceThread = service->AsIVXCallbackThread();
    ThreadCheck check;
    // On the heap so that the test can end the timer explicitly, after the service is gone.
    auto* timer = new cKJCallbackTimer;
    {
        vx::testing::FakeFrameWork framework;
        ASSERT_TRUE(framework.AddSystemService(service));
        // The timer was made without a framework, so off and on is what moves it to the service's
        // thread. From here it needs no framework, and the scope can close.
        ASSERT_TRUE(timer->EnableSharedTimerUse(false) && timer->EnableSharedTimerUse(true));
    }
    ASSERT_EQ(timer->GetCallbackThread(), serviceThread);
    EXPECT_EQ(service->Release(), 0u); // The service goes; the timer still holds its thread.

    timer->SetCallbackFunction(&RecordThread, &check);
    ASSERT_TRUE(timer->StartPeriodic(20));
    ASSERT_TRUE(WaitUntil([&] { return check.calls.load() >= 2; }));
    delete timer; // The last reference: the thread stops with it (the leak check sees it freed).
}

TEST(cKJCallbackSystemService, ThreadedLastReleaseOnItsOwnWorkerEndsTheThread) {
    cKJCallbackSystemService* service = NewService();
    SelfDestroying self;
    self.timer = new cKJCallbackTimer;
    {
        vx::testing::FakeFrameWork framework;
        ASSERT_TRUE(framework.AddSystemService(service));
        ASSERT_TRUE(self.timer->EnableSharedTimerUse(false) && self.timer->EnableSharedTimerUse(true));
    }
    EXPECT_EQ(service->Release(), 0u);
    // The timer holds the thread's last reference and destroys itself on that very thread.
    self.timer->SetCallbackFunction(&DestroyOwnTimer, &self);
    // Periodic, yet the function must run only once, since a second call would delete the timer
    // again. Destroying the timer has to cancel its remaining periods.
    ASSERT_TRUE(self.timer->StartPeriodic(10));
    ASSERT_TRUE(WaitUntil([&] { return self.done.load(); }));
    SleepMilliseconds(100); // The worker ends after the function returns; the sanitizers watch it.
}
